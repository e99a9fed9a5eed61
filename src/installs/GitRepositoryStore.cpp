#include "installs/GitRepositoryStore.h"

#include "library/BackgroundWork.h"
#include "library/FileHelpers.h"
#include "library/Rollback.h"
#include "library/TextUtilities.h"

#include <QFile>
#include <QFileInfo>
#include <QFuture>
#include <QtConcurrent/QtConcurrentRun>

#include <qcoro/qcorofuture.h>

#include <algorithm>
#include <exception>
#include <functional>
#include <vector>

namespace {

const QString kHead = QStringLiteral("HEAD");
// Written into ".git" once git clone has succeeded, where neither git nor the scan looks.
const QString kCloneCompleteMarker = QStringLiteral("vesk-clone-complete");
constexpr qint64 kFetchIntervalMilliseconds = 300 * 1000;
constexpr int kCommitSummaryLimit = 6;
// Each refresh mostly waits for git; a few at once pay for the process starts without
// flooding the machine or the remote.
constexpr int kConcurrentRefreshes = 8;

// Checkout work runs on a pool of its own: Qt paints some things on the global pool and waits for
// them there, so file work queued on that pool would hold up the window's painting.
Q_GLOBAL_STATIC(QThreadPool, checkoutThreads)

// Removals and clone marks in the checkouts folder run one at a time, on a thread of their own:
// the folders of a source being removed may be the very ones that a clone it just ended cleans up
// or marks, and two changes of one tree at once trip each other.
struct OneAtATime : QThreadPool {
    OneAtATime() { setMaxThreadCount(1); }
};
Q_GLOBAL_STATIC(OneAtATime, folderChanges)

QString remoteBranch(const GitRepositorySource& source) {
    return QStringLiteral("origin/") + source.branch;
}

// Removes the item on a worker thread: a failed clone may leave many files.
QCoro::Task<> removeItemInBackground(QString path) {
    // A named task: g++ 12 mishandles temporaries inside a co_await expression.
    QCoro::Task<> removing =
        runInBackground(folderChanges(), [path] { removeItemIfPresent(path); });
    co_await removing;
}

QString cloneCompleteMarker(const QString& checkout) {
    return childPath(childPath(checkout, QStringLiteral(".git")), kCloneCompleteMarker);
}

QCoro::Task<> markCloneComplete(QString checkout) {
    QCoro::Task<> marking = runInBackground(folderChanges(), [checkout] {
        // A clone removed meanwhile, with its source, is not made again.
        const QString gitFolder = childPath(checkout, QStringLiteral(".git"));
        if (!QFileInfo(gitFolder).isDir())
            throw FileSystemError(gitFolder,
                                  std::make_error_code(std::errc::no_such_file_or_directory));
        writeFileAtomically(cloneCompleteMarker(checkout), QByteArray());
    });
    co_await marking;
}

// Whether the source had a checkout that no clone stands in for now.
void noteWhetherCheckoutIsMissing(GitRepositorySource& source) {
    source.isCheckoutMissing =
        source.lastAppliedCommit && !GitCheckoutScanner::hasClone(source.checkoutPath);
}

// Where a new clone of the checkout is made before it takes the checkout's place: hidden,
// beside the checkout, named after it.
QString stagedClonePath(const QString& checkout) {
    return childPath(parentFolder(checkout),
                     u'.' + lastPathComponent(checkout) + QStringLiteral(".clone"));
}

// Work on every index of a list, and its results, shared by the workers that go through it.
template <typename Result> struct SharedWork {
    std::function<QCoro::Task<Result>(qsizetype)> work;
    QList<Result> results;
    qsizetype next = 0;
};

template <typename Result> QCoro::Task<> workThrough(std::shared_ptr<SharedWork<Result>> shared) {
    while (shared->next < shared->results.size()) {
        const qsizetype index = shared->next++;
        QCoro::Task<Result> working = shared->work(index);
        shared->results[index] = co_await working;
    }
}

// Runs `work` for every index, a few at a time, and gives the results in index order. Tasks
// start at once, so the workers run side by side until each is awaited.
template <typename Result>
QCoro::Task<QList<Result>> severalAtOnce(qsizetype count,
                                         std::function<QCoro::Task<Result>(qsizetype)> work) {
    auto shared = std::make_shared<SharedWork<Result>>();
    shared->work = std::move(work);
    shared->results.resize(count);
    std::vector<QCoro::Task<>> workers;
    for (qsizetype i = 0; i < std::min<qsizetype>(kConcurrentRefreshes, count); ++i)
        workers.push_back(workThrough(shared));
    for (QCoro::Task<>& running : workers)
        co_await running;
    co_return shared->results;
}

// The text of a regular file that lies inside the checkout once every link is resolved, if
// it is UTF-8.
std::optional<QString> checkoutText(const QString& checkout, const QString& relativePath) {
    const QString file = resolvedPath(childPath(checkout, relativePath));
    if (!isSameOrInside(file, resolvedPath(checkout)) || !QFileInfo(file).isFile())
        return std::nullopt;
    QFile reading(file);
    if (!reading.open(QIODevice::ReadOnly))
        return std::nullopt;
    return decodedUtf8(reading.readAll());
}

} // namespace

