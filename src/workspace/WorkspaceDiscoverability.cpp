#include "workspace/WorkspaceDiscoverability.h"

#include "library/FileHelpers.h"
#include "library/JsonSupport.h"
#include "library/StorageLocations.h"
#include "library/StoredStateFile.h"
#include "library/VeskError.h"

#include <QJsonObject>

#include <system_error>

bool isOwnedByMember(const WorkspaceSkill& skill, const std::optional<QString>& memberID) {
    if (!memberID)
        return false;
    return !skill.metadata.ownerMemberID || *skill.metadata.ownerMemberID == *memberID;
}

void setPackageDiscoverability(const WorkspaceSkill& skill, bool isDiscoverable,
                               const QDateTime& now, const QString& memberID,
                               const std::optional<QString>& memberDisplayName) {
    const std::optional<QString> file = existingSkillMetadataFileURL(skill.packagePath);
    const std::optional<QByteArray> bytes = file ? readStoredFile(*file) : std::nullopt;
    if (!bytes)
        throw FileSystemError(skillMetadataFileURL(skill.packagePath),
                              std::make_error_code(std::errc::no_such_file_or_directory));
    // Edited as read, so fields this build does not know survive the rewrite.
    QJsonObject metadata = decodeJsonObject(*bytes);
    metadata.insert(QStringLiteral("isDiscoverableToMembers"), isDiscoverable);
    metadata.insert(QStringLiteral("updatedAt"), dateToJson(now));
    metadata.insert(QStringLiteral("lastUpdatedByMemberID"), memberID);
    if (memberDisplayName)
        metadata.insert(QStringLiteral("lastUpdatedByDisplayName"), *memberDisplayName);
    else
        metadata.remove(QStringLiteral("lastUpdatedByDisplayName"));
    writeFileAtomically(*file, encodeJsonDocument(metadata));
}
