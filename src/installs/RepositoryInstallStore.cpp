#include "installs/RepositoryInstallStore.h"

#include "installs/InstallsLogging.h"
#include "library/FileHelpers.h"
#include "library/RootDiscoveryService.h"
#include "library/StorageLocations.h"
#include "library/TextUtilities.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QLocale>

#include <algorithm>
#include <filesystem>

namespace fs = std::filesystem;

namespace {

// Links may lead through this many others; beyond it, as for the system, they lead nowhere.
constexpr int kMaxLinkSteps = 40;

// Stored path lists are kept in plain code-point order, whatever the locale.
QStringList sortedPaths(QStringList paths) {
    std::sort(paths.begin(), paths.end(),
              [](const QString& a, const QString& b) { return codePointLess(a, b); });
    return paths;
}

QStringList standardizedPaths(const QStringList& paths) {
    QStringList result;
    result.reserve(paths.size());
    for (const QString& path : paths)
        result.append(standardizedPath(path));
    return result;
}

// Links always store the copy's absolute path, so moving a tool folder keeps them working.
// Undone by `undo` together with any folder it made for the link.
void makeLinkToCopy(const QString& destination, const QString& copy, Rollback& undo) {
    ensureDirectoryExists(parentFolder(destination), undo);
    createSymbolicLink(destination, standardizedPath(copy));
    undo.add(QStringLiteral("The link ") + destination + QStringLiteral(" could not be removed"),
             [destination] { removeSymbolicLinkIfPresent(destination); });
}

// A live link at the path that leads straight to the copy.
bool isLink(const QString& path, const QString& copy) {
    return itemExists(path) && linkTarget(path) == standardizedPath(copy);
}

// Whether the link at a place the install recorded is still its own, as the link repair judges:
// one that reads the copy, or one that leads nowhere. A live link to anything else is the
// user's (the sync leaves one to the user's own version of the skill), never the install's.
bool isOwnRecordedLink(const QString& path, const QString& copy) {
    return isSymbolicLink(path) && (!itemExists(path) || resolvedPath(path) == resolvedPath(copy));
}

// Where the item at the path lies: its folder with links resolved, then its own name. A link
// stands for itself, not for what it leads to, and a place can be compared after whatever was
// there has moved away.
QString placeOf(const QString& path) {
    return childPath(resolvedPath(parentFolder(path)), lastPathComponent(standardizedPath(path)));
}

// The text a link stores, exactly; none for anything but a link.
std::optional<QString> storedDestination(const QString& link) {
    std::error_code error;
    const fs::path stored = fs::read_symlink(QFile::encodeName(link).toStdString(), error);
    if (error)
        return std::nullopt;
    return QFile::decodeName(QByteArray::fromStdString(stored.string()));
}

// How far inside `place` the link leads, through any links it leads through: empty for the
// place itself, else the relative path of an item inside it; none when it leads elsewhere. A
// relative destination counts from the folder that really holds its link, as the system reads
// it.
std::optional<QString> pathInside(const QString& link, const QString& place) {
    QString current = link;
    for (int step = 0; step < kMaxLinkSteps; ++step) {
        const std::optional<QString> stored = storedDestination(current);
        if (!stored)
            return std::nullopt;
        current = placeOf(QDir::isAbsolutePath(*stored)
                              ? *stored
                              : childPath(resolvedPath(parentFolder(current)), *stored));
        if (current == place)
            return QString();
        if (isSameOrInside(current, place))
            return current.mid(place.size() + 1);
    }
    return std::nullopt;
}

// The symbolic links directly in the folder, dangling ones included, in code-point order of
// their paths; none when the folder cannot be listed.
QStringList symbolicLinksIn(const QString& folder) {
    QStringList links;
    std::error_code error;
    fs::directory_iterator entries(QFile::encodeName(folder).toStdString(), error);
    for (; !error && entries != fs::directory_iterator(); entries.increment(error)) {
        std::error_code statusError;
        if (entries->is_symlink(statusError))
            links.append(QFile::decodeName(QByteArray::fromStdString(entries->path().string())));
    }
    std::sort(links.begin(), links.end(),
              [](const QString& a, const QString& b) { return codePointLess(a, b); });
    return links;
}

// Whether the copy holds entries a copy of the source would not bring: the user's, or ones the
// source dropped since. Without a folder hash there is no telling which, so they count as the
// user's.
bool holdsEntriesOfItsOwn(const QString& copy, const QString& source) {
    const QStringList brought = directoryTreeEntries(source, CopiedLinks::insideSource);
    const QSet<QString> broughtSet(brought.cbegin(), brought.cend());
    const QStringList held = directoryTreeEntries(copy, CopiedLinks::all);
    return std::any_of(held.cbegin(), held.cend(),
                       [&](const QString& entry) { return !broughtSet.contains(entry); });
}

int installRank(SkillRootKind kind) {
    switch (kind) {
    case SkillRootKind::codexSkills:
        return 0;
    case SkillRootKind::claudeSkills:
    case SkillRootKind::claudeCommands:
        return 1;
    case SkillRootKind::cursorSkills:
        return 2;
    case SkillRootKind::veskManaged:
    case SkillRootKind::generic:
        break;
    }
    return 3;
}

} // namespace

