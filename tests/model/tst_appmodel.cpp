/*
 * Drives AppModel through Qt Test slots. Each slot builds a fresh model over the fixture's
 * temporary home and data directories, then checks what the model shows, what it publishes as
 * signals and what it writes to its state file. init and cleanup set up and tear down the fixture
 * around every test, so no test sees another's files. makeModel takes an optional background
 * refresh interval, a flag and a callback invoked at each RefreshStep; tests use the callback to
 * record, fail or type into a refresh. Coroutine tasks are driven to completion with awaitTask.
 * Tests that create two tasks before awaiting either check how concurrent refreshes and migrations
 * take turns.
 */
#include "editing/SkillFeatureEdits.h"
#include "editing/SkillFeatureStore.h"
#include "installs/FirstLaunchSkillMigrationService.h"
#include "library/JsonSupport.h"
#include "library/VeskError.h"
#include "model/AppModel.h"
#include "model/AppModelServices.h"
#include "model/CatalogFiltering.h"
#include "model/SkillCatalog.h"
#include "model/SkillEditor.h"
#include "model/SkillExtras.h"
#include "model/WorkspaceSession.h"

#include "model/SkillInstalls.h"
#include "support/Fixtures.h"
#include "support/ModelFixture.h"
#include "support/ModelTestAccess.h"
#include "support/RecordFixtures.h"
#include "support/TaskSupport.h"
#include "support/TestEnvironment.h"
#include "support/WaitLimit.h"

#include <QDir>
#include <QFileInfo>
#include <QSignalSpy>
#include <QTest>

#include <qcoro/qcorotask.h>

#include <algorithm>
#include <stdexcept>

using namespace std::chrono_literals;
using Fixtures::awaitTask;
using Fixtures::makeLink;
using Fixtures::makeSkill;
using Fixtures::writeFile;

namespace {

// How the first-launch onboarding ends.
enum class Onboarding { synced, stoppedThenSynced, failedThenViewedLocal };

// What befalls a skill's notes: two copies made one by copying one over the other, then the row
// deleted, after a sync between or by a delete that fails; or the legacy extras file, which
// cannot be set aside, merged at each of several starts.
enum class NoteHistory { copyDeleted, copySyncedThenDeleted, copyDeleteFailed, legacyFileKept };

} // namespace

// Registers both enums with Qt's meta-type system, which QTest::addColumn and QFETCH need before
// they can carry them as data columns.
Q_DECLARE_METATYPE(Onboarding)
Q_DECLARE_METATYPE(NoteHistory)

class TestAppModel : public QObject, public ModelEnvironmentFixture {
    Q_OBJECT

private slots:
    // Qt Test calls init before and cleanup after every test function, so each test starts from a
    // freshly set up fixture and leaves nothing behind.
    void init();
    void cleanup();

    // Each slot below is run as a test; a slot ending in _data supplies the rows for the test of
    // the same name, which reads them with QFETCH.
    void firstLaunchShowsTheWelcome();
    void startReconcilesScansAndWrites();
    void secondStartDoesNothing();
    void backgroundRefreshKeepsUnsavedEdits();
    void refreshWithoutPreservingDropsEdits();
    void refreshesTakeTurns();
    void typingDuringARefreshIsKept_data();
    void typingDuringARefreshIsKept();
    void activityLogKeepsTwelve();
    void experimentSwitchesAreStored();
    void selectionWithUnsavedEditsAsksFirst();
    void selectionFallsBackToFirstVisibleRow();
    void selectionIsPublishedOnceAndStored();
    void shownRowsFollowTypingFiltersAndRefreshes();
    void revealingAnEntryClearsFiltersThatHideIt_data();
    void revealingAnEntryClearsFiltersThatHideIt();
    void collaborationDataIsNeverTouched();
    void bindingChangesArePublishedOnce();
    void unreadableStateIsReported();
    void firstLaunchMigration();
    void failedFirstLaunchMigrationKeepsTheWelcome();
    void extrasFollowTheMigratedSkill_data();
    void extrasFollowTheMigratedSkill();
    void aNoteLivesAsLongAsACopyOfItsRow_data();
    void aNoteLivesAsLongAsACopyOfItsRow();
    void destroyingTheModelStopsTheBackgroundRefresh();
    void failingStepLeavesTheTurnToTheNextRefresh();
    void refreshDuringMigrationWaitsForIt();

private:
    // Reads back, as a JSON object, what the model last wrote to its state file, so tests check
    // what persists rather than only in-memory values.
    QJsonObject storedState(AppModel& model) const { return storedStateFile(*env, model); }
    // A model as makeModel makes it, whose legacy extras file is `legacyFile`.
    std::unique_ptr<AppModel> makeModelWithLegacyExtras(const QString& legacyFile) const;
};

// Builds the services over the data directory's two app folders with the fixture clock, English
// collator and desktop. It then swaps in a SkillFeatureStore whose current file is
// skill-features.json and whose legacy file is the given path. The environment carries the same
// clock and the collator's locale, and the surface policy is constructed with false.
std::unique_ptr<AppModel> TestAppModel::makeModelWithLegacyExtras(const QString& legacyFile) const {
    const QString data = env->dataDirectory();
    // One collator serves both the services and, through its locale, the environment, so names are
    // ordered alike everywhere.
    const QCollator collator = Fixtures::englishCollator();
    AppModelServices services = makeAppModelServices(
        env->home(), {data + "/Vesk", data + "/Trellik"}, clock, collator, desktop);
    // Replacing the store after makeAppModelServices is what puts the given legacy path into the
    // model; the other services stay as built.
    services.skillFeatureStore =
        std::make_shared<SkillFeatureStore>(data + "/Vesk/skill-features.json", legacyFile, clock);
    AppModelEnvironment environment;
    environment.clock = clock;
    environment.collationLocale = collator.locale();
    return std::make_unique<AppModel>(std::move(services), ProductSurfacePolicy{false},
                                      std::move(environment));
}

void TestAppModel::init() {
    setUpFixture();
}

void TestAppModel::cleanup() {
    tearDownFixture();
}

// With no state file, the model opens on the welcome with no roots, no selection and no start.
// Once the file records completed onboarding, the welcome stays closed and the stored selection is
// restored as written, without checking that an entry with that ID exists.
void TestAppModel::firstLaunchShowsTheWelcome() {
    auto model = makeModel();
    QVERIFY(model->isShowingFirstLaunchModal());
    QVERIFY(model->installs().roots().isEmpty());
    QVERIFY(!model->catalog().selectedEntryID());
    QVERIFY(!model->hasStarted());
    // The model is destroyed before the state file is written, so the next one reads the new file
    // at construction, without start being called.
    model.reset();

    writeFile(stateFile(), R"({"completedFirstLaunchOnboarding": true,
                              "lastSelectedEntryID": "/gone"})");
    model = makeModel();
    QVERIFY(!model->isShowingFirstLaunchModal());
    QCOMPARE(model->catalog().selectedEntryID(), QString("/gone"));
}

