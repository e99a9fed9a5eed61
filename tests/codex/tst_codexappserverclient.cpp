/*
 * Tests CodexAppServerClient against a scripted fake helper process that exchanges
 * newline-separated JSON with it. Each test writes the expected exchange into a FakeAppServer
 * before the client exists: handshake(n) scripts the handshake with initialize as request n,
 * expect and expectRequest match lines the fake reads, reply and send write lines back, and
 * nextRun scripts the next launch. The client is built with makeClient, and each operation is
 * driven to its end with finish. The test then checks the Ended result, the fake's launches and
 * transcript, the recorded events and the captured log messages.
 */
#include "ClientTestSupport.h"
#include "support/FakeAppServer.h"
#include "support/Fixtures.h"
#include "support/TestEnvironment.h"
#include "support/WaitLimit.h"

#include "codex/CodexAppServerClient.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QJsonArray>
#include <QJsonDocument>
#include <QThread>
#include <QtTest>

#include <atomic>
#include <cerrno>
#include <signal.h>

using Kind = CodexAppServerClientError::Kind;

namespace {

// Builds a QJsonObject from key and value pairs, so nested expected messages read as literals.
QJsonObject object(std::initializer_list<QPair<QString, QJsonValue>> members) {
    return QJsonObject(members);
}

// Wrapping the text in an array lets a bare scalar such as 42 or true go through a document parse
// as the first element.
QJsonValue value(const QByteArray& json) {
    return QJsonDocument::fromJson("[" + json + "]").array().at(0);
}

// The answer for a signed-out state: account is null and the auth flag is true.
const QJsonObject noAccount{{QStringLiteral("account"), QJsonValue::Null},
                            {QStringLiteral("requiresOpenaiAuth"), true}};

} // namespace

class TestCodexAppServerClient : public QObject {
    Q_OBJECT

private slots:
    // A new environment for every test function and every data row, removed in cleanup before the
    // next one starts.
    void init() { m_environment = std::make_unique<TestEnvironment>(); }
    void cleanup() { m_environment.reset(); }

    void firstOperationPerformsTheHandshakeInAPrivateFolder();
    void readAccountSendsTheRefreshSwitch_data();
    void readAccountSendsTheRefreshSwitch();
    void loginAndLogoutSendTheirRequests();
    void linesAreCutFromAnyChunking_data();
    void linesAreCutFromAnyChunking();
    void partialLastLineIsNeverHandled();
    void helperRequestsGetFixedAnswers_data();
    void helperRequestsGetFixedAnswers();
    void requestWithNullIdIsANotification();
    void errorAnswersFailTheRequest_data();
    void errorAnswersFailTheRequest();
    void responseIdsMayBeDigitTexts_data();
    void responseIdsMayBeDigitTexts();
    void malformedLinesFailWaitingRequests_data();
    void malformedLinesFailWaitingRequests();
    void responseForAnUnknownIdIsDropped();
    void undecodableResultFailsAndKeepsTheHelperReady();
    void accountNotificationsBecomeEvents();
    void malformedNotificationsAreLoggedAndDropped_data();
    void malformedNotificationsAreLoggedAndDropped();
    void helperExitFailsWaitingRequestsAndNextStartTakesNextId();
    void overlappingStartsShareOneStart();
    void failedHandshakeIsRestartedByTheNextOperation();
    void unansweredHandshakeEndsEveryOperation();
    void standardErrorIsLoggedAsPlainText();
    void missingExecutableIsReported();
    void launchFailureCarriesThePlatformText();
    void executableIsResolvedOffTheCallingThread();
    void destroyingTheClientFailsWaitingOperations();
    void destroyingTheClientKillsAHelperThatIgnoresTermination();
    void destroyingTheClientStopsWaitingForAnOperationThatDoesNotEnd();
    void errorObjectTexts_data();
    void errorObjectTexts();

private:
    // Each fake is rooted in the fake/ folder of the current environment.
    FakeAppServer fake() const { return FakeAppServer(m_environment->path("fake/")); }

    std::unique_ptr<TestEnvironment> m_environment;
};

void TestCodexAppServerClient::firstOperationPerformsTheHandshakeInAPrivateFolder() {
    FakeAppServer server = fake();
    // The first operation must send initialize as id 1, wait for its answer, send the initialized
    // notification, and only then send account/read as id 2, each message matching the given
    // object exactly.
    server
        .expectExactly(
            object({{"method", "initialize"},
                    {"id", 1},
                    {"params",
                     object({{"clientInfo",
                              object({{"name", "vesk"}, {"title", "Vesk"}, {"version", "0.1.5"}})},
                             {"capabilities", object({{"experimentalApi", false}})}})}}))
        .reply(1, object({{"userAgent", "fake"}}))
        .expectExactly(object({{"method", "initialized"}, {"params", QJsonObject()}}))
        .expectExactly(object(
            {{"method", "account/read"}, {"id", 2}, {"params", object({{"refreshToken", false}})}}))
        .reply(2, object({{"account", object({{"type", "chatgpt"},
                                              {"email", "ada@example.com"},
                                              {"planType", "plus"}})},
                          {"requiresOpenaiAuth", true}}))
        .expectExactly(
            object({{"method", "account/rateLimits/read"}, {"id", 3}, {"params", QJsonObject()}}))
        .reply(3, QJsonObject());
    auto client = makeClient(server.configuration());

    // The argument false appears in the request as refreshToken false.
    const Ended<AccountReadResponse> account = finish(client->readAccount(false));
    QCOMPARE(account.errorText(), QString());
    const AccountReadResponse expected{
        CodexAccountSummary{"chatgpt", QString("ada@example.com"), QString("plus")}, true};
    QVERIFY(*account.value == expected);

    // The helper is ready now: one request, no second start.
    const Ended<AccountRateLimitsResponse> limits = finish(client->readRateLimits());
    QCOMPARE(limits.errorText(), QString());
    QVERIFY(*limits.value == AccountRateLimitsResponse());

    // Two operations, but only one launch, with app-server as the single argument.
    const QList<QJsonObject> launches = server.launches();
    QCOMPARE(launches.size(), 1);
    QCOMPARE(launches[0]["arguments"].toArray(), QJsonArray{"app-server"});
    // A count of 0 shows that the helper starts in an empty folder; the next checks require that
    // folder to be neither the test's current directory nor inside it.
    QCOMPARE(launches[0]["cwdEntryCount"].toInt(), 0);
    const QString workingDirectory = launches[0]["cwd"].toString();
    QVERIFY(QFileInfo(workingDirectory).isDir());
    QVERIFY(workingDirectory != QDir::currentPath());
    QVERIFY(!workingDirectory.startsWith(QDir::currentPath() + u'/'));

    // The folder goes with the helper, without following a link the helper left in it.
    const QString kept = m_environment->path("kept/file.txt");
    Fixtures::writeFile(kept, "keep");
    // A link inside the working folder points to a folder outside it, so removing the working
    // folder must delete the link but not what it points to.
    Fixtures::makeLink(QFileInfo(kept).path(), workingDirectory + "/link");
    // Destroying the client stops the helper and removes its folder.
    client.reset();
    QVERIFY(!QFileInfo::exists(workingDirectory));
    QVERIFY(QFileInfo::exists(kept));
}