size_t qHash(const GitRepositoryFilePreview& preview, size_t seed) {
    return qHashMulti(seed, preview.relativePath, preview.appliedBody, preview.incomingBody);
}

GitRepositoryStore::GitRepositoryStore(std::shared_ptr<const GitCommandRunning> commandRunner,
                                       QString homeDirectoryURL, QString repositoriesDirectory,
                                       std::shared_ptr<const Clock> clock, QCollator collator,
                                       ItemRemover removeItem)
    : m_commandRunner(std::move(commandRunner))
    , m_checkoutScanner(std::move(homeDirectoryURL), std::move(repositoriesDirectory),
                        std::move(collator))
    , m_clock(std::move(clock))
    , m_removeItem(std::move(removeItem)) {}

void GitRepositoryStore::endCommandsForQuit() const {
    m_commandRunner->endCommandsForQuit();
}

QCoro::Task<GitRepositoryRefreshResult>
GitRepositoryStore::refresh(GitRepositorySource source, bool force, bool autoApplyAllowed) const {
    QCoro::Task<GitRepositoryFetchResult> fetching = fetchOrThrow(source, force);
    const GitRepositoryFetchResult fetched = co_await fetching;
    // A failure reaches the caller, who keeps nothing of the refresh.
    bool holdsAppliedText = false;
    QCoro::Task<GitRepositoryRefreshResult> refreshing =
        refreshCheckoutOrThrow(std::move(source), fetched, autoApplyAllowed, holdsAppliedText);
    co_return co_await refreshing;
}

QCoro::Task<QList<GitRepositoryRefreshResult>>
GitRepositoryStore::refreshSources(QList<GitRepositorySource> sources, bool force,
                                   bool autoApplyAllowed) const {
    QCoro::Task<QList<GitRepositoryFetchResult>> fetching = fetchSources(sources, force);
    const QList<GitRepositoryFetchResult> results = co_await fetching;
    QHash<QUuid, GitRepositoryFetchResult> fetched;
    for (qsizetype i = 0; i < sources.size(); ++i)
        fetched.insert(sources[i].id, results[i]);
    co_return co_await refreshCheckouts(std::move(sources), std::move(fetched), autoApplyAllowed);
}

QCoro::Task<GitRepositoryFetchResult> GitRepositoryStore::fetchSource(GitRepositorySource source,
                                                                      bool force) const {
    std::optional<QString> failure;
    try {
        co_return co_await fetchOrThrow(std::move(source), force);
    } catch (const VeskError& error) {
        failure = error.message();
    } catch (const std::exception& error) {
        failure = QString::fromLocal8Bit(error.what());
    }
    co_return GitRepositoryFetchResult{std::nullopt, std::nullopt, failure};
}

