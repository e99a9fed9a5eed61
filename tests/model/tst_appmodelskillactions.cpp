/*
 * Tests the model's create, save, rename, delete and reveal actions on local skills, run against a
 * temporary home. The checks cover the library folder, the links in tool folders, the bindings,
 * the extras (notes, snapshots, collections) and the persisted state. Most tests first build
 * skills and links on disk and write a state file, then start a model and select a row. Each then
 * either calls an editor action directly with a ConfirmationTarget, or requests the action and
 * confirms the pending confirmation. Assertions read the disk, the error banner, the newest
 * activity line and the selection. The helper functions build the expected error texts and find
 * links that point nowhere.
 */
#include "model/AppModel.h"
#include "model/SkillCatalog.h"
#include "model/SkillEditor.h"
#include "model/SkillExtras.h"

#include "library/FileHelpers.h"
#include "library/JsonSupport.h"
#include "model/SkillInstalls.h"
#include "support/CatalogFixtures.h"
#include "support/Fixtures.h"
#include "support/ModelFixture.h"
#include "support/ModelTestAccess.h"
#include "support/RecordFixtures.h"
#include "support/RecordingDesktopServices.h"
#include "support/TaskSupport.h"
#include "support/TestEnvironment.h"

#include <QDir>
#include <QFileInfo>
#include <QJsonArray>
#include <QSignalSpy>
#include <QTest>

#include <algorithm>

using Fixtures::awaitTask;
using Fixtures::makeLink;
using Fixtures::makeSkill;
using Fixtures::readFile;
using Fixtures::storedLink;
using Fixtures::writeFile;

namespace {

// The banner text expected when create or rename finds a different skill at a path.
QString destinationExistsText(const QString& path) {
    return "A different skill already exists at " + path +
           ". Choose another directory or remove the existing folder first.";
}

// The banner text expected when a save finds that the document was changed by someone else since
// it was loaded.
QString changedOnDiskText(const QString& document) {
    return document + " changed on disk since it was loaded, so nothing was saved. Refresh to "
                      "see the change; your edits stay in the editor.";
}

// A path counts as taken if it is a symbolic link or an existing item, so a test can assert that
// neither a folder nor a leftover link remains.
bool anythingAt(const QString& path) {
    return isSymbolicLink(path) || itemExists(path);
}

// The links in the folder that lead nowhere.
QStringList danglingLinks(const QString& folder) {
    QStringList dangling;
    const QFileInfoList entries = QDir(folder).entryInfoList(QDir::AllEntries | QDir::System |
                                                             QDir::Hidden | QDir::NoDotAndDotDot);
    for (const QFileInfo& entry : entries) {
        // QFileInfo::exists follows the link and is false when the target is gone, so a link with
        // no target lands in the list.
        if (entry.isSymLink() && !entry.exists())
            dangling.append(entry.filePath());
    }
    return dangling;
}

} // namespace

class TestAppModelSkillActions : public QObject, public ModelFixture {
    Q_OBJECT

private slots:
    void init();
    void cleanup();

    void createLinksIntoToolDirectoriesAndSelects();
    void createBlockedInAToolDirectoryLeavesNothing();
    void createWithAwkwardNames_data();
    void createWithAwkwardNames();
    void saveTakesAPreSaveSnapshotFirst_data();
    void saveTakesAPreSaveSnapshotFirst();
    void saveLeavesAFileChangedOnDisk();
    void renameCarriesLinksExtrasBindingsAndSelection();
    void failedRelinkMovesTheFolderBack();
    void renameRefusesToMoveASkillDirectory();
    void renameDecidesOnTheSavesOwnResult_data();
    void renameDecidesOnTheSavesOwnResult();
    void deleteRemovesLinksFolderBindingsAndExtras();
    void everyLinkFollowsItsSkill_data();
    void everyLinkFollowsItsSkill();
    void deleteOfAFolderHoldingSkillsTakesThemAlong();
    void renameOfAFolderHoldingSkillsCarriesTheirExtras();
    void renamedSkillInsideAManagedOneGetsNoLinksOfItsOwn();
    void toolFoldersSharingAFolder_data();
    void toolFoldersSharingAFolder();
    void deleteOfAGitHubInstallUninstallsIt();
    void deleteActsOnlyOnTheRowTheUserSaw();
    void refusedDeletesRemoveNothing();
    void revealShowsTheSelectedEntrysFolder();
    void revealThatFailsLateSaysSo();

private:
    // Path of a skill folder in the managed library under the home.
    QString library(const QString& name) const { return home(".vesk/skills/" + name); }
    void writeState(const PersistedAppState& state) const {
        // Written before the model starts, so the model loads these roots and bindings at
        // start-up.
        writeFile(stateFile(), encodeJsonDocument(state.toJson()));
    }
    // Reads the state file back as the model last wrote it.
    QJsonObject storedState() const { return storedStateFile(*env, *model); }
    // Starts the model and selects the local skill at `folder`.
    void startWithSelected(const QString& folder);
    void editDraft(const std::function<void(SkillEditorDraft&)>& edit);
    // The pending confirmation, confirmed.
    void confirm();
};

void TestAppModelSkillActions::init() {
    setUpFixture();
}

void TestAppModelSkillActions::cleanup() {
    tearDownFixture();
}

// A failing QVERIFY returns from this helper only, not from the calling test, so the caller goes
// on with no selection.
void TestAppModelSkillActions::startWithSelected(const QString& folder) {
    startNewModel();
    const std::optional<CatalogEntry> entry = localEntry(*model, folder);
    QVERIFY2(entry, qPrintable("no catalog row for " + folder));
    model->catalog().selectEntry(entry);
}

// Applies the edit to a copy of the current draft and sets the result as the editor draft.
void TestAppModelSkillActions::editDraft(const std::function<void(SkillEditorDraft&)>& edit) {
    SkillEditorDraft draft = model->editor().editorDraft();
    edit(draft);
    model->editor().setEditorDraft(draft);
}

// Awaits the whole confirmed action, then checks that the confirmation was cleared.
void TestAppModelSkillActions::confirm() {
    const std::optional<PendingConfirmation> pending = model->pendingConfirmation();
    QVERIFY(pending);
    awaitTask(model->confirmPendingConfirmation(*pending));
    QVERIFY(!model->pendingConfirmation());
}

