#include "library/WorkspaceFiles.h"

#include "library/FileHelpers.h"
#include "library/JsonSupport.h"
#include "library/StorageLocations.h"

namespace {

template <typename Record> std::optional<Record> readRecord(const std::optional<QString>& file) {
    if (!file)
        return std::nullopt;
    const std::optional<QByteArray> bytes = readRegularFile(*file);
    if (!bytes)
        return std::nullopt;
    return Record::fromJson(decodeJsonObject(*bytes));
}

template <typename Record> void writeRecord(const Record& record, const QString& file) {
    writeFileAtomically(file, encodeJsonDocument(record.toJson()));
}

} // namespace

std::optional<WorkspaceManifest> readWorkspaceManifest(const QString& workspaceFolder) {
    return readRecord<WorkspaceManifest>(existingWorkspaceManifestFileURL(workspaceFolder));
}

void writeWorkspaceManifest(const WorkspaceManifest& manifest, const QString& workspaceFolder) {
    writeRecord(manifest, workspaceManifestFileURL(workspaceFolder));
}

std::optional<WorkspaceSkillMetadata> readSkillMetadata(const QString& packageFolder) {
    return readRecord<WorkspaceSkillMetadata>(existingSkillMetadataFileURL(packageFolder));
}

void writeSkillMetadata(const WorkspaceSkillMetadata& metadata, const QString& packageFolder) {
    writeRecord(metadata, skillMetadataFileURL(packageFolder));
}

std::optional<InstallMarker> readInstallMarker(const QString& installedFolder) {
    return readRecord<InstallMarker>(existingInstallMarkerFileURL(installedFolder));
}

void writeInstallMarker(const InstallMarker& marker, const QString& installedFolder) {
    writeRecord(marker, installMarkerFileURL(installedFolder));
}

std::optional<HostedWorkspaceDirectoryManifest>
readHostedDirectoryManifest(const QString& hubFolder) {
    return readRecord<HostedWorkspaceDirectoryManifest>(
        existingHostedDirectoryManifestFileURL(hubFolder));
}

void writeHostedDirectoryManifest(const HostedWorkspaceDirectoryManifest& manifest,
                                  const QString& hubFolder) {
    writeRecord(manifest, hostedDirectoryManifestFileURL(hubFolder));
}

std::optional<WorkspaceMemberProfile> readMemberProfile(const QString& file) {
    return readRecord<WorkspaceMemberProfile>(file);
}

void writeMemberProfile(const WorkspaceMemberProfile& profile, const QString& file) {
    writeRecord(profile, file);
}
