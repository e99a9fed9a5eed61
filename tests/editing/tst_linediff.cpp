/*
 * Tests the line diff: splitting text into lines, the suffix table from lcsTable, the rows from
 * TextDiffLine::lines and lineDiffRows, and the rows' kind names and ids. Fixed cases pin exact
 * rows, including how ties are broken and the rule that unchanged rows vanish once a diff has more
 * than 40 rows. Seeded random pairs hold lineDiffRows against referenceDiff, a plain walk over the
 * whole table, and check that the unchanged rows number as many as the table's longest common
 * subsequence. Cases with a bounded table check that the rows still rebuild both inputs.
 */
#include "editing/LineDiff.h"

#include <QSet>
#include <QTest>

#include <random>

namespace {

// A row as one string: its sign ("+", "-" or a blank), then its text.
QString written(const TextDiffLine& row) {
    // The unchanged case breaks out to the shared return after the switch, so a blank sign is what
    // any kind not named here would get too.
    switch (row.kind) {
    case TextDiffLine::Kind::added:
        return u'+' + row.text;
    case TextDiffLine::Kind::removed:
        return u'-' + row.text;
    case TextDiffLine::Kind::unchanged:
        break;
    }
    return u' ' + row.text;
}

// Row order is kept, so comparisons check the order the diff chose as well as each row's content.
QStringList written(const QList<TextDiffLine>& rows) {
    QStringList result;
    for (const TextDiffLine& row : rows)
        result.append(written(row));
    return result;
}

// "line 1" to "line <count>", each ending in a line feed.
QString numberedText(int count, int changedLine = 0) {
    QString text;
    for (int line = 1; line <= count; ++line)
        text += (line == changedLine ? QStringLiteral("changed %1\n") : QStringLiteral("line %1\n"))
                    .arg(line);
    return text;
}

QStringList signedLines(QChar sign, const QString& prefix, int from, int to) {
    QStringList rows;
    for (int line = from; line <= to; ++line)
        rows.append(sign + prefix + QString::number(line));
    return rows;
}

// The diff exactly as the table and the walk describe it, with no shortcut, to hold the
// optimised one against.
QStringList referenceDiff(const QStringList& a, const QStringList& b) {
    // table.at(i, j) is the longest common subsequence of a from i on and b from j on, as
    // tableHoldsSuffixLengths checks.
    const LcsTable table = lcsTable(a, b);
    QStringList rows;
    qsizetype i = 0;
    qsizetype j = 0;
    while (i < a.size()) {
        // Equal heads are always kept, so a repeated line matches its first copy.
        if (j < b.size() && a[i] == b[j]) {
            rows.append(u' ' + a[i++]);
            ++j;
        } else if (j < b.size() && table.at(i + 1, j) < table.at(i, j + 1)) {
            rows.append(u'+' + b[j++]);
        } else {
            rows.append(u'-' + a[i++]);
        }
    }
    // Once a is used up, whatever is left of b can only be added.
    while (j < b.size())
        rows.append(u'+' + b[j++]);
    return rows;
}

// The side the rows were made from: the older side without the added rows, the newer without
// the removed ones.
QStringList sideOf(const QList<TextDiffLine>& rows, TextDiffLine::Kind leftOut) {
    QStringList lines;
    for (const TextDiffLine& row : rows) {
        // Unchanged rows belong to both sides, so each call keeps them along with one of the two
        // changed kinds.
        if (row.kind != leftOut)
            lines.append(row.text);
    }
    return lines;
}

qsizetype unchangedCount(const QList<TextDiffLine>& rows) {
    return std::count_if(rows.begin(), rows.end(), [](const TextDiffLine& row) {
        return row.kind == TextDiffLine::Kind::unchanged;
    });
}

// Lines from a small alphabet, so that many repeat, and an edited copy: lines dropped, added
// and replaced at random places.
std::pair<QStringList, QStringList> randomPair(std::mt19937& random, int count, int edits) {
    // Six letters make repeats common, which gives the walk many equally long choices to break
    // ties between.
    std::uniform_int_distribution<int> letter(0, 5);
    QStringList older;
    for (int i = 0; i < count; ++i)
        older.append(QString(QChar(u'a' + letter(random))));
    QStringList newer = older;
    // The loop stops early once every line has been removed.
    for (int edit = 0; edit < edits && !newer.isEmpty(); ++edit) {
        // place only covers existing indexes, so an insertion never lands after the last line, and
        // a replacement may pick the letter already there.
        std::uniform_int_distribution<qsizetype> place(0, newer.size() - 1);
        const qsizetype at = place(random);
        // Edits cycle through remove, insert and replace by their index, so 9 edits give three of
        // each.
        switch (edit % 3) {
        case 0:
            newer.removeAt(at);
            break;
        case 1:
            newer.insert(at, QString(QChar(u'a' + letter(random))));
            break;
        default:
            newer[at] = QString(QChar(u'a' + letter(random)));
        }
    }
    return {older, newer};
}

} // namespace

