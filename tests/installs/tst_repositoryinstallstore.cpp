#include "installs/RepositoryInstallStore.h"
#include "library/FileHelpers.h"
#include "support/Fixtures.h"
#include "support/RecordFixtures.h"
#include "support/TestEnvironment.h"

#include <QDir>
#include <QFile>
#include <QTest>

#include <filesystem>
#include <memory>

namespace {

using Fixtures::makeRoot;
using Fixtures::storedLink;

bool anythingAt(const QString& path) {
    return isSymbolicLink(path) || itemExists(path);
}

void makeRealFolder(const QString& folder) {
    Fixtures::writeFile(folder + QStringLiteral("/mine.txt"), "my own work");
}

bool realFolderSurvived(const QString& folder) {
    return !isSymbolicLink(folder) &&
           Fixtures::readFile(folder + QStringLiteral("/mine.txt")) == "my own work";
}

template <typename Operation> QString failureText(Operation operation) {
    try {
        operation();
    } catch (const VeskError& error) {
        return error.message();
    }
    return QStringLiteral("(no failure)");
}

QString copyOutsideLibraryText(const QString& path) {
    return QStringLiteral("The installed copy at ") + path +
           QStringLiteral(" is not inside the managed skill library, so nothing was removed.");
}

QString destinationExistsText(const QString& path) {
    return QStringLiteral("A different skill already exists at ") + path +
           QStringLiteral(". Choose another directory or remove the existing folder first.");
}

} // namespace

class TestRepositoryInstallStore : public QObject {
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
    void installStopsAtForeignFolderAndKeepsEarlierLinks();
    void reinstallReplacesCopyAndKeepsSyncSetting();
    void reinstallUnderNewSlugRemovesOldCopyAndLinks();
    void reinstallRemovesLinkInDisabledRoot();
    void linkInstallsReplacesOwnLinks();
    void linkInstallsRefusesForeignItem_data();
    void linkInstallsRefusesForeignItem();
    void linkInstallsFailureLeavesNoLinkBehind();
    void removeLinkedInstallsOnlyRemovesLinksToTheCopy();
    void relinkInstallsMovesLinks();
    void relinkInstallsRestoresOldLinksOnFailure();
    void uninstallRemovesLinksThenCopy();
    void uninstallAcceptsCopyInLegacyLibrary();
    void uninstallRemovesOnlyLinksToItsCopy();
    void uninstallRefusesCopyOutsideLibrary_data();
    void uninstallRefusesCopyOutsideLibrary();
    void reinstallRefusesOldCopyOutsideLibrary_data();
    void reinstallRefusesOldCopyOutsideLibrary();
    void realFolderAtRecordedLinkSurvivesEveryOperation();

private:
    RepositoryInstallStore store() const { return RepositoryInstallStore(m_home, m_clock); }
    QList<SkillRoot> standardRoots() const;
    // Skills outside the library, beside it and in it, and a library entry linking outside.
    void makeFoldersAroundTheLibrary() const;
    QString copyOf(const QString& slug) const { return m_library + u'/' + slug; }

    std::unique_ptr<TestEnvironment> m_env;
    std::shared_ptr<FixedClock> m_clock;
    QString m_home;
    QString m_library;
    QString m_codex;
    QString m_claude;
    QString m_cursor;
    QString m_generic;
    GitRepositorySkill m_skill;
};

