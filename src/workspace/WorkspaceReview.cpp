#include "workspace/WorkspaceReview.h"

#include "library/FileHelpers.h"
#include "library/StorageLocations.h"
#include "library/StoredStateFile.h"
#include "library/VeskError.h"

#include <QFileInfo>

#include <algorithm>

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
    if (!review.lastViewedAt)
        review.lastViewedAt = now;
    review.deferredAt = now;
    return binding;
}

bool canApplySharedUpdate(const SkillBinding& binding, const std::optional<QUuid>& localRootID,
                          const QList<SkillRoot>& roots) {
    if (!binding.installedFromWorkspace || !binding.pendingWorkspaceReview)
        return false;
    const std::optional<QUuid> rootID =
        binding.preferredRootID ? binding.preferredRootID : localRootID;
    if (!rootID)
        return false;
    const auto root = std::find_if(roots.cbegin(), roots.cend(),
                                   [&](const SkillRoot& each) { return each.id == *rootID; });
    return root != roots.cend() && root->isWritable && root->kind != SkillRootKind::veskManaged &&
           root->kind != SkillRootKind::claudeCommands && itemExists(root->path);
}

SkillBinding applySharedRevision(const WorkspaceSkill& package, const LocalSkill& copy,
                                 SkillBinding binding, const QDateTime& now) {
    if (!QFileInfo(package.packagePath).isDir())
        throw FileSystemError(package.packagePath,
                              std::make_error_code(std::errc::no_such_file_or_directory));
    // The copy is replaced whole; its install marker, which says where the copy came from, is
    // put back so a later install still recognises it.
    QList<std::pair<QString, QByteArray>> markers;
    for (const QString& name : installMarkerFileNames()) {
        const QString marker = childPath(copy.containerPath, name);
        if (const std::optional<QByteArray> bytes = readStoredFile(marker))
            markers.append({marker, *bytes});
    }
    copyDirectoryTree(package.packagePath, copy.containerPath,
                      skillMetadataFileNames() + installMarkerFileNames(),
                      CopiedLinks::insideSource);
    for (const auto& [marker, bytes] : std::as_const(markers))
        writeFileAtomically(marker, bytes);
    binding.lastSyncedHash = package.metadata.contentHash;
    binding.lastSyncedRevision = package.metadata.revision;
    binding.conflictSummary.reset();
    binding.dismissedConflictSummary.reset();
    binding.pendingWorkspaceReview.reset();
    binding.lastSyncAt = now;
    return binding;
}
