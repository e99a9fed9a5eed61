/*
 * This is the workspace and collaboration side of the model. The workspace, the bindings and the
 * hosted plan and runtime are written through updatePersistedState. The workspace lists, the
 * prompts and the drafts go through publish. The load and sync steps keep collaboration state
 * empty. The sync, auto-apply, conflict and review actions re-read the catalog row, derive a
 * changed binding, and hand it to storeBindingChange, which stores it, rebuilds the catalog and
 * may record activity. Actions that touch files first await beginOperation and stop if the
 * operation tests false. They then run their work through onWorker and close with finish.
 */
#include "model/AppModel.h"

#include "library/FileHelpers.h"
#include "library/VeskError.h"
#include "model/ModelOperation.h"
#include "model/SkillCatalog.h"
#include "model/SkillInstalls.h"
#include "workspace/SyncSettings.h"
#include "workspace/WorkspaceDiscoverability.h"
#include "workspace/WorkspaceReview.h"

#include <algorithm>

void AppModel::setWorkspace(const std::optional<WorkspaceConfig>& workspace) {
    // This setter names a PersistedAppState member, unlike the list setters below, which write m_
    // fields.
    updatePersistedState(&PersistedAppState::workspace, workspace, *this,
                         &AppModel::workspaceChanged);
}

void AppModel::setWorkspaceSkills(const QList<WorkspaceSkill>& skills) {
    publish(*this, m_workspaceSkills, skills, &AppModel::workspaceSkillsChanged);
}

void AppModel::setWorkspaceMembers(const QList<WorkspaceMemberProfile>& members) {
    publish(*this, m_workspaceMembers, members, &AppModel::workspaceMembersChanged);
}

void AppModel::setWorkspaceActivities(const QList<WorkspaceActivitySummary>& activities) {
    publish(*this, m_workspaceActivities, activities, &AppModel::workspaceActivitiesChanged);
}

void AppModel::setWorkspaceLocalMemberID(const std::optional<QString>& id) {
    publish(*this, m_workspaceLocalMemberID, id, &AppModel::workspaceLocalMemberIDChanged);
}

void AppModel::setBindings(const QList<SkillBinding>& bindings) {
    updatePersistedState(&PersistedAppState::bindings, bindings, *this, &AppModel::bindingsChanged);
}

void AppModel::setPendingWorkspaceReviewPrompt(const std::optional<WorkspaceReviewPrompt>& prompt) {
    publish(*this, m_pendingWorkspaceReviewPrompt, prompt,
            &AppModel::pendingWorkspaceReviewPromptChanged);
}

void AppModel::setPendingWorkspaceInvite(const std::optional<WorkspaceInvite>& invite) {
    publish(*this, m_pendingWorkspaceInvite, invite, &AppModel::pendingWorkspaceInviteChanged);
}

void AppModel::setHostedCollaborationPlan(const HostedCollaborationPlan& plan) {
    updatePersistedState(&PersistedAppState::hostedCollaborationPlan, plan, *this,
                         &AppModel::hostedCollaborationPlanChanged);
}

void AppModel::setHostedCollaborationRuntime(const HostedCollaborationRuntimeState& runtime) {
    updatePersistedState(&PersistedAppState::hostedCollaborationRuntime, runtime, *this,
                         &AppModel::hostedCollaborationRuntimeChanged);
}

void AppModel::setHostedDirectory(
    const std::optional<HostedWorkspaceDirectoryManifest>& directory) {
    publish(*this, m_hostedDirectory, directory, &AppModel::hostedDirectoryChanged);
}

void AppModel::setHostedWorkspaceDraftName(const QString& name) {
    publish(*this, m_hostedWorkspaceDraftName, name, &AppModel::hostedWorkspaceDraftNameChanged);
}

void AppModel::setHostedWorkspaceDraftSummary(const QString& summary) {
    publish(*this, m_hostedWorkspaceDraftSummary, summary,
            &AppModel::hostedWorkspaceDraftSummaryChanged);
}

