#include "installs/FirstLaunchSkillMigrationService.h"
#include "library/FileHelpers.h"
#include "library/VeskError.h"
#include "support/Fixtures.h"
#include "support/TestEnvironment.h"

#include <QDir>
#include <QFile>
#include <QTemporaryDir>
#include <QTest>

#include <filesystem>
#include <memory>
#include <sys/stat.h>

namespace {

using Fixtures::storedLink;

QByteArray skillText(const QString& folder) {
    return Fixtures::readFile(folder + QStringLiteral("/SKILL.md"));
}

QStringList entriesOf(const QString& folder) {
    return QDir(folder).entryList(
        QDir::AllEntries | QDir::Hidden | QDir::System | QDir::NoDotAndDotDot, QDir::Name);
}

} // namespace

Q_DECLARE_METATYPE(SkillMigrationResult)

namespace QTest {
template <> char* toString(const SkillMigrationResult& result) {
    return qstrdup(QStringLiteral("(%1 migrated, %2 linked)")
                       .arg(result.migrated)
                       .arg(result.linked)
                       .toUtf8()
                       .constData());
}
} // namespace QTest

class TestFirstLaunchMigration : public QObject {
    Q_OBJECT

private slots:
    void init();
    void cleanup();

    void skipsMissingToolFolders();
    void failsWhenTheLibraryCannotBeCreated();
    void movesEveryChildFolderAndLeavesALink();
    void leavesWhatIsNoFolderAlone_data();
    void leavesWhatIsNoFolderAlone();
    void sameNameInSeveralToolsGetsNumberedNames();
    void secondRunOnlyCountsLinks();
    void secondRunKeepsNumberedNames();
    void toolFolderLinkedToTheLibraryOnlyCountsLinks();
    void libraryLinkPointingBackIsReplacedByTheFolder();
    void childLinkMovesAsALink();
    void folderMovesBackWhenItsLinkCannotBeMade();
    void folderThatCannotMoveBackIsReported();
    void libraryReachedThroughAToolFolderKeepsTheSkills();
    void movesAcrossFileSystems();

private:
    SkillMigrationResult migrate() const {
        return FirstLaunchSkillMigrationService(m_home).migrateExistingSkills();
    }
    QString tool(const QString& relative) const { return m_home + u'/' + relative; }

    std::unique_ptr<TestEnvironment> m_env;
    QString m_home;
    QString m_library;
    QString m_codex;
    QString m_claude;
    QString m_cursor;
};

void TestFirstLaunchMigration::init() {
    m_env = std::make_unique<TestEnvironment>();
    m_home = m_env->home();
    m_library = m_home + QStringLiteral("/.vesk/skills");
    m_codex = tool(QStringLiteral(".codex/skills"));
    m_claude = tool(QStringLiteral(".claude/skills"));
    m_cursor = tool(QStringLiteral(".cursor/skills"));
}

void TestFirstLaunchMigration::cleanup() {
    m_env.reset();
}

void TestFirstLaunchMigration::skipsMissingToolFolders() {
    Fixtures::writeFile(m_claude, "a file where a folder belongs");
    Fixtures::makeSkill(m_home + QStringLiteral("/.claude/commands/a"), "Not migrated");

    QCOMPARE(migrate(), (SkillMigrationResult{0, 0}));
    QVERIFY(QFileInfo(m_library).isDir());
    QVERIFY(QFileInfo(m_home + QStringLiteral("/.claude/commands/a")).isDir());
    QCOMPARE(entriesOf(m_library), QStringList());
}

void TestFirstLaunchMigration::failsWhenTheLibraryCannotBeCreated() {
    Fixtures::makeSkill(m_codex + QStringLiteral("/a"), "A");
    Fixtures::writeFile(m_home + QStringLiteral("/.vesk"), "a file where a folder belongs");

    try {
        migrate();
        QFAIL("the migration succeeded");
    } catch (const VeskError& error) {
        QCOMPARE(error.message(), m_library + QStringLiteral(": Not a directory"));
    }
    QVERIFY(!isSymbolicLink(m_codex + QStringLiteral("/a")));
}

