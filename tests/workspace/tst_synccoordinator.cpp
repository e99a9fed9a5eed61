/*
 * Tests SyncCoordinator::reconcile and the binding helpers it relies on, using real on-disk stores
 * for two users who connect to one shared workspace folder. Before every test, init builds a fresh
 * fixture, creates a store per user and connects both to the same workspace. After every test,
 * cleanup drops the stores before tearing the fixture down. The private helpers scan a skill
 * folder, load a shared package by id, and run reconcile as Ada with the test clock. The table
 * rows check decisions that write nothing, using hand-built records, while the later tests
 * publish, install and edit real folders so that reconcile writes files.
 */
#include "library/FileHelpers.h"
#include "library/SkillScanner.h"
#include "library/WorkspaceFiles.h"
#include "workspace/SyncCoordinator.h"
#include "workspace/SyncSettings.h"
#include "workspace/WorkspaceReview.h"
#include "workspace/WorkspaceStore.h"

#include "support/Fixtures.h"
#include "support/RecordFixtures.h"
#include "support/StoreFixture.h"

#include <QDir>
#include <QTest>

#include <memory>

namespace {

using Fixtures::makeRoot;

// Each UserInfo takes a display name, a login name and a third string. storeFor builds the profile
// path from the login name, so Ada's and Ben's stores live under separate folders.
const UserInfo kAda{QStringLiteral("Ada Lovelace"), QStringLiteral("ada"),
                    QStringLiteral("ada-laptop")};
const UserInfo kBen{QStringLiteral("Ben Okafor"), QStringLiteral("ben"),
                    QStringLiteral("ben-desktop")};

// Seeded as both the conflict and the dismissed summary in decisionRows. A row that expects it
// back shows that reconcile left the conflict untouched, and any other expected conflict also
// drops the acknowledgement.
const QString kOldConflict = QStringLiteral("Old conflict");

// What a row does to the binding's pending review.
enum class ReviewEffect { kept, cleared, queued };

} // namespace

// The fixture is inherited privately for env, clock and the setUp/tearDown calls.
class TestSyncCoordinator : public QObject, private StoreFixture {
    Q_OBJECT

private slots:
    void init();
    void cleanup();

    void decisionRows_data();
    void decisionRows();
    void withoutAWorkspaceNothingChanges();
    void queuedReviewIsKeptUntilANewRevision();
    void setConflictKeepsTheAcknowledgementOnlyForTheSameSummary_data();
    void setConflictKeepsTheAcknowledgementOnlyForTheSameSummary();
    void acknowledgedConflictStaysAcknowledgedWhileItLasts();

    void localEditsArePublished();
    void teammateRevisionIsAppliedIntoTheBoundFolder_data();
    void teammateRevisionIsAppliedIntoTheBoundFolder();
    void storeErrorBecomesTheConflictAndTheOthersGoOn();

private:
    std::unique_ptr<WorkspaceStore> storeFor(const UserInfo& user);
    // The skill scanned from the folder, taken with the root that holds it.
    LocalSkill scanned(const QString& folder, const SkillRoot& root);
    WorkspaceSkill loaded(WorkspaceStore& store, const QString& workspaceSkillID);
    SyncReconciliation reconcile(const QList<LocalSkill>& locals,
                                 const QList<WorkspaceSkill>& packages,
                                 const QList<SkillRoot>& roots,
                                 const QList<SkillBinding>& bindings);

    // Held as a shared pointer because every reconcile hands this same store to a new
    // SyncCoordinator; ben is only ever used directly.
    std::shared_ptr<WorkspaceStore> ada;
    std::unique_ptr<WorkspaceStore> ben;
    // The config Ada got from connecting in init; all reconcile calls run against it.
    WorkspaceConfig workspace;
};

