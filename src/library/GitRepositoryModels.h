#pragma once

#include "library/EnumTraits.h"

#include <QDateTime>
#include <QJsonObject>
#include <QList>
#include <QString>
#include <QStringList>
#include <QUuid>

#include <optional>

// Whether a fetched update waits for the user's approval or is applied at once.
enum class GitRepositorySyncPolicy { manualApproval, autoApply };

template <> struct EnumTraits<GitRepositorySyncPolicy> {
    static constexpr EnumName<GitRepositorySyncPolicy> names[] = {
        {GitRepositorySyncPolicy::manualApproval, u"manualApproval"},
        {GitRepositorySyncPolicy::autoApply, u"autoApply"},
    };
};
// "Manual Review" or "Auto Apply".
QString title(GitRepositorySyncPolicy policy);

// One incoming commit of a fetched update.
struct GitRepositoryCommitSummary {
    QString commit;
    QString authorName;
    QString subject;

    const QString& id() const { return commit; }

    bool operator==(const GitRepositoryCommitSummary&) const = default;

    QJsonObject toJson() const;
    static GitRepositoryCommitSummary fromJson(const QJsonObject& object); // throws JsonDecodeError
};

// A fetched update waiting for the user's approval; stored inside its source.
struct GitRepositoryPendingUpdate {
    // The commit the checkout holds; none when the checkout holds the update itself (see
    // GitRepositorySource::checkoutHoldsUnapprovedUpdate).
    std::optional<QString> fromCommit;
    QString toCommit;
    QStringList changedSkillPaths;
    QStringList changedFilePaths;
    QList<GitRepositoryCommitSummary> commitSummaries;
    QDateTime fetchedAt;
    bool isUnread = true;
    std::optional<QDateTime> lastViewedAt;
    std::optional<QDateTime> deferredAt;

    // The last path component of each changed skill folder, duplicates kept.
    QStringList affectedSkillNames() const;

    bool operator==(const GitRepositoryPendingUpdate&) const = default;

    QJsonObject toJson() const;
    static GitRepositoryPendingUpdate fromJson(const QJsonObject& object); // throws JsonDecodeError
};

// A tracked GitHub repository with its checkout and fetch state; stored in state.json.
struct GitRepositorySource {
    QUuid id;
    QString name;
    QString remoteURL;
    QString branch;
    std::optional<QString> trackedSubpath;
    QString checkoutPath;
    QString authStrategyNote;
    GitRepositorySyncPolicy syncPolicy = GitRepositorySyncPolicy::manualApproval;
    std::optional<QString> lastFetchedCommit;
    std::optional<QString> lastAppliedCommit;
    std::optional<QDateTime> lastFetchAt;
    std::optional<GitRepositoryPendingUpdate> pendingUpdate;
    std::optional<QString> scanError;
    // True once a refresh found no clone where the source's checkout was, until a clone is in
    // its place again: nothing can be approved meanwhile.
    bool isCheckoutMissing = false;
    // True once a refresh failed or stopped after it changed the checkout, before it read the
    // checkout's HEAD, or after it found HEAD away from the applied commit, until an approval
    // or a refresh that reads the checkout through: the record may not say what the checkout
    // holds, so none of its text counts as applied and its installs stay as they are.
    bool isCheckoutUnverified = false;

    bool hasPendingUpdate() const { return pendingUpdate.has_value(); }
    // True when the checkout holds the pending update already, because the branch lost the
    // commit the user approved last or a run left the checkout at another commit: nothing of it
    // may reach an installed copy before approval.
    bool checkoutHoldsUnapprovedUpdate() const {
        return pendingUpdate && !pendingUpdate->fromCommit;
    }
    // True when a pending update waits and the checkout it applies to is there, so its changes
    // can be shown and approved; a missing checkout holds its update until a clone is back.
    bool hasReviewableUpdate() const { return pendingUpdate && !isCheckoutMissing; }
    // True until a clone or fetch of the source first succeeds: no commit and no fetch recorded.
    // Such a source claims no state of its remote.
    bool hasNeverBeenFetched() const {
        return !lastAppliedCommit && !lastFetchedCommit && !lastFetchAt;
    }
    // The tracked subpath without leading and trailing "/"; none when nothing is left.
    std::optional<QString> normalizedTrackedSubpath() const;
    // The folder whose skills are tracked: the checkout, or the tracked subpath inside it.
    QString scanRootURL() const;
    // The address the sources screen shows: a GitHub remote as the web page of the tracked
    // folder, any other with "#" and the folder.
    QString displayURL() const;

    bool operator==(const GitRepositorySource&) const = default;

    QJsonObject toJson() const;
    static GitRepositorySource fromJson(const QJsonObject& object); // throws JsonDecodeError
};

// The text with every "/" removed from both ends (only slashes; white space stays); none when
// nothing is left. Two tracked subpaths are the same folder when these are equal.
std::optional<QString> normalizedSubpath(const QString& subpath);

// The repository address or name without a trailing ".git"; one inside the name stays
// ("owner.github.io").
QString withoutGitSuffix(const QString& address);

size_t qHash(const GitRepositoryCommitSummary& summary, size_t seed = 0);
size_t qHash(const GitRepositoryPendingUpdate& update, size_t seed = 0);
size_t qHash(const GitRepositorySource& source, size_t seed = 0);
