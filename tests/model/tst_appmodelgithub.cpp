#include "model/AppModel.h"
#include "model/GitHubSources.h"
#include "model/SkillCatalog.h"
#include "model/SkillEditor.h"

#include "library/FileHelpers.h"
#include "model/SkillInstalls.h"
#include "support/Fixtures.h"
#include "support/GitFixtures.h"
#include "support/ModelFixture.h"
#include "support/RecordFixtures.h"
#include "support/TaskSupport.h"
#include "support/TestEnvironment.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QScopeGuard>
#include <QSignalSpy>
#include <QTest>

using namespace Fixtures;

class TestAppModelGitHub : public QObject, public ModelFixture {
    Q_OBJECT

private slots:
    void init();
    void cleanup();

    void installFollowsTheSourceThroughReviewAndApproval();
    void addRefusesBadInput_data();
    void addRefusesBadInput();
    void addingTheSameFolderTwice();
    void addNamesTheSourceAndPlacesItsCheckout();
    void addingARepositoryThatCannotBeClonedShowsTheFailure();
    void sourcesKeepTheirOrderWhenOneFails();
    void refreshWithoutAFetchKeepsASourcesFailure_data();
    void refreshWithoutAFetchKeepsASourcesFailure();
    void autoApplyAppliesAStoredUpdate();
    void removeDeletesOnlyTheSourcesOwnCheckout();
    void reviewPromptFollowsNewUpdates();
    void reviewNowWithoutAChangedSkillShowsTheSources();
    void reviewNowShowsASkillTheFiltersHid();
    void reviewQueueOffLeavesThePromptAlone();
    void approvalFailures();
    void sourcesOffListsNoRepositorySkills();
    void filePreviewOfAPendingUpdate();
    void firstRefreshShowsLocalSkillsBeforeTheSources();
    void sourcesAreRefreshingWhileGitRuns();
    void refreshingEndsWhenASourceFails();
    void noSourcesNeverRefresh();
    void endingTheModelStopsAStalledFetch();
    void endingTheModelStopsAHungLocalCommand_data();
    void endingTheModelStopsAHungLocalCommand();

private:
    // A model over the test's home with the given experiments on, started.
    void start(const QStringList& experiments = {"githubSources", "githubReviewQueue"},
               const QList<GitRepositorySource>& sources = {});
    // Adds the remote's tracked "skills" folder as a manually reviewed source.
    GitRepositorySource add(const GitRemote& remote, const QString& name = {});
    QString repositories() const { return env->dataDirectory() + "/Vesk/GitRepositories"; }
    QString headOf(const GitRepositorySource& source) const {
        return git({"rev-parse", "HEAD"}, source.checkoutPath);
    }
    GitRepositorySource listed(const QUuid& id) const {
        for (const GitRepositorySource& source : model->gitHub().gitSources()) {
            if (source.id == id)
                return source;
        }
        return {};
    }

    std::unique_ptr<GitRemote> remote;
};

void TestAppModelGitHub::init() {
    setUpFixture();
    remote = std::make_unique<GitRemote>(*env, "tools");
    remote->writeSkill("skills/review", "review");
    remote->writeSkill("skills/writing", "writing");
    remote->write("docs/readme.md", "Read me\n");
    remote->commit("First");
}

void TestAppModelGitHub::cleanup() {
    model.reset();
    remote.reset();
    tearDownFixture();
}

void TestAppModelGitHub::start(const QStringList& experiments,
                               const QList<GitRepositorySource>& sources) {
    PersistedAppState state;
    for (const QString& experiment : experiments)
        state.experimentOverrides.insert(experiment, true);
    state.gitSources = sources;
    writeStateFile(*env, state);
    startNewModel();
}

GitRepositorySource TestAppModelGitHub::add(const GitRemote& from, const QString& name) {
    const QString url = from.githubURL().chopped(4) + "/tree/main/skills";
    const bool added = awaitTask(model->gitHub().addGitHubSource(
        name, url, "main", GitRepositorySyncPolicy::manualApproval));
    if (!added)
        qWarning() << "adding failed:" << model->errorMessage().value_or(QString());
    return model->gitHub().gitSources().constLast();
}

