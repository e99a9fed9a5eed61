/*
 * Qt Test suite for the detail column of the app. Each test builds a model through ModelFixture
 * and selects a local, repository-only or workspace-only skill. It then shows a DetailView and
 * drives it with clicks, keys, drops and direct model calls, finding widgets by object name. Other
 * tests call the view's free functions with no window at all: shownSlots, editorSaveState,
 * editorMessage and qualityColor. Qt Test calls init before, and cleanup after, every test
 * function and every data row, so each run gets a fresh fixture and a freshly made alpha skill.
 * Tests must start the model before they build a view, because the view reads the model.
 */
#include "WidgetTestSupport.h"

#include "installs/ManagedInstallDirectories.h"
#include "model/AppModelServices.h"
#include "model/SkillCatalog.h"
#include "model/SkillEditor.h"
#include "model/SkillExtras.h"
#include "model/SkillInstalls.h"
#include "model/WorkspaceSession.h"
#include "support/CatalogFixtures.h"
#include "support/Fixtures.h"
#include "support/ModelFixture.h"
#include "support/ModelTestAccess.h"
#include "support/TaskSupport.h"
#include "support/WaitLimit.h"
#include "ui/detail/DetailSection.h"
#include "ui/detail/DetailSlots.h"
#include "ui/detail/DetailView.h"
#include "ui/detail/InstallMenuButton.h"
#include "ui/detail/MaintenanceStatusSection.h"
#include "ui/detail/MissingDirectoryNotice.h"
#include "ui/detail/PublishGuardrailsCard.h"
#include "ui/detail/QualityScoreCard.h"
#include "ui/detail/SkillEditorCard.h"
#include "ui/detail/SnapshotCard.h"
#include "ui/detail/StatusRow.h"
#include "ui/kit/BorderedTextEditor.h"
#include "ui/kit/ButtonRole.h"
#include "ui/kit/CatalogBadges.h"
#include "ui/kit/DataLabel.h"
#include "ui/kit/DateText.h"
#include "ui/kit/EmptyStateWidget.h"
#include "ui/kit/FitRow.h"
#include "ui/kit/PillLabel.h"
#include "ui/kit/SymbolIcon.h"
#include "workspace/WorkspaceStore.h"

#include <QApplication>
#include <QClipboard>
#include <QDir>
#include <QFileInfo>
#include <QLayout>
#include <QLineEdit>
#include <QMap>
#include <QMenu>
#include <QMetaMethod>
#include <QMimeData>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QScopeGuard>
#include <QScrollArea>
#include <QScrollBar>
#include <QSignalSpy>
#include <QTest>
#include <QTextBlock>
#include <QTextDocument>
#include <QWheelEvent>

#include <algorithm>
#include <cmath>
#include <memory>
#include <utility>
#include <vector>

using Fixtures::makeSkill;
using WidgetTest::codePoints;
using WidgetTest::documentPosition;

namespace {

// The object names of the column's sections a user sees, top to bottom.
QStringList visibleSlots(const DetailView& view) {
    // Reads the names in layout index order from the layout of the "detailColumn" child, so the
    // view must have that child. Items without a widget, such as spacers or nested layouts, give
    // null and are skipped. isVisible is false while any ancestor is hidden, so the view must be
    // shown for any name to appear.
    QStringList names;
    const QLayout* column = view.findChild<QWidget*>(QStringLiteral("detailColumn"))->layout();
    for (int i = 0; i < column->count(); ++i) {
        const QWidget* widget = column->itemAt(i)->widget();
        if (widget && widget->isVisible())
            names.append(widget->objectName());
    }
    return names;
}

// A change deep in the column reaches the outer layouts one posted request per level; this
// lets every level take its turn, so a picture shows the layout a user sees a moment later.
void settleLayouts() {
    // A null receiver delivers posted layout requests to every object. Each round handles the
    // requests that the previous round posted one level further out, so up to twelve levels of
    // nesting settle in one call.
    for (int level = 0; level < 12; ++level)
        QCoreApplication::sendPostedEvents(nullptr, QEvent::LayoutRequest);
}

// qFatal ends the whole test run, not just the current test, so a wrong object name stops the run
// at once instead of failing later on a null pointer. findChild searches all descendants, and with
// duplicate names it returns just one of them.
template <typename T> T* find(const QWidget& parent, const char* name) {
    T* child = parent.findChild<T*>(QString::fromLatin1(name));
    if (!child)
        qFatal("no child named %s", name);
    return child;
}

// Uses fullText rather than QLabel::text because the shown text can be shortened. In
// longDescriptionKeepsToAFewLines, text() holds three lines ending in an ellipsis while fullText
// holds the whole description.
QString labelText(const QWidget& parent, const char* name) {
    return find<DataLabel>(parent, name)->fullText();
}

// Reads the dynamic "tone" property that the labels carry. If the property is unset, the invalid
// QVariant gives an empty string, so a comparison with any tone name fails.
QString tone(const QWidget& parent, const char* name) {
    return find<QWidget>(parent, name)->property("tone").toString();
}

// The visible children of one kind, in layout order (top to bottom).
template <typename T> QList<T*> shown(const QWidget& parent) {
    // Visibility counts hidden ancestors, so only children a user could see are kept. The sort
    // uses global y alone and std::sort is not stable, so widgets side by side on one row come out
    // in no fixed order; only the vertical order is meaningful.
    QList<T*> visible;
    for (T* child : parent.findChildren<T*>()) {
        if (child->isVisible())
            visible.append(child);
    }
    std::sort(visible.begin(), visible.end(), [](T* a, T* b) {
        return a->mapToGlobal(QPoint()).y() < b->mapToGlobal(QPoint()).y();
    });
    return visible;
}

// A body of numbered lines, far more than the editor shows.
QString longBody() {
    // Gives a heading, a blank line, 80 numbered lines and a closing line, each ended by LF. Both
    // %1 markers take the same number, as in "7. Read part 7 of the diff…".
    QStringList lines{QStringLiteral("# Review"), QString()};
    for (int i = 1; i <= 80; ++i)
        lines.append(
            QStringLiteral("%1. Read part %1 of the diff and note what it changes.").arg(i));
    lines.append(QStringLiteral("Last line of the review."));
    return lines.join(u'\n') + u'\n';
}

// What an editor field shows.
QString fieldText(const QWidget* field) {
    // Expects a QPlainTextEdit or a QLineEdit. Any other widget makes the second cast return null.
    if (const auto* body = qobject_cast<const QPlainTextEdit*>(field))
        return body->toPlainText();
    return qobject_cast<const QLineEdit*>(field)->text();
}

// The widget that takes the mouse and drops for an editor field.
QWidget* pointerTarget(QWidget* field) {
    // A plain text edit is a scroll area whose viewport receives mouse, drag and drop events.
    // Clicks or drops sent to the outer widget would neither move the caret nor insert text.
    if (auto* body = qobject_cast<QPlainTextEdit*>(field))
        return body->viewport();
    return field;
}

// The ways text reaches a field. These values serve as a data column, which the Q_DECLARE_METATYPE
// after the namespace makes possible.
enum class Input { typed, pasted, dropped };

// Gives the focused field the text as the user would: typed, pasted, or dropped onto it.
void give(QWidget* field, Input input, const QString& text) {
    // keyClicks sends one key press per character straight to the field. The pasted case
    // overwrites the system clipboard before Ctrl+V, so later clipboard checks see that text
    // unless something is copied in between. The dropped case sends enter, move and drop at the
    // target's centre, in the order a real drag delivers them, all sharing one QMimeData that
    // outlives the three events.
    switch (input) {
    case Input::typed:
        QTest::keyClicks(field, text);
        break;
    case Input::pasted:
        QApplication::clipboard()->setText(text);
        QTest::keyClick(field, Qt::Key_V, Qt::ControlModifier);
        break;
    case Input::dropped: {
        QWidget* target = pointerTarget(field);
        const QPoint at = target->rect().center();
        QMimeData data;
        data.setText(text);
        QDragEnterEvent enter(at, Qt::CopyAction, &data, Qt::LeftButton, Qt::NoModifier);
        QApplication::sendEvent(target, &enter);
        QDragMoveEvent move(at, Qt::CopyAction, &data, Qt::LeftButton, Qt::NoModifier);
        QApplication::sendEvent(target, &move);
        QDropEvent drop(at, Qt::CopyAction, &data, Qt::LeftButton, Qt::NoModifier);
        QApplication::sendEvent(target, &drop);
        break;
    }
    }
}

// Names must be spelled as toString gives them for ExperimentFlag, as the "every" list in
// slotConditions_data does, because the optional from enumFromString is dereferenced unchecked.
QList<ExperimentFlag> flagsNamed(const QStringList& names) {
    QList<ExperimentFlag> flags;
    for (const QString& name : names)
        flags.append(*enumFromString<ExperimentFlag>(name));
    return flags;
}

// Catalog entries of each kind for the section conditions.
CatalogEntry entryOfKind(const QString& kind) {
    using namespace CatalogFixtures;
    // The kind is split on '+' and each known part fills one field; unknown parts are ignored, and
    // the id is the whole kind string. "installed" and "conflict" both add a repository install
    // binding, and "conflict" also sets its conflict summary. "binding" and "review" both add a
    // SkillBinding, and "review" also gives it a pending workspace review. For example,
    // "local+repository+conflict" yields a local skill, a repository skill and a binding carrying
    // a conflict summary.
    CatalogEntry entry;
    entry.id = kind;
    const QStringList parts = kind.split(u'+');
    if (parts.contains(u"local"))
        entry.localSkill =
            local(QStringLiteral("/skills/alpha"), QStringLiteral("alpha"), QStringLiteral("h"));
    if (parts.contains(u"repository"))
        entry.repositorySkill =
            repository(QStringLiteral("alpha"), QStringLiteral("alpha"), QStringLiteral("h"));
    if (parts.contains(u"workspace"))
        entry.workspaceSkill =
            workspace(QStringLiteral("w1"), QStringLiteral("alpha"), QStringLiteral("h"));
    if (parts.contains(u"installed") || parts.contains(u"conflict")) {
        RepositoryInstallBinding install;
        install.repositorySkillID = QStringLiteral("r1");
        install.localPath = QStringLiteral("/skills/alpha");
        if (parts.contains(u"conflict"))
            install.conflictSummary = QStringLiteral("Local edits differ from the source.");
        entry.repositoryBinding = install;
    }
    if (parts.contains(u"binding") || parts.contains(u"review")) {
        SkillBinding binding;
        binding.workspaceSkillID = QStringLiteral("w1");
        if (parts.contains(u"review"))
            binding.pendingWorkspaceReview = WorkspacePendingReview{};
        entry.binding = binding;
    }
    return entry;
}

// Counts every signal of the objects' own classes (not QObject's), so a test can check that an
// action published exactly what it should and nothing more.
class SignalLog {
public:
    // methodOffset is the index of the first method declared by the object's own most derived
    // class. Signals from every base class are therefore skipped, not just QObject's. Spies exist
    // only from construction on, so a log made after a view is shown misses what the view's
    // construction emitted.
    explicit SignalLog(std::initializer_list<const QObject*> objects) {
        for (const QObject* object : objects) {
            const QMetaObject* meta = object->metaObject();
            for (int i = meta->methodOffset(); i < meta->methodCount(); ++i) {
                const QMetaMethod method = meta->method(i);
                if (method.methodType() == QMetaMethod::Signal)
                    m_spies.push_back({QString::fromLatin1(meta->className()) +
                                           QStringLiteral("::") +
                                           QString::fromLatin1(method.name()),
                                       std::make_unique<QSignalSpy>(object, method)});
            }
        }
    }

    // The signals emitted so far, each as often as it was emitted, as "Class::signal".
    QStringList emitted() const {
        // Names come out grouped by spy in registration order, not in emission order. Two
        // editorDraftChanged emissions give two adjacent entries no matter what fired between
        // them, so an exact comparison must list signals in the order of the constructor's
        // objects.
        QStringList names;
        for (const auto& [name, spy] : m_spies) {
            for (qsizetype i = 0; i < spy->size(); ++i)
                names.append(name);
        }
        return names;
    }

private:
    // A QSignalSpy is a QObject and cannot be copied or moved, so the vector owns each spy through
    // a unique_ptr and can still grow.
    std::vector<std::pair<QString, std::unique_ptr<QSignalSpy>>> m_spies;
};

} // namespace

// Declared at global scope so that QTest::addColumn<Input> and QFETCH(Input, …) can hold the enum
// in a data table.
Q_DECLARE_METATYPE(Input)

class TestDetailView : public QObject, public ModelFixture {
    Q_OBJECT

private slots:
    // Runs once, before the first init, to prepare the application for widget tests.
    void initTestCase() { WidgetTest::setUpApplication(); }
    void init();
    void cleanup();

