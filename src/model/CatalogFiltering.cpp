#include "model/CatalogFiltering.h"

#include "library/TextUtilities.h"

#include <QStringMatcher>

#include <cstring>

#include <algorithm>
#include <span>
#include <vector>

namespace {

// One kept row with what its comparisons need, worked out once per pass: a collator
// comparison costs far more than an integer one, and a sort makes n log n of them.
struct SortRow {
    const CatalogEntry* entry = nullptr;
    // Rows whose display names compare the same under the collator share a rank; a higher rank
    // goes after.
    qsizetype nameRank = 0;
    bool hasDate = false;
    qint64 date = 0;
};

// Gives `row` its rank after `previous`; false when `row` goes before it by name.
bool rankAfter(const SortRow& previous, SortRow& row, const QCollator& collator) {
    const int comparison =
        collator.compare(previous.entry->displayName(), row.entry->displayName());
    row.nameRank = previous.nameRank + (comparison < 0 ? 1 : 0);
    return comparison <= 0;
}

// Ranks rows that are in name order by comparing neighbours; false when they are not in order.
bool rankNeighbours(std::span<SortRow> rows, const QCollator& collator) {
    rows.front().nameRank = 0;
    for (size_t i = 1; i < rows.size(); ++i) {
        if (!rankAfter(rows[i - 1], rows[i], collator))
            return false;
    }
    return true;
}

bool rowLessByName(const SortRow& a, const SortRow& b, bool descending, const QCollator& collator) {
    if (a.nameRank != b.nameRank)
        return descending ? a.nameRank > b.nameRank : a.nameRank < b.nameRank;
    if (const int order = collator.compare(a.entry->slug(), b.entry->slug()); order != 0)
        return descending ? order > 0 : order < 0;
    const int order = compareCodePoints(a.entry->id, b.entry->id);
    return descending ? order > 0 : order < 0;
}

// `ranked` says the rows carry their name ranks already.
void sortByName(std::span<SortRow> rows, bool descending, bool ranked, const QCollator& collator) {
    if (rows.size() < 2)
        return;
    // The catalog comes sorted by name, so one pass over neighbours usually gives every rank.
    // Otherwise a stable sort by name first changes nothing in the result: rows of one rank keep
    // their relative order.
    if (!ranked && !rankNeighbours(rows, collator)) {
        std::stable_sort(rows.begin(), rows.end(), [&collator](const SortRow& a, const SortRow& b) {
            return collator.compare(a.entry->displayName(), b.entry->displayName()) < 0;
        });
        rankNeighbours(rows, collator);
    }
    // Distinct names already in ascending order are the result.
    const auto rankNotAbove = [](const SortRow& a, const SortRow& b) {
        return a.nameRank >= b.nameRank;
    };
    if (!descending && std::adjacent_find(rows.begin(), rows.end(), rankNotAbove) == rows.end())
        return;
    std::stable_sort(rows.begin(), rows.end(), [&](const SortRow& a, const SortRow& b) {
        return rowLessByName(a, b, descending, collator);
    });
}

// Rows of one date go by ascending name; rows without a date go last in both orders. Unranked
// rows get their names compared only between rows of one date.
void sortByDateThenName(std::span<SortRow> rows, bool newestFirst, bool ranked,
                        const QCollator& collator) {
    const auto undated = std::stable_partition(rows.begin(), rows.end(),
                                               [](const SortRow& row) { return row.hasDate; });
    if (newestFirst)
        std::stable_sort(rows.begin(), undated,
                         [](const SortRow& a, const SortRow& b) { return a.date > b.date; });
    else
        std::stable_sort(rows.begin(), undated,
                         [](const SortRow& a, const SortRow& b) { return a.date < b.date; });
    for (auto run = rows.begin(); run != undated;) {
        const auto end = std::find_if(run + 1, undated,
                                      [&run](const SortRow& row) { return row.date != run->date; });
        sortByName(std::span(run, end), false, ranked, collator);
        run = end;
    }
    sortByName(std::span(undated, rows.end()), false, ranked, collator);
}

// A UTF-16 unit folded for a search with an ASCII text. Only ASCII units and the few others whose
// case folding is ASCII (such as U+212A KELVIN SIGN) can match an ASCII text.
char32_t foldedForAsciiSearch(char16_t unit) {
    if (unit < 0x80)
        return unit >= u'A' && unit <= u'Z' ? unit + (u'a' - u'A') : unit;
    return QChar::toCaseFolded(char32_t(unit));
}

bool isAscii(const QString& text) {
    return std::all_of(text.cbegin(), text.cend(),
                       [](QChar unit) { return unit.unicode() < 0x80; });
}

// Finds a text in a row's name, slug, summary or path as QString::contains(…,
// Qt::CaseInsensitive) does: every UTF-16 unit case-folded on both sides. Qt's search folds
// each unit through its Unicode tables, which makes a text that few rows hold the costliest
// part of a pass; typed searches are nearly always ASCII, and those are folded here instead.
class EntryMatcher {
public:
    explicit EntryMatcher(const QString& text)
        : m_text(text)
        , m_matcher(text, Qt::CaseInsensitive)
        , m_isAscii(isAscii(text)) {
        if (m_isAscii)
            m_folded = text.toLower();
    }

