#include "model/AppModel.h"

#include "editing/SkillFeatureStore.h"
#include "installs/FirstLaunchSkillMigrationService.h"
#include "installs/RepositoryInstallStore.h"
#include "library/AppStateStore.h"
#include "library/FileHelpers.h"
#include "library/LocaleCollation.h"
#include "library/RecordSupport.h"
#include "library/RootDiscoveryService.h"
#include "library/SkillFileService.h"
#include "library/SkillScanner.h"
#include "library/TextUtilities.h"
#include "library/VeskError.h"
#include "model/CatalogBuilder.h"
#include "model/CatalogFiltering.h"

#include <QCoreApplication>
#include <QPointer>
#include <QThreadPool>
#include <QtConcurrent>

#include <qcoro/qcorofuture.h>

#include <variant>

namespace {

constexpr int kActivityLimit = 12;
constexpr int kRecentActivityCount = 5;

constexpr std::array<EnumName<SidebarDestination>, 5> kDestinations{{
    {SidebarDestination::skills, u"skills"},
    {SidebarDestination::experiments, u"experiments"},
    {SidebarDestination::directories, u"directories"},
    {SidebarDestination::githubSources, u"githubSources"},
    {SidebarDestination::settings, u"settings"},
}};

template <typename T> bool assign(T& field, const T& value) {
    if (field == value)
        return false;
    field = value;
    return true;
}

// Freeing memory that another thread allocated contends with that thread's allocator, so the
// big lists a refresh replaces are freed on a worker thread instead of the GUI thread.
template <typename T> void releaseOffThread(T value) {
    QThreadPool::globalInstance()->start([discarded = std::move(value)] {});
}

// The model's worker steps run on a pool of their own: the scan fans its reads out over the
// global pool and waits for them there, so running it on that pool as well would take one of
// its threads away from the reads (half of them on a two-core machine).
Q_GLOBAL_STATIC(QThreadPool, modelWorkerThreads)

} // namespace

QString toString(SidebarDestination destination) {
    return enumName(kDestinations, destination);
}

std::optional<SidebarDestination> sidebarDestinationFromString(const QString& text) {
    return enumFromName(kDestinations, text);
}

QList<SidebarDestination> allSidebarDestinations() {
    return enumValues(kDestinations);
}

AppModel::AppModel(
    std::shared_ptr<AppStateStore> stateStore, std::shared_ptr<RootDiscoveryService> rootDiscovery,
    std::shared_ptr<SkillScanner> scanner, std::shared_ptr<SkillFileService> skillFileService,
    std::shared_ptr<RepositoryInstallStore> repositoryInstallStore,
    std::shared_ptr<SkillFeatureStore> skillFeatureStore,
    std::shared_ptr<FirstLaunchSkillMigrationService> firstLaunchSkillMigrationService,
    ProductSurfacePolicy surfacePolicy, AppModelEnvironment environment, QObject* parent)
    : QObject(parent)
    , m_stateStore(std::move(stateStore))
    , m_rootDiscovery(std::move(rootDiscovery))
    , m_scanner(std::move(scanner))
    , m_skillFileService(std::move(skillFileService))
    , m_repositoryInstallStore(std::move(repositoryInstallStore))
    , m_skillFeatureStore(std::move(skillFeatureStore))
    , m_firstLaunchSkillMigrationService(std::move(firstLaunchSkillMigrationService))
    , m_surfacePolicy(surfacePolicy)
    , m_environment(std::move(environment))
    , m_collator(m_environment.collationLocale) {
    m_collator.setCaseSensitivity(Qt::CaseInsensitive);
    if (!m_repositoryInstallStore) {
        m_repositoryInstallStore =
            std::make_shared<RepositoryInstallStore>(m_rootDiscovery->homeDirectoryURL());
    }

    const PersistedAppState stored = m_stateStore->load();
    m_roots = stored.roots;
    m_gitSources = stored.gitSources;
    m_workspace = stored.workspace;
    m_bindings = stored.bindings;
    m_repositoryBindings = stored.repositoryBindings;
    m_selectedEntryID = stored.lastSelectedEntryID;
    m_experimentOverrides = stored.experimentOverrides;
    m_hostedCollaborationPlan = stored.hostedCollaborationPlan;
    m_hostedCollaborationRuntime = stored.hostedCollaborationRuntime;

    m_skillFeatureState = m_skillFeatureStore->load();
    m_isShowingFirstLaunchModal = !stored.completedFirstLaunchOnboarding;
    reportStoreWarnings();

    m_backgroundRefreshTimer.setSingleShot(true);
    m_backgroundRefreshTimer.setTimerType(Qt::VeryCoarseTimer);
    m_backgroundRefreshTimer.setInterval(m_environment.backgroundRefreshInterval);
    connect(&m_backgroundRefreshTimer, &QTimer::timeout, this, [this] { runBackgroundRefresh(); });
}

