/*
 * Exercises `AppStateStore`, which loads saved state from a current file and folds in a file from
 * the legacy folder. Paths under the legacy folder are rebased onto the current one. The current
 * file is written only when the result differs from what it holds. A merged legacy file is renamed
 * with a ".merged" suffix, numbered when that name is taken. An unreadable current file is moved
 * aside under a clock-stamped name, and the problem is reported once through `takeLoadWarning`.
 * The later slots call the merge helpers directly: path and identifier rebasing, scheme migration,
 * root preference, and the field-by-field and keyed merges. `StoreFixture` gives each test a fresh
 * environment and a clock fixed at `kNow`.
 */
#include "library/AppStateStore.h"
#include "library/FileHelpers.h"
#include "library/JsonSupport.h"
#include "support/Fixtures.h"
#include "support/RecordFixtures.h"
#include "support/StoreFixture.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QJsonDocument>
#include <QTest>

class TestAppStateStore : public QObject, private StoreFixture {
    Q_OBJECT

private slots:
    void init();
    void cleanup();

    void noFilesWritesTheEmptyState();
    void unchangedFileIsNotWritten();
    void currentPathsUnderTheLegacyFolderAreWrittenBack();
    void legacyFixtureIsMigratedAndMerged();
    void mergedLegacyFileDoesNotBringDeletedItemsBack();
    void legacyFileIsSetAsideWhenNothingNeedsWriting();
    void legacyFileThatCannotBeSetAsideIsReported();
    void undecodableLegacyFileIsLeftAlone();
    void unreadableCurrentFileIsKeptAside_data();
    void unreadableCurrentFileIsKeptAside();
    void secondUnreadableFileInTheSameSecondGetsItsOwnName();
    void fileThatCannotBeKeptAsideIsLeftUntouched();
    void failedWriteKeepsTheLegacyFile();
    void defaultLocationsUseTheDataFolder();

    void rebasing_data();
    void rebasing();
    void redirectSchemeMigration_data();
    void redirectSchemeMigration();
    void rootPreference_data();
    void rootPreference();
    void rootsMergeInPlace();
    void syncPauseMerge_data();
    void syncPauseMerge();
    void fieldMerge();
    void keyedMergesUseResolvedPaths();
    void duplicatesInCurrentStayWithoutLegacyState();

private:
    // Current and legacy folders sit side by side under "base", so rebasing maps one onto the
    // other, and a sibling such as "TrellikBackup" can test prefix handling.
    QString currentFolder() const { return env->root() + "/base/Vesk"; }
    QString legacyFolder() const { return env->root() + "/base/Trellik"; }
    QString currentFile() const { return currentFolder() + "/state.json"; }
    QString legacyFile() const { return legacyFolder() + "/state.json"; }
    // Every store made here gets both files and the fixed clock, so names built from the clock are
    // predictable.
    AppStateStore makeStore() const { return AppStateStore(currentFile(), legacyFile(), clock); }
};

// The fixed instant the clock returns; the ".unreadable-" suffixes expected below are this instant
// in compact UTC form.
static const QDateTime kNow(QDate(2026, 12, 14), QTime(10, 15, 0), Qt::UTC);
// Used to backdate a file's modification time: if a load leaves it at this value, the load did not
// write the file.
static const QDateTime kOldTime(QDate(2020, 1, 1), QTime(0, 0, 0), Qt::UTC);

// Writes and reads state through the same JSON encoding the store uses, so files made here look
// like ones the store wrote.
static void writeState(const QString& file, const PersistedAppState& state) {
    Fixtures::writeFile(file, encodeJsonDocument(state.toJson()));
}

static PersistedAppState readState(const QString& file) {
    return PersistedAppState::fromJson(decodeJsonObject(Fixtures::readFile(file)));
}

static QDateTime modified(const QString& path) {
    return QFileInfo(path).lastModified().toUTC();
}

// Each call makes a new id, so two workspaces from this helper never compare equal even with the
// same name and path.
static WorkspaceConfig workspace(const QString& name, const QString& path) {
    WorkspaceConfig result;
    result.id = QUuid::createUuid();
    result.name = name;
    result.path = path;
    result.createdAt = kNow;
    return result;
}

// Uses the URL as the name and a fresh id. Sources therefore differ only in branch, subpath and
// checkout, which the keyed-merge test relies on.
static GitRepositorySource source(const QString& url, const QString& branch,
                                  std::optional<QString> subpath, const QString& checkout) {
    GitRepositorySource result;
    result.id = QUuid::createUuid();
    result.name = url;
    result.remoteURL = url;
    result.branch = branch;
    result.trackedSubpath = std::move(subpath);
    result.checkoutPath = checkout;
    return result;
}

