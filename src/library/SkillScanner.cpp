#include "library/SkillScanner.h"

#include "library/FileHelpers.h"
#include "library/Frontmatter.h"
#include "library/Sha256.h"
#include "library/StorageLocations.h"
#include "library/TextUtilities.h"
#include "library/VeskError.h"

#include <QDateTime>
#include <QFile>
#include <QSemaphore>
#include <QSet>
#include <QStringDecoder>

#include <cerrno>
#include <climits>
#include <cstring>
#include <dirent.h>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <array>
#include <atomic>
#include <exception>
#include <memory>
#include <mutex>
#include <numeric>
#include <string>
#include <type_traits>
#include <vector>

namespace {

constexpr QByteArrayView kByteOrderMark("\xEF\xBB\xBF");
// A thread keeps the buffers it reads documents and lists files in up to this size; a larger
// one goes.
constexpr qsizetype kKeptBufferBytes = 1 << 20;
const QString kLegacyCommandWarning = QStringLiteral("Legacy Claude command");
const QString kNotRegularFile = QStringLiteral("Is not a regular file.");
const QString kUndecodableName =
    QStringLiteral("The name is not valid UTF-8 text, so the skill cannot be read.");

struct LinkedToolDirectory {
    const char16_t* path; // below the home folder
    ToolKind tool;
};

constexpr std::array<LinkedToolDirectory, 4> kLinkedToolDirectories{{
    {u".codex/skills/", ToolKind::codex},
    {u".claude/skills/", ToolKind::claude},
    {u".cursor/skills/", ToolKind::cursor},
    {u".cursor/skills-cursor/", ToolKind::cursor},
}};

int preferenceRank(SkillRootKind kind) {
    switch (kind) {
    case SkillRootKind::veskManaged:
        return 0;
    case SkillRootKind::codexSkills:
    case SkillRootKind::claudeSkills:
    case SkillRootKind::cursorSkills:
        return 1;
    case SkillRootKind::generic:
        return 2;
    case SkillRootKind::claudeCommands:
        return 3;
    }
    return 3;
}

// The path without trailing separators ("/" stays itself).
QString withoutTrailingSeparator(QString path) {
    while (path.size() > 1 && path.endsWith(u'/'))
        path.chop(1);
    return path;
}

enum class DocumentKind { skillFolder, legacyCommand };

// The skills of an earlier scan by document path, one for each kind of walk that read it. A
// document whose bytes have not changed since takes its text and what was parsed from it from
// there, so that a refresh neither decodes nor parses it again nor holds a second copy of it.
struct EarlierDocument {
    const LocalSkill* inSkillFolder = nullptr;
    const LocalSkill* asLegacyCommand = nullptr;
};
using EarlierSkills = QHash<QString, EarlierDocument>;

// What a walk keeps: the folders it enters and the documents of its kind. Everything else is
// only looked at, and for a walk of skill folders listed among their supporting files.
struct WalkOptions {
    DocumentKind kind = DocumentKind::skillFolder;
    // Documents below the walked folder are read while their folder is open, which spares
    // looking their path up again. Links are left to be read later, after their target is
    // checked.
    bool readsDocuments = false;
    const EarlierSkills* earlierSkills = nullptr;
};

struct DocumentContents {
    QString text;
    QString contentHash;
    std::optional<QDateTime> modified;
    // The earlier skill whose text this is, when the bytes were the same.
    const LocalSkill* earlier = nullptr;
};

// A document read during the walk: its contents, or why it could not be read.
struct DocumentRead {
    DocumentContents contents;
    std::optional<QString> error;
};

struct WalkEntry {
    QString path;
    QString name;          // for a document
    bool isFolder = false; // a real folder, not a link to one
    bool isLink = false;
    // The name is not valid UTF-8: `name` shows its bad bytes escaped, and the entry cannot
    // be opened under it, so a folder is not entered.
    bool undecodable = false;
    bool holdsSkillDocument = false;    // an undecodable folder with a "SKILL.md" in it
    bool isDocument = false;            // a document of the walk's kind
    qsizetype parent = -1;              // index of the folder that holds it; -1: the walked folder
    std::shared_ptr<DocumentRead> read; // for a document read during the walk
    SupportingFileList supportingFiles; // for a folder that holds a skill document

