/*
 * Tests GitHubSourceCard as DetailView shows it for the selected catalog entry. Before each slot,
 * init() makes a git remote with two skills; start() then writes the chosen experiments to the
 * state file, starts a model and, when asked, tracks the remote's skills folder as a GitHub
 * source. Some slots use real git, installing, refreshing and approving. Others give the model
 * made-up records through ModelTestAccess and rebuild the catalog. view() builds the DetailView
 * once per slot and keeps it, so slots can check that the same card widget updates in place. The
 * helpers read the card's visible children by object name, ordered from top to bottom.
 */
#include "WidgetTestSupport.h"

#include "model/GitHubSources.h"
#include "model/SkillCatalog.h"
#include "model/SkillInstalls.h"
#include "support/CatalogFixtures.h"
#include "support/Fixtures.h"
#include "support/GitFixtures.h"
#include "support/ModelFixture.h"
#include "support/ModelTestAccess.h"
#include "support/TaskSupport.h"
#include "support/WaitLimit.h"
#include "ui/detail/DetailView.h"
#include "ui/detail/GitHubSourceCard.h"
#include "ui/kit/DataLabel.h"
#include "ui/kit/SelectableText.h"
#include "ui/kit/TextTone.h"

#include <QPushButton>
#include <QTest>

#include <algorithm>

using namespace Fixtures;

namespace {

// The visible children of one kind named `objectName`, top to bottom.
template <typename T> QList<T*> shown(const QWidget& parent, const QString& objectName) {
    // findChildren searches the whole subtree. Hidden children are dropped, and the rest are
    // sorted by their global top edge so the list reads as the screen does. std::sort is not
    // stable, so children at the same height keep no set order.
    QList<T*> visible;
    for (T* child : parent.findChildren<T*>(objectName)) {
        if (child->isVisible())
            visible.append(child);
    }
    std::sort(visible.begin(), visible.end(), [](T* a, T* b) {
        return a->mapToGlobal(QPoint()).y() < b->mapToGlobal(QPoint()).y();
    });
    return visible;
}

// These two overloads let texts<T> read either widget kind through the same call.
QString textOf(const DataLabel* label) {
    return label->fullText();
}

QString textOf(const SelectableText* text) {
    return text->text();
}

// The texts of the visible children named `objectName`, top to bottom.
template <typename T> QStringList texts(const QWidget& parent, const QString& objectName) {
    QStringList result;
    for (const T* child : shown<T>(parent, objectName))
        result.append(textOf(child));
    return result;
}

// The text tone of each visible child, named with toString, from top to bottom.
template <typename T> QStringList tones(const QWidget& parent, const QString& objectName) {
    QStringList result;
    for (const T* child : shown<T>(parent, objectName))
        result.append(toString(textTone(child)));
    return result;
}

// A name that matches no child stops the run with qFatal instead of reading as hidden, so a
// misspelled name cannot pass a "not shown" check.
bool isShown(const QWidget& parent, const char* objectName) {
    const QWidget* child = parent.findChild<QWidget*>(QString::fromLatin1(objectName));
    if (!child)
        qFatal("no child named %s", objectName);
    return child->isVisible();
}

// A change deep in the column reaches the outer layouts one posted request per level; this
// lets every level take its turn, so a picture shows the layout a user sees a moment later.
void settleLayouts() {
    for (int level = 0; level < 12; ++level)
        QCoreApplication::sendPostedEvents(nullptr, QEvent::LayoutRequest);
}

// The child's top edge in the card's own coordinates, so order inside the card can be compared
// whatever widgets lie between them.
int top(const QWidget& card, const QWidget* child) {
    return child->mapTo(&card, QPoint()).y();
}

// The sentence the card shows while a repository skill has no local install.
const QString kNeverInstalled =
    QStringLiteral("This skill is indexed from the app-managed checkout for skills. Use Install "
                   "Skill Locally to create one editable local copy and link it into your tool "
                   "directories.");
const QString kFileHeading = QStringLiteral("Fetched updates touch the following files:");

} // namespace

// The test remote, the lazily built detail view and the tracked source live across the helper
// calls of one slot. cleanup() resets all three.
class TestGitHubSourceCard : public QObject, public ModelFixture {
    Q_OBJECT

private slots:
    void initTestCase() { WidgetTest::setUpApplication(); }
    void init();
    void cleanup();

