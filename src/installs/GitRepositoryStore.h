#pragma once

#include "installs/GitCheckoutScanner.h"
#include "installs/GitCommandRunner.h"
#include "installs/GitHubURLParser.h"
#include "installs/GitRepositoryStoreError.h"
#include "library/Clock.h"
#include "library/FileHelpers.h"
#include "library/GitRepositoryModels.h"
#include "library/GitRepositorySkill.h"
#include "library/LocaleCollation.h"

#include <QCollator>
#include <QDateTime>
#include <QHash>
#include <QList>
#include <QString>
#include <QStringList>

#include <qcoro/qcorotask.h>

#include <functional>
#include <memory>
#include <optional>

// A refreshed source and the activity lines its refresh produced, in the order they arose.
struct GitRepositoryRefreshResult {
    GitRepositorySource source;
    QStringList activityMessages;

    bool operator==(const GitRepositoryRefreshResult&) const = default;
};

// What the network half of a source's refresh brought, for the local half to take in.
struct GitRepositoryFetchResult {
    // A complete clone beside the checkout, waiting to take the checkout's place.
    std::optional<QString> stagedClone;
    // When the branch was fetched (or cloned); none when no fetch was due.
    std::optional<QDateTime> fetchedAt;
    // Why cloning or fetching failed: the source then keeps what it had.
    std::optional<QString> failure;

    bool operator==(const GitRepositoryFetchResult&) const = default;
};

// The current and the incoming text of one changed file of a pending update.
struct GitRepositoryFilePreview {
    QString relativePath;
    QString appliedBody;
    QString incomingBody;

    bool operator==(const GitRepositoryFilePreview&) const = default;
};

size_t qHash(const GitRepositoryFilePreview& preview, size_t seed = 0);

// Keeps each GitHub source's private checkout among the app-managed checkouts up to date:
// clones it, fetches its branch at most once per 300 seconds unless forced, turns incoming
// changes into a pending update for review, and applies an approved update with a hard reset.
//
// A refresh has two halves. The network half (fetchSource) clones and fetches: it changes no
// checkout's files, only a fetch's refs and objects, and a clone is made in a folder beside the
// checkout, so it may run while other work reads the checkouts. The local half
// (refreshCheckout) puts a new clone in place and compares, resets and applies: whatever reads
// the checkouts waits for it.
//
// The checkout holds the commit the user reviewed last (the source's lastAppliedCommit). A
// fresh clone is put back at it; when the branch no longer has it, the checkout holds the
// branch's tip as an update nobody approved (a pending update without fromCommit), whose text
// reaches no installed copy before the user approves it. So does a checkout found at any other
// commit than the reviewed one, whatever left it there, since no record may have followed.
//
// Value in, value out: every operation takes the source it works on and returns the changed
// copy; the store keeps nothing about sources itself. Git runs asynchronously, so refreshes
// never hold up the caller's thread, and several sources may be refreshed at once.
class GitRepositoryStore {
public:
    // Removes whatever is at the path, as removeItemIfPresent does; throws FileSystemError.
    using ItemRemover = std::function<void(const QString& path)>;

    // `removeItem` removes the checkouts of sources that go.
    GitRepositoryStore(std::shared_ptr<const GitCommandRunning> commandRunner,
                       QString homeDirectoryURL, QString repositoriesDirectory,
                       std::shared_ptr<const Clock> clock = std::make_shared<SystemClock>(),
                       QCollator collator = localeCollator(),
                       ItemRemover removeItem = removeItemIfPresent);

    const GitCommandRunning& commandRunner() const { return *m_commandRunner; }
    // For quitting: stops the git commands still running that only read or use the network,
    // and starts no more (see GitCommandRunning::endCommandsForQuit).
    void endCommandsForQuit() const;
    // Lists the checkouts' skills; its calls read the disk and belong on a worker thread.
    const GitCheckoutScanner& checkoutScanner() const { return m_checkoutScanner; }

    // Both halves of a refresh, one after the other. Any error discards the whole update of the
    // source and propagates; what git already did on disk stays.
    QCoro::Task<GitRepositoryRefreshResult> refresh(GitRepositorySource source, bool force,
                                                    bool autoApplyAllowed) const;
    // Refreshes every source, several at a time; the results keep the sources' order. A source
    // whose refresh fails comes back unchanged but for `scanError`, the failure's text.
    QCoro::Task<QList<GitRepositoryRefreshResult>>
    refreshSources(QList<GitRepositorySource> sources, bool force, bool autoApplyAllowed) const;

    // The network half: clones a missing checkout, or one a clone left part-made, into a folder
    // beside it, put back at the reviewed commit when the clone has it; fetches an existing one
    // unless throttled. Failures come back in the result.
    QCoro::Task<GitRepositoryFetchResult> fetchSource(GitRepositorySource source, bool force) const;
    // The same for every source, several at a time, in the sources' order.
    QCoro::Task<QList<GitRepositoryFetchResult>> fetchSources(QList<GitRepositorySource> sources,
                                                              bool force) const;