AppModel::~AppModel() {
    m_backgroundRefreshTimer.stop();
    // Refreshes still waiting for their turn resume once the model is gone and end at once.
    for (std::coroutine_handle<> waiter : std::as_const(m_refreshWaiters)) {
        QMetaObject::invokeMethod(
            QCoreApplication::instance(), [waiter] { waiter.resume(); }, Qt::QueuedConnection);
    }
}

// Setters of the observable properties: each notifies only on a real change.

void AppModel::setRoots(const QList<SkillRoot>& roots) {
    if (assign(m_roots, roots))
        Q_EMIT rootsChanged();
}

void AppModel::setGitSources(const QList<GitRepositorySource>& sources) {
    if (assign(m_gitSources, sources))
        Q_EMIT gitSourcesChanged();
}

void AppModel::setGitRepositorySkills(const QList<GitRepositorySkill>& skills) {
    if (assign(m_gitRepositorySkills, skills))
        Q_EMIT gitRepositorySkillsChanged();
}

void AppModel::setLocalSkills(const QList<LocalSkill>& skills) {
    if (assign(m_localSkills, skills))
        Q_EMIT localSkillsChanged();
}

void AppModel::setWorkspaceSkills(const QList<WorkspaceSkill>& skills) {
    if (assign(m_workspaceSkills, skills))
        Q_EMIT workspaceSkillsChanged();
}

void AppModel::setWorkspaceMembers(const QList<WorkspaceMemberProfile>& members) {
    if (assign(m_workspaceMembers, members))
        Q_EMIT workspaceMembersChanged();
}

void AppModel::setWorkspaceActivities(const QList<WorkspaceActivitySummary>& activities) {
    if (assign(m_workspaceActivities, activities))
        Q_EMIT workspaceActivitiesChanged();
}

void AppModel::setWorkspaceLocalMemberID(const std::optional<QString>& id) {
    if (assign(m_workspaceLocalMemberID, id))
        Q_EMIT workspaceLocalMemberIDChanged();
}

void AppModel::setPendingGitReviewPrompt(const std::optional<GitReviewPrompt>& prompt) {
    if (assign(m_pendingGitReviewPrompt, prompt))
        Q_EMIT pendingGitReviewPromptChanged();
}

void AppModel::setPendingWorkspaceReviewPrompt(const std::optional<WorkspaceReviewPrompt>& prompt) {
    if (assign(m_pendingWorkspaceReviewPrompt, prompt))
        Q_EMIT pendingWorkspaceReviewPromptChanged();
}

void AppModel::setPendingWorkspaceInvite(const std::optional<WorkspaceInvite>& invite) {
    if (assign(m_pendingWorkspaceInvite, invite))
        Q_EMIT pendingWorkspaceInviteChanged();
}

void AppModel::setHostedDirectory(
    const std::optional<HostedWorkspaceDirectoryManifest>& directory) {
    if (assign(m_hostedDirectory, directory))
        Q_EMIT hostedDirectoryChanged();
}

void AppModel::setHostedWorkspaceDraftName(const QString& name) {
    if (assign(m_hostedWorkspaceDraftName, name))
        Q_EMIT hostedWorkspaceDraftNameChanged();
}

void AppModel::setHostedWorkspaceDraftSummary(const QString& summary) {
    if (assign(m_hostedWorkspaceDraftSummary, summary))
        Q_EMIT hostedWorkspaceDraftSummaryChanged();
}

