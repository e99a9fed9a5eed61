/*
 * Tests how PersistedAppState reads from JSON with fromJson and writes back with toJson, checking
 * the written bytes against golden files under data/. The helpers goldenFile, parse and encode
 * wrap the fixture loader and the Qt JSON calls, so each test reads as a few decode and encode
 * steps. The cases cover the defaults an empty object yields and exact round trips of a full
 * document. They also cover how null, unknown and absent keys are treated, and the case used for
 * UUIDs. Further cases check the exact text of each JsonDecodeError, field-wise equality with its
 * date precision and time zones, and the id strings of bindings.
 */
#include "library/JsonSupport.h"
#include "library/PersistedAppState.h"

#include "support/Fixtures.h"
#include "support/RecordFixtures.h"

#include <QFile>
#include <QJsonDocument>
#include <QTest>

// QTest runs each private slot as one test case; a slot ending in _data supplies the rows for the
// slot of the same name without that suffix.
class TestPersistedAppState : public QObject {
    Q_OBJECT

private slots:
    void emptyObjectReadsAsEmptyState();
    void emptyStateEncodesToGoldenText();
    void fullStateRoundTripsGoldenFile();
    void fullStateHoldsEveryField();
    void nullReadsAsAbsent();
    void unknownKeysDroppedButUnknownOverridesKept();
    void absentOptionalsAreOmitted();
    void lowerCaseUuidsReadAndWriteUpperCase();
    void undecodableDocuments_data();
    void undecodableDocuments();
    void equalityIsFieldWise();
    void bindingIdentities();
};

// QFINDTESTDATA searches the usual test-data locations for the relative path, so the fixture is
// found whatever the working folder; Fixtures::goldenFile then supplies its bytes.
static QByteArray goldenFile(const QString& name) {
    return Fixtures::goldenFile(QFINDTESTDATA("data/" + name));
}

// QJsonDocument::fromJson yields a null document on bad input, and its object() is then empty, so
// this helper is only for well-formed text; the error cases use decodeJsonObject instead.
static QJsonObject parse(const QByteArray& json) {
    return QJsonDocument::fromJson(json).object();
}

// Produces bytes through encodeJsonDocument, so the output can be compared byte for byte with
// golden text, including key order and layout.
static QByteArray encode(const PersistedAppState& state) {
    return encodeJsonDocument(state.toJson());
}

using Fixtures::utc;

// An empty object must equal the empty state exactly, and the defaults that state carries for the
// plan and runtime are pinned by name here.
void TestPersistedAppState::emptyObjectReadsAsEmptyState() {
    const PersistedAppState state = PersistedAppState::fromJson(QJsonObject());
    QCOMPARE(state, PersistedAppState::empty());
    QCOMPARE(toString(state.hostedCollaborationPlan.provider), QString("supabase"));
    QCOMPARE(toString(state.hostedCollaborationPlan.authStrategy), QString("emailPlusApple"));
    QCOMPARE(toString(state.hostedCollaborationPlan.accessMode), QString("workspaceMembersOnly"));
    QCOMPARE(state.hostedCollaborationPlan.redirectScheme, QString("vesk"));
    QCOMPARE(state.hostedCollaborationRuntime, HostedCollaborationRuntimeState::empty());
}

void TestPersistedAppState::emptyStateEncodesToGoldenText() {
    // The defaults are pinned in both directions, so changing any default or the output format
    // means updating empty-state.json.
    QCOMPARE(encode(PersistedAppState::empty()), goldenFile("empty-state.json"));
    QCOMPARE(PersistedAppState::fromJson(parse(goldenFile("empty-state.json"))),
             PersistedAppState::empty());
}

// The decoded file must re-encode to identical bytes, which holds only if no field is dropped on
// read and the encoder's key order and formatting match the file.
void TestPersistedAppState::fullStateRoundTripsGoldenFile() {
    const QByteArray golden = goldenFile("full-state.json");
    const PersistedAppState state = PersistedAppState::fromJson(parse(golden));
    QCOMPARE(encode(state), golden);
    // Encoding is deterministic.
    QCOMPARE(encode(PersistedAppState::fromJson(parse(encode(state)))), golden);
}

