#pragma once

#include "editing/SkillQuality.h"
#include "ui/detail/DetailSection.h"

class DataLabel;
class PillLabel;
class SkillExtras;
class StatusRow;
class QBoxLayout;

// The quality score card: the score out of 100 with its grade, then one row per quality signal.
class QualityScoreCard : public DetailSection {
    Q_OBJECT

public:
    explicit QualityScoreCard(const SkillExtras& extras, QWidget* parent = nullptr);

    void syncWidgets(const SelectedSkill& selected) override;
    ModelChanges followedChanges() const override {
        return ModelChange::draft | ModelChange::extras;
    }
    void display(const std::optional<SkillQuality>& quality);

private:
    const SkillExtras& m_extras;
    QWidget* m_scoreLine;
    PillLabel* m_score;
    DataLabel* m_grade;
    QBoxLayout* m_signalList;
    QList<StatusRow*> m_signals;
    DataLabel* m_noScore;
};
