#pragma once

#include "library/CatalogEntry.h"

#include <QByteArray>
#include <QCollator>
#include <QList>
#include <QSet>
#include <QString>

#include <iterator>
#include <memory>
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

// Rows of a catalog in an order of their own, as the catalog column shows them: positions in
// the catalog's list, which they share instead of copying its rows. Copies share the positions.
class CatalogRows {
public:
    class const_iterator {
    public:
        using iterator_category = std::forward_iterator_tag;
        using value_type = CatalogEntry;
        using difference_type = qsizetype;
        using pointer = const CatalogEntry*;
        using reference = const CatalogEntry&;

        const_iterator() = default;
        const_iterator(const CatalogRows* rows, qsizetype row)
            : m_rows(rows)
            , m_row(row) {}
        reference operator*() const { return m_rows->at(m_row); }
        pointer operator->() const { return &m_rows->at(m_row); }
        const_iterator& operator++() {
            ++m_row;
            return *this;
        }
        const_iterator operator++(int) {
            const const_iterator before = *this;
            ++m_row;
            return before;
        }
        bool operator==(const const_iterator&) const = default;

    private:
        const CatalogRows* m_rows = nullptr;
        qsizetype m_row = 0;
    };

    CatalogRows() = default;
    CatalogRows(QList<CatalogEntry> catalog, std::vector<qsizetype> positions);

    qsizetype size() const { return m_positions ? qsizetype(m_positions->size()) : 0; }
    bool isEmpty() const { return size() == 0; }
    const CatalogEntry& at(qsizetype row) const {
        return m_catalog.at((*m_positions)[size_t(row)]);
    }
    const CatalogEntry& operator[](qsizetype row) const { return at(row); }
    const CatalogEntry& first() const { return at(0); }
    const CatalogEntry& constFirst() const { return at(0); }
    bool contains(const CatalogEntry& entry) const;
    const_iterator begin() const { return {this, 0}; }
    const_iterator end() const { return {this, size()}; }
    const_iterator cbegin() const { return begin(); }
    const_iterator cend() const { return end(); }

    // The positions of the rows in the catalog.
    const std::vector<qsizetype>& positions() const;
    // Whether both are one list handed out twice: the same positions in the same catalog.
    bool isSameList(const CatalogRows& other) const;

private:
    QList<CatalogEntry> m_catalog;
    std::shared_ptr<const std::vector<qsizetype>> m_positions;
};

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