    void neverInstalledSkill();
    void installingShowsProgressForThatSkillOnly();
    void installedSkillListsWhereItLives();
    void installedLocations_data();
    void installedLocations();
    void pendingUpdateOfATrackedSource();
    void approvingUpdatesTheCardInPlace();
    void pendingUpdateLists_data();
    void pendingUpdateLists();
    void failedApprovalGoesToTheModelsError();
    void screenshots();

private:
    // A started model with the given experiments on; the remote's "skills" folder is tracked
    // when `tracked` is set.
    void start(const QStringList& experiments, bool tracked = true);
    // A repository-only entry of made-up records, selected; nothing runs git.
    void selectMadeUp(const GitRepositorySkill& skill, const QList<GitRepositorySource>& sources,
                      const std::optional<RepositoryInstallBinding>& binding = std::nullopt);
    void select(const QString& name);
    void install(const QString& name);
    DetailView& view();
    GitHubSourceCard& card();

    // Holds the fixture repository with the review and writing skills that start() tracks.
    std::unique_ptr<GitRemote> remote;
    std::unique_ptr<DetailView> detail;
    // Set by start() when the source is tracked; left as it was otherwise.
    GitRepositorySource source;
};

// The remote exists with two skills and one commit before any model starts, so start() can track
// it.
void TestGitHubSourceCard::init() {
    setUpFixture();
    remote = std::make_unique<GitRemote>(*env, "tools");
    remote->writeSkill("skills/review", "review");
    remote->writeSkill("skills/writing", "writing");
    remote->commit("First");
}

// The view was built on *model, so it goes first, then the remote, then the fixture.
void TestGitHubSourceCard::cleanup() {
    detail.reset();
    remote.reset();
    tearDownFixture();
}

// The overrides are written to the state file before startNewModel, so the model starts with those
// experiments already on.
void TestGitHubSourceCard::start(const QStringList& experiments, bool tracked) {
    PersistedAppState state;
    for (const QString& experiment : experiments)
        state.experimentOverrides.insert(experiment, true);
    writeStateFile(*env, state);
    startNewModel();
    if (!tracked)
        return;
    // The last four characters of githubURL are dropped before the tree path of the skills folder
    // on main is appended. The source is added with manual approval, so fetched updates wait on
    // the card's button.
    const QString url = remote->githubURL().chopped(4) + "/tree/main/skills";
    QVERIFY(awaitTask(
        model->gitHub().addGitHubSource({}, url, "main", GitRepositorySyncPolicy::manualApproval)));
    // The source just added is the last one in the list.
    source = model->gitHub().gitSources().constLast();
}

// Replaces the model's sources and repository skills with the given records and adds the binding
// when there is one. It rebuilds the catalog so an entry for the skill exists, then selects that
// entry.
void TestGitHubSourceCard::selectMadeUp(const GitRepositorySkill& skill,
                                        const QList<GitRepositorySource>& sources,
                                        const std::optional<RepositoryInstallBinding>& binding) {
    ModelTestAccess::setGitSources(model->gitHub(), sources);
    ModelTestAccess::setGitRepositorySkills(model->gitHub(), {skill});
    if (binding)
        model->installs().upsertRepositoryBinding(*binding);
    model->catalog().rebuildCatalog();
    model->catalog().selectEntry(model->catalog().catalogEntry(skill.id));
    QVERIFY(model->catalog().catalogEntry(model->catalog().selectedEntryID()));
}

// The failure message names the missing skill.
void TestGitHubSourceCard::select(const QString& name) {
    const std::optional<CatalogEntry> entry = repositoryEntry(*model, name);
    QVERIFY2(entry, qPrintable(name));
    model->catalog().selectEntry(entry);
}

// Goes through the same confirmation a user sees, fails on any model error, and selects the name
// again so the card shows the entry as it is after the install.
void TestGitHubSourceCard::install(const QString& name) {
    select(name);
    model->installs().requestInstallSelectedRepositorySkill();
    QVERIFY(model->pendingConfirmation());
    awaitTask(model->confirmPendingConfirmation(*model->pendingConfirmation()));
    QVERIFY2(!model->errorMessage(), qPrintable(model->errorMessage().value_or("")));
    select(name);
}

