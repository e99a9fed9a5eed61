#pragma once

#include <QByteArray>
#include <QDateTime>
#include <QSet>
#include <QString>
#include <QStringList>

#include <optional>

class Rollback;

// Small file operations shared by everything that writes to disk. Paths are absolute.
// Failures throw FileSystemError carrying the platform's description of the error.
// None of them ever follows a symbolic link when removing or replacing an item.

// Creates the folder and every missing parent; an existing folder (or a link to one) is fine,
// a file at the path or at a parent's path is an error.
void ensureDirectoryExists(const QString& folder);

// The same, and for each folder it makes a step in `rollback` that removes that folder again
// while it is empty.
void ensureDirectoryExists(const QString& folder, Rollback& rollback);

// Removes whatever is at the path: a folder with its contents, a file, or a symbolic link
// itself (dangling ones included, never the link's target). A missing path is no error.
void removeItemIfPresent(const QString& path);

// Replaces the destination with a copy of the source: a file with its content, a folder with
// everything in it, a link as a link. The copy is built beside the destination and swapped in,
// so a failure leaves the old destination as it was. Refuses when the two paths are the same
// or one lies inside the other.
void copyItemReplacing(const QString& source, const QString& destination);

// Which symbolic links copyDirectoryTree copies.
enum class CopiedLinks {
    all,
    // Only links whose stored destination is relative and leads inside the source folder,
    // both as written and once resolved: a copy of a tree from elsewhere never links out of
    // itself.
    insideSource,
};

// Replaces the destination folder with a copy of the source tree, leaving out hidden entries
// (names beginning with a dot), entries whose name is in `excludedNames` (a folder with its
// contents) and folders that cannot be read. Names are copied byte for byte, UTF-8 or not.
// Links are copied as links, never followed; with CopiedLinks::insideSource those that lead
// elsewhere are left out too. A missing source gives an empty destination. Built beside the
// destination and swapped in. Returns the links left out, as paths relative to the source.
QStringList copyDirectoryTree(const QString& source, const QString& destination,
                              const QSet<QString>& excludedNames = {},
                              CopiedLinks links = CopiedLinks::all);

// A SHA-256 (hexadecimal) of the tree as copyDirectoryTree(folder, …, {}, links) copies it, so
// a copy hashes as its source did: every entry's name bytes and kind, each file's bytes and
// whether its owner may execute it, each link's stored destination. Independent of the order
// the folders list their entries in. A missing folder hashes as an empty one.
QString directoryTreeHash(const QString& folder, CopiedLinks links);

// The entries copyDirectoryTree(folder, …, {}, links) copies, as paths relative to the folder.
QStringList directoryTreeEntries(const QString& folder, CopiedLinks links);

// What a copy of the tree leaves out for being hidden: the entries whose names begin with a dot
// in the folder and in every folder below it that a copy takes (a hidden folder counts whole), as
// paths relative to the folder, sorted. Unlike a copy it fails on a folder it cannot list, so
// nothing in one goes unseen.
QStringList hiddenEntries(const QString& folder);

// True when the two items hold the same, as a copy of one holds what the other does: the same
// kind, for a folder the same entry names (hidden ones included) each holding the same, for a
// file the same bytes, for both the same permissions, for a link the same stored destination.
// Links are never followed; anything but folders, files and links is never the same. Throws
// FileSystemError when an item cannot be read.
bool haveSameContent(const QString& first, const QString& second);

// The bytes of the regular file at the path, never read through a symbolic link: a folder that
// others write to could point a name at a private file, or at a pipe that never ends. None
// when nothing is at the path; throws FileSystemError for a link or anything but a regular
// file, and when the file cannot be read.
std::optional<QByteArray> readRegularFile(const QString& file);

// Reads the open file descriptor to its end and closes it, whether or not that succeeds.
// `expectedSize` (the size fstat gave) sizes the first read and ends the reading once that
// many bytes came in short of what was asked; a file that grows meanwhile is read whole all the
// same. Throws FileSystemError naming `file` when a read fails.
QByteArray readToEndAndClose(int fd, const QString& file, qint64 expectedSize);

