/*
 * Integration tests for `GitRepositoryStore` against real git: fixtures build a local remote with
 * the skill skills/a, a notes file and docs/readme.md in one commit, and the store keeps its
 * checkouts under the test data directory. A shared `FixedClock` drives when a fetch is due, so
 * tests advance it to cross the five-minute throttle. The helpers clone a source with a forced
 * refresh and build a source that already holds a pending update, and most tests then commit to
 * the remote, refresh, and check the returned source, the activity messages and the checkout's
 * HEAD. Some tests build a second store around the same directories with a failing git runner, a
 * hanging script or a custom folder remover to reach failure paths.
 */
#include "installs/GitRepositoryStore.h"

#include "support/Fixtures.h"
#include "support/GitFixtures.h"
#include "support/RecordFixtures.h"
#include "support/TaskSupport.h"
#include "support/TestEnvironment.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QTest>

#include <memory>

using namespace Fixtures;

namespace {

// A runner whose reset fails, to see a refresh fail after its fetch and status check.
class FailingResetRunner final : public GitCommandRunner {
public:
    // The function is a coroutine because of `co_return`, so the thrown error is stored in the
    // task and surfaces when the refresh awaits the reset, after fetch and status have already
    // succeeded.
    QCoro::Task<> resetHard(QString revision, QString) const override {
        throw GitCommandRunnerError::commandFailed("git reset --hard " + revision + " --",
                                                   "fatal: Unable to write new index file");
        co_return;
    }
};

// The expected dirty-checkout message; `%1` takes the checkout path, and both a refresh and an
// approval report it.
const QString kDirty = "The app-managed checkout at %1 has local changes. Review or remove "
                       "those checkout edits before approving the incoming GitHub update.";

} // namespace

// Each slot runs between `init` and `cleanup`, so every test gets its own environment, remote,
// clock and store.
class TestGitRepositoryStore : public QObject {
    Q_OBJECT

private slots:
    void init();
    void cleanup();

    void firstRefreshClones();
    void trackedChangesBecomeAPendingUpdate();
    void refetchKeepsReviewMarksUntilAnotherCommit();
    void fetchesAtMostEveryFiveMinutes();
    void refreshWithoutAFetchKeepsTheLastFailure_data();
    void refreshWithoutAFetchKeepsTheLastFailure();
    void untrackedChangesFastForwardSilently();
    void dirtyCheckoutBlocksTheFastForward();
    void failedStepKeepsTheSourceAsItWas();
    void approvalResetsToTheReviewedCommit();
    void approvalRefusesADirtyCheckout();
    void skillMovedOutOfTheSubpathNeedsReview();
    void vanishedRemoteKeepsTheSkillsListed();
    void refreshesSeveralSourcesInOrder();
    void checkoutAwayFromTheReviewedCommitWaitsForReview_data();
    void checkoutAwayFromTheReviewedCommitWaitsForReview();
    void autoAppliesWhenAllowed();
    void autoAppliesAStoredUpdateWithoutFetching();
    void repairsTheOrigin();
    void replacesLeftoversWithAClone();
    void stoppedCloneLeavesNothingBehind();
    void cloneWithoutAHeadIsClonedAgain_data();
    void cloneWithoutAHeadIsClonedAgain();
    void cloneStoppedInItsWorkTreeIsClonedAgain();
    void cleanCloneOfAnEarlierVersionIsKept();
    void refusesBadSources_data();
    void refusesBadSources();
    void trackedFolderLinkingOutIsNeverRead_data();
    void trackedFolderLinkingOutIsNeverRead();
    void previewsChangedFiles();
    void previewOfADeletedFileFails();
    void previewsOnlyWhatIsSafe_data();
    void previewsOnlyWhatIsSafe();
    void mergeKeepsReviewMarksOfTheSameUpdate_data();
    void mergeKeepsReviewMarksOfTheSameUpdate();
    void tracksPathsInsideTheSubpath();
    void refreshKeepsWhatTheUserChangedMeanwhile();
    void failedRemovalLeavesTheSourcesGitUsable();
    void removalStoppedPartWayIsClonedAgain();

private:
    // The default subpath "skills" tracks only the remote's skills folder, leaving docs/readme.md
    // outside it.
    GitRepositorySource makeSource(const QString& name = "skills",
                                   std::optional<QString> subpath = QString("skills")) const;
    // Clones by running one forced refresh and returns the source that refresh recorded.
    GitRepositorySource cloned(GitRepositorySource source);
    GitRepositoryRefreshResult refresh(const GitRepositorySource& source, bool force = true,
                                       bool autoApplyAllowed = false) const;
    QString headOf(const GitRepositorySource& source) const;
    // A source with a pending update for a change of skills/a/SKILL.md.
    GitRepositorySource pendingSource();

    // Owns the temporary folders every other member works in.
    std::unique_ptr<TestEnvironment> env;
    std::unique_ptr<GitRemote> remote;
    // Shared with the store, so `advance` here moves the time the store reads when deciding
    // whether a fetch is due.
    std::shared_ptr<FixedClock> clock;
    std::unique_ptr<GitRepositoryStore> store;
    // The hash of the remote's first commit, the HEAD expected after any fresh clone.
    QString firstCommit;
};

// Rebuilt before each test: a remote with one commit, a clock at a fixed instant, and a store
// using the plain git runner and an English collator.
void TestGitRepositoryStore::init() {
    env = std::make_unique<TestEnvironment>();
    remote = std::make_unique<GitRemote>(*env, "skills");
    remote->writeSkill("skills/a", "alpha");
    remote->write("skills/a/notes.md", "Notes\n");
    remote->write("docs/readme.md", "Read me\n");
    firstCommit = remote->commit("First");
    clock = std::make_shared<FixedClock>(utc("2026-03-01T10:00:00Z"));
    store = std::make_unique<GitRepositoryStore>(std::make_shared<GitCommandRunner>(), env->home(),
                                                 env->dataDirectory() + "/Vesk/GitRepositories",
                                                 clock, englishCollator());
}

// Resets in reverse of creation, so the store and remote go before the environment whose folders
// they use.
void TestGitRepositoryStore::cleanup() {
    store.reset();
    remote.reset();
    env.reset();
}

// The checkout path comes from the store's own repositories directory, where the store expects
// each source's folder to be.
GitRepositorySource TestGitRepositoryStore::makeSource(const QString& name,
                                                       std::optional<QString> subpath) const {
    return gitSource(name, remote->githubURL(), store->checkoutScanner().repositoriesDirectory(),
                     std::move(subpath));
}

