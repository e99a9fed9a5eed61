/*
 * Presents a catalog list as a flat Qt list model. It keeps pointers to the entries of the latest
 * list and one lazily built presentation cache per row, kept parallel to those pointers.
 * setEntries matches the new list against the shown rows by id. If kept rows stay in order and the
 * change is small, the view gets removals and insertions run by run; otherwise it gets a layout
 * change or a full reset. Presentations are built on first draw and carried over while an entry is
 * unchanged. Editor draft and selection signals refresh only the affected rows.
 */
#include "ui/shell/CatalogListModel.h"

#include "library/BackgroundWork.h"
#include "model/AppModel.h"
#include "model/SkillCatalog.h"
#include "model/SkillEditor.h"

#include <QFontMetricsF>
#include <QHash>

#include <algorithm>

CatalogListModel::CatalogListModel(const AppModel& model, const SkillExtras& extras,
                                   QObject* parent)
    : QAbstractListModel(parent)
    , m_model(model)
    , m_extras(extras) {
    // Both signals go to the same refresh, which rebuilds the selected row and the row that was
    // selected before.
    connect(&model.editor(), &SkillEditor::editorDraftChanged, this,
            &CatalogListModel::refreshDraftRows);
    connect(&model.catalog(), &SkillCatalog::selectedEntryIDChanged, this,
            &CatalogListModel::refreshDraftRows);
}

int CatalogListModel::rowCount(const QModelIndex& parent) const {
    // A flat list: only the invisible root has children.
    return parent.isValid() ? 0 : int(m_rows.size());
}

QVariant CatalogListModel::data(const QModelIndex& index, int role) const {
    // The row check also covers an index left over from before rows were removed.
    if (!index.isValid() || index.row() >= int(m_rows.size()))
        return {};
    const CatalogEntry& row = entry(index.row());
    switch (role) {
    case Qt::DisplayRole:
    case Qt::AccessibleTextRole:
        return row.displayName();
    case EntryIDRole:
        return row.id;
    default:
        return {};
    }
}

// Linear scan by id; the first match wins, and -1 means the id is not shown.
int CatalogListModel::rowOf(const QString& id) const {
    for (size_t row = 0; row < m_rows.size(); ++row) {
        if (m_rows[row]->id == id)
            return int(row);
    }
    return -1;
}

CatalogListModel::RowCache& CatalogListModel::cache(int row) const {
    CachedRow& cached = m_caches[size_t(row)];
    // An empty slot means the row was never drawn or its entry changed; summedAdvance starts at
    // -1, meaning not measured.
    if (!cached)
        cached = std::make_unique<RowCache>(
            RowCache{catalogRowPresentation(m_model, m_extras, entry(row)), -1});
    return *cached;
}

const CatalogRowPresentation& CatalogListModel::presentation(int row) const {
    return cache(row).presentation;
}

// Example with width 200: a summed width under 180 fits at once, one over 220 does not, and
// anything between, or a non-ASCII summary (summed -1), is shaped once and compared exactly.
bool CatalogListModel::summaryFitsOneLine(int row, const QFont& font, int width) const {
    RowCache& cached = cache(row);
    const QString& summary = cached.presentation.summary;
    if (cached.summedAdvance < 0)
        cached.summedAdvance = summedAdvance(summary, font);
    // Kerning and ligatures move a shaped line by a few per cent of the summed widths; only a
    // summary that close to the edge is shaped.
    constexpr qreal kShapingMargin = 0.1;
    if (cached.summedAdvance >= 0) {
        if (cached.summedAdvance < width * (1 - kShapingMargin))
            return true;
        if (cached.summedAdvance > width * (1 + kShapingMargin))
            return false;
    }
    if (cached.shapedAdvance < 0)
        cached.shapedAdvance = QFontMetricsF(font).horizontalAdvance(summary);
    return cached.shapedAdvance <= width;
}

