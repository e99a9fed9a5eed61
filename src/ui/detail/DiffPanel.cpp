/*
 * Draws a line diff as a column of custom-painted rows under a title row. DiffPanel::setContent
 * turns two bodies into TextDiffLine entries and keeps up to 160 of them. It then reuses or makes
 * DiffRowView widgets through resizeRows and hands each row its line. Each row paints its tint,
 * its gutter sign and its text from a cached QTextLayout. heightForWidth, sizeHint and paintEvent
 * all go through layoutFor, so the text is laid out again only when the text width, the line or
 * the font changes.
 */
#include "ui/detail/DiffPanel.h"

#include "ui/kit/CardFrame.h"
#include "ui/kit/DataLabel.h"
#include "ui/kit/Metrics.h"
#include "ui/kit/ReusedRows.h"
#include "ui/kit/TextTone.h"
#include "ui/kit/Theme.h"

#include <QEvent>
#include <QHBoxLayout>
#include <QPainter>
#include <QTextOption>
#include <QVBoxLayout>

#include <cmath>

namespace {

// A diff longer than this shows its first rows only.
constexpr qsizetype kMaximumShownRows = 160;
// Padding on each side of a row and the gap between sign and text. textWidth, both size hints and
// paintEvent subtract the same amounts, so the measured text matches the painted text.
constexpr int kRowHorizontalPadding = 10;
constexpr int kRowVerticalPadding = Spacing::xs;
constexpr int kSignSpacing = 10;

QFont signFont() {
    return Theme::monospacedFont(Theme::TextStyle::caption, QFont::Bold);
}

QFont lineFont() {
    return Theme::monospacedFont(Theme::TextStyle::caption);
}

// Added lines are green and removed lines red; unchanged lines keep the secondary tone the
// constructor sets.
TextTone toneOf(TextDiffLine::Kind kind) {
    switch (kind) {
    case TextDiffLine::Kind::added:
        return TextTone::green;
    case TextDiffLine::Kind::removed:
        return TextTone::red;
    case TextDiffLine::Kind::unchanged:
        break;
    }
    return TextTone::secondary;
}

} // namespace

DiffRowView::DiffRowView(QWidget* parent)
    : QWidget(parent) {
    setObjectName(QStringLiteral("diffRow"));
    setSizePolicy(QSizePolicy::Preferred, QSizePolicy::Fixed);
    setTextTone(this, TextTone::secondary);
}

void DiffRowView::setLine(const TextDiffLine& line) {
    // Setting the same line again keeps the cached layout and skips a new layout and repaint.
    if (line.kind == m_kind && line.text == m_text)
        return;
    m_kind = line.kind;
    m_text = line.text;
    // textWidth never returns less than 1, so -1 never matches a width and the next layoutFor call
    // lays the new text out.
    m_layoutWidth = -1;
    setTextTone(this, toneOf(m_kind));
    // The new text may wrap to a different number of lines, so the row's height must be asked for
    // again.
    updateGeometry();
    update();
}

QString DiffRowView::sign() const {
    switch (m_kind) {
    case TextDiffLine::Kind::added:
        return QStringLiteral("+");
    case TextDiffLine::Kind::removed:
        return QStringLiteral("-");
    case TextDiffLine::Kind::unchanged:
        break;
    }
    return QStringLiteral(" ");
}

QString DiffRowView::shownText() const {
    return m_text.isEmpty() ? QStringLiteral(" ") : m_text;
}

int DiffRowView::signWidth() const {
    return QFontMetrics(signFont()).horizontalAdvance(QStringLiteral("+"));
}

int DiffRowView::textWidth(int rowWidth) const {
    // The room left for text after both paddings, the sign and the gap, clamped to 1 so a very
    // narrow row still lays out. Example: a 300-pixel row with an 8-pixel sign leaves 300 - 20 - 8
    // - 10 = 262.
    return std::max(1, rowWidth - 2 * kRowHorizontalPadding - signWidth() - kSignSpacing);
}

const QTextLayout& DiffRowView::layoutFor(int width) const {
    // The cache key is only the width; setLine and font changes reset m_layoutWidth so a new text
    // or font is never drawn from the old layout.
    if (width == m_layoutWidth)
        return m_layout;
    m_layoutWidth = width;
    m_layout.setText(shownText());
    m_layout.setFont(lineFont());
    QTextOption option;
    // Breaking anywhere lets a long run without spaces wrap too, so the row never needs more width
    // than it is given.
    option.setWrapMode(QTextOption::WrapAtWordBoundaryOrAnywhere);
    m_layout.setTextOption(option);
    m_layout.beginLayout();
    qreal y = 0;
    // Stacks each line under the last, so boundingRect's height is the sum of the line heights
    // that heightForWidth uses.
    for (QTextLine line = m_layout.createLine(); line.isValid(); line = m_layout.createLine()) {
        line.setLineWidth(width);
        line.setPosition(QPointF(0, y));
        y += line.height();
    }
    m_layout.endLayout();
    return m_layout;
}

int DiffRowView::heightForWidth(int width) const {
    const QTextLayout& layout = layoutFor(textWidth(width));
    const int textHeight = int(std::ceil(layout.boundingRect().height()));
    const int signHeight = QFontMetrics(signFont()).height();
    // At least one sign line tall, plus padding above and below.
    return std::max(textHeight, signHeight) + 2 * kRowVerticalPadding;
}