void TestAppStateStore::init() {
    setUpFixture(kNow);
}

void TestAppStateStore::cleanup() {
    tearDownFixture();
}

// With neither file present the store still creates the current file, holding exactly what
// `encode` produces for the empty state.
void TestAppStateStore::noFilesWritesTheEmptyState() {
    AppStateStore store = makeStore();
    QCOMPARE(store.load(), PersistedAppState::empty());
    QCOMPARE(Fixtures::readFile(currentFile()), store.encode(PersistedAppState::empty()));
    QVERIFY(!store.takeLoadWarning());
}

void TestAppStateStore::unchangedFileIsNotWritten() {
    PersistedAppState state;
    state.roots.append(Fixtures::skillRoot("Elsewhere", "/srv/skills"));
    state.experimentOverrides.insert("githubSources", true);
    writeState(currentFile(), state);
    QVERIFY(Fixtures::setModificationDate(currentFile(), kOldTime));

    // No legacy file is configured here, so the load has only the current file to compare against.
    AppStateStore store(currentFile(), std::nullopt, clock);
    QCOMPARE(store.load(), state);
    // The backdated time survives, proving a load whose result equals the file's content does not
    // rewrite it.
    QCOMPARE(modified(currentFile()), kOldTime);
}

// Even without a legacy file on disk, a current file pointing into the legacy folder is rebased.
// Since the result then differs from the file, it is written back.
void TestAppStateStore::currentPathsUnderTheLegacyFolderAreWrittenBack() {
    PersistedAppState state;
    state.roots.append(Fixtures::skillRoot("Old", legacyFolder() + "/roots/a"));
    writeState(currentFile(), state);

    const PersistedAppState loaded = makeStore().load();
    QCOMPARE(loaded.roots[0].path, currentFolder() + "/roots/a");
    QCOMPARE(readState(currentFile()), loaded);
}

