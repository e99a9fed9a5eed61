/*
 * Copies, moves, replaces, hashes and compares files and folder trees, using std::filesystem
 * together with POSIX and Linux rename calls; paths pass through QFile's file-name encoding. A
 * replacement is first built under a hidden, randomly named sibling of the destination and then
 * swapped in by rename, so the destination holds either its old or its new content; if anything
 * fails, the staged item is removed. TreeWalk produces one ordered, filtered listing that
 * copyDirectoryTree, directoryTreeHash and directoryTreeEntries all share, so the three agree on
 * what a tree contains. Failures throw FileSystemError with the path, while query helpers such as
 * itemExists and isSymbolicLink turn errors into false.
 */
#include "library/FileHelpers.h"

#include "library/Rollback.h"
#include "library/Sha256.h"
#include "library/VeskError.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QRandomGenerator>

#include <cerrno>
#include <cstdio>
#include <fcntl.h>
#include <filesystem>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <array>
#include <fstream>
#include <set>
#include <string>
#include <vector>

namespace fs = std::filesystem;

namespace {

// Both directions use QFile's file-name encoding, the same one QFile uses to open files.
fs::path toFs(const QString& path) {
    return fs::path(QFile::encodeName(path).toStdString());
}

QString fromFs(const fs::path& path) {
    return QFile::decodeName(QByteArray::fromStdString(path.string()));
}

// Wraps a raw errno in the generic category, so callers can compare it with std::errc values.
[[noreturn]] void throwErrno(const QString& path, int error) {
    throw FileSystemError(path, std::error_code(error, std::generic_category()));
}

void check(const QString& path, const std::error_code& ec) {
    if (ec)
        throw FileSystemError(path, ec);
}

QString parentOf(const QString& path) {
    return QFileInfo(path).path();
}

QString nameOf(const QString& path) {
    return QFileInfo(path).fileName();
}

// A hidden, unused name beside `path`, for building a replacement before swapping it in.
QString temporarySibling(const QString& path, const QString& purpose) {
    // Loops until a name is free. The check is only a snapshot, so a caller that creates the item
    // must still handle a clash, as writeFileAtomically does on EEXIST. For example, /a/skill with
    // purpose "copy" gives a name such as /a/.skill.copy-0000beef: eight zero-padded hex digits,
    // with a leading dot that also keeps TreeWalk from listing it.
    for (;;) {
        const QString candidate =
            parentOf(path) + QStringLiteral("/.%1.%2-%3")
                                 .arg(nameOf(path), purpose)
                                 .arg(QRandomGenerator::global()->generate(), 8, 16, QChar(u'0'));
        std::error_code ec;
        if (!fs::exists(fs::symlink_status(toFs(candidate), ec)))
            return candidate;
    }
}

// Links keep their parent folders resolved but stay links themselves, so a link to a folder
// is compared by where the link sits, not by where it points.
QString resolvedLinkPlace(const QString& path) {
    // For example, when /x is a link to /y, /x/link gives /y/link whatever /x/link itself points
    // to.
    return resolvedPath(parentOf(standardizedPath(path))) + u'/' + nameOf(path);
}

// Refuses when either place equals the other or lies inside it: copying /a into /a/b, or /a/b over
// /a, would copy into its own source or delete it.
void refuseOverlap(const QString& source, const QString& destination) {
    const QString from = resolvedLinkPlace(source);
    const QString to = resolvedLinkPlace(destination);
    if (isSameOrInside(from, to) || isSameOrInside(to, from))
        throw FileSystemError(destination,
                              QStringLiteral("A copy cannot replace its own source or a folder "
                                             "that contains it, nor go inside its source."));
}

// Copies one item as it is: a file with its content and permissions, a folder with
// everything in it, a link as a link. The destination must not exist yet.
void copyRaw(const fs::path& source, const fs::path& destination) {
    // symlink_status is used, so a link is copied as a link and never followed.
    std::error_code ec;
    const fs::file_status status = fs::symlink_status(source, ec);
    check(fromFs(source), ec);
    if (fs::is_symlink(status)) {
        fs::copy_symlink(source, destination, ec);
    } else if (fs::is_directory(status)) {
        // copy_symlinks keeps the links inside the folder as links instead of copying what they
        // point to.
        fs::copy(source, destination, fs::copy_options::recursive | fs::copy_options::copy_symlinks,
                 ec);
    } else {
        fs::copy_file(source, destination, ec);
    }
    // One check covers all three branches and reports the failure against the source path.
    check(fromFs(source), ec);
}

void copyRaw(const QString& source, const QString& destination) {
    copyRaw(toFs(source), toFs(destination));
}

} // namespace

