#include "library/JsonSupport.h"
#include "library/WorkspaceModels.h"

#include <QJsonDocument>
#include <QTest>

#include <functional>

class TestWorkspaceModels : public QObject {
    Q_OBJECT

private slots:
    void transportKinds();
    void configTransport_data();
    void configTransport();
    void configRoundTrips();
    void configWithoutOptionalsOmitsThem();
    void activityKinds();
    void memberRecords_data();
    void memberRecords();
    void recordsRoundTrip();
};

static QJsonObject config(const QJsonValue& transport) {
    QJsonObject object{{"id", "f47ac10b-58cc-4372-a567-0e02b2c3d479"},
                       {"name", "Platform"},
                       {"path", "/srv/platform"},
                       {"createdAt", "2025-12-14T10:15:00Z"},
                       {"unknown", true}};
    if (!transport.isUndefined())
        object.insert("transport", transport);
    return object;
}

void TestWorkspaceModels::transportKinds() {
    QCOMPARE(enumValues<WorkspaceTransportKind>().size(), 2);
    for (WorkspaceTransportKind kind : enumValues<WorkspaceTransportKind>())
        QVERIFY(enumFromString<WorkspaceTransportKind>(toString(kind)) == kind);
    QVERIFY(!enumFromString<WorkspaceTransportKind>(" sharedFolder"));
}

void TestWorkspaceModels::configTransport_data() {
    QTest::addColumn<QJsonValue>("transport");
    QTest::addColumn<QString>("decoded"); // empty when the decode fails
    QTest::newRow("missing") << QJsonValue(QJsonValue::Undefined) << "sharedFolder";
    QTest::newRow("null") << QJsonValue(QJsonValue::Null) << "sharedFolder";
    QTest::newRow("hosted hub") << QJsonValue("hostedHub") << "hostedHub";
    QTest::newRow("capitalised") << QJsonValue("HostedHub") << "";
    QTest::newRow("number") << QJsonValue(1) << "";
}

void TestWorkspaceModels::configTransport() {
    QFETCH(QJsonValue, transport);
    QFETCH(QString, decoded);
    try {
        const WorkspaceConfig workspace = WorkspaceConfig::fromJson(config(transport));
        QCOMPARE(toString(workspace.transport), decoded);
    } catch (const JsonDecodeError& failure) {
        QVERIFY2(decoded.isEmpty(), qPrintable(failure.message()));
        QVERIFY(failure.message().startsWith(R"(The member "WorkspaceConfig.transport" must be )"));
    }
}

void TestWorkspaceModels::configRoundTrips() {
    WorkspaceConfig workspace = WorkspaceConfig::fromJson(config("hostedHub"));
    workspace.hostedHubPath = "/srv/hub";
    workspace.hostedWorkspaceSlug = "platform";
    const QJsonObject written = workspace.toJson();
    QCOMPARE(written["id"].toString(), QString("F47AC10B-58CC-4372-A567-0E02B2C3D479"));
    QCOMPARE(written["createdAt"].toString(), QString("2025-12-14T10:15:00Z"));
    QVERIFY(!written.contains("unknown"));
    QCOMPARE(WorkspaceConfig::fromJson(written), workspace);

    WorkspaceConfig renamed = workspace;
    renamed.hostedWorkspaceSlug.reset();
    QVERIFY(renamed != workspace);
}

void TestWorkspaceModels::configWithoutOptionalsOmitsThem() {
    const WorkspaceConfig workspace = WorkspaceConfig::fromJson(
        QJsonDocument::fromJson(R"({"id": "F47AC10B-58CC-4372-A567-0E02B2C3D479", "name": "W",
            "path": "/w", "createdAt": "2026-01-01T00:00:00Z", "hostedHubPath": null})")
            .object());
    QCOMPARE(workspace.toJson().keys(),
             QStringList({"createdAt", "id", "name", "path", "transport"}));
}

void TestWorkspaceModels::activityKinds() {
    QStringList names;
    for (WorkspaceActivityKind kind : enumValues<WorkspaceActivityKind>())
        names.append(toString(kind));
    QCOMPARE(names, QStringList({"joinedWorkspace", "publishedSkill", "updatedSkill",
                                 "installedSkill", "exportedInvite", "changedDiscoverability"}));
    QVERIFY(enumFromString<WorkspaceActivityKind>("installedSkill") ==
            WorkspaceActivityKind::installedSkill);
    QVERIFY(!enumFromString<WorkspaceActivityKind>("InstalledSkill"));
}

using Decoder = std::function<QJsonObject(const QJsonObject&)>;

static const QJsonObject kMember{{"memberID", "m-1"},
                                 {"displayName", "Ada"},
                                 {"contactHint", "ada-laptop"},
                                 {"joinedAt", "2026-03-01T09:00:00Z"},
                                 {"lastSeenAt", "2026-03-02T09:00:00Z"},
                                 {"profileColor", "teal"}};
static const QJsonObject kActivity{{"id", "a-1"},
                                   {"kind", "publishedSkill"},
                                   {"memberID", "m-1"},
                                   {"memberDisplayName", "Ada"},
                                   {"message", "Ada published Review."},
                                   {"createdAt", "2026-03-02T09:00:00Z"}};
