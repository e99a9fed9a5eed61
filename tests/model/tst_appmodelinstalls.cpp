/*
 * Tests how the model installs repository skills. A GitHub source is added over a local git
 * remote, and a skill from it becomes one editable copy under the library, with a link in each
 * tool's skills folder. The tests check the confirmation text, the rollback after a failed
 * install, link repair and conflicts on refresh, the first-launch sync, approved updates, and the
 * record kept when the model ends mid-install. QtTest runs init before each test, so each one
 * starts with a fresh fixture and a remote holding two committed skills. Most tests go through
 * startWithSource and installSkill before they act.
 */
#include "model/AppModel.h"
#include "model/GitHubSources.h"
#include "model/SkillCatalog.h"
#include "model/SkillExtras.h"

#include "installs/RepositoryInstallStore.h"
#include "library/FileHelpers.h"
#include "model/SkillInstalls.h"
#include "support/Fixtures.h"
#include "support/GitFixtures.h"
#include "support/ModelFixture.h"
#include "support/RecordFixtures.h"
#include "support/TaskSupport.h"
#include "support/TestEnvironment.h"

#include <QDir>
#include <QFileInfo>
#include <QJsonArray>
#include <QScopeGuard>
#include <QSemaphore>
#include <QTest>
#include <QThreadPool>

#include <algorithm>
#include <functional>

using namespace Fixtures;

// Holds the git remote and the source added over it. Both are shared by the helpers and rebuilt
// for each test by init and startWithSource.
class TestAppModelInstalls : public QObject, public ModelFixture {
    Q_OBJECT

private slots:
    // Sets up the fixture and a remote named "tools" with the skills review and writing, made in a
    // single commit.
    void init();
    // Drops the model first, then the remote, then tears the fixture down.
    void cleanup();

    void installConfirmation_data();
    void installConfirmation();
    void requestNeedsARepositoryRow();
    void secondInstallWhileOneRunsIsIgnored();
    void installFailures_data();
    void installFailures();
    void refusedInstallLeavesNothingBehind();
    void extrasFollowTheInstall();
    void deletedToolLinkComesBack();
    void realFolderAtALinkSurvivesWithAConflict();
    void syncKeepsTheUsersFolderAtALinkPlace();
    void syncNeverPutsTheUsersFolderAtAMissingCopy();
    void bothChangedUntilSyncIsTurnedOff();
    void vanishedSourceIsNoLongerIndexed();
    void approvedUpdateKeepsWhatTheUserAdded();
    void unreadableCopyKeepsOtherInstallsUpdating();
    void installRunningWhenTheModelEndsKeepsItsRecord();
    void syncTurnedOffWhileAnUpdateIsCopiedKeepsBoth();
    void changeOnOneOfTwoRecordsOfACopyStaysOnIt_data();
    void changeOnOneOfTwoRecordsOfACopyStaysOnIt();

private:
    // Starts a model with GitHub sources on and the remote's "skills" folder added.
    void startWithSource(const QList<SkillRoot>& roots = {});
    // Installs the repository skill of that name for the three tools.
    void installSkill(const QString& name = "review");
    // Path of the editable copy in the library. For example, copy("writing") is
    // home(".vesk/skills/writing").
    QString copy(const QString& name = "review") const { return home(".vesk/skills/" + name); }
    // The first stored binding. QList::value gives a default-constructed binding when none is
    // stored.
    RepositoryInstallBinding binding() const {
        return model->installs().repositoryBindings().value(0);
    }
    // Runs a model refresh with these fixed arguments and waits for it.
    void refresh() { awaitTask(model->refresh(std::nullopt, true, false)); }

    // Held by pointer so cleanup can drop it before the fixture is torn down.
    std::unique_ptr<GitRemote> remote;
    // The source that startWithSource added, taken as the first entry of gitSources.
    GitRepositorySource source;
    // Called as each refresh step of the model begins.
    std::function<void(RefreshStep)> onStep;
};

void TestAppModelInstalls::init() {
    setUpFixture();
    // The remote is named "tools"; its two skill folders sit under "skills".
    remote = std::make_unique<GitRemote>(*env, "tools");
    remote->writeSkill("skills/review", "review");
    remote->writeSkill("skills/writing", "writing");
    remote->commit("First");
}

