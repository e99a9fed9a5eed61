/*
 * Exercises the settings screen and its account-and-usage panel, checking text, button state and
 * what a scripted helper server's replies make the panel show. init gives every test a fresh
 * fixture with a fixed UTC clock and a new model. Each test then builds a drafting service, either
 * over a fake app server scripted with request/reply steps or with no helper at all, shows a view,
 * and waits with time limits for the asynchronous refreshes. The data-driven tests call the
 * panel's static formatting functions directly, while the rest click buttons and read back chips,
 * notices, bucket cards and the fake desktop's opened URLs.
 */
#include "WidgetTestSupport.h"

#include "support/Fixtures.h"
#include "support/ModelFixture.h"
#include "support/WaitLimit.h"
#include "ui/kit/ButtonRole.h"
#include "ui/kit/DataLabel.h"
#include "ui/kit/HeroCard.h"
#include "ui/kit/SectionHeading.h"
#include "ui/screens/CodexSettingsSection.h"
#include "ui/screens/SettingsActionRow.h"
#include "ui/screens/SettingsSectionCard.h"
#include "ui/screens/SettingsView.h"
#include "ui/shell/ContentView.h"
#include "ui/shell/FirstLaunchWelcomeScreen.h"
#include "ui/shell/MainWindow.h"

#include <QJsonArray>
#include <QLabel>
#include <QProgressBar>
#include <QPushButton>
#include <QSet>
#include <QTest>
#include <QTextDocumentFragment>

#include <cmath>
#include <limits>

// Registering these types lets QTest::addColumn and QFETCH carry them as data columns in the _data
// functions below.
Q_DECLARE_METATYPE(std::optional<double>)
Q_DECLARE_METATYPE(std::optional<CodexAccountSummary>)
Q_DECLARE_METATYPE(std::optional<QString>)
Q_DECLARE_METATYPE(CodexHelperState)

namespace {

// Account reply with no account while authentication is required; the panel treats this as signed
// out, with plan Unknown and auth None.
const QJsonObject noAccount{{"account", QJsonValue::Null}, {"requiresOpenaiAuth", true}};
// Signed-in account reply whose lower-case plan "plus" is shown capitalised as "Plus" in the
// header and plan chip.
const QJsonObject chatGPTAccount{
    {"account",
     QJsonObject{{"type", "chatgpt"}, {"email", "ada@example.com"}, {"planType", "plus"}}},
    {"requiresOpenaiAuth", true}};

// Three limits: a weekly one with only its second window, the five-hour one with both, and a
// review limit past its allowance. 1 December 2026, 13:45 UTC is 1796132700.
const QJsonObject threeBuckets{
    {"rateLimitsByLimitId",
     QJsonObject{{"weekly", QJsonObject{{"limitId", "gpt_weekly"},
                                        {"secondary", QJsonObject{{"usedPercent", 12.4},
                                                                  {"windowDurationMins", 10080}}}}},
                 {"codex", QJsonObject{{"limitId", "codex"},
                                       {"limitName", "codex five hour"},
                                       {"primary", QJsonObject{{"usedPercent", 42.5},
                                                               {"windowDurationMins", 300},
                                                               {"resetsAt", 1796132700}}},
                                       {"secondary", QJsonObject{{"usedPercent", 3}}}}},
                 {"review", QJsonObject{{"limitId", "review"},
                                        {"limitName", "Code review"},
                                        {"primary", QJsonObject{{"usedPercent", 120}}}}}}}};

// Address the scripted login reply hands back; tests expect it in the desktop's opened URLs
// exactly as given, once on arrival and once more per click.
const QString signInPage("https://auth.openai.com/oauth/authorize?state=secret-state");

// Flattens the header chips into "title: value" strings in display order, so a whole chip row can
// be checked in one QCOMPARE; constFirst of the result is the helper chip.
QStringList chipValues(const CodexSettingsSection& panel) {
    QStringList values;
    for (const CodexStatChip* chip : panel.accountHeader()->chips())
        values.append(chip->title() + QStringLiteral(": ") + chip->value());
    return values;
}

} // namespace

// The fixture base supplies the model, environment, clock and fake desktop that every test here
// reads; setUpFixture and tearDownFixture bracket each test.
class TestSettingsView : public QObject, public ModelFixture {
    Q_OBJECT

private slots:
    // Runs once before all tests so every widget test shares one application set up by the support
    // code.
    void initTestCase() { WidgetTest::setUpApplication(); }
    void init();
    void cleanup();

