/*
 * Converts workspace skill metadata and install markers to and from JSON objects. Each toJson
 * writes a field under the key of the same name, turning the tool enums into their strings and the
 * dates into their JSON form. Each fromJson reads those same keys back through a JsonReader
 * labelled with the type's name. The two directions must change together when a field is added or
 * renamed, or saved records stop reading back.
 */
#include "library/WorkspaceSkill.h"

#include "library/JsonSupport.h"
#include "library/RecordSupport.h"

QJsonObject WorkspaceSkillMetadata::toJson() const {
    QJsonObject object{
        {QStringLiteral("workspaceSkillID"), workspaceSkillID},
        {QStringLiteral("name"), name},
        {QStringLiteral("slug"), slug},
        {QStringLiteral("summary"), summary},
        {QStringLiteral("sourceTool"), ::toString(sourceTool)},
        {QStringLiteral("compatibleTools"), enumListToJson(compatibleTools)},
        {QStringLiteral("revision"), revision},
        {QStringLiteral("contentHash"), contentHash},
        {QStringLiteral("createdAt"), dateToJson(createdAt)},
        {QStringLiteral("updatedAt"), dateToJson(updatedAt)},
        {QStringLiteral("isDiscoverableToMembers"), isDiscoverableToMembers},
    };
    // The owner and last-updater fields go through insertOptional here and are read back with
    // optionalString in fromJson. They are the only fields of the metadata that may be left unset.
    insertOptional(object, QStringLiteral("ownerMemberID"), ownerMemberID);
    insertOptional(object, QStringLiteral("ownerDisplayName"), ownerDisplayName);
    insertOptional(object, QStringLiteral("lastUpdatedByMemberID"), lastUpdatedByMemberID);
    insertOptional(object, QStringLiteral("lastUpdatedByDisplayName"), lastUpdatedByDisplayName);
    return object;
}

WorkspaceSkillMetadata WorkspaceSkillMetadata::fromJson(const QJsonObject& object) {
    const JsonReader reader(object, QStringLiteral("WorkspaceSkillMetadata"));
    WorkspaceSkillMetadata metadata;
    metadata.workspaceSkillID = reader.string(QStringLiteral("workspaceSkillID"));
    metadata.name = reader.string(QStringLiteral("name"));
    metadata.slug = reader.string(QStringLiteral("slug"));
    metadata.summary = reader.string(QStringLiteral("summary"));
    metadata.sourceTool = readEnum<ToolKind>(reader, QStringLiteral("sourceTool"));
    metadata.compatibleTools = readEnumList<ToolKind>(reader, QStringLiteral("compatibleTools"));
    metadata.revision = reader.integer(QStringLiteral("revision"));
    metadata.contentHash = reader.string(QStringLiteral("contentHash"));
    metadata.createdAt = reader.date(QStringLiteral("createdAt"));
    metadata.updatedAt = reader.date(QStringLiteral("updatedAt"));
    metadata.ownerMemberID = reader.optionalString(QStringLiteral("ownerMemberID"));
    metadata.ownerDisplayName = reader.optionalString(QStringLiteral("ownerDisplayName"));
    metadata.lastUpdatedByMemberID = reader.optionalString(QStringLiteral("lastUpdatedByMemberID"));
    metadata.lastUpdatedByDisplayName =
        reader.optionalString(QStringLiteral("lastUpdatedByDisplayName"));
    // A record that lacks this key reads as discoverable: value_or falls back to the member's
    // default, which is true.
    metadata.isDiscoverableToMembers =
        reader.optionalBoolean(QStringLiteral("isDiscoverableToMembers"))
            .value_or(metadata.isDiscoverableToMembers);
    return metadata;
}

// The marker has no optional field, so every object built here holds the same six keys that
// fromJson requires.
QJsonObject InstallMarker::toJson() const {
    return QJsonObject{
        {QStringLiteral("workspaceSkillID"), workspaceSkillID},
        {QStringLiteral("revision"), revision},
        {QStringLiteral("installedBy"), installedBy},
        {QStringLiteral("tool"), ::toString(tool)},
        {QStringLiteral("contentHash"), contentHash},
        {QStringLiteral("installedAt"), dateToJson(installedAt)},
    };
}

// Every key is read with the required accessors. A marker missing any of them fails to decode
// rather than taking a default, unlike the discoverable flag of the metadata.
InstallMarker InstallMarker::fromJson(const QJsonObject& object) {
    const JsonReader reader(object, QStringLiteral("InstallMarker"));
    InstallMarker marker;
    marker.workspaceSkillID = reader.string(QStringLiteral("workspaceSkillID"));
    marker.revision = reader.integer(QStringLiteral("revision"));
    marker.installedBy = reader.string(QStringLiteral("installedBy"));
    marker.tool = readEnum<ToolKind>(reader, QStringLiteral("tool"));
    marker.contentHash = reader.string(QStringLiteral("contentHash"));
    marker.installedAt = reader.date(QStringLiteral("installedAt"));
    return marker;
}