QCoro::Task<QList<GitRepositoryFetchResult>>
GitRepositoryStore::fetchSources(QList<GitRepositorySource> sources, bool force) const {
    // A named task: g++ 12 mishandles temporaries inside a co_await expression.
    QCoro::Task<QList<GitRepositoryFetchResult>> fetching = severalAtOnce<GitRepositoryFetchResult>(
        sources.size(),
        [this, sources, force](qsizetype index) { return fetchSource(sources[index], force); });
    co_return co_await fetching;
}

QCoro::Task<GitRepositoryFetchResult> GitRepositoryStore::fetchOrThrow(GitRepositorySource source,
                                                                       bool force) const {
    ensureDirectoryExists(m_checkoutScanner.repositoriesDirectory());
    // Only the source's own folder is ever cloned into or replaced.
    m_checkoutScanner.checkCheckoutPath(source);
    GitCheckoutScanner::checkTrackedSubpath(source);
    const QString checkout = source.checkoutPath;
    const QDateTime now = m_clock->now();
    bool hasCompleteClone = false;
    if (GitCheckoutScanner::hasClone(checkout)) {
        QCoro::Task<bool> checking = isCompleteClone(checkout);
        hasCompleteClone = co_await checking;
    }
    if (!hasCompleteClone) {
        QCoro::Task<QString> cloning = stageClone(source);
        const QString staged = co_await cloning;
        co_return GitRepositoryFetchResult{staged, now, std::nullopt};
    }
    co_await ensureOriginURL(source);
    const bool fetchIsDue = force || !source.lastFetchAt ||
                            source.lastFetchAt->msecsTo(now) >= kFetchIntervalMilliseconds;
    if (!fetchIsDue)
        co_return GitRepositoryFetchResult{};
    co_await m_commandRunner->fetch(source.branch, checkout);
    co_return GitRepositoryFetchResult{std::nullopt, now, std::nullopt};
}

QCoro::Task<GitRepositoryRefreshResult>
GitRepositoryStore::refreshCheckout(GitRepositorySource source,
                                    std::optional<GitRepositoryFetchResult> fetched,
                                    bool autoApplyAllowed) const {
    const std::optional<QString> fetchFailure = fetched ? fetched->failure : std::nullopt;
    // A failed fetch brings nothing in and applies nothing, but the checkout is still held to
    // the reviewed commit.
    if (fetchFailure)
        fetched.reset();
    std::optional<QString> failure;
    bool holdsAppliedText = false;
    try {
        GitRepositoryRefreshResult result = co_await refreshCheckoutOrThrow(
            source, std::move(fetched), autoApplyAllowed && !fetchFailure, holdsAppliedText);
        if (fetchFailure)
            result.source.scanError = fetchFailure;
        co_return result;
    } catch (const VeskError& error) {
        failure = error.message();
    } catch (const std::exception& error) {
        failure = QString::fromLocal8Bit(error.what());
    }
    source.scanError = fetchFailure ? fetchFailure : failure;
    noteWhetherCheckoutIsMissing(source);
    // The record stays as it was, while the checkout may hold other text than its applied
    // commit: a clone put in place, a reset, a commit found away from the reviewed one or never
    // read. Nothing of it counts as applied until an approval or a step that reads it through.
    if (!holdsAppliedText)
        source.isCheckoutUnverified = true;
    co_return GitRepositoryRefreshResult{source, {}};
}

QCoro::Task<QList<GitRepositoryRefreshResult>>
GitRepositoryStore::refreshCheckouts(QList<GitRepositorySource> sources,
                                     QHash<QUuid, GitRepositoryFetchResult> fetched,
                                     bool autoApplyAllowed) const {
    QCoro::Task<QList<GitRepositoryRefreshResult>> refreshing =
        severalAtOnce<GitRepositoryRefreshResult>(
            sources.size(), [this, sources, fetched, autoApplyAllowed](qsizetype index) {
                const GitRepositorySource& source = sources[index];
                const auto result = fetched.constFind(source.id);
                return refreshCheckout(source,
                                       result == fetched.cend()
                                           ? std::nullopt
                                           : std::optional<GitRepositoryFetchResult>(*result),
                                       autoApplyAllowed);
            });
    co_return co_await refreshing;
}

