/*
 * Exercises RepositoryInstallStore on real folders under a test home. An install copies a
 * repository skill into the library at .vesk/skills and links that copy into each writable tool
 * folder, and a reinstall replaces the copy. linkInstalls, removeLinkedInstalls and relinkInstalls
 * manage the tool links; uninstall removes the links, then the copy. refreshLinkedInstalls repairs
 * links and brings upstream changes into the copy unless local changes conflict. The
 * anonymous-namespace helpers build folders the user owns and capture whole trees byte for byte,
 * so a test can prove that a refused or failed step left them as they were. StoreFixture provides
 * env and a clock the tests can advance, set up in init and torn down in cleanup.
 */
#include "installs/RepositoryInstallStore.h"
#include "library/FileHelpers.h"
#include "support/Fixtures.h"
#include "support/RecordFixtures.h"
#include "support/StoreFixture.h"
#include "support/ThrownMessage.h"

#include <QDir>
#include <QDirIterator>
#include <QFile>
#include <QScopeGuard>
#include <QTest>

#include <filesystem>
#include <memory>

namespace {

using Fixtures::makeRoot;
using Fixtures::storedLink;
using Fixtures::thrownMessage;

// Counts a dangling link as something: itemExists is false for one, as danglingLinkAtADestination
// checks.
bool anythingAt(const QString& path) {
    return isSymbolicLink(path) || itemExists(path);
}

// Stands for the user's own work: a real folder with one known file that no operation may replace
// or delete.
void makeRealFolder(const QString& folder) {
    Fixtures::writeFile(folder + QStringLiteral("/mine.txt"), "my own work");
}

// The folder survives only if it is still a real folder, not a link, and its file holds the exact
// bytes written.
bool realFolderSurvived(const QString& folder) {
    return !isSymbolicLink(folder) &&
           Fixtures::readFile(folder + QStringLiteral("/mine.txt")) == "my own work";
}

// Expected refusal when a binding's recorded copy is not inside the library.
QString copyOutsideLibraryText(const QString& path) {
    return QStringLiteral("The installed copy at ") + path +
           QStringLiteral(" is not inside the managed skill library, so nothing was removed.");
}

// Expected refusal when something that is not the install's stands where a copy or link would go.
QString destinationExistsText(const QString& path) {
    return QStringLiteral("A different skill already exists at ") + path +
           QStringLiteral(". Choose another directory or remove the existing folder first.");
}

// The text of a failed install that undid everything it had made.
QString nothingKept(const QString& failure) {
    return failure + QStringLiteral("\n\nNothing of the install was kept.");
}

// The same for a failed reinstall, which leaves the install it was to replace as it was.
QString previousKept(const QString& failure) {
    return failure +
           QStringLiteral("\n\nNothing of the new install was kept; the previous install stays "
                          "as it was.");
}

// Every file and link below the folder, hidden ones included: files by their bytes and
// whether they are executable, links by what they store.
QMap<QString, QByteArray> treeContents(const QString& folder) {
    QMap<QString, QByteArray> contents;
    QDirIterator walk(folder, QDir::AllEntries | QDir::Hidden | QDir::System | QDir::NoDotAndDotDot,
                      QDirIterator::Subdirectories);
    while (walk.hasNext()) {
        const QString path = walk.next();
        // Cutting folder.size() + 1 characters drops the folder and its slash, so keys read like
        // scripts/run.sh.
        const QString relative = path.mid(folder.size() + 1);
        // Links are tested first, so each one is recorded by its stored target and never followed
        // into what it reaches.
        if (isSymbolicLink(path))
            contents.insert(relative, "-> " + storedLink(path).toUtf8());
        else if (QFileInfo(path).isFile())
            contents.insert(relative, (QFileInfo(path).isExecutable() ? "x " : "- ") +
                                          Fixtures::readFile(path));
        else
            contents.insert(relative, "folder");
    }
    return contents;
}

// Top level only, hidden entries included, so anything left beside the copy or a link, such as a
// half-built or moved-aside entry, shows up.
QStringList entriesOf(const QString& folder) {
    return QDir(folder).entryList(QDir::AllEntries | QDir::Hidden | QDir::System |
                                  QDir::NoDotAndDotDot);
}

} // namespace

// StoreFixture is a private base that supplies env, clock and the set-up and tear-down calls.
class TestRepositoryInstallStore : public QObject, private StoreFixture {
    Q_OBJECT

private slots:
    void init();
    void cleanup();

    void installCopiesAndLinksIntoEveryWritableRoot();
    void installRootOrder_data();
    void installRootOrder();
    void installWithoutWritableRootsFails();
    void installRefusesLibraryFolderOfAnotherInstall_data();
    void installRefusesLibraryFolderOfAnotherInstall();
    void failedInstallLeavesNothingBehind_data();
    void failedInstallLeavesNothingBehind();
    void failedInstallSaysWhatCouldNotBeUndone();
    void failedReinstallKeepsThePreviousInstall();
    void reinstallReplacesCopyAndKeepsSyncSetting();
    void reinstallUnderNewSlugRemovesOldCopyAndLinks();
    void reinstallKeepsTheLinkOfADisabledRoot_data();
    void reinstallKeepsTheLinkOfADisabledRoot();
    void installIntoAToolFolderThatIsTheLibrary();
    void linkInstallsReplacesOwnLinks();
    void linkInstallsRefusesForeignItem_data();
    void linkInstallsRefusesForeignItem();
    void linkInstallsFailureLeavesNoLinkBehind();
    void removeLinkedInstallsOnlyRemovesLinksToTheCopy();
    void relinkInstallsMovesLinks();
    void relinkInstallsRestoresOldLinksOnFailure();
    void linksFollowTheCopyWhateverTheirShape_data();
    void linksFollowTheCopyWhateverTheirShape();
    void uninstallRemovesLinksThenCopy();
    void uninstallAcceptsCopyInLegacyLibrary();
    void uninstallRemovesOnlyLinksToItsCopy();
    void uninstallRefusesCopyOutsideLibrary_data();
    void uninstallRefusesCopyOutsideLibrary();
    void reinstallRefusesOldCopyOutsideLibrary_data();
    void reinstallRefusesOldCopyOutsideLibrary();
    void realFolderAtRecordedLinkSurvivesEveryOperation();
    void danglingLinkAtADestination_data();
    void danglingLinkAtADestination();
    void reinstallLeavesTheUsersLinkAtARecordedPlace_data();
    void reinstallLeavesTheUsersLinkAtARecordedPlace();
    void installLeavesOutLinksThatLeaveTheSkill();
    void refreshRepairsLinksWhereTheirFolderStays();
    void refreshLeavesWhatTheUserPutAtALinkPlace_data();
    void refreshLeavesWhatTheUserPutAtALinkPlace();
    void refreshOfAMissingCopyTouchesNothing();
    void refreshWithoutSyncOrSource_data();
    void refreshWithoutSyncOrSource();
    void refreshComparesCopySourceAndBaseline_data();
    void refreshComparesCopySourceAndBaseline();
    void refreshComparesWholeFolders_data();
    void refreshComparesWholeFolders();
    void updateKeepsWhatTheUserAdded_data();
    void updateKeepsWhatTheUserAdded();
    void updateNeverReplacesAFolderOutsideTheLibrary_data();
    void updateNeverReplacesAFolderOutsideTheLibrary();
    void oneFailingCopyKeepsNoOtherFromItsRefresh();

private:
    // Builds a new store on the home folder with the fixture's clock each time; tests carry state
    // only in files and bindings.
    RepositoryInstallStore store() const { return RepositoryInstallStore(m_home, clock); }
    // The scanned row of the installed copy, with the given content hash; by default at the
    // Claude link, as the scanner may keep a tool link's row rather than the copy's own.
    LocalSkill copyRow(const QString& hash, const QString& path = {}) const;
    // Order is generic, Codex, Claude, Cursor; some tests pick a root by its index in this list.
    QList<SkillRoot> standardRoots() const;
    // Skills outside the library, beside it and in it, and a library entry linking outside.
    void makeFoldersAroundTheLibrary() const;
    // Where the library copy for a slug lives.
    QString copyOf(const QString& slug) const { return m_library + u'/' + slug; }
    // What every tool folder holds, keyed by path: files by their bytes, links by what they
    // store.
    QMap<QString, QByteArray> toolPaths() const;

    // Set in init from the fixture's home; m_generic is a shared folder that is not any tool's
    // default folder.
    QString m_home;
    QString m_library;
    QString m_codex;
    QString m_claude;
    QString m_cursor;
    QString m_generic;
    // Points at a checkout holding SKILL.md, scripts/run.sh and a hidden file that installs leave
    // out.
    GitRepositorySkill m_skill;
};

// A fixed clock start lets lastSyncAt be compared exactly.
void TestRepositoryInstallStore::init() {
    setUpFixture(QDateTime(QDate(2024, 5, 1), QTime(12, 0), Qt::UTC));
    m_home = env->home();
    m_library = m_home + QStringLiteral("/.vesk/skills");
    m_codex = m_home + QStringLiteral("/.codex/skills");
    m_claude = m_home + QStringLiteral("/.claude/skills");
    m_cursor = m_home + QStringLiteral("/.cursor/skills");
    m_generic = m_home + QStringLiteral("/shared/skills");

    const QString checkout = env->path(QStringLiteral("checkouts/tools/skills/alpha"));
    Fixtures::makeSkill(checkout, QStringLiteral("Alpha"), QStringLiteral("First skill"),
                        {{QStringLiteral("scripts/run.sh"), "echo run\n"},
                         {QStringLiteral(".hidden"), "not copied\n"}});
    m_skill = {};
    m_skill.id = QStringLiteral("github:6F1D3C52-3A0B-4C1E-9A55-2C1E0F8B7D10:") + checkout;
    m_skill.name = QStringLiteral("Alpha");
    m_skill.slug = QStringLiteral("alpha");
    m_skill.containerPath = checkout;
    m_skill.documentPath = checkout + QStringLiteral("/SKILL.md");
    // A 64-character value built by repetition; only its equality with other hashes matters here.
    m_skill.contentHash = QStringLiteral("1f0e").repeated(16);
    // Expected to come back as the binding's lastAppliedSourceCommit.
    m_skill.appliedCommit = QStringLiteral("0123456789abcdef0123456789abcdef01234567");
}

void TestRepositoryInstallStore::cleanup() {
    tearDownFixture();
}

QList<SkillRoot> TestRepositoryInstallStore::standardRoots() const {
    return {makeRoot(m_generic, SkillRootKind::generic),
            makeRoot(m_codex, SkillRootKind::codexSkills),
            makeRoot(m_claude, SkillRootKind::claudeSkills),
            makeRoot(m_cursor, SkillRootKind::cursorSkills)};
}

void TestRepositoryInstallStore::makeFoldersAroundTheLibrary() const {
    for (const QString& folder :
         {QStringLiteral("elsewhere/alpha"), QStringLiteral(".vesk/skills-old/alpha"),
          QStringLiteral(".vesk/skills/other")})
        Fixtures::makeSkill(m_home + u'/' + folder, "Skill");
    // library/linked is an entry inside the library that leads back out to elsewhere/alpha.
    Fixtures::makeLink(m_home + QStringLiteral("/elsewhere/alpha"),
                       m_library + QStringLiteral("/linked"));
}