    // Each *_data slot fills the table that its same-named test reads with QFETCH. Qt Test runs
    // the test once per row.
    void slotConditions_data();
    void slotConditions();
    void slotNames();
    void noSelectionShowsTheEmptyState();
    void visibleSlots_data();
    void visibleSlots();
    void experimentShowsItsSectionAtOnce();
    void repositoryOnlyEntryIsReadOnly();
    void readOnlyFieldsTakeNoInput_data();
    void readOnlyFieldsTakeNoInput();
    void readOnlyBodyScrolls_data();
    void readOnlyBodyScrolls();
    void readOnlyTextsRead_data();
    void readOnlyTextsRead();
    void actionsOfALocalSkill();
    void typingKeepsFocusAndFollowsTheDraft();
    void keystrokePublishesOnlyTheDraft_data();
    void keystrokePublishesOnlyTheDraft();
    void keystrokeResyncsOnlyTheSectionsOfTheDraft();
    void bodyKeepsCaretAndScrollWhileTheModelPublishes_data();
    void bodyKeepsCaretAndScrollWhileTheModelPublishes();
    void untouchedBodySurvivesAnEdit_data();
    void untouchedBodySurvivesAnEdit();
    void untouchedFieldsSurviveAnEdit_data();
    void untouchedFieldsSurviveAnEdit();
    void saveWritesTheDocument();
    void failedSaveKeepsTheDraft();
    void revertRestoresTheSavedText();
    void editorTexts_data();
    void editorTexts();
    void bodyEditorShowsTheGivenLines();
    void actionsStackInOneColumnWhenNarrow();
    void qualityScorePill();
    void qualityCardFollowsTheDraft();
    void guardrailsCard_data();
    void guardrailsCard();
    void guardrailsOfTheSelectedSkill();
    void markReviewedShowsTheDate();
    void headerBadgeFollowsStaleness();
    void snapshotsSavedTwiceWithoutEditsGiveOneCard();
    void snapshotsKeepTheNewestTwelve();
    void restoreKeepsTheDraftAsASnapshot();
    void installMenuListsTheTargets();
    void missingDirectoryNoticeOffersToAddOne();
    void installTargetAsksToInstallThere();
    void addManagedDirectoryAsksForAFolder_data();
    void addManagedDirectoryAsksForAFolder();
    void dataTextsArePlain();
    void headerWithoutSummary();
    void longDescriptionKeepsToAFewLines();
    void titleWrapsOnlyWithoutRoom();
    void wheelScrollsThePageUntilTheBodyHasFocus();
    void screenshots();

private:
    // Starts the model under test with alpha selected.
    void startModel();
    // Selects the catalog entry for the local skill in folder, failing the current test if the
    // catalog has none.
    void selectLocal(AppModel& model, const QString& folder);
    // Gives the selected skill these texts, as a reader that keeps every character would load
    // them (the file reader turns CR LF into LF), and selects it again, so the editor loads them.
    void loadTexts(AppModel& model, const QString& description, const QString& body);
    // A repository-only entry with its own name, description and body, selected.
    GitRepositorySkill selectRepositorySkill(
        AppModel& model,
        const QString& body = QStringLiteral("# Review\n\nRead the diff first.\n"));
    // Only switches flags on. Tests that need a flag off call setExperiment with false themselves.
    void enable(AppModel& model, const QList<ExperimentFlag>& flags);
    // Fatal if the window is never exposed. Height is fixed at 900, and width defaults to 1200.
    std::unique_ptr<DetailView> shownView(AppModel& model, int width = 1200);
    // Starts a model with the collaboration surface on over `roots` and a shared folder as its
    // workspace, and selects the Cursor skill "alpha pack" that only the workspace holds.
    void startWithSharedOnlySkill(const QList<SkillRoot>& roots);

    // Folder of the skill made in init, recreated for every test and data row.
    QString alpha;
};

void TestDetailView::init() {
    // setUpFixture supplies env, model, desktop and clock. Pinning the SKILL.md modification date
    // makes the staleness texts in markReviewedShowsTheDate and headerBadgeFollowsStaleness
    // predictable; headerBadgeFollowsStaleness pins an earlier date itself.
    setUpFixture();
    alpha = makeSkill(env->home() + "/.codex/skills/alpha", "alpha", "Formats changelogs");
    QVERIFY(
        Fixtures::setModificationDate(alpha + "/SKILL.md", Fixtures::utc("2026-11-30T09:00:00Z")));
}

void TestDetailView::cleanup() {
    tearDownFixture();
}

void TestDetailView::startModel() {
    // The view reads the model when it is built and follows it afterwards, so the model and its
    // selection come first.
    startNewModel();
    selectLocal(*model, alpha);
}

void TestDetailView::selectLocal(AppModel& model, const QString& folder) {
    // A failing QVERIFY returns from this helper only, so the caller goes on running with the test
    // already marked failed.
    const std::optional<CatalogEntry> entry = localEntry(model, folder);
    QVERIFY(entry);
    model.catalog().selectEntry(entry);
}

void TestDetailView::loadTexts(AppModel& model, const QString& description, const QString& body) {
    // Changes only the model's copy of alpha, matched by containerPath; if nothing matches,
    // nothing changes. Tests that also need the file on disk to agree write it themselves, as
    // bodyKeepsCaretAndScrollWhileTheModelPublishes does. The rebuild must come before the new
    // selection so the entry being selected carries the new texts.
    QList<LocalSkill> skills = model.catalog().localSkills();
    for (LocalSkill& skill : skills) {
        if (skill.containerPath == alpha) {
            skill.summary = description;
            skill.body = body;
        }
    }
    model.catalog().setLocalSkills(skills);
    model.catalog().rebuildCatalog();
    selectLocal(model, alpha);
}

GitRepositorySkill TestDetailView::selectRepositorySkill(AppModel& model, const QString& body) {
    // Replaces the model's whole repository skill list with this one skill through test access. It
    // then rebuilds the catalog so an entry exists for its id, and selects that entry. The local
    // alpha stays in the catalog.
    GitRepositorySkill skill = CatalogFixtures::repository(
        QStringLiteral("review"), QStringLiteral("Review Helper"), QStringLiteral("hash-r"));
    skill.summary = QStringLiteral("Reviews pull requests");
    skill.body = body;
    ModelTestAccess::setGitRepositorySkills(model.gitHub(), {skill});
    model.catalog().rebuildCatalog();
    model.catalog().selectEntry(model.catalog().catalogEntry(skill.id));
    return skill;
}

void TestDetailView::enable(AppModel& model, const QList<ExperimentFlag>& flags) {
    for (ExperimentFlag flag : flags)
        model.setExperiment(flag, true);
}

std::unique_ptr<DetailView> TestDetailView::shownView(AppModel& model, int width) {
    // Sized before show so the first layout already uses the final size. A function returning a
    // value cannot use QVERIFY, which returns void, so a window that never appears stops the run
    // with qFatal.
    auto view = std::make_unique<DetailView>(model);
    view->resize(width, 900);
    view->show();
    if (!QTest::qWaitForWindowExposed(view.get(), Fixtures::kWaitLimitMs))
        qFatal("the detail view was never shown");
    return view;
}

void TestDetailView::startWithSharedOnlySkill(const QList<SkillRoot>& roots) {
    // Onboarding is marked done so the model starts without a first launch flow. The roots passed
    // in decide whether any install destination exists for the shared skill.
    PersistedAppState state;
    state.completedFirstLaunchOnboarding = true;
    state.roots = roots;
    writeStateFile(*env, state);
    startNewModel(std::chrono::seconds(300), true);
    // The fake desktop answers the folder chooser with "team", so chooseWorkspace completes
    // without a dialog. The answer and the recorded requests are cleared afterwards, so
    // addManagedDirectoryAsksForAFolder counts only its own chooser request.
    desktop->chosenDirectory = env->path(QStringLiteral("team"));
    QVERIFY(QDir().mkpath(*desktop->chosenDirectory));
    Fixtures::awaitTask(model->workspaceSession()->chooseWorkspace());
    desktop->chosenDirectory.reset();
    desktop->chooserRequests.clear();
    // A teammate's Cursor skill, published from a folder of theirs, so every refresh reads it.
    const QString folder = makeSkill(env->path(QStringLiteral("teammate/alpha-pack")), "alpha pack",
                                     "Packs changelogs");
    // The teammate's skill lives outside every root and is published into the workspace, so after
    // the refresh the catalog holds it as a workspace-only entry with no local copy.
    LocalSkill teammates =
        CatalogFixtures::local(folder, QStringLiteral("alpha pack"), QStringLiteral("h"),
                               QUuid::createUuid(), SkillRootKind::cursorSkills);
    teammates.tool = ToolKind::cursor;
    teammates.isDirectoryBased = true;
    model->services().workspaceStore->publishSkill(teammates, std::nullopt,
                                                   *model->workspaceSession()->workspace());
    Fixtures::awaitTask(model->refresh(std::nullopt, true, false));
    QVERIFY(!model->errorMessage());
    // Selects each workspace-only entry in turn, so with several of them the last one stays
    // selected. The check that follows fails the test if none was found.
    for (const CatalogEntry& entry : model->catalog().catalogEntries()) {
        if (entry.isWorkspaceOnly())
            model->catalog().selectEntry(entry);
    }
    QVERIFY(model->catalog().selectedEntryID());
}

void TestDetailView::slotConditions_data() {
    // expected lists the shown slots as one-based numbers, int(slot) + 1. These match the
    // two-digit numbers in object names such as "detail.slot.05.editor".
    QTest::addColumn<QString>("kind");
    QTest::addColumn<QStringList>("flags");
    QTest::addColumn<bool>("collaboration");
    QTest::addColumn<bool>("destinations");
    QTest::addColumn<QList<int>>("expected");

    // Every experiment flag by name, for the rows that switch all of them on.
    const QStringList every = [] {
        QStringList names;
        for (ExperimentFlag flag : enumValues<ExperimentFlag>())
            names.append(toString(flag));
        return names;
    }();
    // Header, actions and editor (slots 1, 2 and 5) show in every row; the other numbers come from
    // the entry kind, the flags and the two switches.
    QTest::newRow("local, no flags")
        << "local" << QStringList() << false << false << QList<int>{1, 2, 5};
    QTest::newRow("repository only")
        << "repository" << QStringList() << false << false << QList<int>{1, 2, 5, 16};
    QTest::newRow("installed GitHub skill") << "local+repository+installed" << QStringList()
                                            << false << false << QList<int>{1, 2, 5, 16, 19};
    QTest::newRow("installed GitHub skill in conflict")
        << "local+repository+conflict" << QStringList() << false << false
        << QList<int>{1, 2, 5, 16, 19, 20};
    // With every flag on, a local skill still lacks slot 13, which needs a pending workspace
    // review, and slot 16, which needs a repository skill.
    QTest::newRow("every flag, local") << "local" << every << false << false
                                       << QList<int>{1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 11, 12, 14, 15};
    // The same flags without a local skill drop slot 6, the snapshot history, and add slot 16 for
    // the repository source.
    QTest::newRow("every flag, repository only")
        << "repository" << every << false << false
        << QList<int>{1, 2, 3, 4, 5, 7, 8, 9, 10, 11, 12, 14, 15, 16};
    QTest::newRow("snapshots need a local skill")
        << "workspace" << QStringList{"skillSnapshotHistory"} << false << true
        << QList<int>{1, 2, 5};
    // A skill only the workspace holds, with no install destination, adds slot 18. The next row
    // shows that a local copy removes it again.
    QTest::newRow("workspace only, no destination")
        << "workspace" << QStringList() << false << false << QList<int>{1, 2, 5, 18};
    QTest::newRow("local and workspace, no destination")
        << "local+workspace" << QStringList() << false << false << QList<int>{1, 2, 5};
    QTest::newRow("discovery without the collaboration surface")
        << "workspace" << QStringList{"workspaceDiscovery"} << false << true << QList<int>{1, 2, 5};
    QTest::newRow("discovery with the collaboration surface")
        << "workspace" << QStringList{"workspaceDiscovery"} << true << true
        << QList<int>{1, 2, 5, 17};
    QTest::newRow("ownership insights, no destination")
        << "workspace" << QStringList{"skillOwnershipInsights"} << true << false
        << QList<int>{1, 2, 5, 17, 18};
    QTest::newRow("binding without a pending review")
        << "local+workspace+binding" << QStringList() << true << false << QList<int>{1, 2, 5, 19};
    QTest::newRow("pending review, collaboration surface off")
        << "local+workspace+review" << QStringList() << false << false << QList<int>{1, 2, 5, 19};
    // Slot 13 appears only with a pending review and the collaboration surface on, and sorts
    // between slots 12 and 14, which the two flags add.
    QTest::newRow("pending review between templates and the diff inspector")
        << "local+workspace+review" << QStringList{"skillTemplateVariables", "updateDiffInspector"}
        << true << false << QList<int>{1, 2, 5, 12, 13, 14, 19};
    QTest::newRow("everything") << "workspace+repository+review" << every << true << false
                                << QList<int>{1,  2,  3,  4,  5,  7,  8,  9,  10,
                                              11, 12, 13, 14, 15, 16, 17, 18, 19};
}

void TestDetailView::slotConditions() {
    // Checks the pure slot choice with no view, entry or model: the inputs are built by hand.
    QFETCH(QString, kind);
    QFETCH(QStringList, flags);
    QFETCH(bool, collaboration);
    QFETCH(bool, destinations);
    QFETCH(QList<int>, expected);
    DetailSlotInputs inputs;
    inputs.enabledFlags = flagsNamed(flags);
    inputs.showsCollaborationSurface = collaboration;
    inputs.hasInstallDestinations = destinations;
    QList<int> numbers;
    for (DetailSlot slot : shownSlots(entryOfKind(kind), inputs))
        numbers.append(int(slot) + 1);
    QCOMPARE(numbers, expected);
}

void TestDetailView::slotNames() {
    // Twenty slots in all, named "detail.slot." plus a zero-padded number and the slot's name.
    QCOMPARE(allDetailSlots().size(), 20);
    QCOMPARE(slotObjectName(DetailSlot::header), QStringLiteral("detail.slot.01.header"));
    QCOMPARE(slotObjectName(DetailSlot::editor), QStringLiteral("detail.slot.05.editor"));
    QCOMPARE(slotObjectName(DetailSlot::conflictNextSteps),
             QStringLiteral("detail.slot.20.conflictNextSteps"));
}

void TestDetailView::noSelectionShowsTheEmptyState() {
    // Two ways lead to the empty state: no selection at all, and a selected id that no catalog
    // entry has. The same widgets are reused, and only their visibility flips.
    startModel();
    auto view = shownView(*model);
    auto* empty = find<EmptyStateWidget>(*view, "detailEmptyState");
    auto* scrollArea = find<QScrollArea>(*view, "detailScrollArea");
    QVERIFY(scrollArea->isVisible());

    model->catalog().selectEntry(std::nullopt);
    QVERIFY(empty->isVisible());
    QVERIFY(!scrollArea->isVisible());
    QCOMPARE(empty->symbol(), QStringLiteral("sidebar.right"));
    QCOMPARE(empty->title(), QStringLiteral("Select a skill"));
    QCOMPARE(empty->description(),
             QStringLiteral("The detail column will show metadata and editing controls."));

    // An id the catalog no longer holds shows the same.
    selectLocal(*model, alpha);
    QVERIFY(scrollArea->isVisible());
    model->catalog().setSelectedEntryID(QStringLiteral("/gone/skill"));
    QVERIFY(empty->isVisible());
    QVERIFY(!scrollArea->isVisible());
}

