/*
 * Checks the hosted collaboration models: enumeration raw names, the case-sensitive three-way
 * lookup used for provider names, the default plan encoding, runtime state with an optional
 * session, and a workspace directory manifest loaded from a golden file. Decoding checks edit one
 * member of a valid encoding and compare the message from decodeError, which is empty when
 * decoding succeeds, so one column covers both accepted and rejected input. The golden round trip
 * compares bytes, so the encoder's key order and formatting must match the file.
 */
#include "library/HostedCollaborationModels.h"
#include "library/JsonSupport.h"

#include "support/Fixtures.h"

#include <QFile>
#include <QJsonArray>
#include <QJsonDocument>
#include <QTest>

class TestHostedCollaborationModels : public QObject {
    Q_OBJECT

private slots:
    void enumerations();
    void threeCaseLookup_data();
    void threeCaseLookup();
    void defaultPlan();
    void planDecoding_data();
    void planDecoding();
    void emptyRuntimeWritesTwoKeys();
    void runtimeWithSessionRoundTrips();
    void runtimeDecoding_data();
    void runtimeDecoding();
    void directoryManifestRoundTripsGoldenFile();
    void directoryDecoding_data();
    void directoryDecoding();
    void entryListsCompareInOrder();
};

// Resolves the file under data/ with QFINDTESTDATA, which fails the test when it cannot be found,
// then loads it through the shared fixture helper.
static QByteArray goldenFile(const QString& name) {
    return Fixtures::goldenFile(QFINDTESTDATA("data/" + name));
}

// Returns the JsonDecodeError message, or an empty string when decode returns normally. Exceptions
// of other types are not caught here.
static QString decodeError(const std::function<void()>& decode) {
    try {
        decode();
    } catch (const JsonDecodeError& failure) {
        return failure.message();
    }
    return {};
}

// runtimeMode is not set, so it keeps its default, yet it still appears among the written session
// keys.
static HostedSession session() {
    HostedSession result;
    result.provider = HostedCollaborationProviderKind::custom;
    result.authStrategy = HostedAuthStrategy::appleOnly;
    result.account = {"user-1", "ada@example.com", "Ada", "teal"};
    result.signedInAt = *parseJsonDate("2026-03-06T09:00:00Z");
    result.lastValidatedAt = *parseJsonDate("2026-03-06T10:00:00Z");
    return result;
}

// Checks the member counts (3, 4 and 3) and that every raw name round-trips. Names are
// case-sensitive, so "phoneOTP" keeps its capitals and "phoneOtp" is rejected. The only runtime
// mode is directoryPreview, so "live" fails.
void TestHostedCollaborationModels::enumerations() {
    QCOMPARE(enumValues<HostedCollaborationProviderKind>().size(), 3);
    for (auto kind : enumValues<HostedCollaborationProviderKind>())
        QVERIFY(enumFromString<HostedCollaborationProviderKind>(toString(kind)) == kind);
    QCOMPARE(enumValues<HostedAuthStrategy>().size(), 4);
    for (auto strategy : enumValues<HostedAuthStrategy>())
        QVERIFY(enumFromString<HostedAuthStrategy>(toString(strategy)) == strategy);
    QCOMPARE(enumValues<HostedWorkspaceAccessMode>().size(), 3);
    for (auto mode : enumValues<HostedWorkspaceAccessMode>())
        QVERIFY(enumFromString<HostedWorkspaceAccessMode>(toString(mode)) == mode);
    QCOMPARE(toString(HostedAuthStrategy::phoneOTP), QString("phoneOTP"));
    QVERIFY(!enumFromString<HostedAuthStrategy>("phoneOtp"));
    QCOMPARE(toString(HostedRuntimeMode::directoryPreview), QString("directoryPreview"));
    QVERIFY(!enumFromString<HostedRuntimeMode>("live"));
}

// Position is the index of an exact match, or the list size 3 when none matches. That is why the
// capitalised, padded and empty rows all expect 3.
void TestHostedCollaborationModels::threeCaseLookup_data() {
    QTest::addColumn<QString>("text");
    QTest::addColumn<int>("position");
    QTest::newRow("first") << "supabase" << 0;
    QTest::newRow("last") << "custom" << 2;
    QTest::newRow("capitalised") << "Supabase" << 3;
    QTest::newRow("padded") << " firebase" << 3;
    QTest::newRow("empty") << "" << 3;
}

// The enum lookup must agree with the raw lookup, giving a value exactly when position < 3, which
// ties the provider names to these three strings.
void TestHostedCollaborationModels::threeCaseLookup() {
    QFETCH(QString, text);
    QFETCH(int, position);
    QCOMPARE(findThreeCaseRawValue(text, {"supabase", "firebase", "custom"}), position);
    const auto kind = enumFromString<HostedCollaborationProviderKind>(text);
    QCOMPARE(kind.has_value(), position < 3);
}

