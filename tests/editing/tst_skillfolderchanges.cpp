/*
 * Tests the folder helpers used when deleting, renaming or relinking a skill. It covers the
 * confirmation text for a deletion, and the refusal text when the change would take a whole skill
 * directory or the home folder with it. It also covers rewriting or dropping workspace bindings
 * whose path resolves to the affected folder, and moving a skill back when a relink fails.
 * Refusal, binding and move-back tests build real folders, symbolic links and files in a fresh
 * TestEnvironment, so paths are compared after resolvedPath. The message test builds a
 * CatalogEntry and an optional WorkspaceConfig from table columns.
 */
#include "editing/LocalFolderBindings.h"
#include "editing/SkillFolderChanges.h"

#include "support/CatalogFixtures.h"
#include "support/Fixtures.h"
#include "support/RecordFixtures.h"
#include "support/TestEnvironment.h"

#include <QFileInfo>
#include <QTest>

using CatalogFixtures::local;
using Fixtures::makeLink;
using Fixtures::makeRoot;
using Fixtures::makeSkill;

class TestSkillFolderChanges : public QObject {
    Q_OBJECT

private slots:
    void message_data();
    void message();
    void refusal_data();
    void refusal();
    void bindingsFollowTheFolderThroughLinks();
    void movingBackAfterAFailedRelink_data();
    void movingBackAfterAFailedRelink();
};

// Sentences always follow the question in this order: skills inside, unsaved changes, then the
// GitHub or links sentence, then the installed or published sentence.
void TestSkillFolderChanges::message_data() {
    QTest::addColumn<bool>("unsaved");
    QTest::addColumn<bool>("installedFromGitHub");
    QTest::addColumn<SkillRootKind>("rootKind");
    QTest::addColumn<QString>("workspaceBinding"); // "", "installed" or "published"
    QTest::addColumn<QString>("transport");        // "", "sharedFolder" or "hostedHub"
    QTest::addColumn<QStringList>("inside");       // the names of the skills inside its folder
    QTest::addColumn<QString>("message");

    // Only the managed root kind adds the symlink sentence, and a GitHub install replaces that
    // sentence instead of adding to it.
    const SkillRootKind managed = SkillRootKind::veskManaged;
    const SkillRootKind codex = SkillRootKind::codexSkills;
    const QString question = "Delete Review from disk?";
    const QString unsaved = " Unsaved editor changes will be discarded.";
    const QString github = "\n\nThis removes the editable managed copy and every linked "
                           "app-directory symlink. The GitHub source stays available to "
                           "reinstall later.";
    const QString links =
        "\n\nAny linked app-directory symlinks Vesk created for this skill will also be removed.";
    const QString installed = "\n\nThis only deletes the local installed copy. The shared %1 "
                              "version stays available to reinstall.";
    const QString published =
        "\n\nThis only deletes the local copy. The published %1 version is not removed.";

    const QStringList none;
    // A codex root with no other conditions yields the bare question.
    QTest::newRow("plain") << false << false << codex << ""
                           << "" << none << question;
    QTest::newRow("unsaved") << true << false << codex << ""
                             << "" << none << question + unsaved;
    QTest::newRow("managed") << false << false << managed << ""
                             << "" << none << question + links;
    QTest::newRow("from GitHub") << false << true << managed << ""
                                 << "" << none << question + github;
    // With no workspace config, the installed and published sentences call it just "workspace",
    // the same word as for a shared folder; only hostedHub gives "hosted workspace".
    QTest::newRow("installed without a workspace")
        << false << false << codex << "installed"
        << "" << none << question + installed.arg("workspace");
    QTest::newRow("published to a shared folder")
        << false << false << codex << "published"
        << "sharedFolder" << none << question + published.arg("workspace");
    // One inside skill gives the singular "skill"; the "skills inside" row shows the plural, with
    // names joined by ", " in the given order.
    QTest::newRow("every sentence") << true << false << managed << "installed"
                                    << "hostedHub" << QStringList{"inner"}
                                    << question + " It also deletes the skill inside it: inner." +
                                           unsaved + links + installed.arg("hosted workspace");
    // The GitHub sentence appears even on a codex root, so it does not depend on the root kind.
    QTest::newRow("GitHub and hosted")
        << false << true << codex << "published"
        << "hostedHub" << none << question + github + published.arg("hosted workspace");
    QTest::newRow("skills inside")
        << false << false << codex << ""
        << "" << QStringList{"inner", "Examples"}
        << question + " It also deletes the skills inside it: inner, Examples.";
}

