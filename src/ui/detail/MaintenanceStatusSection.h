#pragma once

#include "editing/SkillFeatureState.h"
#include "editing/SkillStaleness.h"
#include "ui/detail/DetailSection.h"

class DataLabel;
class PillLabel;
class SkillExtras;

// "Last reviewed " and the date of the last review, or word that none was recorded.
QString reviewLine(const SkillReviewMetadata& review);

// Whether the skill is due for a review and why, when it was last reviewed, and a button that
// records a review now.
class MaintenanceStatusSection : public DetailSection {
    Q_OBJECT

public:
    explicit MaintenanceStatusSection(SkillExtras& extras, QWidget* parent = nullptr);

    void syncWidgets(const SelectedSkill& selected) override;
    ModelChanges followedChanges() const override { return ModelChange::extras; }
    void display(const std::optional<SkillStalenessAssessment>& assessment,
                 const SkillReviewMetadata& review);

private:
    SkillExtras& m_extras;
    QWidget* m_stateLine;
    PillLabel* m_state;
    DataLabel* m_detail;
    DataLabel* m_review;
    std::optional<CatalogEntry> m_entry;
};
