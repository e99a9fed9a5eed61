#pragma once

#include "ui/detail/DetailSection.h"

#include <optional>

class AppModel;
class DataLabel;
class QCheckBox;

// The sentence under the sync switches: what the current setting does for the entry. The
// repository binding decides first; auto-apply matters only for a workspace binding in sync.
QString syncExplanation(const CatalogEntry& entry, bool syncEnabled, bool autoApplyEnabled);

// Whether the entry's local copy follows its GitHub source or shared package, and for a
// workspace binding whether shared updates apply by themselves.
class SyncSettingsSection : public DetailSection {
    Q_OBJECT

public:
    explicit SyncSettingsSection(AppModel& model, QWidget* parent = nullptr);

    void syncWidgets(const SelectedSkill& selected) override;
    ModelChanges followedChanges() const override {
        return ModelChange::installs | ModelChange::sources | ModelChange::workspace;
    }

private:
    AppModel& m_model;
    QCheckBox* m_sync;
    QCheckBox* m_autoApply;
    DataLabel* m_explanation;
    std::optional<CatalogEntry> m_entry;
};

// The advice for the entry's conflict, and for a workspace binding a way to hide it until the
// conflict changes.
class ConflictNextStepsSection : public DetailSection {
    Q_OBJECT

public:
    explicit ConflictNextStepsSection(AppModel& model, QWidget* parent = nullptr);

    void syncWidgets(const SelectedSkill& selected) override;
    ModelChanges followedChanges() const override { return ModelChange::workspace; }

private:
    AppModel& m_model;
    QWidget* m_acknowledge;
    QBoxLayout* m_suggestionList;
    QList<DataLabel*> m_suggestions;
    DataLabel* m_closingNote;
    std::optional<CatalogEntry> m_entry;
};
