/*
 * Maps a StatusLevel to a symbol name and a named color, and lays out one status row that shows
 * them with a title, optional points and a detail line. display sets every widget from its
 * arguments, so a row can be reused for another checked point.
 */
#include "ui/detail/StatusRow.h"

#include "ui/kit/DataLabel.h"
#include "ui/kit/Metrics.h"
#include "ui/kit/SymbolIcon.h"

#include <QHBoxLayout>
#include <QVBoxLayout>

QString statusSymbol(StatusLevel level) {
    switch (level) {
    case StatusLevel::positive:
        return QStringLiteral("checkmark.circle.fill");
    case StatusLevel::warning:
        return QStringLiteral("exclamationmark.triangle.fill");
    case StatusLevel::issue:
        return QStringLiteral("xmark.octagon.fill");
    }
    // Reached only by a value outside the three enumerators, which gets an empty symbol name.
    return {};
}

Theme::NamedColor statusColor(StatusLevel level) {
    switch (level) {
    case StatusLevel::positive:
        return Theme::NamedColor::green;
    case StatusLevel::warning:
        return Theme::NamedColor::orange;
    case StatusLevel::issue:
        return Theme::NamedColor::red;
    }
    // Same fallback as statusSymbol: a value outside the enum gets gray.
    return Theme::NamedColor::gray;
}

StatusRow::StatusRow(QWidget* parent)
    : InsetBox(Radius::small, parent)
    , m_symbol(new SymbolView(QString(), 16, this))
    , m_title(makeTextLabel(Theme::TextStyle::caption, TextTone::primary, this, QFont::DemiBold))
    , m_points(
          makeTextLabel(Theme::TextStyle::caption2, TextTone::secondary, this, QFont::DemiBold))
    , m_detail(makeTextLabel(Theme::TextStyle::caption, TextTone::secondary, this)) {
    setObjectName(QStringLiteral("statusRow"));
    auto* layout = Layout::row(Spacing::s, this, Spacing::around(Spacing::m));
    m_symbol->setObjectName(QStringLiteral("statusSymbol"));
    layout->addWidget(m_symbol, 0, Qt::AlignTop);
    auto* texts = Layout::column(Spacing::xxs);
    auto* titleLine = new QHBoxLayout;
    m_title->setObjectName(QStringLiteral("statusTitle"));
    titleLine->addWidget(m_title, 1);
    m_points->setObjectName(QStringLiteral("statusPoints"));
    // The points stay on one line at the right, while the title beside them takes the row's
    // stretch.
    m_points->setWordWrap(false);
    titleLine->addWidget(m_points, 0, Qt::AlignRight | Qt::AlignVCenter);
    texts->addLayout(titleLine);
    m_detail->setObjectName(QStringLiteral("statusDetail"));
    texts->addWidget(m_detail);
    layout->addLayout(texts, 1);
}

void StatusRow::display(StatusLevel level, const QString& title, const QString& detail,
                        std::optional<int> points) {
    m_symbol->setSymbol(statusSymbol(level));
    m_symbol->setTint(statusColor(level));
    m_title->setText(title);
    // For points 5 the label reads "+5". Zero still shows "+0"; only an absent value clears the
    // text and hides the label.
    m_points->setText(points ? u'+' + QString::number(*points) : QString());
    m_points->setVisible(points.has_value());
    m_detail->setText(detail);
}