void AppModel::setInstallingRepositorySkillID(const std::optional<QString>& id) {
    if (assign(m_installingRepositorySkillID, id))
        Q_EMIT installingRepositorySkillIDChanged();
}

void AppModel::setSettingsScrollTarget(const std::optional<SettingsScrollTarget>& target) {
    if (assign(m_settingsScrollTarget, target))
        Q_EMIT settingsScrollTargetChanged();
}

void AppModel::setCatalogEntries(const QList<CatalogEntry>& entries) {
    if (assign(m_catalogEntries, entries))
        Q_EMIT catalogEntriesChanged();
}

void AppModel::setSkillFeatureState(const SkillFeatureState& state) {
    if (assign(m_skillFeatureState, state))
        Q_EMIT skillFeatureStateChanged();
}

void AppModel::setSelectedEntryID(const std::optional<QString>& id) {
    if (assign(m_selectedEntryID, id))
        Q_EMIT selectedEntryIDChanged();
}

void AppModel::setSelectedSidebarDestination(SidebarDestination destination) {
    if (assign(m_selectedSidebarDestination, destination))
        Q_EMIT selectedSidebarDestinationChanged();
}

void AppModel::setSearchText(const QString& text) {
    if (assign(m_searchText, text))
        Q_EMIT searchTextChanged();
}

void AppModel::setFilter(CatalogFilter filter) {
    if (assign(m_filter, filter))
        Q_EMIT filterChanged();
}

void AppModel::setSortOrder(CatalogSortOrder order) {
    if (assign(m_sortOrder, order))
        Q_EMIT sortOrderChanged();
}

void AppModel::setSelectedCollectionID(const std::optional<QUuid>& id) {
    if (assign(m_selectedCollectionID, id))
        Q_EMIT selectedCollectionIDChanged();
}

void AppModel::setWorkspace(const std::optional<WorkspaceConfig>& workspace) {
    if (assign(m_workspace, workspace))
        Q_EMIT workspaceChanged();
}

void AppModel::setRefreshing(bool refreshing) {
    if (assign(m_isRefreshing, refreshing))
        Q_EMIT isRefreshingChanged();
}

void AppModel::setErrorMessage(const std::optional<QString>& message) {
    if (assign(m_errorMessage, message))
        Q_EMIT errorMessageChanged();
}

void AppModel::setEditorDraft(const SkillEditorDraft& draft) {
    if (assign(m_editorDraft, draft))
        Q_EMIT editorDraftChanged();
}

void AppModel::setPendingConfirmation(const std::optional<PendingConfirmation>& confirmation) {
    if (assign(m_pendingConfirmation, confirmation))
        Q_EMIT pendingConfirmationChanged();
}

void AppModel::setHostedCollaborationPlan(const HostedCollaborationPlan& plan) {
    if (assign(m_hostedCollaborationPlan, plan))
        Q_EMIT hostedCollaborationPlanChanged();
}

void AppModel::setHostedCollaborationRuntime(const HostedCollaborationRuntimeState& runtime) {
    if (assign(m_hostedCollaborationRuntime, runtime))
        Q_EMIT hostedCollaborationRuntimeChanged();
}

void AppModel::setShowingFirstLaunchModal(bool showing) {
    if (assign(m_isShowingFirstLaunchModal, showing))
        Q_EMIT isShowingFirstLaunchModalChanged();
}

void AppModel::setRunningFirstLaunchMigration(bool running) {
    if (assign(m_isRunningFirstLaunchMigration, running))
        Q_EMIT isRunningFirstLaunchMigrationChanged();
}

void AppModel::setShowingSkillCreationModal(bool showing) {
    if (assign(m_isShowingSkillCreationModal, showing))
        Q_EMIT isShowingSkillCreationModalChanged();
}

void AppModel::setExperimentOverrides(const QMap<QString, bool>& overrides) {
    if (assign(m_experimentOverrides, overrides))
        Q_EMIT experimentOverridesChanged();
}

void AppModel::setBindings(const QList<SkillBinding>& bindings) {
    if (assign(m_bindings, bindings))
        Q_EMIT bindingsChanged();
}

void AppModel::setRepositoryBindings(const QList<RepositoryInstallBinding>& bindings) {
    if (assign(m_repositoryBindings, bindings))
        Q_EMIT repositoryBindingsChanged();
}