RepositoryInstallStoreError::RepositoryInstallStoreError(Kind kind, QString path, QString message)
    : VeskError(std::move(message))
    , m_kind(kind)
    , m_path(std::move(path)) {}

RepositoryInstallStoreError
RepositoryInstallStoreError::destinationAlreadyExists(const QString& path) {
    return {Kind::destinationAlreadyExists, path,
            QStringLiteral("A different skill already exists at ") + path +
                QStringLiteral(". Choose another directory or remove the existing folder first.")};
}

RepositoryInstallStoreError RepositoryInstallStoreError::noInstallRoots() {
    return {Kind::noInstallRoots, QString(),
            QStringLiteral("No writable Codex, Claude, or Cursor install directories are "
                           "available for this GitHub skill yet.")};
}

RepositoryInstallStoreError
RepositoryInstallStoreError::copyOutsideManagedLibrary(const QString& path) {
    return {Kind::copyOutsideManagedLibrary, path,
            QStringLiteral("The installed copy at ") + path +
                QStringLiteral(" is not inside the managed skill library, so nothing was "
                               "removed.")};
}

RepositoryInstallStoreError RepositoryInstallStoreError::undone(const QString& text) {
    return {Kind::undone, QString(), text};
}

QString undoneInstall(Rollback& rollback, const QString& failure, bool keptPreviousInstall) {
    const QString text = rollback.undo(failure);
    // Each step that could not be undone added its paragraph saying what stays.
    if (text != failure)
        return text;
    if (keptPreviousInstall)
        return failure + QStringLiteral("\n\nNothing of the new install was kept; the previous "
                                        "install stays as it was.");
    return failure + QStringLiteral("\n\nNothing of the install was kept.");
}

RepositoryInstallStore::RepositoryInstallStore(QString homeDirectoryURL,
                                               std::shared_ptr<const Clock> clock,
                                               QCollator collator)
    : m_homeDirectoryURL(std::move(homeDirectoryURL))
    , m_clock(std::move(clock))
    , m_collator(std::move(collator)) {}

QList<SkillRoot> RepositoryInstallStore::installCapableRoots(const QList<SkillRoot>& roots) const {
    QList<SkillRoot> capable;
    for (const SkillRoot& root : roots) {
        if (root.kind != SkillRootKind::veskManaged && root.kind != SkillRootKind::claudeCommands)
            capable.append(root);
    }
    // A collator of the call's own, so calls may run on several threads at once.
    const QCollator collator = independentCollator(m_collator);
    std::stable_sort(capable.begin(), capable.end(),
                     [&collator](const SkillRoot& a, const SkillRoot& b) {
                         const int rankA = installRank(a.kind);
                         const int rankB = installRank(b.kind);
                         if (rankA != rankB)
                             return rankA < rankB;
                         return collator.compare(a.path, b.path) < 0;
                     });
    return capable;
}

QList<SkillRoot> RepositoryInstallStore::writableInstallRoots(const QList<SkillRoot>& roots) const {
    QList<SkillRoot> writable = installCapableRoots(roots);
    writable.removeIf([](const SkillRoot& root) { return !root.enabled || !root.isWritable; });
    return writable;
}

