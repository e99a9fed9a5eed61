/*
 * Builds the card for one experiment group: a tinted tile with the group's symbol, the group's
 * title and wrapped summary, a count pill, and a list of toggle rows with lines between them. Each
 * row's toggled signal is sent on as experimentToggled with that row's flag, so whoever holds the
 * card needs one connection per card rather than one per row. The card never sets a row's state by
 * itself; its holder calls setEnabledStates after each change, which sets the switches and
 * rewrites the count.
 */
#include "ui/screens/ExperimentGroupCard.h"

#include "ui/kit/CardFrame.h"
#include "ui/kit/DataLabel.h"
#include "ui/kit/Metrics.h"
#include "ui/kit/PillLabel.h"
#include "ui/kit/SeparatorLine.h"
#include "ui/kit/SymbolIcon.h"
#include "ui/kit/TextTone.h"
#include "ui/screens/ExperimentToggleRow.h"

#include <QHBoxLayout>
#include <QVBoxLayout>

// Maps each of the four groups to a symbol name for SymbolView; the empty string after the switch
// is returned only for a value outside those four.
QString ExperimentGroupCard::symbol(ExperimentGroup group) {
    switch (group) {
    case ExperimentGroup::github:
        return QStringLiteral("link");
    case ExperimentGroup::collaboration:
        return QStringLiteral("person.2");
    case ExperimentGroup::quality:
        return QStringLiteral("checkmark.shield");
    case ExperimentGroup::workflow:
        return QStringLiteral("slider.horizontal.3");
    }
    return {};
}

// Covers the same four groups as symbol(), with gray for any other value. The tile's fill and the
// icon both take this tint, so the two always match.
Theme::NamedColor ExperimentGroupCard::tint(ExperimentGroup group) {
    switch (group) {
    case ExperimentGroup::github:
        return Theme::NamedColor::indigo;
    case ExperimentGroup::collaboration:
        return Theme::NamedColor::teal;
    case ExperimentGroup::quality:
        return Theme::NamedColor::green;
    case ExperimentGroup::workflow:
        return Theme::NamedColor::orange;
    }
    return Theme::NamedColor::gray;
}

ExperimentGroupCard::ExperimentGroupCard(ExperimentGroup group,
                                         const QList<ExperimentDefinition>& definitions,
                                         QWidget* parent)
    : ScreenCard(false, Spacing::l, parent)
    , m_group(group)
    , m_count(new PillLabel(this)) {
    setObjectName(QStringLiteral("experimentGroupCard.") + toString(group));

    auto* header = Layout::row(Spacing::m);
    auto* tile = new CardFrame(this);
    tile->setObjectName(QStringLiteral("experimentGroupTile"));
    // A fixed 36 by 36 square that holds a 20-point symbol.
    tile->setFixedSize(36, 36);
    tile->setRadius(Radius::small);
    tile->setFill(tint(group), TintOpacity::badge);
    // A column with no spacing, parented to the tile, so that AlignCenter below puts the icon in
    // the middle of the square.
    auto* tileLayout = Layout::column(Spacing::none, tile);
    auto* icon = new SymbolView(symbol(group), 20, tile);
    icon->setObjectName(QStringLiteral("experimentGroupSymbol"));
    icon->setTint(tint(group));
    icon->setWeight(1.15);
    tileLayout->addWidget(icon, 0, Qt::AlignCenter);
    header->addWidget(tile);

    auto* titles = Layout::column(Spacing::xs);
    auto* title = new DataLabel(experimentGroupTitle(group), this);
    title->setObjectName(QStringLiteral("experimentGroupTitle"));
    title->setFont(Theme::font(Theme::TextStyle::headline));
    titles->addWidget(title);
    auto* summary = new DataLabel(experimentGroupDescription(group), this);
    summary->setObjectName(QStringLiteral("experimentGroupSummary"));
    summary->setFont(Theme::font(Theme::TextStyle::caption));
    setTextTone(summary, TextTone::secondary);
    summary->setWordWrap(true);
    titles->addWidget(summary);
    // Stretch factor 1 gives the titles all the spare width, which keeps the tile and the pill at
    // their natural sizes at either end of the header.
    header->addLayout(titles, 1);

    // The pill has no text until the first setEnabledStates call.
    m_count->setObjectName(QStringLiteral("experimentCountPill"));
    m_count->setFont(Theme::font(Theme::TextStyle::caption, QFont::Medium));
    m_count->setPadding(QSize(9, 5));
    header->addWidget(m_count);
    contentLayout()->addLayout(header);

    auto* list = new CardFrame(this);
    list->setObjectName(QStringLiteral("experimentRowList"));
    list->setFill(Theme::ColorRole::windowBackground);
    list->setRadius(Radius::large);
    auto* listLayout = Layout::column(Spacing::none, list);
    // A separator goes before every row but the first, so n definitions give n rows and n - 1
    // lines; an empty list leaves the frame empty.
    for (qsizetype i = 0; i < definitions.size(); ++i) {
        if (i > 0)
            listLayout->addWidget(new SeparatorLine(Qt::Horizontal, list));
        auto* row = new ExperimentToggleRow(definitions[i], list);
        connect(row, &ExperimentToggleRow::toggled, this,
                [this, flag = definitions[i].flag](bool enabled) {
                    Q_EMIT experimentToggled(flag, enabled);
                });
        listLayout->addWidget(row);
        m_rows.append(row);
    }
    contentLayout()->addWidget(list);
}

void ExperimentGroupCard::setEnabledStates(const std::function<bool(ExperimentFlag)>& isEnabled,
                                           int enabledCount) {
    // isEnabled is called once for each row, in row order.
    for (ExperimentToggleRow* row : std::as_const(m_rows))
        row->setEnabledState(isEnabled(row->flag()));
    // The count is taken as given and not recounted from the rows; the total is the number of rows
    // built. Example: enabledCount 2 with three rows reads "2/3 active".
    m_count->setPill(QString::number(enabledCount) + u'/' + QString::number(m_rows.size()) +
                         QStringLiteral(" active"),
                     Theme::ColorRole::secondary, TintOpacity::badge);
}
