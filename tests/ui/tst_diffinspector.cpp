/*
 * Qt Test suite for the diff inspector column of the detail view. It covers how a DiffPanel turns
 * two texts into signed rows, how the inspector section shows and hides under the
 * updateDiffInspector experiment, and how its draft, workspace and GitHub repository panels are
 * filled. The helpers in the anonymous namespace read what a panel draws as signed strings, build
 * numbered texts and flush layout events so geometry can be checked. init creates the alpha skill
 * before every test; model-backed tests then call startModel, which writes the state file, starts
 * a fresh model and selects alpha. GitHub tests build a remote, track and fetch it with
 * trackAndFetch, select the repository skill, and wait with QTRY macros because file previews
 * appear only after later events.
 */
#include "WidgetTestSupport.h"

#include "model/GitHubSources.h"
#include "model/SkillCatalog.h"
#include "model/SkillEditor.h"
#include "model/SkillExtras.h"
#include "support/CatalogFixtures.h"
#include "support/Fixtures.h"
#include "support/GitFixtures.h"
#include "support/ModelFixture.h"
#include "support/ModelTestAccess.h"
#include "support/TaskSupport.h"
#include "support/WaitLimit.h"
#include "ui/detail/DetailSlots.h"
#include "ui/detail/DetailView.h"
#include "ui/detail/DiffInspectorSection.h"
#include "ui/detail/DiffPanel.h"
#include "ui/detail/GitRepositoryDiffPanel.h"
#include "ui/detail/SelectedSkill.h"
#include "ui/kit/DataLabel.h"

#include <QPlainTextEdit>
#include <QPushButton>
#include <QScrollArea>
#include <QStackedWidget>
#include <QTest>
#include <QVBoxLayout>

using Fixtures::awaitTask;
using Fixtures::makeSkill;

namespace {

// A shown row as one string: its sign, then its text as drawn.
QStringList writtenRows(const DiffPanel& panel) {
    // Each row becomes its sign character followed by its drawn text, so a removed "b" reads "-b".
    // An empty line is drawn as a single space, so an unchanged blank line reads "  " and a
    // removed one reads "- ".
    QStringList rows;
    for (const DiffRowView* row : panel.rows()) {
        // isVisibleTo is used instead of isVisible so rows count even when the panel itself was
        // never shown, as in panelNamesBothSides. Rows the panel keeps but hides are left out.
        if (row->isVisibleTo(&panel))
            rows.append(row->sign() + row->shownText());
    }
    return rows;
}

// Yields a "<no name>" placeholder when the label is missing, so a QCOMPARE fails with a readable
// value instead of dereferencing null.
QString textOf(const QWidget& parent, const QString& name) {
    const auto* label = parent.findChild<DataLabel*>(name);
    return label ? label->fullText() : QStringLiteral("<no %1>").arg(name);
}

// "line 1" to "line <count>", each ending in a line feed; `changedLine` reads "changed".
QString numberedText(int count, int changedLine = 0) {
    QString text;
    for (int line = 1; line <= count; ++line)
        text += (line == changedLine ? QStringLiteral("changed %1\n") : QStringLiteral("line %1\n"))
                    .arg(line);
    return text;
}

QStringList signedLines(const QString& prefix, int from, int to) {
    QStringList rows;
    for (int line = from; line <= to; ++line)
        rows.append(prefix + QString::number(line));
    return rows;
}

// Delivers posted layout requests in repeated passes, because handling one request can post
// another for an enclosing layout, and a single pass could leave geometry stale when a test reads
// sizes or positions.
void settleLayouts() {
    for (int level = 0; level < 12; ++level)
        QCoreApplication::sendPostedEvents(nullptr, QEvent::LayoutRequest);
}

// The titles of the diff panels a user sees in the GitHub panel, top to bottom.
QStringList fileTitles(const GitRepositoryDiffPanel& panel) {
    // Only the file panels the GitHub panel currently shows are read, in their on-screen order,
    // using each panel's "diffTitle" label.
    QStringList titles;
    for (const DiffPanel* file : panel.shownFilePanels())
        titles.append(textOf(*file, QStringLiteral("diffTitle")));
    return titles;
}

} // namespace

// Test class combining QObject for the Qt Test slots with ModelFixture, which supplies the env and
// model used throughout.
class TestDiffInspector : public QObject, public ModelFixture {
    Q_OBJECT

private slots:
    // Runs once before any test function to prepare the widget application.
    void initTestCase() { WidgetTest::setUpApplication(); }
    void init();
    void cleanup();

