#pragma once

#include <QDateTime>
#include <QString>
#include <QUuid>

#include <optional>

// A remote workspace revision waiting for the user's review.
struct WorkspacePendingReview {
    qint64 remoteRevision = 0;
    QString remoteContentHash;
    QDateTime detectedAt;
    bool isUnread = true;
    std::optional<QDateTime> lastViewedAt;
    std::optional<QDateTime> deferredAt;

    bool operator==(const WorkspacePendingReview&) const = default;
};

// Links a skill of the workspace to a local copy.
struct SkillBinding {
    QString workspaceSkillID;
    QString localPath;
    bool installedFromWorkspace = false;
    bool syncEnabled = true;
    bool autoApplyRemoteUpdates = false;
    std::optional<QUuid> preferredRootID;
    std::optional<QString> lastSyncedHash;
    std::optional<qint64> lastSyncedRevision;
    std::optional<QString> conflictSummary;
    std::optional<QString> dismissedConflictSummary;
    std::optional<WorkspacePendingReview> pendingWorkspaceReview;
    std::optional<QDateTime> lastSyncAt;

    QString id() const { return workspaceSkillID + u'|' + localPath; }

    bool operator==(const SkillBinding&) const = default;
};
