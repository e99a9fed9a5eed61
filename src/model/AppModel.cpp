#include "model/AppModel.h"

#include "editing/SkillFeatureStore.h"
#include "installs/GitRepositoryStore.h"
#include "installs/RepositoryInstallStore.h"
#include "library/AppStateStore.h"
#include "library/RootDiscoveryService.h"
#include "model/GitHubSources.h"
#include "model/ModelLogging.h"
#include "model/ModelOperation.h"
#include "model/SkillCatalog.h"
#include "model/SkillEditor.h"
#include "model/SkillExtras.h"
#include "model/SkillInstalls.h"
#include "model/WorkspaceSession.h"
#include "workspace/SyncSettings.h"

#include <QCoreApplication>
#include <QPointer>
#include <QScopeGuard>
#include <QThreadPool>

#include <exception>

namespace {

constexpr int kActivityLimit = 12;
constexpr int kRecentActivityCount = 5;

// The model's worker steps and operations run on a pool of their own: the scan fans its reads
// out over another pool and waits for them there, so running it on that pool as well would
// take one of its threads away from the reads (half of them on a two-core machine).
Q_GLOBAL_STATIC(QThreadPool, modelWorkerThreads)

} // namespace

QThreadPool* AppModel::workerThreads() {
    return modelWorkerThreads();
}

QCoro::Task<ModelOperation> AppModel::beginOperation() {
    QPointer<AppModel> self(this);
    // Without a turn the model is gone. A model that is ending still runs what the user asked
    // for: it waits for every operation queued here.
    TurnQueue::Turn turn = co_await m_refreshTurns.take();
    if (!turn)
        co_return ModelOperation();
    setErrorMessage(std::nullopt);
    co_return ModelOperation(self, std::move(turn));
}

AppModel::AppModel(AppModelServices services, ProductSurfacePolicy surfacePolicy,
                   AppModelEnvironment environment, QObject* parent)
    : QObject(parent)
    , m_services(withInstallStore(std::move(services)))
    , m_surfacePolicy(surfacePolicy)
    , m_environment(std::move(environment))
    , m_collator(m_environment.collationLocale)
    , m_persistedState(m_services.stateStore->load())
    , m_stateWriter(m_services.stateStore->fileURL(), workerThreads(), this,
                    [this](const QString& failure) { setErrorMessage(failure); })
    , m_catalog(std::make_unique<SkillCatalog>(*this))
    , m_editor(std::make_unique<SkillEditor>(*this))
    , m_extras(std::make_unique<SkillExtras>(*this))
    , m_workspaceSession(m_surfacePolicy.showsCollaborationSurface
                             ? std::make_unique<WorkspaceSession>(*this)
                             : nullptr)
    , m_installs(std::make_unique<SkillInstalls>(*this))
    , m_gitHub(std::make_unique<GitHubSources>(*this)) {
    m_collator.setCaseSensitivity(Qt::CaseInsensitive);
    // Nothing here pauses sync, so a pause stored by an earlier version is written off.
    m_persistedState.isSyncPaused = false;

    m_extras->loadSkillFeatureState();
    m_isShowingFirstLaunchModal = !m_persistedState.completedFirstLaunchOnboarding;
    reportStoreWarnings();

    m_backgroundRefreshTimer.setSingleShot(true);
    m_backgroundRefreshTimer.setTimerType(Qt::VeryCoarseTimer);
    m_backgroundRefreshTimer.setInterval(m_environment.backgroundRefreshInterval);
    connect(&m_backgroundRefreshTimer, &QTimer::timeout, this, [this] { runBackgroundRefresh(); });
}

// A missing service is a mistake of the code that builds the model, found at once rather than
// at the first operation that needs it. Only the install store may be left out: the model makes
// it over the home folder that root discovery uses.
AppModelServices AppModel::withInstallStore(AppModelServices services) {
    const std::pair<const void*, const char*> required[] = {
        {services.stateStore.get(), "stateStore"},
        {services.rootDiscovery.get(), "rootDiscovery"},
        {services.scanner.get(), "scanner"},
        {services.skillFileService.get(), "skillFileService"},
        {services.skillFeatureStore.get(), "skillFeatureStore"},
        {services.firstLaunchSkillMigrationService.get(), "firstLaunchSkillMigrationService"},
        {services.gitRepositoryStore.get(), "gitRepositoryStore"},
        {services.workspaceStore.get(), "workspaceStore"},
        {services.desktopServices.get(), "desktopServices"},
    };
    for (const auto& [service, name] : required) {
        if (!service)
            qFatal("AppModel needs the %s service", name);
    }
    if (!services.repositoryInstallStore) {
        services.repositoryInstallStore =
            std::make_shared<RepositoryInstallStore>(services.rootDiscovery->homeDirectoryURL());
    }
    return services;
}

