#pragma once

#include "editing/PublishGuardrails.h"
#include "editing/SkillFeatureState.h"
#include "editing/SkillQuality.h"
#include "editing/SkillStaleness.h"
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
#include "workspace/WorkspaceReviewPrompt.h"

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

// The steps of a refresh, in the order they run.
enum class RefreshStep {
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
// Its other operations are defined one file per subsystem: AppModel.cpp (state, start-up,
// refresh), AppModelConfirmations.cpp (running confirmed actions), AppModelEditing.cpp and
// AppModelWorkspace.cpp; each calls the services below and publishes the result.
class AppModel : public QObject {
    Q_OBJECT

public:
    AppModel(AppModelServices services, ProductSurfacePolicy surfacePolicy,
             AppModelEnvironment environment = {}, QObject* parent = nullptr);
    ~AppModel() override;

    // --- The parts ---

    SkillCatalog& catalog() { return *m_catalog; }
    const SkillCatalog& catalog() const { return *m_catalog; }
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
    // turn, clears errorMessage and holds the turn until its closing refresh has ended.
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
    const ProductSurfacePolicy& surfacePolicy() const { return m_surfacePolicy; }
    // The clock that stamps scans and activity, so views measure ages against the same time.
    const Clock& clock() const { return *m_environment.clock; }

    QCoro::Task<> start();
    // Waits for any running refresh (or migration) to end, then runs every step of the
    // pipeline in order. An exception from a step ends this refresh and reaches the caller;
    // the next refresh still gets its turn.
    QCoro::Task<> refresh(std::optional<QString> activityMessage, bool preserveDraft,
                          bool refreshGitSources);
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

    // --- Editing: the editor draft and the per-skill extras ---

    const SkillEditorDraft& editorDraft() const { return m_editorDraft; }
    void setEditorDraft(const SkillEditorDraft& draft);
    const SkillFeatureState& skillFeatureState() const { return m_skillFeatureState; }
    void setSkillFeatureState(const SkillFeatureState& state);

    std::optional<LocalSkill> selectedLocalSkill() const;
    bool hasUnsavedChanges() const;
    std::optional<QString> draftValidationMessage() const;
    std::optional<QString> renameValidationMessage() const;
    std::optional<QString> renameTargetPath() const;
    bool canSaveDraft() const;
    bool canRenameSelectedSkill() const;
    bool canPublishSelectedSkill() const;
    bool canDeleteSelectedSkill() const;

    // The actions on local skills. Each clears errorMessage first; a failing step puts its
    // text there and ends the action without a refresh. Every action that changed the disk
    // ends with a refresh that records its activity line.
    // Creates the skill in the managed library, links it into the tools' skill directories and
    // selects it; false when a step failed (nothing of the new skill is left then).
    QCoro::Task<bool> createSkill(SkillEditorDraft draft);
    // Writes the draft into the selected skill's document; false when nothing was written.
    QCoro::Task<bool> saveEditorDraft();
    void requestRenameSelectedSkill();
    QCoro::Task<> renameSelectedSkill();
    void requestDeleteSelectedSkill();
    QCoro::Task<> deleteSelectedSkill();
    // Shows the selected entry's folder in the file manager.
    void revealSelectedSkillInFinder();
    // Replaces the clipboard's content with the text.
    void copyToClipboard(const QString& text);

    // Operations given no entry do nothing (getters give nothing or an empty list). None consults
    // an experiment flag, except the guardrails' checklist rule; the views gate the rest.
    // The one save path of every change: a change that leaves the state equal publishes, writes
    // and records nothing; otherwise the state is published and written, and the line recorded
    // even when the write failed (the failure goes to errorMessage, the change stays).
    void updateSkillFeatureState(const std::optional<QString>& activityMessage,
                                 const std::function<void(SkillFeatureState&)>& mutation);
    SkillEditorDraft effectiveContent(const CatalogEntry& entry) const;
    void clearSkillFeatures(const QString& featureKey);

    std::optional<SkillNote> privateNote(const std::optional<CatalogEntry>& entry) const;
    void updatePrivateNote(const QString& text, const std::optional<CatalogEntry>& entry);

