/*
 * Checks the catalog's filtering, sorting and search functions over small hand-built lists of
 * CatalogEntry rows, each holding a local skill. filteredEntries applies a whole CatalogQuery
 * (search text, status filter, collection keys, sort order) in one call. Its result is compared
 * with a stable sort using the exported comparators. It is also compared with orderedRowPositions
 * followed by positionsMatchingSearch, with and without a prebuilt CatalogSearchIndex. Case
 * folding is checked against QString::contains, and quickSearchResults is checked for its own
 * trimming and row limits.
 */
#include "model/CatalogFiltering.h"

#include "support/CatalogFixtures.h"

#include <QRandomGenerator>
#include <QTest>

#include <algorithm>

using namespace CatalogFixtures;

namespace {

// The id also names the row's folder under /skills and serves as its hash. The slug is the
// lowercased name and the summary is cleared, so searches hit only fields a test sets. Day 0
// leaves the row undated, which the date sorts put last.
CatalogEntry row(const QString& id, const QString& name, CatalogStatus status, int day = 0) {
    CatalogEntry entry;
    entry.id = id;
    entry.localSkill = local(QStringLiteral("/skills/") + id, name, id);
    entry.localSkill->slug = name.toLower();
    entry.localSkill->summary.clear();
    if (day > 0)
        entry.localSkill->lastModifiedAt = at(day);
    entry.status = status;
    return entry;
}

// Already in display-name order, as the catalog is.
QList<CatalogEntry> rowsAt(const QList<CatalogEntry>& entries, std::vector<qsizetype> positions) {
    // CatalogRows yields the entries at the given positions in position order; copying them out
    // lets a position list be compared with a row list.
    const CatalogRows rows(entries, std::move(positions));
    return QList<CatalogEntry>(rows.begin(), rows.end());
}

// Seven rows in display-name order, holding each status once. beta-2 precedes beta-1 with names
// equal but for case, so the id tie-break shows. cafe and foxtrot share day 7, so the date sorts
// need their name tie-break.
QList<CatalogEntry> catalog() {
    using S = CatalogStatus;
    QList<CatalogEntry> entries{
        row("alpha", "Alpha", S::localOnly, 5),       row("beta-2", "beta", S::installed),
        row("beta-1", "Beta", S::remoteOnly),         row("cafe", "Café", S::synced, 7),
        row("delta", "Delta", S::modifiedLocally, 3), row("echo", "Echo", S::updateAvailable),
        row("foxtrot", "Foxtrot", S::conflict, 7),
    };
    // Only cafe has a summary and only delta a container path outside /skills, for the summary and
    // folder-path searches.
    entries[3].localSkill->summary = "Brews the morning report";
    entries[3].localSkill->containerPath = "/skills/c3";
    entries[4].localSkill->containerPath = "/work/tools/delta";
    return entries;
}

// Leaves collectionFeatureKeys at its default, which keeps every row.
CatalogQuery query(const QString& search, CatalogFilter filter, CatalogSortOrder order) {
    CatalogQuery result;
    result.searchText = search;
    result.filter = filter;
    result.sortOrder = order;
    return result;
}

// The rows in `order` by a stable sort with the public comparators.
QList<CatalogEntry> sortedByComparators(QList<CatalogEntry> entries, CatalogSortOrder order,
                                        const QCollator& collator) {
    // The bool picks newest-first for the date comparator and descending for the name comparator;
    // filteredEntries must match this reference row for row.
    std::stable_sort(entries.begin(), entries.end(),
                     [&](const CatalogEntry& a, const CatalogEntry& b) {
                         switch (order) {
                         case CatalogSortOrder::mostRecent:
                             return compareEntriesByDate(a, b, true, collator);
                         case CatalogSortOrder::oldest:
                             return compareEntriesByDate(a, b, false, collator);
                         case CatalogSortOrder::alphabeticalAscending:
                             return compareEntriesByName(a, b, false, collator);
                         case CatalogSortOrder::alphabeticalDescending:
                             return compareEntriesByName(a, b, true, collator);
                         }
                         return false;
                     });
    return entries;
}

} // namespace

class TestCatalogFiltering : public QObject {
    Q_OBJECT

private slots:
    void filterAndSort_data();
    void filterAndSort();
    void collectionFilter();
    void sortMatchesTheComparatorsOnAnyInput();
    void searchFoldsCaseAsQtDoes_data();
    void searchFoldsCaseAsQtDoes();
    void orderedRowsSearchedGiveTheFilteredRows_data();
    void orderedRowsSearchedGiveTheFilteredRows();
    void quickSearch_data();
    void quickSearch();
};

