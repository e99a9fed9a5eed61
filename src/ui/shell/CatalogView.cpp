/*
 * Shows the catalog's filtered entries as a list, or an empty-state page when there are none, with
 * buttons chosen by catalogEmptyState. Changes to the catalog's entries, search, filter, sort or
 * collection rebuild the rows through refreshEntries; flag and extras changes first drop every
 * row's cached presentation. Selection flows both ways: showModelSelection mirrors the catalog's
 * selected id into the list, and a user's pick goes to requestSelection. m_showingModelSelection
 * marks selection changes made by the code itself, so userChangedSelection ignores them instead of
 * sending them back.
 */
#include "ui/shell/CatalogView.h"

#include "model/AppModel.h"
#include "model/GitHubSources.h"
#include "model/SkillCatalog.h"
#include "model/SkillExtras.h"
#include "model/SkillInstalls.h"
#include "model/WorkspaceSession.h"
#include "ui/kit/EmptyStateWidget.h"
#include "ui/kit/Metrics.h"
#include "ui/kit/ModelTask.h"
#include "ui/shell/CatalogListModel.h"
#include "ui/shell/CatalogRowDelegate.h"

#include <QListView>
#include <QPushButton>
#include <QStackedWidget>
#include <QVBoxLayout>

// The branches are checked in priority order: collection, filtered out, no roots, needs workspace,
// otherwise. The icon and buttons are decided apart from the title, so a selected collection with
// no roots shows the collection title with the folder icon and, when nothing is filtered out, the
// Open Sources button.
CatalogEmptyStateContent catalogEmptyState(const AppModel& model, const SkillCatalog& catalog,
                                           const SkillExtras& extras, const SkillInstalls& installs,
                                           const GitHubSources& gitHub,
                                           const WorkspaceSession* workspaceSession) {
    const std::optional<SkillCollection> collection = extras.selectedCollection();
    const bool noRoots = installs.roots().isEmpty();
    // Without a workspace session this is always false.
    const bool needsWorkspace = workspaceSession && !workspaceSession->workspace().has_value();
    // A search narrows the catalog as the status filter does.
    const bool filteredOut =
        (catalog.filter() != CatalogFilter::all || !catalog.searchText().isEmpty()) &&
        !catalog.catalogEntries().isEmpty();

    CatalogEmptyStateContent content;
    if (collection) {
        content.title = QStringLiteral("No skills in ") + collection->name;
        content.description = QStringLiteral(
            "This collection filter is active, but no catalog entries currently match it.");
    } else if (filteredOut) {
        content.title = QStringLiteral("No matching skills");
        content.description = QStringLiteral("No skills match the current filters.");
    } else if (noRoots) {
        content.title = QStringLiteral("Add a skill directory");
        content.description =
            QStringLiteral("Vesk needs at least one local directory to discover and edit skills.");
    } else if (needsWorkspace) {
        content.title = QStringLiteral("Choose a workspace when you're ready to share");
        content.description = QStringLiteral("Your local skills will appear here. Pick a workspace "
                                             "folder when you want to publish and sync them.");
    } else {
        content.title = QStringLiteral("No skills yet");
        content.description = QStringLiteral("Discovery and indexing will populate this catalog.");
    }
    content.systemImage =
        noRoots ? QStringLiteral("folder.badge.plus") : QStringLiteral("square.stack.3d.up");
    // Skills are there, only filtered out: clearing the filter is the one thing to offer.
    content.showSourcesAction = noRoots && !filteredOut;
    content.showChooseWorkspace = needsWorkspace && !filteredOut;
    content.showGitHubAction = gitHub.gitSources().isEmpty() && !filteredOut;
    content.githubEnabled = model.isExperimentEnabled(ExperimentFlag::githubSources);
    content.showClearFilters = filteredOut;
    return content;
}

