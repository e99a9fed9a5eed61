/*
 * Checks that operations which change the disk, when started from inside a running refresh, wait
 * until that refresh has ended. Each test starts the model with a hook that runs at every
 * RefreshStep. The test arms the hook just before it starts a refresh. When that refresh reaches
 * its git-sources step, the hook starts an operation and keeps the unawaited task in a
 * StartedOperation. The test awaits the refresh first, then the stored task, and only then checks
 * the disk, the activity log, the bindings and the editor draft. Because the hook clears its flag
 * as it fires, it acts once, and refreshes run before arming do nothing.
 */
#include "model/AppModel.h"
#include "model/GitHubSources.h"
#include "model/SkillCatalog.h"
#include "model/SkillEditor.h"
#include "model/WorkspaceSession.h"

#include "installs/RepositoryInstallStore.h"
#include "library/FileHelpers.h"
#include "library/SkillScanner.h"
#include "model/SkillInstalls.h"
#include "support/Fixtures.h"
#include "support/GitFixtures.h"
#include "support/ModelFixture.h"
#include "support/RecordFixtures.h"
#include "support/RecordingDesktopServices.h"
#include "support/TaskSupport.h"
#include "support/TestEnvironment.h"
#include "workspace/WorkspaceStore.h"

#include <QDir>
#include <QFileInfo>
#include <QTest>

#include <optional>

using namespace Fixtures;

namespace {

// A coroutine started from inside a refresh step, awaited once the refresh has ended.
struct StartedOperation {
    // Stays empty until the hook starts an operation, so a test can check that the hook really
    // fired before it moves the task out and awaits it.
    std::optional<QCoro::Task<>> task;
};

// Turns a Task<bool> into a Task<> so that save and create, which report a bool, fit the same slot
// as rename, delete and removeRoot. The bool is dropped; tests judge the outcome by errorMessage
// and the disk instead.
QCoro::Task<> ignoringResult(QCoro::Task<bool> task) {
    co_await task;
}

} // namespace

// Operations that change the disk wait for a refresh that is running, so no step of it sees
// their change half-way.
class TestAppModelOperations : public QObject, public ModelFixture {
    Q_OBJECT

private slots:
    void init();
    void cleanup();

    void operationsWaitForARunningRefresh_data();
    void operationsWaitForARunningRefresh();
    void confirmedOperationsActOnTheConfirmedSkill_data();
    void confirmedOperationsActOnTheConfirmedSkill();
    void typingWhileASaveWaitsIsKept();
    void saveDuringTheGitStepKeepsTheEditAgainstAnAdvancedSource();

private:
    void startModel(std::function<void(RefreshStep)> hook, const QStringList& experiments = {});
    std::optional<CatalogEntry> installedCopyRow() const;
};

void TestAppModelOperations::init() {
    setUpFixture();
}

void TestAppModelOperations::cleanup() {
    tearDownFixture();
}

// Writes a state file with onboarding done and each named experiment forced on, so the model loads
// it at start-up, then starts the model with the hook passed on to startNewModel.
void TestAppModelOperations::startModel(std::function<void(RefreshStep)> hook,
                                        const QStringList& experiments) {
    PersistedAppState state;
    state.completedFirstLaunchOnboarding = true;
    for (const QString& experiment : experiments)
        state.experimentOverrides.insert(experiment, true);
    writeStateFile(*env, state);
    startNewModel(std::chrono::seconds(300), false, std::move(hook));
}

// Returns the first catalog row that has both a local skill and a repository binding, which is the
// on-disk copy of a repository install, or nullopt if there is none.
std::optional<CatalogEntry> TestAppModelOperations::installedCopyRow() const {
    for (const CatalogEntry& entry : model->catalog().catalogEntries()) {
        if (entry.localSkill && entry.repositoryBinding)
            return entry;
    }
    return std::nullopt;
}

void TestAppModelOperations::operationsWaitForARunningRefresh_data() {
    QTest::addColumn<QString>("operation");
    QTest::newRow("save") << "save";
    QTest::newRow("create") << "create";
    QTest::newRow("rename") << "rename";
    QTest::newRow("delete") << "delete";
    // This row removes the first root. It has no branch in the final checks; it is covered only by
    // the observation changing and by the error banner staying empty.
    QTest::newRow("remove directory") << "remove directory";
}

