/*
 * Exercises the skill-drafting path of CodexAppServerClient against a scripted fake helper
 * process. Each test scripts the exchange on a FakeAppServer: the handshake, the requests it
 * expects with their ids, and its replies and notifications in order. It then builds a client from
 * that script's configuration and drives prewarms, drafts or account reads to their end with
 * finish. Finally it checks the value or the error kind and text, and often the transcript of
 * request lines the fake read. The namespace helpers build the notification lines, defaulting to
 * thread "T" so data rows read as plain sequences of item and turn events.
 */
#include "ClientTestSupport.h"
#include "support/FakeAppServer.h"
#include "support/TestEnvironment.h"
#include "support/WaitLimit.h"

#include "codex/CodexAppServerClient.h"

#include <QJsonDocument>
#include <QtTest>

using Kind = CodexAppServerClientError::Kind;
using namespace std::chrono_literals;

namespace {

// Builds one notification as compact JSON with no trailing newline; callers that feed it to send
// append '\n' themselves so the fake emits it as its own line.
QByteArray notification(const QString& method, const QJsonObject& params) {
    return QJsonDocument(QJsonObject{{"method", method}, {"params", params}})
        .toJson(QJsonDocument::Compact);
}

// The default thread "T" matches the thread the tests start with startThread, so passing another
// id yields a notification the running draft must not take as its own.
QByteArray itemStarted(const QString& type, const QString& id, const QString& thread = "T") {
    return notification("item/started",
                        {{"threadId", thread}, {"item", QJsonObject{{"type", type}, {"id", id}}}});
}

// Always on thread "T"; the itemId decides whose text the delta carries, which lets rows check
// that deltas of an item other than the started one are dropped.
QByteArray delta(const QString& itemId, const QString& text) {
    return notification("item/agentMessage/delta",
                        {{"threadId", "T"}, {"itemId", itemId}, {"delta", text}});
}

// Leaving text out when it is nullopt forces the client back onto the deltas it collected; the id
// is fixed at "any" and never matches a started item's id.
QByteArray itemCompleted(const QString& type, const std::optional<QString>& text,
                         const QString& thread = "T") {
    QJsonObject item{{"type", type}, {"id", "any"}};
    if (text)
        item.insert("text", *text);
    return notification("item/completed", {{"threadId", thread}, {"item", item}});
}

// When given, the error string becomes turn.error.message, which the failure rows use to check the
// message the draft reports.
QByteArray turnCompleted(const QString& status, const std::optional<QString>& error = {},
                         const QString& thread = "T") {
    QJsonObject turn{{"id", "turn"}, {"status", status}};
    if (error)
        turn.insert("error", QJsonObject{{"message", *error}});
    return notification("turn/completed", {{"threadId", thread}, {"turn", turn}});
}

// Counts transcript lines whose method is "thread/start", so tests can tell a reused prepared
// thread from a freshly started one.
qsizetype threadStarts(const QList<QByteArray>& transcript) {
    return std::count_if(transcript.begin(), transcript.end(), [](const QByteArray& line) {
        return parseObject(line).value("method") == "thread/start";
    });
}

// Prefix of the single log line a failed prewarm writes; the server's error message follows it, as
// in prewarmFailure + "No threads today".
const QString prewarmFailure("Vesk could not prewarm skill drafting thread: ");

} // namespace

// The drafting half of the client against the scripted fake helper: the prepared thread that a
// prewarm leaves for the next draft, the collection of a turn's text, and how a turn ends.
class TestCodexDraftingTurns : public QObject {
    Q_OBJECT

private slots:
    // Each test gets a fresh environment, and so a fresh directory for its fake, which cleanup
    // drops afterwards.
    void init() { m_environment = std::make_unique<TestEnvironment>(); }
    void cleanup() { m_environment.reset(); }