void TestDetailView::visibleSlots_data() {
    // Repository-only drops slot 06 and adds slot 16 compared with the local row, as
    // slotConditions_data predicts.
    QTest::addColumn<bool>("repositoryOnly");
    QTest::addColumn<QStringList>("flags");
    QTest::addColumn<QStringList>("expected");
    const QStringList four{"skillQualityScore", "publishGuardrails", "skillStalenessAlerts",
                           "skillSnapshotHistory"};
    QTest::newRow("local skill, no flag")
        << false << QStringList()
        << QStringList{"detail.slot.01.header", "detail.slot.02.actions", "detail.slot.05.editor"};
    QTest::newRow("local skill, quality, guardrails, staleness, snapshots")
        << false << four
        << QStringList{"detail.slot.01.header",           "detail.slot.02.actions",
                       "detail.slot.03.qualityScore",     "detail.slot.04.publishGuardrails",
                       "detail.slot.05.editor",           "detail.slot.06.snapshotHistory",
                       "detail.slot.15.maintenanceStatus"};
    QTest::newRow("repository-only entry, the same flags")
        << true << four
        << QStringList{"detail.slot.01.header",       "detail.slot.02.actions",
                       "detail.slot.03.qualityScore", "detail.slot.04.publishGuardrails",
                       "detail.slot.05.editor",       "detail.slot.15.maintenanceStatus",
                       "detail.slot.16.gitHubSource"};
}

void TestDetailView::visibleSlots() {
    QFETCH(bool, repositoryOnly);
    QFETCH(QStringList, flags);
    QFETCH(QStringList, expected);
    // Flags and selection are set before the view exists, so this checks the column as built.
    // experimentShowsItsSectionAtOnce checks it while the flags change.
    startModel();
    enable(*model, flagsNamed(flags));
    if (repositoryOnly)
        selectRepositorySkill(*model);
    auto view = shownView(*model);
    QCOMPARE(::visibleSlots(*view), expected);
}

void TestDetailView::experimentShowsItsSectionAtOnce() {
    // After each flag the column must hold more than the three base sections; with all four on it
    // holds 3 + 4 = 7. The spy proves that switching an experiment starts no refresh.
    startModel();
    auto view = shownView(*model);
    QSignalSpy refreshes(model.get(), &AppModel::isRefreshingChanged);
    for (ExperimentFlag flag :
         {ExperimentFlag::skillQualityScore, ExperimentFlag::publishGuardrails,
          ExperimentFlag::skillSnapshotHistory, ExperimentFlag::skillStalenessAlerts}) {
        model->setExperiment(flag, true);
        QVERIFY2(::visibleSlots(*view).size() > 3, qPrintable(toString(flag)));
    }
    QCOMPARE(::visibleSlots(*view).size(), 7);
    model->setExperiment(ExperimentFlag::skillQualityScore, false);
    QVERIFY(!::visibleSlots(*view).contains(QStringLiteral("detail.slot.03.qualityScore")));
    QCOMPARE(refreshes.size(), 0);
}

void TestDetailView::repositoryOnlyEntryIsReadOnly() {
    // The entry's texts come from the repository skill, not from any draft.
    startModel();
    const GitRepositorySkill skill = selectRepositorySkill(*model);
    auto view = shownView(*model);

    // The entry's own texts, shown and not editable; the model's draft stays empty.
    auto* name = find<QLineEdit>(*view, "skillNameField");
    auto* description = find<QLineEdit>(*view, "descriptionField");
    auto* body = find<QPlainTextEdit>(*view, "bodyEditor");
    QCOMPARE(name->text(), QStringLiteral("Review Helper"));
    QCOMPARE(description->text(), QStringLiteral("Reviews pull requests"));
    QCOMPARE(body->toPlainText(), QStringLiteral("# Review\n\nRead the diff first.\n"));
    QVERIFY(name->isReadOnly());
    QVERIFY(description->isReadOnly());
    QVERIFY(body->isReadOnly());
    // The editor draft stays default-constructed, so nothing about this entry can count as
    // unsaved.
    QCOMPARE(model->editor().editorDraft(), SkillEditorDraft());
    QVERIFY(!model->editor().hasUnsavedChanges());
    QCOMPARE(labelText(*view, "editorSaveState"), QStringLiteral("Read-only"));
    QCOMPARE(labelText(*view, "editorMessage"),
             QStringLiteral("Install this GitHub skill into your local app directories before "
                            "editing it."));
    QVERIFY(!find<DataLabel>(*view, "renameTarget")->isVisible());

    QCOMPARE(labelText(*view, "skillName"), QStringLiteral("Review Helper"));
    QCOMPARE(labelText(*view, "skillSummary"), QStringLiteral("Reviews pull requests"));
    QCOMPARE(find<StatusPill>(*view, "statusPill")->text(), QStringLiteral("Remote Only"));
    QCOMPARE(find<SymbolView>(*view, "toolIcon")->symbol(), QStringLiteral("text.badge.star"));

    // Save, Revert and Rename Path stay visible but disabled. Delete and the install menu are
    // hidden, and only the local install button is offered.
    for (const char* disabled : {"saveButton", "revertButton", "renamePathButton"}) {
        QVERIFY2(find<QPushButton>(*view, disabled)->isVisible(), disabled);
        QVERIFY2(!find<QPushButton>(*view, disabled)->isEnabled(), disabled);
    }
    QVERIFY(!find<QPushButton>(*view, "deleteSkillButton")->isVisible());
    QVERIFY(!find<QPushButton>(*view, "installMenuButton")->isVisible());
    auto* install = find<QPushButton>(*view, "installLocallyButton");
    QVERIFY(install->isVisible());
    QVERIFY(install->isEnabled());
    QCOMPARE(install->text(), QStringLiteral("Install Skill Locally"));

    // While this skill installs the button says so and takes no click; another skill's install
    // leaves it alone.
    ModelTestAccess::setInstallingRepositorySkillID(model->installs(), skill.id);
    QCOMPARE(install->text(), QStringLiteral("Installing…"));
    QVERIFY(!install->isEnabled());
    ModelTestAccess::setInstallingRepositorySkillID(model->installs(),
                                                    QStringLiteral("github:another"));
    QCOMPARE(install->text(), QStringLiteral("Install Skill Locally"));
    QVERIFY(install->isEnabled());

    // A click asks first: the install confirmation waits for the user.
    QTest::mouseClick(install, Qt::LeftButton);
    QVERIFY(model->pendingConfirmation());
    QVERIFY(std::holds_alternative<PendingConfirmation::InstallSelectedRepositorySkill>(
        model->pendingConfirmation()->action));
    QCOMPARE(model->pendingConfirmation()->confirmTitle, QStringLiteral("Install"));
}

void TestDetailView::readOnlyFieldsTakeNoInput_data() {
    // Three fields times three inputs give nine rows, named like "bodyEditor, pasted".
    QTest::addColumn<QString>("field");
    QTest::addColumn<Input>("input");
    for (const char* field : {"skillNameField", "descriptionField", "bodyEditor"}) {
        const QString name = QString::fromLatin1(field);
        QTest::addRow("%s, typed", field) << name << Input::typed;
        QTest::addRow("%s, pasted", field) << name << Input::pasted;
        QTest::addRow("%s, dropped", field) << name << Input::dropped;
    }
}

// A field of a skill that cannot be edited takes the focus and gives its text to copy, but
// nothing typed, pasted or dropped; the same field of an editable skill after it takes all.
void TestDetailView::readOnlyFieldsTakeNoInput() {
    // The field's text before any input is the reference for the unchanged checks and for the copy
    // check below.
    QFETCH(QString, field);
    QFETCH(Input, input);
    startModel();
    selectRepositorySkill(*model);
    auto view = shownView(*model);
    view->activateWindow();
    QVERIFY(QTest::qWaitForWindowActive(view.get(), Fixtures::kWaitLimitMs));
    auto* edited = find<QWidget>(*view, field.toLatin1().constData());
    const QString shown = fieldText(edited);

    // The click goes to the viewport for the body, because that is where a plain text edit takes
    // mouse presses.
    QTest::mouseClick(pointerTarget(edited), Qt::LeftButton);
    QCOMPARE(QApplication::focusWidget(), edited);
    give(edited, input, QStringLiteral("Added"));
    QCOMPARE(fieldText(edited), shown);
    QCOMPARE(model->editor().editorDraft(), SkillEditorDraft());
    QVERIFY(!model->editor().hasUnsavedChanges());
    // Ctrl+A then Ctrl+C must put the whole text on the clipboard. In the pasted row the clipboard
    // held "Added" before, so an equal result proves that the copy replaced it.
    QTest::keyClick(edited, Qt::Key_A, Qt::ControlModifier);
    QTest::keyClick(edited, Qt::Key_C, Qt::ControlModifier);
    QCOMPARE(QApplication::clipboard()->text(), shown);
    QCOMPARE(labelText(*view, "editorSaveState"), QStringLiteral("Read-only"));

    // Selecting alpha reuses the same field widgets, so edited still points at the field now
    // showing alpha. The check is contains rather than equals because the insertion point depends
    // on where the click lands in the existing text.
    selectLocal(*model, alpha);
    QTest::mouseClick(pointerTarget(edited), Qt::LeftButton);
    QCOMPARE(QApplication::focusWidget(), edited);
    give(edited, input, QStringLiteral("Added"));
    QVERIFY2(fieldText(edited).contains(u"Added"), qPrintable(fieldText(edited)));
    QVERIFY(model->editor().hasUnsavedChanges());
    QCOMPARE(labelText(*view, "editorSaveState"), QStringLiteral("Unsaved changes"));
}

void TestDetailView::readOnlyBodyScrolls_data() {
    // One row per way of scrolling, used as the row name and compared by text below.
    QTest::addColumn<QString>("way");
    for (const char* way :
         {"wheel", "wheel with Ctrl", "Down", "Page Down", "Space", "End", "scroll bar"})
        QTest::newRow(way) << QString::fromLatin1(way);
}

// The body of a skill that cannot be edited scrolls as an editable one does: by wheel once the
// user works in it, by keys, and by its scroll bar; its font stays as it is.
void TestDetailView::readOnlyBodyScrolls() {
    // Layouts are settled before reading the scroll bar, because the editor's height comes from
    // its outer layouts. The click gives the body focus, since the wheel scrolls the body only
    // while it has focus.
    QFETCH(QString, way);
    startModel();
    selectRepositorySkill(*model, longBody());
    auto view = shownView(*model);
    view->activateWindow();
    QVERIFY(QTest::qWaitForWindowActive(view.get(), Fixtures::kWaitLimitMs));
    settleLayouts();
    auto* body = find<QPlainTextEdit>(*view, "bodyEditor");
    QScrollBar* bar = body->verticalScrollBar();
    QVERIFY(bar->maximum() > 0);
    // The font is kept so the Ctrl+wheel row can prove the wheel scrolled instead of changing the
    // text size.
    const QFont font = body->font();
    QTest::mouseClick(body->viewport(), Qt::LeftButton);
    QVERIFY(body->hasFocus());
    QCOMPARE(bar->value(), 0);

    // An angle delta of -120 is one standard wheel notch, scrolling down.
    const auto wheelDown = [body](Qt::KeyboardModifiers modifiers) {
        const QPoint inside = body->viewport()->rect().center();
        QWheelEvent wheel(inside, body->viewport()->mapToGlobal(inside), QPoint(), QPoint(0, -120),
                          Qt::NoButton, modifiers, Qt::NoScrollPhase, false);
        QApplication::sendEvent(body->viewport(), &wheel);
    };
    if (way == u"wheel")
        wheelDown(Qt::NoModifier);
    else if (way == u"wheel with Ctrl")
        wheelDown(Qt::ControlModifier);
    else if (way == u"Down")
        QTest::keyClick(body, Qt::Key_Down);
    else if (way == u"Page Down")
        QTest::keyClick(body, Qt::Key_PageDown);
    else if (way == u"Space")
        QTest::keyClick(body, Qt::Key_Space);
    else if (way == u"End")
        QTest::keyClick(body, Qt::Key_End);
    else
        QTest::mouseClick(bar, Qt::LeftButton, Qt::NoModifier,
                          QPoint(bar->width() / 2, bar->height() * 3 / 4));

    QVERIFY(bar->value() > 0);
    if (way == u"End")
        QCOMPARE(bar->value(), bar->maximum());
    // Keys such as Space must not insert anything into a read-only body, so the text must still
    // equal the loaded body.
    QCOMPARE(body->font(), font);
    QCOMPARE(body->toPlainText(), longBody());
}

void TestDetailView::readOnlyTextsRead_data() {
    QTest::addColumn<bool>("dark");
    QTest::newRow("light") << false;
    QTest::newRow("dark") << true;
}

// A skill that cannot be edited shows its texts in the text colour, which reads on the field;
// the dark palette leaves the placeholder role unset, as Qt's KDE theme does.
void TestDetailView::readOnlyTextsRead() {
    // The palette is set before the model and view exist so every widget starts with it. The scope
    // guard restores the light palette even when a QVERIFY returns early.
    QFETCH(bool, dark);
    WidgetTest::usePalette(dark ? WidgetTest::darkPalette() : WidgetTest::lightPalette());
    const auto restore = qScopeGuard([] { WidgetTest::usePalette(WidgetTest::lightPalette()); });
    startModel();
    selectRepositorySkill(*model, longBody());
    auto view = shownView(*model);
    settleLayouts();
    auto* body = find<QPlainTextEdit>(*view, "bodyEditor");
    // Scrolled to the end so the picture shows the body's last lines.
    body->verticalScrollBar()->setValue(body->verticalScrollBar()->maximum());
    WidgetTest::saveShot(view.get(), dark ? QStringLiteral("detail-readonly-github-dark")
                                          : QStringLiteral("detail-readonly-github-light"));

    // Inside a line field's frame; the body's box keeps its text off the body's edge.
    const QList<std::pair<const char*, int>> fields{
        {"skillNameField", 3}, {"descriptionField", 3}, {"bodyEditor", 0}};
    for (const auto& [name, inset] : fields) {
        // 4.5:1 is the usual minimum contrast for body text. The message names the field and the
        // measured ratio when it falls short.
        const double contrast =
            WidgetTest::textContrast(view.get(), find<QWidget>(*view, name), QPalette::Text, inset);
        QVERIFY2(contrast >= 4.5, qPrintable(QStringLiteral("%1: %2:1").arg(name).arg(contrast)));
    }
    QCOMPARE(labelText(*view, "editorSaveState"), QStringLiteral("Read-only"));
    QCOMPARE(labelText(*view, "editorMessage"),
             QStringLiteral("Install this GitHub skill into your local app directories before "
                            "editing it."));
}

