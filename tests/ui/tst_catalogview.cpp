/*
 * Tests the catalog list view, its row presentation and its empty state against a real model on a
 * temporary home. `init` and `cleanup` give each test function, and each of its data rows, a fresh
 * fixture, so every test builds its own skills and starts its own model before making a
 * `CatalogView` over the model's catalog, extras, installs, GitHub and workspace session. The
 * tests then drive the model through search, filters, selection, drafts and experiment flags, and
 * check what the list, its selection model and the empty state show. Some tests call the
 * presentation functions directly, with no view. Pixel tests grab the list's picture and measure
 * text contrast in every palette from `addPaletteRows`, putting the light palette back because
 * `usePalette` changes the whole application's palette.
 */
#include "WidgetTestSupport.h"

#include "model/SkillCatalog.h"
#include "model/SkillEditor.h"
#include "model/SkillExtras.h"
#include "model/WorkspaceSession.h"
#include "support/CatalogFixtures.h"
#include "support/Fixtures.h"
#include "support/ModelFixture.h"
#include "support/ModelTestAccess.h"
#include "support/WaitLimit.h"
#include "ui/kit/EmptyStateWidget.h"
#include "ui/kit/Metrics.h"
#include "ui/shell/CatalogListModel.h"
#include "ui/shell/CatalogRowPresentation.h"
#include "ui/shell/CatalogView.h"

#include <QApplication>
#include <QListView>
#include <QPushButton>
#include <QScopeGuard>
#include <QSignalSpy>
#include <QTest>

using Fixtures::makeSkill;

namespace {

// The kind of extra `rowPresentation` adds to its skill, `count` times over; `none` adds nothing,
// so that row checks that a skill without extras shows no lines and no badges.
enum class Extra {
    none,
    examples,
    checklist,
    note,
    dependencies,
    variables,
    snapshots,
    collections
};

} // namespace

// Registers `Extra` as a metatype, so it can be a QTest data column and be read back with
// `QFETCH`.
Q_DECLARE_METATYPE(Extra)

class TestCatalogView : public QObject, public ModelFixture {
    Q_OBJECT

private slots:
    // Runs once, before the first test function, so every picture and every measured width comes
    // from the same style, fonts, locale and palette.
    void initTestCase() { WidgetTest::setUpApplication(); }
    void init();
    void cleanup();

    void statusPills_data();
    void statusPills();
    void rowPresentation_data();
    void rowPresentation();
    void qualityAndStalenessColours_data();
    void qualityAndStalenessColours();
    void emptyState_data();
    void emptyState();
    void emptyStateButtonsChooseDestinations();
    void filtersMatchingNothingOfferToClear_data();
    void filtersMatchingNothingOfferToClear();
    void chooseWorkspaceConnectsTheChosenFolder_data();
    void chooseWorkspaceConnectsTheChosenFolder();
    void clickingARowAsksTheModel();
    void unsavedEditsKeepTheOldRowHighlighted();
    void searchChangesRowsWithoutReset();
    void scatteredChangesKeepTheSelectedRow();
    void selectedRowFollowsTheDraft();
    void rowTextsRead_data();
    void rowTextsRead();
    void screenshots();

private:
    // Starts the model over three skills, sorted by name, with the first selected.
    void startWithSkills();
};

void TestCatalogView::init() {
    setUpFixture();
}

void TestCatalogView::cleanup() {
    tearDownFixture();
}

// Two skills sit under the Codex root and one under the Claude root; gamma's description is empty.
// Tests that use this expect the rows alpha, beta, gamma, in that order, with alpha selected.
void TestCatalogView::startWithSkills() {
    makeSkill(home(".codex/skills/alpha"), "alpha", "Formats changelogs");
    makeSkill(home(".codex/skills/beta"), "beta", "Reviews pull requests");
    makeSkill(home(".claude/skills/gamma"), "gamma", "");
    startNewModel();
    // The sort order is set before selecting, so `constFirst()` is alpha under ascending order and
    // not whatever order the model started in.
    model->catalog().setSortOrder(CatalogSortOrder::alphabeticalAscending);
    model->catalog().selectEntry(model->catalog().filteredEntries().constFirst());
}

// The colour goes in as an int and is turned back into a `Theme::NamedColor` in `statusPills`.
void TestCatalogView::statusPills_data() {
    QTest::addColumn<CatalogStatus>("status");
    QTest::addColumn<QString>("text");
    QTest::addColumn<int>("color");
    using Theme::NamedColor;
    QTest::newRow("local") << CatalogStatus::localOnly << "Local" << int(NamedColor::gray);
    QTest::newRow("synced") << CatalogStatus::synced << "Synced" << int(NamedColor::green);
    QTest::newRow("remote") << CatalogStatus::remoteOnly << "Remote Only" << int(NamedColor::blue);
    QTest::newRow("installed") << CatalogStatus::installed << "Installed" << int(NamedColor::green);
    QTest::newRow("modified") << CatalogStatus::modifiedLocally << "Modified Locally"
                              << int(NamedColor::orange);
    QTest::newRow("update") << CatalogStatus::updateAvailable << "Update Available"
                            << int(NamedColor::teal);
    QTest::newRow("conflict") << CatalogStatus::conflict << "Conflict" << int(NamedColor::red);
}

void TestCatalogView::statusPills() {
    QFETCH(CatalogStatus, status);
    QFETCH(QString, text);
    QFETCH(int, color);
    // The extra parentheses keep the comma inside the braced `BadgeStyle` from splitting the
    // macro's arguments. The whole badge is compared, so the text and the colour are checked
    // together.
    QCOMPARE(statusPillStyle(status), (BadgeStyle{text, Theme::NamedColor(color)}));
}

