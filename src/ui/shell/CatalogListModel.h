#pragma once

#include "library/CatalogEntry.h"
#include "model/CatalogFiltering.h"
#include "ui/shell/CatalogRowPresentation.h"

#include <QAbstractListModel>

#include <QFont>

#include <array>
#include <memory>
#include <optional>
#include <vector>

class AppModel;
class SkillExtras;

// The rows of the catalog list: the model's filtered entries in their order. A new list
// reaches the view as the rows removed, inserted and changed, so a keystroke in the search
// keeps the scroll position, the selection and the rows' cached layout.
class CatalogListModel : public QAbstractListModel {
    Q_OBJECT

public:
    enum Role { EntryIDRole = Qt::UserRole + 1 };

    CatalogListModel(const AppModel& model, const SkillExtras& extras, QObject* parent = nullptr);

    int rowCount(const QModelIndex& parent = {}) const override;
    QVariant data(const QModelIndex& index, int role) const override;

    void setEntries(const CatalogRows& entries);
    const CatalogEntry& entry(int row) const { return *m_rows[size_t(row)]; }
    // The row of the entry with this id, or -1.
    int rowOf(const QString& id) const;

    // What the row shows, worked out on first use and kept until the entry or the extras
    // change.
    const CatalogRowPresentation& presentation(int row) const;
    // Whether the summary fits on one line of `width` in `font`; what it measures is kept like
    // the presentation.
    bool summaryFitsOneLine(int row, const QFont& font, int width) const;
    // Extras and flags changed: every row works its presentation out again.
    void invalidatePresentations();

private:
    // The selected row shows the editor's draft (its quality, its template variables), so it
    // is worked out again on each draft change; the row the draft left shows its saved skill
    // again. Every other row keeps its cache.
    void refreshDraftRows();
    void refreshPresentation(const QString& id);

    struct RowCache {
        CatalogRowPresentation presentation;
        // The summary's width on one line: summed from its characters' widths (-1: not yet,
        // or text that must be shaped), and as shaped (-1: not yet).
        qreal summedAdvance = -1;
        qreal shapedAdvance = -1;
    };
    // Empty until the row is first sized or drawn: most of a long list never is.
    using CachedRow = std::unique_ptr<RowCache>;
    RowCache& cache(int row) const;

    // Where each current row goes in `entries`, -1 for a row that is gone.
    std::vector<int> destinationsIn(const CatalogRows& entries) const;
    // The new list as rows removed and inserted a run at a time; for a few runs only, since
    // each run moves every row after it.
    void applyRunByRun(const CatalogRows& entries, const std::vector<int>& destinations);
    // The new list in one step that moves the selection and the current row along with their
    // entries.
    void applyAsLayoutChange(const CatalogRows& entries, const std::vector<int>& destinations);
    // Points the rows into the new list; the old one is freed on a worker thread.
    void takeEntries(const CatalogRows& entries);
    // Takes the new rows; the old ones are freed on a worker thread.
    void replaceRows(const CatalogRows& entries, std::vector<CachedRow> caches);
    // The kept rows' caches, at their new rows, for those whose entry stayed the same.
    std::vector<CachedRow> carriedCaches(const CatalogRows& entries,
                                         const std::vector<int>& destinations);

    // The width of each printable ASCII character in the font the summaries were last measured
    // in. Shaping every summary to learn its width was most of the cost of laying out a long
    // list.
    struct AsciiAdvances {
        QFont font;
        std::array<qreal, 0x7f - 0x20> advances{};
    };
    qreal summedAdvance(const QString& text, const QFont& font) const;

    const AppModel& m_model;
    const SkillExtras& m_extras;
    mutable std::optional<AsciiAdvances> m_asciiAdvances;
    // The list the catalog handed over, which shares the catalog's rows.
    CatalogRows m_entries;
    // The entry of each row: in m_entries, or, while the rows change to a new list, in that list.
    std::vector<const CatalogEntry*> m_rows;
    mutable std::vector<CachedRow> m_caches;
    // The row whose presentation was last worked out with the draft.
    std::optional<QString> m_draftRowID;
};
