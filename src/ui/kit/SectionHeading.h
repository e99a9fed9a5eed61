#pragma once

#include <QWidget>

class DataLabel;

// The title of a group of cards or of a card's content, with a sentence under it that wraps.
class SectionHeading : public QWidget {
    Q_OBJECT

public:
    SectionHeading(const QString& title, const QString& summary, QWidget* parent = nullptr);

    QString title() const;
    QString summary() const;

private:
    DataLabel* m_title;
    DataLabel* m_summary;
};
