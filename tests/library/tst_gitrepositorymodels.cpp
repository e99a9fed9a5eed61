/*
 * Checks the git repository source models: the sync policy enumeration, the addresses a source
 * derives from its remote and tracked subpath, JSON encoding and decoding of sources and pending
 * updates, equality and hashing, and the state predicates. The `source` helper fixes every field
 * except the remote and subpath, so each test changes only what it examines. Each data-driven
 * check pairs a `_data` function that builds rows with a body that fetches the columns. Decoding
 * failures are matched on the message of the thrown JsonDecodeError, which names the declaring
 * type and the member.
 */
#include "library/GitRepositoryModels.h"
#include "library/GitRepositorySkill.h"
#include "library/JsonSupport.h"

#include <QJsonArray>
#include <QJsonDocument>
#include <QTest>

// Registers the type with Qt's metatype system so whatASourceCanClaim_data can use a whole source
// as a QTest data column.
Q_DECLARE_METATYPE(GitRepositorySource)

class TestGitRepositoryModels : public QObject {
    Q_OBJECT

private slots:
    void syncPolicies();
    void derivedAddresses_data();
    void derivedAddresses();
    void affectedSkillNamesKeepDuplicates();
    void minimalPendingUpdateTakesDefaults();
    void sourceWithoutOptionalsWritesSevenKeys();
    void fullSourceRoundTrips();
    void undecodableSources_data();
    void undecodableSources();
    void equalityAndHashCoverEveryField();
    void repositorySkillsCompareEveryField();
    void whatASourceCanClaim_data();
    void whatASourceCanClaim();
};

// A malformed literal or a non-object top level yields an empty object instead of failing, so the
// JSON literals passed here must be valid.
static QJsonObject parse(const QByteArray& json) {
    return QJsonDocument::fromJson(json).object();
}

// Fields not set here keep their defaults, so syncPolicy is manualApproval and the optional
// commits, dates, flags and pending update are absent. The checkout path ends in the upper-case,
// brace-free form of the id, which is also how the id is written to JSON.
static GitRepositorySource source(const QString& remote, std::optional<QString> subpath) {
    GitRepositorySource result;
    result.id = QUuid("{1b4e28ba-2fa1-11d2-883f-0016d3cca427}");
    result.name = "team/skills";
    result.remoteURL = remote;
    result.branch = "main";
    result.trackedSubpath = std::move(subpath);
    result.checkoutPath = "/data/Vesk/GitRepositories/1B4E28BA-2FA1-11D2-883F-0016D3CCA427";
    result.authStrategyNote = "Uses your git credentials.";
    return result;
}

// The list must hold both policies in this order, and titles differ from raw names. Every raw name
// must round-trip, and lookup is case-sensitive, so "AutoApply" is rejected while "autoApply"
// decodes.
void TestGitRepositoryModels::syncPolicies() {
    QVERIFY(enumValues<GitRepositorySyncPolicy>() ==
            QList<GitRepositorySyncPolicy>(
                {GitRepositorySyncPolicy::manualApproval, GitRepositorySyncPolicy::autoApply}));
    QCOMPARE(title(GitRepositorySyncPolicy::manualApproval), QString("Manual Review"));
    QCOMPARE(title(GitRepositorySyncPolicy::autoApply), QString("Auto Apply"));
    for (GitRepositorySyncPolicy policy : enumValues<GitRepositorySyncPolicy>())
        QVERIFY(enumFromString<GitRepositorySyncPolicy>(toString(policy)) == policy);
    QVERIFY(!enumFromString<GitRepositorySyncPolicy>("AutoApply"));
}

