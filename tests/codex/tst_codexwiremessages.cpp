/*
 * Tests the message layer used to talk to the Codex helper: parameter structs must serialize to
 * exact JSON objects, envelopes must encode to single-line JSON, and the skill-draft output schema
 * must equal a fixed object. Result and notification types must decode valid payloads and reject
 * bad ones with exact JsonDecodeError messages. Two ID readers must map JSON values to optional
 * IDs. Expected JSON is parsed into QJsonObject/QJsonValue before comparing, so member order and
 * whitespace never matter. The rejection cases are data rows that reach the right decoder by
 * method name through the readers table.
 */
#include "codex/CodexWireMessages.h"
#include "library/VeskError.h"

#include <QJsonArray>
#include <QJsonDocument>
#include <QtTest>

#include <functional>

namespace {

// QJsonDocument::fromJson only accepts an object or array at top level, so the fragment is wrapped
// in brackets to allow scalars. For example, "5" becomes "[5]", whose element 0 is the number 5,
// and "null" becomes a null value. A fragment that fails to parse leaves an empty array, and at(0)
// then yields an undefined value.
QJsonValue value(const QByteArray& json) {
    return QJsonDocument::fromJson("[" + json + "]").array().at(0);
}

// Used for expected and encoded JSON alike, so tests compare parsed objects rather than bytes;
// input that is not a JSON object gives an empty QJsonObject.
QJsonObject object(const QByteArray& json) {
    return QJsonDocument::fromJson(json).object();
}

// The reader of every record that comes from the helper, by method name.
const QMap<QString, std::function<void(const QJsonValue&)>>& readers() {
    // Built once on first use and shared by every decodingRejects row. A method name missing here
    // makes QMap::value return an empty std::function, and calling it throws
    // std::bad_function_call rather than JsonDecodeError, which aborts the row instead of
    // comparing messages.
    static const QMap<QString, std::function<void(const QJsonValue&)>> table{
        {"account/read", [](const QJsonValue& v) { AccountReadResponse::fromJson(v); }},
        {"account/login/start",
         [](const QJsonValue& v) { ChatGPTLoginStartResponse::fromJson(v); }},
        {"account/rateLimits/read",
         [](const QJsonValue& v) { AccountRateLimitsResponse::fromJson(v); }},
        {"thread/start", [](const QJsonValue& v) { ThreadStartResponse::fromJson(v); }},
        {"turn/start", [](const QJsonValue& v) { TurnStartResponseEnvelope::fromJson(v); }},
        {"account/updated", [](const QJsonValue& v) { AccountUpdatedNotification::fromJson(v); }},
        {"account/login/completed",
         [](const QJsonValue& v) { LoginCompletedNotification::fromJson(v); }},
        {"account/rateLimits/updated",
         [](const QJsonValue& v) { AccountRateLimitsUpdatedNotification::fromJson(v); }},
        {"item/started", [](const QJsonValue& v) { ItemStartedEnvelope::fromJson(v); }},
        {"item/agentMessage/delta",
         [](const QJsonValue& v) { AgentMessageDeltaEnvelope::fromJson(v); }},
        {"item/completed", [](const QJsonValue& v) { ItemCompletedEnvelope::fromJson(v); }},
        {"turn/completed", [](const QJsonValue& v) { TurnCompletedEnvelope::fromJson(v); }},
    };
    return table;
}

// Compared after parsing, so layout is free, but every type, description text, required list and
// additionalProperties flag must match skillDraftOutputSchema exactly, including the nested item
// schema of suggestedSupportingFiles.
const char* expectedSchema = R"({
  "type": "object",
  "properties": {
    "name": {"type": "string", "description": "A concise skill name or identifier suitable for the SKILL.md frontmatter name field."},
    "description": {"type": "string", "description": "A short trigger description for when the skill should be used."},
    "body": {"type": "string", "description": "The complete markdown body that should appear after the frontmatter in SKILL.md. Do not include frontmatter in this field."},
    "notes": {"type": "array", "description": "Short creator-facing notes about tradeoffs, assumptions, or recommended follow-up work. Return an empty array when there are no special notes.",
              "items": {"type": "string", "description": "A short creator-facing note."}},
    "suggestedSupportingFiles": {"type": "array", "description": "Optional supporting files that would materially improve the skill. Return an empty array when SKILL.md alone is sufficient.",
      "items": {"type": "object",
                "properties": {
                  "path": {"type": "string", "description": "A relative path inside the skill directory, such as references/checklist.md."},
                  "kind": {"type": "string", "description": "One of: reference, script, asset."},
                  "purpose": {"type": "string", "description": "A short explanation of why the file would help."}},
                "required": ["path", "kind", "purpose"],
                "additionalProperties": false}}
  },
  "required": ["name", "description", "body", "notes", "suggestedSupportingFiles"],
  "additionalProperties": false
})";

} // namespace

