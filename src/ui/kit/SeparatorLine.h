#pragma once

#include <QWidget>

// A one-pixel line in the separator colour, across (horizontal) or down (vertical) its parent.
class SeparatorLine : public QWidget {
    Q_OBJECT

public:
    explicit SeparatorLine(Qt::Orientation orientation = Qt::Horizontal, QWidget* parent = nullptr);

protected:
    void paintEvent(QPaintEvent* event) override;
};