QCoro::Task<>
GitRepositoryStore::discardStagedClones(QList<GitRepositoryFetchResult> fetched) const {
    QStringList staged;
    for (const GitRepositoryFetchResult& result : fetched) {
        if (result.stagedClone)
            staged.append(*result.stagedClone);
    }
    if (staged.isEmpty())
        co_return;
    QCoro::Task<> removing = runInBackground(folderChanges(), [staged] {
        for (const QString& clone : staged)
            removeItemIfPresent(clone);
    });
    co_await removing;
}

QCoro::Task<GitRepositoryRefreshResult>
GitRepositoryStore::refreshCheckoutOrThrow(GitRepositorySource source,
                                           std::optional<GitRepositoryFetchResult> fetched,
                                           bool autoApplyAllowed, bool& holdsAppliedText) const {
    holdsAppliedText = false;
    m_checkoutScanner.checkCheckoutPath(source);
    GitCheckoutScanner::checkTrackedSubpath(source);
    const QString checkout = source.checkoutPath;
    const bool placesClone = fetched && fetched->stagedClone;
    if (placesClone) {
        QCoro::Task<> placing =
            runInBackground(checkoutThreads(), [staged = *fetched->stagedClone, checkout] {
                swapIntoPlace(staged, checkout);
            });
        co_await placing;
    }
    // Nothing to compare until a clone is there; the next network step makes one.
    noteWhetherCheckoutIsMissing(source);
    if (!GitCheckoutScanner::hasClone(checkout))
        co_return GitRepositoryRefreshResult{source, {}};

    const QString head = co_await m_commandRunner->revParse(checkout, kHead);
    holdsAppliedText = !placesClone && head == source.lastAppliedCommit;
    if (!source.lastAppliedCommit)
        source.lastAppliedCommit = head;
    // Only an approval, or the auto-apply policy, makes a commit the applied one. A checkout at
    // any other commit holds an update nobody approved, whatever left it there: a clone of a
    // branch that lost the reviewed commit, a run that ended before its record was written, a
    // git command of the user's. Its update waits for review, fetched or not.
    const bool foundUnapproved =
        head != *source.lastAppliedCommit && !source.checkoutHoldsUnapprovedUpdate();
    const bool holdsUnapproved = source.checkoutHoldsUnapprovedUpdate() || foundUnapproved;
    const bool fetchedNow = fetched && fetched->fetchedAt;

    QStringList messages;
    if (fetchedNow || foundUnapproved) {
        const QString remote = co_await m_commandRunner->revParse(checkout, remoteBranch(source));
        if (fetchedNow) {
            source.lastFetchedCommit = remote;
            source.lastFetchAt = *fetched->fetchedAt;
        }
        if (!holdsUnapproved && remote == head) {
            source.pendingUpdate.reset();
            source.lastAppliedCommit = remote;
        } else {
            // What the checkout holds beyond the reviewed commit is part of the update too.
            const std::optional<QString> base =
                holdsUnapproved ? std::nullopt : std::optional<QString>(head);
            const QStringList changed =
                co_await m_commandRunner->changedFiles(base, remote, checkout);
            const QStringList tracked = trackedChangedFiles(changed, source);
            if (!holdsUnapproved && tracked.isEmpty()) {
                // Nothing the source tracks changed: catch up silently, unless that would
                // destroy edits made in the checkout.
                if (!(co_await m_commandRunner->porcelainStatus(checkout)).isEmpty())
                    throw GitRepositoryStoreError::dirtyCheckout(checkout);
                co_await m_commandRunner->resetHard(remote, checkout);
                const QString newHead = co_await m_commandRunner->revParse(checkout, kHead);
                source.lastAppliedCommit = newHead;
                source.lastFetchedCommit = newHead;
                source.pendingUpdate.reset();
            } else {
                // The scan reads the checkout as it stands, before anything is applied.
                QFuture<QStringList> mapping = QtConcurrent::run(
                    checkoutThreads(), [scanner = &m_checkoutScanner, source, tracked] {
                        return scanner->changedSkillDirectories(source, tracked);
                    });
                co_await mapping;
                GitRepositoryPendingUpdate update;
                update.fromCommit = base;
                update.toCommit = remote;
                update.changedSkillPaths = mapping.result();
                update.changedFilePaths = tracked;
                update.commitSummaries = co_await m_commandRunner->commitSummaries(
                    base, remote, kCommitSummaryLimit, checkout);
                update.fetchedAt = fetchedNow ? *fetched->fetchedAt : m_clock->now();
                source.pendingUpdate = mergePendingUpdate(source.pendingUpdate, update);
                messages.append(QStringLiteral("Fetched GitHub updates for ") + source.name);
            }
        }
    }

    // Also after a skipped fetch: an update stored earlier is applied once allowed.
    if (autoApplyAllowed && source.syncPolicy == GitRepositorySyncPolicy::autoApply &&
        source.pendingUpdate) {
        holdsAppliedText = false;
        source = co_await approvePendingUpdate(source);
        messages.append(QStringLiteral("Auto-applied GitHub updates for ") + source.name);
    }

    // The update just applied may have turned the tracked folder into a link out of the
    // checkout.
    m_checkoutScanner.checkScanRoot(source);
    // Only a fetch tells anything new of the remote; without one the last fetch's failure
    // stands. An approval clears it itself.
    if (fetchedNow)
        source.scanError.reset();
    source.isCheckoutUnverified = false;
    co_return GitRepositoryRefreshResult{source, messages};
}