// Each operation is started while a refresh waits in its GitHub step. Until that refresh has
// recorded its end, the disk and the roots are as they were; then the operation does its work
// and records its own line.
void TestAppModelOperations::operationsWaitForARunningRefresh() {
    QFETCH(QString, operation);
    const QString folder = makeSkill(home(".vesk/skills/notes"), "notes");
    const QString document = folder + "/SKILL.md";
    const QByteArray original = readFile(document);
    const QString created = home(".vesk/skills/fresh");
    const QString renamed = home(".vesk/skills/journal");

    // What the disk and the roots look like; it must not change before the refresh ends.
    const auto observed = [&] {
        // The four facts are the document text, whether the created folder exists, whether the
        // renamed folder exists, and whether the original folder is still present. Each root is
        // then added with its enabled flag, so removeRoot shows up as a changed line.
        QStringList facts{QString::fromUtf8(readFile(document)),
                          QFileInfo::exists(created) ? "created" : "not created",
                          QFileInfo::exists(renamed) ? "renamed" : "not renamed",
                          QFileInfo::exists(folder) ? "present" : "gone"};
        for (const SkillRoot& root : model->installs().roots())
            facts.append(root.path + (root.enabled ? " on" : " off"));
        return facts;
    };

    // armed makes the hook one-shot. atRefreshEnd is filled at the first recordActivity step after
    // the operation started, which belongs to the refresh still running, before the operation has
    // had its turn.
    bool armed = false;
    StartedOperation started;
    QStringList before;
    std::optional<QStringList> atRefreshEnd;
    startModel([&](RefreshStep step) {
        // armed is cleared before the operation starts, so a refresh that the operation itself
        // runs cannot start a second operation.
        if (armed && step == RefreshStep::refreshGitSources) {
            armed = false;
            before = observed();
            if (operation == "save") {
                started.task = ignoringResult(model->editor().saveEditorDraft());
            } else if (operation == "create") {
                started.task = ignoringResult(model->editor().createSkill(
                    SkillEditorDraft{"fresh", "A new skill", "Body\n"}));
            } else if (operation == "rename") {
                started.task = model->editor().renameSelectedSkill();
            } else if (operation == "delete") {
                started.task = model->editor().deleteSelectedSkill();
            } else {
                started.task =
                    model->installs().removeRoot(model->installs().roots().constFirst().id);
            }
        } else if (started.task && !atRefreshEnd && step == RefreshStep::recordActivity) {
            atRefreshEnd = observed();
        }
    });
    // Selecting notes gives save, rename and delete their target. The draft edits below decide
    // what save writes and the name rename moves to.
    model->catalog().selectEntry(localEntry(*model, folder));
    QVERIFY(model->editor().selectedLocalSkill());
    SkillEditorDraft draft = model->editor().editorDraft();
    if (operation == "save")
        draft.body = "Edited while a refresh ran\n";
    else if (operation == "rename")
        draft.name = "journal";
    model->editor().setEditorDraft(draft);

    // Armed only now, so the refresh run at model start-up did not trigger the hook.
    armed = true;
    // This returns when the refresh has finished, while the operation started inside it is still
    // pending in started.task.
    awaitTask(model->refresh(QStringLiteral("Manual refresh"), true, false));
    QVERIFY(started.task);
    QVERIFY(atRefreshEnd);
    // Equal lists mean nothing the operation does was visible at the refresh's last step.
    QCOMPARE(*atRefreshEnd, before);

    awaitTask(std::move(*started.task));
    QVERIFY2(!model->errorMessage(), qPrintable(model->errorMessage().value_or("")));
    // Proves each operation did change something, including the remove-directory row, which has no
    // branch below.
    QVERIFY(observed() != before);
    // activityMessages lists the newest line first, so this is the operation's own line.
    const QString line = activityMessages(*model).first();
    if (operation == "save") {
        QVERIFY(readFile(document).endsWith("Edited while a refresh ran\n"));
        QCOMPARE(line, QString("Saved notes"));
    } else if (operation == "create") {
        QVERIFY(QFileInfo::exists(created + "/SKILL.md"));
        QCOMPARE(line, QString("Created new skill fresh"));
    } else if (operation == "rename") {
        QVERIFY(QFileInfo::exists(renamed + "/SKILL.md"));
        QCOMPARE(line, QString("Renamed notes"));
    } else if (operation == "delete") {
        QVERIFY(!QFileInfo::exists(folder));
        QCOMPARE(line, QString("Deleted notes"));
    }
    // Both the refresh and the operation have finished, so the model no longer reports a refresh.
    QVERIFY(!model->isRefreshing());
}

