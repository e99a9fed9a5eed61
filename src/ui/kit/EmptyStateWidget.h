#pragma once

#include <QWidget>

class DataLabel;
class FitRow;
class QPushButton;
class SymbolView;

// What a page shows when it has nothing to list: a symbol, a bold title, a sentence saying
// why or what comes next, and optional buttons under them. Everything is centred.
class EmptyStateWidget : public QWidget {
    Q_OBJECT

public:
    explicit EmptyStateWidget(QWidget* parent = nullptr);

    void setContent(const QString& symbol, const QString& title, const QString& description);
    QString symbol() const;
    QString title() const;
    QString description() const;
    // Adds a button under the text; the caller shows, hides and connects it.
    QPushButton* addButton(const QString& text, const QString& objectName);

private:
    SymbolView* m_symbol;
    DataLabel* m_title;
    DataLabel* m_description;
    FitRow* m_buttons;
};
