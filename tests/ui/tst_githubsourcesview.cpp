/*
 * Qt Test widget tests for the sources screen. Each test puts GitRepositorySource records in a
 * fresh model, shows a GitHubSourcesView and reads its cards by child object name. Records get
 * into the model in three ways: ModelTestAccess places them directly without running git,
 * startModel writes a state file and starts a new model on it, and the real add operations clone a
 * local git remote made in init. The file-level helpers build sources and pending updates and
 * report what a card shows, counting a widget as shown only while it is not hidden. Each test gets
 * a new remote and model from init, and cleanup releases them. startModel replaces the model, so a
 * test must call it before shownView, which binds the view to the model it finds.
 */
#include "WidgetTestSupport.h"

#include "model/GitHubSources.h"
#include "model/SkillCatalog.h"
#include "model/SkillInstalls.h"
#include "support/Fixtures.h"
#include "support/GitFixtures.h"
#include "support/ModelFixture.h"
#include "support/ModelTestAccess.h"
#include "support/RecordFixtures.h"
#include "support/TaskSupport.h"
#include "support/WaitLimit.h"
#include "ui/kit/ButtonRole.h"
#include "ui/kit/CatalogBadges.h"
#include "ui/kit/DataLabel.h"
#include "ui/kit/DateText.h"
#include "ui/kit/EmptyStateWidget.h"
#include "ui/kit/FitRow.h"
#include "ui/kit/PillLabel.h"
#include "ui/kit/ScreenCard.h"
#include "ui/kit/SelectableText.h"
#include "ui/kit/TextTone.h"
#include "ui/screens/GitHubSourceQuickAddView.h"
#include "ui/screens/GitHubSourcesView.h"
#include "ui/screens/GitRepositoryCard.h"
#include "ui/shell/ContentView.h"

#include <QComboBox>
#include <QDir>
#include <QFileInfo>
#include <QJsonArray>
#include <QJsonObject>
#include <QLineEdit>
#include <QPushButton>
#include <QScopeGuard>
#include <QTest>

using namespace Fixtures;

// Registers the source type with the meta-type system, so card_data can declare a
// GitRepositorySource column and card can QFETCH it.
Q_DECLARE_METATYPE(GitRepositorySource)

namespace {

// Fixed times for lastViewedAt and deferredAt. The expected review lines are built from the same
// values through DateText::dateAndTime, so they match whatever format that produces.
const QDateTime kViewed = utc("2026-11-30T08:15:00Z");
const QDateTime kDeferred = utc("2026-11-30T16:40:00Z");

// Every source built here has a GitHub remote ending in the name plus ".git", a checkout path
// under a folder that is never created, and the tracked subpath "/skills/". The card tests expect
// this subpath as the address ".../team/tree/main/skills" and the line "Tracking skills", so the
// view strips the slashes.
GitRepositorySource source(const QString& name) {
    GitRepositorySource made =
        gitSource(name, QStringLiteral("https://github.com/acme/") + name + QStringLiteral(".git"),
                  QStringLiteral("/nowhere/GitRepositories"), QStringLiteral("/skills/"));
    return made;
}

// Both commits are fixed. Their first seven characters are what the Applied and Fetched pills
// show. isUnread keeps its default: rows built on this expect the "New" badge until a test clears
// the flag. Only the counts of the two lists affect the summary text.
GitRepositoryPendingUpdate pending(const QStringList& skills, const QStringList& files) {
    GitRepositoryPendingUpdate update;
    update.fromCommit = QStringLiteral("aaaaaaa1111111111111111111111111111111111");
    update.toCommit = QStringLiteral("bbbbbbb2222222222222222222222222222222222");
    update.changedSkillPaths = skills;
    update.changedFilePaths = files;
    update.fetchedAt = utc("2026-11-30T08:00:00Z");
    return update;
}

// A missing child counts as not shown. isHidden tests only the widget's own flag, so the result
// does not depend on whether the card or window is visible yet.
bool shows(const QWidget* parent, const QString& name) {
    const QWidget* child = parent->findChild<QWidget*>(name);
    return child && !child->isHidden();
}

// The texts of the card's buttons that show, in their order.
QStringList shownButtons(const GitRepositoryCard* card) {
    QStringList texts;
    // Reads only the direct children of the "sourceButtons" row, in child order. That order is the
    // one compared against the expected lists, such as Refresh, Review, Later, Approve, Remove.
    for (const QPushButton* button : card->findChild<FitRow*>("sourceButtons")
                                         ->findChildren<QPushButton*>(Qt::FindDirectChildrenOnly)) {
        if (!button->isHidden())
            texts.append(button->text());
    }
    return texts;
}

// The review lines of the pending box that show, top to bottom.
QStringList shownReviewLines(const GitRepositoryCard* card) {
    QStringList lines;
    // The order of this array, not the widgets' positions, fixes the order of the result. A card
    // that moved these labels would still pass as long as the same ones show.
    for (const char* name : {"sourceNotReviewed", "sourceLastReviewed", "sourceDeferred"}) {
        if (shows(card, name))
            lines.append(WidgetTest::labelText(card, name));
    }
    return lines;
}

// A hidden pill reads as an empty string. card_data therefore writes "" both for a pill that is
// hidden and for one with nothing to show.
QString pillValue(const GitRepositoryCard* card, const QString& name) {
    const auto* pill = card->findChild<GitHubMetaPill*>(name);
    return pill->isHidden() ? QString() : pill->value();
}

// Finds the button by object name anywhere under the parent. Returns null when no such button
// exists.
QPushButton* button(const QWidget* parent, const QString& name) {
    return parent->findChild<QPushButton*>(name);
}

} // namespace

class TestGitHubSourcesView : public QObject, public ModelFixture {
    Q_OBJECT

private slots:
    // Runs once before all slots, so application-wide setup is not repeated per test.
    void initTestCase() { WidgetTest::setUpApplication(); }
    void init();
    void cleanup();

    void withoutSourcesTheEmptyState();
    void reviewSummary_data();
    void reviewSummary();
    void card_data();
    void card();
    void sourcesFromTheStateFileFillTwoColumns();
    void cardsKeepTheirIdentity();
    void experimentsChangeEveryCard();
    void sourcesOffSaysWhereToTurnThemOn();
    void narrowCardStacksItsButtons();
    void buttonsRunTheModelOperations();
    void cardSaysWhileItsSourceRefreshes();
    void cardSaysWhenTheCheckoutHoldsTheUpdate();
    void cardSaysWhenTheCheckoutIsMissing();
    void unfetchedSourcesSaySoUntilTheirFirstFetchEnds();
    void failedSourceStaysFailedAfterADirectoryIsAdded();
    void reviewOpensTheChangedSkill();
    void uploadFromComputer();
    void quickAddIgnoresBlankInput_data();
    void quickAddIgnoresBlankInput();
    void quickAddAddsTheSource_data();
    void quickAddAddsTheSource();
    void quickAddKeepsTheTextWhenRefused();
    void quickAddButtonOnlyOpens();
    void sourceCardTextsRead_data();
    void sourceCardTextsRead();
    void screenshots();

private:
    // A model with these experiments on, started over the test's home.
    void startModel(const QStringList& experiments, const QList<GitRepositorySource>& sources = {});
    // The default 1120 by 900 window is wide enough for two card columns. Layout tests resize from
    // there.
    std::unique_ptr<GitHubSourcesView> shownView(int width = 1120, int height = 900);
    // Looks the source up in the model's current list. Tests call it after a click to read what
    // the model stored.
    GitRepositorySource listed(const QUuid& id) const;
    // The remote's "skills" folder on "main", as the GitHub page of that folder.
    QString treeURL() const { return remote->githubURL().chopped(4) + "/tree/main/skills"; }
    // A GitHub address that the test's git configuration sends to a folder that does not exist,
    // so cloning it fails without the network.
    QString unreachableURL() const;

    // A local git repository named "tools". init creates it and cleanup destroys it.
    std::unique_ptr<GitRemote> remote;
};

// The fixture must exist first because the remote and the model live under its env. The remote
// gets two skills under "skills" in one commit, which is why sources added through treeURL are
// named "skills" and activity messages end in "skills".
void TestGitHubSourcesView::init() {
    setUpFixture();
    remote = std::make_unique<GitRemote>(*env, "tools");
    remote->writeSkill("skills/review", "review");
    remote->writeSkill("skills/writing", "writing");
    remote->commit("First");
    model = makeModel();
}

// Releases in reverse order: the model, then the remote, then the fixture that holds their
// folders.
void TestGitHubSourcesView::cleanup() {
    model.reset();
    remote.reset();
    tearDownFixture();
}

// Only the listed experiments are overridden, each to true. Onboarding is marked done. The written
// sources are what the new model loads. The model that init built is replaced, so views made
// earlier still point at the old one.
void TestGitHubSourcesView::startModel(const QStringList& experiments,
                                       const QList<GitRepositorySource>& sources) {
    PersistedAppState state;
    state.completedFirstLaunchOnboarding = true;
    for (const QString& experiment : experiments)
        state.experimentOverrides.insert(experiment, true);
    state.gitSources = sources;
    writeStateFile(*env, state);
    startNewModel();
}

// The view takes the model, its GitHub sources and installs, and the column count that ContentView
// uses for its grid. The result of the exposure wait is not checked, so the test continues once it
// returns.
std::unique_ptr<GitHubSourcesView> TestGitHubSourcesView::shownView(int width, int height) {
    auto view = std::make_unique<GitHubSourcesView>(*model, model->gitHub(), model->installs(),
                                                    ContentView::sourceGridColumns());
    view->resize(width, height);
    view->show();
    [[maybe_unused]] const bool exposed =
        QTest::qWaitForWindowExposed(view.get(), Fixtures::kWaitLimitMs);
    return view;
}

// Adds a url.<folder>.insteadOf entry to the test's git configuration file. Git then rewrites the
// GitHub address to the remotes/absent path under the test home, so every clone of it fails with a
// "Git command failed (git clone" message, as later tests check.
QString TestGitHubSourcesView::unreachableURL() const {
    const QString url = QStringLiteral("https://github.com/vesk-tests/absent");
    git({"config", "--file", env->gitConfigPath(),
         "url." + env->path("remotes/absent") + ".insteadOf", url},
        env->root());
    return url;
}

