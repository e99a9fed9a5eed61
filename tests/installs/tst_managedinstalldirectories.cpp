/*
 * Tests how install directories for each tool are chosen and prepared. One group checks which
 * registered roots serve a tool, which root is preferred, and which roots a catalog entry can
 * install into. Another checks how ensureManagedInstallDirectories reuses or registers the default
 * tool folders and undoes what it made when it fails. The last checks the install and installed
 * messages built from the roots. init gives every test a fresh TestEnvironment with its own home
 * folder and a RootDiscoveryService bound to that home, and cleanup tears both down.
 */
#include "installs/ManagedInstallDirectories.h"
#include "installs/RepositoryInstallPlan.h"

#include "library/FileHelpers.h"
#include "support/Fixtures.h"
#include "support/RecordFixtures.h"
#include "support/TestEnvironment.h"
#include "support/ThrownMessage.h"

#include <QDir>
#include <QFileInfo>
#include <QTest>

using Fixtures::makeRoot;
using Fixtures::thrownMessage;

namespace {

// Keeps the order of the roots, so comparisons check the order the functions return.
QStringList pathsOf(const QList<SkillRoot>& roots) {
    QStringList paths;
    for (const SkillRoot& root : roots)
        paths.append(root.path);
    return paths;
}

} // namespace

class TestManagedInstallDirectories : public QObject {
    Q_OBJECT

private slots:
    void init();
    void cleanup();

    void servesTool_data();
    void servesTool();
    void preferredDirectoryByRankThenPath();
    void installDestinationsByName();
    void ensureKeepsServedToolsAsTheyAre();
    void ensureRegistersDefaultFolders();
    void ensureTakesARootAlreadyAtTheDefaultFolder();
    void ensureUndoRemovesTheFoldersItMade();
    void ensureFailures_data();
    void ensureFailures();
    void installMessage_data();
    void installMessage();
    void installedMessageNamesLinkedRootsByKind();

private:
    // Builds paths under the test's home folder; codex, claude and cursor are the default tool
    // folders the expected results name.
    QString home(const QString& relative) const { return m_env->home() + u'/' + relative; }
    QString codex() const { return home(QStringLiteral(".codex/skills")); }
    QString claude() const { return home(QStringLiteral(".claude/skills")); }
    QString cursor() const { return home(QStringLiteral(".cursor/skills")); }

    std::unique_ptr<TestEnvironment> m_env;
    // Created from m_env's home in init and reset before m_env in cleanup, so it never outlives
    // the environment whose home it uses.
    std::unique_ptr<RootDiscoveryService> m_discovery;
    QCollator m_collator = Fixtures::englishCollator();
    // Reset in init; its name appears in the messages and its slug pdf-tools ends every planned
    // link path.
    GitRepositorySkill m_skill;
};

// Runs before each test function, so folders and roots made by one test never reach the next.
void TestManagedInstallDirectories::init() {
    m_env = std::make_unique<TestEnvironment>();
    m_discovery = std::make_unique<RootDiscoveryService>(m_env->home(), m_collator);
    m_skill = {};
    m_skill.name = QStringLiteral("PDF Tools");
    m_skill.slug = QStringLiteral("pdf-tools");
}

// The discovery service goes first because it was built from the environment's home.
void TestManagedInstallDirectories::cleanup() {
    m_discovery.reset();
    m_env.reset();
}

