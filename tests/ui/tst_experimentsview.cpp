/*
 * Tests ExperimentsView and the views gated by experiments, on a fresh model that init() builds
 * through ModelFixture before each slot. Most slots show the view through shownView() and look up
 * rows by object name or cards by group. They then check titles, summaries, symbols, count pills,
 * switches and badges, plus the side effects of switching: the model's flags, the overrides kept
 * in the state file and the activity log. One slot uses a full MainWindow to check that gated
 * controls appear as soon as their experiment is on. The screenshots slot saves light and dark
 * pictures and checks that no text is faint or off screen.
 */
#include "WidgetTestSupport.h"

#include "support/Fixtures.h"
#include "support/ModelFixture.h"
#include "support/WaitLimit.h"
#include "ui/kit/DataLabel.h"
#include "ui/kit/PillLabel.h"
#include "ui/kit/SeparatorLine.h"
#include "ui/kit/SymbolIcon.h"
#include "ui/kit/ToggleSwitch.h"
#include "ui/screens/CodexSettingsSection.h"
#include "ui/screens/ExperimentGroupCard.h"
#include "ui/screens/ExperimentToggleRow.h"
#include "ui/screens/ExperimentsView.h"
#include "ui/screens/SettingsView.h"
#include "ui/shell/ContentView.h"
#include "ui/shell/MainWindow.h"

#include <QJsonObject>
#include <QPushButton>
#include <QTest>

namespace {

// Looks a row up by the object name "experimentToggleRow." plus the flag's name. It returns null
// when no such row exists, which is how the tests tell that a hidden group has no rows.
ExperimentToggleRow* row(const ExperimentsView& view, ExperimentFlag flag) {
    return view.findChild<ExperimentToggleRow*>(QStringLiteral("experimentToggleRow.") +
                                                toString(flag));
}

// A linear search over the view's cards. It returns nullptr when no card shows the group.
ExperimentGroupCard* card(const ExperimentsView& view, ExperimentGroup group) {
    for (ExperimentGroupCard* each : view.cards()) {
        if (each->group() == group)
            return each;
    }
    return nullptr;
}

} // namespace

// ModelFixture supplies env and model plus the set-up and tear-down calls. Every slot starts from
// the model that init() makes.
class TestExperimentsView : public QObject, public ModelFixture {
    Q_OBJECT

private slots:
    void initTestCase() { WidgetTest::setUpApplication(); }
    void init();
    void cleanup();

    void visibleGroupsWithTheirCounts();
    void rowsShowTheirDefinitions();
    void switchingStoresRecordsAndCounts();
    void changesFromElsewhereMoveTheSwitch();
    void gatedViewsFollowAtOnce();
    void collaborationGroupWhenItsSurfaceShows();
    void screenshots();

private:
    std::unique_ptr<ExperimentsView> shownView();
    QJsonObject storedOverrides() const;
};

// The fixture is set up before the model is made, and each slot gets a model of its own, so a
// choice stored by one slot never reaches the next.
void TestExperimentsView::init() {
    setUpFixture();
    model = makeModel();
}

void TestExperimentsView::cleanup() {
    tearDownFixture();
}

// The size gives all cards room. The wait's result is not checked, so a slot goes on whether or
// not the window was exposed in time.
std::unique_ptr<ExperimentsView> TestExperimentsView::shownView() {
    auto view = std::make_unique<ExperimentsView>(*model);
    view->resize(1120, 860);
    view->show();
    [[maybe_unused]] const bool exposed =
        QTest::qWaitForWindowExposed(view.get(), Fixtures::kWaitLimitMs);
    return view;
}

// Reads the experimentOverrides object from the stored state. A missing key gives an empty
// QJsonObject, which is what the tests expect once every experiment is back at its default.
QJsonObject TestExperimentsView::storedOverrides() const {
    return storedStateFile(*env, *model).value("experimentOverrides").toObject();
}