// The collaboration surface is off in this build: nothing of a workspace is loaded, synced or
// reviewed, and what the views would show of it stays empty.

void AppModel::loadCollaborationState() {
    // When the surface is shown, this returns without touching anything. Only when it is off are
    // the lists, the member ID, the hosted directory and the review prompt reset.
    if (m_surfacePolicy.showsCollaborationSurface)
        return;
    setWorkspaceSkills({});
    setWorkspaceMembers({});
    setWorkspaceActivities({});
    setWorkspaceLocalMemberID(std::nullopt);
    setHostedDirectory(std::nullopt);
    setPendingWorkspaceReviewPrompt(std::nullopt);
}

void AppModel::syncWorkspace() {}

void AppModel::loadHostedCollaborationState() {
    // Only the hosted directory is reset. The other workspace lists keep their values.
    setHostedDirectory(std::nullopt);
}

void AppModel::updateWorkspaceReviewPrompt(const QList<SkillBinding>&, const QList<SkillBinding>&) {
    // Both binding lists are ignored, and the prompt is always cleared.
    setPendingWorkspaceReviewPrompt(std::nullopt);
}

// Publishing and installing shared skills join with the workspace store. Until then the
// collaboration surface is off and no catalog row has a workspace side to install; publishing
// only asks for a workspace first.

QCoro::Task<> AppModel::publishSelectedSkill() {
    if (!workspace())
        setErrorMessage(QStringLiteral("Choose a workspace folder before publishing."));
    co_return;
}

QCoro::Task<> AppModel::installSelectedWorkspaceSkill(SkillRoot) {
    co_return;
}

void AppModel::clearWorkspace() {
    // Only a hosted-hub workspace has its runtime's selectedWorkspaceID cleared. The runtime's
    // other fields are stored again unchanged.
    if (workspace() && workspace()->transport == WorkspaceTransportKind::hostedHub) {
        HostedCollaborationRuntimeState runtime = hostedCollaborationRuntime();
        runtime.selectedWorkspaceID = std::nullopt;
        setHostedCollaborationRuntime(runtime);
    }
    setWorkspace(std::nullopt);
    setWorkspaceSkills({});
    setWorkspaceMembers({});
    setWorkspaceActivities({});
    setWorkspaceLocalMemberID(std::nullopt);
    // The catalog is rebuilt once, after all the resets, rather than by each setter.
    m_catalog->rebuildCatalog();
}

QList<CatalogEntry> AppModel::pendingWorkspaceReviews() const {
    // The result is empty unless the surface is shown and the chosen workspace uses the hosted
    // hub.
    if (!m_surfacePolicy.showsCollaborationSurface || !workspace() ||
        workspace()->transport != WorkspaceTransportKind::hostedHub)
        return {};
    QList<CatalogEntry> pending;
    std::copy_if(m_catalog->catalogEntries().cbegin(), m_catalog->catalogEntries().cend(),
                 std::back_inserter(pending), [](const CatalogEntry& entry) {
                     return entry.binding && entry.binding->pendingWorkspaceReview;
                 });
    // Unread reviews come first, then the latest detectedAt, then display names in collator order.
    // For example, two unread reviews both detected at 10:00 and named "beta" and "Alpha" sort as
    // Alpha, beta under a case-insensitive collator.
    std::stable_sort(pending.begin(), pending.end(),
                     [this](const CatalogEntry& a, const CatalogEntry& b) {
                         // Both entries have a pending review, because copy_if kept only such
                         // entries.
                         const WorkspacePendingReview& reviewA = *a.binding->pendingWorkspaceReview;
                         const WorkspacePendingReview& reviewB = *b.binding->pendingWorkspaceReview;
                         if (reviewA.isUnread != reviewB.isUnread)
                             return reviewA.isUnread;
                         if (reviewA.detectedAt != reviewB.detectedAt)
                             return reviewA.detectedAt > reviewB.detectedAt;
                         return m_collator.compare(a.displayName(), b.displayName()) < 0;
                     });
    return pending;
}

