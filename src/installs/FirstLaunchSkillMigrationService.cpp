#include "installs/FirstLaunchSkillMigrationService.h"

#include "library/Rollback.h"
#include "library/RootDiscoveryService.h"
#include "library/StorageLocations.h"
#include "library/VeskError.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>

#include <filesystem>
#include <utility>

namespace fs = std::filesystem;

namespace {

fs::path toFs(const QString& path) {
    return fs::path(QFile::encodeName(path).toStdString());
}

QString fromFs(const fs::path& path) {
    return QFile::decodeName(QByteArray::fromStdString(path.string()));
}

// Every entry, hidden ones included, in the order the file system lists them. The whole
// listing is taken before anything moves: links put back under the same names must not be
// listed a second time.
QStringList listChildren(const QString& folder) {
    std::error_code ec;
    fs::directory_iterator entries(toFs(folder), ec);
    QStringList children;
    for (; !ec && entries != fs::directory_iterator(); entries.increment(ec))
        children.append(fromFs(entries->path()));
    if (ec)
        throw FileSystemError(folder, ec);
    return children;
}

// Links are followed: a link to a folder counts, a dangling link does not.
bool isFolder(const QString& path) {
    return QFileInfo(path).isDir();
}

fs::path storedDestination(const QString& link) {
    std::error_code ec;
    fs::path stored = fs::read_symlink(toFs(link), ec);
    if (ec)
        throw FileSystemError(link, ec);
    return stored;
}

// Where the link leads from where it lies now, every link on the way resolved as far as the
// path exists: the item it reads, or for a link that leads nowhere the place where nothing is,
// so that made absolute it leads nowhere from anywhere.
QString whereItLeads(const QString& link) {
    const fs::path from = toFs(resolvedPath(parentFolder(link))) / storedDestination(link);
    std::error_code ec;
    const fs::path resolved = fs::weakly_canonical(from, ec);
    return QDir::cleanPath(fromFs(ec ? from.lexically_normal() : resolved));
}

// What a link moved into the library stores so that it leads where the link at `child` leads:
// an absolute destination as written, a relative one as where it leads from the child's place.
QString movedLinkDestination(const QString& child) {
    const fs::path stored = storedDestination(child);
    return stored.is_absolute() ? fromFs(stored) : whereItLeads(child);
}

// A link that a move would send elsewhere, and where it leads before the move.
struct LinkToRestore {
    QString path;
    QString target;
};

// The links below the folder (hidden ones included) that store a relative destination leading
// out of it, live or dangling: moved with the folder they would be read from the library. A
// relative link that stays inside keeps leading where it led, and so does an absolute one.
QList<LinkToRestore> linksLeadingOut(const QString& folder) {
    QList<LinkToRestore> links;
    std::error_code ec;
    fs::recursive_directory_iterator entries(toFs(folder),
                                             fs::directory_options::skip_permission_denied, ec);
    for (; !ec && entries != fs::recursive_directory_iterator(); entries.increment(ec)) {
        if (!entries->is_symlink(ec))
            continue;
        std::error_code unread;
        const fs::path path = entries->path();
        if (!fs::read_symlink(path, unread).is_relative() || unread)
            continue;
        const QString link = fromFs(path);
        if (!linkStaysInside(link, folder))
            links.append({link, whereItLeads(link)});
    }
    if (ec)
        throw FileSystemError(folder, ec);
    return links;
}

// Where the sync stages what it builds for the items in `folder` (the library or a tool's skill
// folder): on their file system, so one rename puts a staged item in place, under a name no tool
// lists as a skill. Every sync clears it, so nothing staged outlives a stopped sync.
QString stagingFolderIn(const QString& folder) {
    return childPath(folder, QStringLiteral(".vesk-sync-staging"));
}

bool isCrossDeviceOrUnsupported(const FileSystemError& error) {
    return error.code() == std::errc::cross_device_link ||
           error.code() == std::errc::invalid_argument;
}

} // namespace

FirstLaunchSkillMigrationService::FirstLaunchSkillMigrationService(QString homeDirectoryURL,
                                                                   LinkMaker makeLink,
                                                                   StepObserver afterStep,
                                                                   Renamer rename)
    : m_homeDirectoryURL(std::move(homeDirectoryURL))
    , m_makeLink(std::move(makeLink))
    , m_afterStep(std::move(afterStep))
    , m_rename(std::move(rename)) {}

