/*
 * Keeps the model's workspace side: the chosen workspace, the stored bindings and the
 * hosted-collaboration plan and runtime, all read from and written to the model's persisted state,
 * plus in-memory lists of shared skills, members, activities, the local member ID, the review
 * prompt and the hosted directory, each set through publish with its own signal. Slow reads and
 * writes run on worker threads through runInBackground or an operation's onWorker. After every
 * co_await a QPointer or the operation is checked, because the session may be gone by then. Each
 * action that changes files first waits for a ModelOperation, looks its row up again by ID, runs
 * the store call on a worker, upserts the binding it returns and finishes with an activity line.
 * The request methods only build a confirmation, and the confirmed coroutine does the work.
 */
#include "model/WorkspaceSession.h"

#include "editing/PublishGuardrails.h"
#include "installs/ManagedInstallDirectories.h"
#include "library/BackgroundWork.h"
#include "library/DesktopServices.h"
#include "library/FileHelpers.h"
#include "library/VeskError.h"
#include "model/AppModel.h"
#include "model/ModelOperation.h"
#include "model/Publish.h"
#include "model/SkillCatalog.h"
#include "model/SkillEditor.h"
#include "model/SkillExtras.h"
#include "model/SkillInstalls.h"
#include "workspace/HostedCollaborationStore.h"
#include "workspace/SyncCoordinator.h"
#include "workspace/SyncSettings.h"
#include "workspace/WorkspaceDiscoverability.h"
#include "workspace/WorkspaceReview.h"
#include "workspace/WorkspaceStore.h"

#include <QPointer>

#include <algorithm>

// Keeps only a reference to the model. The workspace, the bindings, the plan and the runtime are
// read from the model's persisted state each time rather than held here.
WorkspaceSession::WorkspaceSession(AppModel& model)
    : m_model(model) {}

const std::optional<WorkspaceConfig>& WorkspaceSession::workspace() const {
    return m_model.persistedState().workspace;
}

// Writes through the model's updatePersistedState. It is given this object and the signal, so the
// change is saved and announced in one call.
void WorkspaceSession::setWorkspace(const std::optional<WorkspaceConfig>& workspace) {
    m_model.updatePersistedState(&PersistedAppState::workspace, workspace, *this,
                                 &WorkspaceSession::workspaceChanged);
}

// Unlike the workspace and the plan, these lists live only in memory. loadCollaborationState and
// syncWorkspace refill them, and clearWorkspace empties them.
void WorkspaceSession::setWorkspaceSkills(const QList<WorkspaceSkill>& skills) {
    publish(*this, m_workspaceSkills, skills, &WorkspaceSession::workspaceSkillsChanged);
}

void WorkspaceSession::setWorkspaceMembers(const QList<WorkspaceMemberProfile>& members) {
    publish(*this, m_workspaceMembers, members, &WorkspaceSession::workspaceMembersChanged);
}

void WorkspaceSession::setWorkspaceActivities(const QList<WorkspaceActivitySummary>& activities) {
    publish(*this, m_workspaceActivities, activities,
            &WorkspaceSession::workspaceActivitiesChanged);
}

void WorkspaceSession::setWorkspaceLocalMemberID(const std::optional<QString>& id) {
    publish(*this, m_workspaceLocalMemberID, id, &WorkspaceSession::workspaceLocalMemberIDChanged);
}

// Read-only view of the persisted bindings. Writes go through m_model.setBindings, from
// upsertBinding and syncWorkspace.
const QList<SkillBinding>& WorkspaceSession::bindings() const {
    return m_model.persistedState().bindings;
}

void WorkspaceSession::setPendingWorkspaceReviewPrompt(
    const std::optional<WorkspaceReviewPrompt>& prompt) {
    publish(*this, m_pendingWorkspaceReviewPrompt, prompt,
            &WorkspaceSession::pendingWorkspaceReviewPromptChanged);
}

void WorkspaceSession::setPendingWorkspaceInvite(const std::optional<WorkspaceInvite>& invite) {
    publish(*this, m_pendingWorkspaceInvite, invite,
            &WorkspaceSession::pendingWorkspaceInviteChanged);
}

const HostedCollaborationPlan& WorkspaceSession::hostedCollaborationPlan() const {
    return m_model.persistedState().hostedCollaborationPlan;
}

void WorkspaceSession::setHostedCollaborationPlan(const HostedCollaborationPlan& plan) {
    m_model.updatePersistedState(&PersistedAppState::hostedCollaborationPlan, plan, *this,
                                 &WorkspaceSession::hostedCollaborationPlanChanged);
}

const HostedCollaborationRuntimeState& WorkspaceSession::hostedCollaborationRuntime() const {
    return m_model.persistedState().hostedCollaborationRuntime;
}

void WorkspaceSession::setHostedCollaborationRuntime(
    const HostedCollaborationRuntimeState& runtime) {
    m_model.updatePersistedState(&PersistedAppState::hostedCollaborationRuntime, runtime, *this,
                                 &WorkspaceSession::hostedCollaborationRuntimeChanged);
}