void TestFirstLaunchMigration::movesEveryChildFolderAndLeavesALink() {
    Fixtures::makeSkill(m_codex + QStringLiteral("/a"), "A", "First",
                        {{QStringLiteral("scripts/.env"), "hidden inside\n"}});
    Fixtures::makeSkill(m_codex + QStringLiteral("/.hidden"), "Hidden");
    Fixtures::writeFile(m_codex + QStringLiteral("/notes.md"), "notes");

    QCOMPARE(migrate(), (SkillMigrationResult{2, 2}));

    for (const QString& name : {QStringLiteral("a"), QStringLiteral(".hidden")}) {
        const QString moved = m_library + u'/' + name;
        QVERIFY(!isSymbolicLink(moved));
        QVERIFY(QFileInfo(moved + QStringLiteral("/SKILL.md")).isFile());
        QCOMPARE(storedLink(m_codex + u'/' + name), moved);
    }
    QCOMPARE(Fixtures::readFile(m_library + QStringLiteral("/a/scripts/.env")), "hidden inside\n");
    QCOMPARE(Fixtures::readFile(m_codex + QStringLiteral("/notes.md")), "notes");
    QVERIFY(!isSymbolicLink(m_codex + QStringLiteral("/notes.md")));
}

void TestFirstLaunchMigration::leavesWhatIsNoFolderAlone_data() {
    QTest::addColumn<QString>("kind");
    QTest::newRow("plain file") << "file";
    QTest::newRow("link to a file") << "file link";
    QTest::newRow("dangling link") << "dangling link";
}

void TestFirstLaunchMigration::leavesWhatIsNoFolderAlone() {
    QFETCH(QString, kind);
    const QString child = m_claude + QStringLiteral("/x");
    const QString file = m_home + QStringLiteral("/file.txt");
    Fixtures::writeFile(file, "text");
    if (kind == u"file")
        Fixtures::writeFile(child, "text");
    else if (kind == u"file link")
        Fixtures::makeLink(file, child);
    else
        Fixtures::makeLink(m_home + QStringLiteral("/gone"), child);

    QCOMPARE(migrate(), (SkillMigrationResult{0, 0}));
    QVERIFY(isSymbolicLink(child) || QFileInfo(child).isFile());
    QCOMPARE(entriesOf(m_library), QStringList());
}

void TestFirstLaunchMigration::sameNameInSeveralToolsGetsNumberedNames() {
    Fixtures::makeSkill(m_codex + QStringLiteral("/a"), "From Codex");
    Fixtures::makeSkill(m_claude + QStringLiteral("/a"), "From Claude");
    Fixtures::makeSkill(m_cursor + QStringLiteral("/a"), "From Cursor");

    QCOMPARE(migrate(), (SkillMigrationResult{3, 3}));

    QCOMPARE(entriesOf(m_library), (QStringList{"a", "a-migrated-2", "a-migrated-3"}));
    QCOMPARE(storedLink(m_codex + QStringLiteral("/a")), m_library + QStringLiteral("/a"));
    QCOMPARE(storedLink(m_claude + QStringLiteral("/a")),
             m_library + QStringLiteral("/a-migrated-2"));
    QCOMPARE(storedLink(m_cursor + QStringLiteral("/a")),
             m_library + QStringLiteral("/a-migrated-3"));
    QCOMPARE(skillText(m_library + QStringLiteral("/a-migrated-2")),
             Fixtures::skillDocument("From Claude", "A test skill"));
}

void TestFirstLaunchMigration::secondRunOnlyCountsLinks() {
    Fixtures::makeSkill(m_codex + QStringLiteral("/a"), "A");
    Fixtures::makeSkill(m_codex + QStringLiteral("/b"), "B");
    Fixtures::makeSkill(tool(QStringLiteral(".cursor/skills-cursor/c")), "C");
    QCOMPARE(migrate(), (SkillMigrationResult{3, 3}));
    const QStringList library = entriesOf(m_library);

    QCOMPARE(migrate(), (SkillMigrationResult{0, 3}));
    QCOMPARE(entriesOf(m_library), library);
    QCOMPARE(storedLink(m_codex + QStringLiteral("/a")), m_library + QStringLiteral("/a"));
}