// Returns a default-constructed source when no source has the id, so callers that dereference its
// pendingUpdate depend on the id being listed.
GitRepositorySource TestGitHubSourcesView::listed(const QUuid& id) const {
    for (const GitRepositorySource& each : model->gitHub().gitSources()) {
        if (each.id == id)
            return each;
    }
    return {};
}

// Uses init's model, which has no sources and sets no experiments here. This shows the screen's
// fixed texts and the empty state alone.
void TestGitHubSourcesView::withoutSourcesTheEmptyState() {
    auto view = shownView();
    QCOMPARE(view->hero()->screenName(), QStringLiteral("Sources"));
    QCOMPARE(view->hero()->sentence(),
             QStringLiteral("Bring skills in from GitHub or from a folder on your computer."));
    QCOMPARE(view->hero()->explanation(),
             QStringLiteral("Use GitHub sources for tracked repository checkouts, or upload a "
                            "local skills folder when you want Vesk to index something already "
                            "on your machine."));
    QCOMPARE(view->importRow()->quickAddButton()->text(), QStringLiteral("Add GitHub source"));
    QCOMPARE(view->importRow()->uploadButton()->text(), QStringLiteral("Upload from computer"));
    // Both buttons at the leading side, quick add first.
    QVERIFY(view->importRow()->uploadButton()->x() >
            view->importRow()->quickAddButton()->geometry().right());
    // Both buttons must end before x 600 in the 1120-wide window. This keeps the pair on the
    // leading side rather than spread across the row.
    QVERIFY(view->importRow()->uploadButton()->geometry().right() < 600);

    QVERIFY(view->emptyState()->isVisible());
    auto* empty = view->emptyState()->findChild<EmptyStateWidget*>();
    QCOMPARE(empty->symbol(), QStringLiteral("link.badge.plus"));
    QCOMPARE(empty->title(), QStringLiteral("No GitHub Sources Yet"));
    QCOMPARE(empty->description(), QStringLiteral("Add a GitHub repo or tree URL to bring "
                                                  "repo-backed skills into the app-managed "
                                                  "catalog."));
    // The empty state must be at least 280 tall and, with the next check, span nearly the full
    // width of the 1120 window.
    QVERIFY(view->emptyState()->height() >= 280);
    QVERIFY(view->emptyState()->width() > 1000);
    QVERIFY(!view->grid()->isVisible());
    QVERIFY(view->cards().isEmpty());
}

// The summary follows from the counts. With any changed skill it reads "N skill(s) across M
// changed file(s)", and with none it reads "M changed file(s)". A singular word appears only for
// exactly one. Numbers are not grouped, so 1234 stays "1234". "twelve skills, no file" keeps the
// skills clause with zero files, so the skill count alone picks the form. Without an update both
// counts are zero.
void TestGitHubSourcesView::reviewSummary_data() {
    QTest::addColumn<bool>("hasUpdate");
    QTest::addColumn<int>("skills");
    QTest::addColumn<int>("files");
    QTest::addColumn<QString>("summary");
    QTest::newRow("one skill, one file")
        << true << 1 << 1 << "1 skill across 1 changed file are waiting for approval.";
    QTest::newRow("no skill, three files")
        << true << 0 << 3 << "3 changed files are waiting for approval.";
    QTest::newRow("no skill, one file")
        << true << 0 << 1 << "1 changed file are waiting for approval.";
    QTest::newRow("two skills, five files")
        << true << 2 << 5 << "2 skills across 5 changed files are waiting for approval.";
    QTest::newRow("twelve skills, no file")
        << true << 12 << 0 << "12 skills across 0 changed files are waiting for approval.";
    QTest::newRow("thousands without grouping")
        << true << 0 << 1234 << "1234 changed files are waiting for approval.";
    QTest::newRow("no update") << false << 0 << 0 << "0 changed files are waiting for approval.";
}

// reviewSummary is static, so no model or view is involved. The generated paths skills/s0,
// skills/f0.md and so on matter only through their count.
void TestGitHubSourcesView::reviewSummary() {
    QFETCH(bool, hasUpdate);
    QFETCH(int, skills);
    QFETCH(int, files);
    QFETCH(QString, summary);
    GitRepositorySource shown = source("team");
    if (hasUpdate) {
        QStringList skillPaths;
        for (int i = 0; i < skills; ++i)
            skillPaths.append(QStringLiteral("skills/s%1").arg(i));
        QStringList filePaths;
        for (int i = 0; i < files; ++i)
            filePaths.append(QStringLiteral("skills/f%1.md").arg(i));
        shown.pendingUpdate = pending(skillPaths, filePaths);
    }
    // A source without a pendingUpdate takes the zero-count branch, giving "0 changed files".
    QCOMPARE(GitHubSourcesView::reviewSummary(shown), summary);
}

// Each row gives a source, the two experiment flags to set, and the card state expected from them.
// card turns the sources experiment on for every row. An empty string means the label or pill is
// hidden, and an empty review list means no review line shows.
void TestGitHubSourcesView::card_data() {
    QTest::addColumn<GitRepositorySource>("shown");
    QTest::addColumn<bool>("autoApply");
    QTest::addColumn<bool>("reviewQueue");
    QTest::addColumn<bool>("newBadge");
    QTest::addColumn<QString>("status");
    QTest::addColumn<QString>("applied");
    QTest::addColumn<QString>("fetched");
    QTest::addColumn<QString>("error");
    QTest::addColumn<QString>("summary");
    QTest::addColumn<QStringList>("reviewLines");
    QTest::addColumn<bool>("upToDate");
    QTest::addColumn<QStringList>("buttons");

    // Full-length commits. Pills show only the first seven characters, "aaaaaaa" and "bbbbbbb".
    const QString a = QStringLiteral("aaaaaaa1111111111111111111111111111111111");
    const QString b = QStringLiteral("bbbbbbb2222222222222222222222222222222222");
    // Without the review queue a card offers only Refresh and Remove. With the queue and a pending
    // update it adds Review, Later and Approve between them.
    const QStringList plain{"Refresh", "Remove"};
    const QStringList all{"Refresh", "Review", "Later", "Approve", "Remove"};
    const QString cloneFailed =
        QStringLiteral("Git command failed (git clone --quiet --branch main --single-branch "
                       "https://github.com/acme/team.git): fatal: repository not found");

    // Nothing is known of the remote before the first clone: not "Up to date.".
    GitRepositorySource neverFetched = source("team");
    // With no commit known, the status is "Not Fetched", both commit pills are hidden and the
    // up-to-date line is replaced by the not-fetched line.
    QTest::newRow("never fetched") << neverFetched << false << false << false << "Not Fetched"
                                   << ""
                                   << ""
                                   << ""
                                   << "" << QStringList() << false << plain;

    // Applied and fetched are equal, so the Fetched pill stays empty. A fetched commit only shows
    // when it differs from the applied one.
    GitRepositorySource current = source("team");
    current.lastAppliedCommit = a;
    current.lastFetchedCommit = a;
    QTest::newRow("fetched is applied") << current << false << false << false << "Synced"
                                        << "aaaaaaa"
                                        << ""
                                        << ""
                                        << "" << QStringList() << true << plain;

    // The fetched commit differs, so it shows. The card is still "Synced" and up to date because
    // no pendingUpdate is set: up-to-date follows from the pending update, not from comparing
    // commits.
    GitRepositorySource behind = current;
    behind.lastFetchedCommit = b;
    QTest::newRow("newer fetch") << behind << false << false << false << "Synced"
                                 << "aaaaaaa"
                                 << "bbbbbbb"
                                 << ""
                                 << "" << QStringList() << true << plain;

    // Only the short commits are compared.
    GitRepositorySource sameShort = current;
    // This differs from the applied commit only after the first seven characters, so the Fetched
    // pill stays empty.
    sameShort.lastFetchedCommit = QStringLiteral("aaaaaaa9999999999999999999999999999999999");
    QTest::newRow("same short commit") << sameShort << false << false << false << "Synced"
                                       << "aaaaaaa"
                                       << ""
                                       << ""
                                       << "" << QStringList() << true << plain;

    // With no applied commit the Applied pill is hidden, yet a fetched commit alone already counts
    // as "Synced".
    GitRepositorySource onlyFetched = source("team");
    onlyFetched.lastFetchedCommit = b;
    QTest::newRow("fetched, never applied") << onlyFetched << false << false << false << "Synced"
                                            << ""
                                            << "bbbbbbb"
                                            << ""
                                            << "" << QStringList() << true << plain;

    // A pending update shows its box, summary and "New" badge even without the review queue, but
    // then no review lines and only the plain buttons.
    GitRepositorySource unread = behind;
    unread.pendingUpdate = pending({}, {"skills/review/SKILL.md"});
    QTest::newRow("unread update, experiments off")
        << unread << false << false << true << "Update Available"
        << "aaaaaaa"
        << "bbbbbbb"
        << ""
        << "1 changed file are waiting for approval." << QStringList() << false << plain;

    // Two changed skills over five files give the plural form of the summary.
    GitRepositorySource several = behind;
    several.pendingUpdate =
        pending({"skills/review", "skills/writing"},
                {"skills/review/SKILL.md", "skills/review/a.md", "skills/writing/SKILL.md",
                 "skills/writing/b.md", "skills/writing/c.md"});
    QTest::newRow("unread update, review queue")
        << several << false << true << true << "Update Available"
        << "aaaaaaa"
        << "bbbbbbb"
        << ""
        << "2 skills across 5 changed files are waiting for approval."
        << QStringList{"This update has not been reviewed yet."} << false << all;

    // Clearing isUnread removes the badge. Setting both times adds the "Last reviewed" and
    // "Deferred" lines, in that order.
    GitRepositorySource deferred = several;
    deferred.pendingUpdate->isUnread = false;
    deferred.pendingUpdate->lastViewedAt = kViewed;
    deferred.pendingUpdate->deferredAt = kDeferred;
    QTest::newRow("deferred, review queue")
        << deferred << false << true << false << "Update Available"
        << "aaaaaaa"
        << "bbbbbbb"
        << ""
        << "2 skills across 5 changed files are waiting for approval."
        << QStringList{"Last reviewed " + DateText::dateAndTime(kViewed),
                       "Deferred " + DateText::dateAndTime(kDeferred)}
        << false << all;

    // Without deferredAt only the "Last reviewed" line remains.
    GitRepositorySource viewed = deferred;
    viewed.pendingUpdate->deferredAt.reset();
    QTest::newRow("viewed, review queue")
        << viewed << false << true << false << "Update Available"
        << "aaaaaaa"
        << "bbbbbbb"
        << ""
        << "2 skills across 5 changed files are waiting for approval."
        << QStringList{"Last reviewed " + DateText::dateAndTime(kViewed)} << false << all;

    // The same deferred update with the queue off keeps the summary but drops every review line
    // and the review buttons.
    QTest::newRow("deferred, review queue off")
        << deferred << false << false << false << "Update Available"
        << "aaaaaaa"
        << "bbbbbbb"
        << ""
        << "2 skills across 5 changed files are waiting for approval." << QStringList() << false
        << plain;

    // The error stands in for the update box and the status, but the badge and buttons stay.
    GitRepositorySource failedWhilePending = several;
    // The error comes from the card's scanError. The status becomes "Failed", the pending box
    // hides, yet the badge and the queue buttons remain.
    failedWhilePending.scanError = cloneFailed;
    QTest::newRow("fetch error while pending")
        << failedWhilePending << false << true << true << "Failed"
        << "aaaaaaa"
        << "bbbbbbb" << cloneFailed << "" << QStringList() << false << all;

    // The auto-apply experiment here makes the sync policy row show even on a failed,
    // never-fetched source. With no update, only the plain buttons show.
    GitRepositorySource failed = source("team");
    failed.scanError = cloneFailed;
    QTest::newRow("clone error") << failed << true << true << false << "Failed"
                                 << ""
                                 << "" << cloneFailed << "" << QStringList() << false << plain;

    // The combo box is expected to show title(autoApply) because the card's policy follows the
    // source.
    GitRepositorySource automatic = current;
    automatic.syncPolicy = GitRepositorySyncPolicy::autoApply;
    QTest::newRow("auto apply") << automatic << true << false << false << "Synced"
                                << "aaaaaaa"
                                << ""
                                << ""
                                << "" << QStringList() << true << plain;
}

