/*
 * Tests the workspace JSON records and the files that store them. Each record type is decoded with
 * fromJson, written back with toJson, and the result compared field by field or against golden
 * files under data/workspace. Table-driven tests pair a Decoder lambda for one record type with an
 * input object and either the expected output or the start of the expected error. That lets one
 * test body cover members, activities, invites, manifests, skill metadata and install markers.
 * Other tests cover manifest mutation and the schema version it raises, byte-for-byte rewriting of
 * golden files under both names, and refusal to read shared files through links.
 */
#include "library/JsonSupport.h"
#include "library/VeskError.h"
#include "library/WorkspaceFiles.h"
#include "library/WorkspaceModels.h"
#include "library/WorkspaceSkill.h"

#include "support/Fixtures.h"
#include "support/TestEnvironment.h"

#include <QDir>
#include <QJsonArray>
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
    void workspaceFileRecords_data();
    void workspaceFileRecords();
    void metadataDatesAreWrittenInWholeSeconds();
    void upsertMemberAddsOrRefreshes();
    void schemaVersionOnlyGrows_data();
    void schemaVersionOnlyGrows();
    void goldenFilesRewriteInPlace_data();
    void goldenFilesRewriteInPlace();
    void sharedFilesAreNeverReadThroughLinks();
};

// Builds a config with a lower-case id and an unknown key. An undefined transport leaves the key
// out entirely, so the missing case is tested apart from null.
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

// The transport enum has two values, each of which parses back from its own string. Parsing is
// exact, so a leading space is rejected.
void TestWorkspaceModels::transportKinds() {
    QCOMPARE(enumValues<WorkspaceTransportKind>().size(), 2);
    for (WorkspaceTransportKind kind : enumValues<WorkspaceTransportKind>())
        QVERIFY(enumFromString<WorkspaceTransportKind>(toString(kind)) == kind);
    QVERIFY(!enumFromString<WorkspaceTransportKind>(" sharedFolder"));
}

// A missing or null transport decodes to the shared-folder default, while a wrong case or a number
// makes fromJson throw.
void TestWorkspaceModels::configTransport_data() {
    QTest::addColumn<QJsonValue>("transport");
    QTest::addColumn<QString>("decoded"); // empty when the decode fails
    QTest::newRow("missing") << QJsonValue(QJsonValue::Undefined) << "sharedFolder";
    QTest::newRow("null") << QJsonValue(QJsonValue::Null) << "sharedFolder";
    QTest::newRow("hosted hub") << QJsonValue("hostedHub") << "hostedHub";
    QTest::newRow("capitalised") << QJsonValue("HostedHub") << "";
    QTest::newRow("number") << QJsonValue(1) << "";
}

// A throw passes only on rows with an empty expectation, and its message must name the transport
// member.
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

// Writing normalises the record: the id comes back upper-case, the date stays in whole-second UTC
// form, and unknown keys are dropped. Rereading the output, including the two optional hosted
// fields, gives an equal config.
void TestWorkspaceModels::configRoundTrips() {
    WorkspaceConfig workspace = WorkspaceConfig::fromJson(config("hostedHub"));
    workspace.hostedHubPath = "/srv/hub";
    workspace.hostedWorkspaceSlug = "platform";
    const QJsonObject written = workspace.toJson();
    QCOMPARE(written["id"].toString(), QString("F47AC10B-58CC-4372-A567-0E02B2C3D479"));
    QCOMPARE(written["createdAt"].toString(), QString("2025-12-14T10:15:00Z"));
    QVERIFY(!written.contains("unknown"));
    QCOMPARE(WorkspaceConfig::fromJson(written), workspace);

    // Equality also compares the optional slug, so clearing it alone makes the configs differ.
    WorkspaceConfig renamed = workspace;
    renamed.hostedWorkspaceSlug.reset();
    QVERIFY(renamed != workspace);
}

// An absent or null optional is left out of the output rather than written as null. transport is
// still written although the input lacks it.
void TestWorkspaceModels::configWithoutOptionalsOmitsThem() {
    const WorkspaceConfig workspace = WorkspaceConfig::fromJson(
        QJsonDocument::fromJson(R"({"id": "F47AC10B-58CC-4372-A567-0E02B2C3D479", "name": "W",
            "path": "/w", "createdAt": "2026-01-01T00:00:00Z", "hostedHubPath": null})")
            .object());
    QCOMPARE(workspace.toJson().keys(),
             QStringList({"createdAt", "id", "name", "path", "transport"}));
}

