/*
 * Drives the main window through its content view to check what the user meets: the first-launch
 * welcome, the alerts raised from model state (errors, confirmations, GitHub and hosted-workspace
 * review prompts), the quick-add popover, the skill-creation sheet and the sidebar destinations.
 * Each test builds a model through the ModelFixture base, often after seeding skill folders or a
 * state file under the fixture's home, then opens a window over it with window(). Most tests
 * change the model and read the widgets back, so the window must follow model changes, often at
 * once and without the event loop. Screenshots and painted-contrast checks are taken in light and
 * dark palettes, and the light palette is put back afterwards.
 */
#include "WidgetTestSupport.h"

#include "model/GitHubSources.h"
#include "model/SkillCatalog.h"
#include "model/SkillEditor.h"
#include "model/SkillInstalls.h"
#include "model/WorkspaceSession.h"
#include "support/CatalogFixtures.h"
#include "support/Fixtures.h"
#include "support/ModelFixture.h"
#include "support/ModelTestAccess.h"
#include "support/WaitLimit.h"
#include "ui/kit/ButtonRole.h"
#include "ui/kit/DataLabel.h"
#include "ui/screens/DirectoriesView.h"
#include "ui/screens/ExperimentsView.h"
#include "ui/screens/GitHubSourceQuickAddView.h"
#include "ui/screens/GitHubSourcesView.h"
#include "ui/screens/SettingsView.h"
#include "ui/shell/CatalogView.h"
#include "ui/shell/ContentView.h"
#include "ui/shell/FirstLaunchWelcomeScreen.h"
#include "ui/shell/MainWindow.h"
#include "ui/shell/MenuBarView.h"
#include "ui/shell/SidebarView.h"
#include "ui/shell/SkillsWorkspaceView.h"

#include <QApplication>
#include <QLabel>
#include <QLineEdit>
#include <QMessageBox>
#include <QPushButton>
#include <QScopeGuard>
#include <QTest>

using Fixtures::makeSkill;

// Each test function is one Qt Test slot; init() and cleanup() run around every one of them, so
// each test gets a fresh fixture, settings store and drafting service. The model, env and clock
// members used below come from the ModelFixture base.
class TestContentView : public QObject, public ModelFixture {
    Q_OBJECT

private slots:
    // Runs once before any test, so the application setup is shared by every test in the run.
    void initTestCase() { WidgetTest::setUpApplication(); }
    void init();
    void cleanup();

    void welcomeTexts();
    void welcomeButtonsRead_data();
    void welcomeButtonsRead();
    void migrationDisablesTheWelcome();
    void startingFromScratchIsRemembered();
    void errorAlertShowsAndClears();
    void errorClearedByTheModelClosesTheAlert();
    void gitHubUpdateMessage_data();
    void gitHubUpdateMessage();
    void gitHubAlertNeedsItsSource();
    void gitHubAlertButtonsActOnItsSource();
    void gitHubAlertTakesTheKeys_data();
    void gitHubAlertTakesTheKeys();
    void hostedUpdateMessage_data();
    void hostedUpdateMessage();
    void hostedAlertButtonsActOnItsEntry_data();
    void hostedAlertButtonsActOnItsEntry();
    void confirmationDialog();
    void publishConfirmationTellsTheGuardrails();
    void noCollaborationControlsWhileTheSurfaceIsOff();
    void confirmingRunsTheShownAction();
    void alertsComeOneAtATime();
    void quickAddShowsItsRefusalAndStaysOpen();
    void creationSheetFollowsTheModel();
    void destinationsKeepTheSidebar();
    void screenshots();

private:
    // Builds and shows a MainWindow over the given model; the caller owns the result, which must
    // be destroyed before cleanup() resets the settings and drafting members it refers to.
    std::unique_ptr<MainWindow> window(AppModel& model);
    // Looks up a message-box button by its exact visible text.
    static QPushButton* button(QMessageBox* box, const QString& text);
    // A source named tools whose fetched update changes one file, unread.
    GitRepositorySource sourceWithUpdate() const;
    // Visible texts of every button in the box, sorted so a comparison does not depend on layout
    // order.
    static QStringList buttonTexts(QMessageBox* box);

    // Settings store made over the fixture's environment in init(); the window reads and writes
    // through it.
    std::unique_ptr<QSettings> settings;
    // Drafting service handed to every window; it is built without a helper.
    std::unique_ptr<SkillDraftingService> drafting;
};

void TestContentView::init() {
    // The fixture comes first because the settings store is made from its environment.
    setUpFixture();
    settings = WidgetTest::sceneStorage(*env);
    drafting = WidgetTest::draftingServiceWithoutHelper();
}

void TestContentView::cleanup() {
    // Reverse order of init(): the services go before the fixture whose environment they were
    // built over. Windows are locals of the test functions, so they are already gone here.
    drafting.reset();
    settings.reset();
    tearDownFixture();
}

std::unique_ptr<MainWindow> TestContentView::window(AppModel& model) {
    // Needs init() to have run, since it dereferences the drafting and settings members.
    auto shown = std::make_unique<MainWindow>(model, *drafting, *settings);
    // The size it opens at on a large screen; the offscreen screen is smaller than a desktop's.
    shown->resize(1400, 860);
    shown->show();
    // The result is ignored: a window that is slow to expose does not fail the test here, and
    // later checks catch any real trouble.
    [[maybe_unused]] const bool exposed =
        QTest::qWaitForWindowExposed(shown.get(), Fixtures::kWaitLimitMs);
    return shown;
}

QPushButton* TestContentView::button(QMessageBox* box, const QString& text) {
    // Returns the first match; two buttons with the same text would leave the second unreachable.
    for (QAbstractButton* each : box->buttons()) {
        if (each->text() == text)
            return qobject_cast<QPushButton*>(each);
    }
    // Null when no button carries the text.
    return nullptr;
}

QStringList TestContentView::buttonTexts(QMessageBox* box) {
    QStringList texts;
    for (QAbstractButton* each : box->buttons())
        texts.append(each->text());
    // For example a box built with Review Now, Later, Dismiss yields {"Dismiss", "Later", "Review
    // Now"}.
    texts.sort();
    return texts;
}