void TestRepositoryInstallStore::installCopiesAndLinksIntoEveryWritableRoot() {
    // None of the tool folders exists yet: each is created with its link inside.
    const RepositoryInstallBinding binding =
        store().installRepositorySkill(m_skill, standardRoots());

    const QString copy = copyOf(QStringLiteral("alpha"));
    QCOMPARE(Fixtures::readFile(copy + QStringLiteral("/SKILL.md")),
             Fixtures::readFile(m_skill.documentPath));
    QCOMPARE(Fixtures::readFile(copy + QStringLiteral("/scripts/run.sh")), "echo run\n");
    // Hidden files of the checkout are left out of the copy.
    QVERIFY(!anythingAt(copy + QStringLiteral("/.hidden")));
    for (const QString& root : {m_codex, m_claude, m_cursor, m_generic}) {
        // Every link stores the copy's absolute path and reaches its SKILL.md.
        QCOMPARE(storedLink(root + QStringLiteral("/alpha")), copy);
        QVERIFY(QFileInfo(root + QStringLiteral("/alpha/SKILL.md")).isFile());
    }

    RepositoryInstallBinding expected;
    expected.repositorySkillID = m_skill.id;
    expected.localPath = copy;
    // The recorded paths are expected in path order (.claude, .codex, .cursor, shared), not in the
    // Codex-first link order.
    expected.linkedPaths = {m_claude + QStringLiteral("/alpha"), m_codex + QStringLiteral("/alpha"),
                            m_cursor + QStringLiteral("/alpha"),
                            m_generic + QStringLiteral("/alpha")};
    // A fresh install syncs, and its baselines are the source's document hash, folder hash and
    // commit.
    expected.syncEnabled = true;
    expected.lastAppliedSourceHash = m_skill.contentHash;
    // What the copy holds: the hidden file is no part of it.
    expected.lastAppliedSourceFolderHash =
        directoryTreeHash(m_skill.containerPath, CopiedLinks::insideSource);
    expected.lastAppliedSourceCommit = m_skill.appliedCommit;
    // The fixture clock does not advance by itself, so now() equals the install time.
    expected.lastSyncAt = clock->now();
    QCOMPARE(binding, expected);
}

void TestRepositoryInstallStore::installRootOrder_data() {
    // Each root is "kind path", optionally followed by "disabled" or "read-only".
    QTest::addColumn<QStringList>("roots");
    QTest::addColumn<QStringList>("capable");
    QTest::addColumn<QStringList>("writable");

    // Codex, Claude and Cursor roots come in that order, then every other root.
    QTest::newRow("by tool, then the rest")
        << QStringList{"generic /a", "codexSkills /b", "cursorSkills /c", "claudeSkills /d"}
        << QStringList{"/b", "/d", "/c", "/a"} << QStringList{"/b", "/d", "/c", "/a"};
    // Ties are broken by path with case ignored, so alpha comes before Beta.
    QTest::newRow("equal rank by path, ignoring case")
        << QStringList{"generic /x/Beta", "generic /x/alpha"} << QStringList{"/x/alpha", "/x/Beta"}
        << QStringList{"/x/alpha", "/x/Beta"};
    // The library and a command folder are never install roots, not even capable ones.
    QTest::newRow("library and command folder left out")
        << QStringList{"veskManaged /m", "claudeCommands /k", "claudeSkills /d"}
        << QStringList{"/d"} << QStringList{"/d"};
    // Disabled and read-only roots stay capable but are not writable; /b precedes /c because Codex
    // ranks above Cursor.
    QTest::newRow("disabled and read-only roots are capable, not writable")
        << QStringList{"cursorSkills /c disabled", "codexSkills /b read-only", "generic /a"}
        << QStringList{"/b", "/c", "/a"} << QStringList{"/a"};
}

void TestRepositoryInstallStore::installRootOrder() {
    QFETCH(QStringList, roots);
    QFETCH(QStringList, capable);
    QFETCH(QStringList, writable);

    QList<SkillRoot> given;
    for (const QString& text : roots) {
        // Splitting on spaces means no path in these rows may contain a space.
        const QStringList parts = text.split(u' ');
        // The kind name is dereferenced without a check, so every row must spell a known kind.
        given.append(makeRoot(parts[1], *enumFromString<SkillRootKind>(parts[0]),
                              {.enabled = !parts.contains(QStringLiteral("disabled")),
                               .isWritable = !parts.contains(QStringLiteral("read-only"))}));
    }
    auto paths = [](const QList<SkillRoot>& list) {
        QStringList result;
        for (const SkillRoot& root : list)
            result.append(root.path);
        return result;
    };
    QCOMPARE(paths(store().installCapableRoots(given)), capable);
    QCOMPARE(paths(store().writableInstallRoots(given)), writable);
}

// Every root here is disabled, read-only, the library or a command folder, so the install fails
// before it makes anything; even .vesk never appears.
void TestRepositoryInstallStore::installWithoutWritableRootsFails() {
    const QList<SkillRoot> roots{
        makeRoot(m_codex, SkillRootKind::codexSkills, {.enabled = false}),
        makeRoot(m_claude, SkillRootKind::claudeSkills, {.isWritable = false}),
        makeRoot(m_library, SkillRootKind::veskManaged),
        makeRoot(m_home + QStringLiteral("/.claude/commands"), SkillRootKind::claudeCommands)};

    QCOMPARE(thrownMessage([&] { store().installRepositorySkill(m_skill, roots); }),
             nothingKept(QStringLiteral("No writable Codex, Claude, or Cursor install directories "
                                        "are available for this GitHub skill yet.")));
    QVERIFY(!anythingAt(m_home + QStringLiteral("/.vesk")));
}

void TestRepositoryInstallStore::installRefusesLibraryFolderOfAnotherInstall_data() {
    QTest::addColumn<bool>("withBinding");
    QTest::newRow("no binding") << false;
    QTest::newRow("another install's binding") << true;
}

// A real folder already standing at the copy's place is refused. With a binding whose copy lies
// elsewhere, the message says the previous install stays.
void TestRepositoryInstallStore::installRefusesLibraryFolderOfAnotherInstall() {
    QFETCH(bool, withBinding);
    const QString copy = copyOf(QStringLiteral("alpha"));
    makeRealFolder(copy);
    std::optional<RepositoryInstallBinding> binding;
    if (withBinding) {
        binding.emplace();
        binding->repositorySkillID = m_skill.id;
        binding->localPath = copyOf(QStringLiteral("other"));
    }

    QCOMPARE(
        thrownMessage([&] { store().installRepositorySkill(m_skill, standardRoots(), binding); }),
        withBinding ? previousKept(destinationExistsText(copy))
                    : nothingKept(destinationExistsText(copy)));
    // The user's folder keeps its file and gains no SKILL.md, and no tool link is made.
    QVERIFY(realFolderSurvived(copy));
    QVERIFY(!anythingAt(copy + QStringLiteral("/SKILL.md")));
    QVERIFY(!anythingAt(m_codex + QStringLiteral("/alpha")));
}

void TestRepositoryInstallStore::failedInstallLeavesNothingBehind_data() {
    QTest::addColumn<QString>("blocking");
    QTest::addColumn<QString>("failure");
    // Codex comes first in link order, then Claude, Cursor and the generic root.
    QTest::newRow("refused at a real folder in Claude's place")
        << "folder" << destinationExistsText("HOME/.claude/skills/alpha");
    QTest::newRow("failing where Cursor's folder cannot be made")
        << "file"
        << "HOME/.cursor/skills: Not a directory";
}

void TestRepositoryInstallStore::failedInstallLeavesNothingBehind() {
    QFETCH(QString, blocking);
    QFETCH(QString, failure);
    // The row names the home folder as HOME; the real path goes in here.
    failure.replace(QStringLiteral("HOME"), m_home);
    // Codex's folder is the user's already; the others are made by the install.
    Fixtures::makeSkill(m_codex + QStringLiteral("/mine"), "Mine");
    const QString foreign = m_claude + QStringLiteral("/alpha");
    if (blocking == u"folder")
        makeRealFolder(foreign);
    else
        Fixtures::writeFile(m_home + QStringLiteral("/.cursor"), "not a folder");

    QCOMPARE(thrownMessage([&] { store().installRepositorySkill(m_skill, standardRoots()); }),
             nothingKept(failure));

    // The .vesk folder made for the copy is removed again.
    QVERIFY(!anythingAt(m_home + QStringLiteral("/.vesk")));
    // Codex's folder was the user's before the install, so only the link put there goes and the
    // folder with mine stays.
    QCOMPARE(entriesOf(m_codex), QStringList{"mine"});
    // The generic root, last in link order, is never created.
    QVERIFY(!anythingAt(m_generic));
    if (blocking == u"folder") {
        QVERIFY(realFolderSurvived(foreign));
        QCOMPARE(entriesOf(m_claude), QStringList{"alpha"});
        // Refused at Claude, the install never reached Cursor, so no .cursor folder exists.
        QVERIFY(!anythingAt(m_home + QStringLiteral("/.cursor")));
    } else {
        // Failing at Cursor, the install removes the .claude folder it made, and the user's
        // .cursor file stays.
        QVERIFY(!anythingAt(m_home + QStringLiteral("/.claude")));
        QCOMPARE(Fixtures::readFile(m_home + QStringLiteral("/.cursor")), "not a folder");
    }
}

// Undo steps that fail are told, and the text no longer claims that nothing was kept.
void TestRepositoryInstallStore::failedInstallSaysWhatCouldNotBeUndone() {
    // .cursor exists already, so ensureDirectoryExists makes only the skills folder below it and
    // records that step in prepared.
    QVERIFY(QDir().mkpath(m_home + QStringLiteral("/.cursor")));
    Rollback prepared;
    // The recorded steps are handed to the install as undo work of its own.
    ensureDirectoryExists(m_cursor, prepared);
    // Something else puts a file into the folder made for the install.
    Fixtures::writeFile(m_cursor + QStringLiteral("/notes.txt"), "not the install's");
    // The install is then refused at Claude's place.
    makeRealFolder(m_claude + QStringLiteral("/alpha"));

    // The message keeps the failure, gains one line for the undo step that failed with its system
    // error, and leaves out the nothing-kept sentence.
    QCOMPARE(thrownMessage([&] {
                 store().installRepositorySkill(m_skill, standardRoots(), std::nullopt,
                                                std::move(prepared));
             }),
             destinationExistsText(m_claude + QStringLiteral("/alpha")) +
                 QStringLiteral("\n\nThe folder ") + m_cursor +
                 QStringLiteral(" could not be removed: ") + m_cursor +
                 QStringLiteral(": Directory not empty"));
    // The folder that could not be removed keeps the other file.
    QCOMPARE(Fixtures::readFile(m_cursor + QStringLiteral("/notes.txt")), "not the install's");
    QVERIFY(!anythingAt(m_home + QStringLiteral("/.vesk")));
    QVERIFY(!anythingAt(m_codex + QStringLiteral("/alpha")));
}

