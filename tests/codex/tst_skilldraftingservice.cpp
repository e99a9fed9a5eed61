/*
 * Drives SkillDraftingService against FakeAppServer, a scripted helper process that expects
 * requests in a set order and replies, notifies, pauses, waits or exits as told. Each test scripts
 * the exchange, builds a service with makeService, and then checks the service's state, the
 * messages it sets and the list of methods the helper received. init gives every test a fresh
 * environment, a fixed clock and a recording desktop, so timestamps and opened addresses compare
 * exactly. The tests cover account and usage refreshes, prewarming the drafting thread, sign-in
 * and sign-out, opening web pages, events after the service is destroyed, and generating, failing
 * and resetting drafts.
 */
#include "ClientTestSupport.h"
#include "support/FakeAppServer.h"
#include "support/Fixtures.h"
#include "support/RecordingDesktopServices.h"
#include "support/TestEnvironment.h"
#include "support/WaitLimit.h"

#include "codex/DraftingPrompt.h"
#include "codex/SkillDraftingService.h"
#include "library/Frontmatter.h"
#include "library/SkillFileService.h"

#include <QJsonArray>
#include <QJsonDocument>
#include <QSignalSpy>
#include <QtTest>

using namespace std::chrono_literals;

namespace {

// The signed-out answer: no account, while the helper still asks for one.
const QJsonObject noAccount{{"account", QJsonValue::Null}, {"requiresOpenaiAuth", true}};
const QJsonObject apiKeyAccount{{"account", QJsonObject{{"type", "apiKey"}}},
                                {"requiresOpenaiAuth", true}};
// The status message is built from this account's email and plan type, with the plan capitalised
// ("Plus").
const QJsonObject chatGPTAccount{
    {"account",
     QJsonObject{{"type", "chatgpt"}, {"email", "ada@example.com"}, {"planType", "plus"}}},
    {"requiresOpenaiAuth", true}};

// The query parameter lets signInOpensThePageAndCompletes check that the address's state never
// reaches the log.
const QString signInPage("https://auth.example.com/oauth/authorize?state=secret-state");
const QString cannotOpen("Vesk could not open the login URL automatically. Use the link below "
                         "to continue signing in.");
// The message a request gets when the helper stays silent past the request limit.
const QString noAnswer("The Codex helper did not answer in time. Try again.");

QJsonObject bucket(const QString& limitId, const QString& limitName) {
    return {{"limitId", limitId}, {"limitName", limitName}};
}

const QJsonObject codexUsage{{"rateLimits", bucket("codex", "Codex")}};

QJsonObject loginAnswer(const QString& url) {
    return {{"type", "chatgpt"}, {"loginId", "login-1"}, {"authUrl", url}};
}

// The blank note and the padded one let tests check that notes are trimmed and blanks dropped, and
// the single reference file checks how supporting files come through.
QString draftAnswer(const QString& name, const QString& description, const QString& body) {
    return FakeAppServer::draftAnswer(name, description, body, {" Check the tone. ", ""},
                                      {QJsonObject{{"path", "references/style.md"},
                                                   {"kind", "reference"},
                                                   {"purpose", "House style."}}});
}

QJsonObject threadAnswer(const QString& id) {
    return {{"thread", QJsonObject{{"id", id}}}};
}

// The answer that the helper keeps back while a draft waits for it.
enum class Withheld { prewarmThread, draftThread, turnStart };

// A transcript line without a "method" member yields an empty string, so the list keeps the
// transcript's positions.
QStringList methods(const QList<QByteArray>& transcript) {
    QStringList list;
    for (const QByteArray& line : transcript)
        list.append(parseObject(line).value("method").toString());
    return list;
}

} // namespace

// Registers Withheld as a metatype so it can be a QtTest data column.
Q_DECLARE_METATYPE(Withheld)

class TestSkillDraftingService : public QObject {
    Q_OBJECT

private slots:
    // QtTest calls init before each test function and cleanup after it, so no state passes from
    // one test to the next.
    void init();
    void cleanup();

    void freshServiceIsSignedOut();
    void refreshReadsAccountAndUsageThenPrewarmsTheDraftThread();
    void refreshWhileOneRunsReturnsAtOnce();
    void apiKeyAccountSendsNoUsageRequest();
    void usageBuckets_data();
    void usageBuckets();
    void failedAccountReadFailsTheRefresh();
    void failedUsageReadInARefreshClearsTheBucketsQuietly();
    void unansweredReadsEndTheRefresh_data();
    void unansweredReadsEndTheRefresh();
    void signInOpensThePageAndCompletes();
    void signInWhosePageIsNotOpenedLeavesTheLink();
    void signInAddresses_data();
    void signInAddresses();
    void failedSignInCompletion_data();
    void failedSignInCompletion();
    void helperStopEndsAWaitingSignIn();
    void failedSignInStartFailsTheHelperState();
    void signInWithASilentHelperFailsTheHelperState();
    void openingWebPages_data();
    void openingWebPages();
    void logoutClearsTheAccount();
    void failedLogoutOnlySetsTheMessage();
    void eventsAndAnswersAfterTheServiceIsGoneAreIgnored();
    void generationNeedsABriefAndAnAccount();
    void draftIsAppliedAndSavesWithoutLineBreaks();
    void failedGenerationKeepsTheEarlierDraft_data();
    void failedGenerationKeepsTheEarlierDraft();
    void resetDuringAGenerationDropsTheLateAnswer();
    void resetEndsADraftThatTheHelperLeavesWaiting_data();
    void resetEndsADraftThatTheHelperLeavesWaiting();
    void silentDraftEndsWithinTheLimit();

private:
    // Builds the service from the fake's configuration, the shared clock and desktop, an English
    // locale and the given time limits.
    std::unique_ptr<SkillDraftingService> makeService(const FakeAppServer& server,
                                                      CodexAppServerClientTimeLimits limits = {});
    // Each test's fake helper works in a folder of that test's own environment.
    FakeAppServer fake() const { return FakeAppServer(m_environment->path("fake/")); }
    // A failed QVERIFY here returns only from run, so the calling test goes on with its later
    // checks while already marked failed.
    static void run(QCoro::Task<> task) { QVERIFY(!finish(std::move(task)).error); }

