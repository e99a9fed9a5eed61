/*
 * Checks the rules that pick which pending Git repository updates wait for review, and when a
 * review prompt is raised, kept or dropped. pendingSource builds a source with a pending update
 * from fixtures. The tests cover four things: the order from pendingGitHubUpdates,
 * shouldPromptGitReview against a snapshot of earlier updates, how gitReviewPromptAfterRefresh
 * carries a prompt across a refresh, and how marking and deferring change an update. Each test
 * builds its own sources and shares no state with the others.
 */
#include "installs/GitReviewPrompt.h"

#include "support/Fixtures.h"
#include "support/RecordFixtures.h"

#include <QTest>

using Fixtures::utc;

namespace {

// Every update starts from the commit "base", so a test varies only the target commit, the changed
// files, the unread mark, the fetch time and the sync policy. Manual approval is the default
// policy, since that is the policy under which prompts appear.
GitRepositorySource
pendingSource(const QString& name, const QString& toCommit, const QStringList& files, bool unread,
              const QDateTime& fetchedAt,
              GitRepositorySyncPolicy policy = GitRepositorySyncPolicy::manualApproval) {
    GitRepositorySource source =
        Fixtures::gitSource(name, QStringLiteral("https://github.com/o/") + name, "/repos");
    source.syncPolicy = policy;
    GitRepositoryPendingUpdate update;
    update.fromCommit = QStringLiteral("base");
    update.toCommit = toCommit;
    update.changedFilePaths = files;
    update.isUnread = unread;
    update.fetchedAt = fetchedAt;
    source.pendingUpdate = update;
    return source;
}

// Keeps the list order, so QCOMPARE on the result also checks the order the review functions
// return.
QStringList namesOf(const QList<GitRepositorySource>& sources) {
    QStringList names;
    for (const GitRepositorySource& source : sources)
        names.append(source.name);
    return names;
}

} // namespace

class TestGitReviewPrompt : public QObject {
    Q_OBJECT

private slots:
    void pendingUpdatesInReviewOrder();
    void shouldPrompt_data();
    void shouldPrompt();
    void promptAfterRefresh();
    void markingAndDeferring();
};

void TestGitReviewPrompt::pendingUpdatesInReviewOrder() {
    const QDateTime early = utc("2026-01-01T10:00:00Z");
    const QDateTime late = utc("2026-01-01T11:00:00Z");
    GitRepositorySource none = Fixtures::gitSource("none", "u", "/repos");
    const QList<GitRepositorySource> sources{
        pendingSource("read late", "a", {"f"}, false, late), none,
        pendingSource("read early", "a", {"f"}, false, early),
        pendingSource("unread early", "a", {"f"}, true, early),
        pendingSource("read late too", "a", {"f"}, false, late)};

    // Unread updates come first, then read ones with the newest fetch first. The two equally late
    // read sources keep their listed order, and the source without an update is left out.
    QCOMPARE(namesOf(pendingGitHubUpdates(sources)),
             (QStringList{"unread early", "read late", "read late too", "read early"}));
    // A source without an update counts as read and fetched long ago.
    QVERIFY(comparePendingGitHubUpdates(sources[2], none));
    // The comparison is strict: a source without an update never sorts before another, not even
    // before itself.
    QVERIFY(!comparePendingGitHubUpdates(none, sources[2]));
    QVERIFY(!comparePendingGitHubUpdates(none, none));
}

// previousEntry says whether the snapshot holds the source's id at all. An empty previousCommit
// stores that id with no update. The shared unread source targets commit b with files x, y.
void TestGitReviewPrompt::shouldPrompt_data() {
    QTest::addColumn<GitRepositorySource>("source");
    QTest::addColumn<bool>("previousEntry");
    QTest::addColumn<QString>("previousCommit");
    QTest::addColumn<QStringList>("previousFiles");
    QTest::addColumn<bool>("prompts");

    const QDateTime now = utc("2026-01-01T10:00:00Z");
    const GitRepositorySource unread = pendingSource("s", "b", {"x", "y"}, true, now);
    QTest::newRow("no update before") << unread << false << "" << QStringList{} << true;
    QTest::newRow("an absent update before") << unread << true << "" << QStringList{} << true;
    QTest::newRow("the same update (as after a restart)")
        << unread << true << "b" << QStringList{"x", "y"} << false;
    QTest::newRow("another commit") << unread << true << "a" << QStringList{"x", "y"} << true;
    // The file lists are compared in order, so the same files listed differently count as a new
    // update and prompt again.
    QTest::newRow("files in another order")
        << unread << true << "b" << QStringList{"y", "x"} << true;
    // With no earlier record, these rows still never prompt: a read update, one the policy applies
    // by itself, one whose checkout is missing, or no update at all.
    QTest::newRow("read") << pendingSource("s", "b", {"x"}, false, now) << false << ""
                          << QStringList{} << false;
    QTest::newRow("applied automatically")
        << pendingSource("s", "b", {"x"}, true, now, GitRepositorySyncPolicy::autoApply) << false
        << "" << QStringList{} << false;
    GitRepositorySource missing = unread;
    missing.isCheckoutMissing = true;
    QTest::newRow("its checkout missing") << missing << false << "" << QStringList{} << false;
    GitRepositorySource without = unread;
    without.pendingUpdate.reset();
    QTest::newRow("no update") << without << false << "" << QStringList{} << false;
}