template <typename T> bool AppModel::adopt(QList<T>& field, Rebuilt<T> rebuilt) {
    if (!rebuilt.changed)
        return false;
    releaseOffThread(std::exchange(field, std::move(rebuilt.list)));
    return true;
}

// Start-up and the refresh pipeline.

QCoro::Task<> AppModel::start() {
    if (m_hasStarted)
        co_return;
    m_hasStarted = true;
    reconcileRoots();
    loadHostedCollaborationState();
    QPointer<AppModel> self(this);
    co_await refresh(std::nullopt, true, true);
    if (!self)
        co_return;
    scheduleBackgroundRefresh();
}

void AppModel::scheduleBackgroundRefresh() {
    m_backgroundRefreshTimer.start();
}

QCoro::Task<> AppModel::runBackgroundRefresh() {
    QPointer<AppModel> self(this);
    co_await refresh(std::nullopt, true, false);
    if (self)
        scheduleBackgroundRefresh();
}

void AppModel::wakeNextRefreshWaiter() {
    if (m_refreshWaiters.isEmpty())
        return;
    const std::coroutine_handle<> next = m_refreshWaiters.takeFirst();
    // Resumed from the event loop, never from inside the refresh that just ended.
    QMetaObject::invokeMethod(
        this, [next] { next.resume(); }, Qt::QueuedConnection);
}

QCoro::Task<> AppModel::refresh(std::optional<QString> activityMessage, bool preserveDraft,
                                bool refreshGitSources) {
    QPointer<AppModel> self(this);
    while (m_isRefreshing) {
        co_await RefreshTurn{this};
        if (!self)
            co_return;
    }
    setRefreshing(true);

    const QList<SkillBinding> previousBindings = m_bindings;
    const std::optional<QString> previousSelection = m_selectedEntryID;
    const SkillEditorDraft previousDraft = m_editorDraft;
    const bool hadUnsavedChanges = preserveDraft && hasUnsavedChanges();

    reconcileRoots();

    // The scan reads and hashes every skill file: it runs on a worker thread while the window
    // stays responsive. Nothing else changes the model meanwhile, since refreshes take turns.
    // The worker also compares the result with the current list. The future is a named local
    // and its result read afterwards: g++ 12 mishandles temporaries inside a co_await
    // expression.
    QFuture<std::pair<Rebuilt<LocalSkill>, QHash<QUuid, QString>>> scanning = QtConcurrent::run(
        modelWorkerThreads(), [scanner = m_scanner, roots = m_roots, previous = m_localSkills] {
            SkillScanResult result = scanner->scan(roots);
            return std::pair(compared(std::move(result.skills), previous),
                             std::move(result.errors));
        });
    co_await scanning;
    if (!self)
        co_return;
    auto [scannedSkills, scanErrors] = scanning.takeResult();
    if (adopt(m_localSkills, std::move(scannedSkills)))
        Q_EMIT localSkillsChanged();

    if (!m_surfacePolicy.showsCollaborationSurface) {
        setWorkspaceSkills({});
        setWorkspaceMembers({});
        setWorkspaceActivities({});
        setWorkspaceLocalMemberID(std::nullopt);
        setHostedDirectory(std::nullopt);
        setPendingWorkspaceReviewPrompt(std::nullopt);
    }

    this->refreshGitSources(refreshGitSources);

    const QDateTime now = m_environment.clock->now();
    QList<SkillRoot> stamped = m_roots;
    for (SkillRoot& root : stamped) {
        root.lastScannedAt = now;
        const auto error = scanErrors.constFind(root.id);
        root.scanError = error == scanErrors.cend() ? std::nullopt : std::optional<QString>(*error);
    }
    setRoots(stamped);

    reconcileRepositoryInstalls();
    syncWorkspace();

    // Building the catalog resolves every skill's path on disk: a worker thread does it, with
    // a collator of its own.
    QFuture<Rebuilt<CatalogEntry>> building = QtConcurrent::run(
        modelWorkerThreads(), [inputs = catalogInputs(), collator = independentCollator(m_collator),
                               previous = m_catalogEntries] {
            return compared(buildCatalog(inputs, collator), previous);
        });
    co_await building;
    if (!self)
        co_return;
    if (adopt(m_catalogEntries, building.takeResult()))
        Q_EMIT catalogEntriesChanged();
    updateWorkspaceReviewPrompt(previousBindings, m_bindings);

    if (!catalogEntry(m_selectedEntryID)) {
        const QList<CatalogEntry> visible = filteredEntries();
        setSelectedEntryID(visible.isEmpty() ? std::nullopt
                                             : std::optional<QString>(visible.first().id));
    }

    if (hadUnsavedChanges && m_selectedEntryID == previousSelection && selectedLocalSkill())
        setEditorDraft(previousDraft);
    else
        applySelection();

    persistState();
    if (activityMessage)
        recordActivity(*activityMessage);

    setRefreshing(false);
    if (assign(m_hasCompletedInitialRefresh, true))
        Q_EMIT hasCompletedInitialRefreshChanged();
    wakeNextRefreshWaiter();
}

