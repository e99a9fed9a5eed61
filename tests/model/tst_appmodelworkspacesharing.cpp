/*
 * Runs a Qt Test suite in which two members, ana and ben, each with their own AppModel and
 * recording desktop services, share one workspace folder through their WorkspaceSession. It checks
 * how a published skill reaches the teammate, how later edits are applied, queued for review or
 * found to conflict, and how review prompts behave when the workspace is reached through a hub. It
 * also covers the workspace chooser, the hosted directory manifest, publish guardrails, managed
 * install folders, binding upserts and a rename that keeps a skill's extras. init builds both
 * members fresh before every test function, unstarted, and cleanup destroys their models before
 * the fixture is torn down. Tests build on layered helpers: offerLint publishes, publishAndInstall
 * adds Ben's install, and reviseForReview adds a revision waiting for Ben's review.
 */
#include "editing/PublishGuardrails.h"
#include "library/FileHelpers.h"
#include "model/AppModel.h"
#include "model/AppModelServices.h"
#include "model/SkillCatalog.h"
#include "model/SkillEditor.h"
#include "model/SkillExtras.h"
#include "model/SkillInstalls.h"
#include "model/WorkspaceSession.h"

#include "support/Fixtures.h"
#include "support/ModelFixture.h"
#include "support/ModelTestAccess.h"
#include "support/RecordingDesktopServices.h"
#include "support/TaskSupport.h"
#include "support/TestEnvironment.h"

#include <QFileInfo>
#include <QTest>

#include <memory>

// Two members, each with a home, a data folder and a model of their own, share one workspace
// folder: Ana publishes, Ben installs.
class TestAppModelWorkspaceSharing : public QObject, public ModelEnvironmentFixture {
    Q_OBJECT

private slots:
    // Runs before each test function: every test gets new, unstarted members and an empty shared
    // folder.
    void init();
    // Destroys both models before tearDownFixture, so no model outlives the clock and folders that
    // the fixture gave it.
    void cleanup();

    void publishedSkillIsInstalledByTheTeammate();
    void editsReachTheTeammate_data();
    void editsReachTheTeammate();
    void editsOnBothSidesDiverge();
    void reviewIsDeferredThenApproved();
    void reviewNowMarksViewedAndSelects();
    void reviewNowShowsAnEntryTheSearchHid();
    void hostedRevisionRaisesOnePrompt();
    void cancelledWorkspaceChooserChangesNothing();
    void hubDirectoryIsRebuiltOnlyWhenItChanges();
    void noHubInUseReadsNothing();
    void publishConfirmationTellsGuardrails();
    void managedInstallDirectory_data();
    void managedInstallDirectory();
    void upsertReplacesTheBindingOfTheSameFolder();
    void installDestinationsLeaveOutDisabledRoots();
    void extrasFollowARenamedSharedSkill();

private:
    // Bundles one member's folder, their recording desktop services and their model. The model
    // holds the same desktop object, so a test can script chooser answers and read the requests
    // the model made.
    struct Member {
        QString root;
        std::shared_ptr<RecordingDesktopServices> desktop;
        std::unique_ptr<AppModel> model;

        // Resolves a path inside this member's own home, e.g. ana.home(".codex/skills/lint") gives
        // "<ana root>/home/.codex/skills/lint".
        QString home(const QString& relative) const { return root + "/home/" + relative; }
        // The operators let a test write member->catalog() or *member as if the Member were its
        // AppModel.
        AppModel& operator*() const { return *model; }
        AppModel* operator->() const { return model.get(); }
        // Dereferences workspaceSession() without a check, so it must only be called while the
        // model exists.
        WorkspaceSession& session() const { return *model->workspaceSession(); }
    };

    // A member whose Codex folder exists; not started.
    Member makeMember(const QString& name, std::function<void(RefreshStep)> refreshStepHook = {});
    // Blocks until the model's start task has finished.
    void start(Member& member);
    // The member chooses the shared folder as the workspace.
    void chooseSharedWorkspace(Member& member, const QString& folder);
    // A failed QVERIFY in a helper returns only from the helper, so a test calling select with no
    // entry records the failure but keeps running.
    void select(Member& member, const std::optional<CatalogEntry>& entry);
    // Confirms whatever is pending and fails with the model's error text if the confirmation left
    // an error behind.
    void confirm(Member& member);
    // Ana publishes a skill named Lint from her Codex folder; Ben sees it offered (returned) and,
    // in publishAndInstall, installs it into his.
    std::optional<CatalogEntry> offerLint();
    void publishAndInstall();
    // Then Ben takes updates by review only, and Ana's revision reaches him.
    void reviseForReview();
    // Finds an entry the workspace offers but that the member has not installed, matched by the
    // metadata name; nullopt when there is none, which is also how tests show an offer is gone
    // after install.
    std::optional<CatalogEntry> workspaceOnlyEntry(const Member& member, const QString& name);
    // Picks the member's Lint folder by identity: ana gets anaLint and any other member gets
    // benLint.
    std::optional<CatalogEntry> installedEntry(const Member& member);
    // Rewrites the member's copy of Lint with another description.
    void editLint(const Member& member, const QString& description);
    // Needs Lint to be installed and bound to the workspace; the switch is set through that
    // entry's binding.
    void setAutoApply(Member& member, bool enabled);