void TestAppModel::startReconcilesScansAndWrites() {
    makeSkill(home(".codex/skills/alpha"), "alpha", "First");
    makeSkill(home(".claude/skills/beta"), "beta", "Second");
    const QString manual = env->path("manual");
    makeSkill(manual + "/gamma", "gamma", "Third");
    // The stored roots are a manual, enabled root and an auto-detected .claude root that is
    // switched off; the pause flag is set.
    writeFile(stateFile(), QStringLiteral(R"({"roots": [
        {"id": "11111111-1111-1111-1111-111111111111", "name": "Mine", "path": "%1",
         "kind": "generic", "isAutoDetected": false, "isWritable": true, "enabled": true},
        {"id": "22222222-2222-2222-2222-222222222222", "name": "Claude", "path": "%2",
         "kind": "claudeSkills", "isAutoDetected": true, "isWritable": true, "enabled": false}],
        "isSyncPaused": true})")
                               .arg(manual, home(".claude/skills"))
                               .toUtf8());

    // Start must add the detected .codex root and keep both stored roots as they were.
    auto model = makeModel();
    awaitTask(model->start());

    const QList<SkillRoot> roots = model->installs().roots();
    // The detected .codex root lands between the two stored ones, and the disabled .claude root
    // keeps its switch off.
    QCOMPARE(roots.size(), 3);
    QCOMPARE(roots[0].name, QString("Mine"));
    QCOMPARE(roots[1].path, home(".codex/skills"));
    QCOMPARE(roots[2].id, QUuid("{22222222-2222-2222-2222-222222222222}"));
    QVERIFY(!roots[2].enabled);

    QStringList names;
    for (const CatalogEntry& entry : model->catalog().catalogEntries()) {
        names.append(entry.displayName());
        QVERIFY(entry.status == CatalogStatus::localOnly);
    }
    // beta lives under the disabled root, so only alpha and gamma are scanned; both are local
    // only.
    QCOMPARE(names, QStringList({"alpha", "gamma"}));
    // Start selects the first visible row and loads it into the editor, so the draft's name equals
    // that row's display name.
    QCOMPARE(model->catalog().selectedEntryID(), model->catalog().filteredEntries().first().id);
    QCOMPARE(model->editor().editorDraft().name,
             model->catalog().filteredEntries().first().displayName());
    QVERIFY(model->hasCompletedInitialRefresh());

    const QJsonObject stored = storedState(*model);
    // toBool(true) defaults to true, so this fails both when the key is missing and when the pause
    // flag is still set.
    QCOMPARE(stored.value("isSyncPaused").toBool(true), false);
    const QJsonArray storedRoots = stored.value("roots").toArray();
    QCOMPARE(storedRoots.size(), 3);
    // Every root, including the disabled one, is stamped with the fixture clock's time.
    for (const QJsonValue& root : storedRoots)
        QCOMPARE(root.toObject().value("lastScannedAt").toString(),
                 QString("2026-12-01T10:00:00Z"));
    QCOMPARE(stored.value("lastSelectedEntryID").toString(), *model->catalog().selectedEntryID());
}

void TestAppModel::secondStartDoesNothing() {
    makeSkill(home(".codex/skills/alpha"), "alpha");
    auto model = makeModel();
    QSignalSpy refreshing(model.get(), &AppModel::isRefreshingChanged);
    awaitTask(model->start());
    // isRefreshingChanged fires twice per refresh, once on and once off. The count staying at 2
    // after a second start shows the initial refresh runs only once.
    QCOMPARE(refreshing.count(), 2);
    awaitTask(model->start());
    QCOMPARE(refreshing.count(), 2);
}

void TestAppModel::backgroundRefreshKeepsUnsavedEdits() {
    makeSkill(home(".codex/skills/alpha"), "alpha", "First");
    // The argument is the background refresh interval; 20 ms lets several refreshes pass within
    // the wait limit while the draft sits unsaved.
    auto model = makeModel(20ms);
    awaitTask(model->start());
    SkillEditorDraft draft = model->editor().editorDraft();
    draft.body = "Edited but not saved\n";
    model->editor().setEditorDraft(draft);

    QSignalSpy refreshing(model.get(), &AppModel::isRefreshingChanged);
    // Two background refreshes.
    QTRY_VERIFY_WITH_TIMEOUT(refreshing.count() >= 4, Fixtures::kWaitLimitMs);
    QCOMPARE(model->editor().editorDraft().body, QString("Edited but not saved\n"));
    QVERIFY(model->editor().hasUnsavedChanges());
}

void TestAppModel::refreshWithoutPreservingDropsEdits() {
    makeSkill(home(".codex/skills/alpha"), "alpha", "First");
    auto model = makeModel();
    awaitTask(model->start());
    SkillEditorDraft draft = model->editor().editorDraft();
    draft.body = "Edited\n";
    model->editor().setEditorDraft(draft);
    // The second argument of refresh decides the draft's fate: true keeps the edited body, false
    // reloads the editor from the skill on disk and clears the unsaved flag.
    awaitTask(model->refresh(std::nullopt, true, false));
    QCOMPARE(model->editor().editorDraft().body, QString("Edited\n"));
    awaitTask(model->refresh(std::nullopt, false, false));
    QCOMPARE(model->editor().editorDraft().body, QString("Body\n"));
    QVERIFY(!model->editor().hasUnsavedChanges());
}

// However fast the workers are, the second refresh starts its steps only after the first has
// run all of its own.
void TestAppModel::refreshesTakeTurns() {
    // Forty skills give the worker steps real work, so any overlap between the two refreshes would
    // show in the recorded step order.
    for (int index = 0; index < 40; ++index)
        makeSkill(home(QString(".codex/skills/skill-%1").arg(index)),
                  QString("skill-%1").arg(index));
    QList<RefreshStep> steps;
    // A 300 s interval keeps background refreshes out of the test; the callback appends every
    // RefreshStep in the order it runs.
    auto model = makeModel(300s, false, [&](RefreshStep step) { steps.append(step); });
    QList<bool> transitions;
    connect(model.get(), &AppModel::isRefreshingChanged, this,
            [&] { transitions.append(model->isRefreshing()); });
    // Both tasks exist before either is awaited, so the second refresh is requested while the
    // first holds the turn.
    QCoro::Task<> first = model->refresh(QStringLiteral("first"), true, false);
    QCoro::Task<> second = model->refresh(QStringLiteral("second"), true, false);
    awaitTask(std::move(first));
    awaitTask(std::move(second));

    // Two separate on/off pairs show the flag drops between refreshes. 28 steps splitting into two
    // identical runs of 14, each from fetchGitSources to recordActivity, show that no step of the
    // second ran inside the first.
    QCOMPARE(transitions, QList<bool>({true, false, true, false}));
    QCOMPARE(steps.size(), 28);
    QCOMPARE(steps.mid(0, 14), steps.mid(14));
    QCOMPARE(steps.first(), RefreshStep::fetchGitSources);
    QCOMPARE(steps.at(13), RefreshStep::recordActivity);
    // Activity is kept newest first, so the second refresh's message leads and the first's
    // follows.
    QCOMPARE(model->activity().first().message, QString("second"));
    QCOMPARE(model->activity().at(1).message, QString("first"));
}