// For the checklist, `count` is how many of three items are completed. For collections, at most
// three badges show and the rest is summed up: five collections give C1, C2, C3 and "+2 more".
void TestCatalogView::rowPresentation_data() {
    QTest::addColumn<Extra>("extra");
    QTest::addColumn<int>("count");
    QTest::addColumn<QStringList>("lines");
    QTest::addColumn<QStringList>("collections");
    QTest::addColumn<QString>("overflow");

    QTest::newRow("default flags")
        << Extra::none << 0 << QStringList() << QStringList() << QString();
    QTest::newRow("one example") << Extra::examples << 1 << QStringList{"1 saved example"}
                                 << QStringList() << QString();
    QTest::newRow("two examples") << Extra::examples << 2 << QStringList{"2 saved examples"}
                                  << QStringList() << QString();
    QTest::newRow("checklist done")
        << Extra::checklist << 3 << QStringList{"Checklist 3/3 complete"} << QStringList()
        << QString();
    QTest::newRow("checklist open")
        << Extra::checklist << 2 << QStringList{"Checklist 2/3 complete"} << QStringList()
        << QString();
    QTest::newRow("note") << Extra::note << 1 << QStringList{"Private note saved"} << QStringList()
                          << QString();
    QTest::newRow("one dependency")
        << Extra::dependencies << 1 << QStringList{"1 linked skill dependency"} << QStringList()
        << QString();
    QTest::newRow("two dependencies")
        << Extra::dependencies << 2 << QStringList{"2 linked skill dependencies"} << QStringList()
        << QString();
    QTest::newRow("one variable") << Extra::variables << 1 << QStringList{"1 template variable"}
                                  << QStringList() << QString();
    QTest::newRow("two variables") << Extra::variables << 2 << QStringList{"2 template variables"}
                                   << QStringList() << QString();
    QTest::newRow("one snapshot") << Extra::snapshots << 1 << QStringList{"1 snapshot"}
                                  << QStringList() << QString();
    QTest::newRow("two snapshots")
        << Extra::snapshots << 2 << QStringList{"2 snapshots"} << QStringList() << QString();
    QTest::newRow("three collections")
        << Extra::collections << 3 << QStringList() << QStringList{"C1", "C2", "C3"} << QString();
    QTest::newRow("four collections")
        << Extra::collections << 4 << QStringList() << QStringList{"C1", "C2", "C3"} << "+1 more";
    QTest::newRow("five collections")
        << Extra::collections << 5 << QStringList() << QStringList{"C1", "C2", "C3"} << "+2 more";
}

void TestCatalogView::rowPresentation() {
    QFETCH(Extra, extra);
    QFETCH(int, count);
    QFETCH(QStringList, lines);
    QFETCH(QStringList, collections);
    QFETCH(QString, overflow);

    // A single skill with an empty description, so the summary checked below is empty and
    // `constFirst()` is always this entry.
    makeSkill(home(".codex/skills/alpha"), "alpha", "");
    startNewModel();
    const CatalogEntry entry = model->catalog().catalogEntries().constFirst();
    // Turns on one experiment; used below to switch on the flag of every extra.
    const auto flag = [this](ExperimentFlag flag) { model->setExperiment(flag, true); };
    // Each pass adds one item of the chosen kind to the entry, so `count` is the number of items
    // in every case except the checklist, which is completed further down.
    for (int i = 0; i < count; ++i) {
        switch (extra) {
        case Extra::none:
            break;
        case Extra::examples:
            model->extras().addItem<SkillExamplePrompt>(entry);
            break;
        case Extra::checklist:
            model->extras().addItem<SkillRunbookItem>(entry);
            break;
        case Extra::note:
            model->extras().updatePrivateNote(QStringLiteral("Remember the flag"), entry);
            break;
        case Extra::dependencies:
            model->extras().addItem<SkillDependency>(entry);
            break;
        case Extra::variables:
            // Each variable gets its own name, name0, name1 and so on, so two passes give two
            // variables rather than one variable added twice.
            model->extras().addTemplateVariable(entry, QStringLiteral("name%1").arg(i));
            break;
        case Extra::snapshots: {
            // Each snapshot keeps a different text.
            SkillEditorDraft draft = model->editor().editorDraft();
            draft.body = QStringLiteral("Body %1\n").arg(i);
            model->editor().setEditorDraft(draft);
            model->extras().saveSnapshot(entry);
            break;
        }
        case Extra::collections:
            // Names start at C1 (`i + 1`), which is what the expected badge texts assume.
            model->extras().createCollection(QStringLiteral("C%1").arg(i + 1), entry);
            break;
        }
    }
    // The loop above has already added `count` items, two or three. This tops the list up to three
    // and then completes the first `count` items. For example, count 2 gives three items with two
    // toggled, which reads "Checklist 2/3 complete".
    if (extra == Extra::checklist) {
        // Three items, `count` of them completed.
        while (model->extras().items<SkillRunbookItem>(entry).size() < 3)
            model->extras().addItem<SkillRunbookItem>(entry);
        for (int i = 0; i < count; ++i)
            model->extras().toggleRunbookItem(model->extras().items<SkillRunbookItem>(entry)[i],
                                              entry);
    }
    // Every extra is hidden while its flag is off, the default.
    CatalogRowPresentation row = catalogRowPresentation(*model, model->extras(), entry);
    QVERIFY(row.extras.isEmpty());
    QVERIFY(row.collections.isEmpty());

    // All seven extra flags go on together, so one data row checks only the line of its own extra
    // while the others have nothing to show.
    for (ExperimentFlag each :
         {ExperimentFlag::skillExamplePrompts, ExperimentFlag::skillRunbookChecklists,
          ExperimentFlag::skillNotes, ExperimentFlag::skillDependencies,
          ExperimentFlag::skillTemplateVariables, ExperimentFlag::skillSnapshotHistory,
          ExperimentFlag::skillCollections})
        flag(each);
    // The presentation is built again from the catalog's current first entry, now that the flags
    // are on.
    row = catalogRowPresentation(*model, model->extras(),
                                 model->catalog().catalogEntries().constFirst());
    // Turning the flags on leaves the row's base fields alone. Alpha, found under the Codex root,
    // gets the terminal tool symbol and the folder source symbol with no source colour. Its empty
    // description gives an empty summary.
    QCOMPARE(row.title, QStringLiteral("alpha"));
    QCOMPARE(row.toolSymbol, QStringLiteral("terminal"));
    QCOMPARE(row.summary, QString());
    QCOMPARE(row.sourceSymbol, QStringLiteral("folder"));
    QVERIFY(!row.sourceColor);
    QStringList texts;
    for (const CatalogRowLine& line : row.extras)
        texts.append(line.text);
    QCOMPARE(texts, lines);
    // Only a fully completed checklist is coloured, in green; a partly completed one has no colour
    // of its own.
    if (extra == Extra::checklist)
        QVERIFY(row.extras.constFirst().color ==
                (count == 3 ? std::optional(Theme::NamedColor::green) : std::nullopt));
    QStringList names;
    for (const BadgeStyle& badge : row.collections) {
        names.append(badge.text);
        // New collections take their colours in turn; each badge follows its token.
        QVERIFY(badge.color != Theme::NamedColor::gray);
    }
    QCOMPARE(names, collections);
    // Empty when there are three collections or fewer; otherwise "+N more", with N the number past
    // the third.
    QCOMPARE(row.collectionOverflow, overflow);
}