class TestCodexWireMessages : public QObject {
    Q_OBJECT

private slots:
    void parametersAreWrittenWithEveryField();
    void envelopesHaveExactlyTheirMembersOnOneLine();
    void outputSchemaIsTheFixedObject();
    void resultsDecode();
    void notificationsDecode();
    void anyResultIsAcceptedWhereNothingIsRead();
    void decodingRejects_data();
    void decodingRejects();
    void serverRequestIDs_data();
    void serverRequestIDs();
    void responseIDs_data();
    void responseIDs();
};

// Each toJson result is compared with a whole expected object, so an extra, missing or renamed
// member fails. InitializeParams must add capabilities.experimentalApi as false even though only
// clientInfo is set, and EmptyParams must produce {}.
void TestCodexWireMessages::parametersAreWrittenWithEveryField() {
    InitializeParams initialize;
    initialize.clientInfo = {"vesk", "Vesk", "0.1.5"};
    const QJsonObject initializeJson = object(R"({"clientInfo":{"name":"vesk","title":"Vesk",
        "version":"0.1.5"},"capabilities":{"experimentalApi":false}})");
    QCOMPARE(initialize.toJson(), initializeJson);
    QCOMPARE(EmptyParams().toJson(), QJsonObject());
    const QJsonObject accountJson = object(R"({"refreshToken":true})");
    QCOMPARE(AccountReadParams{true}.toJson(), accountJson);
    const QJsonObject loginJson = object(R"({"type":"chatgpt"})");
    QCOMPARE(LoginAccountParams{"chatgpt"}.toJson(), loginJson);

    // Aggregate initialization is positional, so this checks that the field order maps to
    // baseInstructions, developerInstructions, ephemeral, personality, sandbox, approvalPolicy and
    // serviceName; reordering struct members would shift values into the wrong keys.
    const ThreadStartParams thread{"base", "dev", true, "pragmatic", "read-only", "never", "vesk"};
    const QJsonObject threadJson = object(R"({"baseInstructions":"base",
        "developerInstructions":"dev","ephemeral":true,"personality":"pragmatic",
        "sandbox":"read-only","approvalPolicy":"never","serviceName":"vesk"})");
    QCOMPARE(thread.toJson(), threadJson);

    // The two factory functions must produce differently shaped items: a text item carries "text",
    // while a skill item carries "name" and "path", each tagged by "type". The output schema
    // object is passed through unchanged.
    const TurnStartParams turn{
        "thread-1",
        {TurnInputItem::textItem("Draft it"), TurnInputItem::skillItem("lint", "/skills/lint")},
        object(R"({"type":"object"})")};
    const QJsonObject turnJson = object(R"({"threadId":"thread-1","input":[
        {"type":"text","text":"Draft it"},{"type":"skill","name":"lint","path":"/skills/lint"}],
        "outputSchema":{"type":"object"}})");
    QCOMPARE(turn.toJson(), turnJson);
}

// A request envelope has exactly method, id and params, while a notification has the same members
// without id.
void TestCodexWireMessages::envelopesHaveExactlyTheirMembersOnOneLine() {
    const QJsonObject request = object(encodeRequest("account/logout", 3, EmptyParams().toJson()));
    const QJsonObject requestJson = object(R"({"method":"account/logout","id":3,"params":{}})");
    QCOMPARE(request, requestJson);

    const QJsonObject notification =
        object(encodeNotification("initialized", EmptyParams().toJson()));
    const QJsonObject notificationJson = object(R"({"method":"initialized","params":{}})");
    QCOMPARE(notification, notificationJson);

    ThreadStartParams thread;
    // The line feed, the CR-LF pair and control character 0x01 must all be escaped inside the JSON
    // string so the encoded bytes contain no raw line breaks.
    thread.baseInstructions = "first line\nsecond\r\nthird\x01";
    const QByteArray withBreaks = encodeRequest("thread/start", 4, thread.toJson());
    QVERIFY(!withBreaks.contains('\n'));
    QVERIFY(!withBreaks.contains('\r'));
    // Decoding the same bytes back proves that escaping kept the text intact, not merely that the
    // breaks were removed.
    const QJsonObject params = object(withBreaks).value("params").toObject();
    QCOMPARE(params.value("baseInstructions").toString(), thread.baseInstructions);
}

