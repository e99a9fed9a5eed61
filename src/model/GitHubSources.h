#pragma once

#include "installs/GitRepositoryStore.h"
#include "installs/GitReviewPrompt.h"
#include "library/GitRepositoryModels.h"
#include "library/GitRepositorySkill.h"

#include <QDateTime>
#include <QHash>
#include <QList>
#include <QObject>
#include <QString>
#include <QUuid>

#include <qcoro/qcorotask.h>

#include <optional>

class AppModel;
class ModelTestAccess;

// The GitHub sources: the repositories Vesk tracks (kept in state.json), the skills their
// checkouts hold, and the review of a fetched update, with the prompt that asks about it. Each
// observable property has a getter and a <name>Changed() signal emitted only when it really
// changes.
class GitHubSources : public QObject {
    Q_OBJECT

public:
    // Made by the model, which owns it and outlives it.
    explicit GitHubSources(AppModel& model);

    const QList<GitRepositorySource>& gitSources() const;
    const QList<GitRepositorySkill>& gitRepositorySkills() const { return m_gitRepositorySkills; }
    const std::optional<GitReviewPrompt>& pendingGitReviewPrompt() const {
        return m_pendingGitReviewPrompt;
    }
    // Closing the prompt's alert drops it.
    void setPendingGitReviewPrompt(const std::optional<GitReviewPrompt>& prompt);

    // The operations on sources. Each clears errorMessage first; one that fails puts its text
    // there and runs no refresh. The others end with a refresh that records their activity.
    // True once the source is listed and its refresh has run, also when that refresh could not
    // clone it (the source then shows the failure).
    QCoro::Task<bool> addGitHubSource(QString name, QString remoteURL, QString branch,
                                      GitRepositorySyncPolicy syncPolicy);
    // Deletes the source's checkout, never anything else, and stops tracking it, ending its clone
    // or fetch under way rather than waiting for it. Its installs stay.
    QCoro::Task<> removeGitHubSource(GitRepositorySource source);
    // Fetches every source, not only this one.
    QCoro::Task<> refreshGitHubSource(GitRepositorySource source);
    QCoro::Task<> setGitHubSourceSyncPolicy(GitRepositorySource source,
                                            GitRepositorySyncPolicy syncPolicy);
    // Applies the pending update of the listed source with the source's id to its checkout.
    QCoro::Task<> approveGitHubUpdate(GitRepositorySource source);
    // Replaces the listed source with the same id, else appends it.
    void upsertGitSource(const GitRepositorySource& source);
    std::optional<GitRepositorySource>
    gitSourceOfRepositorySkill(const GitRepositorySkill& skill) const;
    // One changed file of the skill's pending update as the checkout holds it and as the update
    // would make it, read without holding up the caller's thread. None when the skill's source
    // is no longer tracked or the store gives no preview; git's error when it cannot show the
    // update's side.
    QCoro::Task<std::optional<GitRepositoryFilePreview>>
    gitFilePreview(const GitRepositorySkill& skill, const QString& relativePath) const;

    // The sources whose fetched update waits for review: unread updates first, then the newest
    // fetch first.
    QList<GitRepositorySource> pendingGitHubUpdates() const;
    // The source the GitHub review prompt asks about; none without a prompt or such a source.
    std::optional<GitRepositorySource> pendingGitReviewSource() const;
    // The review actions; each writes state.json when it changed something.
    void markGitHubUpdateReviewed(const QUuid& sourceID);
    void deferGitHubReview(const QUuid& sourceID);
    // Marks the update viewed, drops the prompt and shows the source's first skill with an
    // incoming change, or else the sources screen.
    void reviewGitHubUpdateNow(const QUuid& sourceID);

    // The network half of the model's GitHub step: clones and fetches the sources while local
    // operations go on, then keeps what it brought for the next GitHub step. Nothing it does
    // changes what a checkout holds.
    QCoro::Task<> fetchGitSources(bool forceFetch);
    // The GitHub step of the model's refresh, run while the refresh holds the turn: takes in
    // what the last fetch brought (else only applies stored updates where allowed), scans the
    // checkouts and raises the review prompt.
    QCoro::Task<> refreshGitSources();
    // Whether that step runs git: sources are on and there are some.
    bool hasSourcesToRefresh() const;
    // True from the moment the sources are fetched until the step has listed what came of it,
    // so each source can show it.
    bool isRefreshingSources() const { return m_isRefreshingSources; }

Q_SIGNALS:
    void gitSourcesChanged();
    void gitRepositorySkillsChanged();
    void pendingGitReviewPromptChanged();
    void isRefreshingSourcesChanged();

private:
    // Tests set the sources and the checkouts' skills directly through it.
    friend class ModelTestAccess;
    void setGitSources(const QList<GitRepositorySource>& sources);
    void setGitRepositorySkills(const QList<GitRepositorySkill>& skills);
    void setRefreshingSources(bool refreshing);

    void updateGitReviewPrompt(const QList<GitRepositorySource>& previous,
                               const QList<GitRepositorySource>& current);
    // Stores the source as `marking` changes its pending update now, drops a prompt about it and
    // writes state.json; none, and nothing stored, when the marking changes nothing.
    using ReviewMarking = std::optional<GitRepositorySource> (*)(GitRepositorySource,
                                                                 const QDateTime&);
    std::optional<GitRepositorySource> storeReviewMarks(const QUuid& sourceID,
                                                        ReviewMarking marking);

    AppModel& m_model;
    // What the last fetch brought, by source, until a GitHub step takes it in.
    QHash<QUuid, GitRepositoryFetchResult> m_fetched;
    QList<GitRepositorySkill> m_gitRepositorySkills;
    std::optional<GitReviewPrompt> m_pendingGitReviewPrompt;
    bool m_isRefreshingSources = false;
};
