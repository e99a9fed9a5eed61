/*
 * Tests the snapshot history of a skill editor draft. It covers how a content hash is computed,
 * how a new snapshot is prepended to a capped, newest-first list, and how restoring a snapshot
 * first records the current draft. The helpers build snapshots whose contentHash equals a label,
 * so a whole list can be compared as a string list, with the snapshot just added marked by a
 * trailing asterisk. Every snapshot is stamped with the fixed kNow, so createdAt compares exactly.
 * Each data-driven slot reads the columns of its _data table.
 */
#include "editing/SkillSnapshots.h"

#include <QCryptographicHash>
#include <QTest>

namespace {

// A fixed UTC instant is passed to every make and restore call, so createdAt comparisons do not
// depend on the machine clock.
const QDateTime kNow(QDate(2026, 3, 1), QTime(12, 0), Qt::UTC);

// A snapshot whose content hash is its label, so lists read as label sequences.
SkillSnapshot labelled(const QString& label) {
    // The label fills both the field after the id and contentHash. Each call gets a fresh uuid, so
    // equal labels still give distinct ids, and only the hash tells two copies of the same content
    // apart.
    return SkillSnapshot{QUuid::createUuid(), label, QString(), QString(), label, kNow};
}

QList<SkillSnapshot> labelledList(const QStringList& labels) {
    QList<SkillSnapshot> snapshots;
    for (const QString& label : labels)
        snapshots.append(labelled(label));
    return snapshots;
}

// sequence("s", 3) gives s1, s2, s3. Counting from 1 makes the labels read as positions in the
// expected lists.
QStringList sequence(const QString& prefix, int count) {
    QStringList labels;
    for (int i = 1; i <= count; ++i)
        labels.append(prefix + QString::number(i));
    return labels;
}

// Labels in order; the snapshot that was just added carries a trailing "*".
QStringList describe(const QList<SkillSnapshot>& snapshots, const QUuid& addedID) {
    QStringList labels;
    for (const SkillSnapshot& snapshot : snapshots)
        labels.append(snapshot.contentHash + (snapshot.id == addedID ? "*" : ""));
    return labels;
}

// This goes through makeSnapshot, so the hash, id and createdAt all come from the code under test.
SkillSnapshot snapshotOf(const QString& name, const QString& description, const QString& body) {
    return makeSnapshot(SkillEditorDraft{name, description, body}, kNow);
}

} // namespace

class TestSkillSnapshots : public QObject {
    Q_OBJECT

private slots:
    void contentHash_data();
    void contentHash();
    void prepending_data();
    void prepending();
    void restoreUnknownSnapshot();
    void restore_data();
    void restore();
    void restoringTheOldestOfAFullHistoryKeepsIt();
};

// Each row gives the three fields and the exact bytes expected to be hashed: the fields joined by
// a newline, three dashes and a newline.
void TestSkillSnapshots::contentHash_data() {
    QTest::addColumn<QString>("name");
    QTest::addColumn<QString>("description");
    QTest::addColumn<QString>("body");
    QTest::addColumn<QByteArray>("joined");
    QTest::newRow("plain") << "a"
                           << "b"
                           << "c" << QByteArray("a\n---\nb\n---\nc");
    // The separators stay even when every field is empty, so the joined bytes are never empty.
    QTest::newRow("empty") << ""
                           << ""
                           << "" << QByteArray("\n---\n\n---\n");
    // Non-ASCII text and a trailing newline in the body. The expected bytes fix the encoding that
    // the hash sees.
    QTest::newRow("unicode") << "Café"
                             << "naïve"
                             << "日本\n"
                             << QByteArray("Caf\xC3\xA9\n---\nna\xC3\xAFve\n---\n\xE6\x97\xA5"
                                           "\xE6\x9C\xAC\n");
}