// Each threshold, 85, 70 and 50, is tested from both sides. For example, 85 is green and 84 teal,
// and 50 is orange and 49 red.
void TestCatalogView::qualityAndStalenessColours_data() {
    QTest::addColumn<int>("score");
    QTest::addColumn<int>("color");
    using Theme::NamedColor;
    QTest::newRow("85") << 85 << int(NamedColor::green);
    QTest::newRow("84") << 84 << int(NamedColor::teal);
    QTest::newRow("70") << 70 << int(NamedColor::teal);
    QTest::newRow("69") << 69 << int(NamedColor::orange);
    QTest::newRow("50") << 50 << int(NamedColor::orange);
    QTest::newRow("49") << 49 << int(NamedColor::red);
}

void TestCatalogView::qualityAndStalenessColours() {
    QFETCH(int, score);
    QFETCH(int, color);
    QCOMPARE(int(qualityColor(score)), color);
    // The staleness colours do not depend on the data row. A current skill gets no colour, an
    // empty optional; the other three states each have one.
    QVERIFY(!stalenessLineColor(SkillStalenessState::current));
    QVERIFY(stalenessLineColor(SkillStalenessState::needsReview) == Theme::NamedColor::orange);
    QVERIFY(stalenessLineColor(SkillStalenessState::stale) == Theme::NamedColor::red);
    QVERIFY(stalenessLineColor(SkillStalenessState::updatePending) == Theme::NamedColor::teal);
}

// `withRoot` creates the Codex skills folder before the model starts. `withSource` gives the
// GitHub model one git source. `githubFlag` turns on GitHub sources after the view is shown.
// `collaboration` goes to `startNewModel`. A non-empty `collection` creates that collection and
// selects it. The `buttons` column lists the shown buttons in the order `findChildren` returns
// them.
void TestCatalogView::emptyState_data() {
    QTest::addColumn<bool>("withRoot");
    QTest::addColumn<bool>("withSource");
    QTest::addColumn<bool>("githubFlag");
    QTest::addColumn<bool>("collaboration");
    QTest::addColumn<QString>("collection");
    QTest::addColumn<QString>("title");
    QTest::addColumn<QString>("symbol");
    QTest::addColumn<QStringList>("buttons");

    QTest::newRow("no roots") << false << false << false << false << QString()
                              << "Add a skill directory"
                              << "folder.badge.plus"
                              << QStringList{"Open Sources", "Open Experiments"};
    // With GitHub sources on, the same second button offers to add a GitHub source instead of
    // opening the experiments; `emptyStateButtonsChooseDestinations` clicks it both ways.
    QTest::newRow("no roots, github on")
        << false << false << true << false << QString() << "Add a skill directory"
        << "folder.badge.plus" << QStringList{"Open Sources", "Add GitHub Source"};
    QTest::newRow("roots and a source")
        << true << true << false << false << QString() << "No skills yet"
        << "square.stack.3d.up" << QStringList();
    QTest::newRow("needs workspace") << true << true << false << true << QString()
                                     << "Choose a workspace when you're ready to share"
                                     << "square.stack.3d.up" << QStringList{"Choose Workspace"};
    // A selected collection names the state even though no skill root exists, while the buttons
    // still offer sources and a workspace.
    QTest::newRow("collection first")
        << false << true << false << true << "Drafts"
        << "No skills in Drafts"
        << "folder.badge.plus" << QStringList{"Open Sources", "Choose Workspace"};
}

void TestCatalogView::emptyState() {
    QFETCH(bool, withRoot);
    QFETCH(bool, withSource);
    QFETCH(bool, githubFlag);
    QFETCH(bool, collaboration);
    QFETCH(QString, collection);
    QFETCH(QString, title);
    QFETCH(QString, symbol);
    QFETCH(QStringList, buttons);

    if (withRoot)
        QDir().mkpath(home(".codex/skills"));
    // The `collaboration` column is passed as `startNewModel`'s second argument.
    startNewModel(std::chrono::seconds(300), collaboration);
    CatalogView view(*model, model->catalog(), model->extras(), model->installs(), model->gitHub(),
                     model->workspaceSession());
    view.resize(420, 700);
    view.show();
    // The flag is set after the view is shown, so the view has to follow the change rather than
    // read the flag once when it is built.
    if (githubFlag)
        model->setExperiment(ExperimentFlag::githubSources, true);
    if (withSource) {
        GitRepositorySource source;
        source.id = QUuid::createUuid();
        source.name = QStringLiteral("tools");
        ModelTestAccess::setGitSources(model->gitHub(), {source});
    }
    if (!collection.isEmpty()) {
        // The collection is created with no skill in it and selected through test access, not
        // through the UI.
        model->extras().createCollection(collection, std::nullopt);
        ModelTestAccess::setSelectedCollectionID(
            model->catalog(), model->extras().skillFeatureState().collections.constFirst().id);
    }
    // A search that matches nothing shows the same state as an empty catalog.
    model->catalog().setSearchText(QStringLiteral("nothing matches this"));

    QVERIFY(view.isShowingEmptyState());
    auto* state = view.findChild<EmptyStateWidget*>(QStringLiteral("catalogEmptyState"));
    QCOMPARE(state->title(), title);
    QCOMPARE(state->symbol(), symbol);
    // The description is compared with what `catalogEmptyState` computes for the same model, so
    // this checks that the view shows the state's description without fixing its wording here.
    QCOMPARE(state->description(),
             catalogEmptyState(*model, model->catalog(), model->extras(), model->installs(),
                               model->gitHub(), model->workspaceSession())
                 .description);
    QStringList shown;
    // Hidden buttons stay children of the state; only those visible to it count as shown.
    for (QPushButton* button : state->findChildren<QPushButton*>()) {
        if (button->isVisibleTo(state))
            shown.append(button->text());
    }
    QCOMPARE(shown, buttons);
}