    bool matches(const CatalogEntry& entry) const {
        return found(entry.displayName()) || found(entry.slug()) || found(entry.summary()) ||
               found(entry.path());
    }

private:
    bool found(QStringView field) const {
        if (m_isAscii)
            return containsFoldedAscii(field);
        if (m_text.size() == 1)
            return field.contains(m_text.front(), Qt::CaseInsensitive);
        return m_matcher.indexIn(field) >= 0;
    }

    bool containsFoldedAscii(QStringView field) const {
        const qsizetype length = m_folded.size();
        if (length == 0)
            return true;
        if (length > field.size())
            return false;
        const char16_t* units = field.utf16();
        const char16_t* text = QStringView(m_folded).utf16();
        const char16_t first = text[0];
        const char16_t firstUpper = first >= u'a' && first <= u'z' ? first - (u'a' - u'A') : first;
        for (qsizetype start = 0; start + length <= field.size(); ++start) {
            const char16_t unit = units[start];
            if (unit != first && unit != firstUpper &&
                (unit < 0x80 || foldedForAsciiSearch(unit) != first))
                continue;
            qsizetype i = 1;
            while (i < length && foldedForAsciiSearch(units[start + i]) == text[i])
                ++i;
            if (i == length)
                return true;
        }
        return false;
    }

    QString m_text;
    QStringMatcher m_matcher;
    bool m_isAscii;
    // The ASCII text lower-cased, which is its case folding.
    QString m_folded;
};

} // namespace

bool statusPassesFilter(CatalogStatus status, CatalogFilter filter) {
    switch (filter) {
    case CatalogFilter::all:
        return true;
    case CatalogFilter::localOnly:
        return status == CatalogStatus::localOnly;
    case CatalogFilter::synced:
        return status == CatalogStatus::synced || status == CatalogStatus::installed;
    case CatalogFilter::remoteOnly:
        return status == CatalogStatus::remoteOnly;
    case CatalogFilter::updateAvailable:
        return status == CatalogStatus::updateAvailable || status == CatalogStatus::modifiedLocally;
    case CatalogFilter::conflict:
        return status == CatalogStatus::conflict;
    }
    return false;
}

namespace {

// The rows of `entries` that pass the query, in its order.
std::vector<SortRow> sortedRows(const QList<CatalogEntry>& entries, const CatalogQuery& query,
                                const QCollator& collator) {
    const CatalogSortOrder order = query.sortOrder;
    const bool byDate = order == CatalogSortOrder::mostRecent || order == CatalogSortOrder::oldest;
    // Ranking a row by its neighbour right after the search has read its name finds the name
    // still in the cache, which halves the cost of the comparison. Without a search, an order by
    // date ranks only rows of one date instead.
    bool ranked = !query.searchText.isEmpty() || !byDate;
    const EntryMatcher matcher(query.searchText);
    std::vector<SortRow> rows;
    rows.reserve(entries.size());
    for (const CatalogEntry& entry : entries) {
        if (!statusPassesFilter(entry.status, query.filter))
            continue;
        if (!query.searchText.isEmpty() && !matcher.matches(entry))
            continue;
        if (query.collectionFeatureKeys &&
            !query.collectionFeatureKeys->contains(entry.featureKey()))
            continue;
        SortRow row;
        row.entry = &entry;
        if (const std::optional<QDateTime> date = entry.updatedAt()) {
            row.hasDate = true;
            row.date = date->toMSecsSinceEpoch();
        }
        if (ranked && !rows.empty())
            ranked = rankAfter(rows.back(), row, collator);
        rows.push_back(row);
    }
    switch (order) {
    case CatalogSortOrder::mostRecent:
        sortByDateThenName(rows, true, ranked, collator);
        break;
    case CatalogSortOrder::oldest:
        sortByDateThenName(rows, false, ranked, collator);
        break;
    case CatalogSortOrder::alphabeticalAscending:
        sortByName(rows, false, ranked, collator);
        break;
    case CatalogSortOrder::alphabeticalDescending:
        sortByName(rows, true, ranked, collator);
        break;
    }

    return rows;
}

} // namespace

QList<CatalogEntry> filteredEntries(const QList<CatalogEntry>& entries, const CatalogQuery& query,
                                    const QCollator& collator) {
    const std::vector<SortRow> rows = sortedRows(entries, query, collator);
    QList<CatalogEntry> result;
    result.reserve(qsizetype(rows.size()));
    for (const SortRow& row : rows)
        result.append(*row.entry);
    return result;
}

std::vector<qsizetype> orderedRowPositions(const QList<CatalogEntry>& entries,
                                           const CatalogQuery& query, const QCollator& collator) {
    CatalogQuery unsearched = query;
    unsearched.searchText.clear();
    const std::vector<SortRow> rows = sortedRows(entries, unsearched, collator);
    std::vector<qsizetype> positions;
    positions.reserve(rows.size());
    for (const SortRow& row : rows)
        positions.push_back(row.entry - entries.constData());
    return positions;
}