void TestFirstLaunchMigration::secondRunKeepsNumberedNames() {
    Fixtures::makeSkill(m_codex + QStringLiteral("/pdf"), "From Codex");
    Fixtures::makeSkill(m_claude + QStringLiteral("/pdf"), "From Claude");
    // Links the user made by hand into the library, under another name, and to the library
    // itself, which moved into it would link to itself.
    Fixtures::makeSkill(m_library + QStringLiteral("/review"), "Review");
    Fixtures::makeLink(m_library + QStringLiteral("/review"), m_cursor + QStringLiteral("/check"));
    Fixtures::makeLink(m_library, m_cursor + QStringLiteral("/all"));
    QCOMPARE(migrate(), (SkillMigrationResult{2, 4}));
    const QStringList library = entriesOf(m_library);
    QCOMPARE(library, (QStringList{"pdf", "pdf-migrated-2", "review"}));
    const QStringList links{m_codex + QStringLiteral("/pdf"), m_claude + QStringLiteral("/pdf"),
                            m_cursor + QStringLiteral("/check"), m_cursor + QStringLiteral("/all")};
    QStringList targets;
    for (const QString& link : links)
        targets.append(storedLink(link));

    QCOMPARE(migrate(), (SkillMigrationResult{0, 4}));
    QCOMPARE(entriesOf(m_library), library);
    for (qsizetype i = 0; i < links.size(); ++i)
        QCOMPARE(storedLink(links[i]), targets[i]);
    QCOMPARE(storedLink(m_claude + QStringLiteral("/pdf")),
             m_library + QStringLiteral("/pdf-migrated-2"));
    QVERIFY(!isSymbolicLink(m_library + QStringLiteral("/pdf-migrated-2")));
    QCOMPARE(skillText(m_library + QStringLiteral("/pdf-migrated-2")),
             Fixtures::skillDocument("From Claude", "A test skill"));
}

void TestFirstLaunchMigration::toolFolderLinkedToTheLibraryOnlyCountsLinks() {
    Fixtures::makeSkill(m_library + QStringLiteral("/a"), "A");
    Fixtures::makeSkill(m_library + QStringLiteral("/b"), "B");
    Fixtures::makeLink(m_library, m_codex);

    QCOMPARE(migrate(), (SkillMigrationResult{0, 2}));
    QCOMPARE(entriesOf(m_library), (QStringList{"a", "b"}));
    QVERIFY(!isSymbolicLink(m_library + QStringLiteral("/a")));
}

void TestFirstLaunchMigration::libraryLinkPointingBackIsReplacedByTheFolder() {
    Fixtures::makeSkill(m_codex + QStringLiteral("/a"), "A");
    Fixtures::makeLink(m_codex + QStringLiteral("/a"), m_library + QStringLiteral("/a"));

    QCOMPARE(migrate(), (SkillMigrationResult{1, 1}));
    QVERIFY(!isSymbolicLink(m_library + QStringLiteral("/a")));
    QCOMPARE(skillText(m_library + QStringLiteral("/a")),
             Fixtures::skillDocument("A", "A test skill"));
    QCOMPARE(storedLink(m_codex + QStringLiteral("/a")), m_library + QStringLiteral("/a"));
}

void TestFirstLaunchMigration::childLinkMovesAsALink() {
    const QString outside = Fixtures::makeSkill(m_home + QStringLiteral("/projects/a"), "A");
    Fixtures::makeLink(outside, m_codex + QStringLiteral("/a"));

    QCOMPARE(migrate(), (SkillMigrationResult{1, 1}));
    QCOMPARE(storedLink(m_library + QStringLiteral("/a")), outside);
    QCOMPARE(storedLink(m_codex + QStringLiteral("/a")), m_library + QStringLiteral("/a"));
    QCOMPARE(skillText(outside), Fixtures::skillDocument("A", "A test skill"));
}