// The model starts with no skill root. The GitHub action button leads to the experiments while
// GitHub sources are off. Once the flag is on, the same button changes its text and leads to the
// GitHub sources. The open-sources button then leads to the GitHub sources too.
void TestCatalogView::emptyStateButtonsChooseDestinations() {
    startNewModel();
    CatalogView view(*model, model->catalog(), model->extras(), model->installs(), model->gitHub(),
                     model->workspaceSession());
    view.show();
    QVERIFY(QTest::qWaitForWindowExposed(&view));
    auto* third = view.findChild<QPushButton*>(QStringLiteral("gitHubActionButton"));
    QTest::mouseClick(third, Qt::LeftButton);
    // Compared as strings, so a mismatch prints the destinations' names.
    QCOMPARE(toString(model->selectedSidebarDestination()),
             toString(SidebarDestination::experiments));
    model->setExperiment(ExperimentFlag::githubSources, true);
    QCOMPARE(third->text(), QStringLiteral("Add GitHub Source"));
    QTest::mouseClick(third, Qt::LeftButton);
    QCOMPARE(toString(model->selectedSidebarDestination()),
             toString(SidebarDestination::githubSources));
    // Moved back to skills first, so the next check only passes if the open-sources click really
    // moves the destination.
    model->setSelectedSidebarDestination(SidebarDestination::skills);
    QTest::mouseClick(view.findChild<QPushButton*>(QStringLiteral("openSourcesButton")),
                      Qt::LeftButton);
    QCOMPARE(toString(model->selectedSidebarDestination()),
             toString(SidebarDestination::githubSources));
}

// The filter travels as an int and is cast back to `CatalogFilter`. As the expected rows show, the
// conflict filter alone hides all three skills of `startWithSkills`, and so does adding the search
// "a" to it.
void TestCatalogView::filtersMatchingNothingOfferToClear_data() {
    QTest::addColumn<bool>("withSkills");
    QTest::addColumn<QString>("search");
    QTest::addColumn<int>("filter");
    QTest::addColumn<QString>("title");
    QTest::addColumn<QString>("description");
    QTest::addColumn<QStringList>("buttons");
    const QString noMatch = "No matching skills";
    const QString noMatchDescription = "No skills match the current filters.";
    QTest::newRow("search hides every skill")
        << true << "no such skill" << int(CatalogFilter::all) << noMatch << noMatchDescription
        << QStringList{"Clear Filters"};
    QTest::newRow("status hides every skill")
        << true << "" << int(CatalogFilter::conflict) << noMatch << noMatchDescription
        << QStringList{"Clear Filters"};
    QTest::newRow("search and status hide every skill")
        << true << "a" << int(CatalogFilter::conflict) << noMatch << noMatchDescription
        << QStringList{"Clear Filters"};
    // With nothing to show, the filters are not why the list is empty.
    for (const CatalogFilter filter : {CatalogFilter::all, CatalogFilter::conflict})
        QTest::addRow("no skills at all, %s", qPrintable(toString(filter)))
            << false << "no such skill" << int(filter) << "No skills yet"
            << "Discovery and indexing will populate this catalog."
            << QStringList{"Open Experiments"};
}

void TestCatalogView::filtersMatchingNothingOfferToClear() {
    QFETCH(bool, withSkills);
    QFETCH(QString, search);
    QFETCH(int, filter);
    QFETCH(QString, title);
    QFETCH(QString, description);
    QFETCH(QStringList, buttons);
    if (withSkills) {
        startWithSkills();
    } else {
        // The root is created so the state is the one for a catalog with no skills, not the one
        // asking for a skill directory.
        QDir().mkpath(home(".codex/skills"));
        startNewModel();
    }
    CatalogView view(*model, model->catalog(), model->extras(), model->installs(), model->gitHub(),
                     model->workspaceSession());
    view.resize(400, 600);
    view.show();
    QVERIFY(QTest::qWaitForWindowExposed(&view));
    model->catalog().setSearchText(search);
    model->catalog().setFilter(CatalogFilter(filter));

    QVERIFY(view.isShowingEmptyState());
    auto* state = view.findChild<EmptyStateWidget*>(QStringLiteral("catalogEmptyState"));
    QCOMPARE(state->title(), title);
    QCOMPARE(state->description(), description);
    QStringList shown;
    for (QPushButton* button : state->findChildren<QPushButton*>()) {
        if (button->isVisibleTo(state))
            shown.append(button->text());
    }
    QCOMPARE(shown, buttons);
    // The pictures and contrast checks run only for the rows that have skills behind the filters.
    if (!withSkills)
        return;
    // The title, the description and the button must each be readable in the picture, not just
    // present as widgets.
    QCOMPARE(WidgetTest::unshownTexts(&view, {title, description, "Clear Filters"}), QStringList());
    // The data tag with its spaces turned into dashes names the shot, for example
    // "catalog-filtered-out-search-hides-every-skill-light".
    const QString shot = QStringLiteral("catalog-filtered-out-") +
                         QString::fromLatin1(QTest::currentDataTag()).replace(u' ', u'-');
    WidgetTest::saveShot(&view, shot + QStringLiteral("-light"));
    QCOMPARE(WidgetTest::faintTexts(&view), QStringList());
    WidgetTest::usePalette(WidgetTest::darkPalette());
    WidgetTest::saveShot(&view, shot + QStringLiteral("-dark"));
    QCOMPARE(WidgetTest::faintTexts(&view), QStringList());
    // In the dark palette, most of the view must be painted in the palette's own window or base
    // colour.
    QVERIFY(WidgetTest::paintsOnPalette(&view, WidgetTest::darkPalette()));
    // Back to light before clicking, so the rest of this test runs in the default palette.
    WidgetTest::usePalette(WidgetTest::lightPalette());

    // Clear Filters resets both the status filter and the search text, and all three skills come
    // back into the list.
    QTest::mouseClick(view.findChild<QPushButton*>(QStringLiteral("clearFiltersButton")),
                      Qt::LeftButton);
    QCOMPARE(toString(model->catalog().filter()), toString(CatalogFilter::all));
    QCOMPARE(model->catalog().searchText(), QString());
    QVERIFY(!view.isShowingEmptyState());
    QCOMPARE(view.filteredCount(), 3);
}

