#pragma once

#include "library/GitRepositoryModels.h"
#include "ui/kit/AdaptiveGridLayout.h"
#include "ui/kit/HeroCard.h"
#include "ui/kit/ScreenFrame.h"

class AppModel;
class GitHubSourceQuickAddButton;
class GitHubSources;
class GitRepositoryCard;
class QPushButton;
class ScreenCard;
class SkillInstalls;

// The sources screen's header card.
class GitHubSourcesHeroCard : public HeroCard {
    Q_OBJECT

public:
    explicit GitHubSourcesHeroCard(QWidget* parent = nullptr);
};

// The ways to bring skills in, side by side at the leading edge: the GitHub quick add and
// "Upload from computer".
class SourcesImportActionsRow : public QWidget {
    Q_OBJECT

public:
    SourcesImportActionsRow(AppModel& model, GitHubSources& gitHub, QWidget* parent = nullptr);

    GitHubSourceQuickAddButton* quickAddButton() const { return m_quickAdd; }
    QPushButton* uploadButton() const { return m_upload; }

Q_SIGNALS:
    void uploadFromComputer();

private:
    GitHubSourceQuickAddButton* m_quickAdd;
    QPushButton* m_upload;
};

// The sources screen: every tracked GitHub source as a card with its state and actions, the
// quick add, and adding a folder of the computer as a skill directory. It keeps no state; the
// cards follow the model's sources and experiments.
class GitHubSourcesView : public ScreenFrame {
    Q_OBJECT

public:
    GitHubSourcesView(AppModel& model, GitHubSources& gitHub, SkillInstalls& installs,
                      GridColumns sourceGridColumns, QWidget* parent = nullptr);

    // What the card says of the source's pending update, as in "2 skills across 5 changed files
    // are waiting for approval.".
    static QString reviewSummary(const GitRepositorySource& source);

    GitHubSourcesHeroCard* hero() const { return m_hero; }
    SourcesImportActionsRow* importRow() const { return m_importRow; }
    ScreenCard* emptyState() const { return m_emptyState; }
    QWidget* grid() const { return m_grid; }
    // The cards in grid order.
    QList<GitRepositoryCard*> cards() const { return m_cards; }

private:
    void refreshFromModel();
    GitRepositoryCard* makeCard();

    AppModel& m_model;
    GitHubSources& m_gitHub;
    SkillInstalls& m_installs;
    GitHubSourcesHeroCard* m_hero;
    SourcesImportActionsRow* m_importRow;
    ScreenCard* m_emptyState;
    QWidget* m_grid;
    AdaptiveGridLayout* m_gridLayout;
    QList<GitRepositoryCard*> m_cards;
};