// Quitting, a termination signal and the window's owner all end here. Whatever holds the turn
// (an operation with its closing refresh, a refresh, the first-launch migration) finishes first,
// and so does every operation the user asked for that still waits for its turn (a save pressed
// during a stall), so no copy, move or delete is left on disk without its record and nothing
// asked for is dropped. Refreshes that have not begun their steps end without them. The wait is
// bounded by the operations' own disk steps, whatever git does: git that reads or fetches ends
// at once, git that writes a checkout within its time limit, and no git starts; a closing
// refresh starts none anyway, and nothing new is queued once the window is gone.
AppModel::~AppModel() {
    m_isEnding = true;
    m_backgroundRefreshTimer.stop();
    m_services.gitRepositoryStore->endCommandsForQuit();
    while (m_refreshTurns.isHeld() || m_fetchTurns.isHeld())
        QCoreApplication::processEvents(QEventLoop::WaitForMoreEvents);
}

// Setters of the observable properties: each notifies only on a real change.

void AppModel::setSettingsScrollTarget(const std::optional<SettingsScrollTarget>& target) {
    publish(*this, m_settingsScrollTarget, target, &AppModel::settingsScrollTargetChanged);
}

void AppModel::setSelectedSidebarDestination(SidebarDestination destination) {
    publish(*this, m_selectedSidebarDestination, destination,
            &AppModel::selectedSidebarDestinationChanged);
}

void AppModel::setRefreshing(bool refreshing) {
    publish(*this, m_isRefreshing, refreshing, &AppModel::isRefreshingChanged);
}

void AppModel::setErrorMessage(const std::optional<QString>& message) {
    publish(*this, m_errorMessage, message, &AppModel::errorMessageChanged);
}

void AppModel::setPendingConfirmation(const std::optional<PendingConfirmation>& confirmation) {
    publish(*this, m_pendingConfirmation, confirmation, &AppModel::pendingConfirmationChanged);
}

void AppModel::setShowingFirstLaunchModal(bool showing) {
    publish(*this, m_isShowingFirstLaunchModal, showing,
            &AppModel::isShowingFirstLaunchModalChanged);
}

void AppModel::setShowingSkillCreationModal(bool showing) {
    publish(*this, m_isShowingSkillCreationModal, showing,
            &AppModel::isShowingSkillCreationModalChanged);
}

void AppModel::setExperimentOverrides(const QMap<QString, bool>& overrides) {
    updatePersistedState(&PersistedAppState::experimentOverrides, overrides, *this,
                         &AppModel::experimentOverridesChanged);
}

// Start-up and the refresh pipeline.

QCoro::Task<> AppModel::start() {
    if (m_hasStarted)
        co_return;
    m_hasStarted = true;
    m_installs->reconcileRoots();
    QPointer<AppModel> self(this);
    if (m_workspaceSession) {
        // Rebuilding the hub's directory writes in it: no refresh or operation runs meanwhile.
        const TurnQueue::Turn turn = co_await m_refreshTurns.take();
        if (!turn || m_isEnding)
            co_return;
        QCoro::Task<> loading = m_workspaceSession->loadHostedCollaborationState();
        co_await loading;
        if (!self)
            co_return;
    }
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
    try {
        co_await refresh(std::nullopt, true, false);
    } catch (const std::exception& failure) {
        // Nobody waits for a background refresh to report to; the next one still runs.
        qCWarning(lcModel) << "Background refresh failed:" << failure.what();
    }
    if (self)
        scheduleBackgroundRefresh();
}

