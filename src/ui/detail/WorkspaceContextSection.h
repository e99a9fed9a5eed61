#pragma once

#include "library/WorkspaceSkill.h"
#include "ui/detail/DetailSection.h"

#include <optional>

class AppModel;
class DataLabel;
class QPushButton;

// Who shared a workspace skill and who last updated it, whether the other members see it, and
// for the member who shared it a button that shows or hides it.
class WorkspaceContextSection : public DetailSection {
    Q_OBJECT

public:
    explicit WorkspaceContextSection(AppModel& model, QWidget* parent = nullptr);

    void syncWidgets(const SelectedSkill& selected) override;
    ModelChanges followedChanges() const override {
        return ModelChange::workspace | ModelChange::experiments;
    }

private:
    AppModel& m_model;
    DataLabel* m_sharedBy;
    DataLabel* m_lastUpdatedBy;
    DataLabel* m_visibility;
    QPushButton* m_discoverability;
    std::optional<WorkspaceSkill> m_skill;
};