GitRepositorySource TestGitRepositoryStore::cloned(GitRepositorySource source) {
    return refresh(source).source;
}

// `awaitTask` blocks until the store's coroutine finishes and returns its result or rethrows its
// error; `force` defaults to true so a fetch runs regardless of the clock.
GitRepositoryRefreshResult TestGitRepositoryStore::refresh(const GitRepositorySource& source,
                                                           bool force,
                                                           bool autoApplyAllowed) const {
    return awaitTask(store->refresh(source, force, autoApplyAllowed));
}

QString TestGitRepositoryStore::headOf(const GitRepositorySource& source) const {
    return git({"rev-parse", "HEAD"}, source.checkoutPath);
}

// Commits a change to the tracked skill after the clone, so the next refresh records it as a
// pending update rather than applying it.
GitRepositorySource TestGitRepositoryStore::pendingSource() {
    const GitRepositorySource source = cloned(makeSource());
    remote->writeSkill("skills/a", "alpha 2");
    remote->commit("Change alpha");
    const GitRepositorySource pending = refresh(source).source;
    Q_ASSERT(pending.pendingUpdate);
    return pending;
}

// Even with `force` false the missing checkout is cloned; the clone sets both commit fields,
// stamps the fetch time, clears the earlier error, and adds no activity message.
void TestGitRepositoryStore::firstRefreshClones() {
    GitRepositorySource source = makeSource();
    source.scanError = "An earlier failure";
    const GitRepositoryRefreshResult result = refresh(source, false);

    QVERIFY(QFileInfo(source.checkoutPath + "/.git").isDir());
    QVERIFY(QFileInfo(source.checkoutPath + "/.git/vesk-clone-complete").isFile());
    QCOMPARE(headOf(source), firstCommit);
    GitRepositorySource expected = source;
    expected.lastAppliedCommit = firstCommit;
    expected.lastFetchedCommit = firstCommit;
    expected.lastFetchAt = clock->now();
    expected.scanError.reset();
    QCOMPARE(result.source, expected);
    QVERIFY(result.activityMessages.isEmpty());
}

void TestGitRepositoryStore::trackedChangesBecomeAPendingUpdate() {
    const GitRepositorySource source = cloned(makeSource());
    remote->writeSkill("skills/a", "alpha 2");
    remote->commit("Change alpha");
    remote->writeSkill("skills/new", "newcomer");
    remote->commit("Add a skill");
    QString last;
    // Five commits touching only notes.md, so with the two before them the update spans seven
    // commits counted from the applied one.
    for (int i = 3; i <= 7; ++i) {
        remote->write("skills/a/notes.md", QByteArray::number(i));
        last = remote->commit(QString("Notes %1").arg(i));
    }
    clock->advance(60);

    const GitRepositoryRefreshResult result = refresh(source);
    QCOMPARE(result.activityMessages, QStringList({"Fetched GitHub updates for skills"}));
    QVERIFY(result.source.pendingUpdate);
    const GitRepositoryPendingUpdate& update = *result.source.pendingUpdate;
    QCOMPARE(update.fromCommit, std::optional(firstCommit));
    QCOMPARE(update.toCommit, last);
    // Paths are sorted and each appears once, though notes.md changed in five commits.
    QCOMPARE(update.changedSkillPaths, QStringList({"skills/a", "skills/new"}));
    QCOMPARE(update.changedFilePaths,
             QStringList({"skills/a/SKILL.md", "skills/a/notes.md", "skills/new/SKILL.md"}));
    // Six summaries: the newest comes first, and the last is "Add a skill", so the oldest change,
    // "Change alpha", is not among them.
    QCOMPARE(update.commitSummaries.size(), 6);
    QCOMPARE(update.commitSummaries.first(),
             (GitRepositoryCommitSummary{last, "Vesk Tests", "Notes 7"}));
    QCOMPARE(update.commitSummaries.last().subject, QString("Add a skill"));
    QCOMPARE(update.fetchedAt, clock->now());
    QVERIFY(update.isUnread);
    QVERIFY(!update.lastViewedAt && !update.deferredAt);
    // Nothing is applied before approval.
    QCOMPARE(headOf(source), firstCommit);
    QCOMPARE(result.source.lastAppliedCommit, std::optional(firstCommit));
    QCOMPARE(result.source.lastFetchedCommit, std::optional(last));
}

// A refetch that finds the same target keeps the read and viewed marks and only renews
// `fetchedAt`; a new remote commit starts the update over as unread.
void TestGitRepositoryStore::refetchKeepsReviewMarksUntilAnotherCommit() {
    GitRepositorySource source = pendingSource();
    source.pendingUpdate->isUnread = false;
    source.pendingUpdate->lastViewedAt = clock->now();
    clock->advance(400);

    const GitRepositorySource refetched = refresh(source).source;
    QVERIFY(!refetched.pendingUpdate->isUnread);
    QCOMPARE(refetched.pendingUpdate->lastViewedAt, source.pendingUpdate->lastViewedAt);
    QCOMPARE(refetched.pendingUpdate->fetchedAt, clock->now());

    remote->write("skills/a/notes.md", "More\n");
    remote->commit("More notes");
    const GitRepositorySource moved = refresh(refetched).source;
    QVERIFY(moved.pendingUpdate->isUnread);
    QVERIFY(!moved.pendingUpdate->lastViewedAt);
}

// 299 seconds after the clone no fetch is due for an unforced refresh, so the source comes back
// with its old fetch time and error; one second later, at 300, the fetch runs and clears the
// error.
void TestGitRepositoryStore::fetchesAtMostEveryFiveMinutes() {
    const GitRepositorySource source = cloned(makeSource());
    remote->writeSkill("skills/a", "alpha 2");
    remote->commit("Change alpha");

    clock->advance(299);
    GitRepositorySource failed = source;
    failed.scanError = "An earlier failure";
    const GitRepositoryRefreshResult early = refresh(failed, false);
    QVERIFY(early.activityMessages.isEmpty());
    QVERIFY(!early.source.pendingUpdate);
    QCOMPARE(early.source.lastFetchAt, source.lastFetchAt);
    QCOMPARE(early.source.scanError.value_or("(none)"), *failed.scanError);

    clock->advance(1);
    const GitRepositoryRefreshResult due = refresh(early.source, false);
    QVERIFY(due.source.pendingUpdate);
    QCOMPARE(due.source.lastFetchAt, clock->now());
    QVERIFY(!due.source.scanError);
}