void TestCatalogView::chooseWorkspaceConnectsTheChosenFolder_data() {
    QTest::addColumn<bool>("chosen");
    // Only the row where a folder is chosen gives the recording desktop a `chosenDirectory`; the
    // cancelled row leaves it unset.
    QTest::newRow("a folder chosen") << true;
    QTest::newRow("cancelled") << false;
}

void TestCatalogView::chooseWorkspaceConnectsTheChosenFolder() {
    QFETCH(bool, chosen);
    QDir().mkpath(home(".codex/skills"));
    // With collaboration on and no workspace yet, the empty state offers the Choose Workspace
    // button.
    startNewModel(std::chrono::seconds(300), true);
    CatalogView view(*model, model->catalog(), model->extras(), model->installs(), model->gitHub(),
                     model->workspaceSession());
    view.show();
    QVERIFY(QTest::qWaitForWindowExposed(&view));
    auto* choose = view.findChild<QPushButton*>(QStringLiteral("chooseWorkspaceButton"));
    QVERIFY(choose->isVisible());
    const QString folder = env->path(QStringLiteral("team"));
    QVERIFY(QDir().mkpath(folder));
    if (chosen)
        desktop->chosenDirectory = folder;
    // Kept so the cancelled case can show that no activity message was added.
    const QStringList before = activityMessages(*model);

    QTest::mouseClick(choose, Qt::LeftButton);
    // Waits up to the fixture's limit for the chooser request, which must carry the dialog's
    // prompt and its accept button text.
    QTRY_COMPARE_WITH_TIMEOUT(desktop->chooserRequests.size(), 1, Fixtures::kWaitLimitMs);
    QCOMPARE(desktop->chooserRequests.constFirst(),
             (RecordingDesktopServices::ChooserRequest{"Choose or create a workspace folder",
                                                       "Use Workspace"}));
    if (!chosen) {
        QVERIFY(!model->workspaceSession()->workspace());
        QVERIFY(!model->errorMessage());
        QCOMPARE(activityMessages(*model), before);
        QVERIFY(choose->isVisible());
        return;
    }
    // `value(0)` gives an empty string while there are no messages yet, so the wait keeps polling
    // until the first message names the folder "team".
    QTRY_COMPARE_WITH_TIMEOUT(activityMessages(*model).value(0),
                              QStringLiteral("Workspace set to team"), Fixtures::kWaitLimitMs);
    QVERIFY(!model->errorMessage());
    QVERIFY(model->workspaceSession()->workspace());
    QCOMPARE(model->workspaceSession()->workspace()->path, folder);
    // With a workspace chosen the empty state no longer offers one.
    QVERIFY(!choose->isVisible());
    QCOMPARE(view.findChild<EmptyStateWidget*>(QStringLiteral("catalogEmptyState"))->title(),
             QStringLiteral("No skills yet"));
}

// A click on a row selects its entry in the model, and the list highlights it. A click below the
// rows clears both. A selection made through the model moves the highlight.
void TestCatalogView::clickingARowAsksTheModel() {
    startWithSkills();
    CatalogView view(*model, model->catalog(), model->extras(), model->installs(), model->gitHub(),
                     model->workspaceSession());
    view.resize(420, 700);
    view.show();
    QVERIFY(QTest::qWaitForWindowExposed(&view));
    QListView* list = view.list();
    QCOMPARE(list->model()->rowCount(), 3);
    QCOMPARE(model->catalog().selectedEntryID(),
             model->catalog().filteredEntries().constFirst().id);
    QVERIFY(list->selectionModel()->isRowSelected(0));

    QTest::mouseClick(list->viewport(), Qt::LeftButton, {},
                      list->visualRect(list->model()->index(1, 0)).center());
    QCOMPARE(model->catalog().selectedEntryID(), model->catalog().filteredEntries().at(1).id);
    QVERIFY(list->selectionModel()->isRowSelected(1));

    // Empty space under the rows asks for no selection.
    QTest::mouseClick(list->viewport(), Qt::LeftButton, {},
                      QPoint(20, list->viewport()->height() - 5));
    QVERIFY(!model->catalog().selectedEntryID());
    QVERIFY(list->selectionModel()->selectedIndexes().isEmpty());

    // A selection made elsewhere shows at once.
    model->catalog().selectEntry(model->catalog().filteredEntries().at(2));
    QVERIFY(list->selectionModel()->isRowSelected(2));
}

// With an unsaved draft, clicking another row only asks for confirmation: neither the model's
// selection nor the list's highlight moves until the change is confirmed.
void TestCatalogView::unsavedEditsKeepTheOldRowHighlighted() {
    startWithSkills();
    CatalogView view(*model, model->catalog(), model->extras(), model->installs(), model->gitHub(),
                     model->workspaceSession());
    view.resize(420, 700);
    view.show();
    QVERIFY(QTest::qWaitForWindowExposed(&view));
    QListView* list = view.list();
    SkillEditorDraft draft = model->editor().editorDraft();
    draft.body += QStringLiteral("\nMore");
    model->editor().setEditorDraft(draft);
    QVERIFY(model->editor().hasUnsavedChanges());

    const QString first = model->catalog().filteredEntries().at(0).id;
    const QString second = model->catalog().filteredEntries().at(1).id;
    QTest::mouseClick(list->viewport(), Qt::LeftButton, {},
                      list->visualRect(list->model()->index(1, 0)).center());
    QVERIFY(model->pendingConfirmation());
    QCOMPARE(model->pendingConfirmation()->title, QStringLiteral("Discard unsaved changes?"));
    QCOMPARE(model->catalog().selectedEntryID(), first);
    QVERIFY(list->selectionModel()->isRowSelected(0));
    QVERIFY(!list->selectionModel()->isRowSelected(1));

    // Confirming selects the new entry, and the list follows.
    model->setPendingConfirmation(std::nullopt);
    model->catalog().selectEntry(model->catalog().catalogEntry(second));
    QVERIFY(list->selectionModel()->isRowSelected(1));
    QVERIFY(!list->selectionModel()->isRowSelected(0));
}