static const QJsonObject kInvite{{"inviteID", "i-1"},
                                 {"workspaceID", "f47ac10b-58cc-4372-a567-0e02b2c3d479"},
                                 {"workspaceName", "Platform"},
                                 {"workspacePathHint", "/srv/platform"},
                                 {"createdByMemberID", "m-1"},
                                 {"createdByDisplayName", "Ada"},
                                 {"createdAt", "2026-03-02T09:00:00Z"},
                                 {"note", "Join us"}};

static QJsonObject with(QJsonObject object, const QString& key, const QJsonValue& value) {
    if (value.isUndefined())
        object.remove(key);
    else
        object.insert(key, value);
    return object;
}

static Decoder memberDecoder() {
    return
        [](const QJsonObject& object) { return WorkspaceMemberProfile::fromJson(object).toJson(); };
}

static Decoder activityDecoder() {
    return [](const QJsonObject& object) {
        return WorkspaceActivitySummary::fromJson(object).toJson();
    };
}

static Decoder inviteDecoder() {
    return [](const QJsonObject& object) { return WorkspaceInvite::fromJson(object).toJson(); };
}

void TestWorkspaceModels::memberRecords_data() {
    QTest::addColumn<Decoder>("decode");
    QTest::addColumn<QJsonObject>("input");
    // The keys written back, or empty when the decode fails.
    QTest::addColumn<QStringList>("writtenKeys");
    const QJsonValue missing(QJsonValue::Undefined);
    const QJsonValue null(QJsonValue::Null);
    const QStringList memberKeys{"contactHint", "displayName", "joinedAt",
                                 "lastSeenAt",  "memberID",    "profileColor"};
    QStringList memberWithoutHint = memberKeys;
    memberWithoutHint.removeOne("contactHint");

    QTest::newRow("member") << memberDecoder() << kMember << memberKeys;
    QTest::newRow("member without hint")
        << memberDecoder() << with(kMember, "contactHint", missing) << memberWithoutHint;
    QTest::newRow("member with null hint")
        << memberDecoder() << with(kMember, "contactHint", null) << memberWithoutHint;
    QTest::newRow("member without colour")
        << memberDecoder() << with(kMember, "profileColor", missing) << QStringList();
    QTest::newRow("member with fractional date")
        << memberDecoder() << with(kMember, "joinedAt", "2026-03-01T09:00:00.5Z") << QStringList();
    QTest::newRow("member with unknown key")
        << memberDecoder() << with(kMember, "extra", 1) << memberKeys;

    const QStringList activityKeys{"createdAt",         "id",       "kind",
                                   "memberDisplayName", "memberID", "message"};
    QTest::newRow("activity") << activityDecoder() << kActivity << activityKeys;
    QTest::newRow("activity without member")
        << activityDecoder()
        << with(with(kActivity, "memberID", null), "memberDisplayName", missing)
        << QStringList({"createdAt", "id", "kind", "message"});
    QTest::newRow("activity of another kind")
        << activityDecoder() << with(kActivity, "kind", "sharedSkill") << QStringList();
    QTest::newRow("activity with null message")
        << activityDecoder() << with(kActivity, "message", null) << QStringList();

    const QStringList inviteKeys{
        "createdAt", "createdByDisplayName", "createdByMemberID", "inviteID",
        "note",      "workspaceID",          "workspaceName",     "workspacePathHint"};
    QTest::newRow("invite") << inviteDecoder() << kInvite << inviteKeys;
    QTest::newRow("invite with a bad workspace id")
        << inviteDecoder() << with(kInvite, "workspaceID", "platform") << QStringList();
    QTest::newRow("invite without inviter")
        << inviteDecoder() << with(kInvite, "createdByMemberID", missing) << QStringList();
}

void TestWorkspaceModels::memberRecords() {
    QFETCH(Decoder, decode);
    QFETCH(QJsonObject, input);
    QFETCH(QStringList, writtenKeys);
    try {
        const QJsonObject written = decode(input);
        QVERIFY2(!writtenKeys.isEmpty(), "decoded a record that should fail");
        QCOMPARE(written.keys(), writtenKeys);
        for (const QString& key : writtenKeys)
            QCOMPARE(written.value(key), key == "workspaceID"
                                             ? QJsonValue("F47AC10B-58CC-4372-A567-0E02B2C3D479")
                                             : input.value(key));
    } catch (const JsonDecodeError& failure) {
        QVERIFY2(writtenKeys.isEmpty(), qPrintable(failure.message()));
    }
}

void TestWorkspaceModels::recordsRoundTrip() {
    const WorkspaceMemberProfile member = WorkspaceMemberProfile::fromJson(kMember);
    QCOMPARE(member.id(), QString("m-1"));
    QCOMPARE(WorkspaceMemberProfile::fromJson(member.toJson()), member);
    WorkspaceMemberProfile renamed = member;
    renamed.contactHint.reset();
    QVERIFY(!(renamed == member));

    const WorkspaceActivitySummary activity = WorkspaceActivitySummary::fromJson(kActivity);
    QVERIFY(activity.kind == WorkspaceActivityKind::publishedSkill);
    QCOMPARE(WorkspaceActivitySummary::fromJson(activity.toJson()), activity);

    const WorkspaceInvite invite = WorkspaceInvite::fromJson(kInvite);
    QCOMPARE(invite.id(), QString("i-1"));
    QCOMPARE(WorkspaceInvite::fromJson(invite.toJson()), invite);
}

QTEST_GUILESS_MAIN(TestWorkspaceModels)
#include "tst_workspacemodels.moc"