void TestGitRepositoryStore::refreshWithoutAFetchKeepsTheLastFailure_data() {
    QTest::addColumn<bool>("hasCheckout");
    // True: the network half ran and found no fetch due; false: it did not run at all.
    QTest::addColumn<bool>("throttled");
    QTest::newRow("first clone failed, nothing fetched since") << false << false;
    QTest::newRow("fetch failed, nothing fetched since") << true << false;
    QTest::newRow("fetch failed, the next one not due yet") << true << true;
}

// Only a clone or fetch tells anything new of the remote: a refresh without one (an operation's
// closing refresh, a throttled fetch) leaves the source as its last fetch left it.
void TestGitRepositoryStore::refreshWithoutAFetchKeepsTheLastFailure() {
    QFETCH(bool, hasCheckout);
    QFETCH(bool, throttled);
    // Without a checkout the source is used as made, so its error reads like a failed clone; with
    // one, like a failed fetch.
    GitRepositorySource failed = hasCheckout ? cloned(makeSource()) : makeSource();
    failed.scanError =
        hasCheckout ? "Git command failed (git fetch --prune origin main): fatal: unreachable"
                    : "Git command failed (git clone --quiet --branch main --single-branch "
                      "https://github.com/vesk-tests/skills.git): fatal: unreachable";
    clock->advance(10);

    // An empty fetch result stands for a fetch that ran and found nothing due; `std::nullopt` for
    // one that never ran.
    const std::optional<GitRepositoryFetchResult> fetched =
        throttled ? std::optional(GitRepositoryFetchResult{}) : std::nullopt;
    const GitRepositoryRefreshResult result =
        awaitTask(store->refreshCheckout(failed, fetched, false));
    // Comparing the error text first gives a readable failure message before the whole source is
    // compared.
    QCOMPARE(result.source.scanError.value_or("(none)"), *failed.scanError);
    QCOMPARE(result.source, failed);
    QVERIFY(result.activityMessages.isEmpty());
}

// A change outside the tracked subpath needs no review: the checkout fast-forwards with no pending
// update and no message, and both commit fields move to the new commit.
void TestGitRepositoryStore::untrackedChangesFastForwardSilently() {
    const GitRepositorySource source = cloned(makeSource());
    remote->write("docs/readme.md", "New docs\n");
    const QString docs = remote->commit("Docs");

    const GitRepositoryRefreshResult result = refresh(source);
    QVERIFY(result.activityMessages.isEmpty());
    QVERIFY(!result.source.pendingUpdate);
    QCOMPARE(headOf(source), docs);
    QCOMPARE(result.source.lastAppliedCommit, std::optional(docs));
    QCOMPARE(result.source.lastFetchedCommit, std::optional(docs));
}

// An untracked file counts as a local change and stops even an untracked fast-forward; a single
// refresh throws the message, while a batch refresh catches it into `scanError`.
void TestGitRepositoryStore::dirtyCheckoutBlocksTheFastForward() {
    const GitRepositorySource source = cloned(makeSource());
    writeFile(source.checkoutPath + "/scratch.txt", "mine");
    remote->write("docs/readme.md", "New docs\n");
    remote->commit("Docs");
    clock->advance(10);

    QCOMPARE(failureText(store->refresh(source, true, false)), kDirty.arg(source.checkoutPath));
    QCOMPARE(headOf(source), firstCommit);
    // In a batch the source keeps its fields and gains the error's text.
    const QList<GitRepositoryRefreshResult> results =
        awaitTask(store->refreshSources({source}, true, false));
    GitRepositorySource expected = source;
    expected.scanError = kDirty.arg(source.checkoutPath);
    QCOMPARE(results, QList<GitRepositoryRefreshResult>({{expected, {}}}));
}

void TestGitRepositoryStore::failedStepKeepsTheSourceAsItWas() {
    const GitRepositorySource source = cloned(makeSource());
    remote->write("docs/readme.md", "New docs\n");
    remote->commit("Docs");
    clock->advance(10);
    // This store shares the checkout and clock but has no collator argument; only its reset fails.
    const GitRepositoryStore failing(std::make_shared<FailingResetRunner>(), env->home(),
                                     store->checkoutScanner().repositoriesDirectory(), clock);

    const QList<GitRepositoryRefreshResult> results =
        awaitTask(failing.refreshSources({source}, true, false));
    GitRepositorySource expected = source;
    // The failing reset names the hash of origin/main, so the fetch moved it to the new commit
    // before the reset was tried; the returned source is otherwise unchanged.
    expected.scanError = "Git command failed (git reset --hard " +
                         git({"rev-parse", "origin/main"}, source.checkoutPath) +
                         " --): fatal: Unable to write new index file";
    QCOMPARE(results.first().source, expected);
}

// Approval resets to the reviewed `toCommit`, not to origin/main, even after an outside fetch
// moved origin/main to a later commit.
void TestGitRepositoryStore::approvalResetsToTheReviewedCommit() {
    const GitRepositorySource pending = pendingSource();
    const QString reviewed = pending.pendingUpdate->toCommit;
    // The remote moves on and a fetch outside this review moves origin/main with it.
    remote->writeSkill("skills/a", "alpha 3");
    const QString later = remote->commit("Later");
    git({"fetch", "--quiet", "origin", "main"}, pending.checkoutPath);
    QCOMPARE(git({"rev-parse", "origin/main"}, pending.checkoutPath), later);
    clock->advance(30);

    const GitRepositorySource approved = awaitTask(store->approvePendingUpdate(pending));
    QCOMPARE(headOf(pending), reviewed);
    QCOMPARE(readFile(pending.checkoutPath + "/skills/a/SKILL.md"),
             skillDocument("alpha 2", "alpha 2 skill"));
    // Approval records the reviewed commit as both applied and fetched, stamps the fetch time, and
    // drops the pending update; approving again then fails.
    GitRepositorySource expected = pending;
    expected.lastAppliedCommit = reviewed;
    expected.lastFetchedCommit = reviewed;
    expected.lastFetchAt = clock->now();
    expected.pendingUpdate.reset();
    QCOMPARE(approved, expected);

    QCOMPARE(failureText(store->approvePendingUpdate(approved)),
             QString("There is no pending GitHub update to approve."));
}

