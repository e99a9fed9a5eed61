/*
 * Tests the storage-location helpers against a throwaway TestEnvironment. storageDirectories
 * resolves a current and a legacy application folder under a base folder, creates the current one,
 * and moves legacy content into it. The other helpers build subfolder, managed-library and
 * dot-file paths. Each test seeds files with writeFile, calls a helper, and reads back with
 * readFile to see what moved and what stayed. The current and legacy helpers build every expected
 * path, so an assertion fails if the library puts a folder anywhere else.
 */
#include "library/StorageLocations.h"
#include "library/VeskError.h"

#include "support/Fixtures.h"
#include "support/TestEnvironment.h"

#include <QDir>
#include <QFileInfo>
#include <QTest>

using Fixtures::readFile;
using Fixtures::writeFile;

class TestStorageLocations : public QObject {
    Q_OBJECT

private slots:
    // Qt calls init before each test function, so every case starts with a fresh data folder.
    void init() { env = std::make_unique<TestEnvironment>(); }
    // Destroying the environment before the next init keeps one test's files out of the next test.
    void cleanup() { env.reset(); }

    void neitherFolderCreatesCurrent();
    void legacyOnlyIsRenamedWhole();
    void bothFoldersMergeWithoutReplacing();
    void checkoutsMoveWholeOrStay();
    void secondRunMovesNothing();
    void defaultBaseIsTheDataFolder();
    void subfoldersAreCreated();
    void managedLibraryPrefersCurrent();
    void managedLibraryPathTest_data();
    void managedLibraryPathTest();
    void dotFileNames();

private:
    // Base folder under which both application folders are expected to sit.
    QString base() const { return env->dataDirectory(); }
    // An empty relative path yields the folder itself with no trailing slash;
    // current("state.json") appends "/state.json" after the folder name.
    QString current(const QString& relative = {}) const {
        return base() + "/Vesk" + (relative.isEmpty() ? "" : "/" + relative);
    }
    // Mirrors current for the legacy folder name, so tests can check what stayed behind.
    QString legacy(const QString& relative = {}) const {
        return base() + "/Trellik" + (relative.isEmpty() ? "" : "/" + relative);
    }
    std::unique_ptr<TestEnvironment> env;
};

// With neither folder on disk, the resolver still reports both paths but creates only the current
// folder.
void TestStorageLocations::neitherFolderCreatesCurrent() {
    const StorageDirectories directories = storageDirectories(base());
    QCOMPARE(directories.current, current());
    QCOMPARE(directories.legacy, legacy());
    QVERIFY(QFileInfo(current()).isDir());
    QVERIFY(!QFileInfo::exists(legacy()));
}

// When only the legacy folder exists it moves as a whole, so plain, hidden and nested git files
// all appear under the current folder and the legacy folder disappears.
void TestStorageLocations::legacyOnlyIsRenamedWhole() {
    writeFile(legacy("state.json"), "{\"legacy\":true}");
    writeFile(legacy(".hidden"), "h");
    writeFile(legacy("GitRepositories/A/.git/HEAD"), "ref");
    storageDirectories(base());
    QCOMPARE(readFile(current("state.json")), QByteArray("{\"legacy\":true}"));
    QCOMPARE(readFile(current(".hidden")), QByteArray("h"));
    QCOMPARE(readFile(current("GitRepositories/A/.git/HEAD")), QByteArray("ref"));
    QVERIFY(!QFileInfo::exists(legacy()));
}

// With both folders present, a legacy entry moves only where the current side has nothing of that
// name. A name clash leaves both copies where they are, and the merge descends into folders that
// exist on both sides, such as Nested/deeper.
void TestStorageLocations::bothFoldersMergeWithoutReplacing() {
    writeFile(current("state.json"), "current");
    writeFile(legacy("state.json"), "legacy");
    writeFile(legacy("skill-features.json"), "features");
    writeFile(legacy(".legacy-hidden"), "hidden");
    writeFile(current("HostedCollaboration/hub.json"), "hub");
    writeFile(legacy("HostedCollaboration"), "a file named like a current folder");
    writeFile(legacy("Nested/deeper/only-legacy.md"), "deep");
    writeFile(current("Nested/deeper/both.md"), "current");
    writeFile(legacy("Nested/deeper/both.md"), "legacy");

    storageDirectories(base());

    QCOMPARE(readFile(current("state.json")), QByteArray("current"));
    // The clashing legacy copy is neither dropped nor allowed to overwrite the current one.
    QCOMPARE(readFile(legacy("state.json")), QByteArray("legacy"));
    QCOMPARE(readFile(current("skill-features.json")), QByteArray("features"));
    QVERIFY(!QFileInfo::exists(legacy("skill-features.json")));
    QCOMPARE(readFile(current(".legacy-hidden")), QByteArray("hidden"));
    QCOMPARE(readFile(current("HostedCollaboration/hub.json")), QByteArray("hub"));
    // A legacy file named like a current folder stays put instead of replacing that folder.
    QVERIFY(QFileInfo(legacy("HostedCollaboration")).isFile());
    QCOMPARE(readFile(current("Nested/deeper/only-legacy.md")), QByteArray("deep"));
    QCOMPARE(readFile(current("Nested/deeper/both.md")), QByteArray("current"));
    QCOMPARE(readFile(legacy("Nested/deeper/both.md")), QByteArray("legacy"));
}

