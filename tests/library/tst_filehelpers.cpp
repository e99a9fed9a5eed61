/*
 * Tests the free file helpers against a real file system inside a fresh TestEnvironment for each
 * test. Covered: making folders, removing items without touching link targets, and copying items
 * and trees over an existing destination. Also covered: hashing and comparing trees, reading only
 * regular files, writing text, swapping an item into place, moving, relative paths and
 * modification dates. Failure cases expect FileSystemError and then check that the old destination
 * survived, with nothing left over. Linux calls (mkfifo, inotify, stat, /dev/shm) build cases Qt
 * cannot: pipes that cannot be copied or safely read, rename events in a folder, and a second file
 * system.
 */
#include "library/FileHelpers.h"
#include "library/VeskError.h"

#include "support/Fixtures.h"
#include "support/TestEnvironment.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QTemporaryDir>
#include <QTest>

#include <algorithm>
#include <filesystem>
#include <fstream>
#include <functional>
#include <string>

#include <fcntl.h>
#include <sys/inotify.h>
#include <sys/stat.h>
#include <sys/types.h>

using Fixtures::makeLink;
using Fixtures::readFile;
using Fixtures::storedLink;
using Fixtures::writeFile;

class TestFileHelpers : public QObject {
    Q_OBJECT

private slots:
    void init() { env = std::make_unique<TestEnvironment>(); }
    void cleanup() { env.reset(); }

    void ensureDirectoryExists();
    void readsTheWholeFileWhateverSizeWasExpected_data();
    void readsTheWholeFileWhateverSizeWasExpected();
    void removeMissingAndDangling();
    void removingALinkLeavesItsTarget();
    void removingAFolderLeavesTargetsOfLinksInside();
    void copyItemReplacesAFolderWhole();
    void copyItemCopiesALinkAsALink();
    void copyItemRefusesOverlap_data();
    void copyItemRefusesOverlap();
    void copyItemFailingPartWayKeepsOldDestination();
    void copyTreeSkipsHiddenAndReplacesDestination();
    void copyTreeExcludesNamesAtAnyDepth();
    void copyTreeKeepsLinksAsLinks();
    void copyTreeLeavesOutLinksThatLeaveTheSource();
    void copyTreeFromMissingSourceGivesEmptyFolder();
    void copyTreeFailingPartWayKeepsOldDestination();
    void copyTreeCopiesNamesThatAreNotUtf8();
    void treeHashFollowsWhatACopyHolds_data();
    void treeHashFollowsWhatACopyHolds();
    void sameContentSeesEveryDifference_data();
    void sameContentSeesEveryDifference();
    void readRegularFileNeverFollowsLinks();
    void writeTextCreatesParentsAndReplaces();
    void writeTextReplacesALinkInsteadOfWritingThrough();
    void writeTextKeepsPermissions();
    void writeTextFailureLeavesNothing();
    void swapNeverLeavesTheDestinationEmpty_data();
    void swapNeverLeavesTheDestinationEmpty();
    void moveNeverReplaces();
    void moveAcrossFileSystems();
    void relativePaths();
    void modificationDate();

private:
    // Resolves against the environment root, which init recreates for every test.
    QString path(const QString& relative) const { return env->path(relative); }
    std::unique_ptr<TestEnvironment> env;
};

void TestFileHelpers::ensureDirectoryExists() {
    // The leading `::` reaches the free function, not the slot of the same name in this class.
    const QString folder = path("a/b/c");
    ::ensureDirectoryExists(folder);
    QVERIFY(QFileInfo(folder).isDir());
    // Calling it again on an existing folder must leave its contents in place.
    writeFile(folder + "/keep", "x");
    ::ensureDirectoryExists(folder);
    QCOMPARE(readFile(folder + "/keep"), QByteArray("x"));

    writeFile(path("file"), "x");
    // A file at the path itself, or a file standing in as a parent, both throw.
    QVERIFY_THROWS_EXCEPTION(FileSystemError, ::ensureDirectoryExists(path("file")));
    QVERIFY_THROWS_EXCEPTION(FileSystemError, ::ensureDirectoryExists(path("file/child")));
}

void TestFileHelpers::removeMissingAndDangling() {
    // A path that does not exist is not an error.
    removeItemIfPresent(path("missing"));
    // makeLink takes the target first and the link second. The link dangles, yet isSymbolicLink
    // reports it, so removal must act on the link itself.
    makeLink(path("nowhere"), path("dangling"));
    QVERIFY(isSymbolicLink(path("dangling")));
    removeItemIfPresent(path("dangling"));
    QVERIFY(!isSymbolicLink(path("dangling")));
}

