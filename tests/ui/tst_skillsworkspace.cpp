/*
 * Drives the skills workspace view against a model from ModelFixture, with two local skills, alpha
 * and beta, written in init. The tests cover the busy indicator shown until the first refresh and
 * what is visible while git sources are still being fetched. They check the subtitle text from
 * `skillsSubtitle` and how it follows catalog search and collection selection, and that the sort
 * and status pickers are bound to the catalog in both directions. They also check that the Create
 * Skill button is gated by an experiment flag and that text stays legible in every palette.
 * Widgets are found by object name, so those names are part of what the tests rely on.
 */
#include "WidgetTestSupport.h"

#include "model/GitHubSources.h"
#include "model/SkillCatalog.h"
#include "model/SkillExtras.h"
#include "support/Fixtures.h"
#include "support/GitFixtures.h"
#include "support/ModelFixture.h"
#include "support/ModelTestAccess.h"
#include "support/TaskSupport.h"
#include "ui/kit/ButtonRole.h"
#include "ui/kit/DataLabel.h"
#include "ui/shell/SkillsWorkspaceView.h"

#include <QComboBox>
#include <QDir>
#include <QListView>
#include <QProgressBar>
#include <QPushButton>
#include <QScopeGuard>
#include <QTest>

using Fixtures::makeSkill;

class TestSkillsWorkspace : public QObject, public ModelFixture {
    Q_OBJECT

private slots:
    void initTestCase() { WidgetTest::setUpApplication(); }
    void init();
    void cleanup();

    void progressUntilTheFirstRefresh();
    void ownSkillsShowWhileSourcesFetch_data();
    void ownSkillsShowWhileSourcesFetch();
    void subtitle_data();
    void subtitle();
    void subtitleFollowsTheModel();
    void pickersFollowTheModelBothWays();
    void createSkillNeedsTheDraftingAssistant();
    void textsRead_data();
    void textsRead();

private:
    // Turns GitHub sources on and adds one over a local remote, then drops the model.
    void keepAGitHubSource(const Fixtures::GitRemote& remote);

    std::unique_ptr<QSettings> settings;
};

// `setUpFixture` has to run first, because it provides the `env` that both the settings storage
// and the skill paths are built from.
void TestSkillsWorkspace::init() {
    setUpFixture();
    settings = WidgetTest::sceneStorage(*env);
    makeSkill(env->home() + "/.codex/skills/alpha", "alpha", "Formats changelogs");
    makeSkill(env->home() + "/.codex/skills/beta", "beta", "Reviews pull requests");
}

// Tears down in reverse order, releasing the settings before the fixture that owns the
// environment.
void TestSkillsWorkspace::cleanup() {
    settings.reset();
    tearDownFixture();
}

void TestSkillsWorkspace::progressUntilTheFirstRefresh() {
    model = makeModel();
    SkillsWorkspaceView view(*model, *settings);
    view.resize(1100, 700);
    view.show();
    auto* progress = view.findChild<QProgressBar*>(QStringLiteral("initialRefreshProgress"));
    QVERIFY(progress->isVisible());
    // A maximum of 0 with the default minimum puts the `QProgressBar` in its busy, indeterminate
    // mode.
    QCOMPARE(progress->maximum(), 0);
    QVERIFY(!view.findChild<QWidget*>(QStringLiteral("skillsWorkspaceHeader"))->isVisible());
    // Once `start` returns, the indicator must be hidden and the header shown.
    WidgetTest::start(*model);
    QVERIFY(!progress->isVisible());
    QVERIFY(view.findChild<QWidget*>(QStringLiteral("skillsWorkspaceHeader"))->isVisible());
    // A later refresh does not bring the indicator back.
    Fixtures::awaitTask(model->refreshAll());
    QVERIFY(!progress->isVisible());
}

// The URL passed here is the remote's GitHub URL minus its last four characters, followed by a
// tree path; the source is set to manual approval.
void TestSkillsWorkspace::keepAGitHubSource(const Fixtures::GitRemote& remote) {
    startNewModel();
    model->setExperiment(ExperimentFlag::githubSources, true);
    QVERIFY(Fixtures::awaitTask(model->gitHub().addGitHubSource(
        QString(), remote.githubURL().chopped(4) + "/tree/main/skills", "main",
        GitRepositorySyncPolicy::manualApproval)));
    // Dropping the model means that the model the caller builds next has to load the saved source
    // itself.
    model.reset();
}

void TestSkillsWorkspace::ownSkillsShowWhileSourcesFetch_data() {
    QTest::addColumn<bool>("ownSkills");
    QTest::newRow("own skills") << true;
    // Nothing to show yet: the sources may still bring skills, so no "No skills yet".
    QTest::newRow("no own skills") << false;
}