// The same into `bytes`, whose memory is reused: a scan reads thousands of files into one
// buffer per thread.
void readToEndAndClose(int fd, const QString& file, qint64 expectedSize, QByteArray& bytes);

// Writes UTF-8 text (no byte-order mark) atomically, creating missing parent folders.
void writeText(const QString& text, const QString& file);

// Writes the bytes to a temporary file in the same folder, then renames it over the path in
// one step: readers see the whole old or the whole new file, and a link at the path is
// replaced rather than written through.
void writeFileAtomically(const QString& file, const QByteArray& bytes);

// A hidden name beside the path that nothing takes yet, for an item built or kept next to it
// for a while.
QString unusedHiddenSibling(const QString& path, const QString& purpose);

// Puts the finished item at `replacement` in place of whatever is at `destination`, so that the
// destination always holds the old item or the new one: a link or file is replaced by one
// rename, a folder trades places with the replacement in one rename and is then removed from
// the replacement's name. Where the file system cannot trade two entries, the old folder is
// moved aside, removed only once the replacement is in place, and moved back when that fails.
// Nothing at the destination is fine.
void swapIntoPlace(const QString& replacement, const QString& destination);

// What renameItem does with an item already at the destination.
enum class RenameMode {
    // Replaces a file or a link, or an empty folder with a folder, as rename(2) does.
    replace,
    // Fails with EEXIST: whatever is there stays.
    keep,
    // Trades places with it, so each path holds one of the two at every moment.
    exchange,
};

// Renames the item in one step. Both paths must lie on one file system; throws
// FileSystemError naming the destination otherwise (EXDEV), and where the file system cannot
// trade two entries (EINVAL).
void renameItem(const QString& source, const QString& destination, RenameMode mode);

// Moves an item without ever replacing what is at the destination; across file systems it
// copies, then removes the source.
void moveItem(const QString& source, const QString& destination);

// The path of `path` below `base`, components joined by "/" (empty for the base itself),
// after resolving links in both; none when the path is not inside the base.
std::optional<QString> relativePath(const QString& path, const QString& base);

// The file's content-modification date in UTC; none when it cannot be read.
std::optional<QDateTime> contentModificationDate(const QString& file);

// The file name every skill folder holds its document under.
inline const QString kSkillDocumentName = QStringLiteral("SKILL.md");

// The absolute path with "." and ".." removed, links left as they are.
QString standardizedPath(const QString& path);

// The path of `name` inside `folder`, with one separator between them ("/" gives "/name").
QString childPath(const QString& folder, const QString& name);

// The last component of the path, trailing separators ignored ("" for "/").
QString lastPathComponent(const QString& path);

// The folder that holds the item at the standardized path ("/" for a top-level item).
QString parentFolder(const QString& path);

// The absolute path with every link resolved as far as the path exists, "." and ".."
// removed, and no trailing separator.
QString resolvedPath(const QString& path);

// True when `path` is `folder` or lies below it, compared component by component.
bool isSameOrInside(const QString& path, const QString& folder);

// Existence that follows links: a dangling link does not exist.
bool itemExists(const QString& path);

// True when a symbolic link (dangling or not) is at the path itself.
bool isSymbolicLink(const QString& path);

// The destination a symbolic link stores, read one level deep and standardized; a relative
// destination counts from the folder that holds the link. None when the path is no link or
// the link cannot be read.
std::optional<QString> linkTarget(const QString& path);

// True when the symbolic link, which lies inside `folder`, stores a relative destination that
// stays inside the folder both as written and once resolved: moved or copied with the folder,
// it still leads to the same item.
bool linkStaysInside(const QString& link, const QString& folder);

// Creates a symbolic link at `link` storing `destination` as given. Fails when anything is
// already at `link`, a dangling link included.
void createSymbolicLink(const QString& link, const QString& destination);

// Removes the item at the path only when it is a symbolic link (dangling or not); a real file
// or folder is left alone. Nothing at the path is no error.
void removeSymbolicLinkIfPresent(const QString& path);