void TestRepositoryInstallStore::failedReinstallKeepsThePreviousInstall() {
    const RepositoryInstallBinding old = store().installRepositorySkill(m_skill, standardRoots());
    const QString copy = old.localPath;
    // The user's edits to the copy, and Claude's recorded link leading elsewhere.
    Fixtures::writeFile(copy + QStringLiteral("/SKILL.md"), "local edit");
    Fixtures::writeFile(copy + QStringLiteral("/scripts/run.sh"), "echo mine\n");
    // The executable bit is set so that treeContents records a mode change of the copy.
    QVERIFY(QFile::setPermissions(copy + QStringLiteral("/scripts/run.sh"),
                                  QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner));
    Fixtures::writeFile(copy + QStringLiteral("/notes.txt"), "local file");
    const QString elsewhere = m_home + QStringLiteral("/elsewhere");
    QVERIFY(QFile::remove(m_claude + QStringLiteral("/alpha")));
    // Claude's recorded place now holds a link that leads somewhere other than the copy.
    Fixtures::makeLink(elsewhere, m_claude + QStringLiteral("/alpha"));
    const QMap<QString, QByteArray> before = treeContents(copy);
    // A new root, last in link order, whose folder cannot be made.
    QList<SkillRoot> roots = standardRoots();
    // The new root comes last in link order, and the file /zz keeps its folder from being made.
    roots.append(makeRoot(m_home + QStringLiteral("/zz/skills"), SkillRootKind::generic));
    Fixtures::writeFile(m_home + QStringLiteral("/zz"), "not a folder");

    // Passing the old binding makes this a reinstall, so its failure message says the previous
    // install stays.
    QCOMPARE(thrownMessage([&] { store().installRepositorySkill(m_skill, roots, old); }),
             previousKept(m_home + QStringLiteral("/zz/skills: Not a directory")));

    // Edits, modes and added files of the copy all survive the failed reinstall.
    QCOMPARE(treeContents(copy), before);
    // The redirected Claude link is not reset to the copy.
    QCOMPARE(storedLink(m_claude + QStringLiteral("/alpha")), elsewhere);
    for (const QString& root : {m_codex, m_cursor, m_generic})
        QCOMPARE(storedLink(root + QStringLiteral("/alpha")), copy);
    // Nothing built or moved aside is left over.
    QCOMPARE(entriesOf(m_library), QStringList{"alpha"});
    // Every tool folder holds only alpha: no temporary link or moved-aside entry remains.
    for (const QString& root : {m_codex, m_claude, m_cursor, m_generic})
        QCOMPARE(entriesOf(root), QStringList{"alpha"});
}

void TestRepositoryInstallStore::reinstallReplacesCopyAndKeepsSyncSetting() {
    RepositoryInstallBinding binding = store().installRepositorySkill(m_skill, standardRoots());
    const QString copy = copyOf(QStringLiteral("alpha"));
    Fixtures::writeFile(copy + QStringLiteral("/SKILL.md"), "local edit");
    Fixtures::writeFile(copy + QStringLiteral("/notes.txt"), "local file");
    // Sync is turned off and a conflict is recorded; the clock moves 60 seconds so a new
    // lastSyncAt shows.
    binding.syncEnabled = false;
    binding.conflictSummary = QStringLiteral("Some conflict.");
    clock->advance(60);

    const RepositoryInstallBinding reinstalled =
        store().installRepositorySkill(m_skill, standardRoots(), binding);

    // The copy is rebuilt from the source: the local edit is gone and the added notes.txt is
    // removed.
    QCOMPARE(Fixtures::readFile(copy + QStringLiteral("/SKILL.md")),
             Fixtures::readFile(m_skill.documentPath));
    QVERIFY(!anythingAt(copy + QStringLiteral("/notes.txt")));
    // syncEnabled carries over from the binding, the conflict is cleared and lastSyncAt becomes
    // the new time.
    QCOMPARE(reinstalled.syncEnabled, false);
    QCOMPARE(reinstalled.conflictSummary, std::nullopt);
    QCOMPARE(reinstalled.lastSyncAt, clock->now());
    // Links stay at the same places and now lead to the rebuilt copy.
    QCOMPARE(reinstalled.linkedPaths, binding.linkedPaths);
    for (const QString& link : reinstalled.linkedPaths)
        QCOMPARE(storedLink(link), copy);
}

// A new slug means a new copy and new links named beta; the old alpha copy and every alpha link
// go.
void TestRepositoryInstallStore::reinstallUnderNewSlugRemovesOldCopyAndLinks() {
    const RepositoryInstallBinding old = store().installRepositorySkill(m_skill, standardRoots());
    m_skill.slug = QStringLiteral("beta");

    const RepositoryInstallBinding renamed =
        store().installRepositorySkill(m_skill, standardRoots(), old);

    const QString copy = copyOf(QStringLiteral("beta"));
    QCOMPARE(renamed.localPath, copy);
    QVERIFY(QFileInfo(copy + QStringLiteral("/SKILL.md")).isFile());
    QVERIFY(!anythingAt(copyOf(QStringLiteral("alpha"))));
    for (const QString& root : {m_codex, m_claude, m_cursor, m_generic}) {
        QVERIFY(!anythingAt(root + QStringLiteral("/alpha")));
        QCOMPARE(storedLink(root + QStringLiteral("/beta")), copy);
    }
    QCOMPARE(renamed.linkedPaths.size(), 4);
}

void TestRepositoryInstallStore::reinstallKeepsTheLinkOfADisabledRoot_data() {
    QTest::addColumn<QString>("slug");
    QTest::newRow("same slug") << "alpha";
    QTest::newRow("new slug") << "beta";
}

void TestRepositoryInstallStore::reinstallKeepsTheLinkOfADisabledRoot() {
    QFETCH(QString, slug);
    QList<SkillRoot> roots = standardRoots();
    const RepositoryInstallBinding old = store().installRepositorySkill(m_skill, roots);
    // Cursor's root is now disabled, so it is not writable, yet its recorded link is kept.
    roots[3].enabled = false; // the Cursor root, turned off since
    const QString link = m_cursor + QStringLiteral("/alpha");
    m_skill.slug = slug;

    const RepositoryInstallBinding reinstalled =
        store().installRepositorySkill(m_skill, roots, old);

    // For both slugs, the Cursor link keeps its alpha name but now leads to the copy for the
    // current slug.
    QCOMPARE(storedLink(link), copyOf(slug));
    QVERIFY(reinstalled.linkedPaths.contains(link));
    // No beta link is added in the disabled folder.
    QCOMPARE(entriesOf(m_cursor), QStringList{QStringLiteral("alpha")});
    QCOMPARE(reinstalled.linkedPaths.size(), 4);
    // Uninstall with the same roots still removes the disabled root's link.
    store().uninstall(reinstalled, roots);
    QVERIFY(!anythingAt(link));
}

void TestRepositoryInstallStore::installIntoAToolFolderThatIsTheLibrary() {
    QVERIFY(QDir().mkpath(m_library));
    // Codex's folder is a link to the library itself, so an entry there would be the copy.
    Fixtures::makeLink(m_library, m_codex);
    const QList<SkillRoot> roots{makeRoot(m_codex, SkillRootKind::codexSkills),
                                 makeRoot(m_claude, SkillRootKind::claudeSkills)};

    const RepositoryInstallBinding binding = store().installRepositorySkill(m_skill, roots);

    const QString copy = copyOf(QStringLiteral("alpha"));
    // Only Claude's link is made and recorded; nothing is linked into the folder that is the
    // library.
    QCOMPARE(binding.linkedPaths, QStringList{m_claude + QStringLiteral("/alpha")});
    // The library holds just the copy, with no link to itself beside it.
    QCOMPARE(entriesOf(m_library), QStringList{QStringLiteral("alpha")});
    QVERIFY(QFileInfo(copy + QStringLiteral("/SKILL.md")).isFile());
    // Refreshing with the scanned row at the copy itself finds no conflict and nothing to change.
    const LinkedInstallRefresh refresh = store().refreshLinkedInstalls(
        {binding}, {copyRow(m_skill.contentHash, copy)}, {m_skill}, {});
    QCOMPARE(refresh.bindings.first().conflictSummary, std::nullopt);
    QVERIFY(!refresh.changed);
}

void TestRepositoryInstallStore::linkInstallsReplacesOwnLinks() {
    const QString copy = Fixtures::makeSkill(copyOf(QStringLiteral("alpha")), "Alpha");
    // A link to this same copy already stands at Codex; it is replaced without a refusal.
    Fixtures::makeLink(copy, m_codex + QStringLiteral("/alpha"));
    QList<SkillRoot> roots = standardRoots();
    // The read-only root must receive no link.
    roots.append(makeRoot(m_home + QStringLiteral("/readonly"), SkillRootKind::generic,
                          {.isWritable = false}));

    // The copy is given with a redundant component; links and result use the clean path.
    const QStringList links = store().linkInstalls(m_library + QStringLiteral("/./alpha"), roots);

    // The result lists the links in the order Claude, Codex, Cursor, generic, each stored as the
    // clean copy path.
    QCOMPARE(
        links,
        (QStringList{m_claude + QStringLiteral("/alpha"), m_codex + QStringLiteral("/alpha"),
                     m_cursor + QStringLiteral("/alpha"), m_generic + QStringLiteral("/alpha")}));
    for (const QString& link : links)
        QCOMPARE(storedLink(link), copy);
    QVERIFY(!anythingAt(m_home + QStringLiteral("/readonly/alpha")));
}

void TestRepositoryInstallStore::linkInstallsRefusesForeignItem_data() {
    QTest::addColumn<QString>("kind");
    QTest::newRow("real folder") << "folder";
    QTest::newRow("file") << "file";
    QTest::newRow("link to another copy") << "link";
}

void TestRepositoryInstallStore::linkInstallsRefusesForeignItem() {
    QFETCH(QString, kind);
    const QString copy = Fixtures::makeSkill(copyOf(QStringLiteral("alpha")), "Alpha");
    const QString foreign = m_claude + QStringLiteral("/alpha");
    if (kind == u"folder") {
        makeRealFolder(foreign);
    } else if (kind == u"file") {
        Fixtures::writeFile(foreign, "a file");
    } else {
        // A link to another copy in the library counts as foreign, like a real folder or a file.
        Fixtures::makeLink(Fixtures::makeSkill(copyOf(QStringLiteral("other")), "Other"), foreign);
    }

    QCOMPARE(thrownMessage([&] { store().linkInstalls(copy, standardRoots()); }),
             destinationExistsText(foreign));
    QVERIFY(anythingAt(foreign));
    // After the refusal, none of the other roots holds a link.
    for (const QString& root : {m_codex, m_cursor, m_generic})
        QVERIFY(!anythingAt(root + QStringLiteral("/alpha")));
}

void TestRepositoryInstallStore::linkInstallsFailureLeavesNoLinkBehind() {
    const QString copy = Fixtures::makeSkill(copyOf(QStringLiteral("alpha")), "Alpha");
    // A link to this copy already stands at Codex before the call.
    Fixtures::makeLink(copy, m_codex + QStringLiteral("/alpha"));
    // The third root in link order cannot hold a folder.
    Fixtures::writeFile(m_cursor, "not a folder");

    QCOMPARE(thrownMessage([&] { store().linkInstalls(copy, standardRoots()); }),
             m_cursor + QStringLiteral(": Not a directory"));
    // Even the link that stood at Codex before the call is absent afterwards, and the copy itself
    // is untouched.
    for (const QString& root : {m_codex, m_claude, m_generic})
        QVERIFY(!anythingAt(root + QStringLiteral("/alpha")));
    QVERIFY(QFileInfo(copy + QStringLiteral("/SKILL.md")).isFile());
}