void TestAppModelInstalls::cleanup() {
    model.reset();
    remote.reset();
    tearDownFixture();
}

void TestAppModelInstalls::startWithSource(const QList<SkillRoot>& roots) {
    PersistedAppState state;
    // The state file is written before the model starts, with the githubSources experiment on and
    // any roots the test passes.
    state.experimentOverrides.insert("githubSources", true);
    state.roots = roots;
    writeStateFile(*env, state);
    // The step callback is forwarded only while onStep is set, so one test can hook a single
    // refresh step later on.
    startNewModel(std::chrono::seconds(300), false, [this](RefreshStep step) {
        if (onStep)
            onStep(step);
    });
    // The last four characters of the remote's URL are dropped and the tree path of main's
    // "skills" folder is appended. With manual approval, tests call approveGitHubUpdate after a
    // refresh to apply upstream changes.
    QVERIFY(awaitTask(
        model->gitHub().addGitHubSource("", remote->githubURL().chopped(4) + "/tree/main/skills",
                                        "main", GitRepositorySyncPolicy::manualApproval)));
    source = model->gitHub().gitSources().constFirst();
    // Review is selected, so request and install calls act on it by default.
    model->catalog().selectEntry(repositoryEntry(*model, "review"));
}

void TestAppModelInstalls::installSkill(const QString& name) {
    // The count before the install lets the check below demand exactly one new binding.
    const qsizetype installed = model->installs().repositoryBindings().size();
    model->catalog().selectEntry(repositoryEntry(*model, name));
    awaitTask(model->installs().installSelectedRepositorySkill(
        {ToolKind::codex, ToolKind::claude, ToolKind::cursor}));
    // On failure, prints the model's error message.
    QVERIFY2(!model->errorMessage(), qPrintable(model->errorMessage().value_or("")));
    QCOMPARE(model->installs().repositoryBindings().size(), installed + 1);
}

void TestAppModelInstalls::installConfirmation_data() {
    // Each row lists the tool folders made before start and the sentence expected in the middle of
    // the message.
    QTest::addColumn<QStringList>("existing");
    QTest::addColumn<QString>("sentence");

    // Missing tools are named in the order Codex, Claude, Cursor, and the wording changes from
    // directory to directories when more than one is missing.
    QTest::newRow("all served")
        << QStringList{".codex", ".claude", ".cursor"}
        << "Vesk will create one editable local copy in its managed directory, then link each "
           "app directory to it.";
    QTest::newRow("only Cursor missing")
        << QStringList{".codex", ".claude"}
        << "Vesk will create the standard directory for Cursor if needed, then create one "
           "editable local copy in its managed directory and link each app directory to it.";
    QTest::newRow("Codex and Cursor missing")
        << QStringList{".claude"}
        << "Vesk will create the standard directories for Codex, Cursor if needed, then create "
           "one editable local copy in its managed directory and link each app directory to it.";
}

void TestAppModelInstalls::installConfirmation() {
    QFETCH(QStringList, existing);
    QFETCH(QString, sentence);
    // Makes "<tool>/skills" for each listed tool, so only those count as existing.
    for (const QString& tool : existing)
        QVERIFY(QDir().mkpath(home(tool + "/skills")));
    startWithSource();
    const std::optional<CatalogEntry> entry = repositoryEntry(*model, "review");

    // A request only asks for confirmation; it does not install.
    model->installs().requestInstallSelectedRepositorySkill();

    const std::optional<PendingConfirmation> asked = model->pendingConfirmation();
    QVERIFY(asked);
    QCOMPARE(asked->title, QString("Install Skill Locally"));
    QCOMPARE(asked->confirmTitle, QString("Install"));
    QVERIFY(!asked->isDestructive);
    // Builds one link line per tool, adding "(create directory if needed)" only when the row did
    // not make that tool's folder. In the row "only Cursor missing", only the Cursor line gets the
    // suffix.
    const auto line = [&](const QString& tool, const QString& name) {
        return "\n- " + name + " link: " + home(tool + "/skills/review") +
               (existing.contains(tool) ? "" : " (create directory if needed)");
    };
    // The copy line always carries the create suffix, since no test makes the library's review
    // folder.
    QCOMPARE(asked->message,
             "Install review for your local Codex, Claude, and Cursor skill directories?\n\n" +
                 sentence + "\n\nPlanned destinations:\n- Editable copy: " + copy() +
                 " (create directory if needed)" + line(".codex", "Codex") +
                 line(".claude", "Claude") + line(".cursor", "Cursor"));
    // The action names the three tools and the review row, so confirming installs what the message
    // showed.
    QCOMPARE(asked->action,
             PendingConfirmation::Action(PendingConfirmation::InstallSelectedRepositorySkill{
                 {ToolKind::codex, ToolKind::claude, ToolKind::cursor},
                 ConfirmationTarget::of(*entry)}));
    // Nothing is made before the user confirms.
    QVERIFY(!QFileInfo::exists(copy()));
}

