#include "installs/GitCheckoutScanner.h"
#include "installs/GitRepositoryStoreError.h"

#include "support/Fixtures.h"
#include "support/RecordFixtures.h"
#include "support/TestEnvironment.h"

#include <QDir>
#include <QTest>

#include <memory>

using namespace Fixtures;

class TestGitCheckoutScanner : public QObject {
    Q_OBJECT

private slots:
    void init();
    void cleanup();

    void sortsAllSourcesByNameStably();
    void fillsRepositorySkills();
    void readsOnlyWhatIsSafeAndPresent_data();
    void readsOnlyWhatIsSafeAndPresent();
    void mapsChangedFilesToSkillFolders_data();
    void mapsChangedFilesToSkillFolders();
    void pendingFilesOfTopLevelAndNestedSkills();
    void checksTrackedSubpaths_data();
    void checksTrackedSubpaths();
    void checksCheckoutPaths();

private:
    GitRepositorySource makeSource(const QString& name,
                                   std::optional<QString> subpath = std::nullopt) const;
    QStringList names(const QList<GitRepositorySkill>& skills) const;

    std::unique_ptr<TestEnvironment> env;
    std::unique_ptr<GitCheckoutScanner> scanner;
};

void TestGitCheckoutScanner::init() {
    env = std::make_unique<TestEnvironment>();
    scanner = std::make_unique<GitCheckoutScanner>(
        env->home(), env->dataDirectory() + "/Vesk/GitRepositories", englishCollator());
    QDir().mkpath(scanner->repositoriesDirectory());
}

void TestGitCheckoutScanner::cleanup() {
    scanner.reset();
    env.reset();
}

GitRepositorySource TestGitCheckoutScanner::makeSource(const QString& name,
                                                       std::optional<QString> subpath) const {
    return gitSource(name, "https://github.com/team/" + name + ".git",
                     scanner->repositoriesDirectory(), std::move(subpath));
}

QStringList TestGitCheckoutScanner::names(const QList<GitRepositorySkill>& skills) const {
    QStringList result;
    for (const GitRepositorySkill& skill : skills)
        result.append(skill.name);
    return result;
}

void TestGitCheckoutScanner::sortsAllSourcesByNameStably() {
    const GitRepositorySource first = makeSource("first");
    const GitRepositorySource second = makeSource("second");
    makeSkill(first.checkoutPath + "/review", "Review");
    makeSkill(second.checkoutPath + "/review", "Review");
    makeSkill(second.checkoutPath + "/alpha", "alpha");

    const QList<GitRepositorySkill> skills = scanner->scanSkills({first, second});
    QCOMPARE(names(skills), QStringList({"alpha", "Review", "Review"}));
    QCOMPARE(skills[1].sourceID, first.id);
    QCOMPARE(skills[2].sourceID, second.id);
}

void TestGitCheckoutScanner::fillsRepositorySkills() {
    GitRepositorySource source = makeSource("team", "skills");
    source.lastAppliedCommit = "abc123";
    GitRepositoryPendingUpdate update;
    update.fromCommit = "abc123";
    update.toCommit = "def456";
    update.changedFilePaths = {"skills/review/SKILL.md", "skills/review/notes.md",
                               "skills/other/SKILL.md"};
    source.pendingUpdate = update;
    const QString folder =
        makeSkill(source.checkoutPath + "/skills/review", "Review", "Checks", {{"notes.md", "n"}});
    makeSkill(source.checkoutPath + "/docs/ignored", "Ignored");

    const QList<GitRepositorySkill> skills = scanner->scanSkills({source});
    QCOMPARE(skills.size(), 1);
    const GitRepositorySkill& skill = skills.first();
    QCOMPARE(skill.id,
             "github:" + source.id.toString(QUuid::WithoutBraces).toUpper() + ":" + folder);
    QCOMPARE(skill.sourceID, source.id);
    QCOMPARE(skill.sourceName, QString("team"));
    QCOMPARE(skill.remoteURL, source.remoteURL);
    QCOMPARE(skill.branch, QString("main"));
    QVERIFY(skill.tool == ToolKind::generic);
    QCOMPARE(skill.containerPath, folder);
    QCOMPARE(skill.documentPath, folder + "/SKILL.md");
    QCOMPARE(skill.summary, QString("Checks"));
    QCOMPARE(skill.supportingFiles, QStringList({"notes.md"}));
    QCOMPARE(skill.appliedCommit, std::optional<QString>("abc123"));
    QCOMPARE(skill.pendingChangedFilePaths,
             QStringList({"skills/review/SKILL.md", "skills/review/notes.md"}));
    QVERIFY(skill.hasPendingSourceUpdate);

    source.pendingUpdate.reset();
    const GitRepositorySkill settled = scanner->scanSkills({source}).first();
    QVERIFY(settled.pendingChangedFilePaths.isEmpty());
    QVERIFY(!settled.hasPendingSourceUpdate);
}