// Spot-checks that the full fixture reaches each nested type, down to the commit summaries of a
// git source's pending update and the account of the runtime session.
void TestPersistedAppState::fullStateHoldsEveryField() {
    const PersistedAppState state =
        PersistedAppState::fromJson(parse(goldenFile("full-state.json")));
    QCOMPARE(state.roots.size(), 2);
    QCOMPARE(state.roots[0].lastScannedAt, utc("2026-03-01T09:00:00Z"));
    QVERIFY(state.workspace);
    QCOMPARE(toString(state.workspace->transport), QString("hostedHub"));
    QCOMPARE(state.bindings.size(), 2);
    const SkillBinding& binding = state.bindings[0];
    // A revision this large must come through the JSON number unchanged as a qint64.
    QCOMPARE(binding.lastSyncedRevision, qint64(9007199254740991));
    // Compared as QUuid values, so the braces and the case of this literal do not matter.
    QCOMPARE(binding.preferredRootID, QUuid("{6f9619ff-8b86-d011-b42d-00c04fc964ff}"));
    QVERIFY(binding.pendingWorkspaceReview);
    QCOMPARE(binding.pendingWorkspaceReview->remoteRevision, 4);
    QCOMPARE(binding.pendingWorkspaceReview->detectedAt, utc("2026-03-02T10:15:30Z"));
    QVERIFY(!binding.pendingWorkspaceReview->isUnread);
    QCOMPARE(state.repositoryBindings[0].linkedPaths.size(), 2);
    QCOMPARE(state.repositoryBindings[0].lastAppliedSourceFolderHash, QString("cc33"));
    QVERIFY(state.isSyncPaused);
    QCOMPARE(state.experimentOverrides.value("githubSources"), true);
    QCOMPARE(toString(state.gitSources[0].syncPolicy), QString("autoApply"));
    QCOMPARE(state.gitSources[0].pendingUpdate->commitSummaries[0].authorName, QString("Ada"));
    QVERIFY(state.gitSources[0].isCheckoutMissing);
    QVERIFY(state.gitSources[0].isCheckoutUnverified);
    QCOMPARE(toString(state.hostedCollaborationPlan.provider), QString("firebase"));
    QCOMPARE(state.hostedCollaborationRuntime.session->account.userID, QString("user-1"));
    QVERIFY(state.completedFirstLaunchOnboarding);
    QVERIFY(!state.completedSkillDirectoryMigration);
    QCOMPARE(state.removedLinkFolders, QStringList{"/home/u/team-skills"});
}

void TestPersistedAppState::nullReadsAsAbsent() {
    // Null for an optional key, at the top level or inside a binding, reads as if the key were
    // absent, so the result equals a default state holding just the fixture binding.
    const PersistedAppState state = PersistedAppState::fromJson(parse(R"({
        "roots": null, "workspace": null, "bindings": [{
            "workspaceSkillID": "a", "localPath": "/p", "installedFromWorkspace": false,
            "syncEnabled": true, "autoApplyRemoteUpdates": false, "lastSyncedHash": null,
            "pendingWorkspaceReview": null, "lastSyncAt": null }],
        "isSyncPaused": null, "lastSelectedEntryID": null, "experimentOverrides": null,
        "hostedCollaborationPlan": null, "hostedCollaborationRuntime": null,
        "completedFirstLaunchOnboarding": null })"));
    // A default-constructed state is the expectation, so a null plan and a null runtime must fall
    // back to the same defaults as an empty document.
    PersistedAppState expected;
    expected.bindings.append(Fixtures::skillBinding("a", "/p"));
    QCOMPARE(state, expected);
    // Absent optionals are omitted on write rather than written as null, so the text "null"
    // appears nowhere in the output.
    QVERIFY(!encode(state).contains("null"));
}