void TestAppModelInstalls::requestNeedsARepositoryRow() {
    // A local skill in Codex's folder is selected instead of a repository row.
    makeSkill(home(".codex/skills/local"), "local");
    startWithSource();
    model->catalog().selectEntry(localEntry(*model, home(".codex/skills/local")));
    model->installs().requestInstallSelectedRepositorySkill();
    // Both the request and the direct install do nothing for a local row: no confirmation, no
    // binding and no error.
    QVERIFY(!model->pendingConfirmation());
    awaitTask(model->installs().installSelectedRepositorySkill({ToolKind::codex}));
    QVERIFY(model->installs().repositoryBindings().isEmpty());
    QVERIFY(!model->errorMessage());
}

void TestAppModelInstalls::secondInstallWhileOneRunsIsIgnored() {
    startWithSource();
    const QString reviewID = repositoryEntry(*model, "review")->id;
    // The install copies on a worker thread while a refresh fetches: its guard stays set until
    // the copy and its closing refresh have run.
    QCoro::Task<> fetching = model->gitHub().refreshGitHubSource(source);
    // This install is not awaited, so it is still running while the next one is tried.
    QCoro::Task<> first = model->installs().installSelectedRepositorySkill({ToolKind::codex});
    QCOMPARE(model->installs().installingRepositorySkillID(), reviewID);

    // With the first install still running, installing writing returns at once and leaves the
    // guard on review.
    model->catalog().selectEntry(repositoryEntry(*model, "writing"));
    awaitTask(model->installs().installSelectedRepositorySkill({ToolKind::codex}));
    QCOMPARE(model->installs().installingRepositorySkillID(), reviewID);

    // Once both tasks finish, the guard is clear, only review is bound, no copy of writing exists
    // and the activity log names Codex only.
    awaitTask(std::move(fetching));
    awaitTask(std::move(first));
    QVERIFY(!model->installs().installingRepositorySkillID());
    QCOMPARE(model->installs().repositoryBindings().size(), 1);
    QCOMPARE(model->installs().repositoryBindings().first().repositorySkillID, reviewID);
    QVERIFY(!QFileInfo::exists(home(".vesk/skills/writing")));
    QVERIFY(activityMessages(*model).contains("Installed review across Codex"));
}

void TestAppModelInstalls::installFailures_data() {
    // One row blocks Codex's folder through a root registered as not writable; the other puts a
    // file where Cursor's folder goes.
    QTest::addColumn<QString>("blocking");
    QTest::newRow("read-only directory at Codex's folder") << "read-only root";
    QTest::newRow("a file where Cursor's folder goes") << "file";
}