void TestAppStateStore::legacyFixtureIsMigratedAndMerged() {
    const QString L = legacyFolder();
    const QString C = currentFolder();
    const QString sourceID = "1B4E28BA-2FA1-11D2-883F-0016D3CCA427";
    const QString sibling = env->root() + "/base/TrellikBackup/skills";

    PersistedAppState current;
    // A current auto-detected root that the legacy file lacks must stay first and unchanged after
    // the merge.
    SkillRoot detected =
        Fixtures::skillRoot("Codex", "/home/u/.codex/skills", SkillRootKind::codexSkills);
    detected.isAutoDetected = true;
    current.roots.append(detected);
    current.completedSkillDirectoryMigration = true;
    writeState(currentFile(), current);

    PersistedAppState legacy;
    SkillRoot managed =
        Fixtures::skillRoot("Trellik Library", L + "/managed", SkillRootKind::veskManaged);
    managed.note = "Copies made by Trellik";
    SkillRoot generic = Fixtures::skillRoot("Trellik imports", L);
    // Covers a managed root inside the legacy folder, a generic root at the legacy folder itself,
    // and a root in a sibling folder whose name starts with the legacy name. The sibling must not
    // be rebased.
    legacy.roots = {managed, generic, Fixtures::skillRoot("Backup", sibling)};
    legacy.bindings.append(Fixtures::skillBinding("ws-1", L + "/skills/a"));
    RepositoryInstallBinding install = Fixtures::repositoryBinding(
        "github:" + sourceID + ":" + L + "/GitRepositories/" + sourceID + "/skills/review",
        L + "/copies/review");
    install.linkedPaths = {L + "/links/review", sibling + "/review"};
    legacy.repositoryBindings.append(install);
    legacy.lastSelectedEntryID = install.repositorySkillID;
    legacy.gitSources.append(source("https://github.com/team/skills.git", "main", {},
                                    L + "/GitRepositories/" + sourceID));
    legacy.workspace = workspace("Team", L + "/workspace");
    legacy.workspace->transport = WorkspaceTransportKind::hostedHub;
    legacy.workspace->hostedHubPath = L + "/hub";
    legacy.workspace->hostedWorkspaceSlug = "team";
    legacy.hostedCollaborationRuntime.hubRootPath = L;
    legacy.hostedCollaborationPlan.redirectScheme = " Trellik\n";
    legacy.hostedCollaborationPlan.notes = "Legacy plan";
    legacy.experimentOverrides.insert("githubSources", true);
    legacy.completedFirstLaunchOnboarding = true;
    // The legacy file names the managed root kind with the former product's word.
    QByteArray legacyBytes = encodeJsonDocument(legacy.toJson());
    // Swaps the kind's JSON token for the legacy word, so the store must accept that spelling as
    // the managed kind.
    legacyBytes.replace("\"veskManaged\"", "\"trellikManaged\"");
    Fixtures::writeFile(legacyFile(), legacyBytes);

    AppStateStore store = makeStore();
    const PersistedAppState loaded = store.load();

    // Current roots come first, then legacy roots in legacy order. The managed root gets the
    // current product word in its name and note, while the generic root keeps its name and only
    // its path moves. The id, the last selection that points to it, the checkout, the workspace
    // and hub paths are all rebased. The redirect scheme, " Trellik\n", is trimmed, lowercased and
    // replaced.
    QCOMPARE(loaded.roots.size(), 4);
    QCOMPARE(loaded.roots[0], detected);
    QCOMPARE(loaded.roots[1].path, C + "/managed");
    QCOMPARE(loaded.roots[1].name, QString("Vesk Library"));
    QCOMPARE(loaded.roots[1].note, QString("Copies made by Vesk"));
    QCOMPARE(loaded.roots[2].path, C);
    QCOMPARE(loaded.roots[2].name, QString("Trellik imports"));
    QCOMPARE(loaded.roots[3].path, sibling);
    QCOMPARE(loaded.bindings[0].localPath, C + "/skills/a");
    const RepositoryInstallBinding& moved = loaded.repositoryBindings[0];
    const QString checkout = C + "/GitRepositories/" + sourceID;
    QCOMPARE(moved.repositorySkillID, "github:" + sourceID + ":" + checkout + "/skills/review");
    QCOMPARE(moved.localPath, C + "/copies/review");
    QCOMPARE(moved.linkedPaths, QStringList({C + "/links/review", sibling + "/review"}));
    QCOMPARE(loaded.lastSelectedEntryID, moved.repositorySkillID);
    QCOMPARE(loaded.gitSources[0].checkoutPath, checkout);
    QCOMPARE(loaded.workspace->path, C + "/workspace");
    QCOMPARE(loaded.workspace->hostedHubPath, C + "/hub");
    QCOMPARE(loaded.hostedCollaborationRuntime.hubRootPath, C);
    QCOMPARE(loaded.hostedCollaborationPlan.redirectScheme, QString("vesk"));
    QCOMPARE(loaded.hostedCollaborationPlan.notes, QString("Legacy plan"));
    QCOMPARE(loaded.experimentOverrides, (QMap<QString, bool>{{"githubSources", true}}));
    QVERIFY(loaded.completedFirstLaunchOnboarding);
    QVERIFY(loaded.completedSkillDirectoryMigration);

    // The merged state is saved. The legacy file is renamed to ".merged" byte for byte, not
    // rewritten, and the load raises no warning.
    QCOMPARE(readState(currentFile()), loaded);
    QVERIFY(!QFile::exists(legacyFile()));
    QCOMPARE(Fixtures::readFile(legacyFile() + ".merged"), legacyBytes);
    QVERIFY(!store.takeLoadWarning());

    // The next load finds everything in the current file and writes nothing.
    QVERIFY(Fixtures::setModificationDate(currentFile(), kOldTime));
    QCOMPARE(store.load(), loaded);
    QCOMPARE(modified(currentFile()), kOldTime);
}

// Once the legacy file is set aside, a later load works from the current file alone, so a binding
// the user deleted is not merged back in.
void TestAppStateStore::mergedLegacyFileDoesNotBringDeletedItemsBack() {
    PersistedAppState legacy;
    legacy.bindings = {Fixtures::skillBinding("ws-1", "/s/a"),
                       Fixtures::skillBinding("ws-2", "/s/b")};
    writeState(legacyFile(), legacy);

    AppStateStore store = makeStore();
    QCOMPARE(store.load().bindings.size(), 2);

    // The user removes one binding; the model saves its state.
    PersistedAppState saved = readState(currentFile());
    saved.bindings.removeFirst();
    writeState(currentFile(), saved);

    QCOMPARE(store.load().bindings, QList<SkillBinding>({Fixtures::skillBinding("ws-2", "/s/b")}));
}

