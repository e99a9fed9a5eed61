#pragma once

#include <QScrollArea>

class QVBoxLayout;

// A secondary screen: a vertical scroll area over the window background holding one column of
// cards, at most `maximumColumnWidth` wide at the leading edge of the screen, with 24 around the
// column and 18 between its children.
class ScreenFrame : public QScrollArea {
    Q_OBJECT

public:
    explicit ScreenFrame(int maximumColumnWidth, QWidget* parent = nullptr);

    QWidget* column() const { return m_column; }
    // Appends a child to the column; with Qt::AlignLeft it keeps its own width.
    void addWidget(QWidget* widget, Qt::Alignment alignment = {});

private:
    QWidget* m_column;
    QVBoxLayout* m_columnLayout;
};