    Member ana;
    Member ben;
    // Absolute path of the shared workspace folder; its last name, Platform, is the name the
    // prompts and activity messages use.
    QString shared;
    QString anaLint;
    QString benLint;
    // What Ana was asked before publishing Lint.
    std::optional<PendingConfirmation> publishQuestion;
};

void TestAppModelWorkspaceSharing::init() {
    setUpFixture();
    ana = makeMember(QStringLiteral("ana"));
    ben = makeMember(QStringLiteral("ben"));
    // Its last folder name, Platform, is what appears in "Publish Lint into the shared workspace
    // Platform." and "Workspace set to Platform".
    shared = env->path("shared/Platform");
    QVERIFY(QDir().mkpath(shared));
    // Paths are fixed here, but the skill folders themselves are only made by the tests that need
    // them.
    anaLint = ana.home(".codex/skills/lint");
    benLint = ben.home(".codex/skills/lint");
}

void TestAppModelWorkspaceSharing::cleanup() {
    ana.model.reset();
    ben.model.reset();
    tearDownFixture();
}

// Each member gets their own root, desktop services and Codex skills folder, while all members
// share the fixture's clock and the English collator, so times and sort order match across both
// models.
TestAppModelWorkspaceSharing::Member
TestAppModelWorkspaceSharing::makeMember(const QString& name,
                                         std::function<void(RefreshStep)> refreshStepHook) {
    Member member;
    member.root = env->path(name);
    member.desktop = std::make_shared<RecordingDesktopServices>();
    // Makes the Codex skills folder before the model is built, so the member's first scan finds an
    // existing Codex root; managedInstallDirectory's folders are made the same way before start.
    QDir().mkpath(member.home(".codex/skills"));
    const QCollator collator = Fixtures::englishCollator();
    AppModelEnvironment environment;
    environment.clock = clock;
    environment.collationLocale = collator.locale();
    // The optional hook is called at each refresh step; extrasFollowARenamedSharedSkill uses it to
    // act in the middle of a refresh.
    environment.refreshStepHook = std::move(refreshStepHook);
    const QString data = member.root + "/data";
    member.model = std::make_unique<AppModel>(
        makeAppModelServices(member.root + "/home", {data + "/Vesk", data + "/Trellik"}, clock,
                             collator, member.desktop),
        ProductSurfacePolicy{true}, std::move(environment));
    return member;
}

void TestAppModelWorkspaceSharing::start(Member& member) {
    Fixtures::awaitTask(member->start());
}

// The recording desktop answers the next folder chooser with the set directory, so chooseWorkspace
// runs without a dialog; an error message left by the choice fails the helper.
void TestAppModelWorkspaceSharing::chooseSharedWorkspace(Member& member, const QString& folder) {
    member.desktop->chosenDirectory = folder;
    Fixtures::awaitTask(member.session().chooseWorkspace());
    QVERIFY2(!member->errorMessage(), qPrintable(member->errorMessage().value_or(QString())));
}

void TestAppModelWorkspaceSharing::select(Member& member,
                                          const std::optional<CatalogEntry>& entry) {
    QVERIFY(entry);
    member->catalog().selectEntry(entry);
}

void TestAppModelWorkspaceSharing::confirm(Member& member) {
    QVERIFY(member->pendingConfirmation());
    // Passes the model back the confirmation it is holding, so the test confirms exactly what the
    // user would have been shown.
    Fixtures::awaitTask(member->confirmPendingConfirmation(*member->pendingConfirmation()));
    QVERIFY2(!member->errorMessage(), qPrintable(member->errorMessage().value_or(QString())));
}

std::optional<CatalogEntry> TestAppModelWorkspaceSharing::workspaceOnlyEntry(const Member& member,
                                                                             const QString& name) {
    // Walks the full catalog rather than the filtered list, so a search text cannot hide the
    // offer.
    for (const CatalogEntry& entry : member->catalog().catalogEntries()) {
        if (entry.isWorkspaceOnly() && entry.workspaceSkill->metadata.name == name)
            return entry;
    }
    return std::nullopt;
}

std::optional<CatalogEntry> TestAppModelWorkspaceSharing::installedEntry(const Member& member) {
    return localEntry(*member, &member == &ana ? anaLint : benLint);
}