// The whole road: add, install for the three tools, fetch, review, approve, and every tool
// sees the approved text.
void TestAppModelGitHub::installFollowsTheSourceThroughReviewAndApproval() {
    start();
    const GitRepositorySource source = add(*remote);
    QVERIFY(!model->errorMessage());
    QCOMPARE(source.checkoutPath,
             repositories() + "/" + source.id.toString(QUuid::WithoutBraces).toUpper());
    QVERIFY(QFileInfo(source.checkoutPath + "/.git").isDir());
    QCOMPARE(model->gitHub().gitRepositorySkills().size(), 2);

    // Install "review" for Codex, Claude and Cursor, none of whose folders exists yet.
    model->catalog().selectEntry(repositoryEntry(*model, "review"));
    model->installs().requestInstallSelectedRepositorySkill();
    QVERIFY(model->pendingConfirmation());
    awaitTask(model->confirmPendingConfirmation(*model->pendingConfirmation()));
    QVERIFY2(!model->errorMessage(), qPrintable(model->errorMessage().value_or("")));
    const QString copy = home(".vesk/skills/review");
    QCOMPARE(readFile(copy + "/SKILL.md"), skillDocument("review", "review skill"));
    for (const char* tool : {".codex", ".claude", ".cursor"})
        QCOMPARE(storedLink(home(tool + QString("/skills/review"))), copy);
    QCOMPARE(activityMessages(*model).first(), QString("Installed review across Claude, Codex, "
                                                       "Cursor"));
    QCOMPARE(model->installs().repositoryBindings().size(), 1);
    QVERIFY(!model->installs().installingRepositorySkillID());

    // Upstream moves on; a forced refresh fetches it for review.
    const QByteArray changed = skillDocument("review", "review skill", "Better body\n");
    remote->write("skills/review/SKILL.md", changed);
    const QString next = remote->commit("Improve review");
    awaitTask(model->gitHub().refreshGitHubSource(source));
    const GitRepositorySource fetched = listed(source.id);
    QVERIFY(fetched.pendingUpdate);
    QCOMPARE(fetched.pendingUpdate->changedFilePaths, QStringList{"skills/review/SKILL.md"});
    QCOMPARE(activityMessages(*model).mid(0, 2),
             (QStringList{"Refreshed GitHub source skills", "Fetched GitHub updates for skills"}));
    QVERIFY(model->gitHub().pendingGitReviewPrompt());
    QCOMPARE(model->gitHub().pendingGitReviewPrompt()->sourceID, source.id);
    QCOMPARE(model->gitHub().pendingGitReviewSource()->id, source.id);

    // "Review Now" shows the installed skill with the incoming change.
    model->setSelectedSidebarDestination(SidebarDestination::githubSources);
    model->gitHub().reviewGitHubUpdateNow(source.id);
    QVERIFY(!model->gitHub().pendingGitReviewPrompt());
    QVERIFY(!listed(source.id).pendingUpdate->isUnread);
    const std::optional<CatalogEntry> installed =
        model->catalog().catalogEntry(model->catalog().selectedEntryID());
    QVERIFY(installed && installed->localSkill && installed->repositorySkill);
    QCOMPARE(installed->repositorySkill->name, QString("review"));
    QCOMPARE(toString(model->selectedSidebarDestination()), toString(SidebarDestination::skills));

    awaitTask(model->gitHub().approveGitHubUpdate(source));
    QVERIFY2(!model->errorMessage(), qPrintable(model->errorMessage().value_or("")));
    QCOMPARE(headOf(source), next);
    QCOMPARE(
        activityMessages(*model).mid(0, 2),
        (QStringList{"Approved GitHub update for skills", "Updated linked install for review"}));
    QCOMPARE(readFile(copy + "/SKILL.md"), changed);
    for (const char* tool : {".codex", ".claude", ".cursor"})
        QCOMPARE(readFile(home(tool + QString("/skills/review/SKILL.md"))), changed);
    const QJsonObject stored =
        storedStateFile(*env, *model)["gitSources"].toArray().first().toObject();
    QCOMPARE(stored["lastAppliedCommit"].toString(), next);
    QVERIFY(!stored.contains("pendingUpdate"));
    QCOMPARE(toString(model->catalog().catalogEntry(model->catalog().selectedEntryID())->status),
             toString(CatalogStatus::installed));
}

void TestAppModelGitHub::addRefusesBadInput_data() {
    QTest::addColumn<QString>("url");
    QTest::addColumn<QString>("branch");
    QTest::addColumn<QString>("failure");

    QTest::newRow("blank address") << " \n "
                                   << "main"
                                   << "Enter a GitHub repository URL before adding the source.";
    QTest::newRow("blank branch") << "https://github.com/vesk-tests/tools"
                                  << " \t"
                                  << "Enter a branch name before adding the source.";
    QTest::newRow("branch read as an option")
        << "https://github.com/vesk-tests/tools"
        << "--upload-pack=touch MARKER"
        << "\"--upload-pack=touch MARKER\" is not a valid git branch name.";
    QTest::newRow("address read as an option")
        << "-oProxyCommand=touch MARKER"
        << "main"
        << "The repository address \"-oProxyCommand=touch MARKER\" is not supported. Use an "
           "https:// or ssh:// address, a user@host:path address or a local folder.";
    QTest::newRow("a helper transport")
        << "ext::sh -c touch% MARKER"
        << "main"
        << "The repository address \"ext::sh -c touch% MARKER\" is not supported. Use an "
           "https:// or ssh:// address, a user@host:path address or a local folder.";
    QTest::newRow("a tracked folder climbing out")
        << "https://github.com/vesk-tests/tools/tree/main/a/../../.."
        << "main"
        << "The tracked folder \"a/../../..\" is not a folder inside the repository. Use folder "
           "names separated by \"/\", without \".\" or \"..\".";
    QTest::newRow("password in the address is never shown")
        << "ftp://me:s3cret@example.com/tools.git"
        << "main"
        << "The repository address \"ftp://me:***@example.com/tools.git\" is not supported. Use "
           "an https:// or ssh:// address, a user@host:path address or a local folder.";
}