void WorkspaceSession::setHostedDirectory(
    const std::optional<HostedWorkspaceDirectoryManifest>& directory) {
    publish(*this, m_hostedDirectory, directory, &WorkspaceSession::hostedDirectoryChanged);
}

void WorkspaceSession::setHostedWorkspaceDraftName(const QString& name) {
    publish(*this, m_hostedWorkspaceDraftName, name,
            &WorkspaceSession::hostedWorkspaceDraftNameChanged);
}

void WorkspaceSession::setHostedWorkspaceDraftSummary(const QString& summary) {
    publish(*this, m_hostedWorkspaceDraftSummary, summary,
            &WorkspaceSession::hostedWorkspaceDraftSummaryChanged);
}

// False when no workspace is chosen. The hosted-only paths, the review prompt and
// pendingWorkspaceReviews, then clear or return nothing.
bool WorkspaceSession::isHostedWorkspace() const {
    return workspace() && workspace()->transport == WorkspaceTransportKind::hostedHub;
}

// Made on the first call and reused afterwards. The shared_ptr lets a worker lambda capture the
// store and keep it alive even if the session goes meanwhile. It gets its own collator from
// independentCollator rather than sharing the model's.
std::shared_ptr<HostedCollaborationStore> WorkspaceSession::hostedCollaborationStore() {
    if (!m_hostedCollaborationStore)
        m_hostedCollaborationStore = std::make_shared<HostedCollaborationStore>(
            m_model.services().workspaceStore, std::nullopt, m_model.sharedClock(),
            independentCollator(m_model.collator()));
    return m_hostedCollaborationStore;
}

// Chooses between two reads. With no session, no hub root path, no hosted workspace and no
// directory already shown, it only reads the existing manifest. Otherwise it rebuilds the hub
// directory from the runtime and the plan. For example, once a hosted directory is shown, a later
// call with no session still rebuilds it.
QCoro::Task<> WorkspaceSession::loadHostedCollaborationState() {
    QPointer<WorkspaceSession> self(this);
    // This is a reference into persisted state, but the capture list below copies it, so the
    // worker reads a snapshot that later writes cannot change.
    const HostedCollaborationRuntimeState& runtime = hostedCollaborationRuntime();
    // Once a directory is shown it is kept up to date, whatever asked for it first.
    const bool rebuilds =
        runtime.session || runtime.hubRootPath || isHostedWorkspace() || m_hostedDirectory;
    // Each task is a named local: g++ 12 mishandles temporaries inside a co_await expression.
    QCoro::Task<std::optional<HostedWorkspaceDirectoryManifest>> loading = runInBackground(
        AppModel::workerThreads(),
        [store = hostedCollaborationStore(), runtime, plan = hostedCollaborationPlan(),
         rebuilds]() -> std::optional<HostedWorkspaceDirectoryManifest> {
            // Only this branch's result comes back unguarded. Errors from readExistingManifest are
            // not caught here.
            if (!rebuilds)
                return store->readExistingManifest(runtime);
            try {
                return store->refreshHubDirectory(runtime, plan);
            } catch (const VeskError&) {
                // A failed rebuild gives an empty result, so setHostedDirectory below clears the
                // shown directory rather than keeping the old one.
                return std::nullopt;
            }
        });
    const std::optional<HostedWorkspaceDirectoryManifest> loaded = co_await loading;
    // The worker may finish after the session is destroyed. Publishing then would touch freed
    // memory, so the result is dropped.
    if (self)
        setHostedDirectory(loaded);
}

namespace {

// What the refresh reads of the chosen workspace.
struct LoadedWorkspace {
    // Filled whole on the worker and handed back as one value, so the main thread publishes all of
    // it together after the await.
    QList<WorkspaceSkill> skills;
    QList<WorkspaceMemberProfile> members;
    QList<WorkspaceActivitySummary> activities;
    std::optional<QString> localMemberID;
    // Carried back rather than recorded on the worker, so recordActivity runs on the main thread
    // below.
    std::optional<QString> profileWarning;
};

} // namespace

// Captures the store and a copy of the chosen workspace. The copy is taken before the hop, so a
// workspace changed meanwhile does not affect this load.
QCoro::Task<> WorkspaceSession::loadCollaborationState() {
    QPointer<WorkspaceSession> self(this);
    // The shared folder may be slow to read. Each task is a named local: g++ 12 mishandles
    // temporaries inside a co_await expression.
    QCoro::Task<LoadedWorkspace> loading =
        runInBackground(AppModel::workerThreads(),
                        [store = m_model.services().workspaceStore, workspace = workspace()] {
                            LoadedWorkspace loaded;
                            // These three loads run even when no workspace is chosen. The store
                            // decides what an empty workspace gives.
                            loaded.skills = store->loadWorkspaceSkills(workspace);
                            loaded.members = store->loadMembers(workspace);
                            loaded.activities = store->loadActivities(workspace);
                            // Without a workspace, localMemberID stays empty, and
                            // setWorkspaceLocalMemberID below then clears any earlier ID.
                            if (workspace) {
                                // A failure is told once below; the workspace shows what every
                                // member sees.
                                const LocalMemberProfileReading profile =
                                    store->loadLocalMemberProfileWithWarning();
                                // A reading can carry a warning with no profile. The ID then stays
                                // empty while the warning is still passed on.
                                if (profile.profile)
                                    loaded.localMemberID = profile.profile->memberID;
                                loaded.profileWarning = profile.warning;
                            }
                            return loaded;
                        });
    const LoadedWorkspace loaded = co_await loading;
    // Nothing is published once the session is gone.
    if (!self)
        co_return;
    // Each setter emits its own signal, in this order, after the whole load has finished.
    setWorkspaceSkills(loaded.skills);
    setWorkspaceMembers(loaded.members);
    setWorkspaceActivities(loaded.activities);
    setWorkspaceLocalMemberID(loaded.localMemberID);
    if (loaded.profileWarning)
        m_model.recordActivity(*loaded.profileWarning);
}

