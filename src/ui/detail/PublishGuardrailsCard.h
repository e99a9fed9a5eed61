#pragma once

#include "editing/PublishGuardrails.h"
#include "ui/detail/DetailSection.h"

class DataLabel;
class SkillExtras;
class StatusRow;
class QBoxLayout;

// The publish guardrails card: the advisories that stand before publishing the skill, or word
// that it is ready.
class PublishGuardrailsCard : public DetailSection {
    Q_OBJECT

public:
    explicit PublishGuardrailsCard(const SkillExtras& extras, QWidget* parent = nullptr);

    void syncWidgets(const SelectedSkill& selected) override;
    ModelChanges followedChanges() const override {
        return ModelChange::draft | ModelChange::extras;
    }
    void display(const std::optional<PublishGuardrails>& guardrails);

private:
    const SkillExtras& m_extras;
    DataLabel* m_summary;
    QBoxLayout* m_warningList;
    QList<StatusRow*> m_warnings;
    DataLabel* m_ready;
};