    void withTheFlagOffNoHelperStarts();
    void maintenanceButtonsWaitForTheRefresh_data();
    void maintenanceButtonsWaitForTheRefresh();
    void showWelcomeModalReopensOnboarding();
    void helperStateLabel_data();
    void helperStateLabel();
    void planLabel_data();
    void planLabel();
    void authLabel_data();
    void authLabel();
    void usageFormatting_data();
    void usageFormatting();
    void resetTime_data();
    void resetTime();
    void showingTheScreenRefreshesTheAccount();
    void threeBucketsGiveThreeCards();
    void signInShowsTheLoginLink();
    void referenceLinksOpenInTheBrowser();
    void unsafeLinksAreRefused_data();
    void unsafeLinksAreRefused();
    void failedAccountReadNeedsAttention();
    void withoutTheCodexCLISignInCannotStart();
    void screenshots();

private:
    // Builds a handle on the fake server under the environment's "fake/" directory; each call
    // returns a new value for the same path.
    FakeAppServer fake() const { return FakeAppServer(env->path("fake/")); }
    std::unique_ptr<SkillDraftingService> service(const FakeAppServer& server);
    // Sizes the view tall enough for the whole settings page and shows it; the exposure result is
    // not asserted here, so tests that depend on visibility check it themselves.
    std::unique_ptr<SettingsView> shownView(SkillDraftingService& drafting);
    QJsonObject storedState() const;

    // Request id handed to the fake server's scripting calls; init resets it so each test's
    // scripted ids start from 1.
    qint64 nextID = 1;
};

void TestSettingsView::init() {
    // The clock is fixed at 09:30 UTC, which is why a refreshed panel later reads "Updated 9:30
    // AM" and reset times render in UTC.
    setUpFixture(Fixtures::utc("2026-12-01T09:30:00Z"));
    model = makeModel();
    nextID = 1;
}

void TestSettingsView::cleanup() {
    tearDownFixture();
}

// The service shares the fixture's clock and fake desktop, so any link it opens is recorded in
// desktop->openedUrls for the tests to compare.
std::unique_ptr<SkillDraftingService> TestSettingsView::service(const FakeAppServer& server) {
    return WidgetTest::draftingService(server, clock, desktop);
}

std::unique_ptr<SettingsView> TestSettingsView::shownView(SkillDraftingService& drafting) {
    auto view = std::make_unique<SettingsView>(*model, drafting);
    view->resize(1120, 1400);
    view->show();
    [[maybe_unused]] const bool exposed = QTest::qWaitForWindowExposed(view.get());
    return view;
}

// Reads back the persisted state file for this environment and model, used to check that
// onboarding flags were written.
QJsonObject TestSettingsView::storedState() const {
    return storedStateFile(*env, *model);
}

// The experiment flag is never set in this test, so the account panel stays hidden and no helper
// process should start.
void TestSettingsView::withTheFlagOffNoHelperStarts() {
    FakeAppServer server = fake();
    auto drafting = service(server);
    auto view = shownView(*drafting);
    QCOMPARE(view->hero()->screenName(), QStringLiteral("Settings"));
    QCOMPARE(view->hero()->sentence(),
             QStringLiteral("Manual controls for Vesk maintenance, onboarding, and Codex usage."));
    QCOMPARE(view->hero()->explanation(),
             QStringLiteral("Use this page to manage your Codex sign-in, inspect live usage "
                            "buckets, and trigger maintenance or onboarding flows without "
                            "leaving the app."));
    QVERIFY(view->codexSection()->isHidden());
    auto* maintenance = view->findChild<SettingsSectionCard*>("skillMaintenanceCard");
    QCOMPARE(maintenance->heading()->title(), QStringLiteral("Skill Maintenance"));
    QCOMPARE(maintenance->heading()->summary(),
             QStringLiteral("Run manual maintenance passes across your local roots, workspace "
                            "bindings, and tracked source skills."));
    auto* onboarding = view->findChild<SettingsSectionCard*>("onboardingCard");
    QCOMPARE(onboarding->heading()->title(), QStringLiteral("Onboarding"));
    QCOMPARE(onboarding->heading()->summary(),
             QStringLiteral("Testing controls for the first-run experience."));

    // Each tuple holds the row, its title, summary, button text, symbol name and whether its
    // button is prominent; only the sync row is prominent.
    const QList<std::tuple<SettingsActionRow*, QString, QString, QString, QString, bool>> rows{
        {view->syncRow(), "Sync All Skills",
         "Apply a manual sync pass across the skills Vesk already knows about.", "Sync All Skills",
         "arrow.triangle.2.circlepath", true},
        {view->refreshRow(), "Refresh All Skills",
         "Rescan local roots and refresh tracked sources so the catalog reflects the latest "
         "state.",
         "Refresh All Skills", "arrow.clockwise", false},
        {view->welcomeRow(), "Reset First-Time Welcome",
         "Show the welcome overlay again immediately so you can test the onboarding flow on "
         "demand.",
         "Show Welcome Modal", "sparkles.rectangle.stack", false}};
    for (const auto& [row, title, summary, button, symbol, prominent] : rows) {
        QCOMPARE(row->findChild<DataLabel*>("actionTitle")->fullText(), title);
        QCOMPARE(row->findChild<DataLabel*>("actionSummary")->fullText(), summary);
        QCOMPARE(row->button()->text(), button);
        QCOMPARE(row->button()->property("symbol").toString(), symbol);
        // Comparing booleans makes a role mismatch print as true/false rather than as an opaque
        // enum.
        QCOMPARE(buttonRole(row->button()) == ButtonRole::prominent, prominent);
        QVERIFY(row->button()->isEnabled());
    }

    // Showing the screen again still starts no helper: nothing on it shows one.
    view->hide();
    view->show();
    // Lets any queued handling of the re-show run before the helper state and launch list are
    // read.
    QCoreApplication::processEvents();
    QCOMPARE(drafting->helperState(), CodexHelperState::idle());
    // An empty launch list shows that no helper process was started by either showing.
    QVERIFY(server.launches().isEmpty());
}