// However long git takes, the user's own skills show before it runs.
void TestSkillsWorkspace::ownSkillsShowWhileSourcesFetch() {
    QFETCH(bool, ownSkills);
    // Replacing the skills folder with an empty one leaves the user with no skills of their own.
    if (!ownSkills) {
        QVERIFY(QDir(env->home() + "/.codex/skills").removeRecursively());
        QVERIFY(QDir().mkpath(env->home() + "/.codex/skills"));
    }
    Fixtures::GitRemote remote(*env, QStringLiteral("tools"));
    remote.writeSkill(QStringLiteral("skills/review"), QStringLiteral("review"));
    remote.commit(QStringLiteral("First"));
    keepAGitHubSource(remote);
    // A failed `QVERIFY` inside `keepAGitHubSource` only returns from that helper, so the failure
    // is checked again here before going on.
    if (QTest::currentTestFailed())
        return;

    std::unique_ptr<SkillsWorkspaceView> view;
    bool reachedGit = false;
    bool progressWhileFetching = false;
    QStringList unshownWhileFetching;
    // The callback runs for each refresh step but acts only on the git fetch step of the first
    // refresh. It reads `view` by reference, and `view` is assigned before `start` triggers any
    // step.
    model = makeModel(std::chrono::seconds(300), false, [&](RefreshStep step) {
        if (step != RefreshStep::fetchGitSources || model->hasCompletedInitialRefresh())
            return;
        // The fetch is held here: git has not run yet.
        reachedGit = true;
        WidgetTest::saveShot(view.get(),
                             QStringLiteral("skills-while-sources-fetch-") +
                                 QString::fromLatin1(QTest::currentDataTag()).replace(u' ', u'-'));
        progressWhileFetching =
            view->findChild<QProgressBar*>(QStringLiteral("initialRefreshProgress"))->isVisible();
        // Lists which of the given texts are not on screen, so an empty result means both skills
        // were visible before git ran.
        unshownWhileFetching = WidgetTest::unshownTexts(view.get(), {"alpha", "beta"});
    });
    view = std::make_unique<SkillsWorkspaceView>(*model, *settings);
    view->resize(1100, 700);
    view->show();
    WidgetTest::start(*model);

    QVERIFY(reachedGit);
    // With skills of its own the view drops the busy indicator right away; with none it keeps the
    // indicator up instead of claiming there are no skills.
    if (ownSkills) {
        QVERIFY(!progressWhileFetching);
        QCOMPARE(unshownWhileFetching, QStringList());
    } else {
        QVERIFY(progressWhileFetching);
    }
    // Once the sources are in, their skill shows too.
    QVERIFY(!view->findChild<QProgressBar*>(QStringLiteral("initialRefreshProgress"))->isVisible());
    QCOMPARE(WidgetTest::unshownTexts(view.get(), {"review"}), QStringList());
}

void TestSkillsWorkspace::subtitle_data() {
    QTest::addColumn<QString>("collection");
    QTest::addColumn<int>("filtered");
    QTest::addColumn<int>("total");
    QTest::addColumn<QString>("subtitle");
    const QString library =
        "Your indexed skill library across local directories and enabled sources.";
    // Both when every skill passes the filters and when the catalog is empty, the library sentence
    // is used; the "1 of 12" row shows the counts once the filters hide some skills.
    QTest::newRow("everything") << QString() << 12 << 12 << library;
    QTest::newRow("empty catalog") << QString() << 0 << 0 << library;
    QTest::newRow("one of twelve")
        << QString() << 1 << 12 << "1 of 12 indexed skills match the current filters.";
    // Once a collection is selected, its name replaces the counts even when the filters leave
    // nothing.
    QTest::newRow("collection") << "Drafts" << 12 << 12 << "Showing skills in Drafts.";
    QTest::newRow("collection, filtered") << "Drafts" << 0 << 12 << "Showing skills in Drafts.";
}

void TestSkillsWorkspace::subtitle() {
    QFETCH(QString, collection);
    QFETCH(int, filtered);
    QFETCH(int, total);
    QFETCH(QString, subtitle);
    // An empty collection name in the data stands for no collection selected.
    QCOMPARE(skillsSubtitle(collection.isEmpty() ? std::nullopt : std::optional(collection),
                            filtered, total),
             subtitle);
}

void TestSkillsWorkspace::subtitleFollowsTheModel() {
    startNewModel();
    SkillsWorkspaceView view(*model, *settings);
    auto* subtitle = view.findChild<DataLabel*>(QStringLiteral("skillsSubtitle"));
    QCOMPARE(
        subtitle->fullText(),
        QStringLiteral("Your indexed skill library across local directories and enabled sources."));
    model->catalog().setSearchText(QStringLiteral("beta"));
    QCOMPARE(subtitle->fullText(),
             QStringLiteral("1 of 2 indexed skills match the current filters."));
    model->catalog().setSearchText(QString());
    // The selected collection names itself even while the collections flag is off.
    model->extras().createCollection(QStringLiteral("<b>Drafts</b>"), std::nullopt);
    // Sets the selected collection directly on the catalog, with no picker involved.
    ModelTestAccess::setSelectedCollectionID(
        model->catalog(), model->extras().skillFeatureState().collections.constFirst().id);
    QCOMPARE(subtitle->fullText(), QStringLiteral("Showing skills in <b>Drafts</b>."));
    QCOMPARE(subtitle->textFormat(), Qt::PlainText);
}