void TestAppModelInstalls::installFailures() {
    QFETCH(QString, blocking);
    QList<SkillRoot> roots;
    QString failure;
    // A plain file at .cursor makes creating .cursor/skills fail with "Not a directory".
    if (blocking == u"file") {
        writeFile(home(".cursor"), "not a folder");
        failure = home(".cursor/skills") + ": Not a directory";
    } else {
        // The Codex skills folder is added as a root that is neither writable nor auto-detected.
        // For this case the expected error is the model's "different skill already exists" text.
        roots.append(makeRoot(home(".codex/skills"), SkillRootKind::codexSkills,
                              {.isWritable = false, .isAutoDetected = false}));
        failure = "A different skill already exists at " + home(".codex/skills") +
                  ". Choose another directory or remove the existing folder first.";
    }
    startWithSource(roots);
    // Activity and roots are captured here so the checks can show the failed install added to
    // neither.
    const QStringList before = activityMessages(*model);
    const QList<SkillRoot> rootsBefore = model->installs().roots();

    awaitTask(model->installs().installSelectedRepositorySkill(
        {ToolKind::codex, ToolKind::claude, ToolKind::cursor}));

    // Whatever the cause, the error ends with the sentence saying nothing of the install was kept.
    QCOMPARE(model->errorMessage().value_or(QString()),
             failure + "\n\nNothing of the install was kept.");
    QVERIFY(model->installs().repositoryBindings().isEmpty());
    QVERIFY(!model->installs().installingRepositorySkillID());
    QCOMPARE(activityMessages(*model), before);
    QVERIFY(!QFileInfo::exists(copy()));
    // The directories made before the failure are gone, and were never tracked.
    QCOMPARE(model->installs().roots(), rootsBefore);
    QVERIFY(!QFileInfo::exists(home(".codex")));
    QVERIFY(!QFileInfo::exists(home(".claude")));
}

// Refused at Claude's folder after the install had made Cursor's directory, the copy and the
// Codex link: all of it goes again.
void TestAppModelInstalls::refusedInstallLeavesNothingBehind() {
    // Codex's skills folder exists, while a real folder holding the user's notes stands at
    // Claude's review place and blocks that link.
    QVERIFY(QDir().mkpath(home(".codex/skills")));
    writeFile(home(".claude/skills/review/notes.md"), "my own notes");
    startWithSource();
    const QList<SkillRoot> roots = model->installs().roots();
    // Whether the library folder existed after start is recorded, so the check only demands that
    // the failed install leave it as it found it.
    const bool libraryExisted = QFileInfo::exists(home(".vesk/skills"));

    awaitTask(model->installs().installSelectedRepositorySkill(
        {ToolKind::codex, ToolKind::claude, ToolKind::cursor}));

    QCOMPARE(model->errorMessage().value_or(QString()),
             "A different skill already exists at " + home(".claude/skills/review") +
                 ". Choose another directory or remove the existing folder first.\n\n"
                 "Nothing of the install was kept.");
    QVERIFY(!QFileInfo::exists(copy()));
    QCOMPARE(QFileInfo::exists(home(".vesk/skills")), libraryExisted);
    // The link test comes first because QFileInfo::exists follows links and is false for a
    // dangling one.
    QVERIFY(!isSymbolicLink(home(".codex/skills/review")));
    QVERIFY(!QFileInfo::exists(home(".codex/skills/review")));
    // The Codex skills folder made before the install stays.
    QVERIFY(QFileInfo(home(".codex/skills")).isDir());
    QVERIFY(!QFileInfo::exists(home(".cursor")));
    QCOMPARE(readFile(home(".claude/skills/review/notes.md")), QByteArray("my own notes"));
    QCOMPARE(model->installs().roots(), roots);
    QVERIFY(model->installs().repositoryBindings().isEmpty());
    QVERIFY(!model->installs().installingRepositorySkillID());
}

void TestAppModelInstalls::extrasFollowTheInstall() {
    startWithSource();
    const CatalogEntry row = *repositoryEntry(*model, "review");
    // A note and a review mark are set on the repository row before it is installed.
    model->extras().updatePrivateNote("Check the output first", row);
    model->extras().markReviewed(row);

    installSkill();

    // After installSkill, the selected entry is the installed local skill, whose feature key
    // differs from the repository row's key.
    const std::optional<CatalogEntry> installed =
        model->catalog().catalogEntry(model->catalog().selectedEntryID());
    QVERIFY(installed && installed->localSkill);
    QVERIFY(installed->featureKey() != row.featureKey());
    // The note and review moved to the installed entry, and the note is gone from the repository
    // row's key.
    QCOMPARE(model->extras().privateNote(installed)->body, QString("Check the output first"));
    QVERIFY(model->extras().reviewMetadata(installed).lastReviewedAt);
    QVERIFY(!model->extras().skillFeatureState().notesBySkill.contains(row.featureKey()));
}