std::shared_ptr<SyncCoordinator> WorkspaceSession::syncCoordinator() {
    if (!m_syncCoordinator)
        m_syncCoordinator = std::make_shared<SyncCoordinator>(m_model.services().workspaceStore,
                                                              m_model.sharedClock());
    return m_syncCoordinator;
}

// Reconciles local skills, shared skills, roots and bindings on a worker, then merges the bindings
// back, records the messages and, only if files changed, rescans the roots and reloads the shared
// skills.
QCoro::Task<> WorkspaceSession::syncWorkspace() {
    QPointer<WorkspaceSession> self(this);
    // A value copy taken before the worker starts. It is both the input to reconcile and the
    // baseline bindingsAfterSync compares against once the current bindings may have moved on.
    const QList<SkillBinding> before = bindings();
    // Publishing and applying copy whole folders. Each task is a named local: g++ 12
    // mishandles temporaries inside a co_await expression.
    QCoro::Task<SyncReconciliation> reconciling = runInBackground(
        AppModel::workerThreads(),
        [coordinator = syncCoordinator(), localSkills = m_model.catalog().localSkills(),
         workspaceSkills = m_workspaceSkills, roots = m_model.installs().roots(),
         workspace = workspace(), before] {
            return coordinator->reconcile(localSkills, workspaceSkills, roots, workspace, before);
        });
    // reconcile's whole result arrives at once: the new bindings, the messages and whether any
    // files changed.
    const SyncReconciliation reconciled = co_await reconciling;
    if (!self)
        co_return;
    // Switches flipped and reviews marked while the reconciliation ran are kept.
    m_model.setBindings(bindingsAfterSync(before, reconciled.bindings, bindings()));
    for (const QString& message : reconciled.messages)
        m_model.recordActivity(message);
    // When nothing was written, neither the rescan nor the reload runs, and the catalog keeps what
    // it had.
    if (!reconciled.filesChanged)
        co_return;

    // The scan's errors stay with the roots' own scan.
    QCoro::Task<QHash<QUuid, QString>> scanning = m_model.catalog().scanRoots();
    // Only the scan's completion is awaited. Its returned errors are not used here.
    co_await scanning;
    if (!self)
        co_return;
    // Publishing or applying may have changed the shared folder, so the shared skills are read
    // again from the store.
    QCoro::Task<QList<WorkspaceSkill>> loading =
        runInBackground(AppModel::workerThreads(),
                        [store = m_model.services().workspaceStore, workspace = workspace()] {
                            return store->loadWorkspaceSkills(workspace);
                        });
    const QList<WorkspaceSkill> reloaded = co_await loading;
    if (self)
        setWorkspaceSkills(reloaded);
}

// A hosted workspace announces a new shared revision once, in the refresh that first records
// its review; a prompt stays while its review is pending.
void WorkspaceSession::updateWorkspaceReviewPrompt(const QList<SkillBinding>& previousBindings,
                                                   const QList<SkillBinding>& currentBindings) {
    // Outside a hosted workspace no prompt is ever kept.
    if (!isHostedWorkspace()) {
        setPendingWorkspaceReviewPrompt(std::nullopt);
        return;
    }
    // The current prompt stays while some current binding of its shared skill still has a pending
    // review, and no other prompt replaces it.
    if (m_pendingWorkspaceReviewPrompt &&
        std::any_of(currentBindings.cbegin(), currentBindings.cend(),
                    [&](const SkillBinding& binding) {
                        return binding.workspaceSkillID ==
                                   m_pendingWorkspaceReviewPrompt->workspaceSkillID &&
                               binding.pendingWorkspaceReview;
                    }))
        return;
    // Of two earlier bindings of one shared skill, the first counts.
    QHash<QString, std::optional<WorkspacePendingReview>> previousReviews;
    for (const SkillBinding& binding : previousBindings) {
        if (!previousReviews.contains(binding.workspaceSkillID))
            previousReviews.insert(binding.workspaceSkillID, binding.pendingWorkspaceReview);
    }
    // A review counts as new only for an installed shared copy with an unread pending review whose
    // revision or content hash differs from the earlier one. A skill with no earlier binding, or
    // one without a review, also counts. Example: earlier revision 3 with hash h and now revision
    // 3 with hash h is not new, while revision 4 is.
    const auto isNewUnreadReview = [&](const SkillBinding& binding) {
        if (!binding.installedFromWorkspace || !binding.pendingWorkspaceReview ||
            !binding.pendingWorkspaceReview->isUnread)
            return false;
        const std::optional<WorkspacePendingReview> previous =
            previousReviews.value(binding.workspaceSkillID);
        return !previous ||
               previous->remoteRevision != binding.pendingWorkspaceReview->remoteRevision ||
               previous->remoteContentHash != binding.pendingWorkspaceReview->remoteContentHash;
    };
    // The first matching binding in current order wins. Only one prompt is raised per refresh,
    // even when several reviews are new.
    const auto raised =
        std::find_if(currentBindings.cbegin(), currentBindings.cend(), isNewUnreadReview);
    // Reaching here with no new review clears the prompt, including an old one whose review is no
    // longer pending. A raised prompt gets a fresh UUID.
    setPendingWorkspaceReviewPrompt(
        raised == currentBindings.cend()
            ? std::nullopt
            : std::optional<WorkspaceReviewPrompt>(
                  WorkspaceReviewPrompt{QUuid::createUuid(), raised->workspaceSkillID}));
}

