/*
 * Tests WorkspaceConfig's JSON decoding and encoding and the round trip of transport kinds through
 * their strings. The helper config() builds a valid config object that also carries an unknown
 * member and, when given one, a transport value. Each test decodes that object and checks the
 * fields, then writes it back to see what toJson keeps, normalises and leaves out.
 */
#include "library/JsonSupport.h"
#include "workspace/WorkspaceModels.h"

#include <QJsonDocument>
#include <QTest>

class TestWorkspaceModels : public QObject {
    Q_OBJECT

private slots:
    void transportKinds();
    void configTransport_data();
    void configTransport();
    void configRoundTrips();
    void configWithoutOptionalsOmitsThem();
};

// An undefined QJsonValue leaves the transport member out entirely, which differs from the JSON
// null row.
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
    QCOMPARE(allWorkspaceTransportKinds().size(), 2);
    for (WorkspaceTransportKind kind : allWorkspaceTransportKinds())
        QVERIFY(workspaceTransportKindFromString(toString(kind)) == kind);
    // Parsing compares the whole string exactly, so a leading space is enough to make it fail.
    QVERIFY(!workspaceTransportKindFromString(" sharedFolder"));
}

void TestWorkspaceModels::configTransport_data() {
    QTest::addColumn<QJsonValue>("transport");
    QTest::addColumn<QString>("decoded"); // empty when the decode fails
    // A missing or null transport falls back to sharedFolder, parsing is case-sensitive, and a
    // non-string value fails.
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
        // The failure message is attached here, so a row that expected a decoded value shows why
        // the decode threw.
        QVERIFY2(decoded.isEmpty(), qPrintable(failure.message()));
        QVERIFY(failure.message().startsWith(R"(The member "WorkspaceConfig.transport" must be )"));
    }
}

void TestWorkspaceModels::configRoundTrips() {
    WorkspaceConfig workspace = WorkspaceConfig::fromJson(config("hostedHub"));
    workspace.hostedHubPath = "/srv/hub";
    workspace.hostedWorkspaceSlug = "platform";
    const QJsonObject written = workspace.toJson();
    // The id is written back in upper case, and the unknown input member is dropped.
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
    // QJsonObject::keys() is sorted. transport is written even though the input lacked it, while
    // the null and absent optionals are left out.
    QCOMPARE(workspace.toJson().keys(),
             QStringList({"createdAt", "id", "name", "path", "transport"}));
}

QTEST_GUILESS_MAIN(TestWorkspaceModels)
#include "tst_workspacemodels.moc"