// Built on the first call and reused afterwards. A view that never shows stops the run.
DetailView& TestGitHubSourceCard::view() {
    if (!detail) {
        detail = std::make_unique<DetailView>(*model);
        detail->resize(1100, 1600);
        detail->show();
        if (!QTest::qWaitForWindowExposed(detail.get()))
            qFatal("the detail view was never shown");
    }
    return *detail;
}

// Found by object name in the detail view. No card at all stops the run with qFatal.
GitHubSourceCard& TestGitHubSourceCard::card() {
    auto* card = view().findChild<GitHubSourceCard*>("detail.slot.16.gitHubSource");
    if (!card)
        qFatal("no GitHub source card");
    return *card;
}

// A local skill is made first so a local entry exists to select at the end. The review skill is
// tracked but was never installed, so the card shows only the sentence and none of the install or
// update parts.
void TestGitHubSourceCard::neverInstalledSkill() {
    const QString folder = makeSkill(home(".codex/skills/alpha"), "alpha", "Formats changelogs");
    start({"githubSources", "githubReviewQueue"});
    select("review");
    const GitHubSourceCard& shownCard = card();
    QVERIFY(shownCard.isVisible());
    // An empty name matches every QLabel, so the first visible one from the top is the card's
    // title.
    QCOMPARE(shown<QLabel>(shownCard, {}).first()->text(), QStringLiteral("GitHub Source"));
    QCOMPARE(texts<DataLabel>(shownCard, "sourceConnection"), QStringList{kNeverInstalled});
    for (const char* part :
         {"installProgress", "installedLocations", "incomingCommitsHeading",
          "affectedSkillsHeading", "changedFilesHeading", "approveSourceUpdateButton"})
        QVERIFY2(!isShown(shownCard, part), part);

    // A local skill has no GitHub source.
    model->catalog().selectEntry(localEntry(*model, folder));
    QVERIFY(!card().isVisible());
}

// Marks review as being installed without running anything. The progress block must show for
// review only and go away once the mark is cleared.
void TestGitHubSourceCard::installingShowsProgressForThatSkillOnly() {
    start({"githubSources"});
    select("review");
    const QString reviewID = repositoryEntry(*model, "review")->repositorySkill->id;
    ModelTestAccess::setInstallingRepositorySkillID(model->installs(), reviewID);
    QVERIFY(isShown(card(), "installProgress"));
    QCOMPARE(texts<DataLabel>(*card().findChild<QWidget*>("installProgress"), {}),
             (QStringList{"Installing skill locally",
                          "Creating the editable local copy and linking the other app directories "
                          "to it."}));
    // Below the sentence, which still says the skill is not installed.
    QVERIFY(top(card(), card().findChild<QWidget*>("installProgress")) >
            top(card(), card().findChild<QWidget*>("sourceConnection")));
    QCOMPARE(texts<DataLabel>(card(), "sourceConnection"), QStringList{kNeverInstalled});

    // The same source's other skill shows the card without the progress block. Going back to
    // review shows the block again.
    select("writing");
    QVERIFY(card().isVisible());
    QVERIFY(!isShown(card(), "installProgress"));
    select("review");
    QVERIFY(isShown(card(), "installProgress"));
    ModelTestAccess::setInstallingRepositorySkillID(model->installs(), std::nullopt);
    QVERIFY(!isShown(card(), "installProgress"));
}

