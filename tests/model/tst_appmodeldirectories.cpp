/*
 * Drives AppModel's skill-directory handling end to end against a temporary home and data folder.
 * It covers describing install locations by their root and adding a chosen folder through a
 * recording desktop service. It also checks that folders already tracked, or overlapping the home
 * folder, the application's data folder or its managed skill library, are refused. Removing roots
 * goes behind a confirmation, and the model may be destroyed while the folder chooser is open.
 * Each test starts from init's disk layout, writes a persisted state holding the user root, then
 * starts a fresh model and checks roots, stored state, error messages and the file tree.
 */
#include "model/AppModel.h"
#include "model/SkillCatalog.h"
#include "model/SkillEditor.h"

#include "library/JsonSupport.h"
#include "model/SkillInstalls.h"
#include "model/WorkspaceSession.h"
#include "support/Fixtures.h"
#include "support/ModelFixture.h"
#include "support/RecordFixtures.h"
#include "support/RecordingDesktopServices.h"
#include "support/TaskSupport.h"
#include "support/TestEnvironment.h"

#include <QDir>
#include <QFileInfo>
#include <QSignalSpy>
#include <QTest>

using Fixtures::awaitTask;
using Fixtures::makeSkill;
using Fixtures::writeFile;

namespace {

// Finds the root whose path matches exactly, with no normalisation, and returns a copy wrapped in
// an optional, or nullopt when no root has that path.
std::optional<SkillRoot> rootAt(const QList<SkillRoot>& roots, const QString& path) {
    for (const SkillRoot& root : roots) {
        if (root.path == path)
            return root;
    }
    return std::nullopt;
}

} // namespace

// Inherits ModelFixture, which provides env, model, desktop and the helpers used below; QObject is
// needed for the QtTest slot machinery, with init and cleanup run around every private slot.
class TestAppModelDirectories : public QObject, public ModelFixture {
    Q_OBJECT

private slots:
    void init();
    void cleanup();

    void locationsAreDescribedByTheirRoot();
    void addRootTracksTheChosenFolder();
    void addRootRefusesATrackedFolderAndHonoursCancel();
    void addingRefusesTheHomeFolderAndVesksOwnFolders_data();
    void addingRefusesTheHomeFolderAndVesksOwnFolders();
    void removeRootAsksFirst();
    void removingAUserRootAndTurningOffAnAutoDetectedOne();
    void modelGoneWhileTheChooserIsOpen_data();
    void modelGoneWhileTheChooserIsOpen();

private:
    // Reads the roots array from the persisted state file, so tests can check that a change
    // reached disk and not only memory.
    QJsonArray storedRoots() const { return storedStateFile(*env, *model)["roots"].toArray(); }
    // Starts a model over a Codex skill and a user-added directory "Docs" holding one skill.
    void start();
    // Accepts the confirmation the model is waiting on and waits for the resulting task;
    // dereferencing assumes a request has just raised one.
    void confirm() { awaitTask(model->confirmPendingConfirmation(*model->pendingConfirmation())); }

    // The user-added root over home/docs; it reaches the model only through the state file that
    // start() writes.
    SkillRoot docs;
    // Skill folder under the auto-detected .codex/skills root, created before the model starts so
    // the first scan finds it.
    QString codexSkill;
    // Skill folder inside docs, so it belongs to the user-added root.
    QString docsSkill;
};

// Builds the disk layout before any model exists: one skill under each root, and a docs root
// marked as not auto-detected, so it is known only through the persisted state.
void TestAppModelDirectories::init() {
    setUpFixture();
    codexSkill = makeSkill(home(".codex/skills/alpha"), "alpha");
    docsSkill = makeSkill(home("docs/guide"), "guide");
    docs = Fixtures::makeRoot(home("docs"), SkillRootKind::generic,
                              {.isAutoDetected = false, .name = "Docs"});
}

void TestAppModelDirectories::cleanup() {
    tearDownFixture();
}

// The state file must be written before startNewModel, since the new model reads its roots from it
// at start.
void TestAppModelDirectories::start() {
    PersistedAppState state;
    state.roots = {docs};
    writeFile(stateFile(), encodeJsonDocument(state.toJson()));
    startNewModel();
}

