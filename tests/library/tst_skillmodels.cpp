/*
 * Tests for the skill model types and their JSON form. They cover enum names converted to and from
 * strings, decoding of stored root kinds (including a legacy name), reading and writing SkillRoot
 * objects, LocalSkill equality and hashing, SupportingFileList round trips, and the strict date
 * format used in JSON. Decoding failures are reported by throwing JsonDecodeError, which
 * rootKindDecoding and rootJsonRejects catch.
 */
#include "library/JsonSupport.h"
#include "library/SkillModels.h"

#include <QJsonDocument>
#include <QTest>

class TestSkillModels : public QObject {
    Q_OBJECT

private slots:
    void enumerationsRoundTrip();
    void rootKindDecoding_data();
    void rootKindDecoding();
    void rootJsonWithOptionalsAbsent();
    void rootJsonWithEverything();
    void rootJsonRejects_data();
    void rootJsonRejects();
    void localSkillEquality();
    void supportingFileListRoundTrips_data();
    void supportingFileListRoundTrips();
    void strictDates_data();
    void strictDates();
};

void TestSkillModels::enumerationsRoundTrip() {
    // These counts pin the number of enumerators, so adding one to either enum means updating the
    // numbers here.
    QCOMPARE(enumValues<ToolKind>().size(), 4);
    for (ToolKind kind : enumValues<ToolKind>())
        QVERIFY(enumFromString<ToolKind>(toString(kind)) == kind);
    QCOMPARE(enumValues<SkillRootKind>().size(), 6);
    for (SkillRootKind kind : enumValues<SkillRootKind>())
        QVERIFY(enumFromString<SkillRootKind>(toString(kind)) == kind);
    QCOMPARE(toString(SkillRootKind::veskManaged), QString("veskManaged"));
    // enumFromString is case-sensitive and gives an empty result for an unknown name instead of
    // throwing.
    QVERIFY(!enumFromString<ToolKind>("Codex"));
    // Only the stored form's reader knows the former product's name.
    QVERIFY(!enumFromString<SkillRootKind>("trellikManaged"));
}

void TestSkillModels::rootKindDecoding_data() {
    QTest::addColumn<QString>("text");
    QTest::addColumn<QString>("decoded");
    QTest::addColumn<QString>("error");
    QTest::newRow("current") << "veskManaged"
                             << "veskManaged"
                             << "";
    // Unlike enumFromString, decodeSkillRootKind maps the legacy managed name to veskManaged; the
    // match is exact, so the capitalised form fails.
    QTest::newRow("legacy") << "trellikManaged"
                            << "veskManaged"
                            << "";
    QTest::newRow("commands") << "claudeCommands"
                              << "claudeCommands"
                              << "";
    QTest::newRow("capitalised legacy") << "TrellikManaged"
                                        << ""
                                        << "Unknown SkillRootKind value: TrellikManaged";
    // The error message ends with the rejected text, even when that text is empty.
    QTest::newRow("empty") << ""
                           << ""
                           << "Unknown SkillRootKind value: ";
}

void TestSkillModels::rootKindDecoding() {
    QFETCH(QString, text);
    QFETCH(QString, decoded);
    QFETCH(QString, error);
    // If decoding succeeds in a row that expects an error, QVERIFY2 fails the row; if decoding
    // throws, only the message is checked.
    try {
        const SkillRootKind kind = decodeSkillRootKind(text);
        QVERIFY2(error.isEmpty(), "decoding should have failed");
        QCOMPARE(toString(kind), decoded);
    } catch (const JsonDecodeError& failure) {
        QCOMPARE(failure.message(), error);
    }
}

// QJsonDocument gives an empty object for invalid JSON or for a top-level array.
static QJsonObject parse(const QByteArray& json) {
    return QJsonDocument::fromJson(json).object();
}

void TestSkillModels::rootJsonWithOptionalsAbsent() {
    // The input uses the legacy kind, a null note and an unknown key; the null is read as absent
    // and the unknown key is ignored.
    const SkillRoot root = SkillRoot::fromJson(parse(R"({
        "id": "0f8fad5b-d9cb-469f-a165-70867728950e", "name": "Vesk Managed",
        "path": "/home/u/.vesk/skills", "kind": "trellikManaged", "isAutoDetected": true,
        "isWritable": true, "enabled": false, "note": null, "unknown": 3 })"));
    QCOMPARE(root.id, QUuid("{0f8fad5b-d9cb-469f-a165-70867728950e}"));
    QVERIFY(root.kind == SkillRootKind::veskManaged);
    QVERIFY(!root.enabled);
    QVERIFY(!root.note && !root.lastScannedAt && !root.scanError);

    const QJsonObject written = root.toJson();
    // Absent optional fields are left out of the written object instead of being written as null,
    // and QJsonObject::keys returns its keys sorted, so this list is alphabetical.
    QCOMPARE(written.keys(), QStringList({"enabled", "id", "isAutoDetected", "isWritable", "kind",
                                          "name", "path"}));
    // The id is written in upper case without braces, whatever form it was read in.
    QCOMPARE(written.value("id").toString(), QString("0F8FAD5B-D9CB-469F-A165-70867728950E"));
    QCOMPARE(written.value("kind").toString(), QString("veskManaged"));
}