// A real install: the managed copy in the library and links in the three tools' folders.
void TestGitHubSourceCard::installedSkillListsWhereItLives() {
    start({"githubSources"});
    select("review");
    // The install must update this same card widget rather than replace it.
    GitHubSourceCard* before = &card();
    install("review");
    QCOMPARE(&card(), before);
    QVERIFY(!isShown(card(), "installProgress"));
    QCOMPARE(texts<DataLabel>(card(), "sourceConnection"),
             QStringList{"This skill stays connected to skills through one editable local "
                         "install. Codex, Claude, and Cursor point at that same copy through "
                         "managed links."});
    QVERIFY(isShown(card(), "installedLocations"));
    const QString copy = home(".vesk/skills/review");
    // The managed copy comes first, then the links in path order, which puts Claude, Codex and
    // Cursor in that order.
    QCOMPARE(texts<SelectableText>(card(), "installedLocation"),
             (QStringList{"Vesk Managed: " + copy, "Claude: " + home(".claude/skills/review"),
                          "Codex: " + home(".codex/skills/review"),
                          "Cursor: " + home(".cursor/skills/review")}));
    // The managed copy is primary and each link is secondary.
    QCOMPARE(tones<SelectableText>(card(), "installedLocation"),
             (QStringList{"primary", "secondary", "secondary", "secondary"}));
    QVERIFY(!isShown(card(), "installConflict"));
    QCOMPARE(texts<DataLabel>(card(), "renamingNote"),
             QStringList{"Path renaming is disabled for linked GitHub installs so the cross-app "
                         "references stay intact."});
}

// installedLocations puts the local copy first and the links after it, sorted by character code.
// "/Tools" comes before "/tools" because 'T' is less than 't'. Duplicates are kept, so a link at
// the copy's own path appears twice.
void TestGitHubSourceCard::installedLocations_data() {
    QTest::addColumn<QString>("localPath");
    QTest::addColumn<QStringList>("linkedPaths");
    QTest::addColumn<QStringList>("expected");

    QTest::newRow("links by character codes, capitals first")
        << "/copies/review" << QStringList{"/tools/b/review", "/Tools/a/review", "/tools/a/review"}
        << QStringList{"/copies/review", "/Tools/a/review", "/tools/a/review", "/tools/b/review"};
    QTest::newRow("the copy first even when a link sorts before it")
        << "/z/review" << QStringList{"/a/review"} << QStringList{"/z/review", "/a/review"};
    QTest::newRow("a link at the copy's own path shows twice")
        << "/copies/review" << QStringList{"/copies/review", "/b/review"}
        << QStringList{"/copies/review", "/b/review", "/copies/review"};
    QTest::newRow("no links") << "/copies/review" << QStringList() << QStringList{"/copies/review"};
}

void TestGitHubSourceCard::installedLocations() {
    QFETCH(QString, localPath);
    QFETCH(QStringList, linkedPaths);
    QFETCH(QStringList, expected);

    RepositoryInstallBinding binding;
    binding.localPath = localPath;
    binding.linkedPaths = linkedPaths;
    // The ordering is on a plain record, before any model is involved.
    QCOMPARE(binding.installedLocations(), expected);
    // The record itself keeps its links as they were.
    QCOMPARE(binding.linkedPaths, linkedPaths);

    // The card shows them in that order; paths outside every known directory as they are.
    start({}, false);
    const GitRepositorySkill skill = CatalogFixtures::repository("review", "review", "hash-review");
    binding.repositorySkillID = skill.id;
    selectMadeUp(skill, {}, binding);
    QCOMPARE(texts<SelectableText>(card(), "installedLocation"), expected);
    QStringList expectedTones;
    // Tone follows the path, not the position. In the row where a link sits at the copy's own
    // path, both "/copies/review" lines are primary.
    for (const QString& path : expected)
        expectedTones.append(path == localPath ? "primary" : "secondary");
    QCOMPARE(tones<SelectableText>(card(), "installedLocation"), expectedTones);

    // A conflict shows in red between the paths and the note.
    binding.conflictSummary = QStringLiteral("Local edits differ from the source.");
    // The changed binding reaches the card after an upsert and a catalog rebuild.
    model->installs().upsertRepositoryBinding(binding);
    model->catalog().rebuildCatalog();
    QCOMPARE(texts<DataLabel>(card(), "installConflict"),
             QStringList{"Local edits differ from the source."});
    QCOMPARE(tones<DataLabel>(card(), "installConflict"), QStringList{"red"});
    const int conflictTop = top(card(), card().findChild<QWidget*>("installConflict"));
    QVERIFY(conflictTop > top(card(), shown<SelectableText>(card(), "installedLocation").last()));
    QVERIFY(conflictTop < top(card(), card().findChild<QWidget*>("renamingNote")));
}