void TestRepositoryInstallStore::init() {
    m_env = std::make_unique<TestEnvironment>();
    m_clock = std::make_shared<FixedClock>(QDateTime(QDate(2024, 5, 1), QTime(12, 0), Qt::UTC));
    m_home = m_env->home();
    m_library = m_home + QStringLiteral("/.vesk/skills");
    m_codex = m_home + QStringLiteral("/.codex/skills");
    m_claude = m_home + QStringLiteral("/.claude/skills");
    m_cursor = m_home + QStringLiteral("/.cursor/skills");
    m_generic = m_home + QStringLiteral("/shared/skills");

    const QString checkout = m_env->path(QStringLiteral("checkouts/tools/skills/alpha"));
    Fixtures::makeSkill(checkout, QStringLiteral("Alpha"), QStringLiteral("First skill"),
                        {{QStringLiteral("scripts/run.sh"), "echo run\n"},
                         {QStringLiteral(".hidden"), "not copied\n"}});
    m_skill = {};
    m_skill.id = QStringLiteral("github:6F1D3C52-3A0B-4C1E-9A55-2C1E0F8B7D10:") + checkout;
    m_skill.name = QStringLiteral("Alpha");
    m_skill.slug = QStringLiteral("alpha");
    m_skill.containerPath = checkout;
    m_skill.documentPath = checkout + QStringLiteral("/SKILL.md");
    m_skill.contentHash = QStringLiteral("1f0e").repeated(16);
    m_skill.appliedCommit = QStringLiteral("0123456789abcdef0123456789abcdef01234567");
}

void TestRepositoryInstallStore::cleanup() {
    m_env.reset();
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
    QVERIFY(!anythingAt(copy + QStringLiteral("/.hidden")));
    for (const QString& root : {m_codex, m_claude, m_cursor, m_generic}) {
        QCOMPARE(storedLink(root + QStringLiteral("/alpha")), copy);
        QVERIFY(QFileInfo(root + QStringLiteral("/alpha/SKILL.md")).isFile());
    }

    RepositoryInstallBinding expected;
    expected.repositorySkillID = m_skill.id;
    expected.localPath = copy;
    expected.linkedPaths = {m_claude + QStringLiteral("/alpha"), m_codex + QStringLiteral("/alpha"),
                            m_cursor + QStringLiteral("/alpha"),
                            m_generic + QStringLiteral("/alpha")};
    expected.syncEnabled = true;
    expected.lastAppliedSourceHash = m_skill.contentHash;
    expected.lastAppliedSourceCommit = m_skill.appliedCommit;
    expected.lastSyncAt = m_clock->now();
    QCOMPARE(binding, expected);
}