// Choosing the workspace.

QCoro::Task<> WorkspaceSession::chooseWorkspace() {
    // The chooser runs its own event loop, in which the model may go.
    QPointer<WorkspaceSession> self(this);
    // Gives nothing when the user cancels.
    const std::optional<QString> chosen = m_model.services().desktopServices->chooseDirectory(
        QStringLiteral("Choose or create a workspace folder"), QStringLiteral("Use Workspace"));
    if (!chosen || !self)
        co_return;
    // Waits its turn for an operation. An operation that tests false ends the coroutine with
    // nothing done.
    QCoro::Task<ModelOperation> beginning = m_model.beginOperation();
    ModelOperation operation = co_await beginning;
    if (!operation)
        co_return;
    // The connection runs on a worker. A failed step returns before setWorkspace, so the previous
    // workspace stays.
    QCoro::Task<StepResult<WorkspaceConfig>> connecting =
        operation.onWorker([store = m_model.services().workspaceStore, folder = *chosen] {
            return store->connectWorkspace(folder);
        });
    const StepResult<WorkspaceConfig> connected = co_await connecting;
    if (!connected)
        co_return;
    setWorkspace(*connected);
    // A folder workspace replaces any hosted one, so the runtime's selected hosted workspace ID is
    // cleared too.
    HostedCollaborationRuntimeState runtime = hostedCollaborationRuntime();
    runtime.selectedWorkspaceID = std::nullopt;
    setHostedCollaborationRuntime(runtime);
    QCoro::Task<bool> finishing =
        operation.finish(QStringLiteral("Workspace set to ") + lastPathComponent(*chosen), true);
    co_await finishing;
}

// Runs synchronously. It drops the workspace and the in-memory lists but leaves the stored
// bindings, then rebuilds the catalog from what is left.
void WorkspaceSession::clearWorkspace() {
    // The hosted selection is cleared only when the workspace being dropped is hosted.
    if (isHostedWorkspace()) {
        HostedCollaborationRuntimeState runtime = hostedCollaborationRuntime();
        runtime.selectedWorkspaceID = std::nullopt;
        setHostedCollaborationRuntime(runtime);
    }
    setWorkspace(std::nullopt);
    setWorkspaceSkills({});
    setWorkspaceMembers({});
    setWorkspaceActivities({});
    setWorkspaceLocalMemberID(std::nullopt);
    m_model.catalog().rebuildCatalog();
}

// Publishing and installing shared skills. The requests only ask; the confirmed action does the
// work.

void WorkspaceSession::requestPublishSelectedSkill() {
    // Needs a selected local skill in the editor, a chosen workspace and the selected catalog row.
    // If any is missing, nothing is asked.
    const std::optional<LocalSkill> skill = m_model.editor().selectedLocalSkill();
    const std::optional<CatalogEntry> entry =
        m_model.catalog().catalogEntry(m_model.catalog().selectedEntryID());
    if (!skill || !workspace() || !entry)
        return;
    const bool hosted = isHostedWorkspace();
    QString message =
        QStringLiteral("Publish ") + skill->name + QStringLiteral(" into the ") +
        (hosted ? QStringLiteral("hosted workspace") : QStringLiteral("shared workspace")) + u' ' +
        workspace()->name + u'.';
    if (m_model.editor().hasUnsavedChanges())
        message += QStringLiteral(" Unsaved editor changes will be written before publishing.");
    QString confirmTitle = QStringLiteral("Publish");
    // Guardrails are checked only with the experiment on. A report with no warnings leaves the
    // message and the button as they are. Otherwise the warnings are appended as bullet lines and
    // the button reads "Publish Anyway".
    if (m_model.isExperimentEnabled(ExperimentFlag::publishGuardrails)) {
        const std::optional<PublishGuardrails> report = m_model.extras().publishGuardrails(entry);
        if (report && !report->warnings.isEmpty()) {
            QStringList bullets;
            for (const PublishGuardrailWarning& warning : report->warnings)
                bullets.append(QStringLiteral("• ") + warning.title + QStringLiteral(": ") +
                               warning.detail);
            message += QStringLiteral("\n\n") + report->summary + QStringLiteral(":\n") +
                       bullets.join(u'\n');
            confirmTitle = QStringLiteral("Publish Anyway");
        }
    }
    // The confirmation carries the row, so the confirmed action can later target exactly that row.
    m_model.setPendingConfirmation(
        publishSkillConfirmation(hosted ? QStringLiteral("Publish to Hosted Workspace")
                                        : QStringLiteral("Publish to Workspace"),
                                 message, confirmTitle, *entry));
}