// Upstream changes one skill; only that skill's card shows the update.
void TestGitHubSourceCard::pendingUpdateOfATrackedSource() {
    // Two commits change review after the source is tracked, and refreshGitHubSource fetches them
    // as a pending update.
    start({"githubSources", "githubReviewQueue"});
    remote->write("skills/review/SKILL.md", skillDocument("review", "review skill", "Better\n"));
    remote->write("skills/review/notes.md", "Notes\n");
    const QString first = remote->commit("Add review notes");
    remote->write("skills/review/notes.md", "More notes\n");
    const QString second = remote->commit("Extend the notes");
    awaitTask(model->gitHub().refreshGitHubSource(source));
    QVERIFY2(!model->errorMessage(), qPrintable(model->errorMessage().value_or("")));

    select("review");
    QVERIFY(isShown(card(), "incomingCommitsHeading"));
    QCOMPARE(texts<DataLabel>(card(), "incomingCommitsHeading"), QStringList{"Incoming commits:"});
    // Commits are listed newest first, and each byline is the first seven characters of its hash
    // plus the author.
    QCOMPARE(texts<DataLabel>(card(), "commitSubject"),
             (QStringList{"Extend the notes", "Add review notes"}));
    QCOMPARE(texts<DataLabel>(card(), "commitByline"),
             (QStringList{second.left(7) + " by Vesk Tests", first.left(7) + " by Vesk Tests"}));
    QCOMPARE(texts<DataLabel>(card(), "affectedSkillsHeading"), QStringList{"Affected skills:"});
    QCOMPARE(texts<DataLabel>(card(), "affectedSkill"), QStringList{"review"});
    QCOMPARE(texts<DataLabel>(card(), "changedFilesHeading"), QStringList{kFileHeading});
    // Both files the commits touched, each listed once even though notes.md changed twice.
    QCOMPARE(texts<SelectableText>(card(), "changedFile"),
             (QStringList{"skills/review/SKILL.md", "skills/review/notes.md"}));
    auto* approve = card().findChild<QPushButton*>("approveSourceUpdateButton");
    QVERIFY(approve->isVisible());
    QVERIFY(approve->isEnabled());
    QCOMPARE(approve->text(), QStringLiteral("Approve Source Update"));

    // The other skill of the same source is untouched by the update.
    select("writing");
    // writing belongs to the same source, but the commits did not touch it, so its card lists no
    // update parts.
    for (const char* part : {"incomingCommitsHeading", "affectedSkillsHeading",
                             "changedFilesHeading", "approveSourceUpdateButton"})
        QVERIFY2(!isShown(card(), part), part);
    QVERIFY(texts<DataLabel>(card(), "commitSubject").isEmpty());

    // Without the review queue everything but the button stays.
    select("review");
    // Turning the review queue off hides the same button widget without a new selection. The
    // commit and file lists stay.
    model->setExperiment(ExperimentFlag::githubReviewQueue, false);
    QVERIFY(!approve->isVisible());
    QCOMPARE(texts<SelectableText>(card(), "changedFile").size(), 2);
    QCOMPARE(texts<DataLabel>(card(), "commitSubject").size(), 2);
}

// After an install and one upstream commit, clicking approve must, within the wait limit, hide the
// button, log the approval and move the checkout's HEAD to the new commit. The same card widget
// stays in place with only its install locations left.
void TestGitHubSourceCard::approvingUpdatesTheCardInPlace() {
    start({"githubSources", "githubReviewQueue"});
    install("review");
    remote->write("skills/review/SKILL.md", skillDocument("review", "review skill", "Better\n"));
    const QString next = remote->commit("Improve review");
    awaitTask(model->gitHub().refreshGitHubSource(source));
    select("review");
    GitHubSourceCard* shownCard = &card();
    auto* approve = shownCard->findChild<QPushButton*>("approveSourceUpdateButton");
    QVERIFY(approve->isVisible());

    approve->click();
    // Approval completes asynchronously, hence the timed waits instead of immediate checks.
    QTRY_VERIFY_WITH_TIMEOUT(!approve->isVisible(), Fixtures::kWaitLimitMs);
    QTRY_VERIFY_WITH_TIMEOUT(activityMessages(*model).contains("Approved GitHub update for skills"),
                             Fixtures::kWaitLimitMs);
    QVERIFY2(!model->errorMessage(), qPrintable(model->errorMessage().value_or("")));
    QCOMPARE(git({"rev-parse", "HEAD"}, source.checkoutPath), next);
    QCOMPARE(&card(), shownCard);
    QVERIFY(shownCard->isVisible());
    for (const char* part :
         {"incomingCommitsHeading", "affectedSkillsHeading", "changedFilesHeading"})
        QVERIFY2(!isShown(*shownCard, part), part);
    QVERIFY(texts<SelectableText>(*shownCard, "changedFile").isEmpty());
    // Still the installed skill, with its locations.
    QCOMPARE(texts<SelectableText>(*shownCard, "installedLocation").size(), 4);
}