QSize DiffRowView::sizeHint() const {
    const int natural = QFontMetrics(lineFont()).horizontalAdvance(shownText());
    // The natural text width is capped at 480 pixels, so a long line asks for a bounded width and
    // wraps instead.
    const int width =
        2 * kRowHorizontalPadding + signWidth() + kSignSpacing + std::min(natural, 480);
    return {width, heightForWidth(width)};
}

QSize DiffRowView::minimumSizeHint() const {
    // Room for the sign and a single "M", one line tall; anything narrower still lays out through
    // the clamp in textWidth.
    const int width = 2 * kRowHorizontalPadding + signWidth() + kSignSpacing +
                      QFontMetrics(lineFont()).horizontalAdvance(QStringLiteral("M"));
    return {width, QFontMetrics(lineFont()).height() + 2 * kRowVerticalPadding};
}

void DiffRowView::paintEvent(QPaintEvent*) {
    QPainter painter(this);
    // Unchanged rows get no tint.
    if (m_kind != TextDiffLine::Kind::unchanged) {
        const Theme::NamedColor tint =
            m_kind == TextDiffLine::Kind::added ? Theme::NamedColor::green : Theme::NamedColor::red;
        painter.fillRect(rect(),
                         Theme::withAlpha(Theme::named(tint, palette()), TintOpacity::panel));
    }
    painter.setPen(palette().color(QPalette::WindowText));
    painter.setFont(signFont());
    const QFontMetrics signMetrics(signFont());
    // The sign is placed by its baseline: the top padding plus the font's ascent.
    painter.drawText(QPoint(kRowHorizontalPadding, kRowVerticalPadding + signMetrics.ascent()),
                     sign());
    const int textLeft = kRowHorizontalPadding + signWidth() + kSignSpacing;
    // When the row has the width heightForWidth measured, this reuses the layout made then.
    layoutFor(textWidth(width())).draw(&painter, QPointF(textLeft, kRowVerticalPadding));
}

void DiffRowView::changeEvent(QEvent* event) {
    QWidget::changeEvent(event);
    // The cached layout and the size hints both depend on the font, so both are redone.
    if (event->type() == QEvent::FontChange || event->type() == QEvent::ApplicationFontChange) {
        m_layoutWidth = -1;
        updateGeometry();
    }
}

DiffPanel::DiffPanel(QWidget* parent)
    : QWidget(parent)
    , m_title(
          makeTextLabel(Theme::TextStyle::subheadline, TextTone::primary, this, QFont::DemiBold))
    , m_sides(makeTextLabel(Theme::TextStyle::caption, TextTone::secondary, this))
    , m_noChanges(makeTextLabel(Theme::TextStyle::caption, TextTone::secondary, this))
    , m_list(new InsetBox(Radius::small, this))
    , m_listLayout(new QVBoxLayout(m_list)) {
    setObjectName(QStringLiteral("diffPanel"));
    auto* layout = Layout::column(Spacing::s, this);

    auto* titleRow = new QHBoxLayout;
    titleRow->setContentsMargins(0, 0, 0, 0);
    m_title->setObjectName(QStringLiteral("diffTitle"));
    // The title takes the free width, so it wraps only when the row is truly short of room.
    titleRow->addWidget(m_title, 1, Qt::AlignVCenter);
    m_sides->setObjectName(QStringLiteral("diffSides"));
    m_sides->setWordWrap(false);
    titleRow->addWidget(m_sides, 0, Qt::AlignVCenter);
    layout->addLayout(titleRow);

    m_noChanges->setObjectName(QStringLiteral("diffNoChanges"));
    m_noChanges->setText(QStringLiteral("No changed lines."));
    layout->addWidget(m_noChanges);

    m_list->setObjectName(QStringLiteral("diffList"));
    m_listLayout->setContentsMargins(0, 0, 0, 0);
    m_listLayout->setSpacing(0);
    layout->addWidget(m_list);
}

void DiffPanel::setContent(const QString& title, const QString& leftTitle,
                           const QString& rightTitle, const QString& leftBody,
                           const QString& rightBody) {
    m_title->setText(title);
    // Titles are updated on every call, even when the bodies match the last ones.
    m_sides->setText(leftTitle + QStringLiteral(" -> ") + rightTitle);
    // Same bodies as last time: the diff is not computed again and the rows stay as they are.
    if (m_shownBodies && m_shownBodies->first == leftBody && m_shownBodies->second == rightBody)
        return;
    m_shownBodies = std::pair(leftBody, rightBody);

    const QList<TextDiffLine> lines = TextDiffLine::lines(leftBody, rightBody);
    // An empty diff shows the note instead of the list.
    m_noChanges->setVisible(lines.isEmpty());
    m_list->setVisible(!lines.isEmpty());
    // Lines past the first 160 are dropped. resizeRows brings m_rows to `shown` widgets, with the
    // factory making any rows that must be added.
    const qsizetype shown = std::min(lines.size(), kMaximumShownRows);
    resizeRows(m_rows, shown, m_listLayout, [this] { return new DiffRowView(m_list); });
    for (qsizetype i = 0; i < shown; ++i)
        m_rows.at(i)->setLine(lines.at(i));
}