void TestFileHelpers::removingALinkLeavesItsTarget() {
    writeFile(path("target/inside.md"), "keep");
    makeLink(path("target"), path("link"));
    removeItemIfPresent(path("link"));
    QVERIFY(!isSymbolicLink(path("link")));
    QCOMPARE(readFile(path("target/inside.md")), QByteArray("keep"));
}

void TestFileHelpers::removingAFolderLeavesTargetsOfLinksInside() {
    writeFile(path("elsewhere/precious.md"), "keep");
    writeFile(path("folder/own.md"), "x");
    makeLink(path("elsewhere"), path("folder/link"));
    // Removing the folder must unlink the link inside it, not walk through it into "elsewhere".
    removeItemIfPresent(path("folder"));
    QVERIFY(!QFileInfo::exists(path("folder")));
    QCOMPARE(readFile(path("elsewhere/precious.md")), QByteArray("keep"));
}

void TestFileHelpers::copyItemReplacesAFolderWhole() {
    writeFile(path("source/a.md"), "new");
    writeFile(path("destination/old.md"), "old");
    // The destination is replaced, not merged: old.md must be gone afterwards.
    copyItemReplacing(path("source"), path("destination"));
    QCOMPARE(readFile(path("destination/a.md")), QByteArray("new"));
    QVERIFY(!QFileInfo::exists(path("destination/old.md")));

    // Missing parents of the destination are created.
    copyItemReplacing(path("source/a.md"), path("deep/chain/of/parents/a.md"));
    QCOMPARE(readFile(path("deep/chain/of/parents/a.md")), QByteArray("new"));
    // No staging leftovers beside the destinations.
    QCOMPARE(QDir(env->root())
                 .entryList(QDir::Hidden | QDir::AllEntries | QDir::NoDotAndDotDot)
                 .filter(QRegularExpression("^\\.")),
             QStringList());
}

void TestFileHelpers::copyItemCopiesALinkAsALink() {
    writeFile(path("target/file.md"), "x");
    makeLink(path("target"), path("link"));
    writeFile(path("destination/old.md"), "old");
    // A link as the source is copied as a link, which replaces the destination folder, and it
    // keeps pointing at the same target.
    copyItemReplacing(path("link"), path("destination"));
    QVERIFY(isSymbolicLink(path("destination")));
    QCOMPARE(QFileInfo(path("destination")).symLinkTarget(), path("target"));
}

void TestFileHelpers::copyItemRefusesOverlap_data() {
    QTest::addColumn<QString>("source");
    QTest::addColumn<QString>("destination");
    // Overlap in any direction is refused: the same path, the destination below the source, or the
    // source below the destination.
    QTest::newRow("same path") << "folder"
                               << "folder";
    QTest::newRow("destination inside source") << "folder"
                                               << "folder/sub";
    QTest::newRow("source inside destination") << "folder/sub"
                                               << "folder";
}

void TestFileHelpers::copyItemRefusesOverlap() {
    QFETCH(QString, source);
    QFETCH(QString, destination);
    writeFile(path("folder/sub/file.md"), "keep");
    // Both copy functions refuse, and the file inside survives either attempt.
    QVERIFY_THROWS_EXCEPTION(FileSystemError, copyItemReplacing(path(source), path(destination)));
    QVERIFY_THROWS_EXCEPTION(FileSystemError, copyDirectoryTree(path(source), path(destination)));
    QCOMPARE(readFile(path("folder/sub/file.md")), QByteArray("keep"));
}

void TestFileHelpers::copyItemFailingPartWayKeepsOldDestination() {
    // A named pipe cannot be copied, so the copy of this folder fails after it began.
    writeFile(path("source/a.md"), "new");
    // mkfifo returns 0 on success; a FIFO is neither a file, a folder nor a link.
    QCOMPARE(::mkfifo(QFile::encodeName(path("source/z-pipe")).constData(), 0600), 0);
    writeFile(path("destination/old.md"), "old");
    QVERIFY_THROWS_EXCEPTION(FileSystemError,
                             copyItemReplacing(path("source"), path("destination")));
    QCOMPARE(readFile(path("destination/old.md")), QByteArray("old"));
    QVERIFY(!QFileInfo::exists(path("destination/a.md")));
    // The other four names belong to the TestEnvironment. Nothing else may remain beside source
    // and destination, whether staged or half copied.
    QCOMPARE(QDir(env->root()).entryList(QDir::Hidden | QDir::AllEntries | QDir::NoDotAndDotDot),
             QStringList({"config", "data", "destination", "gitconfig", "home", "source"}));
}