    std::unique_ptr<TestEnvironment> m_environment;
    std::shared_ptr<FixedClock> m_clock;
    std::shared_ptr<RecordingDesktopServices> m_desktop;
    // Passed to answerStateRefresh and read again for the following request ids, so the ids
    // scripted after a refresh follow on from it.
    qint64 m_nextID = 1;
};

void TestSkillDraftingService::init() {
    m_environment = std::make_unique<TestEnvironment>();
    // A fixed time lets rateLimitsLastUpdatedAt be compared with m_clock->now() exactly.
    m_clock = std::make_shared<FixedClock>(Fixtures::utc("2026-03-01T09:30:00Z"));
    m_desktop = std::make_shared<RecordingDesktopServices>();
    m_nextID = 1;
}

void TestSkillDraftingService::cleanup() {
    m_desktop.reset();
    m_environment.reset();
}

std::unique_ptr<SkillDraftingService>
TestSkillDraftingService::makeService(const FakeAppServer& server,
                                      CodexAppServerClientTimeLimits limits) {
    // The lambda holds its own copy of the configuration, so it does not depend on the
    // FakeAppServer object staying alive.
    const CodexExecutableConfiguration configuration = server.configuration();
    return std::make_unique<SkillDraftingService>(
        [configuration] { return configuration; }, m_desktop,
        SkillDraftingEnvironment{m_clock, QLocale(QLocale::English), limits});
}

void TestSkillDraftingService::freshServiceIsSignedOut() {
    // No configuration is given; the test only reads the state the service starts with and never
    // starts the helper.
    SkillDraftingService service({}, m_desktop);
    QCOMPARE(service.helperState(), CodexHelperState::idle());
    QVERIFY(!service.account());
    QVERIFY(service.requiresOpenAIAuth());
    QVERIFY(service.rateLimitBuckets().isEmpty());
    QCOMPARE(service.accountStatusMessage(),
             QString("Sign in with ChatGPT or use an existing Codex account before creating a "
                     "skill."));
    // Pinning the lengths makes any edit to the instruction texts fail here.
    QCOMPARE(SkillDraftingService::draftingBaseInstructions().size(), 129);
    QCOMPARE(SkillDraftingService::draftingDeveloperInstructions().size(), 299);
}

void TestSkillDraftingService::refreshReadsAccountAndUsageThenPrewarmsTheDraftThread() {
    FakeAppServer server = fake();
    // Ids follow the order of requests: 1 for initialize, 2 for the account, 3 for usage and 4 for
    // the prewarm's thread.
    server.handshake(1)
        .expectRequest("account/read", 2)
        .reply(2, chatGPTAccount)
        .expectRequest("account/rateLimits/read", 3)
        .reply(3, QJsonObject{{"rateLimitsByLimitId",
                               QJsonObject{{"k1", bucket("weekly", "weekly limit")},
                                           {"k2", bucket("codex", "Codex")}}}})
        .startThread(4, "T1", SkillDraftingService::draftingBaseInstructions(),
                     SkillDraftingService::draftingDeveloperInstructions());
    auto service = makeService(server);
    QSignalSpy stateChanges(service.get(), &SkillDraftingService::helperStateChanged);

    run(service->refreshState());
    QCOMPARE(service->helperState(), CodexHelperState::ready());
    QCOMPARE(stateChanges.count(), 2); // starting, then ready
    QCOMPARE(service->accountStatusMessage(), QString("ada@example.com (Plus)"));
    QCOMPARE(service->authMode(), std::optional<QString>("chatgpt"));
    QCOMPARE(service->rateLimitBuckets().size(), 2);
    // Buckets are ordered by display name, not by map key: k2's "Codex" comes before k1's "weekly
    // limit".
    QCOMPARE(service->rateLimitBuckets()[0].limitId, QString("codex"));
    QCOMPARE(service->rateLimitBuckets()[1].limitId, QString("weekly"));
    QCOMPARE(service->rateLimitsLastUpdatedAt(), std::optional(m_clock->now()));
    QVERIFY(!service->lastErrorMessage());
    // The prewarm may still be running when the refresh returns, so its thread/start is waited
    // for.
    QTRY_COMPARE_WITH_TIMEOUT(methods(server.transcript()).last(), QString("thread/start"),
                              Fixtures::kWaitLimitMs);
}

void TestSkillDraftingService::refreshWhileOneRunsReturnsAtOnce() {
    FakeAppServer server = fake();
    server.answerStateRefresh(m_nextID, apiKeyAccount, {}, "T1");
    auto service = makeService(server);

    QCoro::Task<> first = service->refreshState();
    QCoro::Task<> second = service->refreshState();
    // The second call finds a refresh already running and returns at once; the exact transcript
    // below shows that it sent no second account/read.
    QVERIFY(second.isReady());
    run(std::move(first));
    QCOMPARE(service->helperState(), CodexHelperState::ready());
    QTRY_COMPARE_WITH_TIMEOUT(
        methods(server.transcript()),
        QStringList({"initialize", "initialized", "account/read", "thread/start"}),
        Fixtures::kWaitLimitMs);
}