    void prewarmedThreadServesExactlyOneDraft();
    void draftWaitingForAPrewarmSharesItsOutcome_data();
    void draftWaitingForAPrewarmSharesItsOutcome();
    void failedPrewarmLogsOnceAndTheNextDraftStartsItsOwnThread();
    void draftWithOtherInstructionsDropsThePreparedThread();
    void turnTextCollection_data();
    void turnTextCollection();
    void failedTurnStartFailsTheDraft();
    void helperExitDuringATurnFailsTheDraftAndDropsThePreparedThread();
    void silentTurnFailsAfterTheInactivityLimit();
    void itemsOfATurnKeepItGoing();
    void accountReadGivesUpAfterItsLimit();
    void destroyingTheClientFailsARunningDraft();

private:
    // Only usable between init and cleanup, since m_environment is empty outside them.
    FakeAppServer fake() const { return FakeAppServer(m_environment->path("fake/")); }

    std::unique_ptr<TestEnvironment> m_environment;
};

// Prewarm starts T1 and the first draft uses it without another thread/start, keeping the count at
// 1; the second draft with the same instructions must start T2 itself, raising it to 2.
void TestCodexDraftingTurns::prewarmedThreadServesExactlyOneDraft() {
    FakeAppServer server = fake();
    server.handshake(1)
        .startThread(2, "T1")
        .startTurn(3, "T1", "first")
        .answerTurn("T1", "one")
        .startThread(4, "T2")
        .startTurn(5, "T2", "second")
        .answerTurn("T2", "two");
    auto client = makeClient(server.configuration());

    QCOMPARE(finish(client->prewarmSkillDraftThread("B", "D")).errorText(), QString());
    const Ended<QString> first = finish(client->generateSkillDraft("first", "B", "D"));
    QCOMPARE(first.errorText(), QString());
    QCOMPARE(*first.value, QString("one"));
    QCOMPARE(threadStarts(server.transcript()), 1);

    const Ended<QString> second = finish(client->generateSkillDraft("second", "B", "D"));
    QCOMPARE(second.errorText(), QString());
    QCOMPARE(*second.value, QString("two"));
    QCOMPARE(threadStarts(server.transcript()), 2);
}

void TestCodexDraftingTurns::draftWaitingForAPrewarmSharesItsOutcome_data() {
    QTest::addColumn<bool>("prewarmFails");
    QTest::newRow("the prewarm's thread is taken") << false;
    QTest::newRow("a failed prewarm leaves the draft a thread of its own") << true;
}

// The usage read goes out only once the draft waits for the prewarm's thread, and the fake
// answers "thread/start" only after it has read that request.
void TestCodexDraftingTurns::draftWaitingForAPrewarmSharesItsOutcome() {
    QFETCH(bool, prewarmFails);
    CodexLogCapture capture;
    FakeAppServer server = fake();
    server.handshake(1)
        .expectRequest("thread/start", 2)
        .expectRequest("account/rateLimits/read", 3);
    // The prewarm's thread/start (id 2) fails, the usage read (id 3) is answered, and the waiting
    // draft then starts its own thread T2 with id 4.
    if (prewarmFails) {
        server.sendLine({{"id", 2}, {"error", QJsonObject{{"message", "No threads today"}}}})
            .reply(3, QJsonObject())
            .startThread(4, "T2")
            .startTurn(5, "T2", "P")
            .answerTurn("T2", "text");
    } else {
        // The prewarm's thread T1 is returned and the draft's turn goes straight onto it as
        // request 4, with no second thread/start.
        server.reply(2, QJsonObject{{"thread", QJsonObject{{"id", "T1"}}}})
            .reply(3, QJsonObject())
            .startTurn(4, "T1", "P")
            .answerTurn("T1", "text");
    }
    auto client = makeClient(server.configuration());

    // All three calls are started before any is finished, so the draft is already waiting on the
    // prewarm when the usage read goes out.
    QCoro::Task<void> prewarm = client->prewarmSkillDraftThread("B", "D");
    QCoro::Task<QString> draft = client->generateSkillDraft("P", "B", "D");
    QCoro::Task<AccountRateLimitsResponse> limits = client->readRateLimits();
    // The prewarm ends without error even when its thread/start failed; the failure only shows in
    // the captured log.
    QCOMPARE(finish(std::move(prewarm)).errorText(), QString());
    QCOMPARE(finish(std::move(limits)).errorText(), QString());
    const Ended<QString> drafted = finish(std::move(draft));
    QCOMPARE(drafted.errorText(), QString());
    QCOMPARE(*drafted.value, QString("text"));
    QCOMPARE(threadStarts(server.transcript()), prewarmFails ? 2 : 1);
    QCOMPARE(capture.messages(),
             prewarmFails ? QStringList{prewarmFailure + "No threads today"} : QStringList());
}