// Both maintenance buttons run the same refresh; each row names the button to click and the
// activity message it should log.
void TestSettingsView::maintenanceButtonsWaitForTheRefresh_data() {
    QTest::addColumn<bool>("sync");
    QTest::addColumn<QString>("activity");
    QTest::newRow("sync") << true << "Synced all skills from Settings";
    QTest::newRow("refresh") << false << "Refreshed all skills from Settings";
}

void TestSettingsView::maintenanceButtonsWaitForTheRefresh() {
    QFETCH(bool, sync);
    QFETCH(QString, activity);
    // The model is started so that a refresh can actually run.
    WidgetTest::start(*model);
    // Maintenance does not use the helper, so a service without one is enough here.
    auto drafting = WidgetTest::draftingServiceWithoutHelper();
    auto view = shownView(*drafting);

    // What the rows show while the refresh runs, seen when it starts: a refresh that finds its
    // scans already done may end before the click returns.
    QStringList whileRefreshing;
    // Samples the three buttons on the rising edge of isRefreshing; the early return ignores the
    // change back to false.
    connect(model.get(), &AppModel::isRefreshingChanged, view.get(), [&] {
        if (!model->isRefreshing())
            return;
        for (const SettingsActionRow* row :
             {view->syncRow(), view->refreshRow(), view->welcomeRow()})
            whileRefreshing.append(row->button()->text() + (row->button()->isEnabled()
                                                                ? QStringLiteral(" on")
                                                                : QStringLiteral(" off")));
    });
    QTest::mouseClick((sync ? view->syncRow() : view->refreshRow())->button(), Qt::LeftButton);
    // Requiring a sample as well as the end of the refresh keeps the wait from passing on a
    // refresh that never began.
    QTRY_VERIFY_WITH_TIMEOUT(!model->isRefreshing() && !whileRefreshing.isEmpty(),
                             Fixtures::kWaitLimitMs);
    // Whichever button was clicked, both maintenance buttons show progress text and are disabled
    // while the welcome button stays enabled.
    QCOMPARE(whileRefreshing,
             QStringList({QStringLiteral("Syncing... off"), QStringLiteral("Refreshing... off"),
                          QStringLiteral("Show Welcome Modal on")}));
    // Activity messages are newest first, so constFirst is the one this click logged.
    QCOMPARE(activityMessages(*model).constFirst(), activity);
    // After the refresh the buttons return to their idle labels and are enabled again.
    QCOMPARE(view->syncRow()->button()->text(), QStringLiteral("Sync All Skills"));
    QCOMPARE(view->refreshRow()->button()->text(), QStringLiteral("Refresh All Skills"));
    QVERIFY(view->syncRow()->button()->isEnabled());
}

void TestSettingsView::showWelcomeModalReopensOnboarding() {
    // Onboarding is completed on disk before a new model starts, so the welcome overlay begins
    // hidden.
    WidgetTest::completeOnboarding(*env);
    startNewModel();
    auto settings = WidgetTest::sceneStorage(*env);
    auto drafting = WidgetTest::draftingServiceWithoutHelper();
    MainWindow window(*model, *drafting, *settings);
    window.show();
    QVERIFY(QTest::qWaitForWindowExposed(&window));
    // Selecting the settings destination makes the settings screen the visible content.
    model->setSelectedSidebarDestination(SidebarDestination::settings);
    QVERIFY(!window.content()->welcome()->isVisible());

    QPushButton* show = window.content()->settings()->welcomeRow()->button();
    QTest::mouseClick(show, Qt::LeftButton);
    // The model flag changes during the click, while the overlay becomes visible only later, hence
    // the retrying check below.
    QVERIFY(model->isShowingFirstLaunchModal());
    QTRY_VERIFY(window.content()->welcome()->isVisible());
    // Reopening writes the completed-onboarding flag back to false.
    QCOMPARE(storedState().value("completedFirstLaunchOnboarding"), QJsonValue(false));
    QCOMPARE(activityMessages(*model).constFirst(),
             QStringLiteral("Reopened first-launch onboarding"));

    // Every press counts, also while the welcome shows.
    window.content()->settings()->reopenOnboarding();
    // A second reopen while the overlay is showing logs a second identical message rather than
    // being dropped.
    QCOMPARE(activityMessages(*model).mid(0, 2),
             QStringList({"Reopened first-launch onboarding", "Reopened first-launch onboarding"}));
}