// When nothing is at the destination, the replacement is simply moved there, which also works
// across file systems.
void swapIntoPlace(const QString& replacement, const QString& destination) {
    std::error_code ec;
    const fs::file_status old = fs::symlink_status(toFs(destination), ec);
    if (!fs::exists(old)) {
        moveItem(replacement, destination);
        return;
    }
    const QByteArray from = QFile::encodeName(replacement);
    const QByteArray to = QFile::encodeName(destination);
    // A link or a file gives way to anything but a folder in one rename.
    if (!fs::is_directory(old) && !fs::is_directory(fs::symlink_status(toFs(replacement), ec))) {
        if (::rename(from.constData(), to.constData()) != 0)
            throwErrno(destination, errno);
        return;
    }
    // Anything else trades places with the replacement in one rename; the old item is removed
    // from the replacement's hidden name.
    if (::renameat2(AT_FDCWD, from.constData(), AT_FDCWD, to.constData(), RENAME_EXCHANGE) == 0) {
        removeItemIfPresent(replacement);
        return;
    }
    // EINVAL means the file system cannot do RENAME_EXCHANGE. Any other error is thrown as it is,
    // before anything has moved.
    if (errno != EINVAL)
        throwErrno(destination, errno);
    // A file system that cannot trade two entries: the old item goes aside first.
    const QString aside = temporarySibling(destination, QStringLiteral("replaced"));
    // For a moment nothing is at the destination. If the second rename fails, the old item is put
    // back, ignoring that rename's own error, and the first failure is thrown.
    fs::rename(toFs(destination), toFs(aside), ec);
    check(destination, ec);
    fs::rename(toFs(replacement), toFs(destination), ec);
    if (ec) {
        std::error_code ignored;
        fs::rename(toFs(aside), toFs(destination), ignored);
        throw FileSystemError(destination, ec);
    }
    // The old item is removed only once the replacement is in place.
    removeItemIfPresent(aside);
}

namespace {

// Renames without replacing anything at the destination; gives 0, or the errno of the failure.
int renameKeeping(const QString& source, const QString& destination) {
    const QByteArray from = QFile::encodeName(source);
    const QByteArray to = QFile::encodeName(destination);
    // RENAME_NOREPLACE makes the kernel itself refuse an existing destination with EEXIST.
    if (::renameat2(AT_FDCWD, from.constData(), AT_FDCWD, to.constData(), RENAME_NOREPLACE) == 0)
        return 0;
    // The fallback below checks isSymbolicLink as well, because itemExists follows a dangling link
    // and reports nothing there.
    if (errno != EINVAL)
        return errno;
    // The file system cannot refuse a replacement by itself: check first.
    if (isSymbolicLink(destination) || itemExists(destination))
        return EEXIST;
    return ::rename(from.constData(), to.constData()) == 0 ? 0 : errno;
}

} // namespace

// keep refuses an existing destination and exchange swaps two existing items; any other mode
// passes no flag and replaces the destination as rename does.
void renameItem(const QString& source, const QString& destination, RenameMode mode) {
    if (mode == RenameMode::keep) {
        if (const int error = renameKeeping(source, destination))
            throwErrno(destination, error);
        return;
    }
    const unsigned flags = mode == RenameMode::exchange ? RENAME_EXCHANGE : 0;
    if (::renameat2(AT_FDCWD, QFile::encodeName(source).constData(), AT_FDCWD,
                    QFile::encodeName(destination).constData(), flags) != 0)
        throwErrno(destination, errno);
}