void TestSyncCoordinator::init() {
    // The clock starts at a fixed UTC instant, so expected timestamps can be written as
    // clock->now() after each advance.
    setUpFixture(Fixtures::utc("2026-03-01T09:00:00Z"));
    ada = storeFor(kAda);
    ben = storeFor(kBen);
    // Ada connects first and yields the config, then Ben connects to the same path, so a package
    // either of them publishes shows up in the other's loadWorkspaceSkills.
    workspace = ada->connectWorkspace(env->path("shared/Platform"));
    ben->connectWorkspace(workspace.path);
}

// The stores are reset before tearDownFixture, so they are gone before the fixture's environment
// is.
void TestSyncCoordinator::cleanup() {
    ada.reset();
    ben.reset();
    tearDownFixture();
}

// Each user's profile.json sits under a folder named by login name, and both stores share the one
// test clock and English collator.
std::unique_ptr<WorkspaceStore> TestSyncCoordinator::storeFor(const UserInfo& user) {
    return std::make_unique<WorkspaceStore>(env->path(user.loginName + "/profile.json"), clock,
                                            user, Fixtures::englishCollator());
}

LocalSkill TestSyncCoordinator::scanned(const QString& folder, const SkillRoot& root) {
    // A new scanner is built on each call and scans the root afresh, so a scan taken after a
    // writeFile returns the edited content hash.
    const SkillScanner scanner(env->home(), Fixtures::englishCollator(), nullptr);
    // Only the given root is scanned, and the match is on the exact container path, so folder must
    // be spelled as the scanner reports it.
    for (const LocalSkill& skill : scanner.scanDirectorySkills(root).skills) {
        if (skill.containerPath == folder)
            return skill;
    }
    // qFatal aborts the whole test binary, not just the current case, so a wrong folder stops the
    // run.
    qFatal("no skill at %s", qPrintable(folder));
}

WorkspaceSkill TestSyncCoordinator::loaded(WorkspaceStore& store, const QString& workspaceSkillID) {
    // The packages are reloaded through the given store on each call, so after a publish the
    // result carries the new revision and hash.
    for (const WorkspaceSkill& skill : store.loadWorkspaceSkills(workspace)) {
        if (skill.id() == workspaceSkillID)
            return skill;
    }
    qFatal("no shared skill %s", qPrintable(workspaceSkillID));
}

SyncReconciliation TestSyncCoordinator::reconcile(const QList<LocalSkill>& locals,
                                                  const QList<WorkspaceSkill>& packages,
                                                  const QList<SkillRoot>& roots,
                                                  const QList<SkillBinding>& bindings) {
    // A new coordinator is built for each call over Ada's store and the test clock, always with
    // the workspace from init. withoutAWorkspaceNothingChanges calls reconcile directly so it can
    // pass no workspace.
    return SyncCoordinator(ada, clock).reconcile(locals, packages, roots, workspace, bindings);
}