// Idle, starting and ready map to fixed labels; a failed state shows its own message verbatim.
void TestSettingsView::helperStateLabel_data() {
    QTest::addColumn<CodexHelperState>("state");
    QTest::addColumn<QString>("label");
    QTest::newRow("idle") << CodexHelperState::idle() << "Idle";
    QTest::newRow("starting") << CodexHelperState::starting() << "Starting Codex helper";
    QTest::newRow("ready") << CodexHelperState::ready() << "Ready";
    QTest::newRow("failed") << CodexHelperState::failed("Codex is not installed.")
                            << "Codex is not installed.";
}

void TestSettingsView::helperStateLabel() {
    QFETCH(CodexHelperState, state);
    QFETCH(QString, label);
    QCOMPARE(CodexSettingsSection::helperStateLabel(state), label);
}

// Plan labels are trimmed and capitalised per word with inner spacing kept, blank plans give
// Unknown, an apiKey type in any case gives "API Key" only when no plan is set, and other types
// without a plan give Unknown.
void TestSettingsView::planLabel_data() {
    QTest::addColumn<std::optional<CodexAccountSummary>>("account");
    QTest::addColumn<QString>("label");
    // Builds an account from a type and an optional plan, leaving the second field empty.
    const auto account = [](const QString& type, std::optional<QString> plan) {
        return std::optional(CodexAccountSummary{type, std::nullopt, plan});
    };
    QTest::newRow("no account") << std::optional<CodexAccountSummary>() << "Unknown";
    QTest::newRow("plus") << account("chatgpt", "plus") << "Plus";
    // "PRO" becomes "Pro": the first letter upper case, the rest lower case.
    QTest::newRow("shouted") << account("chatgpt", "PRO") << "Pro";
    // "  team  plan\n" is trimmed at both ends but keeps its double inner space, giving "Team
    // Plan".
    QTest::newRow("two words, trimmed") << account("chatgpt", "  team  plan\n") << "Team  Plan";
    QTest::newRow("blank plan") << account("chatgpt", " \n") << "Unknown";
    QTest::newRow("api key") << account("apiKey", std::nullopt) << "API Key";
    QTest::newRow("api key, lower case") << account("apikey", std::nullopt) << "API Key";
    QTest::newRow("a plan wins over the key") << account("apiKey", "enterprise") << "Enterprise";
    QTest::newRow("tokens without a plan")
        << account("chatgptAuthTokens", std::nullopt) << "Unknown";
}

void TestSettingsView::planLabel() {
    QFETCH(std::optional<CodexAccountSummary>, account);
    QFETCH(QString, label);
    QCOMPARE(CodexSettingsSection::planLabel(account), label);
}

// Missing, empty or whitespace-only modes read "None"; any other mode is shown untrimmed, as "
// apiKey " shows.
void TestSettingsView::authLabel_data() {
    QTest::addColumn<std::optional<QString>>("mode");
    QTest::addColumn<QString>("label");
    QTest::newRow("none") << std::optional<QString>() << "None";
    QTest::newRow("empty") << std::optional<QString>("") << "None";
    QTest::newRow("blank") << std::optional<QString>(" \t\n") << "None";
    QTest::newRow("chatgpt") << std::optional<QString>("chatgpt") << "chatgpt";
    QTest::newRow("spaces kept") << std::optional<QString>(" apiKey ") << " apiKey ";
}

void TestSettingsView::authLabel() {
    QFETCH(std::optional<QString>, mode);
    QFETCH(QString, label);
    QCOMPARE(CodexSettingsSection::authLabel(mode), label);
}

// The text rounds half away from zero, so 42.5 gives 43% and -0.5 gives -1%; the fraction is the
// percentage over 100 clamped to 0..1.
void TestSettingsView::usageFormatting_data() {
    QTest::addColumn<std::optional<double>>("usedPercent");
    QTest::addColumn<QString>("text");
    QTest::addColumn<double>("fraction");
    QTest::newRow("missing") << std::optional<double>() << "0% used" << 0.0;
    QTest::newRow("half up") << std::optional(42.5) << "43% used" << 0.425;
    QTest::newRow("half below zero") << std::optional(-0.5) << "-1% used" << 0.0;
    QTest::newRow("past the limit") << std::optional(120.0) << "120% used" << 1.0;
    // NaN and infinity both fall back to 0% text and a zero fraction.
    QTest::newRow("not a number") << std::optional(std::nan("")) << "0% used" << 0.0;
    QTest::newRow("infinite") << std::optional(std::numeric_limits<double>::infinity()) << "0% used"
                              << 0.0;
    // 1e300 is finite, so its fraction clamps to 1.0, yet its text still falls back to "0% used".
    QTest::newRow("out of range") << std::optional(1e300) << "0% used" << 1.0;
}

void TestSettingsView::usageFormatting() {
    QFETCH(std::optional<double>, usedPercent);
    QFETCH(QString, text);
    QFETCH(double, fraction);
    QCOMPARE(CodexSettingsSection::formatUsedPercent(usedPercent), text);
    QCOMPARE(CodexSettingsSection::usedFraction(usedPercent), fraction);
}