SkillMigrationResult
FirstLaunchSkillMigrationService::migrateExistingSkills(const QStringList& recordedCopies) const {
    const QString library = managedLibraryDirectory(m_homeDirectoryURL);
    ensureDirectoryExists(library);
    QStringList toolFolders;
    for (const QString& toolFolder :
         RootDiscoveryService::toolSkillDirectories(m_homeDirectoryURL)) {
        if (isFolder(toolFolder))
            toolFolders.append(toolFolder);
    }
    QStringList stagingFolders{stagingFolderIn(library)};
    for (const QString& toolFolder : std::as_const(toolFolders))
        stagingFolders.append(stagingFolderIn(toolFolder));
    // Only links are staged: what a stopped sync left there is no one's only copy of anything.
    clearStaging(stagingFolders);
    // A link at a library name that leads to itself is one a sync stopped before trading it for
    // a folder: it holds the name for no one.
    for (const QString& entry : listChildren(library)) {
        if (linkTarget(entry) == standardizedPath(entry)) {
            removeItemIfPresent(entry);
            step();
        }
    }

    // An install whose copy is missing still owns its path: a folder put there would become
    // the install's copy.
    QStringList taken;
    for (const QString& copy : recordedCopies)
        taken << standardizedPath(copy) << resolvedPath(copy);
    // A tool whose link leads nowhere reads nothing, and must not read a skill put where it leads.
    for (const QString& toolFolder : std::as_const(toolFolders)) {
        for (const QString& child : listChildren(toolFolder)) {
            if (isSymbolicLink(child) && !itemExists(child))
                taken.append(whereItLeads(child));
        }
    }

    const QString resolvedLibrary = resolvedPath(library);
    SkillMigrationResult result;
    for (const QString& toolFolder : std::as_const(toolFolders)) {
        for (const QString& child : listChildren(toolFolder)) {
            if (!isFolder(child) || child == stagingFolderIn(toolFolder))
                continue;
            const QString destination = uniqueDestination(child, library, taken);
            const QString childPath = standardizedPath(child);
            if (childPath == standardizedPath(destination))
                continue;
            const QString resolvedChild = resolvedPath(child);
            if (resolvedChild != childPath) {
                // A link into the library, under any name (a numbered one from an earlier
                // run), is already migrated: moving it would only chain one more link to it.
                if (isSameOrInside(resolvedChild, resolvedLibrary)) {
                    ++result.linked;
                    continue;
                }
                if (resolvedChild == resolvedPath(destination)) {
                    // A sync stopped between making a link's library entry and linking the
                    // child to it: the child now leads to the entry.
                    if (isSymbolicLink(child) && isSymbolicLink(destination) &&
                        linkTarget(destination) == standardizedPath(movedLinkDestination(child)))
                        linkChildTo(child, destination, toolFolder);
                    ++result.linked;
                    continue;
                }
            }
            // A real folder here resolves to the child itself (the library is reached through
            // a link into the tool folder): clearing it would delete the skill.
            if (itemExists(destination) && !isSymbolicLink(destination))
                continue;

            if (isSymbolicLink(child))
                moveLink(child, destination, toolFolder);
            else
                moveFolder(child, destination, toolFolder);
            ++result.migrated;
            ++result.linked;
        }
    }
    repointLibraryLinks(library);
    clearStaging(stagingFolders);
    return result;
}

void FirstLaunchSkillMigrationService::step() const {
    if (m_afterStep)
        m_afterStep();
}

void FirstLaunchSkillMigrationService::clearStaging(const QStringList& stagingFolders) const {
    for (const QString& staging : stagingFolders) {
        if (isSymbolicLink(staging) || itemExists(staging)) {
            removeItemIfPresent(staging);
            step();
        }
    }
}

void FirstLaunchSkillMigrationService::replaceLink(const QString& link, const QString& target,
                                                   const QString& folder) const {
    placeLink(link, target, createSymbolicLink, folder);
}

// The link is made in the staging folder of `folder`, the library or the tool's folder that
// holds the place, and renamed over the place in one step.
void FirstLaunchSkillMigrationService::placeLink(const QString& place, const QString& target,
                                                 const LinkMaker& makeLink,
                                                 const QString& folder) const {
    const QString staging = stagingFolderIn(folder);
    ensureDirectoryExists(staging);
    const QString staged =
        unusedHiddenSibling(childPath(staging, lastPathComponent(place)), QStringLiteral("link"));
    makeLink(staged, target);
    step();
    try {
        m_rename(staged, place, RenameMode::replace);
    } catch (const VeskError&) {
        removeSymbolicLinkIfPresent(staged);
        throw;
    }
    step();
}