// Checkouts under GitRepositories move only as units: one present on both sides stays split
// between them, while one found only in the legacy folder moves whole.
void TestStorageLocations::checkoutsMoveWholeOrStay() {
    writeFile(current("GitRepositories/Shared/.git/HEAD"), "current head");
    writeFile(current("GitRepositories/Shared/skills/a/SKILL.md"), "current");
    writeFile(legacy("GitRepositories/Shared/.git/HEAD"), "legacy head");
    writeFile(legacy("GitRepositories/Shared/.git/objects/ab"), "legacy object");
    writeFile(legacy("GitRepositories/Shared/skills/b/SKILL.md"), "legacy");
    writeFile(legacy("GitRepositories/OnlyLegacy/.git/HEAD"), "only legacy");

    storageDirectories(base());

    // A checkout found on both sides is never mixed entry by entry.
    QVERIFY(!QFileInfo::exists(current("GitRepositories/Shared/.git/objects/ab")));
    QVERIFY(!QFileInfo::exists(current("GitRepositories/Shared/skills/b")));
    QCOMPARE(readFile(current("GitRepositories/Shared/.git/HEAD")), QByteArray("current head"));
    QCOMPARE(readFile(legacy("GitRepositories/Shared/skills/b/SKILL.md")), QByteArray("legacy"));
    QCOMPARE(readFile(current("GitRepositories/OnlyLegacy/.git/HEAD")), QByteArray("only legacy"));
}

void TestStorageLocations::secondRunMovesNothing() {
    writeFile(current("state.json"), "current");
    writeFile(legacy("state.json"), "legacy");
    writeFile(legacy("extra.json"), "extra");
    storageDirectories(base());
    // Hidden entries are listed too, so a dot file moved on the second run would show up as a
    // difference.
    const QStringList currentAfterFirst =
        QDir(current()).entryList(QDir::AllEntries | QDir::Hidden | QDir::NoDotAndDotDot);
    const QStringList legacyAfterFirst =
        QDir(legacy()).entryList(QDir::AllEntries | QDir::Hidden | QDir::NoDotAndDotDot);
    storageDirectories(base());
    QCOMPARE(QDir(current()).entryList(QDir::AllEntries | QDir::Hidden | QDir::NoDotAndDotDot),
             currentAfterFirst);
    QCOMPARE(QDir(legacy()).entryList(QDir::AllEntries | QDir::Hidden | QDir::NoDotAndDotDot),
             legacyAfterFirst);
    QCOMPARE(legacyAfterFirst, QStringList({"state.json"}));
}

// Called without a base, the resolver uses the user's data folder, which the environment
// redirects.
void TestStorageLocations::defaultBaseIsTheDataFolder() {
    // The test environment points the user's data folder into its temporary root.
    QCOMPARE(storageDirectories().current, current());
    QVERIFY(QFileInfo(current()).isDir());
}

// The subfolder helpers return paths inside the current folder and create them on the way.
void TestStorageLocations::subfoldersAreCreated() {
    QCOMPARE(gitRepositoriesDirectoryURL(base()), current("GitRepositories"));
    QVERIFY(QFileInfo(current("GitRepositories")).isDir());
    QCOMPARE(hostedCollaborationDirectoryURL(base()), current("HostedCollaboration"));
    QVERIFY(QFileInfo(current("HostedCollaboration")).isDir());

    // A plain file sits where the application folder would go, so creating it fails and the helper
    // throws FileSystemError.
    writeFile(base() + "/Blocked/Vesk", "a file where the application folder belongs");
    QVERIFY_THROWS_EXCEPTION(FileSystemError, gitRepositoriesDirectoryURL(base() + "/Blocked"));
}

