/*
 * Keeps a heading over a grid of RootCards. On each setRoots, reuseCards receives an id comparison
 * to match existing cards with roots and a factory that builds new cards parented to the grid.
 * Every resulting card is then given its root and the shared now.
 */
#include "ui/screens/RootSection.h"

#include "ui/kit/Metrics.h"
#include "ui/kit/SectionHeading.h"
#include "ui/screens/RootCard.h"

#include <QVBoxLayout>

RootSection::RootSection(AppModel& model, SkillCatalog& catalog, SkillInstalls& installs,
                         const QString& title, const QString& summary, GridColumns columns,
                         QWidget* parent)
    : QWidget(parent)
    , m_model(model)
    , m_catalog(catalog)
    , m_installs(installs)
    , m_heading(new SectionHeading(title, summary, this))
    , m_grid(new QWidget(this))
    , m_gridLayout(new AdaptiveGridLayout(columns, m_grid)) {
    setObjectName(QStringLiteral("rootSection"));
    auto* layout = Layout::column(Spacing::l, this);
    layout->addWidget(m_heading);
    m_grid->setObjectName(QStringLiteral("rootGrid"));
    layout->addWidget(m_grid);
}

void RootSection::setRoots(const QList<SkillRoot>& roots, const QDateTime& now) {
    m_cards = reuseCards(
        *m_gridLayout, m_cards, roots,
        [](RootCard* card, const SkillRoot& root) { return card->root().id == root.id; },
        [this] { return new RootCard(m_model, m_catalog, m_installs, m_grid); });
    // Indexes m_cards by the roots' positions, so it relies on reuseCards returning one card per
    // root, in the roots' order.
    for (qsizetype i = 0; i < roots.size(); ++i)
        m_cards[i]->display(roots[i], now);
}