void FirstLaunchSkillMigrationService::moveFolder(const QString& child, const QString& destination,
                                                  const QString& toolFolder) const {
    // Made absolute where they lie, the links read what they read, and then move unchanged.
    for (const LinkToRestore& link : linksLeadingOut(child))
        replaceLink(link.path, link.target, toolFolder);
    if (isSymbolicLink(destination)) {
        removeItemIfPresent(destination);
        step();
    }
    // The link the tool is to read is made at the library name, where until the swap it leads
    // to itself and reads nothing, then trades places with the folder in one rename.
    m_makeLink(destination, standardizedPath(destination));
    step();
    try {
        m_rename(child, destination, RenameMode::exchange);
    } catch (const FileSystemError& error) {
        removeSymbolicLinkIfPresent(destination);
        if (!isCrossDeviceOrUnsupported(error))
            throw;
        step();
        moveThenLink(child, destination);
        return;
    }
    step();
}

void FirstLaunchSkillMigrationService::moveThenLink(const QString& child,
                                                    const QString& destination) const {
    moveItem(child, destination);
    step();
    try {
        m_makeLink(child, standardizedPath(destination));
    } catch (const VeskError& error) {
        // Without its link the tool would lose the skill: put the folder back.
        Rollback rollback;
        rollback.add(QStringLiteral("The skill could not be moved back to ") + child +
                         QStringLiteral(" and stays at ") + destination,
                     [&] { moveItem(destination, child); });
        rollback.undoAndRethrow(error);
    }
    step();
}

void FirstLaunchSkillMigrationService::moveLink(const QString& child, const QString& destination,
                                                const QString& toolFolder) const {
    // The library entry first, leading where the child leads; then the child gives way to a
    // link to it.
    const QString target = movedLinkDestination(child);
    m_makeLink(destination, target);
    step();
    try {
        linkChildTo(child, destination, toolFolder);
    } catch (const VeskError& error) {
        Rollback rollback;
        rollback.add(QStringLiteral("The link ") + destination +
                         QStringLiteral(" could not be removed and stays in the library"),
                     [&] { removeSymbolicLinkIfPresent(destination); });
        rollback.undoAndRethrow(error);
    }
}

void FirstLaunchSkillMigrationService::linkChildTo(const QString& child, const QString& destination,
                                                   const QString& toolFolder) const {
    placeLink(child, standardizedPath(destination), m_makeLink, toolFolder);
}

// A link made from where a moved item led can lead to a tool's folder that has since moved
// into the library too: read through the tool's link, it would follow whatever the tool keeps
// there later. It leads into the library directly instead.
void FirstLaunchSkillMigrationService::repointLibraryLinks(const QString& library) const {
    QList<std::pair<QString, QString>> repointed;
    std::error_code ec;
    fs::recursive_directory_iterator entries(toFs(library),
                                             fs::directory_options::skip_permission_denied, ec);
    for (; !ec && entries != fs::recursive_directory_iterator(); entries.increment(ec)) {
        if (!entries->is_symlink(ec))
            continue;
        std::error_code unread;
        const fs::path stored = fs::read_symlink(entries->path(), unread);
        if (unread || !stored.is_absolute())
            continue;
        const std::optional<QString> moved = migratedLocation(fromFs(stored));
        if (moved)
            repointed.append({fromFs(entries->path()), *moved});
    }
    if (ec)
        throw FileSystemError(library, ec);
    for (const auto& [link, target] : std::as_const(repointed))
        replaceLink(link, target, library);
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
                                                            const QString& library,
                                                            const QStringList& taken) {
    const auto isTaken = [&](const QString& path) {
        return taken.contains(standardizedPath(path)) || taken.contains(resolvedPath(path));
    };
    // A link leading nowhere holds its name too: whatever reads through it reads nothing.
    const auto isFree = [](const QString& path) {
        return !isSymbolicLink(path) && !itemExists(path);
    };
    const QString name = QFileInfo(standardizedPath(child)).fileName();
    const QString candidate = library + u'/' + name;
    if (!isTaken(candidate) &&
        (isFree(candidate) || resolvedPath(candidate) == resolvedPath(child)))
        return candidate;
    for (int n = 2;; ++n) {
        const QString numbered =
            library + u'/' + name + QStringLiteral("-migrated-") + QString::number(n);
        if (!isTaken(numbered) && isFree(numbered))
            return numbered;
    }
}