namespace {

// Runs `build` on a fresh temporary sibling of the destination and swaps the result in;
// whatever goes wrong, the temporary item is cleaned away.
template <typename Build> void replaceWithBuilt(const QString& destination, Build build) {
    // The parent is created first so the staging sibling sits beside the destination on the same
    // file system, where the final rename can work.
    ensureDirectoryExists(parentOf(destination));
    const QString staging = temporarySibling(destination, QStringLiteral("copy"));
    try {
        build(staging);
        swapIntoPlace(staging, destination);
    } catch (...) {
        std::error_code ignored;
        // remove_all also clears a partly built staging folder. Its errors are ignored so that the
        // original exception is the one rethrown.
        fs::remove_all(toFs(staging), ignored);
        throw;
    }
}

// True when `path` is `folder` or lies below it, both taken as written.
bool liesWithin(const fs::path& path, const fs::path& folder) {
    // Purely lexical. For example, a/b/c against a gives b/c, which is inside; a/x against a/b
    // gives ../x, which is outside; a against a gives ".", which counts as inside.
    const fs::path relative = path.lexically_relative(folder);
    return !relative.empty() && *relative.begin() != "..";
}

// A link inside `root` whose stored destination is relative and stays inside `root`, as
// written (so its copy stays inside the copy) and resolved (so it does not leave through
// another link).
bool linksInside(const fs::path& link, const fs::path& root) {
    std::error_code ec;
    // An unreadable link, or one with an absolute destination, counts as leaving the root.
    const fs::path stored = fs::read_symlink(link, ec);
    if (ec || stored.is_absolute())
        return false;
    // For example, root/d/link storing ../f becomes root/f, which is inside, while storing ../../f
    // leaves the root.
    if (!liesWithin((link.parent_path() / stored).lexically_normal(), root.lexically_normal()))
        return false;
    // weakly_canonical follows every link along the way, so a chain through an outside link is
    // caught here even when the written destination looks inside.
    const fs::path resolved = fs::weakly_canonical(link, ec);
    if (ec)
        return false;
    const fs::path resolvedRoot = fs::weakly_canonical(root, ec);
    return !ec && liesWithin(resolved, resolvedRoot);
}

// One entry a copy of a tree takes, by its path relative to the tree.
struct TreeEntry {
    fs::path relative;
    fs::file_type type;
};

// What a copy of the tree below `root` takes, as copyDirectoryTree describes it, each folder's
// entries in the byte order of their names and each folder before its contents. Links that
// `links` leaves out are added to `leftOutLinks`.
class TreeWalk {
public:
    // The whole walk happens in the constructor, so readers see one fixed listing. Excluded names
    // are encoded once to compare with the native names.
    TreeWalk(fs::path root, const QSet<QString>& excludedNames, CopiedLinks links)
        : m_root(std::move(root))
        , m_links(links) {
        for (const QString& name : excludedNames)
            m_excludedNames.insert(QFile::encodeName(name).toStdString());
        walk(fs::path());
    }

    const std::vector<TreeEntry>& entries() const { return m_entries; }
    const QStringList& leftOutLinks() const { return m_leftOutLinks; }

private:
    void walk(const fs::path& folder) {
        std::vector<fs::path> names;
        std::error_code ec;
        // A listing error stops the loop and leaves ec set for the check below.
        for (fs::directory_iterator listing(m_root / folder, ec), end; !ec && listing != end;
             listing.increment(ec)) {
            const fs::path name = listing->path().filename();
            // Hidden names (starting with a dot) and excluded names are skipped at every depth.
            if (!name.native().starts_with('.') && !m_excludedNames.contains(name.native()))
                names.push_back(name);
        }
        // An unreadable folder, or one that went away meanwhile, is left out.
        if (ec)
            return;
        // Sorting by the bytes of the native names makes the result independent of the order in
        // which the directory lists them, which keeps the hash stable.
        std::sort(names.begin(), names.end(),
                  [](const fs::path& a, const fs::path& b) { return a.native() < b.native(); });
        for (const fs::path& name : names) {
            const fs::path relative = folder / name;
            // An entry that was listed but cannot be examined throws, unlike an unreadable folder.
            const fs::file_status status = fs::symlink_status(m_root / relative, ec);
            if (ec)
                throw FileSystemError(fromFs(m_root / relative), ec);
            // Links are checked only in insideSource mode; in any other mode every link is kept.
            if (fs::is_symlink(status) && m_links == CopiedLinks::insideSource &&
                !linksInside(m_root / relative, m_root)) {
                m_leftOutLinks.append(fromFs(relative));
                continue;
            }
            // Sockets, pipes and devices are no part of a skill and are left out.
            if (!fs::is_directory(status) && !fs::is_symlink(status) &&
                !fs::is_regular_file(status))
                continue;
            // The folder is pushed before its contents are walked, so copyDirectoryTree creates it
            // before anything goes inside.
            m_entries.push_back({relative, status.type()});
            if (fs::is_directory(status))
                walk(relative);
        }
    }