void TestSkillDraftingService::apiKeyAccountSendsNoUsageRequest() {
    FakeAppServer server = fake();
    server.answerStateRefresh(m_nextID, apiKeyAccount, {}, "T1");
    auto service = makeService(server);
    // Setting the brief before the refresh shows that the refresh alone is what makes generation
    // possible.
    service->setBrief("Summarise a changelog.");

    run(service->refreshState());
    QCOMPARE(service->accountStatusMessage(), QString("Connected with an API key."));
    QVERIFY(service->rateLimitBuckets().isEmpty());
    QVERIFY(!service->rateLimitsLastUpdatedAt());
    QVERIFY(service->canGenerate());
    QTRY_VERIFY_WITH_TIMEOUT(methods(server.transcript()).contains("thread/start"),
                             Fixtures::kWaitLimitMs);
    // Checked only after thread/start has arrived, so every request of the refresh has been seen
    // by then.
    QVERIFY(!methods(server.transcript()).contains("account/rateLimits/read"));
}

void TestSkillDraftingService::usageBuckets_data() {
    QTest::addColumn<QJsonObject>("answer");
    QTest::addColumn<QStringList>("limitIds");
    const QJsonObject single = bucket("single", "Single");

    // The comparison ignores case (alpha, beta, Gamma), and a map that is not empty is used
    // instead of the single bucket.
    QTest::newRow("the map, ordered by display name")
        << QJsonObject{{"rateLimitsByLimitId", QJsonObject{{"a", bucket("z-id", "beta")},
                                                           {"b", bucket("a-id", "Gamma")},
                                                           {"c", bucket("m-id", "alpha")}}},
                       {"rateLimits", single}}
        << QStringList{"m-id", "z-id", "a-id"};
    QTest::newRow("an empty map gives the single bucket")
        << QJsonObject{{"rateLimitsByLimitId", QJsonObject()}, {"rateLimits", single}}
        << QStringList{"single"};
    QTest::newRow("only the single bucket")
        << QJsonObject{{"rateLimits", single}} << QStringList{"single"};
    // With neither member there are no buckets, yet the update time is still set, as checked
    // below.
    QTest::newRow("neither") << QJsonObject() << QStringList();
}

void TestSkillDraftingService::usageBuckets() {
    QFETCH(QJsonObject, answer);
    QFETCH(QStringList, limitIds);
    FakeAppServer server = fake();
    server.handshake(1)
        .expectRequest("account/read", 2)
        .reply(2, chatGPTAccount)
        .expectRequest("account/rateLimits/read", 3)
        .reply(3, answer);
    auto service = makeService(server);

    run(service->refreshState());
    QStringList ids;
    for (const CodexRateLimitBucket& bucket : service->rateLimitBuckets())
        ids.append(bucket.limitId);
    QCOMPARE(ids, limitIds);
    // The date says when the answer came, even when it had no buckets.
    QCOMPARE(service->rateLimitsLastUpdatedAt(), std::optional(m_clock->now()));
}

void TestSkillDraftingService::failedAccountReadFailsTheRefresh() {
    FakeAppServer server = fake();
    // The account read fails with the helper's own error, whose text becomes both the failed state
    // and the last error.
    server.handshake(1)
        .expectRequest("account/read", 2)
        .sendLine({{"id", 2}, {"error", QJsonObject{{"message", "Auth storage is locked"}}}})
        .expectRequest("account/logout", 3)
        .reply(3, QJsonObject());
    auto service = makeService(server);

    run(service->refreshState());
    QCOMPARE(service->helperState(), CodexHelperState::failed("Auth storage is locked"));
    QCOMPARE(service->lastErrorMessage(), std::optional<QString>("Auth storage is locked"));
    QVERIFY(!service->account());
    // No thread is prepared after a failed refresh: the helper reads the requests in the order
    // they were made, and the next one it reads is the sign-out that follows.
    run(service->logout());
    QCOMPARE(methods(server.transcript()),
             QStringList({"initialize", "initialized", "account/read", "account/logout"}));
}

void TestSkillDraftingService::failedUsageReadInARefreshClearsTheBucketsQuietly() {
    FakeAppServer server = fake();
    // The first refresh uses ids 1 to 4, the prewarm's thread/start included; the second refresh's
    // reads follow as 5 and 6.
    server.answerStateRefresh(m_nextID, chatGPTAccount, codexUsage, "T1");
    server.expectRequest("account/read", 5)
        .reply(5, chatGPTAccount)
        .expectRequest("account/rateLimits/read", 6)
        .sendLine({{"id", 6}, {"error", QJsonObject{{"message", "Usage is unavailable"}}}});
    auto service = makeService(server);

    run(service->refreshState());
    QCOMPARE(service->rateLimitBuckets().size(), 1);
    // The prewarm has asked for its thread.
    QTRY_COMPARE_WITH_TIMEOUT(server.transcript().size(), 5, Fixtures::kWaitLimitMs);
    run(service->refreshState());
    // A failed usage read clears the buckets and their time but sets no error and leaves the
    // helper ready.
    QVERIFY(service->rateLimitBuckets().isEmpty());
    QVERIFY(!service->rateLimitsLastUpdatedAt());
    QVERIFY(!service->lastErrorMessage());
    QCOMPARE(service->helperState(), CodexHelperState::ready());
}

// The helper answers nothing until the refresh has given up, and the next refresh works.
void TestSkillDraftingService::unansweredReadsEndTheRefresh_data() {
    // false leaves the account read unanswered, true the usage read.
    QTest::addColumn<bool>("usageUnanswered");
    QTest::newRow("account read") << false;
    QTest::newRow("usage read") << true;
}