    // The local half: puts a staged clone in place of the checkout, then builds, merges or
    // applies the pending update from what was fetched. Without a fetch it only applies a stored
    // update when allowed, and turns a checkout found away from the reviewed commit into an
    // update for review. A source whose fetch failed gets the failure's text in `scanError`
    // after that check; one whose step fails here comes back unchanged but for `scanError`, and
    // for `isCheckoutUnverified` unless the step left the checkout where it read it at the
    // applied commit; a source without a checkout yet comes back unchanged. A step that ends
    // well clears `isCheckoutUnverified`, and so does an approval. Only a fetch or an approval
    // that succeeds clears `scanError`: without one the source keeps its last failure.
    QCoro::Task<GitRepositoryRefreshResult>
    refreshCheckout(GitRepositorySource source, std::optional<GitRepositoryFetchResult> fetched,
                    bool autoApplyAllowed) const;
    // The same for every source, several at a time, in the sources' order; each takes its own
    // fetch result by its id, if there is one.
    QCoro::Task<QList<GitRepositoryRefreshResult>>
    refreshCheckouts(QList<GitRepositorySource> sources,
                     QHash<QUuid, GitRepositoryFetchResult> fetched, bool autoApplyAllowed) const;
    // Removes the clones staged for sources that will not take them in (removed meanwhile, or
    // turned off). One a refresh left behind is removed by the source's next clone.
    QCoro::Task<> discardStagedClones(QList<GitRepositoryFetchResult> fetched) const;

    // For a source that goes: ends its git still running (a clone or fetch of a stalled remote)
    // without waiting for the remote, refuses any more of it, then removes its own checkout
    // folder and any clone staged beside it, never a folder the stored record names elsewhere.
    // When a folder cannot be removed, the source stays: its git may run again, and the error
    // (checkoutNotRemoved) names that folder.
    QCoro::Task<> removeCheckout(GitRepositorySource source) const;

    // Resets a clean checkout to the pending update's commit, the one the user reviewed.
    QCoro::Task<GitRepositorySource> approvePendingUpdate(GitRepositorySource source) const;

    // Points the checkout's origin at the source's address when it points elsewhere.
    QCoro::Task<> ensureOriginURL(GitRepositorySource source) const;

    // A new source for the parsed address with its checkout among the app-managed ones. Without
    // a name it is named after the tracked folder or the repository.
    GitRepositorySource makeSource(const QString& name, const GitHubURLParseResult& parsed,
                                   GitRepositorySyncPolicy policy) const;

    // Refuses, with the runner's or the store's error, an address git could misread, a branch
    // git does not take as a name, and a tracked folder that is not a plain relative path.
    QCoro::Task<> checkNewSource(GitRepositorySource source) const;

    // True when some source tracks the same address, branch and folder ("skills" and "skills/"
    // are one folder).
    static bool isTrackedAlready(const QList<GitRepositorySource>& sources,
                                 const GitRepositorySource& candidate);

    // The sources once the refresh results of `refreshed` are taken over into `current`, the
    // list as it stands now: sources added meanwhile stay as they are, removed ones stay gone,
    // and a sync policy or review marks the user changed meanwhile are kept.
    static QList<GitRepositorySource>
    sourcesAfterRefresh(const QList<GitRepositorySource>& refreshed,
                        const QList<GitRepositoryRefreshResult>& results,
                        const QList<GitRepositorySource>& current);

    // The new update, keeping the review marks of the previous one when both name the same
    // commits.
    static GitRepositoryPendingUpdate
    mergePendingUpdate(const std::optional<GitRepositoryPendingUpdate>& previous,
                       GitRepositoryPendingUpdate update);

    // The paths inside the source's tracked subpath, in their order.
    static QStringList trackedChangedFiles(const QStringList& paths,
                                           const GitRepositorySource& source);

    // The file as the checkout holds it and as the pending update would make it. None for a
    // skill of another source, a path the update does not change, or a file the checkout does
    // not hold as UTF-8 text inside itself; git's error when the update deletes the file.
    QCoro::Task<std::optional<GitRepositoryFilePreview>>
    filePreview(GitRepositorySkill skill, QString relativePath, GitRepositorySource source) const;

private:
    // False when git finds no commit at the checkout's HEAD (or no repository there at all).
    QCoro::Task<bool> hasHead(QString checkout) const;
    QCoro::Task<bool> hasCommit(QString checkout, QString commit) const;
    QCoro::Task<bool> isCompleteClone(QString checkout) const;
    // Clones the source's branch into a folder beside its checkout and returns that folder;
    // whatever a clone that fails leaves there is removed.
    QCoro::Task<QString> stageClone(GitRepositorySource source) const;
    QCoro::Task<GitRepositoryFetchResult> fetchOrThrow(GitRepositorySource source,
                                                       bool force) const;
    // `holdsAppliedText` tells, should the step fail, whether the checkout is known to be left
    // at the record's applied commit: read there, and not changed by the step.
    QCoro::Task<GitRepositoryRefreshResult>
    refreshCheckoutOrThrow(GitRepositorySource source,
                           std::optional<GitRepositoryFetchResult> fetched, bool autoApplyAllowed,
                           bool& holdsAppliedText) const;

    std::shared_ptr<const GitCommandRunning> m_commandRunner;
    GitCheckoutScanner m_checkoutScanner;
    std::shared_ptr<const Clock> m_clock;
    ItemRemover m_removeItem;
};