void TestAppModelGitHub::addRefusesBadInput() {
    QFETCH(QString, url);
    QFETCH(QString, branch);
    QFETCH(QString, failure);
    const QString marker = env->path("marker");
    url.replace("MARKER", marker);
    branch.replace("MARKER", marker);
    failure.replace("MARKER", marker);
    start();
    const QStringList before = activityMessages(*model);

    const bool added = awaitTask(
        model->gitHub().addGitHubSource("", url, branch, GitRepositorySyncPolicy::manualApproval));

    QVERIFY(!added);
    QCOMPARE(model->errorMessage().value_or(QString()), failure);
    QVERIFY(model->gitHub().gitSources().isEmpty());
    QCOMPARE(activityMessages(*model), before);
    QVERIFY(!QFileInfo::exists(marker));
    QVERIFY(QDir(repositories()).isEmpty(QDir::AllEntries | QDir::NoDotAndDotDot | QDir::Hidden));
}

void TestAppModelGitHub::addingTheSameFolderTwice() {
    start();
    add(*remote);
    const QString base = remote->githubURL().chopped(4);

    QVERIFY(!awaitTask(model->gitHub().addGitHubSource(
        "again", base + "/tree/main/skills/", " main\n", GitRepositorySyncPolicy::autoApply)));
    QCOMPARE(model->errorMessage().value_or(QString()),
             QString("That GitHub source is already being tracked."));
    QCOMPARE(model->gitHub().gitSources().size(), 1);

    // The whole repository is another folder.
    QVERIFY(awaitTask(model->gitHub().addGitHubSource("whole", base, "main",
                                                      GitRepositorySyncPolicy::manualApproval)));
    QVERIFY(!model->errorMessage());
    QCOMPARE(model->gitHub().gitSources().size(), 2);
}

void TestAppModelGitHub::addNamesTheSourceAndPlacesItsCheckout() {
    start();
    QVERIFY(awaitTask(model->gitHub().addGitHubSource("  My Tools \n", remote->githubURL(), "main",
                                                      GitRepositorySyncPolicy::autoApply)));
    GitRepositorySource named = model->gitHub().gitSources().constFirst();
    QCOMPARE(named.name, QString("My Tools"));
    QCOMPARE(activityMessages(*model).first(), QString("Added GitHub source My Tools"));
    QCOMPARE(named.remoteURL, remote->githubURL());
    QCOMPARE(named.branch, QString("main"));
    QCOMPARE(named.trackedSubpath, std::nullopt);
    QCOMPARE(toString(named.syncPolicy), toString(GitRepositorySyncPolicy::autoApply));
    QCOMPARE(named.authStrategyNote,
             QString("Uses the system git credentials already configured on this computer, such "
                     "as SSH keys, GitHub CLI, or a credential helper."));
    QVERIFY(named.lastAppliedCommit);
    QVERIFY(!named.scanError);

    // Without a name: the tracked folder's, else the repository's.
    const QString base = remote->githubURL().chopped(4);
    QVERIFY(awaitTask(model->gitHub().addGitHubSource(
        " ", base + "/tree/main/skills/review", "main", GitRepositorySyncPolicy::manualApproval)));
    QCOMPARE(model->gitHub().gitSources().constLast().name, QString("review"));
    QVERIFY(awaitTask(model->gitHub().addGitHubSource("", base + "/tree/main/docs", "main",
                                                      GitRepositorySyncPolicy::manualApproval)));
    QCOMPARE(model->gitHub().gitSources().constLast().name, QString("docs"));
    QCOMPARE(model->gitHub().gitSources().size(), 3);
}

// The source is added all the same: the failed clone shows on it, and no skills come of it.
void TestAppModelGitHub::addingARepositoryThatCannotBeClonedShowsTheFailure() {
    git({"config", "--file", env->gitConfigPath(),
         "url." + env->root() + "/remotes/missing.git.insteadOf",
         "https://github.com/vesk-tests/missing.git"},
        env->root());
    start();

    QVERIFY(awaitTask(model->gitHub().addGitHubSource("", "https://github.com/vesk-tests/missing",
                                                      "main",
                                                      GitRepositorySyncPolicy::manualApproval)));

    QVERIFY(!model->errorMessage());
    const GitRepositorySource source = model->gitHub().gitSources().constFirst();
    QCOMPARE(source.name, QString("missing"));
    QVERIFY(source.scanError);
    QVERIFY2(source.scanError->startsWith("Git command failed (git clone"),
             qPrintable(*source.scanError));
    QVERIFY(model->gitHub().gitRepositorySkills().isEmpty());
    QCOMPARE(activityMessages(*model).first(), QString("Added GitHub source missing"));
}