    bool isEntered() const { return isFolder && !undecodable; }
};

// The name as text; none when it is not valid UTF-8.
std::optional<QString> decodedName(QByteArrayView bytes) {
    QString name = QString::fromUtf8(bytes);
    // Only a replacement character can mean bad bytes; nearly no name holds one.
    if (!name.contains(QChar::ReplacementCharacter))
        return name;
    QStringDecoder decoder(QStringDecoder::Utf8, QStringConverter::Flag::Stateless);
    name = decoder.decode(bytes);
    if (decoder.hasError())
        return std::nullopt;
    return name;
}

// The name with each byte that is not part of valid UTF-8 shown as "\xNN".
QString escapedName(QByteArrayView bytes) {
    // The valid character of one to four bytes at `start`, if there is one.
    auto characterAt = [&](qsizetype start) -> std::optional<QString> {
        for (qsizetype length = 1; length <= 4 && start + length <= bytes.size(); ++length) {
            QStringDecoder decoder(QStringDecoder::Utf8, QStringConverter::Flag::Stateless);
            const QString character = decoder.decode(bytes.sliced(start, length));
            if (!decoder.hasError())
                return character;
        }
        return std::nullopt;
    };
    QString escaped;
    for (qsizetype i = 0; i < bytes.size();) {
        if (const std::optional<QString> character = characterAt(i)) {
            escaped += *character;
            i += character->toUtf8().size();
        } else {
            escaped += QStringLiteral("\\x") +
                       QString::number(uchar(bytes[i]), 16).toUpper().rightJustified(2, u'0');
            ++i;
        }
    }
    return escaped;
}

// The extension test of the legacy command folder: "md" in any letter case.
bool isMarkdownName(const QString& name) {
    const qsizetype dot = name.lastIndexOf(u'.');
    return dot > 0 && name.mid(dot + 1).compare(u"md", Qt::CaseInsensitive) == 0;
}

// The same test on the name's bytes, true for every name isMarkdownName accepts: no other
// character folds to "m" or "d", and escaping bad bytes adds no dot.
bool mayBeMarkdownName(QByteArrayView name) {
    const qsizetype dot = name.lastIndexOf('.');
    return dot > 0 && name.size() - dot == 3 && (name[dot + 1] | 0x20) == 'm' &&
           (name[dot + 2] | 0x20) == 'd';
}

[[noreturn]] void throwReadError(const QString& path, int error) {
    throw FileSystemError(path, std::error_code(error, std::generic_category()));
}

// The document `name` of the open folder `folderFd` (AT_FDCWD: `path` itself), as text, strictly
// UTF-8 (a leading byte-order mark is dropped), with its modification date, both from one open
// file; throws FileSystemError when the file cannot be read, is no regular file or is not
// UTF-8. When `earlier` was read from the same bytes, the text is its text.
DocumentContents readDocument(int folderFd, const char* name, const QString& path,
                              const LocalSkill* earlier) {
    // Non-blocking, so that a pipe under a document's name opens at once and is refused below
    // instead of holding the scan until something writes to it.
    const int fd = ::openat(folderFd, name, O_RDONLY | O_NONBLOCK | O_CLOEXEC);
    if (fd < 0)
        throwReadError(path, errno);
    auto fail = [&](int error) {
        ::close(fd);
        throwReadError(path, error);
    };
    struct stat status {};
    if (::fstat(fd, &status) != 0)
        fail(errno);
    if (S_ISDIR(status.st_mode))
        fail(EISDIR);
    if (!S_ISREG(status.st_mode)) {
        ::close(fd);
        throw FileSystemError(path, kNotRegularFile);
    }
    thread_local QByteArray bytes;
    readToEndAndClose(fd, path, status.st_size, bytes);

    // Strict UTF-8 bytes are the text's own encoding, apart from a byte-order mark the decoder
    // drops: hashing them gives sha256Hex(text) without encoding the text once more.
    const QByteArrayView encoded =
        QByteArrayView(bytes).sliced(bytes.startsWith(kByteOrderMark) ? 3 : 0);
    DocumentContents contents;
    contents.contentHash = Sha256::hexDigest(encoded);
    if (earlier && earlier->contentHash == contents.contentHash) {
        contents.text = earlier->rawContent;
        contents.contentHash = earlier->contentHash;
        contents.earlier = earlier;
    } else {
        QStringDecoder decoder(QStringDecoder::Utf8, QStringConverter::Flag::Stateless);
        contents.text = decoder.decode(bytes);
        if (decoder.hasError())
            throw FileSystemError(path, QStringLiteral("The file is not valid UTF-8 text."));
    }
    const qint64 milliseconds =
        qint64(status.st_mtim.tv_sec) * 1000 + status.st_mtim.tv_nsec / 1000000;
    contents.modified = QDateTime::fromMSecsSinceEpoch(milliseconds, Qt::UTC);
    if (bytes.capacity() > kKeptBufferBytes)
        bytes = QByteArray();
    return contents;
}

// The earlier skill read from the document at `path` by a walk of this kind, if any.
const LocalSkill* earlierSkill(const EarlierSkills* earlierSkills, const QString& path,
                               DocumentKind kind) {
    if (!earlierSkills)
        return nullptr;
    const auto earlier = earlierSkills->constFind(path);
    if (earlier == earlierSkills->cend())
        return nullptr;
    return kind == DocumentKind::skillFolder ? earlier->inSkillFolder : earlier->asLegacyCommand;
}

constexpr QByteArrayView kSkillDocumentBytes("SKILL.md");

// An entry as its folder lists it, with the name to open it by when it is entered or read.
struct ListedEntry {
    WalkEntry entry;
    std::string rawName;
};

// The supporting-file lists of one walk, so that identical ones share one string: skills made
// from one template hold the same files. Threads of the walk share it.
class SharedLists {
public:
    SupportingFileList shared(SupportingFileList list) {
        const std::lock_guard lock(m_mutex);
        return *m_lists.insert(std::move(list));
    }

private:
    std::mutex m_mutex;
    QSet<SupportingFileList> m_lists;
};

// The relative paths of the entries a walk passes below the folder it started from (its base),
// for the skill folders it is in: a skill folder's supporting files are the paths recorded
// while its own contents are walked. Each thread records into buffers of its own, which it
// keeps from walk to walk, so that the files of a skill cost no string until its list is made.
class SupportingPaths {
public:
    // Where the recording stands, to go back to.
    struct Mark {
        size_t spans = 0;
        size_t text = 0;
    };

    // This thread's recording, started afresh for a walk from `base` whose lists go through
    // `sharedLists`.
    static SupportingPaths& start(const QString& base, SharedLists& sharedLists) {
        thread_local SupportingPaths paths;
        paths.m_text.clear();
        paths.m_spans.clear();
        paths.m_basePrefix = base == u"/" ? 1 : base.size() + 1;
        paths.m_sharedLists = &sharedLists;
        return paths;
    }

    // Gives back buffers that grew past what a thread keeps.
    void finish() {
        if (m_text.capacity() * sizeof(char16_t) > size_t(kKeptBufferBytes)) {
            m_text = std::u16string();
            m_spans = std::vector<Span>();
        }
    }

    Mark mark() const { return {m_spans.size(), m_text.size()}; }
    void goBackTo(Mark mark) {
        m_spans.resize(mark.spans);
        m_text.resize(mark.text);
    }

