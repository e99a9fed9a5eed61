#include "codex/CodexRecords.h"
#include "library/VeskError.h"

#include <QJsonDocument>
#include <QtTest>

namespace {

QJsonObject json(const char* text) {
    return QJsonDocument::fromJson(text).object();
}

template <typename Decode> QString decodeFailure(Decode decode) {
    try {
        decode();
    } catch (const JsonDecodeError& error) {
        return error.message();
    }
    return QString();
}

} // namespace

class TestCodexRecords : public QObject {
    Q_OBJECT

private slots:
    void accountDisplayText_data();
    void accountDisplayText();
    void bucketDisplayName_data();
    void bucketDisplayName();
    void bucketOrder_data();
    void bucketOrder();
    void capitalizedWordsSplitsAtSpacesTabsAndLineBreaks();
    void accountDecodes();
    void windowAndBucketDecode();
    void decodingRejects_data();
    void decodingRejects();
    void supportingFileRoundTripsAndIdentity();
    void helperStateEquality();
};

void TestCodexRecords::accountDisplayText_data() {
    QTest::addColumn<QString>("type");
    QTest::addColumn<std::optional<QString>>("email");
    QTest::addColumn<std::optional<QString>>("planType");
    QTest::addColumn<QString>("text");
    const std::optional<QString> none;

    QTest::newRow("chatgpt with spaced address and lower-case plan")
        << "chatgpt" << std::optional<QString>(" ada@example.com \n")
        << std::optional<QString>("plus") << "ada@example.com (Plus)";
    QTest::newRow("chatgpt without address or plan")
        << "chatgpt" << none << none << "ChatGPT account";
    QTest::newRow("chatgpt with blank address and a plan")
        << "chatgpt" << std::optional<QString>(" \t ") << std::optional<QString>("team pro")
        << "ChatGPT account (Team Pro)";
    QTest::newRow("chatgpt with an empty plan")
        << "chatgpt" << std::optional<QString>("ada@example.com") << std::optional<QString>("")
        << "ada@example.com";
    QTest::newRow("chatgpt plan in capitals")
        << "chatgpt" << none << std::optional<QString>("ENTERPRISE")
        << "ChatGPT account (Enterprise)";
    QTest::newRow("api key") << "apiKey" << none << none << "Connected with an API key.";
    QTest::newRow("api key, lower case")
        << "apikey" << none << none << "Connected with an API key.";
    QTest::newRow("api key in capitals")
        << "APIKEY" << none << none << "Connected with auth mode APIKEY.";
    QTest::newRow("external tokens") << "chatgptAuthTokens" << none << none
                                     << "Connected with externally managed ChatGPT tokens.";
    QTest::newRow("other mode") << "agentIdentity" << std::optional<QString>("x@example.com")
                                << none << "Connected with auth mode agentIdentity.";
}

void TestCodexRecords::accountDisplayText() {
    QFETCH(QString, type);
    QFETCH(std::optional<QString>, email);
    QFETCH(std::optional<QString>, planType);
    QFETCH(QString, text);
    QCOMPARE((CodexAccountSummary{type, email, planType}.displayText()), text);
}

void TestCodexRecords::bucketDisplayName_data() {
    QTest::addColumn<QString>("limitId");
    QTest::addColumn<std::optional<QString>>("limitName");
    QTest::addColumn<QString>("name");

    QTest::newRow("id with underscores")
        << "codex_weekly_limit" << std::optional<QString>() << "Codex Weekly Limit";
    QTest::newRow("blank name falls back to the id")
        << "codex_other" << std::optional<QString>(" \n") << "Codex Other";
    QTest::newRow("name in capitals")
        << "x" << std::optional<QString>("GPT_5 CODEX") << "Gpt 5 Codex";
    QTest::newRow("name is trimmed")
        << "x" << std::optional<QString>("  daily\tlimit ") << "Daily\tLimit";
}