QCoro::Task<> GitRepositoryStore::removeCheckout(GitRepositorySource source) const {
    const QString own = m_checkoutScanner.checkoutPath(source.id);
    const QStringList folders = {own, stagedClonePath(own), source.checkoutPath,
                                 stagedClonePath(source.checkoutPath)};
    QCoro::Task<> ending = m_commandRunner->endCommandsIn(folders);
    co_await ending;
    QCoro::Task<> removing = runInBackground(folderChanges(), [own, remove = m_removeItem] {
        // The mark goes first: a removal that stops part way leaves a clone that the next
        // refresh checks for missing files and clones again, not one it takes as whole.
        remove(cloneCompleteMarker(own));
        remove(own);
        remove(stagedClonePath(own));
    });
    try {
        co_await removing;
    } catch (const FileSystemError& error) {
        // The source stays listed (a permission, a busy file system): its folders are its own
        // again, for its refreshes and approvals.
        m_commandRunner->allowCommandsIn(folders);
        throw GitRepositoryStoreError::checkoutNotRemoved(
            isSameOrInside(error.path(), own) ? own : error.path(),
            error.code() ? QString::fromStdString(error.code().message()) : error.message());
    }
}

QCoro::Task<GitRepositorySource>
GitRepositoryStore::approvePendingUpdate(GitRepositorySource source) const {
    if (!source.pendingUpdate)
        throw GitRepositoryStoreError::missingPendingUpdate();
    m_checkoutScanner.checkCheckoutPath(source);
    const QString checkout = source.checkoutPath;
    if (!GitCheckoutScanner::hasClone(checkout))
        throw GitRepositoryStoreError::missingCheckout();
    // Every change counts, inside the tracked subpath or not: the reset would destroy it.
    if (!(co_await m_commandRunner->porcelainStatus(checkout)).isEmpty())
        throw GitRepositoryStoreError::dirtyCheckout(checkout);
    // The reviewed commit, not wherever origin's branch has moved since.
    const QString reviewed = co_await m_commandRunner->revParse(
        checkout, source.pendingUpdate->toCommit + QStringLiteral("^{commit}"));
    co_await m_commandRunner->resetHard(reviewed, checkout);
    const QString head = co_await m_commandRunner->revParse(checkout, kHead);
    source.lastAppliedCommit = head;
    source.lastFetchedCommit = head;
    source.lastFetchAt = m_clock->now();
    source.pendingUpdate.reset();
    source.scanError.reset();
    source.isCheckoutUnverified = false;
    co_return source;
}