QCoro::Task<> AppModel::refreshAll() {
    const bool fetch = m_selectedSidebarDestination == SidebarDestination::githubSources ||
                       isExperimentEnabled(ExperimentFlag::githubSources);
    co_await refresh(QStringLiteral("Manual refresh"), true, fetch);
}

QCoro::Task<> AppModel::runFirstLaunchMigration() {
    if (m_isRunningFirstLaunchMigration)
        co_return;
    setRunningFirstLaunchMigration(true);
    QPointer<AppModel> self(this);

    // Moving a folder to another file system copies it: a worker thread does the moves.
    QFuture<std::variant<SkillMigrationResult, QString>> migrating = QtConcurrent::run(
        modelWorkerThreads(),
        [service =
             m_firstLaunchSkillMigrationService]() -> std::variant<SkillMigrationResult, QString> {
            try {
                return service->migrateExistingSkills();
            } catch (const VeskError& error) {
                return error.message();
            }
        });
    co_await migrating;
    if (!self)
        co_return;
    const std::variant<SkillMigrationResult, QString> outcome = migrating.takeResult();
    if (const QString* failure = std::get_if<QString>(&outcome)) {
        setErrorMessage(*failure);
        setRunningFirstLaunchMigration(false);
        co_return;
    }
    const SkillMigrationResult result = std::get<SkillMigrationResult>(outcome);

    reconcileRoots();
    co_await refresh(QStringLiteral("First-launch migration"), true, false);
    if (!self)
        co_return;
    recordActivity(QStringLiteral("Migrated %1 skills into Vesk managed storage and linked %2 "
                                  "tool directories.")
                       .arg(result.migrated)
                       .arg(result.linked));
    setShowingFirstLaunchModal(false);
    persistState(true, true);
    setRunningFirstLaunchMigration(false);
}

void AppModel::reconcileRoots() {
    const QList<SkillRoot> discovered = m_rootDiscovery->discoverRoots();

    QHash<QString, SkillRoot> storedAutoDetected;
    QSet<QString> manualPaths;
    QList<SkillRoot> reconciled;
    for (const SkillRoot& root : std::as_const(m_roots)) {
        const QString path = standardizedPath(root.path);
        if (root.isAutoDetected) {
            // A hand-edited list may repeat a path; the first root of that path speaks for it.
            if (!storedAutoDetected.contains(path))
                storedAutoDetected.insert(path, root);
        } else {
            reconciled.append(root);
            manualPaths.insert(path);
        }
    }

    for (SkillRoot root : discovered) {
        const QString path = standardizedPath(root.path);
        if (manualPaths.contains(path))
            continue;
        const auto stored = storedAutoDetected.constFind(path);
        if (stored != storedAutoDetected.cend()) {
            root.id = stored->id;
            root.enabled = stored->enabled;
            root.lastScannedAt = stored->lastScannedAt;
            root.scanError = stored->scanError;
        }
        reconciled.append(root);
    }
    setRoots(reconciled);
}

// The state file and the activity log.