void TestCodexRecords::bucketDisplayName() {
    QFETCH(QString, limitId);
    QFETCH(std::optional<QString>, limitName);
    QFETCH(QString, name);
    CodexRateLimitBucket bucket;
    bucket.limitId = limitId;
    bucket.limitName = limitName;
    QCOMPARE(bucket.displayName(), name);
    QCOMPARE(bucket.id(), limitId);
}

// The first bucket's limit id sorts after the second's, so equal names put it second.
void TestCodexRecords::bucketOrder_data() {
    QTest::addColumn<QString>("firstName");
    QTest::addColumn<QString>("secondName");
    QTest::addColumn<QString>("locale");
    QTest::addColumn<bool>("firstSortsBefore");
    const auto row = [](const char* title, const QString& first, const QString& second,
                        const QString& locale, bool firstSortsBefore) {
        QTest::newRow(title) << first << second << locale << firstSortsBefore;
    };

    row("by display name", "Codex", "GPT", "en", true);
    row("names differing only in case go by limit id", "CODEX weekly", "codex Weekly", "en", false);
    row("composed and decomposed names are equal", "E\u0301te\u0301", "\u00C9t\u00E9", "en", false);
    row("code point order, not UTF-16 order", "\uFF5A", QString::fromUcs4(U"\U0001D49C"), "en",
        true);
    row("the locale lower-cases: a Turkish dotless i", "Ix", "Jx", "tr", false);
    row("the same names elsewhere", "Ix", "Jx", "en", true);
}

void TestCodexRecords::bucketOrder() {
    QFETCH(QString, firstName);
    QFETCH(QString, secondName);
    QFETCH(QString, locale);
    QFETCH(bool, firstSortsBefore);
    const CodexRateLimitBucket first{"b", firstName, std::nullopt, std::nullopt};
    const CodexRateLimitBucket second{"a", secondName, std::nullopt, std::nullopt};
    QCOMPARE(CodexRateLimitBucket::sortsBefore(first, second, QLocale(locale)), firstSortsBefore);
    QCOMPARE(CodexRateLimitBucket::sortsBefore(second, first, QLocale(locale)), !firstSortsBefore);
}

void TestCodexRecords::capitalizedWordsSplitsAtSpacesTabsAndLineBreaks() {
    QCOMPARE(capitalizedWords("hello wORLD\tfoo\nbar-baz  émile"),
             QString("Hello World\tFoo\nBar-baz  Émile"));
    QCOMPARE(capitalizedWords(""), QString());
}

void TestCodexRecords::accountDecodes() {
    QCOMPARE(CodexAccountSummary::fromJson(json(R"({"type":"chatgpt","email":null,"other":1})")),
             (CodexAccountSummary{"chatgpt", std::nullopt, std::nullopt}));
    QCOMPARE(CodexAccountSummary::fromJson(
                 json(R"({"type":"chatgpt","email":"a@b.c","planType":"pro"})")),
             (CodexAccountSummary{"chatgpt", QString("a@b.c"), QString("pro")}));
}

void TestCodexRecords::windowAndBucketDecode() {
    QCOMPARE(CodexRateLimitWindow::fromJson(json("{}")), CodexRateLimitWindow());
    QCOMPARE(CodexRateLimitWindow::fromJson(
                 json(R"({"usedPercent":12.5,"windowDurationMins":300,"resetsAt":1700000000})")),
             (CodexRateLimitWindow{12.5, 300, 1700000000.0}));

    const CodexRateLimitBucket bucket = CodexRateLimitBucket::fromJson(
        json(R"({"limitId":"codex","limitName":"Codex","primary":{"usedPercent":50},
                 "secondary":null})"));
    QCOMPARE(bucket.limitId, QString("codex"));
    QCOMPARE(bucket.limitName, std::optional<QString>("Codex"));
    QCOMPARE(bucket.primary, (std::optional<CodexRateLimitWindow>({50.0, {}, {}})));
    QVERIFY(!bucket.secondary);
    QCOMPARE(CodexRateLimitBucket::fromJson(json(R"({"limitId":"x"})")),
             (CodexRateLimitBucket{"x", {}, {}, {}}));
}