// Each row gives a root, a tool kind and whether that root serves the tool.
void TestManagedInstallDirectories::servesTool_data() {
    QTest::addColumn<SkillRoot>("root");
    QTest::addColumn<int>("tool");
    QTest::addColumn<bool>("serves");

    // Tool kinds travel through the data table as ints and are cast back in the test.
    const auto codex = int(ToolKind::codex);
    const auto claude = int(ToolKind::claude);
    // "HOME" stands for the home folder of the test's discovery.
    QTest::newRow("user-added, disabled") << makeRoot("/work/codex", SkillRootKind::codexSkills,
                                                      {.enabled = false, .isAutoDetected = false})
                                          << codex << true;
    // Being disabled does not stop a user-added root from serving, but being read-only does.
    QTest::newRow("user-added, read-only")
        << makeRoot("/work/codex", SkillRootKind::codexSkills,
                    {.isWritable = false, .isAutoDetected = false})
        << codex << false;
    QTest::newRow("another tool's kind")
        << makeRoot("/work/codex", SkillRootKind::codexSkills, {.isAutoDetected = false}) << claude
        << false;
    QTest::newRow("auto-detected at the default folder")
        << makeRoot("HOME/.claude/skills", SkillRootKind::claudeSkills) << claude << true;
    // The path is compared after its dot components are resolved, so this spelling still matches
    // Claude's default folder.
    QTest::newRow("default folder spelled with dot components")
        << makeRoot("HOME/.claude/./x/../skills", SkillRootKind::claudeSkills) << claude << true;
    // An auto-detected root serves only when it sits at the tool's default folder, not at another
    // folder of the same kind.
    QTest::newRow("auto-detected elsewhere (a plug-in's skills)")
        << makeRoot("HOME/.codex/plugins/cache/m/p/1.0/skills", SkillRootKind::codexSkills) << codex
        << false;
    QTest::newRow("legacy command folder")
        << makeRoot("/work/commands", SkillRootKind::claudeCommands, {.isAutoDetected = false})
        << claude << false;
    QTest::newRow("managed library, for generic")
        << makeRoot("HOME/.vesk/skills", SkillRootKind::veskManaged, {.isAutoDetected = false})
        << int(ToolKind::generic) << false;
    // A generic root serves the generic tool only when the user added it.
    QTest::newRow("auto-detected generic")
        << makeRoot("/work/shared", SkillRootKind::generic) << int(ToolKind::generic) << false;
    QTest::newRow("user-added generic")
        << makeRoot("/work/shared", SkillRootKind::generic, {.isAutoDetected = false})
        << int(ToolKind::generic) << true;
}

void TestManagedInstallDirectories::servesTool() {
    QFETCH(SkillRoot, root);
    QFETCH(int, tool);
    QFETCH(bool, serves);
    // The rows write HOME instead of a real path; the test's home folder is put in here, before
    // the call.
    root.path.replace(QStringLiteral("HOME"), m_env->home());
    QCOMPARE(::servesTool(root, ToolKind(tool), *m_discovery), serves);
}

// A user-added root outranks the auto-detected default folder. Among user-added roots, the
// collator orders paths, so /A/skills comes before /b/skills.
void TestManagedInstallDirectories::preferredDirectoryByRankThenPath() {
    const SkillRoot detected = makeRoot(codex(), SkillRootKind::codexSkills);
    const SkillRoot lower =
        makeRoot("/b/skills", SkillRootKind::codexSkills, {.isAutoDetected = false});
    const SkillRoot upper =
        makeRoot("/A/skills", SkillRootKind::codexSkills, {.isAutoDetected = false});

    // With only the auto-detected default, that root is preferred.
    QCOMPARE(preferredInstallDirectory({detected}, ToolKind::codex, *m_discovery, m_collator),
             detected);
    QCOMPARE(
        preferredInstallDirectory({detected, lower}, ToolKind::codex, *m_discovery, m_collator),
        lower);
    QCOMPARE(preferredInstallDirectory({detected, lower, upper}, ToolKind::codex, *m_discovery,
                                       m_collator),
             upper);
    // No root of Cursor's kind is given, so there is no preferred directory.
    QCOMPARE(preferredInstallDirectory({detected}, ToolKind::cursor, *m_discovery, m_collator),
             std::nullopt);

    QList<SkillRoot> roots{makeRoot("/c", SkillRootKind::generic, {.isWritable = false}), detected,
                           lower, upper};
    // sortRootsByPath orders every root by path alone, whatever its kind or writability.
    sortRootsByPath(roots, m_collator);
    QCOMPARE(pathsOf(roots), (QStringList{"/A/skills", "/b/skills", codex(), "/c"}));
}

