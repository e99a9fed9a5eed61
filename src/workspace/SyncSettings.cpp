#include "workspace/SyncSettings.h"

#include <algorithm>
#include <functional>
#include <numeric>

namespace {

// The same workspace skill or the same local folder: the key a binding is found by.
bool sharesKey(const SkillBinding& a, const SkillBinding& b) {
    return a.workspaceSkillID == b.workspaceSkillID || a.localPath == b.localPath;
}

// The same repository skill or the same local folder.
bool sharesKey(const RepositoryInstallBinding& a, const RepositoryInstallBinding& b) {
    return a.repositorySkillID == b.repositorySkillID || a.localPath == b.localPath;
}

template <typename T> void keepUserChange(T& merged, const T& before, const T& current) {
    if (current != before)
        merged = current;
}

bool isSameRevision(const std::optional<WorkspacePendingReview>& a,
                    const std::optional<WorkspacePendingReview>& b) {
    return a && b && a->remoteRevision == b->remoteRevision &&
           a->remoteContentHash == b->remoteContentHash;
}

SkillBinding mergedBinding(const SkillBinding& before, const SkillBinding& reconciled,
                           const SkillBinding& current) {
    SkillBinding merged = reconciled;
    keepUserChange(merged.workspaceSkillID, before.workspaceSkillID, current.workspaceSkillID);
    keepUserChange(merged.localPath, before.localPath, current.localPath);
    keepUserChange(merged.installedFromWorkspace, before.installedFromWorkspace,
                   current.installedFromWorkspace);
    keepUserChange(merged.syncEnabled, before.syncEnabled, current.syncEnabled);
    keepUserChange(merged.autoApplyRemoteUpdates, before.autoApplyRemoteUpdates,
                   current.autoApplyRemoteUpdates);
    keepUserChange(merged.preferredRootID, before.preferredRootID, current.preferredRootID);
    keepUserChange(merged.lastSyncedHash, before.lastSyncedHash, current.lastSyncedHash);
    keepUserChange(merged.lastSyncedRevision, before.lastSyncedRevision,
                   current.lastSyncedRevision);
    keepUserChange(merged.conflictSummary, before.conflictSummary, current.conflictSummary);
    keepUserChange(merged.dismissedConflictSummary, before.dismissedConflictSummary,
                   current.dismissedConflictSummary);
    // A mark the user put on a review stays with that review, also when the step cleared the
    // review meanwhile; a newer revision asks again.
    const bool newRevision =
        reconciled.pendingWorkspaceReview &&
        reconciled.pendingWorkspaceReview != before.pendingWorkspaceReview &&
        !isSameRevision(reconciled.pendingWorkspaceReview, current.pendingWorkspaceReview);
    if (!newRevision)
        keepUserChange(merged.pendingWorkspaceReview, before.pendingWorkspaceReview,
                       current.pendingWorkspaceReview);
    keepUserChange(merged.lastSyncAt, before.lastSyncAt, current.lastSyncAt);
    // A binding the user stopped syncing cannot be in conflict with its package.
    return merged.syncEnabled ? merged : withSyncEnabled(merged, false);
}

RepositoryInstallBinding mergedBinding(const RepositoryInstallBinding& before,
                                       const RepositoryInstallBinding& refreshed,
                                       const RepositoryInstallBinding& current) {
    RepositoryInstallBinding merged = refreshed;
    keepUserChange(merged.repositorySkillID, before.repositorySkillID, current.repositorySkillID);
    keepUserChange(merged.localPath, before.localPath, current.localPath);
    keepUserChange(merged.linkedPaths, before.linkedPaths, current.linkedPaths);
    keepUserChange(merged.syncEnabled, before.syncEnabled, current.syncEnabled);
    keepUserChange(merged.lastAppliedSourceHash, before.lastAppliedSourceHash,
                   current.lastAppliedSourceHash);
    keepUserChange(merged.lastAppliedSourceFolderHash, before.lastAppliedSourceFolderHash,
                   current.lastAppliedSourceFolderHash);
    keepUserChange(merged.lastAppliedSourceCommit, before.lastAppliedSourceCommit,
                   current.lastAppliedSourceCommit);
    keepUserChange(merged.conflictSummary, before.conflictSummary, current.conflictSummary);
    keepUserChange(merged.lastSyncAt, before.lastSyncAt, current.lastSyncAt);
    return merged.syncEnabled ? merged : withSyncEnabled(merged, false);
}

// Where each binding of `before` stands in `current`; -1 for one removed meanwhile. A stored
// list may hold two bindings of one key, so each binding is looked for as itself first: at its
// own position while the list kept its shape, else as an equal record, else as the same skill
// at the same folder. Only one changed and moved meanwhile is found by its key alone. No binding
// of `current` is found twice.
template <typename Binding>
QList<qsizetype> positionsInCurrent(const QList<Binding>& before, const QList<Binding>& current) {
    const auto sameID = [](const Binding& a, const Binding& b) { return a.id() == b.id(); };
    QList<qsizetype> positions(before.size(), -1);
    if (before.size() == current.size() &&
        std::equal(before.cbegin(), before.cend(), current.cbegin(), sameID)) {
        std::iota(positions.begin(), positions.end(), 0);
        return positions;
    }
    QList<bool> found(current.size(), false);
    const auto findEach = [&](const auto& isSame) {
        for (qsizetype i = 0; i < before.size(); ++i) {
            for (qsizetype now = 0; positions[i] < 0 && now < current.size(); ++now) {
                if (!found[now] && isSame(before[i], current[now])) {
                    positions[i] = now;
                    found[now] = true;
                }
            }
        }
    };
    findEach(std::equal_to<Binding>());
    findEach(sameID);
    findEach([](const Binding& a, const Binding& b) { return sharesKey(a, b); });
    return positions;
}

// Each binding of `before` merged into its match in `current`; the lists of `before` and
// `after` correspond position by position.
template <typename Binding>
QList<Binding> mergedIntoCurrent(const QList<Binding>& before, const QList<Binding>& after,
                                 const QList<Binding>& current) {
    const QList<qsizetype> positions = positionsInCurrent(before, current);
    QList<Binding> merged = current;
    for (qsizetype i = 0; i < before.size() && i < after.size(); ++i) {
        if (const qsizetype now = positions[i]; now >= 0)
            merged[now] = mergedBinding(before[i], after[i], current[now]);
    }
    return merged;
}

} // namespace