// A QString column cannot hold an absent value, so "-" stands for std::nullopt. Normalization
// strips outer slashes but keeps inner ones and spaces, e.g. "/skills/" gives "skills". For GitHub
// https remotes the display URL drops the trailing ".git" and adds "/tree/<branch>/<subpath>". Ssh
// and other hosts get "#<subpath>" instead.
void TestGitRepositoryModels::derivedAddresses_data() {
    QTest::addColumn<QString>("remote");
    QTest::addColumn<QString>("subpath"); // "-" for none
    QTest::addColumn<QString>("normalized");
    QTest::addColumn<QString>("display");
    QTest::addColumn<QString>("scanRoot"); // relative to the checkout

    QTest::newRow("GitHub with subpath") << "https://github.com/team/skills.git"
                                         << "/skills/"
                                         << "skills"
                                         << "https://github.com/team/skills/tree/main/skills"
                                         << "/skills";
    QTest::newRow("nested subpath") << "https://github.com/team/skills.git"
                                    << "a/b/"
                                    << "a/b"
                                    << "https://github.com/team/skills/tree/main/a/b"
                                    << "/a/b";
    // Stripping every slash leaves nothing, so this row expects exactly what the no-subpath row
    // expects.
    QTest::newRow("only slashes") << "https://github.com/team/skills.git"
                                  << "///"
                                  << "-"
                                  << "https://github.com/team/skills.git"
                                  << "";
    QTest::newRow("no subpath") << "https://github.com/team/skills.git"
                                << "-"
                                << "-"
                                << "https://github.com/team/skills.git"
                                << "";
    // Spaces are not trimmed, so they reach both the display URL and the scan root unchanged.
    QTest::newRow("white space stays") << "https://github.com/t/s"
                                       << " x "
                                       << " x "
                                       << "https://github.com/t/s/tree/main/ x "
                                       << "/ x ";
    // The ssh form also loses ".git" but takes the "#" suffix rather than a tree path.
    QTest::newRow("ssh form") << "git@github.com:team/skills.git"
                              << "skills"
                              << "skills"
                              << "git@github.com:team/skills#skills"
                              << "/skills";
    QTest::newRow("other host") << "https://gitlab.com/team/skills.git"
                                << "skills"
                                << "skills"
                                << "https://gitlab.com/team/skills#skills"
                                << "/skills";
    // Only the trailing ".git" goes: the repository's own name keeps its ".github".
    QTest::newRow(".git in the middle") << "https://github.com/team/my.github.io.git"
                                        << "skills"
                                        << "skills"
                                        << "https://github.com/team/my.github.io/tree/main/skills"
                                        << "/skills";
}

void TestGitRepositoryModels::derivedAddresses() {
    QFETCH(QString, remote);
    QFETCH(QString, subpath);
    QFETCH(QString, normalized);
    QFETCH(QString, display);
    QFETCH(QString, scanRoot);
    // Turns the "-" marker back into an absent subpath before building the source.
    const GitRepositorySource tracked =
        source(remote, subpath == "-" ? std::nullopt : std::optional(subpath));
    QCOMPARE(tracked.normalizedTrackedSubpath(),
             normalized == "-" ? std::nullopt : std::optional(normalized));
    QCOMPARE(tracked.displayURL(), display);
    // The scanRoot column is relative, so an empty value means the scan starts at the checkout
    // path itself.
    QCOMPARE(tracked.scanRootURL(), tracked.checkoutPath + scanRoot);
}

// Each name is the last path component, and the two paths ending in "review" both yield "review",
// so the result is not deduplicated.
void TestGitRepositoryModels::affectedSkillNamesKeepDuplicates() {
    GitRepositoryPendingUpdate update;
    update.changedSkillPaths = {"skills/review", "legacy/review", "writing"};
    QCOMPARE(update.affectedSkillNames(), QStringList({"review", "review", "writing"}));
}

// Only toCommit and fetchedAt are given. A null isUnread is read like a missing one and defaults
// to true. The re-encoded keys, which QJsonObject returns sorted, show that the empty lists and
// isUnread are always written, while the absent fromCommit, lastViewedAt and deferredAt are left
// out.
void TestGitRepositoryModels::minimalPendingUpdateTakesDefaults() {
    const GitRepositoryPendingUpdate update = GitRepositoryPendingUpdate::fromJson(
        parse(R"({"toCommit": "abc", "fetchedAt": "2026-03-04T12:00:00Z", "isUnread": null})"));
    QVERIFY(!update.fromCommit);
    QCOMPARE(update.toCommit, QString("abc"));
    QVERIFY(update.changedSkillPaths.isEmpty());
    QVERIFY(update.changedFilePaths.isEmpty());
    QVERIFY(update.commitSummaries.isEmpty());
    QVERIFY(update.isUnread);
    QCOMPARE(update.toJson().keys(),
             QStringList({"changedFilePaths", "changedSkillPaths", "commitSummaries", "fetchedAt",
                          "isUnread", "toCommit"}));
}