// Expected ids for catalog(). In ascending order beta-1 precedes beta-2 even though beta-2 comes
// first in the input, and descending reverses that id tie-break as well. In both date orders cafe
// and foxtrot (day 7) go by ascending name. The three undated rows go last by name.
void TestCatalogFiltering::filterAndSort_data() {
    QTest::addColumn<QString>("search");
    QTest::addColumn<CatalogFilter>("filter");
    QTest::addColumn<CatalogSortOrder>("order");
    QTest::addColumn<QStringList>("expected");
    using F = CatalogFilter;
    using O = CatalogSortOrder;

    QTest::newRow("ascending, id breaks the tie")
        << "" << F::all << O::alphabeticalAscending
        << QStringList{"alpha", "beta-1", "beta-2", "cafe", "delta", "echo", "foxtrot"};
    QTest::newRow("descending reverses the id tie-break too")
        << "" << F::all << O::alphabeticalDescending
        << QStringList{"foxtrot", "echo", "delta", "cafe", "beta-2", "beta-1", "alpha"};
    QTest::newRow("newest first, undated last by name")
        << "" << F::all << O::mostRecent
        << QStringList{"cafe", "foxtrot", "alpha", "delta", "beta-1", "beta-2", "echo"};
    QTest::newRow("oldest first, equal dates by ascending name, undated last")
        << "" << F::all << O::oldest
        << QStringList{"delta", "alpha", "cafe", "foxtrot", "beta-1", "beta-2", "echo"};
    // The synced filter also admits installed rows, and the updateAvailable filter admits
    // modifiedLocally ones.
    QTest::newRow("synced lists installed")
        << "" << F::synced << O::alphabeticalAscending << QStringList{"beta-2", "cafe"};
    QTest::newRow("update available lists modified")
        << "" << F::updateAvailable << O::alphabeticalAscending << QStringList{"delta", "echo"};
    QTest::newRow("descending, no names alike")
        << "" << F::updateAvailable << O::alphabeticalDescending << QStringList{"echo", "delta"};
    QTest::newRow("local only") << "" << F::localOnly << O::mostRecent << QStringList{"alpha"};
    QTest::newRow("remote only") << "" << F::remoteOnly << O::mostRecent << QStringList{"beta-1"};
    QTest::newRow("conflict") << "" << F::conflict << O::mostRecent << QStringList{"foxtrot"};
    QTest::newRow("search ignores case")
        << "ALPH" << F::all << O::mostRecent << QStringList{"alpha"};
    // filteredEntries uses the search text exactly as given, so the leading space finds nothing.
    QTest::newRow("search is not trimmed") << " alpha" << F::all << O::mostRecent << QStringList();
    // Matching only folds case, so é does not match e.
    QTest::newRow("plain letters miss accented ones")
        << "cafe" << F::all << O::mostRecent << QStringList();
    QTest::newRow("search in the summary")
        << "MORNING" << F::all << O::mostRecent << QStringList{"cafe"};
    QTest::newRow("search in the folder path")
        << "tools/" << F::all << O::mostRecent << QStringList{"delta"};
    // echo is undated, so it sorts after delta (day 3) in oldest order.
    QTest::newRow("search and filter together")
        << "e" << F::updateAvailable << O::oldest << QStringList{"delta", "echo"};
}

void TestCatalogFiltering::filterAndSort() {
    QFETCH(QString, search);
    QFETCH(CatalogFilter, filter);
    QFETCH(CatalogSortOrder, order);
    QFETCH(QStringList, expected);
    QCOMPARE(ids(filteredEntries(catalog(), query(search, filter, order), englishCollator())),
             expected);
}

// A key is local: followed by the local skill's path; workspace:W-9 matches no row and adds
// nothing. An empty set keeps no row at all, unlike leaving the keys at their default as query()
// does.
void TestCatalogFiltering::collectionFilter() {
    CatalogQuery collection =
        query("", CatalogFilter::all, CatalogSortOrder::alphabeticalAscending);
    collection.collectionFeatureKeys =
        QSet<QString>{"local:/skills/echo", "local:/skills/alpha", "workspace:W-9"};
    QCOMPARE(ids(filteredEntries(catalog(), collection, englishCollator())),
             QStringList({"alpha", "echo"}));
    collection.collectionFeatureKeys = QSet<QString>();
    QVERIFY(filteredEntries(catalog(), collection, englishCollator()).isEmpty());
}

