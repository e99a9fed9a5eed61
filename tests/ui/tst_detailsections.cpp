/*
 * Widget tests for the optional sections of the detail view: private notes, collections, sync
 * settings, conflict guidance, shared update review and workspace context. Most tests write a
 * state file, start a fresh model over it with alpha selected, switch on experiment flags, show a
 * DetailView over that model and drive its widgets by object name. They then check three things:
 * what the view shows, what the model holds, and what reached the activity log and the stored
 * state file. The helpers in the anonymous namespace find children by name and order visible
 * widgets by screen position, so comparisons follow what a user sees.
 */
#include "WidgetTestSupport.h"

#include "library/JsonSupport.h"
#include "model/SkillCatalog.h"
#include "model/SkillExtras.h"
#include "model/SkillInstalls.h"
#include "model/WorkspaceSession.h"
#include "support/CatalogFixtures.h"
#include "support/Fixtures.h"
#include "support/ModelFixture.h"
#include "support/ModelTestAccess.h"
#include "support/TaskSupport.h"
#include "support/WaitLimit.h"
#include "ui/detail/DetailView.h"
#include "ui/detail/PrivateNotesSection.h"
#include "ui/detail/SharedUpdateReviewSection.h"
#include "ui/detail/SkillCollectionsSection.h"
#include "ui/detail/SyncSettingsSection.h"
#include "ui/kit/ButtonRole.h"
#include "ui/kit/DataLabel.h"
#include "ui/kit/DateText.h"
#include "ui/kit/PillLabel.h"

#include <QCheckBox>
#include <QDir>
#include <QFileInfo>
#include <QFocusEvent>
#include <QJsonObject>
#include <QLayout>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QScrollArea>
#include <QTest>
#include <QTextCursor>

#include <algorithm>

using Fixtures::makeSkill;

namespace {

// Object names of the section widgets in the detail column. visibleSections only reports widgets
// bearing one of these six names, and the tests fetch each section by them.
const QString kNotes = QStringLiteral("detail.slot.10.privateNotes");
const QString kCollections = QStringLiteral("detail.slot.09.skillCollections");
const QString kReview = QStringLiteral("detail.slot.13.sharedUpdateReview");
const QString kContext = QStringLiteral("detail.slot.17.workspaceContext");
const QString kSync = QStringLiteral("detail.slot.19.syncSettings");
const QString kConflict = QStringLiteral("detail.slot.20.conflictNextSteps");

// Expected explanation texts, compared word for word both with syncExplanation() and with the
// view's syncExplanation label. Any change of wording in the view has to be made here too.
const QString kGitHubSyncOn =
    QStringLiteral("Vesk will refresh the editable local install when the GitHub source changes, "
                   "unless local edits and upstream changes diverge.");
const QString kGitHubSyncOff =
    QStringLiteral("GitHub updates will still appear in the app, but this installed local copy "
                   "will stay unchanged until you re-enable sync.");
// Shown for a workspace binding with sync off, whatever its auto-apply value, as the "workspace,
// off" row with auto-apply true proves.
const QString kWorkspaceSyncOff = QStringLiteral(
    "This local copy stays indexed, but workspace sync will not run until you re-enable it.");
// The pair of texts for a workspace binding with sync on; which one shows depends only on the
// auto-apply switch.
const QString kAutoApplyOn =
    QStringLiteral("Shared updates will apply automatically when no local conflict exists.");
const QString kAutoApplyOff =
    QStringLiteral("Shared updates will stay visible for review until you approve them.");

// The sections of this file that a user sees, top to bottom.
QStringList visibleSections(const DetailView& view) {
    // Walks only the direct items of the column's layout, so the result follows layout order
    // rather than screen position, and a section nested deeper would not be counted.
    QStringList names;
    const QLayout* column = view.findChild<QWidget*>(QStringLiteral("detailColumn"))->layout();
    for (int i = 0; i < column->count(); ++i) {
        const QWidget* widget = column->itemAt(i)->widget();
        // isVisible is only meaningful once the view is shown, which shownView makes sure of.
        // Items holding no widget and widgets with other names are skipped.
        if (widget && widget->isVisible() &&
            QStringList({kCollections, kNotes, kReview, kContext, kSync, kConflict})
                .contains(widget->objectName()))
            names.append(widget->objectName());
    }
    return names;
}

// qFatal aborts the whole run instead of failing one case, so a renamed object name stops every
// later test at once.
template <typename T> T* find(const QWidget& parent, const QString& name) {
    T* child = parent.findChild<T*>(name);
    if (!child)
        qFatal("no child named %s", qPrintable(name));
    return child;
}

// Goes through find, so a missing label ends the run; reads the label's fullText() rather than any
// text it displays.
QString text(const QWidget& parent, const QString& name) {
    return find<DataLabel>(parent, name)->fullText();
}

// The texts of the visible labels of that name, top to bottom.
QStringList texts(const QWidget& parent, const QString& name) {
    // Hidden labels are dropped first, so a section that keeps an empty-state label hidden does
    // not add its text.
    QList<DataLabel*> labels;
    for (DataLabel* label : parent.findChildren<DataLabel*>(name)) {
        if (label->isVisible())
            labels.append(label);
    }
    // Orders by global y only; std::sort is not stable, so two labels at the same height come out
    // in no fixed order.
    std::sort(labels.begin(), labels.end(), [](DataLabel* a, DataLabel* b) {
        return a->mapToGlobal(QPoint()).y() < b->mapToGlobal(QPoint()).y();
    });
    QStringList result;
    for (DataLabel* label : labels)
        result.append(label->fullText());
    return result;
}

// The visible widgets of one kind and name, left to right, then top to bottom.
template <typename T> QList<T*> shown(const QWidget& parent, const QString& name) {
    // Hidden widgets are left out, so the result counts only what the user can see, such as
    // checked boxes in shown rows.
    QList<T*> visible;
    for (T* child : parent.findChildren<T*>(name)) {
        if (child->isVisible())
            visible.append(child);
    }
    // Compares (y, x) pairs, so a higher widget always comes first and x only breaks ties within a
    // row; for example (10, 200) sorts before (20, 5).
    std::sort(visible.begin(), visible.end(), [](T* a, T* b) {
        const QPoint pa = a->mapToGlobal(QPoint());
        const QPoint pb = b->mapToGlobal(QPoint());
        return std::pair(pa.y(), pa.x()) < std::pair(pb.y(), pb.x());
    });
    return visible;
}

// Keeps the order of the list passed in, which is the screen order when it comes from shown().
QStringList pillTexts(const QList<PillLabel*>& pills) {
    QStringList result;
    for (const PillLabel* pill : pills)
        result.append(pill->text());
    return result;
}

// Laying out one level can post a LayoutRequest for its parent, so posted layout requests are
// flushed twelve times. A nesting deeper than that would be left pending when a screenshot is
// taken.
void settleLayouts() {
    for (int level = 0; level < 12; ++level)
        QCoreApplication::sendPostedEvents(nullptr, QEvent::LayoutRequest);
}

// The user moves on from the note editor: the typed text is one finished edit.
void leaveEditor(QPlainTextEdit* editor) {
    // The event is sent synchronously straight to the editor, so the editor handles leaving even
    // though window focus never moves. Tab is given as the reason, as a keyboard move would give
    // it.
    QFocusEvent focusOut(QEvent::FocusOut, Qt::TabFocusReason);
    QCoreApplication::sendEvent(editor, &focusOut);
}

// Counts exact matches only, so a message with other words around it is not counted.
int occurrences(const QStringList& messages, const QString& message) {
    return int(messages.count(message));
}

} // namespace

// Uses env, model and clock from the ModelFixture base. Each private slot below is run by QTest in
// declaration order, with init before and cleanup after it.
class TestDetailSections : public QObject, public ModelFixture {
    Q_OBJECT

private slots:
    // Runs once per process, before the first init.
    void initTestCase() { WidgetTest::setUpApplication(); }
    void init();
    void cleanup();

    void sectionsShowUnderTheirConditions_data();
    void sectionsShowUnderTheirConditions();

    void entryWithoutANote();
    void typingWritesTheNoteThrough();
    void oneEditWritesOneActivityLine();
    void noteKeepsCaretAndFocusWhileTheModelPublishes();
    void blankTextStoresNoNote_data();
    void blankTextStoresNoNote();
    void clearNoteRemovesItAtOnce();
    void eachEntryShowsItsOwnNote();

    void syncExplanation_data();
    void syncExplanation();
    void gitHubSyncSwitch();
    void workspaceSyncAndAutoApply();
    void switchesWithoutTheirBindingChangeNothing();
    void conflictNextSteps_data();
    void conflictNextSteps();
    void acknowledgeHidesTheGuidance();
    void acknowledgeWithoutAWorkspaceConflictDoesNothing();
    void turningSyncOffClearsTheConflict();

    void sharedUpdateReviewTexts();
    void approveDisabled_data();
    void approveDisabled();
    void markReviewedTwiceWritesOnce();
    void reviewLaterKeepsTheSection();
    void approveAppliesTheSharedRevision_data();
    void approveAppliesTheSharedRevision();
    void approveFailures_data();
    void approveFailures();

    void workspaceContext_data();
    void workspaceContext();
    void buttonFollowsTheLocalMember();
    void discoverabilityRewritesThePackageRecord();
    void discoverabilityFailures_data();
    void discoverabilityFailures();

    void noCollectionsYet();
    void duplicateNames_data();
    void duplicateNames();
    void createAssignsTheSkill();
    void togglingMembership();
    void collectionsInNameOrderIgnoringCase();

