/*
 * Checks how the model carries out confirmations once they are answered. Each test either gets the
 * model to ask for a confirmation or builds one itself, answers it through confirm, and then
 * inspects the files on disk, the selection, the editor draft, the error message and the activity
 * log. Before each test, init creates two skill folders, alpha and beta, and cleanup tears the
 * fixture down. The data-driven tests cover two things: rename, delete and publish confirmations
 * that a later selection change has made stale, and publish acting on the result of its own save
 * step.
 */
#include "model/AppModel.h"
#include "model/SkillCatalog.h"
#include "model/SkillEditor.h"
#include "model/WorkspaceSession.h"

#include "library/FileHelpers.h"
#include "library/JsonSupport.h"
#include "support/Fixtures.h"
#include "support/ModelFixture.h"
#include "support/ModelTestAccess.h"
#include "support/RecordFixtures.h"
#include "support/TaskSupport.h"
#include "support/TestEnvironment.h"

#include <QDir>
#include <QFileInfo>
#include <QTest>

using Fixtures::awaitTask;
using Fixtures::makeSkill;
using Fixtures::readFile;
using Fixtures::writeFile;

class TestAppModelConfirmations : public QObject, public ModelFixture {
    Q_OBJECT

private slots:
    void init();
    void cleanup();

    void discardSelectsTheTargetOrClearsWhenItLeft();
    void staleConfirmationsRunNothing_data();
    void staleConfirmationsRunNothing();
    void publishDecidesOnTheSavesOwnResult_data();
    void publishDecidesOnTheSavesOwnResult();
    void clearingTheWorkspaceKeepsItsBindings();

private:
    // Starts a model over two skills, alpha and beta, with alpha selected.
    void startWithAlphaSelected(bool showsCollaborationSurface = false);
    // Waits for the confirmation task to finish, then asserts that nothing is still pending.
    // QVERIFY returns only from this helper, so the calling test keeps running after a failure
    // here.
    void confirm(const PendingConfirmation& confirmation) {
        awaitTask(model->confirmPendingConfirmation(confirmation));
        QVERIFY(!model->pendingConfirmation());
    }
    // Builds a publish confirmation aimed at whatever catalog entry is selected now. It
    // dereferences the entry lookup, so a selection must exist. Each call gets a new UUID.
    PendingConfirmation publishConfirmation() const {
        return {QUuid::createUuid(),
                "Publish to Workspace",
                "",
                "Publish",
                false,
                PendingConfirmation::PublishSelectedSkill{ConfirmationTarget::of(
                    *model->catalog().catalogEntry(model->catalog().selectedEntryID()))}};
    }

    // Skill folder paths returned by makeSkill, set afresh by init for every test.
    QString alpha;
    QString beta;
};

void TestAppModelConfirmations::init() {
    setUpFixture();
    alpha = makeSkill(home(".codex/skills/alpha"), "alpha");
    beta = makeSkill(home(".codex/skills/beta"), "beta");
}

void TestAppModelConfirmations::cleanup() {
    tearDownFixture();
}

void TestAppModelConfirmations::startWithAlphaSelected(bool showsCollaborationSurface) {
    startNewModel(std::chrono::seconds(300), showsCollaborationSurface);
    // Uses selectEntry rather than requestSelection. In these tests, requestSelection raises a
    // confirmation when the draft has unsaved edits.
    model->catalog().selectEntry(localEntry(*model, alpha));
}

void TestAppModelConfirmations::discardSelectsTheTargetOrClearsWhenItLeft() {
    startWithAlphaSelected();
    SkillEditorDraft draft = model->editor().editorDraft();
    // Changing the body makes the draft differ from the file, so the next selection request asks
    // before discarding it.
    draft.body = "Unsaved\n";
    model->editor().setEditorDraft(draft);

    model->catalog().requestSelection(localEntry(*model, beta));
    // Confirming throws away the edit and switches to beta, whose draft the editor then loads.
    confirm(*model->pendingConfirmation());
    QCOMPARE(model->catalog().selectedEntryID(), beta);
    QCOMPARE(model->editor().editorDraft().name, QString("beta"));

    // Applies alpha's edited draft again so the editor is dirty once more.
    model->editor().setEditorDraft(draft);
    model->catalog().requestSelection(localEntry(*model, alpha));
    // Captured before alpha is deleted and refreshed, so the confirmation points at an entry that
    // no longer exists when it is answered.
    const PendingConfirmation asked = *model->pendingConfirmation();
    QVERIFY(QDir(alpha).removeRecursively());
    awaitTask(model->refresh(std::nullopt, true, false));
    confirm(asked);
    // With the target gone, the model clears the selection and resets the draft instead of
    // selecting something.
    QVERIFY(!model->catalog().selectedEntryID());
    QCOMPARE(model->editor().editorDraft(), SkillEditorDraft());
}

void TestAppModelConfirmations::staleConfirmationsRunNothing_data() {
    QTest::addColumn<QString>("action");
    QTest::newRow("rename") << "rename";
    QTest::newRow("delete") << "delete";
    QTest::newRow("publish") << "publish";
}