void TestCodexAppServerClient::readAccountSendsTheRefreshSwitch_data() {
    QTest::addColumn<bool>("refreshToken");
    QTest::newRow("true") << true;
    QTest::newRow("false") << false;
}

void TestCodexAppServerClient::readAccountSendsTheRefreshSwitch() {
    QFETCH(bool, refreshToken);
    FakeAppServer server = fake();
    // Each row expects in the params the same flag value the call was given.
    server.handshake(1)
        .expectExactly(object({{"method", "account/read"},
                               {"id", 2},
                               {"params", object({{"refreshToken", refreshToken}})}}))
        .reply(2, noAccount);
    auto client = makeClient(server.configuration());

    const Ended<AccountReadResponse> ended = finish(client->readAccount(refreshToken));
    QCOMPARE(ended.errorText(), QString());
    // noAccount decodes to an absent account with the auth flag set.
    QVERIFY(!ended.value->account);
    QVERIFY(ended.value->requiresOpenaiAuth);
}

void TestCodexAppServerClient::loginAndLogoutSendTheirRequests() {
    FakeAppServer server = fake();
    // The sign-in start and the logout take ids 2 and 3, after the handshake's id 1.
    server.handshake(1)
        .expectExactly(object({{"method", "account/login/start"},
                               {"id", 2},
                               {"params", object({{"type", "chatgpt"}})}}))
        .reply(2, object({{"type", "chatgpt"},
                          {"loginId", "login-1"},
                          {"authUrl", "https://auth.example.com/start?x=1"}}))
        .expectExactly(object({{"method", "account/logout"}, {"id", 3}, {"params", QJsonObject()}}))
        .reply(3, QJsonArray{1, 2}); // any answer counts as success
    auto client = makeClient(server.configuration());

    const Ended<ChatGPTLoginStartResponse> login = finish(client->startChatGPTLogin());
    QCOMPARE(login.errorText(), QString());
    QCOMPARE(login.value->loginId, QString("login-1"));
    // authUrl in the answer is decoded into the QUrl member authURL.
    QCOMPARE(login.value->authURL, QUrl("https://auth.example.com/start?x=1"));

    const Ended<Nothing> logout = finish(client->logout());
    QCOMPARE(logout.errorText(), QString());
    // logout has no result, so a set Nothing value is its only sign of success.
    QVERIFY(logout.value);
}

void TestCodexAppServerClient::linesAreCutFromAnyChunking_data() {
    QTest::addColumn<QList<QByteArray>>("chunks");
    QTest::addColumn<int>("updates");
    const QByteArray answer = R"({"id":2,"result":{}})";
    const QByteArray update = R"({"method":"account/updated","params":{"authMode":"apikey"}})";

    // answer is 20 bytes long, so the chunks are bytes 0 to 4, 5 to 11, and 12 on with the line
    // feed; no chunk holds a whole line.
    QTest::newRow("one line split over three chunks")
        << QList<QByteArray>{answer.left(5), answer.mid(5, 7), answer.mid(12) + '\n'} << 0;
    // The carriage return before the line feed is removed with it.
    QTest::newRow("CR LF") << QList<QByteArray>{answer + "\r\n"} << 0;
    // The empty lines, including the one that holds only a CR, are skipped instead of being read
    // as malformed.
    QTest::newRow("empty lines and a lone CR around it")
        << QList<QByteArray>{"\n\r\n\n" + answer + "\n\n"} << 0;
    // Both carriage returns are removed, so the line still parses.
    QTest::newRow("two CRs before the line feed") << QList<QByteArray>{answer + "\r\r\n"} << 0;
    // The third line starts in the first chunk after two complete notifications and ends in the
    // second chunk; updates counts the notifications that must become events.
    QTest::newRow("two lines and the start of a third")
        << QList<QByteArray>{update + '\n' + update + '\n' + answer.left(8), answer.mid(8) + '\n'}
        << 2;
}