void TestFileHelpers::copyTreeSkipsHiddenAndReplacesDestination() {
    writeFile(path("source/SKILL.md"), "skill");
    writeFile(path("source/docs/guide.md"), "guide");
    writeFile(path("source/.hidden/secret.md"), "secret");
    writeFile(path("source/.dotfile"), "dot");
    writeFile(path("destination/stale.md"), "stale");
    // Dot-named files and folders are left out, and the stale file in the destination is gone.
    copyDirectoryTree(path("source"), path("destination"));
    QCOMPARE(readFile(path("destination/SKILL.md")), QByteArray("skill"));
    QCOMPARE(readFile(path("destination/docs/guide.md")), QByteArray("guide"));
    QCOMPARE(
        QDir(path("destination")).entryList(QDir::AllEntries | QDir::Hidden | QDir::NoDotAndDotDot),
        QStringList({"docs", "SKILL.md"}));
}

void TestFileHelpers::copyTreeExcludesNamesAtAnyDepth() {
    writeFile(path("source/SKILL.md"), "skill");
    writeFile(path("source/marker.json"), "m");
    writeFile(path("source/deep/er/marker.json"), "m");
    writeFile(path("source/deep/er/keep.md"), "k");
    writeFile(path("source/skipdir/inner.md"), "i");
    // Excluded names match at any depth and cover folders too, so all of skipdir is left out.
    copyDirectoryTree(path("source"), path("destination"), {"marker.json", "skipdir"});
    QVERIFY(!QFileInfo::exists(path("destination/marker.json")));
    QVERIFY(!QFileInfo::exists(path("destination/deep/er/marker.json")));
    QVERIFY(!QFileInfo::exists(path("destination/skipdir")));
    QCOMPARE(readFile(path("destination/deep/er/keep.md")), QByteArray("k"));
}

void TestFileHelpers::copyTreeKeepsLinksAsLinks() {
    writeFile(path("outside/shared.md"), "shared");
    writeFile(path("source/SKILL.md"), "skill");
    makeLink(path("outside"), path("source/sub/linked"));
    makeLink(path("gone"), path("source/dangling"));
    copyDirectoryTree(path("source"), path("destination"));
    QVERIFY(isSymbolicLink(path("destination/sub/linked")));
    QCOMPARE(QFileInfo(path("destination/sub/linked")).symLinkTarget(), path("outside"));
    // A dangling link is copied as well.
    QVERIFY(isSymbolicLink(path("destination/dangling")));
    // The linked folder was not walked into.
    QCOMPARE(readFile(path("outside/shared.md")), QByteArray("shared"));
}

void TestFileHelpers::copyTreeLeavesOutLinksThatLeaveTheSource() {
    writeFile(path("outside/shared.md"), "shared");
    writeFile(path("source/SKILL.md"), "skill");
    writeFile(path("source/docs/guide.md"), "guide");
    // QFile::link stores its first argument as written, so relative text stays relative and
    // resolves from the link's own folder.
    const auto link = [&](const QString& stored, const QString& at) {
        QVERIFY(QFile::link(stored, path(at)));
    };
    // "inner" and "dangling" resolve inside source. "up" and "docs/deep" reach outside it: from
    // source/docs, "../.." climbs to the environment root. "absolute" is left out too, although it
    // names a folder inside source.
    link("docs/guide.md", "source/inner");
    link("missing.md", "source/dangling");
    link("../outside", "source/up");
    link("../../outside/shared.md", "source/docs/deep");
    link(path("source/docs"), "source/absolute");
    // Written inside, but it leaves through another link.
    link("up/shared.md", "source/via");

    QStringList leftOut =
        copyDirectoryTree(path("source"), path("destination"), {}, CopiedLinks::insideSource);
    leftOut.sort();
    QCOMPARE(leftOut, QStringList({"absolute", "docs/deep", "up", "via"}));
    QCOMPARE(storedLink(path("destination/inner")), QString("docs/guide.md"));
    QCOMPARE(readFile(path("destination/inner")), QByteArray("guide"));
    QCOMPARE(storedLink(path("destination/dangling")), QString("missing.md"));
    // None of the left-out paths exists in the destination as a link.
    for (const QString& name : leftOut)
        QVERIFY2(!isSymbolicLink(path("destination/" + name)), qPrintable(name));
    QCOMPARE(readFile(path("destination/docs/guide.md")), QByteArray("guide"));

    // Every link is copied unless asked otherwise.
    QVERIFY(copyDirectoryTree(path("source"), path("everything")).isEmpty());
    QCOMPARE(storedLink(path("everything/up")), QString("../outside"));
}