// The rows that decide without writing: a binding with an old conflict and a read review
// meets a local copy and a package with the given hashes.
void TestSyncCoordinator::decisionRows_data() {
    // The hasPackage, hasLocal and hasRoot columns decide whether the package, the local copy and
    // the root reach reconcile at all.
    QTest::addColumn<bool>("hasPackage");
    QTest::addColumn<bool>("hasLocal");
    QTest::addColumn<bool>("hasRoot");
    QTest::addColumn<bool>("syncEnabled");
    QTest::addColumn<bool>("autoApply");
    // This column sets installedFromWorkspace. The "8 review queued" and "9 published copy waits"
    // rows differ only here: with false, a shared change waits instead of queuing a review.
    QTest::addColumn<bool>("installed");
    QTest::addColumn<QString>("localHash");
    QTest::addColumn<QString>("sharedHash");
    QTest::addColumn<QString>("syncedHash"); // empty: never synchronised
    QTest::addColumn<QString>("conflict");   // empty: none
    // Says what happens to the seeded review: it comes back as it was, it is removed, or it is
    // replaced by a new one for revision 3 with the shared hash and the current time.
    QTest::addColumn<ReviewEffect>("review");
    // When true, the row expects lastSyncedHash, lastSyncedRevision and lastSyncAt to move to the
    // local hash, revision 3 and now.
    QTest::addColumn<bool>("stampedInSync");
    QTest::addColumn<QString>("message");

    const ReviewEffect kept = ReviewEffect::kept;
    const ReviewEffect cleared = ReviewEffect::cleared;
    // An empty string means no conflict in the conflict column and no message in the message
    // column.
    const QString none;
    const QString missingPackage = QStringLiteral("Workspace package is missing.");
    const QString missingLocal = QStringLiteral("Local copy is missing.");
    const QString diverged =
        QStringLiteral("Local and workspace edits diverged after the last sync.");

    // clang-format off
    QTest::newRow("1 package missing, sync off")
        << false << true << true << false << true << true << "a" << "a" << "a"
        << missingPackage << cleared << false << none;
    // With the local copy absent, the conflict names it even though sync is off, and as with a
    // missing package the old review is removed.
    QTest::newRow("2 local copy missing, sync off")
        << true << false << true << false << true << true << "a" << "a" << "a"
        << missingLocal << cleared << false << none;
    // Sync is off and all three hashes differ, yet no conflict is set, and the old conflict is
    // dropped together with its acknowledgement.
    QTest::newRow("3 sync off")
        << true << true << true << false << true << true << "a" << "b" << "c"
        << none << cleared << false << none;
    // With no lastSyncedHash, equal local and shared hashes still count as in sync and get
    // stamped.
    QTest::newRow("4 in sync, never synchronised")
        << true << true << true << true << true << true << "a" << "a" << ""
        << none << cleared << true << none;
    // Both hashes equal the synced hash: the binding is stamped again at the package's revision.
    QTest::newRow("4 in sync")
        << true << true << true << true << true << true << "a" << "a" << "a"
        << none << cleared << true << none;
    // Both sides moved from a to b, so the equal hashes are stamped as in sync instead of being
    // reported as diverged.
    QTest::newRow("4 both made the same change")
        << true << true << true << true << true << true << "b" << "b" << "a"
        << none << cleared << true << none;
    // Never synchronised and the hashes differ, so the binding comes back unchanged, including its
    // old conflict and review.
    QTest::newRow("5 never synchronised, sides differ")
        << true << true << true << true << true << true << "a" << "b" << ""
        << kOldConflict << kept << false << none;
    // Shared moved from a to b with auto-apply on, but the root is not passed, so nothing is
    // applied and the binding stays as it was.
    QTest::newRow("7 auto-apply without its root")
        << true << true << false << true << true << true << "a" << "b" << "a"
        << kOldConflict << kept << false << none;
    // Auto-apply is off on a workspace install, so the shared change queues a review for revision
    // 3, and the message uses the package name, not the local one.
    QTest::newRow("8 review queued")
        << true << true << true << true << false << true << "a" << "b" << "a"
        << kOldConflict << ReviewEffect::queued << false
        << "Workspace update ready for review for Shared Review";
    // Same change as the previous row, but installedFromWorkspace is false: nothing is queued and
    // the old review stays.
    QTest::newRow("9 published copy waits")
        << true << true << true << true << false << false << "a" << "b" << "a"
        << kOldConflict << kept << false << none;
    // Local moved from a to b and shared from a to c. The diverged conflict replaces the old one,
    // the acknowledgement and review go, and the message uses the local name.
    QTest::newRow("10 both changed")
        << true << true << true << true << true << true << "b" << "c" << "a"
        << diverged << cleared << false << "Conflict detected for Local Review";
    // clang-format on
}