void TestGitHubSourceCard::pendingUpdateLists_data() {
    QTest::addColumn<int>("commits");
    QTest::addColumn<int>("skillFolders");
    QTest::addColumn<int>("files");
    QTest::addColumn<QString>("hash");
    QTest::addColumn<bool>("reviewQueue");
    // "tracked", "tracked without an update" or "removed".
    QTest::addColumn<QString>("source");
    QTest::addColumn<QStringList>("bylines");
    QTest::addColumn<QStringList>("affected");
    QTest::addColumn<QStringList>("fileLines");
    QTest::addColumn<bool>("button");

    // 5 commits show as 4 bylines, 7 changed folders as 6 affected skills and 10 files as 8 lines.
    // Each hash is cut to 7 characters, "0123456", and an affected skill is the last part of
    // "skills/skill-N".
    QTest::newRow("more than the card shows")
        << 5 << 7 << 10 << "0123456789abcdef" << true << "tracked"
        << QStringList{"0123456 by Author 1", "0123456 by Author 2", "0123456 by Author 3",
                       "0123456 by Author 4"}
        << QStringList{"skill-1", "skill-2", "skill-3", "skill-4", "skill-5", "skill-6"}
        << QStringList{"skills/review/file-1.md", "skills/review/file-2.md",
                       "skills/review/file-3.md", "skills/review/file-4.md",
                       "skills/review/file-5.md", "skills/review/file-6.md",
                       "skills/review/file-7.md", "skills/review/file-8.md"}
        << true;
    // A hash shorter than seven characters, "abc12", is shown whole.
    QTest::newRow("a short hash shown whole")
        << 1 << 1 << 1 << "abc12" << true << "tracked" << QStringList{"abc12 by Author 1"}
        << QStringList{"skill-1"} << QStringList{"skills/review/file-1.md"} << true;
    // With no commits and no changed folders, those headings hide, but the files and the button
    // still show.
    QTest::newRow("no commits and no skill folders")
        << 0 << 0 << 2 << "" << true << "tracked" << QStringList() << QStringList()
        << QStringList{"skills/review/file-1.md", "skills/review/file-2.md"} << true;
    // Even with no changed files the files heading stays, as the check that always expects
    // kFileHeading below requires.
    QTest::newRow("no changed files")
        << 1 << 1 << 0 << "abcdef0123" << true << "tracked" << QStringList{"abcdef0 by Author 1"}
        << QStringList{"skill-1"} << QStringList() << true;
    QTest::newRow("review queue off")
        << 2 << 1 << 1 << "abcdef0123" << false << "tracked"
        << QStringList{"abcdef0 by Author 1", "abcdef0 by Author 2"} << QStringList{"skill-1"}
        << QStringList{"skills/review/file-1.md"} << false;
    // With no tracked source there are no commits, no affected skills and no button. The files
    // still come from the skill's own pendingChangedFilePaths.
    QTest::newRow("source no longer tracked")
        << 2 << 2 << 2 << "abcdef0123" << true << "removed" << QStringList() << QStringList()
        << QStringList{"skills/review/file-1.md", "skills/review/file-2.md"} << false;
    // A tracked source with no pending update gives the same result as a removed one.
    QTest::newRow("source without an update")
        << 2 << 2 << 1 << "abcdef0123" << true << "tracked without an update" << QStringList()
        << QStringList() << QStringList{"skills/review/file-1.md"} << false;
}

