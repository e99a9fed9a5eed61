/*
 * Checks how SkillFeatureState is written to and read from JSON. This covers byte-for-byte round
 * trips of golden files, members missing from older files, optional review dates, the messages of
 * JsonDecodeError for bad input, and the loss of fractions of a second. It also tests the
 * dependency kind names, the rules that SkillCollection::make applies to new names and colours,
 * the placeholder predicates over template variables, and merging a current state with a legacy
 * one key by key.
 */
#include "editing/SkillFeatureState.h"
#include "library/JsonSupport.h"

#include "support/Fixtures.h"

#include <QFile>
#include <QJsonArray>
#include <QTest>

class TestSkillFeatureState : public QObject {
    Q_OBJECT

private slots:
    void emptyStateEncodesNineMembers();
    void fullStateRoundTripsGoldenFile();
    void missingMemberReadsAsEmpty_data();
    void missingMemberReadsAsEmpty();
    void reviewRecordDates();
    void undecodableFiles_data();
    void undecodableFiles();
    void fractionOfASecondIsLost();
    void dependencyKinds();
    void makeCollection_data();
    void makeCollection();
    void collectionColours_data();
    void collectionColours();
    void placeholderChecks();
    void mergingKeepsCurrentPerKey();
};

// QFINDTESTDATA locates data/<name> for the test, and the path is then handed to
// Fixtures::goldenFile.
static QByteArray goldenFile(const QString& name) {
    return Fixtures::goldenFile(QFINDTESTDATA("data/" + name));
}

// The bad inputs of undecodableFiles come out of this call as a thrown JsonDecodeError.
static SkillFeatureState decode(const QByteArray& json) {
    return SkillFeatureState::fromJson(decodeJsonObject(json));
}

using Fixtures::utc;

static SkillNote note(const QString& body) {
    return SkillNote{body, utc("2026-01-01T00:00:00Z")};
}

static SkillCollection collection(const QString& name) {
    return SkillCollection{QUuid::createUuid(), name, "sand", utc("2026-01-01T00:00:00Z")};
}

void TestSkillFeatureState::emptyStateEncodesNineMembers() {
    const QByteArray golden = goldenFile("empty-features.json");
    // The empty state must encode to the golden bytes exactly and decode back equal, so formatting
    // and member order are fixed.
    QCOMPARE(encodeJsonDocument(SkillFeatureState::empty().toJson()), golden);
    QCOMPARE(decode(golden), SkillFeatureState::empty());
}

void TestSkillFeatureState::fullStateRoundTripsGoldenFile() {
    const QByteArray golden = goldenFile("features.json");
    const SkillFeatureState state = decode(golden);
    const QString key = "local:/home/u/.vesk/skills/review";
    QCOMPARE(state.notesBySkill[key].body, QString("Ask for tests first.\nThen style."));
    QVERIFY(state.dependenciesBySkill[key][0].kind == SkillDependencyKind::delegatesTo);
    QVERIFY(state.runbookItemsBySkill[key][0].isCompleted);
    // A key with an empty review record still decodes, and it equals a default-constructed record.
    QCOMPARE(state.reviewMetadataBySkill["workspace:ws-1"], SkillReviewMetadata());
    QCOMPARE(state.reviewMetadataBySkill[key].lastReviewedAt, utc("2026-02-05T10:00:00Z"));
    QCOMPARE(state.collections[1].name, QString("Café"));
    QCOMPARE(state.collectionMemberships[key].size(), 2);
    // Re-encoding the decoded state must give back the same bytes, and equal states must hash
    // equally.
    QCOMPARE(encodeJsonDocument(state.toJson()), golden);
    QCOMPARE(qHash(decode(golden)), qHash(state));
}

void TestSkillFeatureState::missingMemberReadsAsEmpty_data() {
    QTest::addColumn<QString>("member");
    // There is one row per top-level member, nine in all.
    for (const char* member :
         {"notesBySkill", "examplePromptsBySkill", "runbookItemsBySkill", "dependenciesBySkill",
          "snapshotsBySkill", "templateVariablesBySkill", "reviewMetadataBySkill", "collections",
          "collectionMemberships"})
        QTest::newRow(member) << member;
}

