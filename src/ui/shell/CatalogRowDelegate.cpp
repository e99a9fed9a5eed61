/*
 * Sizes and paints each catalog row from the presentation the list model caches for that row, so
 * neither sizeHint nor paint works out a title, badge or extras line itself. sizeHint adds up
 * fixed line heights from one shared Fonts set plus the summary's line count. paint walks the same
 * lines, top to bottom, in the same order and with the same spacing, so the two must change
 * together or rows clip or leave gaps. The summary's line count comes from summaryLines, which
 * asks the model whether the text fits on one line of the viewport's content width.
 */
#include "ui/shell/CatalogRowDelegate.h"

#include "ui/kit/Metrics.h"
#include "ui/kit/PillLabel.h"
#include "ui/kit/SymbolIcon.h"
#include "ui/kit/Theme.h"
#include "ui/shell/CatalogListModel.h"

#include <QListView>
#include <QPainter>
#include <QPainterPath>
#include <QTextLayout>

namespace {

constexpr int kOuterMargin = Spacing::xs; // the row's rounded background, inside the list's edges
constexpr int kPadding = Spacing::m;      // content inside the background, left and right
constexpr int kVerticalPad = Spacing::s;  // above and below the content
constexpr int kSpacing = Spacing::s;      // between the row's lines
// Square icon sides in pixels; the title text starts 7 px after its symbol and the source label 5
// px after its badge symbol.
constexpr int kTitleSymbol = 15;
constexpr int kBadgeSymbol = 12;
// The accent fades into a dark list at the usual selection strength; the selected row needs
// about twice as much there to stand out as clearly.
constexpr qreal kDarkSelection = 0.34;

// A line without its own named colour falls back to the secondary text colour; both are read from
// the given palette, whose window colour paint has already set to the row's fill.
QColor lineColor(const std::optional<Theme::NamedColor>& color, const QPalette& palette) {
    return color ? Theme::namedText(*color, palette)
                 : Theme::color(Theme::ColorRole::secondary, palette);
}

// Draws `text` in at most two lines within `width`, the second ending in an ellipsis when the
// text goes on.
void drawTwoLines(QPainter& painter, QPointF origin, int width, const QString& text,
                  const QFont& font) {
    // Only the first line gets a width; the second is created just to learn whether any text
    // remains after the first, since createLine gives an invalid line once the text has run out.
    QTextLayout layout(text, font);
    QTextOption option;
    // Breaking anywhere lets one long word with no spaces split across the lines instead of
    // running past the first line's width.
    option.setWrapMode(QTextOption::WrapAtWordBoundaryOrAnywhere);
    layout.setTextOption(option);
    const QFontMetricsF metrics(font);
    layout.beginLayout();
    QTextLine first = layout.createLine();
    first.setLineWidth(width);
    first.setPosition(QPointF(0, 0));
    QTextLine second = layout.createLine();
    layout.endLayout();
    // The index just past the first line's text: for "Deploy the service safely", with "Deploy the
    // service " fitting, firstEnd is 19 and "safely" goes to the second line.
    const int firstEnd = first.textStart() + first.textLength();
    painter.drawText(QRectF(origin, QSizeF(width, metrics.height())), Qt::AlignLeft | Qt::AlignTop,
                     text.mid(0, firstEnd).trimmed());
    if (!second.isValid())
        return;
    // simplified turns the rest's newlines and runs of spaces into single spaces, so elidedText
    // measures it as one line and cuts it with an ellipsis when it is wider than width.
    const QString rest = text.mid(firstEnd).simplified();
    painter.drawText(
        QRectF(origin + QPointF(0, metrics.lineSpacing()), QSizeF(width, metrics.height())),
        Qt::AlignLeft | Qt::AlignTop, metrics.elidedText(rest, Qt::ElideRight, width));
}

} // namespace

// The fonts and line heights that sizeHint and paint share. The title line is as tall as the
// taller of the title font and a pill, so the status pill fits inside it, and a caption line is at
// least as tall as the 12 px badge symbol.
struct CatalogRowDelegate::Fonts {
    QFont title = Theme::font(Theme::TextStyle::headline);
    QFont summary = Theme::font(Theme::TextStyle::subheadline);
    QFont caption = Theme::font(Theme::TextStyle::caption2);
    QFont captionBold = Theme::font(Theme::TextStyle::caption2, QFont::DemiBold);
    int titleHeight = 0;
    int summaryLine = 0;
    int captionHeight = 0;
    int pillHeight = 0;

    Fonts() {
        // The height of a pill holding "X" is used as the height of every pill, including the
        // collection badges.
        pillHeight = Pill::sizeFor(QStringLiteral("X"), captionBold).height();
        titleHeight = std::max(QFontMetrics(title).height(), pillHeight);
        summaryLine = QFontMetrics(summary).lineSpacing();
        captionHeight = std::max(QFontMetrics(captionBold).height(), kBadgeSymbol);
    }
};