// Made-up records: a skill whose source's fetched update has the given numbers of commits,
// changed skill folders and changed files in this skill.
void TestGitHubSourceCard::pendingUpdateLists() {
    QFETCH(int, commits);
    QFETCH(int, skillFolders);
    QFETCH(int, files);
    QFETCH(QString, hash);
    QFETCH(bool, reviewQueue);
    QFETCH(QString, source);
    QFETCH(QStringList, bylines);
    QFETCH(QStringList, affected);
    QFETCH(QStringList, fileLines);
    QFETCH(bool, button);

    // Untracked, so only made-up records reach the card; the review queue is on only when the row
    // asks for it.
    start(reviewQueue ? QStringList{"githubReviewQueue"} : QStringList(), false);
    GitRepositorySkill skill = CatalogFixtures::repository("review", "review", "hash-review");
    // Every row marks the skill as having a pending update. What shows then depends on the source
    // record and the lists.
    skill.hasPendingSourceUpdate = true;
    GitRepositoryPendingUpdate update;
    update.toCommit = QStringLiteral("f00d");
    // Every commit carries the same hash, so the expected bylines differ only in the author.
    for (int i = 1; i <= commits; ++i)
        update.commitSummaries.append(
            {hash, QStringLiteral("Author %1").arg(i), QStringLiteral("Subject %1").arg(i)});
    for (int i = 1; i <= skillFolders; ++i)
        update.changedSkillPaths.append(QStringLiteral("skills/skill-%1").arg(i));
    // Each file goes into both the skill's list and the update's list.
    for (int i = 1; i <= files; ++i) {
        const QString path = QStringLiteral("skills/review/file-%1.md").arg(i);
        skill.pendingChangedFilePaths.append(path);
        update.changedFilePaths.append(path);
    }
    GitRepositorySource tracked;
    tracked.id = skill.sourceID;
    tracked.name = skill.sourceName;
    // Only the "tracked" rows give the source a pending update. The other two modes test the card
    // when there is none.
    if (source == u"tracked")
        tracked.pendingUpdate = update;
    // "removed" leaves the model with no sources at all.
    selectMadeUp(skill, source == u"removed" ? QList<GitRepositorySource>() : QList{tracked});

    QCOMPARE(texts<DataLabel>(card(), "commitByline"), bylines);
    // The shown subjects must match the bylines one for one, in the order the summaries were
    // added, "Subject 1" first.
    QStringList subjects;
    for (qsizetype i = 1; i <= bylines.size(); ++i)
        subjects.append(QStringLiteral("Subject %1").arg(i));
    QCOMPARE(texts<DataLabel>(card(), "commitSubject"), subjects);
    QCOMPARE(isShown(card(), "incomingCommitsHeading"), !bylines.isEmpty());
    QCOMPARE(texts<DataLabel>(card(), "affectedSkill"), affected);
    QCOMPARE(isShown(card(), "affectedSkillsHeading"), !affected.isEmpty());
    QCOMPARE(texts<DataLabel>(card(), "changedFilesHeading"), QStringList{kFileHeading});
    QCOMPARE(texts<SelectableText>(card(), "changedFile"), fileLines);
    QCOMPARE(isShown(card(), "approveSourceUpdateButton"), button);

    // Top to bottom: commits, affected skills, files, the button; nothing says what was left out.
    QList<QWidget*> order;
    for (const char* part : {"incomingCommitsHeading", "affectedSkillsHeading",
                             "changedFilesHeading", "approveSourceUpdateButton"}) {
        if (isShown(card(), part))
            order.append(card().findChild<QWidget*>(part));
    }
    for (qsizetype i = 1; i < order.size(); ++i)
        QVERIFY(top(card(), order[i - 1]) < top(card(), order[i]));
    // No visible label may mention what was cut from the lists.
    for (const DataLabel* label : shown<DataLabel>(card(), {}))
        QVERIFY2(!label->fullText().contains(u"more"), qPrintable(label->fullText()));
}