void TestCodexAppServerClient::linesAreCutFromAnyChunking() {
    QFETCH(QList<QByteArray>, chunks);
    QFETCH(int, updates);
    FakeAppServer server = fake();
    // Request 2 is read without a reply; the chunks below carry its answer.
    server.handshake(1).expectRequest("account/rateLimits/read", 2);
    for (const QByteArray& chunk : chunks)
        server.send(chunk).pause(50);
    EventRecorder recorder;
    auto client = makeClient(server.configuration(), &recorder);

    const Ended<AccountRateLimitsResponse> ended = finish(client->readRateLimits());
    QCOMPARE(ended.errorText(), QString());
    // Lines are handled in order, so every notification before the answer has been seen.
    const QList<CodexAppServerEvent> expected(
        updates, CodexAppServerEvent::accountUpdated(QString("apikey")));
    QCOMPARE(recorder.events(), expected);
}

void TestCodexAppServerClient::partialLastLineIsNeverHandled() {
    FakeAppServer server = fake();
    // The answer is written without a line feed and the helper then exits with code 0, so the
    // unterminated text must not complete the request.
    server.handshake(1)
        .expectRequest("account/rateLimits/read", 2)
        .send(R"({"id":2,"result":{}})")
        .exit(0);
    auto client = makeClient(server.configuration());

    const Ended<AccountRateLimitsResponse> ended = finish(client->readRateLimits());
    // The request ends with serverExited and exit code 0 instead of the result held in the
    // unfinished line.
    QCOMPARE(ended.errorKind(), toString(Kind::serverExited));
    QCOMPARE(ended.errorText(), QString("The Codex helper stopped unexpectedly. Exit code 0."));
}

void TestCodexAppServerClient::helperRequestsGetFixedAnswers_data() {
    QTest::addColumn<QByteArray>("request");
    QTest::addColumn<QJsonObject>("answer");
    // cancel is the fixed decision for command and file change approvals.
    const QJsonObject cancel{{"decision", "cancel"}};

    QTest::newRow("command approval, number id")
        << QByteArray(R"({"method":"item/commandExecution/requestApproval","id":7,"params":{}})")
        << object({{"id", 7}, {"result", cancel}});
    QTest::newRow("file change approval, text id")
        << QByteArray(R"({"method":"item/fileChange/requestApproval","id":"abc","params":{}})")
        << object({{"id", "abc"}, {"result", cancel}});
    QTest::newRow("permissions")
        << QByteArray(R"({"method":"item/permissions/requestApproval","id":8})")
        << object({{"id", 8},
                   {"result", object({{"permissions", QJsonObject()}, {"scope", "turn"}})}});
    QTest::newRow("user input, text id")
        << QByteArray(R"({"method":"item/tool/requestUserInput","id":"abc","params":{"q":1}})")
        << object({{"id", "abc"}, {"result", object({{"answers", QJsonObject()}})}});
    // A method the client does not handle gets error code -32601 and a message naming the method.
    QTest::newRow("unsupported method")
        << QByteArray(R"({"method":"item/other","id":5,"params":{}})")
        << object({{"id", 5},
                   {"error", object({{"code", -32601},
                                     {"message", "Unsupported server request: item/other"}})}});
    // The id is echoed with its JSON type: the text "42" is not turned into the number 42.
    QTest::newRow("a text of digits stays a text")
        << QByteArray(R"({"method":"item/other","id":"42"})")
        << object({{"id", "42"},
                   {"error", object({{"code", -32601},
                                     {"message", "Unsupported server request: item/other"}})}});
    // A numeric id is truncated to an integer, so 4.7 is answered as 4.
    QTest::newRow("a fractional id loses its fraction")
        << QByteArray(R"({"method":"item/fileChange/requestApproval","id":4.7})")
        << object({{"id", 4}, {"result", cancel}});
    // The id true is answered as 1.
    QTest::newRow("true counts as 1")
        << QByteArray(R"({"method":"item/fileChange/requestApproval","id":true})")
        << object({{"id", 1}, {"result", cancel}});
    // A line with a method is read as a request even when it also carries a result member.
    QTest::newRow("a method decides before a result")
        << QByteArray(R"({"method":"item/fileChange/requestApproval","id":2,"result":{}})")
        << object({{"id", 2}, {"result", cancel}});
}

void TestCodexAppServerClient::helperRequestsGetFixedAnswers() {
    QFETCH(QByteArray, request);
    QFETCH(QJsonObject, answer);
    FakeAppServer server = fake();
    server.handshake(1)
        .expectRequest("account/rateLimits/read", 2)
        .send(request + '\n')
        .expectExactly(answer)
        .reply(2, QJsonObject());
    auto client = makeClient(server.configuration());

    // The fake answers only after it has read exactly the expected answer.
    const Ended<AccountRateLimitsResponse> ended = finish(client->readRateLimits());
    QCOMPARE(ended.errorText(), QString());
    // Four lines reach the fake: initialize, initialized, request 2 and the answer to the helper's
    // request.
    QCOMPARE(server.transcript().size(), 4);
    // The answer has no jsonrpc member, like the client's requests in the first test.
    QVERIFY(!server.transcript().last().contains("jsonrpc"));
}

void TestCodexAppServerClient::requestWithNullIdIsANotification() {
    FakeAppServer server = fake();
    server.handshake(1)
        .expectRequest("account/rateLimits/read", 2)
        .send(R"({"method":"item/commandExecution/requestApproval","id":null,"params":{}})"
              "\n")
        .reply(2, QJsonObject())
        // An answer would arrive here instead of the next request.
        .expectRequest("account/rateLimits/read", 3)
        .reply(3, QJsonObject());
    auto client = makeClient(server.configuration());

    // Both reads succeed only if nothing was written between request 2 and request 3.
    QCOMPARE(finish(client->readRateLimits()).errorText(), QString());
    QCOMPARE(finish(client->readRateLimits()).errorText(), QString());
}