void TestSyncCoordinator::decisionRows() {
    QFETCH(bool, hasPackage);
    QFETCH(bool, hasLocal);
    QFETCH(bool, hasRoot);
    QFETCH(bool, syncEnabled);
    QFETCH(bool, autoApply);
    QFETCH(bool, installed);
    QFETCH(QString, localHash);
    QFETCH(QString, sharedHash);
    QFETCH(QString, syncedHash);
    QFETCH(QString, conflict);
    QFETCH(ReviewEffect, review);
    QFETCH(bool, stampedInSync);
    QFETCH(QString, message);

    // The local copy points at this root's id, but the root itself is passed only when hasRoot is
    // set.
    const SkillRoot root = makeRoot(env->path("home/.codex/skills"), SkillRootKind::codexSkills);
    LocalSkill local;
    local.rootID = root.id;
    local.containerPath = root.path + "/local-review";
    local.name = QStringLiteral("Local Review");
    local.slug = QStringLiteral("local-review");
    local.contentHash = localHash;
    // The package is at revision 3, one past the binding's lastSyncedRevision of 2, which is why
    // stamped rows expect revision 3.
    WorkspaceSkill package;
    package.metadata.workspaceSkillID = QStringLiteral("PACKAGE-1");
    package.metadata.name = QStringLiteral("Shared Review");
    package.metadata.slug = QStringLiteral("shared-review");
    package.metadata.revision = 3;
    package.metadata.contentHash = sharedHash;
    package.packagePath = workspace.path + "/skills/shared-review--PACKAGE-";

    // The fixture ties the package id to the local folder, and the assignments below give every
    // row the same history.
    SkillBinding binding = Fixtures::skillBinding(package.id(), local.containerPath);
    binding.syncEnabled = syncEnabled;
    binding.autoApplyRemoteUpdates = autoApply;
    binding.installedFromWorkspace = installed;
    binding.lastSyncedRevision = 2;
    // An empty syncedHash leaves lastSyncedHash as the fixture made it, which these rows treat as
    // never synchronised.
    if (!syncedHash.isEmpty())
        binding.lastSyncedHash = syncedHash;
    // The conflict and the dismissed summary match, so the old conflict counts as acknowledged
    // until a row changes it.
    binding.conflictSummary = kOldConflict;
    binding.dismissedConflictSummary = kOldConflict;
    binding.pendingWorkspaceReview = WorkspacePendingReview{1,
                                                            QStringLiteral("old"),
                                                            Fixtures::utc("2026-02-01T00:00:00Z"),
                                                            false,
                                                            Fixtures::utc("2026-02-02T00:00:00Z"),
                                                            std::nullopt};
    binding.lastSyncAt = Fixtures::utc("2026-02-01T00:00:00Z");
    // Snapshot of the fixture root, compared at the end to show that these rows write nothing to
    // disk.
    const QStringList before = QDir(env->root()).entryList(QDir::AllEntries | QDir::Hidden);

    // Each false flag passes an empty list instead, so reconcile sees the binding without its
    // package, local copy or root.
    const SyncReconciliation result =
        reconcile(hasLocal ? QList{local} : QList<LocalSkill>{},
                  hasPackage ? QList{package} : QList<WorkspaceSkill>{},
                  hasRoot ? QList{root} : QList<SkillRoot>{}, {binding});

    // The expected binding starts from the input and applies only what the row names, so every
    // other field must come back unchanged.
    SkillBinding expected = binding;
    expected.conflictSummary = conflict.isEmpty() ? std::nullopt : std::optional<QString>(conflict);
    // Any expected conflict other than the old one drops the acknowledgement, and so does no
    // conflict at all.
    if (conflict != kOldConflict)
        expected.dismissedConflictSummary.reset();
    if (review == ReviewEffect::cleared)
        expected.pendingWorkspaceReview.reset();
    if (review == ReviewEffect::queued)
        expected.pendingWorkspaceReview =
            WorkspacePendingReview{3, sharedHash, clock->now(), true, std::nullopt, std::nullopt};
    if (stampedInSync) {
        expected.lastSyncedHash = localHash;
        expected.lastSyncedRevision = 3;
        expected.lastSyncAt = clock->now();
    }
    // Comparing whole lists also checks that reconcile returns exactly the one binding it was
    // given.
    QCOMPARE(result.bindings, QList{expected});
    QCOMPARE(result.messages, message.isEmpty() ? QStringList() : QStringList{message});
    QVERIFY(!result.filesChanged);
    QCOMPARE(QDir(env->root()).entryList(QDir::AllEntries | QDir::Hidden), before);
}