CatalogView::CatalogView(AppModel& model, SkillCatalog& catalog, SkillExtras& extras,
                         SkillInstalls& installs, GitHubSources& gitHub,
                         WorkspaceSession* workspaceSession, QWidget* parent)
    : QWidget(parent)
    , m_model(model)
    , m_catalog(catalog)
    , m_extras(extras)
    , m_installs(installs)
    , m_gitHub(gitHub)
    , m_workspaceSession(workspaceSession)
    , m_pages(new QStackedWidget(this))
    , m_list(new QListView(m_pages))
    , m_rows(new CatalogListModel(model, extras, this))
    , m_emptyState(new EmptyStateWidget(m_pages)) {
    setObjectName(QStringLiteral("catalogView"));
    auto* layout = Layout::column(Spacing::none, this);
    layout->addWidget(m_pages);

    m_list->setObjectName(QStringLiteral("catalogList"));
    m_list->setModel(m_rows);
    // The delegate holds references to the row model and the list. It is parented to the list, so
    // it is freed with it.
    m_list->setItemDelegate(new CatalogRowDelegate(*m_rows, *m_list, m_list));
    m_list->setSelectionMode(QAbstractItemView::SingleSelection);
    // Scrolling is by pixel rather than by row, since rows differ in height.
    m_list->setVerticalScrollMode(QAbstractItemView::ScrollPerPixel);
    m_list->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    m_list->setFrameShape(QFrame::NoFrame);
    // Mouse tracking lets the view mark the row under the pointer as hovered without a button
    // pressed, which the delegate paints as its hover fill.
    m_list->setMouseTracking(true);
    // Ten thousand rows are laid out a few hundred at a time, so the window never stalls.
    m_list->setLayoutMode(QListView::Batched);
    m_list->setBatchSize(400);
    // Rows are laid out again when the column's width changes, since summaries may rewrap.
    m_list->setWordWrap(true);
    m_list->setBackgroundRole(QPalette::Window);
    m_list->viewport()->setBackgroundRole(QPalette::Window);
    m_pages->addWidget(m_list);

    m_emptyState->setObjectName(QStringLiteral("catalogEmptyState"));
    m_openSources = m_emptyState->addButton(QStringLiteral("Open Sources"),
                                            QStringLiteral("openSourcesButton"));
    m_chooseWorkspace = m_emptyState->addButton(QStringLiteral("Choose Workspace"),
                                                QStringLiteral("chooseWorkspaceButton"));
    // The text is set in refreshEmptyState, from the GitHub sources flag.
    m_gitHubAction = m_emptyState->addButton(QString(), QStringLiteral("gitHubActionButton"));
    m_clearFilters = m_emptyState->addButton(QStringLiteral("Clear Filters"),
                                             QStringLiteral("clearFiltersButton"));
    m_pages->addWidget(m_emptyState);

    connect(m_openSources, &QPushButton::clicked, this,
            [this] { m_model.setSelectedSidebarDestination(SidebarDestination::githubSources); });
    connect(m_chooseWorkspace, &QPushButton::clicked, this, [this] {
        if (m_workspaceSession)
            runModelTask(m_model, m_workspaceSession->chooseWorkspace());
    });
    connect(m_gitHubAction, &QPushButton::clicked, this, [this] {
        m_model.setSelectedSidebarDestination(
            m_model.isExperimentEnabled(ExperimentFlag::githubSources)
                ? SidebarDestination::githubSources
                : SidebarDestination::experiments);
    });
    connect(m_clearFilters, &QPushButton::clicked, this, [this] { m_catalog.clearFilters(); });
    connect(m_list->selectionModel(), &QItemSelectionModel::selectionChanged, this,
            &CatalogView::userChangedSelection);

    // Each of these five catalog changes rebuilds the rows in full.
    for (auto changed : {&SkillCatalog::catalogEntriesChanged, &SkillCatalog::searchTextChanged,
                         &SkillCatalog::filterChanged, &SkillCatalog::sortOrderChanged,
                         &SkillCatalog::selectedCollectionIDChanged})
        connect(&m_catalog, changed, this, &CatalogView::refreshEntries);
    // Flags and extras change what rows show as well as which rows pass.
    const auto redrawRows = [this] {
        // The presentations are dropped first, so rows that setEntries keeps don't hold what was
        // worked out under the old flags or extras.
        m_rows->invalidatePresentations();
        refreshEntries();
    };
    connect(&m_model, &AppModel::experimentOverridesChanged, this, redrawRows);
    connect(&m_extras, &SkillExtras::skillFeatureStateChanged, this, redrawRows);
    // Roots, git sources and the workspace only change what the empty page says, not which rows
    // are listed.
    connect(&m_installs, &SkillInstalls::rootsChanged, this, &CatalogView::refreshEmptyState);
    connect(&m_gitHub, &GitHubSources::gitSourcesChanged, this, &CatalogView::refreshEmptyState);
    if (m_workspaceSession)
        connect(m_workspaceSession, &WorkspaceSession::workspaceChanged, this,
                &CatalogView::refreshEmptyState);
    connect(&m_catalog, &SkillCatalog::selectedEntryIDChanged, this, [this] {
        showModelSelection();
        // The list scrolls only when the selected entry has a row in the filtered list.
        if (const int row =
                m_catalog.selectedEntryID() ? m_rows->rowOf(*m_catalog.selectedEntryID()) : -1;
            row >= 0)
            m_list->scrollTo(m_rows->index(row));
    });
    refreshEntries();
}