// An edited tracked file also blocks approval, and HEAD stays on the first commit.
void TestGitRepositoryStore::approvalRefusesADirtyCheckout() {
    const GitRepositorySource pending = pendingSource();
    writeFile(pending.checkoutPath + "/docs/readme.md", "Edited here\n");
    QCOMPARE(failureText(store->approvePendingUpdate(pending)), kDirty.arg(pending.checkoutPath));
    QCOMPARE(headOf(pending), firstCommit);
}

// Moving a skill out of the subpath counts as changing it: its old paths under "skills" are listed
// and archive/a is not, so the removal waits for review.
void TestGitRepositoryStore::skillMovedOutOfTheSubpathNeedsReview() {
    const GitRepositorySource source = cloned(makeSource());
    remote->move("skills/a", "archive/a");
    remote->commit("Archive alpha");

    const GitRepositoryRefreshResult result = refresh(source);
    QVERIFY(result.source.pendingUpdate);
    QCOMPARE(result.source.pendingUpdate->changedSkillPaths, QStringList({"skills/a"}));
    QCOMPARE(result.source.pendingUpdate->changedFilePaths,
             QStringList({"skills/a/SKILL.md", "skills/a/notes.md"}));
    QCOMPARE(headOf(source), firstCommit);
}

// With the remote gone the fetch fails and keeps the old fetch time, yet the skills already in the
// checkout are still listed.
void TestGitRepositoryStore::vanishedRemoteKeepsTheSkillsListed() {
    const GitRepositorySource source = cloned(makeSource());
    QVERIFY(QDir(remote->barePath()).removeRecursively());
    clock->advance(600);

    const QList<GitRepositoryRefreshResult> results =
        awaitTask(store->refreshSources({source}, true, false));
    const GitRepositorySource& failed = results.first().source;
    QVERIFY(failed.scanError);
    QVERIFY2(failed.scanError->startsWith(
                 "Git command failed (git fetch --prune origin main): fatal: '" +
                 remote->barePath() + "' does not appear to be a git repository"),
             qPrintable(*failed.scanError));
    QCOMPARE(failed.lastFetchAt, source.lastFetchAt);

    const QList<GitRepositorySkill> skills = store->checkoutScanner().scanSkills({failed});
    QCOMPARE(skills.size(), 1);
    QCOMPARE(skills.first().name, QString("alpha"));
}

// One failing source does not stop the batch: results come back in input order, the broken one
// with a clone error and no message, the others with their updates.
void TestGitRepositoryStore::refreshesSeveralSourcesInOrder() {
    const GitRepositorySource first = cloned(makeSource("first"));
    GitRepositorySource broken = makeSource("broken");
    broken.branch = "missing";
    const GitRepositorySource third = cloned(makeSource("third"));
    remote->writeSkill("skills/a", "alpha 2");
    const QString change = remote->commit("Change alpha");

    const QList<GitRepositoryRefreshResult> results =
        awaitTask(store->refreshSources({first, broken, third}, true, false));
    QCOMPARE(results.size(), 3);
    QCOMPARE(results[0].source.id, first.id);
    QCOMPARE(results[0].activityMessages, QStringList({"Fetched GitHub updates for first"}));
    QCOMPARE(results[0].source.pendingUpdate->toCommit, change);
    QCOMPARE(results[1].source.id, broken.id);
    QVERIFY(results[1].activityMessages.isEmpty());
    QVERIFY2(results[1].source.scanError->startsWith(
                 "Git command failed (git clone --quiet --branch missing --single-branch " +
                 remote->githubURL() + "): "),
             qPrintable(*results[1].source.scanError));
    // The checkout folder is the app's own: the text a user reads never names it.
    QVERIFY2(!results[1].source.scanError->contains(broken.checkoutPath),
             qPrintable(*results[1].source.scanError));
    QCOMPARE(results[2].source.id, third.id);
    QCOMPARE(results[2].activityMessages, QStringList({"Fetched GitHub updates for third"}));
}

// The fetch modes are: a due fetch, no fetch due because no time passes, and a due fetch against a
// deleted remote.
void TestGitRepositoryStore::checkoutAwayFromTheReviewedCommitWaitsForReview_data() {
    QTest::addColumn<QString>("fetch");
    QTest::newRow("fetched") << "fetched";
    QTest::newRow("fetch not due") << "not due";
    QTest::newRow("fetch failed") << "failed";
}

// Something moved the checkout away from the reviewed commit (a run that ended before its record
// was written, a git command of the user's): what it holds waits for review whatever the fetch
// did, and the checkout's skills are not the applied ones.
void TestGitRepositoryStore::checkoutAwayFromTheReviewedCommitWaitsForReview() {
    QFETCH(QString, fetch);
    const GitRepositorySource source = cloned(makeSource());
    remote->writeSkill("skills/a", "alpha 2");
    const QString moved = remote->commit("Change alpha");
    // An outside fetch and hard reset put the checkout on `moved` without the store recording it
    // as applied.
    git({"fetch", "--quiet", "origin", "main"}, source.checkoutPath);
    git({"reset", "--quiet", "--hard", moved}, source.checkoutPath);
    if (fetch == "failed")
        QVERIFY(QDir(remote->barePath()).removeRecursively());
    if (fetch != "not due")
        clock->advance(600);

    const GitRepositorySource refreshed =
        awaitTask(store->refreshSources({source}, false, false)).constFirst().source;

    // Only the failed fetch leaves an error; in every mode the applied commit stays the first one
    // and `moved` is held as an update to review.
    QCOMPARE(refreshed.scanError.has_value(), fetch == "failed");
    QCOMPARE(refreshed.lastAppliedCommit, std::optional(firstCommit));
    QVERIFY(refreshed.checkoutHoldsUnapprovedUpdate());
    QCOMPARE(refreshed.pendingUpdate->toCommit, moved);
    QCOMPARE(refreshed.pendingUpdate->changedSkillPaths, QStringList({"skills/a"}));
    QCOMPARE(headOf(source), moved);
    const QList<GitRepositorySkill> skills = store->checkoutScanner().scanSkills({refreshed});
    QCOMPARE(skills.size(), 1);
    // The checkout's skill has no applied commit because HEAD is not the recorded applied commit.
    QCOMPARE(skills.first().appliedCommit, std::nullopt);
}