void TestContentView::welcomeTexts() {
    // A model made without completed onboarding, so the welcome covers the content.
    model = makeModel();
    auto shown = window(*model);
    FirstLaunchWelcomeScreen* welcome = shown->content()->welcome();
    // QTRY_VERIFY polls through the event loop, since the welcome may become visible only after
    // the window's first events.
    QTRY_VERIFY(welcome->isVisible());
    // The welcome fills the whole content area.
    QCOMPARE(welcome->geometry(), shown->content()->rect());
    QCOMPARE(welcome->findChild<QLabel*>("welcomeTitle")->text(),
             QStringLiteral("Welcome to Vesk"));
    QCOMPARE(welcome->findChild<QLabel*>("welcomeSubtitle")->text(),
             QStringLiteral("One place to organize the skills you use across your AI tools."));
    QCOMPARE(welcome->findChild<QPushButton*>("syncExistingSkillsButton")->text(),
             QStringLiteral("Sync Existing Skills"));
    QCOMPARE(welcome->findChild<QPushButton*>("startFromScratchButton")->text(),
             QStringLiteral("View local skills to start"));
    auto* link = welcome->findChild<QPushButton*>("syncDetailsLink");
    QCOMPARE(link->text(), QStringLiteral("How skills syncing works"));
    // Under the welcome nothing takes clicks.
    QVERIFY(!shown->content()->sidebar()->isEnabled());

    // The details link opens a popover rather than another window.
    QTest::mouseClick(link, Qt::LeftButton);
    QVERIFY(welcome->syncDetailsPopover()->isVisible());
    QCOMPARE(welcome->syncDetailsPopover()->width(), 380);
    QStringList bullets;
    for (DataLabel* bullet : welcome->syncDetailsPopover()->findChildren<DataLabel*>("syncBullet"))
        bullets.append(bullet->text());
    // Three bullets are expected; the second is checked word for word, including the path written
    // in backticks.
    QCOMPARE(bullets.size(), 3);
    QCOMPARE(bullets[1], QStringLiteral("It moves those skills into `~/.vesk/skills`, which "
                                        "becomes the main copy Vesk manages."));
    WidgetTest::saveShot(welcome->syncDetailsPopover(), QStringLiteral("welcome-popover"));
    // Hidden by hand so the popover does not outlive the window torn down at the end of the test.
    welcome->syncDetailsPopover()->hide();
}

void TestContentView::welcomeButtonsRead_data() {
    // One data row per palette, so the contrast check below runs once in each.
    WidgetTest::addPaletteRows();
}

// The welcome's buttons paint their own capsules over the glowing backdrop: each text reads on
// every part of the capsule behind it.
void TestContentView::welcomeButtonsRead() {
    // The palette is applied before the window is built so the window paints in it from the start.
    QFETCH(QPalette, palette);
    WidgetTest::usePalette(palette);
    // The guard puts the light palette back however the function leaves, including an early return
    // from a failed QVERIFY, so later tests start in light.
    const auto restore = qScopeGuard([] { WidgetTest::usePalette(WidgetTest::lightPalette()); });
    model = makeModel();
    auto shown = window(*model);
    FirstLaunchWelcomeScreen* welcome = shown->content()->welcome();
    QTRY_VERIFY(welcome->isVisible());
    // The shot is named from the row's tag with spaces turned into dashes, so a tag "a b" saves as
    // "welcome-a-b".
    WidgetTest::saveShot(shown.get(),
                         QStringLiteral("welcome-") +
                             QString::fromLatin1(QTest::currentDataTag()).replace(u' ', u'-'));
    for (const char* name : {"syncExistingSkillsButton", "startFromScratchButton"}) {
        auto* button = welcome->findChild<QPushButton*>(name);
        const std::optional<WidgetTest::PaintedText> painted =
            WidgetTest::buttonText(shown.get(), button);
        QVERIFY2(painted, name);
        // 4.5:1 is the usual minimum contrast for normal-size text; the failure message prints the
        // measured ratio to two decimals.
        QVERIFY2(painted->contrast >= 4.5,
                 qPrintable(button->text() +
                            QStringLiteral(": %1:1").arg(painted->contrast, 0, 'f', 2)));
    }
}

void TestContentView::migrationDisablesTheWelcome() {
    // A skill in the Codex folder gives the migration something to move.
    makeSkill(env->home() + "/.codex/skills/alpha", "alpha", "First");
    model = makeModel();
    auto shown = window(*model);
    FirstLaunchWelcomeScreen* welcome = shown->content()->welcome();
    auto* sync = welcome->findChild<QPushButton*>("syncExistingSkillsButton");
    auto* start = welcome->findChild<QPushButton*>("startFromScratchButton");
    // The click starts the migration; the checks that follow run while it is still going, before
    // the event loop has turned.
    QTest::mouseClick(sync, Qt::LeftButton);
    QVERIFY(model->installs().isRunningFirstLaunchMigration());
    QCOMPARE(sync->text(), QStringLiteral("Syncing Existing Skills..."));
    QVERIFY(!sync->isEnabled());
    QVERIFY(!start->isEnabled());
    // The link stays usable.
    QVERIFY(welcome->findChild<QPushButton*>("syncDetailsLink")->isEnabled());
    WidgetTest::saveShot(welcome, QStringLiteral("welcome-migrating"));

    // The migration ends with the modal flag cleared; the wait is bounded by the shared limit.
    QTRY_VERIFY_WITH_TIMEOUT(!model->isShowingFirstLaunchModal(), Fixtures::kWaitLimitMs);
    QTRY_VERIFY(!welcome->isVisible());
    QVERIFY(shown->content()->sidebar()->isEnabled());
    QCOMPARE(sync->text(), QStringLiteral("Sync Existing Skills"));
    // A migrated folder is left behind as a symbolic link to its new home.
    QVERIFY(QFileInfo(env->home() + "/.codex/skills/alpha").isSymLink());
}

void TestContentView::startingFromScratchIsRemembered() {
    // A skill is present, so a migration would have had something to move.
    makeSkill(env->home() + "/.codex/skills/alpha", "alpha", "First");
    {
        // The first model and its window live only in this block, so both are destroyed before the
        // second model is made.
        auto firstRun = makeModel();
        auto shown = window(*firstRun);
        QTest::mouseClick(
            shown->content()->welcome()->findChild<QPushButton*>("startFromScratchButton"),
            Qt::LeftButton);
        // Starting from scratch clears the modal flag straight away, unlike the migration, which
        // needs waiting for.
        QVERIFY(!firstRun->isShowingFirstLaunchModal());
        QTRY_VERIFY(!shown->content()->welcome()->isVisible());
        // No folder was moved.
        QVERIFY(!QFileInfo(env->home() + "/.codex/skills/alpha").isSymLink());
    }
    // A new model over the same home; no welcome on it shows that the choice was stored rather
    // than only held in memory.
    startNewModel();
    auto shown = window(*model);
    QVERIFY(!shown->content()->welcome()->isVisible());
    QVERIFY(shown->content()->sidebar()->isEnabled());
}