    void screenshots();

private:
    // Starts the model under test over `state`, onboarding done, with alpha selected.
    void startModel(bool collaboration = false, const PersistedAppState& state = {});
    // Looks the entry up by its local folder path and selects it in the catalog; a folder with no
    // entry ends the run.
    void select(AppModel& model, const QString& folder);
    // The view is 1000 pixels wide; the height can be raised when a screenshot has to show a long
    // column.
    std::unique_ptr<DetailView> shownView(AppModel& model, int height = 1400);
    // A binding of alpha to its GitHub source, stored without a refresh.
    void installFromGitHub(AppModel& model, bool syncEnabled,
                           const std::optional<QString>& conflict = std::nullopt);
    SkillBinding workspaceBinding(bool syncEnabled, bool autoApply,
                                  const std::optional<QString>& conflict = std::nullopt) const;
    // Parses the state file the model wrote, so assertions check what was persisted rather than
    // what the model holds in memory.
    PersistedAppState stateOnDisk(AppModel& model) const;
    // Alpha installed from the shared package "shared-alpha", whose revision 7 waits for review;
    // the package folder holds `body` as its document.
    void startWithPendingReview(const SkillBinding& binding, const QString& body = QString(),
                                const QList<SkillRoot>& roots = {});
    // A workspace binding with sync on, auto-apply off and an unread review of revision 7 with
    // hash "hash-7". These match the package that startWithPendingReview lists.
    SkillBinding reviewedBinding() const;
    // A shared-only skill "alpha pack" listed in the workspace and selected.
    void startWithSharedSkill(const WorkspaceSkillMetadata& metadata,
                              const std::optional<QString>& localMember);
    // The fixed id, name, slug and tool are written over whatever the passed metadata holds;
    // owner, visibility and update fields pass through.
    WorkspaceSkill sharedSkill(const WorkspaceSkillMetadata& metadata) const;
    // Reads the selected id, then looks that id up in the catalog again, so the result reflects
    // the latest rebuild.
    CatalogEntry selected(const AppModel& model) const;

    // Full folder paths of the two skills made in init. They double as the localPath of every
    // binding built here.
    QString alpha;
    QString beta;
};

// Runs before each test slot, so every test starts from a new fixture home with the same two
// skills in it.
void TestDetailSections::init() {
    setUpFixture();
    alpha = makeSkill(env->home() + "/.codex/skills/alpha", "alpha", "Formats changelogs");
    beta = makeSkill(env->home() + "/.codex/skills/beta", "beta", "Reviews pull requests");
}

void TestDetailSections::cleanup() {
    // Undoes setUpFixture after each slot, so no state file or model carries over to the next
    // test.
    tearDownFixture();
}

void TestDetailSections::startModel(bool collaboration, const PersistedAppState& state) {
    // The caller's state is copied because it arrives as a const reference, and the onboarding
    // flag has to be set on it.
    PersistedAppState stored = state;
    stored.completedFirstLaunchOnboarding = true;
    // The state file is written before startNewModel, so the new model starts from these bindings
    // and roots.
    writeStateFile(*env, stored);
    startNewModel(std::chrono::seconds(300), collaboration);
    select(*model, alpha);
}

void TestDetailSections::select(AppModel& model, const QString& folder) {
    // An empty optional here means the folder never entered the catalog, for instance a path typo.
    const std::optional<CatalogEntry> entry = localEntry(model, folder);
    if (!entry)
        qFatal("no catalog entry for %s", qPrintable(folder));
    model.catalog().selectEntry(entry);
}

std::unique_ptr<DetailView> TestDetailSections::shownView(AppModel& model, int height) {
    // The view is built over the live model, so later model changes in a test reach an already
    // shown view.
    auto view = std::make_unique<DetailView>(model);
    view->resize(1000, height);
    view->show();
    // Waiting for exposure makes isVisible and mapToGlobal give real answers; without it,
    // visibility checks and screen-order sorting would be meaningless.
    if (!QTest::qWaitForWindowExposed(view.get()))
        qFatal("the detail view was never shown");
    return view;
}

void TestDetailSections::installFromGitHub(AppModel& model, bool syncEnabled,
                                           const std::optional<QString>& conflict) {
    // The binding links alpha's folder to a repository skill id, with sync and conflict set by the
    // caller.
    RepositoryInstallBinding binding;
    binding.repositorySkillID = QStringLiteral("github:acme/tools:alpha");
    binding.localPath = alpha;
    binding.syncEnabled = syncEnabled;
    binding.conflictSummary = conflict;
    model.installs().upsertRepositoryBinding(binding);
    // The catalog is rebuilt so that alpha's entry carries the new repository binding before any
    // view reads it.
    model.catalog().rebuildCatalog();
}

SkillBinding TestDetailSections::workspaceBinding(bool syncEnabled, bool autoApply,
                                                  const std::optional<QString>& conflict) const {
    // The workspace skill id "shared-alpha" ties this binding to the package that
    // startWithPendingReview and acknowledgeHidesTheGuidance list under the same id.
    SkillBinding binding;
    binding.workspaceSkillID = QStringLiteral("shared-alpha");
    binding.localPath = alpha;
    // installedFromWorkspace stays true unless a test clears it; approveDisabled and
    // approveFailures clear it to get the "linked" case.
    binding.installedFromWorkspace = true;
    binding.syncEnabled = syncEnabled;
    binding.autoApplyRemoteUpdates = autoApply;
    binding.conflictSummary = conflict;
    return binding;
}

PersistedAppState TestDetailSections::stateOnDisk(AppModel& model) const {
    return PersistedAppState::fromJson(storedStateFile(*env, model));
}

SkillBinding TestDetailSections::reviewedBinding() const {
    // Sync on and auto-apply off are the settings under which a review waits for approval rather
    // than applying by itself.
    SkillBinding binding = workspaceBinding(true, false);
    WorkspacePendingReview review;
    review.remoteRevision = 7;
    review.remoteContentHash = QStringLiteral("hash-7");
    review.detectedAt = Fixtures::utc("2026-11-30T08:15:00Z");
    binding.pendingWorkspaceReview = review;
    return binding;
}

void TestDetailSections::startWithPendingReview(const SkillBinding& binding, const QString& body,
                                                const QList<SkillRoot>& roots) {
    PersistedAppState state;
    state.bindings = {binding};
    state.roots = roots;
    // Collaboration is always on here, since a workspace binding shows no sections without it (the
    // "collaboration off" row of sectionsShowUnderTheirConditions).
    startModel(true, state);
    WorkspaceSkill package = CatalogFixtures::workspace(
        QStringLiteral("shared-alpha"), QStringLiteral("alpha"), QStringLiteral("hash-7"));
    package.metadata.revision = 7;
    package.packagePath = env->path(QStringLiteral("workspace/skills/alpha"));
    // A null body writes no SKILL.md into the package folder; approveFailures uses that for its
    // "no package" row. An empty but non-null string would still write a document.
    if (!body.isNull())
        Fixtures::writeFile(package.packagePath + "/SKILL.md",
                            Fixtures::skillDocument("alpha", "Formats changelogs", body));
    // The package is set straight into the workspace session through test access, with no sync
    // run. The catalog is then rebuilt and alpha selected again, since startModel selected it
    // before the package existed.
    ModelTestAccess::setWorkspaceSkills(*model->workspaceSession(), {package});
    model->catalog().rebuildCatalog();
    select(*model, alpha);
}

WorkspaceSkill TestDetailSections::sharedSkill(const WorkspaceSkillMetadata& metadata) const {
    WorkspaceSkill skill;
    skill.metadata = metadata;
    skill.metadata.workspaceSkillID = QStringLiteral("shared-pack");
    skill.metadata.name = QStringLiteral("alpha pack");
    skill.metadata.slug = QStringLiteral("alpha-pack");
    skill.metadata.sourceTool = ToolKind::codex;
    skill.packagePath = env->path(QStringLiteral("workspace/skills/alpha-pack"));
    return skill;
}

void TestDetailSections::startWithSharedSkill(const WorkspaceSkillMetadata& metadata,
                                              const std::optional<QString>& localMember) {
    // The member profile and local member id are set after the model starts. The catalog is
    // rebuilt so the entry sees them.
    startModel(true);
    ModelTestAccess::setWorkspaceSkills(*model->workspaceSession(), {sharedSkill(metadata)});
    ModelTestAccess::setWorkspaceLocalMemberID(*model->workspaceSession(), localMember);
    WorkspaceMemberProfile dana;
    dana.memberID = QStringLiteral("m1");
    dana.displayName = QStringLiteral("Dana");
    ModelTestAccess::setWorkspaceMembers(*model->workspaceSession(), {dana});
    model->catalog().rebuildCatalog();
    // The shared-only skill has no local folder, so it is selected by its workspace skill id
    // instead of through select().
    model->catalog().selectEntry(model->catalog().catalogEntry(QStringLiteral("shared-pack")));
}

CatalogEntry TestDetailSections::selected(const AppModel& model) const {
    const std::optional<CatalogEntry> entry =
        model.catalog().catalogEntry(model.catalog().selectedEntryID());
    // No entry means either nothing is selected or the selected id left the catalog after a
    // rebuild.
    if (!entry)
        qFatal("nothing selected");
    return *entry;
}

// --- Conditions ---

void TestDetailSections::sectionsShowUnderTheirConditions_data() {
    // flags are ExperimentFlag names and binding is a short code decoded in the test. expected
    // lists the visible sections top to bottom.
    QTest::addColumn<QStringList>("flags");
    QTest::addColumn<bool>("collaboration");
    QTest::addColumn<QString>("binding");
    QTest::addColumn<QStringList>("expected");

    QTest::newRow("a local skill, no flags") << QStringList() << false << "" << QStringList();
    QTest::newRow("notes") << QStringList{"skillNotes"} << false << "" << QStringList{kNotes};
    QTest::newRow("collections") << QStringList{"skillCollections"} << false << ""
                                 << QStringList{kCollections};
    // The flags name notes first, yet collections are expected above notes: the order comes from
    // the view's layout, not from the order the flags are set in.
    QTest::newRow("collections before notes") << QStringList{"skillNotes", "skillCollections"}
                                              << false << "" << QStringList{kCollections, kNotes};
    QTest::newRow("GitHub install") << QStringList() << false << "github" << QStringList{kSync};
    QTest::newRow("GitHub install in conflict")
        << QStringList() << false << "github conflict" << QStringList{kSync, kConflict};
    // A workspace binding with collaboration off shows no sections at all, not even sync settings.
    QTest::newRow("workspace binding, collaboration off")
        << QStringList() << false << "workspace" << QStringList();
    QTest::newRow("workspace binding, collaboration on")
        << QStringList() << true << "workspace" << QStringList{kSync};
    QTest::newRow("workspace binding in conflict")
        << QStringList() << true << "workspace conflict" << QStringList{kSync, kConflict};
    // The same conflict as the row above, but already dismissed: the guidance hides while sync
    // settings stay.
    QTest::newRow("workspace conflict already acknowledged")
        << QStringList() << true << "workspace acknowledged" << QStringList{kSync};
    QTest::newRow("everything") << QStringList{"skillNotes", "skillCollections"} << false
                                << "github conflict"
                                << QStringList{kCollections, kNotes, kSync, kConflict};
}

