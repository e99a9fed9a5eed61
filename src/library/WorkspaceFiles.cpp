/*
 * Reads and writes the workspace record files through two shared templates, one for reading and
 * one for writing. Each public reader finds its file with an existing…FileURL helper and passes a
 * describe lambda that names the file and its owner for the user. The reader turns the path into
 * bytes with readRegularFile, then into a record with decodeJsonObject and Record::fromJson. Each
 * writer takes its path from a …FileURL helper, encodes the record with toJson and replaces the
 * file with writeFileAtomically.
 */
#include "library/WorkspaceFiles.h"

#include "library/FileHelpers.h"
#include "library/JsonSupport.h"
#include "library/StorageLocations.h"

namespace {

// `describe` names the file for the user, given its path: the decoder's text alone does not say
// which file of which workspace failed.
template <typename Record, typename Describe>
std::optional<Record> readRecord(const std::optional<QString>& file, Describe describe) {
    // No path means the lookup found the file under neither name; that is an absent record, not an
    // error.
    if (!file)
        return std::nullopt;
    // Nothing at the path also gives none. Only JsonDecodeError is caught below, so any other
    // exception, such as a failed read, passes through without the file's description.
    const std::optional<QByteArray> bytes = readRegularFile(*file);
    if (!bytes)
        return std::nullopt;
    try {
        return Record::fromJson(decodeJsonObject(*bytes));
    } catch (const JsonDecodeError& error) {
        // For workspace "/w" this reads: Vesk could not read the file ".vesk-workspace.json" of
        // the workspace in "/w": followed by the decoder's own text.
        throw JsonDecodeError(
            QStringLiteral("Vesk could not read %1: %2").arg(describe(*file), error.message()));
    }
}

// The file by its name, and what it belongs to.
QString fileOf(const QString& file, const QString& owner) {
    // Only the last path component names the file, because the owner phrase already names the
    // folder.
    return QStringLiteral("the file \"%1\" of %2").arg(lastPathComponent(file), owner);
}

template <typename Record> void writeRecord(const Record& record, const QString& file) {
    // The whole record is encoded again on each write; nothing is merged with what the file held.
    writeFileAtomically(file, encodeJsonDocument(record.toJson()));
}

} // namespace

std::optional<WorkspaceManifest> readWorkspaceManifest(const QString& workspaceFolder) {
    return readRecord<WorkspaceManifest>(
        existingWorkspaceManifestFileURL(workspaceFolder), [&](const QString& file) {
            return fileOf(file, QStringLiteral("the workspace in \"%1\"").arg(workspaceFolder));
        });
}

void writeWorkspaceManifest(const WorkspaceManifest& manifest, const QString& workspaceFolder) {
    // Reads use existingWorkspaceManifestFileURL, which may find nothing; writes use
    // workspaceManifestFileURL, which gives a path to write to.
    writeRecord(manifest, workspaceManifestFileURL(workspaceFolder));
}

std::optional<WorkspaceSkillMetadata> readSkillMetadata(const QString& packageFolder) {
    // For "/w/skills/pdf" the message names the shared skill "pdf" in the workspace in "/w", the
    // grandparent of the package folder.
    return readRecord<WorkspaceSkillMetadata>(
        existingSkillMetadataFileURL(packageFolder), [&](const QString& file) {
            // A package lies in the "skills" folder of its workspace.
            return fileOf(file, QStringLiteral("the shared skill \"%1\" in the workspace in \"%2\"")
                                    .arg(lastPathComponent(packageFolder),
                                         parentFolder(parentFolder(packageFolder))));
        });
}

void writeSkillMetadata(const WorkspaceSkillMetadata& metadata, const QString& packageFolder) {
    writeRecord(metadata, skillMetadataFileURL(packageFolder));
}

std::optional<InstallMarker> readInstallMarker(const QString& installedFolder) {
    return readRecord<InstallMarker>(
        existingInstallMarkerFileURL(installedFolder), [&](const QString& file) {
            return fileOf(file,
                          QStringLiteral("the installed skill in \"%1\"").arg(installedFolder));
        });
}

void writeInstallMarker(const InstallMarker& marker, const QString& installedFolder) {
    writeRecord(marker, installMarkerFileURL(installedFolder));
}

std::optional<HostedWorkspaceDirectoryManifest>
readHostedDirectoryManifest(const QString& hubFolder) {
    return readRecord<HostedWorkspaceDirectoryManifest>(
        existingHostedDirectoryManifestFileURL(hubFolder), [&](const QString& file) {
            return fileOf(file, QStringLiteral("the hosted hub in \"%1\"").arg(hubFolder));
        });
}

void writeHostedDirectoryManifest(const HostedWorkspaceDirectoryManifest& manifest,
                                  const QString& hubFolder) {
    writeRecord(manifest, hostedDirectoryManifestFileURL(hubFolder));
}

std::optional<WorkspaceMemberProfile> readMemberProfile(const QString& file) {
    // The profile has no owner folder, so the message gives its full path. A plain path converts
    // to an engaged optional, so this reader always goes on to readRegularFile.
    return readRecord<WorkspaceMemberProfile>(file, [](const QString& path) {
        return QStringLiteral("your workspace member profile \"%1\"").arg(path);
    });
}

void writeMemberProfile(const WorkspaceMemberProfile& profile, const QString& file) {
    // Written at exactly the path given; no helper chooses the name here.
    writeRecord(profile, file);
}
