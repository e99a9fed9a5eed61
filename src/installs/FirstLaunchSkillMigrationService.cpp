#include "installs/FirstLaunchSkillMigrationService.h"

#include "library/Rollback.h"
#include "library/RootDiscoveryService.h"
#include "library/StorageLocations.h"
#include "library/VeskError.h"

#include <QFile>
#include <QFileInfo>

#include <filesystem>

namespace fs = std::filesystem;

namespace {

// Every entry, hidden ones included, in the order the file system lists them. The whole
// listing is taken before anything moves: links put back under the same names must not be
// listed a second time.
QStringList listChildren(const QString& folder) {
    std::error_code ec;
    fs::directory_iterator entries(QFile::encodeName(folder).toStdString(), ec);
    QStringList children;
    for (; !ec && entries != fs::directory_iterator(); entries.increment(ec))
        children.append(QFile::decodeName(QByteArray::fromStdString(entries->path().string())));
    if (ec)
        throw FileSystemError(folder, ec);
    return children;
}

// Links are followed: a link to a folder counts, a dangling link does not.
bool isFolder(const QString& path) {
    return QFileInfo(path).isDir();
}

// A link that a move would send elsewhere: it stores a relative destination, which at the new
// place is read from another folder.
struct LinkToRestore {
    QString relative; // its path below the moved item; empty for the item itself
    QString target;   // where it leads before the move, every link on the way resolved
};

bool storesRelativeDestination(const fs::path& link) {
    std::error_code ec;
    const fs::path stored = fs::read_symlink(link, ec);
    return !ec && stored.is_relative();
}

// The live links of the item, the item itself or any entry below it (hidden ones included),
// whose stored destination would lead elsewhere once the item moves. A relative link that stays
// inside the item keeps leading where it led, and so does an absolute one: the link left at the
// item's old place still leads to whatever lay below it.
QList<LinkToRestore> linksAMoveWouldSendElsewhere(const QString& item) {
    QList<LinkToRestore> links;
    const auto add = [&](const QString& link, const QString& relative) {
        if (itemExists(link))
            links.append({relative, resolvedPath(link)});
    };
    const fs::path root = QFile::encodeName(item).toStdString();
    if (isSymbolicLink(item)) {
        if (storesRelativeDestination(root))
            add(item, QString());
        return links;
    }
    std::error_code ec;
    fs::recursive_directory_iterator entries(root, fs::directory_options::skip_permission_denied,
                                             ec);
    for (; !ec && entries != fs::recursive_directory_iterator(); entries.increment(ec)) {
        const fs::path& path = entries->path();
        if (!entries->is_symlink(ec) || !storesRelativeDestination(path))
            continue;
        const QString link = QFile::decodeName(QByteArray::fromStdString(path.string()));
        if (!linkStaysInside(link, item))
            add(link, link.mid(item.size() + 1));
    }
    if (ec)
        throw FileSystemError(item, ec);
    return links;
}

// Makes the links at the moved item lead where they led before the move, each replaced in one
// step, so none is ever missing.
void restoreLinks(const QString& moved, const QList<LinkToRestore>& links) {
    for (const LinkToRestore& link : links) {
        const QString path = link.relative.isEmpty() ? moved : moved + u'/' + link.relative;
        const QString staged = unusedHiddenSibling(path, QStringLiteral("link"));
        createSymbolicLink(staged, link.target);
        try {
            swapIntoPlace(staged, path);
        } catch (const VeskError&) {
            removeSymbolicLinkIfPresent(staged);
            throw;
        }
    }
}

} // namespace

FirstLaunchSkillMigrationService::FirstLaunchSkillMigrationService(QString homeDirectoryURL,
                                                                   LinkMaker makeLink)
    : m_homeDirectoryURL(std::move(homeDirectoryURL))
    , m_makeLink(std::move(makeLink)) {}

SkillMigrationResult FirstLaunchSkillMigrationService::migrateExistingSkills() const {
    const QString library = managedLibraryDirectory(m_homeDirectoryURL);
    ensureDirectoryExists(library);

    const QString resolvedLibrary = resolvedPath(library);
    SkillMigrationResult result;
    for (const QString& toolFolder :
         RootDiscoveryService::toolSkillDirectories(m_homeDirectoryURL)) {
        if (!isFolder(toolFolder))
            continue;
        for (const QString& child : listChildren(toolFolder)) {
            if (!isFolder(child))
                continue;
            const QString destination = uniqueDestination(child, library);
            const QString childPath = standardizedPath(child);
            if (childPath == standardizedPath(destination))
                continue;
            // A link into the library, under any name (a numbered one from an earlier run),
            // is already migrated: moving it would only chain one more link to the skill.
            const QString resolvedChild = resolvedPath(child);
            if (resolvedChild != childPath && (isSameOrInside(resolvedChild, resolvedLibrary) ||
                                               resolvedChild == resolvedPath(destination))) {
                ++result.linked;
                continue;
            }
            // A real folder here resolves to the child itself (the library is reached through
            // a link into the tool folder): clearing it would delete the skill.
            if (itemExists(destination) && !isSymbolicLink(destination))
                continue;

            const QList<LinkToRestore> links = linksAMoveWouldSendElsewhere(child);
            ensureDirectoryExists(QFileInfo(destination).path());
            removeItemIfPresent(destination);
            moveItem(child, destination);
            ++result.migrated;
            try {
                restoreLinks(destination, links);
                m_makeLink(child, standardizedPath(destination));
            } catch (const VeskError& error) {
                // Without its links the tool would lose the skill: put the folder back. Links
                // already restored lead where they led from the old place too.
                Rollback rollback;
                rollback.add(QStringLiteral("The skill could not be moved back to ") + child +
                                 QStringLiteral(" and stays at ") + destination,
                             [&] { moveItem(destination, child); });
                rollback.undoAndRethrow(error);
            }
            ++result.linked;
        }
    }
    return result;
}

std::optional<QString>
FirstLaunchSkillMigrationService::migratedLocation(const QString& path) const {
    const QString library = managedLibraryDirectory(m_homeDirectoryURL);
    const QString item = standardizedPath(path);
    if (isSameOrInside(item, library))
        return std::nullopt;
    for (QString place = item; place != u"/"; place = parentFolder(place)) {
        if (!isSymbolicLink(place))
            continue;
        const std::optional<QString> target = linkTarget(place);
        if (target && isSameOrInside(*target, library))
            return *target + item.sliced(place.size());
    }
    return std::nullopt;
}

QString FirstLaunchSkillMigrationService::uniqueDestination(const QString& child,
                                                            const QString& library) {
    const QString name = QFileInfo(standardizedPath(child)).fileName();
    const QString candidate = library + u'/' + name;
    if (!itemExists(candidate) || resolvedPath(candidate) == resolvedPath(child))
        return candidate;
    for (int n = 2;; ++n) {
        const QString numbered =
            library + u'/' + name + QStringLiteral("-migrated-") + QString::number(n);
        if (!itemExists(numbered))
            return numbered;
    }
}
