#pragma once

#include "library/PersistedAppState.h"
#include "ui/detail/DetailSection.h"

#include <optional>

class AppModel;
class DataLabel;
class QPushButton;

// "Revision 7" and "Detected " with the date the newer revision was found.
QString reviewRevisionLine(const WorkspacePendingReview& review);
QString reviewDetectedLine(const WorkspacePendingReview& review);

// A newer shared revision waiting before it replaces the installed copy: mark it reviewed, put
// it off, or approve it.
class SharedUpdateReviewSection : public DetailSection {
    Q_OBJECT

public:
    explicit SharedUpdateReviewSection(AppModel& model, QWidget* parent = nullptr);

    void syncWidgets(const SelectedSkill& selected) override;
    ModelChanges followedChanges() const override { return ModelChange::workspace; }

private:
    AppModel& m_model;
    QWidget* m_review;
    DataLabel* m_revision;
    DataLabel* m_detected;
    QPushButton* m_approve;
    std::optional<CatalogEntry> m_entry;
};