// Narrowing and widening the search must change the rows by removing and inserting them, never by
// resetting the model, and the rows must come back in their sorted order.
void TestCatalogView::searchChangesRowsWithoutReset() {
    startWithSkills();
    CatalogView view(*model, model->catalog(), model->extras(), model->installs(), model->gitHub(),
                     model->workspaceSession());
    view.show();
    QAbstractItemModel* rows = view.list()->model();
    QSignalSpy resets(rows, &QAbstractItemModel::modelReset);
    QSignalSpy removed(rows, &QAbstractItemModel::rowsRemoved);
    QSignalSpy inserted(rows, &QAbstractItemModel::rowsInserted);
    // Paths are searched too, and a temporary folder's random name may hold two letters.
    model->catalog().setSearchText(QStringLiteral("e"));
    model->catalog().setSearchText(QStringLiteral("beta"));
    QCOMPARE(rows->rowCount(), 1);
    QCOMPARE(rows->data(rows->index(0, 0)).toString(), QStringLiteral("beta"));
    model->catalog().setSearchText(QString());
    QCOMPARE(rows->rowCount(), 3);
    // No reset at all: every change went through row removals and insertions, checked just below.
    QCOMPARE(resets.size(), 0);
    QVERIFY(removed.size() > 0);
    QVERIFY(inserted.size() > 0);
    QStringList names;
    for (int i = 0; i < rows->rowCount(); ++i)
        names.append(rows->data(rows->index(i, 0)).toString());
    QCOMPARE(names, (QStringList{"alpha", "beta", "gamma"}));
    // A new order is a new list.
    model->catalog().setSortOrder(CatalogSortOrder::alphabeticalDescending);
    // After the order flips, gamma leads the list.
    QCOMPARE(rows->data(rows->index(0, 0)).toString(), QStringLiteral("gamma"));
}

// A search that keeps every other row changes the list in one step instead of one per gap; the
// selected row must still be the selected entry's, before and after.
void TestCatalogView::scatteredChangesKeepTheSelectedRow() {
    // Forty skills from skill-00-even to skill-39-odd. The zero-padded number makes name order
    // match number order, and the parity word lets a search keep every other row. The shared
    // description contains neither word.
    for (int i = 0; i < 40; ++i) {
        const QString name = QStringLiteral("skill-%1-%2")
                                 .arg(i, 2, 10, QLatin1Char('0'))
                                 .arg(i % 2 == 0 ? QStringLiteral("even") : QStringLiteral("odd"));
        makeSkill(home(".codex/skills/" + name), name, "Keeps notes");
    }
    startNewModel();
    SkillCatalog& catalog = model->catalog();
    catalog.setSortOrder(CatalogSortOrder::alphabeticalAscending);
    CatalogView view(*model, catalog, model->extras(), model->installs(), model->gitHub(),
                     model->workspaceSession());
    view.resize(420, 700);
    view.show();
    QVERIFY(QTest::qWaitForWindowExposed(&view));
    QAbstractItemModel* rows = view.list()->model();
    // Entry IDs are the skills' paths here, so the path is used to look up the entry to select.
    const QString selected = home(".codex/skills/skill-20-even");
    catalog.selectEntry(catalog.catalogEntry(selected));
    // Row 20 in ascending order, since the names run from 00 to 39.
    QCOMPARE(view.list()->currentIndex().row(), 20);
    QSignalSpy resets(rows, &QAbstractItemModel::modelReset);
    // What else holds on to a row follows its entry as well.
    const QPersistentModelIndex held(rows->index(20, 0));
    // Reads the entry ID of each list row. Comparing this with the catalog's filtered order proves
    // the list holds the same entries in the same order after each change made in one step.
    const auto shownIDs = [rows] {
        QStringList ids;
        for (int i = 0; i < rows->rowCount(); ++i)
            ids.append(rows->index(i, 0).data(CatalogListModel::EntryIDRole).toString());
        return ids;
    };
    const auto filteredIDs = [&catalog] {
        QStringList ids;
        for (const CatalogEntry& entry : catalog.filteredEntries())
            ids.append(entry.id);
        return ids;
    };
    const auto selectedRows = [&view] {
        QList<int> numbers;
        for (const QModelIndex& index : view.list()->selectionModel()->selectedIndexes())
            numbers.append(index.row());
        return numbers;
    };

    catalog.setSearchText(QStringLiteral("even"));
    QCOMPARE(rows->rowCount(), 20);
    QCOMPARE(shownIDs(), filteredIDs());
    // Searching "even" keeps skills 00, 02 up to 38. Skill 20 is the eleventh of them, so the
    // selection, the current index and the held index all move to row 10.
    QCOMPARE(selectedRows(), QList<int>{10});
    QCOMPARE(view.list()->currentIndex().row(), 10);
    QCOMPARE(held.row(), 10);

    catalog.setSearchText(QString());
    QCOMPARE(rows->rowCount(), 40);
    QCOMPARE(shownIDs(), filteredIDs());
    QCOMPARE(selectedRows(), QList<int>{20});
    QCOMPARE(view.list()->currentIndex().row(), 20);
    // Clearing the search puts the odd rows back in between, and the selected entry returns to row
    // 20.
    QCOMPARE(held.row(), 20);

    // The selected entry's row leaves the list, and the selection with it.
    catalog.setSearchText(QStringLiteral("odd"));
    QCOMPARE(shownIDs(), filteredIDs());
    QVERIFY(selectedRows().isEmpty());
    // Once its row is gone, the persistent index is no longer valid.
    QVERIFY(!held.isValid());
    QCOMPARE(resets.size(), 0);
}

