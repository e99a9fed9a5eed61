#pragma once

#include "library/BackgroundFileWriter.h"
#include "library/CatalogEntry.h"
#include "library/Clock.h"
#include "library/EnumTraits.h"
#include "library/GitRepositoryModels.h"
#include "library/GitRepositorySkill.h"
#include "library/HostedCollaborationModels.h"
#include "library/PersistedAppState.h"
#include "library/SkillEditorDraft.h"
#include "library/SkillModels.h"
#include "library/WorkspaceModels.h"
#include "library/WorkspaceSkill.h"
#include "model/AppModelServices.h"
#include "model/ExperimentFlags.h"
#include "model/PendingConfirmation.h"
#include "model/Publish.h"
#include "model/TurnQueue.h"
#include "workspace/ProductSurfacePolicy.h"

#include <QCollator>
#include <QHash>
#include <QObject>
#include <QSet>
#include <QStringList>
#include <QTimer>
#include <QUuid>

#include <qcoro/qcorotask.h>

#include <chrono>
#include <functional>
#include <memory>
#include <optional>
#include <utility>

class GitHubSources;
class ModelOperation;
class ModelTestAccess;
class QThreadPool;
class SkillCatalog;
class SkillEditor;
class SkillExtras;
class WorkspaceSession;
class SkillInstalls;

// Where the settings screen scrolls to when it opens.
enum class SettingsScrollTarget { codexUsage };

enum class SidebarDestination { skills, experiments, directories, githubSources, settings };

template <> struct EnumTraits<SidebarDestination> {
    static constexpr EnumName<SidebarDestination> names[] = {
        {SidebarDestination::skills, u"skills"},
        {SidebarDestination::experiments, u"experiments"},
        {SidebarDestination::directories, u"directories"},
        {SidebarDestination::githubSources, u"githubSources"},
        {SidebarDestination::settings, u"settings"},
    };
};

// One line of the activity log; kept in memory only.
struct ActivityItem {
    QUuid id;
    QDateTime date;
    QString message;

    bool operator==(const ActivityItem&) const = default;
};

// The steps of a refresh, in the order they run. The first, which clones and fetches the GitHub
// sources, runs without the refresh turn; an operation's closing refresh starts with the second.
enum class RefreshStep {
    fetchGitSources,
    reconcileRoots,
    scanRoots,
    loadCollaborationState,
    refreshGitSources,
    stampRoots,
    reconcileRepositoryInstalls,
    syncWorkspace,
    rebuildCatalog,
    updateWorkspaceReviewPrompt,
    keepSelection,
    loadEditorDraft,
    persistState,
    recordActivity
};

// What the model takes from its surroundings besides its services, so tests can run it on
// fixtures: the clock, the locale that orders names, the background refresh interval, and a
// hook called on the GUI thread as each refresh step begins (tests count or break steps with
// it; an exception it throws ends that refresh).
struct AppModelEnvironment {
    std::shared_ptr<const Clock> clock = std::make_shared<SystemClock>();
    QLocale collationLocale = QLocale::system();
    std::chrono::milliseconds backgroundRefreshInterval = std::chrono::seconds(300);
    std::function<void(RefreshStep)> refreshStepHook;
};

// The application's central model. It lives on the GUI thread, holds the state the views show and
// offers every user action as an operation. Each observable property has a getter, a setter and a
// <name>Changed() signal emitted only when the value really changes.
//
// It owns what its parts share (the services, the refresh pipeline, the operation runner, the one
// persisted state, navigation, errors and activity) and hands out its parts by reference, each a
// QObject of its own with its own signals; a part reaches the shared model through the functions
// under "For the parts" below.
//
// Its own operations are defined in AppModel.cpp (state, start-up, refresh) and
// AppModelConfirmations.cpp (running confirmed actions).
class AppModel : public QObject {
    Q_OBJECT

public:
    AppModel(AppModelServices services, ProductSurfacePolicy surfacePolicy,
             AppModelEnvironment environment = {}, QObject* parent = nullptr);
    ~AppModel() override;

    // --- The parts ---

    SkillCatalog& catalog() { return *m_catalog; }
    const SkillCatalog& catalog() const { return *m_catalog; }
    SkillEditor& editor() { return *m_editor; }
    const SkillEditor& editor() const { return *m_editor; }
    SkillExtras& extras() { return *m_extras; }
    const SkillExtras& extras() const { return *m_extras; }
    // None while the collaboration surface is off: nothing of a workspace exists then.
    WorkspaceSession* workspaceSession() { return m_workspaceSession.get(); }
    const WorkspaceSession* workspaceSession() const { return m_workspaceSession.get(); }
    SkillInstalls& installs() { return *m_installs; }
    const SkillInstalls& installs() const { return *m_installs; }
    GitHubSources& gitHub() { return *m_gitHub; }
    const GitHubSources& gitHub() const { return *m_gitHub; }