// A new skill goes into the library under its slug and is linked into each tool folder that
// exists. It then becomes the selection with a clean draft, even though the draft before it had
// unsaved edits.
void TestAppModelSkillActions::createLinksIntoToolDirectoriesAndSelects() {
    makeSkill(home(".codex/skills/alpha"), "alpha");
    // The second tool folder exists but is empty, so it too receives a link.
    QVERIFY(QDir().mkpath(home(".claude/skills")));
    // A plug-in's cached skill of the same name: the plug-in's, not a place for links.
    const QString cached =
        makeSkill(home(".codex/plugins/cache/market/linter/1.0/skills/my-skill"), "my-skill");
    startWithSelected(home(".codex/skills/alpha"));
    editDraft([](SkillEditorDraft& draft) { draft.body = "Unsaved edit\n"; });

    // The name "My Skill" becomes the slug my-skill. The description " Helps with X\n" is written
    // trimmed, and the body is written unchanged.
    const bool created = awaitTask(
        model->editor().createSkill(SkillEditorDraft{"My Skill", " Helps with X\n", "Hello"}));

    QVERIFY(created);
    QVERIFY(!model->errorMessage());
    const QString folder = library("my-skill");
    QCOMPARE(readFile(folder + "/SKILL.md"),
             QByteArray("---\nname: my-skill\ndescription: Helps with X\n---\nHello"));
    QCOMPARE(storedLink(home(".codex/skills/my-skill")), folder);
    QCOMPARE(storedLink(home(".claude/skills/my-skill")), folder);
    // The plug-in's cached skill of the same name is still a real folder with its own document.
    QVERIFY(!isSymbolicLink(cached));
    QCOMPARE(readFile(cached + "/SKILL.md"), Fixtures::skillDocument("my-skill", "A test skill"));
    QCOMPARE(activityMessages(*model).first(), QString("Created new skill My Skill"));
    QCOMPARE(model->catalog().selectedEntryID(), folder);
    // The draft is reloaded from the written document, so its name is now the slug and its
    // description is trimmed.
    QCOMPARE(model->editor().editorDraft(),
             (SkillEditorDraft{"my-skill", "Helps with X", "Hello"}));
    QVERIFY(!model->editor().hasUnsavedChanges());
}

// A non-skill folder in one tool folder blocks the create. Nothing is made in the library or in
// the other tool folder, and the activity log does not change.
void TestAppModelSkillActions::createBlockedInAToolDirectoryLeavesNothing() {
    QVERIFY(QDir().mkpath(home(".codex/skills")));
    writeFile(home(".claude/skills/my-skill/notes.txt"), "someone's work");
    model = makeModel();
    awaitTask(model->start());
    const QStringList before = activityMessages(*model);

    const bool created =
        awaitTask(model->editor().createSkill(SkillEditorDraft{"My Skill", "Helps", "Hello"}));

    QVERIFY(!created);
    QCOMPARE(model->errorMessage().value_or(QString()),
             destinationExistsText(home(".claude/skills/my-skill")));
    QVERIFY(!anythingAt(library("my-skill")));
    QVERIFY(!anythingAt(home(".codex/skills/my-skill")));
    QCOMPARE(readFile(home(".claude/skills/my-skill/notes.txt")), QByteArray("someone's work"));
    QCOMPARE(activityMessages(*model), before);
}

// existing is a folder made in the library beforehand. failure is the expected banner text and is
// empty when the create succeeds. folder and document are the expected slug and SKILL.md bytes
// when it succeeds.
void TestAppModelSkillActions::createWithAwkwardNames_data() {
    QTest::addColumn<QString>("name");
    QTest::addColumn<QString>("description");
    QTest::addColumn<QString>("existing"); // a skill folder already in the library
    QTest::addColumn<QString>("failure");
    QTest::addColumn<QString>("folder");
    QTest::addColumn<QByteArray>("document");

    const QString duplicate = "Another skill in this directory already uses the slug \"%1\". "
                              "Choose another name, or rename the other skill first.";
    QTest::newRow("blank") << " \n\t"
                           << "About"
                           << ""
                           << "A skill needs a name before it can be saved."
                           << "" << QByteArray();
    // "My  Skill!" slugs to my-skill, and my-skill is already in the library, so the create is
    // refused with the duplicate text.
    QTest::newRow("slug taken") << "My  Skill!"
                                << "About"
                                << "my-skill" << duplicate.arg("my-skill") << "" << QByteArray();
    // "!!!" leaves no usable characters, so the slug falls back to untitled-skill and the create
    // succeeds.
    QTest::newRow("nothing left of the name")
        << "!!!"
        << "About"
        << ""
        << ""
        << "untitled-skill" << QByteArray("---\nname: untitled-skill\ndescription: About\n---\n");
    // The fallback slug is checked against existing folders too, so an existing untitled-skill
    // refuses it.
    QTest::newRow("nothing left, and that taken")
        << "???"
        << "About"
        << "untitled-skill" << duplicate.arg("untitled-skill") << "" << QByteArray();
    // Line breaks can neither add a frontmatter key nor end the block.
    QTest::newRow("line breaks") << "Two\nLines"
                                 << "first\nname: evil\n---"
                                 << ""
                                 << ""
                                 << "two-lines"
                                 << QByteArray("---\nname: two-lines\ndescription: |-\n  first\n"
                                               "  name: evil\n  ---\n---\n");
}

void TestAppModelSkillActions::createWithAwkwardNames() {
    QFETCH(QString, name);
    QFETCH(QString, description);
    QFETCH(QString, existing);
    QFETCH(QString, failure);
    QFETCH(QString, folder);
    QFETCH(QByteArray, document);
    // The tool folder exists so that a successful create has a place to link into.
    QVERIFY(QDir().mkpath(home(".codex/skills")));
    if (!existing.isEmpty())
        makeSkill(library(existing), existing, "Already here");
    model = makeModel();
    awaitTask(model->start());

    const bool created =
        awaitTask(model->editor().createSkill(SkillEditorDraft{name, description, ""}));

    if (!failure.isEmpty()) {
        QVERIFY(!created);
        QCOMPARE(model->errorMessage().value_or(QString()), failure);
        if (!existing.isEmpty())
            QCOMPARE(readFile(library(existing) + "/SKILL.md"),
                     Fixtures::skillDocument(existing, "Already here"));
        // On any refusal, the tool folder stays empty: no link is made and none is left behind.
        QCOMPARE(QDir(home(".codex/skills")).entryList(QDir::AllEntries | QDir::NoDotAndDotDot),
                 QStringList());
        return;
    }
    QVERIFY(created);
    QCOMPARE(readFile(library(folder) + "/SKILL.md"), document);
    QCOMPARE(storedLink(home(".codex/skills/") + folder), library(folder));
    // The activity line uses the name as typed, not the slug.
    QCOMPARE(activityMessages(*model).first(), "Created new skill " + name);
    QCOMPARE(model->catalog().selectedEntryID(), library(folder));
}

