/*
 * Draws named line symbols with QPainter on a 24-unit square grid and serves them as painted views
 * or as icons. A static table maps each name to a drawing function; the function gets a painter
 * already scaled to the grid and holding a round-capped pen, plus the colour for solid parts.
 * paint fits the grid into the largest centred square of the box, sets that pen and runs the table
 * entry, or draws a plain circle for a name the table lacks. icon renders paint into transparent
 * pixmaps at ratios 1 and 2. SymbolView repaints through paint whenever its symbol, tint or weight
 * changes.
 */
#include "ui/kit/SymbolIcon.h"

#include "ui/kit/Theme.h"

#include <QPainter>
#include <QPainterPath>
#include <QPixmap>

#include <array>
#include <cmath>
#include <functional>
#include <utility>

namespace {

// Every symbol is drawn on a 24 x 24 grid with a pen of about 1.8 units; `fill` is the colour
// for solid parts.
using Drawer = std::function<void(QPainter&, const QColor&)>;

// Returns a rounded rectangle as a path so it can be filled rather than stroked; both corner radii
// are r.
QPainterPath roundedRect(qreal x, qreal y, qreal w, qreal h, qreal r) {
    QPainterPath path;
    path.addRoundedRect(QRectF(x, y, w, h), r, r);
    return path;
}

// A diamond centred on x 12 at height cy, 18 wide and 9 tall: one layer of the stack symbol.
QPainterPath rhombus(qreal cy) {
    QPainterPath path;
    path.moveTo(12, cy - 4.5);
    path.lineTo(21, cy);
    path.lineTo(12, cy + 4.5);
    path.lineTo(3, cy);
    path.closeSubpath();
    return path;
}

// Draws two open lower chevrons at 16 and then 12, each the bottom half of a rhombus, then the
// whole rhombus at 8 on top. Only the top layer is filled, and it is filled before it is stroked
// so the outline stays over the fill.
void stack(QPainter& p, const QColor& c, bool filled) {
    for (qreal cy : {16.0, 12.0}) {
        QPainterPath lower;
        lower.moveTo(3, cy);
        lower.lineTo(12, cy + 4.5);
        lower.lineTo(21, cy);
        p.drawPath(lower);
    }
    const QPainterPath top = rhombus(8);
    if (filled)
        p.fillPath(top, c);
    p.drawPath(top);
}

// Outline of a folder with a tab at its upper left; the corners are rounded by quadratic curves
// whose control points sit at the square corners.
QPainterPath folderPath() {
    QPainterPath path;
    path.moveTo(3, 7);
    path.quadTo(3, 5, 5, 5);
    path.lineTo(9.5, 5);
    path.lineTo(11.5, 7.5);
    path.lineTo(19, 7.5);
    path.quadTo(21, 7.5, 21, 9.5);
    path.lineTo(21, 17.5);
    path.quadTo(21, 19.5, 19, 19.5);
    path.lineTo(5, 19.5);
    path.quadTo(3, 19.5, 3, 17.5);
    path.closeSubpath();
    return path;
}

// A solid disc of radius 5 in the given colour with a white plus and no outline; save and restore
// keep the caller's pen and brush.
void plusBadge(QPainter& p, const QColor& c, QPointF centre) {
    p.save();
    p.setBrush(c);
    p.setPen(Qt::NoPen);
    p.drawEllipse(centre, 5, 5);
    QPen cross(Qt::white, 1.6, Qt::SolidLine, Qt::RoundCap);
    p.setPen(cross);
    p.drawLine(centre + QPointF(-2.4, 0), centre + QPointF(2.4, 0));
    p.drawLine(centre + QPointF(0, -2.4), centre + QPointF(0, 2.4));
    p.restore();
}

// Two rounded 10 by 6.4 links spanning -9.5 to 0.5 and -0.5 to 9.5, so they overlap by one unit at
// the grid centre. They are turned 45 degrees, which is counterclockwise on screen because y grows
// downward.
void chainLink(QPainter& p) {
    p.save();
    p.translate(12, 12);
    p.rotate(-45);
    p.drawRoundedRect(QRectF(-9.5, -3.2, 10, 6.4), 3.2, 3.2);
    p.drawRoundedRect(QRectF(-0.5, -3.2, 10, 6.4), 3.2, 3.2);
    p.restore();
}

// A two-stroke arrow head at `tip`, pointing along `angleDegrees` (0 is right, 90 is up).
void addArrowHead(QPainterPath& path, QPointF tip, qreal angleDegrees, qreal length) {
    const qreal a = qDegreesToRadians(angleDegrees);
    // back is the unit vector of the angle with y flipped for the downward screen axis, e.g. 90
    // gives (0, -1), pointing up; side is back turned a quarter turn, here (1, 0).
    const QPointF back(std::cos(a), -std::sin(a));
    const QPointF side(-back.y(), back.x());
    path.moveTo(tip);
    // Each stroke runs back from the tip by length and sideways by 0.8 of length, one to each
    // side, so the head opens about 77 degrees.
    path.lineTo(tip - length * back + 0.8 * length * side);
    path.moveTo(tip);
    path.lineTo(tip - length * back - 0.8 * length * side);
}

// Strokes with the painter's current pen; strokePath ignores the brush, so a brush set earlier
// never fills the head.
void arrowHead(QPainter& p, QPointF tip, qreal angleDegrees, qreal length = 3.4) {
    QPainterPath path;
    addArrowHead(path, tip, angleDegrees, length);
    p.strokePath(path, p.pen());
}

// Two arcs chasing each other, each ending in an arrow head: the centre lines of the strokes.
QPainterPath circleArrowsPath() {
    QPainterPath path;
    const QRectF ring(5, 5, 14, 14);
    for (const qreal start : {30.0, 210.0}) {
        // arcMoveTo starts each arc without a line joining it to the previous one; the two
        // 130-degree arcs start half a turn apart, which leaves two 50-degree gaps.
        path.arcMoveTo(ring, start);
        path.arcTo(ring, start, 130);
    }
    // Each head sits where its arc ends, at 30+130=160 and 210+130=340 degrees on the radius-7
    // ring, and points a quarter turn on from there (250 and 70) so it follows the turn.
    for (const auto& [at, pointing] : {std::pair{160.0, 250.0}, std::pair{340.0, 70.0}}) {
        const qreal a = qDegreesToRadians(at);
        addArrowHead(path, QPointF(12 + 7 * std::cos(a), 12 - 7 * std::sin(a)), pointing, 3.2);
    }
    return path;
}

void circleArrows(QPainter& p) {
    p.strokePath(circleArrowsPath(), p.pen());
}

// A five-pointed star with ten vertices every 36 degrees, the first straight up, alternating
// between the outer radius and 0.45 of it; it is filled, never stroked.
void star(QPainter& p, const QColor& c, QPointF centre, qreal outer) {
    QPainterPath path;
    for (int i = 0; i < 10; ++i) {
        const qreal radius = i % 2 == 0 ? outer : outer * 0.45;
        const qreal angle = qDegreesToRadians(-90.0 + 36.0 * i);
        const QPointF point = centre + QPointF(radius * std::cos(angle), radius * std::sin(angle));
        if (i == 0)
            path.moveTo(point);
        else
            path.lineTo(point);
    }
    path.closeSubpath();
    p.fillPath(path, c);
}

// A four-pointed sparkle: each quadratic curve between two tips is pulled toward the centre, so
// the sides curve inward.
void sparkle(QPainter& p, const QColor& c, QPointF centre, qreal size) {
    QPainterPath path;
    path.moveTo(centre + QPointF(0, -size));
    path.quadTo(centre, centre + QPointF(size, 0));
    path.quadTo(centre, centre + QPointF(0, size));
    path.quadTo(centre, centre + QPointF(-size, 0));
    path.quadTo(centre, centre + QPointF(0, -size));
    p.fillPath(path, c);
}

// A head circle with a shoulder curve below it, every offset multiplied by scale from the head
// centre, drawn with the current pen and brush.
void person(QPainter& p, QPointF head, qreal scale) {
    p.drawEllipse(head, 2.6 * scale, 2.6 * scale);
    QPainterPath body;
    body.moveTo(head + QPointF(-5 * scale, 8.5 * scale));
    body.quadTo(head + QPointF(-5 * scale, 3.6 * scale), head + QPointF(0, 3.6 * scale));
    body.quadTo(head + QPointF(5 * scale, 3.6 * scale), head + QPointF(5 * scale, 8.5 * scale));
    p.drawPath(body);
}

// A solid shape in the symbol's colour with a white mark drawn over it: the ".fill" forms.
void filledWithMark(QPainter& p, const QColor& c, const QPainterPath& shape,
                    const std::function<void(QPainter&)>& mark) {
    // Fills the shape first, then draws the mark with a copy of the current pen turned white and
    // 2.2 wide, keeping its caps and joins; restore brings the original pen back.
    p.fillPath(shape, c);
    p.save();
    QPen pen = p.pen();
    pen.setColor(Qt::white);
    pen.setWidthF(2.2);
    p.setPen(pen);
    mark(p);
    p.restore();
}

// The stem is stroked with the pen; the dot is filled in c with no outline, so its size does not
// change with the pen width.
void infoMark(QPainter& p, const QColor& c) {
    p.drawLine(QPointF(12, 11), QPointF(12, 17));
    p.save();
    p.setPen(Qt::NoPen);
    p.setBrush(c);
    p.drawEllipse(QPointF(12, 7.3), 1.3, 1.3);
    p.restore();
}

QPainterPath circlePath() {
    QPainterPath path;
    path.addEllipse(QPointF(12, 12), 9.5, 9.5);
    return path;
}

// A regular octagon of radius 10.5 whose vertices start at 22.5 degrees, so flat edges, not
// corners, face up, down and sideways.
QPainterPath octagon() {
    QPainterPath path;
    for (int i = 0; i < 8; ++i) {
        const qreal angle = qDegreesToRadians(22.5 + 45.0 * i);
        const QPointF point(12 + 10.5 * std::cos(angle), 12 + 10.5 * std::sin(angle));
        if (i == 0)
            path.moveTo(point);
        else
            path.lineTo(point);
    }
    path.closeSubpath();
    return path;
}

// A triangle with its apex and both bottom corners rounded by quadratic curves; the warning symbol
// fills it.
QPainterPath roundedTriangle() {
    QPainterPath path;
    path.moveTo(10.3, 3.6);
    path.quadTo(12, 1.8, 13.7, 3.6);
    path.lineTo(22, 18.6);
    path.quadTo(23, 21, 20.4, 21);
    path.lineTo(3.6, 21);
    path.quadTo(1, 21, 2, 18.6);
    path.closeSubpath();
    return path;
}

// Built on the first call and shared by every later call; its keys are the only names isKnown
// accepts and the only names paint draws as themselves.
const QHash<QString, Drawer>& drawers() {
    static const QHash<QString, Drawer> table = {
        {QStringLiteral("square.stack.3d.up"),
         [](QPainter& p, const QColor& c) { stack(p, c, false); }},
        {QStringLiteral("square.stack.3d.up.fill"),
         [](QPainter& p, const QColor& c) { stack(p, c, true); }},
        {QStringLiteral("testtube.2"),
         [](QPainter& p, const QColor& c) {
             // Two tubes at x 6 and 14. Each has a rim line, an open tube whose bottom is a half
             // ellipse through 180 to 360 degrees, and liquid filled in c in its lower part.
             for (qreal x : {6.0, 14.0}) {
                 p.drawLine(QPointF(x - 1, 3.5), QPointF(x + 5, 3.5));
                 QPainterPath tube;
                 tube.moveTo(x, 3.5);
                 tube.lineTo(x, 17.5);
                 tube.arcTo(QRectF(x, 15, 4, 5), 180, 180);
                 tube.lineTo(x + 4, 3.5);
                 p.drawPath(tube);
                 p.fillPath(roundedRect(x, 12, 4, 7.5, 2), c);
             }
         }},
        {QStringLiteral("folder"), [](QPainter& p, const QColor&) { p.drawPath(folderPath()); }},
        {QStringLiteral("folder.badge.plus"),
         [](QPainter& p, const QColor& c) {
             p.drawPath(folderPath());
             // The badge is drawn after the outline, so it covers the folder's lower right corner.
             plusBadge(p, c, QPointF(18.5, 17.5));
         }},
        {QStringLiteral("link"), [](QPainter& p, const QColor&) { chainLink(p); }},
        {QStringLiteral("link.badge.plus"),
         [](QPainter& p, const QColor& c) {
             chainLink(p);
             plusBadge(p, c, QPointF(18.5, 18));
         }},
        {QStringLiteral("gearshape"),
         [](QPainter& p, const QColor&) {
             QPainterPath gear;
             // Sixteen points alternate in pairs between radius 9 and 7.2, which makes four teeth.
             // Even points move back and odd points forward by 9 degrees, e.g. the first tooth
             // runs at radius 9 from -9 to 31.5 degrees and drops to 7.2 by 36 degrees, giving
             // steep flanks.
             for (int i = 0; i < 16; ++i) {
                 const qreal radius = (i / 2) % 2 == 0 ? 9.0 : 7.2;
                 const qreal angle =
                     qDegreesToRadians(22.5 * i + 11.25 * (i % 2 == 0 ? -0.8 : 0.8));
                 const QPointF point(12 + radius * std::cos(angle), 12 + radius * std::sin(angle));
                 if (i == 0)
                     gear.moveTo(point);
                 else
                     gear.lineTo(point);
             }
             gear.closeSubpath();
             p.drawPath(gear);
             p.drawEllipse(QPointF(12, 12), 3, 3);
         }},
        {QStringLiteral("magnifyingglass"),
         [](QPainter& p, const QColor&) {
             p.drawEllipse(QPointF(10, 10), 6, 6);
             // The handle starts just outside the lens ring, on the 45-degree diagonal from its
             // centre.
             p.drawLine(QPointF(14.5, 14.5), QPointF(20, 20));
         }},
        {QStringLiteral("terminal"),
         [](QPainter& p, const QColor&) {
             p.drawRoundedRect(QRectF(3, 4.5, 18, 15), 3, 3);
             // A prompt chevron, then a short cursor line below and to its right.
             p.drawPolyline(QPolygonF({QPointF(7, 9.5), QPointF(10, 12), QPointF(7, 14.5)}));
             p.drawLine(QPointF(12, 15), QPointF(16.5, 15));
         }},
        {QStringLiteral("text.badge.star"),
         [](QPainter& p, const QColor& c) {
             p.drawLine(QPointF(3, 7), QPointF(12, 7));
             p.drawLine(QPointF(3, 12), QPointF(10, 12));
             p.drawLine(QPointF(3, 17), QPointF(14, 17));
             // Three text lines of different lengths are stroked; only the star at the upper right
             // is filled.
             star(p, c, QPointF(18, 8.5), 5);
         }},
        {QStringLiteral("cursorarrow.motionlines"),
         [](QPainter& p, const QColor& c) {
             QPainterPath arrow;
             arrow.moveTo(10, 5);
             arrow.lineTo(20, 14);
             arrow.lineTo(15, 14.5);
             arrow.lineTo(17.5, 19.5);
             arrow.lineTo(15.5, 20.5);
             arrow.lineTo(13, 15.5);
             arrow.lineTo(10, 18.5);
             arrow.closeSubpath();
             // The pointer is filled with no outline, and three short motion lines sit to its
             // left.
             p.fillPath(arrow, c);
             p.drawLine(QPointF(3, 8), QPointF(7, 8));
             p.drawLine(QPointF(2, 12), QPointF(7, 12));
             p.drawLine(QPointF(3, 16), QPointF(7, 16));
         }},
        {QStringLiteral("doc.text"),
         [](QPainter& p, const QColor&) {
             QPainterPath page;
             page.moveTo(6, 3);
             page.lineTo(14, 3);
             page.lineTo(19, 8);
             page.lineTo(19, 21);
             page.lineTo(6, 21);
             page.closeSubpath();
             p.drawPath(page);
             // The outline cuts the upper right corner diagonally, and this polyline draws the
             // inner edge of the fold.
             p.drawPolyline(QPolygonF({QPointF(14, 3), QPointF(14, 8), QPointF(19, 8)}));
             p.drawLine(QPointF(9, 12.5), QPointF(16, 12.5));
             p.drawLine(QPointF(9, 16.5), QPointF(16, 16.5));
         }},
        {QStringLiteral("person.2.crop.square.stack"),
         [](QPainter& p, const QColor&) {
             // A front card with one line above it and one to its right for the cards behind,
             // holding two people drawn smaller by their scale factors.
             p.drawRoundedRect(QRectF(3, 5, 16, 16), 3, 3);
             p.drawLine(QPointF(7, 2.5), QPointF(18, 2.5));
             p.drawLine(QPointF(21.5, 6), QPointF(21.5, 17));
             person(p, QPointF(8.5, 10), 0.8);
             person(p, QPointF(14, 10.5), 0.75);
         }},
        {QStringLiteral("arrow.triangle.2.circlepath"),
         [](QPainter& p, const QColor&) { circleArrows(p); }},
        {QStringLiteral("arrow.triangle.2.circlepath.circle.fill"),
         [](QPainter& p, const QColor& c) {
             // The arrows are cut out of the disc, so they show what lies under it and read
             // whether the disc is dark or light.
             const QPainterPath arrows =
                 QTransform::fromTranslate(12, 12)
                     .scale(0.72, 0.72)
                     .translate(-12, -12)
                     .map(QPainterPathStroker(p.pen()).createStroke(circleArrowsPath()));
             // A disc of radius 11 nearly fills the grid. subtracted leaves holes where the shrunk
             // arrow strokes lie, each stroke as wide as the current pen, so a heavier weight cuts
             // wider gaps.
             QPainterPath disc;
             disc.addEllipse(QPointF(12, 12), 11, 11);
             p.fillPath(disc.subtracted(arrows), c);
         }},
        {QStringLiteral("sidebar.right"),
         [](QPainter& p, const QColor&) {
             p.drawRoundedRect(QRectF(2.5, 4.5, 19, 15), 3, 3);
             // A window outline with a divider near its right side and two short lines in the
             // right pane.
             p.drawLine(QPointF(15, 4.5), QPointF(15, 19.5));
             p.drawLine(QPointF(17.2, 8.5), QPointF(19.2, 8.5));
             p.drawLine(QPointF(17.2, 11.5), QPointF(19.2, 11.5));
         }},
        {QStringLiteral("checkmark.circle.fill"),
         [](QPainter& p, const QColor& c) {
             QPainterPath disc;
             disc.addEllipse(QPointF(12, 12), 10.5, 10.5);
             // The check mark is stroked white over the filled disc, with the round caps and joins
             // of the painter's pen.
             filledWithMark(p, c, disc, [](QPainter& mark) {
                 mark.drawPolyline(
                     QPolygonF({QPointF(7.2, 12.4), QPointF(10.6, 15.8), QPointF(16.8, 8.6)}));
             });
         }},
        {QStringLiteral("circle"),
         [](QPainter& p, const QColor&) { p.drawEllipse(QPointF(12, 12), 10, 10); }},
        {QStringLiteral("exclamationmark.triangle.fill"),
         [](QPainter& p, const QColor& c) {
             filledWithMark(p, c, roundedTriangle(), [](QPainter& mark) {
                 mark.drawLine(QPointF(12, 8.5), QPointF(12, 13.8));
                 // With the round-capped pen, drawPoint makes a round dot as wide as the pen.
                 mark.drawPoint(QPointF(12, 17.6));
             });
         }},
        {QStringLiteral("xmark.octagon.fill"),
         [](QPainter& p, const QColor& c) {
             filledWithMark(p, c, octagon(), [](QPainter& mark) {
                 // The cross's ends lie 3.5 from the centre along both diagonals.
                 mark.drawLine(QPointF(8.5, 8.5), QPointF(15.5, 15.5));
                 mark.drawLine(QPointF(15.5, 8.5), QPointF(8.5, 15.5));
             });
         }},
        {QStringLiteral("sparkles"),
         [](QPainter& p, const QColor& c) {
             // One large sparkle and two small ones, all filled in c.
             sparkle(p, c, QPointF(10, 13), 8);
             sparkle(p, c, QPointF(18.5, 5.5), 3.5);
             sparkle(p, c, QPointF(19, 18.5), 2.8);
         }},
        {QStringLiteral("info.circle"),
         [](QPainter& p, const QColor& c) {
             p.drawPath(circlePath());
             infoMark(p, c);
         }},
        {QStringLiteral("info.circle.fill"),
         [](QPainter& p, const QColor& c) {
             // Passing white as the dot colour makes both stem and dot white over the filled disc;
             // q is the same painter as p.
             filledWithMark(p, c, circlePath(), [](QPainter& q) { infoMark(q, Qt::white); });
         }},
        {QStringLiteral("person.2"),
         [](QPainter& p, const QColor&) {
             person(p, QPointF(9, 8), 1.05);
             // The second person stands to the right and a little lower, drawn smaller.
             person(p, QPointF(16.5, 9), 0.85);
         }},
        {QStringLiteral("checkmark.shield"),
         [](QPainter& p, const QColor&) {
             QPainterPath shield;
             shield.moveTo(12, 2.5);
             shield.lineTo(20, 5.5);
             shield.quadTo(20.5, 17, 12, 21.5);
             shield.quadTo(3.5, 17, 4, 5.5);
             shield.closeSubpath();
             p.drawPath(shield);
             // The shield's sides are quadratic curves from its top corners down to the bottom
             // point, with a check mark inside.
             p.drawPolyline(QPolygonF({QPointF(8.3, 12), QPointF(11, 14.8), QPointF(15.8, 9.2)}));
         }},
        {QStringLiteral("slider.horizontal.3"),
         [](QPainter& p, const QColor& c) {
             // Each row holds a line's y and the x of its knob, e.g. the first row draws a line at
             // y 6 with its knob at x 15.
             const std::array<std::pair<qreal, qreal>, 3> rows{{{6, 15}, {12, 8}, {18, 13}}};
             for (const auto& [y, knob] : rows) {
                 p.drawLine(QPointF(3, y), QPointF(21, y));
                 p.save();
                 // Knobs are filled in c and outlined with the pen; restore puts the empty brush
                 // back so later shapes stay unfilled.
                 p.setBrush(c);
                 p.drawEllipse(QPointF(knob, y), 2.2, 2.2);
                 p.restore();
             }
         }},
        {QStringLiteral("arrow.clockwise"),
         [](QPainter& p, const QColor&) {
             // Open at the upper right; the arrow ends the clockwise turn there.
             p.drawArc(QRectF(4.5, 4.5, 15, 15), 60 * 16, 300 * 16);
             // drawArc takes sixteenths of a degree, so the arc runs counterclockwise from 60
             // through 360 degrees. The head sits at 60 degrees on the radius-7.5 ring and points
             // at -30, a quarter turn clockwise from its position.
             arrowHead(p,
                       QPointF(12 + 7.5 * std::cos(qDegreesToRadians(60.0)),
                               12 - 7.5 * std::sin(qDegreesToRadians(60.0))),
                       -30);
         }},
        {QStringLiteral("sparkles.rectangle.stack"),
         [](QPainter& p, const QColor& c) {
             // A front card with two shorter lines stacked above it, and a sparkle filled inside
             // the card.
             p.drawRoundedRect(QRectF(3, 8, 18, 13), 2.5, 2.5);
             p.drawLine(QPointF(5.5, 5), QPointF(18.5, 5));
             p.drawLine(QPointF(8, 2.3), QPointF(16, 2.3));
             sparkle(p, c, QPointF(12, 14.5), 4);
         }},
        {QStringLiteral("wand.and.stars"),
         [](QPainter& p, const QColor& c) {
             // A wand shaft from lower left to upper right with a short cross stroke near its tip,
             // and three sparkles around it.
             p.drawLine(QPointF(4, 20), QPointF(15, 9));
             p.drawLine(QPointF(13.5, 7.5), QPointF(16.5, 10.5));
             sparkle(p, c, QPointF(18, 4.5), 3);
             sparkle(p, c, QPointF(8.5, 5.5), 2.2);
             sparkle(p, c, QPointF(19.5, 14.5), 2.2);
         }},
        {QStringLiteral("tray.and.arrow.down.fill"),
         [](QPainter& p, const QColor& c) {
             // A tray outline with a notch in its top edge, filled in c. The down arrow above it
             // points at -90 and ends at y 11.5, just above the tray's top at 13.
             QPainterPath tray;
             tray.moveTo(2.5, 13);
             tray.lineTo(8, 13);
             tray.lineTo(9.5, 16);
             tray.lineTo(14.5, 16);
             tray.lineTo(16, 13);
             tray.lineTo(21.5, 13);
             tray.lineTo(21.5, 19);
             tray.quadTo(21.5, 21, 19.5, 21);
             tray.lineTo(4.5, 21);
             tray.quadTo(2.5, 21, 2.5, 19);
             tray.closeSubpath();
             p.fillPath(tray, c);
             p.drawLine(QPointF(12, 2.5), QPointF(12, 11.5));
             arrowHead(p, QPointF(12, 11.5), -90);
         }},
    };
    return table;
}

} // namespace