void TestSkillDraftingService::unansweredReadsEndTheRefresh() {
    QFETCH(bool, usageUnanswered);
    FakeAppServer server = fake();
    server.handshake(1).expectRequest("account/logout", 2).reply(2, QJsonObject());
    if (usageUnanswered) {
        // In both branches the silent read keeps its id, and the next refresh's account read gets
        // the following id and a signed-out answer.
        server.expectRequest("account/read", 3)
            .reply(3, chatGPTAccount)
            .expectRequest("account/rateLimits/read", 4)
            .expectRequest("account/read", 5)
            .reply(5, noAccount);
    } else {
        server.expectRequest("account/read", 3)
            .expectRequest("account/read", 4)
            .reply(4, noAccount);
    }
    // Only the first limit matters here: 3s bounds how long each read waits for an answer.
    auto service = makeService(server, {3s, 3min});
    // The helper is started first, so the limit measures only the silence.
    run(service->logout());

    run(service->refreshState());
    QCOMPARE(service->helperState(), CodexHelperState::failed(noAnswer));
    QCOMPARE(service->lastErrorMessage(), std::optional(noAnswer));
    QVERIFY(service->rateLimitBuckets().isEmpty());

    // The refresh after the one that timed out succeeds and clears the error.
    run(service->refreshState());
    QCOMPARE(service->helperState(), CodexHelperState::ready());
    QVERIFY(!service->lastErrorMessage());
}

void TestSkillDraftingService::signInOpensThePageAndCompletes() {
    FakeAppServer server = fake();
    // The account read that follows a finished sign-in is checked exactly, so it must ask for a
    // token refresh.
    server.handshake(1)
        .expectRequest("account/login/start", 2)
        .reply(2, loginAnswer(signInPage))
        .expectExactly({{"method", "account/read"},
                        {"id", 3},
                        {"params", QJsonObject{{"refreshToken", true}}}})
        .reply(3, chatGPTAccount)
        .expectRequest("account/rateLimits/read", 4)
        .reply(4, QJsonObject{{"rateLimits", bucket("codex", "Codex")}})
        .startThread(5, "T1", SkillDraftingService::draftingBaseInstructions(),
                     SkillDraftingService::draftingDeveloperInstructions());
    CodexLogCapture capture;
    auto service = makeService(server);

    run(service->startChatGPTLogin());
    QCOMPARE(m_desktop->openedUrls, QList{QUrl(signInPage)});
    QCOMPARE(service->pendingAuthURL(), std::optional(QUrl(signInPage)));
    QVERIFY(service->isLoginInFlight());
    QCOMPARE(service->helperState(), CodexHelperState::ready());
    QVERIFY(!service->lastErrorMessage());

    // Calling the handler directly delivers the completion event as the client would; the service
    // acts on it later, hence the QTRY waits.
    SkillDraftingService::forwardingEventsTo(service.get())(
        CodexAppServerEvent::accountLoginCompleted(QString("login-1"), true, std::nullopt));
    QTRY_VERIFY_WITH_TIMEOUT(service->account(), Fixtures::kWaitLimitMs);
    QVERIFY(!service->isLoginInFlight());
    QVERIFY(!service->pendingAuthURL());
    QCOMPARE(service->accountStatusMessage(), QString("ada@example.com (Plus)"));
    // Six lines: the handshake's two, the login start, the account and usage reads, and the
    // prewarm's thread/start.
    QTRY_COMPARE_WITH_TIMEOUT(server.transcript().size(), 6, Fixtures::kWaitLimitMs);
    // The state parameter of the sign-in address must not appear in any log message.
    QVERIFY(!capture.messages().join('\n').contains("secret-state"));
}

void TestSkillDraftingService::signInWhosePageIsNotOpenedLeavesTheLink() {
    FakeAppServer server = fake();
    server.handshake(1).expectRequest("account/login/start", 2).reply(2, loginAnswer(signInPage));
    CodexLogCapture capture;
    // The desktop now reports failure, as when no application can open the address.
    m_desktop->opensUrls = false;
    auto service = makeService(server);

    run(service->startChatGPTLogin());
    QCOMPARE(service->helperState(), CodexHelperState::ready());
    QCOMPARE(service->pendingAuthURL(), std::optional(QUrl(signInPage)));
    QVERIFY(service->isLoginInFlight());
    // The helper stays ready and the sign-in keeps waiting, with the link left for the user to
    // open.
    QCOMPARE(service->lastErrorMessage(), std::optional(cannotOpen));
    QCOMPARE(capture.messages(),
             QStringList{"Vesk could not open auth URL: no application could open the address"});
}

void TestSkillDraftingService::signInAddresses_data() {
    QTest::addColumn<QString>("address");
    QTest::addColumn<bool>("opened");
    QTest::newRow("https") << signInPage << true;
    QTest::newRow("http to the loopback address") << "http://127.0.0.1:1455/callback" << true;
    QTest::newRow("http to localhost") << "http://localhost:1455/callback" << true;
    QTest::newRow("plain http elsewhere") << "http://auth.example.com/login" << false;
    QTest::newRow("a local file") << "file:///etc/passwd" << false;
    QTest::newRow("a script") << "javascript:alert(1)" << false;
    QTest::newRow("https without a host") << "https:/login" << false;
}

void TestSkillDraftingService::signInAddresses() {
    QFETCH(QString, address);
    QFETCH(bool, opened);
    FakeAppServer server = fake();
    server.handshake(1).expectRequest("account/login/start", 2).reply(2, loginAnswer(address));
    auto service = makeService(server);

    run(service->startChatGPTLogin());
    if (opened) {
        QCOMPARE(m_desktop->openedUrls, QList{QUrl(address)});
        QVERIFY(service->isLoginInFlight());
        QVERIFY(!service->lastErrorMessage());
    } else {
        QVERIFY(m_desktop->openedUrls.isEmpty());
        // A refused address leaves no link pending and no sign-in in flight.
        QVERIFY(!service->pendingAuthURL());
        QVERIFY(!service->isLoginInFlight());
        QCOMPARE(service->lastErrorMessage(),
                 std::optional<QString>("The Codex helper gave a sign-in address that is not a "
                                        "secure web page, so Vesk did not open it."));
    }
}