void TestSkillSnapshots::contentHash() {
    QFETCH(QString, name);
    QFETCH(QString, description);
    QFETCH(QString, body);
    QFETCH(QByteArray, joined);
    // This is the lowercase hex SHA-256 of the joined bytes, so any change to the separator, the
    // field order or the encoding fails the row.
    const QString expected =
        QString::fromLatin1(QCryptographicHash::hash(joined, QCryptographicHash::Sha256).toHex());
    QCOMPARE(snapshotContentHash(name, description, body), expected);
    // makeSnapshot must produce the same hash, stamp the given time and assign a non-null id.
    const SkillSnapshot snapshot = snapshotOf(name, description, body);
    QCOMPARE(snapshot.contentHash, expected);
    QCOMPARE(snapshot.createdAt, kNow);
    QVERIFY(!snapshot.id.isNull());
    // Moving text across the separator changes the hash.
    QVERIFY(snapshotContentHash("ab", "", "c") != snapshotContentHash("a", "b", "c"));
}

// The columns are: the stored labels newest first, the label to add, the label of a snapshot to
// keep (empty for none), and the expected labels.
void TestSkillSnapshots::prepending_data() {
    QTest::addColumn<QStringList>("stored");
    QTest::addColumn<QString>("added");
    QTest::addColumn<QString>("kept");
    QTest::addColumn<QStringList>("expected");

    QTest::newRow("into an empty history") << QStringList() << "n"
                                           << "" << QStringList{"n*"};
    // When the newest entry already has the same hash, the list comes back unchanged and nothing
    // is inserted.
    QTest::newRow("newest holds the same content") << QStringList{"a", "b"} << "a"
                                                   << "" << QStringList{"a", "b"};
    // The unchanged return comes before any trimming, so a 15-entry list stays at 15 even though
    // the rows below cut to 12.
    QTest::newRow("over-long history with the same newest content stays over-long")
        << sequence("s", 15) << "s1"
        << "" << sequence("s", 15);
    QTest::newRow("older copy of the content moves to the front")
        << QStringList{"a", "b", "c"} << "b"
        << "" << QStringList{"b*", "a", "c"};
    // The rows expect a limit of 12. Adding n to s1..s12 keeps n and s1..s11, so s12 drops.
    QStringList full = sequence("s", 11);
    full.prepend("n*");
    QTest::newRow("full history drops the oldest") << sequence("s", 12) << "n"
                                                   << "" << full;
    // Fifteen stored entries are cut to the same 12 in a single call.
    QTest::newRow("over-long history is cut to the limit") << sequence("s", 15) << "n"
                                                           << "" << full;
    // Keeping s12, which lies beyond the limit, gives n, s1..s10 and s12. That is still 12
    // entries, so the cut falls on s11 instead.
    QStringList keptOldest = sequence("s", 10);
    keptOldest.prepend("n*");
    keptOldest.append("s12");
    QTest::newRow("kept snapshot survives the cut") << sequence("s", 12) << "n"
                                                    << "s12" << keptOldest;
    // s3 survives the cut anyway, so keeping it gives the same result as the plain full case.
    QTest::newRow("kept snapshot inside the limit changes nothing") << sequence("s", 12) << "n"
                                                                    << "s3" << full;
}

void TestSkillSnapshots::prepending() {
    QFETCH(QStringList, stored);
    QFETCH(QString, added);
    QFETCH(QString, kept);
    QFETCH(QStringList, expected);
    const QList<SkillSnapshot> snapshots = labelledList(stored);
    const SkillSnapshot snapshot = labelled(added);
    // keptID stays empty when kept is empty or matches no label, which is how a row asks for no
    // kept snapshot.
    std::optional<QUuid> keptID;
    for (const SkillSnapshot& candidate : snapshots) {
        if (candidate.contentHash == kept)
            keptID = candidate.id;
    }
    QCOMPARE(describe(prependingSnapshot(snapshot, snapshots, kSnapshotLimit, keptID), snapshot.id),
             expected);
}