// Each path is described by the kind label of the root that holds it, a colon and the path; a path
// under no root comes back unchanged.
void TestAppModelDirectories::locationsAreDescribedByTheirRoot() {
    start();
    QCOMPARE(model->installs().locationDescription(codexSkill), "Codex: " + codexSkill);
    QCOMPARE(model->installs().locationDescription(docsSkill), "Generic Directory: " + docsSkill);
    QCOMPARE(model->installs().locationDescription(home("elsewhere")), home("elsewhere"));
}

// Adding asks the desktop service for a folder once, then registers a writable, enabled,
// user-added generic root named after the folder's last component, scans it so its skill appears,
// logs no activity and persists the root list.
void TestAppModelDirectories::addRootTracksTheChosenFolder() {
    start();
    const QString notes = makeSkill(home("notes/todo"), "todo");
    desktop->chosenDirectory = home("notes");

    awaitTask(model->installs().addRoot());

    QCOMPARE(desktop->chooserRequests, QList<RecordingDesktopServices::ChooserRequest>(
                                           {{"Choose a skill directory", "Upload"}}));
    const SkillRoot added = rootAt(model->installs().roots(), home("notes")).value_or(SkillRoot());
    QCOMPARE(added.name, QString("notes"));
    QCOMPARE(added.path, home("notes"));
    QCOMPARE(toString(added.kind), QString("generic"));
    QCOMPARE(added.note, std::optional<QString>("Manually added"));
    QVERIFY(!added.isAutoDetected && added.isWritable && added.enabled);
    QVERIFY(added.lastScannedAt); // the refresh has scanned it
    QVERIFY(localEntry(*model, notes));
    QCOMPARE(activityMessages(*model), QStringList());
    // Matching counts in the state file and in memory show the new root was stored alongside the
    // existing ones.
    QCOMPARE(storedRoots().size(), model->installs().roots().size());
}

// Before a folder is chosen, addRoot behaves as a cancel and sets no error; choosing an already
// tracked root sets one. Neither case changes the roots or starts a refresh.
void TestAppModelDirectories::addRootRefusesATrackedFolderAndHonoursCancel() {
    start();
    const QList<SkillRoot> roots = model->installs().roots();
    // Zero signals at the end proves that neither call started a refresh.
    QSignalSpy refreshing(model.get(), &AppModel::isRefreshingChanged);

    awaitTask(model->installs().addRoot());
    QVERIFY(!model->errorMessage());

    desktop->chosenDirectory = home(".codex/skills");
    awaitTask(model->installs().addRoot());
    QCOMPARE(model->errorMessage().value_or(QString()),
             QString("That directory is already being tracked."));

    QCOMPARE(model->installs().roots(), roots);
    QCOMPARE(refreshing.count(), 0);
}

void TestAppModelDirectories::addingRefusesTheHomeFolderAndVesksOwnFolders_data() {
    // The chosen folder, relative to the test's root folder, which holds "home" and "data".
    QTest::addColumn<QString>("chosen");
    QTest::addColumn<QString>("message");

    // Builds the expected refusal text so each row only names how the chosen folder relates to the
    // protected one.
    const auto message = [](const char* relation) {
        return QStringLiteral("That folder %1, so it cannot be added as a skill directory.")
            .arg(QLatin1StringView(relation));
    };
    const QString home = message("is your home folder");
    QTest::newRow("home") << "home" << home;
    QTest::newRow("home, trailing slash") << "home/" << home;
    QTest::newRow("home, through ..") << "home/docs/.." << home;
    QTest::newRow("home, through a link") << "links/home" << home;
    // An empty relative path makes the chosen folder the test root itself, which contains home.
    QTest::newRow("above home") << "" << message("holds your home folder");

    const QString data = message("is Vesk's data folder");
    QTest::newRow("data folder") << "data/Vesk" << data;
    QTest::newRow("data folder, trailing slash") << "data/Vesk/" << data;
    QTest::newRow("data folder, through ..") << "data/Vesk/GitRepositories/.." << data;
    QTest::newRow("data folder, through a link") << "links/data" << data;
    // The legacy folder name is refused with the same wording as the current data folder.
    QTest::newRow("legacy data folder") << "data/Trellik" << data;
    // A folder below a protected one gets the "is inside" wording, and one above it the "holds"
    // wording.
    QTest::newRow("GitHub checkouts")
        << "data/Vesk/GitRepositories" << message("is inside Vesk's data folder");
    QTest::newRow("above the data folder") << "data" << message("holds Vesk's data folder");

    const QString library = message("is Vesk's managed skill library");
    QTest::newRow("managed library") << "home/.vesk/skills" << library;
    QTest::newRow("managed library, trailing slash") << "home/.vesk/skills/" << library;
    QTest::newRow("managed library, through ..") << "home/.vesk/skills/managed/.." << library;
    QTest::newRow("managed library, through a link") << "links/library" << library;
    QTest::newRow("legacy managed library") << "home/.trellik/skills" << library;
    QTest::newRow("a managed skill")
        << "home/.vesk/skills/managed" << message("is inside Vesk's managed skill library");
    QTest::newRow("above the managed library")
        << "home/.vesk" << message("holds Vesk's managed skill library");
}