void TestAppModelWorkspaceSharing::editLint(const Member& member, const QString& description) {
    const QString folder = &member == &ana ? anaLint : benLint;
    // Overwrites only SKILL.md, with a document built from the same name and the given
    // description.
    Fixtures::writeFile(folder + "/SKILL.md", Fixtures::skillDocument("Lint", description));
}

void TestAppModelWorkspaceSharing::setAutoApply(Member& member, bool enabled) {
    const std::optional<CatalogEntry> entry = installedEntry(member);
    QVERIFY(entry && entry->binding);
    // Changes the switch on the binding found through the entry, not on a copy.
    member.session().setBindingAutoApply(enabled, *entry);
}

std::optional<CatalogEntry> TestAppModelWorkspaceSharing::offerLint() {
    // The skill is made before start so Ana's first scan already lists it.
    Fixtures::makeSkill(anaLint, "Lint", "Check the style.");
    start(ana);
    start(ben);
    chooseSharedWorkspace(ana, shared);
    chooseSharedWorkspace(ben, shared);

    select(ana, installedEntry(ana));
    ana.session().requestPublishSelectedSkill();
    // Kept while still pending so publishAndInstall can check its title and wording after it has
    // been confirmed.
    publishQuestion = ana->pendingConfirmation();
    confirm(ana);
    // Ben refreshes after Ana's publish so his catalog lists the new workspace skill as offered.
    Fixtures::awaitTask(ben->refresh(std::nullopt, true, false));
    return workspaceOnlyEntry(ben, "Lint");
}

void TestAppModelWorkspaceSharing::publishAndInstall() {
    const std::optional<CatalogEntry> offered = offerLint();
    QVERIFY(publishQuestion);
    QCOMPARE(publishQuestion->title, QStringLiteral("Publish to Workspace"));
    QCOMPARE(publishQuestion->message,
             QStringLiteral("Publish Lint into the shared workspace Platform."));
    // activityMessages lists the newest message first, as later tests show when a newer message
    // replaces first().
    QCOMPARE(activityMessages(*ana).first(), QStringLiteral("Published Lint"));
    select(ben, offered);
    const QList<SkillRoot> targets = ben->installs().installDestinations(offered);
    // Ben's only enabled skill root is the Codex folder made in makeMember, so exactly one
    // destination is offered.
    QCOMPARE(targets.size(), 1);
    ben.session().requestInstallSelectedWorkspaceSkill(targets.first());
    QCOMPARE(ben->pendingConfirmation()->title, QStringLiteral("Install Shared Skill"));
    // The message names the destination root and its full path, e.g. benLint for Ben's Codex
    // folder.
    QCOMPARE(ben->pendingConfirmation()->message,
             QStringLiteral("Install Lint from the workspace into ") + targets.first().name +
                 QStringLiteral("?\n\nDestination:\n") + benLint +
                 QStringLiteral("\n\nDirectory mode: Detected Writable\nExisting unrelated files "
                                "at that destination will not be overwritten."));
    confirm(ben);
    QCOMPARE(activityMessages(*ben).first(),
             QStringLiteral("Installed Lint into ") + targets.first().name);
}

// Auto-apply is off before Ana's edit, so Ben's refresh queues the revision as a pending review
// instead of writing it.
void TestAppModelWorkspaceSharing::reviseForReview() {
    publishAndInstall();
    setAutoApply(ben, false);
    editLint(ana, "Revised by Ana.");
    Fixtures::awaitTask(ana->refresh(std::nullopt, true, false));
    Fixtures::awaitTask(ben->refresh(std::nullopt, true, false));
    QVERIFY(installedEntry(ben)->binding->pendingWorkspaceReview);
}

void TestAppModelWorkspaceSharing::publishedSkillIsInstalledByTheTeammate() {
    publishAndInstall();

    // Ben's installed copy is byte-for-byte the file Ana published.
    QCOMPARE(Fixtures::readFile(benLint + "/SKILL.md"), Fixtures::readFile(anaLint + "/SKILL.md"));
    const std::optional<CatalogEntry> installed = installedEntry(ben);
    QVERIFY(installed && installed->binding && installed->workspaceSkill);
    QVERIFY(installed->binding->installedFromWorkspace);
    // Once installed, Lint is no longer listed as a workspace-only offer.
    QVERIFY(!workspaceOnlyEntry(ben, "Lint"));
    // Publishing the same folder again finds its binding by the folder and keeps its switches.
    setAutoApply(ana, true);
    select(ana, installedEntry(ana));
    ana.session().requestPublishSelectedSkill();
    confirm(ana);
    QCOMPARE(ana.session().bindings().size(), 1);
    // The first publish and this second one give revision 2, and the binding is updated rather
    // than duplicated.
    QCOMPARE(ana.session().bindings().first().lastSyncedRevision, std::optional<qint64>(2));
    QVERIFY(ana.session().bindings().first().autoApplyRemoteUpdates);
}