void TestAppModelGitHub::sourcesKeepTheirOrderWhenOneFails() {
    const GitRemote second(*env, "second");
    second.writeSkill("skills/second", "second");
    second.commit("First");
    const GitRemote third(*env, "third");
    third.writeSkill("skills/third", "third");
    third.commit("First");
    start();
    const QUuid first = add(*remote, "first").id;
    const QUuid middle = add(second, "middle").id;
    const QUuid last = add(third, "last").id;

    remote->writeSkill("skills/review", "review again");
    remote->commit("Change");
    third.writeSkill("skills/third", "third again");
    third.commit("Change");
    QVERIFY(QDir(second.barePath()).removeRecursively());
    awaitTask(model->gitHub().refreshGitHubSource(listed(first)));

    QCOMPARE(model->gitHub().gitSources().size(), 3);
    QCOMPARE(model->gitHub().gitSources()[0].id, first);
    QCOMPARE(model->gitHub().gitSources()[1].id, middle);
    QCOMPARE(model->gitHub().gitSources()[2].id, last);
    QCOMPARE(activityMessages(*model).mid(0, 3),
             (QStringList{"Refreshed GitHub source first", "Fetched GitHub updates for last",
                          "Fetched GitHub updates for first"}));
    QVERIFY(!listed(first).scanError);
    QVERIFY(!listed(last).scanError);
    QVERIFY(listed(middle).scanError);
    QVERIFY2(listed(middle).scanError->startsWith("Git command failed (git fetch"),
             qPrintable(*listed(middle).scanError));
    QVERIFY(!model->errorMessage());
    // The failed source's clone is still there, so its skill stays listed.
    QVERIFY(repositoryEntry(*model, "second"));
}

void TestAppModelGitHub::refreshWithoutAFetchKeepsASourcesFailure_data() {
    QTest::addColumn<QString>("operation");
    QTest::newRow("adding a directory") << "add directory";
    QTest::newRow("saving a skill") << "save";
    QTest::newRow("changing the sync policy, the fetch not due yet") << "sync policy";
}

// A source whose fetch failed stays failed, in the model and in the state file, through the
// refreshes that fetch nothing, until a fetch of it succeeds.
void TestAppModelGitHub::refreshWithoutAFetchKeepsASourcesFailure() {
    QFETCH(QString, operation);
    const QString notes = makeSkill(home(".codex/skills/notes"), "notes");
    start();
    const GitRepositorySource source = add(*remote);
    const QString away = remote->barePath() + ".away";
    QVERIFY(QDir().rename(remote->barePath(), away));
    awaitTask(model->gitHub().refreshGitHubSource(source));
    const std::optional<QString> failure = listed(source.id).scanError;
    QVERIFY(failure);
    QVERIFY2(failure->startsWith("Git command failed (git fetch"), qPrintable(*failure));

    if (operation == "add directory") {
        const QString folder = env->path("uploads/team-skills");
        makeSkill(folder + "/changelog", "changelog");
        desktop->chosenDirectory = folder;
        awaitTask(model->installs().addRoot());
        QVERIFY(localEntry(*model, folder + "/changelog"));
    } else if (operation == "save") {
        model->catalog().selectEntry(localEntry(*model, notes));
        SkillEditorDraft draft = model->editor().editorDraft();
        draft.body = "Edited body\n";
        model->editor().setEditorDraft(draft);
        QVERIFY(awaitTask(model->editor().saveEditorDraft()));
    } else {
        awaitTask(model->gitHub().setGitHubSourceSyncPolicy(listed(source.id),
                                                            GitRepositorySyncPolicy::autoApply));
        QCOMPARE(toString(listed(source.id).syncPolicy),
                 toString(GitRepositorySyncPolicy::autoApply));
    }
    QVERIFY2(!model->errorMessage(), qPrintable(model->errorMessage().value_or("")));

    QCOMPARE(listed(source.id).scanError.value_or("(none)"), *failure);
    QCOMPARE(storedStateFile(*env, *model)["gitSources"].toArray().first()["scanError"].toString(),
             *failure);

    // The remote answers again: its next fetch clears the failure.
    QVERIFY(QDir().rename(away, remote->barePath()));
    awaitTask(model->gitHub().refreshGitHubSource(listed(source.id)));
    QVERIFY(!listed(source.id).scanError);
    QVERIFY(!storedStateFile(*env, *model)["gitSources"].toArray().first().toObject().contains(
        "scanError"));
}

void TestAppModelGitHub::autoApplyAppliesAStoredUpdate() {
    start();
    const GitRepositorySource source = add(*remote);
    remote->writeSkill("skills/review", "review two");
    const QString next = remote->commit("Change");
    awaitTask(model->gitHub().refreshGitHubSource(source));
    QVERIFY(listed(source.id).pendingUpdate);
    model->setExperiment(ExperimentFlag::githubAutoApply, true);

    // The last fetch was moments ago: the change of policy applies the stored update unfetched.
    awaitTask(
        model->gitHub().setGitHubSourceSyncPolicy(source, GitRepositorySyncPolicy::autoApply));

    QCOMPARE(activityMessages(*model).mid(0, 2),
             (QStringList{"Set skills to auto apply", "Auto-applied GitHub updates for skills"}));
    QVERIFY(!listed(source.id).pendingUpdate);
    QCOMPARE(toString(listed(source.id).syncPolicy), toString(GitRepositorySyncPolicy::autoApply));
    QCOMPARE(headOf(source), next);

    // The same policy again changes nothing and records nothing.
    const QStringList before = activityMessages(*model);
    awaitTask(
        model->gitHub().setGitHubSourceSyncPolicy(source, GitRepositorySyncPolicy::autoApply));
    QCOMPARE(activityMessages(*model), before);
    awaitTask(model->gitHub().setGitHubSourceSyncPolicy(listed(source.id),
                                                        GitRepositorySyncPolicy::manualApproval));
    QCOMPARE(activityMessages(*model).first(), QString("Set skills to manual review"));
}