// Reset times render as a time of day only; a missing, NaN or far out-of-range timestamp renders
// "Unknown".
void TestSettingsView::resetTime_data() {
    QTest::addColumn<std::optional<double>>("resetsAt");
    QTest::addColumn<QString>("text");
    QTest::newRow("missing") << std::optional<double>() << "Unknown";
    // Three days ahead of 1 December 2026 still shows only the time of day.
    QTest::newRow("three days ahead") << std::optional(1796132700.0 + 3 * 86400) << "1:45 PM";
    // The 0.4 second fraction does not change the displayed minute, so it still reads 1:45 PM.
    QTest::newRow("fraction of a second") << std::optional(1796132700.4) << "1:45 PM";
    QTest::newRow("not a number") << std::optional(std::nan("")) << "Unknown";
    QTest::newRow("out of range") << std::optional(1e300) << "Unknown";
    QTest::newRow("negative out of range") << std::optional(-1e300) << "Unknown";
}

void TestSettingsView::resetTime() {
    QFETCH(std::optional<double>, resetsAt);
    QFETCH(QString, text);
    QCOMPARE(CodexSettingsSection::formatResetTime(resetsAt), text);
    // Window lengths are shown as raw minutes without conversion, so 10080 reads "10080 min", and
    // a missing length reads "Unknown".
    QCOMPARE(CodexSettingsSection::formatWindowLength(std::nullopt), QStringLiteral("Unknown"));
    QCOMPARE(CodexSettingsSection::formatWindowLength(10080), QStringLiteral("10080 min"));
}

void TestSettingsView::showingTheScreenRefreshesTheAccount() {
    FakeAppServer server = fake();
    // Scripts one state refresh answered with the signed-out account and no buckets.
    server.answerStateRefresh(nextID, noAccount, {}, QString());
    // Turning on the experiment is what makes the account panel appear and start a refresh when
    // shown.
    model->setExperiment(ExperimentFlag::skillDraftingAssistant, true);
    auto drafting = service(server);
    auto view = shownView(*drafting);
    CodexSettingsSection* panel = view->codexSection();
    QVERIFY(panel->isVisible());
    QCOMPARE(panel->heading()->title(), QStringLiteral("Codex Account & Usage"));
    QCOMPARE(panel->heading()->summary(),
             QStringLiteral("Manage ChatGPT sign-in and inspect the Codex usage data the local "
                            "app-server exposes for this machine."));
    // The refresh has begun as the screen showed.
    QCOMPARE(drafting->helperState(), CodexHelperState::starting());
    // Before any reply arrives the helper chip already reflects the starting state.
    QCOMPARE(chipValues(*panel).constFirst(), QStringLiteral("Helper: Starting Codex helper"));

    // Waiting for ready means the scripted account reply has been processed.
    QTRY_COMPARE_WITH_TIMEOUT(drafting->helperState(), CodexHelperState::ready(),
                              Fixtures::kWaitLimitMs);
    QCOMPARE(panel->accountHeader()->accountSummary()->fullText(),
             QStringLiteral("Sign in with ChatGPT or use an existing Codex account before "
                            "creating a skill."));
    QCOMPARE(chipValues(*panel),
             QStringList({"Helper: Ready", "Plan: Unknown", "Auth: None", "Live Buckets: None"}));
    QVERIFY(!panel->notice()->isHidden());
    QCOMPARE(panel->notice()->title(), QStringLiteral("Sign in to see live usage"));
    QCOMPARE(panel->notice()->message(),
             QStringLiteral("Once ChatGPT is connected, Vesk can show the current Codex "
                            "rate-limit buckets exposed by the app-server."));
    // Casting the tone to int lets QCOMPARE compare and print it.
    QCOMPARE(int(panel->notice()->tone()), int(CodexSettingsNotice::Tone::warning));
    QVERIFY(!panel->signInButton()->isHidden());
    QCOMPARE(panel->signInButton()->text(), QStringLiteral("Connect ChatGPT"));
    // Comparing role names as strings makes a mismatch print readably.
    QCOMPARE(toString(buttonRole(panel->signInButton())), toString(ButtonRole::prominent));
    QVERIFY(panel->signOutButton()->isHidden());
    QVERIFY(panel->loginLinkButton()->isHidden());
    QVERIFY(panel->updatedLabel()->isHidden());
    QVERIFY(!panel->emptyUsage()->isHidden());
    const QString emptyText = panel->emptyUsage()->findChild<QLabel*>("emptyUsageText")->text();
    // The empty-usage text is rich text, so it is compared as plain text to ignore markup and link
    // tags.
    QCOMPARE(QTextDocumentFragment::fromHtml(emptyText).toPlainText(),
             QStringLiteral("No live ChatGPT rate-limit buckets are available yet for this "
                            "account. OpenAI documents current usage in the Codex usage "
                            "dashboard and the /status command inside an active Codex "
                            "session."));
    WidgetTest::saveShot(view.get(), QStringLiteral("settings-codex-signed-out"));
}

