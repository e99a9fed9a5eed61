#pragma once

#include "ui/detail/DetailSection.h"
#include "ui/detail/FeatureItemEditor.h"

class Clock;
class DataLabel;
class QAbstractButton;
class QBoxLayout;
class QLineEdit;
class QPushButton;
class SkillExtras;
class SymbolView;

// One checklist item: its completion mark, its title, "Remove", and when it was completed or
// last edited.
class RunbookItemEditor : public FeatureItemEditorOf<SkillRunbookItem> {
    Q_OBJECT

public:
    RunbookItemEditor(SkillExtras& extras, const Clock& clock, QWidget* parent = nullptr);

protected:
    bool redraw() override;

private:
    QAbstractButton* m_check = nullptr;
    QLineEdit* m_title;
    DataLabel* m_date;
    // The item as last drawn, which the check button toggles.
    std::optional<SkillRunbookItem> m_shown;
};

// The entry's runbook: the steps to verify before trusting or sharing the skill, each with a
// mark, how many are complete, and a reset of every mark.
class RunbookChecklistSection : public DetailSection {
    Q_OBJECT

public:
    RunbookChecklistSection(SkillExtras& extras, const Clock& clock, QWidget* parent = nullptr);

    void syncWidgets(const SelectedSkill& selected) override;
    ModelChanges followedChanges() const override { return ModelChange::extras; }

private:
    SkillExtras& m_extras;
    const Clock& m_clock;
    std::optional<CatalogEntry> m_entry;
    DataLabel* m_count;
    QPushButton* m_reset;
    QBoxLayout* m_list;
    QList<RunbookItemEditor*> m_editors;
    DataLabel* m_empty;
};