void TestAppModelInstalls::deletedToolLinkComesBack() {
    startWithSource();
    installSkill();
    // QFile::remove deletes the link itself, not the copy it points to.
    QVERIFY(QFile::remove(home(".claude/skills/review")));

    refresh();
    // storedLink reads where the link points. The refresh made Claude's link again and records no
    // conflict.
    QCOMPARE(storedLink(home(".claude/skills/review")), copy());
    QCOMPARE(binding().conflictSummary, std::nullopt);

    // A tool folder the user removed altogether is not made again.
    QVERIFY(QDir(home(".cursor")).removeRecursively());
    refresh();
    QVERIFY(!QFileInfo::exists(home(".cursor")));
    // The binding still lists Cursor's link place even though it is not remade.
    QVERIFY(binding().linkedPaths.contains(home(".cursor/skills/review")));
    QVERIFY(!model->errorMessage());
}

void TestAppModelInstalls::realFolderAtALinkSurvivesWithAConflict() {
    startWithSource();
    installSkill();
    const QString recorded = home(".codex/skills/review");
    // The link is replaced by a real folder that holds a user file.
    QVERIFY(QFile::remove(recorded));
    writeFile(recorded + "/notes.txt", "my own notes");

    refresh();

    QCOMPARE(readFile(recorded + "/notes.txt"), QByteArray("my own notes"));
    QVERIFY(!isSymbolicLink(recorded));
    // The refresh leaves the folder and its file as they were, records this conflict, and shows
    // the row with conflict status.
    QCOMPARE(binding().conflictSummary,
             "A file or folder that is not a link to the installed copy stands at " + recorded +
                 ", so Vesk left it alone. Move it away to link the copy there again.");
    QCOMPARE(toString(model->catalog().catalogEntry(model->catalog().selectedEntryID())->status),
             toString(CatalogStatus::conflict));
}

// The sync moves the user's folder into the library and leaves a link to it; the refresh after it
// keeps that link, so Claude still reads the user's version, not the install's.
void TestAppModelInstalls::syncKeepsTheUsersFolderAtALinkPlace() {
    startWithSource();
    installSkill();
    const QString recorded = home(".claude/skills/review");
    QVERIFY(QFile::remove(recorded));
    // A real skill named "My review" stands where Claude's link was; the refresh records it as a
    // conflict.
    makeSkill(recorded, "My review");
    refresh();
    const QString conflict =
        "A file or folder that is not a link to the installed copy stands at " + recorded +
        ", so Vesk left it alone. Move it away to link the copy there again.";
    QCOMPARE(binding().conflictSummary, conflict);

    // After the sync, the user's folder lives at copy("review-migrated-2") and a link to it stands
    // at the recorded place. Reading through that link still gives the user's SKILL.md.
    awaitTask(model->installs().runFirstLaunchMigration());

    QVERIFY2(!model->errorMessage(), qPrintable(model->errorMessage().value_or("")));
    QCOMPARE(readFile(recorded + "/SKILL.md"), skillDocument("My review", "A test skill"));
    QCOMPARE(storedLink(recorded), copy("review-migrated-2"));
    // Codex's link still leads to the install's copy, and the conflict stays because Claude's
    // place does not link to that copy.
    QCOMPARE(storedLink(home(".codex/skills/review")), copy());
    QCOMPARE(binding().conflictSummary, conflict);
    // The moved folder shows as a local entry of its own.
    QVERIFY(localEntry(*model, copy("review-migrated-2")));
}