void TestCodexAppServerClient::errorAnswersFailTheRequest_data() {
    QTest::addColumn<QByteArray>("response");
    QTest::addColumn<QString>("message");

    // An error that is null or not an object gives the unknown-error text.
    QTest::newRow("error is null")
        << QByteArray(R"({"id":2,"error":null})") << "The Codex helper returned an unknown error.";
    QTest::newRow("error is a text")
        << QByteArray(R"({"id":2,"error":"Bad"})") << "The Codex helper returned an unknown error.";
    // An error object without a message gives the generic error text.
    QTest::newRow("error without message")
        << QByteArray(R"({"id":2,"error":{"code":-1}})") << "The Codex helper returned an error.";
    // data is appended to the message in parentheses.
    QTest::newRow("message and data")
        << QByteArray(R"({"id":2,"error":{"code":-1,"message":"Bad","data":"detail"}})")
        << "Bad (detail)";
    // data that is present but null prints as null, unlike data that is missing.
    QTest::newRow("data present but null")
        << QByteArray(R"({"id":2,"error":{"message":"Bad","data":null}})") << "Bad (null)";
    // A message that parses as JSON holding error.message is replaced by that inner message.
    QTest::newRow("message that is JSON of an error")
        << QByteArray(R"({"id":2,"error":{"message":"{\"error\":{\"message\":\"Inner\"}}"}})")
        << "Inner";
    // When a response holds both, the error decides.
    QTest::newRow("error wins over result")
        << QByteArray(R"({"id":2,"result":{},"error":{"message":"Bad"}})") << "Bad";
    // A response with neither member also fails with invalidResponse.
    QTest::newRow("neither result nor error")
        << QByteArray(R"({"id":2})") << "The Codex helper returned an empty result.";
}

void TestCodexAppServerClient::errorAnswersFailTheRequest() {
    QFETCH(QByteArray, response);
    QFETCH(QString, message);
    FakeAppServer server = fake();
    server.handshake(1)
        .expectRequest("account/rateLimits/read", 2)
        .send(response + '\n')
        .expectRequest("account/rateLimits/read", 3)
        .reply(3, QJsonObject());
    auto client = makeClient(server.configuration());

    const Ended<AccountRateLimitsResponse> failed = finish(client->readRateLimits());
    QCOMPARE(failed.errorKind(), toString(Kind::invalidResponse));
    QCOMPARE(failed.errorText(), message);

    // A failed request leaves a ready helper ready.
    QCOMPARE(finish(client->readRateLimits()).errorText(), QString());
    QCOMPARE(server.launches().size(), 1);
}

void TestCodexAppServerClient::responseIdsMayBeDigitTexts_data() {
    QTest::addColumn<QByteArray>("id");
    // Every row resolves to id 2: "2", "+2" and "002" as digit texts, 2.9 by dropping its
    // fraction, and 0.2e1 as 2.
    QTest::newRow("digits") << QByteArray(R"("2")");
    QTest::newRow("plus sign") << QByteArray(R"("+2")");
    QTest::newRow("leading zero") << QByteArray(R"("002")");
    QTest::newRow("fractional number") << QByteArray("2.9");
    QTest::newRow("exponent") << QByteArray("0.2e1");
}

void TestCodexAppServerClient::responseIdsMayBeDigitTexts() {
    QFETCH(QByteArray, id);
    FakeAppServer server = fake();
    // Only the form of the id varies; the rest of the line is an empty result.
    server.handshake(1)
        .expectRequest("account/rateLimits/read", 2)
        .send(R"({"result":{},"id":)" + id + "}\n");
    auto client = makeClient(server.configuration());

    // Success means the odd id was matched to the waiting request 2.
    QCOMPARE(finish(client->readRateLimits()).errorText(), QString());
}

void TestCodexAppServerClient::malformedLinesFailWaitingRequests_data() {
    QTest::addColumn<QByteArray>("line");
    QTest::newRow("not JSON") << QByteArray("hello");
    QTest::newRow("trailing garbage") << QByteArray(R"({"id":2,"result":{}} x)");
    QTest::newRow("an array") << QByteArray(R"([{"id":2,"result":{}}])");
    QTest::newRow("a scalar") << QByteArray("42");
    QTest::newRow("neither method nor id") << QByteArray(R"({"result":{}})");
    QTest::newRow("method that is not a text") << QByteArray(R"({"method":5,"params":{}})");
    // Unlike "+2", a leading space makes the id unreadable.
    QTest::newRow("id with a leading space") << QByteArray(R"({"id":" 2","result":{}})");
    QTest::newRow("empty id") << QByteArray(R"({"id":"","result":{}})");
    QTest::newRow("null id") << QByteArray(R"({"id":null,"result":{}})");
    QTest::newRow("object id") << QByteArray(R"({"id":{},"result":{}})");
    // 9223372036854775808 is one more than the largest signed 64-bit integer, so it is rejected
    // both as a number and as digits.
    QTest::newRow("number beyond 64 bits")
        << QByteArray(R"({"id":9223372036854775808,"result":{}})");
    QTest::newRow("digits beyond 64 bits")
        << QByteArray(R"({"id":"9223372036854775808","result":{}})");
    // 1e300 lies far outside the 64-bit range.
    QTest::newRow("huge number") << QByteArray(R"({"id":1e300,"result":{}})");
    QTest::newRow("invalid UTF-8") << QByteArray("{\"id\":2,\"result\":\"\xff\"}");
}

void TestCodexAppServerClient::malformedLinesFailWaitingRequests() {
    QFETCH(QByteArray, line);
    FakeAppServer server = fake();
    server.handshake(1)
        .expectRequest("account/rateLimits/read", 2)
        .send(line + '\n')
        .expectRequest("account/rateLimits/read", 3)
        .reply(3, QJsonObject());
    auto client = makeClient(server.configuration());

    const Ended<AccountRateLimitsResponse> failed = finish(client->readRateLimits());
    QCOMPARE(failed.errorKind(), toString(Kind::malformedMessage));
    QCOMPARE(failed.errorText(), QString("The Codex helper returned an unreadable message."));

    // The helper keeps running and its next line is handled as usual.
    QCOMPARE(finish(client->readRateLimits()).errorText(), QString());
    QCOMPARE(server.launches().size(), 1);
}