// enumValues yields the kinds in the order listed here, and parsing matches case exactly.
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

// Baseline records for the table rows; with() derives each variant by removing or replacing a
// single key.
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
// workspaceID is given in lower case, so the check can expect it back in upper case.
static const QJsonObject kInvite{{"inviteID", "i-1"},
                                 {"workspaceID", "f47ac10b-58cc-4372-a567-0e02b2c3d479"},
                                 {"workspaceName", "Platform"},
                                 {"workspacePathHint", "/srv/platform"},
                                 {"createdByMemberID", "m-1"},
                                 {"createdByDisplayName", "Ada"},
                                 {"createdAt", "2026-03-02T09:00:00Z"},
                                 {"note", "Join us"}};

// The object is taken by value, so every variant is a separate copy. An undefined value removes
// the key, while any other value, null included, sets it.
static QJsonObject with(QJsonObject object, const QString& key, const QJsonValue& value) {
    if (value.isUndefined())
        object.remove(key);
    else
        object.insert(key, value);
    return object;
}

// Each decoder decodes and re-encodes one record type, so every row compares plain JSON whatever
// the type.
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

// Rows give the keys expected in the written object, and an empty list marks a record that must
// fail. A missing or null contactHint is simply omitted on output. A missing profileColor, a
// fractional-second date, an unknown activity kind, a null message, a plain-text workspace id or a
// missing inviter all reject the record. Unknown keys are dropped silently.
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
    // Both member fields vanish from the output whether the input holds null or nothing.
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

