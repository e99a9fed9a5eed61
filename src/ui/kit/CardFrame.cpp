/*
 * Paints a rounded panel from the current palette and works out the opaque colour that shows
 * behind a widget. Each setter stores its value and schedules a repaint; setFill also re-applies
 * palettes below the panel so text tones suit the new fill. backdropColor walks up the parent
 * chain, collecting panel fills until it reaches an opaque fill or a background, then lays the
 * collected fills over that ground from the outermost inward.
 */
#include "ui/kit/CardFrame.h"

#include "ui/kit/PaletteFollower.h"

#include <QPainter>
#include <QPainterPath>

CardFrame::CardFrame(QWidget* parent)
    : QWidget(parent) {}

void CardFrame::setFill(const Theme::Tint& fill, qreal alpha) {
    m_fill = fill;
    m_fillAlpha = alpha;
    update();
    // The texts inside are made readable on the fill.
    refollowPalettes(this);
}

QColor CardFrame::fillColor() const {
    return Theme::withAlpha(Theme::fillColor(m_fill, palette()), m_fillAlpha);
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
    // Insetting by half a pixel keeps the centred one-pixel border stroke inside the widget, so
    // none of it is clipped at the edges.
    const QRectF box = QRectF(rect()).adjusted(0.5, 0.5, -0.5, -0.5);
    QPainterPath path;
    path.addRoundedRect(box, m_radius, m_radius);
    painter.fillPath(path, fillColor());
    if (m_border) {
        painter.setPen(
            QPen(Theme::withAlpha(Theme::fillColor(*m_border, palette()), m_borderAlpha), 1));
        painter.drawPath(path);
    }
}

QColor backdropColor(const QWidget* widget) {
    QList<QColor> fills;
    QColor ground;
    // Up to an opaque fill; a window always paints its background whole.
    for (const QWidget* under = widget; !ground.isValid(); under = under->parentWidget()) {
        const auto* frame = qobject_cast<const CardFrame*>(under);
        if (frame)
            fills.append(frame->fillColor());
        // An opaque panel hides everything below it, so its fill becomes the ground itself and is
        // not composited again.
        if (frame && fills.constLast().alpha() == 255)
            ground = fills.takeLast();
        else if ((!frame && under->autoFillBackground()) || under->isWindow())
            ground = under->palette().color(under->backgroundRole());
    }
    // The list holds the innermost fill first, so reverse order lays the outermost panel on the
    // ground first. For example, a widget in a half-transparent card inside an opaque card gives
    // fills = [half] and ground = the opaque fill, so the result is the half fill over the opaque
    // one.
    for (auto fill = fills.crbegin(); fill != fills.crend(); ++fill)
        ground = Theme::composited(*fill, ground);
    return ground;
}

InsetBox::InsetBox(qreal radius, QWidget* parent)
    : CardFrame(parent) {
    setFill(Theme::ColorRole::secondary, TintOpacity::inset);
    setRadius(radius);
}