// Unknown keys at the top level and inside a root are dropped on read, so a later write loses
// them, while experimentOverrides keeps every pair, known name or not.
void TestPersistedAppState::unknownKeysDroppedButUnknownOverridesKept() {
    const PersistedAppState state = PersistedAppState::fromJson(parse(R"({
        "futureKey": {"a": 1},
        "experimentOverrides": {"githubSources": true, "someday": false},
        "roots": [{"id": "0f8fad5b-d9cb-469f-a165-70867728950e", "name": "R", "path": "/r",
                   "kind": "generic", "isAutoDetected": false, "isWritable": true,
                   "enabled": true, "extra": 1}] })"));
    // Checks the object from toJson before encoding, so key presence is tested apart from
    // formatting.
    const QJsonObject written = state.toJson();
    QVERIFY(!written.contains("futureKey"));
    QVERIFY(!written["roots"].toArray()[0].toObject().contains("extra"));
    QCOMPARE(written["experimentOverrides"].toObject(),
             QJsonObject({{"githubSources", true}, {"someday", false}}));
}

// Leaves optional fields unset so the test can see which keys the writer omits.
void TestPersistedAppState::absentOptionalsAreOmitted() {
    PersistedAppState state;
    state.bindings.append(Fixtures::skillBinding("a", "/p"));
    SkillBinding reviewed = Fixtures::skillBinding("b", "/q");
    reviewed.pendingWorkspaceReview =
        WorkspacePendingReview{3, "hash", utc("2026-01-02T03:04:05Z"), true, {}, {}};
    state.bindings.append(reviewed);
    state.repositoryBindings.append(Fixtures::repositoryBinding("github:X:/c", "/m"));

    const QJsonObject written = state.toJson();
    // Workspace and lastSelectedEntryID are omitted when unset, but the plan and runtime are
    // written even while they hold their defaults.
    QVERIFY(!written.contains("workspace"));
    QVERIFY(!written.contains("lastSelectedEntryID"));
    QVERIFY(written.contains("hostedCollaborationPlan"));
    QVERIFY(written.contains("hostedCollaborationRuntime"));
    const QJsonArray bindings = written["bindings"].toArray();
    // QJsonObject::keys returns its keys sorted, so each list is the complete key set: a binding
    // with no optional field set writes only these five members.
    QCOMPARE(bindings[0].toObject().keys(),
             QStringList({"autoApplyRemoteUpdates", "installedFromWorkspace", "localPath",
                          "syncEnabled", "workspaceSkillID"}));
    // The two empty trailing members of the review add no keys, leaving the four that were set.
    QCOMPARE(bindings[1].toObject()["pendingWorkspaceReview"].toObject().keys(),
             QStringList({"detectedAt", "isUnread", "remoteContentHash", "remoteRevision"}));
    QCOMPARE(written["repositoryBindings"].toArray()[0].toObject().keys(),
             QStringList({"linkedPaths", "localPath", "repositorySkillID", "syncEnabled"}));
}

// Lower-case UUIDs are accepted on read and written in upper case without braces, so a lower-case
// document does not round-trip byte for byte.
void TestPersistedAppState::lowerCaseUuidsReadAndWriteUpperCase() {
    const PersistedAppState state = PersistedAppState::fromJson(parse(R"({
        "hostedCollaborationRuntime": {"preferredEmail": "", "preferredDisplayName": "",
            "selectedWorkspaceID": "c56a4180-65aa-42ec-a945-5fd21dec0538"} })"));
    QCOMPARE(state.toJson()["hostedCollaborationRuntime"].toObject()["selectedWorkspaceID"],
             QJsonValue("C56A4180-65AA-42EC-A945-5FD21DEC0538"));
}