void TestAppModelSkillActions::saveTakesAPreSaveSnapshotFirst_data() {
    QTest::addColumn<bool>("snapshots");
    QTest::newRow("snapshot history on") << true;
    QTest::newRow("snapshot history off") << false;
}

// With snapshot history on, a save first stores the document as it was before the write. With it
// off, no snapshot is stored.
void TestAppModelSkillActions::saveTakesAPreSaveSnapshotFirst() {
    QFETCH(bool, snapshots);
    const QString folder = makeSkill(home(".codex/skills/alpha"), "alpha", "First");
    startWithSelected(folder);
    model->setExperiment(ExperimentFlag::skillSnapshotHistory, snapshots);
    editDraft([](SkillEditorDraft& draft) {
        // The name is padded with spaces and a newline; the save writes it trimmed, as "alpha".
        draft.name = "  alpha \n";
        draft.body = "Edited\n";
    });

    QVERIFY(awaitTask(model->editor().saveEditorDraft()));

    QCOMPARE(readFile(folder + "/SKILL.md"),
             QByteArray("---\nname: alpha\ndescription: First\n---\nEdited\n"));
    QCOMPARE(model->editor().editorDraft(), (SkillEditorDraft{"alpha", "First", "Edited\n"}));
    const QStringList lines = activityMessages(*model);
    QCOMPARE(lines.first(), QString("Saved alpha"));
    const std::optional<CatalogEntry> entry = localEntry(*model, folder);
    if (!snapshots) {
        // With snapshots off, the second-newest line belongs to start-up, not to a snapshot.
        QVERIFY(!lines.at(1).startsWith("Captured"));
        QVERIFY(model->extras().snapshots(entry).isEmpty());
        return;
    }
    // The snapshot line comes just before the save line, so the snapshot was taken before the
    // document was written.
    QCOMPARE(lines.at(1), QString("Captured a pre-save snapshot for alpha"));
    const QList<SkillSnapshot> stored = model->extras().snapshots(entry);
    QCOMPARE(stored.size(), 1);
    QCOMPARE(stored.first().name, QString("alpha"));
    QCOMPARE(stored.first().description, QString("First"));
    // The snapshot holds the body from before the save, "Body\n", not the edited "Edited\n".
    QCOMPARE(stored.first().body, QString("Body\n"));
    // The review metadata takes its time from the fake clock at the moment of the save.
    QCOMPARE(model->extras().reviewMetadata(entry).lastSnapshotAt, std::optional(clock->now()));

    // A save without changes writes and refreshes, and takes no snapshot.
    clock->advance(60);
    QVERIFY(awaitTask(model->editor().saveEditorDraft()));
    QCOMPARE(activityMessages(*model).mid(0, 2), QStringList({"Saved alpha", "Saved alpha"}));
    QCOMPARE(model->extras().snapshots(entry).size(), 1);
}

// The editor remembers the document it loaded. An outside write between loading and saving makes
// the save refuse. The other writer's text, the draft and the activity log all stay as they were.
void TestAppModelSkillActions::saveLeavesAFileChangedOnDisk() {
    const QString folder = makeSkill(home(".codex/skills/alpha"), "alpha", "First");
    const QString document = folder + "/SKILL.md";
    startWithSelected(folder);
    editDraft([](SkillEditorDraft& draft) { draft.body = "Mine\n"; });
    const QByteArray theirs = "---\nname: alpha\ndescription: Changed elsewhere\n---\nTheirs\n";
    writeFile(document, theirs);
    const QStringList before = activityMessages(*model);

    QVERIFY(!awaitTask(model->editor().saveEditorDraft()));

    QCOMPARE(model->errorMessage().value_or(QString()), changedOnDiskText(document));
    QCOMPARE(readFile(document), theirs);
    QCOMPARE(model->editor().editorDraft().body, QString("Mine\n"));
    QCOMPARE(activityMessages(*model), before);

    // The refresh keeps the edits; the next save writes them over the version it now knows.
    awaitTask(model->refresh(std::nullopt, true, false));
    QCOMPARE(model->editor().editorDraft().body, QString("Mine\n"));
    QVERIFY(awaitTask(model->editor().saveEditorDraft()));
    QVERIFY(!model->errorMessage());
    // After the refresh, the save writes the editor's description "First" and body "Mine". These
    // replace the other writer's text in full.
    QCOMPARE(readFile(document), QByteArray("---\nname: alpha\ndescription: First\n---\nMine\n"));
}