// An absent catalog entry has no destinations at all.
void TestManagedInstallDirectories::installDestinationsByName() {
    QCOMPARE(installDestinations({}, std::nullopt, *m_discovery, m_collator), QList<SkillRoot>());

    // For a generic local skill, only user-added writable generic roots qualify: /y is read-only,
    // /x is auto-detected and the Codex root is another kind. The two left are ordered by name,
    // Alpha before beta.
    const QList<SkillRoot> roots{
        makeRoot("/z", SkillRootKind::generic, {.isAutoDetected = false, .name = "beta"}),
        makeRoot("/y", SkillRootKind::generic, {.isWritable = false, .isAutoDetected = false}),
        makeRoot("/x", SkillRootKind::generic),
        makeRoot("/w", SkillRootKind::generic, {.isAutoDetected = false, .name = "Alpha"}),
        makeRoot(codex(), SkillRootKind::codexSkills)};
    CatalogEntry generic;
    LocalSkill local;
    local.slug = QStringLiteral("notes");
    local.tool = ToolKind::generic;
    generic.localSkill = local;
    QCOMPARE(pathsOf(installDestinations(roots, generic, *m_discovery, m_collator)),
             (QStringList{"/w", "/z"}));
    // The destination is the root's path joined with the local skill's slug; without an entry
    // there is none.
    QCOMPARE(installDestinationPath(generic, roots[0]), QStringLiteral("/z/notes"));
    QCOMPARE(installDestinationPath(std::nullopt, roots[0]), std::nullopt);
}

// Every tool is already served, so nothing is added and no folder is made. Codex is served by a
// user-added root elsewhere, so its default folder stays uncreated, and generic, which has no
// default folder, adds nothing.
void TestManagedInstallDirectories::ensureKeepsServedToolsAsTheyAre() {
    const QList<SkillRoot> roots{
        makeRoot(cursor(), SkillRootKind::cursorSkills),
        makeRoot("/work/codex", SkillRootKind::codexSkills, {.isAutoDetected = false}),
        makeRoot(claude(), SkillRootKind::claudeSkills, {.isAutoDetected = false})};

    const PreparedInstallDirectories prepared = ensureManagedInstallDirectories(
        roots, {ToolKind::codex, ToolKind::claude, ToolKind::cursor, ToolKind::generic},
        *m_discovery, m_collator);

    QVERIFY(prepared.addedRoots.isEmpty());
    // All three existing roots are returned as install roots, each one as given.
    QCOMPARE(pathsOf(prepared.installRoots), (QStringList{claude(), "/work/codex", cursor()}));
    QVERIFY(!QFileInfo::exists(codex()));
}

// From no roots, Codex, Claude and Cursor each get their default folder created and registered as
// a user-added, writable, enabled root named skills, with a fresh id. Generic gets no root.
void TestManagedInstallDirectories::ensureRegistersDefaultFolders() {
    const PreparedInstallDirectories prepared = ensureManagedInstallDirectories(
        {}, {ToolKind::codex, ToolKind::claude, ToolKind::cursor, ToolKind::generic}, *m_discovery,
        m_collator);

    const QList<SkillRoot>& roots = prepared.addedRoots;
    // Added roots come in the order the tools were asked for.
    QCOMPARE(pathsOf(roots), (QStringList{codex(), claude(), cursor()}));
    // Equal rank: by path, so Claude comes first.
    QCOMPARE(pathsOf(prepared.installRoots), (QStringList{claude(), codex(), cursor()}));
    const QList<std::pair<SkillRootKind, QString>> expected{
        {SkillRootKind::codexSkills, "Codex"},
        {SkillRootKind::claudeSkills, "Claude"},
        {SkillRootKind::cursorSkills, "Cursor"}};
    for (qsizetype i = 0; i < roots.size(); ++i) {
        QVERIFY(QFileInfo(roots[i].path).isDir());
        QCOMPARE(roots[i].name, QStringLiteral("skills"));
        QCOMPARE(toString(roots[i].kind), toString(expected[i].first));
        QCOMPARE(roots[i].note, "Managed install directory for " + expected[i].second);
        QVERIFY(!roots[i].isAutoDetected);
        QVERIFY(roots[i].isWritable);
        QVERIFY(roots[i].enabled);
        QVERIFY(!roots[i].id.isNull());
    }
}