QCoro::Task<> WorkspaceSession::publishSelectedSkill() {
    const std::optional<CatalogEntry> entry =
        m_model.catalog().catalogEntry(m_model.catalog().selectedEntryID());
    // The selection may have moved since the request. A row without a local skill is not
    // published.
    if (!entry || !entry->localSkill)
        co_return;
    co_await publishSkill(ConfirmationTarget::of(*entry));
}

QCoro::Task<> WorkspaceSession::publishSkill(ConfirmationTarget target) {
    QCoro::Task<ModelOperation> beginning = m_model.beginOperation();
    ModelOperation operation = co_await beginning;
    if (!operation)
        co_return;
    // Checked after the operation starts, so the failure is reported through the operation.
    if (!workspace()) {
        operation.fail(QStringLiteral("Choose a workspace folder before publishing."));
        co_return;
    }
    // A refresh may have run while the operation waited: the row is looked up again.
    const std::optional<CatalogEntry> entry = m_model.catalog().catalogEntry(target.entryID);
    // isShownBy decides whether the row found now is still the one confirmed. A vanished row, or
    // one that lost its local skill, fails with the "gone" message.
    if (!target.isShownBy(entry) || !entry->localSkill) {
        operation.fail(confirmedSkillGoneMessage(QStringLiteral("published")));
        co_return;
    }
    const LocalSkill& skill = *entry->localSkill;
    const QList<SkillBinding>& stored = bindings();
    // Finds the first stored binding for the same folder by exact path match. It is passed to the
    // store, and an empty optional is passed when there is none.
    const auto existing =
        std::find_if(stored.cbegin(), stored.cend(), [&](const SkillBinding& binding) {
            return binding.localPath == skill.containerPath;
        });
    QCoro::Task<StepResult<SkillBinding>> publishing = operation.onWorker(
        [store = m_model.services().workspaceStore, skill, workspace = *workspace(),
         binding = existing == stored.cend() ? std::optional<SkillBinding>()
                                             : std::optional<SkillBinding>(*existing)] {
            return store->publishSkill(skill, binding, workspace);
        });
    const StepResult<SkillBinding> published = co_await publishing;
    if (!published)
        co_return;
    // Replaces or adds the returned binding in the persisted list before the operation finishes.
    upsertBinding(*published);
    QCoro::Task<bool> finishing =
        operation.finish(QStringLiteral("Published ") + skill.name, false);
    co_await finishing;
}

void WorkspaceSession::requestInstallSelectedWorkspaceSkill(const SkillRoot& destination) {
    const std::optional<CatalogEntry> entry =
        m_model.catalog().catalogEntry(m_model.catalog().selectedEntryID());
    if (!entry || !entry->workspaceSkill)
        return;
    // installDestinationPath may give nothing. The message then shows an empty destination line
    // rather than failing.
    const QString message =
        QStringLiteral("Install ") + entry->workspaceSkill->metadata.name +
        QStringLiteral(" from the ") +
        (isHostedWorkspace() ? QStringLiteral("hosted workspace") : QStringLiteral("workspace")) +
        QStringLiteral(" into ") + destination.name + QStringLiteral("?\n\nDestination:\n") +
        installDestinationPath(entry, destination).value_or(QString()) +
        QStringLiteral("\n\nDirectory mode: ") + directoryModeCaption(destination) +
        QStringLiteral("\nExisting unrelated files at that destination will not be overwritten.");
    m_model.setPendingConfirmation(installWorkspaceSkillConfirmation(message, destination, *entry));
}

QCoro::Task<> WorkspaceSession::installSelectedWorkspaceSkill(SkillRoot destination) {
    const std::optional<CatalogEntry> entry =
        m_model.catalog().catalogEntry(m_model.catalog().selectedEntryID());
    // Re-reads the selection and needs its shared skill, as the request did.
    if (!entry || !entry->workspaceSkill)
        co_return;
    co_await installWorkspaceSkill(std::move(destination), ConfirmationTarget::of(*entry));
}

