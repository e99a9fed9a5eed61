/*
 * Converts the workspace records to and from JSON objects and keeps the manifest's member and
 * activity lists. Each toJson writes the required keys and hands the optional fields to
 * insertOptional. Each fromJson reads through a JsonReader labelled with the record's type name:
 * required fields through its typed getters, optional ones through optionalString.
 * WorkspaceManifest's upsertMember and addActivity change the lists, and both raise schemaVersion
 * to kCurrentSchemaVersion. Decoding leaves schemaVersion as the file stored it, so only those
 * changes move it forward.
 */
#include "library/WorkspaceModels.h"

#include "library/JsonSupport.h"
#include "library/RecordSupport.h"

#include <QJsonArray>

#include <algorithm>

QJsonObject WorkspaceConfig::toJson() const {
    // The transport goes out as its EnumTraits name, for example "hostedHub".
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
    // A config without a "transport" key keeps the sharedFolder default set in the struct.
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

// Unlike the manifest, a profile needs every required key; there are no has() guards here.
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
    // The kind has no has() guard, unlike WorkspaceConfig's transport, so every activity must
    // carry one.
    activity.kind = readEnum<WorkspaceActivityKind>(reader, QStringLiteral("kind"));
    activity.memberID = reader.optionalString(QStringLiteral("memberID"));
    activity.memberDisplayName = reader.optionalString(QStringLiteral("memberDisplayName"));
    activity.message = reader.string(QStringLiteral("message"));
    activity.createdAt = reader.date(QStringLiteral("createdAt"));
    return activity;
}

// The version is raised before the search, so refreshing an existing member also counts as a
// change of the manifest.
bool WorkspaceManifest::upsertMember(const WorkspaceMemberProfile& profile, const QDateTime& now) {
    raiseSchemaVersion();
    for (WorkspaceMemberProfile& member : members) {
        // Members match on memberID alone. If two entries share an ID, only the first is
        // refreshed.
        if (member.memberID != profile.memberID)
            continue;
        // joinedAt stays as stored, and the profile's own joinedAt and lastSeenAt are ignored;
        // last-seen comes from now.
        member.displayName = profile.displayName;
        member.contactHint = profile.contactHint;
        member.profileColor = profile.profileColor;
        member.lastSeenAt = now;
        return false;
    }
    // A new member's join and last-seen times both come from now, replacing whatever the profile
    // carried, and the entry goes at the end of the list.
    WorkspaceMemberProfile joined = profile;
    joined.joinedAt = now;
    joined.lastSeenAt = now;
    members.append(joined);
    return true;
}

void WorkspaceManifest::addActivity(const WorkspaceActivitySummary& activity) {
    // Prepending keeps the newest first. With 25 entries kept, adding one more makes 26, and the
    // resize below drops the one at index 25, the oldest.
    activities.prepend(activity);
    if (activities.size() > kKeptActivities)
        activities.resize(kKeptActivities);
    // The version is raised after trimming; trimming itself does not depend on the version.
    raiseSchemaVersion();
}

void WorkspaceManifest::raiseSchemaVersion() {
    // With max, a manifest at version 1 becomes 3, while one at 4, written by something newer,
    // stays at 4.
    schemaVersion = std::max(schemaVersion, kCurrentSchemaVersion);
}

// Writes schemaVersion as it is held. A manifest read at version 1 and saved without an upsert or
// an activity stays at 1.
QJsonObject WorkspaceManifest::toJson() const {
    QJsonArray memberArray;
    for (const WorkspaceMemberProfile& member : members)
        memberArray.append(member.toJson());
    QJsonArray activityArray;
    for (const WorkspaceActivitySummary& activity : activities)
        activityArray.append(activity.toJson());
    return QJsonObject{
        {QStringLiteral("id"), uuidToJson(id)},
        {QStringLiteral("name"), name},
        {QStringLiteral("createdAt"), dateToJson(createdAt)},
        {QStringLiteral("schemaVersion"), schemaVersion},
        {QStringLiteral("members"), memberArray},
        {QStringLiteral("activities"), activityArray},
    };
}

WorkspaceManifest WorkspaceManifest::fromJson(const QJsonObject& object) {
    const JsonReader reader(object, QStringLiteral("WorkspaceManifest"));
    WorkspaceManifest manifest;
    manifest.id = reader.uuid(QStringLiteral("id"));
    manifest.name = reader.string(QStringLiteral("name"));
    manifest.createdAt = reader.date(QStringLiteral("createdAt"));
    // A manifest without "schemaVersion" keeps the struct's default of 1.
    manifest.schemaVersion =
        reader.optionalInteger(QStringLiteral("schemaVersion")).value_or(manifest.schemaVersion);
    // An absent list leaves it empty. A present one decodes each element with that record's
    // fromJson.
    if (reader.has(QStringLiteral("members")))
        manifest.members =
            reader.list(QStringLiteral("members"), &WorkspaceMemberProfile::fromJson);
    if (reader.has(QStringLiteral("activities")))
        manifest.activities =
            reader.list(QStringLiteral("activities"), &WorkspaceActivitySummary::fromJson);
    return manifest;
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
    // workspaceID uses the same uuidToJson form as the id of WorkspaceManifest and
    // WorkspaceConfig.
    invite.workspaceID = reader.uuid(QStringLiteral("workspaceID"));
    invite.workspaceName = reader.string(QStringLiteral("workspaceName"));
    invite.workspacePathHint = reader.optionalString(QStringLiteral("workspacePathHint"));
    invite.createdByMemberID = reader.string(QStringLiteral("createdByMemberID"));
    invite.createdByDisplayName = reader.string(QStringLiteral("createdByDisplayName"));
    invite.createdAt = reader.date(QStringLiteral("createdAt"));
    invite.note = reader.optionalString(QStringLiteral("note"));
    return invite;
}