    // --- For the parts: what they share through the model ---

    const AppModelServices& services() const { return m_services; }
    // Orders names on the GUI thread; work on another thread takes an independentCollator.
    const QCollator& collator() const { return m_collator; }
    // The pool of the model's background work.
    static QThreadPool* workerThreads();
    // Every operation that changes the disk runs as a ModelOperation: it waits for the refresh
    // turn, clears errorMessage and holds the turn until its closing refresh has ended. It never
    // waits for the clones and fetches under way. An operation the user asked for still runs
    // while the model ends.
    QCoro::Task<ModelOperation> beginOperation();
    // The one value state.json holds; what the parts keep between runs is read from it.
    const PersistedAppState& persistedState() const { return m_persistedState; }
    // The one way to change that value: stores `value` in `field` and, on a real change, writes
    // state.json in the background (see BackgroundFileWriter; a failed write puts its text in
    // errorMessage) and emits `changed` of `owner`, the part that publishes the field.
    template <typename T, typename Owner>
    void updatePersistedState(T PersistedAppState::*field, const T& value, Owner& owner,
                              void (Owner::*changed)()) {
        if (updatePersistedState(field, value))
            Q_EMIT(owner.*changed)();
    }
    // The same for a field nobody observes; true on a real change.
    template <typename T> bool updatePersistedState(T PersistedAppState::*field, const T& value) {
        if (m_persistedState.*field == value)
            return false;
        m_persistedState.*field = value;
        writeState();
        return true;
    }

    // --- Core: navigation, refresh state and errors ---

    const QList<ActivityItem>& activity() const { return m_activity; }
    SidebarDestination selectedSidebarDestination() const { return m_selectedSidebarDestination; }
    void setSelectedSidebarDestination(SidebarDestination destination);
    bool isRefreshing() const { return m_isRefreshing; }
    bool hasCompletedInitialRefresh() const { return m_hasCompletedInitialRefresh; }
    // True once the first refresh has published the catalog of the user's own skills, which it
    // does before it waits for GitHub sources.
    bool hasPublishedCatalog() const { return m_hasPublishedCatalog; }
    const std::optional<QString>& errorMessage() const { return m_errorMessage; }
    void setErrorMessage(const std::optional<QString>& message);
    const std::optional<PendingConfirmation>& pendingConfirmation() const {
        return m_pendingConfirmation;
    }
    void setPendingConfirmation(const std::optional<PendingConfirmation>& confirmation);
    bool isShowingFirstLaunchModal() const { return m_isShowingFirstLaunchModal; }
    void setShowingFirstLaunchModal(bool showing);
    bool isShowingSkillCreationModal() const { return m_isShowingSkillCreationModal; }
    void setShowingSkillCreationModal(bool showing);
    const std::optional<SettingsScrollTarget>& settingsScrollTarget() const {
        return m_settingsScrollTarget;
    }
    void setSettingsScrollTarget(const std::optional<SettingsScrollTarget>& target);
    const QMap<QString, bool>& experimentOverrides() const {
        return m_persistedState.experimentOverrides;
    }
    bool hasStarted() const { return m_hasStarted; }
    // True while the model, as it ends, waits for the work that holds its turn.
    bool isEnding() const { return m_isEnding; }
    const ProductSurfacePolicy& surfacePolicy() const { return m_surfacePolicy; }
    // The clock that stamps scans and activity, so views measure ages against the same time.
    const Clock& clock() const { return *m_environment.clock; }
    // The same clock, for work on worker threads that may outlive the model.
    std::shared_ptr<const Clock> sharedClock() const { return m_environment.clock; }

    QCoro::Task<> start();
    // Clones and fetches the GitHub sources while operations go on (forcing every fetch when
    // asked), then waits for the turn and runs the rest of the pipeline in order. An exception
    // from a step ends this refresh and reaches the caller; the next refresh still gets its
    // turn. Nothing runs once the model is ending.
    QCoro::Task<> refresh(std::optional<QString> activityMessage, bool preserveDraft,
                          bool forceGitFetch);
    QCoro::Task<> refreshAll();

    // Whether the first-launch welcome was finished (or skipped); kept in state.json.
    void setCompletedFirstLaunchOnboarding(bool completed);
    void recordActivity(const QString& message);
    QList<ActivityItem> recentActivity() const;

    bool isExperimentEnabled(ExperimentFlag flag) const;
    void setExperiment(ExperimentFlag flag, bool enabled);

    // Clears the pending confirmation and runs its action to the end. An action on the
    // selected row runs only while that row is still selected as the user saw it; otherwise
    // nothing runs.
    QCoro::Task<> confirmPendingConfirmation(PendingConfirmation confirmation);