    void panelRows_data();
    void panelRows();
    void panelNamesBothSides();
    void panelKeepsItsRowsForTheSameTexts();
    void longLinesWrapInsideTheRow();
    void shownOnlyWithTheFlag();
    void unsavedEditsAreComparedWithTheSavedFile();
    void workspaceComparison_data();
    void workspaceComparison();
    void draftComesBeforeTheGitHubUpdate();
    void gitHubUpdateFilesAreListedWithTheirDiffs();
    void gitHubUpdateWithoutLoadableFiles();
    void gitHubPanelFollowsTheSkillAndItsUpdate();
    void gitHubFilesStayWhileTheColumnIsAway();
    void screenshots();

private:
    // Starts the model under test with the experiments on and alpha selected.
    void startModel(const QStringList& experiments);
    // Builds a DetailView on the given model, 1000 pixels wide and 900 tall unless another height
    // is given, and returns it after it is on screen.
    std::unique_ptr<DetailView> shownView(AppModel& model, int height = 900);
    // Looks the inspector section up by the object name of the diffInspector detail slot. It
    // returns null if no such section exists.
    QWidget* inspector(const DetailView& view) const;
    // Tracks the remote's "skills" folder, then commits `change` upstream and fetches it.
    GitRepositorySource trackAndFetch(AppModel& model, const std::function<void()>& change);
    // Selects the catalog entry that repositoryEntry finds for the repository skill with this
    // name.
    void selectRepositorySkill(AppModel& model, const QString& name);

    // Upstream git repository. Only the GitHub tests create it, and cleanup releases it.
    std::unique_ptr<Fixtures::GitRemote> remote;
    // Path of the alpha skill folder that init creates and startModel selects.
    QString alpha;
};

void TestDiffInspector::init() {
    setUpFixture();
    // Recreated before every test under the fixture's home folder, so each test starts from the
    // same saved alpha skill.
    alpha = makeSkill(env->home() + "/.codex/skills/alpha", "alpha", "Formats changelogs");
}

void TestDiffInspector::cleanup() {
    // The remote was built from *env, so it is released before tearDownFixture takes the
    // environment down.
    remote.reset();
    tearDownFixture();
}

void TestDiffInspector::startModel(const QStringList& experiments) {
    PersistedAppState state;
    state.completedFirstLaunchOnboarding = true;
    for (const QString& experiment : experiments)
        state.experimentOverrides.insert(experiment, true);
    // The state file is written before startNewModel, so the new model starts with onboarding
    // marked done and only the listed experiment overrides on.
    writeStateFile(*env, state);
    startNewModel();
    // If alpha has no local entry, nothing is selected, and the test's later checks then fail on
    // their own.
    if (const std::optional<CatalogEntry> entry = localEntry(*model, alpha))
        model->catalog().selectEntry(entry);
}

std::unique_ptr<DetailView> TestDiffInspector::shownView(AppModel& model, int height) {
    auto view = std::make_unique<DetailView>(model);
    view->resize(1000, height);
    view->show();
    // A view that never appears would make every later visibility check meaningless, so the run
    // stops here.
    if (!QTest::qWaitForWindowExposed(view.get()))
        qFatal("the detail view was never shown");
    return view;
}

QWidget* TestDiffInspector::inspector(const DetailView& view) const {
    return view.findChild<DiffInspectorSection*>(slotObjectName(DetailSlot::diffInspector));
}

GitRepositorySource TestDiffInspector::trackAndFetch(AppModel& model,
                                                     const std::function<void()>& change) {
    // Drops the last four characters of the remote's GitHub URL and appends the tree path, so the
    // source tracks the "skills" folder on the main branch.
    const QString url = remote->githubURL().chopped(4) + "/tree/main/skills";
    // Manual approval keeps fetched changes pending until approveGitHubUpdate runs, which the
    // tests rely on to see hasPendingSourceUpdate set after a refresh.
    if (!awaitTask(model.gitHub().addGitHubSource({}, url, "main",
                                                  GitRepositorySyncPolicy::manualApproval)))
        qWarning() << "adding failed:" << model.errorMessage().value_or(QString());
    // The change is written only after tracking starts, so the tracked state is the earlier commit
    // and the refresh reports the change as a pending update.
    change();
    remote->commit("Upstream change");
    awaitTask(model.gitHub().refreshGitHubSource(model.gitHub().gitSources().constLast()));
    // The source just added is the last one. It is read again after the refresh so the returned
    // value reflects the fetch.
    return model.gitHub().gitSources().constLast();
}

void TestDiffInspector::selectRepositorySkill(AppModel& model, const QString& name) {
    model.catalog().selectEntry(repositoryEntry(model, name));
}

