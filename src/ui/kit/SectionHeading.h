#pragma once

#include <QWidget>

class DataLabel;

// The title of a group of cards or of a card's content, with a sentence under it that wraps.
class SectionHeading : public QWidget {
    Q_OBJECT

public:
    enum class Size {
        // A headline, for a group of cards or a card's content.
        regular,
        // A larger, semibold title, for a column of a form.
        large
    };

    SectionHeading(const QString& title, const QString& summary, QWidget* parent = nullptr);
    // Without a summary the title stands alone.
    SectionHeading(Size size, const QString& title, const QString& summary = QString(),
                   QWidget* parent = nullptr);

    QString title() const;
    QString summary() const;

private:
    DataLabel* m_title;
    DataLabel* m_summary;
};