void TestAppModel::typingDuringARefreshIsKept_data() {
    // Typing must survive whether the refresh keeps the draft or reloads the editor.
    QTest::addColumn<bool>("preserveDraft");
    QTest::newRow("keeping the draft") << true;
    QTest::newRow("reloading the editor") << false;
}

// The user types while the scan and the catalog build run on workers; what they typed is
// still in the editor when the refresh ends.
void TestAppModel::typingDuringARefreshIsKept() {
    QFETCH(bool, preserveDraft);
    makeSkill(home(".codex/skills/alpha"), "alpha", "First");
    AppModel* typingInto = nullptr;
    // The callback types into the editor at rebuildCatalog, partway through the refresh.
    // typingInto stays null during start, so the initial refresh is left alone.
    auto model = makeModel(300s, false, [&](RefreshStep step) {
        if (typingInto && step == RefreshStep::rebuildCatalog) {
            SkillEditorDraft draft = typingInto->editor().editorDraft();
            draft.name += "-typed";
            typingInto->editor().setEditorDraft(draft);
        }
    });
    awaitTask(model->start());
    typingInto = model.get();
    awaitTask(model->refresh(std::nullopt, preserveDraft, false));
    // Even with preserveDraft false, the name typed during the refresh survives the reload and the
    // draft stays marked unsaved.
    QCOMPARE(model->editor().editorDraft().name, QString("alpha-typed"));
    QVERIFY(model->editor().hasUnsavedChanges());
}

void TestAppModel::activityLogKeepsTwelve() {
    auto model = makeModel();
    for (int index = 1; index <= 5; ++index)
        model->recordActivity(QString("line %1").arg(index));
    // With only five lines recorded, the short view already holds all of them.
    QCOMPARE(model->recentActivity().size(), 5);
    for (int index = 6; index <= 13; ++index)
        model->recordActivity(QString("line %1").arg(index));
    QCOMPARE(model->activity().size(), 12);
    QCOMPARE(model->activity().first().message, QString("line 13"));
    QCOMPARE(model->activity().last().message, QString("line 2"));
    QCOMPARE(model->recentActivity().size(), 5);
    QCOMPARE(model->recentActivity().last().message, QString("line 9"));
}

// Enabling records an activity line naming the experiment and stores an override of true.
// Switching it off again leaves an empty overrides object rather than a stored false.
void TestAppModel::experimentSwitchesAreStored() {
    auto model = makeModel();
    QVERIFY(!model->isExperimentEnabled(ExperimentFlag::githubSources));
    model->setExperiment(ExperimentFlag::githubSources, true);
    QVERIFY(model->isExperimentEnabled(ExperimentFlag::githubSources));
    QCOMPARE(model->activity().first().message,
             QString("Enabled experiment: GitHub Skill Sources"));
    QCOMPARE(storedState(*model).value("experimentOverrides").toObject(),
             QJsonObject({{"githubSources", true}}));

    model->setExperiment(ExperimentFlag::githubSources, false);
    QCOMPARE(model->activity().first().message,
             QString("Disabled experiment: GitHub Skill Sources"));
    QCOMPARE(storedState(*model).value("experimentOverrides").toObject(), QJsonObject());
}

void TestAppModel::selectionWithUnsavedEditsAsksFirst() {
    makeSkill(home(".codex/skills/alpha"), "alpha");
    makeSkill(home(".codex/skills/beta"), "beta");
    auto model = makeModel();
    // A fixed ascending order makes rows[0] alpha and rows[1] beta for the rest of the test.
    model->catalog().setSortOrder(CatalogSortOrder::alphabeticalAscending);
    awaitTask(model->start());
    const CatalogRows rows = model->catalog().filteredEntries();
    model->catalog().requestSelection(rows[0]);
    QCOMPARE(model->catalog().selectedEntryID(), rows[0].id);

    SkillEditorDraft draft = model->editor().editorDraft();
    draft.name = "alpha renamed";
    model->editor().setEditorDraft(draft);
    // With a dirty draft, asking for another row does not switch. The selection and draft stay,
    // and a destructive confirmation is queued whose action carries the requested row's ID.
    model->catalog().requestSelection(rows[1]);

    QCOMPARE(model->catalog().selectedEntryID(), rows[0].id);
    QCOMPARE(model->editor().editorDraft().name, QString("alpha renamed"));
    const std::optional<PendingConfirmation> confirmation = model->pendingConfirmation();
    QVERIFY(confirmation);
    QCOMPARE(confirmation->title, QString("Discard unsaved changes?"));
    QCOMPARE(confirmation->message,
             QString("Switching selections will discard the unsaved edits for alpha."));
    QCOMPARE(confirmation->confirmTitle, QString("Discard Changes"));
    QVERIFY(confirmation->isDestructive);
    const auto* action =
        std::get_if<PendingConfirmation::DiscardDraftAndSelect>(&confirmation->action);
    QVERIFY(action);
    QCOMPARE(action->entryID, rows[1].id);

    // The same row again changes nothing at all.
    model->setPendingConfirmation(std::nullopt);
    model->catalog().requestSelection(rows[0]);
    QVERIFY(!model->pendingConfirmation());
}

void TestAppModel::selectionFallsBackToFirstVisibleRow() {
    makeSkill(home(".codex/skills/alpha"), "alpha");
    makeSkill(home(".codex/skills/beta"), "beta");
    // The stored selection points at a path no scan finds, so start has to pick a row itself.
    writeFile(stateFile(), R"({"lastSelectedEntryID": "/no/longer/there"})");
    auto model = makeModel();
    // Descending order puts beta first, and beta is the row start falls back to.
    model->catalog().setSortOrder(CatalogSortOrder::alphabeticalDescending);
    awaitTask(model->start());
    QCOMPARE(model->catalog().selectedEntryID(), home(".codex/skills/beta"));

    // A row the search hides stays selected.
    model->catalog().setSearchText("alpha");
    awaitTask(model->refresh(std::nullopt, true, false));
    QCOMPARE(model->catalog().selectedEntryID(), home(".codex/skills/beta"));

    // Once beta's folder is gone, the refresh falls back to the first visible row: alpha, the only
    // one matching the "alpha" search still set.
    QVERIFY(QDir(home(".codex/skills/beta")).removeRecursively());
    awaitTask(model->refresh(std::nullopt, true, false));
    QCOMPARE(model->catalog().selectedEntryID(), home(".codex/skills/alpha"));
}

