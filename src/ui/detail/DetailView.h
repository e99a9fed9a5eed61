#pragma once

#include "ui/detail/DetailSection.h"
#include "ui/detail/DetailSlots.h"

#include <QWidget>

#include <optional>

class AppModel;
class EmptyStateWidget;
class QScrollArea;
class QStackedWidget;
class SkillActionsBar;
class SkillCatalog;
class SkillEditor;
class SkillExtras;
class SkillInstalls;

// The detail column: the selected catalog entry as a column of sections in a fixed order, each
// shown while its condition holds; "Select a skill" while nothing is selected. It is made once
// and follows the model: every change updates the sections in place, so typing in the editor
// keeps its focus, caret and scroll position whatever the model publishes meanwhile.
class DetailView : public QWidget {
    Q_OBJECT

public:
    // The column wires the model's parts to its sections, each handed only the parts it uses;
    // the model itself serves the experiments, the surface policy, the workspace session, the
    // clock and the desktop services.
    explicit DetailView(AppModel& model, qreal editorVisibleLineCount = 12,
                        QWidget* parent = nullptr);

private:
    void addSection(DetailSlot slot, DetailSection* section);
    DetailSlotInputs slotInputs(const CatalogEntry& entry) const;
    // Brings the column up to date after a change: every shown section after a change of the
    // selection or the catalog (no change given), else the shown sections that follow it.
    void refreshFromModel(std::optional<ModelChange> change = std::nullopt);

    AppModel& m_model;
    const SkillCatalog& m_catalog;
    const SkillEditor& m_editor;
    const SkillExtras& m_extras;
    const SkillInstalls& m_installs;
    QStackedWidget* m_pages;
    EmptyStateWidget* m_emptyState;
    QScrollArea* m_scrollArea;
    QWidget* m_column;
    // The sections this build has, in column order.
    QList<std::pair<DetailSlot, DetailSection*>> m_sections;
    SkillActionsBar* m_actions;
    std::optional<QString> m_shownEntryID;
};
