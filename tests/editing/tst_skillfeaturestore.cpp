/*
 * Tests how SkillFeatureStore loads skill extras from a current JSON file and an optional legacy
 * file. It merges the two per key, with the current file winning, and rewrites path keys that
 * point into the legacy folder so they point into the current folder. It writes the current file
 * back only when the merged result differs from what is on disk. Each test gets a fresh
 * TestEnvironment root and a FixedClock at kNow from init, and cleanup drops the root. The helpers
 * encode and decode through the same JSON functions the store uses, so most checks compare decoded
 * states; byte comparisons appear only where byte identity is what is being tested.
 */
#include "editing/SkillFeatureStore.h"
#include "library/JsonSupport.h"
#include "support/Fixtures.h"
#include "support/TestEnvironment.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QTest>

class TestSkillFeatureStore : public QObject {
    Q_OBJECT

private slots:
    void init();
    void cleanup();

    void noFilesWritesTheEmptyFile();
    void legacyOnlyFileIsRekeyedAndWritten();
    void currentFileWinsPerKey();
    void unchangedFileIsNotWritten();
    void currentKeysUnderTheLegacyFolderAreWrittenBack();
    void mergedLegacyFileDoesNotBringDeletedEntriesBack();
    void fileWrittenBeforeAMemberExistedIsKept();
    void undecodableCurrentFileIsKeptAside();
    void rekeying_data();
    void rekeying();
    void keysMeetingAfterRekeying();
    void defaultLocationsUseTheDataFolder();

private:
    // Both folders sit side by side under the same base folder, so legacy keys differ from current
    // keys only in the last folder name, which is exactly the prefix the store rewrites.
    QString currentFolder() const { return m_env->root() + "/base/Vesk"; }
    QString legacyFolder() const { return m_env->root() + "/base/Trellik"; }
    QString currentFile() const { return currentFolder() + "/skill-features.json"; }
    QString legacyFile() const { return legacyFolder() + "/skill-features.json"; }
    // Binds the store to both files under this test's root, with the shared fixed clock so
    // anything time-stamped on load is predictable.
    SkillFeatureStore makeStore() const {
        return SkillFeatureStore(currentFile(), legacyFile(), m_clock);
    }

    std::unique_ptr<TestEnvironment> m_env;
    std::shared_ptr<FixedClock> m_clock;
};

// The store's clock time; the ".unreadable-20261214T101500Z" suffix expected later is this instant
// written in compact UTC form.
static const QDateTime kNow(QDate(2026, 12, 14), QTime(10, 15, 0), Qt::UTC);
// Used to backdate a file so that any rewrite during load would show up as a newer modification
// time.
static const QDateTime kOldTime(QDate(2020, 1, 1), QTime(0, 0, 0), Qt::UTC);

// Every note carries kNow, so two notes with the same body compare equal and a test can tell
// sources apart by body text alone.
static SkillNote note(const QString& body) {
    return SkillNote{body, kNow};
}

static void writeFeatures(const QString& file, const SkillFeatureState& state) {
    Fixtures::writeFile(file, encodeJsonDocument(state.toJson()));
}

static SkillFeatureState readFeatures(const QString& file) {
    return SkillFeatureState::fromJson(decodeJsonObject(Fixtures::readFile(file)));
}

void TestSkillFeatureStore::init() {
    m_env = std::make_unique<TestEnvironment>();
    m_clock = std::make_shared<FixedClock>(kNow);
}

void TestSkillFeatureStore::cleanup() {
    m_env.reset();
}

// With neither file present, load still creates the current file, filled with the store's own
// encoding of the empty state.
void TestSkillFeatureStore::noFilesWritesTheEmptyFile() {
    SkillFeatureStore store = makeStore();
    QCOMPARE(store.load(), SkillFeatureState::empty());
    const QJsonObject written = decodeJsonObject(Fixtures::readFile(currentFile()));
    // The empty state still encodes all nine top-level members rather than omitting empty ones.
    QCOMPARE(written.size(), 9);
    QCOMPARE(Fixtures::readFile(currentFile()), store.encode(SkillFeatureState::empty()));
    QVERIFY(!store.takeLoadWarning());
}

