#pragma once

#include "library/EnumTraits.h"

#include <QDateTime>
#include <QJsonObject>
#include <QList>
#include <QString>
#include <QUuid>

#include <optional>

// How the chosen workspace is reached.
enum class WorkspaceTransportKind { sharedFolder, hostedHub };

template <> struct EnumTraits<WorkspaceTransportKind> {
    static constexpr EnumName<WorkspaceTransportKind> names[] = {
        {WorkspaceTransportKind::sharedFolder, u"sharedFolder"},
        {WorkspaceTransportKind::hostedHub, u"hostedHub"},
    };
};

// The chosen workspace; stored in state.json under "workspace".
struct WorkspaceConfig {
    QUuid id;
    QString name;
    QString path;
    QDateTime createdAt;
    WorkspaceTransportKind transport = WorkspaceTransportKind::sharedFolder;
    std::optional<QString> hostedHubPath;
    std::optional<QString> hostedWorkspaceSlug;

    bool operator==(const WorkspaceConfig&) const = default;

    QJsonObject toJson() const;
    static WorkspaceConfig fromJson(const QJsonObject& object); // throws JsonDecodeError
};

// What a workspace activity records; the activity's message holds the text the views show.
enum class WorkspaceActivityKind {
    joinedWorkspace,
    publishedSkill,
    updatedSkill,
    installedSkill,
    exportedInvite,
    changedDiscoverability
};

template <> struct EnumTraits<WorkspaceActivityKind> {
    static constexpr EnumName<WorkspaceActivityKind> names[] = {
        {WorkspaceActivityKind::joinedWorkspace, u"joinedWorkspace"},
        {WorkspaceActivityKind::publishedSkill, u"publishedSkill"},
        {WorkspaceActivityKind::updatedSkill, u"updatedSkill"},
        {WorkspaceActivityKind::installedSkill, u"installedSkill"},
        {WorkspaceActivityKind::exportedInvite, u"exportedInvite"},
        {WorkspaceActivityKind::changedDiscoverability, u"changedDiscoverability"},
    };
};

// A workspace member as the manifest lists them; also the local member's own profile file.
struct WorkspaceMemberProfile {
    QString memberID;
    QString displayName;
    std::optional<QString> contactHint;
    QDateTime joinedAt;
    QDateTime lastSeenAt;
    QString profileColor;

    const QString& id() const { return memberID; }

    bool operator==(const WorkspaceMemberProfile&) const = default;

    QJsonObject toJson() const;
    static WorkspaceMemberProfile fromJson(const QJsonObject& object); // throws JsonDecodeError
};

// One entry of the workspace's activity list.
struct WorkspaceActivitySummary {
    QString id;
    WorkspaceActivityKind kind = WorkspaceActivityKind::joinedWorkspace;
    std::optional<QString> memberID;
    std::optional<QString> memberDisplayName;
    QString message;
    QDateTime createdAt;

    bool operator==(const WorkspaceActivitySummary&) const = default;

    QJsonObject toJson() const;
    static WorkspaceActivitySummary fromJson(const QJsonObject& object); // throws JsonDecodeError
};

// The content of a workspace folder's ".vesk-workspace.json": who has connected and what
// happened, newest first.
struct WorkspaceManifest {
    // Written by every change of the manifest; a lower version is raised to it, a higher one is
    // kept.
    static constexpr qint64 kCurrentSchemaVersion = 3;
    static constexpr qsizetype kKeptActivities = 25;

    QUuid id;
    QString name;
    QDateTime createdAt;
    qint64 schemaVersion = 1;
    QList<WorkspaceMemberProfile> members;
    QList<WorkspaceActivitySummary> activities;

    // Adds the member, joined and seen now, or refreshes the name, contact hint, colour and
    // last-seen time of the entry with the same memberID. True when the member was added.
    bool upsertMember(const WorkspaceMemberProfile& profile, const QDateTime& now);

    // Puts the activity first and drops the oldest beyond kKeptActivities.
    void addActivity(const WorkspaceActivitySummary& activity);

    QJsonObject toJson() const;
    static WorkspaceManifest fromJson(const QJsonObject& object); // throws JsonDecodeError

private:
    void raiseSchemaVersion();
};

// An invitation to a workspace. No file holds one; the model keeps a pending one.
struct WorkspaceInvite {
    QString inviteID;
    QUuid workspaceID;
    QString workspaceName;
    std::optional<QString> workspacePathHint;
    QString createdByMemberID;
    QString createdByDisplayName;
    QDateTime createdAt;
    std::optional<QString> note;

    const QString& id() const { return inviteID; }

    bool operator==(const WorkspaceInvite&) const = default;

    QJsonObject toJson() const;
    static WorkspaceInvite fromJson(const QJsonObject& object); // throws JsonDecodeError
};