void TestSkillDraftingService::failedSignInCompletion_data() {
    QTest::addColumn<std::optional<QString>>("error");
    QTest::addColumn<QString>("message");
    // No error or a blank one gives the cancelled message; otherwise the helper's own text is
    // shown.
    QTest::newRow("no error") << std::optional<QString>() << "The ChatGPT sign-in was cancelled.";
    QTest::newRow("blank error") << std::optional<QString>("")
                                 << "The ChatGPT sign-in was cancelled.";
    QTest::newRow("the helper's error") << std::optional<QString>("The browser window was closed.")
                                        << "The browser window was closed.";
}

void TestSkillDraftingService::failedSignInCompletion() {
    QFETCH(std::optional<QString>, error);
    QFETCH(QString, message);
    FakeAppServer server = fake();
    server.handshake(1).expectRequest("account/login/start", 2).reply(2, loginAnswer(signInPage));
    auto service = makeService(server);
    run(service->startChatGPTLogin());

    SkillDraftingService::forwardingEventsTo(service.get())(
        CodexAppServerEvent::accountLoginCompleted(QString("login-1"), false, error));
    QTRY_COMPARE_WITH_TIMEOUT(service->lastErrorMessage(), std::optional(message),
                              Fixtures::kWaitLimitMs);
    QVERIFY(!service->isLoginInFlight());
    QVERIFY(!service->pendingAuthURL());
    // A failed sign-in does not count as a failure of the helper.
    QCOMPARE(service->helperState(), CodexHelperState::ready());
}

void TestSkillDraftingService::helperStopEndsAWaitingSignIn() {
    FakeAppServer server = fake();
    // The helper exits with code 3 some 200 ms after answering the login start, while the sign-in
    // is still waiting.
    server.handshake(1)
        .expectRequest("account/login/start", 2)
        .reply(2, loginAnswer(signInPage))
        .pause(200)
        .exit(3);
    auto service = makeService(server);

    run(service->startChatGPTLogin());
    QTRY_VERIFY_WITH_TIMEOUT(!service->isLoginInFlight(), Fixtures::kWaitLimitMs);
    QVERIFY(!service->pendingAuthURL());
    QCOMPARE(service->lastErrorMessage(),
             std::optional<QString>("The ChatGPT sign-in did not finish because the Codex "
                                    "helper stopped. Connect ChatGPT to try again."));
}

void TestSkillDraftingService::failedSignInStartFailsTheHelperState() {
    FakeAppServer server = fake();
    // The helper exits before answering the login start, and the exit code appears in the message.
    server.handshake(1).expectRequest("account/login/start", 2).exit(1);
    auto service = makeService(server);

    run(service->startChatGPTLogin());
    const QString exited("The Codex helper stopped unexpectedly. Exit code 1.");
    QCOMPARE(service->helperState(), CodexHelperState::failed(exited));
    QCOMPARE(service->lastErrorMessage(), std::optional(exited));
    QVERIFY(!service->isLoginInFlight());
    QVERIFY(m_desktop->openedUrls.isEmpty());
}

void TestSkillDraftingService::signInWithASilentHelperFailsTheHelperState() {
    FakeAppServer server = fake();
    // initialize is never answered, because the "never" release is never given.
    server.expectRequest("initialize", 1).waitForRelease("never");
    auto service = makeService(server, {300ms, 3min});

    run(service->startChatGPTLogin());
    QCOMPARE(service->helperState(), CodexHelperState::failed(noAnswer));
    QCOMPARE(service->lastErrorMessage(), std::optional(noAnswer));
    QVERIFY(!service->isLoginInFlight());
    // The executable ran but stayed silent, which is not reported as a missing command-line tool.
    QVERIFY(!service->isCodexCLIMissing());
}

void TestSkillDraftingService::openingWebPages_data() {
    QTest::addColumn<QString>("address");
    QTest::addColumn<bool>("browserOpens");
    QTest::addColumn<QString>("error");
    const QString refused("Vesk opens only secure web pages, so it did not open this link.");
    // openWebPage returns true only when the desktop opened the page. A desktop that fails still
    // records the attempt in openedUrls, while refused addresses never reach it even though the
    // desktop would open them.
    QTest::newRow("a secure page")
        << "https://chatgpt.com/codex/settings/usage" << true << QString();
    QTest::newRow("no browser") << "https://chatgpt.com/codex/settings/usage" << false
                                << "Vesk could not open the link in your web browser.";
    QTest::newRow("plain http elsewhere") << "http://example.com/codex/pricing" << true << refused;
    QTest::newRow("a local file") << "file:///etc/passwd" << true << refused;
    QTest::newRow("script") << "javascript:alert(1)" << true << refused;
    QTest::newRow("no host") << "https:///codex" << true << refused;
}

void TestSkillDraftingService::openingWebPages() {
    QFETCH(QString, address);
    QFETCH(bool, browserOpens);
    QFETCH(QString, error);
    m_desktop->opensUrls = browserOpens;
    // No configuration is needed: opening a page does not involve the helper.
    SkillDraftingService service({}, m_desktop);
    const QUrl url(address);

    QCOMPARE(service.openWebPage(url), error.isEmpty());
    QCOMPARE(service.lastErrorMessage().value_or(QString()), error);
    // Refused rows are told apart by their message.
    const bool refused = error.startsWith("Vesk opens only");
    QCOMPARE(m_desktop->openedUrls, refused ? QList<QUrl>() : QList<QUrl>{url});
}