// Each row pairs a document with the exact message fromJson must throw; messages name the type and
// member, or "state" for a top-level member.
void TestPersistedAppState::undecodableDocuments_data() {
    QTest::addColumn<QByteArray>("json");
    QTest::addColumn<QString>("error");

    // The binding members every row shares, without syncEnabled; each row appends syncEnabled or
    // another member to build its case.
    const QByteArray binding = R"("workspaceSkillID": "a", "localPath": "/p",
        "installedFromWorkspace": false, "autoApplyRemoteUpdates": false)";
    QTest::newRow("binding without syncEnabled")
        << "{\"bindings\": [{" + binding + "}]}"
        << R"(The member "SkillBinding.syncEnabled" must be a Boolean.)";
    // A required Boolean given null fails like a missing one, unlike optional members, where null
    // reads as absent.
    QTest::newRow("binding syncEnabled null")
        << "{\"bindings\": [{" + binding + ", \"syncEnabled\": null}]}"
        << R"(The member "SkillBinding.syncEnabled" must be a Boolean.)";
    QTest::newRow("repository binding without linkedPaths")
        << QByteArray(R"({"repositoryBindings": [{"repositorySkillID": "x", "localPath": "/m",
                       "syncEnabled": true}]})")
        << R"(The member "RepositoryInstallBinding.linkedPaths" must be an array.)";
    // Integers must be whole: 1.5 is rejected, not truncated.
    QTest::newRow("revision with a fraction")
        << "{\"bindings\": [{" + binding + ", \"syncEnabled\": true, \"lastSyncedRevision\": 1.5}]}"
        << R"(The member "SkillBinding.lastSyncedRevision" must be an integer.)";

    // A valid binding whose review date is the placeholder %1; each date row swaps in one bad
    // instant with replace on its own copy.
    const QByteArray review = R"({"bindings": [{"workspaceSkillID": "a", "localPath": "/p",
        "installedFromWorkspace": false, "syncEnabled": true, "autoApplyRemoteUpdates": false,
        "pendingWorkspaceReview": {"remoteRevision": 1, "remoteContentHash": "h",
        "isUnread": true, "detectedAt": "%1"}}]})";
    // Dates must be whole-second UTC ending in a literal Z; a fraction, a missing zone and an
    // offset all give this one message.
    const QString dateError =
        R"(The member "WorkspacePendingReview.detectedAt" must be a date of the form 2026-03-01T09:30:00Z.)";
    QTest::newRow("date with a fraction")
        << QByteArray(review).replace("%1", "2026-03-01T09:30:00.5Z") << dateError;
    QTest::newRow("date without a zone")
        << QByteArray(review).replace("%1", "2026-03-01T09:30:00") << dateError;
    QTest::newRow("date with an offset")
        << QByteArray(review).replace("%1", "2026-03-01T09:30:00+01:00") << dateError;
    // February 30 has the right shape but is no real day, so it fails the same check.
    QTest::newRow("impossible date")
        << QByteArray(review).replace("%1", "2026-02-30T09:30:00Z") << dateError;

    QTest::newRow("isSyncPaused as text")
        << QByteArray(R"({"isSyncPaused": "yes"})")
        << R"(The member "state.isSyncPaused" must be a Boolean.)";
    // Every override value must be a Boolean; the number 1 is not accepted in place of true.
    QTest::newRow("override that is no Boolean")
        << QByteArray(R"({"experimentOverrides": {"githubSources": 1}})")
        << R"(The member "state.experimentOverrides" must be an object of Booleans.)";
    QTest::newRow("roots as an object")
        << QByteArray(R"({"roots": {}})") << R"(The member "state.roots" must be an array.)";
    // Enum names are matched case-sensitively, and the message lists each accepted name.
    QTest::newRow("workspace with capitalised transport")
        << QByteArray(R"({"workspace": {"id": "F47AC10B-58CC-4372-A567-0E02B2C3D479",
                       "name": "W", "path": "/w", "createdAt": "2026-01-01T00:00:00Z",
                       "transport": "HostedHub"}})")
        << R"(The member "WorkspaceConfig.transport" must be one of "sharedFolder", "hostedHub".)";
    // Once a plan object is present each of its members is required: a missing notes fails
    // although every other member is given.
    QTest::newRow("plan without notes")
        << QByteArray(R"({"hostedCollaborationPlan": {"provider": "supabase",
                       "authStrategy": "emailPlusApple", "accessMode": "workspaceMembersOnly",
                       "projectURL": "", "redirectScheme": "vesk", "workspaceSlug": ""}})")
        << R"(The member "HostedCollaborationPlan.notes" must be a string.)";
    QTest::newRow("runtime without preferredEmail")
        << QByteArray(R"({"hostedCollaborationRuntime": {"preferredDisplayName": ""}})")
        << R"(The member "HostedCollaborationRuntimeState.preferredEmail" must be a string.)";
    QTest::newRow("source with unknown sync policy")
        << QByteArray(R"({"gitSources": [{"id": "1B4E28BA-2FA1-11D2-883F-0016D3CCA427",
                       "name": "n", "remoteURL": "u", "branch": "main", "checkoutPath": "/c",
                       "authStrategyNote": "", "syncPolicy": "manual"}]})")
        << R"(The member "GitRepositorySource.syncPolicy" must be one of "manualApproval", "autoApply".)";
    // A malformed id is an error; it does not read as a null UUID.
    QTest::newRow("root with malformed id")
        << QByteArray(R"({"roots": [{"id": "not-a-uuid", "name": "R", "path": "/r",
                       "kind": "generic", "isAutoDetected": false, "isWritable": true,
                       "enabled": true}]})")
        << R"(The member "SkillRoot.id" must be a UUID.)";
}

