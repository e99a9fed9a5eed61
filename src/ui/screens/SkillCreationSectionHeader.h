#pragma once

#include "ui/kit/DataLabel.h"

// The heading of a column of the skill creation window.
class SkillCreationSectionHeader : public DataLabel {
    Q_OBJECT

public:
    explicit SkillCreationSectionHeader(const QString& title, QWidget* parent = nullptr);
};