void TestSkillFeatureState::missingMemberReadsAsEmpty() {
    // Files written before a member existed lack it.
    QFETCH(QString, member);
    QJsonObject object = decodeJsonObject(goldenFile("features.json"));
    // With one member removed, the state still writes all nine members, the removed one empty.
    // notesBySkill stays non-empty unless it was the one removed.
    object.remove(member);
    const SkillFeatureState state = SkillFeatureState::fromJson(object);
    const QJsonObject written = state.toJson();
    QCOMPARE(written.size(), 9);
    // The check holds for an array member or an object member, since converting either to the
    // other kind gives an empty value.
    QVERIFY(written[member].toVariant().toList().isEmpty() &&
            written[member].toVariant().toMap().isEmpty());
    QCOMPARE(written.value("notesBySkill").toObject().isEmpty(), member == "notesBySkill");
}

void TestSkillFeatureState::reviewRecordDates() {
    // An empty object reads as a default record, and a null date reads as absent. A record writes
    // only the dates it has, so no null lastReviewedAt comes back out.
    const SkillFeatureState state = decode(R"({"reviewMetadataBySkill": {
        "a": {}, "b": {"lastReviewedAt": null, "lastSnapshotAt": "2026-02-05T09:00:00Z"}}})");
    QCOMPARE(state.reviewMetadataBySkill["a"], SkillReviewMetadata());
    QVERIFY(!state.reviewMetadataBySkill["b"].lastReviewedAt);
    QCOMPARE(state.reviewMetadataBySkill["b"].lastSnapshotAt, utc("2026-02-05T09:00:00Z"));
    QCOMPARE(state.reviewMetadataBySkill["b"].toJson().keys(), QStringList({"lastSnapshotAt"}));
}

void TestSkillFeatureState::undecodableFiles_data() {
    QTest::addColumn<QByteArray>("json");
    QTest::addColumn<QString>("error");
    // %1 is replaced in a copy for each row: with an empty string the member is missing, otherwise
    // it is null. Both give the same message.
    const QByteArray item = R"({"runbookItemsBySkill": {"k": [{"id":
        "F47AC10B-58CC-4372-A567-0E02B2C3D479", "title": "t", "updatedAt":
        "2026-02-06T08:00:00Z" %1}]}})";
    QTest::newRow("runbook item without isCompleted")
        << QByteArray(item).replace("%1", "")
        << R"(The member "SkillRunbookItem.isCompleted" must be a Boolean.)";
    QTest::newRow("isCompleted null")
        << QByteArray(item).replace("%1", R"(, "isCompleted": null)")
        << R"(The member "SkillRunbookItem.isCompleted" must be a Boolean.)";

    const QByteArray dependency = R"({"dependenciesBySkill": {"k": [{"id":
        "6f9619ff-8b86-d011-b42d-00c04fc964ff", "slug": "s", "notes": "", "kind": "%1"}]}})";
    const QString kindError =
        R"(The member "SkillDependency.kind" must be one of "requires", "suggests", "delegatesTo".)";
    // The kind must match one of the three names exactly, so a change in case or an underscore
    // fails.
    QTest::newRow("kind capitalised")
        << QByteArray(dependency).replace("%1", "Requires") << kindError;
    QTest::newRow("kind with underscore")
        << QByteArray(dependency).replace("%1", "delegates_to") << kindError;

    // Messages name the path of the bad value: here the map key k within collectionMemberships,
    // and for values inside items, the type and member.
    QTest::newRow("malformed UUID")
        << QByteArray(R"({"collectionMemberships": {"k": ["not-a-uuid"]}})")
        << R"(The member "collectionMemberships.k" must be an array of UUIDs.)";
    QTest::newRow("note that is null") << QByteArray(R"({"notesBySkill": {"k": null}})")
                                       << R"(The member "notesBySkill.k" must be an object.)";
    // Dates with a fraction of a second are refused on reading.
    QTest::newRow("date with a fraction")
        << QByteArray(
               R"({"notesBySkill": {"k": {"body": "", "updatedAt": "2026-01-01T00:00:00.5Z"}}})")
        << R"(The member "SkillNote.updatedAt" must be a date of the form 2026-03-01T09:30:00Z.)";
    // A top-level member is named under "skill features".
    QTest::newRow("member of the wrong type")
        << QByteArray(R"({"collections": {}})")
        << R"(The member "skill features.collections" must be an array.)";
}