void AppModel::persistState(std::optional<bool> completedFirstLaunchOnboarding,
                            std::optional<bool> completedSkillDirectoryMigration) {
    const PersistedAppState reloaded = m_stateStore->load();
    reportStoreWarnings();

    PersistedAppState state;
    state.roots = m_roots;
    state.workspace = m_workspace;
    state.bindings = m_bindings;
    state.repositoryBindings = m_repositoryBindings;
    state.isSyncPaused = false;
    state.lastSelectedEntryID = m_selectedEntryID;
    state.experimentOverrides = m_experimentOverrides;
    state.gitSources = m_gitSources;
    state.hostedCollaborationPlan = m_hostedCollaborationPlan;
    state.hostedCollaborationRuntime = m_hostedCollaborationRuntime;
    state.completedFirstLaunchOnboarding =
        completedFirstLaunchOnboarding.value_or(reloaded.completedFirstLaunchOnboarding);
    state.completedSkillDirectoryMigration =
        completedSkillDirectoryMigration.value_or(reloaded.completedSkillDirectoryMigration);

    try {
        writeFileAtomically(m_stateStore->fileURL(), m_stateStore->encode(state));
    } catch (const VeskError& error) {
        setErrorMessage(error.message());
    }
}

void AppModel::reportStoreWarnings() {
    for (const std::optional<QString>& warning :
         {m_stateStore->takeLoadWarning(), m_skillFeatureStore->takeLoadWarning()}) {
        if (warning)
            setErrorMessage(*warning);
    }
}

void AppModel::recordActivity(const QString& message) {
    m_activity.prepend(ActivityItem{QUuid::createUuid(), m_environment.clock->now(), message});
    if (m_activity.size() > kActivityLimit)
        m_activity.resize(kActivityLimit);
    Q_EMIT activityChanged();
}

QList<ActivityItem> AppModel::recentActivity() const {
    return m_activity.mid(0, kRecentActivityCount);
}

// Experiments.

bool AppModel::isExperimentEnabled(ExperimentFlag flag) const {
    return ::isExperimentEnabled(m_experimentOverrides, flag);
}

void AppModel::setExperiment(ExperimentFlag flag, bool enabled) {
    setExperimentOverrides(overridesSetting(m_experimentOverrides, flag, enabled));
    persistState();
    recordActivity(experimentActivityMessage(flag, enabled));
}

// Catalog, filtering and selection.

void AppModel::rebuildCatalog() {
    setCatalogEntries(buildCatalog(catalogInputs(), m_collator));
}

CatalogInputs AppModel::catalogInputs() const {
    CatalogInputs inputs;
    inputs.localSkills = m_localSkills;
    inputs.roots = m_roots;
    inputs.repositoryBindings = m_repositoryBindings;
    inputs.gitRepositorySkills = m_gitRepositorySkills;
    inputs.bindings = m_bindings;
    inputs.workspaceSkills = m_workspaceSkills;
    inputs.surfacePolicy = m_surfacePolicy;
    return inputs;
}

QList<CatalogEntry> AppModel::filteredEntries() const {
    CatalogQuery query;
    query.searchText = m_searchText;
    query.filter = m_filter;
    query.sortOrder = m_sortOrder;
    if (m_selectedCollectionID && isExperimentEnabled(ExperimentFlag::skillCollections)) {
        QSet<QString> members;
        const auto& memberships = m_skillFeatureState.collectionMemberships;
        for (auto it = memberships.cbegin(); it != memberships.cend(); ++it) {
            if (it.value().contains(*m_selectedCollectionID))
                members.insert(it.key());
        }
        query.collectionFeatureKeys = members;
    }
    return ::filteredEntries(m_catalogEntries, query, m_collator);
}

QList<CatalogEntry> AppModel::quickSearchResults(const QString& query) const {
    return ::quickSearchResults(m_catalogEntries, query);
}

int AppModel::skillCountInRoot(const QUuid& rootID) const {
    return static_cast<int>(
        std::count_if(m_localSkills.cbegin(), m_localSkills.cend(),
                      [&](const LocalSkill& skill) { return skill.rootID == rootID; }));
}

void AppModel::requestSelection(const std::optional<CatalogEntry>& entry) {
    const std::optional<QString> id =
        entry ? std::optional<QString>(entry->id) : std::optional<QString>();
    if (id == m_selectedEntryID)
        return;
    if (!hasUnsavedChanges()) {
        selectEntry(entry);
        return;
    }
    setPendingConfirmation(
        discardDraftConfirmation(selectedLocalSkill().value_or(LocalSkill()).name, id));
}

