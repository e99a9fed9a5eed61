#pragma once

#include "editing/SkillFeatureState.h"
#include "ui/detail/DetailSection.h"

#include <QUuid>

#include <optional>

class DataLabel;
class PillLabel;
class QCheckBox;
class QLineEdit;
class QPushButton;
class QScrollArea;
class SkillExtras;

// A collection's name on a capsule in the collection's colour.
void showCollectionBadge(PillLabel* badge, const SkillCollection& collection);
// "1 skill", "0 skills", "3 skills".
QString collectionMemberCount(qsizetype count);

// One collection of the assignment list: a check box for the selected entry's membership, the
// collection's badge and how many skills it holds. A click anywhere on the row flips the box.
class CollectionAssignmentRow : public QWidget {
    Q_OBJECT

public:
    explicit CollectionAssignmentRow(QWidget* parent = nullptr);

    void display(const SkillCollection& collection, bool member, qsizetype count);
    const QUuid& collectionID() const { return m_collectionID; }

Q_SIGNALS:
    void membershipToggled(const QUuid& collectionID, bool member);

protected:
    void mouseReleaseEvent(QMouseEvent* event) override;

private:
    QUuid m_collectionID;
    QCheckBox* m_box;
    PillLabel* m_badge;
    DataLabel* m_count;
};

// The named packs the selected entry belongs to, its membership in every collection, and a row
// that makes a new collection holding the entry.
class SkillCollectionsSection : public DetailSection {
    Q_OBJECT

public:
    explicit SkillCollectionsSection(SkillExtras& extras, QWidget* parent = nullptr);

    void syncWidgets(const SelectedSkill& selected) override;
    ModelChanges followedChanges() const override { return ModelChange::extras; }
    // Whether the typed name is one an existing collection already has.
    bool isDuplicateName() const;

private:
    void showCreationState();
    void createCollection();

    SkillExtras& m_extras;
    QScrollArea* m_assignedArea;
    QBoxLayout* m_assignedRow;
    QList<PillLabel*> m_assigned;
    DataLabel* m_noAssignments;
    QWidget* m_assignmentList;
    QBoxLayout* m_assignmentRows;
    QList<CollectionAssignmentRow*> m_rows;
    DataLabel* m_noCollections;
    QLineEdit* m_newCollectionName;
    QPushButton* m_create;
    DataLabel* m_duplicateMessage;
    std::optional<CatalogEntry> m_entry;
};