void TestRepositoryInstallStore::removeLinkedInstallsOnlyRemovesLinksToTheCopy() {
    const QString copy = Fixtures::makeSkill(copyOf(QStringLiteral("alpha")), "Alpha");
    const QString elsewhere = Fixtures::makeSkill(m_home + QStringLiteral("/elsewhere/alpha"), "A");
    const QString commands = m_home + QStringLiteral("/.claude/commands");
    Fixtures::makeLink(copy, m_codex + QStringLiteral("/alpha"));
    Fixtures::makeLink(elsewhere, m_claude + QStringLiteral("/alpha"));
    Fixtures::makeLink(copy, m_cursor + QStringLiteral("/alpha"));
    makeRealFolder(m_generic + QStringLiteral("/alpha"));
    Fixtures::makeLink(copy, commands + QStringLiteral("/alpha"));
    // Removal ignores whether a root is enabled or writable. A link elsewhere, a real folder, and
    // the command-folder root are left alone.
    const QList<SkillRoot> roots{
        makeRoot(m_codex, SkillRootKind::codexSkills, {.enabled = false}),
        makeRoot(m_claude, SkillRootKind::claudeSkills),
        makeRoot(m_cursor, SkillRootKind::cursorSkills, {.isWritable = false}),
        makeRoot(m_generic, SkillRootKind::generic),
        makeRoot(commands, SkillRootKind::claudeCommands)};

    const QStringList removed = store().removeLinkedInstalls(copy, roots);

    // The returned list holds only the links that were removed, here Codex's and Cursor's.
    QCOMPARE(removed, (QStringList{m_codex + QStringLiteral("/alpha"),
                                   m_cursor + QStringLiteral("/alpha")}));
    QVERIFY(!anythingAt(m_codex + QStringLiteral("/alpha")));
    QVERIFY(!anythingAt(m_cursor + QStringLiteral("/alpha")));
    QCOMPARE(storedLink(m_claude + QStringLiteral("/alpha")), elsewhere);
    QVERIFY(realFolderSurvived(m_generic + QStringLiteral("/alpha")));
    QCOMPARE(storedLink(commands + QStringLiteral("/alpha")), copy);
}

void TestRepositoryInstallStore::relinkInstallsMovesLinks() {
    const QString oldCopy = Fixtures::makeSkill(copyOf(QStringLiteral("alpha")), "Alpha");
    const QString readOnly = m_home + QStringLiteral("/readonly");
    QList<SkillRoot> roots = standardRoots();
    roots.append(makeRoot(readOnly, SkillRootKind::generic, {.isWritable = false}));
    store().linkInstalls(oldCopy, roots);
    // linkInstalls skips the read-only root, so its link is made by hand.
    Fixtures::makeLink(oldCopy, readOnly + QStringLiteral("/alpha"));
    const QString newCopy = copyOf(QStringLiteral("beta"));
    // The copy is moved first; relinkInstalls then updates links that still name the old path.
    QVERIFY(QDir().rename(oldCopy, newCopy));

    // Links in install roots are renamed after the new slug. The link in the read-only root keeps
    // its name but leads to the new copy.
    store().relinkInstalls(oldCopy, newCopy, roots);

    for (const QString& root : {m_codex, m_claude, m_cursor, m_generic}) {
        QVERIFY(!anythingAt(root + QStringLiteral("/alpha")));
        QCOMPARE(storedLink(root + QStringLiteral("/beta")), newCopy);
    }
    // A folder Vesk does not install into keeps its link, which follows the copy.
    QCOMPARE(storedLink(readOnly + QStringLiteral("/alpha")), newCopy);
    QVERIFY(!anythingAt(readOnly + QStringLiteral("/beta")));
}

void TestRepositoryInstallStore::relinkInstallsRestoresOldLinksOnFailure() {
    const QString oldCopy = Fixtures::makeSkill(copyOf(QStringLiteral("alpha")), "Alpha");
    store().linkInstalls(oldCopy, standardRoots());
    QVERIFY(QDir(m_cursor).removeRecursively());
    // A file replaces Cursor's folder, so a new link cannot be made there.
    Fixtures::writeFile(m_cursor, "not a folder");
    const QString newCopy = copyOf(QStringLiteral("beta"));
    QVERIFY(QDir().rename(oldCopy, newCopy));

    QCOMPARE(thrownMessage([&] { store().relinkInstalls(oldCopy, newCopy, standardRoots()); }),
             m_cursor + QStringLiteral(": Not a directory"));

    // The other roots keep their alpha links to the old path (now dangling), and no beta link is
    // left.
    for (const QString& root : {m_codex, m_claude, m_generic}) {
        QCOMPARE(storedLink(root + QStringLiteral("/alpha")), oldCopy);
        QVERIFY(!anythingAt(root + QStringLiteral("/beta")));
    }
}

void TestRepositoryInstallStore::linksFollowTheCopyWhateverTheirShape_data() {
    // A link below the home folder and what it stores ("%1" the copy, "%2" the copy once moved
    // to beta, "%h" the home folder); what it stores once the copy moved; whether deleting the
    // copy removes it.
    QTest::addColumn<QString>("link");
    QTest::addColumn<QString>("stores");
    QTest::addColumn<QString>("afterMove");
    QTest::addColumn<bool>("removed");

    // A link of any name in a tool folder is retargeted.
    QTest::newRow("named after a tool's folder") << ".codex/skills/shared"
                                                 << "%1"
                                                 << "%2" << true;
    // A relative link is resolved from its own folder; after the move it stores the new copy's
    // absolute path.
    QTest::newRow("relative") << ".claude/skills/relative"
                              << "../../.vesk/skills/alpha"
                              << "%2" << true;
    // A link leading through Codex's link still reaches the copy, so it is retargeted directly to
    // the moved copy.
    QTest::newRow("through another tool's link") << ".cursor/skills/chained"
                                                 << "%h/.codex/skills/alpha"
                                                 << "%2" << true;
    // A link into a file of the copy keeps its path inside the copy.
    QTest::newRow("into the copy") << "shared/skills/run"
                                   << "%1/scripts/run.sh"
                                   << "%2/scripts/run.sh" << true;
    // The folder is not among the roots, yet the link in it still follows the copy.
    QTest::newRow("in Cursor's own folder") << ".cursor/skills-cursor/alpha"
                                            << "%1"
                                            << "%2" << true;
    // Links that do not reach the copy, dangling ones included, are neither changed nor removed.
    QTest::newRow("leading elsewhere") << ".claude/skills/other"
                                       << "%h/elsewhere/alpha"
                                       << "%h/elsewhere/alpha" << false;
    QTest::newRow("leading nowhere") << ".claude/skills/gone"
                                     << "%h/gone"
                                     << "%h/gone" << false;
}

void TestRepositoryInstallStore::linksFollowTheCopyWhateverTheirShape() {
    QFETCH(QString, link);
    QFETCH(QString, stores);
    QFETCH(QString, afterMove);
    QFETCH(bool, removed);
    const QString copy = Fixtures::makeSkill(copyOf(QStringLiteral("alpha")), "Alpha", "First",
                                             {{QStringLiteral("scripts/run.sh"), "echo run\n"}});
    const QString moved = copyOf(QStringLiteral("beta"));
    Fixtures::makeSkill(m_home + QStringLiteral("/elsewhere/alpha"), "Other");
    // Codex's alpha link gives the chained row something to pass through.
    Fixtures::makeLink(copy, m_codex + QStringLiteral("/alpha"));
    const auto expanded = [&](QString text) {
        return text.replace(QStringLiteral("%1"), copy)
            .replace(QStringLiteral("%2"), moved)
            .replace(QStringLiteral("%h"), m_home);
    };
    const QString path = m_home + u'/' + link;
    Fixtures::makeLink(expanded(stores), path);

    QVERIFY(QDir().rename(copy, moved));
    store().relinkInstalls(copy, moved, standardRoots());
    QCOMPARE(storedLink(path), expanded(afterMove));

    // The removed list shows whether this particular link was taken.
    const QStringList removedLinks = store().removeLinkedInstalls(moved, standardRoots());
    QCOMPARE(removedLinks.contains(path), removed);
    QCOMPARE(isSymbolicLink(path), !removed);
}

void TestRepositoryInstallStore::uninstallRemovesLinksThenCopy() {
    const RepositoryInstallBinding binding =
        store().installRepositorySkill(m_skill, standardRoots());

    store().uninstall(binding, standardRoots());

    for (const QString& link : binding.linkedPaths)
        QVERIFY(!anythingAt(link));
    QVERIFY(!anythingAt(binding.localPath));
    // The library folder itself stays, and the source checkout is untouched.
    QVERIFY(QFileInfo(m_library).isDir());
    QVERIFY(QFileInfo(m_skill.documentPath).isFile());
}

void TestRepositoryInstallStore::uninstallAcceptsCopyInLegacyLibrary() {
    QVERIFY(QDir().mkpath(m_library));
    // This copy lies under .trellik/skills rather than m_library, yet uninstall accepts it and
    // removes it along with its link.
    const QString copy =
        Fixtures::makeSkill(m_home + QStringLiteral("/.trellik/skills/alpha"), "Alpha");
    const QString link = m_codex + QStringLiteral("/alpha");
    Fixtures::makeLink(copy, link);
    RepositoryInstallBinding binding;
    binding.repositorySkillID = m_skill.id;
    binding.localPath = copy;
    binding.linkedPaths = {link};

    store().uninstall(binding, standardRoots());

    QVERIFY(!anythingAt(copy));
    QVERIFY(!anythingAt(link));
}

void TestRepositoryInstallStore::uninstallRemovesOnlyLinksToItsCopy() {
    const QString copy = Fixtures::makeSkill(copyOf(QStringLiteral("alpha")), "Alpha");
    const QString other = Fixtures::makeSkill(copyOf(QStringLiteral("other")), "Other");
    const QString ownLink = m_codex + QStringLiteral("/alpha");
    const QString chainedLink = m_cursor + QStringLiteral("/alpha");
    const QString foreignLink = m_claude + QStringLiteral("/other");
    const QString file = m_home + QStringLiteral("/notes.txt");
    // Not recorded: the migration linked it.
    const QString unrecordedLink = m_home + QStringLiteral("/.cursor/skills-cursor/alpha");
    // This link is not in linkedPaths, yet uninstall removes it because it leads to the copy.
    Fixtures::makeLink(copy, unrecordedLink);
    Fixtures::makeLink(copy, ownLink);
    // This link reaches the copy only through ownLink.
    Fixtures::makeLink(ownLink, chainedLink);
    Fixtures::makeLink(other, foreignLink);
    Fixtures::writeFile(file, "my notes");
    RepositoryInstallBinding binding;
    binding.repositorySkillID = m_skill.id;
    binding.localPath = copy;
    // The recorded list also names a link to another copy and a plain file.
    binding.linkedPaths = {ownLink, chainedLink, foreignLink, file};

    // Only paths leading to the copy go, recorded or not; the foreign link, the other copy and the
    // file stay.
    store().uninstall(binding, standardRoots());

    QVERIFY(!anythingAt(copy));
    QVERIFY(!anythingAt(ownLink));
    QVERIFY(!anythingAt(chainedLink));
    QVERIFY(!anythingAt(unrecordedLink));
    QCOMPARE(storedLink(foreignLink), other);
    QVERIFY(QFileInfo(other + QStringLiteral("/SKILL.md")).isFile());
    QCOMPARE(Fixtures::readFile(file), QByteArray("my notes"));
}