// The save writes the draft the user saved; what they type while it waits for its turn stays
// in the editor as unsaved changes.
void TestAppModelOperations::confirmedOperationsActOnTheConfirmedSkill_data() {
    QTest::addColumn<QString>("operation");
    QTest::addColumn<bool>("selectionMoves");
    // Each of the four operations gets two rows, one where the selection stays and one where it
    // moves: eight rows in all.
    for (const char* operation : {"delete", "rename", "publish", "workspace install"}) {
        QTest::addRow("%s", operation) << operation << false;
        QTest::addRow("%s, the selection moves to another skill while it waits", operation)
            << operation << true;
    }
}

// The user confirms an action on one skill while a refresh holds the turn, and the selection
// may move to another skill before the action gets its turn (a click, or a refresh that moves
// it). The action works on the skill the user confirmed, never on the one selected by then.
void TestAppModelOperations::confirmedOperationsActOnTheConfirmedSkill() {
    QFETCH(QString, operation);
    QFETCH(bool, selectionMoves);
    // A workspace install acts on a shared row with no local copy. Its first and moved selections
    // are therefore delta and epsilon rather than alpha and beta.
    const bool shared = operation == "workspace install";

    // A teammate shares two skills, delta and epsilon, for the install.
    WorkspaceStore teammate(env->path("ben/profile.json"), clock,
                            UserInfo{"Ben Okafor", "ben", "ben-pc"}, englishCollator());
    // The model receives this same workspace through its state file below, so it sees what this
    // store publishes.
    const WorkspaceConfig workspace = teammate.connectWorkspace(env->path("shared/Platform"));
    const SkillScanner scanner(env->home(), englishCollator(), nullptr);
    makeSkill(env->path("ben/skills/delta"), "delta");
    makeSkill(env->path("ben/skills/epsilon"), "epsilon");
    // Each skill found in the teammate's folder is published, which gives the two shared rows
    // delta and epsilon.
    for (const LocalSkill& skill :
         scanner.scanDirectorySkills(makeRoot(env->path("ben/skills"), SkillRootKind::codexSkills))
             .skills)
        teammate.publishSkill(skill, std::nullopt, workspace);

    // Here alpha's document is named gamma, so renaming moves it without unsaved edits.
    const QString alpha =
        makeSkill(home(".vesk/skills/alpha"), operation == "rename" ? "gamma" : "alpha");
    const QString beta = makeSkill(home(".vesk/skills/beta"), "beta");
    // Creates the install target so it exists as a root that installRoot can find.
    QVERIFY(QDir().mkpath(home(".codex/skills")));
    // Kept so the test can prove that no row touches beta, even when the selection moves to it.
    const QByteArray betaDocument = readFile(beta + "/SKILL.md");

    // Finds a workspace row with no local copy by its display name, or nullopt if there is none.
    const auto sharedOnly = [&](const QString& name) -> std::optional<CatalogEntry> {
        for (const CatalogEntry& entry : model->catalog().catalogEntries()) {
            if (entry.workspaceSkill && !entry.localSkill && entry.displayName() == name)
                return entry;
        }
        return std::nullopt;
    };
    // Returns the root at the install folder, or a default SkillRoot if the model has no such
    // root.
    const auto installRoot = [&] {
        for (const SkillRoot& root : model->installs().roots()) {
            if (root.path == home(".codex/skills"))
                return root;
        }
        return SkillRoot();
    };

    bool armed = false;
    StartedOperation started;
    PersistedAppState state;
    state.completedFirstLaunchOnboarding = true;
    state.workspace = workspace;
    writeStateFile(*env, state);
    startNewModel(std::chrono::seconds(300), true, [&](RefreshStep step) {
        if (!armed || step != RefreshStep::refreshGitSources)
            return;
        armed = false;
        if (operation == "delete")
            model->editor().requestDeleteSelectedSkill();
        else if (operation == "rename")
            model->editor().requestRenameSelectedSkill();
        else if (operation == "publish")
            model->workspaceSession()->requestPublishSelectedSkill();
        else
            model->workspaceSession()->requestInstallSelectedWorkspaceSkill(installRoot());
        QVERIFY(model->pendingConfirmation());
        // Confirms the question captured just now. The task then waits for the refresh to give up
        // its turn.
        started.task = model->confirmPendingConfirmation(*model->pendingConfirmation());
        // The selection moves only after confirming, so the action must take its target from the
        // confirmation.
        if (selectionMoves)
            model->catalog().selectEntry(shared ? sharedOnly("epsilon") : localEntry(*model, beta));
    });
    // The starting selection is delta for a workspace install and alpha for every other row.
    model->catalog().selectEntry(shared ? sharedOnly("delta") : localEntry(*model, alpha));
    QVERIFY(model->catalog().selectedEntryID());

    armed = true;
    awaitTask(model->refresh(std::nullopt, true, false));
    QVERIFY(started.task);
    awaitTask(std::move(*started.task));

    QVERIFY2(!model->errorMessage(), qPrintable(model->errorMessage().value_or("")));
    // Beta's document is byte-for-byte unchanged in every row.
    QCOMPARE(readFile(beta + "/SKILL.md"), betaDocument);
    const QString line = activityMessages(*model).first();
    const auto boundFolders = [&] {
        QStringList folders;
        for (const SkillBinding& binding : model->workspaceSession()->bindings())
            folders.append(binding.localPath);
        return folders;
    };
    if (operation == "delete") {
        QVERIFY(!QFileInfo::exists(alpha));
        QCOMPARE(line, QString("Deleted alpha"));
    } else if (operation == "rename") {
        QVERIFY(!QFileInfo::exists(alpha));
        QVERIFY(QFileInfo::exists(home(".vesk/skills/gamma/SKILL.md")));
        QCOMPARE(line, QString("Renamed gamma"));
    } else if (operation == "publish") {
        // Publishing alpha creates exactly one binding, at alpha's folder.
        QCOMPARE(boundFolders(), QStringList{alpha});
        QCOMPARE(line, QString("Published alpha"));
    } else {
        // Only delta, the confirmed skill, is installed; epsilon, selected by then, is not, and
        // the single binding points at delta's new folder.
        QVERIFY(QFileInfo::exists(home(".codex/skills/delta/SKILL.md")));
        QVERIFY(!QFileInfo::exists(home(".codex/skills/epsilon")));
        QCOMPARE(boundFolders(), QStringList{home(".codex/skills/delta")});
        QVERIFY2(line.startsWith("Installed delta into "), qPrintable(line));
    }
}