void TestAppModelGitHub::removeDeletesOnlyTheSourcesOwnCheckout() {
    // A stored record whose checkout path names a folder of the user's.
    const QString precious = env->path("precious");
    writeFile(precious + "/keep.md", "mine");
    GitRepositorySource forged = gitSource("forged", "https://github.com/o/r.git", repositories());
    forged.checkoutPath = precious;
    start({"githubSources"}, {forged});
    const GitRepositorySource source = add(*remote);
    QVERIFY(QFileInfo(source.checkoutPath).isDir());

    awaitTask(model->gitHub().removeGitHubSource(source));
    QVERIFY(!model->errorMessage());
    QVERIFY(!QFileInfo::exists(source.checkoutPath));
    QCOMPARE(model->gitHub().gitSources().size(), 1);
    QCOMPARE(activityMessages(*model).first(), QString("Removed GitHub source skills"));
    QVERIFY(model->gitHub().gitRepositorySkills().isEmpty());

    // Its own folder never existed, and the folder it names is not its own: nothing goes.
    awaitTask(model->gitHub().removeGitHubSource(forged));
    QVERIFY(!model->errorMessage());
    QCOMPARE(readFile(precious + "/keep.md"), QByteArray("mine"));
    QVERIFY(model->gitHub().gitSources().isEmpty());
    QVERIFY(storedStateFile(*env, *model)["gitSources"].toArray().isEmpty());
}

void TestAppModelGitHub::reviewPromptFollowsNewUpdates() {
    const GitRemote other(*env, "other");
    other.writeSkill("skills/other", "other");
    other.commit("First");
    start();
    const GitRepositorySource a = add(*remote, "a");
    // A new source stands on what it fetched: no prompt.
    QVERIFY(!model->gitHub().pendingGitReviewPrompt());
    const GitRepositorySource b = add(other, "b");

    remote->writeSkill("skills/review", "review two");
    remote->commit("Change a");
    awaitTask(model->gitHub().refreshGitHubSource(a));
    QCOMPARE(model->gitHub().pendingGitReviewPrompt()->sourceID, a.id);
    const QUuid promptID = model->gitHub().pendingGitReviewPrompt()->id;

    // B's new update waits behind A's prompt.
    other.writeSkill("skills/other", "other two");
    other.commit("Change b");
    awaitTask(model->gitHub().refreshGitHubSource(a));
    QCOMPARE(model->gitHub().pendingGitReviewPrompt()->id, promptID);
    QCOMPARE(model->gitHub().pendingGitHubUpdates().size(), 2);

    // Approving B keeps A's prompt.
    awaitTask(model->gitHub().approveGitHubUpdate(b));
    QCOMPARE(model->gitHub().pendingGitReviewPrompt()->id, promptID);

    // "Later" puts A off: read, deferred, stored, and no prompt until something new comes.
    clock->advance(60);
    model->gitHub().deferGitHubReview(a.id);
    QVERIFY(!model->gitHub().pendingGitReviewPrompt());
    QCOMPARE(activityMessages(*model).first(), QString("Deferred GitHub review for a"));
    const GitRepositoryPendingUpdate deferred = *listed(a.id).pendingUpdate;
    QVERIFY(!deferred.isUnread);
    QCOMPARE(deferred.deferredAt, clock->now());
    QCOMPARE(deferred.lastViewedAt, clock->now());
    const QJsonObject stored = storedStateFile(*env, *model)["gitSources"]
                                   .toArray()
                                   .first()
                                   .toObject()["pendingUpdate"]
                                   .toObject();
    QCOMPARE(stored["isUnread"].toBool(true), false);
    awaitTask(model->gitHub().refreshGitHubSource(a));
    QVERIFY(!model->gitHub().pendingGitReviewPrompt());
    QCOMPARE(listed(a.id).pendingUpdate->deferredAt, clock->now());

    // Viewing a read update changes nothing.
    const QStringList before = activityMessages(*model);
    const GitRepositoryPendingUpdate read = *listed(a.id).pendingUpdate;
    model->gitHub().markGitHubUpdateReviewed(a.id);
    QCOMPARE(*listed(a.id).pendingUpdate, read);
    QCOMPARE(activityMessages(*model), before);

    // A newer commit prompts again; approving the prompted source clears it first.
    remote->writeSkill("skills/review", "review three");
    remote->commit("Change a again");
    awaitTask(model->gitHub().refreshGitHubSource(a));
    QCOMPARE(model->gitHub().pendingGitReviewPrompt()->sourceID, a.id);
    awaitTask(model->gitHub().approveGitHubUpdate(a));
    QVERIFY(!model->gitHub().pendingGitReviewPrompt());
}

void TestAppModelGitHub::reviewNowWithoutAChangedSkillShowsTheSources() {
    start();
    const GitRepositorySource source = add(*remote);
    // A change inside the tracked folder but in no skill.
    remote->write("skills/README.md", "About these skills\n");
    remote->commit("Readme");
    awaitTask(model->gitHub().refreshGitHubSource(source));
    QVERIFY(listed(source.id).pendingUpdate);
    const std::optional<QString> selected = model->catalog().selectedEntryID();

    model->gitHub().reviewGitHubUpdateNow(source.id);

    QCOMPARE(toString(model->selectedSidebarDestination()),
             toString(SidebarDestination::githubSources));
    QCOMPARE(model->catalog().selectedEntryID(), selected);
    QVERIFY(!listed(source.id).pendingUpdate->isUnread);
    QVERIFY(!model->gitHub().pendingGitReviewPrompt());
}