    fs::path m_root;
    CopiedLinks m_links;
    std::set<std::string> m_excludedNames;
    std::vector<TreeEntry> m_entries;
    QStringList m_leftOutLinks;
};

// The SHA-256 of the file's bytes; the file is read by its byte path, so any name will do.
QByteArray fileDigest(const fs::path& file) {
    // Reading in 64 KiB blocks keeps memory use flat for large files.
    std::ifstream reading(file, std::ios::binary);
    if (!reading)
        throwErrno(fromFs(file), errno ? errno : EIO);
    Sha256 digest;
    std::array<char, 64 * 1024> buffer;
    // The loop also takes the last partial block: read fails at the end of the file, but gcount
    // still holds the bytes it read.
    while (reading.read(buffer.data(), buffer.size()) || reading.gcount() > 0)
        digest.addData(QByteArrayView(buffer.data(), reading.gcount()));
    // bad() separates a real read error from the ordinary end of file that ended the loop.
    if (reading.bad())
        throwErrno(fromFs(file), EIO);
    return digest.result();
}

} // namespace

void ensureDirectoryExists(const QString& folder) {
    std::error_code ec;
    fs::create_directories(toFs(folder), ec);
    // Makes a non-folder already at that path fail as not_a_directory instead of passing.
    if (!ec && !fs::is_directory(toFs(folder), ec))
        ec = std::make_error_code(std::errc::not_a_directory);
    check(folder, ec);
}

// Records each folder it makes, so the rollback undoes only what this call created.
void ensureDirectoryExists(const QString& folder, Rollback& rollback) {
    QStringList missing;
    // Climbs until it meets something present (a link counts, even a dangling one) or the root;
    // prepend keeps the topmost first. For example, for /a/b/c with only /a present, missing
    // becomes /a/b then /a/b/c.
    for (QString path = standardizedPath(folder);
         path != u"/" && !isSymbolicLink(path) && !itemExists(path); path = parentFolder(path))
        missing.prepend(path);
    for (const QString& path : std::as_const(missing)) {
        std::error_code ec;
        const bool made = fs::create_directory(toFs(path), ec);
        check(path, ec);
        // create_directory returns false when the folder already exists, having been made
        // meanwhile by someone else; that folder is not this call's to remove.
        if (!made)
            continue;
        rollback.add(QStringLiteral("The folder ") + path + QStringLiteral(" could not be removed"),
                     [path] {
                         // Only while empty: anything inside came from elsewhere.
                         if (::rmdir(QFile::encodeName(path).constData()) != 0 && errno != ENOENT)
                             throwErrno(path, errno);
                     });
    }
    // Reports a non-folder in the way at the target itself, where the loop above stops without
    // checking.
    ensureDirectoryExists(folder);
}

// An error reading the status counts as nothing present. A folder goes with all its contents; a
// link is removed itself, not what it points to.
void removeItemIfPresent(const QString& path) {
    std::error_code ec;
    const fs::file_status status = fs::symlink_status(toFs(path), ec);
    if (ec || !fs::exists(status))
        return;
    if (fs::is_directory(status))
        fs::remove_all(toFs(path), ec);
    else
        fs::remove(toFs(path), ec);
    check(path, ec);
}

// The overlap check runs before staging, so a refused copy touches nothing.
void copyItemReplacing(const QString& source, const QString& destination) {
    refuseOverlap(source, destination);
    replaceWithBuilt(destination, [&](const QString& staging) { copyRaw(source, staging); });
}

QStringList copyDirectoryTree(const QString& source, const QString& destination,
                              const QSet<QString>& excludedNames, CopiedLinks links) {
    refuseOverlap(source, destination);
    // The listing is taken before the staging folder exists, and only the entries it lists are
    // copied.
    const TreeWalk walk(toFs(QDir::cleanPath(source)), excludedNames, links);
    replaceWithBuilt(destination, [&](const QString& staging) {
        ensureDirectoryExists(staging);
        const fs::path root = toFs(QDir::cleanPath(source));
        const fs::path copy = toFs(staging);
        for (const TreeEntry& entry : walk.entries()) {
            if (entry.type == fs::file_type::directory) {
                std::error_code ec;
                // Folders are created empty and filled by later entries, so hidden and excluded
                // names never reach the copy.
                fs::create_directory(copy / entry.relative, ec);
                check(fromFs(copy / entry.relative), ec);
            } else {
                copyRaw(root / entry.relative, copy / entry.relative);
            }
        }
    });
    // Links that were left out are returned for the caller to report; the copy itself still
    // succeeds.
    return walk.leftOutLinks();
}