void TestAppModelSkillActions::renameCarriesLinksExtrasBindingsAndSelection() {
    const QString old = makeSkill(library("review-draft"), "Review");
    for (const char* tool : {".codex/skills/", ".claude/skills/"})
        makeLink(old, home(tool + QString("review-draft")));
    PersistedAppState state;
    // Three bindings: one at the library folder, one through a tool-folder link and one unrelated.
    // The first two end up at the new folder, and the third is left alone.
    state.bindings = {Fixtures::skillBinding("shared", old),
                      Fixtures::skillBinding("through-link", home(".codex/skills/review-draft")),
                      Fixtures::skillBinding("other", home("elsewhere"))};
    writeState(state);
    // Were the renamed row lost, the selection would fall to this one.
    makeSkill(home(".codex/skills/alpha"), "Alpha");
    startWithSelected(old);
    model->catalog().setSortOrder(CatalogSortOrder::alphabeticalAscending);
    // The note and the snapshot are keyed by the old folder, so the rename has to move them to the
    // new key.
    model->extras().updatePrivateNote("Ask first", localEntry(*model, old));
    model->extras().saveSnapshot(localEntry(*model, old));

    model->editor().requestRenameSelectedSkill();
    // The new folder is the slug of the skill's name "Review", so review-draft becomes review.
    const QString renamed = library("review");
    const std::optional<PendingConfirmation> pending = model->pendingConfirmation();
    QVERIFY(pending);
    QCOMPARE(pending->title, QString("Rename Skill Path"));
    QCOMPARE(pending->message, "Rename Review on disk to:\n" + renamed +
                                   "\n\nAny unsaved editor changes will be written first.");
    QCOMPARE(pending->confirmTitle, QString("Rename Path"));
    QVERIFY(!pending->isDestructive);
    // isRefreshingChanged fires once when a refresh starts and once when it ends, so a single
    // refresh counts two.
    QSignalSpy refreshing(model.get(), &AppModel::isRefreshingChanged);
    confirm();

    QCOMPARE(refreshing.count(), 2); // no save was needed: one refresh
    QVERIFY(!model->errorMessage());
    QVERIFY(QFileInfo(renamed + "/SKILL.md").isFile());
    QVERIFY(!anythingAt(old));
    for (const char* tool : {".codex/skills/", ".claude/skills/"}) {
        QCOMPARE(storedLink(home(tool + QString("review"))), renamed);
        QVERIFY(!anythingAt(home(tool + QString("review-draft"))));
    }
    QCOMPARE(activityMessages(*model).first(), QString("Renamed Review"));
    QCOMPARE(model->catalog().selectedEntryID(), renamed);
    // The draft's name still comes from the document, "Review", not from the new folder name.
    QCOMPARE(model->editor().editorDraft().name, QString("Review"));
    const std::optional<CatalogEntry> entry = localEntry(*model, renamed);
    QCOMPARE(model->extras().privateNote(entry)->body, QString("Ask first"));
    QCOMPARE(model->extras().snapshots(entry).size(), 1);
    // The note no longer sits under the old folder's key; it has moved with the skill.
    QVERIFY(!model->extras().skillFeatureState().notesBySkill.contains(
        CatalogEntry::localFeatureKey(old)));
    QStringList bound;
    for (const QJsonValue& binding : storedState()["bindings"].toArray())
        bound.append(binding["localPath"].toString());
    // The bindings keep their order. The one made through a tool link now points at the library
    // folder itself.
    QCOMPARE(bound, QStringList({renamed, renamed, home("elsewhere")}));
}

// Renaming to Beta saves the draft first, then moves the folder. The second tool folder already
// holds a non-skill "beta" folder, so relinking fails. The library folder then moves back and the
// old link still points at it.
void TestAppModelSkillActions::failedRelinkMovesTheFolderBack() {
    const QString old = makeSkill(library("alpha"), "alpha");
    makeLink(old, home(".codex/skills/alpha"));
    writeFile(home(".claude/skills/beta/notes.txt"), "someone's work");
    startWithSelected(old);
    editDraft([](SkillEditorDraft& draft) { draft.name = "Beta"; });
    model->editor().requestRenameSelectedSkill();

    confirm();

    QCOMPARE(model->errorMessage().value_or(QString()),
             destinationExistsText(home(".claude/skills/beta")));
    // The edits were saved first; only the move was undone.
    QCOMPARE(readFile(old + "/SKILL.md"),
             QByteArray("---\nname: beta\ndescription: A test skill\n---\nBody\n"));
    QVERIFY(!anythingAt(library("beta")));
    QCOMPARE(storedLink(home(".codex/skills/alpha")), old);
    QVERIFY(!anythingAt(home(".codex/skills/beta")));
    QCOMPARE(readFile(home(".claude/skills/beta/notes.txt")), QByteArray("someone's work"));
    // The newest line is the save; there is no rename line, because the move was undone.
    QCOMPARE(activityMessages(*model).first(), QString("Saved Beta"));
}

// A skill whose document sits directly in a root it was added as cannot be renamed. Moving its
// folder would move the whole root.
void TestAppModelSkillActions::renameRefusesToMoveASkillDirectory() {
    const QString solo = makeSkill(home("solo"), "solo");
    PersistedAppState state;
    state.roots = {Fixtures::makeRoot(solo, SkillRootKind::generic, {.isAutoDetected = false})};
    writeState(state);
    startWithSelected(solo);
    QVERIFY(awaitTask(model->editor().saveEditorDraft()));
    editDraft([](SkillEditorDraft& draft) { draft.name = "Other"; });
    QVERIFY(awaitTask(model->editor().saveEditorDraft()));

    model->editor().requestRenameSelectedSkill();
    confirm();

    QCOMPARE(model->errorMessage().value_or(QString()),
             "other lies directly in the skill directory " + resolvedPath(solo) +
                 ", so renaming it would move the whole directory. Nothing was renamed.");
    QVERIFY(QFileInfo(solo + "/SKILL.md").isFile());
    QVERIFY(!anythingAt(home("other")));
}

void TestAppModelSkillActions::renameDecidesOnTheSavesOwnResult_data() {
    QTest::addColumn<bool>("saveFails");
    QTest::newRow("save fails") << true;
    QTest::newRow("save works, extras and state cannot be written") << false;
}

// A rename with unsaved edits saves first and acts on that save's own result. A failed save stops
// the rename. A save that works lets the rename go on, even when writing extras and state fails
// afterwards.
void TestAppModelSkillActions::renameDecidesOnTheSavesOwnResult() {
    QFETCH(bool, saveFails);
    const QString old = makeSkill(home(".codex/skills/alpha"), "alpha");
    startWithSelected(old);
    model->setExperiment(ExperimentFlag::skillSnapshotHistory, true);
    editDraft([](SkillEditorDraft& draft) { draft.name = "Beta"; });
    model->editor().requestRenameSelectedSkill();
    // An outside write makes the save find the document changed on disk.
    if (saveFails) {
        writeFile(old + "/SKILL.md", "Changed elsewhere\n");
    } else {
        // Broken only once the selection and the switch are written.
        awaitTask(ModelTestAccess::stateWritten(*model));
        // A file placed where the application data folder belongs makes later writes under it
        // fail.
        const QString folder = env->dataDirectory() + "/Vesk";
        removeItemIfPresent(folder);
        writeFile(folder, "a file where the application folder belongs");
    }

    confirm();

    if (saveFails) {
        QCOMPARE(model->errorMessage().value_or(QString()), changedOnDiskText(old + "/SKILL.md"));
        QVERIFY(QFileInfo(old).isDir());
        QVERIFY(!anythingAt(home(".codex/skills/beta")));
        // The draft keeps the unsaved name Beta after the refused save.
        QCOMPARE(model->editor().editorDraft().name, QString("Beta"));
        return;
    }
    QVERIFY(!anythingAt(old));
    QVERIFY(QFileInfo(home(".codex/skills/beta/SKILL.md")).isFile());
    // The newest line is the rename, under the slug beta; the save line, under the typed name
    // Beta, comes just before it.
    QCOMPARE(activityMessages(*model).mid(0, 2), QStringList({"Renamed beta", "Saved Beta"}));
}