// With the install's copy deleted by hand, the user's own folder at one of its link places goes
// to a name of its own: the install does not adopt it, and the other tools keep reading nothing
// where the install's links lead.
void TestAppModelInstalls::syncNeverPutsTheUsersFolderAtAMissingCopy() {
    startWithSource();
    installSkill();
    // The install's copy is deleted by hand before the user's folder is put in Claude's place.
    QVERIFY(QDir(copy()).removeRecursively());
    const QString recorded = home(".claude/skills/review");
    QVERIFY(QFile::remove(recorded));
    makeSkill(recorded, "My review");
    refresh();

    awaitTask(model->installs().runFirstLaunchMigration());

    QVERIFY2(!model->errorMessage(), qPrintable(model->errorMessage().value_or("")));
    // The copy is not recreated, so Codex's link leads nowhere, and the binding reports the
    // missing-copy summary.
    QVERIFY(!QFileInfo::exists(copy()));
    QCOMPARE(storedLink(recorded), copy("review-migrated-2"));
    QCOMPARE(readFile(recorded + "/SKILL.md"), skillDocument("My review", "A test skill"));
    QVERIFY(!QFileInfo::exists(home(".codex/skills/review/SKILL.md")));
    QCOMPARE(binding().conflictSummary, RepositoryInstallStore::missingCopySummary());
}

void TestAppModelInstalls::bothChangedUntilSyncIsTurnedOff() {
    startWithSource();
    installSkill();
    // The copy gets a local edit while the remote commits a different one, then the source is
    // fetched.
    const QByteArray local = skillDocument("review", "review skill", "My local edit\n");
    writeFile(copy() + "/SKILL.md", local);
    remote->write("skills/review/SKILL.md", skillDocument("review", "review skill", "Upstream\n"));
    remote->commit("Upstream edit");
    awaitTask(model->gitHub().refreshGitHubSource(source));
    // Before approval only the copy differs from what was installed: no conflict.
    QCOMPARE(binding().conflictSummary, std::nullopt);

    // Approving with both sides changed keeps the local copy and records the conflict.
    awaitTask(model->gitHub().approveGitHubUpdate(source));

    QCOMPARE(binding().conflictSummary,
             QString("The editable installed copy changed locally while the GitHub source also "
                     "advanced. Reinstall from GitHub to reset the local copy, or keep the local "
                     "edits and stop syncing."));
    QCOMPARE(readFile(copy() + "/SKILL.md"), local);

    // Sync is turned off by storing a changed record. After a refresh, the conflict is gone and
    // the local edit stays.
    RepositoryInstallBinding unsynced = binding();
    unsynced.syncEnabled = false;
    model->installs().upsertRepositoryBinding(unsynced);
    refresh();
    QCOMPARE(binding().conflictSummary, std::nullopt);
    QCOMPARE(readFile(copy() + "/SKILL.md"), local);
}

void TestAppModelInstalls::vanishedSourceIsNoLongerIndexed() {
    startWithSource();
    installSkill();

    // Removing the source leaves the copy and its links but marks the binding.
    awaitTask(model->gitHub().removeGitHubSource(source));

    QCOMPARE(binding().conflictSummary,
             QString("The GitHub source is no longer indexed, so the linked install cannot "
                     "refresh."));
    // The install itself stays.
    QVERIFY(QFileInfo(copy() + "/SKILL.md").isFile());
    QCOMPARE(storedLink(home(".codex/skills/review")), copy());
}

// A hidden file the user keeps beside a script survives the update it does not take part in.
void TestAppModelInstalls::approvedUpdateKeepsWhatTheUserAdded() {
    // The script is committed before start, so the install copies the scripts folder, and .env is
    // added only in the copy.
    remote->write("skills/review/scripts/run.sh", "echo run\n");
    remote->commit("Script");
    startWithSource();
    installSkill();
    writeFile(copy() + "/scripts/.env", "TOKEN=mine\n");
    const QByteArray upstream = skillDocument("review", "review skill", "Upstream\n");
    remote->write("skills/review/SKILL.md", upstream);
    remote->commit("Upstream edit");
    awaitTask(model->gitHub().refreshGitHubSource(source));

    awaitTask(model->gitHub().approveGitHubUpdate(source));

    // The approval writes the new SKILL.md, keeps .env, records no conflict and logs the update.
    QVERIFY2(!model->errorMessage(), qPrintable(model->errorMessage().value_or("")));
    QCOMPARE(binding().conflictSummary, std::nullopt);
    QCOMPARE(readFile(copy() + "/SKILL.md"), upstream);
    QCOMPARE(readFile(copy() + "/scripts/.env"), QByteArray("TOKEN=mine\n"));
    QVERIFY(activityMessages(*model).contains("Updated linked install for review"));
}