// The auto-apply policy alone does not apply: the refresh must also be called with
// `autoApplyAllowed`, and then it both fetches and applies, with one message for each.
void TestGitRepositoryStore::autoAppliesWhenAllowed() {
    GitRepositorySource source = makeSource();
    source.syncPolicy = GitRepositorySyncPolicy::autoApply;
    source = cloned(source);
    remote->writeSkill("skills/a", "alpha 2");
    const QString change = remote->commit("Change alpha");

    const GitRepositoryRefreshResult held = refresh(source, true, false);
    QVERIFY(held.source.pendingUpdate);
    QCOMPARE(headOf(source), firstCommit);

    const GitRepositoryRefreshResult applied = refresh(source, true, true);
    QCOMPARE(applied.activityMessages, QStringList({"Fetched GitHub updates for skills",
                                                    "Auto-applied GitHub updates for skills"}));
    QVERIFY(!applied.source.pendingUpdate);
    QCOMPARE(headOf(source), change);
    QCOMPARE(applied.source.lastAppliedCommit, std::optional(change));
}

// A stored update is applied without a fetch, since only ten seconds passed and `force` is false;
// like an approval it still stamps the fetch time.
void TestGitRepositoryStore::autoAppliesAStoredUpdateWithoutFetching() {
    GitRepositorySource pending = pendingSource();
    pending.syncPolicy = GitRepositorySyncPolicy::autoApply;
    clock->advance(10);

    const GitRepositoryRefreshResult result = refresh(pending, false, true);
    QCOMPARE(result.activityMessages, QStringList({"Auto-applied GitHub updates for skills"}));
    QCOMPARE(headOf(pending), pending.pendingUpdate->toCommit);
    QVERIFY(!result.source.pendingUpdate);
    QCOMPARE(result.source.lastFetchAt, clock->now());
}

// Even an unforced refresh with no fetch due sets origin back to the source's address.
void TestGitRepositoryStore::repairsTheOrigin() {
    const GitRepositorySource source = cloned(makeSource());
    git({"remote", "set-url", "origin", "https://example.com/elsewhere.git"}, source.checkoutPath);
    refresh(source, false);
    QCOMPARE(git({"config", "--get", "remote.origin.url"}, source.checkoutPath),
             remote->githubURL());

    // Without an origin the address cannot be set: that failure ends the refresh.
    git({"remote", "remove", "origin"}, source.checkoutPath);
    QCOMPARE(failureText(store->refresh(source, false, false)),
             "Git command failed (git remote set-url origin " + remote->githubURL() +
                 "): error: No such remote 'origin'");
}

// A folder holding files but no .git is replaced by a fresh clone.
void TestGitRepositoryStore::replacesLeftoversWithAClone() {
    const GitRepositorySource source = makeSource();
    writeFile(source.checkoutPath + "/half-cloned.txt", "left over");
    refresh(source);
    QVERIFY(!QFileInfo::exists(source.checkoutPath + "/half-cloned.txt"));
    QCOMPARE(headOf(source), firstCommit);
}

void TestGitRepositoryStore::stoppedCloneLeavesNothingBehind() {
    // A stand-in for git whose clone makes the repository, then hangs until it is stopped.
    const QString script = env->path("hanging-clone.sh");
    // Run through /bin/sh: for `clone` the loop leaves the last argument, the destination, in
    // `destination`; every other command passes straight to git.
    writeFile(script, "#!/bin/sh\n"
                      "if [ \"$1\" = clone ]; then\n"
                      "    for destination; do :; done\n"
                      "    git init --quiet \"$destination\" && sleep 600\n"
                      "fi\n"
                      "exec git \"$@\"\n");
    GitCommandRunnerOptions options;
    options.program = "/bin/sh";
    options.programArguments = {script};
    // The one-second network limit is what stops the hanging clone and gives the expected "within
    // 1 second" text.
    options.networkTimeLimit = std::chrono::seconds(1);
    const GitRepositoryStore stopping(std::make_shared<GitCommandRunner>(options), env->home(),
                                      store->checkoutScanner().repositoriesDirectory(), clock);
    const GitRepositorySource source = makeSource();

    // The stopped clone's folder is removed entirely, while the shared repositories directory
    // stays.
    QCOMPARE(failureText(stopping.refresh(source, true, false)),
             "Git command failed (git clone --quiet --branch main --single-branch " +
                 remote->githubURL() + "): Git did not finish within 1 second and was stopped.");
    QVERIFY(!QFileInfo::exists(source.checkoutPath));
    QVERIFY(QFileInfo(store->checkoutScanner().repositoriesDirectory()).isDir());

    // The next refresh clones afresh.
    const GitRepositoryRefreshResult result = refresh(source);
    QCOMPARE(headOf(source), firstCommit);
    QCOMPARE(result.source.lastAppliedCommit, std::optional(firstCommit));
}

void TestGitRepositoryStore::cloneWithoutAHeadIsClonedAgain_data() {
    QTest::addColumn<QString>("leftover");
    QTest::newRow("a repository without a commit") << "unborn";
    QTest::newRow("an empty .git folder") << "empty";
}

// What an older clone stopped part-way left: a .git that is no clone.
void TestGitRepositoryStore::cloneWithoutAHeadIsClonedAgain() {
    QFETCH(QString, leftover);
    const GitRepositorySource source = makeSource();
    // The "empty" row leaves only an empty .git folder; "unborn" runs git init to get a repository
    // with no commit. Either way a leftover file sits beside it.
    QVERIFY(QDir().mkpath(source.checkoutPath + "/.git"));
    if (leftover == "unborn")
        git({"init", "--quiet"}, source.checkoutPath);
    writeFile(source.checkoutPath + "/half-cloned.txt", "left over");

    const GitRepositoryRefreshResult result = refresh(source);

    QCOMPARE(headOf(source), firstCommit);
    QCOMPARE(result.source.lastAppliedCommit, std::optional(firstCommit));
    QVERIFY(!QFileInfo::exists(source.checkoutPath + "/half-cloned.txt"));
}

// What a clone stopped while it wrote the work tree leaves: a commit at HEAD, part of the files.
void TestGitRepositoryStore::cloneStoppedInItsWorkTreeIsClonedAgain() {
    remote->writeSkill("skills/b", "beta");
    const QString second = remote->commit("Second");
    const GitRepositorySource source = makeSource();
    // A clone without checkout followed by checking out only skills/a leaves HEAD on `second` with
    // skills/b missing from the work tree.
    git({"clone", "--quiet", "--no-checkout", "--branch", "main", "--single-branch",
         remote->githubURL(), source.checkoutPath},
        env->root());
    git({"checkout", "HEAD", "--", "skills/a"}, source.checkoutPath);
    QCOMPARE(headOf(source), second);

    const GitRepositoryRefreshResult result = refresh(source);

    QStringList names;
    for (const GitRepositorySkill& skill : store->checkoutScanner().scanSkills({result.source}))
        names.append(skill.name);
    // Both skills are found and the status is clean, so the refresh re-cloned or restored the work
    // tree and marked the clone complete.
    QCOMPARE(names, QStringList({"alpha", "beta"}));
    QCOMPARE(git({"status", "--porcelain"}, source.checkoutPath), QString());
    QVERIFY(QFileInfo(source.checkoutPath + "/.git/vesk-clone-complete").isFile());
}