void TestAppModelSkillActions::deleteRemovesLinksFolderBindingsAndExtras() {
    const QString alpha = makeSkill(library("alpha"), "alpha");
    const QString beta = makeSkill(library("beta"), "beta");
    makeLink(alpha, home(".codex/skills/alpha"));
    makeLink(alpha, home(".claude/skills/alpha"));
    makeLink(beta, home(".codex/skills/beta"));
    PersistedAppState state;
    // One binding at alpha's folder, one at alpha's tool link and one at beta. The delete drops
    // the first two and keeps beta's.
    state.bindings = {Fixtures::skillBinding("a", alpha),
                      Fixtures::skillBinding("b", home(".claude/skills/alpha")),
                      Fixtures::skillBinding("c", beta)};
    writeState(state);
    startWithSelected(alpha);
    model->extras().updatePrivateNote("Ask first", localEntry(*model, alpha));
    // A collection named Team with alpha in it. The delete must remove the membership but keep the
    // collection.
    model->extras().createCollection("Team", localEntry(*model, alpha));

    model->editor().requestDeleteSelectedSkill();
    const std::optional<PendingConfirmation> pending = model->pendingConfirmation();
    QVERIFY(pending);
    QCOMPARE(pending->title, QString("Delete Skill"));
    QCOMPARE(pending->confirmTitle, QString("Delete Skill"));
    QVERIFY(pending->isDestructive);
    QCOMPARE(pending->message, QString("Delete alpha from disk?\n\nAny linked app-directory "
                                       "symlinks Vesk created for this skill will also be "
                                       "removed."));
    confirm();

    QVERIFY(!model->errorMessage());
    for (const QString& path : {alpha, home(".codex/skills/alpha"), home(".claude/skills/alpha")})
        QVERIFY2(!anythingAt(path), qPrintable(path));
    // Beta's link is untouched.
    QCOMPARE(storedLink(home(".codex/skills/beta")), beta);
    QCOMPARE(model->persistedState().bindings, QList<SkillBinding>({state.bindings[2]}));
    QCOMPARE(storedState()["bindings"].toArray().size(), 1);
    // The note and the collection membership are gone, and the Team collection itself remains.
    QVERIFY(model->extras().skillFeatureState().notesBySkill.isEmpty());
    QVERIFY(model->extras().skillFeatureState().collectionMemberships.isEmpty());
    QCOMPARE(model->extras().skillFeatureState().collections.size(), 1);
    QCOMPARE(activityMessages(*model).first(), QString("Deleted alpha"));
    // With alpha gone, the selection falls to beta.
    QCOMPARE(model->catalog().selectedEntryID(), beta);
}

void TestAppModelSkillActions::everyLinkFollowsItsSkill_data() {
    QTest::addColumn<QString>("removed"); // the folder removed from Vesk first, if any
    QTest::addColumn<QString>("target");  // the library folder of the row acted on
    QTest::addColumn<QString>("newName"); // empty: the row is deleted
    // "path=library folder" for what the path reads afterwards, nothing after "=" for none.
    QTest::addColumn<QStringList>("reads");

    // Deleting the second tool's copy removes only that tool's link. The other tools' links keep
    // reading their own copies.
    QTest::newRow("delete Claude's version")
        << ""
        << "shared-skill-migrated-2"
        << ""
        << QStringList{".codex/skills/shared-skill=shared-skill", ".claude/skills/shared-skill=",
                       ".cursor/skills/shared-skill=shared-skill-migrated-3"};
    QTest::newRow("rename Cursor's version")
        << ""
        << "shared-skill-migrated-3"
        << "cursor-shared"
        << QStringList{".codex/skills/shared-skill=shared-skill",
                       ".claude/skills/shared-skill=shared-skill-migrated-2",
                       ".cursor/skills/shared-skill=cursor-shared"};
    // A link in a tool's own secondary folder is removed with its skill, too.
    QTest::newRow("delete, linked from Cursor's own folder")
        << ""
        << "helper"
        << "" << QStringList{".cursor/skills-cursor/helper="};
    QTest::newRow("rename, linked from Cursor's own folder")
        << ""
        << "helper"
        << "cursor-helper" << QStringList{".cursor/skills-cursor/helper=cursor-helper"};
    // The second tool folder is removed from the root list first, yet its link to alpha is still
    // deleted along with the first tool folder's link.
    QTest::newRow("delete, linked from a folder removed from Vesk")
        << ".claude/skills"
        << "alpha"
        << "" << QStringList{".codex/skills/alpha=", ".claude/skills/alpha="};
    // Renaming alpha to beta gives the first tool folder a new beta link and removes its alpha
    // link. In the removed folder, the alpha link keeps its name but now reads beta.
    QTest::newRow("rename, linked from a folder removed from Vesk")
        << ".claude/skills"
        << "alpha"
        << "beta"
        << QStringList{".codex/skills/beta=beta",
                       ".codex/skills/alpha=", ".claude/skills/alpha=beta"};
    // Same as the removed tool folder, but for a folder the user added, which the state records as
    // removed.
    QTest::newRow("delete, linked from a folder the user added and removed")
        << "team-skills"
        << "alpha"
        << "" << QStringList{".codex/skills/alpha=", "team-skills/alpha="};
    QTest::newRow("rename, linked from a folder the user added and removed")
        << "team-skills"
        << "alpha"
        << "beta"
        << QStringList{".codex/skills/beta=beta", ".codex/skills/alpha=", "team-skills/alpha=beta"};
}