void TestFileHelpers::copyTreeFromMissingSourceGivesEmptyFolder() {
    writeFile(path("destination/stale.md"), "stale");
    // A missing source gives an empty destination folder and still removes the stale file.
    copyDirectoryTree(path("missing"), path("destination"));
    QVERIFY(QFileInfo(path("destination")).isDir());
    QVERIFY(
        QDir(path("destination")).isEmpty(QDir::AllEntries | QDir::Hidden | QDir::NoDotAndDotDot));
}

void TestFileHelpers::copyTreeFailingPartWayKeepsOldDestination() {
    // The copy is staged beside a destination with a much longer name, so a deep entry that
    // fits the path limit below the source no longer fits it there: the copy fails part-way.
    constexpr qsizetype deepLength = 4000; // below the 4096-byte limit, but not by much
    QString deep = path("s");
    // Each level adds a 250-letter folder named a, b, c and so on, one letter per level. A level
    // is added only while room remains for it plus a final name of at least 200 characters. Every
    // name stays under the well-known 255-byte limit for one name.
    for (char16_t letter = u'a'; deep.size() + 1 + 250 + 1 + 200 < deepLength; ++letter)
        deep += '/' + QString(250, QChar(letter));
    // The last name pads the path to exactly 4000 characters; the extra 1 accounts for its slash.
    deep += '/' + QString(deepLength - deep.size() - 1, u'f');
    QCOMPARE(deep.size(), deepLength);
    writeFile(path("s/first.md"), "first");
    writeFile(deep, "deep");
    // The deep file exists, so the source itself is within the limits.
    QVERIFY(QFileInfo::exists(deep));

    // Put under this 250-character name instead of "s", the same entry would need a path of 4000 −
    // 1 + 250 = 4249 characters, beyond 4096.
    const QString destination = path(QString(250, u'd'));
    writeFile(destination + "/old.md", "old");
    QVERIFY_THROWS_EXCEPTION(FileSystemError, copyDirectoryTree(path("s"), destination));
    QCOMPARE(readFile(destination + "/old.md"), QByteArray("old"));
    // No part of the new copy, not even first.md, reaches the destination.
    QVERIFY(!QFileInfo::exists(destination + "/first.md"));
}

// Names are bytes on Linux: one that is not UTF-8 is copied as it is.
void TestFileHelpers::copyTreeCopiesNamesThatAreNotUtf8() {
    namespace fs = std::filesystem;
    // The paths are built from encoded bytes through std::filesystem, so the lone byte 0xE9, which
    // is not valid UTF-8 by itself, reaches the file system unchanged.
    const fs::path source = QFile::encodeName(path("source")).toStdString();
    const std::string latin1 = "caf\xE9";
    fs::create_directories(source / (latin1 + "-folder"));
    std::ofstream(source / (latin1 + ".md")) << "caf\xE9 au lait";
    std::ofstream(source / (latin1 + "-folder") / "inner.md") << "inner";
    writeFile(path("source/SKILL.md"), "skill");
    // There are no links in this tree, so hashing the copy with CopiedLinks::all must match this
    // hash.
    const QString before = directoryTreeHash(path("source"), CopiedLinks::insideSource);

    QVERIFY(copyDirectoryTree(path("source"), path("destination"), {}, CopiedLinks::insideSource)
                .isEmpty());

    const fs::path destination = QFile::encodeName(path("destination")).toStdString();
    // The copied file is opened by its raw byte name, to check it landed under exactly that name.
    std::ifstream copied(destination / (latin1 + ".md"));
    std::string text;
    std::getline(copied, text);
    QCOMPARE(QByteArray::fromStdString(text), QByteArray("caf\xE9 au lait"));
    QVERIFY(fs::is_regular_file(destination / (latin1 + "-folder") / "inner.md"));
    QCOMPARE(directoryTreeHash(path("destination"), CopiedLinks::all), before);

    // The file counts in the hash like any other.
    std::ofstream(source / (latin1 + ".md")) << "th\xE9";
    // Changing the file's bytes changes the hash, so the hash did count the file and did not skip
    // it.
    QVERIFY(directoryTreeHash(path("source"), CopiedLinks::insideSource) != before);
}

