#pragma once

#include "model/ExperimentFlags.h"

#include <QWidget>

class DataLabel;
class PillLabel;
class ToggleSwitch;

// One experiment: its title, an "Enabled" badge while it is on, its description, and a switch.
class ExperimentToggleRow : public QWidget {
    Q_OBJECT

public:
    explicit ExperimentToggleRow(const ExperimentDefinition& definition, QWidget* parent = nullptr);

    ExperimentFlag flag() const { return m_flag; }
    ToggleSwitch* toggle() const { return m_switch; }
    PillLabel* enabledBadge() const { return m_badge; }
    // Shows the flag on or off without reporting a switch.
    void setEnabledState(bool enabled);

Q_SIGNALS:
    // The user turned the switch.
    void toggled(bool enabled);

private:
    ExperimentFlag m_flag;
    PillLabel* m_badge;
    ToggleSwitch* m_switch;
};