// The current file already equals the merged result, so it is not written, but the legacy file is
// still set aside. ".merged" is taken, so it becomes ".merged-2".
void TestAppStateStore::legacyFileIsSetAsideWhenNothingNeedsWriting() {
    PersistedAppState state;
    state.bindings.append(Fixtures::skillBinding("ws-1", "/s/a"));
    writeState(currentFile(), state);
    writeState(legacyFile(), state);
    writeState(legacyFile() + ".merged", PersistedAppState::empty());
    QVERIFY(Fixtures::setModificationDate(currentFile(), kOldTime));

    QCOMPARE(makeStore().load(), state);
    QCOMPARE(modified(currentFile()), kOldTime);
    QVERIFY(!QFile::exists(legacyFile()));
    QCOMPARE(readState(legacyFile() + ".merged-2"), state);
}

void TestAppStateStore::legacyFileThatCannotBeSetAsideIsReported() {
    // A name that fits the file system but not with ".merged" added.
    const QString legacy = legacyFolder() + '/' + QString(250, u'l');
    PersistedAppState state;
    state.bindings.append(Fixtures::skillBinding("ws-1", "/s/a"));
    writeState(legacy, state);

    AppStateStore store(currentFile(), legacy, clock);
    QCOMPARE(store.load(), state);
    QCOMPARE(readState(currentFile()), state);
    QVERIFY(QFile::exists(legacy));
    const QString warning =
        QString("Vesk merged its earlier saved state from \"%1\" but could not set that file "
                "aside (%1: File name too long), so it will merge it again at every start and "
                "bring back items deleted since. Move or remove that file to stop this.")
            .arg(legacy);
    // The warning carries the rename's own error text. Taking it clears it, so a second take is
    // empty until the next load raises it again.
    QCOMPARE(store.takeLoadWarning(), warning);
    QVERIFY(!store.takeLoadWarning());

    // The next start merges it again, and says so again.
    QCOMPARE(store.load(), state);
    QCOMPARE(store.takeLoadWarning(), warning);
}

// A legacy file that does not decode is ignored with no warning and left as is, and the load falls
// back to the empty state.
void TestAppStateStore::undecodableLegacyFileIsLeftAlone() {
    Fixtures::writeFile(legacyFile(), "{ broken");
    AppStateStore store = makeStore();
    QCOMPARE(store.load(), PersistedAppState::empty());
    QCOMPARE(Fixtures::readFile(legacyFile()), QByteArray("{ broken"));
    QVERIFY(!store.takeLoadWarning());
}

void TestAppStateStore::unreadableCurrentFileIsKeptAside_data() {
    QTest::addColumn<QByteArray>("content");
    QTest::addColumn<QString>("reason");
    // Reasons come from the decoder: a member of the wrong type, a date with fractional seconds, a
    // top-level array, and a directory at the file's path. For the directory, "%1" stands for the
    // file path in the error text.
    QTest::newRow("wrong type") << QByteArray(R"({"roots": {}})")
                                << R"(The member "state.roots" must be an array.)";
    QTest::newRow("bad date")
        << QByteArray(R"({"workspace": {"id": "F47AC10B-58CC-4372-A567-0E02B2C3D479",
            "name": "W", "path": "/w", "createdAt": "2026-01-01T00:00:00.250Z"}})")
        << R"(The member "WorkspaceConfig.createdAt" must be a date of the form 2026-03-01T09:30:00Z.)";
    QTest::newRow("not an object") << QByteArray("[]") << "The file does not hold a JSON object.";
    QTest::newRow("a folder") << QByteArray() << "%1: Is a directory";
}

void TestAppStateStore::unreadableCurrentFileIsKeptAside() {
    QFETCH(QByteArray, content);
    QFETCH(QString, reason);
    // Empty content marks the directory row: a folder is made where the file should be.
    if (content.isEmpty())
        QVERIFY(QDir().mkpath(currentFile()));
    else
        Fixtures::writeFile(currentFile(), content);
    PersistedAppState legacy;
    legacy.completedFirstLaunchOnboarding = true;
    writeState(legacyFile(), legacy);

    AppStateStore store = makeStore();
    // The legacy state is still merged, and it becomes the whole result because nothing usable
    // came from the current file.
    QCOMPARE(store.load(), legacy);

    // The kept-aside name is the file name plus ".unreadable-" and the fixed clock instant, so a
    // directory is moved aside the same way a file is.
    const QString keptAs = currentFile() + ".unreadable-20261214T101500Z";
    if (content.isEmpty())
        QVERIFY(QFileInfo(keptAs).isDir());
    else
        QCOMPARE(Fixtures::readFile(keptAs), content);
    QCOMPARE(readState(currentFile()), legacy);
    QCOMPARE(store.takeLoadWarning(),
             QString("Vesk could not read its saved state in \"%1\", so it kept that file as "
                     "\"%2\" and continued without it. Reason: %3")
                 .arg(currentFile(), keptAs,
                      reason.contains("%1") ? reason.arg(currentFile()) : reason));
    QVERIFY(!store.takeLoadWarning());
}