// The prewarm's failure is logged once and does not surface as an error; the following draft
// starts T1 on its own without adding a second log line.
void TestCodexDraftingTurns::failedPrewarmLogsOnceAndTheNextDraftStartsItsOwnThread() {
    CodexLogCapture capture;
    FakeAppServer server = fake();
    server.handshake(1)
        .expectRequest("thread/start", 2)
        .sendLine({{"id", 2}, {"error", QJsonObject{{"message", "No threads today"}}}})
        .startThread(3, "T1")
        .startTurn(4, "T1", "P")
        .answerTurn("T1", "text");
    auto client = makeClient(server.configuration());

    QCOMPARE(finish(client->prewarmSkillDraftThread("B", "D")).errorText(), QString());
    QCOMPARE(capture.messages(), QStringList{prewarmFailure + "No threads today"});

    const Ended<QString> drafted = finish(client->generateSkillDraft("P", "B", "D"));
    QCOMPARE(drafted.errorText(), QString());
    QCOMPARE(*drafted.value, QString("text"));
    QCOMPARE(capture.messages().size(), 1);
}

// A draft with other instructions (B2, D2) starts its own thread T2, and the thread prepared for B
// and D is not kept, so the later draft with B and D starts T3 instead of taking T1.
void TestCodexDraftingTurns::draftWithOtherInstructionsDropsThePreparedThread() {
    FakeAppServer server = fake();
    server.handshake(1)
        .startThread(2, "T1")
        .startThread(3, "T2", "B2", "D2")
        .startTurn(4, "T2", "other")
        .answerTurn("T2", "two")
        // The thread prepared for B and D went with the reset.
        .startThread(5, "T3")
        .startTurn(6, "T3", "same")
        .answerTurn("T3", "three");
    auto client = makeClient(server.configuration());

    QCOMPARE(finish(client->prewarmSkillDraftThread("B", "D")).errorText(), QString());
    QCOMPARE(*finish(client->generateSkillDraft("other", "B2", "D2")).value, QString("two"));
    QCOMPARE(*finish(client->generateSkillDraft("same", "B", "D")).value, QString("three"));
}