// Sources are placed directly, so no git runs and the card shows exactly the fields set in the
// row. Experiments are set before the view is built here. experimentsChangeEveryCard covers
// changing them afterwards.
void TestGitHubSourcesView::card() {
    QFETCH(GitRepositorySource, shown);
    QFETCH(bool, autoApply);
    QFETCH(bool, reviewQueue);
    QFETCH(bool, newBadge);
    QFETCH(QString, status);
    QFETCH(QString, applied);
    QFETCH(QString, fetched);
    QFETCH(QString, error);
    QFETCH(QString, summary);
    QFETCH(QStringList, reviewLines);
    QFETCH(bool, upToDate);
    QFETCH(QStringList, buttons);

    model->setExperiment(ExperimentFlag::githubSources, true);
    model->setExperiment(ExperimentFlag::githubAutoApply, autoApply);
    model->setExperiment(ExperimentFlag::githubReviewQueue, reviewQueue);
    ModelTestAccess::setGitSources(model->gitHub(), {shown});
    auto view = shownView();
    QCOMPARE(view->cards().size(), 1);
    GitRepositoryCard* card = view->cards().constFirst();
    QVERIFY(!view->emptyState()->isVisible());

    QCOMPARE(WidgetTest::labelText(card, "sourceName"), QStringLiteral("team"));
    QCOMPARE(shows(card, "sourceNewBadge"), newBadge);
    // The badge text is checked even in rows where the badge is hidden.
    QCOMPARE(card->findChild<PillLabel*>("sourceNewBadge")->text(), QStringLiteral("New"));
    QCOMPARE(card->findChild<SelectableText*>("sourceAddress")->text(),
             QStringLiteral("https://github.com/acme/team/tree/main/skills"));
    QCOMPARE(card->findChild<StatusPill*>("sourceStatusPill")->text(), status);
    // Every source built by source() is on branch "main", so the branch pill is constant across
    // rows.
    QCOMPARE(pillValue(card, "sourceBranchPill"), QStringLiteral("main"));
    QCOMPARE(card->findChild<GitHubMetaPill*>("sourceBranchPill")->label(),
             QStringLiteral("Branch"));
    QCOMPARE(card->findChild<GitHubMetaPill*>("sourceAppliedPill")->label(),
             QStringLiteral("Applied"));
    QCOMPARE(card->findChild<GitHubMetaPill*>("sourceFetchedPill")->label(),
             QStringLiteral("Fetched"));
    QCOMPARE(pillValue(card, "sourceAppliedPill"), applied);
    QCOMPARE(pillValue(card, "sourceFetchedPill"), fetched);
    QCOMPARE(card->findChild<SelectableText*>("sourceTracking")->text(),
             QStringLiteral("Tracking skills"));
    QVERIFY(shows(card, "sourceTracking"));

    // The policy row shows only with the auto-apply experiment. The combo box is read in every
    // row, hidden or not, and must match the source's policy.
    QCOMPARE(shows(card, "sourceSyncPolicyRow"), autoApply);
    auto* policy = card->findChild<QComboBox*>("sourceSyncPolicy");
    QCOMPARE(policy->currentText(), title(shown.syncPolicy));

    // The error box shows exactly when an error is expected. Its label must be in the red tone.
    QCOMPARE(shows(card, "sourceErrorBox"), !error.isEmpty());
    if (!error.isEmpty()) {
        QCOMPARE(WidgetTest::labelText(card, "sourceError"), error);
        QCOMPARE(toString(textTone(card->findChild<DataLabel*>("sourceError"))),
                 toString(TextTone::red));
    }
    // The pending box shows only when a summary is expected. An error hides it even while an
    // update is pending.
    QCOMPARE(shows(card, "sourcePendingBox"), !summary.isEmpty());
    if (!summary.isEmpty())
        QCOMPARE(WidgetTest::labelText(card, "sourceReviewSummary"), summary);
    QCOMPARE(shownReviewLines(card), reviewLines);
    // The not-reviewed label keeps the blue tone whether or not it is shown.
    QCOMPARE(toString(textTone(card->findChild<DataLabel*>("sourceNotReviewed"))),
             toString(TextTone::blue));
    QCOMPARE(shows(card, "sourceUpToDate"), upToDate);
    // The fixed texts of the up-to-date and not-fetched lines are checked even when hidden. Their
    // visibility comes from upToDate and from the status being "Not Fetched".
    QCOMPARE(WidgetTest::labelText(card, "sourceUpToDate"), QStringLiteral("Up to date."));
    QCOMPARE(shows(card, "sourceNotFetched"), status == QStringLiteral("Not Fetched"));
    QCOMPARE(WidgetTest::labelText(card, "sourceNotFetched"), QStringLiteral("Not fetched yet."));
    QCOMPARE(shownButtons(card), buttons);
    // Every button found, including hidden ones, must be enabled in every row.
    for (QPushButton* each : card->findChildren<QPushButton*>())
        QVERIFY(each->isEnabled());
    // Remove carries the destructive role whatever the source's state.
    QCOMPARE(toString(buttonRole(button(card, "removeSourceButton"))),
             toString(ButtonRole::destructive));
}

// The first source has no tracked subpath and the third has only slashes. The checks below show
// that both are treated alike: the raw remote address shows and no tracking line appears.
void TestGitHubSourcesView::sourcesFromTheStateFileFillTwoColumns() {
    GitRepositorySource first = source("first");
    first.trackedSubpath.reset();
    const GitRepositorySource second = source("second");
    GitRepositorySource third = source("third");
    third.trackedSubpath = QStringLiteral("///");
    // The sources experiment stays off, so the refresh leaves the stored sources as they are.
    startModel({}, {first, second, third});
    // The view is built after startModel, so it binds to the model that loaded these sources from
    // the state file.
    auto view = shownView();

    // Cards follow the stored order of the sources.
    QCOMPARE(view->cards().size(), 3);
    QCOMPARE(view->cards()[0]->source().id, first.id);
    QCOMPARE(view->cards()[1]->source().id, second.id);
    QCOMPARE(view->cards()[2]->source().id, third.id);
    QVERIFY(!view->emptyState()->isVisible());
    // Two in the first row, the third under the first.
    GitRepositoryCard* one = view->cards()[0];
    GitRepositoryCard* two = view->cards()[1];
    GitRepositoryCard* three = view->cards()[2];
    // With the 1120-wide window the grid has two columns with a gap of at least 18 both ways. The
    // third card wraps under the first, below the taller of the first row.
    QCOMPARE(one->y(), two->y());
    QVERIFY(two->x() >= one->x() + one->width() + 18);
    QCOMPARE(three->x(), one->x());
    QVERIFY(three->y() >= one->y() + std::max(one->height(), two->height()) + 18);
    // A card's width must stay between 288 and 520 at this window width.
    QVERIFY(one->width() >= 288 && one->width() <= 520);
    // Without a tracked folder: the remote as stored and no tracking line.
    QCOMPARE(one->findChild<SelectableText*>("sourceAddress")->text(),
             QStringLiteral("https://github.com/acme/first.git"));
    // Both the missing and the all-slash subpath hide the tracking line.
    QVERIFY(!shows(one, "sourceTracking"));
    QVERIFY(!shows(three, "sourceTracking"));
    QCOMPARE(three->findChild<SelectableText*>("sourceAddress")->text(),
             QStringLiteral("https://github.com/acme/third.git"));
    // The column stops at 1120 and stays at the leading side of a wide window.
    view->resize(1800, 900);
    // QTRY is used because the new width reaches the layout only after the resize event is
    // processed. The column stays at 1120 and starts at x 24.
    QTRY_COMPARE(view->column()->width(), 1120);
    QCOMPARE(view->column()->x(), 24);
}