std::optional<CatalogEntry> AppModel::workspaceReviewPromptEntry() const {
    if (!m_pendingWorkspaceReviewPrompt)
        return std::nullopt;
    // The result is the first row whose workspace skill ID matches the prompt. It is nullopt when
    // no row carries that skill any more.
    for (const CatalogEntry& entry : m_catalog->catalogEntries()) {
        if (entry.workspaceSkill &&
            entry.workspaceSkill->id() == m_pendingWorkspaceReviewPrompt->workspaceSkillID)
            return entry;
    }
    return std::nullopt;
}

// The sync settings. They change stored switches only: no refresh runs.

bool AppModel::isSyncEnabled(const QString& entryID) const {
    const std::optional<CatalogEntry> entry = m_catalog->catalogEntry(entryID);
    if (!entry)
        return false;
    // A repository binding takes precedence. A row with both kinds of binding reports the
    // repository binding's flag, and a row with neither reports false.
    if (entry->repositoryBinding)
        return entry->repositoryBinding->syncEnabled;
    return entry->binding && entry->binding->syncEnabled;
}

bool AppModel::isAutoApplyEnabled(const QString& entryID) const {
    const std::optional<CatalogEntry> entry = m_catalog->catalogEntry(entryID);
    // Only a SkillBinding carries auto-apply, so a row with only a repository binding reports
    // false.
    return entry && entry->binding && entry->binding->autoApplyRemoteUpdates;
}

void AppModel::setSyncEnabled(bool enabled, const CatalogEntry& entry) {
    // The action works on the catalog's current row for entry.id, not on the copy passed in. If
    // that row is gone, nothing changes.
    const std::optional<CatalogEntry> current = m_catalog->catalogEntry(entry.id);
    if (!current)
        return;
    // For example, enabling sync on "Reviewer" records "Enabled sync for Reviewer".
    const QString message = (enabled ? QStringLiteral("Enabled") : QStringLiteral("Disabled")) +
                            QStringLiteral(" sync for ") + current->displayName();
    // The binding is chosen in the same order as isSyncEnabled. With neither binding present,
    // nothing is stored and no activity is recorded.
    if (current->repositoryBinding)
        storeBindingChange(withSyncEnabled(*current->repositoryBinding, enabled), message);
    else if (current->binding)
        storeBindingChange(withSyncEnabled(*current->binding, enabled), message);
}

void AppModel::setBindingAutoApply(bool enabled, const CatalogEntry& entry) {
    const std::optional<CatalogEntry> current = m_catalog->catalogEntry(entry.id);
    if (!current || !current->binding)
        return;
    SkillBinding binding = *current->binding;
    binding.autoApplyRemoteUpdates = enabled;
    storeBindingChange(binding, (enabled ? QStringLiteral("Enabled") : QStringLiteral("Disabled")) +
                                    QStringLiteral(" auto-apply for ") + current->displayName());
}

void AppModel::acknowledgeConflictGuidance(const CatalogEntry& entry) {
    const std::optional<CatalogEntry> current = m_catalog->catalogEntry(entry.id);
    if (!current || !current->binding)
        return;
    // When acknowledgingConflict yields nullopt, the binding is not stored and no message is
    // recorded.
    if (const std::optional<SkillBinding> acknowledged = acknowledgingConflict(*current->binding))
        storeBindingChange(*acknowledged, QStringLiteral("Acknowledged conflict guidance for ") +
                                              current->displayName());
}