// findChildren returns the buttons in creation order, which fixes the order of the expected list.
// Nothing is unsaved yet, so Save, Revert and Rename Path are disabled.
void TestDetailView::actionsOfALocalSkill() {
    startModel();
    auto view = shownView(*model);
    QStringList visible;
    for (QPushButton* button : find<FitRow>(*view, "actionButtons")->findChildren<QPushButton*>()) {
        if (button->isVisible())
            visible.append(button->text() + (button->isEnabled() ? "" : " (disabled)"));
    }
    QCOMPARE(visible, (QStringList{"Save (disabled)", "Revert (disabled)", "Rename Path (disabled)",
                                   "Delete Skill", "Show in Folder"}));
    auto* remove = find<QPushButton>(*view, "deleteSkillButton");
    QCOMPARE(toString(buttonRole(remove)), QStringLiteral("destructive"));

    // The fake desktop records revealed paths instead of opening a file manager.
    find<QPushButton>(*view, "revealButton")->click();
    QCOMPARE(desktop->revealedPaths, QStringList{alpha});
    // Delete asks first: the model holds the confirmation the window shows.
    remove->click();
    QVERIFY(model->pendingConfirmation());
    QVERIFY(model->pendingConfirmation()->isDestructive);
    // The folder still exists, which shows that Delete only asked for confirmation.
    QVERIFY(QFileInfo::exists(alpha));
}

void TestDetailView::typingKeepsFocusAndFollowsTheDraft() {
    startModel();
    auto view = shownView(*model);
    view->activateWindow();
    QVERIFY(QTest::qWaitForWindowActive(view.get(), Fixtures::kWaitLimitMs));
    auto* name = find<QLineEdit>(*view, "skillNameField");
    auto* save = find<QPushButton>(*view, "saveButton");
    auto* revert = find<QPushButton>(*view, "revertButton");
    QCOMPARE(name->text(), QStringLiteral("alpha"));
    QCOMPARE(labelText(*view, "editorSaveState"), QStringLiteral("Saved"));
    QCOMPARE(tone(*view, "editorSaveState"), QStringLiteral("secondary"));
    QCOMPARE(labelText(*view, "editorMessage"),
             QStringLiteral("Current on-disk content is loaded into the editor."));

    // The cursor goes to 5, the end of "alpha", and the six typed characters move it to 11.
    name->setFocus();
    name->setCursorPosition(5);
    QTest::keyClicks(name, "-notes");
    QCOMPARE(QApplication::focusWidget(), name);
    QCOMPARE(name->cursorPosition(), 11);
    QCOMPARE(model->editor().editorDraft().name, QStringLiteral("alpha-notes"));
    QCOMPARE(labelText(*view, "editorSaveState"), QStringLiteral("Unsaved changes"));
    QCOMPARE(tone(*view, "editorSaveState"), QStringLiteral("orange"));
    QCOMPARE(labelText(*view, "editorMessage"),
             QStringLiteral("Changes stay local until you save them."));
    QVERIFY(save->isEnabled());
    QVERIFY(revert->isEnabled());
    QVERIFY(find<DataLabel>(*view, "renameTarget")->isVisible());
    // The rename target line shows the model's target path, which follows the edited name.
    QCOMPARE(labelText(*view, "renameTarget"),
             QStringLiteral("Rename target: ") + *model->editor().renameTargetPath());
    QVERIFY(model->editor().renameTargetPath()->endsWith(QStringLiteral("/alpha-notes")));
    // Renaming asks first: the model holds the confirmation the window shows.
    auto* rename = find<QPushButton>(*view, "renamePathButton");
    QVERIFY(rename->isEnabled());
    rename->click();
    QVERIFY(model->pendingConfirmation());
    // The confirmation is cleared so the later checks start without one pending.
    model->setPendingConfirmation(std::nullopt);

    // What the model publishes meanwhile leaves the field as the user has it.
    name->setCursorPosition(3);
    // Three kinds of publishing follow: an experiment switch, a new collection holding the
    // selected entry, and a catalog rebuild. None of them may move the caret, take the focus or
    // change the field.
    model->setExperiment(ExperimentFlag::skillQualityScore, true);
    model->extras().createCollection(
        QStringLiteral("Drafts"),
        model->catalog().catalogEntry(model->catalog().selectedEntryID()));
    model->catalog().rebuildCatalog();
    QCOMPARE(QApplication::focusWidget(), name);
    QCOMPARE(name->cursorPosition(), 3);
    QCOMPARE(name->text(), QStringLiteral("alpha-notes"));

    // An empty name cannot be saved, and there is nothing to rename to.
    name->selectAll();
    // With the whole name selected, Backspace leaves it empty. Revert stays enabled because the
    // empty draft still differs from what was saved.
    QTest::keyClick(name, Qt::Key_Backspace);
    QCOMPARE(labelText(*view, "editorMessage"),
             QStringLiteral("A skill needs a name before it can be saved."));
    QCOMPARE(tone(*view, "editorMessage"), QStringLiteral("red"));
    QVERIFY(!save->isEnabled());
    QVERIFY(revert->isEnabled());
    QVERIFY(!find<DataLabel>(*view, "renameTarget")->isVisible());

    // Typed back to the saved text, the draft is saved again: the comparison is by content.
    QTest::keyClicks(name, "alpha");
    QCOMPARE(labelText(*view, "editorSaveState"), QStringLiteral("Saved"));
    QVERIFY(!save->isEnabled());
    QVERIFY(!revert->isEnabled());
    QVERIFY(!find<DataLabel>(*view, "renameTarget")->isVisible());
    QCOMPARE(QApplication::focusWidget(), name);
}

void TestDetailView::keystrokePublishesOnlyTheDraft_data() {
    QTest::addColumn<QString>("field");
    QTest::newRow("name") << "skillNameField";
    QTest::newRow("description") << "descriptionField";
    QTest::newRow("body") << "bodyEditor";
}

// A keystroke changes the draft and nothing else: the editor publishes its draft once per key
// and neither the model nor the catalog publishes anything, even with the sections that follow
// the draft shown.
void TestDetailView::keystrokePublishesOnlyTheDraft() {
    // The three flags show sections that follow the draft, so the test covers them too.
    QFETCH(QString, field);
    startModel();
    enable(*model, {ExperimentFlag::skillQualityScore, ExperimentFlag::publishGuardrails,
                    ExperimentFlag::updateDiffInspector});
    auto view = shownView(*model);
    auto* edited = find<QWidget>(*view, field.toLatin1().constData());
    edited->setFocus();
    // The log starts after the view is built, so only the keystrokes' signals are counted. It
    // counts just the signals declared by each object's own class.
    const SignalLog log{model.get(), &model->catalog(), &model->editor()};

    // Two keys give two editorDraftChanged emissions. Any signal from the model or the catalog
    // would appear in the list and fail the comparison.
    QTest::keyClicks(edited, "ab");

    QCOMPARE(log.emitted(),
             (QStringList{"SkillEditor::editorDraftChanged", "SkillEditor::editorDraftChanged"}));
    QVERIFY(model->editor().hasUnsavedChanges());
}

// Typing re-syncs the sections that show the draft and leaves the others alone; the actions
// still follow whether there is anything to save. Another selection re-syncs every shown one.
void TestDetailView::keystrokeResyncsOnlyTheSectionsOfTheDraft() {
    // beta is made before the model starts, so it is in the catalog for the later selection.
    const QString beta =
        makeSkill(env->home() + "/.codex/skills/beta", "beta", "Drafts release notes");
    startModel();
    enable(*model, {ExperimentFlag::skillQualityScore, ExperimentFlag::publishGuardrails,
                    ExperimentFlag::skillSnapshotHistory, ExperimentFlag::skillExamplePrompts,
                    ExperimentFlag::skillRunbookChecklists, ExperimentFlag::skillCollections,
                    ExperimentFlag::skillNotes, ExperimentFlag::skillDependencies,
                    ExperimentFlag::skillTemplateVariables, ExperimentFlag::updateDiffInspector,
                    ExperimentFlag::skillStalenessAlerts});
    auto view = shownView(*model);
    // Keys are the fourth dot-separated part of the object name: "detail.slot.03.qualityScore"
    // gives "qualityScore". Only visible sections are counted.
    const auto syncCounts = [&view] {
        QMap<QString, int> counts;
        for (const DetailSection* section : view->findChildren<DetailSection*>()) {
            if (section->isVisible() && section->objectName().startsWith(u"detail.slot."))
                counts.insert(section->objectName().section(u'.', 3), section->syncCount());
        }
        return counts;
    };
    const QMap<QString, int> before = syncCounts();
    // Eleven flags on a local skill show fourteen sections, as the "every flag, local" row of
    // slotConditions_data also gives.
    QCOMPARE(before.size(), 14);
    auto* save = find<QPushButton>(*view, "saveButton");
    auto* revert = find<QPushButton>(*view, "revertButton");
    QVERIFY(!save->isEnabled());

    auto* body = find<QPlainTextEdit>(*view, "bodyEditor");
    body->setFocus();
    QTest::keyClick(body, 'a');
    QVERIFY(save->isEnabled());
    QVERIFY(revert->isEnabled());
    QTest::keyClick(body, 'b');

    // Two keystrokes make each section that follows the draft sync exactly twice; every other
    // section must sync zero times.
    const QStringList followTheDraft{"qualityScore", "publishGuardrails", "editor", "diffInspector",
                                     "templateVariables"};
    const QMap<QString, int> after = syncCounts();
    QCOMPARE(after.keys(), before.keys());
    for (auto shown = after.cbegin(); shown != after.cend(); ++shown) {
        const int resyncs = shown.value() - before.value(shown.key());
        QVERIFY2(resyncs == (followTheDraft.contains(shown.key()) ? 2 : 0),
                 qPrintable(shown.key() + QStringLiteral(": ") + QString::number(resyncs)));
    }

    // After Revert nothing is unsaved, so both buttons are off again before the selection changes.
    revert->click();
    QVERIFY(!save->isEnabled());
    QVERIFY(!revert->isEnabled());

    const QMap<QString, int> beforeSelection = syncCounts();
    // A new selection must sync every shown section at least once more, and the set of shown
    // sections must stay the same.
    selectLocal(*model, beta);
    const QMap<QString, int> afterSelection = syncCounts();
    QCOMPARE(afterSelection.keys(), beforeSelection.keys());
    for (auto shown = afterSelection.cbegin(); shown != afterSelection.cend(); ++shown)
        QVERIFY2(shown.value() > beforeSelection.value(shown.key()), qPrintable(shown.key()));
}

void TestDetailView::bodyKeepsCaretAndScrollWhileTheModelPublishes_data() {
    QTest::addColumn<QString>("lineEnding");
    QTest::addColumn<QString>("space");
    // Each row pairs a line ending with a space character. QTextDocument::toPlainText turns
    // no-break spaces into spaces and paragraph separators into LF, so these bodies would change
    // if the draft were read back from the document.
    QTest::newRow("LF") << "\n"
                        << " ";
    QTest::newRow("CR LF and no-break spaces") << "\r\n" << QString(QChar(0x00A0));
    QTest::newRow("lone CR") << "\r"
                             << " ";
    QTest::newRow("line separators") << QString(QChar(0x2028)) << " ";
}

// Whatever the model publishes while the user types, the body editor keeps its caret, its
// selection, its scroll position and the focus, also for texts a text document cannot hold as
// they are.
void TestDetailView::bodyKeepsCaretAndScrollWhileTheModelPublishes() {
    // Sixty lines joined by the row's line ending, with the row's space in place of every space.
    QFETCH(QString, lineEnding);
    QFETCH(QString, space);
    QStringList lines;
    for (int i = 1; i <= 60; ++i)
        lines.append(QStringLiteral("Step %1 of the release checklist.").arg(i));
    const QString text = lines.join(lineEnding).replace(u' ', space) + lineEnding;
    Fixtures::writeFile(alpha + "/SKILL.md",
                        Fixtures::skillDocument("alpha", "Formats changelogs", text));
    startModel();
    loadTexts(*model, QStringLiteral("Formats changelogs"), text);
    QCOMPARE(codePoints(model->editor().editorDraft().body), codePoints(text));
    enable(*model, {ExperimentFlag::skillQualityScore, ExperimentFlag::skillSnapshotHistory});
    auto view = shownView(*model);
    view->activateWindow();
    QVERIFY(QTest::qWaitForWindowActive(view.get(), Fixtures::kWaitLimitMs));
    auto* body = find<QPlainTextEdit>(*view, "bodyEditor");
    body->setFocus();
    // The index is taken in the body string. documentPosition maps it to a document position,
    // because the document's positions need not equal string indices; a CR LF, for one, is two
    // characters of the string.
    const qsizetype line41 = text.indexOf(QStringLiteral("Step") + space + QStringLiteral("41"));
    QTextCursor cursor = body->textCursor();
    cursor.setPosition(documentPosition(text, line41));
    body->setTextCursor(cursor);
    body->ensureCursorVisible();
    // Each keystroke goes through the model and back.
    QTest::keyClicks(body, "Now ");
    QCOMPARE(codePoints(model->editor().editorDraft().body),
             codePoints(text.left(line41) + QStringLiteral("Now ") + text.mid(line41)));
    // Four Shift+Right presses select four characters, so position ends four past the anchor.
    for (int i = 0; i < 4; ++i)
        QTest::keyClick(body, Qt::Key_Right, Qt::ShiftModifier);
    const int anchor = body->textCursor().anchor();
    const int position = body->textCursor().position();
    QCOMPARE(position, anchor + 4);
    const int scrolled = body->verticalScrollBar()->value();
    QVERIFY(scrolled > 0);

    // A snapshot, a reviewed mark, a rebuild and a full refresh all publish while the body has
    // focus. The caret, the selection, the scroll value, the focus and the draft must all come
    // through unchanged.
    model->extras().saveSnapshot(model->catalog().catalogEntry(model->catalog().selectedEntryID()));
    model->extras().markReviewed(
        *model->catalog().catalogEntry(model->catalog().selectedEntryID()));
    model->catalog().rebuildCatalog();
    Fixtures::awaitTask(model->refreshAll());
    QCOMPARE(QApplication::focusWidget(), body);
    QCOMPARE(body->textCursor().anchor(), anchor);
    QCOMPARE(body->textCursor().position(), position);
    QCOMPARE(body->verticalScrollBar()->value(), scrolled);
    QCOMPARE(codePoints(model->editor().editorDraft().body),
             codePoints(text.left(line41) + QStringLiteral("Now ") + text.mid(line41)));
}

