#pragma once

#include <QSet>
#include <QString>

#include <optional>

// Where Vesk keeps its files, and the names an earlier release of the product used for them.

struct StorageDirectories {
    QString current; // the application folder, ".../Vesk"
    QString legacy;  // the former product's folder, ".../Trellik"
};

// The user's data folder ($XDG_DATA_HOME, by default ~/.local/share).
QString applicationSupportDirectory();

// Makes sure the application folder exists inside `base` (by default the user's data folder,
// created when missing): the legacy folder is renamed to it when it is the only one, or merged
// into it when both exist. Throws FileSystemError.
StorageDirectories storageDirectories(const std::optional<QString>& base = std::nullopt);

// Moves every entry of `source` that `destination` lacks into it; folders on both sides are
// merged the same way. A git checkout is never merged entry by entry: it moves whole or stays.
// Nothing is removed from `source` otherwise.
void mergeDirectoryContents(const QString& source, const QString& destination);

// "GitRepositories" and "HostedCollaboration" inside the application folder, created on each
// call.
QString gitRepositoriesDirectoryURL(const std::optional<QString>& base = std::nullopt);
QString hostedCollaborationDirectoryURL(const std::optional<QString>& base = std::nullopt);

// ~/.vesk/skills, or ~/.trellik/skills while only that one exists. Creates nothing.
QString managedLibraryDirectory(const QString& home);
QString currentManagedLibraryDirectory(const QString& home);
QString legacyManagedLibraryDirectory(const QString& home);

// True when the path has a ".vesk" or ".trellik" component followed by a "skills" component.
bool isManagedLibraryPath(const QString& path);

const QSet<QString>& installMarkerFileNames();
const QSet<QString>& skillMetadataFileNames();

// The dot-file to write in a folder: the current name if it exists, else the legacy name if
// that exists, else the current name.
QString installMarkerFileURL(const QString& folder);
QString workspaceManifestFileURL(const QString& folder);
QString skillMetadataFileURL(const QString& folder);
QString hostedDirectoryManifestFileURL(const QString& folder);

// The dot-file to read: the current one, else the legacy one, else none.
std::optional<QString> existingInstallMarkerFileURL(const QString& folder);
std::optional<QString> existingWorkspaceManifestFileURL(const QString& folder);
std::optional<QString> existingSkillMetadataFileURL(const QString& folder);
std::optional<QString> existingHostedDirectoryManifestFileURL(const QString& folder);