    // The folder's path below the base; empty for the base itself.
    QStringView belowBase(const QString& folder) const {
        return folder.size() > m_basePrefix ? QStringView(folder).sliced(m_basePrefix)
                                            : QStringView();
    }

    void record(QStringView folderBelowBase, QStringView name) {
        const size_t start = m_text.size();
        if (!folderBelowBase.isEmpty()) {
            m_text.append(folderBelowBase.utf16(), size_t(folderBelowBase.size()));
            m_text.push_back(u'/');
        }
        m_text.append(name.utf16(), size_t(name.size()));
        m_spans.push_back({qsizetype(start), qsizetype(m_text.size() - start)});
    }

    // The paths recorded since `mark`, relative to the folder they are in, in code-point order.
    SupportingFileList listSince(Mark mark, QStringView folderBelowBase) {
        const auto begin = m_spans.begin() + qsizetype(mark.spans);
        if (begin == m_spans.end())
            return {};
        // All of them begin with the folder's path, so they sort as their relative paths do.
        std::sort(begin, m_spans.end(),
                  [&](const Span& a, const Span& b) { return codePointLess(text(a), text(b)); });
        const qsizetype prefix = folderBelowBase.isEmpty() ? 0 : folderBelowBase.size() + 1;
        qsizetype size = 0;
        for (auto span = begin; span != m_spans.end(); ++span)
            size += span->length - prefix + 1;
        QString list(size, Qt::Uninitialized);
        QChar* next = list.data();
        for (auto span = begin; span != m_spans.end(); ++span) {
            const QStringView path = text(*span).sliced(prefix);
            next = std::copy(path.begin(), path.end(), next);
            *next++ = QChar(u'\0');
        }
        return m_sharedLists->shared(SupportingFileList::fromTerminatedPaths(std::move(list)));
    }

private:
    struct Span {
        qsizetype start;
        qsizetype length;
    };

    QStringView text(const Span& span) const {
        return QStringView(m_text.data() + span.start, span.length);
    }

