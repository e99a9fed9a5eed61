/*
 * Fixes the line at one pixel thick across its orientation and lets it expand along it; painting
 * fills the whole widget with the theme's separator colour.
 */
#include "ui/kit/SeparatorLine.h"

#include "ui/kit/Theme.h"

#include <QPainter>

SeparatorLine::SeparatorLine(Qt::Orientation orientation, QWidget* parent)
    : QWidget(parent) {
    if (orientation == Qt::Horizontal) {
        setFixedHeight(1);
        setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Fixed);
    } else {
        setFixedWidth(1);
        setSizePolicy(QSizePolicy::Fixed, QSizePolicy::Expanding);
    }
}

void SeparatorLine::paintEvent(QPaintEvent*) {
    QPainter(this).fillRect(rect(), Theme::color(Theme::ColorRole::separator, palette()));
}