void TestFileHelpers::treeHashFollowsWhatACopyHolds_data() {
    QTest::addColumn<QString>("change");
    QTest::addColumn<bool>("same");
    QTest::newRow("nothing") << "" << true;
    QTest::newRow("the same files made in another order") << "reordered" << true;
    QTest::newRow("a hidden file added") << "hidden" << true;
    QTest::newRow("a link out of the tree added") << "link out" << true;
    QTest::newRow("a group permission changed") << "group" << true;
    QTest::newRow("a file's bytes changed") << "bytes" << false;
    QTest::newRow("a file renamed") << "renamed" << false;
    QTest::newRow("a file made executable") << "executable" << false;
    QTest::newRow("an empty folder added") << "folder" << false;
    QTest::newRow("a link inside changed") << "link" << false;
}

// Two trees built alike, the second changed: the hashes are equal exactly when a copy of one
// holds what a copy of the other holds.
void TestFileHelpers::treeHashFollowsWhatACopyHolds() {
    QFETCH(QString, change);
    QFETCH(bool, same);
    // Each file holds its own name as its bytes, and "run" is a relative link to scripts/run.sh;
    // reversed changes only the order of creation.
    const auto build = [&](const QString& root, bool reversed) {
        QStringList names{"SKILL.md", "a", "b.md", "scripts/run.sh", "scripts/z.txt"};
        if (reversed)
            std::reverse(names.begin(), names.end());
        for (const QString& name : names)
            writeFile(root + "/" + name, name.toUtf8());
        QVERIFY(QFile::link("scripts/run.sh", root + "/run"));
    };
    build(path("one"), false);
    // Only the second tree is changed, by the branch below that the data row picks.
    build(path("two"), change == u"reordered");
    const QString two = path("two");
    // According to the data rows, the hash ignores order of creation, hidden entries, links
    // leaving the tree and the group write bit. It changes with bytes, names, the owner execute
    // bit, empty folders and a link's stored target.
    if (change == u"hidden") {
        writeFile(two + "/.cache", "x");
    } else if (change == u"link out") {
        QVERIFY(QFile::link("../one/SKILL.md", two + "/outside"));
    } else if (change == u"group") {
        // The XOR flips the group write bit whatever it was before.
        QVERIFY(QFile::setPermissions(two + "/b.md",
                                      QFile::permissions(two + "/b.md") ^ QFile::WriteGroup));
    } else if (change == u"bytes") {
        writeFile(two + "/b.md", "B.md");
    } else if (change == u"renamed") {
        QVERIFY(QFile::rename(two + "/b.md", two + "/c.md"));
    } else if (change == u"executable") {
        const QString script = two + "/scripts/run.sh";
        QVERIFY(QFile::setPermissions(script, QFile::permissions(script) | QFile::ExeOwner));
    } else if (change == u"folder") {
        QVERIFY(QDir().mkpath(two + "/empty"));
    } else if (change == u"link") {
        QVERIFY(QFile::remove(two + "/run"));
        QVERIFY(QFile::link("scripts/z.txt", two + "/run"));
    }

    QCOMPARE(directoryTreeHash(path("one"), CopiedLinks::insideSource) ==
                 directoryTreeHash(two, CopiedLinks::insideSource),
             same);
    // A copy hashes as its source, wherever it lies.
    copyDirectoryTree(two, path("elsewhere/copy"), {}, CopiedLinks::insideSource);
    QCOMPARE(directoryTreeHash(path("elsewhere/copy"), CopiedLinks::all),
             directoryTreeHash(two, CopiedLinks::insideSource));
}

void TestFileHelpers::sameContentSeesEveryDifference_data() {
    QTest::addColumn<QString>("change");
    QTest::addColumn<bool>("same");
    QTest::newRow("none") << "" << true;
    QTest::newRow("a file's bytes") << "bytes" << false;
    QTest::newRow("a file's length") << "length" << false;
    QTest::newRow("a file's permissions") << "permissions" << false;
    QTest::newRow("a hidden file added") << "hidden" << false;
    QTest::newRow("an empty folder added") << "folder" << false;
    QTest::newRow("a link's stored destination") << "destination" << false;
    QTest::newRow("a file where a link was") << "kind" << false;
}