// A checkout cloned before clones were marked is used as it is when its work tree matches HEAD.
void TestGitRepositoryStore::cleanCloneOfAnEarlierVersionIsKept() {
    const GitRepositorySource source = makeSource();
    git({"clone", "--quiet", "--branch", "main", "--single-branch", remote->githubURL(),
         source.checkoutPath},
        env->root());
    // A clone made afresh would not have it.
    writeFile(source.checkoutPath + "/.git/kept-by-the-test", "");

    const GitRepositoryRefreshResult result = refresh(source);

    // The file the test put in .git survives, so the checkout was kept rather than re-cloned, and
    // it now carries the completion marker.
    QVERIFY(QFileInfo::exists(source.checkoutPath + "/.git/kept-by-the-test"));
    QVERIFY(QFileInfo(source.checkoutPath + "/.git/vesk-clone-complete").isFile());
    QCOMPARE(result.source.lastAppliedCommit, std::optional(firstCommit));
}

// MARKER and PRECIOUS are replaced by paths in the test; for git failures the error column holds
// only the start of the message.
void TestGitRepositoryStore::refusesBadSources_data() {
    QTest::addColumn<QString>("field");
    QTest::addColumn<QString>("value");
    QTest::addColumn<QString>("error"); // a prefix for git's own failures
    QTest::newRow("branch option") << "branch"
                                   << "--upload-pack=touch MARKER"
                                   << "\"--upload-pack=touch MARKER\" is not a valid git branch "
                                      "name.";
    QTest::newRow("missing branch") << "branch"
                                    << "nope"
                                    << "Git command failed (git clone --quiet --branch nope "
                                       "--single-branch ";
    QTest::newRow("address option") << "remoteURL"
                                    << "-oProxyCommand=touch MARKER"
                                    << "The repository address \"-oProxyCommand=touch MARKER\" is "
                                       "not supported. Use an https:// or ssh:// address, a "
                                       "user@host:path address or a local folder.";
    QTest::newRow("climbing subpath") << "trackedSubpath"
                                      << "a/../../.."
                                      << "The tracked folder \"a/../../..\" is not a folder "
                                         "inside the repository. Use folder names separated by "
                                         "\"/\", without \".\" or \"..\".";
    QTest::newRow("foreign checkout") << "checkoutPath"
                                      << "PRECIOUS"
                                      << "The checkout folder PRECIOUS is not this source's own "
                                         "folder among the app-managed checkouts, so it was left "
                                         "untouched.";
}

void TestGitRepositoryStore::refusesBadSources() {
    QFETCH(QString, field);
    QFETCH(QString, value);
    QFETCH(QString, error);
    // `marker` would appear if an option-looking value reached git as an option; `precious` is a
    // folder outside the managed checkouts that must survive.
    const QString marker = env->root() + "/marker";
    const QString precious = env->root() + "/precious";
    writeFile(precious + "/keep.txt", "mine");
    value.replace("MARKER", marker).replace("PRECIOUS", precious);
    error.replace("MARKER", marker).replace("PRECIOUS", precious);

    GitRepositorySource source = makeSource();
    if (field == "branch")
        source.branch = value;
    else if (field == "remoteURL")
        source.remoteURL = value;
    else if (field == "trackedSubpath")
        source.trackedSubpath = value;
    else
        source.checkoutPath = value;
    // Every bad field must fail the refresh before anything is created: no marker file, the
    // precious file unchanged, and no clone at the source's own checkout path.
    const std::optional<QString> failure = failureText(store->refresh(source, true, false));
    QVERIFY(failure);
    QVERIFY2(failure->startsWith(error), qPrintable(*failure));
    QVERIFY(!QFileInfo::exists(marker));
    QCOMPARE(readFile(precious + "/keep.txt"), QByteArray("mine"));
    QVERIFY(!QFileInfo::exists(store->checkoutScanner().checkoutPath(source.id) + "/.git"));
}

void TestGitRepositoryStore::trackedFolderLinkingOutIsNeverRead_data() {
    QTest::addColumn<QString>("target");
    QTest::newRow("the root folder") << "/";
    QTest::newRow("climbing out") << "../..";
}

// A repository may hold "skills -> /": its source fails with a scan error, and no scan of it
// ever walks outside the checkout.
void TestGitRepositoryStore::trackedFolderLinkingOutIsNeverRead() {
    QFETCH(QString, target);
    // A separate remote whose "skills" is a symbolic link pointing at `target`.
    const GitRemote linking(*env, "linking");
    linking.link(target, "skills");
    linking.commit("Link out");
    GitRepositorySource source = makeSource();
    source.remoteURL = linking.githubURL();

    QCOMPARE(failureText(store->refresh(source, true, false)),
             QString("The tracked folder \"skills\" links outside the app-managed checkout, so "
                     "its skills are not read."));
    // The scanner maps no changed path to a skill folder through the link, and with a scan error
    // it lists no skills.
    QVERIFY(store->checkoutScanner().changedSkillDirectories(source, {"skills/x/y.md"}).isEmpty());
    source.scanError = "failed";
    QVERIFY(store->checkoutScanner().scanSkills({source}).isEmpty());
}