void TestGitCheckoutScanner::readsOnlyWhatIsSafeAndPresent_data() {
    QTest::addColumn<QString>("situation");
    QTest::addColumn<QStringList>("expected");
    QTest::newRow("plain checkout") << "plain" << QStringList({"kept"});
    QTest::newRow("failed before any clone") << "error without clone" << QStringList();
    // Offline: the fetch failed, but the clone is there and its skills stay listed.
    QTest::newRow("failed fetch of a clone") << "error with clone" << QStringList({"kept"});
    QTest::newRow("checkout deleted") << "missing checkout" << QStringList();
    QTest::newRow("tracked folder missing") << "missing subfolder" << QStringList();
    QTest::newRow("tracked folder links out") << "subfolder links out" << QStringList();
    QTest::newRow("tracked folder climbs out") << "dot-dot subpath" << QStringList();
    QTest::newRow("checkout somewhere else") << "foreign checkout" << QStringList();
    QTest::newRow("checkout is a link") << "linked checkout" << QStringList();
    QTest::newRow("document links out") << "document links out" << QStringList({"kept"});
}

void TestGitCheckoutScanner::readsOnlyWhatIsSafeAndPresent() {
    QFETCH(QString, situation);
    QFETCH(QStringList, expected);
    GitRepositorySource source = makeSource("team", "skills");
    const QString outside = env->root() + "/outside";
    makeSkill(outside + "/secret", "secret");
    makeSkill(source.checkoutPath + "/skills/kept", "kept");

    if (situation == "error without clone") {
        source.scanError = "Git command failed (git clone ...): fatal";
    } else if (situation == "error with clone") {
        source.scanError = "Git command failed (git fetch ...): fatal";
        QDir().mkpath(source.checkoutPath + "/.git");
    } else if (situation == "missing checkout") {
        QDir(source.checkoutPath).removeRecursively();
    } else if (situation == "missing subfolder") {
        source.trackedSubpath = "absent";
    } else if (situation == "subfolder links out") {
        makeLink(outside, source.checkoutPath + "/linked");
        source.trackedSubpath = "linked";
    } else if (situation == "dot-dot subpath") {
        source.trackedSubpath = "skills/../../../../outside";
    } else if (situation == "foreign checkout") {
        source.checkoutPath = outside;
        source.trackedSubpath.reset();
    } else if (situation == "linked checkout") {
        QDir(source.checkoutPath).removeRecursively();
        makeLink(outside, source.checkoutPath);
        source.trackedSubpath.reset();
    } else if (situation == "document links out") {
        makeLink(outside + "/secret/SKILL.md", source.checkoutPath + "/skills/leak/SKILL.md");
    }
    QCOMPARE(names(scanner->scanSkills({source})), expected);
}

void TestGitCheckoutScanner::mapsChangedFilesToSkillFolders_data() {
    QTest::addColumn<QString>("subpath"); // "-" for none
    QTest::addColumn<QStringList>("changed");
    QTest::addColumn<QStringList>("folders");
    QTest::newRow("new skill in the subpath")
        << "skills" << QStringList({"skills/new/SKILL.md"}) << QStringList({"skills/new"});
    QTest::newRow("new skill without a subpath")
        << "-" << QStringList({"skills/new/SKILL.md"}) << QStringList({"skills/new"});
    QTest::newRow("new skill outside the subpath")
        << "docs" << QStringList({"skills/new/SKILL.md"}) << QStringList();
    QTest::newRow("two files of one skill")
        << "skills" << QStringList({"skills/a/SKILL.md", "skills/a/notes.md"})
        << QStringList({"skills/a"});
    QTest::newRow("a longer name is another folder")
        << "skills" << QStringList({"skills/abc/x.md"}) << QStringList();
    QTest::newRow("top-level document") << "-" << QStringList({"SKILL.md"}) << QStringList();
    QTest::newRow("first discovery order")
        << "skills" << QStringList({"skills/ab/x.md", "skills/a/y.md", "skills/ab/z.md"})
        << QStringList({"skills/ab", "skills/a"});
    // The inner skill's name sorts first, so the scanner meets it first.
    QTest::newRow("nested skills") << "skills" << QStringList({"skills/outer/inner/x.md"})
                                   << QStringList({"skills/outer/inner"});
    QTest::newRow("non-ASCII folder")
        << "skills" << QStringList({"skills/résumé/SKILL.md"}) << QStringList({"skills/résumé"});
}