void TestRepositoryInstallStore::installRootOrder_data() {
    // Each root is "kind path", optionally followed by "disabled" or "read-only".
    QTest::addColumn<QStringList>("roots");
    QTest::addColumn<QStringList>("capable");
    QTest::addColumn<QStringList>("writable");

    QTest::newRow("by tool, then the rest")
        << QStringList{"generic /a", "codexSkills /b", "cursorSkills /c", "claudeSkills /d"}
        << QStringList{"/b", "/d", "/c", "/a"} << QStringList{"/b", "/d", "/c", "/a"};
    QTest::newRow("equal rank by path, ignoring case")
        << QStringList{"generic /x/Beta", "generic /x/alpha"} << QStringList{"/x/alpha", "/x/Beta"}
        << QStringList{"/x/alpha", "/x/Beta"};
    QTest::newRow("library and command folder left out")
        << QStringList{"veskManaged /m", "claudeCommands /k", "claudeSkills /d"}
        << QStringList{"/d"} << QStringList{"/d"};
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
        const QStringList parts = text.split(u' ');
        given.append(makeRoot(parts[1], *skillRootKindFromString(parts[0]),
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

void TestRepositoryInstallStore::installWithoutWritableRootsFails() {
    const QList<SkillRoot> roots{
        makeRoot(m_codex, SkillRootKind::codexSkills, {.enabled = false}),
        makeRoot(m_claude, SkillRootKind::claudeSkills, {.isWritable = false}),
        makeRoot(m_library, SkillRootKind::veskManaged),
        makeRoot(m_home + QStringLiteral("/.claude/commands"), SkillRootKind::claudeCommands)};

    QCOMPARE(failureText([&] { store().installRepositorySkill(m_skill, roots); }),
             QStringLiteral("No writable Codex, Claude, or Cursor install directories are "
                            "available for this GitHub skill yet."));
    QVERIFY(!anythingAt(m_home + QStringLiteral("/.vesk")));
}

void TestRepositoryInstallStore::installRefusesLibraryFolderOfAnotherInstall_data() {
    QTest::addColumn<bool>("withBinding");
    QTest::newRow("no binding") << false;
    QTest::newRow("another install's binding") << true;
}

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
        failureText([&] { store().installRepositorySkill(m_skill, standardRoots(), binding); }),
        destinationExistsText(copy));
    QVERIFY(realFolderSurvived(copy));
    QVERIFY(!anythingAt(copy + QStringLiteral("/SKILL.md")));
    QVERIFY(!anythingAt(m_codex + QStringLiteral("/alpha")));
}

void TestRepositoryInstallStore::installStopsAtForeignFolderAndKeepsEarlierLinks() {
    const QString foreign = m_cursor + QStringLiteral("/alpha");
    makeRealFolder(foreign);

    QCOMPARE(failureText([&] { store().installRepositorySkill(m_skill, standardRoots()); }),
             destinationExistsText(foreign));
    const QString copy = copyOf(QStringLiteral("alpha"));
    QVERIFY(QFileInfo(copy + QStringLiteral("/SKILL.md")).isFile());
    QCOMPARE(storedLink(m_codex + QStringLiteral("/alpha")), copy);
    QCOMPARE(storedLink(m_claude + QStringLiteral("/alpha")), copy);
    QVERIFY(realFolderSurvived(foreign));
    QVERIFY(!anythingAt(m_generic + QStringLiteral("/alpha")));
}

void TestRepositoryInstallStore::reinstallReplacesCopyAndKeepsSyncSetting() {
    RepositoryInstallBinding binding = store().installRepositorySkill(m_skill, standardRoots());
    const QString copy = copyOf(QStringLiteral("alpha"));
    Fixtures::writeFile(copy + QStringLiteral("/SKILL.md"), "local edit");
    Fixtures::writeFile(copy + QStringLiteral("/notes.txt"), "local file");
    binding.syncEnabled = false;
    binding.conflictSummary = QStringLiteral("Some conflict.");
    m_clock->advance(60);

    const RepositoryInstallBinding reinstalled =
        store().installRepositorySkill(m_skill, standardRoots(), binding);

    QCOMPARE(Fixtures::readFile(copy + QStringLiteral("/SKILL.md")),
             Fixtures::readFile(m_skill.documentPath));
    QVERIFY(!anythingAt(copy + QStringLiteral("/notes.txt")));
    QCOMPARE(reinstalled.syncEnabled, false);
    QCOMPARE(reinstalled.conflictSummary, std::nullopt);
    QCOMPARE(reinstalled.lastSyncAt, m_clock->now());
    QCOMPARE(reinstalled.linkedPaths, binding.linkedPaths);
    for (const QString& link : reinstalled.linkedPaths)
        QCOMPARE(storedLink(link), copy);
}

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

void TestRepositoryInstallStore::reinstallRemovesLinkInDisabledRoot() {
    QList<SkillRoot> roots = standardRoots();
    const RepositoryInstallBinding old = store().installRepositorySkill(m_skill, roots);
    roots[3].enabled = false; // the Cursor root

    const RepositoryInstallBinding reinstalled =
        store().installRepositorySkill(m_skill, roots, old);

    QVERIFY(!anythingAt(m_cursor + QStringLiteral("/alpha")));
    QVERIFY(!reinstalled.linkedPaths.contains(m_cursor + QStringLiteral("/alpha")));
    QCOMPARE(reinstalled.linkedPaths.size(), 3);
}

void TestRepositoryInstallStore::linkInstallsReplacesOwnLinks() {
    const QString copy = Fixtures::makeSkill(copyOf(QStringLiteral("alpha")), "Alpha");
    Fixtures::makeLink(copy, m_codex + QStringLiteral("/alpha"));
    QList<SkillRoot> roots = standardRoots();
    roots.append(makeRoot(m_home + QStringLiteral("/readonly"), SkillRootKind::generic,
                          {.isWritable = false}));

    // The copy is given with a redundant component; links and result use the clean path.
    const QStringList links = store().linkInstalls(m_library + QStringLiteral("/./alpha"), roots);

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
        Fixtures::makeLink(Fixtures::makeSkill(copyOf(QStringLiteral("other")), "Other"), foreign);
    }

    QCOMPARE(failureText([&] { store().linkInstalls(copy, standardRoots()); }),
             destinationExistsText(foreign));
    QVERIFY(anythingAt(foreign));
    for (const QString& root : {m_codex, m_cursor, m_generic})
        QVERIFY(!anythingAt(root + QStringLiteral("/alpha")));
}