void TestDetailView::untouchedBodySurvivesAnEdit_data() {
    QTest::addColumn<QString>("body");
    // Worked indices: "CR LF" at 9 is just past "# Title\r\n" (7 + 2 characters); "outside the
    // BMP" at 10 is past "Ship it " (8) plus the rocket's two UTF-16 units; "mixed line breaks" at
    // 5 falls just before "c".
    QTest::addColumn<int>("index"); // where the user types, an index of the body
    const auto text = [](const char16_t* units) { return QString::fromUtf16(units); };
    QTest::newRow("no-break spaces") << text(u"Keep\u00a0this\u00a0spacing.\n") << 4;
    QTest::newRow("line separators") << text(u"First\u2028second\u2028third\n") << 6;
    QTest::newRow("paragraph separators") << text(u"One\u2029Two\u2029") << 4;
    QTest::newRow("CR LF") << text(u"# Title\r\n\r\nStep one.\r\nStep two.\r\n") << 9;
    QTest::newRow("lone CR") << text(u"Old\rMac\rlines\r") << 4;
    QTest::newRow("mixed line breaks") << text(u"a\r\nb\nc\rd\u2029e\u2028f\u00a0g") << 5;
    QTest::newRow("tabs and trailing spaces") << text(u"\tIndented  \n\t\tDeeper\t \n   ") << 12;
    QTest::newRow("no final newline") << text(u"Ends here") << 9;
    QTest::newRow("empty") << QString() << 0;
    QTest::newRow("only line breaks") << text(u"\r\n\r\n\n\r\u2029") << 4;
    QTest::newRow("outside the BMP") << QStringLiteral("Ship it \U0001F680\u00a0now\r\n") << 10;
}

// Loading a body and typing a character and deleting it again leaves the draft as loaded, code
// point for code point, and "Unsaved changes" goes away; the typed character alone changes
// the draft. An edit of another field leaves the body alone too.
void TestDetailView::untouchedBodySurvivesAnEdit() {
    // Every row is loaded and then edited at its index. Only the typed character may change the
    // draft, and deleting it must restore the draft exactly.
    QFETCH(QString, body);
    QFETCH(int, index);
    startModel();
    loadTexts(*model, QStringLiteral("Formats changelogs"), body);
    const SkillEditorDraft loaded = model->editor().editorDraft();
    QCOMPARE(codePoints(loaded.body), codePoints(body));
    auto view = shownView(*model);
    auto* editor = find<QPlainTextEdit>(*view, "bodyEditor");
    auto* name = find<QLineEdit>(*view, "skillNameField");
    QCOMPARE(labelText(*view, "editorSaveState"), QStringLiteral("Saved"));

    editor->setFocus();
    QTextCursor cursor = editor->textCursor();
    cursor.setPosition(documentPosition(body, index));
    editor->setTextCursor(cursor);
    // The draft must be the loaded body with one 'x' at the index, while name and description stay
    // as loaded.
    QTest::keyClick(editor, Qt::Key_X);
    QCOMPARE(codePoints(model->editor().editorDraft().body),
             codePoints(body.left(index) + u'x' + body.mid(index)));
    QCOMPARE(model->editor().editorDraft().name, loaded.name);
    QCOMPARE(model->editor().editorDraft().description, loaded.description);
    QCOMPARE(labelText(*view, "editorSaveState"), QStringLiteral("Unsaved changes"));
    QTest::keyClick(editor, Qt::Key_Backspace);
    QCOMPARE(codePoints(model->editor().editorDraft().body), codePoints(body));
    QVERIFY(model->editor().editorDraft() == loaded);
    QVERIFY(!model->editor().hasUnsavedChanges());
    QCOMPARE(labelText(*view, "editorSaveState"), QStringLiteral("Saved"));

    // A line break typed and deleted, and a typed word undone, leave it as loaded too.
    QTest::keyClick(editor, Qt::Key_Return);
    QTest::keyClick(editor, Qt::Key_Backspace);
    QTest::keyClicks(editor, "word");
    QTest::keyClick(editor, Qt::Key_Z, Qt::ControlModifier);
    QCOMPARE(codePoints(model->editor().editorDraft().body), codePoints(body));
    QCOMPARE(labelText(*view, "editorSaveState"), QStringLiteral("Saved"));

    // The name edited keeps the body as loaded.
    QTest::keyClicks(name, "-notes");
    QCOMPARE(model->editor().editorDraft().name, loaded.name + QStringLiteral("-notes"));
    QCOMPARE(codePoints(model->editor().editorDraft().body), codePoints(body));
}

void TestDetailView::untouchedFieldsSurviveAnEdit_data() {
    QTest::addColumn<QString>("description");
    QTest::addColumn<QString>("field"); // the field the user types in
    // Mixes a no-break space, a tab and a double space, any of which a field could normalise.
    const QString awkward = QString::fromUtf16(u"Formats\u00a0change\tlogs  twice");
    // " Formats changelogs." is 20 characters, so 2000 copies make 40,000. That is more than the
    // 32,767 characters a QLineEdit takes by default.
    const QString longDescription = QStringLiteral(" Formats changelogs.").repeated(2000);
    QTest::newRow("awkward description, body edited") << awkward << "bodyEditor";
    QTest::newRow("awkward description, name edited") << awkward << "skillNameField";
    QTest::newRow("awkward description, itself edited") << awkward << "descriptionField";
    // Holds LF, U+2028, CR LF and CR, none of which a one-line field can show as they are.
    const QString lines = QString::fromUtf16(u"First line\nsecond\u2028third\r\nfourth\r");
    QTest::newRow("lines in the description, name edited") << lines << "skillNameField";
    QTest::newRow("lines in the description, itself edited") << lines << "descriptionField";
    QTest::newRow("long description, body edited") << longDescription << "bodyEditor";
    QTest::newRow("long description, itself edited") << longDescription << "descriptionField";
}

// The name and description reach the draft as loaded, whatever field the user edits; a line
// edit would cut a text longer than its limit the moment it shows it.
void TestDetailView::untouchedFieldsSurviveAnEdit() {
    QFETCH(QString, description);
    QFETCH(QString, field);
    startModel();
    loadTexts(*model, description, QString::fromUtf16(u"Body\u00a0text\r\n"));
    const SkillEditorDraft loaded = model->editor().editorDraft();
    QCOMPARE(codePoints(loaded.description), codePoints(description));
    auto view = shownView(*model);
    auto* edited = find<QWidget>(*view, field.toLatin1().constData());
    edited->setFocus();
    // Ctrl+End moves the caret to the end of the text, so the 'x' is appended; for the description
    // field that gives description + 'x'.
    QTest::keyClick(edited, Qt::Key_End, Qt::ControlModifier);
    QTest::keyClick(edited, Qt::Key_X);
    QVERIFY(model->editor().hasUnsavedChanges());
    if (field != QStringLiteral("descriptionField"))
        QCOMPARE(codePoints(model->editor().editorDraft().description), codePoints(description));
    else
        QCOMPARE(codePoints(model->editor().editorDraft().description),
                 codePoints(description + u'x'));
    QTest::keyClick(edited, Qt::Key_Backspace);
    QVERIFY(model->editor().editorDraft() == loaded);
    QVERIFY(!model->editor().hasUnsavedChanges());
    QCOMPARE(labelText(*view, "editorSaveState"), QStringLiteral("Saved"));
}

void TestDetailView::saveWritesTheDocument() {
    startModel();
    auto view = shownView(*model);
    auto* description = find<QLineEdit>(*view, "descriptionField");
    auto* save = find<QPushButton>(*view, "saveButton");
    description->setFocus();
    // Typing over the selection replaces the whole description.
    description->selectAll();
    QTest::keyClicks(description, "Writes release notes");
    QVERIFY(save->isEnabled());

    save->click();
    // A second click cannot start another save while this one runs.
    QVERIFY(!save->isEnabled());
    // Saving runs in the background, so the label and the activity message are polled until they
    // appear or the wait limit passes.
    QTRY_COMPARE_WITH_TIMEOUT(labelText(*view, "editorSaveState"), QStringLiteral("Saved"),
                              Fixtures::kWaitLimitMs);
    QTRY_VERIFY_WITH_TIMEOUT(activityMessages(*model).contains(QStringLiteral("Saved alpha")),
                             Fixtures::kWaitLimitMs);
    // The file, the field and the header summary all show the new description. Both buttons go off
    // because nothing is unsaved any more.
    QVERIFY(Fixtures::readFile(alpha + "/SKILL.md").contains("Writes release notes"));
    QCOMPARE(description->text(), QStringLiteral("Writes release notes"));
    QCOMPARE(labelText(*view, "skillSummary"), QStringLiteral("Writes release notes"));
    QVERIFY(!save->isEnabled());
    QVERIFY(!find<QPushButton>(*view, "revertButton")->isEnabled());
}

void TestDetailView::failedSaveKeepsTheDraft() {
    startModel();
    auto view = shownView(*model);
    auto* description = find<QLineEdit>(*view, "descriptionField");
    auto* save = find<QPushButton>(*view, "saveButton");
    // No focus or selection is set, so the text is appended at the line edit's caret after
    // "Formats changelogs".
    QTest::keyClicks(description, " and tags");
    // Someone else changes the file after it was loaded.
    Fixtures::writeFile(alpha + "/SKILL.md", Fixtures::skillDocument("alpha", "Edited elsewhere"));

    save->click();
    // The save detects that the file changed since it was loaded, refuses to write, and reports
    // through the model's error message.
    QTRY_VERIFY_WITH_TIMEOUT(model->errorMessage(), Fixtures::kWaitLimitMs);
    QCOMPARE(*model->errorMessage(),
             alpha + "/SKILL.md changed on disk since it was loaded, so nothing was saved. Refresh "
                     "to see the change; your edits stay in the editor.");
    // The draft stays, and Save can be tried again.
    QTRY_VERIFY_WITH_TIMEOUT(save->isEnabled(), Fixtures::kWaitLimitMs);
    QCOMPARE(description->text(), QStringLiteral("Formats changelogs and tags"));
    QCOMPARE(labelText(*view, "editorSaveState"), QStringLiteral("Unsaved changes"));
}

void TestDetailView::revertRestoresTheSavedText() {
    startModel();
    auto view = shownView(*model);
    auto* name = find<QLineEdit>(*view, "skillNameField");
    auto* body = find<QPlainTextEdit>(*view, "bodyEditor");
    const QString savedBody = body->toPlainText();
    // The name and the body are both changed, so Revert must restore two fields.
    QTest::keyClicks(name, "beta");
    QTest::keyClicks(body, "More steps.");
    QCOMPARE(labelText(*view, "editorSaveState"), QStringLiteral("Unsaved changes"));

    find<QPushButton>(*view, "revertButton")->click();
    QCOMPARE(name->text(), QStringLiteral("alpha"));
    QCOMPARE(body->toPlainText(), savedBody);
    QCOMPARE(labelText(*view, "editorSaveState"), QStringLiteral("Saved"));
    QVERIFY(!model->editor().hasUnsavedChanges());
    // Revert only reloads the saved text; the file still carries the original name.
    QVERIFY(Fixtures::readFile(alpha + "/SKILL.md").contains("name: alpha"));
}

void TestDetailView::editorTexts_data() {
    // The first five columns build an EditorState in this order; the last three are the expected
    // texts and tone.
    QTest::addColumn<bool>("editable");
    QTest::addColumn<bool>("linked");
    QTest::addColumn<bool>("unsaved");
    QTest::addColumn<bool>("repository");
    QTest::addColumn<QString>("validation");
    QTest::addColumn<QString>("state");
    QTest::addColumn<QString>("message");
    QTest::addColumn<QString>("messageTone");

    // The same text is both the validation input and the expected message, so the message shows
    // the validation text when the skill is editable.
    const QString slug = "Another skill in this directory already uses the slug \"alpha\". Choose "
                         "another name, or rename the other skill first.";
    QTest::newRow("local, saved") << true << false << false << false << QString() << "Saved"
                                  << "Current on-disk content is loaded into the editor."
                                  << "secondary";
    QTest::newRow("local, unsaved")
        << true << false << true << false << QString() << "Unsaved changes"
        << "Changes stay local until you save them."
        << "secondary";
    QTest::newRow("local, taken slug")
        << true << false << true << false << slug << "Unsaved changes" << slug << "red";
    QTest::newRow("linked install, saved")
        << true << true << false << true << QString() << "Saved"
        << "You are editing the single installed copy that Codex, Claude, and Cursor reference."
        << "secondary";
    QTest::newRow("linked install, unsaved")
        << true << true << true << true << QString() << "Unsaved changes"
        << "Saving updates the editable linked copy and every installed app directory that "
           "points to it."
        << "secondary";
    QTest::newRow("linked install, empty name")
        << true << true << true << true << "A skill needs a name before it can be saved."
        << "Unsaved changes"
        << "A skill needs a name before it can be saved."
        << "red";
    QTest::newRow("repository only")
        << false << false << false << true << QString() << "Read-only"
        << "Install this GitHub skill into your local app directories before editing it."
        << "secondary";
    // A skill that cannot be edited shows its read-only message even when a validation text is
    // present.
    QTest::newRow("workspace only, a validation message is not shown")
        << false << false << false << false << "A skill needs a name before it can be saved."
        << "Read-only"
        << "Install this shared skill into a writable directory before editing it."
        << "secondary";
}