qreal CatalogListModel::summedAdvance(const QString& text, const QFont& font) const {
    // The table of printable ASCII advances, from 0x20 upward, is rebuilt only when the font
    // differs from the one it was measured with.
    if (!m_asciiAdvances || m_asciiAdvances->font != font) {
        AsciiAdvances measured{font, {}};
        const QFontMetricsF metrics(font);
        for (size_t i = 0; i < measured.advances.size(); ++i)
            measured.advances[i] = metrics.horizontalAdvance(QChar(char16_t(0x20 + i)));
        m_asciiAdvances = std::move(measured);
    }
    qreal advance = 0;
    for (const QChar unit : text) {
        const char16_t code = unit.unicode();
        // Any control or non-ASCII code unit gives up with -1, so the caller shapes the text
        // instead.
        if (code < 0x20 || code >= 0x7f)
            return -1;
        advance += m_asciiAdvances->advances[code - 0x20];
    }
    return advance;
}

void CatalogListModel::invalidatePresentations() {
    // With no rows there is nothing for a view to re-measure.
    if (m_rows.empty())
        return;
    // Dropping every cache inside a layout change makes views ask again for content and sizes.
    Q_EMIT layoutAboutToBeChanged({}, QAbstractItemModel::VerticalSortHint);
    for (CachedRow& cached : m_caches)
        cached.reset();
    Q_EMIT layoutChanged({}, QAbstractItemModel::VerticalSortHint);
}

void CatalogListModel::refreshDraftRows() {
    const std::optional<QString> selected = m_model.catalog().selectedEntryID();
    // When the selection moves away, the old row is rebuilt as well, so it stops reflecting the
    // editor's draft.
    if (m_draftRowID && m_draftRowID != selected)
        refreshPresentation(*m_draftRowID);
    if (selected)
        refreshPresentation(*selected);
    m_draftRowID = selected;
}

void CatalogListModel::refreshPresentation(const QString& id) {
    const int row = rowOf(id);
    if (row < 0)
        return;
    CachedRow& cached = m_caches[size_t(row)];
    // Never drawn yet: it is worked out when it is.
    if (!cached)
        return;
    CatalogRowPresentation fresh = catalogRowPresentation(m_model, m_extras, entry(row));
    const CatalogRowPresentation& shown = cached->presentation;
    if (fresh == shown)
        return;
    // Height is taken to depend only on the summary text, on whether notes and collections are
    // present, and on the number of extras; other differences only repaint the row.
    const bool sameHeight = fresh.summary == shown.summary &&
                            fresh.sharingNotes.isEmpty() == shown.sharingNotes.isEmpty() &&
                            fresh.collections.isEmpty() == shown.collections.isEmpty() &&
                            fresh.extras.size() == shown.extras.size();
    if (!sameHeight) {
        // Stale measures would answer summaryFitsOneLine for the old summary.
        cached->summedAdvance = -1;
        cached->shapedAdvance = -1;
    }
    cached->presentation = std::move(fresh);
    Q_EMIT dataChanged(index(row), index(row));
    if (!sameHeight) {
        Q_EMIT layoutAboutToBeChanged({}, QAbstractItemModel::VerticalSortHint);
        Q_EMIT layoutChanged({}, QAbstractItemModel::VerticalSortHint);
    }
}

// Maps each old row to its new index, or -1 if gone. Example shrink: old [a,b,c,d], new [b,d]
// gives [-1,0,-1,1]. Example growth: old [a,c], new [a,b,c] gives [0,2]. If a walk fails to match
// every row of the shorter list, it falls back to a hash lookup by id.
std::vector<int> CatalogListModel::destinationsIn(const CatalogRows& entries) const {
    const qsizetype oldCount = qsizetype(m_rows.size());
    const qsizetype newCount = entries.size();
    std::vector<int> destinations(size_t(oldCount), -1);
    // A search narrows or widens the list without moving rows; then one walk over both lists
    // finds every row.
    qsizetype next = 0;
    if (newCount <= oldCount) {
        for (qsizetype row = 0; row < oldCount && next < newCount; ++row) {
            if (entry(int(row)).id == entries[next].id)
                destinations[size_t(row)] = int(next++);
        }
        if (next == newCount)
            return destinations;
    } else {
        qsizetype row = 0;
        for (; next < newCount && row < oldCount; ++next) {
            if (entries[next].id == entry(int(row)).id)
                destinations[size_t(row++)] = int(next);
        }
        if (row == oldCount)
            return destinations;
    }
    QHash<QString, int> newRows;
    newRows.reserve(newCount);
    for (qsizetype i = 0; i < newCount; ++i)
        newRows.insert(entries[i].id, int(i));
    for (qsizetype row = 0; row < oldCount; ++row)
        destinations[size_t(row)] = newRows.value(entry(int(row)).id, -1);
    return destinations;
}

