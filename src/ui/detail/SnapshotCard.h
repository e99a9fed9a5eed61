#pragma once

#include "editing/SkillFeatureState.h"
#include "ui/kit/CardFrame.h"

class DataLabel;

// One saved snapshot of a skill: its name and date, "Restore" and "Remove", its description and
// the first lines of its body.
class SnapshotCard : public InsetBox {
    Q_OBJECT

public:
    explicit SnapshotCard(QWidget* parent = nullptr);

    void display(const SkillSnapshot& snapshot);

Q_SIGNALS:
    void restoreRequested(const QUuid& snapshotID);
    void removeRequested(const QUuid& snapshotID);

private:
    QUuid m_snapshotID;
    DataLabel* m_name;
    DataLabel* m_createdAt;
    DataLabel* m_description;
    DataLabel* m_body;
};