void TestSkillFolderChanges::message() {
    QFETCH(bool, unsaved);
    QFETCH(bool, installedFromGitHub);
    QFETCH(SkillRootKind, rootKind);
    QFETCH(QString, workspaceBinding);
    QFETCH(QString, transport);
    QFETCH(QStringList, inside);
    QFETCH(QString, message);

    CatalogEntry entry;
    entry.localSkill = local("/skills/review", "Review", "h", {}, rootKind);
    if (installedFromGitHub)
        entry.repositoryBinding = Fixtures::repositoryBinding("github:x", "/skills/review");
    if (!workspaceBinding.isEmpty()) {
        SkillBinding binding = Fixtures::skillBinding("shared-review", "/skills/review");
        // "installed" sets installedFromWorkspace; "published" leaves it false but still attaches
        // a binding.
        binding.installedFromWorkspace = workspaceBinding == "installed";
        entry.binding = binding;
    }
    std::optional<WorkspaceConfig> workspace;
    if (!transport.isEmpty()) {
        workspace = WorkspaceConfig();
        // The optional is dereferenced, so the table must only use transport names that
        // enumFromString accepts.
        workspace->transport = *enumFromString<WorkspaceTransportKind>(transport);
    }
    QCOMPARE(deleteSkillMessage(entry, unsaved, workspace, inside), message);
}

// An empty refusal means the change is allowed. Non-empty texts name the resolved root in place of
// "%1".
void TestSkillFolderChanges::refusal_data() {
    QTest::addColumn<FolderChange>("change");
    QTest::addColumn<QString>("folder"); // below the test's root; "home" is the home folder
    QTest::addColumn<bool>("command");
    QTest::addColumn<QString>("refusal"); // "%1" stands for the test's root

    const FolderChange deletion = FolderChange::deletion;
    const FolderChange renaming = FolderChange::renaming;
    // Folders below a root, and a command file inside the commands root, may be deleted or
    // renamed.
    QTest::newRow("skill in a root") << deletion << "home/skills/review" << false << "";
    QTest::newRow("command file") << deletion << "home/commands/deploy.md" << true << "";
    QTest::newRow("renaming a skill in a root") << renaming << "home/skills/review" << false << "";
    QTest::newRow("skill directory itself")
        << deletion << "home/skills" << false
        << "Review lies directly in the skill directory %1/home/skills, so deleting it would "
           "remove the whole directory. Nothing was deleted.";
    QTest::newRow("renaming the skill directory itself")
        << renaming << "home/skills" << false
        << "Review lies directly in the skill directory %1/home/skills, so renaming it would "
           "move the whole directory. Nothing was renamed.";
    // linked-root points at home/skills, so it resolves to the root itself, and the message names
    // the resolved directory rather than the link.
    QTest::newRow("skill directory reached through a link")
        << deletion << "home/skills/linked-root" << false
        << "Review lies directly in the skill directory %1/home/skills, so deleting it would "
           "remove the whole directory. Nothing was deleted.";
    // home/work is not a root, but it contains the second root, so removing it would remove that
    // root as well.
    QTest::newRow("folder holding a skill directory")
        << deletion << "home/work" << false
        << "Deleting Review would remove %1/home/work, which holds the skill directory "
           "%1/home/work/team/skills. Nothing was deleted.";
    QTest::newRow("home folder") << deletion << "home" << false
                                 << "Deleting Review would remove your home folder %1/home. "
                                    "Nothing was deleted.";
    QTest::newRow("renaming the home folder")
        << renaming << "home" << false
        << "Renaming Review would move your home folder %1/home. Nothing was renamed.";
    // An empty folder column stands for the test root itself, which contains the home folder.
    QTest::newRow("folder holding the home folder")
        << deletion << "" << false
        << "Deleting Review would remove %1, which holds your home folder. Nothing was deleted.";
}