// Runs editsReachTheTeammate once with auto-apply on and once with it off.
void TestAppModelWorkspaceSharing::editsReachTheTeammate_data() {
    QTest::addColumn<bool>("autoApply");
    QTest::newRow("applied at once") << true;
    QTest::newRow("queued for review") << false;
}

void TestAppModelWorkspaceSharing::editsReachTheTeammate() {
    QFETCH(bool, autoApply);
    publishAndInstall();
    setAutoApply(ben, autoApply);
    // Snapshot taken before Ana's edit; in the review case Ben's file must still equal it.
    const QByteArray installed = Fixtures::readFile(benLint + "/SKILL.md");

    editLint(ana, "Check the style, then the names.");
    Fixtures::awaitTask(ana->refresh(std::nullopt, true, false));
    QVERIFY(activityMessages(*ana).contains(QStringLiteral("Published local changes for Lint")));
    // Ana's refresh pushed her local edit, which makes the workspace copy revision 2.
    QCOMPARE(ana.session().bindings().first().lastSyncedRevision, std::optional<qint64>(2));

    Fixtures::awaitTask(ben->refresh(std::nullopt, true, false));
    // Ben refreshes twice; in the review case exactly one "ready for review" message must exist,
    // so a second refresh does not announce the same revision again.
    Fixtures::awaitTask(ben->refresh(std::nullopt, true, false));
    const SkillBinding binding = *installedEntry(ben)->binding;
    const QStringList told =
        activityMessages(*ben).filter(QStringLiteral("Workspace update ready for review"));
    if (autoApply) {
        QCOMPARE(Fixtures::readFile(benLint + "/SKILL.md"),
                 Fixtures::readFile(anaLint + "/SKILL.md"));
        QVERIFY(
            activityMessages(*ben).contains(QStringLiteral("Applied workspace update for Lint")));
        QVERIFY(!binding.pendingWorkspaceReview);
        QVERIFY(told.isEmpty());
    } else {
        QCOMPARE(Fixtures::readFile(benLint + "/SKILL.md"), installed);
        QVERIFY(binding.pendingWorkspaceReview);
        QCOMPARE(binding.pendingWorkspaceReview->remoteRevision, 2);
        QVERIFY(binding.pendingWorkspaceReview->isUnread);
        QCOMPARE(told, QStringList{"Workspace update ready for review for Lint"});
        // A shared-folder workspace raises no prompt and lists no review in the menu bar.
        QVERIFY(!ben.session().pendingWorkspaceReviewPrompt());
        QVERIFY(ben.session().pendingWorkspaceReviews().isEmpty());
    }
}

// Both sides edit after the last sync: Ana's refresh publishes hers, and Ben's refresh then finds
// his own edit and the new workspace revision.
void TestAppModelWorkspaceSharing::editsOnBothSidesDiverge() {
    publishAndInstall();
    editLint(ana, "Ana's version.");
    Fixtures::awaitTask(ana->refresh(std::nullopt, true, false));
    editLint(ben, "Ben's version.");
    Fixtures::awaitTask(ben->refresh(std::nullopt, true, false));

    const SkillBinding binding = *installedEntry(ben)->binding;
    QCOMPARE(binding.conflictSummary,
             std::optional<QString>("Local and workspace edits diverged after the last sync."));
    QVERIFY(activityMessages(*ben).contains(QStringLiteral("Conflict detected for Lint")));
    // The conflict keeps Ben's local file; nothing from Ana's version is written over it.
    QCOMPARE(Fixtures::readFile(benLint + "/SKILL.md"),
             Fixtures::skillDocument("Lint", "Ben's version."));
}

void TestAppModelWorkspaceSharing::reviewIsDeferredThenApproved() {
    reviseForReview();

    // Moving the clock 60 seconds gives deferredAt a time that differs from when the review was
    // queued.
    clock->advance(60);
    ben.session().deferWorkspaceReview(*installedEntry(ben));
    const WorkspacePendingReview deferred =
        installedEntry(ben)->binding->pendingWorkspaceReview.value();
    QVERIFY(!deferred.isUnread);
    QCOMPARE(deferred.deferredAt, std::optional(clock->now()));
    QCOMPARE(activityMessages(*ben).first(),
             QStringLiteral("Deferred shared update review for Lint"));

    // A deferred review can still be approved; approving writes Ana's revision and clears the
    // pending review.
    QVERIFY(ben.session().canApproveWorkspaceUpdate(*installedEntry(ben)));
    Fixtures::awaitTask(ben.session().approveWorkspaceUpdate(*installedEntry(ben)));
    QVERIFY(!ben->errorMessage());
    QCOMPARE(Fixtures::readFile(benLint + "/SKILL.md"),
             Fixtures::skillDocument("Lint", "Revised by Ana."));
    QCOMPARE(activityMessages(*ben).first(), QStringLiteral("Approved workspace update for Lint"));
    const SkillBinding approved = *installedEntry(ben)->binding;
    QVERIFY(!approved.pendingWorkspaceReview);
    QCOMPARE(approved.lastSyncedRevision, std::optional<qint64>(2));
}