QStringList RepositoryInstallStore::linkDestinations(const QString& copy,
                                                     const QList<SkillRoot>& roots) const {
    const QString name = lastPathComponent(standardizedPath(copy));
    // One folder reached under two names (a tool's folder linked to another's) takes one link,
    // and the folder holding the copy (a tool's folder linked to the library) reads it as it is.
    QSet<QString> folders{resolvedPath(parentFolder(copy))};
    QStringList destinations;
    for (const SkillRoot& root : roots) {
        const QString folder = resolvedPath(root.path);
        if (folders.contains(folder))
            continue;
        folders.insert(folder);
        destinations.append(childPath(root.path, name));
    }
    return destinations;
}

QStringList RepositoryInstallStore::linkFolders(const QList<SkillRoot>& roots,
                                                const QStringList& removedFolders) const {
    QStringList folders;
    for (const SkillRoot& root : installCapableRoots(roots))
        folders.append(root.path);
    folders.append(RootDiscoveryService::toolSkillDirectories(m_homeDirectoryURL));
    folders.append(removedFolders);
    QStringList unique;
    QSet<QString> seen;
    for (const QString& folder : std::as_const(folders)) {
        const QString resolved = resolvedPath(folder);
        if (seen.contains(resolved))
            continue;
        seen.insert(resolved);
        unique.append(folder);
    }
    return unique;
}

QList<RepositoryInstallStore::CopyLink>
RepositoryInstallStore::linksToCopy(const QString& copy, const QList<SkillRoot>& roots,
                                    const QStringList& removedFolders) const {
    const QString place = placeOf(copy);
    QList<CopyLink> links;
    for (const QString& folder : linkFolders(roots, removedFolders)) {
        for (const QString& link : symbolicLinksIn(folder)) {
            // A copy that is itself a link is no link to it.
            if (placeOf(link) == place)
                continue;
            const std::optional<QString> inside = pathInside(link, place);
            const std::optional<QString> stored = storedDestination(link);
            if (inside && stored)
                links.append({link, *inside, *stored});
        }
    }
    return links;
}

bool RepositoryInstallStore::isClearableLinkDestination(
    const QString& destination, const QString& copy,
    const std::optional<RepositoryInstallBinding>& binding) const {
    // A dangling link takes the place as much as a live one does.
    const bool isSymlink = isSymbolicLink(destination);
    if (!isSymlink && !itemExists(destination))
        return false;
    // Only a link is ever cleared away: a real folder or file here may be someone's work,
    // even at a place where this install once had its link.
    if (!isSymlink)
        throw RepositoryInstallStoreError::destinationAlreadyExists(destination);
    if (linkTarget(destination) == standardizedPath(copy))
        return true;
    if (binding && (resolvedPath(destination) == resolvedPath(binding->localPath) ||
                    (binding->linkedPaths.contains(standardizedPath(destination)) &&
                     isOwnRecordedLink(destination, binding->localPath))))
        return true;
    throw RepositoryInstallStoreError::destinationAlreadyExists(destination);
}

void RepositoryInstallStore::clearLinkDestination(
    const QString& destination, const QString& copy,
    const std::optional<RepositoryInstallBinding>& binding) const {
    if (isClearableLinkDestination(destination, copy, binding))
        removeItemIfPresent(destination);
}

void RepositoryInstallStore::validateManagedDestination(
    const QString& copy, const std::optional<RepositoryInstallBinding>& binding) const {
    if (!itemExists(copy))
        return;
    if (!binding || resolvedPath(copy) != resolvedPath(binding->localPath))
        throw RepositoryInstallStoreError::destinationAlreadyExists(copy);
}

RepositoryInstallBinding RepositoryInstallStore::installRepositorySkill(
    const GitRepositorySkill& skill, const QList<SkillRoot>& roots,
    const std::optional<RepositoryInstallBinding>& binding, Rollback prepared) {
    QStringList replaced;
    RepositoryInstallBinding installed;
    try {
        installed = placeInstall(skill, roots, binding, prepared, replaced);
    } catch (const VeskError& error) {
        throw RepositoryInstallStoreError::undone(
            undoneInstall(prepared, error.message(), binding.has_value()));
    }
    prepared.dismiss();
    for (const QString& item : std::as_const(replaced)) {
        try {
            removeItemIfPresent(item);
        } catch (const VeskError& error) {
            // The install is whole; only a hidden leftover stays.
            qCWarning(lcInstalls).noquote() << "Could not remove" << item << "after installing"
                                            << skill.name << ":" << error.message();
        }
    }
    return installed;
}