void TestDetailView::editorTexts() {
    QFETCH(bool, editable);
    QFETCH(bool, linked);
    QFETCH(bool, unsaved);
    QFETCH(bool, repository);
    QFETCH(QString, validation);
    QFETCH(QString, state);
    QFETCH(QString, message);
    QFETCH(QString, messageTone);
    // An empty validation column means no validation message.
    EditorState editor{editable, linked, unsaved, repository,
                       validation.isEmpty() ? std::nullopt : std::optional(validation)};
    QCOMPARE(editorSaveState(editor).text, state);
    QCOMPARE(toString(editorSaveState(editor).tone),
             QString(unsaved && editable ? "orange" : "secondary"));
    QCOMPARE(editorMessage(editor).text, message);
    QCOMPARE(toString(editorMessage(editor).tone), messageTone);
}

void TestDetailView::bodyEditorShowsTheGivenLines() {
    startModel();
    for (int lines : {12, 5}) {
        // The second constructor argument sets how many body lines the editor shows. Each view
        // lives on the stack and is destroyed at the end of its loop pass.
        DetailView view(*model, lines);
        view.resize(1200, 900);
        view.show();
        QVERIFY(QTest::qWaitForWindowExposed(&view, Fixtures::kWaitLimitMs));
        auto* box = find<BorderedTextEditor>(view, "bodyEditorBox");
        QPlainTextEdit* editor = box->editor();
        const QFontMetricsF metrics(editor->font());
        // One line is the rounded-up sum of ascent, descent and leading, and the box adds 24. A
        // 17-pixel line at 12 lines gives 17 × 12 + 24 = 228.
        const int line = int(std::ceil(metrics.ascent() + metrics.descent() + metrics.leading()));
        QCOMPARE(box->height(), line * lines + 24);
        QCOMPARE(editorHeight(editor->font(), lines), line * lines + 24);
        // Fixed-pitch as the user sees it: narrow and wide letters take the same room, whatever
        // the face's metadata says (Noto Sans Mono claims no fixed pitch).
        const QFontMetrics advances(editor->font());
        QCOMPARE(advances.horizontalAdvance(QStringLiteral("iiii")),
                 advances.horizontalAdvance(QStringLiteral("WWWW")));
        QCOMPARE(advances.horizontalAdvance(QStringLiteral(".")),
                 advances.horizontalAdvance(QStringLiteral("m")));
        QCOMPARE(editor->font().pointSizeF(), Theme::font(Theme::TextStyle::body).pointSizeF());

        // That many lines show without scrolling; one more scrolls.
        QStringList text;
        for (int i = 1; i <= lines; ++i)
            text.append(QStringLiteral("Line %1").arg(i));
        // Exactly `lines` lines fit, so the maximum is 0. A plain text edit scrolls by whole
        // lines, so one extra line gives a maximum of 1. QTRY polls because the document lays out
        // after the draft changes.
        model->editor().setEditorDraft({QStringLiteral("alpha"), QString(), text.join(u'\n')});
        QTRY_COMPARE(editor->verticalScrollBar()->maximum(), 0);
        text.append(QStringLiteral("One more"));
        model->editor().setEditorDraft({QStringLiteral("alpha"), QString(), text.join(u'\n')});
        QTRY_COMPARE(editor->verticalScrollBar()->maximum(), 1);
    }
}

// The actions fold into one column exactly when their row is narrower than the buttons side by
// side, measured in the fonts at hand.
void TestDetailView::actionsStackInOneColumnWhenNarrow() {
    startModel();
    // 420 wide is meant to be too narrow for five buttons side by side; needed is their
    // side-by-side width in the current fonts.
    auto view = shownView(*model, 420);
    auto* buttons = find<FitRow>(*view, "actionButtons");
    const QList<QPushButton*> visible = shown<QPushButton>(*buttons);
    QCOMPARE(visible.size(), 5);
    const int needed = WidgetTest::sideBySideWidth(*buttons);
    settleLayouts();
    // Narrower still where the fonts make five buttons fit beside each other in 420 points.
    if (buttons->width() >= needed)
        QVERIFY(WidgetTest::resizeUntilWidth(*view, *buttons, needed - 1));
    QTRY_VERIFY(buttons->isFolded());
    QVERIFY(WidgetTest::standsInOneColumn(*buttons));
    // Stacked means every button shares the first one's x and sits lower than the one before it.
    for (qsizetype i = 1; i < visible.size(); ++i) {
        QCOMPARE(visible.at(i)->x(), visible.first()->x());
        QVERIFY(visible.at(i)->y() > visible.at(i - 1)->y());
    }
    // The content never needs a sideways scroll.
    QVERIFY(find<QWidget>(*view, "detailColumn")->width() <= view->width() - 2 * 24);
    settleLayouts();
    // The card holds the whole column of buttons.
    auto* card = find<QWidget>(*view, "detail.slot.02.actions");
    // The bottom of the last button, mapped into the card, must not pass the card's height.
    QVERIFY(visible.last()->mapTo(card, QPoint(0, visible.last()->height())).y() <= card->height());
    WidgetTest::saveShot(view.get(), QStringLiteral("detail-narrow"));

    // As wide as the buttons side by side: one line; a point less: one column again.
    QVERIFY(WidgetTest::resizeUntilWidth(*view, *buttons, needed));
    QTRY_VERIFY(!buttons->isFolded());
    QTRY_VERIFY(WidgetTest::standsInOneLine(*buttons));
    QVERIFY(WidgetTest::resizeUntilWidth(*view, *buttons, needed - 1));
    QTRY_VERIFY(buttons->isFolded());
    QTRY_VERIFY(WidgetTest::standsInOneColumn(*buttons));

    view->resize(1200, 900);
    settleLayouts();
    // At most 980 wide, at the leading edge.
    QTRY_COMPARE(find<QWidget>(*view, "detailColumn")->width(), 980);
    QCOMPARE(find<QWidget>(*view, "detailColumn")->x(), 24);
    QTRY_COMPARE(buttons->isFolded(), buttons->width() < needed);
    QVERIFY(buttons->isFolded() ? WidgetTest::standsInOneColumn(*buttons)
                                : WidgetTest::standsInOneLine(*buttons));
}

void TestDetailView::qualityScorePill() {
    startModel();
    QualityScoreCard card(model->extras());
    auto* pill = find<PillLabel>(card, "qualityScorePill");
    // Each side of every colour threshold.
    for (int score : {85, 84, 70, 69, 50, 49}) {
        SkillQuality quality;
        quality.score = score;
        quality.grade = skillQualityGrade(score);
        // A single issue signal worth 0 points shows "+0".
        quality.qualitySignals = {{QStringLiteral("Examples"),
                                   QStringLiteral("No example prompts."),
                                   SkillQualitySignalStatus::issue, 0}};
        card.display(quality);
        QCOMPARE(pill->text(), QString::number(score) + QStringLiteral("/100"));
        QVERIFY(pill->tint() == Theme::Tint(qualityColor(score)));
        QCOMPARE(labelText(card, "qualityGrade"), skillQualityGrade(score));
        QCOMPARE(labelText(card, "statusPoints"), QStringLiteral("+0"));
    }
    QCOMPARE(int(qualityColor(85)), int(Theme::NamedColor::green));
    QCOMPARE(int(qualityColor(49)), int(Theme::NamedColor::red));
    // isVisibleTo is used because the card was never shown, so plain isVisible would be false for
    // every child.
    QVERIFY(!find<DataLabel>(card, "noQualityScore")->isVisibleTo(&card));

    // With no quality result, the card shows the no-score text and hides the pill.
    card.display(std::nullopt);
    QVERIFY(find<DataLabel>(card, "noQualityScore")->isVisibleTo(&card));
    QCOMPARE(labelText(card, "noQualityScore"),
             QStringLiteral("No quality score is available for this skill."));
    QVERIFY(!pill->isVisibleTo(&card));
}

void TestDetailView::qualityCardFollowsTheDraft() {
    startModel();
    enable(*model, {ExperimentFlag::skillQualityScore});
    auto view = shownView(*model);
    auto* card = find<QWidget>(*view, "detail.slot.03.qualityScore");
    auto* pill = find<PillLabel>(*card, "qualityScorePill");
    // Recomputed on every call, so it follows the current draft.
    const auto expected = [this] {
        return model->extras().qualityScore(
            model->catalog().catalogEntry(model->catalog().selectedEntryID()));
    };
    QCOMPARE(pill->text(), QString::number(expected()->score) + QStringLiteral("/100"));
    QVERIFY(pill->tint() == Theme::Tint(qualityColor(expected()->score)));

    // Seven rows, each with its model's title, points and status symbol.
    const QList<StatusRow*> rows = shown<StatusRow>(*card);
    QCOMPARE(rows.size(), 7);
    const SkillQuality quality = *expected();
    for (qsizetype i = 0; i < rows.size(); ++i) {
        const SkillQualitySignal& signal = quality.qualitySignals.at(i);
        QCOMPARE(labelText(*rows.at(i), "statusTitle"), signal.title);
        QCOMPARE(labelText(*rows.at(i), "statusDetail"), signal.detail);
        QCOMPARE(labelText(*rows.at(i), "statusPoints"),
                 u'+' + QString::number(signal.pointsAwarded));
        const QString symbol = find<SymbolView>(*rows.at(i), "statusSymbol")->symbol();
        switch (signal.status) {
        case SkillQualitySignalStatus::positive:
            QCOMPARE(symbol, QStringLiteral("checkmark.circle.fill"));
            break;
        case SkillQualitySignalStatus::warning:
            QCOMPARE(symbol, QStringLiteral("exclamationmark.triangle.fill"));
            break;
        case SkillQualitySignalStatus::issue:
            QCOMPARE(symbol, QStringLiteral("xmark.octagon.fill"));
            break;
        }
    }

    // The score follows the typing, before anything is saved.
    const int before = expected()->score;
    auto* body = find<QPlainTextEdit>(*view, "bodyEditor");
    body->setFocus();
    // Each line starts with Return, adding a steps section to the body. The score must change from
    // the draft alone, with nothing saved.
    for (const char* line :
         {"## Steps", "1. Read the changes since the last tag.", "2. Group them by area.",
          "3. Verify every link, then check the output renders."}) {
        QTest::keyClick(body, Qt::Key_Return);
        QTest::keyClicks(body, line);
    }
    QVERIFY(expected()->score != before);
    QCOMPARE(pill->text(), QString::number(expected()->score) + QStringLiteral("/100"));
    QCOMPARE(QApplication::focusWidget(), body);
}

void TestDetailView::guardrailsCard_data() {
    QTest::addColumn<int>("warnings");
    QTest::addColumn<bool>("hasResult");
    QTest::addColumn<QString>("summary");
    QTest::addColumn<QString>("summaryTone");
    // No result and a result with no warnings both read "Ready to publish". One warning takes
    // "advisory"; more take "advisories".
    QTest::newRow("no result") << 0 << false << "Ready to publish"
                               << "green";
    QTest::newRow("no warning") << 0 << true << "Ready to publish"
                                << "green";
    QTest::newRow("one warning") << 1 << true << "1 advisory before publish"
                                 << "orange";
    QTest::newRow("three warnings") << 3 << true << "3 advisories before publish"
                                    << "orange";
}

void TestDetailView::guardrailsCard() {
    QFETCH(int, warnings);
    QFETCH(bool, hasResult);
    QFETCH(QString, summary);
    QFETCH(QString, summaryTone);
    startModel();
    PublishGuardrailsCard card(model->extras());
    card.show();
    std::optional<PublishGuardrails> result;
    if (hasResult) {
        result.emplace();
        // The first warning is an issue and the rest are warnings, so both symbols get checked.
        for (int i = 0; i < warnings; ++i)
            result->warnings.append(
                {QStringLiteral("Warning %1").arg(i), QStringLiteral("Detail %1").arg(i),
                 i == 0 ? PublishGuardrailSeverity::issue : PublishGuardrailSeverity::warning});
        result->summary = publishGuardrailSummary(warnings);
    }
    // A longer list first, so the rows that remain are reused ones.
    PublishGuardrails longer;
    // Showing four rows first means the later, shorter result must reuse or remove rows instead of
    // stacking new ones.
    longer.warnings.fill(
        {QStringLiteral("Old"), QStringLiteral("Old detail"), PublishGuardrailSeverity::warning},
        4);
    longer.summary = publishGuardrailSummary(4);
    card.display(longer);
    card.display(result);

    QCOMPARE(labelText(card, "guardrailsSummary"), summary);
    QCOMPARE(tone(card, "guardrailsSummary"), summaryTone);
    // Flushing deferred deletes drops any rows the card scheduled for deletion before the children
    // are counted.
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    const QList<StatusRow*> rows = shown<StatusRow>(card);
    QCOMPARE(rows.size(), warnings);
    for (int i = 0; i < warnings; ++i) {
        QCOMPARE(labelText(*rows.at(i), "statusTitle"), QStringLiteral("Warning %1").arg(i));
        QVERIFY(!find<DataLabel>(*rows.at(i), "statusPoints")->isVisible());
        QCOMPARE(find<SymbolView>(*rows.at(i), "statusSymbol")->symbol(),
                 QString(i == 0 ? "xmark.octagon.fill" : "exclamationmark.triangle.fill"));
    }
    // The ready text shows only when there are no warnings.
    QCOMPARE(find<DataLabel>(card, "guardrailsReady")->isVisible(), warnings == 0);
    QCOMPARE(labelText(card, "guardrailsReady"),
             QStringLiteral("This skill clears the current advisory checks and can be published "
                            "without extra warnings."));
}