// 200 rows come from a fixed seed, so any failure repeats. Ids run from 0 to 999, so some repeat.
// Names are mostly case variants from a short list. Days run 0 to 7, with 0 undated, and about a
// third of rows get slug other. For each order, with and without a search, and from both a
// shuffled and a name-sorted list, filteredEntries must equal the reference sort.
void TestCatalogFiltering::sortMatchesTheComparatorsOnAnyInput() {
    // Many names equal but for case, equal slugs and shared dates, next to names of their own.
    const QStringList names{"Alpha", "alpha", "ALPHA", "beta", "Gamma", "gamma", "Zulu", "élan"};
    QList<CatalogEntry> entries;
    QRandomGenerator random(42);
    for (int i = 0; i < 200; ++i) {
        const QString name = random.bounded(3) == 0 ? QStringLiteral("Skill %1").arg(i)
                                                    : names[random.bounded(int(names.size()))];
        CatalogEntry entry = row(QString::number(random.bounded(1000)), name,
                                 CatalogStatus::localOnly, random.bounded(8));
        if (random.bounded(3) == 0)
            entry.localSkill->slug = QStringLiteral("other");
        entries.append(entry);
    }
    const QCollator collator = englishCollator();
    // Shuffled, and in display-name order as the catalog comes.
    QList<CatalogEntry> inNameOrder = entries;
    std::stable_sort(inNameOrder.begin(), inNameOrder.end(),
                     [&](const CatalogEntry& a, const CatalogEntry& b) {
                         return collator.compare(a.displayName(), b.displayName()) < 0;
                     });
    // Every row holds "/" in its path: the search keeps them all.
    for (const QString& search : {QString(), QStringLiteral("/")}) {
        for (const QList<CatalogEntry>& input : {entries, inNameOrder}) {
            for (CatalogSortOrder order : enumValues<CatalogSortOrder>()) {
                const QList<CatalogEntry> expected = sortedByComparators(input, order, collator);
                const QList<CatalogEntry> sorted =
                    filteredEntries(input, query(search, CatalogFilter::all, order), collator);
                QCOMPARE(ids(sorted), ids(expected));
                // Comparing whole rows as well catches two rows with a shared id that come out
                // swapped.
                QCOMPARE(sorted, expected);
            }
        }
    }
}

// aaab contains AAB from its second letter, so a matcher that skips past a failed partial match
// would miss it. [ { @ ` differ from their partners only in the bit that separates ASCII cases,
// yet must not match. Single-character folding maps KELVIN SIGN to k and LONG S to s, but does not
// turn ß into ss or İ into i.
void TestCatalogFiltering::searchFoldsCaseAsQtDoes_data() {
    QTest::addColumn<QString>("name");
    QTest::addColumn<QString>("search");
    QTest::addColumn<bool>("found");
    QTest::newRow("letters of either case") << "Release Notes"
                                            << "nOTES" << true;
    QTest::newRow("at the very end") << "abc"
                                     << "BC" << true;
    QTest::newRow("longer than the name") << "ab"
                                          << "abc" << false;
    QTest::newRow("a partial match starts over") << "aaab"
                                                 << "AAB" << true;
    QTest::newRow("punctuation has no case") << "a[b@"
                                             << "A{B`" << false;
    QTest::newRow("digits and spaces") << "Skill 0042"
                                       << "l 004" << true;
    QTest::newRow("KELVIN SIGN folds to k") << "273 K"
                                            << "k" << true;
    QTest::newRow("LONG S folds to s") << "Miſſion"
                                       << "MISSION" << true;
    QTest::newRow("sharp s is not ss") << "Straße"
                                       << "strasse" << false;
    QTest::newRow("dotted capital I is not i") << "İstanbul"
                                               << "istanbul" << false;
    QTest::newRow("full-width letters are not ASCII") << "Ｓkill"
                                                      << "skill" << false;
    // The x follows a character stored as a surrogate pair.
    QTest::newRow("beside a character outside the BMP") << "𐐀x"
                                                        << "X" << true;
    QTest::newRow("accented search text") << "CAFÉ AU LAIT"
                                          << "café" << true;
    QTest::newRow("accented single letter") << "Crème"
                                            << "È" << true;
}