QCoro::Task<> AppModel::refresh(std::optional<QString> activityMessage, bool preserveDraft,
                                bool forceGitFetch) {
    QPointer<AppModel> self(this);
    const TurnQueue::Turn fetchTurn = co_await m_fetchTurns.take();
    if (!fetchTurn || m_isEnding)
        co_return;
    // Sources may take minutes to fetch: the first refresh shows the user's own skills before
    // waiting for them.
    if (!m_hasPublishedCatalog && m_gitHub->hasSourcesToRefresh()) {
        QCoro::Task<> publishing = publishLocalCatalog();
        co_await publishing;
        if (!self || m_isEnding)
            co_return;
    }
    // Clones and fetches change no checkout's files: saves and the other operations go on
    // meanwhile.
    beginStep(RefreshStep::fetchGitSources);
    QCoro::Task<> fetching = m_gitHub->fetchGitSources(forceGitFetch);
    co_await fetching;
    if (!self)
        co_return;
    const TurnQueue::Turn turn = co_await m_refreshTurns.take();
    if (!turn || m_isEnding)
        co_return;
    co_await runRefreshSteps(std::move(activityMessage), preserveDraft);
}

QCoro::Task<> AppModel::publishLocalCatalog() {
    QPointer<AppModel> self(this);
    const TurnQueue::Turn turn = co_await m_refreshTurns.take();
    if (!turn || m_isEnding)
        co_return;
    m_installs->reconcileRoots();
    QCoro::Task<QHash<QUuid, QString>> scanning = m_catalog->scanRoots();
    co_await scanning;
    if (!self)
        co_return;
    QCoro::Task<> showing = m_catalog->rebuildCatalogInBackground();
    co_await showing;
    if (!self)
        co_return;
    // The restored selection shows its own text rather than a new model's empty draft; edits
    // typed meanwhile stay.
    if (!m_editor->hasTypedEdits())
        m_catalog->applySelection();
    publish(*this, m_hasPublishedCatalog, true, &AppModel::hasPublishedCatalogChanged);
}

void AppModel::beginStep(RefreshStep step) {
    if (m_environment.refreshStepHook)
        m_environment.refreshStepHook(step);
}

QCoro::Task<> AppModel::runRefreshSteps(std::optional<QString> activityMessage,
                                        bool preserveDraft) {
    QPointer<AppModel> self(this);
    setRefreshing(true);
    const auto endRefreshing = qScopeGuard([self] {
        if (self)
            self->setRefreshing(false);
    });

    const RefreshStart start{m_persistedState.bindings, m_editor->editorDraft()};

    beginStep(RefreshStep::reconcileRoots);
    m_installs->reconcileRoots();

    // The steps that read the disk run on worker threads while the window stays responsive.
    // Nothing else changes the model meanwhile, since refreshes take turns. Each task is a named
    // local: g++ 12 mishandles temporaries inside a co_await expression.
    beginStep(RefreshStep::scanRoots);
    QCoro::Task<QHash<QUuid, QString>> scanning = m_catalog->scanRoots();
    const QHash<QUuid, QString> scanErrors = co_await scanning;
    if (!self)
        co_return;

    // Without a session the workspace steps have nothing to do.
    beginStep(RefreshStep::loadCollaborationState);
    if (m_workspaceSession) {
        QCoro::Task<> loading = m_workspaceSession->loadCollaborationState();
        co_await loading;
        if (!self)
            co_return;
        QCoro::Task<> loadingHub = m_workspaceSession->loadHostedCollaborationState();
        co_await loadingHub;
        if (!self)
            co_return;
    }

    // An operation's closing refresh still runs while the model ends, but starts no git: the
    // sources keep what they showed.
    beginStep(RefreshStep::refreshGitSources);
    // Set when the model began to end while git ran: what git could not read of a checkout may
    // be other than its source's record says.
    bool gitWasStopped = false;
    if (!m_isEnding) {
        QCoro::Task<> applying = m_gitHub->refreshGitSources();
        co_await applying;
        if (!self)
            co_return;
        gitWasStopped = m_isEnding;
    }

    beginStep(RefreshStep::stampRoots);
    m_installs->stampRoots(scanErrors);

    // Nothing installed changes from checkouts that could not be read.
    beginStep(RefreshStep::reconcileRepositoryInstalls);
    if (!gitWasStopped) {
        QCoro::Task<> reconciling = m_installs->reconcileRepositoryInstalls();
        co_await reconciling;
        if (!self)
            co_return;
    }

    beginStep(RefreshStep::syncWorkspace);
    if (m_workspaceSession) {
        QCoro::Task<> syncing = m_workspaceSession->syncWorkspace();
        co_await syncing;
        if (!self)
            co_return;
    }

    beginStep(RefreshStep::rebuildCatalog);
    QCoro::Task<> building = m_catalog->rebuildCatalogInBackground();
    co_await building;
    if (!self)
        co_return;

    beginStep(RefreshStep::updateWorkspaceReviewPrompt);
    if (m_workspaceSession)
        m_workspaceSession->updateWorkspaceReviewPrompt(start.bindings, m_persistedState.bindings);

    beginStep(RefreshStep::keepSelection);
    m_catalog->keepSelection();

    beginStep(RefreshStep::loadEditorDraft);
    m_editor->loadEditorDraft(start.draft, preserveDraft);

    // An operation's closing refresh ends with its state on disk.
    beginStep(RefreshStep::persistState);
    writeState();
    QCoro::Task<> writing = m_stateWriter.written();
    co_await writing;
    if (!self)
        co_return;

    beginStep(RefreshStep::recordActivity);
    if (activityMessage)
        recordActivity(*activityMessage);

    publish(*this, m_hasPublishedCatalog, true, &AppModel::hasPublishedCatalogChanged);
    publish(*this, m_hasCompletedInitialRefresh, true,
            &AppModel::hasCompletedInitialRefreshChanged);
}