void TestContentView::errorAlertShowsAndClears() {
    // Onboarding is marked done before the model starts, so no welcome covers the alert.
    WidgetTest::completeOnboarding(*env);
    startNewModel();
    auto shown = window(*model);
    // The message carries markup on purpose, to show it is not rendered.
    model->setErrorMessage(QStringLiteral("Could not write <b>state.json</b>."));
    // The alert is created as the model's error changes and is polled for until it appears.
    QTRY_VERIFY(shown->content()->alert());
    QMessageBox* box = shown->content()->alert();
    QTRY_VERIFY(box->isVisible());
    QCOMPARE(box->windowTitle(), QStringLiteral("Vesk"));
    QCOMPARE(box->text(), QStringLiteral("Could not write <b>state.json</b>."));
    // Plain text format keeps the tags literal, as the text comparison above confirms.
    QCOMPARE(box->textFormat(), Qt::PlainText);
    QCOMPARE(buttonTexts(box), QStringList{"OK"});
    WidgetTest::saveShot(box, QStringLiteral("error-alert"));
    // Answering the alert clears the model's error, and the content view drops its alert at once.
    QTest::mouseClick(button(box, "OK"), Qt::LeftButton);
    QVERIFY(!model->errorMessage());
    QVERIFY(!shown->content()->alert());

    // Escape closes it the same way.
    model->setErrorMessage(QStringLiteral("Again"));
    QTRY_VERIFY(shown->content()->alert() && shown->content()->alert()->isVisible());
    // The key goes to the alert itself, which must have been shown first.
    QTest::keyClick(shown->content()->alert(), Qt::Key_Escape);
    QVERIFY(!model->errorMessage());
}

void TestContentView::errorClearedByTheModelClosesTheAlert() {
    WidgetTest::completeOnboarding(*env);
    startNewModel();
    auto shown = window(*model);
    model->setErrorMessage(QStringLiteral("First"));
    QTRY_VERIFY(shown->content()->alert());
    // A second message replaces the text of the alert already open rather than stacking another
    // one.
    model->setErrorMessage(QStringLiteral("Second"));
    QCOMPARE(shown->content()->alert()->text(), QStringLiteral("Second"));
    // Clearing the error on the model side closes the alert with no event loop in between.
    model->setErrorMessage(std::nullopt);
    QVERIFY(!shown->content()->alert());
    QVERIFY(!model->errorMessage());
}

void TestContentView::gitHubUpdateMessage_data() {
    QTest::addColumn<int>("files");
    QTest::addColumn<QString>("message");
    // Zero takes the plural, just as two does; only one uses "file".
    QTest::newRow("none") << 0 << "tools has 0 changed files waiting for approval.";
    QTest::newRow("one") << 1 << "tools has 1 changed file waiting for approval.";
    QTest::newRow("two") << 2 << "tools has 2 changed files waiting for approval.";
}

void TestContentView::gitHubUpdateMessage() {
    QFETCH(int, files);
    QFETCH(QString, message);
    // The leading :: calls the free message function, not the test slot of the same name.
    QCOMPARE(::gitHubUpdateMessage(QStringLiteral("tools"), files), message);
}

void TestContentView::gitHubAlertNeedsItsSource() {
    WidgetTest::completeOnboarding(*env);
    startNewModel();
    auto shown = window(*model);
    // The source is only built here and is not yet registered with the model.
    GitRepositorySource source;
    source.id = QUuid::createUuid();
    source.name = QStringLiteral("tools");
    // A prompt for a source that is not tracked shows nothing.
    model->gitHub().setPendingGitReviewPrompt(GitReviewPrompt{QUuid::createUuid(), source.id});
    QVERIFY(!shown->content()->alert());

    GitRepositoryPendingUpdate update;
    update.toCommit = QStringLiteral("abc");
    update.changedFilePaths = {QStringLiteral("skills/a/SKILL.md")};
    update.fetchedAt = clock->now();
    source.pendingUpdate = update;
    // Registering the source lets the prompt already pending show; the box exists right after the
    // call.
    ModelTestAccess::setGitSources(model->gitHub(), {source});
    QMessageBox* box = shown->content()->alert();
    QVERIFY(box);
    QCOMPARE(box->windowTitle(), QStringLiteral("GitHub Update Ready"));
    // The body repeats the title, then a blank line, then the count message: one path gives "1
    // changed file".
    QCOMPARE(box->text(), QStringLiteral("GitHub Update Ready\n\ntools has 1 changed file waiting "
                                         "for approval."));
    QCOMPARE(buttonTexts(box), (QStringList{"Dismiss", "Later", "Review Now"}));
    QTest::mouseClick(button(box, "Dismiss"), Qt::LeftButton);
    QVERIFY(!model->gitHub().pendingGitReviewPrompt());
    // Dismissing marks nothing.
    QVERIFY(model->gitHub().gitSources().constFirst().pendingUpdate->isUnread);
}

// Each call makes a source with a new id, and a pending update fetched at the fixture clock's
// current time.
GitRepositorySource TestContentView::sourceWithUpdate() const {
    GitRepositorySource source;
    source.id = QUuid::createUuid();
    source.name = QStringLiteral("tools");
    GitRepositoryPendingUpdate update;
    update.toCommit = QStringLiteral("abc");
    // The one changed path is the README at the skills root, which the Review Now case relies on
    // to land on the sources screen.
    update.changedFilePaths = {QStringLiteral("skills/README.md")};
    update.fetchedAt = clock->now();
    source.pendingUpdate = update;
    return source;
}