QString directoryTreeHash(const QString& folder, CopiedLinks links) {
    const fs::path root = toFs(QDir::cleanPath(folder));
    const TreeWalk walk(root, {}, links);
    // Each entry is its kind, its path and a NUL, then for a file its owner's execute bit
    // and its bytes' digest, for a link its stored destination and a NUL: no two trees give
    // the same stream.
    Sha256 hash;
    for (const TreeEntry& entry : walk.entries()) {
        const fs::path path = root / entry.relative;
        const std::string& relative = entry.relative.native();
        std::error_code ec;
        switch (entry.type) {
        case fs::file_type::directory:
            hash.addData("d");
            // The +1 takes the native string's terminating NUL into the hash, which marks where
            // the path ends.
            hash.addData(QByteArrayView(relative.data(), qsizetype(relative.size() + 1)));
            break;
        case fs::file_type::symlink: {
            const fs::path stored = fs::read_symlink(path, ec);
            check(fromFs(path), ec);
            hash.addData("l");
            hash.addData(QByteArrayView(relative.data(), qsizetype(relative.size() + 1)));
            hash.addData(QByteArrayView(stored.c_str(), qsizetype(stored.native().size() + 1)));
            break;
        }
        default: {
            // fs::status follows links, but only regular files reach this case, so it reads the
            // file's own permissions.
            const fs::perms permissions = fs::status(path, ec).permissions();
            check(fromFs(path), ec);
            hash.addData("f");
            hash.addData(QByteArrayView(relative.data(), qsizetype(relative.size() + 1)));
            // Only the owner's execute bit counts, so other permission changes leave the hash
            // unchanged.
            hash.addData((permissions & fs::perms::owner_exec) != fs::perms::none ? "x" : "-");
            hash.addData(fileDigest(path));
            break;
        }
        }
    }
    // Hex text of the digest, so equal trees give equal strings.
    return QString::fromLatin1(hash.result().toHex());
}

// Relative paths in the same order, with the same filtering, as the copy and the hash.
QStringList directoryTreeEntries(const QString& folder, CopiedLinks links) {
    const TreeWalk walk(toFs(QDir::cleanPath(folder)), {}, links);
    QStringList entries;
    entries.reserve(qsizetype(walk.entries().size()));
    for (const TreeEntry& entry : walk.entries())
        entries.append(fromFs(entry.relative));
    return entries;
}

namespace {

// Unlike TreeWalk, this reports hidden names instead of skipping them and does not descend into a
// hidden folder. Any listing or status error throws.
void collectHiddenEntries(const fs::path& root, const fs::path& folder, QStringList& hidden) {
    const fs::path listed = folder.empty() ? root : root / folder;
    std::error_code ec;
    fs::directory_iterator listing(listed, ec);
    for (const fs::directory_iterator end; !ec && listing != end; listing.increment(ec)) {
        const fs::path relative = folder / listing->path().filename();
        if (relative.filename().native().starts_with('.')) {
            hidden.append(fromFs(relative));
            continue;
        }
        // symlink_status is used, so a link to a folder is not entered.
        const fs::file_status status = fs::symlink_status(root / relative, ec);
        check(fromFs(root / relative), ec);
        if (fs::is_directory(status))
            collectHiddenEntries(root, relative, hidden);
    }
    check(fromFs(listed), ec);
}

} // namespace

QStringList hiddenEntries(const QString& folder) {
    QStringList hidden;
    collectHiddenEntries(toFs(QDir::cleanPath(folder)), fs::path(), hidden);
    // Sorted because the recursion returns names in the order the directory lists them.
    hidden.sort();
    return hidden;
}