void TestAppModelWorkspaceSharing::reviewNowMarksViewedAndSelects() {
    reviseForReview();
    // Clearing the selection and moving the sidebar to settings lets the test see that reviewing
    // selects the entry and returns to skills.
    ben->catalog().selectEntry(std::nullopt);
    ben->setSelectedSidebarDestination(SidebarDestination::settings);
    const int activityBefore = ben->activity().size();

    ben.session().reviewWorkspaceUpdateNow(*installedEntry(ben));

    const WorkspacePendingReview viewed =
        installedEntry(ben)->binding->pendingWorkspaceReview.value();
    QVERIFY(!viewed.isUnread);
    QCOMPARE(viewed.lastViewedAt, std::optional(clock->now()));
    QCOMPARE(ben->catalog().selectedEntryID(), std::optional(installedEntry(ben)->id));
    QCOMPARE(toString(ben->selectedSidebarDestination()), toString(SidebarDestination::skills));
    // Reviewing now only marks the review viewed and changes what is shown; it adds no activity
    // message.
    QCOMPARE(ben->activity().size(), activityBefore);
}

void TestAppModelWorkspaceSharing::reviewNowShowsAnEntryTheSearchHid() {
    reviseForReview();
    // A search text that matches nothing hides Lint from the filtered list before the review.
    ben->catalog().setSearchText("no skill is called this");

    ben.session().reviewWorkspaceUpdateNow(*installedEntry(ben));

    QCOMPARE(ben->catalog().selectedEntryID(), std::optional(installedEntry(ben)->id));
    // Reviewing now clears the search so the selected entry is visible again in filteredEntries.
    QCOMPARE(ben->catalog().searchText(), QString());
    QVERIFY(ben->catalog().filteredEntries().contains(*installedEntry(ben)));
}

void TestAppModelWorkspaceSharing::hostedRevisionRaisesOnePrompt() {
    publishAndInstall();
    setAutoApply(ben, false);
    // Ben's copy of the workspace reaches it through a hub.
    WorkspaceConfig hosted = ben.session().workspace().value();
    // Only the transport changes, through ModelTestAccess; the workspace still points to the same
    // shared folder.
    hosted.transport = WorkspaceTransportKind::hostedHub;
    ModelTestAccess::setWorkspace(ben.session(), hosted);

    editLint(ana, "Revised by Ana.");
    Fixtures::awaitTask(ana->refresh(std::nullopt, true, false));
    Fixtures::awaitTask(ben->refresh(std::nullopt, true, false));

    const std::optional<WorkspaceReviewPrompt> prompt =
        ben.session().pendingWorkspaceReviewPrompt();
    QVERIFY(prompt);
    QCOMPARE(prompt->workspaceSkillID, installedEntry(ben)->workspaceSkill->id());
    QCOMPARE(ben.session().workspaceReviewPromptEntry()->id, installedEntry(ben)->id);
    // Unlike a shared-folder workspace, the hub transport lists the pending review and raises one
    // prompt for it.
    QCOMPARE(ben.session().pendingWorkspaceReviews().size(), 1);

    Fixtures::awaitTask(ben->refresh(std::nullopt, true, false));
    // A further refresh with no new revision keeps the same prompt, compared as equal, instead of
    // raising another.
    QCOMPARE(ben.session().pendingWorkspaceReviewPrompt(), prompt);

    // Marking it viewed drops the prompt, and the same revision raises none again.
    ben.session().dismissWorkspaceReviewPrompt(*installedEntry(ben));
    QVERIFY(!ben.session().pendingWorkspaceReviewPrompt());
    Fixtures::awaitTask(ben->refresh(std::nullopt, true, false));
    QVERIFY(!ben.session().pendingWorkspaceReviewPrompt());

    // A new revision raises a new prompt, and approving it drops the prompt.
    editLint(ana, "Revised by Ana once more.");
    Fixtures::awaitTask(ana->refresh(std::nullopt, true, false));
    Fixtures::awaitTask(ben->refresh(std::nullopt, true, false));
    const std::optional<WorkspaceReviewPrompt> next = ben.session().pendingWorkspaceReviewPrompt();
    // The new revision's prompt has a new id, so it is not the dismissed one coming back.
    QVERIFY(next && next->id != prompt->id);
    Fixtures::awaitTask(ben.session().approveWorkspaceUpdate(*installedEntry(ben)));
    QVERIFY(!ben.session().pendingWorkspaceReviewPrompt());
    // With the hub transport the activity message says "hosted".
    QCOMPARE(activityMessages(*ben).first(),
             QStringLiteral("Approved hosted workspace update for Lint"));
}