// A save started inside the refresh writes the draft as it stood when saveEditorDraft was called.
// Text appended right after that call stays in the editor as unsaved changes.
void TestAppModelOperations::typingWhileASaveWaitsIsKept() {
    const QString folder = makeSkill(home(".vesk/skills/notes"), "notes");
    bool armed = false;
    StartedOperation started;
    startModel([&](RefreshStep step) {
        if (armed && step == RefreshStep::refreshGitSources) {
            armed = false;
            // The save is requested first and the typing happens before the save gets its turn,
            // because the refresh still holds it.
            started.task = ignoringResult(model->editor().saveEditorDraft());
            SkillEditorDraft typing = model->editor().editorDraft();
            typing.body += "and more";
            model->editor().setEditorDraft(typing);
        }
    });
    model->catalog().selectEntry(localEntry(*model, folder));
    SkillEditorDraft draft = model->editor().editorDraft();
    draft.body = "Saved text\n";
    model->editor().setEditorDraft(draft);

    armed = true;
    awaitTask(model->refresh(std::nullopt, true, false));
    QVERIFY(started.task);
    awaitTask(std::move(*started.task));

    // The file ends with "Saved text\n" only; the later "and more" never reached the disk.
    QVERIFY(readFile(folder + "/SKILL.md").endsWith("\nSaved text\n"));
    // The draft keeps both parts, "Saved text\nand more", and is marked unsaved because it differs
    // from the file.
    QCOMPARE(model->editor().editorDraft().body, QString("Saved text\nand more"));
    QVERIFY(model->editor().hasUnsavedChanges());
    QCOMPARE(activityMessages(*model).first(), QString("Saved notes"));
}

