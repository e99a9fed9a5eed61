/*
 * Applies the user's actions to a pending workspace review and finds where an accepted shared
 * update may be installed. Each action takes the binding by value and returns the changed copy, or
 * none when there is nothing to change, so the caller stores a result only when one comes back.
 */
#include "workspace/WorkspaceReview.h"

#include "library/FileHelpers.h"

#include <algorithm>

// An already read review gives none, so viewing it again does not move lastViewedAt.
std::optional<SkillBinding> reviewMarkedViewed(SkillBinding binding, const QDateTime& now) {
    if (!binding.pendingWorkspaceReview || !binding.pendingWorkspaceReview->isUnread)
        return std::nullopt;
    binding.pendingWorkspaceReview->isUnread = false;
    binding.pendingWorkspaceReview->lastViewedAt = now;
    return binding;
}

std::optional<SkillBinding> reviewDeferred(SkillBinding binding, const QDateTime& now) {
    if (!binding.pendingWorkspaceReview)
        return std::nullopt;
    WorkspacePendingReview& review = *binding.pendingWorkspaceReview;
    review.isUnread = false;
    // An earlier view time is kept, so deferring does not hide when the user first looked.
    if (!review.lastViewedAt)
        review.lastViewedAt = now;
    review.deferredAt = now;
    return binding;
}

std::optional<SkillRoot> sharedUpdateInstallRoot(const SkillBinding& binding,
                                                 const std::optional<QUuid>& localRootID,
                                                 const QList<SkillRoot>& roots) {
    // The local copy's root is tried only when the binding names no preferred root.
    const std::optional<QUuid> rootID =
        binding.preferredRootID ? binding.preferredRootID : localRootID;
    if (!rootID)
        return std::nullopt;
    const auto root = std::find_if(roots.cbegin(), roots.cend(),
                                   [&](const SkillRoot& each) { return each.id == *rootID; });
    // Example: a preferred root that is read-only gives none, even when the local copy's own root
    // would qualify, because that root is never tried as a second choice.
    if (root == roots.cend() || !root->isWritable || root->kind == SkillRootKind::veskManaged ||
        root->kind == SkillRootKind::claudeCommands || !itemExists(root->path))
        return std::nullopt;
    return *root;
}

bool canApplySharedUpdate(const SkillBinding& binding, const std::optional<QUuid>& localRootID,
                          const QList<SkillRoot>& roots) {
    return binding.installedFromWorkspace && binding.pendingWorkspaceReview &&
           sharedUpdateInstallRoot(binding, localRootID, roots);
}