void TestRepositoryInstallStore::uninstallRefusesCopyOutsideLibrary_data() {
    QTest::addColumn<QString>("localPath");
    QTest::addColumn<QString>("survivor");

    QTest::newRow("folder elsewhere in the home folder") << "elsewhere/alpha"
                                                         << "elsewhere/alpha/SKILL.md";
    // A sibling whose name merely starts with the library's name is outside it.
    QTest::newRow("sibling whose name starts like the library")
        << ".vesk/skills-old/alpha"
        << ".vesk/skills-old/alpha/SKILL.md";
    // The library folder itself is never an install copy.
    QTest::newRow("the library itself") << ".vesk/skills"
                                        << ".vesk/skills/other/SKILL.md";
    // Dot-dot components are resolved before the check.
    QTest::newRow("climbing out with dot-dot") << ".vesk/skills/../../elsewhere/alpha"
                                               << "elsewhere/alpha/SKILL.md";
    // An entry inside the library whose link leads outside it is judged by where it leads.
    QTest::newRow("library entry linking outside") << ".vesk/skills/linked"
                                                   << "elsewhere/alpha/SKILL.md";
}

void TestRepositoryInstallStore::uninstallRefusesCopyOutsideLibrary() {
    QFETCH(QString, localPath);
    QFETCH(QString, survivor);
    makeFoldersAroundTheLibrary();
    const QString copy = m_home + u'/' + localPath;
    const QString link = m_codex + QStringLiteral("/alpha");
    Fixtures::makeLink(copy, link);
    RepositoryInstallBinding binding;
    binding.repositorySkillID = m_skill.id;
    binding.localPath = copy;
    binding.linkedPaths = {link};

    // Refused before any removal: the outside folder and the link both stay.
    QCOMPARE(thrownMessage([&] { store().uninstall(binding, standardRoots()); }),
             copyOutsideLibraryText(copy));
    QVERIFY(QFileInfo(m_home + u'/' + survivor).isFile());
    QVERIFY(isSymbolicLink(link));
}

void TestRepositoryInstallStore::reinstallRefusesOldCopyOutsideLibrary_data() {
    uninstallRefusesCopyOutsideLibrary_data();
}

void TestRepositoryInstallStore::reinstallRefusesOldCopyOutsideLibrary() {
    QFETCH(QString, localPath);
    QFETCH(QString, survivor);
    makeFoldersAroundTheLibrary();
    RepositoryInstallBinding binding;
    binding.repositorySkillID = m_skill.id;
    binding.localPath = m_home + u'/' + localPath;

    // The reinstall refuses before it makes a new copy or any link.
    QCOMPARE(
        thrownMessage([&] { store().installRepositorySkill(m_skill, standardRoots(), binding); }),
        previousKept(copyOutsideLibraryText(binding.localPath)));
    QVERIFY(QFileInfo(m_home + u'/' + survivor).isFile());
    QVERIFY(!anythingAt(copyOf(QStringLiteral("alpha"))));
    QVERIFY(!anythingAt(m_codex + QStringLiteral("/alpha")));
}

void TestRepositoryInstallStore::realFolderAtRecordedLinkSurvivesEveryOperation() {
    const QList<SkillRoot> roots = standardRoots();
    const RepositoryInstallBinding binding = store().installRepositorySkill(m_skill, roots);
    const QString copy = binding.localPath;
    const QString recorded = m_claude + QStringLiteral("/alpha");
    QVERIFY(binding.linkedPaths.contains(recorded));
    // Claude's recorded link is replaced by the user's real folder, which every following step
    // must leave.
    QVERIFY(QFile::remove(recorded));
    makeRealFolder(recorded);

    // A reinstall needs that place, so it is refused.
    QCOMPARE(thrownMessage([&] { store().installRepositorySkill(m_skill, roots, binding); }),
             previousKept(destinationExistsText(recorded)));
    QVERIFY(realFolderSurvived(recorded));

    QCOMPARE(thrownMessage([&] { store().linkInstalls(copy, roots); }),
             destinationExistsText(recorded));
    QVERIFY(realFolderSurvived(recorded));

    // Removal skips the real folder but takes the other three links.
    const QStringList removed = store().removeLinkedInstalls(copy, roots);
    QVERIFY(!removed.contains(recorded));
    for (const QString& root : {m_codex, m_cursor, m_generic})
        QVERIFY(!anythingAt(root + QStringLiteral("/alpha")));
    QVERIFY(realFolderSurvived(recorded));

    const QString moved = copyOf(QStringLiteral("beta"));
    QVERIFY(QDir().rename(copy, moved));
    // relinkInstalls passes over the real folder.
    store().relinkInstalls(copy, moved, roots);
    QVERIFY(realFolderSurvived(recorded));
    QVERIFY(QDir().rename(moved, copy));
    // Moving back would need a link at the place the real folder holds, so it is refused.
    QCOMPARE(thrownMessage([&] { store().relinkInstalls(moved, copy, roots); }),
             destinationExistsText(recorded));
    QVERIFY(realFolderSurvived(recorded));
    // After the refused relink, the Codex link made by the earlier relink still leads to the moved
    // copy.
    QCOMPARE(storedLink(m_codex + QStringLiteral("/beta")), moved);

    // Uninstall with the original binding leaves the real folder and removes the copy.
    store().uninstall(binding, standardRoots());
    QVERIFY(realFolderSurvived(recorded));
    QVERIFY(!anythingAt(copy));
}

LocalSkill TestRepositoryInstallStore::copyRow(const QString& hash, const QString& path) const {
    LocalSkill skill;
    // An empty path puts the row at Claude's link place.
    skill.containerPath = path.isEmpty() ? m_claude + QStringLiteral("/alpha") : path;
    skill.id = skill.containerPath;
    skill.contentHash = hash;
    return skill;
}

void TestRepositoryInstallStore::danglingLinkAtADestination_data() {
    // Where the dangling link at Claude's place points, whether the binding records it, and
    // whether the install may replace it.
    QTest::addColumn<QString>("pointsAt");
    QTest::addColumn<bool>("recorded");
    QTest::addColumn<bool>("replaced");
    // A dangling link recorded in the binding may be replaced.
    QTest::newRow("recorded in the binding") << "gone" << true << true;
    // An unrecorded dangling link that names the copy is replaced, since it already means the
    // install.
    QTest::newRow("pointing at the copy") << "copy" << false << true;
    // An unrecorded dangling link leading elsewhere is the user's, so the reinstall is refused.
    QTest::newRow("someone else's") << "gone" << false << false;
}

void TestRepositoryInstallStore::danglingLinkAtADestination() {
    QFETCH(QString, pointsAt);
    QFETCH(bool, recorded);
    QFETCH(bool, replaced);
    const QString copy = copyOf(QStringLiteral("alpha"));
    const QString place = m_claude + QStringLiteral("/alpha");
    const QString target = pointsAt == u"copy" ? copy : m_home + QStringLiteral("/gone");
    RepositoryInstallBinding binding;
    binding.repositorySkillID = m_skill.id;
    binding.localPath = copy;
    if (recorded)
        binding.linkedPaths = {place};
    Fixtures::makeLink(target, place);
    // The target is absent in every row, so the link dangles.
    QVERIFY(!itemExists(place));

    const QString failure =
        thrownMessage([&] { store().installRepositorySkill(m_skill, standardRoots(), binding); });
    if (replaced) {
        // thrownMessage yields "(no failure)" when nothing is thrown.
        QCOMPARE(failure, QStringLiteral("(no failure)"));
        QCOMPARE(storedLink(place), copy);
    } else {
        QCOMPARE(failure, previousKept(destinationExistsText(place)));
        QCOMPARE(storedLink(place), target);
    }
}

QMap<QString, QByteArray> TestRepositoryInstallStore::toolPaths() const {
    QMap<QString, QByteArray> paths;
    for (const QString& root : {m_codex, m_claude, m_cursor, m_generic}) {
        const QMap<QString, QByteArray> contents = treeContents(root);
        for (auto it = contents.cbegin(); it != contents.cend(); ++it)
            paths.insert(root + u'/' + it.key(), it.value());
    }
    return paths;
}

void TestRepositoryInstallStore::reinstallLeavesTheUsersLinkAtARecordedPlace_data() {
    // The slug of the reinstall, the root whose recorded place holds the user's link, whether
    // that root is turned off since, and whether the reinstall is refused.
    QTest::addColumn<QString>("slug");
    QTest::addColumn<int>("root");
    QTest::addColumn<bool>("turnedOff");
    QTest::addColumn<bool>("refused");
    // standardRoots(): 0 generic, 1 Codex, 2 Claude, 3 Cursor.
    QTest::newRow("same slug, where the install links") << "alpha" << 2 << false << true;
    // Once the root is disabled, the reinstall no longer needs its place and leaves the user's
    // link.
    QTest::newRow("same slug, a folder turned off") << "alpha" << 3 << true << false;
    // A new slug links at beta, so the former alpha place with the user's link is left alone.
    QTest::newRow("new slug, the former place") << "beta" << 2 << false << false;
    QTest::newRow("new slug, a folder turned off") << "beta" << 3 << true << false;
}

void TestRepositoryInstallStore::reinstallLeavesTheUsersLinkAtARecordedPlace() {
    QFETCH(QString, slug);
    QFETCH(int, root);
    QFETCH(bool, turnedOff);
    QFETCH(bool, refused);
    QList<SkillRoot> roots = standardRoots();
    const RepositoryInstallBinding binding = store().installRepositorySkill(m_skill, roots);
    // As the sync leaves it where the user had a version of the skill of their own.
    const QString place = roots[root].path + QStringLiteral("/alpha");
    QVERIFY(binding.linkedPaths.contains(place));
    // The user's own version lives in the library beside the copy.
    const QString mine = copyOf(QStringLiteral("alpha-migrated-2"));
    Fixtures::makeSkill(mine, "Alpha", "My own version");
    QVERIFY(QFile::remove(place));
    Fixtures::makeLink(mine, place);
    // A disabled root stands for a folder turned off since the install.
    roots[root].enabled = !turnedOff;
    m_skill.slug = slug;
    const QMap<QString, QByteArray> before = toolPaths();
    const QMap<QString, QByteArray> mineBefore = treeContents(mine);

    RepositoryInstallBinding reinstalled;
    const QString failure = thrownMessage(
        [&] { reinstalled = store().installRepositorySkill(m_skill, roots, binding); });

    const QMap<QString, QByteArray> after = toolPaths();
    // The user's link and their folder stay the same whether the reinstall is refused or not.
    QCOMPARE(after.value(place), before.value(place));
    QCOMPARE(treeContents(mine), mineBefore);
    if (refused) {
        QCOMPARE(failure, previousKept(destinationExistsText(place)));
        // A refused reinstall changes no path in any tool folder.
        QCOMPARE(after, before);
        return;
    }
    QCOMPARE(failure, QStringLiteral("(no failure)"));
    // The place holding the user's link is dropped from the new binding.
    QVERIFY(!reinstalled.linkedPaths.contains(place));
    // Every other path reads the new copy; nothing else is left at the former places.
    for (auto it = after.cbegin(); it != after.cend(); ++it) {
        if (it.key() != place)
            QCOMPARE(it.value(), "-> " + copyOf(slug).toUtf8());
    }
}