// Each row gives two texts and the exact signed rows expected, in writtenRows' format. An empty
// list means the panel shows no changed lines at all.
void TestDiffInspector::panelRows_data() {
    QTest::addColumn<QString>("left");
    QTest::addColumn<QString>("right");
    QTest::addColumn<QStringList>("rows");

    // Even two empty texts produce one unchanged blank row, drawn as "  ".
    QTest::newRow("two empty texts: one blank row") << ""
                                                    << "" << QStringList{"  "};
    QTest::newRow("a replaced line") << "a"
                                     << "b" << QStringList{"-a", "+b"};
    QTest::newRow("a removed line between kept ones") << "a\nb\nc"
                                                      << "a\nc" << QStringList{" a", "-b", " c"};
    // A trailing line break ends in an empty last line, so dropping it shows as a removed blank
    // row "- ".
    QTest::newRow("a dropped trailing line break") << "a\nb\n"
                                                   << "a\nb" << QStringList{" a", " b", "- "};
    // "a\r\nb" against "a\nb" shows the carriage return as a separate removed line between the two
    // kept ones.
    QTest::newRow("carriage returns are lines of their own")
        << "a\r\nb"
        << "a\nb" << QStringList{" a", "- ", " b"};
    // chopped(1) removes the final line break, so both sides hold exactly 30 lines and all 30 are
    // listed as unchanged.
    QTest::newRow("30 identical lines are listed")
        << numberedText(30).chopped(1) << numberedText(30).chopped(1)
        << signedLines(" line ", 1, 30);
    // numberedText(40) ends in a line break, giving 40 lines plus an empty 41st. Identical texts
    // of this length produce no rows, unlike the 30-line case above.
    QTest::newRow("41 identical lines: no changed lines")
        << numberedText(40) << numberedText(40) << QStringList();
    // Among 100 lines, only the changed pair is listed and no unchanged lines around it appear,
    // unlike the three-line case.
    QTest::newRow("100 lines, one changed")
        << numberedText(100) << numberedText(100, 50) << QStringList{"-line 50", "+changed 50"};
    QTest::newRow("a change of 200 lines shows its first 160 rows")
        << numberedText(200) << QString(numberedText(200)).replace("line", "text")
        << signedLines("-line ", 1, 160);
}

// Besides the rows, checks that the "No changed lines." label and the row list swap visibility on
// whether any rows are expected, and that each row's tone property follows its kind: green for
// added, red for removed, secondary otherwise.
void TestDiffInspector::panelRows() {
    QFETCH(QString, left);
    QFETCH(QString, right);
    QFETCH(QStringList, rows);
    DiffPanel panel;
    panel.setContent("Title", "Old", "New", left, right);
    panel.resize(700, 400);
    // The panel is shown so the isVisible checks on its children can be true at all.
    panel.show();
    QCOMPARE(writtenRows(panel), rows);
    const auto* none = panel.findChild<DataLabel*>("diffNoChanges");
    QCOMPARE(none->isVisible(), rows.isEmpty());
    QCOMPARE(none->fullText(), QStringLiteral("No changed lines."));
    QCOMPARE(panel.findChild<QWidget*>("diffList")->isVisible(), !rows.isEmpty());
    for (const DiffRowView* row : panel.rows()) {
        const char* expected = row->kind() == TextDiffLine::Kind::added     ? "green"
                               : row->kind() == TextDiffLine::Kind::removed ? "red"
                                                                            : "secondary";
        QCOMPARE(row->property("tone").toString(), QString::fromLatin1(expected));
    }
}

void TestDiffInspector::panelNamesBothSides() {
    DiffPanel panel;
    // The two side names are joined with " -> " in the "diffSides" label.
    panel.setContent("Unsaved Local Draft", "Saved", "Draft", "a", "b");
    QCOMPARE(textOf(panel, "diffTitle"), QStringLiteral("Unsaved Local Draft"));
    QCOMPARE(textOf(panel, "diffSides"), QStringLiteral("Saved -> Draft"));
    // Markup in a line is shown as its characters.
    panel.setContent("<b>x</b>", "L", "R", "<i>old</i>", "");
    QCOMPARE(textOf(panel, "diffTitle"), QStringLiteral("<b>x</b>"));
    // The title label uses plain text format, which is why the markup above is kept as literal
    // characters.
    QCOMPARE(panel.findChild<DataLabel*>("diffTitle")->textFormat(), Qt::PlainText);
    // An empty right text still has one empty line, so it shows as the added blank row "+ ".
    QCOMPARE(writtenRows(panel), (QStringList{"-<i>old</i>", "+ "}));
}

// Setting the same texts again keeps the very same row objects, compared by pointer. A longer diff
// reuses the earlier rows as its prefix.
void TestDiffInspector::panelKeepsItsRowsForTheSameTexts() {
    DiffPanel panel;
    panel.setContent("T", "L", "R", "a\nb", "a\nc");
    const QList<DiffRowView*> before = panel.rows();
    panel.setContent("T", "L", "R", "a\nb", "a\nc");
    QCOMPARE(panel.rows(), before);
    // A longer diff keeps the rows it had and adds the rest.
    panel.setContent("T", "L", "R", "a\nb", "a\nc\nd");
    QCOMPARE(panel.rows().mid(0, before.size()), before);
    QCOMPARE(writtenRows(panel), (QStringList{" a", "-b", "+c", "+d"}));
}

