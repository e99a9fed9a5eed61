#pragma once

#include "ui/detail/DetailSection.h"

// The notice shown for a skill of the shared workspace while no writable directory of its tool
// exists, with the way to add one.
class MissingDirectoryNotice : public DetailSection {
    Q_OBJECT

public:
    explicit MissingDirectoryNotice(QWidget* parent = nullptr);

    void syncWidgets(const SelectedSkill&) override {}
    ModelChanges followedChanges() const override { return {}; }

Q_SIGNALS:
    void addManagedDirectoryRequested();
};