void TestSkillDraftingService::logoutClearsTheAccount() {
    FakeAppServer server = fake();
    server.answerStateRefresh(m_nextID, chatGPTAccount, codexUsage, "T1");
    // As the real helper does, the sign-out is followed by an account event, which reads the
    // account again.
    server.expectRequest("account/logout", 5)
        .reply(5, QJsonObject())
        .notify("account/updated", {{"authMode", QJsonValue::Null}})
        .expectRequest("account/read", 6)
        .reply(6, noAccount);
    auto service = makeService(server);
    run(service->refreshState());
    QVERIFY(service->account());
    QVERIFY(!service->rateLimitBuckets().isEmpty());
    // Waits for the prewarm's thread/start so that the sign-out is the next request the helper
    // reads.
    QTRY_COMPARE_WITH_TIMEOUT(server.transcript().size(), 5, Fixtures::kWaitLimitMs);

    run(service->logout());
    QVERIFY(!service->account());
    QVERIFY(!service->authMode());
    QVERIFY(!service->pendingAuthURL());
    QVERIFY(service->rateLimitBuckets().isEmpty());
    QVERIFY(!service->rateLimitsLastUpdatedAt());
    QVERIFY(!service->lastErrorMessage());
    QCOMPARE(service->helperState(), CodexHelperState::ready());
    // Seven lines: the five of the refresh, the sign-out, and the account read caused by the
    // account/updated notification.
    QTRY_COMPARE_WITH_TIMEOUT(server.transcript().size(), 7, Fixtures::kWaitLimitMs);
}

void TestSkillDraftingService::failedLogoutOnlySetsTheMessage() {
    FakeAppServer server = fake();
    server.answerStateRefresh(m_nextID, apiKeyAccount, {}, "T1");
    // The API-key refresh sends no usage read, so the sign-out gets id 4.
    server.expectRequest("account/logout", 4)
        .sendLine({{"id", 4}, {"error", QJsonObject{{"message", "Cannot sign out now"}}}});
    auto service = makeService(server);
    run(service->refreshState());
    QTRY_COMPARE_WITH_TIMEOUT(server.transcript().size(), 4, Fixtures::kWaitLimitMs);

    run(service->logout());
    QCOMPARE(service->lastErrorMessage(), std::optional<QString>("Cannot sign out now"));
    // A failed sign-out keeps the account and the ready state; it only sets the message.
    QVERIFY(service->account());
    QCOMPARE(service->helperState(), CodexHelperState::ready());
}

void TestSkillDraftingService::eventsAndAnswersAfterTheServiceIsGoneAreIgnored() {
    FakeAppServer server = fake();
    server.handshake(1).expectRequest("account/read", 2); // never answered
    auto service = makeService(server);
    const CodexAppServerClient::EventHandler handler =
        SkillDraftingService::forwardingEventsTo(service.get());

    // With the service alive, a failed completion event sets the last error, which shows that the
    // handler reaches it.
    handler(CodexAppServerEvent::accountLoginCompleted(std::nullopt, false, std::nullopt));
    QTRY_VERIFY_WITH_TIMEOUT(service->lastErrorMessage(), Fixtures::kWaitLimitMs);

    QCoro::Task<> refresh = service->refreshState();
    // Three lines: the handshake's two and the account read that is never answered, so the refresh
    // stays pending.
    QTRY_COMPARE_WITH_TIMEOUT(server.transcript().size(), 3, Fixtures::kWaitLimitMs);
    handler(CodexAppServerEvent::accountUpdated(QString("chatgpt")));
    // The service is destroyed while the refresh waits and just after an event was handed to it.
    service.reset();
    // The refresh ends with the client, and neither it nor the event touches the service.
    QVERIFY(!finish(std::move(refresh)).error);
    handler(CodexAppServerEvent::helperStopped());
    // Calls queued on the application run in order: once this one has run, so has the
    // forwarded event, which found no service.
    bool forwarded = false;
    QMetaObject::invokeMethod(
        QCoreApplication::instance(), [&forwarded] { forwarded = true; }, Qt::QueuedConnection);
    // QTRY_VERIFY keeps the event loop turning until the queued lambda has run.
    QTRY_VERIFY(forwarded);
}

void TestSkillDraftingService::generationNeedsABriefAndAnAccount() {
    FakeAppServer server = fake();
    server.answerStateRefresh(m_nextID, apiKeyAccount, {}, "T1");
    auto service = makeService(server);
    // Neither a brief nor an account yet.
    QVERIFY(!service->canGenerate());
    service->setBrief("Write release notes.");
    QVERIFY(!service->canGenerate()); // signed out, and the helper asks for an account

    run(service->refreshState());
    QVERIFY(service->canGenerate());
    // A brief made only of whitespace counts as none.
    service->setBrief(" \n\t");
    QVERIFY(!service->canGenerate());
    QVERIFY(!service->canSave());
    QVERIFY(!service->currentDraft());

    // Nothing is sent for a generation that cannot start.
    run(service->generateDraft({}, std::nullopt));
    QVERIFY(!service->isGenerating());
    // Waits for the prewarm's thread/start before checking that no turn/start followed it.
    QTRY_VERIFY_WITH_TIMEOUT(methods(server.transcript()).contains("thread/start"),
                             Fixtures::kWaitLimitMs);
    QVERIFY(!methods(server.transcript()).contains("turn/start"));
}