void TestCodexAppServerClient::responseForAnUnknownIdIsDropped() {
    FakeAppServer server = fake();
    server.handshake(1)
        .expectRequest("account/rateLimits/read", 2)
        .reply(77, QJsonObject())
        .reply(1, QJsonObject()) // already answered
        .pause(100)
        .reply(2, object({{"rateLimits", object({{"limitId", "codex"}})}}));
    auto client = makeClient(server.configuration());

    const Ended<AccountRateLimitsResponse> ended = finish(client->readRateLimits());
    QCOMPARE(ended.errorText(), QString());
    // The decoded limitId shows that the answer used was the one with id 2.
    QCOMPARE(ended.value->rateLimits->limitId, QString("codex"));
}

void TestCodexAppServerClient::undecodableResultFailsAndKeepsTheHelperReady() {
    FakeAppServer server = fake();
    server.handshake(1)
        .expectRequest("account/read", 2)
        .reply(2, object({{"requiresOpenaiAuth", 1}}))
        .expectRequest("account/read", 3)
        .reply(3, noAccount);
    auto client = makeClient(server.configuration());

    const Ended<AccountReadResponse> failed = finish(client->readAccount(false));
    QCOMPARE(failed.errorKind(), toString(Kind::decodingFailed));
    QCOMPARE(failed.errorText(), QString(R"(The member "requiresOpenaiAuth" must be a Boolean.)"));

    // The next read, as id 3, succeeds on the same helper, with one launch in all.
    QCOMPARE(finish(client->readAccount(false)).errorText(), QString());
    QCOMPARE(server.launches().size(), 1);
}

void TestCodexAppServerClient::accountNotificationsBecomeEvents() {
    // Thirteen lines yield five events: params {} gives an update with no auth mode, authMode
    // chatgpt gives a second update, the two login completions that carry success give one each,
    // and the rate-limit update with no rateLimits member gives one. A missing params member,
    // wrong types, a login completion without success, a method in other letter case, an unknown
    // method and a well-formed turn completion give none.
    const QList<QByteArray> notifications{
        R"({"method":"account/updated"})", // no params: ignored
        R"({"method":"account/updated","params":{}})",
        R"({"method":"account/updated","params":{"authMode":"chatgpt"}})",
        R"({"method":"account/updated","params":{"authMode":3}})",
        R"({"method":"account/updated","params":"chatgpt"})",
        R"({"method":"account/login/completed","params":{"loginId":"L"}})",
        R"({"method":"account/login/completed","params":{"loginId":"L","success":false,"error":"Denied"}})",
        R"({"method":"account/login/completed","params":{"success":true,"error":null}})",
        R"({"method":"account/rateLimits/updated","params":{"rateLimits":5}})",
        R"({"method":"account/rateLimits/updated","params":{}})",
        R"({"method":"Account/Updated","params":{}})",
        R"({"method":"some/other","params":{}})",
        R"({"method":"turn/completed","params":{"threadId":"t","turn":{"status":"completed"}}})",
    };
    FakeAppServer server = fake();
    server.handshake(1).expectRequest("account/rateLimits/read", 2);
    for (const QByteArray& line : notifications)
        server.send(line + '\n');
    // The reply follows all the notifications, so the read ends only after every one of them was
    // read.
    server.reply(2, QJsonObject());
    EventRecorder recorder;
    auto client = makeClient(server.configuration(), &recorder);

    QCOMPARE(finish(client->readRateLimits()).errorText(), QString());
    const QList<CodexAppServerEvent> expected{
        CodexAppServerEvent::accountUpdated(std::nullopt),
        CodexAppServerEvent::accountUpdated(QString("chatgpt")),
        CodexAppServerEvent::accountLoginCompleted(QString("L"), false, QString("Denied")),
        CodexAppServerEvent::accountLoginCompleted(std::nullopt, true, std::nullopt),
        CodexAppServerEvent::rateLimitsUpdated(),
    };
    QCOMPARE(recorder.events(), expected);
    // The handler ran on the client's thread and never on the test thread that created it.
    QVERIFY(recorder.calledOffThread());
}

void TestCodexAppServerClient::malformedNotificationsAreLoggedAndDropped_data() {
    QTest::addColumn<QByteArray>("line");
    QTest::addColumn<QString>("logged");
    // Each logged text is this prefix, then the method in parentheses and the decoding error.
    const QString dropped("Vesk dropped a malformed Codex notification ");

    QTest::newRow("account update")
        << QByteArray(R"({"method":"account/updated","params":{"authMode":3}})")
        << dropped + R"((account/updated): The member "authMode" must be a string.)";
    // Only the fact that the parameters are not an object is logged, not their text.
    QTest::newRow("parameters that are no object")
        << QByteArray(R"({"method":"account/login/completed","params":"secret@example.com"})")
        << dropped + "(account/login/completed): The notification parameters must be a JSON "
                     "object.";
    QTest::newRow("usage update")
        << QByteArray(R"({"method":"account/rateLimits/updated","params":{"rateLimits":5}})")
        << dropped + R"((account/rateLimits/updated): The member "rateLimits" must be an object.)";
    // The error names only the offending member, so the item's text never reaches the log.
    QTest::newRow("the text of an item stays out of the log")
        << QByteArray(R"({"method":"item/completed","params":{"threadId":7,)"
                      R"("item":{"type":"agentMessage","text":"A private draft"}}})")
        << dropped + R"((item/completed): The member "threadId" must be a string.)";
    // turn/completed parameters are checked even though a valid one produces no event.
    QTest::newRow("turn completion")
        << QByteArray(R"({"method":"turn/completed","params":{"threadId":"T"}})")
        << dropped + R"((turn/completed): The member "turn" must be an object.)";
}