// Only the local key pointing into the legacy folder changes; a workspace key carries no path, so
// it passes through unchanged.
void TestSkillFeatureStore::legacyOnlyFileIsRekeyedAndWritten() {
    SkillFeatureState legacy;
    legacy.notesBySkill.insert("local:" + legacyFolder() + "/skills/review", note("keep"));
    legacy.notesBySkill.insert("workspace:ws-1", note("shared"));
    writeFeatures(legacyFile(), legacy);
    const QByteArray legacyBytes = Fixtures::readFile(legacyFile());

    SkillFeatureStore store = makeStore();
    const SkillFeatureState loaded = store.load();
    // The map keeps its keys sorted, so the "local:" key comes before the "workspace:" key.
    QCOMPARE(loaded.notesBySkill.keys(),
             QStringList({"local:" + currentFolder() + "/skills/review", "workspace:ws-1"}));
    QCOMPARE(readFeatures(currentFile()), loaded);
    // Merged once, the legacy file is set aside unchanged.
    QVERIFY(!QFile::exists(legacyFile()));
    // The legacy file is renamed rather than deleted, so a second load no longer sees it, while
    // its bytes stay recoverable.
    QCOMPARE(Fixtures::readFile(legacyFile() + ".merged"), legacyBytes);
}

// Notes merge per key: b comes from the current file, c from the legacy file, and a exists only in
// the current file.
void TestSkillFeatureStore::currentFileWinsPerKey() {
    const SkillExamplePrompt prompt{QUuid::createUuid(), "t", "p", "o", kNow};
    SkillFeatureState current;
    current.notesBySkill = {{"local:/a", note("current A")}, {"local:/b", note("current B")}};
    current.examplePromptsBySkill = {{"local:/a", {prompt, prompt, prompt}}};
    writeFeatures(currentFile(), current);
    SkillFeatureState legacy;
    legacy.notesBySkill = {{"local:/b", note("legacy B")}, {"local:/c", note("legacy C")}};
    legacy.examplePromptsBySkill = {{"local:/a", {prompt, prompt, prompt, prompt, prompt}}};
    legacy.collections = {SkillCollection{QUuid::createUuid(), "Legacy", "sand", kNow}};
    writeFeatures(legacyFile(), legacy);

    const SkillFeatureState loaded = makeStore().load();
    QCOMPARE(loaded.notesBySkill.value("local:/b"), note("current B"));
    QCOMPARE(loaded.notesBySkill.value("local:/c"), note("legacy C"));
    QCOMPARE(loaded.notesBySkill.size(), 3);
    // A per-key list is taken whole from the winning file, not concatenated: three prompts from
    // the current file, not eight.
    QCOMPARE(loaded.examplePromptsBySkill.value("local:/a").size(), 3);
    // The current file has no collections, so the legacy file's collection appears in the result.
    QCOMPARE(loaded.collections, legacy.collections);
    QCOMPARE(readFeatures(currentFile()), loaded);
}

void TestSkillFeatureStore::unchangedFileIsNotWritten() {
    SkillFeatureState state;
    state.notesBySkill.insert("local:/srv/skills/a", note("n"));
    writeFeatures(currentFile(), state);
    QVERIFY(Fixtures::setModificationDate(currentFile(), kOldTime));

    // With no legacy file, the decoded state is exactly what is on disk, so there is nothing to
    // merge or rekey.
    SkillFeatureStore store(currentFile(), std::nullopt, m_clock);
    QCOMPARE(store.load(), state);
    QCOMPARE(QFileInfo(currentFile()).lastModified().toUTC(), kOldTime);
}