RepositoryInstallBinding
RepositoryInstallStore::placeInstall(const GitRepositorySkill& skill, const QList<SkillRoot>& roots,
                                     const std::optional<RepositoryInstallBinding>& binding,
                                     Rollback& undo, QStringList& replaced) const {
    const QList<SkillRoot> installRoots = writableInstallRoots(roots);
    if (installRoots.isEmpty())
        throw RepositoryInstallStoreError::noInstallRoots();

    const QString copy = childPath(managedLibraryDirectory(m_homeDirectoryURL), skill.slug);
    validateManagedDestination(copy, binding);
    // A new slug leaves the former copy behind, removed below; as with uninstall, never a copy
    // outside the library (a binding from an edited or damaged state file).
    const bool hasFormerCopy =
        binding && standardizedPath(binding->localPath) != standardizedPath(copy) &&
        (itemExists(binding->localPath) || isSymbolicLink(binding->localPath));
    if (hasFormerCopy && !liesInsideManagedLibrary(binding->localPath))
        throw RepositoryInstallStoreError::copyOutsideManagedLibrary(binding->localPath);

    // Whatever stands in the way is moved aside rather than removed, so an undo can put it back.
    const auto setAside = [&](const QString& path, const QString& leftBehind) {
        const QString aside = unusedHiddenSibling(path, QStringLiteral("replaced"));
        moveItem(path, aside);
        undo.add(leftBehind + QStringLiteral(" and stays at ") + aside,
                 [path, aside] { moveItem(aside, path); });
        replaced.append(aside);
    };
    const auto previousLinkLeftBehind = [](const QString& link) {
        return QStringLiteral("The previous link ") + link +
               QStringLiteral(" could not be put back");
    };

    ensureDirectoryExists(parentFolder(copy), undo);
    // Built beside the copy: a former copy at the same place stays in use until the end.
    const QString staged = unusedHiddenSibling(copy, QStringLiteral("install"));
    undo.add(QStringLiteral("The new copy at ") + staged + QStringLiteral(" could not be removed"),
             [staged] { removeItemIfPresent(staged); });
    const QString folderHash = copySkillFolder(skill.containerPath, staged);

    QStringList newLinks;
    QSet<QString> linkedFolders;
    const QString copyFolder = resolvedPath(parentFolder(copy));
    for (const SkillRoot& root : installRoots) {
        const QString folder = resolvedPath(root.path);
        linkedFolders.insert(folder);
        // A tool's folder that is the library reads the copy as it is.
        if (folder == copyFolder)
            continue;
        const QString destination = childPath(root.path, skill.slug);
        newLinks.append(standardizedPath(destination));
        if (isSymbolicLink(destination) && linkTarget(destination) == standardizedPath(copy))
            continue;
        if (isClearableLinkDestination(destination, copy, binding))
            setAside(destination, previousLinkLeftBehind(destination));
        makeLinkToCopy(destination, copy, undo);
    }

    if (binding) {
        const QString formerCopy = standardizedPath(binding->localPath);
        const QString formerPlace = placeOf(formerCopy);
        // Judged before anything moves, since one link may lead through another.
        QStringList followingLinks;
        QStringList replacedLinks;
        for (const QString& oldLink : binding->linkedPaths) {
            if (newLinks.contains(oldLink) || !isSymbolicLink(oldLink))
                continue;
            // A link in a folder this install no longer links into (one turned off or removed
            // from Vesk) keeps serving its tool; nothing else there is touched.
            if (!linkedFolders.contains(resolvedPath(parentFolder(oldLink)))) {
                if (pathInside(oldLink, formerPlace) == QString())
                    followingLinks.append(oldLink);
                continue;
            }
            // A link of the user's at a former place stays, no longer recorded.
            if (isOwnRecordedLink(oldLink, formerCopy))
                replacedLinks.append(oldLink);
        }
        if (hasFormerCopy && !newLinks.contains(formerCopy))
            setAside(formerCopy,
                     QStringLiteral("The previous copy could not be moved back to ") + formerCopy);
        for (const QString& oldLink : std::as_const(replacedLinks))
            setAside(oldLink, previousLinkLeftBehind(oldLink));
        for (const QString& oldLink : std::as_const(followingLinks)) {
            newLinks.append(standardizedPath(oldLink));
            if (formerPlace == placeOf(copy))
                continue;
            setAside(oldLink, previousLinkLeftBehind(oldLink));
            makeLinkToCopy(oldLink, copy, undo);
        }
    }

    if (isSymbolicLink(copy) || itemExists(copy))
        setAside(copy, QStringLiteral("The previous copy could not be moved back to ") + copy);
    // The last step: nothing after it can fail.
    moveItem(staged, copy);

    RepositoryInstallBinding installed;
    installed.repositorySkillID = skill.id;
    installed.localPath = standardizedPath(copy);
    installed.linkedPaths = sortedPaths(newLinks);
    installed.syncEnabled = binding ? binding->syncEnabled : true;
    installed.lastAppliedSourceHash = skill.contentHash;
    installed.lastAppliedSourceFolderHash = folderHash;
    installed.lastAppliedSourceCommit = skill.appliedCommit;
    installed.lastSyncAt = m_clock->now();
    return installed;
}