void TestDetailView::guardrailsOfTheSelectedSkill() {
    startModel();
    enable(*model, {ExperimentFlag::publishGuardrails});
    auto view = shownView(*model);
    auto* card = find<QWidget>(*view, "detail.slot.04.publishGuardrails");
    const auto expected = [this] {
        // Dereferences the model's guardrail result for the selection, recomputed on each call.
        return *model->extras().publishGuardrails(
            model->catalog().catalogEntry(model->catalog().selectedEntryID()));
    };
    QVERIFY(!expected().warnings.isEmpty());
    QCOMPARE(labelText(*card, "guardrailsSummary"), expected().summary);
    QCOMPARE(shown<StatusRow>(*card).size(), expected().warnings.size());

    // An empty description adds an advisory at once.
    const qsizetype before = expected().warnings.size();
    auto* description = find<QLineEdit>(*view, "descriptionField");
    description->selectAll();
    // Clearing the description adds exactly one warning, "Missing description", at the top of the
    // card.
    QTest::keyClick(description, Qt::Key_Backspace);
    QCOMPARE(expected().warnings.size(), before + 1);
    QCOMPARE(labelText(*card, "guardrailsSummary"), expected().summary);
    QCOMPARE(shown<StatusRow>(*card).size(), before + 1);
    QCOMPARE(labelText(*shown<StatusRow>(*card).first(), "statusTitle"),
             QStringLiteral("Missing description"));
}

void TestDetailView::markReviewedShowsTheDate() {
    startModel();
    enable(*model, {ExperimentFlag::skillStalenessAlerts});
    auto view = shownView(*model);
    auto* section = find<QWidget>(*view, "detail.slot.15.maintenanceStatus");
    QCOMPARE(labelText(*section, "reviewLine"), QStringLiteral("No explicit review recorded yet."));
    auto* pill = find<PillLabel>(*section, "stalenessPill");
    QCOMPARE(pill->text(), QStringLiteral("Fresh"));
    QVERIFY(pill->tint() == Theme::Tint(Theme::NamedColor::green));
    QCOMPARE(labelText(*section, "stalenessDetail"),
             QStringLiteral("Recent changes or a recent review keep this skill current."));

    // The fixture clock sets the time that the reviewed mark records.
    clock->set(Fixtures::utc("2026-12-20T21:07:00Z"));
    find<QPushButton>(*section, "markReviewedButton")->click();
    QCOMPARE(labelText(*section, "reviewLine"),
             QStringLiteral("Last reviewed ") +
                 DateText::dateAndTime(Fixtures::utc("2026-12-20T21:07:00Z")));
    // DateText::dateAndTime gives the text after "Last reviewed". The prefix check also pins its
    // month, day and year layout.
    QVERIFY(
        labelText(*section, "reviewLine").startsWith(QStringLiteral("Last reviewed Dec 20, 2026")));
    QCOMPARE(pill->text(), QStringLiteral("Fresh"));
    // activityMessages lists the newest message first.
    QCOMPARE(activityMessages(*model).first(), QStringLiteral("Marked alpha as reviewed"));
}

void TestDetailView::headerBadgeFollowsStaleness() {
    // An older modification date than init's makes the never-reviewed skill show the orange badge
    // at first.
    QVERIFY(
        Fixtures::setModificationDate(alpha + "/SKILL.md", Fixtures::utc("2026-11-10T09:00:00Z")));
    startModel();
    auto view = shownView(*model);
    auto* badge = find<PillLabel>(*view, "stalenessBadge");
    // Off with the flag, whatever the review state.
    QVERIFY(!badge->isVisible());
    enable(*model, {ExperimentFlag::skillStalenessAlerts});
    QVERIFY(badge->isVisible());
    QCOMPARE(badge->text(), QStringLiteral("Needs first review"));
    QVERIFY(badge->tint() == Theme::Tint(Theme::NamedColor::orange));
    // It sits at the card's trailing edge, level with the title.
    auto* header = find<QWidget>(*view, "detail.slot.01.header");
    // The badge's right edge must come within 19 pixels of the header's right edge.
    QVERIFY(badge->mapTo(header, QPoint(badge->width(), 0)).x() >= header->width() - 18 - 1);

    // Moving the clock later turns the badge red. Switching the flag off and on redraws it from
    // the rebuilt catalog.
    clock->set(Fixtures::utc("2027-01-20T09:00:00Z"));
    model->catalog().rebuildCatalog();
    model->setExperiment(ExperimentFlag::skillStalenessAlerts, false);
    model->setExperiment(ExperimentFlag::skillStalenessAlerts, true);
    QCOMPARE(badge->text(), QStringLiteral("Never reviewed"));
    QVERIFY(badge->tint() == Theme::Tint(Theme::NamedColor::red));

    // Once the skill is marked reviewed, the badge hides.
    model->extras().markReviewed(
        *model->catalog().catalogEntry(model->catalog().selectedEntryID()));
    QVERIFY(!badge->isVisible());
}

void TestDetailView::snapshotsSavedTwiceWithoutEditsGiveOneCard() {
    startModel();
    enable(*model, {ExperimentFlag::skillSnapshotHistory});
    auto view = shownView(*model);
    auto* card = find<QWidget>(*view, "detail.slot.06.snapshotHistory");
    auto* empty = find<DataLabel>(*card, "noSnapshots");
    QVERIFY(empty->isVisible());
    QCOMPARE(empty->fullText(),
             QStringLiteral("No snapshots yet. Save a snapshot manually or edit and save this "
                            "skill to start building a restore history."));

    auto* save = find<QPushButton>(*card, "saveSnapshotButton");
    // Two saves without an edit in between give one card, so identical snapshots are not stored
    // twice.
    save->click();
    save->click();
    QCOMPARE(shown<SnapshotCard>(*card).size(), 1);
    QVERIFY(!empty->isVisible());
    SnapshotCard* snapshot = shown<SnapshotCard>(*card).first();
    QCOMPARE(labelText(*snapshot, "snapshotName"), QStringLiteral("alpha"));
    QCOMPARE(labelText(*snapshot, "snapshotDate"), DateText::dateAndTime(clock->now()));
    QCOMPARE(labelText(*snapshot, "snapshotDescription"), QStringLiteral("Formats changelogs"));
    // The snapshot card shows the name, the clock's time, the description and the draft body.
    QCOMPARE(labelText(*snapshot, "snapshotBody"), model->editor().editorDraft().body);
    QCOMPARE(activityMessages(*model).first(), QStringLiteral("Saved a snapshot for alpha"));

    // Removing the only snapshot brings the empty text back.
    find<QPushButton>(*snapshot, "removeSnapshotButton")->click();
    // Flushing deferred deletes removes the card before it is counted.
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    QCOMPARE(shown<SnapshotCard>(*card).size(), 0);
    QVERIFY(empty->isVisible());
    QCOMPARE(activityMessages(*model).first(), QStringLiteral("Removed a snapshot from alpha"));
}

void TestDetailView::snapshotsKeepTheNewestTwelve() {
    startModel();
    enable(*model, {ExperimentFlag::skillSnapshotHistory});
    auto view = shownView(*model);
    auto* card = find<QWidget>(*view, "detail.slot.06.snapshotHistory");
    auto* name = find<QLineEdit>(*view, "skillNameField");
    auto* save = find<QPushButton>(*card, "saveSnapshotButton");
    // Thirteen snapshots, each with its own name and a later clock time, exceed the limit of
    // twelve.
    for (int i = 1; i <= 13; ++i) {
        name->selectAll();
        QTest::keyClicks(name, QStringLiteral("Draft %1").arg(i));
        clock->advance(60);
        save->click();
    }
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    const QList<SnapshotCard*> cards = shown<SnapshotCard>(*card);
    QCOMPARE(cards.size(), 12);
    // The newest card comes first. "Draft 1", the oldest, was dropped, so "Draft 2" is last.
    QCOMPARE(labelText(*cards.first(), "snapshotName"), QStringLiteral("Draft 13"));
    QCOMPARE(labelText(*cards.last(), "snapshotName"), QStringLiteral("Draft 2"));
}

void TestDetailView::restoreKeepsTheDraftAsASnapshot() {
    startModel();
    enable(*model, {ExperimentFlag::skillSnapshotHistory});
    auto view = shownView(*model);
    auto* card = find<QWidget>(*view, "detail.slot.06.snapshotHistory");
    auto* body = find<QPlainTextEdit>(*view, "bodyEditor");
    body->setFocus();
    // The first text is snapshotted and the second stays only in the draft.
    QTest::keyClicks(body, "First unsaved line. ");
    const QString first = body->toPlainText();
    find<QPushButton>(*card, "saveSnapshotButton")->click();
    QTest::keyClicks(body, "Second unsaved line. ");
    const QString second = body->toPlainText();

    // Restoring keeps the differing draft as the newest snapshot and loads the chosen one.
    find<QPushButton>(*shown<SnapshotCard>(*card).first(), "restoreSnapshotButton")->click();
    QList<SnapshotCard*> cards = shown<SnapshotCard>(*card);
    QCOMPARE(cards.size(), 2);
    QCOMPARE(labelText(*cards.first(), "snapshotBody"), second);
    QCOMPARE(labelText(*cards.last(), "snapshotBody"), first);
    QCOMPARE(body->toPlainText(), first);
    QCOMPARE(model->editor().editorDraft().body, first);
    // The restored text differs from the file, so it counts as unsaved.
    QCOMPARE(labelText(*view, "editorSaveState"), QStringLiteral("Unsaved changes"));
    QCOMPARE(activityMessages(*model).first(), QStringLiteral("Loaded a snapshot for alpha"));

    // A snapshot equal to the draft adds nothing.
    find<QPushButton>(*cards.last(), "restoreSnapshotButton")->click();
    QCOMPARE(shown<SnapshotCard>(*card).size(), 2);
    QCOMPARE(body->toPlainText(), first);
}

void TestDetailView::installMenuListsTheTargets() {
    InstallMenuButton button;
    QCOMPARE(button.text(), QStringLiteral("Install"));
    const auto itemTexts = [&button] {
        QStringList texts;
        for (QAction* action : button.menu()->actions())
            texts.append(action->isSeparator() ? QStringLiteral("---") : action->text());
        return texts;
    };
    // With no targets, only the add item is listed.
    QCOMPARE(itemTexts(), QStringList{"Add Managed Directory..."});

    SkillRoot work;
    work.id = QUuid::createUuid();
    work.name = QStringLiteral("work");
    work.kind = SkillRootKind::codexSkills;
    work.isWritable = true;
    SkillRoot detected = work;
    detected.id = QUuid::createUuid();
    detected.name = QStringLiteral("Codex & Tools");
    detected.isAutoDetected = true;
    button.setTargets({work, detected});
    // A '&' in action text marks a shortcut letter, so the name's '&' must appear doubled. The
    // captions are "Managed Directory" for a writable root and "Detected Writable" for an
    // auto-detected one. A separator comes before the add item.
    QCOMPARE(itemTexts(),
             (QStringList{"work (Managed Directory)", "Codex && Tools (Detected Writable)", "---",
                          "Add Managed Directory..."}));

    QSignalSpy installs(&button, &InstallMenuButton::installRequested);
    QSignalSpy adds(&button, &InstallMenuButton::addManagedDirectoryRequested);
    // Item 1 is the detected root; its signal carries that root. The last item asks for a new
    // managed directory.
    button.menu()->actions().at(1)->trigger();
    QCOMPARE(installs.size(), 1);
    QCOMPARE(installs.first().first().value<SkillRoot>(), detected);
    button.menu()->actions().last()->trigger();
    QCOMPARE(adds.size(), 1);

    SkillRoot readOnly = work;
    readOnly.isWritable = false;
    QCOMPARE(directoryModeCaption(readOnly), QStringLiteral("Discover Only"));
}

void TestDetailView::missingDirectoryNoticeOffersToAddOne() {
    MissingDirectoryNotice notice;
    QCOMPARE(notice.findChild<DataLabel*>()->fullText(),
             QStringLiteral("No compatible writable directory was detected for this skill's "
                            "tool yet."));
    QSignalSpy adds(&notice, &MissingDirectoryNotice::addManagedDirectoryRequested);
    auto* add = find<QPushButton>(notice, "addManagedDirectoryButton");
    QCOMPARE(add->text(), QStringLiteral("Add Managed Directory..."));
    add->click();
    QCOMPARE(adds.size(), 1);
}

void TestDetailView::installTargetAsksToInstallThere() {
    // One writable root of the tool gives the shared skill an install destination.
    SkillRoot work;
    work.id = QUuid::createUuid();
    work.name = QStringLiteral("work");
    work.path = env->path(QStringLiteral("roots/work"));
    work.kind = SkillRootKind::cursorSkills;
    work.isWritable = true;
    QVERIFY(QDir().mkpath(work.path));
    startWithSharedOnlySkill({work});
    // A QVERIFY failing inside the helper returned only from the helper, so the test stops here
    // itself.
    if (QTest::currentTestFailed())
        return;
    auto view = shownView(*model);
    auto* install = find<InstallMenuButton>(*view, "installMenuButton");
    QVERIFY(install->isVisible());
    // Each target action is named "installTarget." plus the root's id without braces.
    QAction* target = install->menu()->findChild<QAction*>(QStringLiteral("installTarget.") +
                                                           work.id.toString(QUuid::WithoutBraces));
    QVERIFY(target);

    target->trigger();
    // It only asks: the user confirms the install in the window's dialog.
    QVERIFY(model->pendingConfirmation());
    QCOMPARE(model->pendingConfirmation()->title, QStringLiteral("Install Shared Skill"));
    QCOMPARE(model->pendingConfirmation()->confirmTitle, QStringLiteral("Install"));
    // The destination is the root's path plus "/alpha-pack", a folder name made from "alpha pack".
    QCOMPARE(model->pendingConfirmation()->message,
             QStringLiteral("Install alpha pack from the workspace into work?\n\nDestination:\n") +
                 work.path +
                 QStringLiteral("/alpha-pack\n\nDirectory mode: Managed Directory\nExisting "
                                "unrelated files at that destination will not be overwritten."));
    // No folder exists yet, because the install waits for the user's confirmation.
    QVERIFY(!QFileInfo::exists(work.path + "/alpha-pack"));
}

void TestDetailView::addManagedDirectoryAsksForAFolder_data() {
    QTest::addColumn<QString>("from");
    QTest::addColumn<bool>("chosen");
    QTest::newRow("install menu") << "menu" << true;
    QTest::newRow("notice") << "notice" << true;
    QTest::newRow("notice, cancelled") << "notice" << false;
}