// Both loads fall in the same clock second. The second kept-aside file gets "-2" rather than
// overwriting the first, and with no legacy file the unreadable content is the only thing saved.
void TestAppStateStore::secondUnreadableFileInTheSameSecondGetsItsOwnName() {
    AppStateStore store(currentFile(), std::nullopt, clock);
    Fixtures::writeFile(currentFile(), "first");
    store.load();
    Fixtures::writeFile(currentFile(), "second");
    store.load();
    QCOMPARE(Fixtures::readFile(currentFile() + ".unreadable-20261214T101500Z"),
             QByteArray("first"));
    QCOMPARE(Fixtures::readFile(currentFile() + ".unreadable-20261214T101500Z-2"),
             QByteArray("second"));
}

void TestAppStateStore::fileThatCannotBeKeptAsideIsLeftUntouched() {
    // A name that fits the file system but not with the suffix added.
    const QString file = currentFolder() + '/' + QString(240, u's');
    Fixtures::writeFile(file, "{ broken");
    PersistedAppState legacy;
    legacy.completedFirstLaunchOnboarding = true;
    writeState(legacyFile(), legacy);

    AppStateStore store(file, legacyFile(), clock);
    // The broken file stays byte-identical, and the legacy file is not set aside either, though
    // its state is returned. The warning gives both the move error and the decoder's reason.
    QCOMPARE(store.load(), legacy);
    QCOMPARE(Fixtures::readFile(file), QByteArray("{ broken"));
    QVERIFY(QFile::exists(legacyFile()));
    QCOMPARE(store.takeLoadWarning(),
             QString("Vesk could not read its saved state in \"%1\" and could not keep that file "
                     "aside (%1: File name too long), so it left the file as it is. Reason: The "
                     "file is not valid JSON (unterminated object at offset 3).")
                 .arg(file));
}

// Writing the current file fails, and the legacy file is kept so its state is not lost. That
// failure raises no load warning.
void TestAppStateStore::failedWriteKeepsTheLegacyFile() {
    // The current folder cannot be made: a path component is a regular file.
    Fixtures::writeFile(env->root() + "/blocked", "file");
    const QString file = env->root() + "/blocked/Vesk/state.json";
    PersistedAppState legacy;
    legacy.bindings.append(Fixtures::skillBinding("ws-1", "/s/a"));
    writeState(legacyFile(), legacy);

    AppStateStore store(file, legacyFile(), clock);
    QCOMPARE(store.load(), legacy);
    QVERIFY(QFile::exists(legacyFile()));
    QVERIFY(!store.takeLoadWarning());
}

void TestAppStateStore::defaultLocationsUseTheDataFolder() {
    PersistedAppState legacy;
    legacy.completedFirstLaunchOnboarding = true;
    writeState(env->dataDirectory() + "/Trellik/state.json", legacy);

    AppStateStore store(clock);
    // The default constructor puts the current file in a "Vesk" folder and the legacy file in a
    // "Trellik" folder, both under the data directory.
    QCOMPARE(store.fileURL(), env->dataDirectory() + "/Vesk/state.json");
    QCOMPARE(store.legacyFileURL(), env->dataDirectory() + "/Trellik/state.json");
    // The legacy folder was moved to the current name, file and all.
    QCOMPARE(store.load(), legacy);
}

void TestAppStateStore::rebasing_data() {
    QTest::addColumn<QString>("text");
    QTest::addColumn<QString>("path");
    QTest::addColumn<QString>("identifier");
    // Rows for the rebasing pair. A path is rebased only when it starts with the old folder as a
    // whole component, so "TrellikBackup" and a copy under "/mnt" stay put. An identifier is also
    // rebased after a "github:<id>:" prefix. A plain id like "ws-1" is left alone, and
    // `rebasedPath` leaves the prefixed id alone.
    const QString o = "/data/Trellik";
    const QString n = "/data/Vesk";
    QTest::newRow("the folder itself") << o << n << n;
    QTest::newRow("below it") << o + "/x/y" << n + "/x/y" << n + "/x/y";
    QTest::newRow("trailing slash") << o + "/" << n + "/" << n + "/";
    QTest::newRow("sibling folder") << o + "Backup/x" << o + "Backup/x" << o + "Backup/x";
    QTest::newRow("elsewhere in the text") << "/mnt" + o + "/x"
                                           << "/mnt" + o + "/x"
                                           << "/mnt" + o + "/x";
    QTest::newRow("repository skill id") << "github:ABC:" + o + "/GitRepositories/ABC/s"
                                         << "github:ABC:" + o + "/GitRepositories/ABC/s"
                                         << "github:ABC:" + n + "/GitRepositories/ABC/s";
    QTest::newRow("repository skill id in a sibling") << "github:ABC:" + o + "Backup/s"
                                                      << "github:ABC:" + o + "Backup/s"
                                                      << "github:ABC:" + o + "Backup/s";
    QTest::newRow("workspace skill id") << "ws-1"
                                        << "ws-1"
                                        << "ws-1";
}