void TestSettingsView::threeBucketsGiveThreeCards() {
    FakeAppServer server = fake();
    // Scripts a refresh answered with the signed-in account and the three limits defined above.
    server.answerStateRefresh(nextID, chatGPTAccount, threeBuckets, "T1");
    model->setExperiment(ExperimentFlag::skillDraftingAssistant, true);
    auto drafting = service(server);
    auto view = shownView(*drafting);
    CodexSettingsSection* panel = view->codexSection();
    // Cards appear only after the reply is applied, so the wait is on their count rather than on
    // helper state.
    QTRY_COMPARE_WITH_TIMEOUT(panel->bucketCards().size(), 3, Fixtures::kWaitLimitMs);

    QCOMPARE(panel->accountHeader()->accountSummary()->fullText(),
             QStringLiteral("ada@example.com (Plus)"));
    QCOMPARE(chipValues(*panel),
             QStringList({"Helper: Ready", "Plan: Plus", "Auth: chatgpt", "Live Buckets: 3"}));
    QVERIFY(panel->notice()->isHidden());
    QVERIFY(panel->signInButton()->isHidden());
    QVERIFY(!panel->signOutButton()->isHidden());
    // The update time comes from the fixture clock fixed at 09:30.
    QCOMPARE(panel->updatedLabel()->fullText(), QStringLiteral("Updated 9:30 AM"));
    QVERIFY(panel->emptyUsage()->isHidden());

    // In the service's order, by display name.
    QStringList names;
    for (const CodexRateLimitBucketCard* card : panel->bucketCards())
        names.append(card->displayName() + " / " + card->limitId());
    // Names come from limitName when present, else from limitId, capitalised per word: "codex five
    // hour" becomes "Codex Five Hour", and the weekly limit with no name turns "gpt_weekly" into
    // "Gpt Weekly".
    QCOMPARE(names, QStringList({"Code Review / review", "Codex Five Hour / codex",
                                 "Gpt Weekly / gpt_weekly"}));
    const CodexRateLimitBucketCard* review = panel->bucketCards()[0];
    QCOMPARE(review->primary()->usedText(), QStringLiteral("120% used"));
    // A usage of 120% fills the bar to its maximum because the fraction is clamped to 1.
    QCOMPARE(review->primary()->bar()->value(), review->primary()->bar()->maximum());
    // The review limit gives no window length or reset time, so both read "Unknown".
    QCOMPARE(review->primary()->length()->value(), QStringLiteral("Unknown"));
    QCOMPARE(review->primary()->resets()->value(), QStringLiteral("Unknown"));
    // With no secondary entry in the reply, that row is hidden.
    QVERIFY(review->secondary()->isHidden());
    const CodexRateLimitBucketCard* codex = panel->bucketCards()[1];
    QCOMPARE(codex->primary()->usedText(), QStringLiteral("43% used"));
    QCOMPARE(codex->primary()->length()->value(), QStringLiteral("300 min"));
    // The reset timestamp 1796132700 renders as 1:45 PM with the clock in UTC.
    QCOMPARE(codex->primary()->resets()->value(), QStringLiteral("1:45 PM"));
    // A secondary window with only a usage value still shows, with 3 rendering as "3% used".
    QCOMPARE(codex->secondary()->usedText(), QStringLiteral("3% used"));
    // A limit with only its second window shows that one alone.
    const CodexRateLimitBucketCard* weekly = panel->bucketCards()[2];
    QVERIFY(weekly->primary()->isHidden());
    QVERIFY(!weekly->secondary()->isHidden());
    QCOMPARE(weekly->secondary()->length()->value(), QStringLiteral("10080 min"));
}

void TestSettingsView::signInShowsTheLoginLink() {
    FakeAppServer server = fake();
    // The login-start reply is held until the test releases "login", so the waiting state can be
    // observed.
    server.answerStateRefresh(nextID, noAccount, {}, QString())
        .expectRequest("account/login/start", nextID)
        .waitForRelease("login")
        .reply(nextID,
               QJsonObject{{"type", "chatgpt"}, {"loginId", "L1"}, {"authUrl", signInPage}});
    model->setExperiment(ExperimentFlag::skillDraftingAssistant, true);
    auto drafting = service(server);
    auto view = shownView(*drafting);
    CodexSettingsSection* panel = view->codexSection();
    QTRY_COMPARE_WITH_TIMEOUT(drafting->helperState(), CodexHelperState::ready(),
                              Fixtures::kWaitLimitMs);

    QTest::mouseClick(panel->signInButton(), Qt::LeftButton);
    // While the login request is held the button shows a waiting label and is disabled.
    QCOMPARE(panel->signInButton()->text(), QStringLiteral("Waiting for Login..."));
    QVERIFY(!panel->signInButton()->isEnabled());
    // During the login request the helper chip reports starting again.
    QCOMPARE(chipValues(*panel).constFirst(), QStringLiteral("Helper: Starting Codex helper"));
    server.release("login");

    QTRY_VERIFY_WITH_TIMEOUT(!panel->loginLinkButton()->isHidden(), Fixtures::kWaitLimitMs);
    QCOMPARE(panel->loginLinkButton()->text(), QStringLiteral("Open Login Link"));
    QCOMPARE(toString(buttonRole(panel->loginLinkButton())), toString(ButtonRole::link));
    QCOMPARE(chipValues(*panel).constFirst(), QStringLiteral("Helper: Ready"));
    // The link is opened once as soon as the login reply arrives, without a click.
    QCOMPARE(desktop->openedUrls, QList<QUrl>{QUrl(signInPage)});
    QTest::mouseClick(panel->loginLinkButton(), Qt::LeftButton);
    // Clicking the link button opens the same address a second time.
    QCOMPARE(desktop->openedUrls, QList<QUrl>({QUrl(signInPage), QUrl(signInPage)}));
    // Signing in has not completed, so the signed-out notice remains.
    QVERIFY(panel->notice()->title() == QStringLiteral("Sign in to see live usage"));
}

