/*
 * Lays out the sources screen from top to bottom: the hero card, the import row, an empty-state
 * card and a grid of GitRepositoryCards, with only one of the last two visible. refreshFromModel
 * runs on construction and whenever the source list, the refreshing flag or the experiment
 * overrides change; it reuses cards matched by source id and redraws each one. Card actions and
 * the upload button go to GitHubSources or SkillInstalls, mostly as model tasks.
 */
#include "ui/screens/GitHubSourcesView.h"

#include "model/AppModel.h"
#include "model/GitHubSources.h"
#include "model/SkillInstalls.h"
#include "ui/kit/EmptyStateWidget.h"
#include "ui/kit/Metrics.h"
#include "ui/kit/ModelTask.h"
#include "ui/kit/ScreenCard.h"
#include "ui/screens/GitHubSourceQuickAddView.h"
#include "ui/screens/GitRepositoryCard.h"

#include <QHBoxLayout>
#include <QPushButton>
#include <QVBoxLayout>

namespace {

QString counted(qsizetype count, const QString& noun) {
    // Adds "s" for every count but 1. Example: (1, "skill") gives "1 skill", (0, "skill") gives "0
    // skills".
    return QString::number(count) + u' ' + noun + (count == 1 ? QString() : QStringLiteral("s"));
}

ScreenCard* emptyStateCard(QWidget* parent) {
    auto* card = new ScreenCard(true, Spacing::none, parent);
    card->setObjectName(QStringLiteral("sourcesEmptyState"));
    // Holds the empty-state content at a minimum of 280 pixels high.
    card->setMinimumHeight(280);
    auto* empty = new EmptyStateWidget(card);
    empty->setContent(QStringLiteral("link.badge.plus"), QStringLiteral("No GitHub Sources Yet"),
                      QStringLiteral("Add a GitHub repo or tree URL to bring repo-backed skills "
                                     "into the app-managed catalog."));
    card->contentLayout()->addWidget(empty);
    return card;
}

} // namespace

GitHubSourcesHeroCard::GitHubSourcesHeroCard(QWidget* parent)
    : HeroCard(QStringLiteral("Sources"),
               QStringLiteral("Bring skills in from GitHub or from a folder on your computer."),
               QStringLiteral("Use GitHub sources for tracked repository checkouts, or upload a "
                              "local skills folder when you want Vesk to index something "
                              "already on your machine."),
               true, parent) {
    setObjectName(QStringLiteral("gitHubSourcesHeroCard"));
}

SourcesImportActionsRow::SourcesImportActionsRow(AppModel& model, GitHubSources& gitHub,
                                                 QWidget* parent)
    : QWidget(parent)
    , m_quickAdd(new GitHubSourceQuickAddButton(
          model, gitHub, GitHubSourceQuickAddButton::Style::inlineCallToAction, this))
    , m_upload(new QPushButton(QStringLiteral("Upload from computer"), this)) {
    setObjectName(QStringLiteral("sourcesImportActionsRow"));
    auto* layout = Layout::row(Spacing::m, this);
    layout->addWidget(m_quickAdd);
    m_upload->setObjectName(QStringLiteral("uploadFromComputerButton"));
    m_upload->setFont(Theme::font(Theme::TextStyle::body));
    // The same 16 by 6 extra as the quick-add button, so the two buttons match.
    m_upload->setMinimumSize(m_upload->sizeHint() + QSize(16, 6));
    layout->addWidget(m_upload);
    layout->addStretch(1);
    connect(m_upload, &QPushButton::clicked, this, &SourcesImportActionsRow::uploadFromComputer);
}

QString GitHubSourcesView::reviewSummary(const GitRepositorySource& source) {
    // Without a pendingUpdate both counts are 0.
    const qsizetype skills =
        source.pendingUpdate ? source.pendingUpdate->changedSkillPaths.size() : 0;
    const qsizetype files =
        source.pendingUpdate ? source.pendingUpdate->changedFilePaths.size() : 0;
    const QString waiting = counted(files, QStringLiteral("changed file")) +
                            QStringLiteral(" are waiting for approval.");
    // The skill count is named only when it is above zero. Example: 2 skills and 5 files give "2
    // skills across 5 changed files are waiting for approval."; 0 skills and 3 files give "3
    // changed files are waiting for approval."
    if (skills > 0)
        return counted(skills, QStringLiteral("skill")) + QStringLiteral(" across ") + waiting;
    return waiting;
}