void TestGitReviewPrompt::shouldPrompt() {
    QFETCH(GitRepositorySource, source);
    QFETCH(bool, previousEntry);
    QFETCH(QString, previousCommit);
    QFETCH(QStringList, previousFiles);
    QFETCH(bool, prompts);
    // Maps source ids to the update known before the check; an entry holding no value stands for a
    // source that had no update then.
    PendingGitHubUpdates previous;
    if (previousEntry) {
        std::optional<GitRepositoryPendingUpdate> update;
        if (!previousCommit.isEmpty()) {
            // Starts from the current update so that only the commit and the file list can differ
            // from it. The review mark and fetch date are then changed to show they do not count.
            update = *source.pendingUpdate;
            update->toCommit = previousCommit;
            update->changedFilePaths = previousFiles;
            // Only commits and files count, not the review marks or dates.
            update->isUnread = false;
            update->fetchedAt = update->fetchedAt.addDays(-1);
        }
        previous.insert(source.id, update);
    }
    QCOMPARE(shouldPromptGitReview(source, previous), prompts);
}

// gitReviewPromptAfterRefresh takes the current prompt and the sources before and after a refresh,
// and returns the prompt to show, if any.
void TestGitReviewPrompt::promptAfterRefresh() {
    const QDateTime now = utc("2026-01-01T10:00:00Z");
    GitRepositorySource a = Fixtures::gitSource("a", "ua", "/repos");
    GitRepositorySource b = Fixtures::gitSource("b", "ub", "/repos");
    const QList<GitRepositorySource> quiet{a, b};

    // B got a new unread update: a prompt for B, with a new id each time.
    GitRepositorySource bPending = pendingSource("b", "b1", {"f"}, true, now);
    // Copying the id makes the pending source count as the same source B that the quiet list
    // holds.
    bPending.id = b.id;
    const std::optional<GitReviewPrompt> raised =
        gitReviewPromptAfterRefresh(std::nullopt, quiet, {a, bPending});
    QVERIFY(raised);
    QCOMPARE(raised->sourceID, b.id);
    QVERIFY(!raised->id.isNull());
    // A second call with identical input yields a different prompt id, so every raised prompt gets
    // a fresh id.
    QVERIFY(gitReviewPromptAfterRefresh(std::nullopt, quiet, {a, bPending})->id != raised->id);

    // While B waits, even read, its prompt stays, whatever A brings.
    GitRepositorySource bRead = bPending;
    bRead.pendingUpdate->isUnread = false;
    GitRepositorySource aPending = pendingSource("a", "a1", {"f"}, true, now);
    aPending.id = a.id;
    // The whole prompt, id included, comes back unchanged while its source still has an update,
    // even a read one.
    QCOMPARE(gitReviewPromptAfterRefresh(raised, {a, bRead}, {aPending, bRead}), raised);

    // B approved: A takes over; nothing waiting: no prompt.
    const std::optional<GitReviewPrompt> forA =
        gitReviewPromptAfterRefresh(raised, {a, bRead}, {aPending, b});
    QVERIFY(forA);
    QCOMPARE(forA->sourceID, a.id);
    QCOMPARE(gitReviewPromptAfterRefresh(raised, {a, bRead}, quiet), std::nullopt);
    // B's checkout went missing: nothing can be reviewed, so its prompt goes.
    GitRepositorySource bMissing = bRead;
    bMissing.isCheckoutMissing = true;
    QCOMPARE(gitReviewPromptAfterRefresh(raised, {a, bRead}, {a, bMissing}), std::nullopt);
    // An update already known before the refresh raises nothing.
    QCOMPARE(gitReviewPromptAfterRefresh(std::nullopt, {aPending, b}, {aPending, b}), std::nullopt);
}

// Marking clears the unread flag, stamps lastViewedAt and leaves deferredAt empty. It returns no
// value when there is nothing to change.
void TestGitReviewPrompt::markingAndDeferring() {
    const QDateTime fetched = utc("2026-01-01T10:00:00Z");
    const QDateTime viewed = utc("2026-01-01T11:00:00Z");
    const QDateTime now = utc("2026-01-01T12:00:00Z");
    const GitRepositorySource unread = pendingSource("s", "b", {"f"}, true, fetched);

    const std::optional<GitRepositorySource> marked = markedGitHubUpdateReviewed(unread, viewed);
    QVERIFY(marked);
    QVERIFY(!marked->pendingUpdate->isUnread);
    QCOMPARE(marked->pendingUpdate->lastViewedAt, viewed);
    QCOMPARE(marked->pendingUpdate->deferredAt, std::nullopt);
    // A read update is not marked again.
    QCOMPARE(markedGitHubUpdateReviewed(*marked, now), std::nullopt);

    // Deferring keeps the first viewing and always moves the deferral.
    std::optional<GitRepositorySource> deferred = deferredGitHubReview(*marked, now);
    QCOMPARE(deferred->pendingUpdate->lastViewedAt, viewed);
    QCOMPARE(deferred->pendingUpdate->deferredAt, now);
    deferred = deferredGitHubReview(*deferred, now.addSecs(60));
    QCOMPARE(deferred->pendingUpdate->lastViewedAt, viewed);
    QCOMPARE(deferred->pendingUpdate->deferredAt, now.addSecs(60));
    // Deferring an unread update also marks it read and takes the deferral time as its first
    // viewing.
    deferred = deferredGitHubReview(unread, now);
    QVERIFY(!deferred->pendingUpdate->isUnread);
    QCOMPARE(deferred->pendingUpdate->lastViewedAt, now);

    GitRepositorySource none = unread;
    none.pendingUpdate.reset();
    // Without a pending update, neither call has anything to change, so both return no value.
    QCOMPARE(markedGitHubUpdateReviewed(none, now), std::nullopt);
    QCOMPARE(deferredGitHubReview(none, now), std::nullopt);
}

QTEST_GUILESS_MAIN(TestGitReviewPrompt)
#include "tst_gitreviewprompt.moc"