void TestAppModelSkillActions::everyLinkFollowsItsSkill() {
    QFETCH(QString, removed);
    QFETCH(QString, target);
    QFETCH(QString, newName);
    QFETCH(QStringList, reads);
    // As Sync Existing Skills leaves one skill name with a different text in each tool, and a
    // skill of Cursor's own folder.
    const QStringList tools{".codex/skills/", ".claude/skills/", ".cursor/skills/"};
    const QStringList copies{"shared-skill", "shared-skill-migrated-2", "shared-skill-migrated-3"};
    // Each copy has the same skill name and a different description. Each one is linked under that
    // shared name in its own tool folder.
    for (qsizetype i = 0; i < tools.size(); ++i)
        makeLink(makeSkill(library(copies[i]), "shared-skill", "For " + tools[i]),
                 home(tools[i] + "shared-skill"));
    makeLink(makeSkill(library("helper"), "helper"), home(".cursor/skills-cursor/helper"));
    const QString alpha = makeSkill(library("alpha"), "alpha");
    makeLink(alpha, home(".codex/skills/alpha"));
    makeLink(alpha, home(".claude/skills/alpha"));
    // As Create Skill links a new skill into a folder the user added.
    makeLink(alpha, home("team-skills/alpha"));
    startNewModel();
    // The fake desktop's directory chooser returns team-skills, so addRoot adds it as a user
    // folder.
    desktop->chosenDirectory = home("team-skills");
    awaitTask(model->installs().addRoot());
    if (!removed.isEmpty()) {
        const QList<SkillRoot> roots = model->installs().roots();
        const auto root = std::find_if(roots.cbegin(), roots.cend(), [&](const SkillRoot& root) {
            return root.path == home(removed);
        });
        QVERIFY(root != roots.cend());
        awaitTask(model->installs().removeRoot(root->id));
        // A folder the user added goes from the list; the state keeps where Vesk linked.
        const QJsonArray recorded = storedState().value("removedLinkFolders").toArray();
        // Only a user-added folder is recorded in removedLinkFolders; a removed tool folder is
        // not.
        QCOMPARE(recorded.contains(home(removed)), removed == "team-skills");
    }

    const std::optional<CatalogEntry> entry = localEntry(*model, library(target));
    QVERIFY(entry);
    // Calling deleteSkill and renameSkill with a ConfirmationTarget acts at once, with no pending
    // confirmation.
    if (newName.isEmpty())
        awaitTask(model->editor().deleteSkill(ConfirmationTarget::of(*entry)));
    else
        awaitTask(model->editor().renameSkill(ConfirmationTarget::of(*entry), newName));

    QCOMPARE(model->errorMessage(), std::nullopt);
    for (const QString& read : reads) {
        // Splits each entry on "=", for example ".claude/skills/shared-skill=" into the path and
        // an empty folder, which means nothing must remain at that path.
        const QString path = home(read.section('=', 0, 0));
        const QString folder = read.section('=', 1);
        if (folder.isEmpty()) {
            QVERIFY2(!anythingAt(path), qPrintable(path));
            continue;
        }
        QVERIFY2(QFileInfo(library(folder) + "/SKILL.md").isFile(), qPrintable(folder));
        // The document read through the path matches the library folder's document, which shows
        // the path leads to that folder.
        QCOMPARE(readFile(path + "/SKILL.md"), readFile(library(folder) + "/SKILL.md"));
    }
    // No folder that took part, tool folder or user folder, is left with a link that points
    // nowhere.
    for (const QString& tool : tools + QStringList{".cursor/skills-cursor/", "team-skills/"})
        QCOMPARE(danglingLinks(home(tool)), QStringList());
}

// A skill nested inside another is deleted along with it. Its note and binding go too, while a
// sibling whose name starts the same way keeps its own.
void TestAppModelSkillActions::deleteOfAFolderHoldingSkillsTakesThemAlong() {
    const QString outer = makeSkill(home(".codex/skills/outer"), "outer");
    const QString inner = makeSkill(outer + "/examples/inner", "inner");
    const QString sibling = makeSkill(home(".codex/skills/outer-notes"), "outer-notes");
    PersistedAppState state;
    state.bindings = {Fixtures::skillBinding("inner", inner),
                      Fixtures::skillBinding("sibling", sibling)};
    writeState(state);
    startWithSelected(outer);
    model->extras().updatePrivateNote("About inner", localEntry(*model, inner));
    model->extras().updatePrivateNote("About the sibling", localEntry(*model, sibling));

    model->editor().requestDeleteSelectedSkill();
    // The confirmation names the nested skill, so the user knows it goes too.
    QCOMPARE(model->pendingConfirmation()->message,
             QString("Delete outer from disk? It also deletes the skill inside it: inner."));
    confirm();

    QVERIFY(!model->errorMessage());
    QVERIFY(!anythingAt(outer));
    // Only the sibling's note key remains.
    QCOMPARE(model->extras().skillFeatureState().notesBySkill.keys(),
             QStringList{CatalogEntry::localFeatureKey(sibling)});
    QCOMPARE(model->persistedState().bindings, QList<SkillBinding>{state.bindings[1]});
}

// Renaming the outer skill moves the nested one with it. The nested skill's note, collection and
// binding are rekeyed to its new path.
void TestAppModelSkillActions::renameOfAFolderHoldingSkillsCarriesTheirExtras() {
    const QString outer = makeSkill(home(".codex/skills/outer"), "outer");
    const QString inner = makeSkill(outer + "/examples/inner", "inner");
    PersistedAppState state;
    state.bindings = {Fixtures::skillBinding("inner", inner)};
    writeState(state);
    startNewModel();
    model->extras().updatePrivateNote("About inner", localEntry(*model, inner));
    model->extras().createCollection("Team", localEntry(*model, inner));

    awaitTask(
        model->editor().renameSkill(ConfirmationTarget::of(*localEntry(*model, outer)), "renamed"));

    QVERIFY(!model->errorMessage());
    const QString moved = home(".codex/skills/renamed/examples/inner");
    const std::optional<CatalogEntry> entry = localEntry(*model, moved);
    QVERIFY(entry);
    QCOMPARE(model->extras().privateNote(entry).value_or(SkillNote()).body, QString("About inner"));
    QCOMPARE(model->extras().entryCollections(entry).size(), 1);
    QCOMPARE(model->extras().skillFeatureState().notesBySkill.keys(),
             QStringList{CatalogEntry::localFeatureKey(moved)});
    QCOMPARE(model->persistedState().bindings.first().localPath, moved);
}