// Cards are matched to sources by id. After a source is inserted ahead of it, the same card object
// moves to the second place, shows the new name and keeps its focus, so the card was updated
// rather than rebuilt.
void TestGitHubSourcesView::cardsKeepTheirIdentity() {
    const GitRepositorySource team = source("team");
    ModelTestAccess::setGitSources(model->gitHub(), {team});
    auto view = shownView();
    GitRepositoryCard* card = view->cards().constFirst();
    auto* address = card->findChild<SelectableText*>("sourceAddress");
    address->setFocus();

    GitRepositorySource renamed = team;
    renamed.name = QStringLiteral("team tools");
    ModelTestAccess::setGitSources(model->gitHub(), {source("other"), renamed});
    QCOMPARE(view->cards().size(), 2);
    QCOMPARE(view->cards()[1], card);
    QCOMPARE(WidgetTest::labelText(card, "sourceName"), QStringLiteral("team tools"));
    QVERIFY(address->hasFocus());

    // Emptying the list removes every card and swaps the grid for the empty state.
    ModelTestAccess::setGitSources(model->gitHub(), {});
    QVERIFY(view->cards().isEmpty());
    QVERIFY(view->emptyState()->isVisible());
    QVERIFY(!view->grid()->isVisible());
}

// The experiments are switched after the view is shown, and every existing card must follow. The
// sources experiment is never turned on here, yet the review buttons appear once the queue is on,
// so those buttons do not depend on it.
void TestGitHubSourcesView::experimentsChangeEveryCard() {
    GitRepositorySource one = source("one");
    one.pendingUpdate = pending({"skills/review"}, {"skills/review/SKILL.md"});
    GitRepositorySource two = source("two");
    two.pendingUpdate = pending({}, {"skills/README.md"});
    ModelTestAccess::setGitSources(model->gitHub(), {one, two});
    auto view = shownView();
    for (GitRepositoryCard* card : view->cards()) {
        QCOMPARE(shownButtons(card), QStringList({"Refresh", "Remove"}));
        QVERIFY(!shows(card, "sourceSyncPolicyRow"));
        QVERIFY(shownReviewLines(card).isEmpty());
    }
    // Each source has an unread pending update, so turning the queue on adds the review buttons
    // and the not-reviewed line to both cards.
    model->setExperiment(ExperimentFlag::githubReviewQueue, true);
    for (GitRepositoryCard* card : view->cards()) {
        QCOMPARE(shownButtons(card),
                 QStringList({"Refresh", "Review", "Later", "Approve", "Remove"}));
        QCOMPARE(shownReviewLines(card),
                 QStringList{QStringLiteral("This update has not been reviewed yet.")});
    }
    // Turning auto apply on shows the policy row on every card, even though neither source uses
    // that policy.
    model->setExperiment(ExperimentFlag::githubAutoApply, true);
    for (GitRepositoryCard* card : view->cards())
        QVERIFY(shows(card, "sourceSyncPolicyRow"));
}

// With the sources experiment off, every card reads "Off", even one with a stored error, and shows
// where to turn it on instead of the up-to-date line.
void TestGitHubSourcesView::sourcesOffSaysWhereToTurnThemOn() {
    GitRepositorySource failed = source("team");
    failed.scanError = QStringLiteral("Git command failed (git fetch --prune origin main): fatal");
    ModelTestAccess::setGitSources(model->gitHub(), {source("docs"), failed});
    auto view = shownView();
    const auto statuses = [&view] {
        QStringList texts;
        for (GitRepositoryCard* card : view->cards())
            texts.append(card->findChild<StatusPill*>("sourceStatusPill")->text());
        return texts;
    };
    QCOMPARE(statuses(), (QStringList{"Off", "Off"}));
    for (GitRepositoryCard* card : view->cards()) {
        QVERIFY(!shows(card, "sourceUpToDate"));
        QVERIFY(shows(card, "sourceOff"));
        QCOMPARE(WidgetTest::labelText(card, "sourceOff"),
                 QStringLiteral("GitHub Skill Sources is off, so this source is not cloned or "
                                "refreshed. Turn it on in Experiments."));
    }
    // Once the experiment is on, the never-fetched source becomes "Not Fetched" and the one with
    // an error becomes "Failed" with a red error label. Neither reaches "up to date" because
    // neither has a commit.
    model->setExperiment(ExperimentFlag::githubSources, true);
    QCOMPARE(statuses(), (QStringList{"Not Fetched", "Failed"}));
    QCOMPARE(toString(textTone(view->cards().constLast()->findChild<DataLabel*>("sourceError"))),
             toString(TextTone::red));
    for (GitRepositoryCard* card : view->cards()) {
        QVERIFY(!shows(card, "sourceOff"));
        QVERIFY(!shows(card, "sourceUpToDate"));
    }
    QVERIFY(shows(view->cards().constFirst(), "sourceNotFetched"));
}

// The source has a pending update and the queue is on, so all five buttons are present and the row
// has the most to fit.
void TestGitHubSourcesView::narrowCardStacksItsButtons() {
    GitRepositorySource team = source("team-skills");
    team.lastAppliedCommit = QStringLiteral("aaaaaaa1111111111111111111111111111111111");
    team.lastFetchedCommit = QStringLiteral("bbbbbbb2222222222222222222222222222222222");
    team.pendingUpdate = pending({}, {"skills/README.md"});
    model->setExperiment(ExperimentFlag::githubReviewQueue, true);
    ModelTestAccess::setGitSources(model->gitHub(), {team});
    auto view = shownView();
    GitRepositoryCard* card = view->cards().constFirst();
    auto* row = card->findChild<FitRow*>("sourceButtons");
    // Measured in the fonts at hand: as wide as the buttons side by side, the row is one line;
    // a point narrower, one column.
    const int needed = WidgetTest::sideBySideWidth(*row);
    // resizeUntilWidth changes the window until the row itself has the wanted width. Folding is
    // then awaited with QTRY because the row lays out after the resize.
    QVERIFY(WidgetTest::resizeUntilWidth(*view, *row, needed));
    QTRY_VERIFY(!row->isFolded());
    QTRY_VERIFY(WidgetTest::standsInOneLine(*row));
    QVERIFY(WidgetTest::resizeUntilWidth(*view, *row, needed - 1));
    QTRY_VERIFY(row->isFolded());
    QTRY_VERIFY(WidgetTest::standsInOneColumn(*row));

    // At 400 the row is normally narrower than the buttons. When the fonts still let them fit, the
    // view is narrowed further so the folded case is always reached.
    view->resize(400, 900);
    // Narrower still where the fonts make the buttons fit beside each other in 400 points.
    if (row->width() >= needed)
        QVERIFY(WidgetTest::resizeUntilWidth(*view, *row, needed - 1));
    QTRY_VERIFY(row->isFolded());
    QTRY_COMPARE(button(card, "removeSourceButton")->x(), button(card, "refreshSourceButton")->x());
    // One column at the leading edge, in the same order, 10 apart.
    const QStringList order{"refreshSourceButton", "reviewSourceButton", "laterSourceButton",
                            "approveSourceButton", "removeSourceButton"};
    // When folded, each button is left-aligned under the one before it, 10 below its bottom edge,
    // in the order of the row.
    for (qsizetype i = 1; i < order.size(); ++i) {
        QPushButton* above = button(card, order[i - 1]);
        QPushButton* below = button(card, order[i]);
        QCOMPARE(below->x(), above->x());
        QCOMPARE(below->y(), above->y() + above->height() + 10);
    }
    // The name keeps its one line while the card has room, the badge right after it.
    auto* name = card->findChild<DataLabel*>("sourceName");
    // The name label is as wide as its full text's advance plus 2, so it is not elided.
    QCOMPARE(name->width(), name->fontMetrics().horizontalAdvance(name->fullText()) + 2);
    // QRect::right is the last pixel inside the rect, so +1 is the first pixel after the name and
    // the badge starts 8 beyond that.
    QCOMPARE(card->findChild<PillLabel*>("sourceNewBadge")->x(), name->geometry().right() + 1 + 8);
    // Nothing sticks out of the card, and no pill cuts its text short.
    QVERIFY(button(card, "removeSourceButton")->geometry().right() < row->width());
    // Both the row and each pill's right edge must stay at least 18 inside the card's width.
    QVERIFY(row->geometry().right() <= card->width() - 18);
    for (const char* name : {"sourceBranchPill", "sourceAppliedPill", "sourceFetchedPill"}) {
        auto* pill = card->findChild<GitHubMetaPill*>(name);
        // A pill at its size hint shows its whole text. QTRY allows for the layout settling after
        // the resize.
        QTRY_COMPARE(pill->width(), pill->sizeHint().width());
        QVERIFY(pill->mapTo(card, QPoint(pill->width(), 0)).x() <= card->width() - 18);
    }
}