void TestSkillDraftingService::draftIsAppliedAndSavesWithoutLineBreaks() {
    // The existing skills go into the prompt, and startTurn expects exactly the text that
    // makeDraftingPrompt builds from them.
    const QList<ExistingSkillSummary> existing{{"git-log", "Reads history."}};
    const QString brief("Write release notes from a changelog.");
    FakeAppServer server = fake();
    server.answerStateRefresh(m_nextID, apiKeyAccount, {}, "T1");
    // The turn runs on the prewarmed thread T1 with id 4; the answer has prose around it and line
    // breaks inside the name and description.
    server.startTurn(4, "T1", makeDraftingPrompt(existing, brief, std::nullopt, std::nullopt))
        .answerTurn("T1", "Here it is:\n" +
                              draftAnswer(" Release\nNotes ", "Writes\nrelease notes.",
                                          "# Steps\n\n1. Read the log.") +
                              "\n");
    auto service = makeService(server);
    run(service->refreshState());
    service->setBrief(brief);
    QSignalSpy generating(service.get(), &SkillDraftingService::isGeneratingChanged);

    run(service->generateDraft(existing, std::nullopt));
    QVERIFY(!service->lastErrorMessage());
    // One change when the generation starts and one when it ends.
    QCOMPARE(generating.count(), 2);
    QVERIFY(!service->isGenerating());
    QVERIFY(service->hasGeneratedDraft());
    QCOMPARE(service->helperState(), CodexHelperState::ready());
    QCOMPARE(service->brief(), brief);
    // " Release\nNotes " comes out trimmed, with its inner line break turned into a space.
    QCOMPARE(service->draftName(), QString("Release Notes"));
    QCOMPARE(service->draftDescription(), QString("Writes release notes."));
    QCOMPARE(service->draftBody(), QString("# Steps\n\n1. Read the log."));
    // Of the draft answer's two notes, the blank one is dropped and the other is trimmed.
    QCOMPARE(service->draftNotes(), QStringList{"Check the tone."});
    QCOMPARE(
        service->suggestedSupportingFiles(),
        (QList<SuggestedSkillSupportingFile>{
            {"references/style.md", SuggestedSkillSupportingFileKind::reference, "House style."}}));
    QVERIFY(service->canSave());

    // The user's edits go into the draft as they stand.
    service->setDraftBody("# Steps\n\n1. Read the log.\n2. Group the changes.\n");
    const std::optional<SkillEditorDraft> draft = service->currentDraft();
    QVERIFY(draft);
    QCOMPARE(draft->body, service->draftBody());
    const QString folder = SkillFileService().createSkill(*draft, m_environment->path("skills/"),
                                                          SkillRootKind::codexSkills, {});
    const QString text = QString::fromUtf8(Fixtures::readFile(folder + "/SKILL.md"));
    // The saved frontmatter holds the name as release-notes and the description on a single line.
    QVERIFY2(text.startsWith("---\nname: release-notes\ndescription: Writes release notes.\n---\n"),
             qPrintable(text));
    QCOMPARE(parseFrontmatter(text).body.trimmed(), draft->body.trimmed());

    service->setDraftName(" \n");
    QVERIFY(!service->canSave());
}

void TestSkillDraftingService::failedGenerationKeepsTheEarlierDraft_data() {
    QTest::addColumn<QByteArray>("ending");
    QTest::addColumn<QString>("message");
    // The first row fails the turn itself; the second completes the turn with a message that
    // contains no JSON object.
    QTest::newRow("the turn failed")
        << QByteArray(
               R"({"method":"turn/completed","params":{"threadId":"T2",)"
               R"("turn":{"id":"t","status":"failed","error":{"message":"Quota reached"}}}})")
        << "Quota reached";
    QTest::newRow("the answer has no braces")
        << QByteArray(R"({"method":"item/completed","params":{"threadId":"T2","item":{)"
                      R"("type":"agentMessage","id":"m","text":"Sorry, no skill today."}}})"
                      "\n"
                      R"({"method":"turn/completed","params":{"threadId":"T2",)"
                      R"("turn":{"id":"t","status":"completed"}}})")
        << "Codex returned a skill response in an unexpected format.";
}

void TestSkillDraftingService::failedGenerationKeepsTheEarlierDraft() {
    QFETCH(QByteArray, ending);
    QFETCH(QString, message);
    const QString brief("Write release notes.");
    const SkillEditorDraft applied{"release-notes", "Writes notes.", "Body"};
    FakeAppServer server = fake();
    server.answerStateRefresh(m_nextID, apiKeyAccount, {}, "T1");
    // The second generation starts its own thread T2 with id 5 instead of using T1, and its prompt
    // carries the current draft with the edited name plus the revision request.
    server.startTurn(4, "T1", makeDraftingPrompt({}, brief, std::nullopt, std::nullopt))
        .answerTurn("T1", draftAnswer(applied.name, applied.description, applied.body))
        .startThread(5, "T2", SkillDraftingService::draftingBaseInstructions(),
                     SkillDraftingService::draftingDeveloperInstructions())
        .startTurn(6, "T2",
                   makeDraftingPrompt({}, brief,
                                      SkillEditorDraft{"edited", "Writes notes.", "Body"},
                                      QString("Shorter.")))
        .send(ending + '\n');
    auto service = makeService(server);
    run(service->refreshState());
    service->setBrief(brief);
    run(service->generateDraft({}, std::nullopt));
    // The first generation applies the answer's name, description and body unchanged.
    QCOMPARE(service->currentDraft(), std::optional(applied));

    service->setDraftName("edited");
    run(service->generateDraft({}, QString("Shorter.")));
    QCOMPARE(service->lastErrorMessage(), std::optional(message));
    QVERIFY(!service->isGenerating());
    QVERIFY(service->hasGeneratedDraft());
    // After the failure the user's edit, the earlier body and the earlier notes are all still
    // there.
    QCOMPARE(service->draftName(), QString("edited"));
    QCOMPARE(service->draftBody(), QString("Body"));
    QCOMPARE(service->draftNotes(), QStringList{"Check the tone."});
}