namespace {

// The status of the item itself, not_found when nothing is there.
fs::file_status statusOf(const fs::path& path) {
    // symlink_status sets an error for a missing path, which is the one case that is not thrown.
    std::error_code ec;
    const fs::file_status status = fs::symlink_status(path, ec);
    if (status.type() != fs::file_type::not_found)
        check(fromFs(path), ec);
    return status;
}

// Hidden names are included here, unlike in TreeWalk. The sort lets two folders be compared as
// plain lists.
std::vector<fs::path> sortedNames(const fs::path& folder) {
    std::vector<fs::path> names;
    std::error_code ec;
    for (fs::directory_iterator listing(folder, ec), end; !ec && listing != end;
         listing.increment(ec))
        names.push_back(listing->path().filename());
    check(fromFs(folder), ec);
    std::sort(names.begin(), names.end(),
              [](const fs::path& a, const fs::path& b) { return a.native() < b.native(); });
    return names;
}

// Reads both files in step. Differing counts mean differing lengths, and both reaching the end
// together with a count of 0 means the files are equal.
bool sameBytes(const fs::path& first, const fs::path& second) {
    std::ifstream a(first, std::ios::binary);
    std::ifstream b(second, std::ios::binary);
    if (!a || !b)
        throwErrno(fromFs(!a ? first : second), errno ? errno : EIO);
    std::array<char, 64 * 1024> bufferA;
    std::array<char, 64 * 1024> bufferB;
    for (;;) {
        a.read(bufferA.data(), bufferA.size());
        b.read(bufferB.data(), bufferB.size());
        if (a.bad() || b.bad())
            throwErrno(fromFs(a.bad() ? first : second), EIO);
        if (a.gcount() != b.gcount() ||
            !std::equal(bufferA.begin(), bufferA.begin() + a.gcount(), bufferB.begin()))
            return false;
        if (a.gcount() == 0)
            return true;
    }
}

// Compares the items themselves, not what links point to. Links are compared by their stored
// destination text; other items by type and full permission bits first, then files by bytes and
// folders by equal sorted names with recursively equal children. Two missing paths count as
// different.
bool sameContent(const fs::path& first, const fs::path& second) {
    const fs::file_status a = statusOf(first);
    const fs::file_status b = statusOf(second);
    if (a.type() != b.type() || !fs::exists(a))
        return false;
    if (fs::is_symlink(a)) {
        std::error_code ec;
        const fs::path storedA = fs::read_symlink(first, ec);
        check(fromFs(first), ec);
        const fs::path storedB = fs::read_symlink(second, ec);
        check(fromFs(second), ec);
        return storedA == storedB;
    }
    if (a.permissions() != b.permissions())
        return false;
    if (fs::is_regular_file(a))
        return sameBytes(first, second);
    // Other kinds, such as pipes, never compare equal.
    if (!fs::is_directory(a))
        return false;
    const std::vector<fs::path> names = sortedNames(first);
    if (names != sortedNames(second))
        return false;
    return std::all_of(names.cbegin(), names.cend(), [&](const fs::path& name) {
        return sameContent(first / name, second / name);
    });
}

} // namespace

bool haveSameContent(const QString& first, const QString& second) {
    return sameContent(toFs(first), toFs(second));
}

std::optional<QByteArray> readRegularFile(const QString& file) {
    // Non-blocking, so that opening a pipe returns at once and is refused below.
    const int fd =
        ::open(QFile::encodeName(file).constData(), O_RDONLY | O_NOFOLLOW | O_NONBLOCK | O_CLOEXEC);
    // A missing file gives none. O_NOFOLLOW makes a link at the final name fail with ELOOP, which
    // gets its own message.
    if (fd < 0) {
        if (errno == ENOENT)
            return std::nullopt;
        if (errno == ELOOP)
            throw FileSystemError(file,
                                  QStringLiteral("Is a symbolic link, which is not followed."));
        throwErrno(file, errno);
    }
    auto fail = [&](int error) {
        ::close(fd);
        throwErrno(file, error);
    };
    struct stat info {};
    // fstat on the open descriptor describes the very item that will be read; a pipe, device or
    // folder is refused next.
    if (::fstat(fd, &info) != 0)
        fail(errno);
    if (!S_ISREG(info.st_mode)) {
        ::close(fd);
        throw FileSystemError(file, QStringLiteral("Is not a regular file."));
    }
    // The fstat size is only a hint: readToEndAndClose reads up to the real end and closes fd.
    return readToEndAndClose(fd, file, info.st_size);
}

QByteArray readToEndAndClose(int fd, const QString& file, qint64 expectedSize) {
    QByteArray bytes;
    readToEndAndClose(fd, file, expectedSize, bytes);
    return bytes;
}