void TestCodexRecords::decodingRejects_data() {
    QTest::addColumn<QString>("record");
    QTest::addColumn<QByteArray>("json");
    QTest::addColumn<QString>("message");

    QTest::newRow("account without type")
        << "account" << QByteArray(R"({"email":"a"})") << R"(The member "type" must be a string.)";
    QTest::newRow("account with numeric email")
        << "account" << QByteArray(R"({"type":"x","email":1})")
        << R"(The member "email" must be a string.)";
    QTest::newRow("window with text percent") << "window" << QByteArray(R"({"usedPercent":"5"})")
                                              << R"(The member "usedPercent" must be a number.)";
    QTest::newRow("window with fractional minutes")
        << "window" << QByteArray(R"({"windowDurationMins":1.5})")
        << R"(The member "windowDurationMins" must be an integer.)";
    QTest::newRow("bucket without limitId") << "bucket" << QByteArray(R"({"limitName":"x"})")
                                            << R"(The member "limitId" must be a string.)";
    QTest::newRow("bucket with a window that is a number")
        << "bucket" << QByteArray(R"({"limitId":"x","primary":5})")
        << R"(The member "primary" must be an object.)";
    QTest::newRow("bucket with a bad window member")
        << "bucket" << QByteArray(R"({"limitId":"x","secondary":{"resetsAt":true}})")
        << R"(The member "secondary.resetsAt" must be a number.)";
    QTest::newRow("supporting file of unknown kind")
        << "file" << QByteArray(R"({"path":"a.md","kind":"Reference","purpose":"p"})")
        << R"(The member "kind" must be one of reference, script, asset.)";
    QTest::newRow("supporting file without purpose")
        << "file" << QByteArray(R"({"path":"a.md","kind":"script"})")
        << R"(The member "purpose" must be a string.)";
}

void TestCodexRecords::decodingRejects() {
    QFETCH(QString, record);
    QFETCH(QByteArray, json);
    QFETCH(QString, message);
    const QJsonObject object = QJsonDocument::fromJson(json).object();
    const QString failure = decodeFailure([&] {
        if (record == u"account")
            CodexAccountSummary::fromJson(object);
        else if (record == u"window")
            CodexRateLimitWindow::fromJson(object);
        else if (record == u"bucket")
            CodexRateLimitBucket::fromJson(object);
        else
            SuggestedSkillSupportingFile::fromJson(object);
    });
    QCOMPARE(failure, message);
}

void TestCodexRecords::supportingFileRoundTripsAndIdentity() {
    const SuggestedSkillSupportingFile file{"scripts/run.sh",
                                            SuggestedSkillSupportingFileKind::script, "Runs it"};
    QCOMPARE(file.toJson(),
             json(R"({"path":"scripts/run.sh","kind":"script","purpose":"Runs it"})"));
    QCOMPARE(SuggestedSkillSupportingFile::fromJson(file.toJson()), file);
    QCOMPARE(file.id(), QString("script:scripts/run.sh"));

    SuggestedSkillSupportingFile other = file;
    other.purpose = "Something else";
    QCOMPARE(other.id(), file.id());
    QVERIFY(!(other == file));

    QCOMPARE(enumValues<SuggestedSkillSupportingFileKind>().size(), 3);
    for (SuggestedSkillSupportingFileKind kind : enumValues<SuggestedSkillSupportingFileKind>())
        QCOMPARE(enumFromString<SuggestedSkillSupportingFileKind>(toString(kind)),
                 std::optional(kind));
}

void TestCodexRecords::helperStateEquality() {
    QCOMPARE(CodexHelperState::idle(), CodexHelperState());
    QVERIFY(!(CodexHelperState::starting() == CodexHelperState::ready()));
    QCOMPARE(CodexHelperState::failed("a"), CodexHelperState::failed("a"));
    QVERIFY(!(CodexHelperState::failed("a") == CodexHelperState::failed("b")));
}

QTEST_GUILESS_MAIN(TestCodexRecords)
#include "tst_codexrecords.moc"