// managedLibraryDirectory falls back to the legacy dot-folder only while that folder exists and
// the current one does not. With neither present it returns the current path without creating
// anything.
void TestStorageLocations::managedLibraryPrefersCurrent() {
    const QString home = env->home();
    QCOMPARE(managedLibraryDirectory(home), home + "/.vesk/skills");
    QVERIFY(!QFileInfo::exists(home + "/.vesk"));
    QVERIFY(QDir().mkpath(home + "/.trellik/skills"));
    QCOMPARE(managedLibraryDirectory(home), home + "/.trellik/skills");
    QVERIFY(QDir().mkpath(home + "/.vesk/skills"));
    QCOMPARE(managedLibraryDirectory(home), home + "/.vesk/skills");
}

// isManagedLibraryPath compares whole path components, case-sensitively. It accepts the skills
// folder under either dot-folder, at any depth and under any home. It rejects names that merely
// start or end like those components, and a doubled separator still matches.
void TestStorageLocations::managedLibraryPathTest_data() {
    QTest::addColumn<QString>("path");
    QTest::addColumn<bool>("managed");
    QTest::newRow("library") << "/home/u/.vesk/skills" << true;
    QTest::newRow("below library") << "/home/u/.vesk/skills/pdf" << true;
    QTest::newRow("legacy library") << "/home/u/.trellik/skills/pdf" << true;
    QTest::newRow("other home") << "/Users/x/.vesk/skills" << true;
    QTest::newRow("capitalised") << "/home/u/.Vesk/skills" << false;
    QTest::newRow("dot-folder only") << "/home/u/.vesk" << false;
    QTest::newRow("tool folder") << "/home/u/.claude/skills" << false;
    QTest::newRow("name ending like the dot-folder") << "/home/u/my.vesk/skills/pdf" << false;
    QTest::newRow("name starting like the library") << "/home/u/.vesk/skills-old/pdf" << false;
    QTest::newRow("legacy name starting like the library") << "/home/u/.trellik/skillset" << false;
    QTest::newRow("doubled separator") << "/home/u/.vesk//skills/pdf" << true;
}

void TestStorageLocations::managedLibraryPathTest() {
    QFETCH(QString, path);
    QFETCH(bool, managed);
    QCOMPARE(isManagedLibraryPath(path), managed);
}

// Each dot-file helper picks the legacy name only when just that file exists, and prefers the
// current name when both exist.
void TestStorageLocations::dotFileNames() {
    const QString onlyLegacy = env->path("only-legacy");
    writeFile(onlyLegacy + "/.trellik-install.json", "{}");
    // The plain URL helper, not only the existing-file lookup, returns the legacy file when it is
    // the only one present.
    QCOMPARE(installMarkerFileURL(onlyLegacy), onlyLegacy + "/.trellik-install.json");
    QCOMPARE(existingInstallMarkerFileURL(onlyLegacy), onlyLegacy + "/.trellik-install.json");

    const QString empty = env->path("empty");
    QVERIFY(QDir().mkpath(empty));
    QCOMPARE(installMarkerFileURL(empty), empty + "/.vesk-install.json");
    // With no marker under either name, the lookup returns nullopt rather than a path.
    QCOMPARE(existingInstallMarkerFileURL(empty), std::nullopt);
    QCOMPARE(workspaceManifestFileURL(empty), empty + "/.vesk-workspace.json");
    QCOMPARE(skillMetadataFileURL(empty), empty + "/.vesk-skill.json");
    QCOMPARE(hostedDirectoryManifestFileURL(empty), empty + "/.vesk-hosted-directory.json");

    const QString both = env->path("both");
    writeFile(both + "/.vesk-workspace.json", "{}");
    writeFile(both + "/.trellik-workspace.json", "{}");
    QCOMPARE(workspaceManifestFileURL(both), both + "/.vesk-workspace.json");
    QCOMPARE(existingWorkspaceManifestFileURL(both), both + "/.vesk-workspace.json");

    // Each name list carries both spellings; the metadata list holds exactly these two.
    QVERIFY(installMarkerFileNames().contains(".vesk-install.json"));
    QVERIFY(installMarkerFileNames().contains(".trellik-install.json"));
    QCOMPARE(skillMetadataFileNames().size(), 2);
}

// Runs the tests under a core application object with no GUI.
QTEST_GUILESS_MAIN(TestStorageLocations)
#include "tst_storagelocations.moc"