void readToEndAndClose(int fd, const QString& file, qint64 expectedSize, QByteArray& bytes) {
    // One byte more than expected, so a file that grew since fstat is still read whole.
    bytes.resize(qsizetype(expectedSize) + 1);
    qsizetype filled = 0;
    for (;;) {
        // Doubles the buffer when it is full, so a file that grew far beyond the hint still takes
        // few reads. For example, with 100 expected the buffer starts at 101, and if all 101 bytes
        // arrive it grows to 202.
        if (filled == bytes.size())
            bytes.resize(bytes.size() * 2);
        const ssize_t count = ::read(fd, bytes.data() + filled, size_t(bytes.size() - filled));
        if (count < 0) {
            const int error = errno;
            // An interrupted read is retried. Any other error closes the descriptor before
            // throwing.
            if (error == EINTR)
                continue;
            ::close(fd);
            throwErrno(file, error);
        }
        if (count == 0)
            break;
        filled += count;
        // A read that stops short exactly at the expected size has met the file's end: a scan
        // of thousands of files saves the extra read that would only find it.
        if (filled == expectedSize)
            break;
    }
    ::close(fd);
    // Drops the unused tail, including the spare byte.
    bytes.truncate(filled);
}

// Stored as UTF-8.
void writeText(const QString& text, const QString& file) {
    writeFileAtomically(file, text.toUtf8());
}

// Writes to a fresh hidden sibling, flushes it to disk and renames it over the file, so a reader
// sees either the old content or the new.
void writeFileAtomically(const QString& file, const QByteArray& bytes) {
    ensureDirectoryExists(parentOf(file));

    QString temporary;
    int fd = -1;
    // With O_EXCL, a name that another writer took between the check and the open fails with
    // EEXIST, and a new name is tried.
    while (fd < 0) {
        temporary = temporarySibling(file, QStringLiteral("write"));
        // 0666 lets the umask decide, as for any newly created file.
        fd = ::open(QFile::encodeName(temporary).constData(),
                    O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, 0666);
        if (fd < 0 && errno != EEXIST)
            throwErrno(file, errno);
    }

    auto fail = [&](int error) {
        ::close(fd);
        ::unlink(QFile::encodeName(temporary).constData());
        throwErrno(file, error);
    };

    // An existing regular file keeps its permissions.
    struct stat existing {};
    // lstat is used, so a link at the file's name contributes no permissions. The rename then
    // replaces the link itself, not its target. 07777 keeps the setuid, setgid and sticky bits
    // along with the usual ones.
    if (::lstat(QFile::encodeName(file).constData(), &existing) == 0 && S_ISREG(existing.st_mode))
        ::fchmod(fd, existing.st_mode & 07777);

    const char* data = bytes.constData();
    qsizetype remaining = bytes.size();
    // write may take fewer bytes than asked; the loop advances by what was actually written.
    while (remaining > 0) {
        const ssize_t written = ::write(fd, data, static_cast<size_t>(remaining));
        if (written < 0) {
            if (errno == EINTR)
                continue;
            fail(errno);
        }
        data += written;
        remaining -= written;
    }
    // fsync comes before the rename, so the data is on disk before the new name makes it visible.
    if (::fsync(fd) != 0)
        fail(errno);
    // close can report a delayed write error, so it is checked too. fail is not used here because
    // the descriptor is already closed.
    if (::close(fd) != 0) {
        const int error = errno;
        ::unlink(QFile::encodeName(temporary).constData());
        throwErrno(file, error);
    }
    if (::rename(QFile::encodeName(temporary).constData(), QFile::encodeName(file).constData()) !=
        0) {
        const int error = errno;
        ::unlink(QFile::encodeName(temporary).constData());
        throwErrno(file, error);
    }
}

// Gives callers the same hidden, unused sibling name that the staging steps here use.
QString unusedHiddenSibling(const QString& path, const QString& purpose) {
    return temporarySibling(path, purpose);
}

// A plain rename is tried first, and it never replaces the destination.
void moveItem(const QString& source, const QString& destination) {
    const int error = renameKeeping(source, destination);
    if (error == 0)
        return;
    // Errors about an existing item name the destination; other errors name the source.
    if (error != EXDEV)
        throwErrno(error == EEXIST || error == ENOTEMPTY ? destination : source, error);

    // Another file system: copy beside the destination, put the copy in place, then remove
    // the original.
    if (isSymbolicLink(destination) || itemExists(destination))
        throwErrno(destination, EEXIST);
    ensureDirectoryExists(parentOf(destination));
    const QString staging = temporarySibling(destination, QStringLiteral("move"));
    try {
        // copyRaw copies links as links and folders whole. renameKeeping then puts the copy in
        // place without replacing anything that appeared meanwhile.
        copyRaw(source, staging);
        if (const int placed = renameKeeping(staging, destination))
            throwErrno(destination, placed);
    } catch (...) {
        std::error_code ignored;
        fs::remove_all(toFs(staging), ignored);
        throw;
    }
    // The source is removed only once the copy is in place; if that removal fails, both items
    // remain and the error is thrown.
    removeItemIfPresent(source);
}