// Every button reaches the model: a real source on a local repository is refreshed, deferred,
// approved, switched to auto apply and removed from its card.
void TestGitHubSourcesView::buttonsRunTheModelOperations() {
    // All three experiments are on. The source is added through the model's real operation from
    // treeURL, so git clones the local remote's "skills" folder on "main" with manual approval.
    startModel({"githubSources", "githubReviewQueue", "githubAutoApply"});
    QVERIFY(awaitTask(model->gitHub().addGitHubSource({}, treeURL(), "main",
                                                      GitRepositorySyncPolicy::manualApproval)));
    const GitRepositorySource added = model->gitHub().gitSources().constFirst();
    auto view = shownView();
    GitRepositoryCard* card = view->cards().constFirst();
    const QString head = git({"rev-parse", "HEAD"}, added.checkoutPath);
    // Right after the add, the applied commit is the remote's HEAD and equals the fetched one, so
    // the Fetched pill is empty and the card is up to date.
    QCOMPARE(pillValue(card, "sourceAppliedPill"), head.left(7));
    QCOMPARE(pillValue(card, "sourceFetchedPill"), QString());
    QVERIFY(shows(card, "sourceUpToDate"));

    // Upstream moves on; Refresh fetches it for review.
    remote->write("skills/review/SKILL.md", skillDocument("review", "review skill", "Better\n"));
    // The commit changes one file of one skill, so the summary expected after the refresh is "1
    // skill across 1 changed file".
    const QString next = remote->commit("Improve review");
    // Refresh runs asynchronously. The wait is on the pending box, and the card object must
    // survive the refresh.
    QTest::mouseClick(button(card, "refreshSourceButton"), Qt::LeftButton);
    QTRY_VERIFY_WITH_TIMEOUT(shows(card, "sourcePendingBox"), Fixtures::kWaitLimitMs);
    QCOMPARE(view->cards().constFirst(), card);
    QVERIFY(shows(card, "sourceNewBadge"));
    QCOMPARE(card->findChild<StatusPill*>("sourceStatusPill")->text(),
             QStringLiteral("Update Available"));
    QCOMPARE(WidgetTest::labelText(card, "sourceReviewSummary"),
             QStringLiteral("1 skill across 1 changed file are waiting for approval."));
    QCOMPARE(pillValue(card, "sourceFetchedPill"), next.left(7));
    // The activity is recorded when the whole refresh is done.
    QTRY_VERIFY_WITH_TIMEOUT(activityMessages(*model).contains("Refreshed GitHub source skills"),
                             Fixtures::kWaitLimitMs);

    // Later marks it read and deferred, at once.
    QTest::mouseClick(button(card, "laterSourceButton"), Qt::LeftButton);
    // Later takes effect at once, so the model is read without waiting. The test clock's now() is
    // both the deferral time and, through the "Last reviewed" line, the viewing time.
    const GitRepositoryPendingUpdate deferred = *listed(added.id).pendingUpdate;
    QVERIFY(!deferred.isUnread);
    QCOMPARE(deferred.deferredAt, std::optional(clock->now()));
    QVERIFY(!shows(card, "sourceNewBadge"));
    QCOMPARE(shownReviewLines(card),
             QStringList({"Last reviewed " + DateText::dateAndTime(clock->now()),
                          "Deferred " + DateText::dateAndTime(clock->now())}));
    QCOMPARE(activityMessages(*model).first(), QStringLiteral("Deferred GitHub review for skills"));

    // Approve brings the checkout to the fetched commit.
    QTest::mouseClick(button(card, "approveSourceButton"), Qt::LeftButton);
    // Approval runs asynchronously. The up-to-date line and the activity message are awaited
    // before HEAD of the checkout is checked against the fetched commit.
    QTRY_VERIFY_WITH_TIMEOUT(shows(card, "sourceUpToDate"), Fixtures::kWaitLimitMs);
    QTRY_COMPARE_WITH_TIMEOUT(activityMessages(*model).first(),
                              QStringLiteral("Approved GitHub update for skills"),
                              Fixtures::kWaitLimitMs);
    QCOMPARE(git({"rev-parse", "HEAD"}, added.checkoutPath), next);
    QCOMPARE(card->findChild<StatusPill*>("sourceStatusPill")->text(), QStringLiteral("Synced"));
    QCOMPARE(pillValue(card, "sourceAppliedPill"), next.left(7));

    // The policy menu asks the model and shows what the model stored.
    auto* policy = card->findChild<QComboBox*>("sourceSyncPolicy");
    // The combo starts at manual review. Key_Down moves it to the next entry, which the model
    // stores as auto apply at once. The combo's text then matches the stored policy.
    QCOMPARE(policy->currentText(), QStringLiteral("Manual Review"));
    policy->setFocus();
    QTest::keyClick(policy, Qt::Key_Down);
    QCOMPARE(toString(listed(added.id).syncPolicy), toString(GitRepositorySyncPolicy::autoApply));
    QCOMPARE(policy->currentText(), QStringLiteral("Auto Apply"));
    QTRY_COMPARE_WITH_TIMEOUT(activityMessages(*model).first(),
                              QStringLiteral("Set skills to auto apply"), Fixtures::kWaitLimitMs);

    // Remove deletes the checkout and the card, without asking.
    QTest::mouseClick(button(card, "removeSourceButton"), Qt::LeftButton);
    // Remove asks for no confirmation. The card, the model's source and the checkout folder are
    // gone after the asynchronous removal, and the empty state returns.
    QVERIFY(!model->pendingConfirmation());
    QTRY_VERIFY_WITH_TIMEOUT(view->cards().isEmpty(), Fixtures::kWaitLimitMs);
    QVERIFY(model->gitHub().gitSources().isEmpty());
    QVERIFY(!QFileInfo::exists(added.checkoutPath));
    QVERIFY(view->emptyState()->isVisible());
    QTRY_COMPARE_WITH_TIMEOUT(activityMessages(*model).first(),
                              QStringLiteral("Removed GitHub source skills"),
                              Fixtures::kWaitLimitMs);
    // The whole sequence must leave no error message on the model.
    QVERIFY(!model->errorMessage());
}

// The checkout holds the update rather than the approved commit (a branch that lost that commit,
// a run that ended early): the card says why the installed skills keep their text.
void TestGitHubSourcesView::cardSaysWhenTheCheckoutHoldsTheUpdate() {
    // The two sources share the applied commit and a pending update. Only the first has its
    // update's fromCommit cleared, and only that card shows the notice, so the notice follows from
    // a pending update without a fromCommit.
    GitRepositorySource held = source("team");
    held.lastAppliedCommit = QStringLiteral("aaaaaaa1111111111111111111111111111111111");
    held.pendingUpdate = pending({"skills/review"}, {"skills/review/SKILL.md"});
    held.pendingUpdate->fromCommit.reset();
    GitRepositorySource reviewed = held;
    reviewed.id = QUuid::createUuid();
    reviewed.name = QStringLiteral("docs");
    reviewed.pendingUpdate = pending({"skills/review"}, {"skills/review/SKILL.md"});
    model->setExperiment(ExperimentFlag::githubSources, true);
    model->setExperiment(ExperimentFlag::githubReviewQueue, true);
    ModelTestAccess::setGitSources(model->gitHub(), {held, reviewed});
    // A 700-tall window is used for the screenshots below.
    auto view = shownView(1120, 700);

    const QList<GitRepositoryCard*> cards = view->cards();
    QCOMPARE(cards.size(), 2);
    QVERIFY(shows(cards[0], "sourceUnapprovedCheckout"));
    QCOMPARE(WidgetTest::labelText(cards[0], "sourceUnapprovedCheckout"),
             QStringLiteral("The checkout already holds this update rather than the commit "
                            "approved last. Installed skills keep the approved text until you "
                            "approve it."));
    QVERIFY(!shows(cards[1], "sourceUnapprovedCheckout"));
    QCOMPARE(shownButtons(cards[0]),
             (QStringList{"Refresh", "Review", "Later", "Approve", "Remove"}));
    // Each shot is followed by a check that no text is painted too faint, first in the light
    // palette and then in the dark. The light palette is restored so later checks run as before.
    WidgetTest::saveShot(view.get(), QStringLiteral("sources-checkout-holds-update-light"));
    QCOMPARE(WidgetTest::faintTexts(view.get()), QStringList());
    WidgetTest::usePalette(WidgetTest::darkPalette());
    WidgetTest::saveShot(view.get(), QStringLiteral("sources-checkout-holds-update-dark"));
    QCOMPARE(WidgetTest::faintTexts(view.get()), QStringList());
    WidgetTest::usePalette(WidgetTest::lightPalette());

    // Once approved, the line goes.
    held.pendingUpdate.reset();
    // Once the pending update is gone the notice hides, and the same card object stays first.
    ModelTestAccess::setGitSources(model->gitHub(), {held, reviewed});
    QCOMPARE(view->cards().constFirst(), cards[0]);
    QVERIFY(!shows(cards[0], "sourceUnapprovedCheckout"));
}

// The checkout of a source with an update waiting went missing: after a clone that failed, or
// found by an operation's refresh that fetched nothing. The card says so, and offers neither a
// review, which would have nothing to show, nor an approval until a clone is back.
void TestGitHubSourcesView::cardSaysWhenTheCheckoutIsMissing() {
    // Both sources have a pending update and a missing checkout, and only the first has a clone
    // error. The comparison below separates what the error adds from what the missing checkout
    // alone shows.
    const QString cloneFailed =
        QStringLiteral("Git command failed (git clone --quiet --branch main --single-branch "
                       "https://github.com/acme/team.git): fatal: unable to access "
                       "'https://github.com/acme/team.git/': Could not resolve host: github.com");
    GitRepositorySource offline = source("team");
    offline.lastAppliedCommit = QStringLiteral("aaaaaaa1111111111111111111111111111111111");
    offline.pendingUpdate = pending({"skills/review"}, {"skills/review/SKILL.md"});
    offline.scanError = cloneFailed;
    offline.isCheckoutMissing = true;
    GitRepositorySource unfetched = offline;
    unfetched.id = QUuid::createUuid();
    unfetched.name = QStringLiteral("docs");
    unfetched.scanError.reset();
    model->setExperiment(ExperimentFlag::githubSources, true);
    model->setExperiment(ExperimentFlag::githubReviewQueue, true);
    ModelTestAccess::setGitSources(model->gitHub(), {offline, unfetched});
    // The sources are placed directly, so no git runs and the missing checkout is taken from the
    // flag alone.
    auto view = shownView(1120, 700);

    const QList<GitRepositoryCard*> cards = view->cards();
    QCOMPARE(cards.size(), 2);
    // A missing checkout shows the error box even without a scanError. It hides the pending box
    // and the up-to-date line, and keeps Later while dropping Review and Approve.
    for (const GitRepositoryCard* card : cards) {
        QVERIFY(shows(card, "sourceErrorBox"));
        QVERIFY(shows(card, "sourceCheckoutMissing"));
        QCOMPARE(WidgetTest::labelText(card, "sourceCheckoutMissing"),
                 QStringLiteral("The checkout of this source is missing. Vesk clones it again "
                                "when the remote answers; until then the installed skills keep "
                                "their text."));
        QVERIFY(!shows(card, "sourcePendingBox"));
        QVERIFY(!shows(card, "sourceUpToDate"));
        QCOMPARE(shownButtons(card), (QStringList{"Refresh", "Later", "Remove"}));
    }
    const auto status = [](const GitRepositoryCard* card) {
        return card->findChild<StatusPill*>("sourceStatusPill")->text();
    };
    // The status is "Failed" when an error is stored and "Checkout Missing" otherwise. Only the
    // failed card shows an error label.
    QCOMPARE(status(cards[0]), QStringLiteral("Failed"));
    QCOMPARE(status(cards[1]), QStringLiteral("Checkout Missing"));
    QVERIFY(shows(cards[0], "sourceError"));
    QCOMPARE(WidgetTest::labelText(cards[0], "sourceError"), cloneFailed);
    QVERIFY(!shows(cards[1], "sourceError"));
    WidgetTest::saveShot(view.get(), QStringLiteral("sources-checkout-missing-light"));
    QCOMPARE(WidgetTest::faintTexts(view.get()), QStringList());
    WidgetTest::usePalette(WidgetTest::darkPalette());
    WidgetTest::saveShot(view.get(), QStringLiteral("sources-checkout-missing-dark"));
    QCOMPARE(WidgetTest::faintTexts(view.get()), QStringList());
    WidgetTest::usePalette(WidgetTest::lightPalette());

    // A clone is back in place: the update shows with its approval.
    offline.isCheckoutMissing = false;
    // Clearing both the flag and the error brings back the pending box, all five buttons and
    // "Update Available" on the same card.
    offline.scanError.reset();
    ModelTestAccess::setGitSources(model->gitHub(), {offline, unfetched});
    QCOMPARE(view->cards().constFirst(), cards[0]);
    QVERIFY(!shows(cards[0], "sourceErrorBox"));
    QVERIFY(shows(cards[0], "sourcePendingBox"));
    QCOMPARE(shownButtons(cards[0]),
             (QStringList{"Refresh", "Review", "Later", "Approve", "Remove"}));
    QCOMPARE(status(cards[0]), QStringLiteral("Update Available"));
}