QStringList RepositoryInstallStore::linkInstalls(const QString& copy,
                                                 const QList<SkillRoot>& roots) {
    const QStringList destinations = linkDestinations(copy, writableInstallRoots(roots));
    for (const QString& destination : destinations)
        clearLinkDestination(destination, copy, std::nullopt);

    Rollback rollback;
    try {
        for (const QString& destination : destinations) {
            makeLinkToCopy(destination, copy, rollback);
        }
    } catch (const VeskError& error) {
        rollback.undoAndRethrow(error);
    }
    return sortedPaths(standardizedPaths(destinations));
}

QStringList RepositoryInstallStore::removeLinkedInstalls(const QString& copy,
                                                         const QList<SkillRoot>& roots,
                                                         const QStringList& removedFolders) {
    // All are found before any goes, since one link may lead through another.
    QStringList removed;
    for (const CopyLink& link : linksToCopy(copy, roots, removedFolders)) {
        removeItemIfPresent(link.path);
        removed.append(standardizedPath(link.path));
    }
    return sortedPaths(removed);
}

void RepositoryInstallStore::relinkInstalls(const QString& oldCopy, const QString& newCopy,
                                            const QList<SkillRoot>& roots, bool isNested,
                                            const QStringList& removedFolders) {
    // The old copy has normally moved already: its links are told by the place they lead to,
    // and all of them before any changes, since one link may lead through another.
    const QList<CopyLink> links = linksToCopy(oldCopy, roots, removedFolders);
    const QList<SkillRoot> installRoots = writableInstallRoots(roots);
    QSet<QString> installFolders;
    for (const SkillRoot& root : installRoots)
        installFolders.insert(resolvedPath(root.path));

    // A link of the copy's name in a folder that takes installs gives way to one of the new
    // name. Every other link (one named after a tool's own folder, one in a folder turned off or
    // removed from Vesk, one into the copy) keeps its name and leads to the new path, and a
    // folder it serves the copy in takes no second link.
    const QString oldName = lastPathComponent(standardizedPath(oldCopy));
    QList<std::pair<QString, QString>> repointed;
    QSet<QString> servedFolders;
    for (const CopyLink& link : links) {
        const QString folder = resolvedPath(parentFolder(link.path));
        if (!isNested && link.inside.isEmpty() && lastPathComponent(link.path) == oldName &&
            installFolders.contains(folder))
            continue;
        repointed.append(
            {link.path, link.inside.isEmpty() ? newCopy : childPath(newCopy, link.inside)});
        if (link.inside.isEmpty())
            servedFolders.insert(folder);
    }
    // A skill inside another's folder never had links of its own.
    QStringList newDestinations;
    if (!isNested) {
        for (const QString& destination : linkDestinations(newCopy, installRoots)) {
            if (!servedFolders.contains(resolvedPath(parentFolder(destination))))
                newDestinations.append(destination);
        }
    }
    for (const QString& destination : std::as_const(newDestinations))
        clearLinkDestination(destination, newCopy, std::nullopt);

    Rollback rollback;
    try {
        for (const CopyLink& link : links) {
            removeItemIfPresent(link.path);
            rollback.add(QStringLiteral("The link ") + link.path + QStringLiteral(" to ") +
                             oldCopy + QStringLiteral(" could not be put back"),
                         [link] {
                             // Its place may have been taken again meanwhile.
                             if (!isSymbolicLink(link.path) && !itemExists(link.path))
                                 createSymbolicLink(link.path, link.destination);
                         });
        }
        for (const auto& [link, destination] : std::as_const(repointed))
            makeLinkToCopy(link, destination, rollback);
        for (const QString& destination : std::as_const(newDestinations))
            makeLinkToCopy(destination, newCopy, rollback);
    } catch (const VeskError& error) {
        rollback.undoAndRethrow(error);
    }
}