void AppModel::storeBindingChange(const SkillBinding& binding,
                                  const std::optional<QString>& activityMessage) {
    QList<SkillBinding> bindings = this->bindings();
    // Storing stops when an equal binding is already in the list, since nothing would change. It
    // also stops when replaceBinding returns false. In either case there is no rebuild and no
    // activity.
    if (bindings.contains(binding) || !replaceBinding(bindings, binding))
        return;
    setBindings(bindings);
    // The catalog is rebuilt after the list is stored, so its rows are built from the new binding.
    m_catalog->rebuildCatalog();
    // Callers that pass nullopt, such as dismissing a review, leave no activity line.
    if (activityMessage)
        recordActivity(*activityMessage);
}

void AppModel::storeBindingChange(const RepositoryInstallBinding& binding,
                                  const QString& activityMessage) {
    // The repository variant reads and writes through m_installs, and it always records its
    // message once a change is stored.
    QList<RepositoryInstallBinding> bindings = m_installs->repositoryBindings();
    if (bindings.contains(binding) || !replaceBinding(bindings, binding))
        return;
    m_installs->setRepositoryBindings(bindings);
    m_catalog->rebuildCatalog();
    recordActivity(activityMessage);
}

// Reviewing shared updates.

void AppModel::clearWorkspaceReviewPromptFor(const QString& workspaceSkillID) {
    // The prompt is cleared only when it names this workspace skill, so a prompt for another skill
    // stays.
    if (m_pendingWorkspaceReviewPrompt &&
        m_pendingWorkspaceReviewPrompt->workspaceSkillID == workspaceSkillID)
        setPendingWorkspaceReviewPrompt(std::nullopt);
}

void AppModel::dismissWorkspaceReviewPrompt(const CatalogEntry& entry) {
    const std::optional<CatalogEntry> current = m_catalog->catalogEntry(entry.id);
    if (!current || !current->binding)
        return;
    const std::optional<SkillBinding> viewed =
        reviewMarkedViewed(*current->binding, m_environment.clock->now());
    if (!viewed)
        return;
    // The prompt is cleared before the binding is stored. It stays cleared even if
    // storeBindingChange then finds nothing to change.
    clearWorkspaceReviewPromptFor(viewed->workspaceSkillID);
    storeBindingChange(*viewed, std::nullopt);
}

void AppModel::deferWorkspaceReview(const CatalogEntry& entry) {
    const std::optional<CatalogEntry> current = m_catalog->catalogEntry(entry.id);
    if (!current || !current->binding)
        return;
    const std::optional<SkillBinding> deferred =
        reviewDeferred(*current->binding, m_environment.clock->now());
    if (!deferred)
        return;
    clearWorkspaceReviewPromptFor(deferred->workspaceSkillID);
    storeBindingChange(*deferred, QStringLiteral("Deferred shared update review for ") +
                                      current->displayName());
}

bool AppModel::canApproveWorkspaceUpdate(const CatalogEntry& entry) const {
    const std::optional<CatalogEntry> current = m_catalog->catalogEntry(entry.id);
    if (!current || !current->binding)
        return false;
    // The local copy's root ID is passed when the row has a local copy, and nullopt otherwise.
    return canApplySharedUpdate(
        *current->binding,
        current->localSkill ? std::optional<QUuid>(current->localSkill->rootID) : std::nullopt,
        m_installs->roots());
}