// Two copies of a tree compare the same until anything a copy carries differs, in either order.
void TestFileHelpers::sameContentSeesEveryDifference() {
    QFETCH(QString, change);
    QFETCH(bool, same);
    // Both trees get a file, a hidden file in docs and a relative link from docs back to SKILL.md.
    for (const QString& tree : {path("first"), path("second")}) {
        writeFile(tree + "/SKILL.md", "skill");
        writeFile(tree + "/docs/.env", "hidden");
        makeLink("../SKILL.md", tree + "/docs/link");
    }
    const QString second = path("second");
    if (change == u"bytes")
        writeFile(second + "/SKILL.md", "skilL");
    else if (change == u"length")
        writeFile(second + "/SKILL.md", "skill and more");
    else if (change == u"permissions")
        QVERIFY(QFile::setPermissions(second + "/SKILL.md",
                                      QFile::permissions(second + "/SKILL.md") | QFile::ExeOwner));
    else if (change == u"hidden")
        writeFile(second + "/docs/.more", "hidden");
    else if (change == u"folder")
        QVERIFY(QDir().mkpath(second + "/docs/empty"));
    // The link is swapped either for one whose stored text differs only by case, or for a regular
    // file holding the same text, so link text and entry kind must both be compared.
    if (change == u"destination" || change == u"kind") {
        removeItemIfPresent(second + "/docs/link");
        if (change == u"destination")
            makeLink("../SKILL.MD", second + "/docs/link");
        else
            writeFile(second + "/docs/link", "../SKILL.md");
    }

    // The comparison runs both ways, because an entry added only in the second tree (a hidden file
    // or an empty folder) must be noticed from either side.
    QCOMPARE(haveSameContent(path("first"), second), same);
    QCOMPARE(haveSameContent(second, path("first")), same);
}

void TestFileHelpers::readRegularFileNeverFollowsLinks() {
    writeFile(path("file"), "bytes");
    // A missing file gives nullopt; it does not throw.
    QCOMPARE(readRegularFile(path("file")), std::optional<QByteArray>("bytes"));
    QCOMPARE(readRegularFile(path("missing")), std::nullopt);
    makeLink(path("file"), path("link"));
    makeLink(path("gone"), path("dangling"));
    QVERIFY(QDir().mkpath(path("folder")));
    // A pipe would block a plain read for ever.
    QCOMPARE(::mkfifo(QFile::encodeName(path("pipe")).constData(), 0600), 0);
    // Anything other than a regular file throws, even a link to a regular file.
    for (const char* name : {"link", "dangling", "folder", "pipe"})
        QVERIFY_THROWS_EXCEPTION(FileSystemError, readRegularFile(path(name)));
}

void TestFileHelpers::writeTextCreatesParentsAndReplaces() {
    const QString file = path("new/parents/notes.md");
    // The text is written as UTF-8 with no BOM, the three bytes EF BB BF checked below.
    writeText(QString::fromUtf8("first ü"), file);
    QCOMPARE(readFile(file), QString::fromUtf8("first ü").toUtf8());
    writeText("second", file);
    QCOMPARE(readFile(file), QByteArray("second"));
    QVERIFY(!readFile(file).startsWith("\xEF\xBB\xBF"));
}

void TestFileHelpers::writeTextReplacesALinkInsteadOfWritingThrough() {
    writeFile(path("target.md"), "target");
    makeLink(path("target.md"), path("link.md"));
    // The link itself is replaced by a regular file; the file it pointed to keeps "target".
    writeText("written", path("link.md"));
    QVERIFY(!isSymbolicLink(path("link.md")));
    QCOMPARE(readFile(path("link.md")), QByteArray("written"));
    QCOMPARE(readFile(path("target.md")), QByteArray("target"));
}

void TestFileHelpers::writeTextKeepsPermissions() {
    const QString script = path("run.sh");
    writeFile(script, "#!/bin/sh\n");
    // The owner gets read, write and execute; group and others get nothing.
    QVERIFY(QFile::setPermissions(script, QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner));
    writeText("#!/bin/sh\necho hi\n", script);
    // ReadOther is in the mask, so the check also fails if the rewrite opened the file to others.
    QCOMPARE(QFile::permissions(script) &
                 (QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner | QFile::ReadOther),
             QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner);
}

void TestFileHelpers::writeTextFailureLeavesNothing() {
    writeFile(path("blocker"), "file");
    // The parent path is a regular file, so the write throws and the blocking file keeps its
    // contents.
    QVERIFY_THROWS_EXCEPTION(FileSystemError, writeText("x", path("blocker/child.md")));
    QCOMPARE(readFile(path("blocker")), QByteArray("file"));
}

