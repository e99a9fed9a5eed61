#pragma once

#include "model/ExperimentFlags.h"
#include "ui/kit/ScreenCard.h"

#include <functional>

class ExperimentToggleRow;
class PillLabel;

// The experiments of one group: the group's symbol, title and summary, how many of its
// experiments are on, and a row with a switch for each.
class ExperimentGroupCard : public ScreenCard {
    Q_OBJECT

public:
    ExperimentGroupCard(ExperimentGroup group, const QList<ExperimentDefinition>& definitions,
                        QWidget* parent = nullptr);

    // The group's symbol and tint.
    static QString symbol(ExperimentGroup group);
    static Theme::NamedColor tint(ExperimentGroup group);

    ExperimentGroup group() const { return m_group; }
    PillLabel* countPill() const { return m_count; }
    QList<ExperimentToggleRow*> rows() const { return m_rows; }
    // Shows each row on or off by `isEnabled`, and how many are on.
    void setEnabledStates(const std::function<bool(ExperimentFlag)>& isEnabled, int enabledCount);

Q_SIGNALS:
    void experimentToggled(ExperimentFlag flag, bool enabled);

private:
    ExperimentGroup m_group;
    PillLabel* m_count;
    QList<ExperimentToggleRow*> m_rows;
};
