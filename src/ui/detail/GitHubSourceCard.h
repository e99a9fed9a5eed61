#pragma once

#include "library/GitRepositoryModels.h"
#include "ui/detail/DetailSection.h"

#include <QList>

#include <optional>

class AppModel;
class CardFrame;
class CommitRow;
class DataLabel;
class GitHubSources;
class QPushButton;
class SelectableText;
class SkillInstalls;

// Where a skill from a tracked GitHub repository comes from: whether it is installed and where
// the installed copy and its links live, the progress of its install, and the commits, skills
// and files of a fetched update that touches it, with the approval of that update.
class GitHubSourceCard : public DetailSection {
    Q_OBJECT

public:
    GitHubSourceCard(AppModel& model, GitHubSources& gitHub, const SkillInstalls& installs,
                     QWidget* parent = nullptr);

    void syncWidgets(const SelectedSkill& selected) override;
    ModelChanges followedChanges() const override {
        return ModelChange::installs | ModelChange::sources | ModelChange::experiments;
    }

private:
    void showInstall(const CatalogEntry& entry, bool isInstalling);
    void showPendingUpdate(const GitRepositorySkill& skill);

    AppModel& m_model;
    GitHubSources& m_gitHub;
    const SkillInstalls& m_installs;
    DataLabel* m_connection;
    CardFrame* m_progress;
    QWidget* m_installed;
    QBoxLayout* m_locationList;
    QList<SelectableText*> m_locations;
    DataLabel* m_conflict;
    DataLabel* m_commitsHeading;
    QBoxLayout* m_commitList;
    QList<CommitRow*> m_commits;
    DataLabel* m_affectedHeading;
    QBoxLayout* m_affectedList;
    QList<DataLabel*> m_affected;
    DataLabel* m_filesHeading;
    QBoxLayout* m_fileList;
    QList<SelectableText*> m_files;
    QPushButton* m_approve;
    // The source as it was when the card was last shown; the approval applies this record.
    std::optional<GitRepositorySource> m_source;
};