QCoro::Task<> AppModel::refreshAll() {
    const bool fetch = m_selectedSidebarDestination == SidebarDestination::githubSources ||
                       isExperimentEnabled(ExperimentFlag::githubSources);
    co_await refresh(QStringLiteral("Manual refresh"), true, fetch);
}

// The state file and the activity log.

void AppModel::writeState() {
    m_stateWriter.write(
        [store = m_services.stateStore, state = m_persistedState] { return store->encode(state); });
}

void AppModel::setCompletedFirstLaunchOnboarding(bool completed) {
    updatePersistedState(&PersistedAppState::completedFirstLaunchOnboarding, completed);
}

void AppModel::reportStoreWarnings() {
    for (const std::optional<QString>& warning :
         {m_services.stateStore->takeLoadWarning(),
          m_services.skillFeatureStore->takeLoadWarning()}) {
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
    return ::isExperimentEnabled(experimentOverrides(), flag);
}

void AppModel::setExperiment(ExperimentFlag flag, bool enabled) {
    setExperimentOverrides(overridesSetting(experimentOverrides(), flag, enabled));
    recordActivity(experimentActivityMessage(flag, enabled));
}

// The sync switches and the stored workspace bindings. The switches change stored values only:
// no refresh runs.

bool AppModel::isSyncEnabled(const QString& entryID) const {
    const std::optional<CatalogEntry> entry = m_catalog->catalogEntry(entryID);
    if (!entry)
        return false;
    if (entry->repositoryBinding)
        return entry->repositoryBinding->syncEnabled;
    return entry->binding && entry->binding->syncEnabled;
}

void AppModel::setSyncEnabled(bool enabled, const CatalogEntry& entry) {
    const std::optional<CatalogEntry> current = m_catalog->catalogEntry(entry.id);
    if (!current)
        return;
    const QString message = (enabled ? QStringLiteral("Enabled") : QStringLiteral("Disabled")) +
                            QStringLiteral(" sync for ") + current->displayName();
    if (current->repositoryBinding) {
        m_installs->upsertRepositoryBinding(withSyncEnabled(*current->repositoryBinding, enabled));
        m_catalog->rebuildCatalog();
        recordActivity(message);
    } else if (current->binding && m_workspaceSession) {
        m_workspaceSession->storeBindingChange(withSyncEnabled(*current->binding, enabled),
                                               message);
    }
}

void AppModel::setBindings(const QList<SkillBinding>& bindings) {
    if (m_workspaceSession)
        updatePersistedState(&PersistedAppState::bindings, bindings, *m_workspaceSession,
                             &WorkspaceSession::bindingsChanged);
    else
        updatePersistedState(&PersistedAppState::bindings, bindings);
}