int CatalogView::filteredCount() const {
    return m_rows->rowCount();
}

bool CatalogView::isShowingEmptyState() const {
    return m_pages->currentWidget() == m_emptyState;
}

void CatalogView::refreshEntries() {
    // Removing and moving rows can change the list's selection. The flag keeps those changes from
    // reaching userChangedSelection as a user's pick; showModelSelection then puts the catalog's
    // selection back.
    m_showingModelSelection = true;
    m_rows->setEntries(m_catalog.filteredEntries());
    m_showingModelSelection = false;
    refreshEmptyState();
    showModelSelection();
    Q_EMIT entriesShown();
}

void CatalogView::refreshEmptyState() {
    // Any row at all shows the list; only an empty list works out and fills the empty page.
    if (m_rows->rowCount() > 0) {
        m_pages->setCurrentWidget(m_list);
        return;
    }
    const CatalogEmptyStateContent content =
        catalogEmptyState(m_model, m_catalog, m_extras, m_installs, m_gitHub, m_workspaceSession);
    m_emptyState->setContent(content.systemImage, content.title, content.description);
    m_openSources->setVisible(content.showSourcesAction);
    m_chooseWorkspace->setVisible(content.showChooseWorkspace);
    m_gitHubAction->setVisible(content.showGitHubAction);
    m_gitHubAction->setText(content.githubEnabled ? QStringLiteral("Add GitHub Source")
                                                  : QStringLiteral("Open Experiments"));
    m_clearFilters->setVisible(content.showClearFilters);
    m_pages->setCurrentWidget(m_emptyState);
}

void CatalogView::showModelSelection() {
    m_showingModelSelection = true;
    const std::optional<QString>& id = m_catalog.selectedEntryID();
    const int row = id ? m_rows->rowOf(*id) : -1;
    QItemSelectionModel* selection = m_list->selectionModel();
    // The selected entry may be filtered out of the list, which then shows no selection. A row
    // that is already selected is left alone, so selectionChanged isn't emitted again.
    if (row < 0) {
        selection->clear();
    } else if (!selection->isRowSelected(row)) {
        selection->setCurrentIndex(m_rows->index(row), QItemSelectionModel::ClearAndSelect);
    }
    m_showingModelSelection = false;
}

void CatalogView::userChangedSelection() {
    if (m_showingModelSelection)
        return;
    // The list allows a single selection, so the first selected index is the only one.
    const QModelIndexList selected = m_list->selectionModel()->selectedIndexes();
    const std::optional<QString> id =
        selected.isEmpty() ? std::nullopt
                           : std::optional<QString>(m_rows->entry(selected.first().row()).id);
    // The request goes by entry, and the list is then made to show whatever the catalog now holds,
    // so a refused or deferred change snaps the highlight back.
    m_catalog.requestSelection(m_catalog.catalogEntry(id));
    // The model may keep the old selection until the user confirms.
    showModelSelection();
}