// Lines are handled in order, so the notification has been handled when the answer after it
// ends the read.
void TestCodexAppServerClient::malformedNotificationsAreLoggedAndDropped() {
    QFETCH(QByteArray, line);
    QFETCH(QString, logged);
    // The capture starts before the client, so every message the client logs is kept.
    CodexLogCapture capture;
    FakeAppServer server = fake();
    server.handshake(1)
        .expectRequest("account/rateLimits/read", 2)
        .send(line + '\n')
        .reply(2, QJsonObject());
    EventRecorder recorder;
    auto client = makeClient(server.configuration(), &recorder);

    QCOMPARE(finish(client->readRateLimits()).errorText(), QString());
    // Exactly one message is logged, and the dropped line produces no event.
    QCOMPARE(capture.messages(), QStringList{logged});
    QCOMPARE(recorder.events(), QList<CodexAppServerEvent>());
}

void TestCodexAppServerClient::helperExitFailsWaitingRequestsAndNextStartTakesNextId() {
    FakeAppServer server = fake();
    // expect matches by method alone, so the two reads take ids 2 and 3; exit(1) then ends the
    // first helper without answering them.
    server.handshake(1)
        .expect({{"method", "account/read"}})
        .expect({{"method", "account/rateLimits/read"}})
        .exit(1)
        .nextRun()
        .handshake(4)
        .expectRequest("account/rateLimits/read", 5)
        .reply(5, QJsonObject());
    auto client = makeClient(server.configuration());

    // Both operations are started before either is driven, so both are in flight when the helper
    // exits.
    QCoro::Task<AccountReadResponse> account = client->readAccount(false);
    QCoro::Task<AccountRateLimitsResponse> limits = client->readRateLimits();
    const QString exited("The Codex helper stopped unexpectedly. Exit code 1.");
    const Ended<AccountReadResponse> accountEnded = finish(std::move(account));
    const Ended<AccountRateLimitsResponse> limitsEnded = finish(std::move(limits));
    QCOMPARE(accountEnded.errorKind(), toString(Kind::serverExited));
    QCOMPARE(accountEnded.errorText(), exited);
    QCOMPARE(limitsEnded.errorText(), exited);

    QCOMPARE(finish(client->readRateLimits()).errorText(), QString());
    // Two launches: the exit was followed by exactly one restart.
    QCOMPARE(server.launches().size(), 2);
}

void TestCodexAppServerClient::overlappingStartsShareOneStart() {
    FakeAppServer server = fake();
    // The initialize answer comes 200 ms late, so the second operation arrives while the first
    // start is still running.
    server.expectRequest("initialize", 1)
        .pause(200)
        .reply(1, QJsonObject())
        .expect({{"method", "initialized"}})
        .expectRequest("account/read", 2)
        .expectRequest("account/rateLimits/read", 3)
        .reply(3, QJsonObject())
        .reply(2, noAccount);
    auto client = makeClient(server.configuration());

    QCoro::Task<AccountReadResponse> account = client->readAccount(false);
    QCoro::Task<AccountRateLimitsResponse> limits = client->readRateLimits();
    QCOMPARE(finish(std::move(account)).errorText(), QString());
    QCOMPARE(finish(std::move(limits)).errorText(), QString());
    // One launch and one initialize serve both operations.
    QCOMPARE(server.launches().size(), 1);
}

void TestCodexAppServerClient::failedHandshakeIsRestartedByTheNextOperation() {
    FakeAppServer server = fake();
    server.expectRequest("initialize", 1)
        .sendLine(object({{"id", 1}, {"error", object({{"message", "Not now"}})}}))
        .nextRun()
        .handshake(2)
        .expectRequest("account/rateLimits/read", 3)
        .reply(3, QJsonObject());
    auto client = makeClient(server.configuration());

    const Ended<AccountRateLimitsResponse> failed = finish(client->readRateLimits());
    QCOMPARE(failed.errorKind(), toString(Kind::invalidResponse));
    // The handshake's error text reaches the operation that triggered the start.
    QCOMPARE(failed.errorText(), QString("Not now"));

    // The next operation launches again, and its handshake sends initialize as id 2.
    QCOMPARE(finish(client->readRateLimits()).errorText(), QString());
    QCOMPARE(server.launches().size(), 2);
}

// A sign-in has no limit of its own, yet a helper that never finishes its handshake must not keep
// it waiting: the start gives up at the request limit and stops that helper.
void TestCodexAppServerClient::unansweredHandshakeEndsEveryOperation() {
    FakeAppServer server = fake();
    // waitForRelease("never") keeps the first helper from answering initialize.
    server.expectRequest("initialize", 1)
        .waitForRelease("never")
        .nextRun()
        .handshake(2)
        .expectRequest("account/login/start", 3)
        .reply(3, object({{"type", "chatgpt"},
                          {"loginId", "login-1"},
                          {"authUrl", "https://auth.example.com/start"}}));
    // Long enough for the second helper's handshake on a loaded two-core machine; the first
    // helper never answers, so the limit itself always passes.
    auto client = makeClient(server.configuration(), nullptr,
                             {std::chrono::seconds(10), std::chrono::minutes(3)});

    const Ended<ChatGPTLoginStartResponse> silent = finish(client->startChatGPTLogin());
    QCOMPARE(silent.errorKind(), toString(Kind::timedOut));
    QCOMPARE(silent.errorText(), QString("The Codex helper did not answer in time. Try again."));

    // The silent helper was stopped; the next operation starts a new one.
    const Ended<ChatGPTLoginStartResponse> login = finish(client->startChatGPTLogin());
    QCOMPARE(login.errorText(), QString());
    QCOMPARE(login.value->loginId, QString("login-1"));
    // Two launches: the silent helper and the one that replaced it.
    QCOMPARE(server.launches().size(), 2);
}