void TestAppModelGitHub::reviewNowShowsASkillTheFiltersHid() {
    start();
    const GitRepositorySource source = add(*remote);
    remote->writeSkill("skills/review", "review two");
    remote->commit("Change");
    awaitTask(model->gitHub().refreshGitHubSource(source));
    model->catalog().setSearchText("writing");
    model->catalog().setFilter(CatalogFilter::synced);

    model->gitHub().reviewGitHubUpdateNow(source.id);

    const std::optional<CatalogEntry> review = repositoryEntry(*model, "review");
    QCOMPARE(model->catalog().selectedEntryID(), std::optional(review->id));
    QVERIFY(model->catalog().filteredEntries().contains(*review));
    QCOMPARE(model->catalog().searchText(), QString());
    QCOMPARE(toString(model->catalog().filter()), toString(CatalogFilter::all));
}

void TestAppModelGitHub::reviewQueueOffLeavesThePromptAlone() {
    start({"githubSources"});
    const GitRepositorySource source = add(*remote);
    remote->writeSkill("skills/review", "review two");
    remote->commit("Change");
    awaitTask(model->gitHub().refreshGitHubSource(source));
    QVERIFY(listed(source.id).pendingUpdate->isUnread);
    QVERIFY(!model->gitHub().pendingGitReviewPrompt());

    const GitReviewPrompt shown{QUuid::createUuid(), QUuid::createUuid()};
    model->gitHub().setPendingGitReviewPrompt(shown);
    awaitTask(model->gitHub().refreshGitHubSource(source));
    QCOMPARE(model->gitHub().pendingGitReviewPrompt(), shown);
}

void TestAppModelGitHub::approvalFailures() {
    start();
    const GitRepositorySource source = add(*remote);

    awaitTask(model->gitHub().approveGitHubUpdate(source));
    QCOMPARE(model->errorMessage().value_or(QString()),
             QString("There is no pending GitHub update to approve."));

    remote->writeSkill("skills/review", "review two");
    remote->commit("Change");
    awaitTask(model->gitHub().refreshGitHubSource(source));
    const QStringList fetched = activityMessages(*model);
    const QString head = headOf(source);
    writeFile(source.checkoutPath + "/skills/scratch.md", "an edit in the checkout");
    awaitTask(model->gitHub().approveGitHubUpdate(listed(source.id)));
    QCOMPARE(model->errorMessage().value_or(QString()),
             "The app-managed checkout at " + source.checkoutPath +
                 " has local changes. Review or remove those checkout edits before approving the "
                 "incoming GitHub update.");
    QCOMPARE(headOf(source), head);
    QVERIFY(listed(source.id).pendingUpdate);
    QCOMPARE(activityMessages(*model), fetched);

    // A source no longer listed has nothing to approve.
    GitRepositorySource unlisted = listed(source.id);
    unlisted.id = QUuid::createUuid();
    awaitTask(model->gitHub().approveGitHubUpdate(unlisted));
    QCOMPARE(model->errorMessage().value_or(QString()),
             QString("There is no pending GitHub update to approve."));
    QCOMPARE(model->gitHub().gitSources().size(), 1);
}

void TestAppModelGitHub::sourcesOffListsNoRepositorySkills() {
    start();
    const GitRepositorySource source = add(*remote);
    remote->writeSkill("skills/review", "review two");
    remote->commit("Change");
    awaitTask(model->gitHub().refreshGitHubSource(source));
    const QList<GitRepositorySource> sources = model->gitHub().gitSources();
    const std::optional<GitReviewPrompt> prompt = model->gitHub().pendingGitReviewPrompt();
    QVERIFY(prompt);
    QVERIFY(!model->gitHub().gitRepositorySkills().isEmpty());

    model->setExperiment(ExperimentFlag::githubSources, false);
    awaitTask(model->gitHub().refreshGitHubSource(source));

    QVERIFY(model->gitHub().gitRepositorySkills().isEmpty());
    QCOMPARE(model->gitHub().gitSources(), sources);
    QCOMPARE(model->gitHub().pendingGitReviewPrompt(), prompt);
    QVERIFY(!repositoryEntry(*model, "review"));
}

// The changed file as applied and as fetched, through the skill's tracked source.
void TestAppModelGitHub::filePreviewOfAPendingUpdate() {
    start();
    const GitRepositorySource source = add(*remote);
    const QByteArray changed = skillDocument("review", "review skill", "Better body\n");
    remote->write("skills/review/SKILL.md", changed);
    remote->commit("Improve review");
    awaitTask(model->gitHub().refreshGitHubSource(source));
    const GitRepositorySkill skill = *repositoryEntry(*model, "review")->repositorySkill;
    QVERIFY(skill.hasPendingSourceUpdate);

    const std::optional<GitRepositoryFilePreview> preview =
        awaitTask(model->gitHub().gitFilePreview(skill, "skills/review/SKILL.md"));
    QVERIFY(preview);
    QCOMPARE(preview->relativePath, QStringLiteral("skills/review/SKILL.md"));
    QCOMPARE(preview->appliedBody, QString::fromUtf8(skillDocument("review", "review skill")));
    QCOMPARE(preview->incomingBody, QString::fromUtf8(changed));
    // A file the update leaves alone has no preview.
    QVERIFY(!awaitTask(model->gitHub().gitFilePreview(skill, "docs/readme.md")));

    // The source no longer tracked: none, and nothing runs.
    GitRepositorySkill orphan = skill;
    orphan.sourceID = QUuid::createUuid();
    QVERIFY(!awaitTask(model->gitHub().gitFilePreview(orphan, "skills/review/SKILL.md")));
}

