/*
 * Works out where the application keeps its files and carries the legacy folder and dot-file names
 * over to the current ones. storageDirectories picks the base folder, then renames the legacy
 * application folder to the current name, or merges it in when both exist; mergeDirectoryContents
 * recurses into folders found on both sides. The dot-file helpers share one pair of names per kind
 * of file: writers keep using whichever file is already there, and readers prefer the current name
 * and fall back to the legacy one. applicationSubfolder goes through storageDirectories, so every
 * subfolder lookup runs that migration again.
 */
#include "library/StorageLocations.h"

#include "library/FileHelpers.h"
#include "library/VeskError.h"

#include <QDir>
#include <QFileInfo>
#include <QStandardPaths>

#include <filesystem>

namespace {

const QString kCurrentFolderName = QStringLiteral("Vesk");
const QString kLegacyFolderName = QStringLiteral("Trellik");

// One kind of dot-file under its current and legacy spelling, held as UTF-16 literals so the
// tables can be constexpr; they are turned into QStrings with fromUtf16 at each use.
struct DotFileNames {
    const char16_t* current;
    const char16_t* legacy;
};

constexpr DotFileNames kInstallMarker{u".vesk-install.json", u".trellik-install.json"};
constexpr DotFileNames kWorkspaceManifest{u".vesk-workspace.json", u".trellik-workspace.json"};
constexpr DotFileNames kSkillMetadata{u".vesk-skill.json", u".trellik-skill.json"};
constexpr DotFileNames kHostedManifest{u".vesk-hosted-directory.json",
                                       u".trellik-hosted-directory.json"};

// When both files exist the current one wins, the same order dotFileToRead uses, so a write always
// lands in the file that a later read picks; with neither present it names the current file for
// creation.
QString dotFileToWrite(const QString& folder, DotFileNames names) {
    const QString current = folder + u'/' + QString::fromUtf16(names.current);
    const QString legacy = folder + u'/' + QString::fromUtf16(names.legacy);
    if (itemExists(current))
        return current;
    return itemExists(legacy) ? legacy : current;
}

// Same order as dotFileToWrite, but reports absence instead of naming a file to create.
std::optional<QString> dotFileToRead(const QString& folder, DotFileNames names) {
    const QString current = folder + u'/' + QString::fromUtf16(names.current);
    if (itemExists(current))
        return current;
    const QString legacy = folder + u'/' + QString::fromUtf16(names.legacy);
    if (itemExists(legacy))
        return legacy;
    return std::nullopt;
}

// A folder, not a link to one.
bool isRealDirectory(const QString& path) {
    // The error_code overload reports failure through the status instead of throwing, so an
    // unreadable or missing path just gives false; symlink_status does not follow links, so a link
    // to a folder also gives false.
    std::error_code ec;
    return std::filesystem::is_directory(
        std::filesystem::symlink_status(QFile::encodeName(path).toStdString(), ec));
}

// Runs the whole of storageDirectories on each call, so it can throw FileSystemError and can
// migrate the legacy folder.
QString applicationSubfolder(const std::optional<QString>& base, const QString& name) {
    const QString folder = storageDirectories(base).current + u'/' + name;
    ensureDirectoryExists(folder);
    return folder;
}

} // namespace

QString applicationSupportDirectory() {
    return QStandardPaths::writableLocation(QStandardPaths::GenericDataLocation);
}

StorageDirectories storageDirectories(const std::optional<QString>& base) {
    QString baseFolder;
    if (base) {
        baseFolder = *base;
    } else {
        baseFolder = applicationSupportDirectory();
        // An empty writable location means the platform reports no data folder, and nothing can be
        // stored.
        if (baseFolder.isEmpty())
            throw FileSystemError(QStringLiteral("~/.local/share"),
                                  QStringLiteral("No data folder is available for this user."));
        ensureDirectoryExists(baseFolder);
    }

    // Both paths are returned even after a rename, when the legacy folder no longer exists; after
    // a merge it may still hold the entries the current folder already had.
    const StorageDirectories directories{baseFolder + u'/' + kCurrentFolderName,
                                         baseFolder + u'/' + kLegacyFolderName};
    if (itemExists(directories.current)) {
        ensureDirectoryExists(directories.current);
        if (itemExists(directories.legacy))
            mergeDirectoryContents(directories.legacy, directories.current);
    } else if (itemExists(directories.legacy)) {
        // The only folder present is renamed whole, so nothing has to be merged entry by entry.
        moveItem(directories.legacy, directories.current);
    } else {
        ensureDirectoryExists(directories.current);
    }
    return directories;
}

