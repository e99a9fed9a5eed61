#pragma once

#include "ui/detail/DetailSection.h"

class AppModel;
class DataLabel;
class PillLabel;
class SkillExtras;
class StatusPill;
class SymbolView;

// The first card of the detail column: the entry's tool, name and catalog status, its
// description, and, with staleness alerts on, a badge saying how overdue its review is.
class SkillHeaderView : public DetailSection {
    Q_OBJECT

public:
    SkillHeaderView(const AppModel& model, const SkillExtras& extras, QWidget* parent = nullptr);

    void syncWidgets(const SelectedSkill& selected) override;
    ModelChanges followedChanges() const override {
        return ModelChange::extras | ModelChange::experiments;
    }

private:
    const AppModel& m_model;
    const SkillExtras& m_extras;
    SymbolView* m_toolIcon;
    DataLabel* m_name;
    StatusPill* m_status;
    DataLabel* m_summary;
    PillLabel* m_stalenessBadge;
};