void TestAppModelWorkspaceSharing::cancelledWorkspaceChooserChangesNothing() {
    start(ana);
    chooseSharedWorkspace(ana, shared);
    const QStringList activity = activityMessages(*ana);
    QCOMPARE(activity.first(), QStringLiteral("Workspace set to Platform"));
    // The first choice recorded the chooser's title and confirm-button text.
    QCOMPARE(ana.desktop->chooserRequests.first(),
             (RecordingDesktopServices::ChooserRequest{"Choose or create a workspace folder",
                                                       "Use Workspace"}));

    // With no directory set, the recording chooser returns nothing, as when the user cancels.
    ana.desktop->chosenDirectory.reset();
    Fixtures::awaitTask(ana.session().chooseWorkspace());
    // A cancelled chooser adds no activity and keeps the earlier workspace path.
    QCOMPARE(activityMessages(*ana), activity);
    QCOMPARE(ana.session().workspace()->path, shared);

    // Choosing the same folder again reconnects it and clears the hosted selection.
    HostedCollaborationRuntimeState runtime;
    runtime.selectedWorkspaceID = QUuid::createUuid();
    // Sets a hosted workspace selection so the next choice can be seen to clear it.
    ana.session().setHostedCollaborationRuntime(runtime);
    chooseSharedWorkspace(ana, shared);
    QVERIFY(!ana.session().hostedCollaborationRuntime().selectedWorkspaceID);
    QCOMPARE(ana.session().workspace()->path, shared);
}

void TestAppModelWorkspaceSharing::hubDirectoryIsRebuiltOnlyWhenItChanges() {
    const QString hub = env->path("hub");
    const QString team = hub + "/workspaces/team";
    QVERIFY(QDir().mkpath(team));
    Fixtures::makeSkill(anaLint, "Lint", "Check the style.");
    start(ana);
    HostedCollaborationRuntimeState runtime;
    // The hub root is set before choosing a folder under "<hub>/workspaces", so choosing the
    // workspace builds the hub's directory manifest.
    runtime.hubRootPath = hub;
    ana.session().setHostedCollaborationRuntime(runtime);
    chooseSharedWorkspace(ana, team);

    const std::optional<HostedWorkspaceDirectoryManifest> built = ana.session().hostedDirectory();
    QVERIFY(built);
    QCOMPARE(built->workspaces.size(), 1);
    // The row's slug is the workspace folder name, "team", and its count starts at 0 because
    // nothing has been published yet.
    QCOMPARE(built->workspaces.first().slug, QStringLiteral("team"));
    QCOMPARE(built->workspaces.first().skillCount, 0);
    const QString manifest = hub + "/.vesk-hosted-directory.json";
    const QByteArray written = Fixtures::readFile(manifest);

    // Nothing changed: the next refresh writes nothing.
    clock->advance(3600);
    Fixtures::awaitTask(ana->refresh(std::nullopt, true, false));
    QCOMPARE(Fixtures::readFile(manifest), written);
    QCOMPARE(ana.session().hostedDirectory(), built);

    // A published skill changes the row.
    select(ana, installedEntry(ana));
    ana.session().requestPublishSelectedSkill();
    confirm(ana);
    QCOMPARE(ana.session().hostedDirectory()->workspaces.first().skillCount, 1);
    QCOMPARE(ana.session().hostedDirectory()->workspaces.first().skillNamesPreview,
             QStringList{"Lint"});
    // Publishing Lint changes the row (count 1, preview ["Lint"]), so the manifest is written
    // again.
    QVERIFY(Fixtures::readFile(manifest) != written);
}

void TestAppModelWorkspaceSharing::noHubInUseReadsNothing() {
    start(ana);
    Fixtures::awaitTask(ana->refresh(std::nullopt, true, false));
    // No hub runtime was set, so no directory manifest is built.
    QVERIFY(!ana.session().hostedDirectory());
    // Looking for the default hub makes its folder, and nothing in it.
    const QString defaultHub = env->dataDirectory() + "/Vesk/HostedCollaboration";
    QVERIFY(QFileInfo(defaultHub).isDir());
    QVERIFY(Fixtures::treeOf(defaultHub).isEmpty());
}