void TestContentView::gitHubAlertButtonsActOnItsSource() {
    WidgetTest::completeOnboarding(*env);
    startNewModel();
    auto shown = window(*model);
    const GitRepositorySource source = sourceWithUpdate();
    ModelTestAccess::setGitSources(model->gitHub(), {source});

    // "Later" defers the update: read, put off, still waiting.
    model->gitHub().setPendingGitReviewPrompt(GitReviewPrompt{QUuid::createUuid(), source.id});
    QMessageBox* box = shown->content()->alert();
    QVERIFY(box);
    QTest::mouseClick(button(box, "Later"), Qt::LeftButton);
    QVERIFY(!model->gitHub().pendingGitReviewPrompt());
    // A copy taken after the click, so later changes to the model do not alter it.
    GitRepositoryPendingUpdate deferred = *model->gitHub().gitSources().constFirst().pendingUpdate;
    QVERIFY(!deferred.isUnread);
    // Deferring stamps the fixture clock's current time.
    QCOMPARE(deferred.deferredAt, clock->now());
    // The newest activity entry comes first.
    QCOMPARE(model->activity().first().message, QStringLiteral("Deferred GitHub review for tools"));

    // "Review Now" marks it viewed and, with no skill of it changed, shows the sources screen.
    ModelTestAccess::setGitSources(model->gitHub(), {source});
    model->gitHub().setPendingGitReviewPrompt(GitReviewPrompt{QUuid::createUuid(), source.id});
    box = shown->content()->alert();
    QVERIFY(box);
    QTest::mouseClick(button(box, "Review Now"), Qt::LeftButton);
    QVERIFY(!model->gitHub().pendingGitReviewPrompt());
    const GitRepositoryPendingUpdate viewed =
        *model->gitHub().gitSources().constFirst().pendingUpdate;
    QVERIFY(!viewed.isUnread);
    QCOMPARE(viewed.lastViewedAt, clock->now());
    // Reviewing clears any deferral left on the update.
    QCOMPARE(viewed.deferredAt, std::nullopt);
    // Destinations are compared through their string form.
    QCOMPARE(toString(model->selectedSidebarDestination()),
             toString(SidebarDestination::githubSources));
}

void TestContentView::gitHubAlertTakesTheKeys_data() {
    // The key is kept as an int and cast back to Qt::Key when pressed.
    QTest::addColumn<int>("key");
    QTest::addColumn<bool>("reviewed");
    // Return presses "Review Now"; Escape dismisses, marking nothing.
    QTest::newRow("Return") << int(Qt::Key_Return) << true;
    QTest::newRow("Escape") << int(Qt::Key_Escape) << false;
}

void TestContentView::gitHubAlertTakesTheKeys() {
    QFETCH(int, key);
    QFETCH(bool, reviewed);
    WidgetTest::completeOnboarding(*env);
    startNewModel();
    const GitRepositorySource source = sourceWithUpdate();
    ModelTestAccess::setGitSources(model->gitHub(), {source});
    // Raised as the first refresh raises it, before the window has shown.
    model->gitHub().setPendingGitReviewPrompt(GitReviewPrompt{QUuid::createUuid(), source.id});
    // The window is opened only after the prompt is pending, so the alert has to come from the
    // state found at startup.
    auto shown = window(*model);
    QTRY_VERIFY(shown->content()->alert() && shown->content()->alert()->isVisible());
    QMessageBox* box = shown->content()->alert();
    QCOMPARE(box->objectName(), QStringLiteral("gitHubUpdateAlert"));
    // Keys reach the box only once it is the active window, so the test waits for that before
    // pressing anything.
    QTRY_COMPARE_WITH_TIMEOUT(QApplication::activeWindow(), box, Fixtures::kWaitLimitMs);
    // Focus and the default button are both on Review Now, which is why Return runs the review.
    QCOMPARE(QApplication::focusWidget(), button(box, "Review Now"));
    QCOMPARE(box->defaultButton(), button(box, "Review Now"));

    // The key goes to the focused button, as a user's key press would.
    QTest::keyClick(QApplication::focusWidget(), Qt::Key(key));

    QVERIFY(!shown->content()->alert());
    QVERIFY(!model->gitHub().pendingGitReviewPrompt());
    // Only the review marks the update read; Escape leaves it unread.
    QCOMPARE(model->gitHub().gitSources().constFirst().pendingUpdate->isUnread, !reviewed);
    QCOMPARE(toString(model->selectedSidebarDestination()),
             toString(reviewed ? SidebarDestination::githubSources : SidebarDestination::skills));
}

void TestContentView::hostedUpdateMessage_data() {
    QTest::addColumn<QString>("name");
    QTest::addColumn<QString>("binding");
    QTest::addColumn<QString>("message");
    QTest::newRow("pending review") << "alpha"
                                    << "review"
                                    << "alpha has hosted workspace revision 12 ready for review.";
    // The name is data: markers in it stay as written.
    QTest::newRow("name with markers")
        << "50%2 off %1"
        << "review"
        << "50%2 off %1 has hosted workspace revision 12 ready for review.";
    QTest::newRow("binding without a review") << "alpha"
                                              << "plain"
                                              << "";
    QTest::newRow("no binding") << "alpha"
                                << "none"
                                << "";
}

void TestContentView::hostedUpdateMessage() {
    QFETCH(QString, name);
    QFETCH(QString, binding);
    QFETCH(QString, message);
    CatalogEntry entry;
    entry.id = QStringLiteral("w1");
    // The entry's display name comes from this workspace skill, as the comparison below checks.
    entry.workspaceSkill = CatalogFixtures::workspace(QStringLiteral("w1"), name, "h");
    if (binding == u"review")
        entry.binding = WidgetTest::pendingReviewBinding(
            QStringLiteral("w1"), QStringLiteral("/skills/alpha"), 12, clock->now());
    else if (binding == u"plain")
        entry.binding = SkillBinding{};
    QCOMPARE(entry.displayName(), name);
    // The leading :: calls the free function rather than the test slot of the same name.
    QCOMPARE(::hostedWorkspaceUpdateMessage(entry), message);
}

void TestContentView::hostedAlertButtonsActOnItsEntry_data() {
    QTest::addColumn<QString>("press");
    QTest::addColumn<bool>("unread");
    QTest::addColumn<bool>("viewed");
    QTest::addColumn<bool>("deferred");
    QTest::addColumn<bool>("selected");
    QTest::addColumn<QString>("activity");
    // Review Now marks the review viewed and selects its skill, with no activity entry.
    QTest::newRow("Review Now") << "Review Now" << false << true << false << true << "";
    // Later marks it viewed and deferred and logs an activity entry, but leaves the selection
    // alone.
    QTest::newRow("Later") << "Later" << false << true << true << false
                           << "Deferred shared update review for alpha";
    // Dismissing, by the button or the key, only drops the prompt.
    QTest::newRow("Dismiss") << "Dismiss" << true << false << false << false << "";
    QTest::newRow("Escape") << "Escape" << true << false << false << false << "";
}