// A user saves the installed copy of a GitHub skill while a refresh is fetching an update of it
// that applies at once. The refresh leaves the copy alone while the editor holds edits of it,
// the save then writes them, and the install reports that both sides changed: the user's text
// is on disk and the update waits in the checkout.
void TestAppModelOperations::saveDuringTheGitStepKeepsTheEditAgainstAnAdvancedSource() {
    // A local git remote with one skill at skills/review, committed so it can be added as a
    // source.
    GitRemote remote(*env, "tools");
    remote.writeSkill("skills/review", "review");
    remote.commit("First");

    bool armed = false;
    StartedOperation started;
    // Both experiments are switched on so the model reads repository sources and applies their
    // updates on its own.
    startModel(
        [&](RefreshStep step) {
            if (armed && step == RefreshStep::refreshGitSources) {
                armed = false;
                started.task = ignoringResult(model->editor().saveEditorDraft());
            }
        },
        {"githubSources", "githubAutoApply"});
    QVERIFY(awaitTask(
        model->gitHub().addGitHubSource("", remote.githubURL().chopped(4) + "/tree/main/skills",
                                        "main", GitRepositorySyncPolicy::autoApply)));
    model->catalog().selectEntry(repositoryEntry(*model, "review"));
    // Installs the selected repository skill for one tool. This creates the managed copy in the
    // library that is later selected through installedCopyRow.
    awaitTask(model->installs().installSelectedRepositorySkill({ToolKind::codex}));
    QVERIFY2(!model->errorMessage(), qPrintable(model->errorMessage().value_or("")));
    const QString copy = home(".vesk/skills/review");
    const std::optional<CatalogEntry> row = installedCopyRow();
    QVERIFY(row);
    model->catalog().selectEntry(row);

    // The upstream commit lands after the install, so the refresh's git step finds an update to
    // apply.
    const QByteArray upstream = skillDocument("review", "review skill", "Upstream body\n");
    remote.write("skills/review/SKILL.md", upstream);
    remote.commit("Improve review");
    // The local edit sits in the editor, unsaved, when the refresh starts.
    SkillEditorDraft draft = model->editor().editorDraft();
    draft.body = "My local body\n";
    model->editor().setEditorDraft(draft);

    armed = true;
    awaitTask(model->refresh(std::nullopt, true, true));
    QVERIFY(started.task);
    awaitTask(std::move(*started.task));

    QVERIFY2(!model->errorMessage(), qPrintable(model->errorMessage().value_or("")));
    // The copy on disk holds the user's text, while the checkout holds the upstream document.
    QVERIFY(readFile(copy + "/SKILL.md").endsWith("My local body\n"));
    QCOMPARE(readFile(model->gitHub().gitSources().constFirst().checkoutPath +
                      "/skills/review/SKILL.md"),
             upstream);
    // The single install binding carries the summary the store uses when both sides changed.
    QCOMPARE(model->installs().repositoryBindings().size(), 1);
    QCOMPARE(model->installs().repositoryBindings().constFirst().conflictSummary,
             std::optional<QString>(RepositoryInstallStore::bothChangedSummary()));
}

QTEST_GUILESS_MAIN(TestAppModelOperations)
#include "tst_appmodeloperations.moc"