void TestAppModelWorkspaceSharing::publishConfirmationTellsGuardrails() {
    // A short body and no example make two warnings.
    Fixtures::makeSkill(anaLint, "Lint", "x");
    start(ana);
    chooseSharedWorkspace(ana, shared);
    select(ana, installedEntry(ana));
    // The experiment flag is turned on after selecting, and the guardrail report is read for that
    // same entry.
    ana->setExperiment(ExperimentFlag::publishGuardrails, true);
    const std::optional<PublishGuardrails> report =
        ana->extras().publishGuardrails(installedEntry(ana));
    QVERIFY(report);
    QCOMPARE(report->warnings.size(), 2);

    ana.session().requestPublishSelectedSkill();
    const PendingConfirmation asked = *ana->pendingConfirmation();
    QCOMPARE(asked.confirmTitle, QStringLiteral("Publish Anyway"));
    // With the flag on, the message is the usual sentence, a blank line, the summary with a colon
    // and one bullet per warning; two warnings give five lines.
    QStringList expected{QStringLiteral("Publish Lint into the shared workspace Platform."),
                         QString(), report->summary + u':'};
    for (const PublishGuardrailWarning& warning : report->warnings)
        expected.append(QStringLiteral("• ") + warning.title + QStringLiteral(": ") +
                        warning.detail);
    QCOMPARE(asked.message.split(u'\n'), expected);

    ana->setExperiment(ExperimentFlag::publishGuardrails, false);
    // A second request replaces the pending confirmation; with the flag off it is the plain
    // one-line "Publish" question.
    ana.session().requestPublishSelectedSkill();
    QCOMPARE(ana->pendingConfirmation()->confirmTitle, QStringLiteral("Publish"));
    QVERIFY(!ana->pendingConfirmation()->message.contains(u'\n'));
}

// Columns: chosen is a folder relative to Ben's home; error is the expected error text ("" for
// none); activity is the expected newest message ("" means no new message); asksToInstall says
// whether an install confirmation follows; turnedOff disables the chosen root first.
void TestAppModelWorkspaceSharing::managedInstallDirectory_data() {
    QTest::addColumn<QString>("chosen");
    QTest::addColumn<QString>("error");
    QTest::addColumn<QString>("activity");
    QTest::addColumn<bool>("asksToInstall");
    QTest::addColumn<bool>("turnedOff");
    QTest::newRow("tracked for the tool") << ".codex/skills"
                                          << ""
                                          << "" << true << false;
    QTest::newRow("tracked for the tool, turned off")
        << ".codex/skills"
        << ""
        << "Turned on directory skills" << true << true;
    // .claude/skills exists in Ben's home before start, so it is tracked as a Claude Skills root
    // and cannot take a Codex install.
    QTest::newRow("tracked for another tool")
        << ".claude/skills"
        << "That folder is already tracked for Claude Skills, so it cannot install Codex skills."
        << "" << false << false;
    QTest::newRow("new folder") << "team-skills"
                                << ""
                                << "Added managed directory team-skills" << true << false;
}

void TestAppModelWorkspaceSharing::managedInstallDirectory() {
    QFETCH(QString, chosen);
    QFETCH(QString, error);
    QFETCH(QString, activity);
    QFETCH(bool, asksToInstall);
    QFETCH(bool, turnedOff);
    // Both folders are made before offerLint starts Ben, so his first scan already knows them.
    QDir().mkpath(ben.home(".claude/skills"));
    QDir().mkpath(ben.home("team-skills"));
    const std::optional<CatalogEntry> offered = offerLint();
    select(ben, offered);
    if (turnedOff) {
        QList<SkillRoot> roots = ben->installs().roots();
        // Only the root at the chosen path is turned off, e.g. the Codex root in the "turned off"
        // row; every other root stays on.
        for (SkillRoot& root : roots)
            root.enabled = root.path != ben.home(chosen);
        ModelTestAccess::setRoots(ben->installs(), roots);
    }
    const QStringList before = activityMessages(*ben);

    ben.desktop->chosenDirectory = ben.home(chosen);
    Fixtures::awaitTask(ben.session().chooseManagedInstallDirectory(*offered));

    QCOMPARE(ben.desktop->chooserRequests.last(),
             (RecordingDesktopServices::ChooserRequest{"Choose a managed Codex install directory",
                                                       "Use Managed Directory"}));
    // value_or maps no error to "", which matches the empty error column.
    QCOMPARE(ben->errorMessage().value_or(QString()), error);
    if (activity.isEmpty())
        QCOMPARE(activityMessages(*ben), before);
    else
        QCOMPARE(activityMessages(*ben).first(), activity);
    QCOMPARE(ben->pendingConfirmation().has_value(), asksToInstall);
    if (asksToInstall) {
        // The pending action must be the install variant, aimed at the chosen folder as a Codex
        // skills root.
        const auto* install = std::get_if<PendingConfirmation::InstallSelectedWorkspaceSkill>(
            &ben->pendingConfirmation()->action);
        QVERIFY(install);
        QCOMPARE(install->destination.path, ben.home(chosen));
        QCOMPARE(toString(install->destination.kind), toString(SkillRootKind::codexSkills));
        // A copy installed into a root that is off would never be scanned.
        QVERIFY(install->destination.enabled);
        // The roots list itself must also show the chosen folder as on, e.g. the Codex root turned
        // off in one row is turned back on.
        for (const SkillRoot& root : ben->installs().roots()) {
            if (root.path == ben.home(chosen))
                QVERIFY(root.enabled);
        }
    }
}