// The catalog keeps the rows it showed and searches them again as the user types; every step
// must show what filtering the whole catalog shows.
void TestAppModel::shownRowsFollowTypingFiltersAndRefreshes() {
    makeSkill(home(".codex/skills/alpha"), "alpha", "Formats changelogs");
    makeSkill(home(".codex/skills/alphabet"), "alphabet", "Sorts letters");
    makeSkill(home(".codex/skills/beta"), "beta", "Reviews pull requests");
    makeSkill(home(".claude/skills/gamma"), "gamma", "Plans the alpine trip");
    auto model = makeModel();
    awaitTask(model->start());
    SkillCatalog& catalog = model->catalog();
    // The reference result filters the whole catalog from scratch with the catalog's current
    // search, filter and sort order, using the model's collator.
    const auto expected = [&] {
        CatalogQuery query;
        query.searchText = catalog.searchText();
        query.filter = catalog.filter();
        query.sortOrder = catalog.sortOrder();
        return filteredEntries(catalog.catalogEntries(), query, model->collator());
    };
    const auto names = [](const auto& entries) {
        QStringList shown;
        for (const CatalogEntry& entry : entries)
            shown.append(entry.displayName());
        return shown;
    };
    // The sequence narrows, widens back, changes case, matches only by description, clears, and
    // starts a new search. Each of these could make rows kept from the last step differ from a
    // fresh filter.
    const QStringList steps{"a", "al", "alp", "alph", "alp", "ALP", "alpi", "", "p", "pl"};
    for (const QString& search : steps) {
        catalog.setSearchText(search);
        QCOMPARE(names(catalog.filteredEntries()), names(expected()));
    }
    catalog.setSortOrder(CatalogSortOrder::alphabeticalAscending);
    catalog.setSearchText("alp");
    // gamma matches "alp" only through its description, "Plans the alpine trip", so the search
    // covers descriptions as well as names.
    QCOMPARE(names(catalog.filteredEntries()), (QStringList{"alpha", "alphabet", "gamma"}));
    catalog.setSortOrder(CatalogSortOrder::alphabeticalDescending);
    QCOMPARE(names(catalog.filteredEntries()), (QStringList{"gamma", "alphabet", "alpha"}));
    // No skill is in conflict, so this filter empties the list; putting the filter back to all
    // restores the search results for the refresh below.
    catalog.setFilter(CatalogFilter::conflict);
    QCOMPARE(names(catalog.filteredEntries()), QStringList());
    catalog.setFilter(CatalogFilter::all);

    // A refresh that finds a new skill and loses one shows them under the same search.
    makeSkill(home(".codex/skills/alpaca"), "alpaca", "Shears");
    QVERIFY(QDir(home(".codex/skills/alphabet")).removeRecursively());
    awaitTask(model->refresh(std::nullopt, true, false));
    // Still descending and searching "alp", the refresh drops the deleted alphabet and adds
    // alpaca. "alpa" sorts before "alph", so the order is gamma, alpha, alpaca.
    QCOMPARE(names(catalog.filteredEntries()), (QStringList{"gamma", "alpha", "alpaca"}));
    catalog.setSearchText("alpa");
    QCOMPARE(names(catalog.filteredEntries()), (QStringList{"alpaca"}));
    QCOMPARE(names(catalog.filteredEntries()), names(expected()));
}

void TestAppModel::revealingAnEntryClearsFiltersThatHideIt_data() {
    // Each row sets a search, a status filter and whether a collection is chosen, and says whether
    // revealing alpha must clear all three.
    QTest::addColumn<QString>("search");
    QTest::addColumn<CatalogFilter>("filter");
    QTest::addColumn<bool>("collection");
    QTest::addColumn<bool>("cleared");
    QTest::newRow("search hides it") << "beta" << CatalogFilter::all << false << true;
    QTest::newRow("status hides it") << "" << CatalogFilter::conflict << false << true;
    QTest::newRow("collection hides it") << "" << CatalogFilter::all << true << true;
    QTest::newRow("search and status hide it")
        << "beta" << CatalogFilter::updateAvailable << false << true;
    // A filter that lets it through stays as the user set it.
    QTest::newRow("filters show it") << "alp" << CatalogFilter::localOnly << false << false;
}

void TestAppModel::revealingAnEntryClearsFiltersThatHideIt() {
    QFETCH(QString, search);
    QFETCH(CatalogFilter, filter);
    QFETCH(bool, collection);
    QFETCH(bool, cleared);
    const QString alpha = makeSkill(home(".codex/skills/alpha"), "alpha");
    const QString beta = makeSkill(home(".codex/skills/beta"), "beta");
    auto model = makeModel();
    awaitTask(model->start());
    SkillCatalog& catalog = model->catalog();
    // Collections are enabled so that a chosen collection takes part in what is shown.
    model->setExperiment(ExperimentFlag::skillCollections, true);
    // beta is selected and the settings screen shown, so the reveal has to change both the
    // selection and the screen.
    catalog.selectEntry(localEntry(*model, beta));
    model->setSelectedSidebarDestination(SidebarDestination::settings);
    catalog.setSearchText(search);
    catalog.setFilter(filter);
    // A fresh random ID belongs to no collection alpha is in, so when set it hides alpha.
    const std::optional<QUuid> chosen =
        collection ? std::optional(QUuid::createUuid()) : std::nullopt;
    ModelTestAccess::setSelectedCollectionID(catalog, chosen);

    // Revealing alpha selects it and brings the skills screen. When anything hides alpha, search,
    // status filter and collection are reset together; with "alp" and localOnly alpha is already
    // shown, so all three stay.
    catalog.revealEntry(*localEntry(*model, alpha));

    QCOMPARE(catalog.selectedEntryID(), std::optional(alpha));
    // Enums are compared through toString, so a failure prints readable names.
    QCOMPARE(toString(model->selectedSidebarDestination()), toString(SidebarDestination::skills));
    const CatalogRows shown = catalog.filteredEntries();
    QVERIFY(std::any_of(shown.cbegin(), shown.cend(),
                        [&](const CatalogEntry& entry) { return entry.id == alpha; }));
    QCOMPARE(catalog.searchText(), cleared ? QString() : search);
    QCOMPARE(toString(catalog.filter()), toString(cleared ? CatalogFilter::all : filter));
    QCOMPARE(catalog.selectedCollectionID(), cleared ? std::nullopt : chosen);

    // Revealing the selected entry again still brings the skills screen.
    model->setSelectedSidebarDestination(SidebarDestination::settings);
    catalog.revealEntry(*localEntry(*model, alpha));
    QCOMPARE(toString(model->selectedSidebarDestination()), toString(SidebarDestination::skills));
}