void TestSkillFolderChanges::refusal() {
    QFETCH(FolderChange, change);
    QFETCH(QString, folder);
    QFETCH(bool, command);
    QFETCH(QString, refusal);
    TestEnvironment env;
    // The root is resolved first so the expected texts match the resolved paths the refusal
    // reports.
    const QString root = resolvedPath(env.root());
    const QString home = root + "/home";
    makeSkill(home + "/skills/review", "Review");
    // Creates linked-root inside home/skills pointing back at home/skills, which gives a link that
    // leads to a root.
    makeLink(home + "/skills", home + "/skills/linked-root");
    makeSkill(home + "/work/team/skills/lint", "Lint");
    Fixtures::writeFile(home + "/commands/deploy.md", "Deploy\n");
    const QList<SkillRoot> roots{makeRoot(home + "/skills", SkillRootKind::generic),
                                 makeRoot(home + "/work/team/skills", SkillRootKind::generic),
                                 makeRoot(home + "/commands", SkillRootKind::claudeCommands)};

    LocalSkill skill = local(folder.isEmpty() ? root : root + "/" + folder, "Review", "h");
    // A command skill is a single file, so its document path is its container and it is not
    // directory based.
    if (command) {
        skill.documentPath = skill.containerPath;
        skill.isDirectoryBased = false;
    }
    const std::optional<QString> expected =
        refusal.isEmpty() ? std::nullopt : std::optional(QString(refusal).replace("%1", root));
    QCOMPARE(folderChangeRefusal(change, skill, roots, home), expected);
}

// Bindings a, c and d reach the same folder directly, through a symbolic link, and through "..",
// so every check must compare resolved paths.
void TestSkillFolderChanges::bindingsFollowTheFolderThroughLinks() {
    TestEnvironment env;
    const QString folder = makeSkill(env.path("library/review"), "Review");
    const QString link = env.path("tools/review");
    makeLink(folder, link);
    const QString other = makeSkill(env.path("library/other"), "Other");
    const QList<SkillBinding> bindings{
        Fixtures::skillBinding("a", folder), Fixtures::skillBinding("b", other),
        Fixtures::skillBinding("c", link), Fixtures::skillBinding("d", folder + "/../review")};
    const QString resolved = resolvedPath(folder);

    // Deletion keeps only bindings that resolve elsewhere; only b survives.
    const QList<SkillBinding> kept = bindingsElsewhere(bindings, resolved);
    QCOMPARE(kept, QList<SkillBinding>({bindings[1]}));

    const QString renamed = env.path("library/renamed");
    // Renaming rewrites every binding that resolves to the folder, whatever spelling it used, to
    // the new path, and keeps the list order.
    const QList<SkillBinding> moved = bindingsMovedTo(bindings, resolved, renamed);
    QStringList paths;
    for (const SkillBinding& binding : moved)
        paths.append(binding.workspaceSkillID + " " + binding.localPath);
    QCOMPARE(paths, QStringList({"a " + renamed, "b " + other, "c " + renamed, "d " + renamed}));
}

void TestSkillFolderChanges::movingBackAfterAFailedRelink_data() {
    QTest::addColumn<bool>("blocked");
    QTest::newRow("way back free") << false;
    QTest::newRow("way back blocked") << true;
}

// movedBackAfterFailedRelink moves the skill from moved back to original. On success it returns
// the relink failure unchanged. If original is occupied, it appends a paragraph naming both paths
// and the system error, and the skill stays where it is.
void TestSkillFolderChanges::movingBackAfterAFailedRelink() {
    QFETCH(bool, blocked);
    TestEnvironment env;
    const QString original = env.path("library/alpha");
    const QString moved = makeSkill(env.path("library/beta"), "beta");
    if (blocked)
        Fixtures::writeFile(original, "in the way");
    const QString failure = "A different skill already exists at /tools/beta.";

    const QString message = movedBackAfterFailedRelink(moved, original, failure);

    if (!blocked) {
        QCOMPARE(message, failure);
        QVERIFY(QFileInfo(original + "/SKILL.md").isFile());
        QVERIFY(!QFileInfo::exists(moved));
        return;
    }
    QCOMPARE(message, failure + "\n\nThe skill could not be moved back to " + original +
                          " and stays at " + moved + ": " + original + ": File exists");
    QVERIFY(QFileInfo(moved + "/SKILL.md").isFile());
    QCOMPARE(Fixtures::readFile(original), QByteArray("in the way"));
    // When source and destination are the same, nothing is moved and the failure comes back
    // unchanged.
    QCOMPARE(movedBackAfterFailedRelink(moved, moved, failure), failure);
}

QTEST_GUILESS_MAIN(TestSkillFolderChanges)
#include "tst_skillfolderchanges.moc"