// By default three cards show, in the order github, quality and workflow, with 3, 5 and 7 rows,
// every switch off and every badge hidden.
void TestExperimentsView::visibleGroupsWithTheirCounts() {
    auto view = shownView();
    QCOMPARE(view->cards().size(), 3);
    const QList<std::tuple<ExperimentGroup, QString, QString, QString, QString>> expected{
        {ExperimentGroup::github, "GitHub",
         "Repo-backed skill sources, review queues, and update automation.", "link", "0/3 active"},
        {ExperimentGroup::quality, "Quality",
         "Review guardrails, diff inspection, and maintenance quality signals.", "checkmark.shield",
         "0/5 active"},
        {ExperimentGroup::workflow, "Workflow",
         "Authoring tools that support creation, organization, and reuse.", "slider.horizontal.3",
         "0/7 active"}};
    for (qsizetype i = 0; i < expected.size(); ++i) {
        const auto& [group, title, summary, symbol, count] = expected[i];
        // Cards are compared by index, so the order of cards() must match the table above.
        ExperimentGroupCard* shown = view->cards()[i];
        QCOMPARE(toString(shown->group()), toString(group));
        QCOMPARE(WidgetTest::labelText(shown, "experimentGroupTitle"), title);
        QCOMPARE(WidgetTest::labelText(shown, "experimentGroupSummary"), summary);
        QCOMPARE(shown->findChild<SymbolView*>("experimentGroupSymbol")->symbol(), symbol);
        QCOMPARE(shown->countPill()->text(), count);
        // A line between rows, none after the last.
        QCOMPARE(shown->findChildren<SeparatorLine*>().size(), shown->rows().size() - 1);
        for (ExperimentToggleRow* each : shown->rows()) {
            QVERIFY(!each->toggle()->isChecked());
            QVERIFY(each->enabledBadge()->isHidden());
        }
    }
    // The collaboration rows stay hidden with their surface.
    QVERIFY(!row(*view, ExperimentFlag::workspaceInvites));
}

// One row's texts, the switch's accessible name (set to the title) and the badge text, which is
// set even while the badge is hidden. Then the order of a group's rows.
void TestExperimentsView::rowsShowTheirDefinitions() {
    auto view = shownView();
    ExperimentToggleRow* notes = row(*view, ExperimentFlag::skillNotes);
    QCOMPARE(WidgetTest::labelText(notes, "experimentTitle"), QStringLiteral("Skill Notes"));
    QCOMPARE(WidgetTest::labelText(notes, "experimentDescription"),
             QStringLiteral("Store private notes or reminders alongside a skill."));
    QCOMPARE(notes->toggle()->accessibleName(), QStringLiteral("Skill Notes"));
    QCOMPARE(notes->enabledBadge()->text(), QStringLiteral("Enabled"));
    // Rows follow the table's order within their group.
    QStringList quality;
    for (ExperimentToggleRow* each : card(*view, ExperimentGroup::quality)->rows())
        quality.append(toString(each->flag()));
    QCOMPARE(quality,
             QStringList({"skillQualityScore", "skillRunbookChecklists", "updateDiffInspector",
                          "publishGuardrails", "skillStalenessAlerts"}));
}

// A click on the switch must do all of these at once: turn on the flag in the model, check the
// switch, show the badge and raise only its own group's count. It must also store the override and
// log one activity message.
void TestExperimentsView::switchingStoresRecordsAndCounts() {
    auto view = shownView();
    ExperimentToggleRow* notes = row(*view, ExperimentFlag::skillNotes);
    QTest::mouseClick(notes->toggle(), Qt::LeftButton);

    QVERIFY(model->isExperimentEnabled(ExperimentFlag::skillNotes));
    QVERIFY(notes->toggle()->isChecked());
    QVERIFY(!notes->enabledBadge()->isHidden());
    // skillNotes belongs to workflow, so its count goes from 0/7 to 1/7 while quality stays at
    // 0/5.
    QCOMPARE(card(*view, ExperimentGroup::workflow)->countPill()->text(),
             QStringLiteral("1/7 active"));
    QCOMPARE(card(*view, ExperimentGroup::quality)->countPill()->text(),
             QStringLiteral("0/5 active"));
    // Only the experiment that differs from its default is stored.
    QCOMPARE(storedOverrides(), QJsonObject({{"skillNotes", true}}));
    // constFirst is the newest message, as the two-message list below shows: Disabled comes before
    // Enabled.
    QCOMPARE(activityMessages(*model).constFirst(),
             QStringLiteral("Enabled experiment: Skill Notes"));

    // Space on the focused switch turns it off again; the default needs no stored choice.
    notes->toggle()->setFocus();
    QTest::keyClick(notes->toggle(), Qt::Key_Space);
    QVERIFY(!model->isExperimentEnabled(ExperimentFlag::skillNotes));
    QVERIFY(notes->enabledBadge()->isHidden());
    QCOMPARE(card(*view, ExperimentGroup::workflow)->countPill()->text(),
             QStringLiteral("0/7 active"));
    QCOMPARE(storedOverrides(), QJsonObject());
    QCOMPARE(activityMessages(*model).mid(0, 2),
             QStringList({"Disabled experiment: Skill Notes", "Enabled experiment: Skill Notes"}));
}