void TestRepositoryInstallStore::linkInstallsFailureLeavesNoLinkBehind() {
    const QString copy = Fixtures::makeSkill(copyOf(QStringLiteral("alpha")), "Alpha");
    Fixtures::makeLink(copy, m_codex + QStringLiteral("/alpha"));
    // The third root in link order cannot hold a folder.
    Fixtures::writeFile(m_cursor, "not a folder");

    QCOMPARE(failureText([&] { store().linkInstalls(copy, standardRoots()); }),
             m_cursor + QStringLiteral(": Not a directory"));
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
    const QList<SkillRoot> roots{
        makeRoot(m_codex, SkillRootKind::codexSkills, {.enabled = false}),
        makeRoot(m_claude, SkillRootKind::claudeSkills),
        makeRoot(m_cursor, SkillRootKind::cursorSkills, {.isWritable = false}),
        makeRoot(m_generic, SkillRootKind::generic),
        makeRoot(commands, SkillRootKind::claudeCommands)};

    const QStringList removed = store().removeLinkedInstalls(copy, roots);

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
    Fixtures::makeLink(oldCopy, readOnly + QStringLiteral("/alpha"));
    const QString newCopy = copyOf(QStringLiteral("beta"));
    QVERIFY(QDir().rename(oldCopy, newCopy));

    store().relinkInstalls(oldCopy, newCopy, roots);

    for (const QString& root : {m_codex, m_claude, m_cursor, m_generic}) {
        QVERIFY(!anythingAt(root + QStringLiteral("/alpha")));
        QCOMPARE(storedLink(root + QStringLiteral("/beta")), newCopy);
    }
    QVERIFY(!anythingAt(readOnly + QStringLiteral("/alpha")));
    QVERIFY(!anythingAt(readOnly + QStringLiteral("/beta")));
}

void TestRepositoryInstallStore::relinkInstallsRestoresOldLinksOnFailure() {
    const QString oldCopy = Fixtures::makeSkill(copyOf(QStringLiteral("alpha")), "Alpha");
    store().linkInstalls(oldCopy, standardRoots());
    QVERIFY(QDir(m_cursor).removeRecursively());
    Fixtures::writeFile(m_cursor, "not a folder");
    const QString newCopy = copyOf(QStringLiteral("beta"));
    QVERIFY(QDir().rename(oldCopy, newCopy));

    QCOMPARE(failureText([&] { store().relinkInstalls(oldCopy, newCopy, standardRoots()); }),
             m_cursor + QStringLiteral(": Not a directory"));

    for (const QString& root : {m_codex, m_claude, m_generic}) {
        QCOMPARE(storedLink(root + QStringLiteral("/alpha")), oldCopy);
        QVERIFY(!anythingAt(root + QStringLiteral("/beta")));
    }
}

void TestRepositoryInstallStore::uninstallRemovesLinksThenCopy() {
    const RepositoryInstallBinding binding =
        store().installRepositorySkill(m_skill, standardRoots());

    store().uninstall(binding);

    for (const QString& link : binding.linkedPaths)
        QVERIFY(!anythingAt(link));
    QVERIFY(!anythingAt(binding.localPath));
    QVERIFY(QFileInfo(m_library).isDir());
    QVERIFY(QFileInfo(m_skill.documentPath).isFile());
}