CatalogRowDelegate::CatalogRowDelegate(const CatalogListModel& rows, QListView& view,
                                       QObject* parent)
    : QStyledItemDelegate(parent)
    , m_rows(rows)
    , m_view(view) {}

// A function-local static, built on the first call and shared by every delegate, so theme fonts
// that change after that first call are not picked up.
const CatalogRowDelegate::Fonts& CatalogRowDelegate::fonts() const {
    static const Fonts shared;
    return shared;
}

// The 40 px floor keeps the width handed to the one-line measure positive when the viewport is
// narrower than the margins and padding on both sides.
int CatalogRowDelegate::contentWidth() const {
    return std::max(40, m_view.viewport()->width() - 2 * (kOuterMargin + kPadding));
}

int CatalogRowDelegate::summaryLines(int row) const {
    const QString& summary = m_rows.presentation(row).summary;
    if (summary.isEmpty())
        return 0;
    // Two lines at most: the text either fits on one or takes two.
    const bool breaks = summary.contains(u'\n');
    // The fit check is cached per row by the model, so sizing a long list measures each summary
    // once for a given font and width.
    return !breaks && m_rows.summaryFitsOneLine(row, fonts().summary, contentWidth()) ? 1 : 2;
}

// The height is the sum of the lines paint draws. A row with a one-line summary, no notes, no
// collections and two extras is 2·kVerticalPad + titleHeight + (kSpacing + summaryLine) +
// (kSpacing + captionHeight) for the badge + 2·(kSpacing + captionHeight). The width is the whole
// viewport.
QSize CatalogRowDelegate::sizeHint(const QStyleOptionViewItem&, const QModelIndex& index) const {
    const Fonts& f = fonts();
    const CatalogRowPresentation& row = m_rows.presentation(index.row());
    int height = 2 * kVerticalPad + f.titleHeight;
    if (const int lines = summaryLines(index.row()); lines > 0)
        height += kSpacing + lines * f.summaryLine;
    height += kSpacing + f.captionHeight; // source badge
    if (!row.sharingNotes.isEmpty())
        height += kSpacing + f.captionHeight;
    if (!row.collections.isEmpty())
        height += kSpacing + f.pillHeight;
    // One caption line per extras entry, each with its spacing above it.
    height += int(row.extras.size()) * (kSpacing + f.captionHeight);
    return QSize(m_view.viewport()->width(), height);
}