    QList<SkillExamplePrompt> examplePrompts(const std::optional<CatalogEntry>& entry) const;
    void addExamplePrompt(const std::optional<CatalogEntry>& entry);
    void updateExamplePrompt(const SkillExamplePrompt& item,
                             const std::optional<CatalogEntry>& entry);
    void removeExamplePrompt(const QUuid& id, const std::optional<CatalogEntry>& entry);

    QList<SkillRunbookItem> runbookItems(const std::optional<CatalogEntry>& entry) const;
    void addRunbookItem(const std::optional<CatalogEntry>& entry);
    void updateRunbookItem(const SkillRunbookItem& item, const std::optional<CatalogEntry>& entry);
    void toggleRunbookItem(const SkillRunbookItem& item, const std::optional<CatalogEntry>& entry);
    void removeRunbookItem(const QUuid& id, const std::optional<CatalogEntry>& entry);
    void resetRunbook(const std::optional<CatalogEntry>& entry);

    QList<SkillDependency> skillDependencies(const std::optional<CatalogEntry>& entry) const;
    void addDependency(const std::optional<CatalogEntry>& entry);
    void updateDependency(const SkillDependency& item, const std::optional<CatalogEntry>& entry);
    void removeDependency(const QUuid& id, const std::optional<CatalogEntry>& entry);

    QList<SkillSnapshot> snapshots(const std::optional<CatalogEntry>& entry) const;
    void saveSnapshot(const std::optional<CatalogEntry>& entry);
    void restoreSnapshot(const QUuid& id, const std::optional<CatalogEntry>& entry);
    void removeSnapshot(const QUuid& id, const std::optional<CatalogEntry>& entry);

    QList<SkillTemplateVariable> templateVariables(const std::optional<CatalogEntry>& entry) const;
    void addTemplateVariable(const std::optional<CatalogEntry>& entry,
                             const std::optional<QString>& placeholder = std::nullopt);
    void addDetectedTemplateVariables(const std::optional<CatalogEntry>& entry);
    void updateTemplateVariable(const SkillTemplateVariable& variable,
                                const std::optional<CatalogEntry>& entry);
    void removeTemplateVariable(const QUuid& id, const std::optional<CatalogEntry>& entry);
    static QStringList templateVariableNames(const QString& text);

    QList<SkillCollection> collectionsInNameOrder() const;
    std::optional<SkillCollection> selectedCollection() const;
    QSet<QUuid> entryCollectionIDs(const std::optional<CatalogEntry>& entry) const;
    QList<SkillCollection> entryCollections(const std::optional<CatalogEntry>& entry) const;
    qsizetype collectionEntryCount(const QUuid& collectionID) const;
    void createCollection(const QString& name, const std::optional<CatalogEntry>& entry);
    void setCollectionMembership(const QUuid& collectionID, bool member,
                                 const std::optional<CatalogEntry>& entry);

    SkillReviewMetadata reviewMetadata(const std::optional<CatalogEntry>& entry) const;
    void markReviewed(const CatalogEntry& entry);
    std::optional<SkillStalenessAssessment>
    stalenessAssessment(const std::optional<CatalogEntry>& entry) const;
    std::optional<SkillQuality> qualityScore(const std::optional<CatalogEntry>& entry) const;
    std::optional<PublishGuardrails>
    publishGuardrails(const std::optional<CatalogEntry>& entry) const;

    // --- Workspace sharing and hosted collaboration ---

