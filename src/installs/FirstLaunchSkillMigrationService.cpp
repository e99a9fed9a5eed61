#include "installs/FirstLaunchSkillMigrationService.h"

#include "library/Rollback.h"
#include "library/RootDiscoveryService.h"
#include "library/StorageLocations.h"
#include "library/VeskError.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QRegularExpression>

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

// Within a tool's staging folder, the links that are to take the places of the tool's folders,
// by the folders' names. Each is made before the library copy it leads to takes its library
// name, so the next sync knows which tool's folder a copy is for.
QString replacingFolderIn(const QString& folder) {
    return childPath(stagingFolderIn(folder), QStringLiteral("replacing"));
}

// Within a staging folder, what stood at a name in the folder while a file system that cannot
// trade two entries replaces it, by that name.
QString asideFolderIn(const QString& folder) {
    return childPath(stagingFolderIn(folder), QStringLiteral("aside"));
}

// The folders a sync changes things in, each with a staging folder.
QStringList changedFolders(const QString& library, const QStringList& toolFolders) {
    QStringList folders{library};
    folders += toolFolders;
    return folders;
}

// Removes a staged item after a failure, leaving it to the next sync when that fails too.
void discard(const QString& staged) {
    std::error_code ignored;
    fs::remove_all(toFs(staged), ignored);
}

// Copies the folder entry by entry, each folder before what it holds, links as links, with
// their permissions, calling `afterEach` after each entry.
void copyFolder(const QString& source, const QString& copy,
                const std::function<void()>& afterEach) {
    const fs::path from = toFs(source);
    const fs::path to = toFs(copy);
    std::error_code ec;
    fs::create_directory(to, from, ec);
    if (ec)
        throw FileSystemError(copy, ec);
    afterEach();
    fs::recursive_directory_iterator entries(from, ec);
    for (; !ec && entries != fs::recursive_directory_iterator(); entries.increment(ec)) {
        const fs::path entry = entries->path();
        const fs::path target = to / entry.lexically_relative(from);
        const fs::file_status status = entries->symlink_status(ec);
        if (ec)
            break;
        if (fs::is_symlink(status))
            fs::copy_symlink(entry, target, ec);
        else if (fs::is_directory(status))
            fs::create_directory(target, entry, ec);
        else if (fs::is_regular_file(status))
            fs::copy_file(entry, target, ec);
        else
            ec = std::make_error_code(std::errc::not_supported);
        if (ec)
            throw FileSystemError(fromFs(entry), ec);
        afterEach();
    }
    if (ec)
        throw FileSystemError(source, ec);
}

// The links that an earlier version of the sync staged where it now stages nothing: its
// staging folder in the application folder, and hidden siblings of the places it put links in
// on another file system than that folder, named ".<name>.link-" and eight hex digits.
QString earlierStagingFolder(const QString& library) {
    return childPath(parentFolder(library), QStringLiteral(".sync-staging"));
}

bool isEarlierStagedLink(const fs::directory_entry& entry) {
    static const QRegularExpression name(QStringLiteral("^\\..+\\.link-[0-9a-f]{8}$"));
    std::error_code ec;
    return entry.is_symlink(ec) && name.match(fromFs(entry.path().filename())).hasMatch();
}

// The links below the folder, not following links, that an earlier version staged.
QStringList earlierStagedLinksBelow(const QString& folder) {
    QStringList links;
    std::error_code ec;
    fs::recursive_directory_iterator entries(toFs(folder),
                                             fs::directory_options::skip_permission_denied, ec);
    for (; !ec && entries != fs::recursive_directory_iterator(); entries.increment(ec)) {
        if (isEarlierStagedLink(*entries))
            links.append(fromFs(entries->path()));
    }
    if (ec)
        throw FileSystemError(folder, ec);
    return links;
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
    // An install whose copy is missing still owns its path: a folder put there would become
    // the install's copy.
    QStringList taken;
    for (const QString& copy : recordedCopies)
        taken << standardizedPath(copy) << resolvedPath(copy);

    SkillMigrationResult result;
    const QStringList placeholders = finishStoppedSync(library, toolFolders, taken, result);

    // A tool whose link leads nowhere reads nothing, and must not read a skill put where it leads;
    // but one led to a stopped sync's placeholder was to read the folder of that name, and does.
    for (const QString& toolFolder : std::as_const(toolFolders)) {
        for (const QString& child : listChildren(toolFolder)) {
            if (!isSymbolicLink(child) || itemExists(child))
                continue;
            const QString target = whereItLeads(child);
            if (!placeholders.contains(target))
                taken.append(target);
        }
    }

    try {
        migrateChildren(library, toolFolders, taken, result);
        repointLibraryLinks(library);
    } catch (const VeskError&) {
        // What a failed step left staged waits for the next sync; empty staging folders go.
        for (const QString& folder : changedFolders(library, toolFolders)) {
            for (const QString& staging :
                 {replacingFolderIn(folder), asideFolderIn(folder), stagingFolderIn(folder)}) {
                std::error_code notEmpty;
                fs::remove(toFs(staging), notEmpty);
            }
        }
        throw;
    }
    clearStaging(changedFolders(library, toolFolders));
    return result;
}

