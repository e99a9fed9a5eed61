/*
 * Tests how the app model loads and syncs a shared workspace that a second WorkspaceStore, playing
 * a teammate, has connected and published into. arrangeEditsOnBothSides publishes two Codex
 * skills, edits one locally and republishes the other from the teammate's own copy, then writes
 * state.json with the older bindings. Each test then starts a model from that state and checks
 * what its workspace session shows and what the refresh writes to state.json, the profile file and
 * the skill folders, or, with the surface off, that nothing changes. The last test holds the
 * worker pool at a chosen refresh step so a switch can be flipped from the event loop mid-refresh.
 */
#include "library/FileHelpers.h"
#include "library/JsonSupport.h"
#include "library/SkillScanner.h"
#include "model/AppModel.h"
#include "model/SkillCatalog.h"
#include "model/WorkspaceSession.h"
#include "workspace/WorkspaceStore.h"

#include "support/Fixtures.h"
#include "support/ModelFixture.h"
#include "support/ModelTestAccess.h"
#include "support/RecordFixtures.h"
#include "support/TaskSupport.h"
#include "support/TestEnvironment.h"

#include <QFileInfo>
#include <QScopeGuard>
#include <QSemaphore>
#include <QTest>
#include <QThreadPool>

#include <memory>

// The env, clock and model used below are not declared here and come from the ModelFixture base.
class TestAppModelWorkspaceSync : public QObject, public ModelFixture {
    Q_OBJECT

private slots:
    // QtTest runs init before each test function, and before each data row, and runs cleanup after
    // it, so every run gets a fresh teammate store and empty storedBindings.
    void init();
    void cleanup();

    void refreshLoadsTheWorkspace();
    void unreadableProfileIsToldOnceAndKept();
    void refreshPublishesAndAppliesWithTheSurfaceOn();
    void surfaceOffTouchesNothing();
    // QtTest runs the test of the same name once for each row added here.
    void switchFlippedWhileARefreshRunsIsKept_data();
    void switchFlippedWhileARefreshRunsIsKept();

private:
    QString profileFile() const { return localMemberProfileFile(*env); }
    // Returns the skill found by scanning folder's parent as a Codex root; aborts the whole run if
    // none sits at folder.
    LocalSkill scanned(const QString& folder);
    // Returns the shared skill with this id as the teammate's store loads it; aborts the whole run
    // if absent.
    WorkspaceSkill loaded(const QString& workspaceSkillID);
    // Two skills of the Codex folder shared by a teammate's store and bound in state.json: Code
    // Review edited here since, and Lint revised in the workspace since.
    void arrangeEditsOnBothSides();

    // A store for the teammate's own profile, used to connect the shared folder and publish into
    // it.
    std::unique_ptr<WorkspaceStore> teammate;
    // The workspace config returned by connectWorkspace; written into state.json for the model.
    WorkspaceConfig workspace;
    // Bindings as written to state.json, in publish order: index 0 is Code Review, index 1 is
    // Lint.
    QList<SkillBinding> storedBindings;
    QString codeReview;
    QString lint;
    // Content hash of the teammate's revised Lint, which the local Lint should hold once the
    // update is applied.
    QString revisedLintHash;
};

void TestAppModelWorkspaceSync::init() {
    // Runs first because the teammate store below needs env's paths and the clock.
    setUpFixture();
    teammate = std::make_unique<WorkspaceStore>(
        env->path("ben/profile.json"), clock,
        UserInfo{QStringLiteral("Ben Okafor"), QStringLiteral("ben"), QStringLiteral("ben-pc")},
        Fixtures::englishCollator());
    workspace = teammate->connectWorkspace(env->path("shared/Platform"));
    // Cleared here because the same fixture object serves every test and data row.
    storedBindings.clear();
}

void TestAppModelWorkspaceSync::cleanup() {
    // Drops the store before the fixture that owns its folders is torn down, reversing the order
    // in init.
    teammate.reset();
    tearDownFixture();
}

LocalSkill TestAppModelWorkspaceSync::scanned(const QString& folder) {
    const SkillScanner scanner(env->home(), Fixtures::englishCollator(), nullptr);
    const SkillRoot root = Fixtures::makeRoot(parentFolder(folder), SkillRootKind::codexSkills);
    for (const LocalSkill& skill : scanner.scanDirectorySkills(root).skills) {
        if (skill.containerPath == folder)
            return skill;
    }
    qFatal("no skill at %s", qPrintable(folder));
}