// A skill nested in a linked library skill moves inside the outer folder when renamed. It gets no
// links in the tool folders, which still list only the outer one.
void TestAppModelSkillActions::renamedSkillInsideAManagedOneGetsNoLinksOfItsOwn() {
    const QString outer = makeSkill(library("outer"), "outer");
    const QString inner = makeSkill(outer + "/examples/inner", "inner");
    for (const char* tool : {".codex/skills/", ".claude/skills/"})
        makeLink(outer, home(tool + QString("outer")));
    startNewModel();

    awaitTask(
        model->editor().renameSkill(ConfirmationTarget::of(*localEntry(*model, inner)), "renamed"));

    QVERIFY(!model->errorMessage());
    QVERIFY(QFileInfo(outer + "/examples/renamed/SKILL.md").isFile());
    for (const char* tool : {".codex/skills", ".claude/skills"})
        QCOMPARE(QDir(home(tool)).entryList(QDir::AllEntries | QDir::System | QDir::NoDotAndDotDot),
                 QStringList{"outer"});
}

void TestAppModelSkillActions::toolFoldersSharingAFolder_data() {
    // linked is a tool folder made as a link to the folder in shared. For example, the third tool
    // folder becomes a link to the second.
    QTest::addColumn<QString>("linked"); // a tool's folder, a link to...
    QTest::addColumn<QString>("shared"); // ...this folder
    QTest::addColumn<bool>("renames");   // false: Create Skill

    QTest::newRow("create, Cursor's folder linked to Claude's") << ".cursor/skills"
                                                                << ".claude/skills" << false;
    QTest::newRow("rename, Cursor's folder linked to Claude's") << ".cursor/skills"
                                                                << ".claude/skills" << true;
    QTest::newRow("create, Codex's folder linked to the library") << ".codex/skills"
                                                                  << ".vesk/skills" << false;
    QTest::newRow("rename, Codex's folder linked to the library") << ".codex/skills"
                                                                  << ".vesk/skills" << true;
}

// When one tool folder is a link to another, or to the library, create and rename must leave
// exactly one working entry per name, read the same from every path. No old name and no dangling
// link may remain.
void TestAppModelSkillActions::toolFoldersSharingAFolder() {
    QFETCH(QString, linked);
    QFETCH(QString, shared);
    QFETCH(bool, renames);
    const QStringList tools{".codex/skills/", ".claude/skills/", ".cursor/skills/"};
    // Creates every tool folder and the library except the one that becomes a link. startsWith
    // matches "x/skills/" against "x/skills".
    for (const QString& folder : tools + QStringList{".vesk/skills/"}) {
        if (!folder.startsWith(linked))
            QVERIFY(QDir().mkpath(home(folder)));
    }
    makeLink(home(shared), home(linked));
    QString name = "my-skill";
    if (renames) {
        const QString alpha = makeSkill(library("alpha"), "alpha");
        // Skips a tool folder where alpha already shows through the shared folder, so no second
        // link is made in the same real folder.
        for (const QString& tool : tools) {
            if (!anythingAt(home(tool + "alpha")))
                makeLink(alpha, home(tool + "alpha"));
        }
        startNewModel();
        awaitTask(model->editor().renameSkill(ConfirmationTarget::of(*localEntry(*model, alpha)),
                                              "beta"));
        name = "beta";
    } else {
        startNewModel();
        QVERIFY(
            awaitTask(model->editor().createSkill(SkillEditorDraft{"My Skill", "Helps", "Hello"})));
    }

    QCOMPARE(model->errorMessage(), std::nullopt);
    const QByteArray document = readFile(library(name) + "/SKILL.md");
    QVERIFY(!document.isEmpty());
    // Each tool folder reads the library document under the new name, holds nothing under alpha
    // and has no dangling links.
    for (const QString& tool : tools) {
        QCOMPARE(readFile(home(tool + name + "/SKILL.md")), document);
        QVERIFY(!anythingAt(home(tool + "alpha")));
        QCOMPARE(danglingLinks(home(tool)), QStringList());
    }
}

// Deleting the managed copy of a repository install removes the copy, its recorded links and the
// install binding, both in the model and in the stored state.
void TestAppModelSkillActions::deleteOfAGitHubInstallUninstallsIt() {
    const QString copy = makeSkill(library("lint"), "lint");
    makeLink(copy, home(".codex/skills/lint"));
    // linkedPaths records the tool link so that the delete knows to remove it.
    RepositoryInstallBinding installed = Fixtures::repositoryBinding("github:acme/lint", copy);
    installed.linkedPaths = {home(".codex/skills/lint")};
    PersistedAppState state;
    state.repositoryBindings = {installed};
    writeState(state);
    startWithSelected(copy);

    model->editor().requestDeleteSelectedSkill();
    QCOMPARE(model->pendingConfirmation()->message,
             QString("Delete lint from disk?\n\nThis removes the editable managed copy and every "
                     "linked app-directory symlink. The GitHub source stays available to "
                     "reinstall later."));
    confirm();

    QVERIFY(!model->errorMessage());
    QVERIFY(!anythingAt(copy));
    QVERIFY(!anythingAt(home(".codex/skills/lint")));
    QVERIFY(model->installs().repositoryBindings().isEmpty());
    QCOMPARE(storedState()["repositoryBindings"].toArray().size(), 0);
}

