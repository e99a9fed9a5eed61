#pragma once

#include "library/SkillModels.h"

#include <QPushButton>

class QMenu;

// The "Install" pull-down of a skill that exists only in the shared workspace: one item per
// writable directory of the skill's tool, then "Add Managed Directory...".
class InstallMenuButton : public QPushButton {
    Q_OBJECT

public:
    explicit InstallMenuButton(QWidget* parent = nullptr);

    // The directories offered, in the order given.
    void setTargets(const QList<SkillRoot>& targets);

Q_SIGNALS:
    void installRequested(const SkillRoot& destination);
    void addManagedDirectoryRequested();

private:
    QMenu* m_menu;
    QList<SkillRoot> m_targets;
};