void TestDetailSections::sectionsShowUnderTheirConditions() {
    QFETCH(QStringList, flags);
    QFETCH(bool, collaboration);
    QFETCH(QString, binding);
    QFETCH(QStringList, expected);

    PersistedAppState state;
    // Codes are decoded by their ends. For example, "workspace conflict" does not end in
    // "workspace", so it gets a conflict summary. "workspace acknowledged" also gets one, and the
    // next step dismisses it.
    if (binding.startsWith(u"workspace")) {
        SkillBinding stored = workspaceBinding(true, false);
        if (binding.endsWith(u"review"))
            stored.pendingWorkspaceReview = WorkspacePendingReview{};
        else if (!binding.endsWith(u"workspace"))
            stored.conflictSummary = QStringLiteral("Both copies changed.");
        // Setting the dismissed summary equal to the current one is what hides the guidance; a
        // different dismissed text would leave it shown, as turningSyncOffClearsTheConflict sets
        // up.
        if (binding.endsWith(u"acknowledged"))
            stored.dismissedConflictSummary = stored.conflictSummary;
        state.bindings = {stored};
    }
    startModel(collaboration, state);
    // A GitHub binding is added through the running model after startup rather than through the
    // state file, as installFromGitHub does it.
    if (binding.startsWith(u"github"))
        installFromGitHub(*model, true,
                          binding.endsWith(u"conflict")
                              ? std::optional<QString>(QStringLiteral("Both sides changed."))
                              : std::nullopt);
    // The dereference expects every flag string to name a real ExperimentFlag.
    for (const QString& flag : flags)
        model->setExperiment(*enumFromString<ExperimentFlag>(flag), true);
    auto view = shownView(*model);
    QCOMPARE(visibleSections(*view), expected);
}

// --- Private notes ---

void TestDetailSections::entryWithoutANote() {
    startModel();
    model->setExperiment(ExperimentFlag::skillNotes, true);
    auto view = shownView(*model);
    const QWidget& notes = *find<QWidget>(*view, kNotes);
    // A skill with no note shows an empty editor and an empty-state footer, and offers no clear
    // button.
    QCOMPARE(find<QPlainTextEdit>(notes, "privateNoteText")->toPlainText(), QString());
    QVERIFY(!find<QPushButton>(notes, "clearNoteButton")->isVisible());
    QCOMPARE(text(notes, "privateNoteFooter"), QStringLiteral("No private notes yet."));
    // The note editor area has to stay at least 140 pixels tall even when it is empty.
    QVERIFY(find<QWidget>(notes, "privateNoteEditor")->height() >= 140);
}

void TestDetailSections::typingWritesTheNoteThrough() {
    startModel();
    model->setExperiment(ExperimentFlag::skillNotes, true);
    auto view = shownView(*model);
    const QWidget& notes = *find<QWidget>(*view, kNotes);
    auto* editor = find<QPlainTextEdit>(notes, "privateNoteText");
    // The editor needs focus for keyClicks to type into it.
    editor->setFocus();

    QTest::keyClicks(editor, "R");
    // Leaving the editor ends the edit, so the note is written at once and this test need not wait
    // for a timer.
    leaveEditor(editor);
    std::optional<SkillNote> note = model->extras().privateNote(selected(*model));
    QVERIFY(note);
    QCOMPARE(note->body, QStringLiteral("R"));
    // The stored timestamp comes from the fixture clock, not wall time, so it can be compared
    // exactly.
    QCOMPARE(note->updatedAt, clock->now());
    QCOMPARE(activityMessages(*model).first(),
             QStringLiteral("Updated the private note for alpha"));
    QVERIFY(find<QPushButton>(notes, "clearNoteButton")->isVisible());
    // The clear button is checked for its destructive role, not only for being visible.
    QCOMPARE(toString(buttonRole(find<QPushButton>(notes, "clearNoteButton"))),
             QStringLiteral("destructive"));
    QCOMPARE(text(notes, "privateNoteFooter"),
             QStringLiteral("Updated ") + DateText::dateAndTime(clock->now()));

    // The footer follows the typing; spaces around the text are kept as typed.
    clock->advance(90);
    // The caret stays at the end after "R", so the typed text is appended and the stored body
    // becomes "Run tests  ", trailing spaces kept.
    QTest::keyClicks(editor, "un tests  ");
    leaveEditor(editor);
    note = model->extras().privateNote(selected(*model));
    QCOMPARE(note->body, QStringLiteral("Run tests  "));
    QCOMPARE(note->updatedAt, clock->now());
    QCOMPARE(text(notes, "privateNoteFooter"),
             QStringLiteral("Updated ") + DateText::dateAndTime(clock->now()));
    QCOMPARE(editor->toPlainText(), QStringLiteral("Run tests  "));
    // Stored where a fresh model finds it.
    auto reloaded = makeModel();
    WidgetTest::start(*reloaded);
    QCOMPARE(reloaded->extras().privateNote(localEntry(*reloaded, alpha))->body,
             QStringLiteral("Run tests  "));
}

void TestDetailSections::oneEditWritesOneActivityLine() {
    startModel();
    model->setExperiment(ExperimentFlag::skillNotes, true);
    auto view = shownView(*model);
    auto* editor = find<QPlainTextEdit>(*view, "privateNoteText");
    const QString updated = QStringLiteral("Updated the private note for alpha");
    // Counts every occurrence of the update line in the log, not just the newest one.
    const auto updates = [&] { return occurrences(activityMessages(*model), updated); };
    editor->setFocus();

    // Typing is not yet an edit; leaving the editor makes it one.
    QTest::keyClicks(editor, "Run");
    // Before the editor is left, typing has written no note and logged nothing.
    QVERIFY(!model->extras().privateNote(selected(*model)));
    QCOMPARE(updates(), 0);
    leaveEditor(editor);
    QCOMPARE(model->extras().privateNote(selected(*model))->body, QStringLiteral("Run"));
    QCOMPARE(updates(), 1);
    // Leaving again without typing writes nothing.
    leaveEditor(editor);
    QCOMPARE(updates(), 1);

    // A pause in the typing ends the edit too.
    QTest::keyClicks(editor, " tests");
    // QTRY keeps polling until the note appears, so the view's typing pause has to end within
    // Fixtures::kWaitLimitMs.
    QTRY_COMPARE_WITH_TIMEOUT(model->extras().privateNote(selected(*model))->body,
                              QStringLiteral("Run tests"), Fixtures::kWaitLimitMs);
    QCOMPARE(updates(), 2);

    // Text still waiting is kept when the window closes.
    QTest::keyClicks(editor, " twice");
    // Closing the window has to write text typed since the last write; the count of update lines
    // rises to three.
    view->close();
    QCOMPARE(model->extras().privateNote(selected(*model))->body,
             QStringLiteral("Run tests twice"));
    QCOMPARE(updates(), 3);
}

void TestDetailSections::noteKeepsCaretAndFocusWhileTheModelPublishes() {
    startModel();
    model->setExperiment(ExperimentFlag::skillNotes, true);
    auto view = shownView(*model);
    auto* editor = find<QPlainTextEdit>(*view, "privateNoteText");
    editor->setFocus();
    QTest::keyClicks(editor, "Check the logs");
    // Waits until the editor really has focus, so the later hasFocus check proves that focus
    // survived the model's changes.
    QTRY_VERIFY_WITH_TIMEOUT(editor->hasFocus(), Fixtures::kWaitLimitMs);

    // The caret after "Check", then the model publishes other changes.
    QTextCursor cursor = editor->textCursor();
    // Position 5 sits right after "Check" in "Check the logs".
    cursor.setPosition(5);
    editor->setTextCursor(cursor);
    // Three different kinds of model change follow: an experiment switch, a catalog rebuild, and a
    // feature-state edit that only touches another skill's key. The editor has to come through all
    // three with its text, caret and focus unchanged.
    model->setExperiment(ExperimentFlag::skillCollections, true);
    model->catalog().rebuildCatalog();
    model->extras().updateSkillFeatureState(std::nullopt, [](SkillFeatureState& state) {
        state.notesBySkill[QStringLiteral("elsewhere")] =
            SkillNote{QStringLiteral("other"), QDateTime()};
    });
    QCOMPARE(editor->toPlainText(), QStringLiteral("Check the logs"));
    QCOMPARE(editor->textCursor().position(), 5);
    QVERIFY(editor->hasFocus());

    // Typed at position 5, " all" turns the text into "Check all the logs".
    QTest::keyClicks(editor, " all");
    QCOMPARE(editor->toPlainText(), QStringLiteral("Check all the logs"));
    leaveEditor(editor);
    QCOMPARE(model->extras().privateNote(selected(*model))->body,
             QStringLiteral("Check all the logs"));
    // The caret ends at 9, which is 5 plus the four typed characters, and stays there after the
    // note is written.
    QCOMPARE(editor->textCursor().position(), 9);
}

void TestDetailSections::blankTextStoresNoNote_data() {
    QTest::addColumn<QString>("stored");
    // recorded lists the activity lines the clear has to add, newest first.
    QTest::addColumn<QStringList>("recorded");

    QTest::newRow("no note before") << QString() << QStringList();
    QTest::newRow("a note before")
        << QStringLiteral("Old") << QStringList{"Cleared the private note for alpha"};
}

void TestDetailSections::blankTextStoresNoNote() {
    QFETCH(QString, stored);
    QFETCH(QStringList, recorded);
    startModel();
    model->setExperiment(ExperimentFlag::skillNotes, true);
    // An empty stored value means the row starts with no note at all.
    if (!stored.isEmpty())
        model->extras().updatePrivateNote(stored, selected(*model));
    auto view = shownView(*model);
    auto* editor = find<QPlainTextEdit>(*view, "privateNoteText");
    QCOMPARE(editor->toPlainText(), stored);
    const QStringList before = activityMessages(*model);

    editor->setFocus();
    // Select-all, then two spaces, Return and one space, replace any old text with "  \n ", four
    // characters of whitespace only.
    editor->selectAll();
    QTest::keyClicks(editor, "  ");
    QTest::keyClick(editor, Qt::Key_Return);
    QTest::keyClicks(editor, " ");
    leaveEditor(editor);

    // Text made only of whitespace, line breaks included, counts as no note, so any old note is
    // removed.
    QVERIFY(!model->extras().privateNote(selected(*model)));
    // New lines are added at the front of the log, so the first size-minus-before lines are the
    // ones this edit added. The "no note before" row therefore expects none.
    QCOMPARE(activityMessages(*model).mid(0, activityMessages(*model).size() - before.size()),
             recorded);
    // What the user typed stays in the editor, caret at its end.
    QCOMPARE(editor->toPlainText(), QStringLiteral("  \n "));
    QCOMPARE(editor->textCursor().position(), 4);
    QVERIFY(!find<QPushButton>(*view, "clearNoteButton")->isVisible());
    QCOMPARE(text(*view, "privateNoteFooter"), QStringLiteral("No private notes yet."));

    // Once the text holds a visible character, the whole text is stored as typed, leading
    // whitespace and line break included: "  \n x".
    QTest::keyClicks(editor, "x");
    leaveEditor(editor);
    QCOMPARE(model->extras().privateNote(selected(*model))->body, QStringLiteral("  \n x"));
}