void AppModel::selectEntry(const std::optional<CatalogEntry>& entry) {
    setSelectedEntryID(entry ? std::optional<QString>(entry->id) : std::nullopt);
    setSelectedSidebarDestination(SidebarDestination::skills);
    applySelection();
    persistState();
}

void AppModel::applySelection() {
    const std::optional<CatalogEntry> entry = catalogEntry(m_selectedEntryID);
    if (entry && entry->localSkill)
        setEditorDraft(SkillEditorDraft{entry->localSkill->name, entry->localSkill->summary,
                                        entry->localSkill->body});
    else
        setEditorDraft(SkillEditorDraft{});
}

// The editor draft.

std::optional<CatalogEntry> AppModel::catalogEntry(const std::optional<QString>& id) const {
    if (!id)
        return std::nullopt;
    for (const CatalogEntry& entry : m_catalogEntries) {
        if (entry.id == *id)
            return entry;
    }
    return std::nullopt;
}

std::optional<LocalSkill> AppModel::selectedLocalSkill() const {
    const std::optional<CatalogEntry> entry = catalogEntry(m_selectedEntryID);
    return entry ? entry->localSkill.toOptional() : std::nullopt;
}

std::optional<RepositoryInstallBinding> AppModel::selectedRepositoryBinding() const {
    const std::optional<CatalogEntry> entry = catalogEntry(m_selectedEntryID);
    return entry ? entry->repositoryBinding.toOptional() : std::nullopt;
}

bool AppModel::hasUnsavedChanges() const {
    const std::optional<LocalSkill> skill = selectedLocalSkill();
    return ::hasUnsavedChanges(m_editorDraft, skill ? &*skill : nullptr);
}

std::optional<QString> AppModel::draftValidationMessage() const {
    const std::optional<LocalSkill> skill = selectedLocalSkill();
    return ::draftValidationMessage(m_editorDraft, skill ? &*skill : nullptr, m_localSkills);
}

std::optional<QString> AppModel::renameValidationMessage() const {
    const std::optional<LocalSkill> skill = selectedLocalSkill();
    if (!skill)
        return std::nullopt;
    try {
        m_skillFileService->validateRename(*skill, m_editorDraft.name, m_localSkills);
    } catch (const VeskError& error) {
        return error.message();
    }
    return std::nullopt;
}

std::optional<QString> AppModel::renameTargetPath() const {
    const std::optional<LocalSkill> skill = selectedLocalSkill();
    if (!skill)
        return std::nullopt;
    const QString name = trimmedWhitespaceAndNewlines(m_editorDraft.name);
    if (name.isEmpty())
        return std::nullopt;
    const QString destination = m_skillFileService->destinationPath(*skill, name);
    if (destination == skill->containerPath)
        return std::nullopt;
    return destination;
}

bool AppModel::canSaveDraft() const {
    return selectedLocalSkill() && hasUnsavedChanges() && !draftValidationMessage();
}

bool AppModel::canRenameSelectedSkill() const {
    return selectedLocalSkill() && !selectedRepositoryBinding() && renameTargetPath() &&
           !renameValidationMessage();
}

bool AppModel::canPublishSelectedSkill() const {
    return m_surfacePolicy.showsCollaborationSurface && m_workspace && selectedLocalSkill() &&
           !draftValidationMessage();
}

bool AppModel::canDeleteSelectedSkill() const {
    return selectedLocalSkill().has_value();
}

// Repository installs and workspace sharing. GitHub sources and the collaboration surface join
// the refresh with their own services; until then each step does what it does with the feature
// switched off.

void AppModel::refreshGitSources(bool) {
    setGitRepositorySkills({});
}

void AppModel::reconcileRepositoryInstalls() {}

void AppModel::syncWorkspace() {}

void AppModel::loadHostedCollaborationState() {
    setHostedDirectory(std::nullopt);
}

void AppModel::updateWorkspaceReviewPrompt(const QList<SkillBinding>&, const QList<SkillBinding>&) {
    setPendingWorkspaceReviewPrompt(std::nullopt);
}