void mergeDirectoryContents(const QString& source, const QString& destination) {
    ensureDirectoryExists(destination);

    std::error_code ec;
    // Listing errors throw at once, before anything has moved.
    std::filesystem::directory_iterator listing(QFile::encodeName(source).toStdString(), ec);
    if (ec)
        throw FileSystemError(source, ec);

    // All names are collected before any entry is moved, so the moves never change the directory
    // while it is being iterated.
    QStringList names;
    for (const auto& entry : listing)
        names.append(QFile::decodeName(QByteArray::fromStdString(entry.path().filename())));

    for (const QString& name : names) {
        const QString entry = source + u'/' + name;
        const QString target = destination + u'/' + name;
        // A dangling link at the target counts as nothing there; it cannot be moved over, so
        // the legacy entry stays.
        if (!itemExists(target)) {
            if (!isSymbolicLink(target))
                moveItem(entry, target);
            continue;
        }
        // A git checkout whose name is already taken at the target is never merged, so files of
        // two repositories never mix; it stays whole in the source.
        const bool isCheckout = itemExists(entry + QStringLiteral("/.git"));
        // Recurses only into a real source folder, never through a link, so the merge stays inside
        // the source tree; QFileInfo follows links, so a linked folder at the target counts as a
        // folder. In every other case the source entry stays where it is.
        if (isRealDirectory(entry) && QFileInfo(target).isDir() && !isCheckout)
            mergeDirectoryContents(entry, target);
    }
}

QString gitRepositoriesDirectoryURL(const std::optional<QString>& base) {
    return applicationSubfolder(base, QStringLiteral("GitRepositories"));
}

QString hostedCollaborationDirectoryURL(const std::optional<QString>& base) {
    return applicationSubfolder(base, QStringLiteral("HostedCollaboration"));
}

QString currentManagedLibraryDirectory(const QString& home) {
    return home + QStringLiteral("/.vesk/skills");
}

QString legacyManagedLibraryDirectory(const QString& home) {
    return home + QStringLiteral("/.trellik/skills");
}

// With neither folder present, the current path is returned and nothing is created.
QString managedLibraryDirectory(const QString& home) {
    const QString current = currentManagedLibraryDirectory(home);
    if (itemExists(current))
        return current;
    const QString legacy = legacyManagedLibraryDirectory(home);
    return itemExists(legacy) ? legacy : current;
}

bool isManagedLibraryPath(const QString& path) {
    // Whole components only: "my.vesk/skills" or ".vesk/skills-old" is someone else's folder.
    const QStringList components = path.split(u'/', Qt::SkipEmptyParts);
    // The bound stops one short of the end, because a match needs a following component: a path
    // that ends in the hidden folder itself, with no "skills" after it, gives false.
    for (qsizetype index = 0; index + 1 < components.size(); ++index) {
        const QString& name = components[index];
        if ((name == u".vesk" || name == u".trellik") && components[index + 1] == u"skills")
            return true;
    }
    return false;
}

// Built once on first use; the static is initialised safely across threads, and the reference
// stays valid for the life of the program.
const QSet<QString>& installMarkerFileNames() {
    static const QSet<QString> names{QString::fromUtf16(kInstallMarker.current),
                                     QString::fromUtf16(kInstallMarker.legacy)};
    return names;
}

const QSet<QString>& skillMetadataFileNames() {
    static const QSet<QString> names{QString::fromUtf16(kSkillMetadata.current),
                                     QString::fromUtf16(kSkillMetadata.legacy)};
    return names;
}

QString installMarkerFileURL(const QString& folder) {
    return dotFileToWrite(folder, kInstallMarker);
}
QString workspaceManifestFileURL(const QString& folder) {
    return dotFileToWrite(folder, kWorkspaceManifest);
}
QString skillMetadataFileURL(const QString& folder) {
    return dotFileToWrite(folder, kSkillMetadata);
}
QString hostedDirectoryManifestFileURL(const QString& folder) {
    return dotFileToWrite(folder, kHostedManifest);
}

std::optional<QString> existingInstallMarkerFileURL(const QString& folder) {
    return dotFileToRead(folder, kInstallMarker);
}
std::optional<QString> existingWorkspaceManifestFileURL(const QString& folder) {
    return dotFileToRead(folder, kWorkspaceManifest);
}
std::optional<QString> existingSkillMetadataFileURL(const QString& folder) {
    return dotFileToRead(folder, kSkillMetadata);
}
std::optional<QString> existingHostedDirectoryManifestFileURL(const QString& folder) {
    return dotFileToRead(folder, kHostedManifest);
}