QCoro::Task<> AppModel::approveWorkspaceUpdate(CatalogEntry entry) {
    QCoro::Task<ModelOperation> beginning = beginOperation();
    ModelOperation operation = co_await beginning;
    if (!operation)
        co_return;
    const std::optional<CatalogEntry> current = m_catalog->catalogEntry(entry.id);
    // The row is read only after the turn is granted, so changes made while this waited are seen.
    // A row missing any part ends the action without calling fail.
    if (!current || !current->localSkill || !current->workspaceSkill || !current->binding)
        co_return;
    const SkillBinding& binding = *current->binding;
    // Only copies installed from the workspace can be approved here.
    if (!binding.installedFromWorkspace) {
        operation.fail(QStringLiteral(
            "One-click update approval currently applies to installed shared copies."));
        co_return;
    }
    // The binding's preferred root is used, falling back to the local copy's root. That root must
    // still be tracked and its path must exist on disk.
    const QUuid rootID = binding.preferredRootID.value_or(current->localSkill->rootID);
    const bool rootAvailable = std::any_of(
        m_installs->roots().cbegin(), m_installs->roots().cend(),
        [&](const SkillRoot& root) { return root.id == rootID && itemExists(root.path); });
    if (!rootAvailable) {
        operation.fail(
            QStringLiteral("The install directory for this shared skill is no longer available."));
        co_return;
    }
    // The package, copy, binding and time are captured by value on this thread. The worker
    // therefore never reads model state.
    QCoro::Task<StepResult<SkillBinding>> applying =
        operation.onWorker([package = *current->workspaceSkill, copy = *current->localSkill,
                            binding, now = m_environment.clock->now()] {
            return applySharedRevision(package, copy, binding, now);
        });
    const StepResult<SkillBinding> applied = co_await applying;
    if (!applied)
        co_return;
    // The bindings are read again after the worker's await, so changes made meanwhile to other
    // bindings are kept.
    QList<SkillBinding> bindings = this->bindings();
    replaceBinding(bindings, *applied);
    setBindings(bindings);
    clearWorkspaceReviewPromptFor(applied->workspaceSkillID);
    // For example, a hosted-hub workspace and a skill named "Docs" give "Approved hosted workspace
    // update for Docs".
    const bool hosted = workspace() && workspace()->transport == WorkspaceTransportKind::hostedHub;
    const QString message =
        QStringLiteral("Approved ") +
        (hosted ? QStringLiteral("hosted workspace") : QStringLiteral("workspace")) +
        QStringLiteral(" update for ") + current->workspaceSkill->metadata.name;
    QCoro::Task<bool> finishing = operation.finish(message, true);
    co_await finishing;
}

// Discoverability.

bool AppModel::isOwnedByLocalMember(const WorkspaceSkill& skill) const {
    // The stored local member ID is passed as it is, even when it is unset.
    return isOwnedByMember(skill, m_workspaceLocalMemberID);
}

QCoro::Task<> AppModel::setDiscoverableToMembers(WorkspaceSkill skill, bool isDiscoverable) {
    QCoro::Task<ModelOperation> beginning = beginOperation();
    ModelOperation operation = co_await beginning;
    if (!operation)
        co_return;
    // Ownership is checked only after the turn is granted, against the member ID as it stands
    // then.
    if (!isOwnedByLocalMember(skill)) {
        operation.fail(QStringLiteral("Only the member who shared this skill can change its "
                                      "workspace discoverability."));
        co_return;
    }
    const QString memberID = *m_workspaceLocalMemberID;
    std::optional<QString> displayName;
    // displayName stays nullopt when the local member is not found in m_workspaceMembers.
    for (const WorkspaceMemberProfile& member : std::as_const(m_workspaceMembers)) {
        if (member.memberID == memberID) {
            displayName = member.displayName;
            break;
        }
    }
    // Everything the worker needs is captured by value, including the clock time read here.
    QCoro::Task<StepResult<void>> publishing = operation.onWorker(
        [skill, isDiscoverable, now = m_environment.clock->now(), memberID, displayName] {
            setPackageDiscoverability(skill, isDiscoverable, now, memberID, displayName);
        });
    const StepResult<void> published = co_await publishing;
    if (!published)
        co_return;
    const QString& name = skill.metadata.name;
    // For example, hiding "Docs" records "Hidden Docs from other workspace members".
    const QString message =
        isDiscoverable
            ? QStringLiteral("Made ") + name + QStringLiteral(" discoverable to workspace members")
            : QStringLiteral("Hidden ") + name + QStringLiteral(" from other workspace members");
    QCoro::Task<bool> finishing = operation.finish(message, true);
    co_await finishing;
}