// Managed skills are linked into every directory the user adds: never into the home folder or
// Vesk's own folders, whichever way the folder is spelled or reached.
void TestAppModelDirectories::addingRefusesTheHomeFolderAndVesksOwnFolders() {
    QFETCH(QString, chosen);
    QFETCH(QString, message);
    // The protected folders and the links into them are created before the model starts, so every
    // row's chosen path exists and resolves.
    makeSkill(home(".vesk/skills/managed"), "managed");
    QVERIFY(QDir().mkpath(env->dataDirectory() + "/Vesk/GitRepositories"));
    // Links let rows reach a protected folder through another spelling; the refusal must follow
    // the link.
    Fixtures::makeLink(env->home(), env->path("links/home"));
    Fixtures::makeLink(env->dataDirectory() + "/Vesk", env->path("links/data"));
    Fixtures::makeLink(home(".vesk/skills"), env->path("links/library"));
    start();
    // For the "above home" row chosen is empty, so folder is the test root with a trailing slash.
    const QString folder = env->root() + "/" + chosen;
    const QList<SkillRoot> roots = model->installs().roots();
    // Snapshots of roots, state bytes and the whole tree; both refusals must leave all three
    // untouched.
    const QByteArray state = storedStateBytes(*env, *model);
    const QStringList tree = Fixtures::treeOf(env->root());
    QSignalSpy refreshing(model.get(), &AppModel::isRefreshingChanged);

    desktop->chosenDirectory = folder;
    awaitTask(model->installs().addRoot());
    QCOMPARE(model->errorMessage().value_or(QString()), message);
    // Clearing the first error proves that addManagedInstallDirectory sets the message itself.
    model->setErrorMessage(std::nullopt);
    // The same folder passed directly, with no chooser involved, must meet the same refusal.
    awaitTask(model->installs().addManagedInstallDirectory(folder, ToolKind::codex));
    QCOMPARE(model->errorMessage().value_or(QString()), message);

    QCOMPARE(model->installs().roots(), roots);
    QCOMPARE(refreshing.count(), 0);
    QCOMPARE(storedStateBytes(*env, *model), state);
    QCOMPARE(Fixtures::treeOf(env->root()), tree);
}

// Requesting removal only raises a destructive confirmation; its message gains a warning only when
// the selected entry with unsaved draft edits lives in the root being removed.
void TestAppModelDirectories::removeRootAsksFirst() {
    start();
    model->catalog().selectEntry(localEntry(*model, docsSkill));
    model->installs().requestRemoveRoot(docs);
    const QString question = "Remove directory Docs from Vesk? Files on disk will stay untouched.";
    const std::optional<PendingConfirmation> pending = model->pendingConfirmation();
    QVERIFY(pending);
    QCOMPARE(pending->title, QString("Remove Directory"));
    QCOMPARE(pending->confirmTitle, QString("Remove Directory"));
    QVERIFY(pending->isDestructive);
    QCOMPARE(pending->message, question);
    QVERIFY(pending->action == PendingConfirmation::Action(PendingConfirmation::RemoveRoot{docs}));

    SkillEditorDraft draft = model->editor().editorDraft();
    draft.body = "Unsaved\n";
    model->editor().setEditorDraft(draft);
    // A second request replaces the pending confirmation, so its message is rebuilt from the
    // current draft.
    model->installs().requestRemoveRoot(docs);
    QCOMPARE(model->pendingConfirmation()->message,
             question + " Unsaved edits in the current selection will be discarded.");

    // Unsaved edits of a skill in another directory are not at stake.
    model->catalog().selectEntry(localEntry(*model, codexSkill));
    // The draft is set again after the selection changes, so the plain message comes from where
    // the selection lives, not from an absent draft.
    model->editor().setEditorDraft(draft);
    model->installs().requestRemoveRoot(docs);
    QCOMPARE(model->pendingConfirmation()->message, question);
}