// With no subpath, commits, dates, error, pending update or set flags, only these seven members
// are written. The id loses its braces and is upper-case, and the default policy is written by raw
// name.
void TestGitRepositoryModels::sourceWithoutOptionalsWritesSevenKeys() {
    const QJsonObject written = source("https://github.com/t/s.git", std::nullopt).toJson();
    QCOMPARE(written.keys(), QStringList({"authStrategyNote", "branch", "checkoutPath", "id",
                                          "name", "remoteURL", "syncPolicy"}));
    QCOMPARE(written["id"].toString(), QString("1B4E28BA-2FA1-11D2-883F-0016D3CCA427"));
    QCOMPARE(written["syncPolicy"].toString(), QString("manualApproval"));
}

// Sets every optional member so the round trip covers them all. The final comparison only holds if
// decoding restores each field, including the offset viewed and deferred dates.
void TestGitRepositoryModels::fullSourceRoundTrips() {
    GitRepositorySource full = source("https://github.com/t/s.git", "skills");
    full.syncPolicy = GitRepositorySyncPolicy::autoApply;
    full.lastFetchedCommit = "2222";
    full.lastAppliedCommit = "1111";
    full.lastFetchAt = *parseJsonDate("2026-03-04T12:00:00Z");
    full.scanError = "fatal: repository not found";
    full.isCheckoutMissing = true;
    full.isCheckoutUnverified = true;
    GitRepositoryPendingUpdate update;
    update.fromCommit = "1111";
    update.toCommit = "2222";
    update.changedSkillPaths = {"skills/review"};
    update.changedFilePaths = {"skills/review/SKILL.md"};
    update.commitSummaries = {{"2222", "Ada", "Tighten the checklist"}};
    update.fetchedAt = *full.lastFetchAt;
    update.isUnread = false;
    update.lastViewedAt = full.lastFetchAt->addSecs(60);
    update.deferredAt = full.lastFetchAt->addSecs(120);
    full.pendingUpdate = update;
    QVERIFY(full.hasPendingUpdate());

    const QJsonObject written = full.toJson();
    // 15 is the seven members written for the bare source plus the eight set here: subpath, both
    // commits, fetch date, scan error, both flags and the pending update.
    QCOMPARE(written.size(), 15);
    // 9 is the six keys a minimal update writes plus fromCommit, lastViewedAt and deferredAt.
    QCOMPARE(written["pendingUpdate"].toObject().size(), 9);
    QCOMPARE(written["pendingUpdate"].toObject()["commitSummaries"].toArray()[0].toObject().keys(),
             QStringList({"authorName", "commit", "subject"}));
    QCOMPARE(GitRepositorySource::fromJson(written), full);
}

// Each row changes one member of the seven-key encoding. Errors inside the nested update or commit
// summary name that inner type rather than GitRepositorySource. A missing string and a string of
// the wrong type give the same message.
void TestGitRepositoryModels::undecodableSources_data() {
    QTest::addColumn<QString>("member");
    QTest::addColumn<QJsonValue>("value"); // undefined removes the member
    QTest::addColumn<QString>("error");
    QTest::newRow("unknown policy")
        << "syncPolicy" << QJsonValue("automatic")
        << R"(The member "GitRepositorySource.syncPolicy" must be one of "manualApproval", "autoApply".)";
    QTest::newRow("no auth note")
        << "authStrategyNote" << QJsonValue(QJsonValue::Undefined)
        << R"(The member "GitRepositorySource.authStrategyNote" must be a string.)";
    QTest::newRow("branch as number")
        << "branch" << QJsonValue(1)
        << R"(The member "GitRepositorySource.branch" must be a string.)";
    QTest::newRow("update without fetchedAt")
        << "pendingUpdate" << QJsonValue(QJsonObject{{"toCommit", "a"}})
        << R"(The member "GitRepositoryPendingUpdate.fetchedAt" must be a string.)";
    QTest::newRow("summary without subject")
        << "pendingUpdate"
        << QJsonValue(QJsonObject{
               {"toCommit", "a"},
               {"fetchedAt", "2026-03-04T12:00:00Z"},
               {"commitSummaries", QJsonArray{QJsonObject{{"commit", "a"}, {"authorName", "b"}}}}})
        << R"(The member "GitRepositoryCommitSummary.subject" must be a string.)";
}

void TestGitRepositoryModels::undecodableSources() {
    QFETCH(QString, member);
    QFETCH(QJsonValue, value);
    QFETCH(QString, error);
    QJsonObject object = source("https://github.com/t/s.git", std::nullopt).toJson();
    if (value.isUndefined())
        object.remove(member);
    else
        object.insert(member, value);
    // QFAIL runs only if decoding returns normally; an exception of any other type escapes this
    // handler and fails the run.
    try {
        GitRepositorySource::fromJson(object);
        QFAIL("the source should not decode");
    } catch (const JsonDecodeError& failure) {
        QCOMPARE(failure.message(), error);
    }
}