void TestSyncCoordinator::withoutAWorkspaceNothingChanges() {
    // No local copies, packages or roots are passed, and the path does not exist. With no
    // workspace, the binding must come back equal and nothing is reported.
    const SkillBinding binding = Fixtures::skillBinding("PACKAGE-1", env->path("gone"));
    const SyncReconciliation result =
        SyncCoordinator(ada, clock).reconcile({}, {}, {}, std::nullopt, {binding});
    QCOMPARE(result.bindings, QList{binding});
    QVERIFY(result.messages.isEmpty());
    QVERIFY(!result.filesChanged);
}

void TestSyncCoordinator::queuedReviewIsKeptUntilANewRevision() {
    LocalSkill local;
    local.containerPath = env->path("codex/review");
    local.name = QStringLiteral("Review");
    local.contentHash = QStringLiteral("a");
    WorkspaceSkill package;
    package.metadata.workspaceSkillID = QStringLiteral("PACKAGE-1");
    package.metadata.name = QStringLiteral("Review");
    package.metadata.revision = 2;
    package.metadata.contentHash = QStringLiteral("b");
    // The local copy and the package get no root id, and no root is passed below, so a queued
    // review needs no root.
    SkillBinding binding = Fixtures::skillBinding(package.id(), local.containerPath);
    binding.installedFromWorkspace = true;
    // The local copy still equals the synced hash a while the package moved to b, so only the
    // shared side changed and a review is queued for revision 2.
    binding.lastSyncedHash = QStringLiteral("a");
    const QString readyMessage = QStringLiteral("Workspace update ready for review for Review");

    const SyncReconciliation queued = reconcile({local}, {package}, {}, {binding});
    QCOMPARE(queued.messages, QStringList{readyMessage});

    // Read marks survive a refresh that finds the same revision, which logs nothing.
    clock->advance(60);
    // reviewMarkedViewed returns an optional, and dereferencing it relies on the first reconcile
    // having queued a review.
    const SkillBinding viewed = *reviewMarkedViewed(queued.bindings[0], clock->now());
    clock->advance(60);
    // Same revision and hash again: the viewed mark must survive exactly, and no second ready
    // message appears.
    const SyncReconciliation again = reconcile({local}, {package}, {}, {viewed});
    QCOMPARE(again.bindings, QList{viewed});
    QVERIFY(again.messages.isEmpty());

    package.metadata.revision = 3;
    package.metadata.contentHash = QStringLiteral("c");
    // A newer revision replaces the viewed review with a new one stamped at the current time, and
    // the ready message comes back.
    const SyncReconciliation newer = reconcile({local}, {package}, {}, {viewed});
    QCOMPARE(newer.bindings[0].pendingWorkspaceReview,
             std::optional(WorkspacePendingReview{3, QStringLiteral("c"), clock->now(), true,
                                                  std::nullopt, std::nullopt}));
    QCOMPARE(newer.messages, QStringList{readyMessage});
}

void TestSyncCoordinator::setConflictKeepsTheAcknowledgementOnlyForTheSameSummary_data() {
    QTest::addColumn<QString>("current"); // empty: none
    QTest::addColumn<QString>("next");    // empty: none
    QTest::addColumn<bool>("staysAcknowledged");
    // The acknowledgement survives only when the summary is unchanged, and that includes staying
    // absent; any change to or from no summary drops it.
    QTest::newRow("same summary") << "Local copy is missing."
                                  << "Local copy is missing." << true;
    QTest::newRow("other summary") << "Local copy is missing."
                                   << "Diverged" << false;
    QTest::newRow("summary goes away") << "Local copy is missing."
                                       << "" << false;
    QTest::newRow("summary comes") << ""
                                   << "Local copy is missing." << false;
    QTest::newRow("none again") << ""
                                << "" << true;
}