namespace {

// What `work` did to the folder's entries, as inotify reports it: "from NAME", "to NAME" and
// "deleted NAME", names other than `names` given as "other".
QStringList entryEvents(const QString& folder, const QStringList& names,
                        const std::function<void()>& work) {
    // Non-blocking, so the read loop below ends once the queued events are drained. The watch
    // exists before work() runs, so each rename and delete in the folder is queued.
    const int fd = ::inotify_init1(IN_NONBLOCK | IN_CLOEXEC);
    if (fd < 0 || ::inotify_add_watch(fd, QFile::encodeName(folder).constData(),
                                      IN_MOVED_FROM | IN_MOVED_TO | IN_DELETE) < 0)
        return {QStringLiteral("inotify is unavailable")};
    work();
    QStringList events;
    // The buffer is aligned for inotify_event, so records can be read in place.
    alignas(inotify_event) char buffer[4096];
    // Reading stops when read() returns 0 or less; with IN_NONBLOCK that happens once no events
    // are left.
    for (ssize_t count; (count = ::read(fd, buffer, sizeof buffer)) > 0;) {
        for (ssize_t at = 0; at < count;) {
            const auto* event = reinterpret_cast<const inotify_event*>(buffer + at);
            // The name field is padded with NULs, and decodeName stops at the first one.
            const QString name = QFile::decodeName(event->name);
            const QString kind = event->mask & IN_MOVED_FROM ? QStringLiteral("from ")
                                 : event->mask & IN_MOVED_TO ? QStringLiteral("to ")
                                                             : QStringLiteral("deleted ");
            events.append(kind + (names.contains(name) ? name : QStringLiteral("other")));
            // Each record is the fixed header plus len bytes of padded name, which is the step to
            // the next record.
            at += qsizetype(sizeof(inotify_event)) + event->len;
        }
    }
    ::close(fd);
    return events;
}

} // namespace

void TestFileHelpers::swapNeverLeavesTheDestinationEmpty_data() {
    QTest::addColumn<QString>("replacement");
    QTest::addColumn<QString>("destination");
    QTest::addColumn<QStringList>("events");
    // Renamed: .new moves onto dest in one step. Traded: .new and dest change places, then the old
    // item, now called .new, is deleted. Only direct entries of the watched folder raise events,
    // so files inside a deleted folder do not show up.
    const QStringList renamed{"from .new", "to dest"};
    const QStringList traded{"from .new", "to dest", "from dest", "to .new", "deleted .new"};
    QTest::newRow("a link over a link") << "link"
                                        << "link" << renamed;
    QTest::newRow("a file over a link") << "file"
                                        << "link" << renamed;
    QTest::newRow("a link over a file") << "link"
                                        << "file" << renamed;
    QTest::newRow("a folder over a link") << "folder"
                                          << "link" << traded;
    QTest::newRow("a folder over a folder") << "folder"
                                            << "folder" << traded;
    QTest::newRow("a link over a folder") << "link"
                                          << "folder" << traded;
}

// A link or file gives way in one rename; a folder trades places with its replacement and is
// removed from there: no moment finds nothing at the destination, and no other name is used.
void TestFileHelpers::swapNeverLeavesTheDestinationEmpty() {
    QFETCH(QString, replacement);
    QFETCH(QString, destination);
    QFETCH(QStringList, events);
    // A folder is built holding SKILL.md; a link is made pointing at the root file named by the
    // text, "old" or "new".
    const auto make = [&](const QString& kind, const QString& at, const QByteArray& text) {
        if (kind == u"file")
            writeFile(at, text);
        else if (kind == u"folder")
            writeFile(at + "/SKILL.md", text);
        else
            makeLink(path(QString::fromUtf8(text)), at);
    };
    // The files the links point to, so the test can later check that the old target was not
    // touched.
    writeFile(path("old"), "old");
    writeFile(path("new"), "new");
    make(destination, path("swap/dest"), "old");
    make(replacement, path("swap/.new"), "new");

    // Only .new and dest are reported by name; any other name shows up as "other" and breaks the
    // match.
    QCOMPARE(entryEvents(path("swap"), {".new", "dest"},
                         [&] { swapIntoPlace(path("swap/.new"), path("swap/dest")); }),
             events);
    // Afterwards only dest remains; no staging or swapped-out entry is left behind.
    QCOMPARE(QDir(path("swap"))
                 .entryList(QDir::AllEntries | QDir::Hidden | QDir::System | QDir::NoDotAndDotDot),
             QStringList{"dest"});
    if (replacement == u"link")
        QCOMPARE(storedLink(path("swap/dest")), path("new"));
    else
        QCOMPARE(readFile(path(replacement == u"folder" ? "swap/dest/SKILL.md" : "swap/dest")),
                 QByteArray("new"));
    // The old link's target keeps "old", so replacing a link never writes through it.
    QCOMPARE(readFile(path("old")), QByteArray("old"));
}