QString RepositoryInstallStore::copySkillFolder(const QString& source, const QString& copy) const {
    const QStringList leftOut = copyDirectoryTree(source, copy, {}, CopiedLinks::insideSource);
    for (const QString& link : leftOut) {
        qCWarning(lcInstalls).noquote()
            << "Left the link" << link << "of" << source
            << "out of the installed copy: it leads outside the skill's folder.";
    }
    // The copy's own hash: exactly what it holds, whatever its folder is named.
    return directoryTreeHash(copy, CopiedLinks::all);
}

std::optional<QString> RepositoryInstallStore::updateCopySkillFolder(const QString& source,
                                                                     const QString& copy) const {
    // Copied rather than moved: until the new copy has taken its place, the user's entries
    // stay where they are, whatever fails.
    QStringList kept = hiddenEntries(copy);
    kept.removeIf([](const QString& entry) { return installMarkerFileNames().contains(entry); });
    const QString staged = unusedHiddenSibling(copy, QStringLiteral("update"));
    Rollback undo;
    undo.add(QStringLiteral("The new copy at ") + staged + QStringLiteral(" could not be removed"),
             [staged] { removeItemIfPresent(staged); });
    try {
        const QString folderHash = copySkillFolder(source, staged);
        for (const QString& entry : std::as_const(kept)) {
            // Only into a real folder of the new copy, never through a link in it.
            const QString folder = parentFolder(childPath(staged, entry));
            if (!QFileInfo(folder).isDir() || resolvedPath(folder) != folder) {
                removeItemIfPresent(staged);
                return std::nullopt;
            }
            copyItemReplacing(childPath(copy, entry), childPath(staged, entry));
        }
        swapIntoPlace(staged, copy);
        return folderHash;
    } catch (const VeskError& error) {
        undo.undoAndRethrow(error);
    }
}

bool RepositoryInstallStore::liesInsideManagedLibrary(const QString& path) const {
    const QString resolved = resolvedPath(path);
    // A copy made before the library moved to its current name still belongs to Vesk.
    for (const QString& library : {currentManagedLibraryDirectory(m_homeDirectoryURL),
                                   legacyManagedLibraryDirectory(m_homeDirectoryURL)}) {
        const QString resolvedLibrary = resolvedPath(library);
        if (resolved != resolvedLibrary && isSameOrInside(resolved, resolvedLibrary))
            return true;
    }
    return false;
}

void RepositoryInstallStore::uninstall(const RepositoryInstallBinding& binding,
                                       const QList<SkillRoot>& roots) {
    if (!liesInsideManagedLibrary(binding.localPath))
        throw RepositoryInstallStoreError::copyOutsideManagedLibrary(binding.localPath);
    // A recorded path is trusted only as far as it is a link to this copy: the state file may
    // have been edited to name anything there.
    // All are judged before any goes, since one link may lead through another.
    const QString copy = resolvedPath(binding.localPath);
    QStringList links = sortedPaths(binding.linkedPaths);
    links.removeIf(
        [&](const QString& link) { return !isSymbolicLink(link) || resolvedPath(link) != copy; });
    for (const CopyLink& link : linksToCopy(binding.localPath, roots))
        links.append(link.path);
    for (const QString& link : std::as_const(links))
        removeItemIfPresent(link);
    removeItemIfPresent(binding.localPath);
}