GitHubSourcesView::GitHubSourcesView(AppModel& model, GitHubSources& gitHub,
                                     SkillInstalls& installs, GridColumns sourceGridColumns,
                                     QWidget* parent)
    : ScreenFrame(1120, parent)
    , m_model(model)
    , m_gitHub(gitHub)
    , m_installs(installs)
    , m_hero(new GitHubSourcesHeroCard)
    , m_importRow(new SourcesImportActionsRow(model, gitHub))
    , m_emptyState(emptyStateCard(nullptr))
    , m_grid(new QWidget)
    , m_gridLayout(new AdaptiveGridLayout(sourceGridColumns, m_grid)) {
    setObjectName(QStringLiteral("gitHubSourcesView"));
    addWidget(m_hero, Qt::AlignLeft);
    addWidget(m_importRow);
    addWidget(m_emptyState);
    m_grid->setObjectName(QStringLiteral("sourceGrid"));
    addWidget(m_grid);

    connect(m_importRow, &SourcesImportActionsRow::uploadFromComputer, this,
            [this] { runModelTask(m_model, m_installs.addRoot()); });
    connect(&m_gitHub, &GitHubSources::gitSourcesChanged, this,
            &GitHubSourcesView::refreshFromModel);
    connect(&m_gitHub, &GitHubSources::isRefreshingSourcesChanged, this,
            &GitHubSourcesView::refreshFromModel);
    // The experiment flags decide what each card offers, so a change to them redraws the cards
    // too.
    connect(&m_model, &AppModel::experimentOverridesChanged, this,
            &GitHubSourcesView::refreshFromModel);
    refreshFromModel();
}

GitRepositoryCard* GitHubSourcesView::makeCard() {
    // The card is parented to the grid; reuseCards decides where it goes.
    auto* card = new GitRepositoryCard(m_grid);
    // Each action takes the source as the card shows it at the click.
    connect(card, &GitRepositoryCard::updateSyncPolicy, this,
            [this, card](GitRepositorySyncPolicy policy) {
                runModelTask(m_model, m_gitHub.setGitHubSourceSyncPolicy(card->source(), policy));
            });
    connect(card, &GitRepositoryCard::refresh, this,
            [this, card] { runModelTask(m_model, m_gitHub.refreshGitHubSource(card->source())); });
    // Review now and review later are direct calls on GitHubSources rather than model tasks.
    connect(card, &GitRepositoryCard::reviewNow, this,
            [this, card] { m_gitHub.reviewGitHubUpdateNow(card->source().id); });
    connect(card, &GitRepositoryCard::reviewLater, this,
            [this, card] { m_gitHub.deferGitHubReview(card->source().id); });
    connect(card, &GitRepositoryCard::approve, this,
            [this, card] { runModelTask(m_model, m_gitHub.approveGitHubUpdate(card->source())); });
    connect(card, &GitRepositoryCard::remove, this, [this, card] {
        // The removal drops this card at once; it starts after the click has been handled, so
        // the button is not deleted under its own signal.
        QMetaObject::invokeMethod(
            this,
            [this, source = card->source()] {
                runModelTask(m_model, m_gitHub.removeGitHubSource(source));
            },
            Qt::QueuedConnection);
    });
    return card;
}

void GitHubSourcesView::refreshFromModel() {
    const QList<GitRepositorySource>& sources = m_gitHub.gitSources();
    // Exactly one of the empty state and the grid is visible.
    m_emptyState->setVisible(sources.isEmpty());
    m_grid->setVisible(!sources.isEmpty());
    // Cards whose source id matches are kept and makeCard builds the rest; the loop below indexes
    // m_cards by each source's position, so it relies on the result pairing one card with each
    // source, in order.
    m_cards = reuseCards(
        *m_gridLayout, m_cards, sources,
        [](GitRepositoryCard* card, const GitRepositorySource& source) {
            return card->source().id == source.id;
        },
        [this] { return makeCard(); });
    // The flags and the refreshing state are read once for each refresh and handed to every card.
    const bool sourcesOn = m_model.isExperimentEnabled(ExperimentFlag::githubSources);
    const bool autoApply = m_model.isExperimentEnabled(ExperimentFlag::githubAutoApply);
    const bool reviewQueue = m_model.isExperimentEnabled(ExperimentFlag::githubReviewQueue);
    const bool refreshing = m_gitHub.isRefreshingSources();
    for (qsizetype i = 0; i < sources.size(); ++i)
        m_cards[i]->display(sources[i], sourcesOn, refreshing, autoApply, reviewQueue,
                            reviewSummary(sources[i]));
}