std::vector<CatalogListModel::CachedRow>
CatalogListModel::carriedCaches(const CatalogRows& entries, const std::vector<int>& destinations) {
    // Only rows whose entry is equal in the new list keep their cache; all other slots start
    // empty.
    std::vector<CachedRow> caches(size_t(entries.size()));
    for (size_t row = 0; row < destinations.size(); ++row) {
        const int destination = destinations[row];
        if (destination >= 0 && entry(int(row)) == entries.at(destination))
            caches[size_t(destination)] = std::move(m_caches[row]);
    }
    return caches;
}

void CatalogListModel::setEntries(const CatalogRows& entries) {
    // The same list needs no signals at all.
    if (entries.isSameList(m_entries))
        return;
    const std::vector<int> destinations = destinationsIn(entries);

    // Rows that stay must keep their order; a new sort order is a new list.
    int lastKept = -1;
    // Kept rows must map to rising indices; one drop, as when a and b swap, means a reorder that
    // run-by-run signals cannot express.
    for (const int destination : destinations) {
        if (destination < 0)
            continue;
        if (destination < lastKept) {
            // The caches are carried over before the old rows are replaced.
            std::vector<CachedRow> caches = carriedCaches(entries, destinations);
            beginResetModel();
            replaceRows(entries, std::move(caches));
            endResetModel();
            return;
        }
        lastKept = destination;
    }

    // Each run of removed or inserted rows is one step for the view, and moves every row after
    // it.
    std::vector<bool> kept(size_t(entries.size()), false);
    int keptCount = 0;
    for (const int destination : destinations) {
        if (destination >= 0) {
            kept[size_t(destination)] = true;
            ++keptCount;
        }
    }
    // Example: old [a,b,c], new [a,x,c] gives destinations [0,-1,1], so one removed run, and kept
    // [true,false,true], so one inserted run: 2 runs and 2 moved rows.
    int runs = 0;
    for (size_t row = 0; row < destinations.size(); ++row) {
        if (destinations[row] < 0 && (row == 0 || destinations[row - 1] >= 0))
            ++runs;
    }
    for (size_t row = 0; row < kept.size(); ++row) {
        if (!kept[row] && (row == 0 || kept[row - 1]))
            ++runs;
    }
    const qsizetype movedRows = qsizetype(m_rows.size()) - keptCount + entries.size() - keptCount;
    constexpr int kMostRunsOneByOne = 8;
    constexpr qsizetype kMostRowsOneByOne = 256;
    // At most 8 runs and 256 moved rows are signalled one step at a time; larger changes become a
    // single layout change.
    if (runs <= kMostRunsOneByOne && movedRows <= kMostRowsOneByOne)
        applyRunByRun(entries, destinations);
    else
        applyAsLayoutChange(entries, destinations);
}