void TestCodexAppServerClient::standardErrorIsLoggedAsPlainText() {
    CodexLogCapture capture;
    FakeAppServer server = fake();
    server.handshake(1)
        .expectRequest("account/read", 2)
        .sendToStandardError("first\nsecond\r\n\x1b[31mred\x1b[0m text\n\xff\xfe\n\ntab\there\n"
                             "\x1b[2K\x1b[0m\n\x07\t\n\x1b]0;title\x07plain\n")
        .pause(200)
        .reply(2,
               object({{"account", object({{"type", "chatgpt"}, {"email", "secret@example.com"}})},
                       {"requiresOpenaiAuth", false}}));
    auto client = makeClient(server.configuration());

    QCOMPARE(finish(client->readAccount(false)).errorText(), QString());
    const QStringList expected{"Vesk Codex stderr: first", "Vesk Codex stderr: second",
                               "Vesk Codex stderr: red text", "Vesk Codex stderr: tab here",
                               "Vesk Codex stderr: plain"};
    // Retried until the limit, because standard error is a separate stream whose lines can arrive
    // after the answer.
    QTRY_COMPARE_WITH_TIMEOUT(capture.messages(), expected, Fixtures::kWaitLimitMs);
    // What the helper writes on standard output carries account data and is never logged.
    QVERIFY(!capture.messages().join(u'\n').contains("secret@example.com"));
}

void TestCodexAppServerClient::missingExecutableIsReported() {
    // nullopt is the configuration for an executable that was not found.
    auto client = makeClient(std::nullopt);

    const Ended<AccountReadResponse> ended = finish(client->readAccount(false));
    QCOMPARE(ended.errorKind(), toString(Kind::executableNotFound));
    QCOMPARE(ended.errorText(),
             QString("Vesk could not find the Codex CLI. Install it or set VESK_CODEX_PATH."));
}

void TestCodexAppServerClient::launchFailureCarriesThePlatformText() {
    // The path lies in a folder that does not exist, so starting the process fails.
    const CodexExecutableConfiguration missing{
        QUrl::fromLocalFile(m_environment->path("missing/codex")),
        QProcessEnvironment::systemEnvironment()};
    auto client = makeClient(missing);

    const Ended<AccountReadResponse> ended = finish(client->readAccount(false));
    QCOMPARE(ended.errorKind(), toString(Kind::launchFailed));
    // The platform's error text is kept in the message.
    QVERIFY2(ended.errorText().contains("No such file or directory"),
             qPrintable(ended.errorText()));
}

void TestCodexAppServerClient::executableIsResolvedOffTheCallingThread() {
    QThread* resolvingThread = nullptr;
    // Built directly, with no event handler, so the resolver can record the thread it runs on.
    CodexAppServerClient client({}, [&resolvingThread] {
        resolvingThread = QThread::currentThread();
        return std::nullopt;
    });

    QCOMPARE(finish(client.readAccount(false)).errorKind(), toString(Kind::executableNotFound));
    QVERIFY(resolvingThread);
    // The resolver ran, and not on the test thread.
    QVERIFY(resolvingThread != QThread::currentThread());
}

void TestCodexAppServerClient::destroyingTheClientFailsWaitingOperations() {
    FakeAppServer server = fake();
    server.handshake(1).expectRequest("account/read", 2); // never answered
    auto client = makeClient(server.configuration());

    QCoro::Task<AccountReadResponse> waiting = client->readAccount(false);
    // Three lines read by the fake, namely initialize, initialized and account/read, mean the
    // request is waiting for its answer.
    QTRY_COMPARE_WITH_TIMEOUT(server.transcript().size(), 3, Fixtures::kWaitLimitMs);
    client.reset();

    const Ended<AccountReadResponse> ended = finish(std::move(waiting));
    // Destroying the client ends the waiting operation with processUnavailable instead of leaving
    // it pending.
    QCOMPARE(ended.errorKind(), toString(Kind::processUnavailable));
    QCOMPARE(ended.errorText(), QString("The Codex helper is not available."));
}

// The helper ignores SIGTERM and never reads its input, so only a kill ends it.
void TestCodexAppServerClient::destroyingTheClientKillsAHelperThatIgnoresTermination() {
    const QString pidFile = m_environment->path("helper.pid");
    const QString helper = m_environment->path("stubborn-codex");
    // The script writes its pid to a .part file and then renames it, so the test never reads a
    // half-written pid; exec turns the shell into sleep with the same pid, and an ignored signal
    // stays ignored across exec.
    const QString script("#!/bin/sh\n"
                         "trap '' TERM\n"
                         "echo $$ > '%1.part'\n"
                         "mv '%1.part' '%1'\n"
                         "exec sleep 600\n");
    Fixtures::writeFile(helper, script.arg(pidFile).toUtf8());
    // Owner-only permissions that include execute, so the client can run the script.
    QVERIFY(QFile::setPermissions(helper, QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner));
    auto client = makeClient(CodexExecutableConfiguration{
        QUrl::fromLocalFile(helper), QProcessEnvironment::systemEnvironment()});

    // Unlike the account reads, the sign-in start has no answer limit of its own.
    QCoro::Task<ChatGPTLoginStartResponse> waiting = client->startChatGPTLogin();
    // The pid file exists only once the client has started the helper.
    QTRY_VERIFY_WITH_TIMEOUT(QFileInfo::exists(pidFile), Fixtures::kWaitLimitMs);
    const pid_t pid = Fixtures::readFile(pidFile).trimmed().toInt();
    QVERIFY(pid > 0);
    // Destroying the client must end a process that ignores SIGTERM.
    client.reset();

    // Gone and reaped: no such process is left, not even a zombie.
    const int signalled = ::kill(pid, 0);
    // errno is read at once, before another call can change it.
    const int signalError = errno;
    QCOMPARE(signalled, -1);
    QCOMPARE(signalError, ESRCH);
    // The abandoned sign-in ends with processUnavailable.
    QCOMPARE(finish(std::move(waiting)).errorKind(), toString(Kind::processUnavailable));
}

