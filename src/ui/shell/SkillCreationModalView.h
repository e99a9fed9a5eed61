#pragma once

#include <QDialog>

// The sheet that holds the skill creation window. Closing it in any way ends the creation;
// the main window then clears the model's flag.
class SkillCreationModalView : public QDialog {
    Q_OBJECT

public:
    explicit SkillCreationModalView(QWidget* parent);
};