void TestCodexWireMessages::outputSchemaIsTheFixedObject() {
    QCOMPARE(skillDraftOutputSchema(), object(expectedSchema));
}

void TestCodexWireMessages::resultsDecode() {
    // An explicit null account and an absent account both decode to std::nullopt, and unknown
    // members such as userId are ignored.
    const auto noAccount =
        AccountReadResponse::fromJson(value(R"({"account":null,"requiresOpenaiAuth":true})"));
    QCOMPARE(noAccount, (AccountReadResponse{std::nullopt, true}));
    const auto missingAccount =
        AccountReadResponse::fromJson(value(R"({"requiresOpenaiAuth":false,"userId":null})"));
    QCOMPARE(missingAccount, (AccountReadResponse{std::nullopt, false}));
    // An account with only "type" decodes with its two other fields empty.
    const auto apiKey = AccountReadResponse::fromJson(
        value(R"({"account":{"type":"apiKey"},"requiresOpenaiAuth":true})"));
    QCOMPARE(apiKey, (AccountReadResponse{CodexAccountSummary{"apiKey", {}, {}}, true}));

    const auto login = ChatGPTLoginStartResponse::fromJson(
        value(R"({"type":"chatgpt","loginId":"l-1","authUrl":"https://auth.example.com/a"})"));
    QCOMPARE(login,
             (ChatGPTLoginStartResponse{"chatgpt", "l-1", QUrl("https://auth.example.com/a")}));

    // An absent rateLimitsByLimitId must be told apart from an empty one. "{}" equals a
    // default-constructed response, while an empty map yields an engaged value that holds no
    // entries.
    QCOMPARE(AccountRateLimitsResponse::fromJson(value("{}")), AccountRateLimitsResponse());
    const AccountRateLimitsResponse emptyMap =
        AccountRateLimitsResponse::fromJson(value(R"({"rateLimitsByLimitId":{}})"));
    QVERIFY(emptyMap.rateLimitsByLimitId);
    QVERIFY(emptyMap.rateLimitsByLimitId->isEmpty());
    // Map values decode to the same bucket type as rateLimits, each keyed by its JSON member name,
    // so key "other" holds limitId "o".
    const AccountRateLimitsResponse limits =
        AccountRateLimitsResponse::fromJson(value(R"({"rateLimits":{"limitId":"codex"},
                  "rateLimitsByLimitId":{"codex":{"limitId":"codex"},"other":{"limitId":"o"}}})"));
    QCOMPARE(limits.rateLimits->limitId, QString("codex"));
    QCOMPARE(limits.rateLimitsByLimitId->keys(), (QStringList{"codex", "other"}));
    QCOMPARE(limits.rateLimitsByLimitId->value("other").limitId, QString("o"));

    // Members the decoder does not read, such as "x" inside thread, are ignored rather than
    // rejected.
    const auto thread = ThreadStartResponse::fromJson(value(R"({"thread":{"id":"t-1","x":1}})"));
    QCOMPARE(thread.thread.id, QString("t-1"));
    const auto turn = TurnStartResponseEnvelope::fromJson(value(R"({"turn":{"id":"u-1"}})"));
    QCOMPARE(turn.turn.id, QString("u-1"));
}

void TestCodexWireMessages::notificationsDecode() {
    // For optional strings such as authMode and planType, null decodes the same as an absent
    // member, leaving a default-constructed notification.
    QCOMPARE(AccountUpdatedNotification::fromJson(value("{}")), AccountUpdatedNotification());
    const auto nullMode =
        AccountUpdatedNotification::fromJson(value(R"({"authMode":null,"planType":null})"));
    QCOMPARE(nullMode, AccountUpdatedNotification());
    // Only "success" is required here; the other two fields stay std::nullopt when their members
    // are absent.
    const auto login = LoginCompletedNotification::fromJson(value(R"({"success":true})"));
    QCOMPARE(login, (LoginCompletedNotification{std::nullopt, true, std::nullopt}));
    QCOMPARE(AccountRateLimitsUpdatedNotification::fromJson(value("{}")),
             AccountRateLimitsUpdatedNotification());
    const auto started = ItemStartedEnvelope::fromJson(
        value(R"({"item":{"type":"agentMessage","id":"i-1"},"threadId":"t"})"));
    QCOMPARE(started, (ItemStartedEnvelope{{"agentMessage", "i-1"}, "t"}));
    const auto delta = AgentMessageDeltaEnvelope::fromJson(
        value(R"({"threadId":"t","itemId":"i-1","delta":"Hel"})"));
    QCOMPARE(delta, (AgentMessageDeltaEnvelope{"t", "i-1", "Hel"}));
    // An item without "id" still decodes on completion with an empty id, unlike item/started,
    // which rejects it (see decodingRejects_data).
    const auto completed = ItemCompletedEnvelope::fromJson(
        value(R"({"item":{"type":"agentMessage"},"threadId":"t"})"));
    QCOMPARE(completed, (ItemCompletedEnvelope{{"agentMessage", std::nullopt}, "t"}));
    // A null turn error gives no error, while an error object decodes into TurnError with its
    // message.
    const auto turnDone = TurnCompletedEnvelope::fromJson(
        value(R"({"threadId":"t","turn":{"status":"completed","error":null}})"));
    QCOMPARE(turnDone, (TurnCompletedEnvelope{"t", {"completed", std::nullopt}}));
    const auto turnFailed = TurnCompletedEnvelope::fromJson(
        value(R"({"threadId":"t","turn":{"status":"failed","error":{"message":"No"}}})"));
    QCOMPARE(turnFailed,
             (TurnCompletedEnvelope{"t", {"failed", TurnCompletedEnvelope::TurnError{"No"}}}));
}

// These two result types never read their value, so every JSON kind (object, array, null, string,
// number) must decode without throwing.
void TestCodexWireMessages::anyResultIsAcceptedWhereNothingIsRead() {
    for (const char* json : {"{}", R"({"a":1})", "[]", "null", "\"text\"", "5"}) {
        QVERIFY_THROWS_NO_EXCEPTION(InitializeResponse::fromJson(value(json)));
        QVERIFY_THROWS_NO_EXCEPTION(EmptyJSONObject::fromJson(value(json)));
    }
}

// Each row names the method whose reader is used, the bad payload, and the exact JsonDecodeError
// text. Nested members are named by dotted paths, for example "rateLimitsByLimitId.a.limitId" for
// a bucket under map key "a". A non-object top level gets a different message for results than for
// notification parameters.
void TestCodexWireMessages::decodingRejects_data() {
    QTest::addColumn<QString>("method");
    QTest::addColumn<QByteArray>("json");
    QTest::addColumn<QString>("message");
    auto row = [](const char* name, const char* method, const char* json, const char* message) {
        QTest::newRow(name) << QString(method) << QByteArray(json) << QString(message);
    };

    // Missing, numeric 1 and null all fail the same Boolean check, so values are not coerced to
    // bool.
    row("account read without the auth flag", "account/read", "{}",
        R"(The member "requiresOpenaiAuth" must be a Boolean.)");
    row("account read with the auth flag as 1", "account/read", R"({"requiresOpenaiAuth":1})",
        R"(The member "requiresOpenaiAuth" must be a Boolean.)");
    row("account read with the auth flag null", "account/read", R"({"requiresOpenaiAuth":null})",
        R"(The member "requiresOpenaiAuth" must be a Boolean.)");
    row("account that is a number", "account/read", R"({"account":5,"requiresOpenaiAuth":true})",
        R"(The member "account" must be an object.)");
    row("account without type", "account/read", R"({"account":{},"requiresOpenaiAuth":true})",
        R"(The member "account.type" must be a string.)");
    row("result that is an array", "account/read", "[]", "The result must be a JSON object.");
    // Member names are case-sensitive, so "authURL" counts as a missing "authUrl" and fails the
    // string check before any URL check.
    row("login URL spelled authURL", "account/login/start",
        R"({"type":"chatgpt","loginId":"l","authURL":"https://a.example.com"})",
        R"(The member "authUrl" must be a string.)");
    // These two payloads pass the string check but fail URL validation: an empty string, and a
    // host containing a space.
    row("login URL empty", "account/login/start",
        R"({"type":"chatgpt","loginId":"l","authUrl":""})",
        R"(The member "authUrl" must be a URL.)");
    row("login URL not a URL", "account/login/start",
        R"({"type":"chatgpt","loginId":"l","authUrl":"http://exa mple.com"})",
        R"(The member "authUrl" must be a URL.)");
    row("login without id", "account/login/start",
        R"({"type":"chatgpt","authUrl":"https://a.example.com"})",
        R"(The member "loginId" must be a string.)");
    row("rate limits that are a number", "account/rateLimits/read", R"({"rateLimits":5})",
        R"(The member "rateLimits" must be an object.)");
    row("rate limit map value that is a number", "account/rateLimits/read",
        R"({"rateLimitsByLimitId":{"a":5}})",
        R"(The member "rateLimitsByLimitId.a" must be an object.)");
    row("rate limit map bucket without id", "account/rateLimits/read",
        R"({"rateLimitsByLimitId":{"a":{}}})",
        R"(The member "rateLimitsByLimitId.a.limitId" must be a string.)");
    row("thread id that is a number", "thread/start", R"({"thread":{"id":5}})",
        R"(The member "thread.id" must be a string.)");
    row("thread missing", "thread/start", "{}", R"(The member "thread" must be an object.)");
    row("turn without id", "turn/start", R"({"turn":{}})",
        R"(The member "turn.id" must be a string.)");
    row("parameters that are a text", "account/updated", R"("chatgpt")",
        "The notification parameters must be a JSON object.");
    row("auth mode that is a number", "account/updated", R"({"authMode":3})",
        R"(The member "authMode" must be a string.)");
    row("login completion without success", "account/login/completed", R"({"loginId":"L"})",
        R"(The member "success" must be a Boolean.)");
    row("login success as a text", "account/login/completed", R"({"success":"true"})",
        R"(The member "success" must be a Boolean.)");
    row("updated rate limits that are a number", "account/rateLimits/updated",
        R"({"rateLimits":5})", R"(The member "rateLimits" must be an object.)");
    row("started item without id", "item/started",
        R"({"item":{"type":"agentMessage"},"threadId":"t"})",
        R"(The member "item.id" must be a string.)");
    row("delta missing", "item/agentMessage/delta", R"({"threadId":"t","itemId":"i"})",
        R"(The member "delta" must be a string.)");
    row("completed item text that is a number", "item/completed",
        R"({"item":{"type":"agentMessage","text":5},"threadId":"t"})",
        R"(The member "item.text" must be a string.)");
    row("completed turn error without message", "turn/completed",
        R"({"threadId":"t","turn":{"status":"failed","error":{}}})",
        R"(The member "turn.error.message" must be a string.)");
    row("completed turn without status", "turn/completed", R"({"threadId":"t","turn":{}})",
        R"(The member "turn.status" must be a string.)");
}

// failure stays empty when no exception is thrown, so a decoder that wrongly accepts the payload
// fails the comparison with an empty string. Exceptions other than JsonDecodeError are not caught
// and fail the row.
void TestCodexWireMessages::decodingRejects() {
    QFETCH(QString, method);
    QFETCH(QByteArray, json);
    QFETCH(QString, message);
    QString failure;
    try {
        readers().value(method)(value(json));
    } catch (const JsonDecodeError& error) {
        failure = error.message();
    }
    QCOMPARE(failure, message);
}

// serverRequestID keeps strings as text IDs, even digit-only ones like "42", and turns numbers
// into integer IDs. Fractions are truncated toward zero: 4.7 gives 4 and -4.7 gives -4. true gives
// 1 and false gives 0. Values outside the qint64 range such as 1e300, and null, objects and
// arrays, give no ID.
void TestCodexWireMessages::serverRequestIDs_data() {
    QTest::addColumn<QByteArray>("json");
    QTest::addColumn<std::optional<JSONRPCID>>("id");
    auto number = [](qint64 n) { return std::optional(JSONRPCID{n}); };
    auto text = [](const char* t) { return std::optional(JSONRPCID{QString(t)}); };

    QTest::newRow("integer") << QByteArray("7") << number(7);
    QTest::newRow("fraction dropped") << QByteArray("4.7") << number(4);
    QTest::newRow("negative fraction dropped") << QByteArray("-4.7") << number(-4);
    QTest::newRow("true") << QByteArray("true") << number(1);
    QTest::newRow("false") << QByteArray("false") << number(0);
    QTest::newRow("largest 64-bit")
        << QByteArray("9223372036854775807") << number(std::numeric_limits<qint64>::max());
    QTest::newRow("beyond 64 bits") << QByteArray("1e300") << std::optional<JSONRPCID>();
    QTest::newRow("text") << QByteArray(R"("abc")") << text("abc");
    QTest::newRow("digits stay a text") << QByteArray(R"("42")") << text("42");
    QTest::newRow("null") << QByteArray("null") << std::optional<JSONRPCID>();
    QTest::newRow("object") << QByteArray("{}") << std::optional<JSONRPCID>();
    QTest::newRow("array") << QByteArray("[]") << std::optional<JSONRPCID>();
}

void TestCodexWireMessages::serverRequestIDs() {
    QFETCH(QByteArray, json);
    QFETCH(std::optional<JSONRPCID>, id);
    QVERIFY(serverRequestID(value(json)) == id);
}

// responseID always yields a plain integer and, unlike serverRequestID, also parses strings. A
// string may hold an optional sign and ASCII digits with leading zeros, so "+42" and "042" both
// give 42. Surrounding whitespace or line feeds, an empty string, a lone sign, a decimal point or
// non-ASCII digits give no ID.
void TestCodexWireMessages::responseIDs_data() {
    QTest::addColumn<QByteArray>("json");
    QTest::addColumn<std::optional<qint64>>("id");
    const std::optional<qint64> none;

    QTest::newRow("number") << QByteArray("42") << std::optional<qint64>(42);
    QTest::newRow("fraction dropped") << QByteArray("2.9") << std::optional<qint64>(2);
    QTest::newRow("true") << QByteArray("true") << std::optional<qint64>(1);
    QTest::newRow("digits") << QByteArray(R"("42")") << std::optional<qint64>(42);
    QTest::newRow("plus sign") << QByteArray(R"("+42")") << std::optional<qint64>(42);
    QTest::newRow("leading zero") << QByteArray(R"("042")") << std::optional<qint64>(42);
    QTest::newRow("minus sign") << QByteArray(R"("-3")") << std::optional<qint64>(-3);
    // The range boundary: 9223372036854775807 is the largest qint64 and is accepted, while one
    // more, as text or as a number, gives no ID.
    QTest::newRow("largest 64-bit text") << QByteArray(R"("9223372036854775807")")
                                         << std::optional(std::numeric_limits<qint64>::max());
    QTest::newRow("text beyond 64 bits") << QByteArray(R"("9223372036854775808")") << none;
    QTest::newRow("number beyond 64 bits") << QByteArray("9223372036854775808") << none;
    QTest::newRow("leading space") << QByteArray(R"(" 42")") << none;
    QTest::newRow("trailing space") << QByteArray(R"("42 ")") << none;
    QTest::newRow("trailing line feed") << QByteArray(R"("42\n")") << none;
    QTest::newRow("leading line feed") << QByteArray(R"("\n42")") << none;
    QTest::newRow("empty text") << QByteArray(R"("")") << none;
    QTest::newRow("sign alone") << QByteArray(R"("+")") << none;
    QTest::newRow("decimal text") << QByteArray(R"("42.0")") << none;
    QTest::newRow("non-ASCII digits") << QByteArray(R"("٤٢")") << none;
    QTest::newRow("null") << QByteArray("null") << none;
    QTest::newRow("array") << QByteArray("[42]") << none;
}

void TestCodexWireMessages::responseIDs() {
    QFETCH(QByteArray, json);
    QFETCH(std::optional<qint64>, id);
    QCOMPARE(responseID(value(json)), id);
}

// Runs the slots under a QCoreApplication, with no GUI needed.
QTEST_GUILESS_MAIN(TestCodexWireMessages)
#include "tst_codexwiremessages.moc"