void TestGitRepositoryStore::previewsChangedFiles() {
    const GitRepositorySource pending = pendingSource();
    // The skill carries only the pending paths inside it, here just its SKILL.md.
    const GitRepositorySkill skill = store->checkoutScanner().scanSkills({pending}).first();
    QCOMPARE(skill.pendingChangedFilePaths, QStringList({"skills/a/SKILL.md"}));

    const std::optional<GitRepositoryFilePreview> preview =
        awaitTask(store->filePreview(skill, "skills/a/SKILL.md", pending));
    QVERIFY(preview);
    QCOMPARE(preview->relativePath, QString("skills/a/SKILL.md"));
    // The applied body is the checkout's current file, the incoming body the file at the update's
    // target.
    QCOMPARE(preview->appliedBody, QString::fromUtf8(skillDocument("alpha", "alpha skill")));
    QCOMPARE(preview->incomingBody, QString::fromUtf8(skillDocument("alpha 2", "alpha 2 skill")));

    // Nothing for a path the update does not change, or a skill of another source.
    QVERIFY(!awaitTask(store->filePreview(skill, "skills/a/notes.md", pending)));
    GitRepositorySource other = pending;
    other.id = QUuid::createUuid();
    QVERIFY(!awaitTask(store->filePreview(skill, "skills/a/SKILL.md", other)));
}

// Previewing a file the update deletes surfaces git's own error from showing it at the target
// commit.
void TestGitRepositoryStore::previewOfADeletedFileFails() {
    const GitRepositorySource source = cloned(makeSource());
    remote->remove("skills/a/notes.md");
    const QString deletion = remote->commit("Drop notes");
    const GitRepositorySource pending = refresh(source).source;
    const GitRepositorySkill skill = store->checkoutScanner().scanSkills({pending}).first();
    QCOMPARE(failureText(store->filePreview(skill, "skills/a/notes.md", pending)),
             "Git command failed (git show " + deletion +
                 ":skills/a/notes.md): fatal: bad revision '" + deletion + ":skills/a/notes.md'");
}

// "-" in `applied` means no preview is expected at all.
void TestGitRepositoryStore::previewsOnlyWhatIsSafe_data() {
    QTest::addColumn<QString>("change");
    QTest::addColumn<QString>("path");
    QTest::addColumn<QString>("applied"); // "-": no preview
    QTest::addColumn<QString>("incoming");
    QTest::newRow("added file") << "add"
                                << "skills/a/extra.md"
                                << "-"
                                << "";
    // A row may expect a preview whose incoming body is empty while the applied body is read
    // normally.
    QTest::newRow("Latin-1 incoming") << "latin1 incoming"
                                      << "skills/a/notes.md"
                                      << "Notes\n"
                                      << "";
    QTest::newRow("Latin-1 in the checkout") << "latin1 applied"
                                             << "skills/a/old.md"
                                             << "-"
                                             << "";
    QTest::newRow("link out of the checkout") << "link out"
                                              << "skills/a/link.md"
                                              << "-"
                                              << "";
}

void TestGitRepositoryStore::previewsOnlyWhatIsSafe() {
    QFETCH(QString, change);
    QFETCH(QString, path);
    QFETCH(QString, applied);
    QFETCH(QString, incoming);
    // A file outside the checkout that the "link out" row's link points at.
    writeFile(env->root() + "/outside.md", "private\n");
    if (change == "latin1 applied") {
        remote->write("skills/a/old.md", "caf\xE9\n");
        remote->commit("Latin-1");
    } else if (change == "link out") {
        remote->link(env->root() + "/outside.md", "skills/a/link.md");
        remote->commit("Link");
    }
    const GitRepositorySource source = cloned(makeSource());
    // The link is replaced by a regular file at the same path, so the update changes it while the
    // checkout still holds the link.
    if (change == "link out")
        remote->remove(path);
    remote->write(path, change == "latin1 incoming" ? "caf\xE9\n" : "Changed\n");
    remote->commit("Change");
    const GitRepositorySource pending = refresh(source).source;
    QVERIFY(pending.pendingUpdate && pending.pendingUpdate->changedFilePaths.contains(path));
    const GitRepositorySkill skill = store->checkoutScanner().scanSkills({pending}).first();

    const std::optional<GitRepositoryFilePreview> preview =
        awaitTask(store->filePreview(skill, path, pending));
    if (applied == "-") {
        QVERIFY(!preview);
    } else {
        QVERIFY(preview);
        QCOMPARE(preview->appliedBody, applied);
        QCOMPARE(preview->incomingBody, incoming);
    }
}

void TestGitRepositoryStore::mergeKeepsReviewMarksOfTheSameUpdate_data() {
    QTest::addColumn<QString>("previousFrom"); // "-" for none
    QTest::addColumn<QString>("previousTo");
    QTest::addColumn<QString>("newFrom");
    QTest::addColumn<bool>("keeps");
    QTest::newRow("same commits") << "a"
                                  << "b"
                                  << "a" << true;
    QTest::newRow("both without a start") << "-"
                                          << "b"
                                          << "-" << true;
    QTest::newRow("another target") << "a"
                                    << "c"
                                    << "a" << false;
    QTest::newRow("another start") << "x"
                                   << "b"
                                   << "a" << false;
}

// A new update keeps the read, viewed and deferred marks only when both its start and target match
// the previous update's, with two missing starts counting as a match; without a previous update it
// comes back unchanged.
void TestGitRepositoryStore::mergeKeepsReviewMarksOfTheSameUpdate() {
    QFETCH(QString, previousFrom);
    QFETCH(QString, previousTo);
    QFETCH(QString, newFrom);
    QFETCH(bool, keeps);
    const auto commit = [](const QString& text) {
        return text == "-" ? std::nullopt : std::optional(text);
    };
    GitRepositoryPendingUpdate previous;
    previous.fromCommit = commit(previousFrom);
    previous.toCommit = previousTo;
    previous.fetchedAt = utc("2026-03-01T09:00:00Z");
    previous.isUnread = false;
    previous.lastViewedAt = utc("2026-03-01T09:05:00Z");
    previous.deferredAt = utc("2026-03-01T09:06:00Z");
    GitRepositoryPendingUpdate update;
    update.fromCommit = commit(newFrom);
    update.toCommit = "b";
    update.changedFilePaths = {"skills/a/SKILL.md"};
    update.fetchedAt = utc("2026-03-01T10:00:00Z");

    GitRepositoryPendingUpdate expected = update;
    if (keeps) {
        expected.isUnread = false;
        expected.lastViewedAt = previous.lastViewedAt;
        expected.deferredAt = previous.deferredAt;
    }
    QCOMPARE(GitRepositoryStore::mergePendingUpdate(previous, update), expected);
    QCOMPARE(GitRepositoryStore::mergePendingUpdate(std::nullopt, update), update);
}