WorkspaceSkill TestAppModelWorkspaceSync::loaded(const QString& workspaceSkillID) {
    for (const WorkspaceSkill& skill : teammate->loadWorkspaceSkills(workspace)) {
        if (skill.id() == workspaceSkillID)
            return skill;
    }
    qFatal("no shared skill %s", qPrintable(workspaceSkillID));
}

void TestAppModelWorkspaceSync::arrangeEditsOnBothSides() {
    codeReview = Fixtures::makeSkill(home(".codex/skills/code-review"), "Code Review");
    lint = Fixtures::makeSkill(home(".codex/skills/my-lint"), "Lint");
    for (const QString& folder : {codeReview, lint}) {
        // With no earlier binding, the publish creates a new shared skill and returns a fresh
        // binding for it.
        SkillBinding binding = teammate->publishSkill(scanned(folder), std::nullopt, workspace);
        // The model's roots get ids of their own.
        binding.preferredRootID.reset();
        storedBindings.append(binding);
    }
    // Rewritten after publishing, so the local Code Review no longer matches what was shared.
    Fixtures::writeFile(codeReview + "/SKILL.md",
                        Fixtures::skillDocument("Code Review", "Edited here"));

    // The teammate's revision of Lint, published from a copy of their own.
    const QString teammateLint = Fixtures::makeSkill(env->path("ben/lint"), "Lint", "Revised");
    // Reusing Lint's binding with the teammate's path makes this publish revise the same shared
    // skill instead of adding a new one.
    SkillBinding teammateBinding = storedBindings[1];
    teammateBinding.localPath = teammateLint;
    teammate->publishSkill(scanned(teammateLint), teammateBinding, workspace);
    revisedLintHash = scanned(teammateLint).contentHash;

    // state.json keeps the bindings from before both edits, so the next model sees a local change
    // and a remote change.
    PersistedAppState state;
    state.workspace = workspace;
    state.bindings = storedBindings;
    writeStateFile(*env, state);
}

void TestAppModelWorkspaceSync::refreshLoadsTheWorkspace() {
    arrangeEditsOnBothSides();
    startNewModel(std::chrono::seconds(300), true);

    const WorkspaceSession& session = *model->workspaceSession();
    QStringList names;
    for (const WorkspaceSkill& skill : session.workspaceSkills())
        names.append(skill.metadata.name);
    // Both published skills are listed, in this order.
    QCOMPARE(names, (QStringList{"Code Review", "Lint"}));
    QCOMPARE(session.workspaceMembers().size(), 1);
    QCOMPARE(session.workspaceMembers().first().displayName, QStringLiteral("Ben Okafor"));
    // The newest activity is the teammate's revision of Lint.
    QCOMPARE(session.workspaceActivities().first().message,
             QStringLiteral("Ben Okafor updated Lint."));
    // The local member's profile is made at the first load and kept.
    const WorkspaceMemberProfile profile =
        WorkspaceMemberProfile::fromJson(decodeJsonObject(Fixtures::readFile(profileFile())));
    QCOMPARE(session.workspaceLocalMemberID(), std::optional(profile.memberID));
    // A second refresh must leave the profile's bytes exactly as the first load wrote them.
    const QByteArray written = Fixtures::readFile(profileFile());
    Fixtures::awaitTask(model->refresh(std::nullopt, true, false));
    QCOMPARE(Fixtures::readFile(profileFile()), written);
}

void TestAppModelWorkspaceSync::unreadableProfileIsToldOnceAndKept() {
    // A connected workspace with no bindings, so only the profile load is tested.
    PersistedAppState state;
    state.workspace = workspace;
    writeStateFile(*env, state);
    Fixtures::writeFile(profileFile(), "{ not json");

    startNewModel(std::chrono::seconds(300), true);
    // A refresh after startup gives the failure a second chance to be reported; it must still be
    // told only once.
    Fixtures::awaitTask(model->refresh(std::nullopt, true, false));

    QVERIFY(!model->workspaceSession()->workspaceLocalMemberID());
    const QStringList told =
        activityMessages(*model).filter("Your workspace member profile could not be loaded");
    QCOMPARE(told.size(), 1);
    // The unreadable file is left as it was, not replaced by a new profile.
    QCOMPARE(Fixtures::readFile(profileFile()), QByteArray("{ not json"));
}