void TestAppStateStore::rebasing() {
    QFETCH(QString, text);
    QFETCH(QString, path);
    QFETCH(QString, identifier);
    QCOMPARE(rebasedPath(text, "/data/Trellik", "/data/Vesk"), path);
    QCOMPARE(rebasedIdentifier(text, "/data/Trellik", "/data/Vesk"), identifier);
    // Rebasing onto the same folder must return the text unchanged.
    QCOMPARE(rebasedPath(text, "/data/Vesk", "/data/Vesk"), text);
}

void TestAppStateStore::redirectSchemeMigration_data() {
    QTest::addColumn<QString>("scheme");
    QTest::addColumn<QString>("migrated");
    // Only a scheme equal to the legacy word after trimming and ignoring case becomes "vesk".
    // Anything else, such as "trellik-dev" or " custom ", is kept exactly, whitespace included.
    QTest::newRow("former word") << "trellik"
                                 << "vesk";
    QTest::newRow("capitals") << "TRELLIK"
                              << "vesk";
    QTest::newRow("spaces and line break") << "  Trellik \n"
                                           << "vesk";
    QTest::newRow("longer scheme") << "trellik-dev"
                                   << "trellik-dev";
    QTest::newRow("kept untrimmed") << " custom "
                                    << " custom ";
}

void TestAppStateStore::redirectSchemeMigration() {
    QFETCH(QString, scheme);
    QFETCH(QString, migrated);
    PersistedAppState state;
    state.hostedCollaborationPlan.redirectScheme = scheme;
    state.hostedCollaborationPlan.notes = "kept";
    const PersistedAppState result = migrateLegacyState(state, "/a/Trellik", "/a/Vesk");
    QCOMPARE(result.hostedCollaborationPlan.redirectScheme, migrated);
    QCOMPARE(result.hostedCollaborationPlan.notes, QString("kept"));
}

// Rows show the preference order. User-added beats auto-detected, then enabled beats disabled.
// Past those, the candidate wins if it has a non-empty note the existing one lacks, or if it was
// scanned later; any scan beats none. An existing note does not hold off a later-scanned
// candidate. Equal roots give false, so the existing root stays.
void TestAppStateStore::rootPreference_data() {
    QTest::addColumn<SkillRoot>("candidate");
    QTest::addColumn<SkillRoot>("existing");
    QTest::addColumn<bool>("preferred");

    const QDateTime early = kNow.addDays(-1);
    const auto make = [](bool autoDetected, bool enabled, std::optional<QString> note,
                         std::optional<QDateTime> scanned) {
        SkillRoot r = Fixtures::skillRoot("R", "/r");
        r.isAutoDetected = autoDetected;
        r.enabled = enabled;
        r.note = std::move(note);
        r.lastScannedAt = std::move(scanned);
        return r;
    };
    QTest::newRow("user-added over auto-detected")
        << make(false, false, {}, {}) << make(true, true, "n", kNow) << true;
    QTest::newRow("auto-detected under user-added")
        << make(true, true, "n", kNow) << make(false, false, {}, {}) << false;
    QTest::newRow("enabled over disabled")
        << make(true, true, {}, {}) << make(true, false, "n", kNow) << true;
    QTest::newRow("disabled under enabled")
        << make(true, false, "n", kNow) << make(true, true, {}, {}) << false;
    QTest::newRow("note over none")
        << make(true, true, "n", {}) << make(true, true, {}, kNow) << true;
    QTest::newRow("note over empty note")
        << make(true, true, "n", {}) << make(true, true, "", kNow) << true;
    QTest::newRow("existing note, candidate later")
        << make(true, true, {}, kNow) << make(true, true, "n", early) << true;
    QTest::newRow("later scan") << make(true, true, {}, kNow) << make(true, true, {}, early)
                                << true;
    QTest::newRow("same scan") << make(true, true, {}, kNow) << make(true, true, {}, kNow) << false;
    QTest::newRow("scanned over never")
        << make(true, true, {}, early) << make(true, true, {}, {}) << true;
    QTest::newRow("never under scanned")
        << make(true, true, {}, {}) << make(true, true, {}, early) << false;
    QTest::newRow("both never") << make(true, true, {}, {}) << make(true, true, {}, {}) << false;
}