void TestAppModelConfirmations::staleConfirmationsRunNothing() {
    QFETCH(QString, action);
    startWithAlphaSelected();
    SkillEditorDraft draft = model->editor().editorDraft();
    // Renaming to gamma means a rename that did run would create a gamma folder, which the last
    // check looks for.
    draft.name = "gamma";
    model->editor().setEditorDraft(draft);
    PendingConfirmation asked;
    if (action == "rename") {
        model->editor().requestRenameSelectedSkill();
        asked = *model->pendingConfirmation();
    } else if (action == "delete") {
        model->editor().requestDeleteSelectedSkill();
        asked = *model->pendingConfirmation();
    } else {
        // Publish has no request method here, so the confirmation is built directly.
        asked = publishConfirmation();
    }
    // Selecting beta after the request makes the captured confirmation stale, since it still
    // targets alpha.
    model->catalog().selectEntry(localEntry(*model, beta));
    // Snapshot of the log, used to prove that answering the stale confirmation adds no activity.
    const QStringList lines = activityMessages(*model);

    confirm(asked);

    QVERIFY(!model->errorMessage());
    QCOMPARE(activityMessages(*model), lines);
    QCOMPARE(readFile(alpha + "/SKILL.md"), Fixtures::skillDocument("alpha", "A test skill"));
    QCOMPARE(readFile(beta + "/SKILL.md"), Fixtures::skillDocument("beta", "A test skill"));
    QVERIFY(!QFileInfo::exists(home(".codex/skills/gamma")));
}

void TestAppModelConfirmations::publishDecidesOnTheSavesOwnResult_data() {
    QTest::addColumn<bool>("saveFails");
    QTest::newRow("save fails") << true;
    QTest::newRow("save works, extras cannot be written") << false;
}

// Publishing itself waits for the workspace store; without a workspace it asks for one, which
// shows whether it ran.
void TestAppModelConfirmations::publishDecidesOnTheSavesOwnResult() {
    QFETCH(bool, saveFails);
    startWithAlphaSelected(true);
    model->setExperiment(ExperimentFlag::skillSnapshotHistory, true);
    SkillEditorDraft draft = model->editor().editorDraft();
    draft.body = "Edited\n";
    model->editor().setEditorDraft(draft);
    const PendingConfirmation asked = publishConfirmation();
    if (saveFails) {
        // Changing the file behind the editor's back makes the save refuse to run.
        writeFile(alpha + "/SKILL.md", "Changed elsewhere\n");
    } else {
        // Broken only once the selection and the switch are written.
        awaitTask(ModelTestAccess::stateWritten(*model));
        const QString folder = env->dataDirectory() + "/Vesk";
        removeItemIfPresent(folder);
        // Putting a plain file where the application folder belongs makes every write beneath that
        // path fail.
        writeFile(folder, "a file where the application folder belongs");
    }

    confirm(asked);

    // After a failed save, publish does not go ahead: the only error is the save's own, and the
    // edits stay in the draft. The return skips the checks for the success case.
    if (saveFails) {
        QCOMPARE(model->errorMessage().value_or(QString()),
                 alpha + "/SKILL.md changed on disk since it was loaded, so nothing was saved. "
                         "Refresh to see the change; your edits stay in the editor.");
        QCOMPARE(model->editor().editorDraft().body, QString("Edited\n"));
        return;
    }
    // The save worked even though the extras failed. The error asking for a workspace shows that
    // publish then ran, deciding on the save's result alone.
    QCOMPARE(readFile(alpha + "/SKILL.md"),
             QByteArray("---\nname: alpha\ndescription: A test skill\n---\nEdited\n"));
    QCOMPARE(model->errorMessage().value_or(QString()),
             QString("Choose a workspace folder before publishing."));
}

void TestAppModelConfirmations::clearingTheWorkspaceKeepsItsBindings() {
    // Persisted before the model starts, so the model loads a hosted-hub workspace, its selected
    // workspace ID and one binding.
    PersistedAppState state;
    WorkspaceConfig workspace;
    workspace.id = QUuid::createUuid();
    workspace.name = "Team";
    workspace.path = env->path("workspace");
    workspace.createdAt = clock->now();
    workspace.transport = WorkspaceTransportKind::hostedHub;
    state.workspace = workspace;
    state.hostedCollaborationRuntime.selectedWorkspaceID = workspace.id;
    state.bindings = {Fixtures::skillBinding("shared", alpha)};
    writeFile(stateFile(), encodeJsonDocument(state.toJson()));
    startWithAlphaSelected(true);
    const WorkspaceSession& session = *model->workspaceSession();
    const QList<SkillBinding> bindings = session.bindings();
    QCOMPARE(bindings.size(), 1);
    const QStringList activities = activityMessages(*model);

    confirm({QUuid::createUuid(), "", "", "", true, PendingConfirmation::ClearWorkspace{}});

    // Clearing drops the workspace and the selected workspace ID but leaves the bindings
    // unchanged. The stored file keeps its one binding, and no activity is logged.
    QVERIFY(!session.workspace());
    QVERIFY(!session.hostedCollaborationRuntime().selectedWorkspaceID);
    QCOMPARE(session.bindings(), bindings);
    const QJsonObject stored = storedStateFile(*env, *model);
    QVERIFY(!stored.contains("workspace"));
    QCOMPARE(stored["bindings"].toArray().size(), 1);
    QCOMPARE(activityMessages(*model), activities);
}

QTEST_GUILESS_MAIN(TestAppModelConfirmations)
#include "tst_appmodelconfirmations.moc"