void TestSettingsView::referenceLinksOpenInTheBrowser() {
    auto drafting = WidgetTest::draftingService(fake(), clock, desktop);
    // The panel is built on its own, outside a view, with the view's two reference addresses
    // passed in.
    CodexSettingsSection panel(*model, *drafting, SettingsView::pricingURL(),
                               SettingsView::usageDashboardURL());
    QCOMPARE(panel.usageDashboardButton()->text(), QStringLiteral("Open Usage Dashboard"));
    QCOMPARE(panel.pricingButton()->text(), QStringLiteral("Open Pricing Docs"));
    QTest::mouseClick(panel.usageDashboardButton(), Qt::LeftButton);
    QTest::mouseClick(panel.pricingButton(), Qt::LeftButton);
    QCOMPARE(desktop->openedUrls,
             QList<QUrl>({QUrl("https://chatgpt.com/codex/settings/usage"),
                          QUrl("https://developers.openai.com/codex/pricing")}));
    // Opening both links leaves no error message on the service.
    QVERIFY(!drafting->lastErrorMessage());
}

// An http address, a local file and a javascript address, each of which the panel must refuse to
// open.
void TestSettingsView::unsafeLinksAreRefused_data() {
    QTest::addColumn<QString>("address");
    QTest::newRow("plain http") << "http://example.com/codex/pricing";
    QTest::newRow("a local file") << "file:///etc/passwd";
    QTest::newRow("script") << "javascript:alert(1)";
}

void TestSettingsView::unsafeLinksAreRefused() {
    QFETCH(QString, address);
    auto drafting = WidgetTest::draftingService(fake(), clock, desktop);
    // Only the pricing address is replaced, so clicking the pricing button exercises the refusal.
    CodexSettingsSection panel(*model, *drafting, QUrl(address), SettingsView::usageDashboardURL());
    QTest::mouseClick(panel.pricingButton(), Qt::LeftButton);
    // Nothing reaches the desktop; the refusal is reported as a critical notice instead.
    QVERIFY(desktop->openedUrls.isEmpty());
    QVERIFY(!panel.notice()->isHidden());
    QCOMPARE(panel.notice()->title(), QStringLiteral("Codex needs attention"));
    QCOMPARE(panel.notice()->message(),
             QStringLiteral("Vesk opens only secure web pages, so it did not open this link."));
    QCOMPARE(int(panel.notice()->tone()), int(CodexSettingsNotice::Tone::critical));
}

void TestSettingsView::failedAccountReadNeedsAttention() {
    FakeAppServer server = fake();
    // After the handshake the account read is answered with an error line, whose message should
    // reach both the notice and the helper chip.
    server.handshake(1)
        .expectRequest("account/read", 2)
        .sendLine(
            {{"id", 2}, {"error", QJsonObject{{"message", "Codex could not read the account."}}}});
    model->setExperiment(ExperimentFlag::skillDraftingAssistant, true);
    auto drafting = service(server);
    auto view = shownView(*drafting);
    CodexSettingsSection* panel = view->codexSection();
    // Waits until the service has recorded an error message.
    QTRY_VERIFY_WITH_TIMEOUT(drafting->lastErrorMessage(), Fixtures::kWaitLimitMs);
    QCOMPARE(panel->notice()->title(), QStringLiteral("Codex needs attention"));
    QCOMPARE(panel->notice()->message(), QStringLiteral("Codex could not read the account."));
    QCOMPARE(chipValues(*panel).constFirst(),
             QStringLiteral("Helper: Codex could not read the account."));
    // The user can always try again.
    QVERIFY(panel->refreshButton()->isEnabled());
    // The refresh button stays enabled with its idle label after the failure.
    QCOMPARE(panel->refreshButton()->text(), QStringLiteral("Refresh Status"));
}

