/*
 * Draws twelve spokes round the widget's centre. An 80 ms timer advances m_step and repaints; it
 * starts when the widget is shown and stops when it is hidden, so a hidden indicator does not
 * tick.
 */
#include "ui/kit/BusyIndicator.h"

#include "ui/kit/Theme.h"

#include <QPainter>

namespace {

constexpr int kSpokes = 12;

} // namespace

BusyIndicator::BusyIndicator(int size, QWidget* parent)
    : QWidget(parent)
    , m_size(size) {
    setFixedSize(size, size);
    m_timer.setInterval(80);
    connect(&m_timer, &QTimer::timeout, this, [this] {
        m_step = (m_step + 1) % kSpokes;
        update();
    });
}

void BusyIndicator::showEvent(QShowEvent* event) {
    QWidget::showEvent(event);
    m_timer.start();
}

void BusyIndicator::hideEvent(QHideEvent* event) {
    QWidget::hideEvent(event);
    m_timer.stop();
}

void BusyIndicator::paintEvent(QPaintEvent*) {
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    painter.translate(width() / 2.0, height() / 2.0);
    const qreal radius = m_size / 2.0;
    const QColor color = Theme::color(Theme::ColorRole::primary, palette());
    // The pen is size/11 wide but at least 1.5: 32 gives about 2.9, and 16 gives 1.5.
    QPen pen(color, std::max(1.5, m_size / 11.0), Qt::SolidLine, Qt::RoundCap);
    for (int spoke = 0; spoke < kSpokes; ++spoke) {
        // The leading spoke is the darkest; those behind it fade.
        const int behind = (m_step - spoke + kSpokes) % kSpokes;
        pen.setColor(Theme::withAlpha(color, 0.85 - 0.06 * behind));
        painter.setPen(pen);
        painter.save();
        painter.rotate(360.0 * spoke / kSpokes);
        // Spoke i is rotated 30° times i and runs from 52% to 92% of the radius.
        painter.drawLine(QPointF(0, -radius * 0.52), QPointF(0, -radius * 0.92));
        painter.restore();
    }
}