QCoro::Task<QString> GitRepositoryStore::stageClone(GitRepositorySource source) const {
    const QString staged = stagedClonePath(source.checkoutPath);
    // A run that ended while it cloned may have left one.
    co_await removeItemInBackground(staged);
    QCoro::Task<> cloning = m_commandRunner->clone(source.remoteURL, source.branch, staged);
    std::exception_ptr failure;
    QString failureText;
    try {
        co_await cloning;
        co_await markCloneComplete(staged);
        // Back at the commit the user reviewed last, so that a new clone never lands an
        // update nobody approved; a branch that lost that commit keeps its tip.
        if (source.lastAppliedCommit) {
            QCoro::Task<bool> checking = hasCommit(staged, *source.lastAppliedCommit);
            if (co_await checking)
                co_await m_commandRunner->resetHard(*source.lastAppliedCommit, staged);
        }
    } catch (const VeskError& error) {
        failure = std::current_exception();
        failureText = error.message();
    }
    if (!failure)
        co_return staged;
    // A clone stopped part-way can leave a .git behind.
    QCoro::Task<QString> undoing = runInBackground(folderChanges(), [staged, failureText] {
        Rollback rollback;
        rollback.add(QStringLiteral("The checkout folder ") + staged +
                         QStringLiteral(" could not be removed"),
                     [staged] { removeItemIfPresent(staged); });
        return rollback.undo(failureText);
    });
    const QString text = co_await undoing;
    if (text != failureText)
        throw GitRepositoryStoreError::failedCloneLeftBehind(text);
    std::rethrow_exception(failure);
}

QCoro::Task<bool> GitRepositoryStore::isCompleteClone(QString checkout) const {
    QCoro::Task<bool> checking = hasHead(checkout);
    if (!co_await checking)
        co_return false;
    if (QFileInfo(cloneCompleteMarker(checkout)).isFile())
        co_return true;
    // A clone made before the marker was: complete unless it demonstrably stopped part-way,
    // which leaves no index or tracked files missing. Files the user added or changed do not
    // count: cloning again would delete them. A complete one is marked, so it is checked once.
    if (!QFileInfo(childPath(childPath(checkout, QStringLiteral(".git")), QStringLiteral("index")))
             .isFile())
        co_return false;
    QCoro::Task<bool> missing = m_commandRunner->hasMissingTrackedFiles(checkout);
    try {
        if (co_await missing)
            co_return false;
    } catch (const GitCommandRunnerError&) {
        co_return false;
    }
    try {
        co_await markCloneComplete(checkout);
    } catch (const FileSystemError&) {
        co_return false;
    }
    co_return true;
}

QCoro::Task<bool> GitRepositoryStore::hasHead(QString checkout) const {
    // A clone that was stopped, or broken since, has a .git but no commit at HEAD.
    QCoro::Task<QString> resolving = m_commandRunner->revParse(checkout, kHead);
    try {
        co_await resolving;
    } catch (const GitCommandRunnerError&) {
        co_return false;
    }
    co_return true;
}

QCoro::Task<bool> GitRepositoryStore::hasCommit(QString checkout, QString commit) const {
    QCoro::Task<QString> resolving =
        m_commandRunner->revParse(checkout, commit + QStringLiteral("^{commit}"));
    try {
        co_await resolving;
    } catch (const GitCommandRunnerError&) {
        co_return false;
    }
    co_return true;
}

QCoro::Task<> GitRepositoryStore::ensureOriginURL(GitRepositorySource source) const {
    std::optional<QString> current;
    try {
        current = co_await m_commandRunner->originURL(source.checkoutPath);
    } catch (const GitCommandRunnerError&) {
        // A missing origin is repaired below like a wrong one.
    }
    if (current != source.remoteURL)
        co_await m_commandRunner->setOriginURL(source.remoteURL, source.checkoutPath);
}

GitRepositorySource GitRepositoryStore::makeSource(const QString& name,
                                                   const GitHubURLParseResult& parsed,
                                                   GitRepositorySyncPolicy policy) const {
    GitRepositorySource source;
    source.id = QUuid::createUuid();
    const QString trimmedName = trimmedWhitespaceAndNewlines(name);
    source.name = trimmedName.isEmpty() ? defaultSourceName(parsed.remoteURL, parsed.trackedSubpath)
                                        : trimmedName;
    source.remoteURL = parsed.remoteURL;
    source.branch = parsed.branch;
    source.trackedSubpath = parsed.trackedSubpath;
    source.checkoutPath = m_checkoutScanner.checkoutPath(source.id);
    source.authStrategyNote =
        QStringLiteral("Uses the system git credentials already configured on this computer, such "
                       "as SSH keys, GitHub CLI, or a credential helper.");
    source.syncPolicy = policy;
    return source;
}