class TestLineDiff : public QObject {
    Q_OBJECT

private slots:
    void lines_data();
    void lines();
    void splitsAtEveryLineBreak_data();
    void splitsAtEveryLineBreak();
    void tableHoldsSuffixLengths();
    void everyRowHasItsOwnIdentity();
    void kindNames();
    void matchesTheWalkOverTheWholeTable_data();
    void matchesTheWalkOverTheWholeTable();
    void largeInputsStillLeadFromOneSideToTheOther_data();
    void largeInputsStillLeadFromOneSideToTheOther();
    void aLargeFileWithFewChanges();
};

void TestLineDiff::lines_data() {
    QTest::addColumn<QString>("older");
    QTest::addColumn<QString>("newer");
    QTest::addColumn<QStringList>("expected");

    // An empty text still holds one empty line, so two empty texts give one blank row.
    QTest::newRow("two empty texts") << ""
                                     << "" << QStringList{" "};
    QTest::newRow("equal texts") << "a\nb"
                                 << "a\nb" << QStringList{" a", " b"};
    QTest::newRow("insert") << "a\nc"
                            << "a\nb\nc" << QStringList{" a", "+b", " c"};
    QTest::newRow("delete") << "a\nb\nc"
                            << "a\nc" << QStringList{" a", "-b", " c"};
    QTest::newRow("change: removed first, then added") << "a"
                                                       << "b" << QStringList{"-a", "+b"};
    QTest::newRow("change inside") << "a\nb\nc"
                                   << "a\nx\nc" << QStringList{" a", "-b", "+x", " c"};
    // The empty older text is one empty line that matches neither a nor b; removing it and adding
    // a tie, so the removal goes first.
    QTest::newRow("empty old side") << ""
                                    << "a\nb" << QStringList{"-", "+a", "+b"};
    QTest::newRow("empty new side") << "a\nb"
                                    << "" << QStringList{"-a", "-b", "+"};
    QTest::newRow("trailing line break dropped") << "a\nb\n"
                                                 << "a\nb" << QStringList{" a", " b", "-"};
    QTest::newRow("trailing line break added") << "a"
                                               << "a\n"
                                               << QStringList{" a", "+"};
    // Carriage return and line feed each break, so the older side is a, "", b, "", "" against a,
    // b, ""; one of the empty lines is matched and the other two are removed.
    QTest::newRow("carriage return and line feed") << "a\r\nb\r\n"
                                                   << "a\nb\n"
                                                   << QStringList{" a", "-", " b", " ", "-"};
    QTest::newRow("white space is kept") << "a \nb"
                                         << "a\nb" << QStringList{"-a ", "+a", " b"};
    QTest::newRow("swapped lines: removals win a tie") << "a\nb"
                                                       << "b\na" << QStringList{"-a", " b", "+a"};
    // Dropping b would keep only c while adding a keeps b and c, so at(1, 0) = 1 is below at(0, 1)
    // = 2 and the addition comes first.
    QTest::newRow("an addition that keeps more lines goes first")
        << "b\nc"
        << "a\nb\nc" << QStringList{"+a", " b", " c"};
    QTest::newRow("a repeated line keeps the first") << "x\nx"
                                                     << "x" << QStringList{" x", "-x"};
    QTest::newRow("a shared start then a new end")
        << "a\nb"
        << "a\nb\nc\nd" << QStringList{" a", " b", "+c", "+d"};
    // numberedText ends in a line feed, so 30 lines split into 31, the last one empty.
    QTest::newRow("30 identical lines are listed")
        << numberedText(30) << numberedText(30)
        << signedLines(u' ', "line ", 1, 30) + QStringList{" "};
    // Chopping the last line feed leaves exactly 41 lines; 41 unchanged rows pass the limit of 40,
    // so none are shown and the diff is empty.
    QTest::newRow("41 identical lines give no rows")
        << numberedText(41).chopped(1) << numberedText(41).chopped(1) << QStringList();
    QTest::newRow("40 rows keep their unchanged rows")
        << numberedText(39).chopped(1) << numberedText(39, 20).chopped(1)
        << signedLines(u' ', "line ", 1, 19) + QStringList{"-line 20", "+changed 20"} +
               signedLines(u' ', "line ", 21, 39);
    // One more line makes 41 rows, so the unchanged ones are dropped.
    QTest::newRow("41 rows lose them")
        << numberedText(40).chopped(1) << numberedText(40, 20).chopped(1)
        << QStringList{"-line 20", "+changed 20"};
    QTest::newRow("100 lines, one changed")
        << numberedText(100) << numberedText(100, 50) << QStringList{"-line 50", "+changed 50"};
    // Only the trailing empty line is shared and each step ties, so all removals come before all
    // additions, and the shared empty row is dropped with the other unchanged rows.
    QTest::newRow("200 lines replaced")
        << numberedText(200) << QString(numberedText(200)).replace("line", "text")
        << signedLines(u'-', "line ", 1, 200) + signedLines(u'+', "text ", 1, 200);
}