// With the quality score on, each row shows a quality line worked out from the skill's text.
// `lines` reads what the list model presents for a row, and `freshLines` builds the presentation
// straight from the model, for comparison.
void TestCatalogView::selectedRowFollowsTheDraft() {
    startWithSkills();
    model->setExperiment(ExperimentFlag::skillQualityScore, true);
    CatalogView view(*model, model->catalog(), model->extras(), model->installs(), model->gitHub(),
                     model->workspaceSession());
    view.resize(420, 700);
    view.show();
    QVERIFY(QTest::qWaitForWindowExposed(&view));
    auto* rows = qobject_cast<CatalogListModel*>(view.list()->model());
    QVERIFY(rows);
    const auto lines = [rows](int row) {
        QStringList texts;
        for (const CatalogRowLine& line : rows->presentation(row).extras)
            texts.append(line.text);
        return texts;
    };
    const auto freshLines = [this](int row) {
        QStringList texts;
        for (const CatalogRowLine& line :
             catalogRowPresentation(*model, model->extras(),
                                    model->catalog().filteredEntries().at(row))
                 .extras)
            texts.append(line.text);
        return texts;
    };
    const QStringList saved = lines(0);
    const QStringList beta = lines(1);

    // Typing into the selected skill changes its quality line at once.
    const SkillEditorDraft savedDraft = model->editor().editorDraft();
    SkillEditorDraft typed = savedDraft;
    // A cleared description and a one-character body change the quality line; the next check
    // proves the change.
    typed.description.clear();
    typed.body = QStringLiteral("x");
    model->editor().setEditorDraft(typed);
    QVERIFY(freshLines(0) != saved);
    QCOMPARE(lines(0), freshLines(0));
    // The other row keeps what it showed before; only the selected row reflects the draft.
    QCOMPARE(lines(1), beta);

    // A discard shows the saved skill again.
    model->editor().setEditorDraft(savedDraft);
    QCOMPARE(lines(0), saved);

    // The row the selection leaves drops the draft it showed.
    model->editor().setEditorDraft(typed);
    QCOMPARE(lines(0), freshLines(0));
    model->catalog().selectEntry(model->catalog().filteredEntries().at(1));
    // Selecting beta while the typed draft is still set makes alpha's row show its saved text
    // again.
    QCOMPARE(lines(0), saved);
}

namespace {

// The contrasts of the texts of the catalog row at `row` in the list's picture: the status pill
// at the end of the title line, the summary under it and the source label under that, each
// against what it is painted on.
struct RowContrasts {
    // Each field is a contrast ratio from `paintedContrast`, 1 for a single colour and up to 21.
    double pill = 0;
    double summary = 0;
    double source = 0;
};

// The row's fill is the most common colour of its whole rectangle. The columns and pixel rows
// where the fill is also most common span the row's inner area, which is then trimmed by the small
// radius on the left and right. Painted bands of that area give the title line, the summary and
// the source label, in that order. With fewer than three bands the contrasts cannot be read, so
// the result is empty.
std::optional<RowContrasts> rowContrasts(const QImage& picture, const QListView& list, int row) {
    const QRect rect = list.visualRect(list.model()->index(row, 0));
    // The row's fill covers most of it; the columns and pixel rows it covers are those whose most
    // common colour it is, and its rounded corners stay out of the columns looked at.
    const auto mostCommon = [&picture](const QList<QPoint>& points) {
        QHash<QRgb, int> counts;
        for (const QPoint& point : points)
            ++counts[picture.pixel(point)];
        return QColor(std::max_element(counts.cbegin(), counts.cend()).key());
    };
    QList<QPoint> all;
    for (int y = rect.top(); y <= rect.bottom(); ++y) {
        for (int x = rect.left(); x <= rect.right(); ++x)
            all.append(QPoint(x, y));
    }
    const QColor fill = mostCommon(all);
    QRect columns;
    for (int x = rect.left(); x <= rect.right(); ++x) {
        QList<QPoint> column;
        for (int y = rect.top(); y <= rect.bottom(); ++y)
            column.append(QPoint(x, y));
        if (mostCommon(column) == fill)
            columns |= QRect(x, rect.top(), 1, rect.height());
    }
    QRect rows;
    for (int y = rect.top(); y <= rect.bottom(); ++y) {
        QList<QPoint> line;
        for (int x = rect.left(); x <= rect.right(); ++x)
            line.append(QPoint(x, y));
        if (mostCommon(line) == fill)
            rows |= QRect(rect.left(), y, rect.width(), 1);
    }
    const int radius = int(Radius::small);
    const QRect inner = (columns & rows).adjusted(radius, 0, -radius, 0);
    const QList<QRect> bands = WidgetTest::paintedBands(picture, inner, fill);
    if (bands.size() < 3)
        return std::nullopt;
    // The pill is the run of painted pixels at the end of the title line, its capsule unbroken.
    const QRect& title = bands.at(0);
    const int middle = title.center().y();
    int right = title.right();
    while (right > title.left() && picture.pixelColor(right, middle) == fill)
        --right;
    int left = right;
    while (left > title.left() && picture.pixelColor(left - 1, middle) != fill)
        --left;
    const int across = (left + right) / 2;
    int top = title.top();
    while (top < title.bottom() && picture.pixelColor(across, top) == fill)
        ++top;
    int bottom = title.bottom();
    while (bottom > top && picture.pixelColor(across, bottom) == fill)
        --bottom;
    const int height = bottom - top + 1;
    // Clear of the capsule's rounded ends and its antialiased edge.
    const QRect capsule = QRect(left + height / 2, top + 2, right - left + 1 - height, height - 4);
    // The source label stands after its symbol, which has a white mark of its own.
    const QRect& source = bands.at(2);
    // True when any pixel of column `x` inside the source band differs from the fill.
    const auto painted = [&](int x) {
        for (int y = source.top(); y <= source.bottom(); ++y) {
            if (picture.pixelColor(x, y) != fill)
                return true;
        }
        return false;
    };
    // Skips the blank columns before the symbol. It then walks past the symbol until at least four
    // blank columns follow each other, and stops at the next painted column, where the label text
    // begins. Gaps under four columns inside the symbol do not end the walk.
    int label = source.left();
    while (label < source.right() && !painted(label))
        ++label;
    for (int blank = 0; label < source.right() && (blank < 4 || !painted(label)); ++label)
        blank = painted(label) ? 0 : blank + 1;
    // The pill is measured inside its capsule, the summary over its whole band, and the source
    // only from its label onward, leaving the symbol out.
    return RowContrasts{
        WidgetTest::paintedContrast(picture, capsule),
        WidgetTest::paintedContrast(picture, bands.at(1)),
        WidgetTest::paintedContrast(picture, source.adjusted(label - source.left(), 0, 0, 0))};
}

} // namespace

// One data row for each palette every text must read in.
void TestCatalogView::rowTextsRead_data() {
    WidgetTest::addPaletteRows();
}