// A root already registered at the default folder is taken by its path, whatever its kind.
void TestManagedInstallDirectories::ensureTakesARootAlreadyAtTheDefaultFolder() {
    // A generic root at Claude's default folder does not serve Claude, so there is no preferred
    // directory. Even so, ensure reuses it as Claude's install root instead of registering a
    // second root at the same path.
    const SkillRoot generic =
        makeRoot(claude(), SkillRootKind::generic, {.isAutoDetected = false, .name = "mine"});
    const QList<SkillRoot> roots{generic};
    QCOMPARE(preferredInstallDirectory(roots, ToolKind::claude, *m_discovery, m_collator),
             std::nullopt);

    const PreparedInstallDirectories prepared =
        ensureManagedInstallDirectories(roots, {ToolKind::claude}, *m_discovery, m_collator);

    QVERIFY(prepared.addedRoots.isEmpty());
    QCOMPARE(prepared.installRoots, QList<SkillRoot>{generic});
    // The folder of the reused root is still created.
    QVERIFY(QFileInfo(claude()).isDir());
}

// Undoing removes the folders made, innermost first, and only those.
void TestManagedInstallDirectories::ensureUndoRemovesTheFoldersItMade() {
    // .claude exists before the call, so only its skills folder is made there and only that is
    // undone. For Codex, both .codex and its skills folder are made, and both go.
    QVERIFY(QDir().mkpath(home(QStringLiteral(".claude"))));
    PreparedInstallDirectories prepared = ensureManagedInstallDirectories(
        {}, {ToolKind::codex, ToolKind::claude}, *m_discovery, m_collator);
    QVERIFY(QFileInfo(codex()).isDir());
    QVERIFY(QFileInfo(claude()).isDir());

    // With every removal succeeding, undo returns the message it was given unchanged.
    QCOMPARE(prepared.undo.undo("Install failed."), QString("Install failed."));

    QVERIFY(!QFileInfo::exists(home(QStringLiteral(".codex"))));
    QVERIFY(!QFileInfo::exists(claude()));
    QVERIFY(QFileInfo(home(QStringLiteral(".claude"))).isDir());
}

// Both rows block Claude, which is the second of the three tools asked for, so Codex's folders
// exist by then and must be undone.
void TestManagedInstallDirectories::ensureFailures_data() {
    QTest::addColumn<QString>("blocking");
    QTest::newRow("read-only root at Claude's default folder") << "read-only root";
    QTest::newRow("a file in the way of Claude's folder") << "file";
}

void TestManagedInstallDirectories::ensureFailures() {
    QFETCH(QString, blocking);
    QList<SkillRoot> roots;
    QString expected;
    // A file named .claude makes creating Claude's folder fail with the system's error text.
    if (blocking == u"file") {
        Fixtures::writeFile(home(QStringLiteral(".claude")), "not a folder");
        expected = claude() + QStringLiteral(": Not a directory");
    } else {
        // A read-only root already at Claude's default folder is refused with the
        // destination-exists text.
        roots.append(makeRoot(claude(), SkillRootKind::claudeSkills, {.isWritable = false}));
        expected = "A different skill already exists at " + claude() +
                   ". Choose another directory or remove the existing folder first.";
    }

    // After undoing, the thrown message appends the nothing-kept sentence to the failure.
    QCOMPARE(thrownMessage([&] {
                 ensureManagedInstallDirectories(
                     roots, {ToolKind::codex, ToolKind::claude, ToolKind::cursor}, *m_discovery,
                     m_collator);
             }),
             expected + "\n\nNothing of the install was kept.");
    // Codex's directory, made before the failure, is gone again; Cursor's never came.
    QVERIFY(!QFileInfo::exists(home(QStringLiteral(".codex"))));
    QVERIFY(!QFileInfo::exists(home(QStringLiteral(".cursor"))));
    // The read-only root's folder was made before its root was found, and removed again.
    QCOMPARE(QFileInfo::exists(home(QStringLiteral(".claude"))), blocking == u"file");
}