// The panel sits in a layout inside a 420-pixel-wide host with a 2000-character line on the right
// side. That line must wrap: the host's minimum width stays at or below 420, and the last row
// grows taller than four times the first row's height.
void TestDiffInspector::longLinesWrapInsideTheRow() {
    QWidget host;
    auto* layout = new QVBoxLayout(&host);
    auto* panel = new DiffPanel(&host);
    layout->addWidget(panel);
    panel->setContent("T", "L", "R", "short", QString(2000, u'x'));
    host.resize(420, 600);
    host.show();
    QVERIFY(QTest::qWaitForWindowExposed(&host));
    // Layouts are settled after the window appears so row widths and heights are final before they
    // are compared.
    settleLayouts();
    QVERIFY2(host.minimumSizeHint().width() <= 420, "a long line widens the panel");
    const DiffRowView* longRow = panel->rows().last();
    QVERIFY(longRow->width() <= 420);
    QVERIFY(longRow->height() > 4 * panel->rows().first()->height());
}

// No experiment is on at first, so the section exists but is hidden. Turning the flag on and off
// changes its visibility at once, with no waiting.
void TestDiffInspector::shownOnlyWithTheFlag() {
    startModel({});
    auto view = shownView(*model);
    QWidget* section = inspector(*view);
    QVERIFY(section);
    QVERIFY(!section->isVisible());

    model->setExperiment(ExperimentFlag::updateDiffInspector, true);
    QVERIFY(section->isVisible());
    // The first QLabel found in the section is taken as its heading.
    QCOMPARE(section->findChild<QLabel*>()->text(), QStringLiteral("Diff Inspector"));
    QCOMPARE(textOf(*section, "diffInspectorCaption"),
             QStringLiteral("Review changed lines before you save, approve, or publish. The "
                            "inspector is read-only in this build."));
    // A saved local skill with nothing shared: the title and the caption only.
    QVERIFY(!section->findChild<QWidget*>("draftDiffPanel")->isVisible());
    QVERIFY(!section->findChild<QWidget*>("workspaceDiffPanel")->isVisible());
    QVERIFY(!section->findChild<QWidget*>("gitRepositoryDiffPanel")->isVisible());

    model->setExperiment(ExperimentFlag::updateDiffInspector, false);
    QVERIFY(!section->isVisible());
}

void TestDiffInspector::unsavedEditsAreComparedWithTheSavedFile() {
    // The saved body is written before the model starts so the draft panel compares against these
    // two known lines.
    Fixtures::writeFile(alpha + "/SKILL.md",
                        Fixtures::skillDocument("alpha", "Formats changelogs",
                                                "Gather the changes.\nGroup them.\n"));
    startModel({"updateDiffInspector"});
    auto view = shownView(*model);
    // The window is made active so the focus check after typing is meaningful.
    view->activateWindow();
    QVERIFY(QTest::qWaitForWindowActive(view.get()));
    QWidget* section = inspector(*view);
    auto* draft = section->findChild<DiffPanel*>("draftDiffPanel");
    QVERIFY(!draft->isVisible());

    // The first changed keystroke shows the panel.
    auto* body = view->findChild<QPlainTextEdit*>("bodyEditor");
    body->setFocus();
    body->moveCursor(QTextCursor::End);
    // The saved body ends with a line break, so typing at the end fills the empty last line. The
    // result is the kept lines, a removed blank "- " and "+X".
    QTest::keyClicks(body, "X");
    QVERIFY(draft->isVisible());
    QCOMPARE(textOf(*draft, "diffTitle"), QStringLiteral("Unsaved Local Draft"));
    QCOMPARE(textOf(*draft, "diffSides"), QStringLiteral("Saved -> Draft"));
    QCOMPARE(writtenRows(*draft),
             (QStringList{" Gather the changes.", " Group them.", "- ", "+X"}));
    // Showing the panel must not take focus away from the body editor.
    QCOMPARE(QApplication::focusWidget(), body);

    // A name change alone still shows the panel, with the body unchanged.
    SkillEditorDraft renamed = model->editor().editorDraft();
    // The body is set back to the saved text and only the name changes. The panel stays visible
    // but lists only unchanged rows, including the final blank "  ".
    renamed.body = QStringLiteral("Gather the changes.\nGroup them.\n");
    renamed.name = QStringLiteral("alpha two");
    model->editor().setEditorDraft(renamed);
    QVERIFY(draft->isVisible());
    QCOMPARE(writtenRows(*draft), (QStringList{" Gather the changes.", " Group them.", "  "}));

    // Reverting hides it.
    view->findChild<QPushButton*>("revertButton")->click();
    QVERIFY(!model->editor().hasUnsavedChanges());
    QVERIFY(!draft->isVisible());

    // Saving compares the saved file from then on, and hides the panel too.
    SkillEditorDraft edited = model->editor().editorDraft();
    edited.body = QStringLiteral("Gather the changes.\nSort them.\n");
    model->editor().setEditorDraft(edited);
    QCOMPARE(writtenRows(*draft),
             (QStringList{" Gather the changes.", "-Group them.", "+Sort them.", "  "}));
    awaitTask(model->editor().saveEditorDraft());
    QVERIFY(!model->errorMessage());
    // Hiding follows the finished save, so the check waits instead of testing at once.
    QTRY_VERIFY_WITH_TIMEOUT(!draft->isVisible(), Fixtures::kWaitLimitMs);
    edited.body += QStringLiteral("Done.\n");
    model->editor().setEditorDraft(edited);
    QCOMPARE(writtenRows(*draft),
             (QStringList{" Gather the changes.", " Sort them.", "+Done.", "  "}));
}

