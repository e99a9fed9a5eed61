#pragma once

#include "library/CatalogEntry.h"

#include <QByteArray>
#include <QCollator>
#include <QList>
#include <QSet>
#include <QString>

#include <optional>
#include <vector>

// What the catalog column shows: the search text, the status filter, the chosen collection and
// the sort order.
struct CatalogQuery {
    // Used as typed: a text of spaces is searched for as spaces.
    QString searchText;
    CatalogFilter filter = CatalogFilter::all;
    CatalogSortOrder sortOrder = CatalogSortOrder::mostRecent;
    // The feature keys of the rows in the chosen collection; absent while no collection filter
    // applies (none chosen, or the collections experiment off).
    std::optional<QSet<QString>> collectionFeatureKeys;

    bool operator==(const CatalogQuery&) const = default;
};

// Whether a row of this status passes the filter.
bool statusPassesFilter(CatalogStatus status, CatalogFilter filter);

// The rows of `entries` that pass the query, in the query's sort order (stable). The search
// looks in each row's name, slug, summary and path, ignoring case but not diacritics.
QList<CatalogEntry> filteredEntries(const QList<CatalogEntry>& entries, const CatalogQuery& query,
                                    const QCollator& collator);

// The positions in `entries` of the rows that pass the query's status filter and collection, in
// its sort order; its search text is left out. Searching these rows keeps their order and gives
// filteredEntries.
std::vector<qsizetype> orderedRowPositions(const QList<CatalogEntry>& entries,
                                           const CatalogQuery& query, const QCollator& collator);

// The searched fields of every row (name, slug, summary, path) folded as an ASCII search folds
// them, in one block of bytes: a search then reads one block of memory instead of four strings
// scattered over the heap for each row.
class CatalogSearchIndex {
public:
    explicit CatalogSearchIndex(const QList<CatalogEntry>& entries);
    // Whether the index can answer a search for `text`: it holds no more than ASCII can match.
    static bool answers(const QString& text);
    // For each row, whether it holds `text`, which the index answers.
    std::vector<bool> rowsHolding(const QString& text) const;

private:
    QByteArray m_bytes;
    std::vector<qsizetype> m_rowEnds;
};

// Those of `positions` whose rows of `entries` hold `searchText` as filteredEntries searches, in
// their order. `index`, built from `entries`, answers the texts it can.
std::vector<qsizetype> positionsMatchingSearch(const QList<CatalogEntry>& entries,
                                               const std::vector<qsizetype>& positions,
                                               const QString& searchText,
                                               const CatalogSearchIndex* index);

// The rows of `entries` at `positions`.
QList<CatalogEntry> entriesAt(const QList<CatalogEntry>& entries,
                              const std::vector<qsizetype>& positions);

// True when `a` goes before `b`: display name, then slug (both with `collator`), then id in
// code-point order; descending reverses all three.
bool compareEntriesByName(const CatalogEntry& a, const CatalogEntry& b, bool descending,
                          const QCollator& collator);

// True when `a` goes before `b` by `updatedAt`; rows without a date go last in both orders,
// and equal dates fall back to the ascending name order.
bool compareEntriesByDate(const CatalogEntry& a, const CatalogEntry& b, bool newestFirst,
                          const QCollator& collator);

// The menu-bar quick search over the whole catalog in its own order: the first 5 rows for a
// blank query, else the first 8 rows that hold the trimmed query.
QList<CatalogEntry> quickSearchResults(const QList<CatalogEntry>& entries, const QString& query);