void TestAppModelWorkspaceSync::refreshPublishesAndAppliesWithTheSurfaceOn() {
    arrangeEditsOnBothSides();
    // makeModel rather than startNewModel, so the clock can be moved before start and lastSyncAt
    // shows the start-time sync.
    model = makeModel(std::chrono::seconds(300), true);
    WorkspaceSession& session = *model->workspaceSession();
    // Moves the clock forward so a sync made during start is stamped later than the setup
    // publishes.
    clock->advance(60);
    Fixtures::awaitTask(model->start());

    // The last binding's message comes first.
    QCOMPARE(activityMessages(*model).mid(0, 2),
             (QStringList{"Applied workspace update for Lint",
                          "Published local changes for Code Review"}));
    const QList<SkillBinding>& bindings = session.bindings();
    QCOMPARE(bindings.size(), 2);
    // Code Review was revision 1 after setup; publishing the local edit during start makes it
    // revision 2.
    QCOMPARE(bindings[0].lastSyncedHash, std::optional(scanned(codeReview).contentHash));
    QCOMPARE(bindings[0].lastSyncedRevision, std::optional<qint64>(2));
    // The update is applied into the existing local folder, not the teammate's path.
    QCOMPARE(bindings[1].localPath, lint);
    QCOMPARE(bindings[1].lastSyncedHash, std::optional(revisedLintHash));
    QCOMPARE(bindings[1].lastSyncAt, std::optional(clock->now()));
    QVERIFY(!bindings[0].conflictSummary && !bindings[1].conflictSummary);
    // The bindings saved to state.json equal those held in memory.
    QCOMPARE(PersistedAppState::fromJson(storedStateFile(*env, *model)).bindings, bindings);

    // The same refresh rescanned the applied copy and reloaded the published package.
    QCOMPARE(localEntry(*model, lint)->localSkill->contentHash, revisedLintHash);
    QCOMPARE(localEntry(*model, codeReview)->workspaceSkill->metadata.revision, qint64(2));
    // The applied update did not create a new folder named after the skill.
    QVERIFY(!QFileInfo::exists(home(".codex/skills/lint")));
}

void TestAppModelWorkspaceSync::surfaceOffTouchesNothing() {
    arrangeEditsOnBothSides();
    // Snapshots of the shared tree, Lint's package file, the local skills and the edited file,
    // compared after startup.
    const QStringList sharedBefore = Fixtures::treeOf(workspace.path);
    const QByteArray package = Fixtures::readFile(
        loaded(storedBindings[1].workspaceSkillID).packagePath + "/.vesk-skill.json");
    const QStringList skillsBefore = Fixtures::treeOf(home(".codex/skills"));
    const QByteArray edited = Fixtures::readFile(codeReview + "/SKILL.md");

    startNewModel(std::chrono::seconds(300), false);

    // With the surface off the model has no workspace session at all.
    QVERIFY(!model->workspaceSession());
    QVERIFY(!activityMessages(*model).join('\n').contains("workspace"));
    // state.json is rewritten but its bindings are unchanged.
    QCOMPARE(PersistedAppState::fromJson(storedStateFile(*env, *model)).bindings, storedBindings);
    QCOMPARE(Fixtures::treeOf(workspace.path), sharedBefore);
    QCOMPARE(Fixtures::readFile(loaded(storedBindings[1].workspaceSkillID).packagePath +
                                "/.vesk-skill.json"),
             package);
    QCOMPARE(Fixtures::treeOf(home(".codex/skills")), skillsBefore);
    QCOMPARE(Fixtures::readFile(codeReview + "/SKILL.md"), edited);
    // No local member profile is created.
    QVERIFY(!QFileInfo::exists(profileFile()));
}

void TestAppModelWorkspaceSync::switchFlippedWhileARefreshRunsIsKept_data() {
    QTest::addColumn<int>("step");
    QTest::addColumn<QString>("flipped");
    // Four rows: each switch flipped during each of two refresh steps, such as "sync, during the
    // catalog rebuild".
    for (const auto& [step, name] : {std::pair{RefreshStep::syncWorkspace, "sync step"},
                                     std::pair{RefreshStep::rebuildCatalog, "catalog rebuild"}}) {
        for (const char* flipped : {"auto-apply", "sync"})
            QTest::addRow("%s, during the %s", flipped, name) << int(step) << QString(flipped);
    }
}