    const std::optional<WorkspaceConfig>& workspace() const { return m_persistedState.workspace; }
    void setWorkspace(const std::optional<WorkspaceConfig>& workspace);
    const QList<WorkspaceSkill>& workspaceSkills() const { return m_workspaceSkills; }
    void setWorkspaceSkills(const QList<WorkspaceSkill>& skills);
    const QList<WorkspaceMemberProfile>& workspaceMembers() const { return m_workspaceMembers; }
    void setWorkspaceMembers(const QList<WorkspaceMemberProfile>& members);
    const QList<WorkspaceActivitySummary>& workspaceActivities() const {
        return m_workspaceActivities;
    }
    void setWorkspaceActivities(const QList<WorkspaceActivitySummary>& activities);
    const std::optional<QString>& workspaceLocalMemberID() const {
        return m_workspaceLocalMemberID;
    }
    void setWorkspaceLocalMemberID(const std::optional<QString>& id);
    const QList<SkillBinding>& bindings() const { return m_persistedState.bindings; }
    const std::optional<WorkspaceReviewPrompt>& pendingWorkspaceReviewPrompt() const {
        return m_pendingWorkspaceReviewPrompt;
    }
    void setPendingWorkspaceReviewPrompt(const std::optional<WorkspaceReviewPrompt>& prompt);
    const std::optional<WorkspaceInvite>& pendingWorkspaceInvite() const {
        return m_pendingWorkspaceInvite;
    }
    void setPendingWorkspaceInvite(const std::optional<WorkspaceInvite>& invite);
    const HostedCollaborationPlan& hostedCollaborationPlan() const {
        return m_persistedState.hostedCollaborationPlan;
    }
    void setHostedCollaborationPlan(const HostedCollaborationPlan& plan);
    const HostedCollaborationRuntimeState& hostedCollaborationRuntime() const {
        return m_persistedState.hostedCollaborationRuntime;
    }
    void setHostedCollaborationRuntime(const HostedCollaborationRuntimeState& runtime);
    const std::optional<HostedWorkspaceDirectoryManifest>& hostedDirectory() const {
        return m_hostedDirectory;
    }
    void setHostedDirectory(const std::optional<HostedWorkspaceDirectoryManifest>& directory);
    const QString& hostedWorkspaceDraftName() const { return m_hostedWorkspaceDraftName; }
    void setHostedWorkspaceDraftName(const QString& name);
    const QString& hostedWorkspaceDraftSummary() const { return m_hostedWorkspaceDraftSummary; }
    void setHostedWorkspaceDraftSummary(const QString& summary);

    // The workspace skills, members and activities, and the hosted state: cleared while the
    // collaboration surface is off.
    void loadCollaborationState();
    // The entries whose shared revision waits for review (unread first, then the newest
    // detection, then by name); empty unless a hosted workspace shows.
    QList<CatalogEntry> pendingWorkspaceReviews() const;
    // The entry the workspace review prompt asks about; none without a prompt or such an entry.
    std::optional<CatalogEntry> workspaceReviewPromptEntry() const;
    void syncWorkspace();
    void loadHostedCollaborationState();
    void updateWorkspaceReviewPrompt(const QList<SkillBinding>& previousBindings,
                                     const QList<SkillBinding>& currentBindings);
    QCoro::Task<> publishSelectedSkill();
    QCoro::Task<> installSelectedWorkspaceSkill(SkillRoot destination);
    // Forgets the chosen workspace; its bindings stay.
    void clearWorkspace();

    // The sync settings of an entry's bindings, read from the catalog's entry with the id: sync
    // is the repository binding's when there is one, else the workspace binding's; false for an
    // entry without a binding or an id the catalog does not hold.
    bool isSyncEnabled(const QString& entryID) const;
    bool isAutoApplyEnabled(const QString& entryID) const;
    // Each change of a binding rebuilds the catalog, writes state.json and records its
    // activity; a switch that changes nothing, or an entry without the binding it switches,
    // does nothing at all.
    void setSyncEnabled(bool enabled, const CatalogEntry& entry);
    void setBindingAutoApply(bool enabled, const CatalogEntry& entry);
    // Hides the conflict guidance of the entry's workspace binding until its conflict changes.
    void acknowledgeConflictGuidance(const CatalogEntry& entry);

    // The review of a pending shared update of the catalog's entry with the entry's id. Marking
    // it viewed or deferring it changes only the stored binding and the review prompt.
    void dismissWorkspaceReviewPrompt(const CatalogEntry& entry);
    void deferWorkspaceReview(const CatalogEntry& entry);
    bool canApproveWorkspaceUpdate(const CatalogEntry& entry) const;
    // Copies the shared revision over the installed copy, then refreshes.
    QCoro::Task<> approveWorkspaceUpdate(CatalogEntry entry);
    // True when the local member is known and shared the skill, or nobody is recorded as its
    // owner.
    bool isOwnedByLocalMember(const WorkspaceSkill& skill) const;
    // Shows the shared skill to the other members or hides it from them; only its owner may.
    QCoro::Task<> setDiscoverableToMembers(WorkspaceSkill skill, bool isDiscoverable);

Q_SIGNALS:
    // Core.
    void activityChanged();
    void selectedSidebarDestinationChanged();
    void isRefreshingChanged();
    void hasCompletedInitialRefreshChanged();
    void errorMessageChanged();
    void pendingConfirmationChanged();
    void isShowingFirstLaunchModalChanged();
    void isShowingSkillCreationModalChanged();
    void settingsScrollTargetChanged();
    void experimentOverridesChanged();
    // Editing.
    void editorDraftChanged();
    void skillFeatureStateChanged();
    // Workspace and hosted collaboration.
    void workspaceChanged();
    void workspaceSkillsChanged();
    void workspaceMembersChanged();
    void workspaceActivitiesChanged();
    void workspaceLocalMemberIDChanged();
    void bindingsChanged();
    void pendingWorkspaceReviewPromptChanged();
    void pendingWorkspaceInviteChanged();
    void hostedCollaborationPlanChanged();
    void hostedCollaborationRuntimeChanged();
    void hostedDirectoryChanged();
    void hostedWorkspaceDraftNameChanged();
    void hostedWorkspaceDraftSummaryChanged();

private:
    // What a refresh remembers from before its steps, to restore the editor and compare
    // bindings afterwards.
    struct RefreshStart {
        QList<SkillBinding> bindings;
        std::optional<QString> selection;
        SkillEditorDraft draft;
        bool hadUnsavedChanges = false;
    };