// Requires the kept rows to already be in new order, as setEntries checks.
void CatalogListModel::applyRunByRun(const CatalogRows& entries,
                                     const std::vector<int>& destinations) {
    // Remove runs of rows that are gone, from the end so that earlier rows keep their numbers.
    for (int end = int(destinations.size()) - 1; end >= 0;) {
        if (destinations[size_t(end)] >= 0) {
            --end;
            continue;
        }
        int start = end;
        // Widens the run backwards over every adjacent removed row.
        while (start > 0 && destinations[size_t(start - 1)] < 0)
            --start;
        beginRemoveRows({}, start, end);
        m_rows.erase(m_rows.begin() + start, m_rows.begin() + end + 1);
        m_caches.erase(m_caches.begin() + start, m_caches.begin() + end + 1);
        endRemoveRows();
        end = start - 1;
    }

    // What is left is in the new order: insert the runs of new rows between the kept ones and
    // refresh kept rows whose entry changed.
    int changedFirst = -1;
    int changedLast = -1;
    int row = 0;
    for (int next = 0; next < int(entries.size());) {
        // A kept row with the same id but a changed entry is pointed at the new entry and loses
        // its cache.
        if (row < int(m_rows.size()) && entry(row).id == entries.at(next).id) {
            if (!(entry(row) == entries.at(next))) {
                m_rows[size_t(row)] = &entries.at(next);
                m_caches[size_t(row)].reset();
                changedFirst = changedFirst < 0 ? row : changedFirst;
                changedLast = row;
            }
            ++row;
            ++next;
            continue;
        }
        int runEnd = next;
        // The run of new rows goes up to the next entry whose id matches the current kept row, or
        // to the end of the list.
        while (runEnd < int(entries.size()) &&
               !(row < int(m_rows.size()) && entry(row).id == entries.at(runEnd).id))
            ++runEnd;
        const int count = runEnd - next;
        beginInsertRows({}, row, row + count - 1);
        std::vector<const CatalogEntry*> inserted;
        inserted.reserve(size_t(count));
        for (int i = next; i < runEnd; ++i)
            inserted.push_back(&entries.at(i));
        m_rows.insert(m_rows.begin() + row, inserted.cbegin(), inserted.cend());
        // Inserted rows get empty caches and are built when drawn.
        std::vector<CachedRow> uncached;
        uncached.resize(size_t(count));
        m_caches.insert(m_caches.begin() + row, std::make_move_iterator(uncached.begin()),
                        std::make_move_iterator(uncached.end()));
        endInsertRows();
        row += count;
        next = runEnd;
    }
    // The rows now hold the same entries as the new list; taking it frees the old one.
    takeEntries(entries);
    if (changedFirst >= 0) {
        // A changed row may change height as well as content.
        Q_EMIT dataChanged(index(changedFirst), index(changedLast));
        Q_EMIT layoutAboutToBeChanged({}, QAbstractItemModel::VerticalSortHint);
        Q_EMIT layoutChanged({}, QAbstractItemModel::VerticalSortHint);
    }
}

// Rebuilds every row pointer from the new list, so rows no longer point into the old one.
void CatalogListModel::takeEntries(const CatalogRows& entries) {
    std::vector<const CatalogEntry*> rows;
    rows.reserve(size_t(entries.size()));
    for (const CatalogEntry& entry : entries)
        rows.push_back(&entry);
    m_rows = std::move(rows);
    // The old list may hold the last copy of a whole catalog.
    releaseInBackground(AppModel::workerThreads(), std::exchange(m_entries, entries));
}

void CatalogListModel::replaceRows(const CatalogRows& entries, std::vector<CachedRow> caches) {
    takeEntries(entries);
    // The old caches are released off the main thread, together with the old list.
    releaseInBackground(AppModel::workerThreads(), std::exchange(m_caches, std::move(caches)));
}

void CatalogListModel::applyAsLayoutChange(const CatalogRows& entries,
                                           const std::vector<int>& destinations) {
    // Persistent indexes still hold old row numbers here, so they can be remapped through
    // destinations after the rows are replaced.
    Q_EMIT layoutAboutToBeChanged();
    replaceRows(entries, carriedCaches(entries, destinations));
    const QModelIndexList before = persistentIndexList();
    QModelIndexList after;
    after.reserve(before.size());
    for (const QModelIndex& moved : before) {
        const int destination = destinations[size_t(moved.row())];
        // Indexes of removed rows become invalid.
        after.append(destination < 0 ? QModelIndex() : index(destination));
    }
    changePersistentIndexList(before, after);
    Q_EMIT layoutChanged();
}