// Sources added while the experiment was off were never cloned: once it is on, their cards say
// so rather than "Synced" until their first fetch ends, and turning it on fetches nothing. The
// next refresh clones the reachable one and shows the other one's failure.
void TestGitHubSourcesView::unfetchedSourcesSaySoUntilTheirFirstFetchEnds() {
    // No experiment is on, so adding either source stores it without cloning. Even the address
    // that cannot be reached is accepted.
    startModel({});
    QVERIFY(awaitTask(model->gitHub().addGitHubSource({}, treeURL(), "main",
                                                      GitRepositorySyncPolicy::manualApproval)));
    QVERIFY(awaitTask(model->gitHub().addGitHubSource({}, unreachableURL(), "main",
                                                      GitRepositorySyncPolicy::manualApproval)));
    auto view = shownView();
    const QList<GitRepositoryCard*> cards = view->cards();
    QCOMPARE(cards.size(), 2);
    const auto statuses = [&cards] {
        QStringList texts;
        for (const GitRepositoryCard* card : cards)
            texts.append(card->findChild<StatusPill*>("sourceStatusPill")->text());
        return texts;
    };
    QCOMPARE(statuses(), (QStringList{"Off", "Off"}));

    // Turning the experiment on must not start a refresh by itself. Both cards switch from "Off"
    // to "Not Fetched", with no checkout folder and no applied commit.
    model->setExperiment(ExperimentFlag::githubSources, true);
    QVERIFY(!model->isRefreshing());
    QCOMPARE(statuses(), (QStringList{"Not Fetched", "Not Fetched"}));
    for (const GitRepositoryCard* card : cards) {
        QVERIFY(!QFileInfo::exists(card->source().checkoutPath));
        QVERIFY(shows(card, "sourceNotFetched"));
        QCOMPARE(WidgetTest::labelText(card, "sourceNotFetched"),
                 QStringLiteral("Not fetched yet."));
        QVERIFY(!shows(card, "sourceUpToDate"));
        QVERIFY(!shows(card, "sourceErrorBox"));
        QCOMPARE(pillValue(card, "sourceAppliedPill"), QString());
    }
    // Shots of the not-fetched cards in both palettes, each followed by the faint-text check. The
    // palette is restored to light afterwards.
    WidgetTest::saveShot(view.get(), QStringLiteral("sources-not-fetched-light"));
    QCOMPARE(WidgetTest::faintTexts(view.get()), QStringList());
    WidgetTest::usePalette(WidgetTest::darkPalette());
    WidgetTest::saveShot(view.get(), QStringLiteral("sources-not-fetched-dark"));
    QCOMPARE(WidgetTest::faintTexts(view.get()), QStringList());
    WidgetTest::usePalette(WidgetTest::lightPalette());

    // While the first fetch runs both say so; when it ends, neither is unfetched any more.
    QList<QStringList> shown;
    // The slot records each change of the refreshing flag. The comparison below expects exactly
    // two changes, at the start and the end of refreshAll, and reads the cards at each.
    QList<bool> notFetchedLines;
    connect(&model->gitHub(), &GitHubSources::isRefreshingSourcesChanged, this, [&] {
        shown.append(statuses());
        notFetchedLines.append(shows(cards[0], "sourceNotFetched"));
    });
    awaitTask(model->refreshAll());
    // While refreshing both cards read "Refreshing…" and the first still has its not-fetched line.
    // Afterwards the reachable source is "Synced" and the other "Failed".
    QCOMPARE(shown, (QList<QStringList>{{"Refreshing…", "Refreshing…"}, {"Synced", "Failed"}}));
    QCOMPARE(notFetchedLines, (QList<bool>{true, false}));
    // The refresh keeps the same card objects in the same order.
    QCOMPARE(view->cards(), cards);
    const QString head = git({"rev-parse", "HEAD"}, cards[0]->source().checkoutPath);
    QCOMPARE(pillValue(cards[0], "sourceAppliedPill"), head.left(7));
    QVERIFY(shows(cards[0], "sourceUpToDate"));
    QVERIFY(!shows(cards[1], "sourceUpToDate"));
    QVERIFY(!shows(cards[1], "sourceNotFetched"));
    QVERIFY(shows(cards[1], "sourceErrorBox"));
    QVERIFY(WidgetTest::labelText(cards[1], "sourceError")
                .startsWith(QStringLiteral("Git command failed (git clone")));
}

// Adding a directory refreshes without fetching: a source whose clone failed still shows its
// failure, and keeps it in the state file, so the next start shows it too.
void TestGitHubSourcesView::failedSourceStaysFailedAfterADirectoryIsAdded() {
    // With the experiment on, the add clones at once and the unreachable address fails. The source
    // is still added, with its git error as scanError.
    startModel({"githubSources"});
    QVERIFY(awaitTask(model->gitHub().addGitHubSource({}, unreachableURL(), "main",
                                                      GitRepositorySyncPolicy::manualApproval)));
    const std::optional<QString> failure = model->gitHub().gitSources().constFirst().scanError;
    QVERIFY(failure);
    QVERIFY2(failure->startsWith("Git command failed (git clone"), qPrintable(*failure));
    auto view = shownView();

    // desktop->chosenDirectory is what the folder chooser returns when Upload is clicked. The
    // folder holds one skill, and the wait ends once that skill is in the catalog and no refresh
    // runs.
    const QString folder = env->path("uploads/team-skills");
    makeSkill(folder + "/changelog", "changelog");
    desktop->chosenDirectory = folder;
    QTest::mouseClick(view->importRow()->uploadButton(), Qt::LeftButton);
    QTRY_VERIFY_WITH_TIMEOUT(localEntry(*model, folder + "/changelog") && !model->isRefreshing(),
                             Fixtures::kWaitLimitMs);
    QVERIFY(!model->errorMessage());
    // The stored state file keeps the clone error, so it outlives this model.
    QCOMPARE(storedStateFile(*env, *model)["gitSources"].toArray().first()["scanError"].toString(),
             *failure);

    // A new model on the same data folder, before its own first fetch.
    view.reset();
    // The view is released before the model it was built on. The new model reads the same data
    // folder.
    model.reset();
    model = makeModel();
    view = shownView();
    const GitRepositoryCard* card = view->cards().constFirst();
    // Before any fetch of its own, the new model shows the stored failure: "Failed" with the
    // error, not the not-fetched line.
    QCOMPARE(card->findChild<StatusPill*>("sourceStatusPill")->text(), QStringLiteral("Failed"));
    QVERIFY(shows(card, "sourceErrorBox"));
    QCOMPARE(WidgetTest::labelText(card, "sourceError"), *failure);
    QVERIFY(!shows(card, "sourceNotFetched"));
    WidgetTest::saveShot(view.get(), QStringLiteral("sources-failed-after-a-directory-is-added"));
}

// The source starts synced. A new upstream commit under manual approval turns the refresh result
// into "Update Available".
void TestGitHubSourcesView::cardSaysWhileItsSourceRefreshes() {
    startModel({"githubSources"});
    QVERIFY(awaitTask(model->gitHub().addGitHubSource({}, treeURL(), "main",
                                                      GitRepositorySyncPolicy::manualApproval)));
    auto view = shownView();
    GitRepositoryCard* card = view->cards().constFirst();
    const auto status = [card] { return card->findChild<StatusPill*>("sourceStatusPill")->text(); };
    QCOMPARE(status(), QStringLiteral("Synced"));
    remote->write("skills/review/SKILL.md", skillDocument("review", "review skill", "Better\n"));
    remote->commit("Improve review");
    // The card is asked as the flag changes, so the pill is read while git runs.
    QStringList shown;
    // The slot runs at each change of the flag. The screenshot is taken only on the change that
    // reports refreshing, which is while git runs.
    connect(&model->gitHub(), &GitHubSources::isRefreshingSourcesChanged, this, [&] {
        shown.append(status());
        if (model->gitHub().isRefreshingSources())
            WidgetTest::saveShot(card, QStringLiteral("source-card-refreshing"));
    });

    awaitTask(model->gitHub().refreshGitHubSource(model->gitHub().gitSources().constFirst()));

    // Exactly two flag changes are seen: refreshing, then the result.
    QCOMPARE(shown, (QStringList{"Refreshing…", "Update Available"}));
    QCOMPARE(view->cards().constFirst(), card);
}

