#pragma once

#include "library/CatalogEntry.h"

#include <QCollator>
#include <QList>
#include <QSet>
#include <QString>

#include <optional>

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
};

// Whether a row of this status passes the filter.
bool statusPassesFilter(CatalogStatus status, CatalogFilter filter);

// The rows of `entries` that pass the query, in the query's sort order (stable). The search
// looks in each row's name, slug, summary and path, ignoring case but not diacritics.
QList<CatalogEntry> filteredEntries(const QList<CatalogEntry>& entries, const CatalogQuery& query,
                                    const QCollator& collator);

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