// However long the sources take, the user's own skills show before git runs, the skill
// selected in the last session with its own text in the editor.
void TestAppModelGitHub::firstRefreshShowsLocalSkillsBeforeTheSources() {
    const QString notes = makeSkill(home(".codex/skills/notes"), "notes");
    start();
    add(*remote);
    const QList<GitRepositorySource> sources = model->gitHub().gitSources();
    model->catalog().selectEntry(localEntry(*model, notes));
    QVERIFY(model->editor().selectedLocalSkill());
    const SkillEditorDraft document = model->editor().editorDraft();
    QVERIFY(!document.name.isEmpty());
    model.reset();

    QStringList shownBeforeGit;
    std::optional<SkillEditorDraft> draftBeforeGit;
    bool unsavedBeforeGit = true;
    AppModel* starting = nullptr;
    auto restarted = makeModel(std::chrono::seconds(300), false, [&](RefreshStep step) {
        if (step == RefreshStep::fetchGitSources && !starting->hasCompletedInitialRefresh()) {
            QVERIFY(starting->hasPublishedCatalog());
            for (const CatalogEntry& entry : starting->catalog().catalogEntries())
                shownBeforeGit.append(entry.displayName());
            draftBeforeGit = starting->editor().editorDraft();
            unsavedBeforeGit = starting->editor().hasUnsavedChanges();
        }
    });
    starting = restarted.get();
    QVERIFY(!restarted->hasPublishedCatalog());
    awaitTask(restarted->start());

    QCOMPARE(restarted->gitHub().gitSources().size(), sources.size());
    QCOMPARE(shownBeforeGit, QStringList{"notes"});
    QCOMPARE(draftBeforeGit, std::optional<SkillEditorDraft>(document));
    QVERIFY(!unsavedBeforeGit);
    QCOMPARE(restarted->catalog().catalogEntries().size(), 3);
    QCOMPARE(restarted->editor().editorDraft(), document);
    QVERIFY(!restarted->editor().hasUnsavedChanges());
}

// Each change of the flag, with whether the fetched update had arrived by then.
struct RefreshingChange {
    bool refreshing = false;
    bool updateFetched = false;
    bool operator==(const RefreshingChange&) const = default;
};

void TestAppModelGitHub::sourcesAreRefreshingWhileGitRuns() {
    start();
    const GitRepositorySource source = add(*remote);
    QVERIFY(!model->gitHub().isRefreshingSources());
    remote->writeSkill("skills/review", "review two");
    remote->commit("Change");
    QList<RefreshingChange> changes;
    connect(&model->gitHub(), &GitHubSources::isRefreshingSourcesChanged, this, [&] {
        changes.append(
            {model->gitHub().isRefreshingSources(), listed(source.id).pendingUpdate.has_value()});
    });

    awaitTask(model->gitHub().refreshGitHubSource(source));

    QCOMPARE(changes, (QList<RefreshingChange>{{true, false}, {false, true}}));
    QVERIFY(!model->gitHub().isRefreshingSources());
}

void TestAppModelGitHub::refreshingEndsWhenASourceFails() {
    start();
    const GitRepositorySource source = add(*remote);
    removeItemIfPresent(remote->barePath());
    QSignalSpy changed(&model->gitHub(), &GitHubSources::isRefreshingSourcesChanged);

    awaitTask(model->gitHub().refreshGitHubSource(source));

    QVERIFY(listed(source.id).scanError);
    QCOMPARE(changed.size(), 2);
    QVERIFY(!model->gitHub().isRefreshingSources());
}

// Without sources, or with them off, no git runs and the flag never moves.
void TestAppModelGitHub::noSourcesNeverRefresh() {
    start();
    QSignalSpy changed(&model->gitHub(), &GitHubSources::isRefreshingSourcesChanged);
    awaitTask(model->refresh(std::nullopt, true, true));
    const GitRepositorySource source = add(*remote);
    changed.clear();
    model->setExperiment(ExperimentFlag::githubSources, false);
    awaitTask(model->refresh(std::nullopt, true, true));
    QCOMPARE(changed.size(), 0);
    QVERIFY(!model->gitHub().isRefreshingSources());
}

namespace {

// Whether the process is still running: a process that ended but was not reaped yet counts as
// ended.
bool isRunning(const QByteArray& pid) {
    QFile stat(QStringLiteral("/proc/") + QString::fromLatin1(pid.trimmed()) + "/stat");
    if (!stat.open(QIODevice::ReadOnly))
        return false;
    const QByteArray fields = stat.readAll();
    const qsizetype nameEnd = fields.lastIndexOf(')');
    return nameEnd >= 0 && fields.mid(nameEnd + 2, 1) != "Z";
}

} // namespace