void TestCodexDraftingTurns::turnTextCollection_data() {
    QTest::addColumn<QList<QByteArray>>("notifications");
    QTest::addColumn<QString>("text");
    QTest::addColumn<QString>("errorKind");
    QTest::addColumn<QString>("errorText");
    // Expected text when a turn completes with neither item text nor any non-empty delta.
    const QString noOutput("The skill creation request completed without any assistant output.");
    const QString generationFailed = toString(Kind::generationFailed);

    // With no text on the completed item, the deltas of the started item are concatenated in
    // arrival order.
    QTest::newRow("deltas joined when the item brings no text")
        << QList<QByteArray>{itemStarted("agentMessage", "m1"), delta("m1", "Hello, "),
                             delta("m1", "world"), itemCompleted("agentMessage", std::nullopt),
                             turnCompleted("completed")}
        << "Hello, world"
        << ""
        << "";
    // Completed item text wins over the streamed "draft" and is trimmed to "Final text"; the "
    // more" delta that arrives after it changes nothing.
    QTest::newRow("the item's text trimmed, later deltas ignored")
        << QList<QByteArray>{itemStarted("agentMessage", "m1"), delta("m1", "draft"),
                             itemCompleted("agentMessage", " \n Final text \n"),
                             delta("m1", " more"), turnCompleted("completed")}
        << "Final text"
        << ""
        << "";
    // Item text that is only whitespace counts as blank, so the delta stream " {a} " is used and
    // its spaces are kept.
    QTest::newRow("blank item text falls back to the untrimmed stream")
        << QList<QByteArray>{itemStarted("agentMessage", "m1"), delta("m1", " {a} "),
                             itemCompleted("agentMessage", " \n "), turnCompleted("completed")}
        << " {a} "
        << ""
        << "";
    // A delta before any item starts is kept, a delta for m2 while m1 is started is dropped, and
    // an empty delta adds nothing: "early " plus "late".
    QTest::newRow("early deltas kept, another item's deltas ignored")
        << QList<QByteArray>{delta("m0", "early "),  itemStarted("agentMessage", "m1"),
                             delta("m2", "ignored"), delta("m1", "late"),
                             delta("m1", ""),        turnCompleted("completed")}
        << "early late"
        << ""
        << "";
    // Both messages complete with text; " Second " came last, so it is the result after trimming.
    QTest::newRow("the message completed last wins")
        << QList<QByteArray>{itemStarted("agentMessage", "m1"),
                             delta("m1", "one"),
                             itemCompleted("agentMessage", "First"),
                             itemStarted("agentMessage", "m2"),
                             delta("m2", "two"),
                             itemCompleted("agentMessage", " Second "),
                             turnCompleted("completed")}
        << "Second"
        << ""
        << "";
    // userMessage and reasoning completions carry text but are skipped, leaving only the streamed
    // "answer".
    QTest::newRow("items of other types ignored")
        << QList<QByteArray>{itemStarted("userMessage", "u1"),
                             itemCompleted("userMessage", "hello"),
                             itemStarted("reasoning", "r1"),
                             itemCompleted("reasoning", "hmm"),
                             itemStarted("agentMessage", "m1"),
                             delta("m1", "answer"),
                             turnCompleted("completed")}
        << "answer"
        << ""
        << "";
    // Thread "U" even completes its turn first; had that ended the draft, the result would be
    // empty or "Other" instead of "Mine".
    QTest::newRow("another thread's notifications ignored")
        << QList<QByteArray>{itemStarted("agentMessage", "m1", "U"),
                             itemCompleted("agentMessage", "Other", "U"),
                             turnCompleted("completed", std::nullopt, "U"),
                             itemCompleted("agentMessage", "Mine"), turnCompleted("completed")}
        << "Mine"
        << ""
        << "";
    // Completions missing the turn object or its status do not end the draft; the later
    // well-formed completion does.
    QTest::newRow("a completion that does not decode is ignored")
        << QList<QByteArray>{notification("turn/completed", {{"threadId", "T"}}),
                             notification("turn/completed",
                                          {{"threadId", "T"}, {"turn", QJsonObject{{"x", 1}}}}),
                             itemCompleted("agentMessage", "Mine"), turnCompleted("completed")}
        << "Mine"
        << ""
        << "";
    // Empty deltas and no item text end as invalidResponse rather than as an empty successful
    // draft.
    QTest::newRow("no output at all")
        << QList<QByteArray>{itemStarted("agentMessage", "m1"), delta("m1", ""),
                             itemCompleted("agentMessage", std::nullopt),
                             turnCompleted("completed")}
        << "" << toString(Kind::invalidResponse) << noOutput;
    // A failed status throws away the "partial" text already completed and reports the generic
    // failure message.
    QTest::newRow("failed without an error")
        << QList<QByteArray>{itemCompleted("agentMessage", "partial"), turnCompleted("failed")}
        << "" << generationFailed << "The skill creation request did not complete successfully.";
    // The error message is itself a JSON object string; the expected "Quota exceeded" shows the
    // client reads the inner message out of it.
    QTest::newRow("failed with a nested error")
        << QList<QByteArray>{turnCompleted(
               "failed", R"({"error":{"message":"{\"message\":\"Quota exceeded\"}"}})")}
        << "" << generationFailed << "Quota exceeded";
    QTest::newRow("interrupted with a plain message")
        << QList<QByteArray>{turnCompleted("interrupted", "Stopped by the user")} << ""
        << generationFailed << "Stopped by the user";
}

void TestCodexDraftingTurns::turnTextCollection() {
    QFETCH(QList<QByteArray>, notifications);
    QFETCH(QString, text);
    QFETCH(QString, errorKind);
    QFETCH(QString, errorText);
    FakeAppServer server = fake();
    // The fake answers handshake, thread T and the turn on T, then writes the row's notification
    // lines in order.
    server.handshake(1).startThread(2, "T").startTurn(3, "T", "P");
    for (const QByteArray& line : notifications)
        server.send(line + '\n');
    auto client = makeClient(server.configuration());

    const Ended<QString> ended = finish(client->generateSkillDraft("P", "B", "D"));
    QCOMPARE(ended.errorKind(), errorKind);
    QCOMPARE(ended.errorText(), errorText);
    // A failed draft carries no value, so value_or compares it against the empty text the failure
    // rows expect.
    QCOMPARE(ended.value.value_or(QString()), text);
}