// A confirmation acts only on the row the user saw. If the selection moves before confirming, or
// the row disappears and a refresh moves the selection, confirming removes nothing and logs
// nothing.
void TestAppModelSkillActions::deleteActsOnlyOnTheRowTheUserSaw() {
    const QString alpha = makeSkill(home(".codex/skills/alpha"), "alpha");
    const QString beta = makeSkill(home(".codex/skills/beta"), "beta");
    startWithSelected(alpha);

    // The selection moved on after the question was asked.
    model->editor().requestDeleteSelectedSkill();
    const PendingConfirmation asked = *model->pendingConfirmation();
    // The selection moves before confirm is called. The stored question no longer matches the
    // selection, and both folders survive.
    model->catalog().selectEntry(localEntry(*model, beta));
    awaitTask(model->confirmPendingConfirmation(asked));
    QVERIFY(!model->pendingConfirmation());
    QVERIFY(QFileInfo(alpha).isDir() && QFileInfo(beta).isDir());

    // The row left the catalog, and the selection fell to another.
    model->catalog().selectEntry(localEntry(*model, alpha));
    model->editor().requestDeleteSelectedSkill();
    // alpha's folder is removed from outside, so the following refresh drops its row and the
    // selection falls to beta.
    QVERIFY(QDir(alpha).removeRecursively());
    awaitTask(model->refresh(std::nullopt, true, false));
    QCOMPARE(model->catalog().selectedEntryID(), beta);
    confirm();
    QVERIFY(QFileInfo(beta).isDir());
    QCOMPARE(activityMessages(*model), QStringList());
}

void TestAppModelSkillActions::refusedDeletesRemoveNothing() {
    // A skill whose document lies directly in a directory the user added.
    const QString solo = makeSkill(home("solo"), "Solo");
    // A binding edited by hand to claim a folder outside the library as an installed copy.
    const QString outside = makeSkill(home("work/tool"), "Tool");
    makeLink(outside, home(".codex/skills/tool"));
    RepositoryInstallBinding claimed = Fixtures::repositoryBinding("github:acme/tool", outside);
    claimed.linkedPaths = {home(".codex/skills/tool")};
    PersistedAppState state;
    // Both roots count as added by the user rather than detected.
    const Fixtures::RootOptions userAdded{.isAutoDetected = false};
    state.roots = {Fixtures::makeRoot(solo, SkillRootKind::generic, userAdded),
                   Fixtures::makeRoot(home("work"), SkillRootKind::generic, userAdded)};
    state.repositoryBindings = {claimed};
    writeState(state);

    startWithSelected(solo);
    // As the refresh left them: with no GitHub source indexed, the install shows a conflict.
    const QList<RepositoryInstallBinding> bindings = model->installs().repositoryBindings();
    QCOMPARE(bindings.size(), 1);
    QCOMPARE(bindings.first().localPath, claimed.localPath);
    model->editor().requestDeleteSelectedSkill();
    confirm();
    QCOMPARE(model->errorMessage().value_or(QString()),
             "Solo lies directly in the skill directory " + resolvedPath(solo) +
                 ", so deleting it would remove the whole directory. Nothing was "
                 "deleted.");
    QVERIFY(QFileInfo(solo + "/SKILL.md").isFile());

    // The second refusal covers a repository binding whose copy lies outside the library. The
    // delete leaves the folder, its link and the binding as they were.
    model->catalog().selectEntry(localEntry(*model, outside));
    model->editor().requestDeleteSelectedSkill();
    confirm();
    QCOMPARE(model->errorMessage().value_or(QString()),
             "The installed copy at " + outside +
                 " is not inside the managed skill library, so nothing was removed.");
    QVERIFY(QFileInfo(outside + "/SKILL.md").isFile());
    QCOMPARE(storedLink(home(".codex/skills/tool")), outside);
    QCOMPARE(model->installs().repositoryBindings(), bindings);
}

// Reveal shows a local row's folder, or a workspace row's path, through the desktop services.
// Nothing is shown when no row is selected. If the desktop cannot show paths, the banner names the
// path.
void TestAppModelSkillActions::revealShowsTheSelectedEntrysFolder() {
    const QString alpha = makeSkill(home(".codex/skills/alpha"), "alpha");
    startWithSelected(alpha);
    model->editor().revealSelectedSkillInFinder();
    QCOMPARE(desktop->revealedPaths, QStringList({alpha}));

    // A workspace-only row is injected straight into the catalog. Revealing it uses the path from
    // its workspace fixture, "/workspace/skills/lint".
    CatalogEntry shared;
    shared.workspaceSkill = CatalogFixtures::workspace("shared-lint", "Lint", "h");
    shared.id = "shared-lint";
    ModelTestAccess::setCatalogEntries(model->catalog(), {shared});
    model->catalog().setSelectedEntryID(shared.id);
    model->editor().revealSelectedSkillInFinder();
    // With no selection, reveal adds nothing, so the list holds only two paths.
    model->catalog().setSelectedEntryID(std::nullopt);
    model->editor().revealSelectedSkillInFinder();
    QCOMPARE(desktop->revealedPaths, QStringList({alpha, "/workspace/skills/lint"}));
    QVERIFY(!model->errorMessage());

    // Without a file manager or a folder opener, the banner says so.
    desktop->revealsPaths = false;
    model->catalog().setSelectedEntryID(shared.id);
    model->editor().revealSelectedSkillInFinder();
    QCOMPARE(model->errorMessage(),
             std::optional<QString>(
                 "Vesk could not open a file manager to show /workspace/skills/lint."));
}

// A file manager that answers late that it could not show the skill, with no folder opener
// either, puts the text of an immediate failure in the banner, for the path it was asked to show;
// once the model is gone, its answer changes nothing.
void TestAppModelSkillActions::revealThatFailsLateSaysSo() {
    const QString alpha = makeSkill(home(".codex/skills/alpha"), "alpha");
    const QString beta = makeSkill(home(".codex/skills/beta"), "beta");
    startWithSelected(alpha);
    model->editor().revealSelectedSkillInFinder();
    QCOMPARE(desktop->revealedPaths, QStringList({alpha}));
    QVERIFY(!model->errorMessage());

    // The selection moves to beta before the late failure fires, yet the banner names alpha, the
    // path that was asked for.
    model->catalog().selectEntry(localEntry(*model, beta));
    desktop->lateRevealFailures.constFirst()();
    QCOMPARE(model->errorMessage(),
             std::optional<QString>("Vesk could not open a file manager to show " + alpha + "."));

    model->setErrorMessage(std::nullopt);
    model->editor().revealSelectedSkillInFinder();
    // The second reveal queued a second late callback.
    QCOMPARE(desktop->lateRevealFailures.size(), 2);
    model.reset();
    // The callback runs after the model has been destroyed; there is no assertion after it, so the
    // test passes as long as the call returns normally.
    desktop->lateRevealFailures.constLast()();
}

QTEST_GUILESS_MAIN(TestAppModelSkillActions)
#include "tst_appmodelskillactions.moc"
