/*
 * A checkable button drawn by hand as a rounded track with a round knob that sits right when
 * checked and left when not. The size hint is the 38 × 22 track plus a 2-pixel margin on each
 * side, 42 × 26, and the whole widget, margin included, takes clicks.
 */
#include "ui/kit/ToggleSwitch.h"

#include "ui/kit/Theme.h"

#include <QPainter>
#include <QPainterPath>

namespace {

constexpr int kTrackWidth = 38;
constexpr int kTrackHeight = 22;
// Room for the focus ring around the track.
constexpr int kMargin = 2;

} // namespace

ToggleSwitch::ToggleSwitch(QWidget* parent)
    : QAbstractButton(parent) {
    setCheckable(true);
    setFocusPolicy(Qt::StrongFocus);
    setCursor(Qt::PointingHandCursor);
    setSizePolicy(QSizePolicy::Fixed, QSizePolicy::Fixed);
}

QSize ToggleSwitch::sizeHint() const {
    return QSize(kTrackWidth + 2 * kMargin, kTrackHeight + 2 * kMargin);
}

bool ToggleSwitch::hitButton(const QPoint& position) const {
    return rect().contains(position);
}

void ToggleSwitch::paintEvent(QPaintEvent*) {
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    const QRectF track(kMargin, (height() - kTrackHeight) / 2.0, kTrackWidth, kTrackHeight);
    const qreal radius = track.height() / 2;
    const QPalette& colors = palette();
    // A disabled switch scales the alpha of both the track and the knob by 0.45.
    const qreal opacity = isEnabled() ? 1.0 : 0.45;

    QColor fill = isChecked() ? Theme::color(Theme::ColorRole::accent, colors)
                              : Theme::withAlpha(Theme::color(Theme::ColorRole::primary, colors),
                                                 Theme::isDark(colors) ? 0.28 : 0.16);
    painter.setPen(Qt::NoPen);
    painter.setBrush(Theme::withAlpha(fill, opacity));
    painter.drawRoundedRect(track, radius, radius);

    // The ring shows once the user moves about with the keyboard, as the style's buttons do.
    if (hasFocus() && window()->testAttribute(Qt::WA_KeyboardFocusChange)) {
        // The ring is centred one pixel outside the track, so its 2-pixel pen reaches into the
        // margin kept for it.
        QPen ring(Theme::withAlpha(Theme::color(Theme::ColorRole::accent, colors), 0.55), 2);
        painter.setPen(ring);
        painter.setBrush(Qt::NoBrush);
        painter.drawRoundedRect(track.adjusted(-1, -1, 1, 1), radius + 1, radius + 1);
    }

    const qreal knobSize = track.height() - 4;
    // The track runs from x 2 to 40 and the knob is 18 across, so it starts at 4 unchecked and at
    // 20 checked, 2 pixels inside either end.
    const qreal knobX = isChecked() ? track.right() - 2 - knobSize : track.left() + 2;
    const QRectF knob(knobX, track.top() + 2, knobSize, knobSize);
    painter.setPen(QPen(Theme::withAlpha(Qt::black, 0.12 * opacity), 0.5));
    painter.setBrush(Theme::withAlpha(Qt::white, opacity));
    painter.drawEllipse(knob);
}
