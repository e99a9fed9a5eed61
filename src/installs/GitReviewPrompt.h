#pragma once

#include "library/GitRepositoryModels.h"

#include <QDateTime>
#include <QHash>
#include <QList>
#include <QUuid>

#include <optional>

// Asks the user to review the fetched update of one GitHub source; held in memory only.
struct GitReviewPrompt {
    QUuid id;
    QUuid sourceID;

    bool operator==(const GitReviewPrompt&) const = default;
};

// The pending update of each source, by source id; the first source of an id counts.
using PendingGitHubUpdates = QHash<QUuid, std::optional<GitRepositoryPendingUpdate>>;

// True when `a` is reviewed before `b`: an unread update first, then the later fetch. A source
// without a pending update counts as read and fetched in the most distant past.
bool comparePendingGitHubUpdates(const GitRepositorySource& a, const GitRepositorySource& b);

// The sources with a pending update, in review order; equal ones keep their list order.
QList<GitRepositorySource> pendingGitHubUpdates(const QList<GitRepositorySource>& sources);

// True when the refresh brought this manual-approval source an unread update that is new and
// can be reviewed (its checkout is there): there was none before, or it names another commit or
// other changed files.
bool shouldPromptGitReview(const GitRepositorySource& source,
                           const PendingGitHubUpdates& previousPending);

// The prompt once a refresh turned `previous` into `current`: the shown one while its source
// still waits for a review it can have, else a new one for the first source that should prompt,
// else none.
std::optional<GitReviewPrompt>
gitReviewPromptAfterRefresh(const std::optional<GitReviewPrompt>& prompt,
                            const QList<GitRepositorySource>& previous,
                            const QList<GitRepositorySource>& current);

// The source with its unread update marked as viewed at `now`; none when it has no update or
// the update is read already.
std::optional<GitRepositorySource> markedGitHubUpdateReviewed(GitRepositorySource source,
                                                              const QDateTime& now);

// The source with its update put off at `now` (read, first viewed at `now` unless viewed
// before); none when it has no update.
std::optional<GitRepositorySource> deferredGitHubReview(GitRepositorySource source,
                                                        const QDateTime& now);