// A click that changes the selection is published by the catalog once and kept in state.json,
// where the next run finds it; clicking the selected row again changes nothing.
void TestAppModel::selectionIsPublishedOnceAndStored() {
    const QString alpha = makeSkill(home(".codex/skills/alpha"), "alpha");
    const QString beta = makeSkill(home(".codex/skills/beta"), "beta");
    auto model = makeModel();
    awaitTask(model->start());
    SkillCatalog& catalog = model->catalog();
    catalog.selectEntry(localEntry(*model, alpha));
    // The spy is attached after alpha is selected, so only the switch to beta and its repeat are
    // counted.
    QSignalSpy selectionChanged(&catalog, &SkillCatalog::selectedEntryIDChanged);

    catalog.selectEntry(localEntry(*model, beta));
    catalog.selectEntry(localEntry(*model, beta));

    QCOMPARE(selectionChanged.size(), 1);
    QCOMPARE(storedState(*model).value("lastSelectedEntryID").toString(), beta);
    model.reset();
    // The new model reads beta back from the state file at construction, before any start.
    model = makeModel();
    QCOMPARE(model->catalog().selectedEntryID(), beta);
}

void TestAppModel::collaborationDataIsNeverTouched() {
    const QString workspace = env->path("workspace");
    QVERIFY(QDir().mkpath(workspace));
    const QByteArray workspaceJson =
        QStringLiteral(R"({"id": "33333333-3333-3333-3333-333333333333",
        "name": "Team", "path": "%1", "createdAt": "2026-01-01T00:00:00Z",
        "transport": "sharedFolder"})")
            .arg(workspace)
            .toUtf8();
    const QByteArray bindingJson = QStringLiteral(R"({"workspaceSkillID": "shared-1",
        "localPath": "%1", "installedFromWorkspace": true, "syncEnabled": true,
        "autoApplyRemoteUpdates": false, "lastSyncedRevision": 3})")
                                       .arg(home(".codex/skills/alpha"))
                                       .toUtf8();
    const QString hub = env->path("hub");
    const QByteArray runtimeJson =
        QStringLiteral(R"({"hubRootPath": "%1", "preferredEmail": "", "preferredDisplayName": ""})")
            .arg(hub)
            .toUtf8();
    // Workspace, binding and hosted runtime are spliced in as raw JSON, so they can be compared
    // later with what the model writes back.
    writeFile(stateFile(), "{\"workspace\": " + workspaceJson + ", \"bindings\": [" + bindingJson +
                               "], \"hostedCollaborationRuntime\": " + runtimeJson + "}");
    makeSkill(home(".codex/skills/alpha"), "alpha");

    auto model = makeModel();
    awaitTask(model->start());
    // Collections, a full refresh and a plain refresh give the model every chance to touch the
    // collaboration sections.
    model->setExperiment(ExperimentFlag::skillCollections, true);
    awaitTask(model->refreshAll());
    awaitTask(model->refresh(std::nullopt, true, false));

    const QJsonObject stored = storedState(*model);
    // The workspace and binding are written back exactly as decoded from the input, with no field
    // added or dropped.
    QCOMPARE(stored.value("workspace").toObject(), decodeJsonObject(workspaceJson));
    QCOMPARE(stored.value("bindings").toArray(), QJsonArray({decodeJsonObject(bindingJson)}));
    // Nothing of a workspace is there to show.
    QVERIFY(!model->workspaceSession());
    // Nothing is created in the workspace folder, in the data directory's profile or hosted
    // folders, or at the hub path.
    QVERIFY(QDir(workspace).isEmpty(QDir::AllEntries | QDir::Hidden | QDir::NoDotAndDotDot));
    QVERIFY(!QFileInfo::exists(env->dataDirectory() + "/Vesk/local-member-profile.json"));
    QVERIFY(!QFileInfo::exists(env->dataDirectory() + "/Vesk/HostedCollaboration"));
    QVERIFY(!QFileInfo::exists(hub));
    // alpha sits at the binding's local path, yet its catalog row carries no binding.
    QVERIFY(!model->catalog().catalogEntries().first().binding);
}

// Both switches of a workspace binding, the facade's sync switch among them, go through the
// one stored list, which the session publishes on a real change only; each switch is recorded.
void TestAppModel::bindingChangesArePublishedOnce() {
    const QString alpha = makeSkill(home(".codex/skills/alpha"), "alpha");
    PersistedAppState state;
    state.bindings = {Fixtures::skillBinding("shared-1", alpha)};
    state.bindings.first().syncEnabled = true;
    writeStateFile(*env, state);
    // With true as the second argument, this model has a workspace session, which the test
    // dereferences just below.
    auto model = makeModel(300s, true);
    awaitTask(model->start());
    WorkspaceSession& session = *model->workspaceSession();
    QSignalSpy published(&session, &WorkspaceSession::bindingsChanged);

    session.setBindingAutoApply(true, *localEntry(*model, alpha));
    session.setBindingAutoApply(true, *localEntry(*model, alpha));
    // The repeated auto-apply switch leaves the stored list unchanged, so it is published once.
    // The first sync switch adds one more publish and its repeat adds none.
    QCOMPARE(published.size(), 1);
    model->setSyncEnabled(false, *localEntry(*model, alpha));
    model->setSyncEnabled(false, *localEntry(*model, alpha));
    QCOMPARE(published.size(), 2);

    // The stored binding holds both switches, and the catalog row reads the new sync value from it
    // too.
    const QJsonObject stored = storedState(*model).value("bindings").toArray().first().toObject();
    QCOMPARE(stored.value("autoApplyRemoteUpdates").toBool(), true);
    QCOMPARE(stored.value("syncEnabled").toBool(true), false);
    QCOMPARE(localEntry(*model, alpha)->binding->syncEnabled, false);
    // Every switch is recorded, a repeated one too.
    QCOMPARE(activityMessages(*model).mid(0, 4),
             QStringList({"Disabled sync for alpha", "Disabled sync for alpha",
                          "Enabled auto-apply for alpha", "Enabled auto-apply for alpha"}));
}

void TestAppModel::unreadableStateIsReported() {
    writeFile(stateFile(), "{ not json");
    auto model = makeModel();
    // The corrupt file is renamed with a suffix built from the fixture clock, and the message
    // gives both paths and the parse error with its offset. The model then continues without the
    // saved state.
    QCOMPARE(model->errorMessage().value_or(QString()),
             QString("Vesk could not read its saved state in \"" + stateFile() +
                     "\", so it kept that file as \"" + stateFile() +
                     ".unreadable-20261201T100000Z\" and continued without it. Reason: The file is "
                     "not valid JSON (unterminated object at offset 3)."));
    model->setErrorMessage(std::nullopt);
    awaitTask(model->start());
    // After the message is cleared, start does not report the unreadable file again.
    QVERIFY(!model->errorMessage());
}