void TestAppStateStore::rootPreference() {
    QFETCH(SkillRoot, candidate);
    QFETCH(SkillRoot, existing);
    QFETCH(bool, preferred);
    QCOMPARE(prefersRoot(candidate, existing), preferred);
}

// "link" is a symbolic link to "real", so roots at the two paths are one place once resolved.
void TestAppStateStore::rootsMergeInPlace() {
    const QString real = env->path("skills/real");
    QVERIFY(QDir().mkpath(real));
    Fixtures::makeLink(real, env->root() + "/skills/link");

    SkillRoot first = Fixtures::skillRoot("First", "/x");
    SkillRoot autoDetected = Fixtures::skillRoot("Auto", real);
    autoDetected.isAutoDetected = true;
    SkillRoot userAdded = Fixtures::skillRoot("User", env->root() + "/skills/link");
    SkillRoot other = Fixtures::skillRoot("Other", "/z");
    // The user-added legacy root at the link replaces the auto-detected current root at index 1.
    // The other legacy root is appended after the current ones, though it came first in the legacy
    // list.
    QCOMPARE(mergeRoots({first, autoDetected}, {other, userAdded}),
             QList<SkillRoot>({first, userAdded, other}));
    // A current user-added root is not replaced by an auto-detected legacy one.
    QCOMPARE(mergeRoots({userAdded}, {autoDetected}), QList<SkillRoot>({userAdded}));

    // Two legacy roots at one place: one stays, at the first one's position.
    SkillRoot scannedLater = autoDetected;
    scannedLater.id = QUuid::createUuid();
    scannedLater.path = env->root() + "/skills/link";
    scannedLater.lastScannedAt = kNow;
    // With no current roots, the later-scanned duplicate wins and takes the slot of the first one
    // seen, ahead of "other".
    QCOMPARE(mergeRoots({}, {autoDetected, other, scannedLater}),
             QList<SkillRoot>({scannedLater, other}));
    // Duplicates among the current roots remain.
    QCOMPARE(mergeRoots({first, first}, {}), QList<SkillRoot>({first, first}));
}

// A pause in the current state always holds. A current state with no git sources adopts the legacy
// flag. One with a source keeps its own unpaused value.
void TestAppStateStore::syncPauseMerge_data() {
    QTest::addColumn<bool>("currentPaused");
    QTest::addColumn<bool>("currentHasSource");
    QTest::addColumn<bool>("legacyPaused");
    QTest::addColumn<bool>("merged");
    QTest::newRow("current paused") << true << true << false << true;
    QTest::newRow("empty current takes legacy") << false << false << true << true;
    QTest::newRow("current with content") << false << true << true << false;
    QTest::newRow("neither") << false << false << false << false;
}

void TestAppStateStore::syncPauseMerge() {
    QFETCH(bool, currentPaused);
    QFETCH(bool, currentHasSource);
    QFETCH(bool, legacyPaused);
    QFETCH(bool, merged);
    PersistedAppState current;
    current.isSyncPaused = currentPaused;
    if (currentHasSource)
        current.gitSources.append(source("u", "main", {}, "/c"));
    PersistedAppState legacy;
    legacy.isSyncPaused = legacyPaused;
    QCOMPARE(mergeLegacyState(current, legacy).isSyncPaused, merged);
}

