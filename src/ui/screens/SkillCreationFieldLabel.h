#pragma once

#include "ui/kit/DataLabel.h"

// The small upper-case label over a field of the skill creation window, as in "NAME".
class SkillCreationFieldLabel : public DataLabel {
    Q_OBJECT

public:
    explicit SkillCreationFieldLabel(const QString& title, QWidget* parent = nullptr);
};