// Turn start is answered with an error, which fails the draft as invalidResponse carrying the
// server's message; the item and turn completion for T sent afterwards must not disturb the
// client, which the following usage read (id 4) confirms.
void TestCodexDraftingTurns::failedTurnStartFailsTheDraft() {
    FakeAppServer server = fake();
    server.handshake(1)
        .startThread(2, "T")
        .expectRequest("turn/start", 3)
        .sendLine({{"id", 3}, {"error", QJsonObject{{"message", "Thread is busy"}}}})
        .expectRequest("account/rateLimits/read", 4)
        .send(itemCompleted("agentMessage", "late") + '\n' + turnCompleted("completed") + '\n')
        .reply(4, QJsonObject());
    auto client = makeClient(server.configuration());

    const Ended<QString> ended = finish(client->generateSkillDraft("P", "B", "D"));
    QCOMPARE(ended.errorKind(), toString(Kind::invalidResponse));
    QCOMPARE(ended.errorText(), QString("Thread is busy"));
    // The late completion found no turn, and the helper goes on serving.
    QCOMPARE(finish(client->readRateLimits()).errorText(), QString());
}

// The first draft's turn on T1 is open when a prewarm prepares T2 on the same helper; the helper
// then exits with code 1, and its next run is scripted from id 5 onward.
void TestCodexDraftingTurns::helperExitDuringATurnFailsTheDraftAndDropsThePreparedThread() {
    FakeAppServer server = fake();
    server.handshake(1)
        .startThread(2, "T1")
        .startTurn(3, "T1", "first")
        .startThread(4, "T2")
        .pause(100)
        .exit(1)
        .nextRun()
        .handshake(5)
        .startThread(6, "T3")
        .startTurn(7, "T3", "second")
        .answerTurn("T3", "text");
    EventRecorder recorder;
    auto client = makeClient(server.configuration(), &recorder);

    QCoro::Task<QString> first = client->generateSkillDraft("first", "B", "D");
    // The turn has started.
    QTRY_COMPARE_WITH_TIMEOUT(server.transcript().size(), 4, Fixtures::kWaitLimitMs);
    // The prewarm succeeds while the first draft's turn is still running, ahead of the helper's
    // exit.
    QCOMPARE(finish(client->prewarmSkillDraftThread("B", "D")).errorText(), QString());

    const Ended<QString> failed = finish(std::move(first));
    QCOMPARE(failed.errorKind(), toString(Kind::serverExited));
    QCOMPARE(failed.errorText(), QString("The Codex helper stopped unexpectedly. Exit code 1."));
    // The stop event may arrive after the draft has already failed, so it is polled for rather
    // than checked once.
    QTRY_COMPARE_WITH_TIMEOUT(recorder.events(), QList{CodexAppServerEvent::helperStopped()},
                              Fixtures::kWaitLimitMs);

    // A turn on T2, the thread of the helper that ended, would not match the script.
    const Ended<QString> second = finish(client->generateSkillDraft("second", "B", "D"));
    QCOMPARE(second.errorText(), QString());
    QCOMPARE(*second.value, QString("text"));
}

// The fake holds its answer to the turn until it has read the usage read (id 4), so the turn stays
// silent until the client's inactivity limit ends it; the next draft then starts T2 instead of
// reusing T1.
void TestCodexDraftingTurns::silentTurnFailsAfterTheInactivityLimit() {
    FakeAppServer server = fake();
    server.handshake(1)
        .startThread(2, "T1")
        .startTurn(3, "T1", "P")
        .expectRequest("account/rateLimits/read", 4)
        .answerTurn("T1", "late")
        .reply(4, QJsonObject())
        .startThread(5, "T2")
        .startTurn(6, "T2", "P")
        .answerTurn("T2", "text");
    // The second duration is set to 300ms so the silent turn gives up quickly while other requests
    // keep 30s.
    auto client = makeClient(server.configuration(), nullptr, {30s, 300ms});

    const Ended<QString> silent = finish(client->generateSkillDraft("P", "B", "D"));
    QCOMPARE(silent.errorKind(), toString(Kind::generationFailed));
    QCOMPARE(silent.errorText(),
             QString("Codex stopped responding before the skill draft was finished. Try again."));

    // The late answer of the abandoned turn goes nowhere.
    QCOMPARE(finish(client->readRateLimits()).errorText(), QString());
    QCOMPARE(*finish(client->generateSkillDraft("P", "B", "D")).value, QString("text"));
}