void CatalogRowDelegate::paint(QPainter* painter, const QStyleOptionViewItem& option,
                               const QModelIndex& index) const {
    const Fonts& f = fonts();
    const int rowNumber = index.row();
    const CatalogRowPresentation& row = m_rows.presentation(rowNumber);
    painter->save();
    painter->setRenderHint(QPainter::Antialiasing);

    // The fill is inset 2 px at the top and bottom, so the rounded backgrounds of neighbouring
    // rows never touch.
    const QRectF background = QRectF(option.rect).adjusted(kOuterMargin, 2, -kOuterMargin, -2);
    QPainterPath shape;
    shape.addRoundedRect(background, Radius::small, Radius::small);
    const bool selected = option.state.testFlag(QStyle::State_Selected);
    std::optional<QColor> rowFill;
    // Selection wins over hover. On a dark palette the accent is laid on at kDarkSelection instead
    // of the usual selected strength.
    if (selected) {
        rowFill = Theme::withAlpha(Theme::color(Theme::ColorRole::accent, option.palette),
                                   Theme::isDark(option.palette) ? kDarkSelection
                                                                 : TintOpacity::selected);
    } else if (option.state.testFlag(QStyle::State_MouseOver)) {
        rowFill = Theme::withAlpha(Theme::color(Theme::ColorRole::primary, option.palette),
                                   TintOpacity::hover);
    }
    // The row's texts and pills are painted on its fill, which is their window colour.
    QPalette palette = option.palette;
    // The window colour becomes the fill composited over the list's window, so pills and texts are
    // drawn against the colour that actually lies under them.
    if (rowFill) {
        painter->fillPath(shape, *rowFill);
        palette.setColor(QPalette::Window,
                         Theme::composited(*rowFill, option.palette.color(QPalette::Window)));
    }

    const int left = option.rect.left() + kOuterMargin + kPadding;
    const int width = option.rect.width() - 2 * (kOuterMargin + kPadding);
    int y = option.rect.top() + kVerticalPad;

    // Title line: symbol, name, and the status pill at the trailing edge.
    const QSize pill = Pill::sizeFor(row.status.text, f.captionBold);
    // The pill sits at the trailing edge, centred on the title line's height.
    const QRectF pillRect(left + width - pill.width(), y + (f.titleHeight - pill.height()) / 2.0,
                          pill.width(), pill.height());
    Pill::paint(*painter, pillRect, row.status.text, f.captionBold, row.status.color,
                TintOpacity::badge, palette);
    const QColor primary = Theme::color(Theme::ColorRole::primary, palette);
    SymbolIcon::paint(
        *painter,
        QRectF(left, y + (f.titleHeight - kTitleSymbol) / 2.0, kTitleSymbol, kTitleSymbol),
        row.toolSymbol, Theme::color(Theme::ColorRole::accent, palette));
    // The title fills the gap between the symbol and the pill: with left 20 and the pill at x 300,
    // titleLeft is 20 + 15 + 7 = 42 and titleWidth is 300 − 8 − 42 = 250.
    const int titleLeft = left + kTitleSymbol + 7;
    const int titleWidth = int(pillRect.left()) - 8 - titleLeft;
    painter->setFont(f.title);
    painter->setPen(primary);
    painter->drawText(QRect(titleLeft, y, titleWidth, f.titleHeight),
                      Qt::AlignLeft | Qt::AlignVCenter,
                      QFontMetrics(f.title).elidedText(row.title, Qt::ElideRight, titleWidth));
    y += f.titleHeight;

    const QColor secondary = Theme::color(Theme::ColorRole::secondary, palette);
    // The same line count as sizeHint, so the summary's space and what is drawn into it agree.
    if (const int lines = summaryLines(rowNumber); lines > 0) {
        y += kSpacing;
        painter->setFont(f.summary);
        painter->setPen(secondary);
        drawTwoLines(*painter, QPointF(left, y), width, row.summary, f.summary);
        y += lines * f.summaryLine;
    }

    // Source badge.
    y += kSpacing;
    const QColor sourceColor = lineColor(row.sourceColor, palette);
    SymbolIcon::paint(
        *painter,
        QRectF(left, y + (f.captionHeight - kBadgeSymbol) / 2.0, kBadgeSymbol, kBadgeSymbol),
        row.sourceSymbol, sourceColor);
    painter->setFont(f.captionBold);
    painter->setPen(sourceColor);
    const int badgeLeft = left + kBadgeSymbol + 5;
    // Eliding in the middle keeps both the start and the end of the source label visible.
    painter->drawText(QRect(badgeLeft, y, left + width - badgeLeft, f.captionHeight),
                      Qt::AlignLeft | Qt::AlignVCenter,
                      QFontMetrics(f.captionBold)
                          .elidedText(row.sourceLabel, Qt::ElideMiddle, left + width - badgeLeft));
    y += f.captionHeight;

    if (!row.sharingNotes.isEmpty()) {
        y += kSpacing;
        int x = left;
        painter->setFont(f.caption);
        // Notes run left to right, 12 px apart. Each is cut to the room left on the line, and the
        // loop stops once x reaches the right edge. The step uses each note's full width, not its
        // cut one.
        for (const CatalogRowLine& note : row.sharingNotes) {
            painter->setPen(lineColor(note.color, palette));
            const int noteWidth = QFontMetrics(f.caption).horizontalAdvance(note.text);
            painter->drawText(
                QRect(x, y, left + width - x, f.captionHeight), Qt::AlignLeft | Qt::AlignVCenter,
                QFontMetrics(f.caption).elidedText(note.text, Qt::ElideRight, left + width - x));
            x += noteWidth + 12;
            if (x >= left + width)
                break;
        }
        y += f.captionHeight;
    }

    if (!row.collections.isEmpty()) {
        y += kSpacing;
        int x = left;
        // Each pill is clipped to the room left, and the loop stops rather than draw a pill
        // narrower than 24 px. Pills are 6 px apart.
        for (const BadgeStyle& collection : row.collections) {
            const int pillWidth =
                std::min(Pill::sizeFor(collection.text, f.captionBold).width(), left + width - x);
            if (pillWidth < 24)
                break;
            Pill::paint(*painter, QRectF(x, y, pillWidth, f.pillHeight), collection.text,
                        f.captionBold, collection.color, TintOpacity::badge, palette);
            x += pillWidth + 6;
        }
        // The "+k more" text is only drawn if the pills left some room on the line.
        if (!row.collectionOverflow.isEmpty() && x < left + width) {
            painter->setFont(f.caption);
            painter->setPen(secondary);
            painter->drawText(QRect(x, y, left + width - x, f.pillHeight),
                              Qt::AlignLeft | Qt::AlignVCenter, row.collectionOverflow);
        }
        y += f.pillHeight;
    }

    for (const CatalogRowLine& line : row.extras) {
        y += kSpacing;
        const QFont& font = line.semibold ? f.captionBold : f.caption;
        painter->setFont(font);
        painter->setPen(lineColor(line.color, palette));
        painter->drawText(QRect(left, y, width, f.captionHeight), Qt::AlignLeft | Qt::AlignVCenter,
                          QFontMetrics(font).elidedText(line.text, Qt::ElideRight, width));
        y += f.captionHeight;
    }

    // Unselected rows get a bottom rule. The half-pixel offset puts the 1 px antialiased line on a
    // single pixel row.
    if (!selected) {
        painter->setPen(QPen(Theme::color(Theme::ColorRole::separator, palette), 1));
        const qreal bottom = option.rect.bottom() + 0.5;
        painter->drawLine(QPointF(left, bottom), QPointF(left + width, bottom));
    }
    // Restores the painter's font, pen and render hints to what the view gave this call.
    painter->restore();
}