    std::u16string m_text;
    std::vector<Span> m_spans;
    qsizetype m_basePrefix = 0; // the characters of a path before its part below the base
    SharedLists* m_sharedLists = nullptr;
};

// The visible entries of the open folder that the walk keeps, in the file system's order:
// hidden names are left out. With `paths`, records every visible entry but skill documents and
// install markers. Returns whether the folder holds a skill document, for a walk of skill
// folders. Reads the raw directory records into a buffer on the stack: a scan lists tens of
// thousands of folders.
bool listFolder(int fd, const QString& folder, const WalkOptions& options, SupportingPaths* paths,
                std::vector<ListedEntry>& listed) {
    const QStringView folderBelowBase = paths ? paths->belowBase(folder) : QStringView();
    const QSet<QString>& markers = installMarkerFileNames();
    bool holdsSkillDocument = false;
    alignas(dirent64) char buffer[16384];
    for (;;) {
        const ssize_t size = ::getdents64(fd, buffer, sizeof buffer);
        if (size <= 0)
            break;
        for (ssize_t offset = 0; offset < size;) {
            const auto* record = reinterpret_cast<const dirent64*>(buffer + offset);
            offset += record->d_reclen;
            if (record->d_name[0] == '.')
                continue;
            unsigned char type = record->d_type;
            if (type == DT_UNKNOWN) {
                struct stat status {};
                if (::fstatat(fd, record->d_name, &status, AT_SYMLINK_NOFOLLOW) != 0)
                    continue;
                type = S_ISDIR(status.st_mode) ? DT_DIR : S_ISLNK(status.st_mode) ? DT_LNK : DT_REG;
            }
            const QByteArrayView rawName(record->d_name, qsizetype(std::strlen(record->d_name)));
            const bool isSkillDocumentName = rawName == kSkillDocumentBytes;
            holdsSkillDocument = holdsSkillDocument || isSkillDocumentName;
            const bool mayBeKept = type == DT_DIR || (options.kind == DocumentKind::skillFolder
                                                          ? isSkillDocumentName
                                                          : mayBeMarkdownName(rawName));
            if (!mayBeKept && !paths)
                continue;
            ListedEntry item;
            WalkEntry& walked = item.entry;
            walked.isFolder = type == DT_DIR;
            walked.isLink = type == DT_LNK;
            QString name;
            if (isSkillDocumentName) {
                name = kSkillDocumentName;
            } else if (std::optional<QString> decoded = decodedName(rawName)) {
                name = std::move(*decoded);
            } else {
                name = escapedName(rawName);
                walked.undecodable = true;
                struct stat status {};
                walked.holdsSkillDocument =
                    walked.isFolder &&
                    ::fstatat(
                        fd, (rawName.toByteArray() + '/' + kSkillDocumentName.toUtf8()).constData(),
                        &status, AT_SYMLINK_NOFOLLOW) == 0;
            }
            if (paths && !isSkillDocumentName && !markers.contains(name))
                paths->record(folderBelowBase, name);
            if (!mayBeKept)
                continue;
            walked.isDocument = options.kind == DocumentKind::legacyCommand
                                    ? isMarkdownName(name)
                                    : isSkillDocumentName || walked.holdsSkillDocument;
            if (!walked.isEntered() && !walked.isDocument)
                continue;
            walked.path = childPath(folder, name);
            if (walked.isDocument)
                walked.name = std::move(name);
            item.rawName.assign(rawName.data(), size_t(rawName.size()));
            listed.push_back(std::move(item));
        }
    }
    return options.kind == DocumentKind::skillFolder && holdsSkillDocument;
}

SupportingFileList appendTree(int fd, const QString& folder, qsizetype parent,
                              const WalkOptions& options, SupportingPaths* paths, bool insideSkill,
                              QList<WalkEntry>& entries);

// Appends the listed entries of the open folder, each folder followed at once by its contents.
// `insideSkill`: the folder is a skill folder or lies in one.
void appendListed(int fd, std::vector<ListedEntry>& listed, qsizetype parent,
                  const WalkOptions& options, SupportingPaths* paths, bool insideSkill,
                  QList<WalkEntry>& entries) {
    for (ListedEntry& item : listed) {
        item.entry.parent = parent;
        if (options.readsDocuments && item.entry.isDocument && !item.entry.isLink &&
            !item.entry.undecodable) {
            auto read = std::make_shared<DocumentRead>();
            try {
                read->contents = readDocument(
                    fd, item.rawName.c_str(), item.entry.path,
                    earlierSkill(options.earlierSkills, item.entry.path, options.kind));
            } catch (const FileSystemError& error) {
                read->error = error.message();
            }
            item.entry.read = std::move(read);
        }
        const qsizetype index = entries.size();
        const bool descend = item.entry.isEntered();
        const QString path = item.entry.path;
        entries.append(std::move(item.entry));
        if (descend) {
            const int child =
                ::openat(fd, item.rawName.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
            if (child >= 0) {
                SupportingFileList files =
                    appendTree(child, path, index, options, paths, insideSkill, entries);
                entries[index].supportingFiles = std::move(files);
                ::close(child);
            }
        }
    }
}

// Appends what the walk keeps below the open folder, each folder followed at once by its
// contents. Hidden entries are neither listed nor entered, links to folders are not followed,
// and folders that cannot be listed are skipped. Returns the folder's supporting files when it
// is a skill folder.
SupportingFileList appendTree(int fd, const QString& folder, qsizetype parent,
                              const WalkOptions& options, SupportingPaths* paths, bool insideSkill,
                              QList<WalkEntry>& entries) {
    std::vector<ListedEntry> listed;
    const SupportingPaths::Mark start = paths ? paths->mark() : SupportingPaths::Mark();
    const bool isSkillFolder = listFolder(fd, folder, options, paths, listed);
    // Outside skill folders nothing recorded is any skill's.
    if (paths && !insideSkill && !isSkillFolder)
        paths->goBackTo(start);
    appendListed(fd, listed, parent, options, paths, insideSkill || isSkillFolder, entries);
    if (!paths || !isSkillFolder)
        return {};
    SupportingFileList files = paths->listSince(start, paths->belowBase(folder));
    if (!insideSkill)
        paths->goBackTo(start);
    return files;
}

// Runs `work(index)` for every index below `count` on the calling thread and on as many idle
// threads of the pool as there are further chunks of `chunk` indices, each thread taking the
// next chunk in turn. Nothing is queued: a pool that is busy leaves the work to the caller.
// The first exception thrown stops the work and is thrown again here.
template <typename Work>
void forEachIndex(QThreadPool* pool, qsizetype count, qsizetype chunk, const Work& work) {
    struct Shared {
        std::atomic<qsizetype> next{0};
        QSemaphore finished;
        std::mutex failing;
        std::exception_ptr failure;
    };
    const auto shared = std::make_shared<Shared>();
    auto drain = [shared, count, chunk, &work] {
        try {
            for (;;) {
                const qsizetype begin = shared->next.fetch_add(chunk, std::memory_order_relaxed);
                if (begin >= count)
                    return;
                for (qsizetype i = begin; i < std::min(count, begin + chunk); ++i)
                    work(i);
            }
        } catch (...) {
            shared->next = count;
            const std::lock_guard lock(shared->failing);
            if (!shared->failure)
                shared->failure = std::current_exception();
        }
    };
    int helpers = 0;
    const qsizetype chunks = (count + chunk - 1) / chunk;
    while (pool && helpers < chunks - 1 && pool->tryStart([shared, drain] {
        drain();
        shared->finished.release();
    }))
        ++helpers;
    drain();
    shared->finished.acquire(helpers);
    if (shared->failure)
        std::rethrow_exception(shared->failure);
}

// Applies `function` to every item, on the pool's threads when there is a pool; the results
// keep the items' order.
template <typename T, typename Function>
auto orderedMap(QThreadPool* pool, const QList<T>& items, qsizetype chunk, Function function) {
    using Result = std::decay_t<std::invoke_result_t<Function, const T&>>;
    QList<Result> results(items.size());
    Result* const placed = results.data();
    forEachIndex(pool, items.size(), chunk, [&](qsizetype i) { placed[i] = function(items[i]); });
    return results;
}

// A walk's entries, and the walked folder's supporting files when it is a skill folder.
struct WalkedTree {
    QList<WalkEntry> entries;
    SupportingFileList supportingFiles;
};

// The same entries as appendTree(folder, -1, ...), the sub-folders of `folder` walked in
// parallel unless it is a skill folder (`isSkillFolder`, or it holds a skill document): the
// list of a skill folder takes every entry below it, so one thread walks it all.
WalkedTree walkTree(QThreadPool* pool, const QString& folder, const WalkOptions& options,
                    bool isSkillFolder) {
    const int fd =
        ::open(QFile::encodeName(folder).constData(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    if (fd < 0)
        return {};
    const bool listsFiles = options.kind == DocumentKind::skillFolder;
    WalkedTree walked;
    std::vector<ListedEntry> top;
    SharedLists sharedLists;
    SupportingPaths* paths = listsFiles ? &SupportingPaths::start(folder, sharedLists) : nullptr;
    if (listFolder(fd, folder, options, paths, top) || (listsFiles && isSkillFolder)) {
        appendListed(fd, top, -1, options, paths, true, walked.entries);
        walked.supportingFiles = paths->listSince({}, {});
        paths->finish();
        ::close(fd);
        return walked;
    }
    QList<QList<WalkEntry>> below(qsizetype(top.size()));
    QList<SupportingFileList> topFiles(qsizetype(top.size()));
    QList<WalkEntry>* const belowSlots = below.data();
    SupportingFileList* const topFileSlots = topFiles.data();
    forEachIndex(pool, qsizetype(top.size()), 8, [&](qsizetype i) {
        const ListedEntry& item = top[size_t(i)];
        if (!item.entry.isEntered())
            return;
        const int child = ::openat(fd, item.rawName.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
        if (child < 0)
            return;
        SupportingPaths* own =
            listsFiles ? &SupportingPaths::start(item.entry.path, sharedLists) : nullptr;
        topFileSlots[i] =
            appendTree(child, item.entry.path, -1, options, own, false, belowSlots[i]);
        if (own)
            own->finish();
        ::close(child);
    });
    ::close(fd);
    qsizetype total = qsizetype(top.size());
    for (const QList<WalkEntry>& entries : std::as_const(below))
        total += entries.size();
    QList<WalkEntry>& entries = walked.entries;
    entries.reserve(total);
    for (qsizetype i = 0; i < qsizetype(top.size()); ++i) {
        const qsizetype index = entries.size();
        const qsizetype offset = index + 1;
        entries.append(std::move(top[size_t(i)].entry));
        entries.last().supportingFiles = std::move(topFiles[i]);
        for (WalkEntry& entry : below[i]) {
            entry.parent = entry.parent < 0 ? index : entry.parent + offset;
            entries.append(std::move(entry));
        }
    }
    return walked;
}

QString withoutExtension(const QString& name) {
    const qsizetype dot = name.lastIndexOf(u'.');
    return dot > 0 ? name.left(dot) : name;
}

qsizetype pathDepth(const QString& path) {
    return standardizedPath(path).split(u'/', Qt::SkipEmptyParts).size();
}

bool prefersCandidate(const LocalSkill& candidate, const LocalSkill& existing,
                      const QHash<QUuid, SkillRoot>& rootsByID, const QCollator& collator) {
    const auto candidateRoot = rootsByID.constFind(candidate.rootID);
    const auto existingRoot = rootsByID.constFind(existing.rootID);
    if (candidateRoot == rootsByID.cend() || existingRoot == rootsByID.cend())
        return false;

    const qsizetype candidateDepth = pathDepth(candidateRoot->path);
    const qsizetype existingDepth = pathDepth(existingRoot->path);
    if (candidateDepth != existingDepth)
        return candidateDepth > existingDepth;
    if (candidateRoot->isAutoDetected != existingRoot->isAutoDetected)
        return !candidateRoot->isAutoDetected;
    if (candidateRoot->isWritable != existingRoot->isWritable)
        return candidateRoot->isWritable;
    const int candidateRank = preferenceRank(candidateRoot->kind);
    const int existingRank = preferenceRank(existingRoot->kind);
    if (candidateRank != existingRank)
        return candidateRank < existingRank;
    return collator.compare(candidateRoot->name, existingRoot->name) < 0;
}

QString toolDirectory(const QString& home, const LinkedToolDirectory& directory) {
    return withoutTrailingSeparator(home + u'/' + QString::fromUtf16(directory.path));
}

// What the tools' skill directories hold, read once per scan: each directory's own path with
// links resolved, and by name the folder each of its links leads to. An entry that is no link
// is found below the resolved directory under its own name.
struct ToolDirectoryLinks {
    std::array<QString, kLinkedToolDirectories.size()> resolvedDirectories; // empty: none there
    // None: the link leads nowhere.
    std::array<QHash<QString, std::optional<QString>>, kLinkedToolDirectories.size()> linkedFolders;
};

// True for an absolute path without empty, "." or ".." components: the form in which links
// nearly always store a library folder's path.
bool isStandardAbsolutePath(QByteArrayView path) {
    return path.startsWith('/') && path.size() > 1 && !path.endsWith('/') && !path.contains("//") &&
           !path.contains("/./") && !path.contains("/../") && !path.endsWith("/.") &&
           !path.endsWith("/..");
}

// The folder the link `name` in `directory` (open as `directoryFd`) leads to, with every link
// on the way resolved; none when it leads nowhere. The folder a link leads into is resolved
// once for all its links (`resolvedFolders`) and only the last component looked at, so a tool
// folder of links into the library costs two calls a link.
std::optional<QString> linkedFolder(int directoryFd, const char* name, const QString& directory,
                                    QHash<QByteArray, QByteArray>& resolvedFolders) {
    char stored[PATH_MAX];
    const ssize_t length = ::readlinkat(directoryFd, name, stored, sizeof stored);
    if (length <= 0 || length >= ssize_t(sizeof stored))
        return std::nullopt;
    const QByteArray target(stored, length);
    if (!isStandardAbsolutePath(target)) {
        // A relative destination counts from wherever the directory really is.
        const QString link = childPath(directory, QFile::decodeName(name));
        return itemExists(link) ? std::optional(resolvedPath(link)) : std::nullopt;
    }
    const qsizetype separator = target.lastIndexOf('/');
    const QByteArray folder = separator > 0 ? target.left(separator) : QByteArray("/");
    auto resolvedFolder = resolvedFolders.constFind(folder);
    if (resolvedFolder == resolvedFolders.cend())
        resolvedFolder = resolvedFolders.insert(
            folder, QFile::encodeName(resolvedPath(QFile::decodeName(folder))));
    const QByteArray candidate =
        (resolvedFolder->endsWith('/') ? *resolvedFolder : *resolvedFolder + '/') +
        target.mid(separator + 1);
    struct stat status {};
    if (::lstat(candidate.constData(), &status) != 0)
        return std::nullopt;
    const QString path = QFile::decodeName(candidate);
    if (S_ISLNK(status.st_mode))
        return itemExists(path) ? std::optional(resolvedPath(path)) : std::nullopt;
    return path;
}

// Reads the links of the tools' skill directories. Reading them is most of the work (two calls
// a link), so it runs in chunks on the pool's threads when there is a pool.
ToolDirectoryLinks readToolDirectoryLinks(const QString& home, QThreadPool* pool) {
    struct ToolDirectory {
        QString path;
        DIR* listing = nullptr;
    };
    struct ToolLink {
        size_t row;
        QByteArray rawName;
        QString name;
    };
    ToolDirectoryLinks links;
    std::array<ToolDirectory, kLinkedToolDirectories.size()> directories;
    QList<ToolLink> found;
    for (size_t row = 0; row < kLinkedToolDirectories.size(); ++row) {
        ToolDirectory& directory = directories[row];
        directory.path = toolDirectory(home, kLinkedToolDirectories[row]);
        directory.listing = ::opendir(QFile::encodeName(directory.path).constData());
        if (!directory.listing)
            continue;
        links.resolvedDirectories[row] = resolvedPath(directory.path);
        while (const dirent* entry = ::readdir(directory.listing)) {
            bool isLink = entry->d_type == DT_LNK;
            if (entry->d_type == DT_UNKNOWN) {
                struct stat status {};
                isLink = ::fstatat(::dirfd(directory.listing), entry->d_name, &status,
                                   AT_SYMLINK_NOFOLLOW) == 0 &&
                         S_ISLNK(status.st_mode);
            }
            if (!isLink)
                continue;
            const QByteArrayView rawName(entry->d_name, qsizetype(std::strlen(entry->d_name)));
            // A name that is not UTF-8 is no skill folder's name.
            if (std::optional<QString> name = decodedName(rawName))
                found.append({row, rawName.toByteArray(), std::move(*name)});
        }
    }

    constexpr qsizetype kChunkSize = 256;
    QList<QList<ToolLink>> chunks;
    for (qsizetype start = 0; start < found.size(); start += kChunkSize)
        chunks.append(found.mid(start, kChunkSize));
    const QList<QList<std::optional<QString>>> linked =
        orderedMap(pool, chunks, 1, [&](const QList<ToolLink>& chunk) {
            QHash<QByteArray, QByteArray> resolvedFolders;
            QList<std::optional<QString>> folders;
            folders.reserve(chunk.size());
            for (const ToolLink& link : chunk) {
                const ToolDirectory& directory = directories[link.row];
                folders.append(linkedFolder(::dirfd(directory.listing), link.rawName.constData(),
                                            directory.path, resolvedFolders));
            }
            return folders;
        });
    for (qsizetype chunk = 0; chunk < chunks.size(); ++chunk) {
        for (qsizetype i = 0; i < chunks[chunk].size(); ++i) {
            const ToolLink& link = chunks[chunk][i];
            links.linkedFolders[link.row].insert(link.name, linked[chunk][i]);
        }
    }
    for (const ToolDirectory& directory : directories) {
        if (directory.listing)
            ::closedir(directory.listing);
    }
    return links;
}

// True when `path` is the entry `name` of `folder`.
bool isEntryOf(QStringView path, QStringView folder, QStringView name) {
    const qsizetype separator = folder.endsWith(u'/') ? folder.size() - 1 : folder.size();
    return path.size() == separator + 1 + name.size() && path[separator] == u'/' &&
           path.startsWith(folder.first(separator)) && path.endsWith(name);
}

// The tool of a managed skill: the first tool whose directory holds an entry of the skill
// folder's name that leads to the folder (`resolvedFolder`, its path with links resolved).
std::optional<ToolKind> linkedToolOf(const ToolDirectoryLinks& links, const QString& folderName,
                                     const QString& resolvedFolder) {
    for (size_t row = 0; row < kLinkedToolDirectories.size(); ++row) {
        const QString& directory = links.resolvedDirectories[row];
        if (directory.isEmpty())
            continue;
        const auto link = links.linkedFolders[row].constFind(folderName);
        // No link of that name: whatever is there is itself, the folder only when the
        // directory is where the folder lies.
        const bool leadsToFolder =
            link != links.linkedFolders[row].cend()
                ? *link == resolvedFolder
                : isEntryOf(resolvedFolder, directory, folderName) && itemExists(resolvedFolder);
        if (leadsToFolder)
            return kLinkedToolDirectories[row].tool;
    }
    return std::nullopt;
}

struct ScannedDocument {
    std::optional<LocalSkill> skill; // none when the document could not be read
    QString folderKey;               // the skill's folder (or command file) with links resolved
    QString error;
};

// One root's walk, shared by the documents found in it.
struct RootTree {
    SkillRoot root;
    DocumentKind kind = DocumentKind::skillFolder;
    QString folder;   // the root's path without a trailing separator
    QString resolved; // the same with its links resolved
    QList<WalkEntry> entries;
    SupportingFileList supportingFiles;          // the root's, when it is a skill folder
    std::optional<ToolDirectoryLinks> toolLinks; // for a managed library's skills
    LinkedDocuments linkedDocuments = LinkedDocuments::followed;

    // Below the root the walk passes only real folders, so resolving a path there needs only
    // the root resolved.
    QString resolvedBelowRoot(const QString& path) const {
        if (path == folder)
            return resolved;
        if (resolved == folder)
            return path;
        const qsizetype prefix = folder == u"/" ? 1 : folder.size() + 1;
        return childPath(resolved, path.mid(prefix));
    }
};

ScannedDocument scanDocument(const RootTree& tree, const EarlierSkills* earlierSkills,
                             qsizetype index) {
    const WalkEntry& entry = tree.entries[index];
    ScannedDocument scanned;
    if (entry.undecodable) {
        scanned.error = FileSystemError(entry.path, kUndecodableName).message();
        return scanned;
    }
    if (entry.isLink && tree.linkedDocuments == LinkedDocuments::keptInsideRoot &&
        !isSameOrInside(resolvedPath(entry.path), tree.resolved)) {
        scanned.error =
            FileSystemError(entry.path, QStringLiteral("The document links to a file outside "
                                                       "its skill directory, which is not read."))
                .message();
        return scanned;
    }
    DocumentContents contents;
    if (entry.read) {
        // Each document is scanned once, so its read can be taken.
        if (entry.read->error) {
            scanned.error = *entry.read->error;
            return scanned;
        }
        contents = std::move(entry.read->contents);
    } else {
        try {
            contents = readDocument(AT_FDCWD, QFile::encodeName(entry.path).constData(), entry.path,
                                    earlierSkill(earlierSkills, entry.path, tree.kind));
        } catch (const FileSystemError& error) {
            scanned.error = error.message();
            return scanned;
        }
    }

    const bool isCommand = tree.kind == DocumentKind::legacyCommand;
    const SkillRoot& root = tree.root;
    LocalSkill skill;
    QString fallbackName;
    if (isCommand) {
        skill.containerPath = entry.path;
        fallbackName = withoutExtension(entry.name);
        scanned.folderKey =
            entry.isLink ? resolvedPath(entry.path) : tree.resolvedBelowRoot(entry.path);
    } else {
        const bool inRoot = entry.parent < 0;
        skill.containerPath = inRoot ? tree.folder : tree.entries[entry.parent].path;
        fallbackName = lastPathComponent(skill.containerPath);
        scanned.folderKey = tree.resolvedBelowRoot(skill.containerPath);
        skill.supportingFiles =
            inRoot ? tree.supportingFiles : tree.entries[entry.parent].supportingFiles;
        // Listed afresh, since a folder changes without its document; an unchanged list shares
        // the earlier scan's string.
        const LocalSkill* earlier = earlierSkill(earlierSkills, entry.path, tree.kind);
        if (earlier && earlier->supportingFiles == skill.supportingFiles)
            skill.supportingFiles = earlier->supportingFiles;
    }

    skill.rootID = root.id;
    skill.rootKind = root.kind;
    std::optional<ToolKind> linkedTool;
    if (tree.toolLinks)
        linkedTool = linkedToolOf(*tree.toolLinks, fallbackName, scanned.folderKey);
    skill.tool = linkedTool.value_or(toolOf(root.kind));
    if (const LocalSkill* earlier = contents.earlier) {
        // Same path, same kind and same bytes: everything read from the text is as before,
        // and the paths are the same text too.
        skill.containerPath = earlier->containerPath;
        skill.documentPath = earlier->documentPath;
        skill.name = earlier->name;
        skill.slug = earlier->slug;
        skill.summary = earlier->summary;
        skill.body = earlier->body;
        skill.frontmatter = earlier->frontmatter;
    } else {
        ParsedDocument parsed = parseFrontmatter(contents.text);
        const auto frontmatterName = parsed.frontmatter.constFind(QStringLiteral("name"));
        const bool hasName = frontmatterName != parsed.frontmatter.cend();
        const QString trimmedName =
            hasName ? trimmedWhitespaceAndNewlines(*frontmatterName) : QString();
        skill.documentPath = entry.path;
        skill.name = trimmedName.isEmpty() ? fallbackName : trimmedName;
        skill.slug = slugify(hasName ? *frontmatterName : fallbackName);
        skill.summary =
            trimmedWhitespaceAndNewlines(parsed.frontmatter.value(QStringLiteral("description")));
        skill.body = std::move(parsed.body);
        skill.frontmatter = std::move(parsed.frontmatter);
    }
    skill.id = skill.containerPath;
    skill.contentHash = std::move(contents.contentHash);
    skill.rawContent = std::move(contents.text);
    skill.lastModifiedAt = contents.modified;
    if (isCommand)
        skill.parseWarnings = QStringList{kLegacyCommandWarning};
    skill.isDirectoryBased = !isCommand;
    scanned.skill = std::move(skill);
    return scanned;
}

// Every document of the root, in walk order; the walk and the documents are read in
// parallel when there is a pool.
QList<ScannedDocument> scanRoot(const QString& home, QThreadPool* pool,
                                LinkedDocuments linkedDocuments, const SkillRoot& root,
                                DocumentKind kind, const EarlierSkills* earlierSkills) {
    RootTree tree;
    tree.root = root;
    tree.kind = kind;
    tree.linkedDocuments = linkedDocuments;
    tree.folder = withoutTrailingSeparator(root.path);
    tree.resolved = resolvedPath(tree.folder);
    WalkOptions options;
    options.kind = kind;
    options.readsDocuments = true;
    options.earlierSkills = earlierSkills;
    WalkedTree walked = walkTree(pool, tree.folder, options, false);
    tree.entries = std::move(walked.entries);
    tree.supportingFiles = std::move(walked.supportingFiles);
    if (root.kind == SkillRootKind::veskManaged && kind == DocumentKind::skillFolder)
        tree.toolLinks = readToolDirectoryLinks(home, pool);

    // An undecodable skill folder stands for its document, to report why it is missing.
    QList<qsizetype> documents;
    for (qsizetype i = 0; i < tree.entries.size(); ++i) {
        if (tree.entries[i].isDocument)
            documents.append(i);
    }
    return orderedMap(pool, documents, 16,
                      [&](qsizetype index) { return scanDocument(tree, earlierSkills, index); });
}

// The skills in a stable order of their names. Tens of thousands of skills take close to a
// million collator comparisons, a third of the scan on one thread, so runs of the skills are
// sorted on the pool's threads and neighbouring runs merged pairwise, each task with its own
// collator.
// Sort keys would be cheaper, but QCollator's keys for the C locale ignore its case setting;
// compare() honours it everywhere.
QList<LocalSkill> sortedByName(QThreadPool* pool, QList<LocalSkill> skills,
                               const QCollator& collator) {
    constexpr qsizetype kShortestRun = 512;
    const qsizetype count = skills.size();
    qsizetype runs = 1;
    while (pool && runs * 2 <= pool->maxThreadCount() && count / (runs * 2) >= kShortestRun)
        runs *= 2;
    std::vector<qsizetype> order(size_t(count), 0);
    std::iota(order.begin(), order.end(), qsizetype(0));
    const LocalSkill* const named = skills.constData();
    auto comparing = [named](const QCollator& own) {
        return [named, &own](qsizetype a, qsizetype b) {
            return own.compare(named[a].name, named[b].name) < 0;
        };
    };
    const qsizetype runLength = (count + runs - 1) / runs;
    forEachIndex(pool, runs, 1, [&](qsizetype run) {
        const QCollator own = independentCollator(collator);
        const auto begin = order.begin() + std::min(count, run * runLength);
        const auto end = order.begin() + std::min(count, (run + 1) * runLength);
        std::stable_sort(begin, end, comparing(own));
    });
    // Merging takes from the earlier run on a tie, so the order stays stable.
    std::vector<qsizetype> merged(order.size());
    for (qsizetype width = runLength; width < count; width *= 2) {
        const qsizetype pairs = (count + 2 * width - 1) / (2 * width);
        forEachIndex(pool, pairs, 1, [&](qsizetype pair) {
            const QCollator own = independentCollator(collator);
            const qsizetype begin = pair * 2 * width;
            const qsizetype middle = std::min(count, begin + width);
            const qsizetype end = std::min(count, begin + 2 * width);
            std::merge(order.begin() + begin, order.begin() + middle, order.begin() + middle,
                       order.begin() + end, merged.begin() + begin, comparing(own));
        });
        order.swap(merged);
    }
    QList<LocalSkill> sorted;
    sorted.reserve(count);
    for (qsizetype index : order)
        sorted.append(std::move(skills[index]));
    return sorted;
}

RootScanResult collected(QList<ScannedDocument>&& documents) {
    RootScanResult result;
    result.skills.reserve(documents.size());
    for (ScannedDocument& document : documents) {
        if (document.skill)
            result.skills.append(std::move(*document.skill));
        else if (!result.error)
            result.error = document.error;
    }
    return result;
}

} // namespace

SkillScanner::SkillScanner(QString homeDirectoryURL, QCollator collator, QThreadPool* threadPool,
                           LinkedDocuments linkedDocuments)
    : m_home(withoutTrailingSeparator(std::move(homeDirectoryURL)))
    , m_collator(std::move(collator))
    , m_threadPool(threadPool)
    , m_linkedDocuments(linkedDocuments) {}

SkillScanResult SkillScanner::scan(const QList<SkillRoot>& roots,
                                   const QList<LocalSkill>& earlierSkills) const {
    EarlierSkills earlierByDocument;
    earlierByDocument.reserve(earlierSkills.size());
    for (const LocalSkill& skill : earlierSkills) {
        EarlierDocument& earlier = earlierByDocument[skill.documentPath];
        (skill.isDirectoryBased ? earlier.inSkillFolder : earlier.asLegacyCommand) = &skill;
    }
    QHash<QUuid, SkillRoot> rootsByID;
    for (const SkillRoot& root : roots) {
        if (!rootsByID.contains(root.id))
            rootsByID.insert(root.id, root);
    }
    const QCollator collator = independentCollator(m_collator);

    SkillScanResult result;
    QList<LocalSkill> kept;
    QHash<QString, qsizetype> keptByFolder;
    QSet<QUuid> seen;
    for (const SkillRoot& root : roots) {
        // Only the first root with a given id counts, as in the lookup.
        if (seen.contains(root.id))
            continue;
        seen.insert(root.id);
        if (!root.enabled)
            continue;
        const DocumentKind kind = root.kind == SkillRootKind::claudeCommands
                                      ? DocumentKind::legacyCommand
                                      : DocumentKind::skillFolder;
        QList<ScannedDocument> documents =
            scanRoot(m_home, m_threadPool, m_linkedDocuments, root, kind, &earlierByDocument);
        // Room for exactly these skills: the result is held for as long as the catalog shows.
        kept.reserve(kept.size() + documents.size());
        keptByFolder.reserve(keptByFolder.size() + documents.size());
        for (ScannedDocument& document : documents) {
            if (!document.skill) {
                if (!result.errors.contains(root.id))
                    result.errors.insert(root.id, document.error);
                continue;
            }
            const auto existing = keptByFolder.constFind(document.folderKey);
            if (existing == keptByFolder.cend()) {
                keptByFolder.insert(document.folderKey, kept.size());
                kept.append(std::move(*document.skill));
            } else if (prefersCandidate(*document.skill, kept[*existing], rootsByID, collator)) {
                kept[*existing] = std::move(*document.skill);
            }
        }
    }

    result.skills = sortedByName(m_threadPool, std::move(kept), collator);
    return result;
}

RootScanResult SkillScanner::scanDirectorySkills(const SkillRoot& root) const {
    return collected(scanRoot(m_home, m_threadPool, m_linkedDocuments, root,
                              DocumentKind::skillFolder, nullptr));
}

RootScanResult SkillScanner::scanLegacyCommands(const SkillRoot& root) const {
    return collected(scanRoot(m_home, m_threadPool, m_linkedDocuments, root,
                              DocumentKind::legacyCommand, nullptr));
}

std::optional<ToolKind> SkillScanner::linkedTool(const QString& skillFolder,
                                                 SkillRootKind rootKind) const {
    if (rootKind != SkillRootKind::veskManaged)
        return std::nullopt;
    return linkedToolOf(readToolDirectoryLinks(m_home, m_threadPool),
                        lastPathComponent(skillFolder), resolvedPath(skillFolder));
}

QStringList SkillScanner::supportingFiles(const QString& skillFolder) {
    return walkTree(nullptr, withoutTrailingSeparator(skillFolder), WalkOptions(), true)
        .supportingFiles.toList();
}

bool SkillScanner::shouldPrefer(const LocalSkill& candidate, const LocalSkill& existing,
                                const QHash<QUuid, SkillRoot>& rootsByID) const {
    return prefersCandidate(candidate, existing, rootsByID, independentCollator(m_collator));
}