// Quit while a fetch hangs: the model's end stops git's whole process group at once instead
// of waiting for it, and the refresh that ran it ends.
void TestAppModelGitHub::endingTheModelStopsAStalledFetch() {
    start();
    const GitRepositorySource source = add(*remote);
    // A git that hangs on fetch and leaves a mark if it ever ends on its own.
    const QString pidFile = env->path("fetch.pid");
    const QString endedOnItsOwn = env->path("fetch.ended");
    const QString fakeGit = env->path("bin/git");
    writeFile(fakeGit, QStringLiteral("#!/bin/sh\n"
                                      "if [ \"$1\" = fetch ]; then\n"
                                      "  echo $$ > '%1'\n"
                                      "  sleep 20\n"
                                      "  touch '%2'\n"
                                      "  exit 1\n"
                                      "fi\n"
                                      "exec /usr/bin/git \"$@\"\n")
                           .arg(pidFile, endedOnItsOwn)
                           .toUtf8());
    QVERIFY(QFile::setPermissions(fakeGit, QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner));
    const QByteArray path = qgetenv("PATH");
    qputenv("PATH", QFile::encodeName(env->path("bin")) + ':' + path);
    const auto restorePath = qScopeGuard([&] { qputenv("PATH", path); });

    QCoro::Task<> refreshing = model->gitHub().refreshGitHubSource(source);
    QTRY_VERIFY_WITH_TIMEOUT(QFileInfo(pidFile).size() > 0, kWaitLimitMs);
    const QByteArray pid = readFile(pidFile);
    QVERIFY(isRunning(pid));

    model.reset();
    awaitTask(std::move(refreshing));

    QTRY_VERIFY_WITH_TIMEOUT(!isRunning(pid), kWaitLimitMs);
    QVERIFY(!QFileInfo::exists(endedOnItsOwn));
    // The stopped fetch is no failure of the source's.
    const QJsonArray stored =
        QJsonDocument::fromJson(readFile(stateFile())).object()["gitSources"].toArray();
    QCOMPARE(stored.size(), 1);
    QVERIFY(!stored.first().toObject().contains("scanError"));
}

void TestAppModelGitHub::endingTheModelStopsAHungLocalCommand_data() {
    QTest::addColumn<QString>("operation");
    QTest::addColumn<QString>("command");
    QTest::newRow("refresh checking the checkout") << "refresh"
                                                   << "rev-parse";
    QTest::newRow("approval checking for edits") << "approval"
                                                 << "status";
}

// Quit while git hangs on local data (a stalled network file system, a slow hook): the model's
// end stops it rather than waiting, and the checkout it read stays as it was.
void TestAppModelGitHub::endingTheModelStopsAHungLocalCommand() {
    QFETCH(QString, operation);
    QFETCH(QString, command);
    start();
    const GitRepositorySource source = add(*remote);
    if (operation == "approval") {
        remote->writeSkill("skills/review", "review two");
        remote->commit("Change");
        awaitTask(model->gitHub().refreshGitHubSource(source));
        QVERIFY(listed(source.id).pendingUpdate);
    }
    const QString head = headOf(source);
    // A git that hangs in the command, names itself and its child, and leaves a mark if it ever
    // ends on its own.
    const QString pidsFile = env->path("hung.pids");
    const QString endedOnItsOwn = env->path("hung.ended");
    const QString fakeGit = env->path("bin/git");
    writeFile(fakeGit, QStringLiteral("#!/bin/sh\n"
                                      "if [ \"$1\" = %1 ]; then\n"
                                      "  sleep 60 &\n"
                                      "  echo $$ $! > '%2.new' && mv '%2.new' '%2'\n"
                                      "  wait\n"
                                      "  touch '%3'\n"
                                      "  exit 1\n"
                                      "fi\n"
                                      "exec /usr/bin/git \"$@\"\n")
                           .arg(command, pidsFile, endedOnItsOwn)
                           .toUtf8());
    QVERIFY(QFile::setPermissions(fakeGit, QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner));
    const QByteArray path = qgetenv("PATH");
    qputenv("PATH", QFile::encodeName(env->path("bin")) + ':' + path);
    auto restorePath = qScopeGuard([&] { qputenv("PATH", path); });

    QCoro::Task<> running = operation == "refresh"
                                ? model->gitHub().refreshGitHubSource(listed(source.id))
                                : model->gitHub().approveGitHubUpdate(listed(source.id));
    QTRY_VERIFY_WITH_TIMEOUT(QFileInfo::exists(pidsFile), kWaitLimitMs);
    const QList<QByteArray> pids = readFile(pidsFile).trimmed().split(' ');
    QCOMPARE(pids.size(), 2);

    model.reset();
    // The model was gone long before the hung git would have ended.
    QVERIFY(!QFileInfo::exists(endedOnItsOwn));
    awaitTask(std::move(running));
    for (const QByteArray& pid : pids)
        QTRY_VERIFY_WITH_TIMEOUT(!isRunning(pid), kWaitLimitMs);
    QVERIFY(!QFileInfo::exists(endedOnItsOwn));

    restorePath.dismiss();
    qputenv("PATH", path);
    QCOMPARE(headOf(source), head);
}

QTEST_GUILESS_MAIN(TestAppModelGitHub)
#include "tst_appmodelgithub.moc"