// Rekeying also applies to keys already in the current file, and that change alone is enough to
// make load write the file back.
void TestSkillFeatureStore::currentKeysUnderTheLegacyFolderAreWrittenBack() {
    SkillFeatureState state;
    state.runbookItemsBySkill.insert("local:" + legacyFolder() + "/a",
                                     {SkillRunbookItem{QUuid::createUuid(), "t", false, kNow}});
    writeFeatures(currentFile(), state);

    const SkillFeatureState loaded = makeStore().load();
    QCOMPARE(loaded.runbookItemsBySkill.keys(), QStringList({"local:" + currentFolder() + "/a"}));
    QCOMPARE(readFeatures(currentFile()), loaded);
}

// Without the rename to ".merged" on the first load, the second load would merge local:/a back
// from the legacy file after the user deleted it.
void TestSkillFeatureStore::mergedLegacyFileDoesNotBringDeletedEntriesBack() {
    SkillFeatureState legacy;
    legacy.notesBySkill = {{"local:/a", note("a")}, {"local:/b", note("b")}};
    writeFeatures(legacyFile(), legacy);
    SkillFeatureStore store = makeStore();
    QCOMPARE(store.load().notesBySkill.size(), 2);

    // The user deletes one note; the model saves the whole state.
    SkillFeatureState saved = readFeatures(currentFile());
    saved.notesBySkill.remove("local:/a");
    writeFeatures(currentFile(), saved);

    QCOMPARE(makeStore().load().notesBySkill.keys(), QStringList({"local:/b"}));
}

// Members missing from an older file decode to their empty defaults, so the result equals the
// state that had those members empty.
void TestSkillFeatureStore::fileWrittenBeforeAMemberExistedIsKept() {
    SkillFeatureState state;
    state.notesBySkill.insert("local:/a", note("old note"));
    QJsonObject object = state.toJson();
    object.remove("collectionMemberships");
    object.remove("templateVariablesBySkill");
    const QByteArray older = encodeJsonDocument(object);
    Fixtures::writeFile(currentFile(), older);

    SkillFeatureStore store(currentFile(), std::nullopt, m_clock);
    QCOMPARE(store.load(), state);
    QVERIFY(!store.takeLoadWarning());
    // Nothing changed, so nothing is written; the next save writes all nine members.
    QCOMPARE(Fixtures::readFile(currentFile()), older);
}

void TestSkillFeatureStore::undecodableCurrentFileIsKeptAside() {
    // The note lacks updatedAt, so decoding fails on that member; the warning quotes this reason.
    const QByteArray damaged = R"({"notesBySkill": {"local:/a": {"body": "x"}}})";
    Fixtures::writeFile(currentFile(), damaged);
    SkillFeatureState legacy;
    legacy.notesBySkill.insert("local:/b", note("legacy"));
    writeFeatures(legacyFile(), legacy);

    // A current file that cannot be decoded is renamed with a clock-stamped suffix, and the legacy
    // file alone is loaded and written as the new current file.
    SkillFeatureStore store = makeStore();
    QCOMPARE(store.load(), legacy);
    const QString keptAs = currentFile() + ".unreadable-20261214T101500Z";
    QCOMPARE(Fixtures::readFile(keptAs), damaged);
    QCOMPARE(readFeatures(currentFile()), legacy);
    QCOMPARE(store.takeLoadWarning(),
             QString("Vesk could not read its skill extras in \"%1\", so it kept that file as "
                     "\"%2\" and continued without it. Reason: The member "
                     "\"SkillNote.updatedAt\" must be a string.")
                 .arg(currentFile(), keptAs));
    // The warning is handed out once; taking it clears it.
    QVERIFY(!store.takeLoadWarning());
}