void TestLineDiff::lines() {
    QFETCH(QString, older);
    QFETCH(QString, newer);
    QFETCH(QStringList, expected);
    QCOMPARE(written(TextDiffLine::lines(older, newer)), expected);
}

void TestLineDiff::splitsAtEveryLineBreak_data() {
    QTest::addColumn<QString>("text");
    QTest::addColumn<QStringList>("expected");

    // An empty text is one empty line rather than none, which is why the empty sides in lines_data
    // still show a row.
    QTest::newRow("empty") << "" << QStringList{""};
    QTest::newRow("one line") << "abc" << QStringList{"abc"};
    QTest::newRow("trailing line feed") << "a\n" << QStringList{"a", ""};
    // Carriage return and line feed count as two breaks, leaving an empty line between them.
    QTest::newRow("carriage return and line feed") << "a\r\nb" << QStringList{"a", "", "b"};
    QTest::newRow("lone carriage return") << "a\rb" << QStringList{"a", "b"};
    QTest::newRow("vertical tab and form feed") << "a\vb\fc" << QStringList{"a", "b", "c"};
    QTest::newRow("next line, line and paragraph separators")
        << QString::fromUtf16(u"a\u0085b\u2028c\u2029d") << QStringList{"a", "b", "c", "d"};
    QTest::newRow("tabs do not break") << "a\tb" << QStringList{"a\tb"};
    QTest::newRow("only breaks") << "\n\n" << QStringList{"", "", ""};
}

void TestLineDiff::splitsAtEveryLineBreak() {
    QFETCH(QString, text);
    QFETCH(QStringList, expected);
    QCOMPARE(diffLinesOf(text), expected);
}

void TestLineDiff::tableHoldsSuffixLengths() {
    // Cell (i, j) holds the longest common subsequence of the older lines from i on and the newer
    // lines from j on; index 4, one past the last line, gives 0.
    const LcsTable table = lcsTable({"a", "b", "c", "b"}, {"b", "c", "b", "a"});
    QCOMPARE(table.oldCount(), 4);
    QCOMPARE(table.newCount(), 4);
    QCOMPARE(table.at(0, 0), 3); // b c b
    QCOMPARE(table.at(1, 0), 3);
    QCOMPARE(table.at(0, 3), 1); // a
    QCOMPARE(table.at(3, 1), 1); // b against c b a
    QCOMPARE(table.at(4, 0), 0);
    QCOMPARE(table.at(0, 4), 0);

    // With an empty older side every cell is 0, even where the newer side still has lines left.
    const LcsTable empty = lcsTable({}, {"a"});
    QCOMPARE(empty.at(0, 0), 0);
    QCOMPARE(empty.at(0, 1), 0);
}

void TestLineDiff::everyRowHasItsOwnIdentity() {
    // Both calls get the same texts, so unique ids show that an id is not derived from a row's
    // text or place.
    const QList<TextDiffLine> first = TextDiffLine::lines("a\nb\nc", "a\nx\nc");
    const QList<TextDiffLine> second = TextDiffLine::lines("a\nb\nc", "a\nx\nc");
    QSet<QUuid> ids;
    for (const QList<TextDiffLine>* rows : {&first, &second}) {
        for (const TextDiffLine& row : *rows) {
            QVERIFY(!row.id.isNull());
            ids.insert(row.id);
        }
    }
    // The set only reaches the total row count if no id repeats.
    QCOMPARE(ids.size(), first.size() + second.size());
}