void TestContentView::hostedAlertButtonsActOnItsEntry() {
    QFETCH(QString, press);
    QFETCH(bool, unread);
    QFETCH(bool, viewed);
    QFETCH(bool, deferred);
    QFETCH(bool, selected);
    QFETCH(QString, activity);
    // Two skills: alpha carries the pending review, and beta is selected first so a change of
    // selection can be seen.
    const QString alpha = makeSkill(env->home() + "/.codex/skills/alpha", "alpha", "First");
    const QString beta = makeSkill(env->home() + "/.codex/skills/beta", "beta", "Second");
    PersistedAppState state;
    state.completedFirstLaunchOnboarding = true;
    // The binding for alpha waits at revision 7, stamped an hour before the clock's current time.
    state.bindings = {WidgetTest::pendingReviewBinding(QStringLiteral("shared-alpha"), alpha, 7,
                                                       clock->now().addSecs(-3600))};
    writeStateFile(*env, state);
    // This start gives the model a workspace session, which the next line dereferences.
    startNewModel(std::chrono::seconds(300), true);
    WorkspaceSession& session = *model->workspaceSession();
    // The hosted workspace is set directly on the session before the shared skill is listed.
    ModelTestAccess::setWorkspace(session, WidgetTest::hostedWorkspace(*env, clock->now()));
    WidgetTest::listSharedSkills(
        *model, {CatalogFixtures::workspace(QStringLiteral("shared-alpha"), QStringLiteral("alpha"),
                                            QStringLiteral("hash-7"))});
    // Beta is selected and the settings destination shown, so only Review Now should move to alpha
    // and the skills list.
    model->catalog().selectEntry(localEntry(*model, beta));
    model->setSelectedSidebarDestination(SidebarDestination::settings);
    auto shown = window(*model);
    // The clock moves a minute, so stamps the press writes can be told from times recorded during
    // setup.
    clock->advance(60);

    session.setPendingWorkspaceReviewPrompt(
        WorkspaceReviewPrompt{QUuid::createUuid(), QStringLiteral("shared-alpha")});
    QMessageBox* box = shown->content()->alert();
    QVERIFY(box);
    QCOMPARE(box->objectName(), QStringLiteral("hostedUpdateAlert"));
    QCOMPARE(box->windowTitle(), QStringLiteral("Hosted Workspace Update Ready"));
    // Revision 7 from the stored binding shows in the body under the repeated title.
    QCOMPARE(box->text(), QStringLiteral("Hosted Workspace Update Ready\n\nalpha has hosted "
                                         "workspace revision 7 ready for review."));
    QCOMPARE(buttonTexts(box), (QStringList{"Dismiss", "Later", "Review Now"}));
    // The alert takes the keys once its window is active.
    QTRY_COMPARE_WITH_TIMEOUT(QApplication::focusWidget(), button(box, "Review Now"),
                              Fixtures::kWaitLimitMs);
    // The activity list is taken before the press; Later is expected to add one entry in front of
    // it.
    const QStringList before = activityMessages(*model);

    // Escape goes to the focused button; every other row clicks the named button.
    if (press == u"Escape")
        QTest::keyClick(QApplication::focusWidget(), Qt::Key_Escape);
    else
        QTest::mouseClick(button(box, press), Qt::LeftButton);
    QVERIFY(!session.pendingWorkspaceReviewPrompt());
    QVERIFY(!shown->content()->alert());
    const std::optional<CatalogEntry> entry = localEntry(*model, alpha);
    // The binding keeps its pending review in every row; only its flags and stamps change.
    QVERIFY(entry && entry->binding && entry->binding->pendingWorkspaceReview);
    const WorkspacePendingReview& review = *entry->binding->pendingWorkspaceReview;
    QCOMPARE(review.isUnread, unread);
    // Times are compared with the advanced clock, so they must have been written by the press
    // itself.
    QCOMPARE(review.lastViewedAt, viewed ? std::optional(clock->now()) : std::nullopt);
    QCOMPARE(review.deferredAt, deferred ? std::optional(clock->now()) : std::nullopt);
    QCOMPARE(model->catalog().selectedEntryID(),
             std::optional(selected ? entry->id : localEntry(*model, beta)->id));
    QCOMPARE(toString(model->selectedSidebarDestination()),
             toString(selected ? SidebarDestination::skills : SidebarDestination::settings));
    QCOMPARE(activityMessages(*model),
             activity.isEmpty() ? before : QStringList{activity} + before);
}

void TestContentView::confirmationDialog() {
    WidgetTest::completeOnboarding(*env);
    startNewModel();
    auto shown = window(*model);
    // No second argument is passed to the confirmation here.
    model->setPendingConfirmation(discardDraftConfirmation(QStringLiteral("alpha"), std::nullopt));
    QMessageBox* box = shown->content()->alert();
    QVERIFY(box);
    QCOMPARE(box->windowTitle(), QStringLiteral("Discard unsaved changes?"));
    QCOMPARE(box->text(), QStringLiteral("Discard unsaved changes?\n\nSwitching selections will "
                                         "discard the unsaved edits for alpha."));
    // Two buttons: Cancel and the action's own label.
    QCOMPARE(buttonTexts(box), (QStringList{"Cancel", "Discard Changes"}));
    QCOMPARE(toString(buttonRole(button(box, "Discard Changes"))),
             toString(ButtonRole::destructive));
    // The app's destructive role maps onto the message box's destructive role.
    QCOMPARE(box->buttonRole(button(box, "Discard Changes")), QMessageBox::DestructiveRole);
    WidgetTest::saveShot(box, QStringLiteral("confirmation-dialog"));
    QTest::mouseClick(button(box, "Cancel"), Qt::LeftButton);
    // Cancel clears the pending confirmation.
    QVERIFY(!model->pendingConfirmation());

    PendingConfirmation plain = discardDraftConfirmation(QStringLiteral("alpha"), std::nullopt);
    // An empty title falls back to "Confirm Action" for the window title.
    plain.title.clear();
    // A confirmation that is not destructive gets the standard role on the same button.
    plain.isDestructive = false;
    model->setPendingConfirmation(plain);
    box = shown->content()->alert();
    QCOMPARE(box->windowTitle(), QStringLiteral("Confirm Action"));
    QCOMPARE(toString(buttonRole(button(box, "Discard Changes"))), toString(ButtonRole::standard));
    // Escape cancels just as the Cancel button does.
    QTest::keyClick(box, Qt::Key_Escape);
    QVERIFY(!model->pendingConfirmation());
}

