#include "ui/kit/CardFrame.h"

#include <QPainter>
#include <QPainterPath>

CardFrame::CardFrame(QWidget* parent)
    : QWidget(parent) {}

void CardFrame::setFill(const Theme::Tint& fill, qreal alpha) {
    m_fill = fill;
    m_fillAlpha = alpha;
    update();
}

void CardFrame::setBorder(const std::optional<Theme::Tint>& border, qreal alpha) {
    m_border = border;
    m_borderAlpha = alpha;
    update();
}

void CardFrame::setRadius(qreal radius) {
    m_radius = radius;
    update();
}

void CardFrame::paintEvent(QPaintEvent*) {
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    const QRectF box = QRectF(rect()).adjusted(0.5, 0.5, -0.5, -0.5);
    QPainterPath path;
    path.addRoundedRect(box, m_radius, m_radius);
    painter.fillPath(path, Theme::withAlpha(Theme::fillColor(m_fill, palette()), m_fillAlpha));
    if (m_border) {
        painter.setPen(
            QPen(Theme::withAlpha(Theme::fillColor(*m_border, palette()), m_borderAlpha), 1));
        painter.drawPath(path);
    }
}

InsetBox::InsetBox(qreal radius, QWidget* parent)
    : CardFrame(parent) {
    setFill(Theme::ColorRole::secondary, TintOpacity::inset);
    setRadius(radius);
}