void TestRepositoryInstallStore::installLeavesOutLinksThatLeaveTheSkill() {
    Fixtures::writeFile(env->path(QStringLiteral("secrets/token")), "secret");
    // The link climbs four folders up from the skill's folder to the file outside the checkout.
    QVERIFY(QFile::link(QStringLiteral("../../../../secrets/token"),
                        m_skill.containerPath + QStringLiteral("/token")));
    // This link stays inside the skill, so it is copied as a link.
    QVERIFY(QFile::link(QStringLiteral("scripts/run.sh"),
                        m_skill.containerPath + QStringLiteral("/run")));
    // The warning must appear exactly as given; QTest fails the test if it never comes.
    QTest::ignoreMessage(
        QtWarningMsg, qPrintable(QStringLiteral("Left the link token of ") + m_skill.containerPath +
                                 QStringLiteral(" out of the installed copy: it leads outside "
                                                "the skill's folder.")));

    store().installRepositorySkill(m_skill, standardRoots());

    const QString copy = copyOf(QStringLiteral("alpha"));
    QVERIFY(!anythingAt(copy + QStringLiteral("/token")));
    // The inner link keeps its relative text in the copy.
    QCOMPARE(storedLink(copy + QStringLiteral("/run")), QStringLiteral("scripts/run.sh"));
}

void TestRepositoryInstallStore::refreshRepairsLinksWhereTheirFolderStays() {
    const RepositoryInstallBinding binding =
        store().installRepositorySkill(m_skill, standardRoots());
    const QString copy = binding.localPath;
    const LocalSkill row = copyRow(m_skill.contentHash, copy);
    // Claude's link is gone, Codex's leads elsewhere, Generic's dangles; Cursor's folder is
    // gone altogether, as when the user removed the tool.
    QVERIFY(QFile::remove(m_claude + QStringLiteral("/alpha")));
    QVERIFY(QFile::remove(m_codex + QStringLiteral("/alpha")));
    Fixtures::makeLink(m_home + QStringLiteral("/elsewhere"), m_codex + QStringLiteral("/alpha"));
    QVERIFY(QFile::remove(m_generic + QStringLiteral("/alpha")));
    Fixtures::makeLink(m_home + QStringLiteral("/gone"), m_generic + QStringLiteral("/alpha"));
    QVERIFY(QDir(m_cursor).removeRecursively());

    const LinkedInstallRefresh refreshed =
        store().refreshLinkedInstalls({binding}, {row}, {m_skill}, {});

    // Repairs count as a change but add no activity message.
    QVERIFY(refreshed.changed);
    QVERIFY(refreshed.activityMessages.isEmpty());
    QCOMPARE(refreshed.bindings.size(), 1);
    // The recorded paths stay, Cursor's included, though its folder is gone.
    QCOMPARE(refreshed.bindings[0].linkedPaths, binding.linkedPaths);
    QCOMPARE(refreshed.bindings[0].conflictSummary, std::nullopt);
    for (const QString& root : {m_codex, m_claude, m_generic})
        QCOMPARE(storedLink(root + QStringLiteral("/alpha")), copy);
    // A tool folder that is gone is not recreated.
    QVERIFY(!anythingAt(m_cursor));

    // Nothing left to repair: nothing changes.
    QVERIFY(!store().refreshLinkedInstalls(refreshed.bindings, {row}, {m_skill}, {}).changed);
}

void TestRepositoryInstallStore::refreshLeavesWhatTheUserPutAtALinkPlace_data() {
    // What stands at Cursor's recorded place, and whether the install shows it as a conflict.
    QTest::addColumn<QString>("kind");
    QTest::addColumn<bool>("blocked");
    QTest::newRow("a real folder") << "folder" << true;
    QTest::newRow("a link to another version of the skill") << "other" << true;
    // This link reaches the copy through another path, so it is no conflict.
    QTest::newRow("a link reaching the copy another way") << "copy" << false;
}

void TestRepositoryInstallStore::refreshLeavesWhatTheUserPutAtALinkPlace() {
    QFETCH(QString, kind);
    QFETCH(bool, blocked);
    const RepositoryInstallBinding binding =
        store().installRepositorySkill(m_skill, standardRoots());
    const QString recorded = m_cursor + QStringLiteral("/alpha");
    const QString mine = m_home + QStringLiteral("/mine/alpha");
    QVERIFY(QFile::remove(recorded));
    if (kind == u"folder") {
        makeRealFolder(recorded);
    } else if (kind == u"other") {
        makeRealFolder(mine);
        Fixtures::makeLink(mine, recorded);
    } else {
        Fixtures::makeLink(m_home + QStringLiteral("/.vesk"), m_home + QStringLiteral("/vesk"));
        // Resolved from Cursor's folder, the relative path goes through the vesk link into .vesk
        // and ends at the copy.
        Fixtures::makeLink(QStringLiteral("../../vesk/skills/alpha"), recorded);
    }
    const QString stored = storedLink(recorded);
    // The row is at Claude's place, so Cursor's state alone decides.
    LocalSkill row = copyRow(m_skill.contentHash);

    LinkedInstallRefresh refreshed = store().refreshLinkedInstalls({binding}, {row}, {m_skill}, {});
    QVERIFY(!refreshed.changed);
    QCOMPARE(refreshed.bindings[0].linkedPaths, binding.linkedPaths);
    // Refresh never replaces what stands at the place.
    QCOMPARE(storedLink(recorded), stored);
    if (kind == u"folder")
        QVERIFY(realFolderSurvived(recorded));
    if (!blocked) {
        QCOMPARE(refreshed.bindings[0].conflictSummary, std::nullopt);
        return;
    }
    const QString conflict =
        QStringLiteral("A file or folder that is not a link to the installed copy stands at ") +
        recorded +
        QStringLiteral(", so Vesk left it alone. Move it away to link the copy there "
                       "again.");
    QCOMPARE(refreshed.bindings[0].conflictSummary, conflict);

    // Sync off clears the sync conflicts, not this one.
    RepositoryInstallBinding unsynced = binding;
    unsynced.syncEnabled = false;
    refreshed = store().refreshLinkedInstalls({unsynced}, {row}, {m_skill}, {});
    QCOMPARE(refreshed.bindings[0].conflictSummary, conflict);

    // Once it is gone the link comes back and the conflict goes.
    removeItemIfPresent(recorded);
    // The bindings carrying the conflict go in, so clearing it shows in the result.
    refreshed = store().refreshLinkedInstalls(refreshed.bindings, {row}, {m_skill}, {});
    QVERIFY(refreshed.changed);
    QCOMPARE(storedLink(recorded), binding.localPath);
    QCOMPARE(refreshed.bindings[0].conflictSummary, std::nullopt);
    if (kind == u"other")
        QVERIFY(realFolderSurvived(mine));
}

void TestRepositoryInstallStore::refreshOfAMissingCopyTouchesNothing() {
    RepositoryInstallBinding binding = store().installRepositorySkill(m_skill, standardRoots());
    // Codex's link is removed, but no repair follows while the copy has no row.
    QVERIFY(QFile::remove(m_codex + QStringLiteral("/alpha")));
    // The only scanned row is elsewhere, so the copy is treated as missing.
    LocalSkill elsewhere;
    elsewhere.containerPath = m_home + QStringLiteral("/other");
    elsewhere.contentHash = m_skill.contentHash;

    const LinkedInstallRefresh refreshed =
        store().refreshLinkedInstalls({binding}, {elsewhere}, {m_skill}, {});

    // Only the conflict changes; the binding otherwise stays as it was, and nothing is relinked.
    binding.conflictSummary =
        QStringLiteral("The installed editable copy is missing from its primary local directory.");
    QCOMPARE(refreshed.bindings, QList<RepositoryInstallBinding>{binding});
    QVERIFY(!refreshed.changed);
    QVERIFY(!anythingAt(m_codex + QStringLiteral("/alpha")));
}

void TestRepositoryInstallStore::refreshWithoutSyncOrSource_data() {
    QTest::addColumn<bool>("syncEnabled");
    QTest::addColumn<bool>("indexed");
    QTest::addColumn<QString>("conflict");
    // With sync off, the earlier conflict is cleared whatever the source does.
    QTest::newRow("sync off, source changed") << false << true << QString();
    QTest::newRow("sync off, source gone") << false << false << QString();
    // With sync on and the source no longer indexed, the refresh records why it cannot run.
    QTest::newRow("sync on, source gone")
        << true << false
        << "The GitHub source is no longer indexed, so the linked install cannot refresh.";
}

void TestRepositoryInstallStore::refreshWithoutSyncOrSource() {
    QFETCH(bool, syncEnabled);
    QFETCH(bool, indexed);
    QFETCH(QString, conflict);
    RepositoryInstallBinding binding = store().installRepositorySkill(m_skill, standardRoots());
    binding.syncEnabled = syncEnabled;
    binding.conflictSummary = QStringLiteral("An earlier conflict.");
    // Read before the upstream change, to show the copy is never rewritten here.
    const QByteArray copied = Fixtures::readFile(binding.localPath + QStringLiteral("/SKILL.md"));
    Fixtures::writeFile(m_skill.documentPath, "changed upstream");
    GitRepositorySkill advanced = m_skill;
    advanced.contentHash = QStringLiteral("2a2a").repeated(16);

    const LinkedInstallRefresh refreshed = store().refreshLinkedInstalls(
        {binding}, {copyRow(m_skill.contentHash)},
        indexed ? QList<GitRepositorySkill>{advanced} : QList<GitRepositorySkill>{}, {});

    RepositoryInstallBinding expected = binding;
    expected.conflictSummary = conflict.isEmpty() ? std::nullopt : std::optional<QString>(conflict);
    QCOMPARE(refreshed.bindings, QList<RepositoryInstallBinding>{expected});
    QCOMPARE(Fixtures::readFile(binding.localPath + QStringLiteral("/SKILL.md")), copied);
    QVERIFY(refreshed.activityMessages.isEmpty());
}

void TestRepositoryInstallStore::refreshComparesCopySourceAndBaseline_data() {
    // Hashes are named by letter; an empty baseline is none.
    QTest::addColumn<QString>("copy");
    QTest::addColumn<QString>("source");
    QTest::addColumn<QString>("baseline");
    QTest::addColumn<QString>("conflict");
    QTest::addColumn<QString>("newBaseline");
    QTest::addColumn<bool>("stamped");
    QTest::addColumn<bool>("copied");
    QTest::addColumn<bool>("adopted"); // the source's commit becomes the binding's

    const QString before = QStringLiteral("An earlier conflict.");
    const QString both = QStringLiteral(
        "The editable installed copy changed locally while the GitHub source also advanced. "
        "Reinstall from GitHub to reset the local copy, or keep the local edits and stop "
        "syncing.");
    // Copy and source agree: baseline and commit follow the source, the sync time is stamped,
    // nothing is copied, the conflict is cleared.
    QTest::newRow("copy equals source") << "a"
                                        << "a"
                                        << "c" << QString() << "a" << true << false << true;
    // Without a baseline, the source becomes the baseline with its commit, while the earlier
    // conflict stays and nothing is copied.
    QTest::newRow("no baseline yet") << "a"
                                     << "b"
                                     << "" << before << "b" << false << false << true;
    // The copy differs while the source equals the baseline: local edits are kept and nothing is
    // stamped.
    QTest::newRow("only the copy changed") << "a"
                                           << "b"
                                           << "b" << QString() << "b" << false << false << false;
    // The copy equals the baseline and the source moved on, so the source is copied in, stamped
    // and adopted.
    QTest::newRow("only the source advanced") << "a"
                                              << "b"
                                              << "a" << QString() << "b" << true << true << true;
    // All three differ: nothing is copied, the baseline stays c and the both-changed conflict is
    // recorded.
    QTest::newRow("both changed") << "a"
                                  << "b"
                                  << "c" << both << "c" << false << false << false;
}