QString RepositoryInstallStore::missingCopySummary() {
    return QStringLiteral("The installed editable copy is missing from its primary local "
                          "directory.");
}

QString RepositoryInstallStore::sourceNotIndexedSummary() {
    return QStringLiteral("The GitHub source is no longer indexed, so the linked install cannot "
                          "refresh.");
}

QString RepositoryInstallStore::bothChangedSummary() {
    return QStringLiteral("The editable installed copy changed locally while the GitHub source "
                          "also advanced. Reinstall from GitHub to reset the local copy, or keep "
                          "the local edits and stop syncing.");
}

QString RepositoryInstallStore::blockedLinkSummary(const QString& path) {
    return QStringLiteral("A file or folder that is not a link to the installed copy stands at ") +
           path +
           QStringLiteral(", so Vesk left it alone. Move it away to link the copy there "
                          "again.");
}

QString RepositoryInstallStore::copyOutsideLibrarySummary(const QString& path) {
    return QStringLiteral("The installed copy at ") + path +
           QStringLiteral(" is not a folder inside the managed skill library, so Vesk does not "
                          "update it from GitHub.");
}

QString RepositoryInstallStore::refreshFailedSummary(const QString& failure) {
    return QStringLiteral("The linked install could not refresh: ") + failure;
}

LinkRepair RepositoryInstallStore::repairLinks(const RepositoryInstallBinding& binding,
                                               const QString& copy) const {
    LinkRepair repair;
    for (const QString& path : binding.linkedPaths) {
        repair.linkedPaths.append(standardizedPath(path));
        if (isLink(path, copy))
            continue;
        if (itemExists(path)) {
            // A link of the user's that reads the copy all the same needs nothing.
            if (isSymbolicLink(path) && resolvedPath(path) == resolvedPath(copy))
                continue;
            // Someone's own file or folder, or a link leading to another version of the skill
            // (as the sync leaves at the place of a folder of the user's): the tool reads what
            // the user put there, never the copy instead.
            if (!repair.blockedPath)
                repair.blockedPath = path;
            continue;
        }
        // A tool folder the user removed stays removed.
        if (!isSymbolicLink(path) && !QFileInfo(parentFolder(path)).isDir())
            continue;
        removeSymbolicLinkIfPresent(path);
        createSymbolicLink(path, standardizedPath(copy));
        repair.repaired = true;
    }
    repair.linkedPaths = sortedPaths(repair.linkedPaths);
    return repair;
}

LinkedInstallRefresh
RepositoryInstallStore::refreshLinkedInstalls(const QList<RepositoryInstallBinding>& bindings,
                                              const QList<LocalSkill>& localSkills,
                                              const QList<GitRepositorySkill>& repositorySkills,
                                              const QSet<QString>& copiesWithUnsavedEdits) const {
    // The scanner keeps one skill per resolved folder and repository skill ids name a source
    // and a folder; should a list repeat a key all the same, its first record keeps it.
    QHash<QString, const LocalSkill*> localByFolder;
    for (const LocalSkill& skill : localSkills) {
        const QString folder = resolvedPath(skill.containerPath);
        if (!localByFolder.contains(folder))
            localByFolder.insert(folder, &skill);
    }
    QHash<QString, const GitRepositorySkill*> repositoryByID;
    for (const GitRepositorySkill& skill : repositorySkills) {
        if (!repositoryByID.contains(skill.id))
            repositoryByID.insert(skill.id, &skill);
    }

    LinkedInstallRefresh refresh;
    const auto refreshed = [&](RepositoryInstallBinding binding, const LocalSkill& local) {
        // The copy as recorded: the scanned row may be one of the tool links leading to it.
        const LinkRepair repair = repairLinks(binding, binding.localPath);
        binding.linkedPaths = repair.linkedPaths;
        refresh.changed = refresh.changed || repair.repaired;
        const bool hasUnsavedEdits =
            copiesWithUnsavedEdits.contains(resolvedPath(binding.localPath));
        binding = synced(binding, local, repositoryByID.value(binding.repositorySkillID),
                         hasUnsavedEdits, refresh);
        if (repair.blockedPath && !binding.conflictSummary)
            binding.conflictSummary = blockedLinkSummary(*repair.blockedPath);
        return binding;
    };
    for (RepositoryInstallBinding binding : bindings) {
        const LocalSkill* local = localByFolder.value(resolvedPath(binding.localPath));
        if (!local) {
            binding.conflictSummary = missingCopySummary();
            refresh.bindings.append(binding);
            continue;
        }
        // A copy that cannot be read or written keeps no other install from its refresh.
        try {
            binding = refreshed(binding, *local);
        } catch (const VeskError& error) {
            binding.conflictSummary = refreshFailedSummary(error.message());
        }
        refresh.bindings.append(binding);
    }
    return refresh;
}