void FirstLaunchSkillMigrationService::migrateChildren(const QString& library,
                                                       const QStringList& toolFolders,
                                                       const QStringList& taken,
                                                       SkillMigrationResult& result) const {
    const QString resolvedLibrary = resolvedPath(library);
    for (const QString& toolFolder : toolFolders) {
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
}

void FirstLaunchSkillMigrationService::step() const {
    if (m_afterStep)
        m_afterStep();
}

// What a stopped sync left: what it set aside goes back, a tool's folder whose library copy is
// whole trades places with the link staged for it, a link at a library name that leads to itself
// goes, and the rest of what it staged is cleared. Gives where those links stood, resolved.
QStringList FirstLaunchSkillMigrationService::finishStoppedSync(
    const QString& library, const QStringList& toolFolders, const QStringList& taken,
    SkillMigrationResult& result) const {
    clearEarlierStaging(library, toolFolders);
    for (const QString& folder : changedFolders(library, toolFolders))
        putBackSetAside(folder);
    for (const QString& toolFolder : toolFolders) {
        const QString replacing = replacingFolderIn(toolFolder);
        if (!isFolder(replacing))
            continue;
        for (const QString& link : listChildren(replacing)) {
            const QString child = childPath(toolFolder, lastPathComponent(link));
            const std::optional<QString> copy = linkTarget(link);
            if (copy && isWholeCopyOf(*copy, child, library, taken)) {
                replaceInOneStep(link, child, toolFolder);
                ++result.migrated;
            }
        }
    }
    // The link a sync stopped before trading it for a folder of its name: it holds the name for
    // that folder alone, which the sync moves there again.
    QStringList placeholders;
    for (const QString& entry : listChildren(library)) {
        if (linkTarget(entry) == standardizedPath(entry)) {
            removeItemIfPresent(entry);
            step();
            placeholders.append(childPath(resolvedPath(library), lastPathComponent(entry)));
        }
    }
    // Only what is no one's only copy of anything is left staged.
    clearStaging(changedFolders(library, toolFolders));
    return placeholders;
}

// The library copy a stopped sync made of a tool's folder, untouched since: a real folder at a
// free library name with exactly what the tool's folder holds.
bool FirstLaunchSkillMigrationService::isWholeCopyOf(const QString& copy, const QString& child,
                                                     const QString& library,
                                                     const QStringList& taken) const {
    return parentFolder(copy) == standardizedPath(library) && !isSymbolicLink(copy) &&
           isFolder(copy) && !taken.contains(copy) && !taken.contains(resolvedPath(copy)) &&
           !isSymbolicLink(child) && isFolder(child) && haveSameContent(child, copy);
}

// What stood at a name in the folder while a file system that cannot trade two entries replaced
// it goes back where nothing took its place. Otherwise a link is no one's only copy of anything,
// nor is a folder whose place now reads the same; any other folder keeps a free name beside.
void FirstLaunchSkillMigrationService::putBackSetAside(const QString& folder) const {
    const QString aside = asideFolderIn(folder);
    if (!isFolder(aside))
        return;
    for (const QString& item : listChildren(aside)) {
        const QString place = childPath(folder, lastPathComponent(item));
        const bool isFree = !isSymbolicLink(place) && !itemExists(place);
        if (!isFree && (isSymbolicLink(item) || haveSameContent(item, resolvedPath(place))))
            removeItemIfPresent(item);
        else
            m_rename(item, isFree ? place : uniqueDestination(item, folder), RenameMode::keep);
        step();
    }
}

// What a stopped sync of an earlier version staged is a link each, no one's only copy of
// anything; the tools would list the ones beside their folders' skills, and the sync would keep
// them as linked.
void FirstLaunchSkillMigrationService::clearEarlierStaging(const QString& library,
                                                           const QStringList& toolFolders) const {
    const QString staging = earlierStagingFolder(library);
    if (isSymbolicLink(staging) || itemExists(staging)) {
        removeItemIfPresent(staging);
        step();
    }
    for (const QString& folder : changedFolders(library, toolFolders)) {
        for (const QString& link : earlierStagedLinksBelow(folder)) {
            removeSymbolicLinkIfPresent(link);
            step();
        }
    }
}

void FirstLaunchSkillMigrationService::clearStaging(const QStringList& folders) const {
    for (const QString& folder : folders) {
        const QString staging = stagingFolderIn(folder);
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
    // A library link leading to the folder holds its name: what reads through it keeps reading
    // the skill only if the link gives way to a whole copy in one rename.
    if (isSymbolicLink(destination)) {
        copyThenLink(child, destination, toolFolder);
        return;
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
        copyThenLink(child, destination, toolFolder);
        return;
    }
    step();
}

// Where the folder cannot trade places with a link at its library name, it is copied into the
// library's staging folder, the link the tool is to read is staged in the tool's, the copy takes
// its library name (trading places with a library link there), the link trades places with the
// folder, and only then is the folder removed: a stop anywhere leaves the tool reading its folder
// or the whole copy.
void FirstLaunchSkillMigrationService::copyThenLink(const QString& child,
                                                    const QString& destination,
                                                    const QString& toolFolder) const {
    const QString library = parentFolder(destination);
    const QString copy =
        unusedHiddenSibling(childPath(stagingFolderIn(library), lastPathComponent(destination)),
                            QStringLiteral("copy"));
    const QString link = childPath(replacingFolderIn(toolFolder), lastPathComponent(child));
    QString replacedLibraryLink;
    try {
        ensureDirectoryExists(parentFolder(copy));
        copyFolder(child, copy, [this] { step(); });
        ensureDirectoryExists(parentFolder(link));
        m_makeLink(link, standardizedPath(destination));
        step();
        if (isSymbolicLink(destination)) {
            replacedLibraryLink = replaceInOneStep(copy, destination, library);
        } else {
            m_rename(copy, destination, RenameMode::keep);
            step();
        }
    } catch (const VeskError&) {
        discard(copy);
        discard(link);
        throw;
    }
    // Should this fail, the next sync finds the staged link and the whole copy and links them.
    removeItemIfPresent(replaceInOneStep(link, child, toolFolder));
    step();
    if (!replacedLibraryLink.isEmpty()) {
        removeItemIfPresent(replacedLibraryLink);
        step();
    }
}

// Puts `replacement` at `place` in one rename, trading places with what stood there, and gives
// where that is now. Where the file system cannot trade two entries, what stood there is first
// set aside in the staging folder of `folder`, from where the next sync puts it back should
// this one stop before the replacement takes its place.
QString FirstLaunchSkillMigrationService::replaceInOneStep(const QString& replacement,
                                                           const QString& place,
                                                           const QString& folder) const {
    try {
        m_rename(replacement, place, RenameMode::exchange);
        step();
        return replacement;
    } catch (const FileSystemError& error) {
        if (error.code() != std::errc::invalid_argument)
            throw;
    }
    const QString aside = childPath(asideFolderIn(folder), lastPathComponent(place));
    ensureDirectoryExists(parentFolder(aside));
    m_rename(place, aside, RenameMode::keep);
    step();
    try {
        m_rename(replacement, place, RenameMode::keep);
    } catch (const VeskError& error) {
        Rollback rollback;
        rollback.add(
            (isSymbolicLink(aside) ? QStringLiteral("The link") : QStringLiteral("The skill")) +
                QStringLiteral(" could not be moved back to ") + place +
                QStringLiteral(" and stays at ") + aside,
            [&] { m_rename(aside, place, RenameMode::keep); });
        rollback.undoAndRethrow(error);
    }
    step();
    return aside;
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