void TestDetailSections::clearNoteRemovesItAtOnce() {
    startModel();
    model->setExperiment(ExperimentFlag::skillNotes, true);
    model->extras().updatePrivateNote(QStringLiteral("Ask Dana before changing the format"),
                                      selected(*model));
    auto view = shownView(*model);
    auto* editor = find<QPlainTextEdit>(*view, "privateNoteText");
    QCOMPARE(editor->toPlainText(), QStringLiteral("Ask Dana before changing the format"));

    // Clearing acts at once; the editor is not left and no timer is awaited.
    find<QPushButton>(*view, "clearNoteButton")->click();
    QVERIFY(!model->extras().privateNote(selected(*model)));
    QCOMPARE(editor->toPlainText(), QString());
    QVERIFY(!find<QPushButton>(*view, "clearNoteButton")->isVisible());
    QCOMPARE(text(*view, "privateNoteFooter"), QStringLiteral("No private notes yet."));
    const QStringList messages = activityMessages(*model);
    QCOMPARE(messages.first(), QStringLiteral("Cleared the private note for alpha"));
    // The clear is logged exactly once, even though the editor's text also changes to empty.
    QCOMPARE(occurrences(messages, QStringLiteral("Cleared the private note for alpha")), 1);
}

void TestDetailSections::eachEntryShowsItsOwnNote() {
    startModel();
    model->setExperiment(ExperimentFlag::skillNotes, true);
    // Beta's note is stored before the view exists, while alpha stays selected.
    model->extras().updatePrivateNote(QStringLiteral("beta's note"), localEntry(*model, beta));
    auto view = shownView(*model);
    auto* editor = find<QPlainTextEdit>(*view, "privateNoteText");
    editor->setFocus();
    // Three spaces are typed into alpha's editor and then left pending when the selection moves.
    QTest::keyClicks(editor, "   ");

    select(*model, beta);
    // Switching the selection loads the other entry's note into the same editor and shows its
    // clear button.
    QCOMPARE(editor->toPlainText(), QStringLiteral("beta's note"));
    QVERIFY(find<QPushButton>(*view, "clearNoteButton")->isVisible());
    select(*model, alpha);
    // Coming back to alpha shows an empty editor: the pending blank text was not kept, and no note
    // was stored for alpha.
    QCOMPARE(editor->toPlainText(), QString());
    QVERIFY(!model->extras().privateNote(selected(*model)));
    // Beta's note survives the switch untouched.
    QCOMPARE(model->extras().privateNote(localEntry(*model, beta))->body,
             QStringLiteral("beta's note"));
}

// --- Sync settings and conflict guidance ---

void TestDetailSections::syncExplanation_data() {
    // The function takes a catalog entry and two switch values; only the presence of each binding
    // matters, not its contents.
    QTest::addColumn<bool>("repositoryBinding");
    QTest::addColumn<bool>("workspaceBinding");
    QTest::addColumn<bool>("syncEnabled");
    QTest::addColumn<bool>("autoApply");
    QTest::addColumn<QString>("expected");

    QTest::newRow("GitHub, on") << true << false << true << false << kGitHubSyncOn;
    QTest::newRow("GitHub, off") << true << false << false << false << kGitHubSyncOff;
    // When both bindings exist, the GitHub text wins even with auto-apply on.
    QTest::newRow("both bindings: GitHub decides") << true << true << true << true << kGitHubSyncOn;
    QTest::newRow("workspace, off") << false << true << false << true << kWorkspaceSyncOff;
    QTest::newRow("workspace, on, auto-apply") << false << true << true << true << kAutoApplyOn;
    QTest::newRow("workspace, on, review") << false << true << true << false << kAutoApplyOff;
    // With neither binding the function returns an empty string.
    QTest::newRow("no binding") << false << false << true << true << QString();
}

void TestDetailSections::syncExplanation() {
    QFETCH(bool, repositoryBinding);
    QFETCH(bool, workspaceBinding);
    QFETCH(bool, syncEnabled);
    QFETCH(bool, autoApply);
    QFETCH(QString, expected);
    // A default entry is filled only with empty bindings, so the result can depend only on which
    // bindings exist and the two switches.
    CatalogEntry entry;
    if (repositoryBinding)
        entry.repositoryBinding = RepositoryInstallBinding{};
    if (workspaceBinding)
        entry.binding = SkillBinding{};
    // The global qualifier is needed because an unqualified name inside this member function would
    // find the test slot of the same name.
    QCOMPARE(::syncExplanation(entry, syncEnabled, autoApply), expected);
}

void TestDetailSections::gitHubSyncSwitch() {
    startModel();
    installFromGitHub(*model, true);
    auto view = shownView(*model);
    const QWidget& sync = *find<QWidget>(*view, kSync);
    auto* box = find<QCheckBox>(sync, "syncCheckBox");
    QCOMPARE(box->text(), QStringLiteral("Keep this skill in sync with GitHub"));
    QVERIFY(box->isChecked());
    // The auto-apply switch belongs to workspace bindings and stays hidden for a GitHub install.
    QVERIFY(!find<QCheckBox>(sync, "autoApplyCheckBox")->isVisible());
    QCOMPARE(text(sync, "syncExplanation"), kGitHubSyncOn);

    // One click turns sync off in the model, the switch, the explanation, the log and the stored
    // state together.
    box->click();
    QVERIFY(!model->isSyncEnabled(selected(*model).id));
    QVERIFY(!box->isChecked());
    QCOMPARE(text(sync, "syncExplanation"), kGitHubSyncOff);
    QCOMPARE(activityMessages(*model).first(), QStringLiteral("Disabled sync for alpha"));
    // The stored list keeps a single repository binding: toggling updates it in place rather than
    // adding another.
    QCOMPARE(stateOnDisk(*model).repositoryBindings.size(), 1);
    QVERIFY(!stateOnDisk(*model).repositoryBindings.first().syncEnabled);

    box->click();
    QVERIFY(model->isSyncEnabled(selected(*model).id));
    QCOMPARE(text(sync, "syncExplanation"), kGitHubSyncOn);
    QCOMPARE(activityMessages(*model).first(), QStringLiteral("Enabled sync for alpha"));
    QVERIFY(stateOnDisk(*model).repositoryBindings.first().syncEnabled);
}

void TestDetailSections::workspaceSyncAndAutoApply() {
    PersistedAppState state;
    state.bindings = {workspaceBinding(true, false)};
    startModel(true, state);
    auto view = shownView(*model);
    const QWidget& sync = *find<QWidget>(*view, kSync);
    auto* syncBox = find<QCheckBox>(sync, "syncCheckBox");
    auto* autoApply = find<QCheckBox>(sync, "autoApplyCheckBox");
    QCOMPARE(syncBox->text(), QStringLiteral("Keep this skill in sync with the workspace"));
    QCOMPARE(autoApply->text(), QStringLiteral("Apply shared updates automatically"));
    QVERIFY(syncBox->isChecked());
    // Auto-apply is shown and enabled while sync is on, and starts unchecked because the binding
    // stores it off.
    QVERIFY(autoApply->isVisible());
    QVERIFY(autoApply->isEnabled());
    QVERIFY(!autoApply->isChecked());
    QCOMPARE(text(sync, "syncExplanation"), kAutoApplyOff);

    // Turning auto-apply on changes the explanation to the automatic text and is stored on the
    // binding.
    autoApply->click();
    QVERIFY(model->workspaceSession()->isAutoApplyEnabled(selected(*model).id));
    QCOMPARE(text(sync, "syncExplanation"), kAutoApplyOn);
    QCOMPARE(activityMessages(*model).first(), QStringLiteral("Enabled auto-apply for alpha"));
    QVERIFY(stateOnDisk(*model).bindings.first().autoApplyRemoteUpdates);

    // Sync off: auto-apply keeps its stored value but cannot be changed.
    syncBox->click();
    QVERIFY(!model->isSyncEnabled(selected(*model).id));
    QVERIFY(!autoApply->isEnabled());
    QVERIFY(autoApply->isChecked());
    QCOMPARE(text(sync, "syncExplanation"), kWorkspaceSyncOff);
    QCOMPARE(activityMessages(*model).first(), QStringLiteral("Disabled sync for alpha"));
    QVERIFY(!stateOnDisk(*model).bindings.first().syncEnabled);
    // The stored auto-apply value survives turning sync off, so it comes back when sync is turned
    // on again.
    QVERIFY(stateOnDisk(*model).bindings.first().autoApplyRemoteUpdates);
}

void TestDetailSections::switchesWithoutTheirBindingChangeNothing() {
    startModel(true);
    installFromGitHub(*model, true);
    const CatalogEntry installed = selected(*model);
    // Beta has no binding of any kind, so switching its sync has nothing to act on.
    const CatalogEntry plain = *localEntry(*model, beta);
    const QStringList before = activityMessages(*model);
    const QByteArray stateBefore = storedStateBytes(*env, *model);

    model->setSyncEnabled(false, plain);
    model->workspaceSession()->setBindingAutoApply(true, installed); // no workspace binding
    // Acknowledging is asked of an entry with a GitHub binding but no workspace binding.
    model->workspaceSession()->acknowledgeConflictGuidance(installed);
    // A copy of a real entry under an unknown id: a lookup by id finds nothing.
    CatalogEntry gone = installed;
    gone.id = QStringLiteral("no-such-entry");
    model->setSyncEnabled(false, gone);

    QCOMPARE(activityMessages(*model), before);
    // The stored file is compared byte for byte, so even rewriting the same content would only
    // pass if the bytes came out identical.
    QCOMPARE(storedStateBytes(*env, *model), stateBefore);
    // A switch set to its value again is recorded, and stores the same state.
    model->setSyncEnabled(true, installed);
    QCOMPARE(activityMessages(*model), QStringList{"Enabled sync for alpha"} + before);
    QCOMPARE(storedStateBytes(*env, *model), stateBefore);
    // Only the entry with a real binding reports sync on; the plain and unknown entries report
    // off.
    QVERIFY(model->isSyncEnabled(installed.id));
    QVERIFY(!model->isSyncEnabled(plain.id));
    QVERIFY(!model->isSyncEnabled(gone.id));
    // Auto-apply asked for the GitHub-only entry was never recorded.
    QVERIFY(!model->workspaceSession()->isAutoApplyEnabled(installed.id));
}