// One copy whose tree cannot be read (a path too long to name, which fails for any user) gets
// its failure as its conflict; the other install still updates and the refresh shows no error.
void TestAppModelInstalls::unreadableCopyKeepsOtherInstallsUpdating() {
    startWithSource();
    installSkill();
    installSkill("writing");
    // Written where it fits the path limit, then pushed past it by renaming a folder above it.
    QString deep = copy() + "/d";
    // The loop adds 190-character folders while more than 191 characters would still remain. The y
    // folder is then sized so that deep plus "/f.txt" is exactly fileLength, 4090 characters.
    const qsizetype fileLength = 4090;
    while (fileLength - deep.size() - 6 > 191)
        deep += '/' + QString(190, 'x');
    deep += '/' + QString(fileLength - deep.size() - 7, 'y');
    writeFile(deep + "/f.txt", "deep");
    // Renaming "d" to 41 characters lengthens every path below it by 40, so the file's path
    // becomes 4130 characters.
    QVERIFY(QDir(copy()).rename("d", QString(41, 'd')));
    // Put back afterwards, so the test's folder can be removed.
    const auto restore = qScopeGuard([&] { QDir(copy()).rename(QString(41, 'd'), "d"); });
    const QByteArray upstream = skillDocument("writing", "writing skill", "Upstream\n");
    remote->write("skills/writing/SKILL.md", upstream);
    remote->commit("Upstream edit");
    // Claude's link to writing is removed, so this update must also remake it despite review's
    // failure.
    QVERIFY(QFile::remove(home(".claude/skills/writing")));
    awaitTask(model->gitHub().refreshGitHubSource(source));

    awaitTask(model->gitHub().approveGitHubUpdate(source));

    QVERIFY2(!model->errorMessage(), qPrintable(model->errorMessage().value_or("")));
    const QList<RepositoryInstallBinding> bindings = model->installs().repositoryBindings();
    // Finds a binding by its copy path and dereferences the result, so the named copy must be
    // bound.
    const auto bindingOf = [&](const QString& name) {
        return *std::find_if(bindings.cbegin(), bindings.cend(),
                             [&](const auto& binding) { return binding.localPath == copy(name); });
    };
    const QString failure = bindingOf("review").conflictSummary.value_or(QString());
    // Only the start and end are checked because the middle is the long path. On failure, the
    // first and last 100 characters are printed.
    QVERIFY2(failure.startsWith("The linked install could not refresh: " + copy() + '/') &&
                 failure.endsWith(": File name too long"),
             qPrintable(failure.left(100) + " ... " + failure.right(100)));
    QCOMPARE(bindingOf("writing").conflictSummary, std::nullopt);
    QCOMPARE(readFile(copy("writing") + "/SKILL.md"), upstream);
    QCOMPARE(storedLink(home(".claude/skills/writing")), copy("writing"));
}

// Quit ends the model while an install's copy runs on a worker thread. The install completes
// with its record, so the next start shows the installed copy of the repository skill.
void TestAppModelInstalls::installRunningWhenTheModelEndsKeepsItsRecord() {
    startWithSource();
    // The install is started, then the model is dropped while the copy runs; awaiting the task
    // lets it finish.
    QCoro::Task<> installing = model->installs().installSelectedRepositorySkill({ToolKind::codex});
    model.reset();
    awaitTask(std::move(installing));
    QVERIFY(QFileInfo::exists(copy() + "/SKILL.md"));

    // A new model reads the stored record: one binding at the copy, with its local entry tied to
    // review's repository skill.
    startNewModel();
    QCOMPARE(model->installs().repositoryBindings().size(), 1);
    QCOMPARE(binding().localPath, copy());
    const std::optional<CatalogEntry> installed = localEntry(*model, copy());
    QVERIFY(installed);
    QVERIFY(installed->repositoryBinding);
    QCOMPARE(installed->repositoryBinding->repositorySkillID,
             repositoryEntry(*model, "review")->repositorySkill->id);
}