void TestSkillFeatureState::undecodableFiles() {
    QFETCH(QByteArray, json);
    QFETCH(QString, error);
    try {
        decode(json);
        // Reached only when decode returns without throwing.
        QFAIL("the file should not decode");
    } catch (const JsonDecodeError& failure) {
        QCOMPARE(failure.message(), error);
    }
}

void TestSkillFeatureState::fractionOfASecondIsLost() {
    SkillFeatureState state;
    // The time is 999 ms past the second. Writing drops the fraction, so the reloaded note reads
    // the whole second and the two states differ.
    state.notesBySkill.insert(
        "k", SkillNote{"n", QDateTime::fromMSecsSinceEpoch(1'700'000'000'999, Qt::UTC)});
    const SkillFeatureState reloaded = SkillFeatureState::fromJson(state.toJson());
    QVERIFY(reloaded != state);
    QCOMPARE(reloaded.notesBySkill["k"].updatedAt,
             QDateTime::fromSecsSinceEpoch(1'700'000'000, Qt::UTC));
}

void TestSkillFeatureState::dependencyKinds() {
    QStringList names;
    // enumValues lists the kinds in the order shown. The enumerator requires_ is written as
    // "requires", and parsing is case-sensitive, so "Suggests" gives nothing.
    for (SkillDependencyKind kind : enumValues<SkillDependencyKind>())
        names.append(toString(kind));
    QCOMPARE(names, QStringList({"requires", "suggests", "delegatesTo"}));
    QVERIFY(enumFromString<SkillDependencyKind>("requires") == SkillDependencyKind::requires_);
    QVERIFY(!enumFromString<SkillDependencyKind>("Suggests"));
}

void TestSkillFeatureState::makeCollection_data() {
    QTest::addColumn<QString>("name");
    QTest::addColumn<QStringList>("existing");
    QTest::addColumn<QString>("made"); // empty when refused
    QTest::newRow("empty") << "" << QStringList() << "";
    QTest::newRow("spaces only") << " \t\n " << QStringList() << "";
    // Names are trimmed. A name is refused when it equals an existing one ignoring case and
    // accents, including an accent stored as a separate combining mark.
    QTest::newRow("trimmed") << "  Team\n" << QStringList() << "Team";
    QTest::newRow("case differs") << " Team " << QStringList({"team"}) << "";
    QTest::newRow("accent differs") << "Cafe" << QStringList({"Café"}) << "";
    QTest::newRow("decomposed accent") << "CAFÉ" << QStringList({"cafe\u0301"}) << "";
    // Existing names are compared as stored, so " team " with its spaces does not clash with Team.
    QTest::newRow("stored untrimmed") << "Team" << QStringList({" team "}) << "Team";
    QTest::newRow("different name") << "Teams" << QStringList({"Team"}) << "Teams";
}

void TestSkillFeatureState::makeCollection() {
    QFETCH(QString, name);
    QFETCH(QStringList, existing);
    QFETCH(QString, made);
    QList<SkillCollection> collections;
    for (const QString& existingName : existing)
        collections.append(collection(existingName));
    const QDateTime now = utc("2026-03-01T09:30:00Z");
    const std::optional<SkillCollection> result = SkillCollection::make(name, collections, now);
    // A refused name gives no collection. An accepted one gets the trimmed name, now as createdAt,
    // and a non-null id.
    QCOMPARE(result.has_value(), !made.isEmpty());
    if (result) {
        QCOMPARE(result->name, made);
        QCOMPARE(result->createdAt, now);
        QVERIFY(!result->id.isNull());
    }
}

void TestSkillFeatureState::collectionColours_data() {
    QTest::addColumn<int>("existing");
    QTest::addColumn<QString>("token");
    QTest::newRow("first") << 0 << "sand";
    QTest::newRow("second") << 1 << "teal";
    QTest::newRow("fifth") << 4 << "rose";
    QTest::newRow("sixth") << 5 << "sand";
    QTest::newRow("eighth") << 7 << "amber";
}

void TestSkillFeatureState::collectionColours() {
    QFETCH(int, existing);
    QFETCH(QString, token);
    QList<SkillCollection> collections;
    // Every existing collection is rose, so the new colour depends only on how many collections
    // exist. The palette of five is used in turn: 7 existing gives index 7 mod 5 = 2, amber, and 5
    // wraps round to sand.
    for (int index = 0; index < existing; ++index) {
        collections.append(collection(QString::number(index)));
        collections.last().colorToken = "rose";
    }
    // An invalid QDateTime is enough here, and names 0 to 6 never clash with New, so make always
    // returns a value.
    QCOMPARE(SkillCollection::make("New", collections, QDateTime())->colorToken, token);
    QCOMPARE(skillCollectionPalette(), QStringList({"sand", "teal", "amber", "blue", "rose"}));
}

void TestSkillFeatureState::placeholderChecks() {
    TemplateVariablesByPlaceholder variables;
    // The blank variable's " \n" counts as no default, while set's "main" is one.
    variables.insert("blank",
                     SkillTemplateVariable{QUuid::createUuid(), "Blank", "blank", " \n", ""});
    variables.insert("set", SkillTemplateVariable{QUuid::createUuid(), "Set", "set", "main", ""});

    // A placeholder absent from the map is undefined but is not reported as missing a default;
    // blank is defined yet missing one, and set has one.
    QVERIFY(isUndefinedPlaceholder("missing", variables));
    QVERIFY(!isPlaceholderMissingDefault("missing", variables));
    QVERIFY(!isPlaceholderDefined("missing", variables));
    QVERIFY(!hasPlaceholderDefault("missing", variables));

    QVERIFY(!isUndefinedPlaceholder("blank", variables));
    QVERIFY(isPlaceholderMissingDefault("blank", variables));
    QVERIFY(isPlaceholderDefined("blank", variables));
    QVERIFY(!hasPlaceholderDefault("blank", variables));

    QVERIFY(!isPlaceholderMissingDefault("set", variables));
    QVERIFY(hasPlaceholderDefault("set", variables));
}

void TestSkillFeatureState::mergingKeepsCurrentPerKey() {
    const SkillExamplePrompt prompt{QUuid::createUuid(), "t", "p", "o",
                                    utc("2026-01-01T00:00:00Z")};
    SkillFeatureState current;
    current.notesBySkill = {{"A", note("current A")}, {"B", note("current B")}};
    current.examplePromptsBySkill = {{"A", {prompt, prompt, prompt}}};
    SkillFeatureState legacy;
    legacy.notesBySkill = {{"B", note("legacy B")}, {"C", note("legacy C")}};
    legacy.examplePromptsBySkill = {{"A", {prompt, prompt, prompt, prompt, prompt}}};
    legacy.collections = {collection("One"), collection("Two")};
    legacy.collectionMemberships = {{"C", {legacy.collections[0].id}}};

    // Merging with nullopt returns the current state unchanged.
    QCOMPARE(current.merging(std::nullopt), current);
    SkillFeatureState merged = current.merging(legacy);
    // For each key the current value wins whole, and keys found only in legacy are added, so C
    // comes from legacy.
    QCOMPARE(merged.notesBySkill,
             (QMap<QString, SkillNote>{
                 {"A", note("current A")}, {"B", note("current B")}, {"C", note("legacy C")}}));
    // The current list of three is kept as it is, neither replaced by the legacy five nor joined
    // to it.
    QCOMPARE(merged.examplePromptsBySkill["A"].size(), 3);
    // With no current collections, the legacy list is taken.
    QCOMPARE(merged.collections, legacy.collections);

    // Collections are never combined; memberships still merge per key and may name ids that
    // are not among the collections.
    current.collections = {collection("Mine")};
    merged = current.merging(legacy);
    QCOMPARE(merged.collections, current.collections);
    // C keeps its legacy membership, although that id is no longer among the collections.
    QCOMPARE(merged.collectionMemberships["C"], QList<QUuid>({legacy.collections[0].id}));
}

QTEST_GUILESS_MAIN(TestSkillFeatureState)
#include "tst_skillfeaturestate.moc"
