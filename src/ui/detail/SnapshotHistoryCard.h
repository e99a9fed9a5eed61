#pragma once

#include "editing/SkillFeatureState.h"
#include "ui/detail/DetailSection.h"

class DataLabel;
class SkillExtras;
class SnapshotCard;
class QBoxLayout;

// The snapshot history card: saves the current content as a snapshot, and lists the skill's
// snapshots newest first, each of which can be restored into the editor or removed.
class SnapshotHistoryCard : public DetailSection {
    Q_OBJECT

public:
    explicit SnapshotHistoryCard(SkillExtras& extras, QWidget* parent = nullptr);

    void syncWidgets(const SelectedSkill& selected) override;
    ModelChanges followedChanges() const override { return ModelChange::extras; }

private:
    SkillExtras& m_extras;
    QBoxLayout* m_list;
    QList<SnapshotCard*> m_cards;
    QList<SkillSnapshot> m_shown;
    DataLabel* m_empty;
    std::optional<CatalogEntry> m_entry;
};