// An empty rows list means the workspace panel must stay hidden.
void TestDiffInspector::workspaceComparison_data() {
    QTest::addColumn<bool>("hasLocal");
    QTest::addColumn<QString>("localBody");
    QTest::addColumn<QString>("workspaceBody");
    QTest::addColumn<QStringList>("rows"); // none: no panel

    QTest::newRow("different bodies") << true << "a\nb"
                                      << "a\nc" << QStringList{" a", "-b", "+c"};
    QTest::newRow("equal bodies") << true << "a\nb"
                                  << "a\nb" << QStringList();
    QTest::newRow("a trailing line break differs") << true << "a\n"
                                                   << "a" << QStringList{" a", "- "};
    // With no local copy there is nothing to compare, so no panel appears even though the
    // workspace has a body.
    QTest::newRow("not installed locally") << false << ""
                                           << "a\nb" << QStringList();
}

void TestDiffInspector::workspaceComparison() {
    QFETCH(bool, hasLocal);
    QFETCH(QString, localBody);
    QFETCH(QString, workspaceBody);
    QFETCH(QStringList, rows);
    startModel({});
    // Clearing the selection leaves the hand-built entry synced below as the only content of the
    // section.
    model->catalog().selectEntry(std::nullopt);
    // The section is built on its own with the GitHub model, outside any DetailView.
    DiffInspectorSection section(model->gitHub());
    CatalogEntry entry;
    entry.id = QStringLiteral("shared");
    if (hasLocal) {
        // The local and workspace skills carry different hashes, "h1" and "h2", so only the bodies
        // decide the rows.
        entry.localSkill = CatalogFixtures::local("/skills/shared", "shared", "h1");
        entry.localSkill->body = localBody;
    }
    entry.workspaceSkill = CatalogFixtures::workspace("w1", "shared", "h2");
    entry.workspaceSkill->body = workspaceBody;
    // A pending review plays no part.
    SkillBinding binding;
    binding.workspaceSkillID = QStringLiteral("w1");
    binding.pendingWorkspaceReview = WorkspacePendingReview{};
    entry.binding = binding;
    // The section is filled from a SelectedSkill built from the entry and the model's editor and
    // extras.
    section.sync(SelectedSkill::of(entry, model->editor(), model->extras()));
    section.show();

    auto* panel = section.findChild<DiffPanel*>("workspaceDiffPanel");
    QCOMPARE(panel->isVisible(), !rows.isEmpty());
    QVERIFY(!section.findChild<QWidget*>("draftDiffPanel")->isVisible());
    if (!rows.isEmpty()) {
        QCOMPARE(textOf(*panel, "diffTitle"), QStringLiteral("Workspace Update Review"));
        QCOMPARE(textOf(*panel, "diffSides"), QStringLiteral("Local -> Workspace"));
        QCOMPARE(writtenRows(*panel), rows);
    }
}

// An installed GitHub skill with unsaved edits: the draft's diff, then the update's.
void TestDiffInspector::draftComesBeforeTheGitHubUpdate() {
    startModel({});
    SkillEditorDraft draft = model->editor().editorDraft();
    // Editing alpha's draft gives the draft panel something to show.
    draft.body += QStringLiteral("More\n");
    model->editor().setEditorDraft(draft);
    // Starts from alpha's real catalog entry, selected by startModel, and attaches a repository
    // skill that reports a pending update.
    CatalogEntry entry = *model->catalog().catalogEntry(model->catalog().selectedEntryID());
    entry.repositorySkill = CatalogFixtures::repository("alpha", "alpha", "h");
    entry.repositorySkill->hasPendingSourceUpdate = true;
    entry.repositorySkill->pendingChangedFilePaths = {"skills/alpha/SKILL.md"};
    DiffInspectorSection section(model->gitHub());
    section.sync(SelectedSkill::of(entry, model->editor(), model->extras()));
    section.resize(800, 600);
    section.show();
    QVERIFY(QTest::qWaitForWindowExposed(&section));
    settleLayouts();

    auto* draftPanel = section.findChild<QWidget*>("draftDiffPanel");
    auto* gitHubPanel = section.findChild<QWidget*>("gitRepositoryDiffPanel");
    QVERIFY(draftPanel->isVisible());
    QVERIFY(gitHubPanel->isVisible());
    QVERIFY(!section.findChild<QWidget*>("workspaceDiffPanel")->isVisible());
    // Geometry is compared after settleLayouts so the draft panel sits fully above the GitHub
    // panel.
    QVERIFY(draftPanel->geometry().bottom() < gitHubPanel->geometry().top());
    // The fixture's source is not tracked, so no file of the update can be shown.
    QVERIFY(gitHubPanel->findChild<QWidget*>("gitDiffsNotLoaded")->isVisible());
}

