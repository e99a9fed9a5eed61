#include "library/WorkspaceModels.h"

#include "library/JsonSupport.h"
#include "library/RecordSupport.h"

namespace {} // namespace

QJsonObject WorkspaceConfig::toJson() const {
    QJsonObject object{
        {QStringLiteral("id"), uuidToJson(id)},
        {QStringLiteral("name"), name},
        {QStringLiteral("path"), path},
        {QStringLiteral("createdAt"), dateToJson(createdAt)},
        {QStringLiteral("transport"), ::toString(transport)},
    };
    insertOptional(object, QStringLiteral("hostedHubPath"), hostedHubPath);
    insertOptional(object, QStringLiteral("hostedWorkspaceSlug"), hostedWorkspaceSlug);
    return object;
}

WorkspaceConfig WorkspaceConfig::fromJson(const QJsonObject& object) {
    const JsonReader reader(object, QStringLiteral("WorkspaceConfig"));
    WorkspaceConfig config;
    config.id = reader.uuid(QStringLiteral("id"));
    config.name = reader.string(QStringLiteral("name"));
    config.path = reader.string(QStringLiteral("path"));
    config.createdAt = reader.date(QStringLiteral("createdAt"));
    if (reader.has(QStringLiteral("transport")))
        config.transport = readEnum<WorkspaceTransportKind>(reader, QStringLiteral("transport"));
    config.hostedHubPath = reader.optionalString(QStringLiteral("hostedHubPath"));
    config.hostedWorkspaceSlug = reader.optionalString(QStringLiteral("hostedWorkspaceSlug"));
    return config;
}

QJsonObject WorkspaceMemberProfile::toJson() const {
    QJsonObject object{
        {QStringLiteral("memberID"), memberID},
        {QStringLiteral("displayName"), displayName},
        {QStringLiteral("joinedAt"), dateToJson(joinedAt)},
        {QStringLiteral("lastSeenAt"), dateToJson(lastSeenAt)},
        {QStringLiteral("profileColor"), profileColor},
    };
    insertOptional(object, QStringLiteral("contactHint"), contactHint);
    return object;
}

WorkspaceMemberProfile WorkspaceMemberProfile::fromJson(const QJsonObject& object) {
    const JsonReader reader(object, QStringLiteral("WorkspaceMemberProfile"));
    WorkspaceMemberProfile profile;
    profile.memberID = reader.string(QStringLiteral("memberID"));
    profile.displayName = reader.string(QStringLiteral("displayName"));
    profile.contactHint = reader.optionalString(QStringLiteral("contactHint"));
    profile.joinedAt = reader.date(QStringLiteral("joinedAt"));
    profile.lastSeenAt = reader.date(QStringLiteral("lastSeenAt"));
    profile.profileColor = reader.string(QStringLiteral("profileColor"));
    return profile;
}

QJsonObject WorkspaceActivitySummary::toJson() const {
    QJsonObject object{
        {QStringLiteral("id"), id},
        {QStringLiteral("kind"), ::toString(kind)},
        {QStringLiteral("message"), message},
        {QStringLiteral("createdAt"), dateToJson(createdAt)},
    };
    insertOptional(object, QStringLiteral("memberID"), memberID);
    insertOptional(object, QStringLiteral("memberDisplayName"), memberDisplayName);
    return object;
}

WorkspaceActivitySummary WorkspaceActivitySummary::fromJson(const QJsonObject& object) {
    const JsonReader reader(object, QStringLiteral("WorkspaceActivitySummary"));
    WorkspaceActivitySummary activity;
    activity.id = reader.string(QStringLiteral("id"));
    activity.kind = readEnum<WorkspaceActivityKind>(reader, QStringLiteral("kind"));
    activity.memberID = reader.optionalString(QStringLiteral("memberID"));
    activity.memberDisplayName = reader.optionalString(QStringLiteral("memberDisplayName"));
    activity.message = reader.string(QStringLiteral("message"));
    activity.createdAt = reader.date(QStringLiteral("createdAt"));
    return activity;
}

QJsonObject WorkspaceInvite::toJson() const {
    QJsonObject object{
        {QStringLiteral("inviteID"), inviteID},
        {QStringLiteral("workspaceID"), uuidToJson(workspaceID)},
        {QStringLiteral("workspaceName"), workspaceName},
        {QStringLiteral("createdByMemberID"), createdByMemberID},
        {QStringLiteral("createdByDisplayName"), createdByDisplayName},
        {QStringLiteral("createdAt"), dateToJson(createdAt)},
    };
    insertOptional(object, QStringLiteral("workspacePathHint"), workspacePathHint);
    insertOptional(object, QStringLiteral("note"), note);
    return object;
}

WorkspaceInvite WorkspaceInvite::fromJson(const QJsonObject& object) {
    const JsonReader reader(object, QStringLiteral("WorkspaceInvite"));
    WorkspaceInvite invite;
    invite.inviteID = reader.string(QStringLiteral("inviteID"));
    invite.workspaceID = reader.uuid(QStringLiteral("workspaceID"));
    invite.workspaceName = reader.string(QStringLiteral("workspaceName"));
    invite.workspacePathHint = reader.optionalString(QStringLiteral("workspacePathHint"));
    invite.createdByMemberID = reader.string(QStringLiteral("createdByMemberID"));
    invite.createdByDisplayName = reader.string(QStringLiteral("createdByDisplayName"));
    invite.createdAt = reader.date(QStringLiteral("createdAt"));
    invite.note = reader.optionalString(QStringLiteral("note"));
    return invite;
}