// A change made on the model, not through the view, must still move the switch, show the badge and
// raise the group count.
void TestExperimentsView::changesFromElsewhereMoveTheSwitch() {
    auto view = shownView();
    model->setExperiment(ExperimentFlag::githubSources, true);
    ExperimentToggleRow* sources = row(*view, ExperimentFlag::githubSources);
    QVERIFY(sources->toggle()->isChecked());
    QVERIFY(!sources->enabledBadge()->isHidden());
    QCOMPARE(card(*view, ExperimentGroup::github)->countPill()->text(),
             QStringLiteral("1/3 active"));
    // Showing the change records nothing more.
    QCOMPARE(activityMessages(*model), QStringList({"Enabled experiment: GitHub Skill Sources"}));
}

// Onboarding is completed and a new model started so the main window opens past onboarding. The
// create-skill button and the codex settings section start hidden and must appear as soon as
// skillDraftingAssistant is switched on, with no reselection or rebuild.
void TestExperimentsView::gatedViewsFollowAtOnce() {
    WidgetTest::completeOnboarding(*env);
    startNewModel();
    auto settings = WidgetTest::sceneStorage(*env);
    auto drafting = WidgetTest::draftingServiceWithoutHelper();
    MainWindow window(*model, *drafting, *settings);
    window.show();
    QVERIFY(QTest::qWaitForWindowExposed(&window, Fixtures::kWaitLimitMs));
    // The sidebar is set to experiments before the experiments view is reached through content.
    model->setSelectedSidebarDestination(SidebarDestination::experiments);
    ContentView* content = window.content();
    auto* createSkill = content->findChild<QPushButton*>("createSkillButton");
    QVERIFY(createSkill->isHidden());
    QVERIFY(content->settings()->codexSection()->isHidden());

    QTest::mouseClick(
        row(*content->experiments(), ExperimentFlag::skillDraftingAssistant)->toggle(),
        Qt::LeftButton);
    QVERIFY(!createSkill->isHidden());
    QVERIFY(!content->settings()->codexSection()->isHidden());
}

// A model made with these arguments shows four cards; collaboration is second, with six rows and
// none active.
void TestExperimentsView::collaborationGroupWhenItsSurfaceShows() {
    model = makeModel(std::chrono::seconds(300), true);
    auto view = shownView();
    QCOMPARE(view->cards().size(), 4);
    QCOMPARE(toString(view->cards()[1]->group()), QStringLiteral("collaboration"));
    QCOMPARE(view->cards()[1]->countPill()->text(), QStringLiteral("0/6 active"));
}

// The two experiments are switched on before the view is built, so it starts in that state. The
// taller size shows every card in one picture.
void TestExperimentsView::screenshots() {
    model->setExperiment(ExperimentFlag::githubSources, true);
    model->setExperiment(ExperimentFlag::skillNotes, true);
    auto view = shownView();
    view->resize(1120, 1700);
    WidgetTest::saveShot(view.get(), QStringLiteral("experiments-light"));
    // faintTexts must come back empty in both palettes, and unshownTexts must list nothing from
    // the expected texts.
    QCOMPARE(WidgetTest::faintTexts(view.get()), QStringList());
    // Every group, and the two switched-on experiments marked in their groups' counts.
    QCOMPARE(WidgetTest::unshownTexts(view.get(), {"GitHub Skill Sources", "Skill Notes",
                                                   "1/3 active", "0/5 active", "1/7 active"}),
             QStringList());
    for (ExperimentFlag flag : {ExperimentFlag::githubSources, ExperimentFlag::skillNotes}) {
        QVERIFY(row(*view, flag)->toggle()->isChecked());
        QVERIFY(row(*view, flag)->enabledBadge()->isVisible());
    }
    WidgetTest::usePalette(WidgetTest::darkPalette());
    WidgetTest::saveShot(view.get(), QStringLiteral("experiments-dark"));
    QCOMPARE(WidgetTest::faintTexts(view.get()), QStringList());
    QVERIFY(WidgetTest::paintsOnPalette(view.get(), WidgetTest::darkPalette()));
    // Back to the light palette before the slot ends.
    WidgetTest::usePalette(WidgetTest::lightPalette());
}

// QTEST_MAIN creates the application and runs the private slots in the order they are declared.
QTEST_MAIN(TestExperimentsView)
#include "tst_experimentsview.moc"