    // --- Sync switches and workspace bindings ---

    // The sync switch of an entry, read from the catalog's entry with the id: the repository
    // binding's when there is one, else the workspace binding's; false for an entry without a
    // binding or an id the catalog does not hold. It serves GitHub installs whether or not the
    // collaboration surface shows.
    bool isSyncEnabled(const QString& entryID) const;
    // Stores the switch, rebuilds the catalog, writes state.json and records its activity; an
    // entry without a binding changes nothing.
    void setSyncEnabled(bool enabled, const CatalogEntry& entry);
    // The one way to change the stored workspace bindings. They are kept while the collaboration
    // surface is off too (a renamed or deleted skill takes its bindings along); the workspace
    // session, when there is one, publishes the change.
    void setBindings(const QList<SkillBinding>& bindings);

Q_SIGNALS:
    // Core.
    void activityChanged();
    void selectedSidebarDestinationChanged();
    void isRefreshingChanged();
    void hasCompletedInitialRefreshChanged();
    void hasPublishedCatalogChanged();
    void errorMessageChanged();
    void pendingConfirmationChanged();
    void isShowingFirstLaunchModalChanged();
    void isShowingSkillCreationModalChanged();
    void settingsScrollTargetChanged();
    void experimentOverridesChanged();

private:
    // What a refresh remembers from before its steps, to restore the editor and compare
    // bindings afterwards.
    struct RefreshStart {
        QList<SkillBinding> bindings;
        SkillEditorDraft draft;
    };

    static AppModelServices withInstallStore(AppModelServices services);

    // It runs an operation's closing refresh.
    friend class ModelOperation;
    // Tests wait for the state file through it.
    friend class ModelTestAccess;

    // The refresh pipeline, run while holding the refresh turn; the GitHub step takes in what
    // the last fetch brought.
    QCoro::Task<> runRefreshSteps(std::optional<QString> activityMessage, bool preserveDraft);
    // Before the first fetch: the user's own skills, shown while the sources are fetched.
    QCoro::Task<> publishLocalCatalog();
    void beginStep(RefreshStep step);
    // True while the row the confirmation was asked about is selected as the user saw it.
    bool isStillSelected(const ConfirmationTarget& target) const;
    // Whether an action that works on the saved skill may go on: the row is still selected,
    // and unsaved edits, if any, were saved. The action itself checks its row again once it
    // holds its turn.
    QCoro::Task<bool> readyToActOnSaved(ConfirmationTarget target);
    void setRefreshing(bool refreshing);
    void setExperimentOverrides(const QMap<QString, bool>& overrides);
    void reportStoreWarnings();
    // Writes the persisted value as it is now; see updatePersistedState.
    void writeState();
    void scheduleBackgroundRefresh();
    QCoro::Task<> runBackgroundRefresh();

    // Services, shared with work running on worker threads so they outlive a suspended refresh.
    const AppModelServices m_services;
    const ProductSurfacePolicy m_surfacePolicy;
    const AppModelEnvironment m_environment;
    QCollator m_collator;

    // What state.json holds; written whenever it changes and by every refresh.
    PersistedAppState m_persistedState;
    BackgroundFileWriter m_stateWriter;

    // The parts, each made in the constructor.
    const std::unique_ptr<SkillCatalog> m_catalog;
    const std::unique_ptr<SkillEditor> m_editor;
    const std::unique_ptr<SkillExtras> m_extras;
    const std::unique_ptr<WorkspaceSession> m_workspaceSession;
    const std::unique_ptr<SkillInstalls> m_installs;
    const std::unique_ptr<GitHubSources> m_gitHub;

    // Core.
    QList<ActivityItem> m_activity;
    SidebarDestination m_selectedSidebarDestination = SidebarDestination::skills;
    bool m_isRefreshing = false;
    bool m_hasCompletedInitialRefresh = false;
    bool m_hasPublishedCatalog = false;
    std::optional<QString> m_errorMessage;
    std::optional<PendingConfirmation> m_pendingConfirmation;
    bool m_isShowingFirstLaunchModal = true;
    bool m_isShowingSkillCreationModal = false;
    std::optional<SettingsScrollTarget> m_settingsScrollTarget;
    bool m_hasStarted = false;
    // Set once the model's end has begun: no refresh or operation begins after it.
    bool m_isEnding = false;

    QTimer m_backgroundRefreshTimer;
    // Refreshes, operations and the first-launch migration take turns through it.
    TurnQueue m_refreshTurns;
    // Clones and fetches take turns through it: a refresh holds it from its fetch until its
    // GitHub step has taken in what the fetch brought. It is always taken before the refresh
    // turn, never while holding that.
    TurnQueue m_fetchTurns;
};