void TestAppModel::firstLaunchMigration() {
    // One skill in each of two tool folders; the migration should move both into the library and
    // leave a link in each place.
    makeSkill(home(".codex/skills/alpha"), "alpha");
    makeSkill(home(".claude/skills/beta"), "beta");
    auto model = makeModel();
    awaitTask(model->start());
    QVERIFY(model->isShowingFirstLaunchModal());

    awaitTask(model->installs().runFirstLaunchMigration());

    QVERIFY(!model->errorMessage());
    // The library copy is a real folder under .vesk/skills, and each tool folder becomes a
    // symbolic link to it.
    QVERIFY(QFileInfo(home(".vesk/skills/alpha/SKILL.md")).isFile());
    QVERIFY(QFileInfo(home(".codex/skills/alpha")).isSymLink());
    QVERIFY(QFileInfo(home(".claude/skills/beta")).isSymLink());
    QStringList names;
    for (const CatalogEntry& entry : model->catalog().catalogEntries())
        names.append(entry.displayName());
    QCOMPARE(names, QStringList({"alpha", "beta"}));
    // Newest first: the summary, counting 2 skills and 2 linked folders, sits above the
    // migration's own refresh line.
    QCOMPARE(model->activity().at(0).message,
             QString("Migrated 2 skills into Vesk managed storage and linked 2 tool directories."));
    QCOMPARE(model->activity().at(1).message, QString("First-launch migration"));
    QVERIFY(!model->isShowingFirstLaunchModal());
    QVERIFY(!model->installs().isRunningFirstLaunchMigration());
    const QJsonObject stored = storedState(*model);
    // Both flags are stored, so the next run neither shows the welcome nor migrates again.
    QCOMPARE(stored.value("completedFirstLaunchOnboarding").toBool(), true);
    QCOMPARE(stored.value("completedSkillDirectoryMigration").toBool(), true);
}

void TestAppModel::failedFirstLaunchMigrationKeepsTheWelcome() {
    makeSkill(home(".codex/skills/alpha"), "alpha");
    // A plain file where the .vesk folder belongs makes creating the library fail, before any
    // skill is moved.
    writeFile(home(".vesk"), "a file where the library's parent folder belongs");
    auto model = makeModel();
    awaitTask(model->start());
    awaitTask(model->installs().runFirstLaunchMigration());
    // The error names the skills path, the welcome stays open, the flag stays false and the skill
    // is still a real folder where it was.
    QCOMPARE(model->errorMessage().value_or(QString()), home(".vesk/skills") + ": Not a directory");
    QVERIFY(model->isShowingFirstLaunchModal());
    QVERIFY(!model->installs().isRunningFirstLaunchMigration());
    QVERIFY(QFileInfo(home(".codex/skills/alpha/SKILL.md")).isFile());
    QCOMPARE(storedState(*model).value("completedFirstLaunchOnboarding").toBool(), false);
}

void TestAppModel::extrasFollowTheMigratedSkill_data() {
    // The skill's folder below Claude's; how the onboarding ended: an earlier sync that stopped
    // before it had written the extras, or one that failed part way, at the skill whose link
    // could not be made, after which the user left the welcome through "View local skills to
    // start"; and whether an identical copy with the same date (cp -a) sits in Codex's folder.
    // The sync moves that copy first, so it takes the library's plain name and the row shows it
    // afterwards, while Claude's copy, which the row showed before, goes to a numbered name.
    // The copy may carry a note of its own from a time the row showed it.
    QTest::addColumn<QString>("folder");
    QTest::addColumn<Onboarding>("onboarding");
    QTest::addColumn<QString>("stopsAt");
    QTest::addColumn<bool>("twin");
    QTest::addColumn<QString>("copyNote");
    // later names a skill in a third tool folder, zeta. The failing sync stops there with pdf
    // already moved, as the symlink check after the failure confirms.
    const QString later = ".cursor/skills/zeta";
    QTest::newRow("a skill folder")
        << "pdf" << Onboarding::synced << QString() << false << QString();
    QTest::newRow("a skill in a folder of skills")
        << "team/pdf" << Onboarding::synced << QString() << false << QString();
    QTest::newRow("moved by a sync that stopped before the extras")
        << "pdf" << Onboarding::stoppedThenSynced << QString() << false << QString();
    QTest::newRow("moved by a sync that failed later, then local skills viewed")
        << "pdf" << Onboarding::failedThenViewedLocal << later << false << QString();
    QTest::newRow("a row of two identical copies")
        << "pdf" << Onboarding::synced << QString() << true << QString();
    QTest::newRow("a row of two identical copies, each with a note")
        << "pdf" << Onboarding::synced << QString() << true << "Check the margins";
    QTest::newRow("a row of two identical copies, sync failed after both")
        << "pdf" << Onboarding::failedThenViewedLocal << later << true << QString();
    QTest::newRow("a row of two identical copies, sync failed between them")
        << "pdf" << Onboarding::failedThenViewedLocal << ".claude/skills/pdf" << true << QString();
}