void TestFileHelpers::moveNeverReplaces() {
    writeFile(path("source/a.md"), "a");
    QVERIFY(QDir().mkpath(path("empty")));
    // Even an empty folder at the destination is not replaced: the move throws and both items stay
    // as they were.
    QVERIFY_THROWS_EXCEPTION(FileSystemError, moveItem(path("source"), path("empty")));
    QCOMPARE(readFile(path("source/a.md")), QByteArray("a"));
    QVERIFY(QFileInfo(path("empty")).isDir());

    moveItem(path("source"), path("moved"));
    QCOMPARE(readFile(path("moved/a.md")), QByteArray("a"));
    QVERIFY(!QFileInfo::exists(path("source")));
}

void TestFileHelpers::moveAcrossFileSystems() {
    // /dev/shm is commonly a separate memory file system on Linux; comparing st_dev confirms the
    // two folders really lie on different file systems before the test runs.
    QTemporaryDir other(QStringLiteral("/dev/shm/vesk-test-XXXXXX"));
    struct stat here {};
    struct stat there {};
    if (!other.isValid() || ::stat(QFile::encodeName(env->root()).constData(), &here) != 0 ||
        ::stat(QFile::encodeName(other.path()).constData(), &there) != 0 ||
        here.st_dev == there.st_dev)
        QSKIP("no second file system is available here");

    writeFile(path("legacy/state.json"), "{}");
    writeFile(path("legacy/.hidden"), "h");
    // The link stores relative text, and after the move symLinkTarget resolves it against the new
    // folder, which shows the text was kept as stored.
    makeLink("relative-target", path("legacy/link"));
    // A rename cannot cross file systems (EXDEV), so the whole tree must be carried over, hidden
    // file included, and the source removed.
    moveItem(path("legacy"), other.path() + "/current");
    QCOMPARE(readFile(other.path() + "/current/state.json"), QByteArray("{}"));
    QCOMPARE(readFile(other.path() + "/current/.hidden"), QByteArray("h"));
    QCOMPARE(QFileInfo(other.path() + "/current/link").symLinkTarget(),
             other.path() + "/current/relative-target");
    QVERIFY(!QFileInfo::exists(path("legacy")));
}

void TestFileHelpers::relativePaths() {
    writeFile(path("base/one/two.md"), "x");
    QCOMPARE(relativePath(path("base/one/two.md"), path("base")), QString("one/two.md"));
    // The same path gives an empty string, not nullopt.
    QCOMPARE(relativePath(path("base"), path("base")), QString(""));
    makeLink(path("base"), path("via-link"));
    // Links are resolved on both sides: via-link names the same folder as base.
    QCOMPARE(relativePath(path("base/one/two.md"), path("via-link")), QString("one/two.md"));
    QCOMPARE(relativePath(path("via-link/one"), path("base")), QString("one"));
    writeFile(path("base-sibling/x.md"), "x");
    // base-sibling starts with the characters "base" but is not inside that folder, so the result
    // is nullopt.
    QCOMPARE(relativePath(path("base-sibling/x.md"), path("base")), std::nullopt);
    // A path that does not exist also gives nullopt.
    QCOMPARE(relativePath(path("elsewhere"), path("base")), std::nullopt);
}

void TestFileHelpers::modificationDate() {
    // A missing file gives nullopt; a present file gives a valid date in UTC.
    QCOMPARE(contentModificationDate(path("missing.md")), std::nullopt);
    writeFile(path("present.md"), "x");
    const std::optional<QDateTime> date = contentModificationDate(path("present.md"));
    QVERIFY(date && date->isValid());
    QCOMPARE(date->timeSpec(), Qt::UTC);
}

void TestFileHelpers::readsTheWholeFileWhateverSizeWasExpected_data() {
    QTest::addColumn<qint64>("expectedSize");
    // The expected size in each row is below, equal to or above the real 10 bytes, and every row
    // must return all 10 bytes.
    QTest::newRow("grown since it was measured") << qint64(4);
    QTest::newRow("as measured") << qint64(10);
    QTest::newRow("shrunk since it was measured") << qint64(20);
}

void TestFileHelpers::readsTheWholeFileWhateverSizeWasExpected() {
    QFETCH(qint64, expectedSize);
    const QString file = env->path("notes.md");
    Fixtures::writeFile(file, "0123456789");
    const int fd = ::open(QFile::encodeName(file).constData(), O_RDONLY);
    QVERIFY(fd >= 0);
    QCOMPARE(readToEndAndClose(fd, file, expectedSize), QByteArray("0123456789"));
}

QTEST_GUILESS_MAIN(TestFileHelpers)
#include "tst_filehelpers.moc"