void TestSettingsView::withoutTheCodexCLISignInCannotStart() {
    model->setExperiment(ExperimentFlag::skillDraftingAssistant, true);
    // A service without a helper makes startup fail with the missing-CLI message.
    auto drafting = WidgetTest::draftingServiceWithoutHelper();
    auto view = shownView(*drafting);
    CodexSettingsSection* panel = view->codexSection();
    const QString missing("Vesk could not find the Codex CLI. Install it or set VESK_CODEX_PATH.");
    QTRY_COMPARE_WITH_TIMEOUT(drafting->helperState(), CodexHelperState::failed(missing),
                              Fixtures::kWaitLimitMs);
    QVERIFY(drafting->isCodexCLIMissing());
    QCOMPARE(panel->notice()->message(), missing);
    QVERIFY(!panel->signInButton()->isHidden());
    QCOMPARE(panel->signInButton()->text(), QStringLiteral("Connect ChatGPT"));
    // The sign-in button stays visible but disabled while the helper cannot start.
    QVERIFY(!panel->signInButton()->isEnabled());

    // The helper chip shows the whole sentence, however many lines it takes.
    QCOMPARE(chipValues(*panel).constFirst(), "Helper: " + missing);
    // Flushes posted layout requests repeatedly so nested layouts, which can post new requests as
    // they resize, settle before the chip is measured.
    for (int level = 0; level < 12; ++level)
        QCoreApplication::sendPostedEvents(nullptr, QEvent::LayoutRequest);
    const auto* value =
        panel->accountHeader()->chips().constFirst()->findChild<DataLabel*>("chipValue");
    // The chip value must be at least as tall as its wrapped text needs at its current width, so
    // no line of the long message is cut off.
    QVERIFY(value->height() >= value->heightForWidth(value->width()));
    WidgetTest::saveShot(view.get(), QStringLiteral("settings-codex-missing"));
}

void TestSettingsView::screenshots() {
    {
        // The flag is off and no helper is used, so this capture shows only the maintenance and
        // onboarding cards.
        auto drafting = WidgetTest::draftingServiceWithoutHelper();
        auto view = shownView(*drafting);
        // A shorter height suits the page without the account panel.
        view->resize(1120, 760);
        WidgetTest::saveShot(view.get(), QStringLiteral("settings-light"));
        // faintTexts returns texts drawn with too little contrast; an empty list means none were
        // found.
        QCOMPARE(WidgetTest::faintTexts(view.get()), QStringList());
        QCOMPARE(WidgetTest::unshownTexts(view.get(),
                                          {"Skill Maintenance", "Sync All Skills",
                                           "Refresh All Skills", "Reset First-Time Welcome"}),
                 QStringList());
        QVERIFY(view->codexSection()->isHidden());
        // The dark palette is applied, checked and then replaced by the light one so later
        // captures and tests start from light.
        WidgetTest::usePalette(WidgetTest::darkPalette());
        WidgetTest::saveShot(view.get(), QStringLiteral("settings-dark"));
        QCOMPARE(WidgetTest::faintTexts(view.get()), QStringList());
        QVERIFY(WidgetTest::paintsOnPalette(view.get(), WidgetTest::darkPalette()));
        WidgetTest::usePalette(WidgetTest::lightPalette());
    }
    FakeAppServer server = fake();
    // The second capture set uses the signed-in account with three buckets.
    server.answerStateRefresh(nextID, chatGPTAccount, threeBuckets, "T1");
    model->setExperiment(ExperimentFlag::skillDraftingAssistant, true);
    auto drafting = service(server);
    auto view = shownView(*drafting);
    QTRY_COMPARE_WITH_TIMEOUT(view->codexSection()->bucketCards().size(), 3,
                              Fixtures::kWaitLimitMs);
    // A taller view fits all three bucket cards.
    view->resize(1120, 1700);
    WidgetTest::saveShot(view.get(), QStringLiteral("settings-codex-light"));
    QCOMPARE(WidgetTest::faintTexts(view.get()), QStringList());
    const QStringList account{"ada@example.com (Plus)", "Code Review", "Codex Five Hour",
                              "Gpt Weekly", "120% used"};
    QCOMPARE(WidgetTest::unshownTexts(view.get(), account), QStringList());
    // Counts distinct left edges of the bucket cards, which gives the number of columns they
    // occupy.
    const auto bucketColumns = [&] {
        QSet<int> lefts;
        for (const CodexRateLimitBucketCard* card : view->codexSection()->bucketCards())
            lefts.insert(card->x());
        return lefts.size();
    };
    const qsizetype wideColumns = bucketColumns();
    WidgetTest::usePalette(WidgetTest::darkPalette());
    WidgetTest::saveShot(view.get(), QStringLiteral("settings-codex-dark"));
    QCOMPARE(WidgetTest::faintTexts(view.get()), QStringList());
    QVERIFY(WidgetTest::paintsOnPalette(view.get(), WidgetTest::darkPalette()));
    WidgetTest::usePalette(WidgetTest::lightPalette());
    // Narrow: the chips and the buckets take fewer columns.
    view->resize(720, 1900);
    WidgetTest::saveShot(view.get(), QStringLiteral("settings-codex-narrow"));
    // At 720 pixels wide the cards must fall into fewer columns than at full width; the failure
    // message prints the wide count.
    QVERIFY2(bucketColumns() < wideColumns, qPrintable(QString::number(wideColumns)));
    QCOMPARE(WidgetTest::unshownTexts(view.get(), account), QStringList());
}

// QTEST_MAIN supplies main for this test class, and the moc include is needed because the Q_OBJECT
// class is declared in this source file.
QTEST_MAIN(TestSettingsView)
#include "tst_settingsview.moc"