// Each row gives a key and what it becomes when /data/Trellik moves to /data/Vesk. The folder is
// replaced only at the start of the path part, after any "kind:" prefixes, and only as whole path
// components. That is why "Backup" siblings and paths starting at /mnt stay as they are, and a
// second occurrence deeper in the path is left alone.
void TestSkillFeatureStore::rekeying_data() {
    QTest::addColumn<QString>("key");
    QTest::addColumn<QString>("rekeyed");
    const QString o = "/data/Trellik";
    const QString n = "/data/Vesk";
    QTest::newRow("the folder itself") << o << n;
    QTest::newRow("bare path below it") << o + "/x" + o << n + "/x" + o;
    QTest::newRow("local key") << "local:" + o + "/skills/a"
                               << "local:" + n + "/skills/a";
    QTest::newRow("repo key") << "repo:1B4E28BA-2FA1-11D2-883F-0016D3CCA427:" + o +
                                     "/GitRepositories/x/s"
                              << "repo:1B4E28BA-2FA1-11D2-883F-0016D3CCA427:" + n +
                                     "/GitRepositories/x/s";
    QTest::newRow("catalog key of a repository skill") << "catalog:github:ABC:" + o + "/s"
                                                       << "catalog:github:ABC:" + n + "/s";
    QTest::newRow("sibling folder") << "local:" + o + "Backup/a"
                                    << "local:" + o + "Backup/a";
    QTest::newRow("elsewhere in the path") << "local:/mnt" + o + "/a"
                                           << "local:/mnt" + o + "/a";
    QTest::newRow("workspace key") << "workspace:ws-1"
                                   << "workspace:ws-1";
}

void TestSkillFeatureStore::rekeying() {
    QFETCH(QString, key);
    QFETCH(QString, rekeyed);
    QCOMPARE(rekeyPathPrefix(key, "/data/Trellik", "/data/Vesk"), rekeyed);
    // Both folders are normalised before matching: "./", "x/.." and a trailing slash do not change
    // the result.
    QCOMPARE(rekeyPathPrefix(key, "/data/./Trellik/", "/data/x/../Vesk"), rekeyed);
    // Identical folders leave every key unchanged.
    QCOMPARE(rekeyPathPrefix(key, "/data/Vesk", "/data/Vesk"), key);
}

// When a rekeyed key lands on a key already under the new folder, the entry already under the new
// folder is kept and the rekeyed one is dropped. Both notes share the same timestamp, so the key
// decides, not the time.
void TestSkillFeatureStore::keysMeetingAfterRekeying() {
    SkillFeatureState state;
    state.notesBySkill = {{"local:/data/Trellik/a", note("older")},
                          {"local:/data/Vesk/a", note("newer")}};
    const SkillFeatureState result = rekeyed(state, "/data/Trellik", "/data/Vesk");
    QCOMPARE(result.notesBySkill,
             (QMap<QString, SkillNote>{{"local:/data/Vesk/a", note("newer")}}));
}

void TestSkillFeatureStore::defaultLocationsUseTheDataFolder() {
    // The current folder exists but holds no file, which is what lets the legacy file be moved in.
    QVERIFY(QDir().mkpath(m_env->dataDirectory() + "/Vesk"));
    SkillFeatureState legacy;
    legacy.notesBySkill.insert("local:/a", note("legacy"));
    writeFeatures(m_env->dataDirectory() + "/Trellik/skill-features.json", legacy);

    // Only the clock is given; both paths are derived from the environment's data directory.
    SkillFeatureStore store(m_clock);
    QCOMPARE(store.fileURL(), m_env->dataDirectory() + "/Vesk/skill-features.json");
    QCOMPARE(store.legacyFileURL(), m_env->dataDirectory() + "/Trellik/skill-features.json");
    // The folder merge moved the legacy file in, since the current folder had none.
    QVERIFY(QFile::exists(store.fileURL()));
    QCOMPARE(store.load(), legacy);
}

QTEST_GUILESS_MAIN(TestSkillFeatureStore)
#include "tst_skillfeaturestore.moc"