void TestSkillModels::rootJsonWithEverything() {
    SkillRoot root;
    root.id = QUuid::createUuid();
    root.name = "Claude";
    root.path = "/home/u/.claude/skills";
    root.kind = SkillRootKind::claudeSkills;
    root.isAutoDetected = true;
    root.note = "A note";
    root.lastScannedAt = QDateTime(QDate(2026, 3, 1), QTime(9, 30, 0), Qt::UTC);
    root.scanError = "Permission denied";
    const QJsonObject written = root.toJson();
    // Dates are written in UTC with a Z and no fractional seconds, and reading back the written
    // object gives an equal root.
    QCOMPARE(written.value("lastScannedAt").toString(), QString("2026-03-01T09:30:00Z"));
    QCOMPARE(SkillRoot::fromJson(written), root);
}

void TestSkillModels::rootJsonRejects_data() {
    QTest::addColumn<QByteArray>("json");
    const QByteArray base = R"("id": "0F8FAD5B-D9CB-469F-A165-70867728950E", "name": "n",
        "path": "/p", "isAutoDetected": false, "isWritable": true)";
    // Each row breaks one rule: enabled is required and may not be null, kind must be a known
    // case-sensitive string, a date must end in Z and have no fraction, and the id must parse as a
    // UUID.
    QTest::newRow("missing enabled") << "{" + base + R"(, "kind": "generic"})";
    QTest::newRow("null enabled") << "{" + base + R"(, "kind": "generic", "enabled": null})";
    QTest::newRow("kind not a string") << "{" + base + R"(, "kind": 1, "enabled": true})";
    QTest::newRow("unknown kind") << "{" + base + R"(, "kind": "Generic", "enabled": true})";
    QTest::newRow("date with fraction")
        << "{" + base +
               R"(, "kind": "generic", "enabled": true, "lastScannedAt": "2026-03-01T09:30:00.5Z"})";
    QTest::newRow("date without zone")
        << "{" + base +
               R"(, "kind": "generic", "enabled": true, "lastScannedAt": "2026-03-01T09:30:00"})";
    QTest::newRow("bad uuid") << QByteArray(
        R"({"id": "nope", "name": "n", "path": "/p", "kind": "generic",
        "isAutoDetected": false, "isWritable": true, "enabled": true})");
}

void TestSkillModels::rootJsonRejects() {
    QFETCH(QByteArray, json);
    QVERIFY_THROWS_EXCEPTION(JsonDecodeError, SkillRoot::fromJson(parse(json)));
}

void TestSkillModels::localSkillEquality() {
    LocalSkill skill;
    skill.id = "/r/a";
    skill.supportingFiles = SupportingFileList({"a.md", "b.md"});
    skill.lastModifiedAt = QDateTime::fromSecsSinceEpoch(1000, Qt::UTC);

    LocalSkill reordered = skill;
    reordered.supportingFiles = SupportingFileList({"b.md", "a.md"});
    // SupportingFileList comparison keeps order and entry boundaries, so reordering the names or
    // joining them into one string makes the skills unequal.
    QVERIFY(!(reordered == skill));

    LocalSkill joined = skill;
    joined.supportingFiles = SupportingFileList({"a.mdb.md"});
    QVERIFY(!(joined == skill));

    LocalSkill otherDate = skill;
    otherDate.lastModifiedAt = QDateTime::fromSecsSinceEpoch(1001, Qt::UTC);
    QVERIFY(!(otherDate == skill));

    LocalSkill noDate = skill;
    // An absent modification date differs from any present one.
    noDate.lastModifiedAt.reset();
    QVERIFY(!(noDate == skill));

    const LocalSkill copy = skill;
    QCOMPARE(copy, skill);
    // Equal skills must hash alike for them to work as keys in hash containers.
    QCOMPARE(qHash(copy), qHash(skill));
}

void TestSkillModels::supportingFileListRoundTrips_data() {
    QTest::addColumn<QStringList>("paths");
    QTest::newRow("none") << QStringList();
    QTest::newRow("one") << QStringList{"a.md"};
    // The last path holds a character outside the Basic Multilingual Plane, which QString stores
    // as a surrogate pair, so the round trip must keep both halves together.
    QTest::newRow("nested, and outside the BMP")
        << QStringList{"scripts", "scripts/run.sh", QString::fromUtf8("\xF0\x9F\x98\x80.md")};
}

void TestSkillModels::supportingFileListRoundTrips() {
    QFETCH(QStringList, paths);
    const SupportingFileList list(paths);
    QCOMPARE(list.toList(), paths);
    QCOMPARE(list.isEmpty(), paths.isEmpty());
}

void TestSkillModels::strictDates_data() {
    QTest::addColumn<QString>("text");
    QTest::addColumn<bool>("accepted");
    // Only the plain form with whole seconds and an upper-case Z is accepted; fractions, offsets,
    // a missing zone, a lower-case z and impossible calendar days are all refused.
    QTest::newRow("internet date-time") << "2026-03-01T09:30:00Z" << true;
    QTest::newRow("fraction") << "2026-03-01T09:30:00.250Z" << false;
    QTest::newRow("offset") << "2026-03-01T09:30:00+01:00" << false;
    QTest::newRow("no zone") << "2026-03-01T09:30:00" << false;
    QTest::newRow("impossible day") << "2026-02-30T09:30:00Z" << false;
    QTest::newRow("lower-case z") << "2026-03-01T09:30:00z" << false;
}

void TestSkillModels::strictDates() {
    QFETCH(QString, text);
    QFETCH(bool, accepted);
    const std::optional<QDateTime> date = parseJsonDate(text);
    QCOMPARE(date.has_value(), accepted);
    if (date) {
        // Accepted dates come back in UTC and format back to exactly the input text.
        QCOMPARE(date->timeSpec(), Qt::UTC);
        QCOMPARE(dateToJson(*date), text);
    }
}

QTEST_GUILESS_MAIN(TestSkillModels)
#include "tst_skillmodels.moc"