QCoro::Task<> WorkspaceSession::installWorkspaceSkill(SkillRoot destination,
                                                      ConfirmationTarget target) {
    QCoro::Task<ModelOperation> beginning = m_model.beginOperation();
    ModelOperation operation = co_await beginning;
    if (!operation)
        co_return;
    // A refresh may have run while the operation waited: the row is looked up again.
    const std::optional<CatalogEntry> entry = m_model.catalog().catalogEntry(target.entryID);
    if (!target.isShownBy(entry) || !entry->workspaceSkill) {
        operation.fail(confirmedSkillGoneMessage(QStringLiteral("installed")));
        co_return;
    }
    // Copied out of the row, so the worker works on its own value whatever the catalog does
    // meanwhile.
    const WorkspaceSkill skill = *entry->workspaceSkill;
    QCoro::Task<StepResult<SkillBinding>> installing =
        operation.onWorker([store = m_model.services().workspaceStore, skill, destination] {
            return store->installWorkspaceSkill(skill, destination);
        });
    const StepResult<SkillBinding> installed = co_await installing;
    if (!installed)
        co_return;
    upsertBinding(*installed);
    QCoro::Task<bool> finishing =
        operation.finish(QStringLiteral("Installed ") + skill.metadata.name +
                             QStringLiteral(" into ") + destination.name,
                         false);
    co_await finishing;
}

QCoro::Task<> WorkspaceSession::chooseManagedInstallDirectory(CatalogEntry entry) {
    // The tool comes from the row, and only a root serving that tool can take the install.
    const ToolKind tool = entry.tool();
    // The chooser runs its own event loop, in which the model may go.
    QPointer<WorkspaceSession> self(this);
    const std::optional<QString> chosen = m_model.services().desktopServices->chooseDirectory(
        QStringLiteral("Choose a managed ") + toolDisplayName(tool) +
            QStringLiteral(" install directory"),
        QStringLiteral("Use Managed Directory"));
    if (!chosen || !self)
        co_return;
    // Looks the root up by exact path string each time it is called, so calls made after turning
    // on or adding see the updated list. "/a/b" and "/a/b/" do not match.
    const auto trackedRoot = [this, folder = *chosen]() -> std::optional<SkillRoot> {
        const QList<SkillRoot>& roots = m_model.installs().roots();
        const auto root = std::find_if(roots.cbegin(), roots.cend(),
                                       [&](const SkillRoot& each) { return each.path == folder; });
        return root == roots.cend() ? std::nullopt : std::optional<SkillRoot>(*root);
    };
    if (const std::optional<SkillRoot> tracked = trackedRoot()) {
        // A folder already tracked for another tool is refused with a message, and nothing is
        // changed.
        if (toolOf(tracked->kind) != tool) {
            m_model.setErrorMessage(QStringLiteral("That folder is already tracked for ") +
                                    rootKindDisplayName(tracked->kind) +
                                    QStringLiteral(", so it cannot install ") +
                                    toolDisplayName(tool) + QStringLiteral(" skills."));
            co_return;
        }
        // Scans skip a root that is off: a copy installed there would never show.
        if (!tracked->enabled) {
            QCoro::Task<> turningOn = m_model.installs().turnOnRoot(
                tracked->id, QStringLiteral("Turned on directory ") + tracked->name);
            co_await turningOn;
            if (!self)
                co_return;
        }
        // Looked up again after turnOnRoot. If the root is still off, or gone, no install is asked
        // for.
        if (const std::optional<SkillRoot> turnedOn = trackedRoot(); turnedOn && turnedOn->enabled)
            requestInstallSelectedWorkspaceSkill(*turnedOn);
        co_return;
    }
    // Adding may be refused, for example for the home folder. trackedRoot then finds nothing and
    // no install is asked for.
    QCoro::Task<> adding = m_model.installs().addManagedInstallDirectory(*chosen, tool);
    co_await adding;
    if (!self)
        co_return;
    if (const std::optional<SkillRoot> added = trackedRoot())
        requestInstallSelectedWorkspaceSkill(*added);
}

// Hosted only. Keeps rows whose binding has a pending review, then sorts them: unread first, then
// newest detectedAt first, then by collated display name. stable_sort keeps catalog order for
// names that compare equal.
QList<CatalogEntry> WorkspaceSession::pendingWorkspaceReviews() const {
    if (!isHostedWorkspace())
        return {};
    const QList<CatalogEntry>& entries = m_model.catalog().catalogEntries();
    QList<CatalogEntry> pending;
    std::copy_if(entries.cbegin(), entries.cend(), std::back_inserter(pending),
                 [](const CatalogEntry& entry) {
                     return entry.binding && entry.binding->pendingWorkspaceReview;
                 });
    std::stable_sort(pending.begin(), pending.end(),
                     [this](const CatalogEntry& a, const CatalogEntry& b) {
                         const WorkspacePendingReview& reviewA = *a.binding->pendingWorkspaceReview;
                         const WorkspacePendingReview& reviewB = *b.binding->pendingWorkspaceReview;
                         if (reviewA.isUnread != reviewB.isUnread)
                             return reviewA.isUnread;
                         if (reviewA.detectedAt != reviewB.detectedAt)
                             return reviewA.detectedAt > reviewB.detectedAt;
                         return m_model.collator().compare(a.displayName(), b.displayName()) < 0;
                     });
    return pending;
}