// The user turns sync off while an approved update is copied into the installed copy. The
// switch stays off and the update's record is kept, so turning sync on again finds the copy
// as it was applied, with no conflict.
void TestAppModelInstalls::syncTurnedOffWhileAnUpdateIsCopiedKeepsBoth() {
    startWithSource();
    installSkill();
    const QByteArray upstream = skillDocument("review", "review skill", "Upstream\n");
    remote->write("skills/review/SKILL.md", upstream);
    remote->commit("Upstream edit");
    awaitTask(model->gitHub().refreshGitHubSource(source));

    // The model's worker threads are held as the installs step begins, so its copy waits for
    // them and the switch is turned, from the event loop, before the copy is made.
    QThreadPool& workers = *AppModel::workerThreads();
    QSemaphore held;
    // Makes the hook act only once, on the first installs step.
    bool armed = true;
    onStep = [&](RefreshStep step) {
        if (!armed || step != RefreshStep::reconcileRepositoryInstalls)
            return;
        armed = false;
        // One job per pool thread blocks on the semaphore, so the copy cannot start until they are
        // released.
        for (int thread = 0; thread < workers.maxThreadCount(); ++thread)
            workers.start([&held] { held.acquire(); });
        // Queued to the event loop, so sync is turned off while the workers are held.
        QMetaObject::invokeMethod(
            this,
            [&] {
                // The scope guard releases every worker even if QVERIFY returns from the lambda
                // early.
                const auto letWorkersGo =
                    qScopeGuard([&] { held.release(workers.maxThreadCount()); });
                const std::optional<CatalogEntry> installed = localEntry(*model, copy());
                QVERIFY(installed);
                model->setSyncEnabled(false, *installed);
            },
            Qt::QueuedConnection);
    };
    awaitTask(model->gitHub().approveGitHubUpdate(source));
    // Shows the hook ran during the approval.
    QVERIFY(!armed);

    // The update is in the copy, sync stays off, and the last applied hash equals the installed
    // copy's content hash.
    QCOMPARE(readFile(copy() + "/SKILL.md"), upstream);
    QVERIFY(!binding().syncEnabled);
    QCOMPARE(binding().lastAppliedSourceHash,
             std::optional(localEntry(*model, copy())->localSkill->contentHash));

    // Turning sync on again and refreshing finds no conflict and leaves the update in place.
    model->setSyncEnabled(true, *localEntry(*model, copy()));
    refresh();
    QCOMPARE(binding().conflictSummary, std::nullopt);
    QCOMPARE(readFile(copy() + "/SKILL.md"), upstream);
}

void TestAppModelInstalls::changeOnOneOfTwoRecordsOfACopyStaysOnIt_data() {
    // With false, two skill ids share one copy path; with true, one skill id has two copies.
    QTest::addColumn<bool>("sameSkill");
    QTest::newRow("two records of one copy") << false;
    QTest::newRow("two records of one repository skill") << true;
}

// A stored list may hold two records of one copy or of one repository skill: a change made on
// the second is stored over the second, and the first stays as it was.
void TestAppModelInstalls::changeOnOneOfTwoRecordsOfACopyStaysOnIt() {
    QFETCH(bool, sameSkill);
    startNewModel();
    const RepositoryInstallBinding first =
        repositoryBinding("github:A:/checkout/skills/review", home(".vesk/skills/review"));
    const RepositoryInstallBinding second =
        sameSkill ? repositoryBinding(first.repositorySkillID, home(".vesk/skills/review-2"))
                  : repositoryBinding("github:B:/checkout/skills/review", first.localPath);
    // Both records are stored first, then the changed second is upserted. Only the second is
    // replaced and the order is kept.
    model->installs().setRepositoryBindings({first, second});
    RepositoryInstallBinding changed = second;
    changed.syncEnabled = !second.syncEnabled;

    model->installs().upsertRepositoryBinding(changed);

    QCOMPARE(model->installs().repositoryBindings(), (QList{first, changed}));
}

// Runs the tests under a QCoreApplication with no GUI. The moc include is needed because the
// Q_OBJECT class is declared in this file.
QTEST_GUILESS_MAIN(TestAppModelInstalls)
#include "tst_appmodelinstalls.moc"