// No Cursor directory exists, so the notice offers to add one beside the menu.
void TestDetailView::addManagedDirectoryAsksForAFolder() {
    QFETCH(QString, from);
    QFETCH(bool, chosen);
    // No roots means no destination, so the missing-directory notice is shown.
    startWithSharedOnlySkill({});
    if (QTest::currentTestFailed())
        return;
    auto view = shownView(*model);
    auto* notice = view->findChild<QWidget*>(slotObjectName(DetailSlot::missingDirectoryNotice));
    QVERIFY(notice && notice->isVisible());
    const QString folder = env->path(QStringLiteral("managed/cursor"));
    QVERIFY(QDir().mkpath(folder));
    // The fake chooser returns the folder only when chosen; otherwise it answers as a cancelled
    // dialog.
    if (chosen)
        desktop->chosenDirectory = folder;
    const QList<SkillRoot> roots = model->installs().roots();

    if (from == u"menu")
        find<InstallMenuButton>(*view, "installMenuButton")
            ->menu()
            ->findChild<QAction*>(QStringLiteral("addManagedDirectoryItem"))
            ->trigger();
    else
        find<QPushButton>(*notice, "addManagedDirectoryButton")->click();
    // Both paths must ask the chooser exactly once, with the same title and button text.
    QTRY_COMPARE_WITH_TIMEOUT(desktop->chooserRequests.size(), 1, Fixtures::kWaitLimitMs);
    QCOMPARE(desktop->chooserRequests.constFirst(),
             (RecordingDesktopServices::ChooserRequest{"Choose a managed Cursor install directory",
                                                       "Use Managed Directory"}));
    // Cancelling leaves no confirmation and no error, and the root list stays exactly as before.
    if (!chosen) {
        QVERIFY(!model->pendingConfirmation());
        QVERIFY(!model->errorMessage());
        QCOMPARE(model->installs().roots(), roots);
        return;
    }
    // The folder becomes a directory of the tool, then the install into it is asked for.
    QTRY_VERIFY_WITH_TIMEOUT(model->pendingConfirmation(), Fixtures::kWaitLimitMs);
    QVERIFY(!model->errorMessage());
    QCOMPARE(model->pendingConfirmation()->title, QStringLiteral("Install Shared Skill"));
    QVERIFY(model->pendingConfirmation()->message.contains(folder + "/alpha-pack\n"));
    QCOMPARE(activityMessages(*model).constFirst(),
             QStringLiteral("Added managed directory cursor"));
    QTRY_VERIFY(!notice->isVisible());
}

void TestDetailView::dataTextsArePlain() {
    // Markup in the name and description must show as typed.
    const QString folder = makeSkill(env->home() + "/.codex/skills/markup", "<b>Bold</b> & co",
                                     "<i>Shown as typed</i>");
    startModel();
    selectLocal(*model, folder);
    enable(*model, {ExperimentFlag::skillSnapshotHistory});
    model->extras().saveSnapshot(model->catalog().catalogEntry(model->catalog().selectedEntryID()));
    auto view = shownView(*model);
    QCOMPARE(labelText(*view, "skillName"), QStringLiteral("<b>Bold</b> & co"));
    QCOMPARE(labelText(*view, "skillSummary"), QStringLiteral("<i>Shown as typed</i>"));
    // Every data label uses plain text format, and even text() keeps the raw markup unescaped.
    for (const QLabel* label : view->findChildren<DataLabel*>())
        QCOMPARE(label->textFormat(), Qt::PlainText);
    QCOMPARE(find<DataLabel>(*view, "skillName")->text(), QStringLiteral("<b>Bold</b> & co"));
}

void TestDetailView::headerWithoutSummary() {
    const QString folder = makeSkill(env->home() + "/.codex/skills/bare", "bare", QString());
    startModel();
    auto view = shownView(*model);
    // alpha has a description, so the summary shows; the description-less skill then hides it.
    QVERIFY(find<DataLabel>(*view, "skillSummary")->isVisible());
    selectLocal(*model, folder);
    QCOMPARE(labelText(*view, "skillName"), QStringLiteral("bare"));
    QVERIFY(!find<DataLabel>(*view, "skillSummary")->isVisible());
}

// A description of some sixty lines keeps to three in the header, whole in its tool tip, so
// Actions and the editor stay on screen.
void TestDetailView::longDescriptionKeepsToAFewLines() {
    QStringList sentences;
    for (int i = 1; i <= 150; ++i)
        sentences.append(
            QStringLiteral("Sentence %1 of a description that goes on and on.").arg(i));
    // 150 sentences joined by spaces make one paragraph far longer than three lines.
    const QString description = sentences.join(u' ');
    startModel();
    loadTexts(*model, description, QStringLiteral("Body\n"));
    auto view = shownView(*model, 1200);
    settleLayouts();
    auto* summary = find<DataLabel>(*view, "skillSummary");
    QCOMPARE(summary->fullText(), description);
    QCOMPARE(summary->toolTip(), description);
    // The shown text holds three lines, and the last ends with an ellipsis. fullText and the tool
    // tip keep the whole description.
    const QStringList lines = summary->text().split(u'\n');
    QCOMPARE(lines.size(), 3);
    QVERIFY(lines.last().endsWith(QChar(0x2026)));
    for (const char* shownPart : {"detail.slot.02.actions", "bodyEditorBox"}) {
        auto* part = find<QWidget>(*view, shownPart);
        // The top of the actions card and of the editor box must lie above the view's bottom edge.
        QVERIFY2(part->mapTo(view.get(), QPoint(0, 0)).y() < view->height(), shownPart);
    }
    WidgetTest::saveShot(view.get(), QStringLiteral("detail-long-description-light"));
    // Switching the palette after the view is shown checks that the view follows a palette change.
    WidgetTest::usePalette(WidgetTest::darkPalette());
    settleLayouts();
    WidgetTest::saveShot(view.get(), QStringLiteral("detail-long-description-dark"));
    QVERIFY(WidgetTest::paintsOnPalette(view.get(), WidgetTest::darkPalette()));
    WidgetTest::usePalette(WidgetTest::lightPalette());
}

void TestDetailView::titleWrapsOnlyWithoutRoom() {
    const QString title = QStringLiteral("Release notes formatter for merged pull requests");
    const QString folder = makeSkill(env->home() + "/.codex/skills/release", title, "Notes");
    startModel();
    selectLocal(*model, folder);
    auto view = shownView(*model, 1200);
    settleLayouts();
    auto* name = find<DataLabel>(*view, "skillName");
    // At 1200 wide the title fits on one line, so its height stays under two line spacings.
    const int line = name->fontMetrics().lineSpacing();
    QTRY_VERIFY(name->height() < 2 * line);
    QCOMPARE(name->text(), title);
    // At 420 wide it wraps to two or more lines without being shortened.
    view->resize(420, 900);
    settleLayouts();
    QTRY_VERIFY(name->height() >= 2 * line);
    QCOMPARE(name->fullText(), title);
    WidgetTest::saveShot(view.get(), QStringLiteral("detail-title-wrapped"));
}

// The wheel that passes over the body while the column scrolls moves the column; once the user
// works in the body, the wheel scrolls the body.
void TestDetailView::wheelScrollsThePageUntilTheBodyHasFocus() {
    QStringList lines;
    // 200 lines in a 500-tall view make both the column and the body scrollable.
    for (int i = 1; i <= 200; ++i)
        lines.append(QStringLiteral("Line %1").arg(i));
    startModel();
    loadTexts(*model, QStringLiteral("Formats changelogs"), lines.join(u'\n'));
    auto view = shownView(*model, 1200);
    view->resize(1200, 500);
    view->activateWindow();
    QVERIFY(QTest::qWaitForWindowActive(view.get()));
    settleLayouts();
    auto* page = find<QScrollArea>(*view, "detailScrollArea");
    auto* body = find<QPlainTextEdit>(*view, "bodyEditor");
    QTRY_VERIFY(page->verticalScrollBar()->maximum() > 0);
    QVERIFY(body->verticalScrollBar()->maximum() > 0);
    const auto wheelDown = [body] {
        const QPoint inside = body->viewport()->rect().center();
        QWheelEvent wheel(inside, body->viewport()->mapToGlobal(inside), QPoint(), QPoint(0, -120),
                          Qt::NoButton, Qt::NoModifier, Qt::NoScrollPhase, false);
        QApplication::sendEvent(body->viewport(), &wheel);
    };

    // Without focus, the notch scrolls the column and leaves the body at the top.
    QVERIFY(!body->hasFocus());
    wheelDown();
    QVERIFY(page->verticalScrollBar()->value() > 0);
    QCOMPARE(body->verticalScrollBar()->value(), 0);

    const int pageAt = page->verticalScrollBar()->value();
    // With focus, the same notch scrolls the body and leaves the column where it was.
    body->setFocus();
    QVERIFY(body->hasFocus());
    wheelDown();
    QVERIFY(body->verticalScrollBar()->value() > 0);
    QCOMPARE(page->verticalScrollBar()->value(), pageAt);
}

void TestDetailView::screenshots() {
    QStringList lines{QStringLiteral("# Changelog formatter"), QString(),
                      QStringLiteral("Use this skill when a release needs notes.")};
    for (int i = 1; i <= 8; ++i)
        lines.append(
            QStringLiteral("%1. Step %1: gather the merged changes and group them.").arg(i));
    // Writing the file changes its modification date, so the date is pinned again afterwards.
    Fixtures::writeFile(alpha + "/SKILL.md",
                        Fixtures::skillDocument("alpha",
                                                "Formats changelogs from merged pull "
                                                "requests into release notes",
                                                lines.join(u'\n') + u'\n'));
    QVERIFY(
        Fixtures::setModificationDate(alpha + "/SKILL.md", Fixtures::utc("2026-11-30T09:00:00Z")));
    startModel();
    auto view = shownView(*model);
    // A grab of one flat colour would mean nothing was painted. Every seventh pixel in both
    // directions is compared with the top-left pixel.
    const auto checked = [](QWidget* widget, const QString& name) {
        settleLayouts();
        WidgetTest::saveShot(widget, name);
        // Not one flat colour.
        const QImage image = widget->grab().toImage();
        const QRgb first = image.pixel(0, 0);
        bool varied = false;
        for (int y = 0; y < image.height() && !varied; y += 7)
            for (int x = 0; x < image.width() && !varied; x += 7)
                varied = image.pixel(x, y) != first;
        QVERIFY2(varied, qPrintable(name));
    };
    checked(view.get(), QStringLiteral("detail-local"));
    // unshownTexts returns the given texts that are not found in the view, so an empty list means
    // all of them show.
    QCOMPARE(WidgetTest::unshownTexts(view.get(), {"alpha",
                                                   "Formats changelogs from merged pull requests "
                                                   "into release notes",
                                                   "# Changelog formatter"}),
             QStringList());

    auto* name = find<QLineEdit>(*view, "skillNameField");
    name->setFocus();
    QTest::keyClicks(name, " notes");
    checked(view.get(), QStringLiteral("detail-unsaved"));
    QCOMPARE(WidgetTest::unshownTexts(view.get(), {"alpha notes"}), QStringList());
    QVERIFY(find<QPushButton>(*view, "revertButton")->isVisible());
    // Revert clears the edit, so the flagged sections that follow see the saved skill.
    find<QPushButton>(*view, "revertButton")->click();

    enable(*model, {ExperimentFlag::skillQualityScore, ExperimentFlag::publishGuardrails,
                    ExperimentFlag::skillSnapshotHistory, ExperimentFlag::skillStalenessAlerts});
    model->extras().saveSnapshot(model->catalog().catalogEntry(model->catalog().selectedEntryID()));
    // The tall size lets every flagged section fit in one picture.
    view->resize(1200, 2600);
    checked(view.get(), QStringLiteral("detail-quality"));
    QCOMPARE(WidgetTest::unshownTexts(view.get(),
                                      {"Quality Score", "Publish Guardrails", "Snapshot History"}),
             QStringList());
    QVERIFY(!find<QWidget>(*view, "noQualityScore")->isVisible());
    QVERIFY(!find<QWidget>(*view, "noSnapshots")->isVisible());

    // faintTexts must be empty in both light and dark palettes.
    QCOMPARE(WidgetTest::faintTexts(view.get()), QStringList());
    WidgetTest::usePalette(WidgetTest::darkPalette());
    checked(view.get(), QStringLiteral("detail-quality-dark"));
    WidgetTest::saveShot(find<QWidget>(*view, "detail.slot.02.actions"),
                         QStringLiteral("detail-actions-dark"));
    QVERIFY(WidgetTest::paintsOnPalette(view.get(), WidgetTest::darkPalette()));
    QCOMPARE(WidgetTest::faintTexts(view.get()), QStringList());
    WidgetTest::usePalette(WidgetTest::lightPalette());

    // Flags go off before the read-only picture so it shows only the base sections.
    for (ExperimentFlag flag :
         {ExperimentFlag::skillQualityScore, ExperimentFlag::publishGuardrails,
          ExperimentFlag::skillSnapshotHistory, ExperimentFlag::skillStalenessAlerts})
        model->setExperiment(flag, false);
    view->resize(1200, 900);
    selectRepositorySkill(*model);
    checked(view.get(), QStringLiteral("detail-readonly"));
    QCOMPARE(
        WidgetTest::unshownTexts(view.get(), {"Reviews pull requests", "Read the diff first."}),
        QStringList());
    // alpha's description must be gone once the repository skill is selected.
    QCOMPARE(WidgetTest::unshownTexts(view.get(), {"Formats changelogs"}),
             QStringList({"Formats changelogs"}));

    model->catalog().selectEntry(std::nullopt);
    checked(view.get(), QStringLiteral("detail-empty"));
    QCOMPARE(WidgetTest::unshownTexts(view.get(), {"Select a skill"}), QStringList());
    // After the selection is cleared, the previous skill's text must no longer show.
    QCOMPARE(WidgetTest::unshownTexts(view.get(), {"Reviews pull requests"}),
             QStringList({"Reviews pull requests"}));
}

// QTEST_MAIN creates the application and runs every private slot. The moc include is needed
// because a Q_OBJECT class is declared in this source file.
QTEST_MAIN(TestDetailView)
#include "tst_detailview.moc"