void TestLineDiff::kindNames() {
    // Each kind must survive a round trip through its name.
    for (TextDiffLine::Kind kind :
         {TextDiffLine::Kind::unchanged, TextDiffLine::Kind::added, TextDiffLine::Kind::removed})
        QVERIFY(enumFromString<TextDiffLine::Kind>(toString(kind)) == kind);
    QCOMPARE(toString(TextDiffLine::Kind::removed), QStringLiteral("removed"));
    // A name that is no kind gives an empty result.
    QVERIFY(!enumFromString<TextDiffLine::Kind>("changed"));
}

void TestLineDiff::matchesTheWalkOverTheWholeTable_data() {
    QTest::addColumn<int>("seed");
    QTest::addColumn<int>("count");
    QTest::addColumn<int>("edits");
    // Few edits on many lines leave long shared runs; many edits on few lines leave mostly short
    // ones.
    QTest::newRow("short, many edits") << 1 << 12 << 9;
    QTest::newRow("medium") << 2 << 120 << 20;
    QTest::newRow("long, few edits") << 3 << 400 << 4;
    QTest::newRow("long, many edits") << 4 << 400 << 150;
}

// Leaving the shared start out of the table must not change a single row.
void TestLineDiff::matchesTheWalkOverTheWholeTable() {
    QFETCH(int, seed);
    QFETCH(int, count);
    QFETCH(int, edits);
    std::mt19937 random(seed);
    // The generator is not reseeded between rounds, so each of the 20 rounds draws a new pair,
    // while the whole run repeats for a given seed.
    for (int round = 0; round < 20; ++round) {
        const auto [older, newer] = randomPair(random, count, edits);
        const QList<TextDiffLine> rows = lineDiffRows(older, newer);
        QCOMPARE(written(rows), referenceDiff(older, newer));
        // Matching at(0, 0) means the rows keep a longest common subsequence, not just any valid
        // one.
        QCOMPARE(unchangedCount(rows), qsizetype(lcsTable(older, newer).at(0, 0)));
    }
}

void TestLineDiff::largeInputsStillLeadFromOneSideToTheOther_data() {
    QTest::addColumn<int>("count");
    QTest::addColumn<int>("edits");
    QTest::addColumn<qsizetype>("maximumTableCells");
    QTest::addColumn<bool>("shortest");
    // 300 lines against about 300 need some 90,000 cells, far over the 1000 allowed, yet with only
    // 3 edits the diff must still be a longest one.
    QTest::newRow("middle searched") << 300 << 3 << qsizetype(1000) << true;
    // With 4 cells and 60 edits the diff may keep fewer common lines than the longest, so only the
    // rebuilding of both sides is checked.
    QTest::newRow("too many edits to search") << 300 << 60 << qsizetype(4) << false;
    // 2200 lines against about 2200 need over 4.8 million cells, past the 4,194,304 given here.
    QTest::newRow("default bound") << 2200 << 40 << qsizetype(4 * 1024 * 1024) << true;
}

// Texts too large to compare whole still give a diff whose rows rebuild both texts.
void TestLineDiff::largeInputsStillLeadFromOneSideToTheOther() {
    QFETCH(int, count);
    QFETCH(int, edits);
    QFETCH(qsizetype, maximumTableCells);
    QFETCH(bool, shortest);
    std::mt19937 random(7);
    for (int round = 0; round < 5; ++round) {
        const auto [older, newer] = randomPair(random, count, edits);
        const QList<TextDiffLine> rows = lineDiffRows(older, newer, maximumTableCells);
        // Leaving out the added rows must give the older lines, and leaving out the removed rows
        // the newer ones, in order, whatever the bound did to the search.
        QCOMPARE(sideOf(rows, TextDiffLine::Kind::added), older);
        QCOMPARE(sideOf(rows, TextDiffLine::Kind::removed), newer);
        if (shortest)
            QCOMPARE(unchangedCount(rows), qsizetype(lcsTable(older, newer).at(0, 0)));
    }
}

void TestLineDiff::aLargeFileWithFewChanges() {
    const QString older = numberedText(20000);
    QString newer = numberedText(20000, 12000);
    newer.replace("line 12001\n", "");
    newer += "the end\n";
    QCOMPARE(written(TextDiffLine::lines(older, newer)),
             (QStringList{"-line 12000", "-line 12001", "+changed 12000", "+the end"}));
}

QTEST_GUILESS_MAIN(TestLineDiff)
#include "tst_linediff.moc"