void TestFirstLaunchMigration::folderMovesBackWhenItsLinkCannotBeMade() {
    Fixtures::makeSkill(m_codex + QStringLiteral("/a"), "A");
    FirstLaunchSkillMigrationService service(m_home, [](const QString& link, const QString&) {
        throw FileSystemError(link, QStringLiteral("Operation not permitted"));
    });

    try {
        service.migrateExistingSkills();
        QFAIL("the migration succeeded");
    } catch (const VeskError& error) {
        QCOMPARE(error.message(), m_codex + QStringLiteral("/a: Operation not permitted"));
    }
    QVERIFY(!isSymbolicLink(m_codex + QStringLiteral("/a")));
    QCOMPARE(skillText(m_codex + QStringLiteral("/a")),
             Fixtures::skillDocument("A", "A test skill"));
    QCOMPARE(entriesOf(m_library), QStringList());
}

// The link fails and something takes the folder's old place meanwhile: the message says where
// the skill is now.
void TestFirstLaunchMigration::folderThatCannotMoveBackIsReported() {
    const QString child = m_codex + QStringLiteral("/a");
    Fixtures::makeSkill(child, "A");
    FirstLaunchSkillMigrationService service(m_home, [](const QString& link, const QString&) {
        Fixtures::writeFile(link, "in the way");
        throw FileSystemError(link, QStringLiteral("Operation not permitted"));
    });

    QString message;
    try {
        service.migrateExistingSkills();
        QFAIL("the migration succeeded");
    } catch (const VeskError& error) {
        message = error.message();
    }
    const QString moved = m_library + QStringLiteral("/a");
    QVERIFY2(message.startsWith(child +
                                QStringLiteral(": Operation not permitted\n\nThe skill "
                                               "could not be moved back to ") +
                                child + QStringLiteral(" and stays at ") + moved +
                                QStringLiteral(": ")),
             qPrintable(message));
    QCOMPARE(skillText(moved), Fixtures::skillDocument("A", "A test skill"));
}

void TestFirstLaunchMigration::libraryReachedThroughAToolFolderKeepsTheSkills() {
    // The user pointed the library at the Codex folder: its entries are the skills themselves.
    Fixtures::makeSkill(m_codex + QStringLiteral("/a"), "A");
    Fixtures::makeLink(m_codex, m_library);

    QCOMPARE(migrate(), (SkillMigrationResult{0, 0}));
    QVERIFY(!isSymbolicLink(m_codex + QStringLiteral("/a")));
    QCOMPARE(skillText(m_codex + QStringLiteral("/a")),
             Fixtures::skillDocument("A", "A test skill"));
}

void TestFirstLaunchMigration::movesAcrossFileSystems() {
    QTemporaryDir other(QStringLiteral("/dev/shm/vesk-migration-XXXXXX"));
    struct stat home {};
    struct stat elsewhere {};
    if (!other.isValid() || ::stat(QFile::encodeName(m_home).constData(), &home) != 0 ||
        ::stat(QFile::encodeName(other.path()).constData(), &elsewhere) != 0 ||
        home.st_dev == elsewhere.st_dev)
        QSKIP("no second file system to move to");
    Fixtures::makeLink(other.path(), m_home + QStringLiteral("/.vesk"));
    Fixtures::makeSkill(m_codex + QStringLiteral("/a"), "A", "First",
                        {{QStringLiteral("scripts/.env"), "hidden inside\n"}});

    QCOMPARE(migrate(), (SkillMigrationResult{1, 1}));
    QCOMPARE(skillText(other.path() + QStringLiteral("/skills/a")),
             Fixtures::skillDocument("A", "First"));
    QCOMPARE(Fixtures::readFile(other.path() + QStringLiteral("/skills/a/scripts/.env")),
             "hidden inside\n");
    QCOMPARE(storedLink(m_codex + QStringLiteral("/a")), m_library + QStringLiteral("/a"));
    QCOMPARE(migrate(), (SkillMigrationResult{0, 1}));
}

QTEST_GUILESS_MAIN(TestFirstLaunchMigration)
#include "tst_firstlaunchmigration.moc"