// The edit is written into the app's own checkout after the refresh, not into the remote.
// Approving must then fail with the model's error and leave the update waiting on the card.
void TestGitHubSourceCard::failedApprovalGoesToTheModelsError() {
    start({"githubSources", "githubReviewQueue"});
    // Someone edits the app's checkout; the approval must not throw those edits away.
    remote->write("skills/review/SKILL.md", skillDocument("review", "review skill", "Better\n"));
    remote->commit("Improve review");
    awaitTask(model->gitHub().refreshGitHubSource(source));
    writeFile(source.checkoutPath + "/skills/review/SKILL.md", "edited in the checkout\n");
    select("review");
    auto* approve = card().findChild<QPushButton*>("approveSourceUpdateButton");
    QVERIFY(approve->isVisible());
    approve->click();
    QTRY_VERIFY_WITH_TIMEOUT(model->errorMessage(), Fixtures::kWaitLimitMs);
    QCOMPARE(*model->errorMessage(),
             "The app-managed checkout at " + source.checkoutPath +
                 " has local changes. Review or remove those checkout edits before approving the "
                 "incoming GitHub update.");
    // The update still waits, and the card still offers it.
    QVERIFY(approve->isVisible());
    // The one file the pending commit touched is still listed.
    QCOMPARE(texts<SelectableText>(card(), "changedFile"), QStringList{"skills/review/SKILL.md"});
}

// Pictures of the card with review installing and a pending update, in light, dark and a 560-wide
// pane. Then the writing skill of the same update, with the install mark cleared.
void TestGitHubSourceCard::screenshots() {
    start({"githubSources", "githubReviewQueue"});
    install("review");
    remote->write("skills/review/SKILL.md", skillDocument("review", "review skill", "Better\n"));
    remote->write("skills/review/checklist.md", "- read the diff\n");
    remote->commit("Add a checklist to the review skill");
    remote->write("skills/writing/SKILL.md", skillDocument("writing", "writing skill", "Tone\n"));
    remote->commit("Tighten the writing tone");
    awaitTask(model->gitHub().refreshGitHubSource(source));
    select("review");
    ModelTestAccess::setInstallingRepositorySkillID(
        model->installs(), repositoryEntry(*model, "review")->repositorySkill->id);
    view().resize(1100, 2200);
    // Settled before every picture and text check, so the layout reflects the new size or
    // selection.
    settleLayouts();
    WidgetTest::saveShot(&card(), "githubsourcecard-light");
    const QStringList reviewUpdate{"Installing skill locally",
                                   "Incoming commits:", "Add a checklist to the review skill",
                                   "skills/review/checklist.md", "Approve Source Update"};
    QCOMPARE(WidgetTest::unshownTexts(&card(), reviewUpdate), QStringList());
    WidgetTest::usePalette(WidgetTest::darkPalette());
    WidgetTest::saveShot(&card(), "githubsourcecard-dark");
    QVERIFY(WidgetTest::paintsOnPalette(&card(), WidgetTest::darkPalette()));
    WidgetTest::usePalette(WidgetTest::lightPalette());
    // A narrow pane wraps the long paths and sentences.
    view().resize(560, 2200);
    settleLayouts();
    WidgetTest::saveShot(&card(), "githubsourcecard-narrow");
    // The card must fit the narrow pane, with long paths and sentences wrapped rather than
    // clipped.
    QVERIFY(card().width() <= 560);
    QCOMPARE(WidgetTest::unshownTexts(&card(), reviewUpdate), QStringList());
    // Back to the full width before the writing pictures.
    view().resize(1100, 2200);

    ModelTestAccess::setInstallingRepositorySkillID(model->installs(), std::nullopt);
    select("writing");
    settleLayouts();
    WidgetTest::saveShot(&card(), "githubsourcecard-writing");
    QVERIFY(card().isVisible());
    // The second commit touched the writing skill, so its subject shows on writing's card.
    QCOMPARE(WidgetTest::unshownTexts(&card(), {"Tighten the writing tone"}), QStringList());
    // unshownTexts returns the texts not on screen, so getting the list back means the progress
    // block is gone for writing.
    QCOMPARE(WidgetTest::unshownTexts(&card(), {"Installing skill locally"}),
             QStringList({"Installing skill locally"}));
}

// QTEST_MAIN creates the application and runs the private slots in the order they are declared.
QTEST_MAIN(TestGitHubSourceCard)
#include "tst_githubsourcecard.moc"