// Returns the first catalog row matching the prompt's shared skill. It returns nothing when there
// is no prompt or when no row still has the pending review.
std::optional<CatalogEntry> WorkspaceSession::workspaceReviewPromptEntry() const {
    if (!m_pendingWorkspaceReviewPrompt)
        return std::nullopt;
    for (const CatalogEntry& entry : m_model.catalog().catalogEntries()) {
        if (matchesWorkspaceReviewPrompt(entry, m_pendingWorkspaceReviewPrompt->workspaceSkillID))
            return entry;
    }
    return std::nullopt;
}

bool WorkspaceSession::matchesWorkspaceReviewPrompt(const CatalogEntry& entry,
                                                    const QString& workspaceSkillID) const {
    // A row matches only with the same shared skill ID and a binding that still has a pending
    // review.
    return entry.workspaceSkill && entry.workspaceSkill->id() == workspaceSkillID &&
           entry.binding && entry.binding->pendingWorkspaceReview;
}

// The switches of a workspace binding. They change stored switches only: no refresh runs.

bool WorkspaceSession::isAutoApplyEnabled(const QString& entryID) const {
    // False when the row is gone or has no binding.
    const std::optional<CatalogEntry> entry = m_model.catalog().catalogEntry(entryID);
    return entry && entry->binding && entry->binding->autoApplyRemoteUpdates;
}

void WorkspaceSession::setBindingAutoApply(bool enabled, const CatalogEntry& entry) {
    // Looked up again by ID, so the stored binding is changed rather than the possibly stale copy
    // passed in.
    const std::optional<CatalogEntry> current = m_model.catalog().catalogEntry(entry.id);
    if (!current || !current->binding)
        return;
    SkillBinding binding = *current->binding;
    binding.autoApplyRemoteUpdates = enabled;
    storeBindingChange(binding, (enabled ? QStringLiteral("Enabled") : QStringLiteral("Disabled")) +
                                    QStringLiteral(" auto-apply for ") + current->displayName());
}

void WorkspaceSession::acknowledgeConflictGuidance(const CatalogEntry& entry) {
    const std::optional<CatalogEntry> current = m_model.catalog().catalogEntry(entry.id);
    if (!current || !current->binding)
        return;
    // acknowledgingConflict gives nothing when there is nothing to acknowledge, and then nothing
    // is stored or recorded.
    if (const std::optional<SkillBinding> acknowledged = acknowledgingConflict(*current->binding))
        storeBindingChange(*acknowledged, QStringLiteral("Acknowledged conflict guidance for ") +
                                              current->displayName());
}

void WorkspaceSession::upsertBinding(const SkillBinding& binding) {
    QList<SkillBinding> bindings = this->bindings();
    ::upsertBinding(bindings, binding);
    m_model.setBindings(bindings);
}

// Stores the binding, rebuilds the catalog so rows show the new switches, and records the activity
// line only when one is given.
void WorkspaceSession::storeBindingChange(const SkillBinding& binding,
                                          const std::optional<QString>& activityMessage) {
    upsertBinding(binding);
    m_model.catalog().rebuildCatalog();
    if (activityMessage)
        m_model.recordActivity(*activityMessage);
}

// Reviewing shared updates.

void WorkspaceSession::clearWorkspaceReviewPromptFor(const QString& workspaceSkillID) {
    // Leaves alone a prompt for a different shared skill.
    if (m_pendingWorkspaceReviewPrompt &&
        m_pendingWorkspaceReviewPrompt->workspaceSkillID == workspaceSkillID)
        setPendingWorkspaceReviewPrompt(std::nullopt);
}

void WorkspaceSession::dismissWorkspaceReviewPrompt(const CatalogEntry& entry) {
    const std::optional<CatalogEntry> current = m_model.catalog().catalogEntry(entry.id);
    if (!current || !current->binding)
        return;
    // reviewMarkedViewed gives nothing when there is nothing to mark. The prompt and the binding
    // then stay as they were.
    const std::optional<SkillBinding> viewed =
        reviewMarkedViewed(*current->binding, m_model.clock().now());
    if (!viewed)
        return;
    clearWorkspaceReviewPromptFor(viewed->workspaceSkillID);
    // A dismissal records no activity line.
    storeBindingChange(*viewed, std::nullopt);
}

void WorkspaceSession::deferWorkspaceReview(const CatalogEntry& entry) {
    const std::optional<CatalogEntry> current = m_model.catalog().catalogEntry(entry.id);
    if (!current || !current->binding)
        return;
    // Deferral is stamped with the clock's current time. An empty result changes nothing.
    const std::optional<SkillBinding> deferred =
        reviewDeferred(*current->binding, m_model.clock().now());
    if (!deferred)
        return;
    clearWorkspaceReviewPromptFor(deferred->workspaceSkillID);
    storeBindingChange(*deferred, QStringLiteral("Deferred shared update review for ") +
                                      current->displayName());
}