// Two advisories: the body is short and no example is saved.
void TestContentView::publishConfirmationTellsTheGuardrails() {
    const QString alpha = makeSkill(env->home() + "/.codex/skills/alpha", "alpha", "First");
    WidgetTest::completeOnboarding(*env);
    // The same start as the hosted test, giving a workspace session for the local folder set
    // below.
    startNewModel(std::chrono::seconds(300), true);
    WorkspaceConfig folder;
    folder.id = QUuid::createUuid();
    folder.name = QStringLiteral("Team");
    folder.path = env->path(QStringLiteral("team"));
    folder.createdAt = clock->now();
    ModelTestAccess::setWorkspace(*model->workspaceSession(), folder);
    // The guardrail advisories are added only with this experiment on.
    model->setExperiment(ExperimentFlag::publishGuardrails, true);
    model->catalog().selectEntry(localEntry(*model, alpha));
    auto shown = window(*model);
    auto* share = shown->findChild<QPushButton*>(QStringLiteral("shareButton"));
    QCOMPARE(share->text(), QStringLiteral("Share to Workspace"));
    QVERIFY(share->isVisible());
    QVERIFY(share->isEnabled());

    // The share button asks for confirmation before publishing, so the box appears at once.
    QTest::mouseClick(share, Qt::LeftButton);
    QMessageBox* box = shown->content()->alert();
    QVERIFY(box);
    QCOMPARE(box->objectName(), QStringLiteral("confirmationDialog"));
    QCOMPARE(box->windowTitle(), QStringLiteral("Publish to Workspace"));
    const QString thin = QStringLiteral(
        "• Thin instructions: The skill body is still very short. Consider adding more "
        "constraints or steps before sharing it widely.");
    const QString examples = QStringLiteral(
        "• No example coverage: Add at least one example prompt and expected outcome so "
        "reviewers can understand how success looks.");
    // The body holds the title, the publish line, the advisory count, then each advisory on its
    // own line with no newline after the last.
    QCOMPARE(box->text(), QStringLiteral("Publish to Workspace\n\nPublish alpha into the shared "
                                         "workspace Team.\n\n2 advisories before publish:\n") +
                              thin + u'\n' + examples);
    QCOMPARE(buttonTexts(box), (QStringList{"Cancel", "Publish Anyway"}));
    // Publishing anyway is not marked destructive.
    QCOMPARE(toString(buttonRole(button(box, "Publish Anyway"))), toString(ButtonRole::standard));
    QTRY_VERIFY(box->isVisible());
    WidgetTest::saveShot(box, QStringLiteral("publish-confirmation-light"));
    // An empty result means every listed text is visible in the box; it is checked in both
    // palettes.
    QCOMPARE(WidgetTest::unshownTexts(box, {thin, examples, "Publish Anyway"}), QStringList());
    WidgetTest::usePalette(WidgetTest::darkPalette());
    WidgetTest::saveShot(box, QStringLiteral("publish-confirmation-dark"));
    QCOMPARE(WidgetTest::unshownTexts(box, {thin, examples, "Publish Anyway"}), QStringList());
    // The light palette is put back before the box is answered.
    WidgetTest::usePalette(WidgetTest::lightPalette());
    QTest::mouseClick(button(box, "Cancel"), Qt::LeftButton);
    QVERIFY(!model->pendingConfirmation());
}

// As the application ships: a hosted workspace with a pending review is stored, yet nothing of
// sharing shows.
void TestContentView::noCollaborationControlsWhileTheSurfaceIsOff() {
    const QString alpha = makeSkill(env->home() + "/.codex/skills/alpha", "alpha", "First");
    PersistedAppState state;
    state.completedFirstLaunchOnboarding = true;
    // The hosted workspace and a review binding for alpha are both written into the stored state.
    state.workspace = WidgetTest::hostedWorkspace(*env, clock->now());
    state.bindings = {
        WidgetTest::pendingReviewBinding(QStringLiteral("shared-alpha"), alpha, 7, clock->now())};
    writeStateFile(*env, state);
    startNewModel();
    // The plain start gives no workspace session, despite the stored workspace.
    QVERIFY(!model->workspaceSession());
    model->catalog().selectEntry(localEntry(*model, alpha));
    auto shown = window(*model);
    // A standalone menu-bar panel, made over the same model with the null session, so its sharing
    // section can be checked too.
    MenuBarView panel(*model, model->catalog(), model->gitHub(), model->workspaceSession());
    panel.show();

    auto* share = shown->findChild<QPushButton*>(QStringLiteral("shareButton"));
    QVERIFY(share);
    QVERIFY(!share->isVisible());
    QVERIFY(!shown->content()->alert());
    // A search that matches nothing brings up the catalog's empty state, where the workspace
    // button would sit.
    model->catalog().setSearchText(QStringLiteral("nothing matches this"));
    QVERIFY(shown->findChild<CatalogView*>()->isShowingEmptyState());
    QVERIFY(!shown->findChild<QPushButton*>(QStringLiteral("chooseWorkspaceButton"))->isVisible());
    QVERIFY(!panel.findChild<QWidget*>(QStringLiteral("hostedReviewsSection"))->isVisible());
    // Both texts come back, so neither is visible anywhere in the window.
    QCOMPARE(WidgetTest::unshownTexts(shown.get(), {"Share to Workspace", "Choose Workspace"}),
             (QStringList{"Share to Workspace", "Choose Workspace"}));
}

// "Discard Changes" runs the stored discard: the edits go and the other skill is selected.
void TestContentView::confirmingRunsTheShownAction() {
    makeSkill(env->home() + "/.codex/skills/alpha", "alpha", "First");
    makeSkill(env->home() + "/.codex/skills/beta", "beta", "Second");
    WidgetTest::completeOnboarding(*env);
    startNewModel();
    auto shown = window(*model);
    const std::optional<CatalogEntry> alpha =
        model->catalog().catalogEntry(env->home() + "/.codex/skills/alpha");
    const std::optional<CatalogEntry> beta =
        model->catalog().catalogEntry(env->home() + "/.codex/skills/beta");
    QVERIFY(alpha && beta);
    model->catalog().selectEntry(alpha);
    // The draft is copied, edited and set back, which leaves the editor with unsaved changes.
    SkillEditorDraft draft = model->editor().editorDraft();
    draft.body = "Edited\n";
    model->editor().setEditorDraft(draft);
    // Asking for another selection with unsaved edits raises the confirmation instead of
    // switching.
    model->catalog().requestSelection(beta);
    QMessageBox* box = shown->content()->alert();
    QVERIFY(box);
    QTest::mouseClick(button(box, "Discard Changes"), Qt::LeftButton);
    // The switch to beta may finish after the click returns, so the selection is polled for.
    QTRY_COMPARE_WITH_TIMEOUT(model->catalog().selectedEntryID(), std::optional<QString>(beta->id),
                              Fixtures::kWaitLimitMs);
    QVERIFY(!model->pendingConfirmation());
    QVERIFY(!model->editor().hasUnsavedChanges());
}