void TestDiffInspector::gitHubUpdateFilesAreListedWithTheirDiffs() {
    remote = std::make_unique<Fixtures::GitRemote>(*env, "tools");
    remote->writeSkill("skills/review", "review");
    // Four extra files join SKILL.md, so the update below changes five paths in all.
    for (const char* file : {"a.md", "b.md", "c.md", "d.md"})
        remote->write(QStringLiteral("skills/review/") + file, "one\ntwo\n");
    remote->commit("First");
    startModel({"githubSources", "updateDiffInspector"});
    model->catalog().selectEntry(std::nullopt);
    auto view = shownView(*model);
    trackAndFetch(*model, [this] {
        remote->write("skills/review/SKILL.md",
                      Fixtures::skillDocument("review", "review skill", "Better body\n"));
        for (const char* file : {"a.md", "b.md", "c.md", "d.md"})
            remote->write(QStringLiteral("skills/review/") + file,
                          QByteArray("one\n2\n") + file + "\n");
    });
    selectRepositorySkill(*model, "review");
    const std::optional<CatalogEntry> entry =
        model->catalog().catalogEntry(model->catalog().selectedEntryID());
    QVERIFY(entry && entry->repositorySkill);
    QVERIFY(entry->repositorySkill->hasPendingSourceUpdate);
    QCOMPARE(entry->repositorySkill->pendingChangedFilePaths,
             (QStringList{"skills/review/SKILL.md", "skills/review/a.md", "skills/review/b.md",
                          "skills/review/c.md", "skills/review/d.md"}));

    auto* panel = view->findChild<GitRepositoryDiffPanel*>();
    // Five paths change, but only three previews load here: SKILL.md, a.md and b.md, in the order
    // of the pending paths.
    QTRY_COMPARE_WITH_TIMEOUT(panel->filePreviews().size(), 3, Fixtures::kWaitLimitMs);
    QCOMPARE(fileTitles(*panel), (QStringList{"GitHub Update Review: skills/review/SKILL.md",
                                              "GitHub Update Review: skills/review/a.md",
                                              "GitHub Update Review: skills/review/b.md"}));
    QVERIFY(!panel->findChild<QWidget*>("gitDiffsNotLoaded")->isVisible());
    const QList<DiffPanel*> files = panel->shownFilePanels();
    QCOMPARE(textOf(*files.at(1), "diffSides"), QStringLiteral("Applied -> Incoming"));
    QCOMPARE(writtenRows(*files.at(1)), (QStringList{" one", "-two", "+2", "+a.md", "  "}));
    // Only changed rows are compared. "Body" is the original body text, as expected by this test,
    // and it is replaced by the fetched one.
    QCOMPARE(writtenRows(*files.at(0)).filter(QRegularExpression("^[-+]")),
             (QStringList{"-Body", "+Better body"}));
}

// With the only changed file new upstream, no preview can be built. The notice appears and no file
// panel is shown.
void TestDiffInspector::gitHubUpdateWithoutLoadableFiles() {
    remote = std::make_unique<Fixtures::GitRemote>(*env, "tools");
    remote->writeSkill("skills/review", "review");
    remote->commit("First");
    startModel({"githubSources", "updateDiffInspector"});
    auto view = shownView(*model);
    // The only changed file is new: the checkout has no text of it yet.
    trackAndFetch(*model, [this] { remote->write("skills/review/notes.md", "New notes\n"); });
    selectRepositorySkill(*model, "review");
    auto* panel = view->findChild<GitRepositoryDiffPanel*>();
    QVERIFY(panel->isVisible());
    auto* notLoaded = panel->findChild<DataLabel*>("gitDiffsNotLoaded");
    // The notice appears only after the load attempt ends, so the check waits for it.
    QTRY_VERIFY_WITH_TIMEOUT(notLoaded->isVisible(), Fixtures::kWaitLimitMs);
    QCOMPARE(notLoaded->fullText(),
             QStringLiteral("Vesk could not load inline text diffs for this repo update. The "
                            "changed file list is still available below."));
    QVERIFY(panel->shownFilePanels().isEmpty());
}

