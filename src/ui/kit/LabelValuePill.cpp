/*
 * Paints a label and a value in one capsule and sizes itself to fit them. setValue asks for new
 * geometry and a repaint only when the value changes. The size hint and paintEvent use the same
 * padding and gap constants, so the value is drawn in the space the hint made for it.
 */
#include "ui/kit/LabelValuePill.h"

#include "ui/kit/Theme.h"

#include <QPainter>
#include <QPainterPath>

namespace {

constexpr int kHorizontalPadding = 10;
constexpr int kVerticalPadding = 7;
constexpr int kGap = 6;

} // namespace

LabelValuePill::LabelValuePill(const QString& label, QWidget* parent)
    : QWidget(parent)
    , m_label(label) {
    setFont(Theme::font(Theme::TextStyle::caption, QFont::Medium));
    setSizePolicy(QSizePolicy::Fixed, QSizePolicy::Fixed);
}

void LabelValuePill::setValue(const QString& value) {
    if (value == m_value)
        return;
    m_value = value;
    updateGeometry();
    update();
}

QSize LabelValuePill::sizeHint() const {
    const QFontMetrics metrics = fontMetrics();
    // Example: a label 40 px wide and a value 20 px wide give 40 + 6 + 20 + 2 * 10 = 86 px. The
    // height is the font height plus 14.
    return QSize(metrics.horizontalAdvance(m_label) + kGap + metrics.horizontalAdvance(m_value) +
                     2 * kHorizontalPadding,
                 metrics.height() + 2 * kVerticalPadding);
}

void LabelValuePill::paintEvent(QPaintEvent*) {
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    const QRectF box(rect());
    QPainterPath capsule;
    // A radius of half the height makes both ends half circles.
    capsule.addRoundedRect(box, box.height() / 2, box.height() / 2);
    painter.fillPath(capsule, Theme::color(Theme::ColorRole::windowBackground, palette()));
    const QRect text = rect().adjusted(kHorizontalPadding, 0, -kHorizontalPadding, 0);
    painter.setPen(Theme::color(Theme::ColorRole::secondary, palette()));
    painter.drawText(text, Qt::AlignLeft | Qt::AlignVCenter, m_label);
    // The value starts after the label's advance and the gap, counted from the left of the padded
    // text rectangle.
    const int valueX = fontMetrics().horizontalAdvance(m_label) + kGap;
    painter.setPen(Theme::color(Theme::ColorRole::primary, palette()));
    painter.drawText(text.adjusted(valueX, 0, 0, 0), Qt::AlignLeft | Qt::AlignVCenter, m_value);
}