// The default plan writes all seven members, including its empty strings. Changing only notes must
// affect both equality and hash.
void TestHostedCollaborationModels::defaultPlan() {
    const HostedCollaborationPlan plan;
    QCOMPARE(plan.toJson(), QJsonObject({{"provider", "supabase"},
                                         {"authStrategy", "emailPlusApple"},
                                         {"accessMode", "workspaceMembersOnly"},
                                         {"projectURL", ""},
                                         {"redirectScheme", "vesk"},
                                         {"workspaceSlug", ""},
                                         {"notes", ""}}));
    HostedCollaborationPlan noted = plan;
    noted.notes = "x";
    QVERIFY(noted != plan);
    QVERIFY(qHash(noted) != qHash(plan));
}

// "firebase" decodes, shown by an empty error. A wrong-case value is rejected with every raw name
// listed in order. A missing or null string gets the same "must be a string" message.
void TestHostedCollaborationModels::planDecoding_data() {
    QTest::addColumn<QString>("member");
    QTest::addColumn<QJsonValue>("value");
    QTest::addColumn<QString>("error"); // empty when the plan decodes
    QTest::newRow("firebase") << "provider" << QJsonValue("firebase") << "";
    QTest::newRow("capitalised provider")
        << "provider" << QJsonValue("Supabase")
        << R"(The member "HostedCollaborationPlan.provider" must be one of "supabase", "firebase", "custom".)";
    QTest::newRow("no notes") << "notes" << QJsonValue(QJsonValue::Undefined)
                              << R"(The member "HostedCollaborationPlan.notes" must be a string.)";
    QTest::newRow("null slug")
        << "workspaceSlug" << QJsonValue(QJsonValue::Null)
        << R"(The member "HostedCollaborationPlan.workspaceSlug" must be a string.)";
    QTest::newRow("unknown access mode")
        << "accessMode" << QJsonValue("everyone")
        << R"(The member "HostedCollaborationPlan.accessMode" must be one of "workspaceMembersOnly", "inviteOnly", "trustedConnections".)";
}

// Starts from the default plan's encoding, so each row's edit is the only possible cause of
// failure.
void TestHostedCollaborationModels::planDecoding() {
    QFETCH(QString, member);
    QFETCH(QJsonValue, value);
    QFETCH(QString, error);
    QJsonObject object = HostedCollaborationPlan().toJson();
    if (value.isUndefined())
        object.remove(member);
    else
        object.insert(member, value);
    QCOMPARE(decodeError([&] { HostedCollaborationPlan::fromJson(object); }), error);
}

// An empty runtime writes only the two preferred strings, leaving out hubRootPath,
// selectedWorkspaceID and session. A default-constructed state must equal empty().
void TestHostedCollaborationModels::emptyRuntimeWritesTwoKeys() {
    QCOMPARE(HostedCollaborationRuntimeState::empty().toJson(),
             QJsonObject({{"preferredEmail", ""}, {"preferredDisplayName", ""}}));
    QCOMPARE(HostedCollaborationRuntimeState(), HostedCollaborationRuntimeState::empty());
}

void TestHostedCollaborationModels::runtimeWithSessionRoundTrips() {
    HostedCollaborationRuntimeState state;
    state.session = session();
    // An empty hubRootPath is still written, as the key list shows, so it stays distinct from an
    // absent path through the round trip.
    state.hubRootPath = "";
    state.preferredEmail = "ada@example.com";
    state.selectedWorkspaceID = QUuid("{c56a4180-65aa-42ec-a945-5fd21dec0538}");
    const QJsonObject written = state.toJson();
    QCOMPARE(written.keys(), QStringList({"hubRootPath", "preferredDisplayName", "preferredEmail",
                                          "selectedWorkspaceID", "session"}));
    QCOMPARE(written["session"].toObject().keys(),
             QStringList({"account", "authStrategy", "lastValidatedAt", "provider", "runtimeMode",
                          "signedInAt"}));
    QCOMPARE(HostedCollaborationRuntimeState::fromJson(written), state);
    QCOMPARE(qHash(HostedCollaborationRuntimeState::fromJson(written)), qHash(state));
}

// Each row edits the session object. Errors in the nested account name HostedAccount, and a
// missing date is reported as a missing string.
void TestHostedCollaborationModels::runtimeDecoding_data() {
    QTest::addColumn<QString>("member");
    QTest::addColumn<QJsonValue>("value");
    QTest::addColumn<QString>("error");
    QTest::newRow("unknown runtime mode")
        << "runtimeMode" << QJsonValue("live")
        << R"(The member "HostedSession.runtimeMode" must be one of "directoryPreview".)";
    QTest::newRow("unknown auth strategy")
        << "authStrategy" << QJsonValue("password")
        << R"(The member "HostedSession.authStrategy" must be one of "emailMagicLink", "emailPlusApple", "appleOnly", "phoneOTP".)";
    QTest::newRow("no account") << "account" << QJsonValue(QJsonValue::Undefined)
                                << R"(The member "HostedSession.account" must be an object.)";
    QTest::newRow("account without colour")
        << "account"
        << QJsonValue(QJsonObject{{"userID", "u"}, {"email", "e"}, {"displayName", "d"}})
        << R"(The member "HostedAccount.profileColor" must be a string.)";
    QTest::newRow("no validation date")
        << "lastValidatedAt" << QJsonValue(QJsonValue::Undefined)
        << R"(The member "HostedSession.lastValidatedAt" must be a string.)";
}