void TestSkillDraftingService::resetDuringAGenerationDropsTheLateAnswer() {
    const QString brief("Write release notes.");
    FakeAppServer server = fake();
    server.answerStateRefresh(m_nextID, apiKeyAccount, {}, "T1");
    // The turn's answer is sent only once the helper has read the next refresh's account request,
    // which comes after the reset.
    server
        .startTurn(4, "T1", makeDraftingPrompt({}, brief, std::nullopt, std::nullopt))
        // The answer comes only after the reset, behind the next refresh's request.
        .expectRequest("account/read", 5)
        .answerTurn("T1", draftAnswer("late", "", "Late body"))
        .reply(5, apiKeyAccount);
    auto service = makeService(server);
    run(service->refreshState());
    service->setBrief(brief);
    QSignalSpy generating(service.get(), &SkillDraftingService::isGeneratingChanged);
    QSignalSpy names(service.get(), &SkillDraftingService::draftNameChanged);

    QCoro::Task<> generation = service->generateDraft({}, std::nullopt);
    // The flag turns on as soon as the call is made, before the helper has answered anything.
    QVERIFY(service->isGenerating());
    QTRY_VERIFY_WITH_TIMEOUT(methods(server.transcript()).contains("turn/start"),
                             Fixtures::kWaitLimitMs);
    // The reset also clears the brief, as the next check shows.
    service->resetDraft(true);
    QVERIFY(!service->isGenerating());
    QCOMPARE(service->brief(), QString());

    run(service->refreshState());
    // The late answer arrived during the refresh; finishing the old generation must not apply it.
    run(std::move(generation));
    QVERIFY(!service->hasGeneratedDraft());
    QCOMPARE(service->draftName(), QString());
    QVERIFY(!service->lastErrorMessage());
    // Two changes, on at the start and off at the reset; the ending task adds none, and no draft
    // name was ever set.
    QCOMPARE(generating.count(), 2);
    QCOMPARE(names.count(), 0);
}

void TestSkillDraftingService::resetEndsADraftThatTheHelperLeavesWaiting_data() {
    QTest::addColumn<Withheld>("withheld");
    QTest::newRow("the prewarm's thread/start") << Withheld::prewarmThread;
    QTest::newRow("the draft's own thread/start") << Withheld::draftThread;
    QTest::newRow("turn/start") << Withheld::turnStart;
}

// The helper answers everything else. The withheld answer comes only once the reset draft has
// ended and the next one has asked for a thread of its own; by then nothing may take it.
void TestSkillDraftingService::resetEndsADraftThatTheHelperLeavesWaiting() {
    QFETCH(Withheld, withheld);
    const QString brief("Write release notes.");
    const QString prompt = makeDraftingPrompt({}, brief, std::nullopt, std::nullopt);
    FakeAppServer server = fake();
    // An empty thread id leaves the prewarm's thread/start for this test to script.
    server.answerStateRefresh(m_nextID, apiKeyAccount, {}, QString());
    const qint64 prewarmID = m_nextID++;
    server.expectRequest("thread/start", prewarmID);
    qint64 withheldID = prewarmID;
    QJsonObject lateAnswer = threadAnswer("T-late");
    // draftThread: the prewarm fails, so the draft asks for its own thread and that request is
    // withheld. turnStart: the prewarm succeeds and the turn/start is withheld, later answered
    // with a turn still in progress.
    if (withheld == Withheld::draftThread) {
        server.sendLine({{"id", prewarmID}, {"error", QJsonObject{{"message", "Not now"}}}});
        withheldID = m_nextID++;
        server.expectRequest("thread/start", withheldID);
    } else if (withheld == Withheld::turnStart) {
        server.reply(prewarmID, threadAnswer("T1"));
        withheldID = m_nextID++;
        server.expectRequest("turn/start", withheldID);
        lateAnswer = {{"turn", QJsonObject{{"id", "turn-1"}, {"status", "inProgress"}}}};
    }
    const qint64 ownThreadID = m_nextID++;
    // The next draft's thread/start holds the script until "late" is released; then the withheld
    // answer and a T1 answer come first, and only after them the answers for T2.
    server.expectRequest("thread/start", ownThreadID)
        .waitForRelease("late")
        .reply(withheldID, lateAnswer)
        .answerTurn("T1", draftAnswer("late", "", "Late body"))
        .reply(ownThreadID, threadAnswer("T2"))
        .startTurn(m_nextID++, "T2", prompt)
        .answerTurn("T2", draftAnswer("release-notes", "Writes notes.", "Body"));
    auto service = makeService(server);
    run(service->refreshState());
    service->setBrief(brief);
    QCoro::Task<> stuck = service->generateDraft({}, std::nullopt);
    QTRY_COMPARE_WITH_TIMEOUT(server.transcript().size(),
                              withheld == Withheld::prewarmThread ? 4 : 5, Fixtures::kWaitLimitMs);

    service->resetDraft(true);
    QVERIFY(!service->isGenerating());
    service->setBrief(brief);
    QVERIFY(service->canGenerate());
    QCoro::Task<> next = service->generateDraft({}, std::nullopt);
    // The reset ends the stuck draft on its own, without any answer from the helper.
    QTRY_VERIFY_WITH_TIMEOUT(stuck.isReady(), Fixtures::kWaitLimitMs);
    run(std::move(stuck));

    // Releasing sends the late answers before T2's; the next draft has to pass over them.
    server.release("late");
    run(std::move(next));
    QVERIFY(!service->lastErrorMessage());
    QVERIFY(!service->isGenerating());
    QCOMPARE(service->draftName(), QString("release-notes"));
    QCOMPARE(service->draftBody(), QString("Body"));
}

void TestSkillDraftingService::silentDraftEndsWithinTheLimit() {
    const QString brief("Write release notes.");
    FakeAppServer server = fake();
    server.answerStateRefresh(m_nextID, apiKeyAccount, {}, "T1");
    server.startTurn(4, "T1", makeDraftingPrompt({}, brief, std::nullopt, std::nullopt));
    // Only the second limit matters here: the draft ends after 500 ms without an answer to its
    // turn.
    auto service = makeService(server, {30s, 500ms});
    run(service->refreshState());
    service->setBrief(brief);

    run(service->generateDraft({}, std::nullopt));
    QCOMPARE(service->lastErrorMessage(),
             std::optional<QString>(
                 "Codex stopped responding before the skill draft was finished. Try again."));
    QVERIFY(!service->isGenerating());
    // A draft that timed out leaves nothing applied.
    QVERIFY(!service->hasGeneratedDraft());
}

QTEST_GUILESS_MAIN(TestSkillDraftingService)
#include "tst_skilldraftingservice.moc"