void TestDiffInspector::gitHubPanelFollowsTheSkillAndItsUpdate() {
    remote = std::make_unique<Fixtures::GitRemote>(*env, "tools");
    remote->writeSkill("skills/review", "review");
    remote->writeSkill("skills/writing", "writing");
    remote->commit("First");
    startModel({"githubSources", "updateDiffInspector"});
    auto view = shownView(*model);
    // A single fetch changes both skills, so each one has its own pending update.
    trackAndFetch(*model, [this] {
        remote->write("skills/review/SKILL.md",
                      Fixtures::skillDocument("review", "review skill", "Review v2\n"));
        remote->write("skills/writing/SKILL.md",
                      Fixtures::skillDocument("writing", "writing skill", "Writing v2\n"));
    });
    auto* panel = view->findChild<GitRepositoryDiffPanel*>();
    // Lists the signed changed rows of the first shown file, or an empty list while nothing is
    // shown.
    const auto changedLines = [panel] {
        const QList<DiffPanel*> files = panel->shownFilePanels();
        return files.isEmpty() ? QStringList()
                               : writtenRows(*files.first()).filter(QRegularExpression("^[-+]"));
    };

    selectRepositorySkill(*model, "review");
    QTRY_COMPARE_WITH_TIMEOUT(changedLines(), (QStringList{"-Body", "+Review v2"}),
                              Fixtures::kWaitLimitMs);
    // Leaving the column drops what was loaded; coming back loads again.
    model->setExperiment(ExperimentFlag::updateDiffInspector, false);
    QVERIFY(panel->filePreviews().isEmpty());
    model->setExperiment(ExperimentFlag::updateDiffInspector, true);
    QTRY_COMPARE_WITH_TIMEOUT(changedLines(), (QStringList{"-Body", "+Review v2"}),
                              Fixtures::kWaitLimitMs);
    // Another skill in the same place loads its own files.
    selectRepositorySkill(*model, "writing");
    QTRY_COMPARE_WITH_TIMEOUT(changedLines(), (QStringList{"-Body", "+Writing v2"}),
                              Fixtures::kWaitLimitMs);
    QCOMPARE(fileTitles(*panel), QStringList{"GitHub Update Review: skills/writing/SKILL.md"});

    // A newer fetch while the update still waits changes the same file again: the panel shows
    // the newer update, not the one it loaded first.
    remote->write("skills/writing/SKILL.md",
                  Fixtures::skillDocument("writing", "writing skill", "Writing v2.1\n"));
    remote->commit("Once more");
    awaitTask(model->gitHub().refreshGitHubSource(model->gitHub().gitSources().constLast()));
    QTRY_COMPARE_WITH_TIMEOUT(changedLines(), (QStringList{"-Body", "+Writing v2.1"}),
                              Fixtures::kWaitLimitMs);

    // Approved: no pending update, nothing shown, whatever was loaded.
    awaitTask(model->gitHub().approveGitHubUpdate(model->gitHub().gitSources().constLast()));
    QVERIFY2(!model->errorMessage(), qPrintable(model->errorMessage().value_or("")));
    QVERIFY(!repositoryEntry(*model, "writing")->repositorySkill->hasPendingSourceUpdate);
    QVERIFY(!panel->isVisible());
    QVERIFY(inspector(*view)->isVisible());

    // A fetch after the approval shows the update from the approved text on.
    remote->write("skills/writing/SKILL.md",
                  Fixtures::skillDocument("writing", "writing skill", "Writing v3\n"));
    remote->commit("Again");
    awaitTask(model->gitHub().refreshGitHubSource(model->gitHub().gitSources().constLast()));
    QVERIFY(repositoryEntry(*model, "writing")->repositorySkill->hasPendingSourceUpdate);
    QTRY_COMPARE_WITH_TIMEOUT(changedLines(), (QStringList{"-Writing v2.1", "+Writing v3"}),
                              Fixtures::kWaitLimitMs);

    // The source gone while the skill still reports its update: nothing can be loaded.
    GitRepositorySkill orphan = *repositoryEntry(*model, "writing")->repositorySkill;
    // A fresh source id that matches no tracked source, plus a changed id, gives a skill whose
    // update cannot be loaded.
    orphan.sourceID = QUuid::createUuid();
    orphan.id += QStringLiteral("-orphan");
    // Replacing the repository skill list and rebuilding the catalog makes the orphan selectable
    // by its id.
    ModelTestAccess::setGitRepositorySkills(model->gitHub(), {orphan});
    model->catalog().rebuildCatalog();
    model->catalog().selectEntry(model->catalog().catalogEntry(orphan.id));
    QVERIFY(panel->isVisible());
    QTRY_VERIFY_WITH_TIMEOUT(panel->findChild<QWidget*>("gitDiffsNotLoaded")->isVisible(),
                             Fixtures::kWaitLimitMs);
    QVERIFY(panel->filePreviews().isEmpty());
}

