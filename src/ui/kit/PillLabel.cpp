/*
 * Draws tinted capsules for PillLabel and for code that paints without widgets. sizeFor measures
 * the text plus padding. textColor makes the tint's text colour readable over the fill laid onto
 * the palette's window colour. paint fills the capsule and draws the text. PillLabel stores the
 * text, tint, fill opacity and padding, and passes them to these functions with a palette whose
 * window colour is taken from backdropColor.
 */
#include "ui/kit/PillLabel.h"

#include "ui/kit/CardFrame.h"

#include <QPainter>
#include <QPainterPath>

namespace Pill {

QSize sizeFor(const QString& text, const QFont& font, QSize padding) {
    const QFontMetrics metrics(font);
    // Example: text 30 px wide with the default padding of 8 by 4 gives 46 px, and a height of the
    // font height plus 8.
    return QSize(metrics.horizontalAdvance(text) + 2 * padding.width(),
                 metrics.height() + 2 * padding.height());
}

namespace {

QColor fill(const Theme::Tint& tint, qreal fillAlpha, const QPalette& palette) {
    return Theme::withAlpha(Theme::fillColor(tint, palette), fillAlpha);
}

} // namespace

QColor textColor(const Theme::Tint& tint, qreal fillAlpha, const QPalette& palette) {
    // The text is judged against the fill as it looks laid over the window colour, not against the
    // translucent fill alone.
    return Theme::readableOn(
        Theme::textColor(tint, palette),
        Theme::composited(fill(tint, fillAlpha, palette), palette.color(QPalette::Window)));
}

void paint(QPainter& painter, const QRectF& rect, const QString& text, const QFont& font,
           const Theme::Tint& tint, qreal fillAlpha, const QPalette& palette, QSize padding) {
    painter.save();
    painter.setRenderHint(QPainter::Antialiasing);
    QPainterPath capsule;
    // A radius of half the height rounds both ends fully.
    capsule.addRoundedRect(rect, rect.height() / 2, rect.height() / 2);
    painter.fillPath(capsule, fill(tint, fillAlpha, palette));
    painter.setFont(font);
    painter.setPen(textColor(tint, fillAlpha, palette));
    const QRectF textRect = rect.adjusted(padding.width(), 0, -padding.width(), 0);
    // Shortened only when it does not fit: the capsule is usually made to its text's width.
    const QFontMetrics metrics(font);
    // The text is measured against the rectangle inside the side padding, and only text wider than
    // that is elided.
    const bool fits = metrics.horizontalAdvance(text) <= textRect.width();
    painter.drawText(textRect, Qt::AlignCenter | Qt::TextDontClip,
                     fits ? text : metrics.elidedText(text, Qt::ElideRight, int(textRect.width())));
    painter.restore();
}

} // namespace Pill

PillLabel::PillLabel(QWidget* parent)
    : QWidget(parent) {
    setSizePolicy(QSizePolicy::Fixed, QSizePolicy::Fixed);
}

void PillLabel::setPill(const QString& text, const Theme::Tint& tint, qreal fillAlpha) {
    // Setting the same values again changes nothing, so there is no relayout or repaint.
    if (text == m_text && tint == m_tint && fillAlpha == m_fillAlpha)
        return;
    m_text = text;
    m_tint = tint;
    m_fillAlpha = fillAlpha;
    updateGeometry();
    update();
}

void PillLabel::setPadding(QSize padding) {
    if (padding == m_padding)
        return;
    m_padding = padding;
    updateGeometry();
    update();
}

QColor PillLabel::textColor() const {
    return Pill::textColor(m_tint, m_fillAlpha, groundPalette());
}

QPalette PillLabel::groundPalette() const {
    // The window colour is replaced with the one behind the widget, so textColor and paint blend
    // the fill over that colour.
    QPalette ground = palette();
    ground.setColor(QPalette::Window, backdropColor(this));
    return ground;
}

QSize PillLabel::sizeHint() const {
    return Pill::sizeFor(m_text, font(), m_padding);
}

void PillLabel::paintEvent(QPaintEvent*) {
    QPainter painter(this);
    Pill::paint(painter, QRectF(rect()), m_text, font(), m_tint, m_fillAlpha, groundPalette(),
                m_padding);
}