void TestRepositoryInstallStore::uninstallAcceptsCopyInLegacyLibrary() {
    QVERIFY(QDir().mkpath(m_library));
    const QString copy =
        Fixtures::makeSkill(m_home + QStringLiteral("/.trellik/skills/alpha"), "Alpha");
    const QString link = m_codex + QStringLiteral("/alpha");
    Fixtures::makeLink(copy, link);
    RepositoryInstallBinding binding;
    binding.repositorySkillID = m_skill.id;
    binding.localPath = copy;
    binding.linkedPaths = {link};

    store().uninstall(binding);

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
    Fixtures::makeLink(copy, ownLink);
    Fixtures::makeLink(ownLink, chainedLink);
    Fixtures::makeLink(other, foreignLink);
    Fixtures::writeFile(file, "my notes");
    RepositoryInstallBinding binding;
    binding.repositorySkillID = m_skill.id;
    binding.localPath = copy;
    binding.linkedPaths = {ownLink, chainedLink, foreignLink, file};

    store().uninstall(binding);

    QVERIFY(!anythingAt(copy));
    QVERIFY(!anythingAt(ownLink));
    QVERIFY(!anythingAt(chainedLink));
    QCOMPARE(storedLink(foreignLink), other);
    QVERIFY(QFileInfo(other + QStringLiteral("/SKILL.md")).isFile());
    QCOMPARE(Fixtures::readFile(file), QByteArray("my notes"));
}

void TestRepositoryInstallStore::uninstallRefusesCopyOutsideLibrary_data() {
    QTest::addColumn<QString>("localPath");
    QTest::addColumn<QString>("survivor");

    QTest::newRow("folder elsewhere in the home folder") << "elsewhere/alpha"
                                                         << "elsewhere/alpha/SKILL.md";
    QTest::newRow("sibling whose name starts like the library")
        << ".vesk/skills-old/alpha"
        << ".vesk/skills-old/alpha/SKILL.md";
    QTest::newRow("the library itself") << ".vesk/skills"
                                        << ".vesk/skills/other/SKILL.md";
    QTest::newRow("climbing out with dot-dot") << ".vesk/skills/../../elsewhere/alpha"
                                               << "elsewhere/alpha/SKILL.md";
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

    QCOMPARE(failureText([&] { store().uninstall(binding); }), copyOutsideLibraryText(copy));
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

    QCOMPARE(
        failureText([&] { store().installRepositorySkill(m_skill, standardRoots(), binding); }),
        copyOutsideLibraryText(binding.localPath));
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
    QVERIFY(QFile::remove(recorded));
    makeRealFolder(recorded);

    QCOMPARE(failureText([&] { store().installRepositorySkill(m_skill, roots, binding); }),
             destinationExistsText(recorded));
    QVERIFY(realFolderSurvived(recorded));

    QCOMPARE(failureText([&] { store().linkInstalls(copy, roots); }),
             destinationExistsText(recorded));
    QVERIFY(realFolderSurvived(recorded));

    const QStringList removed = store().removeLinkedInstalls(copy, roots);
    QVERIFY(!removed.contains(recorded));
    for (const QString& root : {m_codex, m_cursor, m_generic})
        QVERIFY(!anythingAt(root + QStringLiteral("/alpha")));
    QVERIFY(realFolderSurvived(recorded));

    const QString moved = copyOf(QStringLiteral("beta"));
    QVERIFY(QDir().rename(copy, moved));
    store().relinkInstalls(copy, moved, roots);
    QVERIFY(realFolderSurvived(recorded));
    QVERIFY(QDir().rename(moved, copy));
    QCOMPARE(failureText([&] { store().relinkInstalls(moved, copy, roots); }),
             destinationExistsText(recorded));
    QVERIFY(realFolderSurvived(recorded));
    QCOMPARE(storedLink(m_codex + QStringLiteral("/beta")), moved);

    store().uninstall(binding);
    QVERIFY(realFolderSurvived(recorded));
    QVERIFY(!anythingAt(copy));
}

QTEST_GUILESS_MAIN(TestRepositoryInstallStore)
#include "tst_repositoryinstallstore.moc"