// Every status pill, the summary and a GitHub skill's source label read on the selected row, on
// the accent, and on a row that is not selected.
void TestCatalogView::rowTextsRead() {
    QFETCH(QPalette, palette);
    QVERIFY(QDir().mkpath(home(".codex/skills")));
    startNewModel();
    QList<CatalogEntry> entries;
    // One entry for each catalog status, each a GitHub repository skill whose first argument is
    // the pill text lowercased with spaces as dashes. Each skill gets a summary, so every row has
    // the three bands `rowContrasts` expects.
    for (const CatalogStatus status : enumValues<CatalogStatus>()) {
        const QString name = statusPillStyle(status).text;
        GitRepositorySkill skill = CatalogFixtures::repository(
            name.toLower().replace(u' ', u'-'), name, QStringLiteral("hash-") + name);
        skill.summary = QStringLiteral("Reviews pull requests");
        CatalogEntry entry;
        entry.id = skill.id;
        entry.repositorySkill = skill;
        entry.status = status;
        entries.append(entry);
    }
    // The entries are set directly in the catalog, so their statuses are exactly the ones listed
    // and are not left to discovery.
    ModelTestAccess::setCatalogEntries(model->catalog(), entries);
    model->catalog().setSortOrder(CatalogSortOrder::alphabeticalAscending);
    WidgetTest::usePalette(palette);
    // The guard puts the light palette back even when a failed check returns from the test early,
    // so later tests do not inherit this palette.
    const auto restore = qScopeGuard([] { WidgetTest::usePalette(WidgetTest::lightPalette()); });
    CatalogView view(*model, model->catalog(), model->extras(), model->installs(), model->gitHub(),
                     model->workspaceSession());
    // `rowContrasts` reads the rows from the viewport's picture, so the view is tall enough for
    // the rows to be painted in it.
    view.resize(400, 900);
    view.show();
    QVERIFY(QTest::qWaitForWindowExposed(&view));
    QListView* list = view.list();
    QCOMPARE(list->model()->rowCount(), entries.size());

    QStringList faint;
    // Each row is selected in turn, and both the selected row and the row after it, unselected,
    // are measured. The last row is paired with row 0.
    for (int row = 0; row < list->model()->rowCount(); ++row) {
        model->catalog().selectEntry(model->catalog().filteredEntries().at(row));
        QVERIFY(list->selectionModel()->isRowSelected(row));
        // Lets the view repaint for the new selection before its picture is grabbed.
        QCoreApplication::processEvents();
        const QImage picture = list->viewport()->grab().toImage();
        const QString selected = model->catalog().filteredEntries().at(row).displayName();
        // One screenshot per palette, taken with the first row selected.
        if (row == 0)
            WidgetTest::saveShot(
                &view, QStringLiteral("catalog-rows-") +
                           QString::fromLatin1(QTest::currentDataTag()).replace(u' ', u'-'));
        for (const int shown : {row, (row + 1) % int(entries.size())}) {
            const std::optional<RowContrasts> contrasts = rowContrasts(picture, *list, shown);
            QVERIFY2(contrasts, qPrintable(selected));
            const QString where =
                shown == row ? QStringLiteral(", selected: ") : QStringLiteral(": ");
            const QString name = model->catalog().filteredEntries().at(shown).displayName();
            for (const auto& [text, contrast] :
                 {std::pair{QStringLiteral(" pill"), contrasts->pill},
                  std::pair{QStringLiteral(" summary"), contrasts->summary},
                  std::pair{QStringLiteral(" source"), contrasts->source}}) {
                // 4.5:1 is the same bar that `faintTexts` uses. Every failing text is collected
                // with its row, its part and its ratio, so one failure message lists them all.
                if (contrast < 4.5)
                    faint.append(name + text + where + QString::number(contrast, 'f', 2));
            }
        }
    }
    QVERIFY2(faint.isEmpty(), qPrintable(faint.join(u'\n')));
}

// Alpha gets a long description with markup in it, and four collections, one more than the badges
// show, so the pictures include a "+1 more" overflow. The quality score is on, so rows show their
// quality line.
void TestCatalogView::screenshots() {
    makeSkill(home(".codex/skills/alpha"), "alpha",
              "Formats <b>changelogs</b> for release notes and keeps the tone consistent across "
              "every package of the repository, however many there are");
    makeSkill(home(".codex/skills/beta"), "beta", "Reviews pull requests");
    makeSkill(home(".claude/skills/gamma"), "gamma", "");
    startNewModel();
    model->setExperiment(ExperimentFlag::skillCollections, true);
    model->setExperiment(ExperimentFlag::skillQualityScore, true);
    const CatalogEntry alpha = *model->catalog().catalogEntry(home(".codex/skills/alpha"));
    for (const char* name : {"Release", "Writing", "Team", "Later"})
        model->extras().createCollection(QString::fromLatin1(name), alpha);
    CatalogView view(*model, model->catalog(), model->extras(), model->installs(), model->gitHub(),
                     model->workspaceSession());
    view.resize(400, 600);
    view.show();
    QVERIFY(QTest::qWaitForWindowExposed(&view));
    WidgetTest::saveShot(&view, QStringLiteral("catalog-light"));
    QCOMPARE(WidgetTest::unshownTexts(&view, {"alpha", "beta", "gamma"}), QStringList());
    WidgetTest::usePalette(WidgetTest::darkPalette());
    WidgetTest::saveShot(&view, QStringLiteral("catalog-dark"));
    QVERIFY(WidgetTest::paintsOnPalette(&view, WidgetTest::darkPalette()));
    WidgetTest::usePalette(WidgetTest::lightPalette());
    model->catalog().setSearchText(QStringLiteral("no such skill"));
    QVERIFY(view.isShowingEmptyState());
    WidgetTest::saveShot(&view, QStringLiteral("catalog-empty"));
    QCOMPARE(WidgetTest::unshownTexts(
                 &view, {"No matching skills", "No skills match the current filters."}),
             QStringList());
    // Behind the empty state the rows are out of sight, so alpha is reported as not shown.
    QCOMPARE(WidgetTest::unshownTexts(&view, {"alpha"}), QStringList({"alpha"}));
}

// Creates the application the widget tests need and runs every private slot, with each `_data`
// slot feeding its test.
QTEST_MAIN(TestCatalogView)
#include "tst_catalogview.moc"