RepositoryInstallBinding RepositoryInstallStore::synced(RepositoryInstallBinding binding,
                                                        const LocalSkill& local,
                                                        const GitRepositorySkill* repositorySkill,
                                                        bool hasUnsavedEdits,
                                                        LinkedInstallRefresh& refresh) const {
    if (!binding.syncEnabled) {
        binding.conflictSummary.reset();
        return binding;
    }
    if (!repositorySkill) {
        binding.conflictSummary = sourceNotIndexedSummary();
        return binding;
    }
    // The checkout holds an update nobody approved: the copy keeps the approved text.
    if (!repositorySkill->appliedCommit)
        return binding;
    // An update replaces the copy: never a folder outside the library, which an edited state
    // file or a link put in the copy's place may name, nor another copy a link leads to.
    if (isSymbolicLink(standardizedPath(binding.localPath)) ||
        !liesInsideManagedLibrary(binding.localPath)) {
        binding.conflictSummary = copyOutsideLibrarySummary(binding.localPath);
        return binding;
    }
    // The real folder, never the link the scanned row may stand at.
    const QString copy = resolvedPath(binding.localPath);
    // Installs recorded before folder hashes compare SKILL.md alone until their copy is
    // rewritten.
    const bool comparesFolders = binding.lastAppliedSourceFolderHash.has_value();
    const QString copyHash =
        comparesFolders ? directoryTreeHash(copy, CopiedLinks::all) : local.contentHash;
    const QString sourceHash = comparesFolders ? directoryTreeHash(repositorySkill->containerPath,
                                                                   CopiedLinks::insideSource)
                                               : repositorySkill->contentHash;
    const std::optional<QString>& baseline =
        comparesFolders ? binding.lastAppliedSourceFolderHash : binding.lastAppliedSourceHash;
    // Edits still in the editor count as a change of the copy, whatever the disk holds.
    const bool copyUnchanged = !hasUnsavedEdits && copyHash == baseline;
    const auto adoptSource = [&] {
        binding.lastAppliedSourceHash = repositorySkill->contentHash;
        if (comparesFolders)
            binding.lastAppliedSourceFolderHash = sourceHash;
        binding.lastAppliedSourceCommit = repositorySkill->appliedCommit;
    };
    if (!hasUnsavedEdits && copyHash == sourceHash) {
        adoptSource();
        binding.conflictSummary.reset();
        binding.lastSyncAt = m_clock->now();
    } else if (!baseline) {
        adoptSource();
    } else if (sourceHash == *baseline) {
        // Only the copy changed: the user's edits stay.
        binding.conflictSummary.reset();
    } else if (!copyUnchanged ||
               (!comparesFolders && holdsEntriesOfItsOwn(copy, repositorySkill->containerPath))) {
        binding.conflictSummary = bothChangedSummary();
    } else if (const std::optional<QString> copiedHash =
                   updateCopySkillFolder(repositorySkill->containerPath, copy)) {
        adoptSource();
        binding.lastAppliedSourceFolderHash = *copiedHash;
        binding.conflictSummary.reset();
        binding.lastSyncAt = m_clock->now();
        refresh.changed = true;
        refresh.activityMessages.append(QStringLiteral("Updated linked install for ") +
                                        repositorySkill->name);
    } else {
        // A hidden entry of the user's has no folder left in the new copy: it stays as it is.
        binding.conflictSummary = bothChangedSummary();
    }
    return binding;
}
