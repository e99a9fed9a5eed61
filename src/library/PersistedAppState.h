#pragma once

#include "library/GitRepositoryModels.h"
#include "library/HostedCollaborationModels.h"
#include "library/RepositoryInstallBinding.h"
#include "library/SkillModels.h"
#include "library/WorkspaceModels.h"

#include <QDateTime>
#include <QJsonObject>
#include <QList>
#include <QMap>
#include <QString>
#include <QStringList>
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

    QJsonObject toJson() const;
    static WorkspacePendingReview fromJson(const QJsonObject& object); // throws JsonDecodeError
};

// Links a workspace skill to a local copy.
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

    QJsonObject toJson() const;
    static SkillBinding fromJson(const QJsonObject& object); // throws JsonDecodeError
};

// Everything state.json remembers between runs. Every key may be missing (or null) on
// reading and then takes the value a default-made record has.
struct PersistedAppState {
    QList<SkillRoot> roots;
    std::optional<WorkspaceConfig> workspace;
    QList<SkillBinding> bindings;
    QList<RepositoryInstallBinding> repositoryBindings;
    bool isSyncPaused = false;
    std::optional<QString> lastSelectedEntryID;
    // Keyed by an experiment flag's raw value; keys of unknown flags are kept.
    QMap<QString, bool> experimentOverrides;
    QList<GitRepositorySource> gitSources;
    HostedCollaborationPlan hostedCollaborationPlan;
    HostedCollaborationRuntimeState hostedCollaborationRuntime;
    bool completedFirstLaunchOnboarding = false;
    bool completedSkillDirectoryMigration = false;
    // Folders the user removed from Vesk that managed skills were linked into: their links to
    // a skill still follow it when it is renamed or deleted. Written only when not empty.
    QStringList removedLinkFolders;

    static const PersistedAppState& empty();

    bool operator==(const PersistedAppState&) const = default;

    QJsonObject toJson() const;
    static PersistedAppState fromJson(const QJsonObject& object); // throws JsonDecodeError
};

size_t qHash(const WorkspacePendingReview& review, size_t seed = 0);
size_t qHash(const SkillBinding& binding, size_t seed = 0);