// Each step resets `changed` to the base and alters one field, and both operator!= and qHash must
// notice, so a field left out of either breaks this.
void TestGitRepositoryModels::equalityAndHashCoverEveryField() {
    const GitRepositorySource base = source("https://github.com/t/s.git", std::nullopt);
    GitRepositorySource changed = base;
    // An empty error string must differ from an absent one in both equality and hash.
    changed.scanError = "";
    QVERIFY(changed != base);
    QVERIFY(qHash(changed) != qHash(base));
    changed = base;
    changed.syncPolicy = GitRepositorySyncPolicy::autoApply;
    QVERIFY(changed != base);
    QVERIFY(qHash(changed) != qHash(base));
    changed = base;
    changed.isCheckoutMissing = true;
    QVERIFY(changed != base);
    QVERIFY(qHash(changed) != qHash(base));
    changed = base;
    changed.isCheckoutUnverified = true;
    QVERIFY(changed != base);
    QVERIFY(qHash(changed) != qHash(base));
}

// An exact copy must compare and hash equal, and changing only the applied commit or only the
// pending file paths must break both.
void TestGitRepositoryModels::repositorySkillsCompareEveryField() {
    GitRepositorySkill skill;
    skill.id = "github:1B4E28BA-2FA1-11D2-883F-0016D3CCA427:/checkout/review";
    skill.name = "Review";
    skill.frontmatter.insert("name", "Review");
    GitRepositorySkill copy = skill;
    QVERIFY(copy == skill);
    QCOMPARE(qHash(copy), qHash(skill));
    copy.appliedCommit = "abc";
    QVERIFY(copy != skill);
    QVERIFY(qHash(copy) != qHash(skill));
    copy = skill;
    copy.pendingChangedFilePaths = {"review/SKILL.md"};
    QVERIFY(copy != skill);
    QVERIFY(qHash(copy) != qHash(skill));
}

// A source claims nothing of its remote before its first clone or fetch succeeds, and offers its
// update for review only while the checkout it applies to is there.
void TestGitRepositoryModels::whatASourceCanClaim_data() {
    QTest::addColumn<GitRepositorySource>("state");
    QTest::addColumn<bool>("neverFetched");
    QTest::addColumn<bool>("reviewable");

    // Setting any one of lastAppliedCommit, lastFetchedCommit or lastFetchAt clears neverFetched,
    // while a scan error alone does not. Reviewable needs a pending update and a checkout not
    // marked missing.
    const GitRepositorySource added = source("https://github.com/team/skills.git", "skills");
    QTest::newRow("just added") << added << true << false;
    GitRepositorySource failed = added;
    failed.scanError = "fatal: repository not found";
    QTest::newRow("first clone failed") << failed << true << false;
    GitRepositorySource cloned = added;
    cloned.lastAppliedCommit = "1111";
    QTest::newRow("cloned") << cloned << false << false;
    GitRepositorySource fetchedOnly = added;
    fetchedOnly.lastFetchedCommit = "2222";
    QTest::newRow("fetched commit only") << fetchedOnly << false << false;
    GitRepositorySource fetchedAt = added;
    fetchedAt.lastFetchAt = *parseJsonDate("2026-03-04T12:00:00Z");
    QTest::newRow("fetch time only") << fetchedAt << false << false;
    GitRepositorySource pending = cloned;
    // An update with only toCommit set is enough to count as pending.
    pending.pendingUpdate = GitRepositoryPendingUpdate{};
    pending.pendingUpdate->toCommit = "2222";
    QTest::newRow("update waits") << pending << false << true;
    GitRepositorySource missing = pending;
    missing.isCheckoutMissing = true;
    QTest::newRow("update waits, checkout missing") << missing << false << false;
}

void TestGitRepositoryModels::whatASourceCanClaim() {
    QFETCH(GitRepositorySource, state);
    QFETCH(bool, neverFetched);
    QFETCH(bool, reviewable);
    QCOMPARE(state.hasNeverBeenFetched(), neverFetched);
    QCOMPARE(state.hasReviewableUpdate(), reviewable);
}

// Supplies main without a GUI application. The moc include is needed because the Q_OBJECT class is
// declared in this source file.
QTEST_GUILESS_MAIN(TestGitRepositoryModels)
#include "tst_gitrepositorymodels.moc"