void TestDetailSections::conflictNextSteps_data() {
    // advice is compared line for line with the guidance labels, bullet marks included;
    // acknowledgeable says whether the button and closing note show.
    QTest::addColumn<QString>("binding");
    QTest::addColumn<QString>("conflict");
    QTest::addColumn<QStringList>("advice");
    QTest::addColumn<bool>("acknowledgeable");

    // Neither GitHub row can be acknowledged; only workspace conflicts offer the button.
    QTest::newRow("GitHub copy missing")
        << "github"
        << "The installed copy is missing."
        << QStringList{"• Reinstall the GitHub skill to recreate the editable local copy and its "
                       "linked app directories.",
                       "• If you intentionally removed the install, remove or reinstall the "
                       "linked GitHub binding from the detail view."}
        << false;
    QTest::newRow("GitHub both changed")
        << "github"
        << "Local edits and the source both changed."
        << QStringList{"• Decide whether the installed local edits or the GitHub source should "
                       "win.",
                       "• Use the GitHub panel to reinstall from the source if you want to reset "
                       "the local linked copy."}
        << false;
    QTest::newRow("workspace both changed")
        << "workspace"
        << "Local and shared copies both changed."
        << QStringList{"• Compare the local and shared copies in Finder before you overwrite "
                       "either side.",
                       "• Resolve the markdown manually, then save or publish the version you "
                       "want to keep.",
                       "• Leave auto-apply off until both copies match again."}
        << true;
    QTest::newRow("workspace package missing")
        << "workspace"
        << "The shared package is missing."
        << QStringList{"• Republish the local skill if the shared package should exist again.",
                       "• If the workspace package was intentionally removed, disable sync for "
                       "this binding to clear the warning."}
        << true;
}

void TestDetailSections::conflictNextSteps() {
    QFETCH(QString, binding);
    QFETCH(QString, conflict);
    QFETCH(QStringList, advice);
    QFETCH(bool, acknowledgeable);
    PersistedAppState state;
    if (binding == u"workspace")
        state.bindings = {workspaceBinding(true, false, conflict)};
    // Collaboration is switched on only for the workspace rows, since a workspace binding shows no
    // sections without it.
    startModel(binding == u"workspace", state);
    if (binding == u"github")
        installFromGitHub(*model, true, conflict);
    auto view = shownView(*model);
    const QWidget& section = *find<QWidget>(*view, kConflict);
    QVERIFY(section.isVisible());
    // texts() sorts the suggestions by screen height, so the advice has to appear in this order
    // from top to bottom.
    QCOMPARE(texts(section, "conflictSuggestion"), advice);
    QCOMPARE(find<QPushButton>(section, "acknowledgeConflictButton")->isVisible(), acknowledgeable);
    // The closing note shows and hides together with the acknowledge button.
    QCOMPARE(find<DataLabel>(section, "conflictClosingNote")->isVisible(), acknowledgeable);
    if (acknowledgeable)
        QCOMPARE(text(section, "conflictClosingNote"),
                 QStringLiteral("Acknowledging keeps the conflict visible in the catalog, but "
                                "hides this guidance until the conflict changes again."));
}

void TestDetailSections::acknowledgeHidesTheGuidance() {
    PersistedAppState state;
    state.bindings = {workspaceBinding(true, false, QStringLiteral("Both copies changed."))};
    startModel(true, state);
    // With its shared package listed, the copy's catalog status is a conflict.
    ModelTestAccess::setWorkspaceSkills(
        *model->workspaceSession(),
        {CatalogFixtures::workspace(QStringLiteral("shared-alpha"), QStringLiteral("alpha"),
                                    QStringLiteral("h"))});
    model->catalog().rebuildCatalog();
    select(*model, alpha);
    auto view = shownView(*model);
    // The status is compared as text, through toString.
    QCOMPARE(toString(selected(*model).status), toString(CatalogStatus::conflict));

    // Acknowledging hides the guidance and empties the recovery suggestions, while the catalog
    // status stays a conflict.
    find<QPushButton>(*view, "acknowledgeConflictButton")->click();
    QVERIFY(!find<QWidget>(*view, kConflict)->isVisible());
    QVERIFY(selected(*model).recoverySuggestions().isEmpty());
    QCOMPARE(toString(selected(*model).status), toString(CatalogStatus::conflict));
    QCOMPARE(activityMessages(*model).first(),
             QStringLiteral("Acknowledged conflict guidance for alpha"));
    // The dismissed summary stored is the exact current conflict text, which is what keeps the
    // guidance hidden until that text changes.
    QCOMPARE(stateOnDisk(*model).bindings.first().dismissedConflictSummary,
             std::optional<QString>(QStringLiteral("Both copies changed.")));
}

void TestDetailSections::acknowledgeWithoutAWorkspaceConflictDoesNothing() {
    PersistedAppState state;
    state.bindings = {workspaceBinding(true, false)};
    startModel(true, state);
    // The conflict sits on the GitHub binding, while the workspace binding has none.
    installFromGitHub(*model, true, QStringLiteral("Both sides changed."));
    auto view = shownView(*model);
    auto* acknowledge = find<QPushButton>(*view, "acknowledgeConflictButton");
    // The button shows because the entry also has a workspace binding, even though that binding
    // has no conflict to acknowledge.
    QVERIFY(acknowledge->isVisible());
    const QStringList before = activityMessages(*model);

    // The click finds no workspace conflict, so it logs nothing, keeps the guidance and stores no
    // dismissed summary.
    acknowledge->click();
    QCOMPARE(activityMessages(*model), before);
    QVERIFY(find<QWidget>(*view, kConflict)->isVisible());
    QVERIFY(!stateOnDisk(*model).bindings.first().dismissedConflictSummary);
}

void TestDetailSections::turningSyncOffClearsTheConflict() {
    PersistedAppState state;
    SkillBinding binding = workspaceBinding(true, false, QStringLiteral("Both copies changed."));
    // The dismissed text differs from the current conflict, so the guidance still shows at start.
    binding.dismissedConflictSummary = QStringLiteral("An older conflict.");
    state.bindings = {binding};
    startModel(true, state);
    auto view = shownView(*model);
    QVERIFY(find<QWidget>(*view, kConflict)->isVisible());

    // Turning sync off clears both the conflict and the dismissed summary in storage, and the
    // guidance hides.
    find<QCheckBox>(*view, "syncCheckBox")->click();
    QVERIFY(!find<QWidget>(*view, kConflict)->isVisible());
    const SkillBinding stored = stateOnDisk(*model).bindings.first();
    QVERIFY(!stored.conflictSummary);
    QVERIFY(!stored.dismissedConflictSummary);
}

// --- Shared update review ---

void TestDetailSections::sharedUpdateReviewTexts() {
    startWithPendingReview(reviewedBinding());
    auto view = shownView(*model);
    const QWidget& section = *find<QWidget>(*view, kReview);
    QVERIFY(section.isVisible());
    // Revision and detection time come from the stored review. The time is formatted by DateText
    // exactly as the test formats it.
    QCOMPARE(text(section, "reviewRevision"), QStringLiteral("Revision 7"));
    QCOMPARE(text(section, "reviewDetected"),
             QStringLiteral("Detected ") +
                 DateText::dateAndTime(Fixtures::utc("2026-11-30T08:15:00Z")));
    // All three review buttons use the link role and start enabled for a workspace-installed copy
    // whose root is present.
    for (const char* name :
         {"markSharedUpdateReviewedButton", "reviewLaterButton", "approveUpdateButton"}) {
        auto* button = find<QPushButton>(section, name);
        QCOMPARE(toString(buttonRole(button)), QStringLiteral("link"));
        QVERIFY2(button->isEnabled(), name);
    }
}

void TestDetailSections::approveDisabled_data() {
    QTest::addColumn<QString>("binding");
    // Four codes: "linked" clears installedFromWorkspace, "gone" points at a root id that no root
    // has, and the other two add a writable root of their kind.
    QTest::newRow("not installed from the workspace") << "linked";
    QTest::newRow("install directory gone") << "gone";
    QTest::newRow("legacy command directory") << "commands";
    QTest::newRow("managed library") << "managed";
}

void TestDetailSections::approveDisabled() {
    QFETCH(QString, binding);
    SkillBinding stored = reviewedBinding();
    QList<SkillRoot> roots;
    if (binding == u"linked") {
        stored.installedFromWorkspace = false;
    } else if (binding == u"gone") {
        // A fresh random id matches no stored root, so the install directory counts as gone.
        stored.preferredRootID = QUuid::createUuid();
    } else {
        // A writable directory of that kind, named as the install's root.
        SkillRoot root;
        root.id = QUuid::createUuid();
        root.name = binding;
        root.path = env->path(QStringLiteral("roots/") + binding);
        QVERIFY(QDir().mkpath(root.path));
        // "commands" maps to the command directory kind and any other code to the managed kind.
        root.kind =
            binding == u"commands" ? SkillRootKind::claudeCommands : SkillRootKind::veskManaged;
        root.isWritable = true;
        roots.append(root);
        stored.preferredRootID = root.id;
    }
    startWithPendingReview(stored, QString(), roots);
    // Confirms each added root is still in the model and writable, so the disabled button is due
    // to the root's kind, not to a missing or read-only root.
    for (const SkillRoot& root : std::as_const(roots)) {
        const auto kept =
            std::find_if(model->installs().roots().cbegin(), model->installs().roots().cend(),
                         [&](const SkillRoot& each) { return each.id == root.id; });
        QVERIFY(kept != model->installs().roots().cend());
        QVERIFY(kept->isWritable);
    }
    auto view = shownView(*model);
    QVERIFY(find<QWidget>(*view, kReview)->isVisible());
    // Both approve buttons, the one in the section and the one in the actions bar, are disabled
    // together, while marking reviewed and deferring stay available.
    QVERIFY(!find<QPushButton>(*view, "approveUpdateButton")->isEnabled());
    QVERIFY(!find<QPushButton>(*view, "approveSharedUpdateButton")->isEnabled());
    QVERIFY(find<QPushButton>(*view, "markSharedUpdateReviewedButton")->isEnabled());
    QVERIFY(find<QPushButton>(*view, "reviewLaterButton")->isEnabled());
}