// Every written key must carry the input value unchanged, except workspaceID, which comes back
// upper-case.
void TestWorkspaceModels::memberRecords() {
    QFETCH(Decoder, decode);
    QFETCH(QJsonObject, input);
    QFETCH(QStringList, writtenKeys);
    try {
        const QJsonObject written = decode(input);
        // Reaching this point on a row with no expected keys means bad input was accepted.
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

// For each type, decoding what toJson wrote gives an equal record. Equality reaches optional
// fields, so clearing contactHint alone breaks it.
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

// QFINDTESTDATA finds the file relative to the test source or binary, so the test does not depend
// on the working directory.
static QByteArray goldenFile(const QString& name) {
    return Fixtures::goldenFile(QFINDTESTDATA("data/workspace/" + name));
}

static QJsonObject goldenObject(const QString& name) {
    return decodeJsonObject(goldenFile(name));
}

static Decoder manifestDecoder() {
    return [](const QJsonObject& object) { return WorkspaceManifest::fromJson(object).toJson(); };
}

static Decoder metadataDecoder() {
    return
        [](const QJsonObject& object) { return WorkspaceSkillMetadata::fromJson(object).toJson(); };
}

static Decoder markerDecoder() {
    return [](const QJsonObject& object) { return InstallMarker::fromJson(object).toJson(); };
}

// Each row pairs an input with either the exact object expected back or the expected start of the
// error message.
void TestWorkspaceModels::workspaceFileRecords_data() {
    QTest::addColumn<Decoder>("decode");
    QTest::addColumn<QJsonObject>("input");
    QTest::addColumn<QJsonObject>("written"); // ignored when the decode fails
    QTest::addColumn<QString>("error");       // empty when the decode succeeds
    const QJsonValue missing(QJsonValue::Undefined);
    const QJsonValue null(QJsonValue::Null);

    const QJsonObject manifest = goldenObject(".vesk-workspace.json");
    // A manifest with only id, name and createdAt decodes with schemaVersion 1 and empty members
    // and activities. It is written the same way whether those keys are missing or null.
    const QJsonObject versionOne{
        {"id", manifest["id"]}, {"name", manifest["name"]}, {"createdAt", manifest["createdAt"]}};
    const QJsonObject versionOneWritten =
        with(with(with(versionOne, "schemaVersion", 1), "members", QJsonArray()), "activities",
             QJsonArray());
    QTest::newRow("manifest") << manifestDecoder() << manifest << manifest << "";
    QTest::newRow("manifest of version 1, keys missing")
        << manifestDecoder() << versionOne << versionOneWritten << "";
    QTest::newRow("manifest of version 1, keys null")
        << manifestDecoder()
        << with(with(with(versionOne, "schemaVersion", null), "members", null), "activities", null)
        << versionOneWritten << "";
    // The unknown owner key is dropped, and a schemaVersion of 4 is kept exactly as read.
    QTest::newRow("manifest with unknown keys")
        << manifestDecoder() << with(with(manifest, "owner", "Ada"), "schemaVersion", 4)
        << with(manifest, "schemaVersion", 4) << "";
    // A lower-case id is accepted and written upper-case, which matches the golden file.
    QTest::newRow("manifest with a lower-case id")
        << manifestDecoder() << with(manifest, "id", "f47ac10b-58cc-4372-a567-0e02b2c3d479")
        << manifest << "";
    // The version must be a JSON integer, so both the text "3" and the number 3.5 fail with the
    // same message.
    QTest::newRow("manifest with a text version")
        << manifestDecoder() << with(manifest, "schemaVersion", "3") << QJsonObject()
        << R"(The member "WorkspaceManifest.schemaVersion" must be an integer.)";
    QTest::newRow("manifest with a fractional version")
        << manifestDecoder() << with(manifest, "schemaVersion", 3.5) << QJsonObject()
        << R"(The member "WorkspaceManifest.schemaVersion" must be an integer.)";
    QTest::newRow("manifest with members as an object")
        << manifestDecoder() << with(manifest, "members", QJsonObject()) << QJsonObject()
        << R"(The member "WorkspaceManifest.members" must be an array.)";
    // A single bad activity among valid ones fails the whole manifest, and the error names the
    // nested type.
    QJsonArray activities = manifest["activities"].toArray();
    activities.append(with(activities[0].toObject(), "kind", "renamedSkill"));
    QTest::newRow("manifest with one unknown activity kind")
        << manifestDecoder() << with(manifest, "activities", activities) << QJsonObject()
        << R"(The member "WorkspaceActivitySummary.kind" must be one of "joinedWorkspace", )"
           R"("publishedSkill", "updatedSkill", "installedSkill", "exportedInvite", )"
           R"("changedDiscoverability".)";
    QTest::newRow("manifest without a name")
        << manifestDecoder() << with(manifest, "name", missing) << QJsonObject()
        << R"(The member "WorkspaceManifest.name" must be a string.)";
    QTest::newRow("manifest with a fractional date")
        << manifestDecoder() << with(manifest, "createdAt", "2026-01-05T08:00:00.250Z")
        << QJsonObject()
        << R"(The member "WorkspaceManifest.createdAt" must be a date of the form )"
           R"(2026-03-01T09:30:00Z.)";

    const QJsonObject metadata = goldenObject(".vesk-skill.json");
    QTest::newRow("metadata") << metadataDecoder() << metadata << metadata << "";
    // When discoverability is missing or null, the default written back equals the golden file's
    // value; an explicit false is kept.
    QTest::newRow("metadata without discoverability")
        << metadataDecoder() << with(metadata, "isDiscoverableToMembers", missing) << metadata
        << "";
    QTest::newRow("metadata with null discoverability")
        << metadataDecoder() << with(metadata, "isDiscoverableToMembers", null) << metadata << "";
    QTest::newRow("metadata hidden")
        << metadataDecoder() << with(metadata, "isDiscoverableToMembers", false)
        << with(metadata, "isDiscoverableToMembers", false) << "";
    QTest::newRow("metadata with discoverability as text")
        << metadataDecoder() << with(metadata, "isDiscoverableToMembers", "false") << QJsonObject()
        << R"(The member "WorkspaceSkillMetadata.isDiscoverableToMembers" must be a Boolean.)";
    // Owner fields may be missing, a null updater is dropped rather than written, and the unknown
    // reviewers key disappears.
    QTest::newRow("metadata without owner, null updater, unknown key")
        << metadataDecoder()
        << with(with(with(with(metadata, "ownerMemberID", missing), "ownerDisplayName", missing),
                     "lastUpdatedByMemberID", null),
                "reviewers", QJsonArray({"Ada"}))
        << with(with(with(with(metadata, "ownerMemberID", missing), "ownerDisplayName", missing),
                     "lastUpdatedByMemberID", missing),
                "reviewers", missing)
        << "";
    // The largest qint64 round-trips exactly, while 1e19 exceeds it and is rejected as not an
    // integer.
    QTest::newRow("metadata at the largest revision")
        << metadataDecoder() << with(metadata, "revision", qint64(9223372036854775807))
        << with(metadata, "revision", qint64(9223372036854775807)) << "";
    QTest::newRow("metadata with a revision beyond 64 bits")
        << metadataDecoder() << with(metadata, "revision", 1e19) << QJsonObject()
        << R"(The member "WorkspaceSkillMetadata.revision" must be an integer.)";
    // Tool names match only in lower case, both for the single tool and for every element of the
    // list.
    QTest::newRow("metadata with a capitalised tool")
        << metadataDecoder() << with(metadata, "sourceTool", "Codex") << QJsonObject()
        << R"(The member "WorkspaceSkillMetadata.sourceTool" must be one of "codex", "claude", )"
           R"("cursor", "generic".)";
    QTest::newRow("metadata with an unknown compatible tool")
        << metadataDecoder() << with(metadata, "compatibleTools", QJsonArray({"codex", "vim"}))
        << QJsonObject()
        << R"(The member "WorkspaceSkillMetadata.compatibleTools" must be an array of texts, )"
           R"(each one of "codex", "claude", "cursor", "generic".)";
    // compatibleTools must be an array, so null is rejected even though several other fields
    // accept null.
    QTest::newRow("metadata with compatible tools null")
        << metadataDecoder() << with(metadata, "compatibleTools", null) << QJsonObject()
        << R"(The member "WorkspaceSkillMetadata.compatibleTools" must be an array.)";
    QTest::newRow("metadata with a numeric slug")
        << metadataDecoder() << with(metadata, "slug", 7) << QJsonObject()
        << R"(The member "WorkspaceSkillMetadata.slug" must be a string.)";

    // Every marker key is required. The loop adds one row per omitted key and checks only the
    // message prefix, since the type wording after it differs by key.
    const QJsonObject marker = goldenObject(".vesk-install.json");
    QTest::newRow("marker") << markerDecoder() << marker << marker << "";
    QTest::newRow("marker with an unknown key")
        << markerDecoder() << with(marker, "installedFrom", "/srv") << marker << "";
    for (const QString& key : marker.keys()) {
        QTest::addRow("marker without %s", qPrintable(key))
            << markerDecoder() << with(marker, key, missing) << QJsonObject()
            << QString(R"(The member "InstallMarker.%1" must be )").arg(key);
    }
    // A null revision counts as the wrong type, not as an absent value.
    QTest::newRow("marker with a null revision")
        << markerDecoder() << with(marker, "revision", null) << QJsonObject()
        << R"(The member "InstallMarker.revision" must be an integer.)";
    QTest::newRow("marker with an unknown tool")
        << markerDecoder() << with(marker, "tool", "vscode") << QJsonObject()
        << R"(The member "InstallMarker.tool" must be one of "codex", "claude", "cursor", )"
           R"("generic".)";
    // Dates must be UTC with a Z suffix, so an offset is rejected even for a valid instant.
    QTest::newRow("marker with a date and offset")
        << markerDecoder() << with(marker, "installedAt", "2026-03-07T09:15:00+01:00")
        << QJsonObject()
        << R"(The member "InstallMarker.installedAt" must be a date of the form )"
           R"(2026-03-01T09:30:00Z.)";
}

// A row's error may be the start of the text, for rows that leave out one of several keys.
void TestWorkspaceModels::workspaceFileRecords() {
    QFETCH(Decoder, decode);
    QFETCH(QJsonObject, input);
    QFETCH(QJsonObject, written);
    QFETCH(QString, error);
    try {
        const QJsonObject result = decode(input);
        QVERIFY2(error.isEmpty(), "decoded a record that should fail");
        // The key set and every value must equal the expected object exactly.
        QCOMPARE(result, written);
    } catch (const JsonDecodeError& failure) {
        QVERIFY2(!error.isEmpty(), qPrintable(failure.message()));
        QVERIFY2(failure.message().startsWith(error), qPrintable(failure.message()));
    }
}

// toJson writes dates in whole seconds. The golden metadata therefore round-trips, but a value
// carrying milliseconds does not.
void TestWorkspaceModels::metadataDatesAreWrittenInWholeSeconds() {
    WorkspaceSkillMetadata metadata =
        WorkspaceSkillMetadata::fromJson(goldenObject(".vesk-skill.json"));
    QCOMPARE(WorkspaceSkillMetadata::fromJson(metadata.toJson()), metadata);

    // A time of 17:45:10.750 is written as 17:45:10Z and rereads as 17:45:10, so the reread record
    // differs.
    metadata.updatedAt = Fixtures::utc("2026-03-06T17:45:10Z").addMSecs(750);
    const QJsonObject written = metadata.toJson();
    QCOMPARE(written["updatedAt"].toString(), QString("2026-03-06T17:45:10Z"));
    const WorkspaceSkillMetadata reread = WorkspaceSkillMetadata::fromJson(written);
    QVERIFY(reread != metadata);
    QCOMPARE(reread.updatedAt, Fixtures::utc("2026-03-06T17:45:10Z"));
}

// upsertMember matches members by memberID. For a known id it takes the new name, hint and colour,
// keeps the stored joinedAt, sets lastSeenAt to now and returns false. For a new id it appends the
// member with both dates set to now and returns true, so the two golden members grow to three.
void TestWorkspaceModels::upsertMemberAddsOrRefreshes() {
    WorkspaceManifest manifest = WorkspaceManifest::fromJson(goldenObject(".vesk-workspace.json"));
    const WorkspaceMemberProfile known = manifest.members[0];
    const QDateTime now = Fixtures::utc("2026-04-01T10:00:00Z");

    WorkspaceMemberProfile renamed = known;
    renamed.displayName = "Ada King";
    renamed.contactHint.reset();
    renamed.profileColor = "red";
    renamed.joinedAt = now.addDays(-1);
    QVERIFY(!manifest.upsertMember(renamed, now));
    QCOMPARE(manifest.members.size(), 2);
    const WorkspaceMemberProfile& updated = manifest.members[0];
    QCOMPARE(updated.displayName, QString("Ada King"));
    QCOMPARE(updated.contactHint, std::nullopt);
    QCOMPARE(updated.profileColor, QString("red"));
    QCOMPARE(updated.joinedAt, known.joinedAt);
    QCOMPARE(updated.lastSeenAt, now);

    WorkspaceMemberProfile newcomer = known;
    newcomer.memberID = "B7E9C3D1-2A4F-4C6E-9B8D-7F1E3A5C9D2B";
    QVERIFY(manifest.upsertMember(newcomer, now));
    QCOMPARE(manifest.members.size(), 3);
    QCOMPARE(manifest.members.last().joinedAt, now);
    QCOMPARE(manifest.members.last().lastSeenAt, now);
}

// Any mutation raises schemaVersion to at least 3 but never lowers it: 1 and 2 become 3, while 3
// and 4 stay as they are.
void TestWorkspaceModels::schemaVersionOnlyGrows_data() {
    QTest::addColumn<qint64>("stored");
    QTest::addColumn<qint64>("written");
    QTest::newRow("1") << qint64(1) << qint64(3);
    QTest::newRow("2") << qint64(2) << qint64(3);
    QTest::newRow("3") << qint64(3) << qint64(3);
    QTest::newRow("4") << qint64(4) << qint64(4);
}

void TestWorkspaceModels::schemaVersionOnlyGrows() {
    QFETCH(qint64, stored);
    QFETCH(qint64, written);
    WorkspaceManifest manifest = WorkspaceManifest::fromJson(goldenObject(".vesk-workspace.json"));
    manifest.schemaVersion = stored;
    WorkspaceManifest joined = manifest;
    joined.upsertMember(manifest.members[0], Fixtures::utc("2026-04-01T10:00:00Z"));
    QCOMPARE(joined.schemaVersion, written);
    WorkspaceManifest active = manifest;
    active.addActivity(manifest.activities[0]);
    QCOMPARE(active.schemaVersion, written);
}

using FileRewrite = std::function<bool(const QString& folder, const QString& file)>;

// Turns a folder-based read and write pair into a FileRewrite. The record is read from the folder,
// written back there when found, and the result reports whether one was found; the file argument
// is ignored.
template <typename Record>
static FileRewrite rewriteIn(std::optional<Record> (*read)(const QString&),
                             void (*write)(const Record&, const QString&)) {
    return [read, write](const QString& folder, const QString&) {
        const std::optional<Record> record = read(folder);
        if (record)
            write(*record, folder);
        return record.has_value();
    };
}

// Each dot-file record is checked under both its current and legacy names.
void TestWorkspaceModels::goldenFilesRewriteInPlace_data() {
    QTest::addColumn<QString>("fileName");
    QTest::addColumn<FileRewrite>("rewrite");
    for (const char* name : {".vesk-workspace.json", ".trellik-workspace.json"})
        QTest::newRow(name) << name << rewriteIn(&readWorkspaceManifest, &writeWorkspaceManifest);
    for (const char* name : {".vesk-skill.json", ".trellik-skill.json"})
        QTest::newRow(name) << name << rewriteIn(&readSkillMetadata, &writeSkillMetadata);
    for (const char* name : {".vesk-install.json", ".trellik-install.json"})
        QTest::newRow(name) << name << rewriteIn(&readInstallMarker, &writeInstallMarker);
    for (const char* name : {".vesk-hosted-directory.json", ".trellik-hosted-directory.json"})
        QTest::newRow(name) << name
                            << rewriteIn(&readHostedDirectoryManifest,
                                         &writeHostedDirectoryManifest);
    // The member profile is read and written by file path rather than by folder, so this row gets
    // its own lambda.
    QTest::newRow("local-member-profile.json")
        << kLocalMemberProfileFileName << FileRewrite([](const QString&, const QString& file) {
               const std::optional<WorkspaceMemberProfile> profile = readMemberProfile(file);
               if (profile)
                   writeMemberProfile(*profile, file);
               return profile.has_value();
           });
}

// Each file decodes and is written back byte for byte under the name it was read from: a
// legacy-named file is rewritten in place and gains no current-named twin.
void TestWorkspaceModels::goldenFilesRewriteInPlace() {
    QFETCH(QString, fileName);
    QFETCH(FileRewrite, rewrite);
    // Each row gets its own environment, so the folder holds only the file under test.
    const TestEnvironment env;
    const QString folder = env.path("folder");
    QVERIFY(QDir().mkpath(folder));
    const QString file = folder + '/' + fileName;
    const QByteArray golden = goldenFile(fileName);
    Fixtures::writeFile(file, golden);

    QVERIFY(rewrite(folder, file));
    QCOMPARE(Fixtures::readFile(file), golden);
    // The listing shows that the rewrite created no file under the other name.
    QCOMPARE(QDir(folder).entryList(QDir::AllEntries | QDir::Hidden | QDir::NoDotAndDotDot),
             QStringList{fileName});

    // Once the file is removed, reading finds nothing and the rewrite returns false instead of
    // throwing.
    QVERIFY(QFile::remove(file));
    QVERIFY(!rewrite(folder, file));
}

// Reading skill metadata through a link to another file throws FileSystemError, and the error
// names the link path, not its target.
void TestWorkspaceModels::sharedFilesAreNeverReadThroughLinks() {
    const TestEnvironment env;
    const QString secret = env.path("private/notes.json");
    Fixtures::writeFile(secret, goldenFile(".vesk-skill.json"));
    const QString package = env.path("workspace/skills/review");
    Fixtures::makeLink(secret, package + "/.vesk-skill.json");
    try {
        readSkillMetadata(package);
        QFAIL("read a metadata file through a link");
    } catch (const FileSystemError& failure) {
        QCOMPARE(failure.path(), package + "/.vesk-skill.json");
    }

    // A hub may lie in shared storage as well.
    const QString hub = env.path("hub");
    // Hub manifests follow the same rule, with the error again naming the link inside the hub
    // folder.
    Fixtures::makeLink(secret, hub + "/.vesk-hosted-directory.json");
    try {
        readHostedDirectoryManifest(hub);
        QFAIL("read a hub manifest through a link");
    } catch (const FileSystemError& failure) {
        QCOMPARE(failure.path(), hub + "/.vesk-hosted-directory.json");
    }
}

// Runs the tests under a core application object with no GUI.
QTEST_GUILESS_MAIN(TestWorkspaceModels)
#include "tst_workspacemodels.moc"
