/*
 * Decides which fetched GitHub update to put before the user, and records what the user did with
 * it. Pending sources are ordered unread first, then by newest fetch. After each refresh the shown
 * prompt is kept while its source still has a reviewable update. Otherwise a new prompt goes to
 * the first current source whose unread update differs from what the previous list held. Marking
 * reviewed and deferring return a changed copy of the source, or none when nothing changes, so the
 * caller stores the result only when it is present.
 */
#include "installs/GitReviewPrompt.h"

#include <algorithm>

// Read state decides first: an unread update sorts ahead of a read one and of a source with no
// update at all.
bool comparePendingGitHubUpdates(const GitRepositorySource& a, const GitRepositorySource& b) {
    const bool aUnread = a.pendingUpdate && a.pendingUpdate->isUnread;
    const bool bUnread = b.pendingUpdate && b.pendingUpdate->isUnread;
    if (aUnread != bUnread)
        return aUnread;
    // Here both are read, or neither has an update. A source with an update goes before one
    // without, and two without compare equal (false both ways), which keeps the ordering strict.
    if (!a.pendingUpdate || !b.pendingUpdate)
        return a.pendingUpdate.has_value() && !b.pendingUpdate;
    // The later fetchedAt goes first; equal times compare equal, and stable_sort then keeps their
    // list order.
    return a.pendingUpdate->fetchedAt > b.pendingUpdate->fetchedAt;
}

QList<GitRepositorySource> pendingGitHubUpdates(const QList<GitRepositorySource>& sources) {
    QList<GitRepositorySource> pending;
    std::copy_if(sources.cbegin(), sources.cend(), std::back_inserter(pending),
                 [](const GitRepositorySource& source) { return source.hasPendingUpdate(); });
    std::stable_sort(pending.begin(), pending.end(), comparePendingGitHubUpdates);
    return pending;
}

bool shouldPromptGitReview(const GitRepositorySource& source,
                           const PendingGitHubUpdates& previousPending) {
    if (source.syncPolicy != GitRepositorySyncPolicy::manualApproval ||
        !source.hasReviewableUpdate() || !source.pendingUpdate->isUnread)
        return false;
    // A source that was absent from the previous list and one that had no update both yield
    // nullopt, so either counts as new.
    const std::optional<GitRepositoryPendingUpdate> previous =
        previousPending.value(source.id, std::nullopt);
    // An update already pending before counts as new only when its target commit or its changed
    // file list differs. For example, a refetch that finds the same commit and the same files
    // prompts nothing.
    return !previous || previous->toCommit != source.pendingUpdate->toCommit ||
           previous->changedFilePaths != source.pendingUpdate->changedFilePaths;
}

std::optional<GitReviewPrompt>
gitReviewPromptAfterRefresh(const std::optional<GitReviewPrompt>& prompt,
                            const QList<GitRepositorySource>& previous,
                            const QList<GitRepositorySource>& current) {
    // A prompt is never replaced while its update waits, read or not; it goes while its
    // checkout is missing, since there is nothing to review or approve then.
    if (prompt && std::any_of(current.cbegin(), current.cend(), [&](const auto& source) {
            return source.id == prompt->sourceID && source.hasReviewableUpdate();
        }))
        return prompt;
    // Only the first source of an id is recorded, so a later duplicate id cannot override it.
    PendingGitHubUpdates previousPending;
    for (const GitRepositorySource& source : previous) {
        if (!previousPending.contains(source.id))
            previousPending.insert(source.id, source.pendingUpdate);
    }
    for (const GitRepositorySource& source : current) {
        if (shouldPromptGitReview(source, previousPending))
            return GitReviewPrompt{QUuid::createUuid(), source.id};
    }
    return std::nullopt;
}

std::optional<GitRepositorySource> markedGitHubUpdateReviewed(GitRepositorySource source,
                                                              const QDateTime& now) {
    // An update that is already read returns none, so its first lastViewedAt stays and the caller
    // has nothing to save.
    if (!source.pendingUpdate || !source.pendingUpdate->isUnread)
        return std::nullopt;
    source.pendingUpdate->isUnread = false;
    source.pendingUpdate->lastViewedAt = now;
    return source;
}

std::optional<GitRepositorySource> deferredGitHubReview(GitRepositorySource source,
                                                        const QDateTime& now) {
    if (!source.pendingUpdate)
        return std::nullopt;
    source.pendingUpdate->isUnread = false;
    // lastViewedAt keeps the first viewing, while deferredAt moves to now on every deferral, even
    // of an update already read.
    if (!source.pendingUpdate->lastViewedAt)
        source.pendingUpdate->lastViewedAt = now;
    source.pendingUpdate->deferredAt = now;
    return source;
}