// Compares resolved paths, so links on either side do not hide containment. For example, /r/a/b
// with base /r gives "a/b", the base itself gives an empty string, and base / gives the path
// without its leading slash.
std::optional<QString> relativePath(const QString& path, const QString& base) {
    const QString resolvedFile = resolvedPath(path);
    const QString resolvedBase = resolvedPath(base);
    if (!isSameOrInside(resolvedFile, resolvedBase))
        return std::nullopt;
    if (resolvedFile == resolvedBase)
        return QString();
    const qsizetype prefix = resolvedBase == u"/" ? 1 : resolvedBase.size() + 1;
    return resolvedFile.mid(prefix);
}

// None for a missing file or an invalid time; otherwise the time in UTC.
std::optional<QDateTime> contentModificationDate(const QString& file) {
    const QFileInfo info(file);
    if (!info.exists())
        return std::nullopt;
    const QDateTime modified = info.lastModified();
    if (!modified.isValid())
        return std::nullopt;
    return modified.toUTC();
}

// Made absolute against the current folder, then cleaned of ".", ".." and doubled slashes by text
// alone; links are not resolved.
QString standardizedPath(const QString& path) {
    return QDir::cleanPath(QFileInfo(path).absoluteFilePath());
}

QString childPath(const QString& folder, const QString& name) {
    // Avoids a doubled slash when the folder already ends in one: "/" and "a" give "/a".
    return folder.endsWith(u'/') ? folder + name : folder + u'/' + name;
}

// Trailing slashes are ignored: "/a/b/" gives "b", while "/" and "" give an empty string.
QString lastPathComponent(const QString& path) {
    qsizetype end = path.size();
    while (end > 0 && path[end - 1] == u'/')
        --end;
    const QStringView trimmed = QStringView(path).first(end);
    return trimmed.sliced(trimmed.lastIndexOf(u'/') + 1).toString();
}

// The root is its own parent: "/a" and "/" both give "/".
QString parentFolder(const QString& path) {
    const QString standardized = standardizedPath(path);
    const qsizetype separator = standardized.lastIndexOf(u'/');
    return separator <= 0 ? QStringLiteral("/") : standardized.first(separator);
}

// weakly_canonical resolves the existing leading part of the path and keeps the rest as written.
// On error, the lexical form is returned instead.
QString resolvedPath(const QString& path) {
    std::error_code ec;
    const fs::path resolved = fs::weakly_canonical(toFs(standardizedPath(path)), ec);
    if (ec)
        return standardizedPath(path);
    return QDir::cleanPath(fromFs(resolved));
}

// Lexical. The separator test keeps /ab from counting as inside /a, and the root contains every
// path.
bool isSameOrInside(const QString& path, const QString& folder) {
    const QString child = QDir::cleanPath(path);
    const QString parent = QDir::cleanPath(folder);
    if (child == parent || parent == u"/")
        return true;
    return child.startsWith(parent + u'/');
}

// fs::exists follows links, so a dangling link counts as absent, and so does any error.
bool itemExists(const QString& path) {
    std::error_code ec;
    return fs::exists(toFs(path), ec);
}

bool isSymbolicLink(const QString& path) {
    std::error_code ec;
    return fs::is_symlink(fs::symlink_status(toFs(path), ec));
}

// A relative destination is taken from the link's own folder, and the result is cleaned by text,
// not resolved further. None when the path is not a readable link.
std::optional<QString> linkTarget(const QString& path) {
    std::error_code ec;
    const fs::path stored = fs::read_symlink(toFs(path), ec);
    if (ec)
        return std::nullopt;
    const QString destination = fromFs(stored);
    if (stored.is_absolute())
        return standardizedPath(destination);
    return standardizedPath(parentOf(standardizedPath(path)) + u'/' + destination);
}

bool linkStaysInside(const QString& link, const QString& folder) {
    return linksInside(toFs(link), toFs(folder));
}

// The destination is stored as given, relative or absolute.
void createSymbolicLink(const QString& link, const QString& destination) {
    std::error_code ec;
    fs::create_directory_symlink(toFs(destination), toFs(link), ec);
    check(link, ec);
}

// Only a link is removed; a real file or folder at the path stays.
void removeSymbolicLinkIfPresent(const QString& path) {
    if (isSymbolicLink(path))
        removeItemIfPresent(path);
}