// After the refresh, the writing skill has an update waiting. The sidebar is set to the sources
// screen first so the switch to skills below shows the effect of Review.
void TestGitHubSourcesView::reviewOpensTheChangedSkill() {
    startModel({"githubSources", "githubReviewQueue"});
    QVERIFY(awaitTask(model->gitHub().addGitHubSource({}, treeURL(), "main",
                                                      GitRepositorySyncPolicy::manualApproval)));
    remote->write("skills/writing/SKILL.md", skillDocument("writing", "writing skill", "New\n"));
    remote->commit("Improve writing");
    awaitTask(model->gitHub().refreshGitHubSource(model->gitHub().gitSources().constFirst()));
    model->setSelectedSidebarDestination(SidebarDestination::githubSources);
    auto view = shownView();
    GitRepositoryCard* card = view->cards().constFirst();
    QVERIFY(shows(card, "sourceNewBadge"));

    // Review acts at once: it marks the update read with the current time, raises no pending
    // review prompt, selects the catalog entry of the changed skill and moves the sidebar to
    // skills.
    QTest::mouseClick(button(card, "reviewSourceButton"), Qt::LeftButton);
    const GitRepositoryPendingUpdate reviewed =
        *model->gitHub().gitSources().constFirst().pendingUpdate;
    QVERIFY(!reviewed.isUnread);
    QCOMPARE(reviewed.lastViewedAt, std::optional(clock->now()));
    QVERIFY(!model->gitHub().pendingGitReviewPrompt());
    const std::optional<CatalogEntry> writing = repositoryEntry(*model, "writing");
    QVERIFY(writing);
    QCOMPARE(model->catalog().selectedEntryID(), std::optional(writing->id));
    QCOMPARE(toString(model->selectedSidebarDestination()), toString(SidebarDestination::skills));
    QVERIFY(!shows(card, "sourceNewBadge"));
    QCOMPARE(shownReviewLines(card),
             QStringList{"Last reviewed " + DateText::dateAndTime(clock->now())});
}

// No experiment is on. Upload adds local skill folders as install roots and does not touch
// sources.
void TestGitHubSourcesView::uploadFromComputer() {
    startModel({});
    auto view = shownView();
    const qsizetype rootsBefore = model->installs().roots().size();

    // Cancelled in the folder panel: nothing changes.
    QTest::mouseClick(view->importRow()->uploadButton(), Qt::LeftButton);
    // No chosen directory is set yet, so the single chooser request ends as a cancel and the roots
    // are unchanged.
    QCOMPARE(desktop->chooserRequests.size(), 1);
    QCOMPARE(model->installs().roots().size(), rootsBefore);
    QVERIFY(!model->errorMessage());

    // The folder is created with one skill and set as the chooser's answer. The new root must be a
    // manual one, not one found on its own, and its skill must reach the catalog.
    const QString folder = env->path("uploads/team-skills");
    QVERIFY(QDir().mkpath(folder));
    makeSkill(folder + "/changelog", "changelog");
    desktop->chosenDirectory = folder;
    QTest::mouseClick(view->importRow()->uploadButton(), Qt::LeftButton);
    QTRY_VERIFY_WITH_TIMEOUT(std::any_of(model->installs().roots().cbegin(),
                                         model->installs().roots().cend(),
                                         [&](const SkillRoot& root) {
                                             return root.path == folder && !root.isAutoDetected;
                                         }),
                             Fixtures::kWaitLimitMs);
    QTRY_VERIFY_WITH_TIMEOUT(localEntry(*model, folder + "/changelog").has_value(),
                             Fixtures::kWaitLimitMs);
    // Sources are another matter: the screen still has none.
    QVERIFY(view->emptyState()->isVisible());
}

// Rows that trim to nothing: empty, spaces, and a mix of line breaks and tabs.
void TestGitHubSourcesView::quickAddIgnoresBlankInput_data() {
    QTest::addColumn<QString>("typed");
    QTest::newRow("empty") << "";
    QTest::newRow("spaces") << "   ";
    QTest::newRow("line breaks and tabs") << " \n\t \r\n";
}

// Save stays disabled for blank input. Neither Return nor a direct submit() starts saving, and the
// popover stays open with no source added.
void TestGitHubSourcesView::quickAddIgnoresBlankInput() {
    QFETCH(QString, typed);
    startModel({"githubSources"});
    auto view = shownView();
    GitHubSourceQuickAddButton* open = view->importRow()->quickAddButton();
    QTest::mouseClick(open, Qt::LeftButton);
    GitHubSourceQuickAddPopover* popover = open->popover();
    QVERIFY(popover->isVisible());
    popover->urlField()->setText(typed);
    QVERIFY(!popover->saveButton()->isEnabled());
    QCOMPARE(popover->saveButton()->text(), QStringLiteral("Save"));
    QTest::keyClick(popover->urlField(), Qt::Key_Return);
    popover->submit();
    // The model was never asked: it would have said the URL is missing.
    QVERIFY(!popover->isSaving());
    QVERIFY(!model->errorMessage());
    QVERIFY(model->gitHub().gitSources().isEmpty());
    QVERIFY(popover->isVisible());
}

// The popover must work whether or not the sources experiment is on. Only the clone and the card's
// state differ.
void TestGitHubSourcesView::quickAddAddsTheSource_data() {
    QTest::addColumn<bool>("sourcesOn");
    QTest::newRow("sources experiment on") << true;
    // The source is added but not cloned until the experiment is on.
    QTest::newRow("sources experiment off") << false;
}

// The typed address has spaces on both sides. The source stored is trimmed down to the remote's
// address, branch "main" and subpath "skills".
void TestGitHubSourcesView::quickAddAddsTheSource() {
    QFETCH(bool, sourcesOn);
    startModel(sourcesOn ? QStringList{"githubSources"} : QStringList{});
    auto view = shownView();
    GitHubSourceQuickAddButton* open = view->importRow()->quickAddButton();
    QVERIFY(!open->isPresentingPopover());
    QTest::mouseClick(open, Qt::LeftButton);
    QVERIFY(open->isPresentingPopover());
    GitHubSourceQuickAddPopover* popover = open->popover();
    QVERIFY(popover->isVisible());
    QCOMPARE(WidgetTest::labelText(popover, "quickAddTitle"), QStringLiteral("Add GitHub source"));
    QCOMPARE(popover->urlField()->placeholderText(), QStringLiteral("GitHub repo or tree URL"));
    // The popover is 360 wide and takes focus on its URL field once shown.
    QCOMPARE(popover->width(), 360);
    QTRY_VERIFY(popover->urlField()->hasFocus());

    QTest::keyClicks(popover->urlField(), "  " + treeURL() + " ");
    QVERIFY(popover->saveButton()->isEnabled());
    // Return twice: the second press lands while the first add runs and is ignored.
    QTest::keyClick(popover->urlField(), Qt::Key_Return);
    // The first Return starts saving at once: the button reads "Saving…" and is disabled until the
    // add ends.
    QVERIFY(popover->isSaving());
    QCOMPARE(popover->saveButton()->text(), QStringLiteral("Saving…"));
    QVERIFY(!popover->saveButton()->isEnabled());
    QTest::keyClick(popover->urlField(), Qt::Key_Return);

    // On success the popover closes, leaves the saving state and clears its field for the next
    // use.
    QTRY_VERIFY_WITH_TIMEOUT(!popover->isVisible(), Fixtures::kWaitLimitMs);
    QVERIFY(!open->isPresentingPopover());
    QVERIFY(!popover->isSaving());
    QCOMPARE(popover->urlField()->text(), QString());
    // A second add would have been refused as a duplicate.
    QVERIFY(!model->errorMessage());
    QCOMPARE(model->gitHub().gitSources().size(), 1);
    const GitRepositorySource added = model->gitHub().gitSources().constFirst();
    QCOMPARE(added.remoteURL, remote->githubURL());
    QCOMPARE(added.branch, QStringLiteral("main"));
    QCOMPARE(added.trackedSubpath, std::optional<QString>(QStringLiteral("skills")));
    // The source's name is "skills", the same as the tracked folder.
    QCOMPARE(added.name, QStringLiteral("skills"));
    QCOMPARE(toString(added.syncPolicy), toString(GitRepositorySyncPolicy::manualApproval));
    QVERIFY(activityMessages(*model).contains("Added GitHub source skills"));

    QCOMPARE(view->cards().size(), 1);
    GitRepositoryCard* card = view->cards().constFirst();
    QVERIFY(!view->emptyState()->isVisible());
    QCOMPARE(WidgetTest::labelText(card, "sourceName"), QStringLiteral("skills"));
    // Without the experiment the card says the source is off and where to turn it on.
    QCOMPARE(card->findChild<StatusPill*>("sourceStatusPill")->text(),
             sourcesOn ? QStringLiteral("Synced") : QStringLiteral("Off"));
    // With the experiment on, the source is cloned and synced: the Applied pill shows, Fetched
    // does not, and .git exists in the checkout. With it off, none of that happens and the card
    // reads "Off".
    QCOMPARE(shows(card, "sourceUpToDate"), sourcesOn);
    QCOMPARE(shows(card, "sourceOff"), !sourcesOn);
    QCOMPARE(shows(card, "sourceAppliedPill"), sourcesOn);
    QVERIFY(!shows(card, "sourceFetchedPill"));
    QCOMPARE(QFileInfo(added.checkoutPath + "/.git").isDir(), sourcesOn);
}

// The source already exists, so the address with a trailing slash is refused as a duplicate.
void TestGitHubSourcesView::quickAddKeepsTheTextWhenRefused() {
    startModel({});
    QVERIFY(awaitTask(model->gitHub().addGitHubSource({}, treeURL(), "main",
                                                      GitRepositorySyncPolicy::manualApproval)));
    auto view = shownView();
    GitHubSourceQuickAddButton* open = view->importRow()->quickAddButton();
    QTest::mouseClick(open, Qt::LeftButton);
    GitHubSourceQuickAddPopover* popover = open->popover();
    // The same folder written with a trailing slash is the same source.
    const QString typed = treeURL() + "/";
    QTest::keyClicks(popover->urlField(), typed);
    QTest::mouseClick(popover->saveButton(), Qt::LeftButton);

    // After the refusal the popover stays open with the typed text, Save is enabled again and
    // reads "Save", and the model holds one source with its error message set.
    QTRY_VERIFY_WITH_TIMEOUT(!popover->isSaving(), Fixtures::kWaitLimitMs);
    QCOMPARE(model->errorMessage(), std::optional<QString>(QStringLiteral(
                                        "That GitHub source is already being tracked.")));
    QVERIFY(popover->isVisible());
    QVERIFY(open->isPresentingPopover());
    QCOMPARE(popover->urlField()->text(), typed);
    QVERIFY(popover->saveButton()->isEnabled());
    QCOMPARE(popover->saveButton()->text(), QStringLiteral("Save"));
    QCOMPARE(model->gitHub().gitSources().size(), 1);
}