void TestDetailSections::markReviewedTwiceWritesOnce() {
    startWithPendingReview(reviewedBinding());
    // A pending review prompt for the same package is set; marking the update reviewed has to
    // clear it.
    model->workspaceSession()->setPendingWorkspaceReviewPrompt(
        WorkspaceReviewPrompt{QUuid::createUuid(), QStringLiteral("shared-alpha")});
    auto view = shownView(*model);
    const QStringList before = activityMessages(*model);
    // The clock moves so lastViewedAt can be told apart from the start time.
    clock->advance(60);

    find<QPushButton>(*view, "markSharedUpdateReviewedButton")->click();
    const WorkspacePendingReview review =
        *stateOnDisk(*model).bindings.first().pendingWorkspaceReview;
    QVERIFY(!review.isUnread);
    QCOMPARE(review.lastViewedAt, std::optional<QDateTime>(clock->now()));
    QVERIFY(!review.deferredAt);
    QVERIFY(!model->workspaceSession()->pendingWorkspaceReviewPrompt());
    // Marking reviewed changes the stored review but adds no activity line, and the section stays
    // shown.
    QCOMPARE(activityMessages(*model), before);
    QVERIFY(find<QWidget>(*view, kReview)->isVisible());

    const QByteArray written = storedStateBytes(*env, *model);
    // A second click a minute later leaves the stored bytes unchanged, so lastViewedAt is not
    // moved forward again.
    clock->advance(60);
    find<QPushButton>(*view, "markSharedUpdateReviewedButton")->click();
    QCOMPARE(storedStateBytes(*env, *model), written);
}

void TestDetailSections::reviewLaterKeepsTheSection() {
    SkillBinding binding = reviewedBinding();
    // A prior view time is set so the test can show that deferring leaves it untouched.
    binding.pendingWorkspaceReview->lastViewedAt = Fixtures::utc("2026-11-30T09:00:00Z");
    startWithPendingReview(binding);
    auto view = shownView(*model);

    find<QPushButton>(*view, "reviewLaterButton")->click();
    const WorkspacePendingReview review =
        *stateOnDisk(*model).bindings.first().pendingWorkspaceReview;
    QVERIFY(!review.isUnread);
    QCOMPARE(review.lastViewedAt, std::optional<QDateTime>(Fixtures::utc("2026-11-30T09:00:00Z")));
    // Deferring stamps deferredAt with the current time, logs a line and keeps the section
    // visible.
    QCOMPARE(review.deferredAt, std::optional<QDateTime>(clock->now()));
    QCOMPARE(activityMessages(*model).first(),
             QStringLiteral("Deferred shared update review for alpha"));
    QVERIFY(find<QWidget>(*view, kReview)->isVisible());
}

void TestDetailSections::approveAppliesTheSharedRevision_data() {
    QTest::addColumn<QString>("button");
    // Both approve buttons are run through the same checks, one per row.
    QTest::newRow("the review section") << "approveUpdateButton";
    QTest::newRow("the actions bar") << "approveSharedUpdateButton";
}

void TestDetailSections::approveAppliesTheSharedRevision() {
    QFETCH(QString, button);
    // An install marker already in alpha's folder has to be rewritten for the new revision.
    Fixtures::writeFile(alpha + "/.vesk-install.json", R"({"workspaceSkillID": "shared-alpha"})");
    // A file that exists only in the local copy; approving has to remove it.
    Fixtures::writeFile(alpha + "/notes.md", "local only");
    startWithPendingReview(reviewedBinding(), QStringLiteral("Shared revision 7.\n"));
    // A package record written in the package folder; it must not be copied into the local copy.
    Fixtures::writeFile(env->path("workspace/skills/alpha/.vesk-skill.json"), "{}");
    auto view = shownView(*model);
    auto* approve = find<QPushButton>(*view, qPrintable(button));
    QVERIFY(approve->isVisible());
    QVERIFY(approve->isEnabled());

    approve->click();
    // Approval finishes asynchronously, so the log is polled; value(0) gives an empty string while
    // the log is empty, where first() would not.
    QTRY_COMPARE_WITH_TIMEOUT(activityMessages(*model).value(0),
                              QStringLiteral("Approved workspace update for alpha"),
                              Fixtures::kWaitLimitMs);
    QVERIFY(!model->errorMessage());
    // The local document now holds the package body.
    QVERIFY(Fixtures::readFile(alpha + "/SKILL.md").contains("Shared revision 7."));
    // The copy is the package's, without its package record, and its install marker describes
    // the revision now installed.
    QVERIFY(!QFileInfo::exists(alpha + "/notes.md"));
    QVERIFY(!QFileInfo::exists(alpha + "/.vesk-skill.json"));
    const InstallMarker marker = InstallMarker::fromJson(
        decodeJsonObject(Fixtures::readFile(alpha + "/.vesk-install.json")));
    QCOMPARE(marker.workspaceSkillID, QStringLiteral("shared-alpha"));
    // Revision 7 and hash "hash-7" come from the package that startWithPendingReview listed.
    QCOMPARE(marker.revision, qint64(7));
    QCOMPARE(marker.contentHash, QStringLiteral("hash-7"));
    QCOMPARE(marker.installedAt, clock->now());
    const SkillBinding stored = stateOnDisk(*model).bindings.first();
    // Approving clears the pending review and records the synced revision and hash on the stored
    // binding.
    QVERIFY(!stored.pendingWorkspaceReview);
    QCOMPARE(stored.lastSyncedRevision, std::optional<qint64>(7));
    QCOMPARE(stored.lastSyncedHash, std::optional<QString>(QStringLiteral("hash-7")));
    // The section hides only after the model publishes, so this is polled too.
    QTRY_VERIFY_WITH_TIMEOUT(!find<QWidget>(*view, kReview)->isVisible(), Fixtures::kWaitLimitMs);
}

void TestDetailSections::approveFailures_data() {
    QTest::addColumn<QString>("binding");
    QTest::addColumn<QString>("error");
    QTest::newRow("not installed from the workspace")
        << "linked"
        << "One-click update approval currently applies to installed shared copies.";
    QTest::newRow("install directory gone")
        << "gone"
        << "The install directory for this shared skill is no longer available.";
    QTest::newRow("package folder missing") << "no package"
                                            << "";
}

void TestDetailSections::approveFailures() {
    QFETCH(QString, binding);
    QFETCH(QString, error);
    SkillBinding stored = reviewedBinding();
    if (binding == u"linked")
        stored.installedFromWorkspace = false;
    else if (binding == u"gone")
        stored.preferredRootID = QUuid::createUuid();
    // A null body leaves the package folder without a document for the "no package" row.
    startWithPendingReview(stored,
                           binding == u"no package" ? QString() : QStringLiteral("Shared.\n"));
    // The local document is read before the attempt so it can be compared after the failure.
    const QByteArray document = Fixtures::readFile(alpha + "/SKILL.md");
    const QStringList before = activityMessages(*model);

    // The model is called directly, bypassing the view's disabled button, and the returned task is
    // awaited before checking.
    Fixtures::awaitTask(model->workspaceSession()->approveWorkspaceUpdate(selected(*model)));
    QVERIFY(model->errorMessage());
    if (!error.isEmpty())
        QCOMPARE(*model->errorMessage(), error);
    // The local copy and the review stay as they were.
    QCOMPARE(Fixtures::readFile(alpha + "/SKILL.md"), document);
    // The review is still pending on the selected entry, and no activity line was added.
    QVERIFY(selected(*model).binding->pendingWorkspaceReview);
    QCOMPARE(activityMessages(*model), before);
}

// --- Workspace context ---

void TestDetailSections::workspaceContext_data() {
    QTest::addColumn<QStringList>("flags");
    QTest::addColumn<QString>("owner");
    QTest::addColumn<bool>("discoverable");
    QTest::addColumn<QString>("localMember");
    // lines lists the visible context lines in the fixed order sharedBy, lastUpdatedBy,
    // workspaceVisibility; button is the toggle's expected text, or empty when it should be
    // hidden.
    QTest::addColumn<QStringList>("lines");
    QTest::addColumn<QString>("button");

    const QString visible = QStringLiteral("Visible to other workspace members.");
    const QString hidden =
        QStringLiteral("Hidden from other workspace members until you re-enable discoverability.");
    const QStringList ownership{"skillOwnershipInsights"};
    const QStringList discovery{"workspaceDiscovery"};
    // With only the ownership flag the two ownership lines show but no visibility line or toggle.
    QTest::newRow("ownership only") << ownership << "m2" << true << "m1"
                                    << QStringList{"Shared by Lee", "Last updated by Dana"} << "";
    QTest::newRow("discovery, owned, visible")
        << discovery << "m1" << true << "m1" << QStringList{visible} << "Hide from Other Members";
    QTest::newRow("discovery, owned, hidden")
        << discovery << "m1" << false << "m1" << QStringList{hidden} << "Make Discoverable";
    // The local member is not the owner, so the visibility line shows without the toggle.
    QTest::newRow("owned by another member")
        << discovery << "m2" << true << "m1" << QStringList{visible} << "";
    // With no recorded owner, the local member is still offered the toggle.
    QTest::newRow("no recorded owner")
        << discovery << "" << true << "m1" << QStringList{visible} << "Hide from Other Members";
    // Without a local member the toggle stays hidden even though no owner is recorded.
    QTest::newRow("no local member") << discovery << "" << true << "" << QStringList{visible} << "";
    QTest::newRow("both flags") << (ownership + discovery) << "m1" << false << "m1"
                                << QStringList{"Shared by Lee", "Last updated by Dana", hidden}
                                << "Make Discoverable";
}