RepositoryInstallBinding withSyncEnabled(RepositoryInstallBinding binding, bool enabled) {
    binding.syncEnabled = enabled;
    if (!enabled)
        binding.conflictSummary.reset();
    return binding;
}

SkillBinding withSyncEnabled(SkillBinding binding, bool enabled) {
    binding.syncEnabled = enabled;
    if (!enabled) {
        binding.conflictSummary.reset();
        binding.dismissedConflictSummary.reset();
    }
    return binding;
}

std::optional<SkillBinding> acknowledgingConflict(SkillBinding binding) {
    if (!binding.conflictSummary)
        return std::nullopt;
    binding.dismissedConflictSummary = binding.conflictSummary;
    return binding;
}

void upsertBinding(QList<SkillBinding>& bindings, const SkillBinding& binding) {
    auto stored = std::find_if(bindings.begin(), bindings.end(),
                               [&](const SkillBinding& each) { return each.id() == binding.id(); });
    if (stored == bindings.end())
        stored = std::find_if(bindings.begin(), bindings.end(),
                              [&](const SkillBinding& each) { return sharesKey(each, binding); });
    if (stored == bindings.end())
        bindings.append(binding);
    else
        *stored = binding;
}

QList<SkillBinding> bindingsAfterSync(const QList<SkillBinding>& before,
                                      const QList<SkillBinding>& reconciled,
                                      const QList<SkillBinding>& current) {
    return mergedIntoCurrent(before, reconciled, current);
}

QList<RepositoryInstallBinding>
repositoryBindingsAfterRefresh(const QList<RepositoryInstallBinding>& before,
                               const QList<RepositoryInstallBinding>& refreshed,
                               const QList<RepositoryInstallBinding>& current) {
    return mergedIntoCurrent(before, refreshed, current);
}