void TestSkillsWorkspace::pickersFollowTheModelBothWays() {
    startNewModel();
    SkillsWorkspaceView view(*model, *settings);
    auto* sort = view.findChild<QComboBox*>(QStringLiteral("sortPicker"));
    auto* status = view.findChild<QComboBox*>(QStringLiteral("statusPicker"));
    QStringList sortItems, statusItems;
    for (int i = 0; i < sort->count(); ++i)
        sortItems.append(sort->itemText(i));
    for (int i = 0; i < status->count(); ++i)
        statusItems.append(status->itemText(i));
    QCOMPARE(sortItems, (QStringList{"Most recent", "Oldest", "A→Z", "Z→A"}));
    QCOMPARE(statusItems, (QStringList{"All", "Local", "Synced", "Remote", "Updates", "Conflict"}));
    QCOMPARE(sort->currentText(), QStringLiteral("Most recent"));
    QCOMPARE(status->currentText(), QStringLiteral("All"));
    // Lower limits only, so any wider size passes.
    QVERIFY(sort->minimumWidth() >= 148);
    QVERIFY(status->minimumWidth() >= 110);

    // This is the model-to-picker direction: changing the catalog has to update the pickers'
    // current text.
    model->catalog().setSortOrder(CatalogSortOrder::oldest);
    model->catalog().setFilter(CatalogFilter::updateAvailable);
    QCOMPARE(sort->currentText(), QStringLiteral("Oldest"));
    QCOMPARE(status->currentText(), QStringLiteral("Updates"));

    // This is the picker-to-model direction: choosing items by their text has to change the
    // catalog.
    sort->setCurrentIndex(sort->findText(QStringLiteral("Z→A")));
    status->setCurrentIndex(status->findText(QStringLiteral("Conflict")));
    // The enums are compared through `toString` so a mismatch prints readable names.
    QCOMPARE(toString(model->catalog().sortOrder()),
             toString(CatalogSortOrder::alphabeticalDescending));
    QCOMPARE(toString(model->catalog().filter()), toString(CatalogFilter::conflict));
}

void TestSkillsWorkspace::createSkillNeedsTheDraftingAssistant() {
    startNewModel();
    SkillsWorkspaceView view(*model, *settings);
    view.show();
    auto* create = view.findChild<QPushButton*>(QStringLiteral("createSkillButton"));
    QVERIFY(!create->isVisible());
    // The flag is turned on after the view is shown, so the button has to appear without
    // rebuilding the view.
    model->setExperiment(ExperimentFlag::skillDraftingAssistant, true);
    QVERIFY(create->isVisible());
    QCOMPARE(create->text(), QStringLiteral("Create Skill"));
    QCOMPARE(toString(buttonRole(create)), toString(ButtonRole::prominent));
    // A real mouse click on the button has to open the skill creation modal on the model.
    QTest::mouseClick(create, Qt::LeftButton);
    QVERIFY(model->isShowingSkillCreationModal());
}

void TestSkillsWorkspace::textsRead_data() {
    // Adds one row per palette, each supplying the `palette` column.
    WidgetTest::addPaletteRows();
}

// The header with "Create Skill", the list with its selected row and the open skill read in
// every palette.
void TestSkillsWorkspace::textsRead() {
    QFETCH(QPalette, palette);
    WidgetTest::usePalette(palette);
    // Puts the light palette back when the function returns, including an early return from a
    // failed check.
    const auto restore = qScopeGuard([] { WidgetTest::usePalette(WidgetTest::lightPalette()); });
    startNewModel();
    model->setExperiment(ExperimentFlag::skillDraftingAssistant, true);
    SkillsWorkspaceView view(*model, *settings);
    view.resize(1100, 700);
    view.show();
    QVERIFY(QTest::qWaitForWindowExposed(&view));
    // Selecting the first filtered skill makes the selected row and the open skill part of the
    // screenshot and of the checks.
    model->catalog().selectEntry(model->catalog().filteredEntries().constFirst());
    WidgetTest::saveShot(&view,
                         QStringLiteral("skills-workspace-") +
                             QString::fromLatin1(QTest::currentDataTag()).replace(u' ', u'-'));
    QCOMPARE(WidgetTest::unshownTexts(&view, {"Create Skill"}), QStringList());
    // An empty list means no text on the view was drawn faintly in this palette.
    QCOMPARE(WidgetTest::faintTexts(&view), QStringList());
}

QTEST_MAIN(TestSkillsWorkspace)
#include "tst_skillsworkspace.moc"