void TestDetailSections::workspaceContext() {
    QFETCH(QStringList, flags);
    QFETCH(QString, owner);
    QFETCH(bool, discoverable);
    QFETCH(QString, localMember);
    QFETCH(QStringList, lines);
    QFETCH(QString, button);
    WorkspaceSkillMetadata metadata;
    // An empty owner code leaves both owner fields unset; any owner given always gets the same
    // display name.
    if (!owner.isEmpty()) {
        metadata.ownerMemberID = owner;
        metadata.ownerDisplayName = QStringLiteral("Lee");
    }
    metadata.lastUpdatedByDisplayName = QStringLiteral("Dana");
    metadata.isDiscoverableToMembers = discoverable;
    // An empty member code becomes nullopt, the case of no local member.
    startWithSharedSkill(metadata, localMember.isEmpty() ? std::nullopt
                                                         : std::optional<QString>(localMember));
    for (const QString& flag : flags)
        model->setExperiment(*enumFromString<ExperimentFlag>(flag), true);
    auto view = shownView(*model);
    const QWidget& section = *find<QWidget>(*view, kContext);
    QVERIFY(section.isVisible());
    QStringList shownLines;
    // The names are read in a fixed order rather than by screen position, and hidden labels are
    // skipped.
    for (const char* name : {"sharedBy", "lastUpdatedBy", "workspaceVisibility"}) {
        if (find<DataLabel>(section, name)->isVisible())
            shownLines.append(text(section, name));
    }
    QCOMPARE(shownLines, lines);
    auto* toggle = find<QPushButton>(section, "discoverabilityButton");
    // The toggle's visibility and text are checked together; the text only when a button is
    // expected.
    QCOMPARE(toggle->isVisible(), !button.isEmpty());
    if (!button.isEmpty())
        QCOMPARE(toggle->text(), button);
}

void TestDetailSections::buttonFollowsTheLocalMember() {
    WorkspaceSkillMetadata metadata;
    metadata.ownerMemberID = QStringLiteral("m1");
    startWithSharedSkill(metadata, std::nullopt);
    model->setExperiment(ExperimentFlag::workspaceDiscovery, true);
    auto view = shownView(*model);
    auto* toggle = find<QPushButton>(*view, "discoverabilityButton");
    QVERIFY(!toggle->isVisible());
    // The local member changes after the view is shown; the toggle follows without the view being
    // rebuilt.
    ModelTestAccess::setWorkspaceLocalMemberID(*model->workspaceSession(), QStringLiteral("m1"));
    QVERIFY(toggle->isVisible());
    ModelTestAccess::setWorkspaceLocalMemberID(*model->workspaceSession(), QStringLiteral("m2"));
    QVERIFY(!toggle->isVisible());
}

void TestDetailSections::discoverabilityRewritesThePackageRecord() {
    WorkspaceSkillMetadata metadata;
    metadata.ownerMemberID = QStringLiteral("m1");
    startWithSharedSkill(metadata, QStringLiteral("m1"));
    model->setExperiment(ExperimentFlag::workspaceDiscovery, true);
    // The record on disk is built from the same metadata the session holds, with revision 3 and a
    // fixed update time.
    WorkspaceSkillMetadata recorded = sharedSkill(metadata).metadata;
    recorded.revision = 3;
    recorded.updatedAt = Fixtures::utc("2026-11-01T08:00:00Z");
    QJsonObject recordedJson = recorded.toJson();
    // An unknown key is added so the test can show that the rewrite drops it.
    recordedJson.insert("futureField", "dropped");
    const QString record = sharedSkill(metadata).packagePath + "/.vesk-skill.json";
    Fixtures::writeFile(record, encodeJsonDocument(recordedJson));
    WorkspaceMemberProfile dana;
    dana.memberID = QStringLiteral("m1");
    dana.displayName = QStringLiteral("Dana");
    dana.profileColor = QStringLiteral("teal");
    dana.joinedAt = dana.lastSeenAt = clock->now();
    // The local member's profile is written to its file; the rewritten record takes the updater's
    // id and display name that this profile holds.
    Fixtures::writeFile(localMemberProfileFile(*env), encodeJsonDocument(dana.toJson()));
    auto view = shownView(*model);
    // The clock moves so the new updatedAt differs from the stored one.
    clock->advance(30);

    find<QPushButton>(*view, "discoverabilityButton")->click();
    // The toggle's work is asynchronous, so the log line is polled for.
    QTRY_COMPARE_WITH_TIMEOUT(activityMessages(*model).value(0),
                              QStringLiteral("Hidden alpha pack from other workspace members"),
                              Fixtures::kWaitLimitMs);
    QVERIFY(!model->errorMessage());
    const QJsonObject stored = decodeJsonObject(Fixtures::readFile(record));
    // toBool(true) defaults a missing key to true, so a record without the key fails this
    // comparison.
    QCOMPARE(stored.value("isDiscoverableToMembers").toBool(true), false);
    QCOMPARE(stored.value("updatedAt").toString(), dateToJson(clock->now()));
    QCOMPARE(stored.value("lastUpdatedByMemberID").toString(), QStringLiteral("m1"));
    QCOMPARE(stored.value("lastUpdatedByDisplayName").toString(), QStringLiteral("Dana"));
    // The revision stays at 3: changing visibility does not bump it.
    QCOMPARE(stored.value("revision").toInt(), 3);
    // The record is rewritten from what this version knows of it.
    QVERIFY(!stored.contains("futureField"));
}

void TestDetailSections::discoverabilityFailures_data() {
    QTest::addColumn<QString>("owner");
    QTest::addColumn<QString>("error");
    QTest::newRow("another member's skill")
        << "m2"
        << "Only the member who shared this skill can change its workspace discoverability.";
    // The owner matches the local member, but no package record was ever written, so some error is
    // expected with no fixed text.
    QTest::newRow("no package record") << "m1"
                                       << "";
}

void TestDetailSections::discoverabilityFailures() {
    QFETCH(QString, owner);
    QFETCH(QString, error);
    WorkspaceSkillMetadata metadata;
    metadata.ownerMemberID = owner;
    startWithSharedSkill(metadata, QStringLiteral("m1"));
    const QStringList before = activityMessages(*model);

    // The session is called directly, without the view, and the task is awaited.
    Fixtures::awaitTask(model->workspaceSession()->setDiscoverableToMembers(
        *selected(*model).workspaceSkill, false));
    QVERIFY(model->errorMessage());
    if (!error.isEmpty())
        QCOMPARE(*model->errorMessage(), error);
    QCOMPARE(activityMessages(*model), before);
    // A failed change creates no record file.
    QVERIFY(!QFileInfo::exists(sharedSkill(metadata).packagePath + "/.vesk-skill.json"));
}

// --- Collections ---

void TestDetailSections::noCollectionsYet() {
    startModel();
    model->setExperiment(ExperimentFlag::skillCollections, true);
    auto view = shownView(*model);
    const QWidget& section = *find<QWidget>(*view, kCollections);
    // Both empty-state messages show while no collection exists at all.
    QCOMPARE(texts(section, "noAssignedCollections"),
             QStringList{"This skill is not assigned to any collections yet."});
    QCOMPARE(texts(section, "noCollections"),
             QStringList{"No collections exist yet. Create the first one below."});
    // The assigned-badge area and the assignment list stay hidden until there is something in
    // them.
    QVERIFY(!find<QWidget>(section, "assignedCollections")->isVisible());
    QVERIFY(!find<QWidget>(section, "collectionAssignments")->isVisible());
    QCOMPARE(find<QLineEdit>(section, "newCollectionName")->placeholderText(),
             QStringLiteral("New collection name"));
    // Create starts disabled because the name field is empty.
    QVERIFY(!find<QPushButton>(section, "createCollectionButton")->isEnabled());
    QVERIFY(!find<DataLabel>(section, "duplicateCollectionMessage")->isVisible());
}

void TestDetailSections::duplicateNames_data() {
    // typed is the text put into the name field; duplicate says whether it clashes with "Release
    // Tools" and creatable whether Create is enabled.
    QTest::addColumn<QString>("typed");
    QTest::addColumn<bool>("duplicate");
    QTest::addColumn<bool>("creatable");

    QTest::newRow("the same name") << "Release Tools" << true << false;
    // Case is ignored and surrounding whitespace, newline included, is trimmed before names are
    // compared.
    QTest::newRow("other case and surrounding spaces") << "  release TOOLS \n" << true << false;
    // Accents are ignored when names are compared.
    QTest::newRow("accents the stored name lacks") << "Rélèase Tööls" << true << false;
    QTest::newRow("a new name") << "Release" << false << true;
    // Whitespace alone is neither a duplicate nor creatable.
    QTest::newRow("only spaces") << "   " << false << false;
    QTest::newRow("empty") << "" << false << false;
}

void TestDetailSections::duplicateNames() {
    QFETCH(QString, typed);
    QFETCH(bool, duplicate);
    QFETCH(bool, creatable);
    startModel();
    model->setExperiment(ExperimentFlag::skillCollections, true);
    model->extras().createCollection(QStringLiteral("Release Tools"), std::nullopt);
    auto view = shownView(*model);
    auto* section = find<SkillCollectionsSection>(*view, kCollections);
    auto* field = find<QLineEdit>(*section, "newCollectionName");
    // Setting "x" first makes the next setText always change the text and emit textChanged, even
    // for the empty row, since the field starts empty.
    field->setText(QStringLiteral("x"));
    field->setText(typed);

    QCOMPARE(section->isDuplicateName(), duplicate);
    QCOMPARE(find<QPushButton>(*section, "createCollectionButton")->isEnabled(), creatable);
    auto* message = find<DataLabel>(*section, "duplicateCollectionMessage");
    QCOMPARE(message->isVisible(), duplicate);
    // The message text is set even while it is hidden.
    QCOMPARE(message->fullText(), QStringLiteral("A collection with that name already exists."));
    QCOMPARE(toString(textTone(message)), QStringLiteral("orange"));
    // Return creates nothing.
    QTest::keyClick(field, Qt::Key_Return);
    QCOMPARE(model->extras().skillFeatureState().collections.size(), 1);
}

void TestDetailSections::createAssignsTheSkill() {
    startModel();
    model->setExperiment(ExperimentFlag::skillCollections, true);
    auto view = shownView(*model);
    const QWidget& section = *find<QWidget>(*view, kCollections);
    auto* field = find<QLineEdit>(section, "newCollectionName");
    field->setFocus();
    // "  Docs " is trimmed to "Docs" when the collection is created.
    QTest::keyClicks(field, "  Docs ");
    find<QPushButton>(section, "createCollectionButton")->click();

    const QList<SkillCollection> collections = model->extras().skillFeatureState().collections;
    QCOMPARE(collections.size(), 1);
    QCOMPARE(collections.first().name, QStringLiteral("Docs"));
    // A collection created from the detail view is assigned at once to the selected skill.
    QCOMPARE(model->extras().entryCollectionIDs(selected(*model)),
             QSet<QUuid>{collections.first().id});
    QCOMPARE(activityMessages(*model).first(), QStringLiteral("Created collection Docs for alpha"));
    // After creating, the field is emptied and Create is disabled again.
    QCOMPARE(field->text(), QString());
    QVERIFY(!find<QPushButton>(section, "createCollectionButton")->isEnabled());

    const QList<PillLabel*> assigned = shown<PillLabel>(section, "assignedCollectionBadge");
    QCOMPARE(pillTexts(assigned), QStringList{"Docs"});
    // The first collection takes the "sand" colour: brown.
    QVERIFY(assigned.first()->tint() == Theme::Tint(Theme::NamedColor::brown));
    QVERIFY(!find<QWidget>(section, "noAssignedCollections")->isVisible());
    QVERIFY(!find<QWidget>(section, "noCollections")->isVisible());
    const QList<QCheckBox*> boxes = shown<QCheckBox>(section, "collectionMemberBox");
    QCOMPARE(boxes.size(), 1);
    QVERIFY(boxes.first()->isChecked());
    // A count of one uses the singular "skill".
    QCOMPARE(texts(section, "collectionCount"), QStringList{"1 skill"});
}