void TestGitCheckoutScanner::mapsChangedFilesToSkillFolders() {
    QFETCH(QString, subpath);
    QFETCH(QStringList, changed);
    QFETCH(QStringList, folders);
    const GitRepositorySource source =
        makeSource("team", subpath == "-" ? std::nullopt : std::optional(subpath));
    makeSkill(source.checkoutPath + "/skills/a", "a");
    makeSkill(source.checkoutPath + "/skills/ab", "ab");
    makeSkill(source.checkoutPath + "/skills/outer", "Outer");
    makeSkill(source.checkoutPath + "/skills/outer/inner", "Inner");
    makeSkill(source.checkoutPath + "/skills/résumé", "Resume");
    QCOMPARE(scanner->changedSkillDirectories(source, changed), folders);
}

void TestGitCheckoutScanner::pendingFilesOfTopLevelAndNestedSkills() {
    GitRepositorySource source = makeSource("team");
    GitRepositoryPendingUpdate update;
    update.toCommit = "c";
    update.changedFilePaths = {"SKILL.md", "notes.md", "outer/inner/x.md", "outer/y.md"};
    source.pendingUpdate = update;
    makeSkill(source.checkoutPath, "Top");
    makeSkill(source.checkoutPath + "/outer", "Outer");
    makeSkill(source.checkoutPath + "/outer/inner", "Inner");

    QHash<QString, QStringList> pending;
    for (const GitRepositorySkill& skill : scanner->scanSkills({source}))
        pending.insert(skill.name, skill.pendingChangedFilePaths);
    // The top-level skill has the empty folder: only its own document counts.
    QCOMPARE(pending.value("Top"), QStringList({"SKILL.md"}));
    QCOMPARE(pending.value("Outer"), QStringList({"outer/inner/x.md", "outer/y.md"}));
    QCOMPARE(pending.value("Inner"), QStringList({"outer/inner/x.md"}));
}

void TestGitCheckoutScanner::checksTrackedSubpaths_data() {
    QTest::addColumn<QString>("subpath");
    QTest::addColumn<bool>("valid");
    QTest::newRow("folder") << "skills/writing" << true;
    QTest::newRow("slashes at the ends") << "/skills/" << true;
    QTest::newRow("only slashes") << "///" << true;
    QTest::newRow("space inside") << " my skills " << true;
    QTest::newRow("empty component") << "a//b" << false;
    QTest::newRow("dot") << "a/./b" << false;
    QTest::newRow("dot-dot") << "a/../../.." << false;
    QTest::newRow("only dot-dot") << ".." << false;
    QTest::newRow("NUL") << QString("a") + QChar(u'\0') + "b" << false;
}

void TestGitCheckoutScanner::checksTrackedSubpaths() {
    QFETCH(QString, subpath);
    QFETCH(bool, valid);
    const GitRepositorySource source = makeSource("team", subpath);
    try {
        GitCheckoutScanner::checkTrackedSubpath(source);
        QVERIFY(valid);
    } catch (const GitRepositoryStoreError& error) {
        QVERIFY(!valid);
        QCOMPARE(error.message(), "The tracked folder \"" + subpath +
                                      "\" is not a folder inside the repository. Use folder "
                                      "names separated by \"/\", without \".\" or \"..\".");
    }
}

void TestGitCheckoutScanner::checksCheckoutPaths() {
    GitRepositorySource source = makeSource("team");
    QDir().mkpath(source.checkoutPath);
    scanner->checkCheckoutPath(source);
    source.checkoutPath += "/";
    scanner->checkCheckoutPath(source);

    // The same folder reached through a linked parent folder.
    makeLink(scanner->repositoriesDirectory(), env->root() + "/alias");
    source.checkoutPath =
        env->root() + "/alias/" + source.id.toString(QUuid::WithoutBraces).toUpper();
    scanner->checkCheckoutPath(source);

    const auto refused = [&](const QString& path) {
        source.checkoutPath = path;
        try {
            scanner->checkCheckoutPath(source);
        } catch (const GitRepositoryStoreError& error) {
            return error.message() == "The checkout folder " + path +
                                          " is not this source's own folder among the "
                                          "app-managed checkouts, so it was left untouched.";
        }
        return false;
    };
    QVERIFY(refused(env->home()));
    QVERIFY(refused(scanner->checkoutPath(QUuid::createUuid())));
    QVERIFY(refused(scanner->checkoutPath(source.id) + "/inner"));
    QVERIFY(refused(""));
    QDir(scanner->checkoutPath(source.id)).removeRecursively();
    makeLink(env->home(), scanner->checkoutPath(source.id));
    QVERIFY(refused(scanner->checkoutPath(source.id)));
}

QTEST_GUILESS_MAIN(TestGitCheckoutScanner)
#include "tst_gitcheckoutscanner.moc"
