/*
 * Places a popup centred under its anchor on the anchor's screen. It moves above the anchor only
 * when the popup overflows below and fits entirely above. In both cases keptInside then pulls it
 * within the screen's available geometry.
 */
#include "ui/kit/Popover.h"

#include <QGuiApplication>
#include <QScreen>
#include <QWidget>

#include <algorithm>

QRect keptInside(const QRect& wanted, const QRect& room) {
    QRect kept = wanted;
    // Example: a room from 0 to 99 and a wanted left of 90 with width 20 give min(90, 80) = 80. A
    // width of 120 gives min(90, -20) = -20, which max turns to 0, the room's left edge.
    kept.moveLeft(
        std::max(room.left(), std::min(wanted.left(), room.right() - wanted.width() + 1)));
    kept.moveTop(std::max(room.top(), std::min(wanted.top(), room.bottom() - wanted.height() + 1)));
    return kept;
}

void placePopover(QWidget& popover, const QWidget& anchor, int gap) {
    const QRect anchorArea(anchor.mapToGlobal(QPoint(0, 0)), anchor.size());
    const QScreen* screen = QGuiApplication::screenAt(anchorArea.center());
    // screenAt gives no screen when the anchor's centre lies off every screen; the anchor's own
    // screen is used then.
    if (!screen)
        screen = anchor.screen();
    const QRect room = screen->availableGeometry();
    QRect placed(
        QPoint(anchorArea.center().x() - popover.width() / 2, anchorArea.bottom() + 1 + gap),
        popover.size());
    // The popup moves above only if its top would still lie inside the room there.
    if (placed.bottom() > room.bottom() && anchorArea.top() - gap - placed.height() >= room.top())
        placed.moveBottom(anchorArea.top() - 1 - gap);
    popover.move(keptInside(placed, room).topLeft());
}