void TestSyncCoordinator::setConflictKeepsTheAcknowledgementOnlyForTheSameSummary() {
    QFETCH(QString, current);
    QFETCH(QString, next);
    QFETCH(bool, staysAcknowledged);
    // Maps an empty column value to no summary.
    const auto summary = [](const QString& text) {
        return text.isEmpty() ? std::nullopt : std::optional<QString>(text);
    };
    SkillBinding binding = Fixtures::skillBinding("PACKAGE-1", "/skills/review");
    binding.conflictSummary = summary(current);
    // This text differs from every summary in the table, so the outcome shows that setConflict
    // compares the current summary with the next one, not with the acknowledgement.
    binding.dismissedConflictSummary = QStringLiteral("Acknowledged earlier");

    setConflict(binding, summary(next));
    QCOMPARE(binding.conflictSummary, summary(next));
    QCOMPARE(binding.dismissedConflictSummary,
             staysAcknowledged ? std::optional<QString>(QStringLiteral("Acknowledged earlier"))
                               : std::nullopt);
}

void TestSyncCoordinator::acknowledgedConflictStaysAcknowledgedWhileItLasts() {
    LocalSkill local;
    local.containerPath = env->path("codex/review");
    local.contentHash = QStringLiteral("a");
    // The binding names a package that is never passed, so the first reconcile sets the
    // missing-package conflict, and acknowledgingConflict then records it as dismissed.
    const SkillBinding missing = Fixtures::skillBinding("PACKAGE-1", local.containerPath);
    const SkillBinding acknowledged =
        *acknowledgingConflict(reconcile({local}, {}, {}, {missing}).bindings[0]);

    // Finding the same conflict again keeps the acknowledgement.
    const SkillBinding again = reconcile({local}, {}, {}, {acknowledged}).bindings[0];
    QCOMPARE(again.dismissedConflictSummary,
             std::optional<QString>(QStringLiteral("Workspace package is missing.")));

    WorkspaceSkill package;
    package.metadata.workspaceSkillID = QStringLiteral("PACKAGE-1");
    // Now the package exists but the local copy is not passed, so a different summary replaces the
    // conflict and clears the acknowledgement.
    const SkillBinding changed = reconcile({}, {package}, {}, {again}).bindings[0];
    QCOMPARE(changed.conflictSummary,
             std::optional<QString>(QStringLiteral("Local copy is missing.")));
    QVERIFY(!changed.dismissedConflictSummary);
}

void TestSyncCoordinator::localEditsArePublished() {
    const SkillRoot codex = makeRoot(env->path("ada/codex"), SkillRootKind::codexSkills);
    const QString folder = Fixtures::makeSkill(codex.path + "/code-review", "Code Review");
    // Publishing yields a binding at revision 1. The stale review is added to show that publishing
    // a local edit removes it.
    SkillBinding binding = ada->publishSkill(scanned(folder, codex), std::nullopt, workspace);
    binding.pendingWorkspaceReview =
        WorkspacePendingReview{1, QStringLiteral("old"), clock->now(), true, {}, {}};
    // Loaded before the edit, so packagePath names the package that reconcile will write into.
    const WorkspaceSkill package = loaded(*ada, binding.workspaceSkillID);

    Fixtures::writeFile(folder + "/SKILL.md", Fixtures::skillDocument("Code Review", "Edited"));
    // The rescan after rewriting SKILL.md gives a content hash that differs from the
    // lastSyncedHash set at publish.
    const LocalSkill edited = scanned(folder, codex);
    // The clock moves so that lastSyncAt can be told apart from the publish time.
    clock->advance(60);
    const SyncReconciliation result = reconcile({edited}, {package}, {codex}, {binding});

    QCOMPARE(result.messages, QStringList{"Published local changes for Code Review"});
    QVERIFY(result.filesChanged);
    const SkillBinding& published = result.bindings[0];
    QCOMPARE(published.lastSyncedHash, std::optional(edited.contentHash));
    // Publishing the edit moves the package from revision 1 to 2, both in the binding and in the
    // package metadata checked below.
    QCOMPARE(published.lastSyncedRevision, std::optional<qint64>(2));
    QCOMPARE(published.lastSyncAt, std::optional(clock->now()));
    QVERIFY(!published.pendingWorkspaceReview);
    QCOMPARE(Fixtures::readFile(package.packagePath + "/SKILL.md"),
             Fixtures::skillDocument("Code Review", "Edited"));
    QCOMPARE(readSkillMetadata(package.packagePath)->revision, qint64(2));
}