// Removing a user root drops it from memory and stored state along with its skills. Removing an
// auto-detected root keeps it with its id but turned off, so a later refresh does not list it
// afresh. Neither removal deletes skill files.
void TestAppModelDirectories::removingAUserRootAndTurningOffAnAutoDetectedOne() {
    start();
    model->installs().requestRemoveRoot(docs);
    confirm();
    QVERIFY(!rootAt(model->installs().roots(), home("docs")));
    QVERIFY(!localEntry(*model, docsSkill));
    for (const QJsonValue& root : storedRoots())
        QVERIFY(root["path"].toString() != home("docs"));

    // Discovery would add the folder back: it stays listed, turned off.
    const SkillRoot codex = *rootAt(model->installs().roots(), home(".codex/skills"));
    model->installs().requestRemoveRoot(codex);
    confirm();
    // A refresh after removal checks that discovery leaves the root listed and turned off.
    awaitTask(model->refresh(std::nullopt, true, false));
    const std::optional<SkillRoot> kept = rootAt(model->installs().roots(), home(".codex/skills"));
    QVERIFY(kept);
    QCOMPARE(kept->id, codex.id);
    QVERIFY(!kept->enabled);
    QVERIFY(!localEntry(*model, codexSkill));
    // Any stored root with the codex path and enabled false sets the flag.
    bool storedOff = false;
    for (const QJsonValue& root : storedRoots())
        storedOff |= root["path"].toString() == home(".codex/skills") && !root["enabled"].toBool();
    QVERIFY(storedOff);

    QVERIFY(QFileInfo(docsSkill + "/SKILL.md").isFile());
    QVERIFY(QFileInfo(codexSkill + "/SKILL.md").isFile());
}

void TestAppModelDirectories::modelGoneWhileTheChooserIsOpen_data() {
    QTest::addColumn<QString>("operation");
    QTest::newRow("add directory") << "add directory";
    QTest::newRow("choose workspace") << "choose workspace";
    QTest::newRow("add managed directory") << "add managed directory";
}

// The folder chooser runs an event loop of its own, in which the window's owner may end the
// model (Quit, a termination signal). The operation then ends without touching it.
void TestAppModelDirectories::modelGoneWhileTheChooserIsOpen() {
    QFETCH(QString, operation);
    startNewModel(std::chrono::seconds(300), true);
    desktop->chosenDirectory = home("docs");
    // Resets the model from inside the chooser callback, as the window's owner may do during the
    // chooser's own event loop.
    desktop->whileChoosing = [this] { model.reset(); };

    // Each branch dereferences model before the chooser opens, so the model is alive when the
    // operation begins.
    if (operation == "add directory")
        awaitTask(model->installs().addRoot());
    else if (operation == "choose workspace")
        awaitTask(model->workspaceSession()->chooseWorkspace());
    else
        awaitTask(model->workspaceSession()->chooseManagedInstallDirectory(CatalogEntry()));

    // One chooser request shows the operation did not open the chooser again once the model was
    // gone.
    QVERIFY(!model);
    QCOMPARE(desktop->chooserRequests.size(), 1);
}

// QTEST_GUILESS_MAIN runs the tests without a GUI application object; the .moc include supplies
// the meta-object code for the Q_OBJECT class defined in this source file.
QTEST_GUILESS_MAIN(TestAppModelDirectories)
#include "tst_appmodeldirectories.moc"