// Returns early when the row is gone. Otherwise it marks the review viewed, then clears whatever
// prompt is pending, even one for another skill, before revealing the rebuilt row.
void WorkspaceSession::reviewWorkspaceUpdateNow(const CatalogEntry& entry) {
    if (!m_model.catalog().catalogEntry(entry.id))
        return;
    dismissWorkspaceReviewPrompt(entry);
    setPendingWorkspaceReviewPrompt(std::nullopt);
    // Marking the review viewed rebuilt the catalog: show the entry as it is now.
    if (const std::optional<CatalogEntry> current = m_model.catalog().catalogEntry(entry.id))
        m_model.catalog().revealEntry(*current);
}

// Passes the local copy's root ID, or nothing when the row has no local copy, along with all
// roots, to canApplySharedUpdate.
bool WorkspaceSession::canApproveWorkspaceUpdate(const CatalogEntry& entry) const {
    const std::optional<CatalogEntry> current = m_model.catalog().catalogEntry(entry.id);
    if (!current || !current->binding)
        return false;
    return canApplySharedUpdate(
        *current->binding,
        current->localSkill ? std::optional<QUuid>(current->localSkill->rootID) : std::nullopt,
        m_model.installs().roots());
}

QCoro::Task<> WorkspaceSession::approveWorkspaceUpdate(CatalogEntry entry) {
    QCoro::Task<ModelOperation> beginning = m_model.beginOperation();
    ModelOperation operation = co_await beginning;
    if (!operation)
        co_return;
    // Looked up again after the wait. A row missing any of its four parts ends the coroutine with
    // no failure message, unlike the checks below.
    const std::optional<CatalogEntry> current = m_model.catalog().catalogEntry(entry.id);
    if (!current || !current->localSkill || !current->workspaceSkill || !current->binding)
        co_return;
    const SkillBinding& binding = *current->binding;
    if (!binding.installedFromWorkspace) {
        operation.fail(QStringLiteral(
            "One-click update approval currently applies to installed shared copies."));
        co_return;
    }
    // The install root is resolved from the binding and the copy's root. A root that was removed
    // or is unavailable fails the operation before any file is touched.
    const std::optional<SkillRoot> root =
        sharedUpdateInstallRoot(binding, current->localSkill->rootID, m_model.installs().roots());
    if (!root) {
        operation.fail(
            QStringLiteral("The install directory for this shared skill is no longer available."));
        co_return;
    }
    // The copy is updated in the folder the binding records, whatever it is named.
    QCoro::Task<StepResult<SkillBinding>> applying = operation.onWorker(
        [store = m_model.services().workspaceStore, package = *current->workspaceSkill,
         copy = *current->localSkill, root = *root,
         binding] { return store->applyWorkspaceUpdateToBoundCopy(package, copy, root, binding); });
    const StepResult<SkillBinding> applied = co_await applying;
    if (!applied)
        co_return;
    // The applied binding is stored first, then the prompt for that skill is cleared, so the
    // prompt does not come back for a review that was handled.
    upsertBinding(*applied);
    clearWorkspaceReviewPromptFor(applied->workspaceSkillID);
    const QString message =
        QStringLiteral("Approved ") +
        (isHostedWorkspace() ? QStringLiteral("hosted workspace") : QStringLiteral("workspace")) +
        QStringLiteral(" update for ") + current->workspaceSkill->metadata.name;
    QCoro::Task<bool> finishing = operation.finish(message, true);
    co_await finishing;
}

// Discoverability.

bool WorkspaceSession::isOwnedByLocalMember(const WorkspaceSkill& skill) const {
    // Compares against the local member ID loaded by loadCollaborationState. That ID is empty
    // until a load finds a profile.
    return isOwnedByMember(skill, m_workspaceLocalMemberID);
}

QCoro::Task<> WorkspaceSession::setDiscoverableToMembers(WorkspaceSkill skill,
                                                         bool isDiscoverable) {
    QCoro::Task<ModelOperation> beginning = m_model.beginOperation();
    ModelOperation operation = co_await beginning;
    if (!operation)
        co_return;
    // Ownership is checked on the main thread before any worker runs. A non-owner fails with a
    // message and nothing is written.
    if (!isOwnedByLocalMember(skill)) {
        operation.fail(QStringLiteral("Only the member who shared this skill can change its "
                                      "workspace discoverability."));
        co_return;
    }
    QCoro::Task<StepResult<void>> publishing =
        operation.onWorker([store = m_model.services().workspaceStore, skill, isDiscoverable] {
            store->setDiscoverability(skill, isDiscoverable);
        });
    // A void step only reports success. The name and the message come from the skill passed in,
    // not from a reloaded copy.
    const StepResult<void> published = co_await publishing;
    if (!published)
        co_return;
    const QString& name = skill.metadata.name;
    const QString message =
        isDiscoverable
            ? QStringLiteral("Made ") + name + QStringLiteral(" discoverable to workspace members")
            : QStringLiteral("Hidden ") + name + QStringLiteral(" from other workspace members");
    QCoro::Task<bool> finishing = operation.finish(message, true);
    co_await finishing;
}