// Every gap is far below the limit while the whole turn lasts longer than it.
void TestCodexDraftingTurns::itemsOfATurnKeepItGoing() {
    FakeAppServer server = fake();
    server.handshake(1).startThread(2, "T").startTurn(3, "T", "P");
    const QList<QByteArray> items{
        itemStarted("reasoning", "r1"),
        notification("item/reasoning/summaryTextDelta",
                     {{"threadId", "T"}, {"itemId", "r1"}, {"delta", "thinking"}}),
        itemCompleted("reasoning", "thought"),
        itemStarted("agentMessage", "m1"),
        delta("m1", "a"),
        delta("m1", "b"),
        delta("m1", "c"),
        delta("m1", "d"),
        itemCompleted("agentMessage", std::nullopt),
    };
    for (const QByteArray& line : items)
        server.pause(500).send(line + '\n');
    server.send(turnCompleted("completed") + '\n');
    auto client = makeClient(server.configuration(), nullptr, {30s, 3s});

    const Ended<QString> ended = finish(client->generateSkillDraft("P", "B", "D"));
    QCOMPARE(ended.errorText(), QString());
    QCOMPARE(*ended.value, QString("abcd"));
}

// The first account read (id 3) is never answered and must end as timedOut; the second (id 4) is
// answered and succeeds, so the helper is still usable after the timeout.
void TestCodexDraftingTurns::accountReadGivesUpAfterItsLimit() {
    FakeAppServer server = fake();
    server.handshake(1)
        .expectRequest("account/logout", 2)
        .reply(2, QJsonObject())
        .expectRequest("account/read", 3) // never answered
        .expectRequest("account/read", 4)
        .reply(4, QJsonObject{{"account", QJsonValue::Null}, {"requiresOpenaiAuth", true}});
    // Here the first duration is cut to 3s so the unanswered account read times out, while the
    // second stays long.
    auto client = makeClient(server.configuration(), nullptr, {3s, 3min});

    QCOMPARE(finish(client->logout()).errorText(), QString());
    const Ended<AccountReadResponse> unanswered = finish(client->readAccount(false));
    QCOMPARE(unanswered.errorKind(), toString(Kind::timedOut));
    QCOMPARE(unanswered.errorText(),
             QString("The Codex helper did not answer in time. Try again."));

    const Ended<AccountReadResponse> answered = finish(client->readAccount(false));
    QCOMPARE(answered.errorText(), QString());
    QVERIFY(answered.value->requiresOpenaiAuth);
}

// Destroying the client while the draft waits on its started turn fails the draft as
// processUnavailable instead of leaving it pending.
void TestCodexDraftingTurns::destroyingTheClientFailsARunningDraft() {
    FakeAppServer server = fake();
    server.handshake(1).startThread(2, "T").startTurn(3, "T", "P");
    auto client = makeClient(server.configuration());

    QCoro::Task<QString> draft = client->generateSkillDraft("P", "B", "D");
    QTRY_COMPARE_WITH_TIMEOUT(server.transcript().size(), 4, Fixtures::kWaitLimitMs);
    // Resets the client only once the fake has read four lines, so the draft is already inside its
    // turn when it goes.
    client.reset();

    const Ended<QString> ended = finish(std::move(draft));
    QCOMPARE(ended.errorKind(), toString(Kind::processUnavailable));
    QCOMPARE(ended.errorText(), QString("The Codex helper is not available."));
}

// Runs the tests with a core application only, which is enough for the process and event-loop work
// done here.
QTEST_GUILESS_MAIN(TestCodexDraftingTurns)
#include "tst_codexdraftingturns.moc"
