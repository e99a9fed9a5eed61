/*
 * Builds the Directories screen, which stacks a hero card, an empty-state card, two RootSection
 * lists and a guidance card in a ScreenFrame. refreshFromModel splits the installs' roots by
 * isAutoDetected into managed and discovered lists. It gives each list, together with one shared
 * time from the model's clock, to its section, and shows only the parts that apply. It runs at
 * construction, on the installs' rootsChanged, on the catalog's localSkillsChanged, and every time
 * the screen is shown.
 */
#include "ui/screens/DirectoriesView.h"

#include "model/AppModel.h"
#include "model/SkillCatalog.h"
#include "model/SkillInstalls.h"
#include "ui/kit/DataLabel.h"
#include "ui/kit/EmptyStateWidget.h"
#include "ui/kit/HeroCard.h"
#include "ui/kit/Metrics.h"
#include "ui/kit/ScreenCard.h"
#include "ui/kit/SymbolIcon.h"
#include "ui/kit/TextTone.h"
#include "ui/screens/RootSection.h"

#include <QHBoxLayout>
#include <QVBoxLayout>

namespace {

// A blue info symbol sits at the top of the row, beside a headline and a wrapped secondary
// callout. The text column gets stretch 1 so it takes the remaining width.
ScreenCard* guidanceCard(QWidget* parent) {
    auto* card = new ScreenCard(true, Spacing::none, parent);
    card->setObjectName(QStringLiteral("rootsGuidanceCard"));
    auto* row = Layout::row(Spacing::m);
    auto* symbol = new SymbolView(QStringLiteral("info.circle"), 16, card);
    symbol->setTint(Theme::NamedColor::blue);
    row->addWidget(symbol, 0, Qt::AlignTop);
    auto* texts = Layout::column(Spacing::xs);
    auto* title = new DataLabel(QStringLiteral("How directories work"), card);
    title->setFont(Theme::font(Theme::TextStyle::headline));
    texts->addWidget(title);
    auto* callout = new DataLabel(
        QStringLiteral("Use managed directories for the copies you want to edit or install "
                       "into. Keep discovered directories read-only when they come from plugin "
                       "caches or other app-managed directories."),
        card);
    callout->setFont(Theme::font(Theme::TextStyle::callout));
    setTextTone(callout, TextTone::secondary);
    callout->setWordWrap(true);
    texts->addWidget(callout);
    row->addLayout(texts, 1);
    card->contentLayout()->addLayout(row);
    return card;
}

// Shown only when there are no roots at all; its minimum height keeps the empty message from
// collapsing.
ScreenCard* emptyStateCard(QWidget* parent) {
    auto* card = new ScreenCard(true, Spacing::none, parent);
    card->setObjectName(QStringLiteral("rootsEmptyState"));
    card->setMinimumHeight(320);
    auto* empty = new EmptyStateWidget(card);
    empty->setContent(QStringLiteral("folder.badge.plus"), QStringLiteral("No Directories Yet"),
                      QStringLiteral("Add a Codex, Claude, Cursor, or generic skill directory "
                                     "to start indexing local skills."));
    card->contentLayout()->addWidget(empty);
    return card;
}

} // namespace

// Keeps the roots that were not auto-detected, in their original order. Together with
// discoveredRoots this splits every root into exactly one list; for example, [A manual, B auto, C
// manual] gives managed [A, C] and discovered [B].
QList<SkillRoot> DirectoriesView::managedRoots(const QList<SkillRoot>& roots) {
    QList<SkillRoot> managed;
    for (const SkillRoot& root : roots) {
        if (!root.isAutoDetected)
            managed.append(root);
    }
    return managed;
}

QList<SkillRoot> DirectoriesView::discoveredRoots(const QList<SkillRoot>& roots) {
    QList<SkillRoot> discovered;
    for (const SkillRoot& root : roots) {
        if (root.isAutoDetected)
            discovered.append(root);
    }
    return discovered;
}

DirectoriesView::DirectoriesView(AppModel& model, SkillCatalog& catalog, SkillInstalls& installs,
                                 GridColumns directoryGridColumns, QWidget* parent)
    : ScreenFrame(1120, parent)
    , m_model(model)
    , m_catalog(catalog)
    , m_installs(installs)
    , m_hero(new HeroCard(QStringLiteral("Directories"),
                          QStringLiteral("Control where Vesk discovers skills and which "
                                         "directories it is allowed to write to."),
                          QStringLiteral("Managed directories are safe install targets. "
                                         "Discovered directories improve visibility across "
                                         "Codex, Claude, Cursor, and plugin caches without "
                                         "turning those directories into write targets."),
                          true))
    , m_emptyState(emptyStateCard(nullptr))
    , m_managed(new RootSection(
          model, catalog, installs, QStringLiteral("Managed Directories"),
          QStringLiteral("Editable install targets that Vesk can write to and keep in sync."),
          directoryGridColumns))
    , m_discovered(new RootSection(
          model, catalog, installs, QStringLiteral("Discovered Directories"),
          QStringLiteral("Indexed automatically for visibility, but treated as discovery-only "
                         "until you add them as managed directories."),
          directoryGridColumns))
    , m_guidance(guidanceCard(nullptr)) {
    // The cards were created with no parent; addWidget places them in the frame in top-to-bottom
    // order.
    setObjectName(QStringLiteral("directoriesView"));
    addWidget(m_hero, Qt::AlignLeft);
    addWidget(m_emptyState);
    m_managed->setObjectName(QStringLiteral("managedRootSection"));
    addWidget(m_managed);
    m_discovered->setObjectName(QStringLiteral("discoveredRootSection"));
    addWidget(m_discovered);
    addWidget(m_guidance);

    // Both a change to the roots and a change to the local skills lead to the same full refresh.
    connect(&m_installs, &SkillInstalls::rootsChanged, this, &DirectoriesView::refreshFromModel);
    connect(&m_catalog, &SkillCatalog::localSkillsChanged, this,
            &DirectoriesView::refreshFromModel);
    refreshFromModel();
}

void DirectoriesView::showEvent(QShowEvent* event) {
    ScreenFrame::showEvent(event);
    // Scan ages are measured when the screen is shown again.
    refreshFromModel();
}

void DirectoriesView::refreshFromModel() {
    const QList<SkillRoot>& roots = m_installs.roots();
    // One time value is taken for both sections, so their scan ages are measured against the same
    // moment.
    const QDateTime now = m_model.clock().now();
    const QList<SkillRoot> managed = managedRoots(roots);
    const QList<SkillRoot> discovered = discoveredRoots(roots);
    // The empty-state card shows only when there are no roots, and the guidance card only when
    // there are some. Each section hides when its own list is empty; for example, with only
    // discovered roots the managed section is hidden.
    m_emptyState->setVisible(roots.isEmpty());
    m_managed->setRoots(managed, now);
    m_managed->setVisible(!managed.isEmpty());
    m_discovered->setRoots(discovered, now);
    m_discovered->setVisible(!discovered.isEmpty());
    m_guidance->setVisible(!roots.isEmpty());
}