void TestSyncCoordinator::teammateRevisionIsAppliedIntoTheBoundFolder_data() {
    QTest::addColumn<SkillRootKind>("kind");
    QTest::addColumn<QString>("folderName");
    // The folder name differs from the slug, so the update must land in the binding's folder and
    // not in one named after the slug.
    QTest::newRow("folder not named by the slug") << SkillRootKind::codexSkills << "my-review";
    // The same check for a root of the veskManaged kind, where the folder does share the slug.
    QTest::newRow("managed library") << SkillRootKind::veskManaged << "code-review";
}

// Ada keeps her copy in a folder of her choosing; Ben's revision lands there, and no second
// copy appears beside it.
void TestSyncCoordinator::teammateRevisionIsAppliedIntoTheBoundFolder() {
    QFETCH(SkillRootKind, kind);
    QFETCH(QString, folderName);
    const SkillRoot adaRoot = makeRoot(env->path("ada/skills"), kind);
    const QString folder = Fixtures::makeSkill(adaRoot.path + "/" + folderName, "Code Review");
    SkillBinding binding = ada->publishSkill(scanned(folder, adaRoot), std::nullopt, workspace);
    // Auto-apply is turned on and a stale conflict is set; a successful apply is expected to clear
    // the conflict.
    binding.autoApplyRemoteUpdates = true;
    binding.conflictSummary = kOldConflict;

    const SkillRoot benRoot = makeRoot(env->path("ben/cursor"), SkillRootKind::cursorSkills);
    // Ben installs into a cursorSkills root, edits and publishes from there, which moves the
    // package to revision 2.
    const SkillBinding installed =
        ben->installWorkspaceSkill(loaded(*ben, binding.workspaceSkillID), benRoot);
    Fixtures::writeFile(installed.localPath + "/SKILL.md",
                        Fixtures::skillDocument("Code Review", "Ben's edit"));
    ben->publishSkill(scanned(installed.localPath, benRoot), installed, workspace);
    // Loaded through Ada's store after Ben's publish, so it carries revision 2 and the hash of
    // Ben's edit.
    const WorkspaceSkill revised = loaded(*ada, binding.workspaceSkillID);
    // Snapshot of Ada's root listing, used to show that the apply adds no second folder.
    const QStringList folders =
        QDir(adaRoot.path).entryList(QDir::AllEntries | QDir::Hidden | QDir::NoDotAndDotDot);

    clock->advance(60);
    // A fresh scan of Ada's untouched folder still matches her synced hash, so only the shared
    // side changed and auto-apply takes it.
    const SyncReconciliation result =
        reconcile({scanned(folder, adaRoot)}, {revised}, {adaRoot}, {binding});

    QCOMPARE(result.messages, QStringList{"Applied workspace update for Code Review"});
    QVERIFY(result.filesChanged);
    SkillBinding expected = binding;
    expected.lastSyncedHash = revised.metadata.contentHash;
    expected.lastSyncedRevision = 2;
    expected.lastSyncAt = clock->now();
    expected.conflictSummary.reset();
    QCOMPARE(result.bindings, QList{expected});
    QCOMPARE(Fixtures::readFile(folder + "/SKILL.md"),
             Fixtures::skillDocument("Code Review", "Ben's edit"));
    // The install marker in Ada's folder now records the applied revision 2.
    QCOMPARE(readInstallMarker(folder)->revision, qint64(2));
    QCOMPARE(QDir(adaRoot.path).entryList(QDir::AllEntries | QDir::Hidden | QDir::NoDotAndDotDot),
             folders);
    // Rescanning Ada's folder gives the package hash, which is the value stamped as
    // lastSyncedHash.
    QCOMPARE(scanned(folder, adaRoot).contentHash, revised.metadata.contentHash);
}