void TestHostedCollaborationModels::runtimeDecoding() {
    QFETCH(QString, member);
    QFETCH(QJsonValue, value);
    QFETCH(QString, error);
    QJsonObject sessionObject = session().toJson();
    if (value.isUndefined())
        sessionObject.remove(member);
    else
        sessionObject.insert(member, value);
    // Wraps the edited session in the default state's two-key encoding, so only the session can
    // make decoding fail.
    HostedCollaborationRuntimeState state;
    QJsonObject object = state.toJson();
    object.insert("session", sessionObject);
    QCOMPARE(decodeError([&] { HostedCollaborationRuntimeState::fromJson(object); }), error);
}

// The golden file holds two workspaces, one previewing a non-ASCII skill name. Re-encoding must
// reproduce the file byte for byte, which checks UTF-8 output as well as key order.
void TestHostedCollaborationModels::directoryManifestRoundTripsGoldenFile() {
    const QByteArray golden = goldenFile("hosted-directory.json");
    const HostedWorkspaceDirectoryManifest manifest =
        HostedWorkspaceDirectoryManifest::fromJson(decodeJsonObject(golden));
    QCOMPARE(manifest.workspaces.size(), 2);
    QCOMPARE(toString(manifest.accessMode), QString("trustedConnections"));
    QCOMPARE(manifest.workspaces[0].id(), QUuid("{f47ac10b-58cc-4372-a567-0e02b2c3d479}"));
    QCOMPARE(manifest.workspaces[0].skillNamesPreview.last(), QString("日本語メモ"));
    QCOMPARE(encodeJsonDocument(manifest.toJson()), golden);
}

// A missing skillNamesPreview is tolerated and decodes to an empty list, while summary and
// memberCount are required; the count's message asks for an integer.
void TestHostedCollaborationModels::directoryDecoding_data() {
    QTest::addColumn<QString>("member");
    QTest::addColumn<QString>("error"); // empty when the entry decodes
    QTest::newRow("no preview") << "skillNamesPreview"
                                << "";
    QTest::newRow("no summary")
        << "summary"
        << R"(The member "HostedWorkspaceDirectoryEntry.summary" must be a string.)";
    QTest::newRow("no member count")
        << "memberCount"
        << R"(The member "HostedWorkspaceDirectoryEntry.memberCount" must be an integer.)";
}

void TestHostedCollaborationModels::directoryDecoding() {
    QFETCH(QString, member);
    QFETCH(QString, error);
    QJsonObject manifest = decodeJsonObject(goldenFile("hosted-directory.json"));
    QJsonArray entries = manifest["workspaces"].toArray();
    QJsonObject entry = entries[0].toObject();
    entry.remove(member);
    entries[0] = entry;
    manifest["workspaces"] = entries;
    // The QVERIFY inside the lambda runs only when decoding succeeds; on a throw it is skipped and
    // the message is compared instead.
    QCOMPARE(decodeError([&] {
                 const auto decoded = HostedWorkspaceDirectoryManifest::fromJson(manifest);
                 QVERIFY(decoded.workspaces[0].skillNamesPreview.isEmpty());
             }),
             error);

    // Independent of the row, the manifest-level provider is also required.
    QJsonObject withoutProvider = decodeJsonObject(goldenFile("hosted-directory.json"));
    withoutProvider.remove("provider");
    QCOMPARE(
        decodeError([&] { HostedWorkspaceDirectoryManifest::fromJson(withoutProvider); }),
        QString(R"(The member "HostedWorkspaceDirectoryManifest.provider" must be a string.)"));
}

// Workspace lists compare in order, so swapping the two entries makes the lists and manifests
// unequal, given that the two golden entries differ.
void TestHostedCollaborationModels::entryListsCompareInOrder() {
    const HostedWorkspaceDirectoryManifest manifest = HostedWorkspaceDirectoryManifest::fromJson(
        decodeJsonObject(goldenFile("hosted-directory.json")));
    HostedWorkspaceDirectoryManifest reordered = manifest;
    std::swap(reordered.workspaces[0], reordered.workspaces[1]);
    QVERIFY(reordered.workspaces != manifest.workspaces);
    QVERIFY(reordered != manifest);
}

QTEST_GUILESS_MAIN(TestHostedCollaborationModels)
#include "tst_hostedcollaborationmodels.moc"