// The quick add button uses the inline call-to-action style. Clicking it only ever opens the
// popover.
void TestGitHubSourcesView::quickAddButtonOnlyOpens() {
    auto view = shownView();
    GitHubSourceQuickAddButton* open = view->importRow()->quickAddButton();
    QCOMPARE(open->style(), GitHubSourceQuickAddButton::Style::inlineCallToAction);
    open->click();
    QVERIFY(open->popover()->isVisible());
    const QPoint placed = open->popover()->pos();
    // A second click does not toggle it shut.
    open->click();
    QVERIFY(open->popover()->isVisible());
    QVERIFY(open->isPresentingPopover());
    // The popover opens just below the button, comparing global coordinates, and a second click
    // leaves it where it was.
    QCOMPARE(open->popover()->pos(), placed);
    // Under the button.
    QVERIFY(placed.y() >= open->mapToGlobal(QPoint(0, open->height())).y());
    // The platform closing it lets the button open it again.
    open->popover()->hide();
    // Hiding the popover from outside clears the button's presenting state, so the next click
    // opens it again.
    QVERIFY(!open->isPresentingPopover());
    open->click();
    QVERIFY(open->popover()->isVisible());
}

void TestGitHubSourcesView::sourceCardTextsRead_data() {
    // One row per palette, from WidgetTest's shared rows.
    WidgetTest::addPaletteRows();
}

// The notice of an update not reviewed yet on its tinted box, a failed source's git error on
// its own and the Remove buttons read in every palette, as their pixels are painted.
void TestGitHubSourcesView::sourceCardTextsRead() {
    // The scope guard puts the light palette back even when a failed check leaves the function
    // early, so other tests are not run in this row's palette.
    QFETCH(QPalette, palette);
    WidgetTest::usePalette(palette);
    const auto restore = qScopeGuard([] { WidgetTest::usePalette(WidgetTest::lightPalette()); });
    GitRepositorySource team = source("team-skills");
    team.lastAppliedCommit = QStringLiteral("3f9c2d1aa0b4c6e8f00112233445566778899aab");
    team.lastFetchedCommit = QStringLiteral("8e1b7c45d9f0a1b2c3d4e5f60718293a4b5c6d7e");
    team.pendingUpdate = pending({"skills/review"}, {"skills/review/SKILL.md"});
    GitRepositorySource broken = source("platform");
    broken.scanError = QStringLiteral(
        "Git command failed (git fetch --prune origin main): fatal: could not read Username for "
        "'https://github.com': terminal prompts disabled");
    model->setExperiment(ExperimentFlag::githubSources, true);
    model->setExperiment(ExperimentFlag::githubReviewQueue, true);
    ModelTestAccess::setGitSources(model->gitHub(), {team, broken});
    auto view = shownView(1120, 700);
    // The shot's name takes the row's data tag with spaces turned into hyphens.
    WidgetTest::saveShot(view.get(),
                         QStringLiteral("sources-texts-") +
                             QString::fromLatin1(QTest::currentDataTag()).replace(u' ', u'-'));
    // unshownTexts returns the given texts that are not painted on screen, so an empty list means
    // both the not-reviewed notice and the git error are visible.
    QCOMPARE(WidgetTest::unshownTexts(
                 view.get(), {"This update has not been reviewed yet.", *broken.scanError}),
             QStringList());
    // The failed source has no pending update, so only Refresh and Remove show on its card.
    QCOMPARE(shownButtons(view->cards().at(1)), (QStringList{"Refresh", "Remove"}));
    QCOMPARE(WidgetTest::faintTexts(view.get()), QStringList());
}

// Four sources cover an unread update, a read and deferred update in a long subfolder, a failure
// with a long name and no subpath, and a synced source with auto apply. With all three experiments
// on, every kind of line and button appears.
void TestGitHubSourcesView::screenshots() {
    const QString a = QStringLiteral("3f9c2d1aa0b4c6e8f00112233445566778899aab");
    const QString b = QStringLiteral("8e1b7c45d9f0a1b2c3d4e5f60718293a4b5c6d7e");
    GitRepositorySource team = source("team-skills");
    team.lastAppliedCommit = a;
    team.lastFetchedCommit = b;
    team.pendingUpdate = pending(
        {"skills/review", "skills/writing"},
        {"skills/review/SKILL.md", "skills/writing/SKILL.md", "skills/writing/examples.md"});
    GitRepositorySource docs = source("release-notes");
    docs.trackedSubpath = QStringLiteral("agents/skills/release-management/notes");
    docs.lastAppliedCommit = a;
    docs.lastFetchedCommit = b;
    docs.pendingUpdate = pending({}, {"agents/skills/release-management/notes/README.md"});
    docs.pendingUpdate->isUnread = false;
    docs.pendingUpdate->lastViewedAt = kViewed;
    docs.pendingUpdate->deferredAt = kDeferred;
    GitRepositorySource broken = source("platform-engineering-shared-agent-skills");
    broken.trackedSubpath.reset();
    broken.scanError = QStringLiteral(
        "Git command failed (git fetch --prune origin main): fatal: could not read Username for "
        "'https://github.com': terminal prompts disabled");
    GitRepositorySource current = source("writing");
    current.syncPolicy = GitRepositorySyncPolicy::autoApply;
    current.lastAppliedCommit = a;
    current.lastFetchedCommit = a;
    model->setExperiment(ExperimentFlag::githubSources, true);
    model->setExperiment(ExperimentFlag::githubReviewQueue, true);
    model->setExperiment(ExperimentFlag::githubAutoApply, true);
    ModelTestAccess::setGitSources(model->gitHub(), {team, docs, broken, current});
    // A 1300-tall window so all four cards are on screen for the shot and the text checks.
    auto view = shownView(1120, 1300);
    WidgetTest::saveShot(view.get(), QStringLiteral("sources-light"));
    QCOMPARE(WidgetTest::faintTexts(view.get()), QStringList());
    const QStringList everySource{
        team.name,         docs.name,
        broken.name,       current.name,
        *broken.scanError, "2 skills across 3 changed files are waiting for approval."};
    // Every name, the git error and the summary of the first source must be painted. The empty
    // state's title must not be while cards exist.
    QCOMPARE(WidgetTest::unshownTexts(view.get(), everySource), QStringList());
    QCOMPARE(WidgetTest::unshownTexts(view.get(), {"No GitHub Sources Yet"}),
             QStringList({"No GitHub Sources Yet"}));
    WidgetTest::usePalette(WidgetTest::darkPalette());
    WidgetTest::saveShot(view.get(), QStringLiteral("sources-dark"));
    QCOMPARE(WidgetTest::faintTexts(view.get()), QStringList());
    // In the dark palette the view must also paint with that palette's colours.
    QVERIFY(WidgetTest::paintsOnPalette(view.get(), WidgetTest::darkPalette()));
    WidgetTest::usePalette(WidgetTest::lightPalette());

    // With the queue and auto apply off, the narrow window is checked again. Each card's name must
    // still be painted at 420 wide.
    model->setExperiment(ExperimentFlag::githubReviewQueue, false);
    model->setExperiment(ExperimentFlag::githubAutoApply, false);
    view->resize(420, 1300);
    WidgetTest::saveShot(view.get(), QStringLiteral("sources-narrow"));
    QCOMPARE(WidgetTest::unshownTexts(view.get(), {team.name, docs.name, broken.name}),
             QStringList());

    // Clearing the sources brings back the empty state. The popover is opened over it with an
    // address typed, for the empty-screen and quick-add shots.
    ModelTestAccess::setGitSources(model->gitHub(), {});
    view->resize(1120, 700);
    view->importRow()->quickAddButton()->click();
    GitHubSourceQuickAddPopover* popover = view->importRow()->quickAddButton()->popover();
    QTest::keyClicks(popover->urlField(), "https://github.com/acme/team-skills/tree/main/skills");
    WidgetTest::saveShot(view.get(), QStringLiteral("sources-empty"));
    QCOMPARE(WidgetTest::faintTexts(view.get()), QStringList());
    QCOMPARE(WidgetTest::unshownTexts(view.get(), {"No GitHub Sources Yet"}), QStringList());
    // With no sources left, the first source's name must no longer be painted anywhere.
    QCOMPARE(WidgetTest::unshownTexts(view.get(), {team.name}), QStringList({team.name}));
    WidgetTest::saveShot(popover, QStringLiteral("sources-quickadd-light"));
    QVERIFY(popover->isVisible());
    QCOMPARE(
        WidgetTest::unshownTexts(popover, {"https://github.com/acme/team-skills/tree/main/skills"}),
        QStringList());
    // The dark shots of the popover and the empty view end with the faint-text and palette checks.
    // The light palette is restored at the end.
    WidgetTest::usePalette(WidgetTest::darkPalette());
    WidgetTest::saveShot(popover, QStringLiteral("sources-quickadd-dark"));
    WidgetTest::saveShot(view.get(), QStringLiteral("sources-empty-dark"));
    QCOMPARE(WidgetTest::faintTexts(view.get()), QStringList());
    QVERIFY(WidgetTest::paintsOnPalette(view.get(), WidgetTest::darkPalette()));
    WidgetTest::usePalette(WidgetTest::lightPalette());
}

// Creates the application and runs every private slot. The moc include is needed because the
// Q_OBJECT test class is declared in this .cpp file.
QTEST_MAIN(TestGitHubSourcesView)
#include "tst_githubsourcesview.moc"