// The user turns a switch of Lint off while a refresh's step works on a worker thread. The
// switch stays off in the catalog, in the bindings, in state.json and after a restart.
void TestAppModelWorkspaceSync::switchFlippedWhileARefreshRunsIsKept() {
    QFETCH(int, step);
    QFETCH(QString, flipped);
    arrangeEditsOnBothSides();
    // Lint's auto-apply starts on, so turning it off is a real change.
    storedBindings[1].autoApplyRemoteUpdates = true;
    PersistedAppState state;
    state.workspace = workspace;
    state.bindings = storedBindings;
    writeStateFile(*env, state);

    // The hook runs for every refresh step; it acts only once, during the awaited refresh, since
    // armed is set just before it and cleared at the first matching step.
    bool armed = false;
    // The model's worker threads are held as the step begins, so its worker waits for them and
    // the switch is flipped, from the event loop, before the worker runs.
    QThreadPool& workers = *AppModel::workerThreads();
    QSemaphore held;
    startNewModel(std::chrono::seconds(300), true, [&](RefreshStep began) {
        if (!armed || int(began) != step)
            return;
        armed = false;
        // Fills every pool thread with a task blocked on held, so the step's own work queued
        // afterwards cannot start.
        for (int thread = 0; thread < workers.maxThreadCount(); ++thread)
            workers.start([&held] { held.acquire(); });
        // Queued, so the flip runs from the event loop after the hook returns.
        QMetaObject::invokeMethod(
            this,
            [&] {
                // The guard frees the workers even if QVERIFY returns early; otherwise the refresh
                // would never finish.
                const auto letWorkersGo =
                    qScopeGuard([&] { held.release(workers.maxThreadCount()); });
                const std::optional<CatalogEntry> entry = localEntry(*model, lint);
                QVERIFY(entry);
                if (flipped == "auto-apply")
                    model->workspaceSession()->setBindingAutoApply(false, *entry);
                else
                    model->setSyncEnabled(false, *entry);
            },
            Qt::QueuedConnection);
    });
    const auto isOff = [&](const SkillBinding& binding) {
        return flipped == "auto-apply" ? !binding.autoApplyRemoteUpdates : !binding.syncEnabled;
    };
    const auto lintBinding = [&](const QList<SkillBinding>& bindings) {
        for (const SkillBinding& binding : bindings) {
            if (binding.localPath == lint)
                return binding;
        }
        return SkillBinding();
    };
    // Before the refresh the switch is still on.
    QVERIFY(!isOff(lintBinding(model->workspaceSession()->bindings())));

    // The refresh also finds a new skill, so the catalog it builds differs from the one shown.
    Fixtures::makeSkill(home(".codex/skills/extra"), "Extra");
    armed = true;
    Fixtures::awaitTask(model->refresh(std::nullopt, true, false));
    // The hook fired at the chosen step.
    QVERIFY(!armed);
    // The refresh completed and shows the catalog it built, including Extra.
    QVERIFY(localEntry(*model, home(".codex/skills/extra")));

    const QString entryID = localEntry(*model, lint)->id;
    QVERIFY(flipped == "auto-apply" ? !model->workspaceSession()->isAutoApplyEnabled(entryID)
                                    : !model->isSyncEnabled(entryID));
    QVERIFY(isOff(lintBinding(model->workspaceSession()->bindings())));
    QVERIFY(
        isOff(lintBinding(PersistedAppState::fromJson(storedStateFile(*env, *model)).bindings)));
    // The change is reported exactly once.
    QCOMPARE(activityMessages(*model).filter("Disabled " + flipped + " for Lint").size(), 1);
    // Lint's local copy still holds the teammate's revision.
    QCOMPARE(localEntry(*model, lint)->localSkill->contentHash, revisedLintHash);

    // A new model reads state.json afresh, so this checks the switch was saved, not just kept in
    // memory.
    model.reset();
    startNewModel(std::chrono::seconds(300), true);
    QVERIFY(isOff(lintBinding(model->workspaceSession()->bindings())));
}

QTEST_GUILESS_MAIN(TestAppModelWorkspaceSync)
#include "tst_appmodelworkspacesync.moc"
