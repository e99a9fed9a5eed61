#include "ui/shell/CatalogListModel.h"

#include "model/AppModel.h"
#include "model/SkillCatalog.h"
#include "model/SkillEditor.h"

#include <QFontMetricsF>
#include <QHash>

CatalogListModel::CatalogListModel(const AppModel& model, const SkillExtras& extras,
                                   QObject* parent)
    : QAbstractListModel(parent)
    , m_model(model)
    , m_extras(extras) {
    connect(&model.editor(), &SkillEditor::editorDraftChanged, this,
            &CatalogListModel::refreshDraftRows);
    connect(&model.catalog(), &SkillCatalog::selectedEntryIDChanged, this,
            &CatalogListModel::refreshDraftRows);
}

int CatalogListModel::rowCount(const QModelIndex& parent) const {
    return parent.isValid() ? 0 : int(m_rows.size());
}

QVariant CatalogListModel::data(const QModelIndex& index, int role) const {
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

int CatalogListModel::rowOf(const QString& id) const {
    for (size_t i = 0; i < m_rows.size(); ++i) {
        if (m_rows[i].entry.id == id)
            return int(i);
    }
    return -1;
}

const CatalogRowPresentation& CatalogListModel::presentation(int row) const {
    const Row& cached = m_rows[size_t(row)];
    if (!cached.presentation)
        cached.presentation = catalogRowPresentation(m_model, m_extras, cached.entry);
    return *cached.presentation;
}

qreal CatalogListModel::summaryAdvance(int row, const QFont& font) const {
    const Row& cached = m_rows[size_t(row)];
    if (cached.summaryAdvance < 0)
        cached.summaryAdvance = QFontMetricsF(font).horizontalAdvance(presentation(row).summary);
    return cached.summaryAdvance;
}

void CatalogListModel::invalidatePresentations() {
    if (m_rows.empty())
        return;
    Q_EMIT layoutAboutToBeChanged({}, QAbstractItemModel::VerticalSortHint);
    for (Row& row : m_rows) {
        row.presentation.reset();
        row.summaryAdvance = -1;
    }
    Q_EMIT layoutChanged({}, QAbstractItemModel::VerticalSortHint);
}

void CatalogListModel::refreshDraftRows() {
    const std::optional<QString> selected = m_model.catalog().selectedEntryID();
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
    Row& cached = m_rows[size_t(row)];
    // Never drawn yet: it is worked out when it is.
    if (!cached.presentation)
        return;
    CatalogRowPresentation fresh = catalogRowPresentation(m_model, m_extras, cached.entry);
    if (fresh == *cached.presentation)
        return;
    const bool sameHeight =
        fresh.summary == cached.presentation->summary &&
        fresh.sharingNotes.isEmpty() == cached.presentation->sharingNotes.isEmpty() &&
        fresh.collections.isEmpty() == cached.presentation->collections.isEmpty() &&
        fresh.extras.size() == cached.presentation->extras.size();
    if (!sameHeight)
        cached.summaryAdvance = -1;
    cached.presentation = std::move(fresh);
    Q_EMIT dataChanged(index(row), index(row));
    if (!sameHeight) {
        Q_EMIT layoutAboutToBeChanged({}, QAbstractItemModel::VerticalSortHint);
        Q_EMIT layoutChanged({}, QAbstractItemModel::VerticalSortHint);
    }
}

void CatalogListModel::replaceAll(const QList<CatalogEntry>& entries) {
    beginResetModel();
    m_rows.clear();
    m_rows.reserve(size_t(entries.size()));
    for (const CatalogEntry& entry : entries)
        m_rows.push_back(Row{entry, std::nullopt, -1});
    endResetModel();
}

void CatalogListModel::setEntries(const QList<CatalogEntry>& entries) {
    QHash<QString, int> newRows;
    newRows.reserve(entries.size());
    for (int i = 0; i < int(entries.size()); ++i)
        newRows.insert(entries[i].id, i);

    // Rows that stay must keep their order; a new sort order is a new list.
    int lastKept = -1;
    for (const Row& row : m_rows) {
        const auto found = newRows.constFind(row.entry.id);
        if (found == newRows.cend())
            continue;
        if (*found < lastKept) {
            replaceAll(entries);
            return;
        }
        lastKept = *found;
    }

    // Remove runs of rows that are gone, from the end so that earlier rows keep their numbers.
    for (int end = int(m_rows.size()) - 1; end >= 0;) {
        if (newRows.contains(m_rows[size_t(end)].entry.id)) {
            --end;
            continue;
        }
        int start = end;
        while (start > 0 && !newRows.contains(m_rows[size_t(start - 1)].entry.id))
            --start;
        beginRemoveRows({}, start, end);
        m_rows.erase(m_rows.begin() + start, m_rows.begin() + end + 1);
        endRemoveRows();
        end = start - 1;
    }

    // What is left is in the new order: insert the runs of new rows between the kept ones and
    // refresh kept rows whose entry changed.
    int changedFirst = -1;
    int changedLast = -1;
    int row = 0;
    for (int next = 0; next < int(entries.size());) {
        if (row < int(m_rows.size()) && m_rows[size_t(row)].entry.id == entries[next].id) {
            Row& kept = m_rows[size_t(row)];
            if (!(kept.entry == entries[next])) {
                kept = Row{entries[next], std::nullopt, -1};
                changedFirst = changedFirst < 0 ? row : changedFirst;
                changedLast = row;
            }
            ++row;
            ++next;
            continue;
        }
        int runEnd = next;
        while (runEnd < int(entries.size()) &&
               !(row < int(m_rows.size()) && m_rows[size_t(row)].entry.id == entries[runEnd].id))
            ++runEnd;
        beginInsertRows({}, row, row + (runEnd - next) - 1);
        std::vector<Row> inserted;
        inserted.reserve(size_t(runEnd - next));
        for (int i = next; i < runEnd; ++i)
            inserted.push_back(Row{entries[i], std::nullopt, -1});
        m_rows.insert(m_rows.begin() + row, std::make_move_iterator(inserted.begin()),
                      std::make_move_iterator(inserted.end()));
        endInsertRows();
        row += runEnd - next;
        next = runEnd;
    }
    if (changedFirst >= 0) {
        // A changed row may change height as well as content.
        Q_EMIT dataChanged(index(changedFirst), index(changedLast));
        Q_EMIT layoutAboutToBeChanged({}, QAbstractItemModel::VerticalSortHint);
        Q_EMIT layoutChanged({}, QAbstractItemModel::VerticalSortHint);
    }
}