void TestAppModel::extrasFollowTheMigratedSkill() {
    QFETCH(QString, folder);
    QFETCH(Onboarding, onboarding);
    QFETCH(QString, stopsAt);
    QFETCH(bool, twin);
    QFETCH(QString, copyNote);
    const QString toolFolder = home(".claude/skills/" + folder);
    const QString libraryFolder = home(".vesk/skills/" + folder);
    makeSkill(toolFolder, "pdf");
    // The two copies get the same contents and the same modification date, so the catalog shows
    // them as a single row.
    if (twin) {
        const QString copy = home(".codex/skills/" + folder);
        makeSkill(copy, "pdf");
        const QDateTime date = Fixtures::utc("2026-11-01T09:00:00Z");
        QVERIFY(Fixtures::setModificationDate(toolFolder + "/SKILL.md", date));
        QVERIFY(Fixtures::setModificationDate(copy + "/SKILL.md", date));
    }
    // The folder the sync fails at must exist. When stopsAt is pdf's own .claude folder it is
    // already made; otherwise zeta is created there.
    if (!stopsAt.isEmpty() && !QFileInfo::exists(home(stopsAt)))
        makeSkill(home(stopsAt), "zeta");
    auto model = makeModel();
    awaitTask(model->start());
    // One row of the skill, showing Claude's copy.
    const auto rowsOfTheSkill = [&] {
        const QList<CatalogEntry>& rows = model->catalog().catalogEntries();
        return std::count_if(rows.cbegin(), rows.cend(), [](const CatalogEntry& entry) {
            return entry.displayName() == "pdf";
        });
    };
    QCOMPARE(rowsOfTheSkill(), 1);
    const std::optional<CatalogEntry> row = localEntry(*model, toolFolder);
    QVERIFY(row);
    // Note, snapshot and collection are attached to the row while it still shows the .claude copy.
    model->extras().updatePrivateNote("Mind the fonts", row);
    model->extras().saveSnapshot(row);
    model->extras().createCollection("Documents", row);
    // The second copy's note is written straight into the feature state under that copy's own key,
    // since the single row is keyed by the .claude copy.
    if (!copyNote.isEmpty()) {
        const QString copyKey = CatalogEntry::localFeatureKey(home(".codex/skills/" + folder));
        model->extras().updateSkillFeatureState(std::nullopt, [&](SkillFeatureState& state) {
            setPrivateNote(state.notesBySkill, copyKey, copyNote, model->clock().now());
        });
    }

    switch (onboarding) {
    case Onboarding::stoppedThenSynced:
        // The bare migration service moves the folders without the model's part, so the refresh
        // finds no row at the old path; the model's migration then runs over the already moved
        // skills.
        FirstLaunchSkillMigrationService(env->home()).migrateExistingSkills();
        awaitTask(model->refresh(std::nullopt, true, false));
        QVERIFY(!localEntry(*model, toolFolder));
        [[fallthrough]];
    case Onboarding::synced:
        awaitTask(model->installs().runFirstLaunchMigration());
        QVERIFY(!model->errorMessage());
        break;
    case Onboarding::failedThenViewedLocal: {
        // That skill cannot be linked back: the sync puts it back and stops there, with the
        // skills before it moved.
        // The link is made at the skill's library name, leading to itself until it trades
        // places with the folder; Claude's twin takes a numbered name there.
        const QString failingName = twin && stopsAt == ".claude/skills/pdf"
                                        ? QStringLiteral("pdf-migrated-2")
                                        : QFileInfo(stopsAt).fileName();
        const FirstLaunchSkillMigrationService failing(
            env->home(), [&](const QString& link, const QString& destination) {
                if (link == home(".vesk/skills/" + failingName))
                    throw FileSystemError(link, QStringLiteral("Input/output error"));
                createSymbolicLink(link, destination);
            });
        QVERIFY_THROWS_EXCEPTION(VeskError, failing.migrateExistingSkills());
        // The .claude folder ends up a link only when the failure came at another skill; when pdf
        // itself failed, its folder was put back.
        QCOMPARE(QFileInfo(toolFolder).isSymLink(), toolFolder != home(stopsAt));
        // What "View local skills to start" does.
        model->setShowingFirstLaunchModal(false);
        model->setCompletedFirstLaunchOnboarding(true);
        awaitTask(model->refresh(std::nullopt, true, false));
        break;
    }
    }
    // The row now shows the copy in the library under its plain name, also when Claude's copy
    // went to a numbered one.
    QCOMPARE(rowsOfTheSkill(), 1);
    QVERIFY(localEntry(*model, libraryFolder));
    model.reset();

    // Started again, Vesk shows them from its file on the skill's row in the library.
    model = makeModel();
    awaitTask(model->start());
    const std::optional<CatalogEntry> moved = localEntry(*model, libraryFolder);
    QVERIFY(moved);
    const std::optional<SkillNote> note = model->extras().privateNote(moved);
    QVERIFY(note);
    // A note of the copy is kept beside the row's.
    QCOMPARE(note->body,
             copyNote.isEmpty() ? QString("Mind the fonts") : "Mind the fonts\n\n" + copyNote);
    QCOMPARE(model->extras().snapshots(moved).size(), 1);
    QCOMPARE(model->extras().entryCollections(moved).size(), 1);
    QCOMPARE(model->extras().entryCollections(moved).first().name, QString("Documents"));
    // Only the library row's key is left, so nothing lingers under the old tool paths or the
    // copy's key.
    const QSet<QString> keys = skillFeatureKeys(model->extras().skillFeatureState());
    QCOMPARE(keys, QSet<QString>({moved->featureKey()}));
}

void TestAppModel::aNoteLivesAsLongAsACopyOfItsRow_data() {
    QTest::addColumn<NoteHistory>("history");
    // The note on the row of Codex's own copy before Claude's is copied over it; none when
    // Codex had no copy.
    QTest::addColumn<QString>("codexNote");
    // The folder of the row read at the end, and the note it shows.
    QTest::addColumn<QString>("remaining");
    QTest::addColumn<QString>("note");
    // bothNotes puts the .claude row's note first; the failed-delete row expects the .codex note
    // first.
    const QString bothNotes = "Claude's note\n\nCodex's note";
    QTest::newRow("two copies made one, one deleted") << NoteHistory::copyDeleted << "Codex's note"
                                                      << ".codex/skills/pdf" << bothNotes;
    QTest::newRow("a copy made of a skill, the skill's row deleted")
        << NoteHistory::copyDeleted << QString() << ".codex/skills/pdf"
        << "Claude's note";
    QTest::newRow("two copies made one and synced, one deleted")
        << NoteHistory::copySyncedThenDeleted << "Codex's note"
        << ".vesk/skills/pdf-migrated-2" << bothNotes;
    QTest::newRow("two copies made one, a delete that fails")
        << NoteHistory::copyDeleteFailed << "Codex's note"
        << ".codex/skills/pdf"
        << "Codex's note\n\nClaude's note";
    QTest::newRow("a legacy extras file left in place, three starts")
        << NoteHistory::legacyFileKept << QString() << ".vesk/skills/pdf"
        << "Edited note\n\nLegacy note";
}