void TestContentView::alertsComeOneAtATime() {
    WidgetTest::completeOnboarding(*env);
    startNewModel();
    auto shown = window(*model);
    // The confirmation is pending before the error arrives.
    model->setPendingConfirmation(discardDraftConfirmation(QStringLiteral("alpha"), std::nullopt));
    model->setErrorMessage(QStringLiteral("Broken"));
    // The dialog already open stays until it is answered; then the error follows.
    QCOMPARE(shown->content()->alert()->objectName(), QStringLiteral("confirmationDialog"));
    QTest::mouseClick(button(shown->content()->alert(), "Cancel"), Qt::LeftButton);
    // Once the confirmation is answered, the waiting error takes its place without any further
    // call.
    QCOMPARE(shown->content()->alert()->objectName(), QStringLiteral("errorAlert"));
    const QWidgetList windows = QApplication::topLevelWidgets();
    // Counts visible message-box windows, so exactly one may be shown at a time.
    QCOMPARE(std::count_if(windows.cbegin(), windows.cend(),
                           [](QWidget* widget) {
                               return qobject_cast<QMessageBox*>(widget) && widget->isVisible();
                           }),
             1);
}

// An alert window would close the popover and the URL typed into it: the popover says why the
// model refused the URL itself, and closing it drops that error.
void TestContentView::quickAddShowsItsRefusalAndStaysOpen() {
    WidgetTest::completeOnboarding(*env);
    startNewModel();
    // The sources screen is chosen before the window opens, so it is shown from the start.
    model->setSelectedSidebarDestination(SidebarDestination::githubSources);
    auto shown = window(*model);
    GitHubSourceQuickAddButton* open = shown->content()->sources()->importRow()->quickAddButton();
    QTest::mouseClick(open, Qt::LeftButton);
    GitHubSourceQuickAddPopover* popover = open->popover();
    // Opening the popover puts focus in its URL field; the refusal is not shown yet.
    QTRY_VERIFY(popover->urlField()->hasFocus());
    const QString typed = QStringLiteral("ftp://example.com/tools.git");
    // The text the model gives when it refuses an unsupported address; it quotes the typed
    // address.
    const QString refusal = QStringLiteral(
        "The repository address \"ftp://example.com/tools.git\" is not supported. Use an "
        "https:// or ssh:// address, a user@host:path address or a local folder.");
    QVERIFY(!WidgetTest::shownTexts(popover).contains(refusal));

    QTest::keyClicks(popover->urlField(), typed);
    // Return submits the address; the save runs until the popover reports it is done.
    QTest::keyClick(popover->urlField(), Qt::Key_Return);
    QTRY_VERIFY_WITH_TIMEOUT(!popover->isSaving(), Fixtures::kWaitLimitMs);

    QVERIFY(popover->isVisible());
    // The popover stays the active popup, so the typed address is kept.
    QCOMPARE(QApplication::activePopupWidget(), popover);
    QCOMPARE(popover->urlField()->text(), typed);
    QVERIFY(!shown->content()->alert());
    // The refusal is still stored as the model's error, even though no alert shows it.
    QCOMPARE(model->errorMessage(), std::optional(refusal));
    QVERIFY(WidgetTest::shownTexts(popover).contains(refusal));
    WidgetTest::saveShot(popover, QStringLiteral("quick-add-refused"));

    WidgetTest::usePalette(WidgetTest::darkPalette());
    WidgetTest::saveShot(popover, QStringLiteral("quick-add-refused-dark"));
    WidgetTest::usePalette(WidgetTest::lightPalette());

    // Closed, it takes the error it showed with it; no alert repeats it.
    QTest::keyClick(popover->urlField(), Qt::Key_Escape);
    QVERIFY(!popover->isVisible());
    QVERIFY(!model->errorMessage());
    QVERIFY(!shown->content()->alert());

    // Another error waits for the popover to close, then shows as the alert.
    QTest::mouseClick(open, Qt::LeftButton);
    // Reopened, the popover no longer shows the old refusal.
    QTRY_VERIFY(popover->urlField()->hasFocus());
    QVERIFY(!WidgetTest::shownTexts(popover).contains(refusal));
    // An error from elsewhere is not shown in the popover and raises no alert while it is open.
    model->setErrorMessage(QStringLiteral("Could not write state.json."));
    QVERIFY(popover->isVisible());
    QVERIFY(!shown->content()->alert());
    QVERIFY(
        !WidgetTest::shownTexts(popover).contains(QStringLiteral("Could not write state.json.")));
    // Closing the popover lets the waiting error show as the alert.
    QTest::keyClick(popover->urlField(), Qt::Key_Escape);
    QVERIFY(shown->content()->alert());
    QCOMPARE(shown->content()->alert()->text(), QStringLiteral("Could not write state.json."));
}

void TestContentView::creationSheetFollowsTheModel() {
    WidgetTest::completeOnboarding(*env);
    startNewModel();
    auto shown = window(*model);
    // The sheet follows the model flag, appearing as soon as it is set.
    model->setShowingSkillCreationModal(true);
    QDialog* sheet = shown->content()->skillCreationSheet();
    QVERIFY(sheet && sheet->isVisible());
    // The sheet's width is bounded between 864 and 976.
    QVERIFY(sheet->minimumWidth() == 864 && sheet->maximumWidth() == 976);
    // An error of the sheet's work shows over the sheet.
    model->setErrorMessage(QStringLiteral("Drafting failed"));
    // The alert is parented to the sheet so that it shows over it.
    QCOMPARE(shown->content()->alert()->parentWidget(), sheet);
    // The first Escape answers the alert; the second goes to the sheet and closes it.
    QTest::keyClick(shown->content()->alert(), Qt::Key_Escape);
    QTest::keyClick(sheet, Qt::Key_Escape);
    QVERIFY(!model->isShowingSkillCreationModal());
    // Closing the sheet clears the model flag, and the content view drops its sheet.
    QVERIFY(!shown->content()->skillCreationSheet());
    // The model closing it closes the sheet too.
    model->setShowingSkillCreationModal(true);
    QVERIFY(shown->content()->skillCreationSheet());
    // Clearing the flag from the model side also removes the sheet.
    model->setShowingSkillCreationModal(false);
    QVERIFY(!shown->content()->skillCreationSheet());
}