void TestRepositoryInstallStore::refreshComparesCopySourceAndBaseline() {
    QFETCH(QString, copy);
    QFETCH(QString, source);
    QFETCH(QString, baseline);
    QFETCH(QString, conflict);
    QFETCH(QString, newBaseline);
    QFETCH(bool, stamped);
    QFETCH(bool, copied);
    QFETCH(bool, adopted);
    // Each letter becomes a 64-character hash, so rows compare only equal or different hashes.
    const auto hash = [](const QString& letter) { return letter.repeated(64); };

    RepositoryInstallBinding binding = store().installRepositorySkill(m_skill, standardRoots());
    const QDateTime installedAt = clock->now();
    // Recorded before folder hashes: SKILL.md hashes decide.
    binding.lastAppliedSourceFolderHash.reset();
    binding.lastAppliedSourceHash =
        baseline.isEmpty() ? std::nullopt : std::optional<QString>(hash(baseline));
    binding.lastAppliedSourceCommit = QStringLiteral("old commit");
    binding.conflictSummary = QStringLiteral("An earlier conflict.");
    const QByteArray installedText =
        Fixtures::readFile(binding.localPath + QStringLiteral("/SKILL.md"));
    Fixtures::writeFile(m_skill.documentPath, "new upstream text");
    Fixtures::writeFile(m_skill.containerPath + QStringLiteral("/added.md"), "added upstream");
    GitRepositorySkill repositorySkill = m_skill;
    repositorySkill.name = QStringLiteral("Alpha Skill");
    repositorySkill.contentHash = hash(source);
    repositorySkill.appliedCommit = QStringLiteral("new commit");
    // The hour passes so that a stamped lastSyncAt differs from the install time.
    clock->advance(3600);

    const LinkedInstallRefresh refreshed =
        store().refreshLinkedInstalls({binding}, {copyRow(hash(copy))}, {repositorySkill}, {});

    const RepositoryInstallBinding& result = refreshed.bindings.at(0);
    QCOMPARE(result.lastAppliedSourceHash, hash(newBaseline));
    QCOMPARE(result.lastAppliedSourceCommit.value_or(QString()),
             adopted ? QStringLiteral("new commit") : QStringLiteral("old commit"));
    QCOMPARE(result.conflictSummary,
             conflict.isEmpty() ? std::nullopt : std::optional<QString>(conflict));
    QCOMPARE(result.lastSyncAt, stamped ? clock->now() : installedAt);
    QCOMPARE(refreshed.changed, copied);
    // The activity message uses the source's new name.
    QCOMPARE(refreshed.activityMessages,
             copied ? QStringList{"Updated linked install for Alpha Skill"} : QStringList());
    // The copy itself is replaced, never the tool link the scanned row stands at.
    QCOMPARE(Fixtures::readFile(binding.localPath + QStringLiteral("/SKILL.md")),
             copied ? QByteArray("new upstream text") : installedText);
    QCOMPARE(anythingAt(binding.localPath + QStringLiteral("/added.md")), copied);
    QCOMPARE(storedLink(m_claude + QStringLiteral("/alpha")), binding.localPath);
    // A rewritten copy gains its folder hash.
    QCOMPARE(result.lastAppliedSourceFolderHash,
             copied ? std::optional(directoryTreeHash(binding.localPath, CopiedLinks::all))
                    : std::nullopt);
}

void TestRepositoryInstallStore::refreshComparesWholeFolders_data() {
    // What changed upstream and in the copy ("script" is scripts/run.sh, "document" SKILL.md),
    // whether the binding has a folder hash and whether an editor holds unsaved edits of the
    // copy; then whether the copy is rewritten and whether both count as changed.
    QTest::addColumn<QString>("upstream");
    QTest::addColumn<QString>("local");
    QTest::addColumn<bool>("folderHash");
    QTest::addColumn<bool>("unsaved");
    QTest::addColumn<bool>("copied");
    QTest::addColumn<bool>("conflict");

    // With a folder hash, a change in a supporting file alone makes the copy update.
    QTest::newRow("only a supporting file advanced") << "script"
                                                     << "" << true << false << true << false;
    // Changing the same kind of file here and upstream is a conflict.
    QTest::newRow("a supporting file edited here and upstream")
        << "script"
        << "script" << true << false << false << true;
    QTest::newRow("a supporting file edited here only")
        << ""
        << "script" << true << false << false << false;
    // A changed executable bit counts as a local change.
    QTest::newRow("an executable bit changed here, a file upstream")
        << "script"
        << "mode" << true << false << false << true;
    // Unsaved edits count as local changes while the source advances.
    QTest::newRow("unsaved edits while the source advanced") << "script"
                                                             << "" << true << true << false << true;
    QTest::newRow("unsaved edits, source as applied") << ""
                                                      << "" << true << true << false << false;
    // Without a folder hash, only the SKILL.md hash decides, so a supporting file alone goes
    // unnoticed.
    QTest::newRow("no folder hash, only a supporting file advanced")
        << "script"
        << "" << false << false << false << false;
    QTest::newRow("no folder hash, the document advanced") << "document"
                                                           << "" << false << false << true << false;
    QTest::newRow("no folder hash, unsaved edits while the document advanced")
        << "document"
        << "" << false << true << false << true;
}

void TestRepositoryInstallStore::refreshComparesWholeFolders() {
    QFETCH(QString, upstream);
    QFETCH(QString, local);
    QFETCH(bool, folderHash);
    QFETCH(bool, unsaved);
    QFETCH(bool, copied);
    QFETCH(bool, conflict);

    RepositoryInstallBinding binding = store().installRepositorySkill(m_skill, standardRoots());
    const QString copy = binding.localPath;
    if (!folderHash)
        binding.lastAppliedSourceFolderHash.reset();
    const RepositoryInstallBinding before = binding;
    GitRepositorySkill repositorySkill = m_skill;
    if (upstream == u"script") {
        Fixtures::writeFile(m_skill.containerPath + QStringLiteral("/scripts/run.sh"),
                            "echo new\n");
    } else if (upstream == u"document") {
        Fixtures::writeFile(m_skill.documentPath, "new upstream text");
        repositorySkill.contentHash = QStringLiteral("2b2b").repeated(16);
    }
    if (local == u"script")
        Fixtures::writeFile(copy + QStringLiteral("/scripts/run.sh"), "echo mine\n");
    else if (local == u"mode")
        QVERIFY(QFile::setPermissions(copy + QStringLiteral("/scripts/run.sh"),
                                      QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner));
    const QMap<QString, QByteArray> copyBefore = treeContents(copy);
    // The set holds the copy's resolved path, as an editor with unsaved edits would report it.
    const QSet<QString> edited = unsaved ? QSet<QString>{resolvedPath(copy)} : QSet<QString>{};
    clock->advance(60);

    // The copy's SKILL.md is as installed in every row.
    const LinkedInstallRefresh refreshed = store().refreshLinkedInstalls(
        {binding}, {copyRow(m_skill.contentHash)}, {repositorySkill}, edited);

    const RepositoryInstallBinding& result = refreshed.bindings.at(0);
    QCOMPARE(refreshed.changed, copied);
    QCOMPARE(refreshed.activityMessages,
             copied ? QStringList{"Updated linked install for Alpha"} : QStringList());
    QCOMPARE(result.conflictSummary,
             conflict ? std::optional(RepositoryInstallStore::bothChangedSummary()) : std::nullopt);
    if (copied) {
        QCOMPARE(Fixtures::readFile(copy + QStringLiteral("/scripts/run.sh")),
                 Fixtures::readFile(m_skill.containerPath + QStringLiteral("/scripts/run.sh")));
        QCOMPARE(Fixtures::readFile(copy + QStringLiteral("/SKILL.md")),
                 Fixtures::readFile(m_skill.documentPath));
        const QString sourceHash =
            directoryTreeHash(m_skill.containerPath, CopiedLinks::insideSource);
        // A rewritten copy, links and all, hashes the same as the source with its inner links
        // only.
        QCOMPARE(directoryTreeHash(copy, CopiedLinks::all), sourceHash);
        QCOMPARE(result.lastAppliedSourceFolderHash, sourceHash);
        QCOMPARE(result.lastAppliedSourceHash, repositorySkill.contentHash);
        QCOMPARE(result.lastSyncAt, clock->now());
    } else {
        QCOMPARE(treeContents(copy), copyBefore);
        QCOMPARE(result.lastAppliedSourceFolderHash, before.lastAppliedSourceFolderHash);
        QCOMPARE(result.lastAppliedSourceHash, before.lastAppliedSourceHash);
        // lastSyncAt is checked as unchanged only in the conflict rows.
        if (conflict)
            QCOMPARE(result.lastSyncAt, before.lastSyncAt);
    }
}

void TestRepositoryInstallStore::updateKeepsWhatTheUserAdded_data() {
    // What the user adds to the copy, whether the binding has a folder hash, and what changes
    // upstream: "script" (scripts/run.sh), "document" (SKILL.md) or "no scripts" (that folder
    // removed). Then whether the update keeps the added entry, drops it (Vesk's own marker) or
    // gives way to a conflict, the copy untouched.
    QTest::addColumn<QString>("entry");
    QTest::addColumn<QString>("kind");
    QTest::addColumn<bool>("folderHash");
    QTest::addColumn<QString>("upstream");
    QTest::addColumn<QString>("outcome");

    // Hidden entries the user adds, whether files, folders or links, are kept through an update.
    QTest::newRow("a hidden file beside a script") << "scripts/.env"
                                                   << "file" << true << "script"
                                                   << "kept";
    QTest::newRow("a hidden file at the top") << ".env"
                                              << "file" << true << "script"
                                              << "kept";
    QTest::newRow("a hidden folder") << ".cache"
                                     << "folder" << true << "script"
                                     << "kept";
    QTest::newRow("a hidden link") << ".run"
                                   << "link" << true << "script"
                                   << "kept";
    // Without a folder hash, a hidden addition is still kept.
    QTest::newRow("a hidden file, no folder hash") << "scripts/.env"
                                                   << "file" << false << "document"
                                                   << "kept";
    // A hidden file inside a folder removed upstream turns the update into a conflict.
    QTest::newRow("a hidden file in a folder dropped upstream") << "scripts/.env"
                                                                << "file" << true << "no scripts"
                                                                << "conflict";
    // A visible added file is a local change, so the update gives way to a conflict.
    QTest::newRow("a plain file") << "notes.txt"
                                  << "file" << true << "script"
                                  << "conflict";
    QTest::newRow("a plain file, no folder hash") << "scripts/notes.txt"
                                                  << "file" << false << "document"
                                                  << "conflict";
    // The install marker is not kept by the update, so it is dropped.
    QTest::newRow("Vesk's install marker") << ".vesk-install.json"
                                           << "file" << true << "script"
                                           << "dropped";
}