// The operation neither ends nor waits on the helper: it keeps the client's thread in the
// executable's lookup, serving that thread's events meanwhile, so the shutdown runs inside it.
void TestCodexAppServerClient::destroyingTheClientStopsWaitingForAnOperationThatDoesNotEnd() {
    FakeAppServer server = fake();
    server.handshake(1);
    // Written on the client's thread and read on the test thread, hence atomic.
    std::atomic<bool> lookingUp = false;
    CodexAppServerClientTimeLimits timeLimits;
    // The client waits at most this long for unfinished operations when it is destroyed.
    timeLimits.shutdownWait = std::chrono::milliseconds(100);
    auto client = std::make_unique<CodexAppServerClient>(
        CodexAppServerClient::EventHandler(),
        [&lookingUp, configuration = server.configuration()] {
            lookingUp = true;
            // Nothing in this test quits this loop, so the operation stays busy inside the
            // resolver.
            QEventLoop lookup;
            lookup.exec();
            return std::optional(configuration);
        },
        timeLimits);
    // The capture starts after construction but before destruction, where the shutdown message is
    // logged.
    CodexLogCapture capture;

    // Unlike the account reads, the sign-in start has no answer limit of its own.
    QCoro::Task<ChatGPTLoginStartResponse> waiting = client->startChatGPTLogin();
    // Once the resolver is running, destroying the client has to deal with an operation that is
    // still busy.
    QTRY_VERIFY_WITH_TIMEOUT(lookingUp, Fixtures::kWaitLimitMs);
    client.reset();

    QCOMPARE(finish(std::move(waiting)).errorKind(), toString(Kind::processUnavailable));
    // The single message shows that the client stopped waiting after shutdownWait.
    QCOMPARE(capture.messages(),
             QStringList{"Vesk stopped waiting for Codex operations that did not end."});
    // The lookup ended with the client's thread, and its helper was never started.
    QVERIFY(server.launches().isEmpty());
}

void TestCodexAppServerClient::errorObjectTexts_data() {
    QTest::addColumn<QByteArray>("error");
    QTest::addColumn<QString>("text");

    // Integral data prints without a decimal point.
    QTest::newRow("integral data") << QByteArray(R"({"message":"Bad","data":42})") << "Bad (42)";
    QTest::newRow("large integral data")
        << QByteArray(R"({"message":"Bad","data":1e20})") << "Bad (100000000000000000000)";
    // Fractional data keeps its fraction.
    QTest::newRow("fractional data")
        << QByteArray(R"({"message":"Bad","data":3.5})") << "Bad (3.5)";
    QTest::newRow("Boolean data") << QByteArray(R"({"message":"Bad","data":true})") << "Bad (true)";
    // Object and array data are printed as compact JSON.
    QTest::newRow("object data") << QByteArray(R"({"message":"Bad","data":{"a":1}})")
                                 << R"(Bad ({"a":1}))";
    QTest::newRow("array data") << QByteArray(R"({"message":"Bad","data":[1,"x"]})")
                                << R"(Bad ([1,"x"]))";
    // A message that is not a text falls back to the generic error text.
    QTest::newRow("message is not a text")
        << QByteArray(R"({"message":5})") << "The Codex helper returned an error.";
    // The message is unwrapped first and data is appended afterwards, giving In (d).
    QTest::newRow("unwrapped before data is added")
        << QByteArray(R"({"message":"{\"message\":\"In\"}","data":"d"})") << "In (d)";
    // Unwrapping repeats: the outer message holds a message that holds an error.message, which
    // ends as Deep.
    QTest::newRow("nested twice")
        << QByteArray(
               R"({"message":"{\"message\":\"{\\\"error\\\":{\\\"message\\\":\\\"Deep\\\"}}\"}"})")
        << "Deep";
    // When the inner JSON has both error.message and message, error.message is used.
    QTest::newRow("inner error message wins")
        << QByteArray(R"({"message":"{\"error\":{\"message\":\"Inner\"},\"message\":\"Outer\"}"})")
        << "Inner";
    // An error.message that is not a text falls back to the inner message member.
    QTest::newRow("inner error without text message falls back")
        << QByteArray(R"({"message":"{\"error\":{\"message\":5},\"message\":\"Outer\"}"})")
        << "Outer";
    // JSON without a message keeps the original text, and so does a JSON array.
    QTest::newRow("JSON without a message stays")
        << QByteArray(R"({"message":"{\"code\":1}"})") << R"({"code":1})";
    QTest::newRow("JSON array stays") << QByteArray(R"({"message":"[1]"})") << "[1]";
    // Text that is not JSON stays unchanged.
    QTest::newRow("prose stays") << QByteArray(R"({"message":"Rate limit reached"})")
                                 << "Rate limit reached";
}

void TestCodexAppServerClient::errorObjectTexts() {
    QFETCH(QByteArray, error);
    QFETCH(QString, text);
    // errorResponseMessage is checked directly on the parsed error value, with no helper process
    // involved.
    QCOMPARE(errorResponseMessage(value(error)), text);
}

// Runs with a core application and no GUI; the client needs only an event loop.
QTEST_GUILESS_MAIN(TestCodexAppServerClient)
#include "tst_codexappserverclient.moc"