namespace {

// Between fields and rows, so that no match spans two of them; no ASCII text holds it.
constexpr char kNoAscii = char(0xff);

void appendFolded(QByteArray& bytes, const QString& field) {
    for (const QChar unit : field) {
        const char32_t folded = foldedForAsciiSearch(unit.unicode());
        bytes.append(folded < 0x80 ? char(folded) : kNoAscii);
    }
    bytes.append(kNoAscii);
}

} // namespace

CatalogSearchIndex::CatalogSearchIndex(const QList<CatalogEntry>& entries) {
    m_rowEnds.reserve(size_t(entries.size()));
    for (const CatalogEntry& entry : entries) {
        appendFolded(m_bytes, entry.displayName());
        appendFolded(m_bytes, entry.slug());
        appendFolded(m_bytes, entry.summary());
        appendFolded(m_bytes, entry.path());
        m_rowEnds.push_back(m_bytes.size());
    }
    m_bytes.squeeze();
}

bool CatalogSearchIndex::answers(const QString& text) {
    return isAscii(text);
}

std::vector<bool> CatalogSearchIndex::rowsHolding(const QString& text) const {
    const QByteArray needle = text.toLower().toLatin1();
    std::vector<bool> holding(m_rowEnds.size(), needle.isEmpty());
    if (needle.isEmpty())
        return holding;
    const char* const begin = m_bytes.constData();
    const char* const end = begin + m_bytes.size();
    auto rowEnd = m_rowEnds.cbegin();
    for (const char* from = begin; from < end;) {
        const void* hit =
            memmem(from, size_t(end - from), needle.constData(), size_t(needle.size()));
        if (!hit)
            break;
        // Hits come in order, and the rest of a row that holds the text need not be searched.
        rowEnd = std::upper_bound(rowEnd, m_rowEnds.cend(), static_cast<const char*>(hit) - begin);
        holding[size_t(rowEnd - m_rowEnds.cbegin())] = true;
        from = begin + *rowEnd;
    }
    return holding;
}

std::vector<qsizetype> positionsMatchingSearch(const QList<CatalogEntry>& entries,
                                               const std::vector<qsizetype>& positions,
                                               const QString& searchText,
                                               const CatalogSearchIndex* index) {
    if (searchText.isEmpty())
        return positions;
    std::vector<qsizetype> matching;
    if (index && CatalogSearchIndex::answers(searchText)) {
        const std::vector<bool> holding = index->rowsHolding(searchText);
        for (const qsizetype position : positions) {
            if (holding[size_t(position)])
                matching.push_back(position);
        }
        return matching;
    }
    const EntryMatcher matcher(searchText);
    for (const qsizetype position : positions) {
        if (matcher.matches(entries[position]))
            matching.push_back(position);
    }
    return matching;
}

CatalogRows::CatalogRows(QList<CatalogEntry> catalog, std::vector<qsizetype> positions)
    : m_catalog(std::move(catalog))
    , m_positions(std::make_shared<const std::vector<qsizetype>>(std::move(positions))) {}

bool CatalogRows::contains(const CatalogEntry& entry) const {
    return std::find(begin(), end(), entry) != end();
}

const std::vector<qsizetype>& CatalogRows::positions() const {
    static const std::vector<qsizetype> none;
    return m_positions ? *m_positions : none;
}

bool CatalogRows::isSameList(const CatalogRows& other) const {
    return m_positions == other.m_positions && m_catalog.constData() == other.m_catalog.constData();
}

bool compareEntriesByName(const CatalogEntry& a, const CatalogEntry& b, bool descending,
                          const QCollator& collator) {
    if (const int order = collator.compare(a.displayName(), b.displayName()); order != 0)
        return descending ? order > 0 : order < 0;
    if (const int order = collator.compare(a.slug(), b.slug()); order != 0)
        return descending ? order > 0 : order < 0;
    const int order = compareCodePoints(a.id, b.id);
    return descending ? order > 0 : order < 0;
}

bool compareEntriesByDate(const CatalogEntry& a, const CatalogEntry& b, bool newestFirst,
                          const QCollator& collator) {
    const std::optional<QDateTime> dateA = a.updatedAt();
    const std::optional<QDateTime> dateB = b.updatedAt();
    if (dateA.has_value() != dateB.has_value())
        return dateA.has_value();
    if (dateA && *dateA != *dateB)
        return newestFirst ? *dateA > *dateB : *dateA < *dateB;
    return compareEntriesByName(a, b, false, collator);
}

QList<CatalogEntry> quickSearchResults(const QList<CatalogEntry>& entries, const QString& query) {
    const QString text = trimmedWhitespaceAndNewlines(query);
    if (text.isEmpty())
        return entries.mid(0, 5);
    const EntryMatcher matcher(text);
    QList<CatalogEntry> results;
    for (const CatalogEntry& entry : entries) {
        if (!matcher.matches(entry))
            continue;
        results.append(entry);
        if (results.size() == 8)
            break;
    }
    return results;
}