void TestRepositoryInstallStore::updateKeepsWhatTheUserAdded() {
    QFETCH(QString, entry);
    QFETCH(QString, kind);
    QFETCH(bool, folderHash);
    QFETCH(QString, upstream);
    QFETCH(QString, outcome);

    RepositoryInstallBinding binding = store().installRepositorySkill(m_skill, standardRoots());
    const QString copy = binding.localPath;
    if (!folderHash)
        binding.lastAppliedSourceFolderHash.reset();
    const QString added = copy + u'/' + entry;
    if (kind == u"link")
        Fixtures::makeLink(QStringLiteral("scripts/run.sh"), added);
    else if (kind == u"folder")
        Fixtures::writeFile(added + QStringLiteral("/data/notes.txt"), "the user's own");
    else
        Fixtures::writeFile(added, "the user's own");
    // The entry with everything in it, as treeContents names them.
    const auto addedContents = [&] {
        QMap<QString, QByteArray> contents;
        const QMap<QString, QByteArray> tree = treeContents(copy);
        for (auto item = tree.cbegin(); item != tree.cend(); ++item) {
            if (item.key() == entry || item.key().startsWith(entry + u'/'))
                contents.insert(item.key(), item.value());
        }
        return contents;
    };
    const QMap<QString, QByteArray> addedBefore = addedContents();
    GitRepositorySkill repositorySkill = m_skill;
    if (upstream == u"script") {
        Fixtures::writeFile(m_skill.containerPath + QStringLiteral("/scripts/run.sh"),
                            "echo new\n");
    } else if (upstream == u"document") {
        Fixtures::writeFile(m_skill.documentPath, "new upstream text");
        repositorySkill.contentHash = QStringLiteral("2b2b").repeated(16);
    } else {
        QVERIFY(QDir(m_skill.containerPath + QStringLiteral("/scripts")).removeRecursively());
    }
    // Taken after the upstream change, which does not touch the copy.
    const QMap<QString, QByteArray> copyBefore = treeContents(copy);

    const LinkedInstallRefresh refreshed = store().refreshLinkedInstalls(
        {binding}, {copyRow(m_skill.contentHash)}, {repositorySkill}, {});

    const RepositoryInstallBinding& result = refreshed.bindings.at(0);
    if (outcome == u"conflict") {
        QCOMPARE(result.conflictSummary, RepositoryInstallStore::bothChangedSummary());
        QVERIFY(!refreshed.changed);
        QCOMPARE(treeContents(copy), copyBefore);
    } else {
        QCOMPARE(result.conflictSummary, std::nullopt);
        QCOMPARE(refreshed.activityMessages, QStringList{"Updated linked install for Alpha"});
        QCOMPARE(Fixtures::readFile(copy + QStringLiteral("/scripts/run.sh")),
                 Fixtures::readFile(m_skill.containerPath + QStringLiteral("/scripts/run.sh")));
        QCOMPARE(Fixtures::readFile(copy + QStringLiteral("/SKILL.md")),
                 Fixtures::readFile(m_skill.documentPath));
        // What the user added is no change of the copy.
        const QString sourceHash =
            directoryTreeHash(m_skill.containerPath, CopiedLinks::insideSource);
        QCOMPARE(result.lastAppliedSourceFolderHash, sourceHash);
        // The rewritten copy, with the kept entry, still hashes the same as the source.
        QCOMPARE(directoryTreeHash(copy, CopiedLinks::all), sourceHash);
        const QMap<QString, QByteArray> expected =
            outcome == u"kept" ? addedBefore : QMap<QString, QByteArray>();
        QCOMPARE(addedContents(), expected);
    }
    // Nothing is left beside the copy.
    QCOMPARE(entriesOf(m_library), QStringList{"alpha"});
}

void TestRepositoryInstallStore::updateNeverReplacesAFolderOutsideTheLibrary_data() {
    // How the binding reaches the folder its update would replace.
    QTest::addColumn<QString>("reach");
    // The copy's place is a link out of the library.
    QTest::newRow("the copy is a link to a folder outside the library") << "link";
    // The binding records a folder outside the library.
    QTest::newRow("the recorded copy lies outside the library") << "outside";
    // The recorded path uses dot-dot to leave the library.
    QTest::newRow("the recorded copy climbs out with dot-dot") << "dot-dot";
    // Even a link to another copy inside the library is not updated.
    QTest::newRow("the copy is a link to another copy in the library") << "link inside";
}

void TestRepositoryInstallStore::updateNeverReplacesAFolderOutsideTheLibrary() {
    QFETCH(QString, reach);
    RepositoryInstallBinding binding = store().installRepositorySkill(m_skill, standardRoots());
    const QString copy = binding.localPath;
    // The user's own folder, holding just what the install holds (so its hash says "unchanged")
    // and a repository of its own.
    const QString target = reach == u"link inside" ? copyOf(QStringLiteral("other"))
                                                   : m_home + QStringLiteral("/project/alpha");
    // The target starts as an exact copy of the installed copy, plus a hidden .git folder.
    copyDirectoryTree(copy, target);
    Fixtures::writeFile(target + QStringLiteral("/.git/HEAD"), "ref: refs/heads/main\n");
    if (reach.startsWith(u"link")) {
        QVERIFY(QDir(copy).removeRecursively());
        // Replacing the copy with a link makes the update reach the target through it.
        Fixtures::makeLink(target, copy);
    } else if (reach == u"outside") {
        binding.localPath = target;
    } else {
        binding.localPath = m_library + QStringLiteral("/../../project/alpha");
    }
    const QMap<QString, QByteArray> before = treeContents(target);
    Fixtures::writeFile(m_skill.containerPath + QStringLiteral("/scripts/run.sh"), "echo new\n");

    const LinkedInstallRefresh refreshed = store().refreshLinkedInstalls(
        {binding}, {copyRow(m_skill.contentHash, binding.localPath)}, {m_skill}, {});

    // The target keeps every byte, and the conflict names the recorded path.
    QCOMPARE(treeContents(target), before);
    QCOMPARE(refreshed.bindings.at(0).conflictSummary,
             QStringLiteral("The installed copy at ") + binding.localPath +
                 QStringLiteral(" is not a folder inside the managed skill library, so Vesk "
                                "does not update it from GitHub."));
    QVERIFY(refreshed.activityMessages.isEmpty());
}

// One copy whose tree cannot be read (a path too long to name, which fails for any user)
// keeps its binding out of date with the failure in its summary; the other still updates and
// gets its links back.
void TestRepositoryInstallStore::oneFailingCopyKeepsNoOtherFromItsRefresh() {
    const QList<SkillRoot> roots = standardRoots();
    const RepositoryInstallBinding alpha = store().installRepositorySkill(m_skill, roots);
    // Beta is a second skill from its own checkout, installed into the same roots.
    GitRepositorySkill beta = m_skill;
    beta.containerPath = env->path(QStringLiteral("checkouts/tools/skills/beta"));
    Fixtures::makeSkill(beta.containerPath, QStringLiteral("Beta"), QStringLiteral("Second"),
                        {{QStringLiteral("scripts/run.sh"), "echo beta\n"}});
    beta.id = QStringLiteral("github:6F1D3C52-3A0B-4C1E-9A55-2C1E0F8B7D10:") + beta.containerPath;
    beta.name = QStringLiteral("Beta");
    beta.slug = QStringLiteral("beta");
    beta.documentPath = beta.containerPath + QStringLiteral("/SKILL.md");
    const RepositoryInstallBinding betaBinding = store().installRepositorySkill(beta, roots);

    // Written where it fits the path limit, then pushed past it by renaming a folder above it.
    QString deep = alpha.localPath + QStringLiteral("/d");
    const qsizetype fileLength = 4090;
    // While more than 191 characters remain, a 191-character segment (slash plus 190 x) is added.
    while (fileLength - deep.size() - 6 > 191)
        deep += u'/' + QString(190, u'x');
    // The y segment brings deep to 4084 characters, so with /f.txt the file's path is exactly
    // 4090, and no name is longer than 190.
    deep += u'/' + QString(fileLength - deep.size() - 7, u'y');
    Fixtures::writeFile(deep + QStringLiteral("/f.txt"), "deep");
    // Renaming d to 41 d's adds 40 characters, which puts the file's path at 4130 characters.
    QVERIFY(QDir(alpha.localPath).rename(QStringLiteral("d"), QString(41, u'd')));
    // Put back afterwards, so the test's folder can be removed.
    const auto restore =
        qScopeGuard([&] { QDir(alpha.localPath).rename(QString(41, u'd'), QStringLiteral("d")); });
    const QMap<QString, QByteArray> alphaBefore = treeContents(alpha.localPath);
    Fixtures::writeFile(m_skill.containerPath + QStringLiteral("/scripts/run.sh"), "echo new\n");
    Fixtures::writeFile(beta.containerPath + QStringLiteral("/scripts/run.sh"), "echo new beta\n");
    // Beta's Claude link is removed, so its repair shows in the result.
    QVERIFY(QFile::remove(m_claude + QStringLiteral("/beta")));

    const LinkedInstallRefresh refreshed =
        store().refreshLinkedInstalls({alpha, betaBinding},
                                      {copyRow(m_skill.contentHash, alpha.localPath),
                                       copyRow(beta.contentHash, betaBinding.localPath)},
                                      {m_skill, beta}, {});

    QCOMPARE(refreshed.bindings.size(), 2);
    // The walk fails at the first folder on the way whose path is past the limit.
    const QString moved = QString(deep).replace(alpha.localPath.size() + 1, 1, QString(41, u'd'));
    qsizetype end = moved.indexOf(u'/', alpha.localPath.size() + 1);
    // Finds the first folder along the path whose encoded name reaches 4096 bytes.
    while (end >= 0 && QFile::encodeName(moved.left(end)).size() < 4096)
        end = moved.indexOf(u'/', end + 1);
    QCOMPARE(refreshed.bindings[0].conflictSummary,
             QStringLiteral("The linked install could not refresh: ") + moved.left(end) +
                 QStringLiteral(": File name too long"));
    // Alpha keeps its old folder hash and its tree.
    QCOMPARE(refreshed.bindings[0].lastAppliedSourceFolderHash, alpha.lastAppliedSourceFolderHash);
    QCOMPARE(treeContents(alpha.localPath), alphaBefore);

    // Beta's update and relink still count as a change.
    QVERIFY(refreshed.changed);
    QCOMPARE(refreshed.activityMessages, QStringList{"Updated linked install for Beta"});
    QCOMPARE(refreshed.bindings[1].conflictSummary, std::nullopt);
    QCOMPARE(Fixtures::readFile(betaBinding.localPath + QStringLiteral("/scripts/run.sh")),
             QByteArray("echo new beta\n"));
    QCOMPARE(storedLink(m_claude + QStringLiteral("/beta")), betaBinding.localPath);
}

QTEST_GUILESS_MAIN(TestRepositoryInstallStore)
#include "tst_repositoryinstallstore.moc"