// Decodes with decodeJsonObject rather than parse, and passes only if a JsonDecodeError carries
// exactly the row's message.
void TestPersistedAppState::undecodableDocuments() {
    QFETCH(QByteArray, json);
    QFETCH(QString, error);
    try {
        PersistedAppState::fromJson(decodeJsonObject(json));
        // Reached only when fromJson returns without throwing.
        QFAIL("the document should not decode");
    } catch (const JsonDecodeError& failure) {
        QCOMPARE(failure.message(), error);
    }
}

// Equality compares the lists element by element in order, so the same roots in reversed order
// make unequal states.
void TestPersistedAppState::equalityIsFieldWise() {
    const SkillRoot first = Fixtures::skillRoot("A", "/a");
    const SkillRoot second = Fixtures::skillRoot("B", "/b");
    PersistedAppState ordered;
    ordered.roots = {first, second};
    PersistedAppState reversed;
    reversed.roots = {second, first};
    QVERIFY(ordered != reversed);

    // A fraction of a second does not survive a write, so the reloaded state differs.
    PersistedAppState withFraction;
    withFraction.repositoryBindings.append(Fixtures::repositoryBinding("id", "/m"));
    // 1,700,000,000,250 ms is 1,700,000,000 s plus 250 ms; once written and reloaded only the
    // whole seconds remain, as the compare below expects.
    withFraction.repositoryBindings[0].lastSyncAt =
        QDateTime::fromMSecsSinceEpoch(1'700'000'000'250, Qt::UTC);
    const PersistedAppState reloaded = PersistedAppState::fromJson(withFraction.toJson());
    QVERIFY(reloaded != withFraction);
    QCOMPARE(reloaded.repositoryBindings[0].lastSyncAt,
             QDateTime::fromSecsSinceEpoch(1'700'000'000, Qt::UTC));

    // The same instant in another time zone is the same date.
    PersistedAppState elsewhere = withFraction;
    // toOffsetFromUtc(3600) shows the same instant one hour ahead of UTC.
    elsewhere.repositoryBindings[0].lastSyncAt =
        withFraction.repositoryBindings[0].lastSyncAt->toOffsetFromUtc(3600);
    QCOMPARE(elsewhere, withFraction);
    // Equal bindings must hash equally, so qHash has to ignore the offset just as equality does.
    QCOMPARE(qHash(elsewhere.repositoryBindings[0]), qHash(withFraction.repositoryBindings[0]));
}

// A binding's id joins its skill id and local path with "|", and a repository skill id is used
// unchanged even when it contains ":" and "/".
void TestPersistedAppState::bindingIdentities() {
    QCOMPARE(Fixtures::skillBinding("ws-1", "/home/u/s").id(), QString("ws-1|/home/u/s"));
    QCOMPARE(Fixtures::repositoryBinding("github:A:/c/s", "/home/u/.vesk/skills/s").id(),
             QString("github:A:/c/s|/home/u/.vesk/skills/s"));
}

// Runs the test cases under a QCoreApplication, with no GUI application object.
QTEST_GUILESS_MAIN(TestPersistedAppState)
#include "tst_persistedappstate.moc"