// Overrides are merged per key, with the current value winning. The plan, runtime, last selection
// and workspace come from legacy when the current one is at its default. Completion flags are true
// if either side has them.
void TestAppStateStore::fieldMerge() {
    PersistedAppState current;
    current.experimentOverrides = {{"githubSources", false}};
    PersistedAppState legacy;
    legacy.experimentOverrides = {{"githubSources", true}, {"githubAutoApply", true}};
    legacy.hostedCollaborationPlan.workspaceSlug = "legacy";
    legacy.hostedCollaborationRuntime.preferredEmail = "legacy@example.com";
    legacy.lastSelectedEntryID = "legacy-entry";
    legacy.workspace = workspace("Legacy", "/w");
    legacy.completedSkillDirectoryMigration = true;

    PersistedAppState merged = mergeLegacyState(current, legacy);
    QCOMPARE(merged.experimentOverrides,
             (QMap<QString, bool>{{"githubSources", false}, {"githubAutoApply", true}}));
    QCOMPARE(merged.hostedCollaborationPlan, legacy.hostedCollaborationPlan);
    QCOMPARE(merged.hostedCollaborationRuntime, legacy.hostedCollaborationRuntime);
    QCOMPARE(merged.lastSelectedEntryID, QString("legacy-entry"));
    QCOMPARE(merged.workspace, legacy.workspace);
    QVERIFY(!merged.completedFirstLaunchOnboarding);
    QVERIFY(merged.completedSkillDirectoryMigration);

    // A current plan or runtime state that differs from the default in any field wins.
    current.hostedCollaborationPlan.notes = "mine";
    // Setting the hub root to an empty string already counts as differing from the default, so the
    // whole current runtime state wins.
    current.hostedCollaborationRuntime.hubRootPath = "";
    current.lastSelectedEntryID = "mine";
    current.workspace = workspace("Mine", "/m");
    merged = mergeLegacyState(current, legacy);
    QCOMPARE(merged.hostedCollaborationPlan, current.hostedCollaborationPlan);
    QCOMPARE(merged.hostedCollaborationRuntime, current.hostedCollaborationRuntime);
    QCOMPARE(merged.lastSelectedEntryID, QString("mine"));
    QCOMPARE(merged.workspace, current.workspace);
}

// Merges that match records key on resolved paths. Removed link folders drop the legacy link
// because it resolves to "real". Bindings keep one "ws-1" entry, since "link/../real" and "link"
// both resolve to "real", and keep "ws-2" as the legacy file spelled it. Repository bindings match
// on local path, not id: legacy "B" at the link is dropped and legacy "A" at "/other" is kept. Git
// sources match on URL, branch and subpath, with "/skills/" equal to "skills".
void TestAppStateStore::keyedMergesUseResolvedPaths() {
    const QString real = env->path("skills/real");
    QVERIFY(QDir().mkpath(real));
    const QString link = env->root() + "/skills/link";
    Fixtures::makeLink(real, link);

    PersistedAppState current;
    current.bindings = {Fixtures::skillBinding("ws-1", real),
                        Fixtures::skillBinding("ws-1", link + "/../real")};
    current.repositoryBindings = {Fixtures::repositoryBinding("github:A:/c/s", real)};
    current.gitSources = {source("https://github.com/t/s.git", "main", "/skills/", "/c1")};
    current.removedLinkFolders = {real};

    PersistedAppState legacy;
    legacy.bindings = {Fixtures::skillBinding("ws-1", link), Fixtures::skillBinding("ws-2", link)};
    legacy.repositoryBindings = {Fixtures::repositoryBinding("github:B:/c/s", link),
                                 Fixtures::repositoryBinding("github:A:/c/s", "/other")};
    legacy.gitSources = {source("https://github.com/t/s.git", "main", "skills", "/c2"),
                         source("https://github.com/t/s.git", "dev", "skills", "/c3"),
                         source("https://github.com/t/s.git", "main", {}, "/c4")};
    legacy.removedLinkFolders = {link, "/team-skills"};

    const PersistedAppState merged = mergeLegacyState(current, legacy);
    QCOMPARE(merged.removedLinkFolders, (QStringList{real, "/team-skills"}));
    QCOMPARE(merged.bindings, QList<SkillBinding>({Fixtures::skillBinding("ws-1", real),
                                                   Fixtures::skillBinding("ws-2", link)}));
    QCOMPARE(merged.repositoryBindings,
             QList<RepositoryInstallBinding>(
                 {current.repositoryBindings[0], legacy.repositoryBindings[1]}));
    QCOMPARE(merged.gitSources,
             QList<GitRepositorySource>(
                 {current.gitSources[0], legacy.gitSources[1], legacy.gitSources[2]}));
}

// Without a legacy file, duplicate bindings in the current file are returned as saved. Any legacy
// file, even an empty one, sends the state through the merge, which collapses them to one.
void TestAppStateStore::duplicatesInCurrentStayWithoutLegacyState() {
    PersistedAppState state;
    state.bindings = {Fixtures::skillBinding("ws-1", "/s/a"),
                      Fixtures::skillBinding("ws-1", "/s/a")};
    writeState(currentFile(), state);
    QCOMPARE(makeStore().load().bindings.size(), 2);

    writeState(legacyFile(), PersistedAppState::empty());
    QCOMPARE(makeStore().load().bindings.size(), 1);
}

QTEST_GUILESS_MAIN(TestAppStateStore)
#include "tst_appstatestore.moc"