void TestContentView::destinationsKeepTheSidebar() {
    WidgetTest::completeOnboarding(*env);
    startNewModel();
    auto shown = window(*model);
    ContentView* content = shown->content();
    // The skills workspace is the destination after startup; the cast makes the two sides of the
    // comparison the same type.
    QCOMPARE(content->currentDestination(), static_cast<QWidget*>(content->skillsWorkspace()));
    const QList<std::pair<SidebarDestination, QWidget*>> screens{
        {SidebarDestination::experiments, content->experiments()},
        {SidebarDestination::directories, content->directories()},
        {SidebarDestination::githubSources, content->sources()},
        {SidebarDestination::settings, content->settings()}};
    // Each destination swaps the screen in the content area while the sidebar keeps its width of
    // 280.
    for (const auto& [destination, screen] : screens) {
        model->setSelectedSidebarDestination(destination);
        QCOMPARE(content->currentDestination(), screen);
        QVERIFY(screen->isVisible());
        QCOMPARE(content->sidebar()->width(), 280);
    }
}

void TestContentView::screenshots() {
    // Four skills across three tool folders; refactor has an empty description.
    makeSkill(env->home() + "/.codex/skills/changelog", "changelog",
              "Formats changelogs for release notes and keeps the tone consistent");
    makeSkill(env->home() + "/.codex/skills/review", "review", "Reviews pull requests");
    makeSkill(env->home() + "/.claude/skills/translate", "translate", "Translates UI strings");
    makeSkill(env->home() + "/.cursor/skills/refactor", "refactor", "");
    {
        // This model is made before onboarding is marked done, so its window shows the welcome.
        auto welcoming = makeModel();
        auto shown = window(*welcoming);
        WidgetTest::saveShot(shown.get(), QStringLiteral("welcome-light"));
        // An empty list means no text on the window is too faint to read.
        QCOMPARE(WidgetTest::faintTexts(shown.get()), QStringList());
        QCOMPARE(WidgetTest::unshownTexts(shown.get(), {"Welcome to Vesk", "Sync Existing Skills",
                                                        "View local skills to start"}),
                 QStringList());
        WidgetTest::usePalette(WidgetTest::darkPalette());
        // The dark grab is taken before the light palette is restored, so the corner pixels below
        // are read from the dark paint.
        const QImage dark = shown->grab().toImage();
        WidgetTest::saveShot(shown.get(), QStringLiteral("welcome-dark"));
        QCOMPARE(WidgetTest::faintTexts(shown.get()), QStringList());
        WidgetTest::usePalette(WidgetTest::lightPalette());
        // In the dark the backdrop is the plain window colour, with no glow.
        const QPoint corner = shown->content()->mapTo(shown.get(), QPoint(4, 4));
        const QPoint lower = shown->content()->mapTo(
            shown.get(), QPoint(shown->content()->width() - 4, shown->content()->height() - 4));
        QCOMPARE(dark.pixelColor(corner), WidgetTest::darkPalette().color(QPalette::Window));
        QCOMPARE(dark.pixelColor(lower), WidgetTest::darkPalette().color(QPalette::Window));
    }
    // Onboarding is done from here on, so the next model opens straight to the main window.
    WidgetTest::completeOnboarding(*env);
    startNewModel();
    // Alphabetical order keeps the list, and so the screenshot, in a fixed order.
    model->catalog().setSortOrder(CatalogSortOrder::alphabeticalAscending);
    auto shown = window(*model);
    WidgetTest::saveShot(shown.get(), QStringLiteral("window-light"));
    QCOMPARE(WidgetTest::faintTexts(shown.get()), QStringList());
    // Every skill listed, and the selected one open in the detail column.
    QCOMPARE(WidgetTest::unshownTexts(shown.get(),
                                      {"changelog", "refactor", "review", "translate",
                                       "Current on-disk content is loaded into the editor."}),
             QStringList());
    // The welcome text must not be visible once onboarding is done.
    QCOMPARE(WidgetTest::unshownTexts(shown.get(), {"Welcome to Vesk"}),
             QStringList({"Welcome to Vesk"}));
    WidgetTest::usePalette(WidgetTest::darkPalette());
    WidgetTest::saveShot(shown.get(), QStringLiteral("window-dark"));
    QCOMPARE(WidgetTest::faintTexts(shown.get()), QStringList());
    // Checks that the window paints with the dark palette's colours.
    QVERIFY(WidgetTest::paintsOnPalette(shown.get(), WidgetTest::darkPalette()));
    WidgetTest::usePalette(WidgetTest::lightPalette());
    // The settings screen must show its maintenance texts.
    model->setSelectedSidebarDestination(SidebarDestination::settings);
    WidgetTest::saveShot(shown.get(), QStringLiteral("window-settings"));
    QCOMPARE(WidgetTest::faintTexts(shown.get()), QStringList());
    QCOMPARE(WidgetTest::unshownTexts(shown.get(), {"Skill Maintenance", "Refresh All Skills"}),
             QStringList());
    model->setSelectedSidebarDestination(SidebarDestination::githubSources);
    WidgetTest::saveShot(shown.get(), QStringLiteral("window-sources"));
    QCOMPARE(WidgetTest::faintTexts(shown.get()), QStringList());
    QCOMPARE(WidgetTest::unshownTexts(shown.get(), {"Upload from computer"}), QStringList());
    // The settings text is no longer visible on the sources screen, so the previous screen is
    // hidden.
    QCOMPARE(WidgetTest::unshownTexts(shown.get(), {"Refresh All Skills"}),
             QStringList({"Refresh All Skills"}));
}

// Creates the application object and runs every slot of the test class; the moc include is needed
// because the Q_OBJECT class is declared in this source file.
QTEST_MAIN(TestContentView)
#include "tst_contentview.moc"