// The subpath "/skills/" is trimmed; "skills" and paths under it are kept, while "skills-old/x"
// and "docs/skills/y" are not. With no subpath every path is kept.
void TestGitRepositoryStore::tracksPathsInsideTheSubpath() {
    const QStringList paths{"skills/a/SKILL.md", "skills", "skills-old/x", "docs/skills/y"};
    QCOMPARE(GitRepositoryStore::trackedChangedFiles(paths, makeSource("s", "/skills/")),
             QStringList({"skills/a/SKILL.md", "skills"}));
    QCOMPARE(GitRepositoryStore::trackedChangedFiles(paths, makeSource("s", std::nullopt)), paths);
}

// While git runs for a refresh, the user may change a policy or mark an update read, add a
// source or (never while git runs, but the merge must not care) remove one.
void TestGitRepositoryStore::refreshKeepsWhatTheUserChangedMeanwhile() {
    const QString directory = store->checkoutScanner().repositoriesDirectory();
    const GitRepositorySource a = gitSource("a", "ua", directory);
    const GitRepositorySource b = gitSource("b", "ub", directory);
    const GitRepositorySource c = gitSource("c", "uc", directory);
    const GitRepositorySource d = gitSource("d", "ud", directory);
    GitRepositoryPendingUpdate update;
    update.fromCommit = "base";
    update.toCommit = "next";
    update.fetchedAt = clock->now();

    QList<GitRepositoryRefreshResult> results;
    // Refresh results for a, b and c, each with a fetch time and the same pending update.
    for (GitRepositorySource source : {a, b, c}) {
        source.lastFetchAt = clock->now();
        source.pendingUpdate = update;
        results.append({source, {}});
    }
    // The sources as they are after the refresh: b with a new policy and its update marked read, a
    // unchanged, c removed and d added.
    GitRepositorySource bNow = b;
    bNow.syncPolicy = GitRepositorySyncPolicy::autoApply;
    bNow.pendingUpdate = update;
    bNow.pendingUpdate->isUnread = false;
    bNow.pendingUpdate->lastViewedAt = clock->now();

    // The merged list follows the current order; c is dropped, d kept as is, a takes its result,
    // and b takes its result plus the user's policy and marks.
    const QList<GitRepositorySource> merged =
        GitRepositoryStore::sourcesAfterRefresh({a, b, c}, results, {bNow, a, d});

    GitRepositorySource bExpected = results[1].source;
    bExpected.syncPolicy = GitRepositorySyncPolicy::autoApply;
    bExpected.pendingUpdate->isUnread = false;
    bExpected.pendingUpdate->lastViewedAt = clock->now();
    QCOMPARE(merged, (QList<GitRepositorySource>{bExpected, results[0].source, d}));

    // Marks of an update the refresh replaced by another one do not carry over.
    results[1].source.pendingUpdate->toCommit = "newer";
    QVERIFY(GitRepositoryStore::sourcesAfterRefresh({a, b, c}, results, {bNow})
                .constFirst()
                .pendingUpdate->isUnread);
}

// Removing a source whose checkout folder cannot be removed (its parent is read-only, a file
// system is busy) says which folder stayed, and the source's git works again: its next refresh
// fetches, and its update can be approved.
void TestGitRepositoryStore::failedRemovalLeavesTheSourcesGitUsable() {
    // The last constructor argument replaces folder removal; this one refuses any path that
    // exists.
    const GitRepositoryStore readOnlyParent(
        std::make_shared<GitCommandRunner>(), env->home(),
        store->checkoutScanner().repositoriesDirectory(), clock, englishCollator(),
        [](const QString& path) {
            // What removing a folder from a folder nobody may write answers; root may write all.
            if (QFileInfo::exists(path))
                throw FileSystemError(path, std::make_error_code(std::errc::permission_denied));
        });
    const GitRepositorySource source =
        awaitTask(readOnlyParent.refresh(makeSource(), true, false)).source;

    // The failure names the checkout path and the system's reason, and the .git folder is still
    // there.
    QCOMPARE(failureText(readOnlyParent.removeCheckout(source)).value_or("(no failure)"),
             "The checkout folder " + store->checkoutScanner().checkoutPath(source.id) +
                 " could not be removed (Permission denied), so the source stays listed.");
    QVERIFY(QFileInfo::exists(source.checkoutPath + "/.git"));

    remote->writeSkill("skills/a", "alpha 2");
    const QString incoming = remote->commit("Change alpha");
    clock->advance(10);
    // Refresh and approval then work on the kept checkout as if nothing failed.
    const GitRepositorySource refreshed =
        awaitTask(readOnlyParent.refreshSources({source}, true, false)).first().source;
    QVERIFY2(!refreshed.scanError, qPrintable(refreshed.scanError.value_or("")));
    QVERIFY(refreshed.pendingUpdate);
    QCOMPARE(refreshed.pendingUpdate->toCommit, incoming);
    awaitTask(readOnlyParent.approvePendingUpdate(refreshed));
    QCOMPARE(headOf(source), incoming);
}

// A removal that deleted some of the checkout's files before it failed leaves no clone that
// counts as whole: the next refresh brings the missing files back rather than scan what is left.
void TestGitRepositoryStore::removalStoppedPartWayIsClonedAgain() {
    const GitRepositoryStore stopsPartWay(
        std::make_shared<GitCommandRunner>(), env->home(),
        store->checkoutScanner().repositoriesDirectory(), clock, englishCollator(),
        [](const QString& path) {
            // For the checkout itself the remover deletes one tracked file, then fails; any other
            // path is removed as usual.
            if (QFileInfo(path + "/.git").isDir()) {
                QVERIFY(QFile::remove(path + "/skills/a/SKILL.md"));
                throw FileSystemError(path,
                                      std::make_error_code(std::errc::device_or_resource_busy));
            }
            removeItemIfPresent(path);
        });
    const GitRepositorySource source =
        awaitTask(stopsPartWay.refresh(makeSource(), true, false)).source;
    QVERIFY(failureText(stopsPartWay.removeCheckout(source)));
    QVERIFY(!QFileInfo::exists(source.checkoutPath + "/skills/a/SKILL.md"));

    // The next refresh restores the deleted SKILL.md without a scan error.
    const GitRepositorySource refreshed =
        awaitTask(stopsPartWay.refreshSources({source}, true, false)).first().source;
    QVERIFY2(!refreshed.scanError, qPrintable(refreshed.scanError.value_or("")));
    QVERIFY(Fixtures::readFile(source.checkoutPath + "/skills/a/SKILL.md").contains("alpha"));
}

QTEST_GUILESS_MAIN(TestGitRepositoryStore)
#include "tst_gitrepositorystore.moc"