    static AppModelServices withInstallStore(AppModelServices services);

    // It runs an operation's closing refresh.
    friend class ModelOperation;
    // Tests wait for the state file through it.
    friend class ModelTestAccess;

    // The refresh pipeline, run while holding the refresh turn.
    QCoro::Task<> runRefreshSteps(std::optional<QString> activityMessage, bool preserveDraft,
                                  bool refreshGitSources);
    void beginStep(RefreshStep step);
    void loadEditorDraft(const RefreshStart& start);
    // The selected row when it has a local skill.
    std::optional<CatalogEntry> selectedLocalEntry() const;
    // True while the row the confirmation was asked about is selected as the user saw it.
    bool isStillSelected(const ConfirmationTarget& target) const;
    // Whether an action that works on the saved skill may go on: the row is still selected,
    // and unsaved edits, if any, were saved (the save's refresh may move the selection too).
    QCoro::Task<bool> readyToActOnSaved(ConfirmationTarget target);
    void setRefreshing(bool refreshing);
    void setExperimentOverrides(const QMap<QString, bool>& overrides);
    void setBindings(const QList<SkillBinding>& bindings);
    // Stores a changed binding of the entry, then rebuilds, persists and records the line.
    void storeBindingChange(const SkillBinding& binding,
                            const std::optional<QString>& activityMessage);
    void storeBindingChange(const RepositoryInstallBinding& binding,
                            const QString& activityMessage);
    // Drops the workspace review prompt when it asks about the workspace skill.
    void clearWorkspaceReviewPromptFor(const QString& workspaceSkillID);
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
    const std::unique_ptr<SkillInstalls> m_installs;
    const std::unique_ptr<GitHubSources> m_gitHub;

    // Core.
    QList<ActivityItem> m_activity;
    SidebarDestination m_selectedSidebarDestination = SidebarDestination::skills;
    bool m_isRefreshing = false;
    bool m_hasCompletedInitialRefresh = false;
    std::optional<QString> m_errorMessage;
    std::optional<PendingConfirmation> m_pendingConfirmation;
    bool m_isShowingFirstLaunchModal = true;
    bool m_isShowingSkillCreationModal = false;
    std::optional<SettingsScrollTarget> m_settingsScrollTarget;
    bool m_hasStarted = false;

    // Editing.
    SkillEditorDraft m_editorDraft;
    SkillFeatureState m_skillFeatureState;

    // Workspace and hosted collaboration.
    QList<WorkspaceSkill> m_workspaceSkills;
    QList<WorkspaceMemberProfile> m_workspaceMembers;
    QList<WorkspaceActivitySummary> m_workspaceActivities;
    std::optional<QString> m_workspaceLocalMemberID;
    std::optional<WorkspaceReviewPrompt> m_pendingWorkspaceReviewPrompt;
    std::optional<WorkspaceInvite> m_pendingWorkspaceInvite;
    std::optional<HostedWorkspaceDirectoryManifest> m_hostedDirectory;
    QString m_hostedWorkspaceDraftName;
    QString m_hostedWorkspaceDraftSummary;

    QTimer m_backgroundRefreshTimer;
    // Refreshes and the first-launch migration take turns through it.
    TurnQueue m_refreshTurns;
};