void TestSyncCoordinator::storeErrorBecomesTheConflictAndTheOthersGoOn() {
    const SkillRoot codex = makeRoot(env->path("ada/codex"), SkillRootKind::codexSkills);
    const QString folder = Fixtures::makeSkill(codex.path + "/code-review", "Code Review");
    const SkillBinding binding = ada->publishSkill(scanned(folder, codex), std::nullopt, workspace);
    // A teammate renamed Ada's package and shared another skill under its old slug.
    const QString adaPackage = loaded(*ada, binding.workspaceSkillID).packagePath;
    // Rewriting the slug in the metadata frees code-review for Ben's new skill to take.
    WorkspaceSkillMetadata renamed = *readSkillMetadata(adaPackage);
    renamed.slug = QStringLiteral("code-review-old");
    writeSkillMetadata(renamed, adaPackage);
    const QString benFolder =
        Fixtures::makeSkill(env->path("ben/codex/code-review"), "Code Review", "Ben's own");
    const SkillRoot benRoot = makeRoot(parentFolder(benFolder), SkillRootKind::codexSkills);
    ben->publishSkill(scanned(benFolder, benRoot), std::nullopt, workspace);

    // The edit makes reconcile try to publish Ada's package, and the store's slug error is
    // expected to become the binding's conflict text.
    Fixtures::writeFile(folder + "/SKILL.md", Fixtures::skillDocument("Code Review", "Edited"));
    const QList<WorkspaceSkill> packages = ada->loadWorkspaceSkills(workspace);
    // Only two packages exist, so the first one whose id is not Ada's is Ben's.
    const WorkspaceSkill benPackage =
        *std::find_if(packages.cbegin(), packages.cend(), [&](const WorkspaceSkill& skill) {
            return skill.id() != binding.workspaceSkillID;
        });
    // Ben's own copy, bound and in sync, comes after the failing binding.
    const SkillBinding benBinding = Fixtures::skillBinding(benPackage.id(), benFolder);

    const SyncReconciliation result =
        reconcile({scanned(folder, codex), scanned(benFolder, benRoot)}, packages, {codex, benRoot},
                  {binding, benBinding});

    // Only the conflict changes on the failed binding; its hash, revision and sync time stay as
    // they were.
    SkillBinding failed = binding;
    failed.conflictSummary =
        QStringLiteral("A different workspace skill already uses the slug \"code-review\".");
    QCOMPARE(result.bindings[0], failed);
    // Ben's binding comes after the failing one and still gets stamped, so one store error does
    // not stop the rest.
    QCOMPARE(result.bindings[1].lastSyncedHash, std::optional(benPackage.metadata.contentHash));
    QVERIFY(result.messages.isEmpty());
    QVERIFY(!result.filesChanged);
    // Ada's package is still at revision 1, so the failed publish wrote no new revision.
    QCOMPARE(readSkillMetadata(adaPackage)->revision, qint64(1));
}

// Runs the slots without a GUI application; the moc include supplies the Q_OBJECT code for a class
// declared in this .cpp.
QTEST_GUILESS_MAIN(TestSyncCoordinator)
#include "tst_synccoordinator.moc"