// existing lists the tools whose default root is registered; suffixed lists the tools whose link
// line notes that the directory may be created.
void TestManagedInstallDirectories::installMessage_data() {
    QTest::addColumn<QStringList>("existing");
    QTest::addColumn<QString>("sentence");
    QTest::addColumn<QStringList>("suffixed");

    QTest::newRow("all served")
        << QStringList{"codex", "claude", "cursor"}
        << "Vesk will create one editable local copy in its managed directory, then link each "
           "app directory to it."
        << QStringList{};
    QTest::newRow("only Cursor missing")
        << QStringList{"codex", "claude"}
        << "Vesk will create the standard directory for Cursor if needed, then create one "
           "editable local copy in its managed directory and link each app directory to it."
        << QStringList{"cursor"};
    QTest::newRow("Codex and Cursor missing")
        << QStringList{"claude"}
        << "Vesk will create the standard directories for Codex, Cursor if needed, then create "
           "one editable local copy in its managed directory and link each app directory to it."
        << QStringList{"codex", "cursor"};
}

void TestManagedInstallDirectories::installMessage() {
    QFETCH(QStringList, existing);
    QFETCH(QString, sentence);
    QFETCH(QStringList, suffixed);
    QList<SkillRoot> roots;
    for (const QString& tool : existing) {
        // Each listed tool gets a root at its default folder, of its standard kind. The other
        // tools are left for the install to create.
        const ToolKind kind = *enumFromString<ToolKind>(tool);
        roots.append(makeRoot(*m_discovery->defaultRootPath(kind), standardRootKind(kind)));
    }
    // A link path is the tool's default folder plus the skill slug, with the create note only for
    // tools without a root.
    const auto linkLine = [&](const QString& tool, const QString& name) {
        return "- " + name + " link: " + home("." + tool + "/skills/pdf-tools") +
               (suffixed.contains(tool) ? " (create directory if needed)" : "");
    };

    // The message always plans the editable copy under .vesk/skills with a create note, then one
    // link line per tool in Codex, Claude, Cursor order. The sentence names the missing tools'
    // directories, joined by commas.
    QCOMPARE(repositoryInstallMessage(m_skill, roots, *m_discovery, m_collator),
             "Install PDF Tools for your local Codex, Claude, and Cursor skill directories?\n\n" +
                 sentence +
                 "\n\nPlanned destinations:\n- Editable copy: " + home(".vesk/skills/pdf-tools") +
                 " (create directory if needed)\n" + linkLine("codex", "Codex") + "\n" +
                 linkLine("claude", "Claude") + "\n" + linkLine("cursor", "Cursor"));
    // Generic has no default folder, so without a directory it gets no line.
    QCOMPARE(plannedLinkLine(ToolKind::generic, m_skill, roots, *m_discovery, m_collator),
             std::nullopt);
}

void TestManagedInstallDirectories::installedMessageNamesLinkedRootsByKind() {
    // A generic root at Codex's folder is named by its kind; the disabled Cursor root takes no
    // link and is not named.
    const QList<SkillRoot> installRoots{
        makeRoot(claude(), SkillRootKind::claudeSkills), makeRoot(codex(), SkillRootKind::generic),
        makeRoot(cursor(), SkillRootKind::cursorSkills, {.enabled = false})};
    RepositoryInstallBinding installed;
    installed.localPath = home(".vesk/skills/pdf-tools");
    installed.linkedPaths = {claude() + "/pdf-tools", codex() + "/pdf-tools"};

    // Only roots holding one of the linked paths are named, each by its kind and in installRoots
    // order: Claude's root, then the generic one.
    QCOMPARE(repositoryInstalledMessage(m_skill, installRoots, installed),
             QStringLiteral("Installed PDF Tools across Claude, Generic"));
}

QTEST_GUILESS_MAIN(TestManagedInstallDirectories)
#include "tst_managedinstalldirectories.moc"