// The search agrees with QString::contains ignoring case, on both of its paths.
void TestCatalogFiltering::searchFoldsCaseAsQtDoes() {
    QFETCH(QString, name);
    QFETCH(QString, search);
    QFETCH(bool, found);
    // Guards the data row itself: each expectation must be what Qt gives.
    QCOMPARE(name.contains(search, Qt::CaseInsensitive), found);
    CatalogEntry entry;
    entry.id = QStringLiteral("1");
    entry.localSkill = LocalSkill();
    entry.localSkill->name = name;
    const QList<CatalogEntry> entries{entry};
    QCOMPARE(filteredEntries(entries, query(search, CatalogFilter::all, CatalogSortOrder::oldest),
                             englishCollator())
                 .size(),
             found ? 1 : 0);
    QCOMPARE(quickSearchResults(entries, search).size(), found ? 1 : 0);
    const CatalogSearchIndex index(entries);
    // The index path is checked over the single position 0.
    QCOMPARE(positionsMatchingSearch(entries, {0}, search, &index).size(), size_t(found ? 1 : 0));
}

// Searches cover empty, case-folded, path, accented and no-match text. They also include bc and
// lphab, which only a match running across two fields or two rows would find.
void TestCatalogFiltering::orderedRowsSearchedGiveTheFilteredRows_data() {
    QTest::addColumn<QString>("search");
    for (const char* search :
         {"", "a", "ALPHA", "be", "report", "/SKILLS/c", "tools/d", "é", "bc", "lphab", "k", "zz"})
        QTest::newRow(search) << QString::fromUtf8(search);
}

// The catalog orders its rows once and searches them as the user types: that must give what
// filtering the whole catalog gives, whatever the filter and order, with and without the index.
void TestCatalogFiltering::orderedRowsSearchedGiveTheFilteredRows() {
    QFETCH(QString, search);
    QList<CatalogEntry> entries = catalog();
    // A match may not run from one field into the next.
    CatalogEntry split = row(QStringLiteral("split"), QStringLiteral("Ab"), CatalogStatus::synced);
    split.localSkill->slug = QStringLiteral("cd");
    entries.append(split);
    // One index over every row, built before the loops, serves each filter and order.
    const CatalogSearchIndex index(entries);
    for (const CatalogFilter filter : {CatalogFilter::all, CatalogFilter::synced}) {
        for (const CatalogSortOrder order :
             {CatalogSortOrder::mostRecent, CatalogSortOrder::oldest,
              CatalogSortOrder::alphabeticalAscending, CatalogSortOrder::alphabeticalDescending}) {
            const CatalogQuery searched = query(search, filter, order);
            // orderedRowPositions applies the filter and the order. positionsMatchingSearch then
            // narrows those positions and keeps their order, and with an index or nullptr the rows
            // must equal filteredEntries.
            const std::vector<qsizetype> ordered =
                orderedRowPositions(entries, searched, englishCollator());
            const QList<CatalogEntry> expected =
                filteredEntries(entries, searched, englishCollator());
            QCOMPARE(rowsAt(entries, positionsMatchingSearch(entries, ordered, search, &index)),
                     expected);
            QCOMPARE(rowsAt(entries, positionsMatchingSearch(entries, ordered, search, nullptr)),
                     expected);
        }
    }
}

// quickSearchResults trims the query. A blank query returns the first five rows in input order,
// and a nonblank one returns at most eight matches. skill 11 matches only row 11, since Skill 1 is
// too short to contain it.
void TestCatalogFiltering::quickSearch_data() {
    QTest::addColumn<int>("rows");
    QTest::addColumn<QString>("query");
    QTest::addColumn<QStringList>("expected");
    QTest::newRow("empty query, first five") << 7 << "" << QStringList{"0", "1", "2", "3", "4"};
    QTest::newRow("blank query, first five") << 7 << " \t\n"
                                             << QStringList{"0", "1", "2", "3", "4"};
    QTest::newRow("fewer rows than five") << 3 << "" << QStringList{"0", "1", "2"};
    QTest::newRow("twelve matches, first eight")
        << 12 << "  SKILL\n"
        << QStringList{"0", "1", "2", "3", "4", "5", "6", "7"};
    QTest::newRow("one match") << 12 << "skill 11" << QStringList{"11"};
    QTest::newRow("no match") << 12 << "nothing" << QStringList();
}

void TestCatalogFiltering::quickSearch() {
    QFETCH(int, rows);
    QFETCH(QString, query);
    QFETCH(QStringList, expected);
    QList<CatalogEntry> entries;
    for (int i = 0; i < rows; ++i)
        entries.append(
            row(QString::number(i), QStringLiteral("Skill %1").arg(i), CatalogStatus::localOnly));
    QCOMPARE(ids(quickSearchResults(entries, query)), expected);
}

QTEST_GUILESS_MAIN(TestCatalogFiltering)
#include "tst_catalogfiltering.moc"
