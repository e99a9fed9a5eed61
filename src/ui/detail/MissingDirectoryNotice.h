#pragma once

#include "ui/detail/DetailSection.h"

// The notice shown for a skill of the shared workspace while no writable directory of its tool
// exists, with the way to add one.
class MissingDirectoryNotice : public DetailSection {
    Q_OBJECT

public:
    explicit MissingDirectoryNotice(QWidget* parent = nullptr);

    void sync(const CatalogEntry&) override {}

Q_SIGNALS:
    void addManagedDirectoryRequested();
};
