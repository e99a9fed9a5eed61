#pragma once

#include "ui/detail/DetailSection.h"

class DiffPanel;
class GitHubSources;
class GitRepositoryDiffPanel;

// What would change, line by line, before the user saves, approves or publishes: the unsaved
// draft against the saved skill, the shared copy against the local one, and the files of a
// fetched GitHub update. It only shows; it has no actions.
class DiffInspectorSection : public DetailSection {
    Q_OBJECT

public:
    explicit DiffInspectorSection(const GitHubSources& gitHub, QWidget* parent = nullptr);

    void syncWidgets(const SelectedSkill& selected) override;
    ModelChanges followedChanges() const override {
        return ModelChange::draft | ModelChange::sources;
    }

protected:
    void hideEvent(QHideEvent* event) override;

private:
    DiffPanel* m_draftPanel;
    DiffPanel* m_workspacePanel;
    GitRepositoryDiffPanel* m_gitHubPanel;
};