void TestDiffInspector::gitHubFilesStayWhileTheColumnIsAway() {
    remote = std::make_unique<Fixtures::GitRemote>(*env, "tools");
    remote->writeSkill("skills/review", "review");
    remote->commit("First");
    startModel({"githubSources", "updateDiffInspector"});
    // The column on one screen of the window, another screen beside it.
    QStackedWidget screens;
    // The stacked widget takes ownership of both pages once they are added.
    auto* view = new DetailView(*model);
    auto* otherScreen = new QWidget;
    screens.addWidget(view);
    screens.addWidget(otherScreen);
    screens.resize(1000, 900);
    screens.show();
    QVERIFY(QTest::qWaitForWindowExposed(&screens));
    trackAndFetch(*model, [this] {
        remote->write("skills/review/SKILL.md",
                      Fixtures::skillDocument("review", "review skill", "Review v2\n"));
    });
    selectRepositorySkill(*model, "review");
    auto* panel = view->findChild<GitRepositoryDiffPanel*>();
    const auto changedLines = [panel] {
        const QList<DiffPanel*> files = panel->shownFilePanels();
        return files.isEmpty() ? QStringList()
                               : writtenRows(*files.first()).filter(QRegularExpression("^[-+]"));
    };
    const QStringList expected{"-Body", "+Review v2"};
    QTRY_COMPARE_WITH_TIMEOUT(changedLines(), expected, Fixtures::kWaitLimitMs);

    // Nothing in the model changes while the column is away, so nothing would load again.
    screens.setCurrentWidget(otherScreen);
    screens.setCurrentWidget(view);
    QCOMPARE(changedLines(), expected);
    screens.hide();
    screens.show();
    QVERIFY(QTest::qWaitForWindowExposed(&screens));
    QCOMPARE(changedLines(), expected);
}

// Saves light and dark screenshots of the draft and GitHub panels and checks that their texts are
// actually visible on screen.
void TestDiffInspector::screenshots() {
    Fixtures::writeFile(alpha + "/SKILL.md",
                        Fixtures::skillDocument("alpha", "Formats changelogs",
                                                "# Changelog\n\nGather the merged changes.\nGroup "
                                                "them by area.\nWrite one line per change.\n"));
    remote = std::make_unique<Fixtures::GitRemote>(*env, "tools");
    remote->writeSkill("skills/review", "review");
    remote->commit("First");
    startModel({"githubSources", "updateDiffInspector"});
    // A taller view of 1400 pixels fits the whole section in the shots.
    auto view = shownView(*model, 1400);
    SkillEditorDraft draft = model->editor().editorDraft();
    // The draft rewrites two of the five saved lines, which yields the two removed and added pairs
    // checked after the first shot.
    draft.body = QStringLiteral("# Changelog\n\nGather the merged pull requests.\nGroup them by "
                                "area.\nWrite one line per change, newest first.\n");
    model->editor().setEditorDraft(draft);
    auto* section = inspector(*view);
    // Scrolls the section into view, takes a light shot and a dark shot, fails if the dark palette
    // was not used for painting, and then restores the light palette so the next shot starts from
    // light.
    const auto shoot = [&](const QString& name) {
        settleLayouts();
        auto* area = view->findChild<QScrollArea*>("detailScrollArea");
        area->ensureWidgetVisible(section, 0, 0);
        settleLayouts();
        WidgetTest::saveShot(view.get(), name);
        WidgetTest::usePalette(WidgetTest::darkPalette());
        settleLayouts();
        WidgetTest::saveShot(view.get(), name + "-dark");
        QVERIFY2(WidgetTest::paintsOnPalette(view.get(), WidgetTest::darkPalette()),
                 qPrintable(name));
        WidgetTest::usePalette(WidgetTest::lightPalette());
    };
    shoot("diffinspector-draft");
    // An empty result means every listed text is shown on screen.
    QCOMPARE(WidgetTest::unshownTexts(view.get(), {"Unsaved Local Draft", "Saved -> Draft"}),
             QStringList());
    QCOMPARE(
        writtenRows(*section->findChild<DiffPanel*>()).filter(QRegularExpression("^[-+]")),
        (QStringList{"-Gather the merged changes.", "+Gather the merged pull requests.",
                     "-Write one line per change.", "+Write one line per change, newest first."}));

    // The new body has a long second line, 30 x's, a space and then 160 y's, so the screenshot
    // includes a wrapped row.
    trackAndFetch(*model, [this] {
        remote->write("skills/review/SKILL.md",
                      Fixtures::skillDocument(
                          "review", "review skill",
                          "Read the diff first.\nThen run the tests: " + QString(30, u'x') + " " +
                              QString(160, u'y') + "\n"));
    });
    selectRepositorySkill(*model, "review");
    auto* panel = view->findChild<GitRepositoryDiffPanel*>();
    // Only SKILL.md changes, so exactly one preview is expected to load.
    QTRY_COMPARE_WITH_TIMEOUT(panel->filePreviews().size(), 1, Fixtures::kWaitLimitMs);
    shoot("diffinspector-github");
    QCOMPARE(fileTitles(*panel), QStringList({"GitHub Update Review: skills/review/SKILL.md"}));
    QCOMPARE(WidgetTest::unshownTexts(view.get(), {"GitHub Update Review: skills/review/SKILL.md"}),
             QStringList());
    QCOMPARE(writtenRows(*panel->shownFilePanels().at(0)).filter(QRegularExpression("^[-+]")),
             (QStringList{"-Body", "+Read the diff first.",
                          "+Then run the tests: " + QString(30, u'x') + " " + QString(160, u'y')}));
}

QTEST_MAIN(TestDiffInspector)
#include "tst_diffinspector.moc"