void TestAppModelWorkspaceSharing::upsertReplacesTheBindingOfTheSameFolder() {
    publishAndInstall();
    // Same local folder, different workspace skill id: the upsert replaces the existing binding
    // instead of adding one.
    SkillBinding other = ana.session().bindings().first();
    other.workspaceSkillID = QStringLiteral("another-id");
    ana.session().upsertBinding(other);
    QCOMPARE(ana.session().bindings(), QList<SkillBinding>{other});

    SkillBinding elsewhere = other;
    elsewhere.workspaceSkillID = QStringLiteral("third-id");
    // A different local folder is a new binding, appended after the existing one.
    elsewhere.localPath = ana.home("elsewhere");
    ana.session().upsertBinding(elsewhere);
    QCOMPARE(ana.session().bindings(), (QList<SkillBinding>{other, elsewhere}));
}

void TestAppModelWorkspaceSharing::installDestinationsLeaveOutDisabledRoots() {
    const std::optional<CatalogEntry> offered = offerLint();
    // With the Codex root on, Ben has one place to install into.
    QCOMPARE(ben->installs().installDestinations(offered).size(), 1);

    // A copy put into a root that is turned off would never be scanned.
    QList<SkillRoot> roots = ben->installs().roots();
    for (SkillRoot& root : roots)
        root.enabled = false;
    ModelTestAccess::setRoots(ben->installs(), roots);
    QVERIFY(ben->installs().installDestinations(offered).isEmpty());
}

// A shared skill's row keeps its id through a rename and shows the old folder until the
// rename's refresh publishes the new one: a note written meanwhile reaches the renamed skill.
void TestAppModelWorkspaceSharing::extrasFollowARenamedSharedSkill() {
    // The hook is called on every refresh step; armed makes it act once, at the first root scan
    // after the rename starts, and then disarms itself.
    bool armed = false;
    std::optional<QString> noteWrittenOn;
    // Assigning a new Member replaces the ana that init built, destroying that model, so only this
    // hooked model is used.
    ana = makeMember(QStringLiteral("ana"), [&](RefreshStep step) {
        if (!armed || step != RefreshStep::scanRoots)
            return;
        armed = false;
        const std::optional<CatalogEntry> shown =
            ana->catalog().catalogEntry(ana->catalog().selectedEntryID());
        // Records which folder the selected row showed during the rename; the test expects the old
        // folder, anaLint.
        noteWrittenOn = shown ? std::optional(shown->localSkill->containerPath) : std::nullopt;
        ana->extras().updatePrivateNote(QStringLiteral("Written during the rename"), shown);
    });
    Fixtures::makeSkill(anaLint, "Lint", "Check the style.");
    start(ana);
    chooseSharedWorkspace(ana, shared);
    select(ana, installedEntry(ana));
    ana.session().requestPublishSelectedSkill();
    confirm(ana);
    select(ana, installedEntry(ana));
    const QString rowID = *ana->catalog().selectedEntryID();
    // Renaming to "Style" moves the folder to ".codex/skills/style", as checked below.
    SkillEditorDraft draft = ana->editor().editorDraft();
    draft.name = QStringLiteral("Style");
    ana->editor().setEditorDraft(draft);

    armed = true;
    Fixtures::awaitTask(ana->editor().renameSelectedSkill());

    QVERIFY2(!ana->errorMessage(), qPrintable(ana->errorMessage().value_or(QString())));
    // The note was written while the row still showed the old folder.
    QCOMPARE(noteWrittenOn, std::optional(anaLint));
    const QString renamed = ana.home(".codex/skills/style");
    const std::optional<CatalogEntry> row = localEntry(*ana, renamed);
    QVERIFY(row);
    // The row at the new folder keeps the id it had before the rename, and stays selected.
    QCOMPARE(row->id, rowID);
    QCOMPARE(ana->catalog().selectedEntryID(), std::optional(rowID));
    QCOMPARE(ana->extras().privateNote(row).value_or(SkillNote()).body,
             QStringLiteral("Written during the rename"));
    // Only the renamed folder's key holds a note, so nothing is left under the old folder's key.
    QCOMPARE(ana->extras().skillFeatureState().notesBySkill.keys(),
             QStringList{CatalogEntry::localFeatureKey(renamed)});
}

QTEST_GUILESS_MAIN(TestAppModelWorkspaceSharing)
#include "tst_appmodelworkspacesharing.moc"