// Restoring an id that is not in the history gives an empty optional, both for an empty history
// and for a non-empty one.
void TestSkillSnapshots::restoreUnknownSnapshot() {
    const SkillEditorDraft draft{"Draft", "", ""};
    QVERIFY(!restoringSnapshot({}, QUuid::createUuid(), draft, kNow));
    QVERIFY(!restoringSnapshot({snapshotOf("a", "", "")}, QUuid::createUuid(), draft, kNow));
}

// restoredIndex picks a, b or c. Expected names after the restore carry a "*" when the snapshot
// was not in the original list.
void TestSkillSnapshots::restore_data() {
    QTest::addColumn<QString>("draftName");
    QTest::addColumn<int>("restoredIndex");
    QTest::addColumn<QStringList>("expected");
    // The history holds snapshots named a, b and c, newest first.
    QTest::newRow("draft differs from every snapshot")
        << "d" << 1 << QStringList{"d*", "a", "b", "c"};
    // A draft equal to the snapshot being restored adds nothing.
    QTest::newRow("draft equals the restored snapshot") << "b" << 1 << QStringList{"a", "b", "c"};
    // A draft equal to the newest entry matches the head, so nothing is added.
    QTest::newRow("draft equals the newest snapshot") << "a" << 2 << QStringList{"a", "b", "c"};
    // A draft equal to the older c is recorded as a new c at the front, and the old c is dropped,
    // even though a is the one restored.
    QTest::newRow("draft equals an older snapshot") << "c" << 0 << QStringList{"c*", "a", "b"};
}

void TestSkillSnapshots::restore() {
    QFETCH(QString, draftName);
    QFETCH(int, restoredIndex);
    QFETCH(QStringList, expected);
    const QList<SkillSnapshot> snapshots{snapshotOf("a", "", ""), snapshotOf("b", "", ""),
                                         snapshotOf("c", "", "")};
    const SkillSnapshot& restored = snapshots[restoredIndex];
    const auto result =
        restoringSnapshot(snapshots, restored.id, SkillEditorDraft{draftName, "", ""}, kNow);
    QVERIFY(result);
    QCOMPARE(result->restored, restored);
    QStringList names;
    for (const SkillSnapshot& snapshot : result->snapshots) {
        // A snapshot counts as new when no original id matches it. The recorded draft always gets
        // a fresh id.
        const bool isNew =
            !std::any_of(snapshots.cbegin(), snapshots.cend(),
                         [&](const SkillSnapshot& s) { return s.id == snapshot.id; });
        names.append(snapshot.name + (isNew ? "*" : ""));
    }
    QCOMPARE(names, expected);
}

// In a full history, recording the draft would push the oldest entry out. Because the oldest is
// the one restored, it stays, and the entry second from the end is dropped.
void TestSkillSnapshots::restoringTheOldestOfAFullHistoryKeepsIt() {
    QList<SkillSnapshot> snapshots;
    for (int i = 1; i <= kSnapshotLimit; ++i)
        snapshots.append(snapshotOf(QString::number(i), "description", "body"));
    const SkillSnapshot oldest = snapshots.last();
    const SkillEditorDraft draft{"draft", "description", "body"};

    const auto result = restoringSnapshot(snapshots, oldest.id, draft, kNow);
    QVERIFY(result);
    QCOMPARE(result->snapshots.size(), kSnapshotLimit);
    QCOMPARE(result->snapshots.first().name, QString("draft"));
    QCOMPARE(result->snapshots.first().createdAt, kNow);
    QCOMPARE(result->snapshots.last(), oldest);
    // The draft at index 0 shifts every entry by one and original index limit-2 is dropped. With
    // 12: result[10] is original[9], and original[11] stays last.
    QCOMPARE(result->snapshots[kSnapshotLimit - 2], snapshots[kSnapshotLimit - 3]);
    QCOMPARE(result->restored, oldest);
}

QTEST_GUILESS_MAIN(TestSkillSnapshots)
#include "tst_skillsnapshots.moc"