QCoro::Task<> GitRepositoryStore::checkNewSource(GitRepositorySource source) const {
    checkRemoteURL(source.remoteURL);
    GitCheckoutScanner::checkTrackedSubpath(source);
    co_await m_commandRunner->checkBranchName(source.branch);
}

bool GitRepositoryStore::isTrackedAlready(const QList<GitRepositorySource>& sources,
                                          const GitRepositorySource& candidate) {
    return std::any_of(sources.cbegin(), sources.cend(), [&](const GitRepositorySource& source) {
        return source.remoteURL == candidate.remoteURL && source.branch == candidate.branch &&
               source.normalizedTrackedSubpath() == candidate.normalizedTrackedSubpath();
    });
}

QList<GitRepositorySource>
GitRepositoryStore::sourcesAfterRefresh(const QList<GitRepositorySource>& refreshed,
                                        const QList<GitRepositoryRefreshResult>& results,
                                        const QList<GitRepositorySource>& current) {
    QList<GitRepositorySource> merged;
    merged.reserve(current.size());
    for (const GitRepositorySource& now : current) {
        const auto before =
            std::find_if(refreshed.cbegin(), refreshed.cend(),
                         [&](const GitRepositorySource& source) { return source.id == now.id; });
        if (before == refreshed.cend()) {
            merged.append(now);
            continue;
        }
        GitRepositorySource result = results[before - refreshed.cbegin()].source;
        if (now != *before) {
            result.syncPolicy = now.syncPolicy;
            if (result.pendingUpdate && now.pendingUpdate)
                result.pendingUpdate = mergePendingUpdate(now.pendingUpdate, *result.pendingUpdate);
        }
        merged.append(result);
    }
    return merged;
}

GitRepositoryPendingUpdate
GitRepositoryStore::mergePendingUpdate(const std::optional<GitRepositoryPendingUpdate>& previous,
                                       GitRepositoryPendingUpdate update) {
    if (previous && previous->toCommit == update.toCommit &&
        previous->fromCommit == update.fromCommit) {
        update.isUnread = previous->isUnread;
        update.lastViewedAt = previous->lastViewedAt;
        update.deferredAt = previous->deferredAt;
    }
    return update;
}

QStringList GitRepositoryStore::trackedChangedFiles(const QStringList& paths,
                                                    const GitRepositorySource& source) {
    QStringList tracked;
    for (const QString& path : paths) {
        if (GitCheckoutScanner::isInTrackedSubpath(path, source))
            tracked.append(path);
    }
    return tracked;
}

QCoro::Task<std::optional<GitRepositoryFilePreview>>
GitRepositoryStore::filePreview(GitRepositorySkill skill, QString relativePath,
                                GitRepositorySource source) const {
    if (skill.sourceID != source.id || !source.pendingUpdate ||
        !source.pendingUpdate->changedFilePaths.contains(relativePath))
        co_return std::nullopt;
    try {
        m_checkoutScanner.checkCheckoutPath(source);
    } catch (const GitRepositoryStoreError&) {
        co_return std::nullopt;
    }
    QFuture<std::optional<QString>> reading =
        QtConcurrent::run(checkoutThreads(), [checkout = source.checkoutPath, relativePath] {
            return checkoutText(checkout, relativePath);
        });
    co_await reading;
    const std::optional<QString> applied = reading.result();
    if (!applied)
        co_return std::nullopt;
    // The side the user would approve: the update's own commit.
    const QString incoming = co_await m_commandRunner->showFile(
        relativePath, source.pendingUpdate->toCommit, source.checkoutPath);
    co_return GitRepositoryFilePreview{relativePath, *applied, incoming};
}