void TestAppModel::aNoteLivesAsLongAsACopyOfItsRow() {
    QFETCH(NoteHistory, history);
    QFETCH(QString, codexNote);
    QFETCH(QString, remaining);
    QFETCH(QString, note);
    // Returns the body of the note on the row at folder. If there is no row or no note, it returns
    // a message naming the folder, so a failing comparison shows which one was missing.
    const auto noteOn = [&](const AppModel& model, const QString& folder) {
        const std::optional<CatalogEntry> row = localEntry(model, home(folder));
        const std::optional<SkillNote> shown = row ? model.extras().privateNote(row) : std::nullopt;
        return shown ? shown->body : QString("no note on " + folder);
    };

    if (history == NoteHistory::legacyFileKept) {
        // As a sync leaves a skill, and the note the user edited since on its row; the former
        // product noted it at its tool path.
        const QString library = makeSkill(home(".vesk/skills/pdf"), "pdf");
        makeLink(library, home(".claude/skills/pdf"));
        SkillFeatureState current;
        current.notesBySkill.insert(CatalogEntry::localFeatureKey(library),
                                    SkillNote{"Edited note", clock->now()});
        writeFile(env->dataDirectory() + "/Vesk/skill-features.json",
                  encodeJsonDocument(current.toJson()));
        SkillFeatureState legacy;
        legacy.notesBySkill.insert(CatalogEntry::localFeatureKey(home(".claude/skills/pdf")),
                                   SkillNote{"Legacy note", clock->now()});
        // A name too long to take ".merged", so the file cannot be set aside.
        const QString legacyFile = env->dataDirectory() + "/Trellik/" + QString(250, u'l');
        writeFile(legacyFile, encodeJsonDocument(legacy.toJson()));
        // The legacy file stays on disk at every start and is read again each time. The note must
        // come out the same on all three starts, without the legacy text being added twice.
        for (int start = 1; start <= 3; ++start) {
            auto model = makeModelWithLegacyExtras(legacyFile);
            awaitTask(model->start());
            QVERIFY(QFileInfo::exists(legacyFile));
            QCOMPARE(noteOn(*model, remaining), note);
        }
        return;
    }

    // Each tool's copy has a text of its own, and the user writes a note on each row.
    const QString claude = makeSkill(home(".claude/skills/pdf"), "pdf", "Claude's text");
    // One date for both copies lets the later cp -a style copy match the .claude one.
    const QDateTime date = Fixtures::utc("2026-11-01T09:00:00Z");
    QVERIFY(Fixtures::setModificationDate(claude + "/SKILL.md", date));
    const QString codex = home(".codex/skills/pdf");
    // An empty codexNote means no .codex copy exists before Claude's folder is copied there.
    if (!codexNote.isEmpty())
        makeSkill(codex, "pdf", "Codex's text");
    if (history == NoteHistory::copyDeleteFailed) {
        // An install record naming a copy outside the library, which an uninstall refuses.
        PersistedAppState state;
        state.repositoryBindings = {Fixtures::repositoryBinding("gone", codex)};
        writeStateFile(*env, state);
    }
    auto model = makeModel();
    awaitTask(model->start());
    model->extras().updatePrivateNote("Claude's note", localEntry(*model, claude));
    if (!codexNote.isEmpty())
        model->extras().updatePrivateNote(codexNote, localEntry(*model, codex));
    // Claude's folder copied to Codex's place, its date kept, as cp -a does: one row shows both.
    makeSkill(codex, "pdf", "Claude's text");
    QVERIFY(Fixtures::setModificationDate(codex + "/SKILL.md", date));
    // This refresh joins the two paths into the one row checked below.
    awaitTask(model->refresh(std::nullopt, true, false));
    if (history == NoteHistory::copySyncedThenDeleted) {
        // In this case the migration moves the merged copies into the library before the delete,
        // which is why the note ends on a numbered library folder.
        awaitTask(model->installs().runFirstLaunchMigration());
        QVERIFY(!model->errorMessage());
    }
    const QList<CatalogEntry>& rows = model->catalog().catalogEntries();
    QCOMPARE(rows.size(), 1);
    const CatalogEntry row = rows.first();

    // After the delete, the note must show on the row at remaining, now and after a restart. Only
    // the case with the refusing install record reports an error.
    awaitTask(model->editor().deleteSkill(ConfirmationTarget::of(row)));
    QCOMPARE(bool(model->errorMessage()), history == NoteHistory::copyDeleteFailed);
    QCOMPARE(noteOn(*model, remaining), note);
    model.reset();
    model = makeModel();
    awaitTask(model->start());
    QCOMPARE(noteOn(*model, remaining), note);
}

void TestAppModel::destroyingTheModelStopsTheBackgroundRefresh() {
    int refreshes = 0;
    // The counter goes up once per refresh, at its reconcileRoots step.
    auto model = makeModel(10ms, false, [&](RefreshStep step) {
        if (step == RefreshStep::reconcileRoots)
            ++refreshes;
    });
    awaitTask(model->start());
    // The background refresh has run, and the next one waits for the timer: the two refreshes
    // below are then the only ones alive.
    QTRY_VERIFY_WITH_TIMEOUT(refreshes >= 2 && !model->isRefreshing(), Fixtures::kWaitLimitMs);
    // One refresh starts while idle and the other is queued behind it, both before the model is
    // destroyed.
    QCoro::Task<> running = model->refresh(std::nullopt, true, false);
    QCoro::Task<> waiting = model->refresh(std::nullopt, true, false);
    const int atDestruction = refreshes;
    model.reset();
    // Both end without another step: the running one where it resumes, the waiting one without
    // taking its turn.
    awaitTask(std::move(running));
    awaitTask(std::move(waiting));
    // No reconcileRoots ran after destruction, so neither refresh did any more work.
    QCOMPARE(refreshes, atDestruction);
}

// A step that throws ends its refresh with the exception; the turn still passes on, so the next
// refresh runs every step, and isRefreshing does not stay on.
void TestAppModel::failingStepLeavesTheTurnToTheNextRefresh() {
    makeSkill(home(".codex/skills/alpha"), "alpha");
    bool failNext = true;
    QList<RefreshStep> steps;
    auto model = makeModel(300s, false, [&](RefreshStep step) {
        steps.append(step);
        // std::exchange returns true only once and leaves false, so only the first stampRoots
        // throws and every later step runs.
        if (step == RefreshStep::stampRoots && std::exchange(failNext, false))
            throw std::runtime_error("stamping failed");
    });
    QCoro::Task<> failing = model->refresh(QStringLiteral("failing"), true, false);
    QCoro::Task<> next = model->refresh(QStringLiteral("next"), true, false);
    // The thrown exception reaches whoever awaits the failing refresh.
    QVERIFY_THROWS_EXCEPTION(std::runtime_error, awaitTask(std::move(failing)));
    awaitTask(std::move(next));

    QVERIFY(!model->isRefreshing());
    // Only the next refresh reaches recordActivity, so the failed one logs nothing and a single
    // activity line exists.
    QCOMPARE(steps.count(RefreshStep::recordActivity), 1);
    QCOMPARE(model->activity().size(), 1);
    QCOMPARE(model->activity().first().message, QString("next"));
    // The next refresh completes its scan, so alpha is listed.
    QCOMPARE(model->catalog().catalogEntries().size(), 1);
}

// A background refresh that fires while the migration moves folders waits for the migration's
// own refresh and its activity line, then runs.
void TestAppModel::refreshDuringMigrationWaitsForIt() {
    makeSkill(home(".codex/skills/alpha"), "alpha");
    auto model = makeModel();
    awaitTask(model->start());

    QCoro::Task<> migrating = model->installs().runFirstLaunchMigration();
    // The background refresh is requested only after the migration has started.
    QCoro::Task<> background = model->refresh(QStringLiteral("Background"), true, false);
    awaitTask(std::move(migrating));
    awaitTask(std::move(background));

    // Newest first: the background line sits above the migration summary and the migration's
    // refresh line, so it ran last.
    QCOMPARE(activityMessages(*model),
             QStringList({"Background",
                          "Migrated 1 skills into Vesk managed storage and linked 1 tool "
                          "directories.",
                          "First-launch migration"}));
    // The .codex folder is a link, so the migration had finished moving alpha before the
    // background refresh ran.
    QVERIFY(QFileInfo(home(".codex/skills/alpha")).isSymLink());
}

// Runs the tests with a non-GUI application object; the included moc file provides the meta-object
// code for the test class declared in this .cpp.
QTEST_GUILESS_MAIN(TestAppModel)
#include "tst_appmodel.moc"