void TestDetailSections::togglingMembership() {
    startModel();
    model->setExperiment(ExperimentFlag::skillCollections, true);
    // Docs holds beta and Review holds alpha before the view opens.
    model->extras().createCollection(QStringLiteral("Docs"), localEntry(*model, beta));
    model->extras().createCollection(QStringLiteral("Review"), selected(*model));
    auto view = shownView(*model);
    const QWidget& section = *find<QWidget>(*view, kCollections);
    QCOMPARE(pillTexts(shown<PillLabel>(section, "assignedCollectionBadge")),
             QStringList{"Review"});
    // Both collections are listed with a count of one, Docs above Review in name order.
    QCOMPARE(texts(section, "collectionCount"), (QStringList{"1 skill", "1 skill"}));

    // Ticking Docs for alpha: both badges, Docs counts two.
    QList<QCheckBox*> boxes = shown<QCheckBox>(section, "collectionMemberBox");
    QCOMPARE(boxes.size(), 2);
    // The first box is Docs, unticked for alpha; the second is Review, ticked.
    QVERIFY(!boxes.at(0)->isChecked());
    QVERIFY(boxes.at(1)->isChecked());
    boxes.at(0)->click();
    QCOMPARE(activityMessages(*model).first(), QStringLiteral("Added alpha to Docs"));
    QCOMPARE(pillTexts(shown<PillLabel>(section, "assignedCollectionBadge")),
             (QStringList{"Docs", "Review"}));
    // Docs now counts two skills; the plural is used for two.
    QCOMPARE(texts(section, "collectionCount"), (QStringList{"2 skills", "1 skill"}));

    // Unticking Review: its badge goes and it holds no skill.
    boxes = shown<QCheckBox>(section, "collectionMemberBox");
    boxes.at(1)->click();
    QCOMPARE(activityMessages(*model).first(), QStringLiteral("Removed alpha from Review"));
    QCOMPARE(pillTexts(shown<PillLabel>(section, "assignedCollectionBadge")), QStringList{"Docs"});
    // A count of zero also takes the plural, "0 skills".
    QCOMPARE(texts(section, "collectionCount"), (QStringList{"2 skills", "0 skills"}));
    QVERIFY(!boxes.at(1)->isChecked());

    // A click on the row's badge flips its box too.
    auto* reviewRow = shown<CollectionAssignmentRow>(section, "collectionAssignment").at(1);
    QTest::mouseClick(find<PillLabel>(*reviewRow, "collectionBadge"), Qt::LeftButton);
    QCOMPARE(activityMessages(*model).first(), QStringLiteral("Added alpha to Review"));
    // Alpha is back in both collections after the badge click.
    QVERIFY(model->extras().entryCollectionIDs(selected(*model)).size() == 2);
}

void TestDetailSections::collectionsInNameOrderIgnoringCase() {
    startModel();
    model->setExperiment(ExperimentFlag::skillCollections, true);
    // "beta pack" is created first and "Alpha pack" second, both holding alpha.
    model->extras().createCollection(QStringLiteral("beta pack"), selected(*model));
    model->extras().createCollection(QStringLiteral("Alpha pack"), selected(*model));
    auto view = shownView(*model);
    const QWidget& section = *find<QWidget>(*view, kCollections);
    // Both lists sort by name ignoring case, so "Alpha pack" comes first although it was created
    // second.
    QCOMPARE(pillTexts(shown<PillLabel>(section, "assignedCollectionBadge")),
             (QStringList{"Alpha pack", "beta pack"}));
    QCOMPARE(pillTexts(shown<PillLabel>(section, "collectionBadge")),
             (QStringList{"Alpha pack", "beta pack"}));
    // The second collection made takes "teal".
    QVERIFY(shown<PillLabel>(section, "collectionBadge").first()->tint() ==
            Theme::Tint(Theme::NamedColor::teal));
}

// --- Pictures ---

void TestDetailSections::screenshots() {
    PersistedAppState state;
    // The first picture uses a workspace binding in conflict, so the sync and conflict sections
    // appear under the notes and collections.
    state.bindings = {workspaceBinding(true, false, QStringLiteral("Both copies changed."))};
    startModel(true, state);
    model->setExperiment(ExperimentFlag::skillNotes, true);
    model->setExperiment(ExperimentFlag::skillCollections, true);
    model->extras().createCollection(QStringLiteral("Release Tools"), selected(*model));
    model->extras().createCollection(QStringLiteral("Docs"), localEntry(*model, beta));
    model->extras().updatePrivateNote(
        QStringLiteral("Ask Dana before changing the changelog format.\n"
                       "The release script reads the headings."),
        selected(*model));
    // The view is made 2600 pixels tall so the whole column fits one picture.
    auto view = shownView(*model, 2600);
    // "docs" clashes with the existing "Docs" ignoring case, so the picture shows the duplicate
    // warning.
    find<QLineEdit>(*view, "newCollectionName")->setText(QStringLiteral("docs"));
    auto* scroll = find<QScrollArea>(*view, "detailScrollArea");
    // Settles pending layouts and scrolls the collections section to the top with no margin before
    // each picture.
    const auto shot = [&](const QString& name) {
        settleLayouts();
        // From the first section of this file down.
        scroll->ensureWidgetVisible(find<QWidget>(*view, kCollections), 0, 0);
        WidgetTest::saveShot(view.get(), name);
    };
    shot(QStringLiteral("detail-sections"));
    // unshownTexts returns whichever of these texts the view does not show, so an empty list means
    // all of them were on screen.
    QCOMPARE(WidgetTest::unshownTexts(view.get(), {"Release Tools", "docs",
                                                   "Ask Dana before changing the changelog "
                                                   "format.\nThe release script reads the "
                                                   "headings."}),
             QStringList());
    // The dark picture is taken and checked, then the light palette is restored so later pictures
    // start light.
    WidgetTest::usePalette(WidgetTest::darkPalette());
    shot(QStringLiteral("detail-sections-dark"));
    QVERIFY(WidgetTest::paintsOnPalette(view.get(), WidgetTest::darkPalette()));
    WidgetTest::usePalette(WidgetTest::lightPalette());

    // A shared copy with a pending update, and who shared it. Each picture's view goes before
    // the model it shows is replaced.
    view.reset();
    startWithPendingReview(reviewedBinding(), QStringLiteral("Shared.\n"));
    // The listed package is copied out of the selected entry, given an owner and updater, then set
    // back into the session.
    WorkspaceSkill package = *selected(*model).workspaceSkill;
    package.metadata.ownerMemberID = QStringLiteral("m1");
    package.metadata.ownerDisplayName = QStringLiteral("Dana");
    package.metadata.lastUpdatedByDisplayName = QStringLiteral("Lee");
    ModelTestAccess::setWorkspaceSkills(*model->workspaceSession(), {package});
    // The local member matches the owner, so the context section offers the discoverability
    // toggle.
    ModelTestAccess::setWorkspaceLocalMemberID(*model->workspaceSession(), QStringLiteral("m1"));
    model->setExperiment(ExperimentFlag::skillOwnershipInsights, true);
    model->setExperiment(ExperimentFlag::workspaceDiscovery, true);
    // The rebuild makes the new metadata and flags reach the entry; alpha is selected again
    // afterwards.
    model->catalog().rebuildCatalog();
    select(*model, alpha);
    auto sharedView = shownView(*model, 1300);
    // Both sections have to be visible before they are captured on their own.
    QVERIFY(find<QWidget>(*sharedView, kReview)->isVisible());
    QVERIFY(find<QWidget>(*sharedView, kContext)->isVisible());
    // The whole column, then each of the two sections on its own.
    const auto sharedShots = [&](const QString& suffix) {
        settleLayouts();
        WidgetTest::saveShot(sharedView.get(), QStringLiteral("detail-shared-review") + suffix);
        WidgetTest::saveShot(find<QWidget>(*sharedView, kReview),
                             QStringLiteral("detail-shared-update-review") + suffix);
        WidgetTest::saveShot(find<QWidget>(*sharedView, kContext),
                             QStringLiteral("detail-workspace-context") + suffix);
        QCOMPARE(WidgetTest::unshownTexts(
                     find<QWidget>(*sharedView, kReview),
                     {"Revision 7", "Mark Reviewed", "Review Later", "Approve Update"}),
                 QStringList());
        QCOMPARE(WidgetTest::unshownTexts(
                     find<QWidget>(*sharedView, kContext),
                     {"Shared by Dana", "Last updated by Lee", "Hide from Other Members"}),
                 QStringList());
    };
    sharedShots(QString());
    WidgetTest::usePalette(WidgetTest::darkPalette());
    sharedShots(QStringLiteral("-dark"));
    QVERIFY(WidgetTest::paintsOnPalette(sharedView.get(), WidgetTest::darkPalette()));
    WidgetTest::usePalette(WidgetTest::lightPalette());

    // A GitHub install with sync off.
    sharedView.reset();
    startModel();
    // Sync is stored off, so the picture shows the unchecked switch and the off explanation.
    installFromGitHub(*model, false);
    auto gitHubView = shownView(*model, 900);
    settleLayouts();
    WidgetTest::saveShot(gitHubView.get(), QStringLiteral("detail-sync-github"));
    QVERIFY(find<QWidget>(*gitHubView, kSync)->isVisible());
    QCOMPARE(
        WidgetTest::unshownTexts(gitHubView.get(), {"Keep this skill in sync with GitHub",
                                                    "GitHub updates will still appear in the app"}),
        QStringList());
    QVERIFY(!find<QCheckBox>(*gitHubView, "syncCheckBox")->isChecked());
}

// QTEST_MAIN builds the application's main around this class and runs its private slots in
// declaration order.
QTEST_MAIN(TestDetailSections)
#include "tst_detailsections.moc"