namespace SymbolIcon {

// True only for names in the table; paint still draws a fallback for any other name.
bool isKnown(const QString& name) {
    return drawers().contains(name);
}

void paint(QPainter& painter, const QRectF& box, const QString& name, const QColor& color,
           qreal weight) {
    // The grid fits the shorter side and is centred, e.g. a 48 by 32 box draws at side 32, offset
    // 8 from the left, scaled by 32/24.
    const qreal side = std::min(box.width(), box.height());
    painter.save();
    painter.setRenderHint(QPainter::Antialiasing);
    painter.translate(box.center() - QPointF(side / 2, side / 2));
    painter.scale(side / 24.0, side / 24.0);
    // The pen is 1.8 grid units times weight and scales with the grid; at side 48 and weight 1 it
    // is 3.6 pixels wide.
    QPen pen(color, 1.8 * weight, Qt::SolidLine, Qt::RoundCap, Qt::RoundJoin);
    painter.setPen(pen);
    painter.setBrush(Qt::NoBrush);
    // An unknown name falls back to a plain circle of radius 8, so the symbol's place is never
    // left empty.
    const auto drawer = drawers().constFind(name);
    if (drawer != drawers().cend())
        (*drawer)(painter, color);
    else
        painter.drawEllipse(QPointF(12, 12), 8, 8);
    // Undoes the transform, pen, brush and render hint, leaving the caller's painter as it was.
    painter.restore();
}

QIcon icon(const QString& name, const QColor& color, int size) {
    QIcon result;
    // Pixmaps at device ratios 1 and 2 let QIcon choose the sharper one for the screen; each is
    // size times ratio pixels but painted in size units.
    for (qreal ratio : {1.0, 2.0}) {
        QPixmap pixmap(QSize(size, size) * ratio);
        pixmap.setDevicePixelRatio(ratio);
        pixmap.fill(Qt::transparent);
        QPainter painter(&pixmap);
        paint(painter, QRectF(0, 0, size, size), name, color);
        // The painter is ended before addPixmap, so the pixmap is no longer being painted on when
        // it is stored.
        painter.end();
        result.addPixmap(pixmap);
    }
    return result;
}

} // namespace SymbolIcon

SymbolView::SymbolView(const QString& symbol, int size, QWidget* parent)
    : QWidget(parent)
    , m_symbol(symbol)
    , m_size(size) {
    // Fixed at size by size, so layouts never stretch the symbol.
    setFixedSize(size, size);
}

void SymbolView::setSymbol(const QString& symbol) {
    // The same symbol again causes no repaint.
    if (symbol == m_symbol)
        return;
    m_symbol = symbol;
    update();
}

void SymbolView::setTint(const std::optional<Theme::Tint>& tint) {
    m_tint = tint;
    update();
}

void SymbolView::setWeight(qreal weight) {
    m_weight = weight;
    update();
}

void SymbolView::paintEvent(QPaintEvent*) {
    QPainter painter(this);
    // Without a tint, the symbol takes the secondary text colour; Theme::textColor is asked for it
    // with this widget's palette.
    SymbolIcon::paint(painter, rect(), m_symbol,
                      Theme::textColor(m_tint.value_or(Theme::ColorRole::secondary), palette()),
                      m_weight);
}
