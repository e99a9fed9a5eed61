/*
 * Qt Test suite for the menu-bar panel, which is built over a model's catalog, GitHub sources and
 * workspace session. Each test gets a fresh model fixture through init and cleanup. It then feeds
 * that model skills on disk, git sources, a hosted workspace, bindings or activity, mostly through
 * the test-access helpers, and builds a MenuBarView on top of it. Checks find child widgets by
 * object name and count only those visible relative to a chosen root. Some tests click row buttons
 * and watch the model, the activity log and the openMainWindowRequested signal. Others save light
 * and dark screenshots and check that no text is drawn faint.
 */
#include "WidgetTestSupport.h"

#include "model/GitHubSources.h"
#include "model/SkillCatalog.h"
#include "model/SkillEditor.h"
#include "model/WorkspaceSession.h"
#include "support/CatalogFixtures.h"
#include "support/Fixtures.h"
#include "support/ModelFixture.h"
#include "support/ModelTestAccess.h"
#include "support/WaitLimit.h"
#include "ui/kit/CatalogBadges.h"
#include "ui/kit/DataLabel.h"
#include "ui/screens/GitHubSourcesView.h"
#include "ui/screens/GitRepositoryCard.h"
#include "ui/shell/MenuBarView.h"

#include <QApplication>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QSignalSpy>
#include <QTest>

using Fixtures::makeSkill;

// The QObject base lets Qt Test find the private slots as test functions. ModelFixture is the only
// other base, so env, clock and model, the makeModel/startNewModel builders and
// setUpFixture/tearDownFixture all come from it.
class TestMenuBarView : public QObject, public ModelFixture {
    Q_OBJECT

private slots:
    // Runs once before any test function, so every view below is built against the prepared
    // application.
    void initTestCase() { WidgetTest::setUpApplication(); }
    // Qt Test calls init before each test function, and before each data row of a data-driven
    // test, so no model or clock state leaks from one test into the next.
    void init();
    void cleanup();

    // Supplies the rows for pendingSummary; Qt Test runs pendingSummary once per row, with init
    // and cleanup around each run.
    void pendingSummary_data();
    void pendingSummary();
    void headerAndGitHubReviews();
    void gitHubReviewButtonsActOnTheirRow();
    void panelAndCardAgreeOnAMissingCheckout();
    void quickSearch();
    void quickSearchPickOpensTheWindow();
    void atMostFiveActivityRows();
    void hostedReviewsNeedTheSurface();
    void hostedReviewButtonsActOnTheirRow();
    void screenshot();

private:
    // Lists the descendants of view with this object name that would be visible if view were
    // shown.
    static QList<QWidget*> shown(const QWidget& view, const QString& name);
    static GitRepositorySource pendingSource(const QString& name, int files, bool unread,
                                             const QDateTime& fetchedAt);

    // Builds the hosted workspace from the fixture environment, stamped with the fake clock's
    // current time, so tests that advance the clock see it relative to that moment.
    WorkspaceConfig hostedWorkspace() const {
        return WidgetTest::hostedWorkspace(*env, clock->now());
    }
};

void TestMenuBarView::init() {
    setUpFixture();
}

void TestMenuBarView::cleanup() {
    tearDownFixture();
}

// findChildren searches recursively, so rows nested in sections and layouts are found. isVisibleTo
// checks visibility relative to view rather than to the screen, which is why tests that never call
// show() (quickSearch, atMostFiveActivityRows) can still count rows. Rows that were built but are
// hidden are left out.
QList<QWidget*> TestMenuBarView::shown(const QWidget& view, const QString& name) {
    QList<QWidget*> widgets;
    for (QWidget* widget : view.findChildren<QWidget*>(name)) {
        if (widget->isVisibleTo(&view))
            widgets.append(widget);
    }
    return widgets;
}

// Each call gets a fresh UUID, so two sources with the same name stay distinct. The files argument
// sets how many changed paths the update carries: files = 3 gives skills/s0, s1 and s2, which the
// panel shows as "3 files". Zero files gives an update with an empty path list.
GitRepositorySource TestMenuBarView::pendingSource(const QString& name, int files, bool unread,
                                                   const QDateTime& fetchedAt) {
    GitRepositorySource source;
    source.id = QUuid::createUuid();
    source.name = name;
    GitRepositoryPendingUpdate update;
    update.toCommit = QStringLiteral("abc");
    for (int i = 0; i < files; ++i)
        update.changedFilePaths.append(QStringLiteral("skills/s%1/SKILL.md").arg(i));
    update.isUnread = unread;
    update.fetchedAt = fetchedAt;
    source.pendingUpdate = update;
    return source;
}

// The rows fix the wording rule. GitHub reviews win whenever there is at least one, so 1 GitHub
// with 2 hosted reads "1 GitHub review pending" and the hosted count is dropped. Hosted reviews
// are named only when the GitHub count is zero, and a count of 1 takes the singular "review".
void TestMenuBarView::pendingSummary_data() {
    QTest::addColumn<int>("gitHub");
    QTest::addColumn<int>("hosted");
    QTest::addColumn<QString>("summary");
    QTest::newRow("none") << 0 << 0 << "No pending reviews";
    QTest::newRow("one GitHub, two hosted") << 1 << 2 << "1 GitHub review pending";
    QTest::newRow("six GitHub") << 6 << 0 << "6 GitHub reviews pending";
    QTest::newRow("one hosted") << 0 << 1 << "1 hosted review pending";
    QTest::newRow("three hosted") << 0 << 3 << "3 hosted reviews pending";
}

// QFETCH reads the current row's columns by name and type. The names must match the addColumn
// calls exactly, or the test aborts.
void TestMenuBarView::pendingSummary() {
    QFETCH(int, gitHub);
    QFETCH(int, hosted);
    QFETCH(QString, summary);
    QCOMPARE(menuBarPendingSummary(gitHub, hosted), summary);
}

void TestMenuBarView::headerAndGitHubReviews() {
    startNewModel();
    MenuBarView view(*model, model->catalog(), model->gitHub(), model->workspaceSession());
    view.show();
    auto* summary = view.findChild<DataLabel*>(QStringLiteral("pendingSummary"));
    auto* status = view.findChild<StatusPill*>(QStringLiteral("headerStatus"));
    QCOMPARE(summary->text(), QStringLiteral("No pending reviews"));
    QCOMPARE(status->text(), QStringLiteral("Synced"));
    // The panel width stays at 420 here, before any sources are added.
    QCOMPARE(view.width(), 420);

    // Source 0 has one changed file and the other five have three. Only source 5 is unread. Fetch
    // times rise by a minute per index, so source 5 is the newest fetch and source 0 the oldest.
    QList<GitRepositorySource> sources;
    for (int i = 0; i < 6; ++i)
        sources.append(pendingSource(QStringLiteral("source %1").arg(i), i == 0 ? 1 : 3, i == 5,
                                     clock->now().addSecs(i * 60)));
    // No call to the view follows, so the summary and the status pill must update from the model's
    // change on their own.
    ModelTestAccess::setGitSources(model->gitHub(), sources);
    QCOMPARE(summary->text(), QStringLiteral("6 GitHub reviews pending"));
    QCOMPARE(status->text(), QStringLiteral("Update Available"));
    // The section shows only with the review queue on; the summary counts either way.
    auto* section = view.findChild<QWidget*>(QStringLiteral("gitHubReviewsSection"));
    QVERIFY(!section->isVisibleTo(&view));
    model->setExperiment(ExperimentFlag::githubReviewQueue, true);
    QVERIFY(section->isVisibleTo(&view));
    const QList<QWidget*> rows = shown(*section, QStringLiteral("reviewRow"));
    // Six updates are pending, but only four rows are shown. The summary above still counts all
    // six.
    QCOMPARE(rows.size(), 4);
    // Unread first, then the newest fetch.
    QCOMPARE(rows[0]->findChild<DataLabel*>()->fullText(), QStringLiteral("source 5"));
    QVERIFY(rows[0]->findChild<QLabel*>(QStringLiteral("reviewNewBadge"))->isVisibleTo(rows[0]));
    QCOMPARE(rows[1]->findChild<DataLabel*>()->fullText(), QStringLiteral("source 4"));
    QVERIFY(!rows[1]->findChild<QLabel*>(QStringLiteral("reviewNewBadge"))->isVisibleTo(rows[1]));
    QCOMPARE(rows[1]->findChild<DataLabel*>(QStringLiteral("reviewCount"))->text(),
             QStringLiteral("3 files"));

    // A single source with one changed file. The count label reads "1 files" and has no singular
    // form.
    ModelTestAccess::setGitSources(model->gitHub(),
                                   {pendingSource(QStringLiteral("only"), 1, true, clock->now())});
    QCOMPARE(summary->text(), QStringLiteral("1 GitHub review pending"));
    QCOMPARE(shown(*section, QStringLiteral("reviewRow"))
                 .constFirst()
                 ->findChild<DataLabel*>(QStringLiteral("reviewCount"))
                 ->text(),
             QStringLiteral("1 files"));
    // With no sources the rows go away and the section's own empty label is the one visible
    // reviewsEmpty child.
    ModelTestAccess::setGitSources(model->gitHub(), {});
    QVERIFY(shown(*section, QStringLiteral("reviewsEmpty")).size() == 1);
    QCOMPARE(section->findChild<QLabel*>(QStringLiteral("reviewsEmpty"))->text(),
             QStringLiteral("No pending repo updates."));
}

void TestMenuBarView::gitHubReviewButtonsActOnTheirRow() {
    startNewModel();
    model->setExperiment(ExperimentFlag::githubReviewQueue, true);
    // This source is unread, so it sorts ahead of the newer read one.
    GitRepositorySource unread = pendingSource(QStringLiteral("unread"), 2, true, clock->now());
    // Its checkout is no folder of ours, so approving it fails before git runs.
    unread.checkoutPath = env->path(QStringLiteral("elsewhere"));
    const GitRepositorySource read =
        pendingSource(QStringLiteral("read"), 1, false, clock->now().addSecs(60));
    // The model lists read first, yet the unread row is drawn first. Row 0 therefore maps to
    // gitSources()[1], which is what shows the buttons act on their row's source and not on a list
    // position.
    ModelTestAccess::setGitSources(model->gitHub(), {read, unread});
    // Starting from settings makes the switch to the sources screen after "Review" observable.
    model->setSelectedSidebarDestination(SidebarDestination::settings);
    MenuBarView view(*model, model->catalog(), model->gitHub(), model->workspaceSession());
    view.show();
    // Counts openMainWindowRequested emissions: "Later" and "Approve" must leave the count
    // unchanged, and "Review" raises it by one.
    QSignalSpy opened(&view, &MenuBarView::openMainWindowRequested);
    auto* section = view.findChild<QWidget*>(QStringLiteral("gitHubReviewsSection"));
    // Rows are looked up again on every call because their order changes after "Later".
    const auto button = [&](int row, const char* name) {
        return shown(*section, QStringLiteral("reviewRow"))[row]->findChild<QPushButton*>(name);
    };

    // "Later" on the first row (the unread one) defers that update.
    QTest::mouseClick(button(0, "reviewLaterButton"), Qt::LeftButton);
    // Index 1 is still the unread source in the model's own order. Deferring marks it read and
    // stamps deferredAt with the fake clock's time.
    GitRepositoryPendingUpdate update = *model->gitHub().gitSources()[1].pendingUpdate;
    QVERIFY(!update.isUnread);
    QCOMPARE(update.deferredAt, clock->now());
    QCOMPARE(activityMessages(*model).first(), QStringLiteral("Deferred GitHub review for unread"));
    QCOMPARE(opened.size(), 0);

    // Both read now, the newer fetch comes first: "Review" on it shows the sources screen
    // (no skill of it has a change) and opens the window.
    QCOMPARE(shown(*section, QStringLiteral("reviewRow"))[0]->findChild<DataLabel*>()->fullText(),
             QStringLiteral("read"));
    QTest::mouseClick(button(0, "reviewReviewButton"), Qt::LeftButton);
    QCOMPARE(toString(model->selectedSidebarDestination()),
             toString(SidebarDestination::githubSources));
    QCOMPARE(opened.size(), 1);

    // Row 1 is now the unread source with the foreign checkout. QTRY polls up to the wait limit,
    // so the error message may arrive after the click has returned.
    QTest::mouseClick(button(1, "reviewApproveButton"), Qt::LeftButton);
    QTRY_COMPARE_WITH_TIMEOUT(model->errorMessage().value_or(QString()),
                              QStringLiteral("The checkout folder ") + unread.checkoutPath +
                                  QStringLiteral(" is not this source's own folder among the "
                                                 "app-managed checkouts, so it was left "
                                                 "untouched."),
                              Fixtures::kWaitLimitMs);
    // The failed approval keeps the pending update in place and does not open the window.
    QVERIFY(model->gitHub().gitSources()[1].pendingUpdate);
    QCOMPARE(opened.size(), 1);
}

// An update waits while its source's checkout is missing. The panel and the source's card show
// the same state: the missing checkout named, no review that would show nothing, no approval,
// and no claim that an update is available; both offer to put it off. Once the checkout is back
// both offer the review and the approval again.
void TestMenuBarView::panelAndCardAgreeOnAMissingCheckout() {
    // The same sentence must appear in both the panel row and the source card.
    const QString missingText =
        QStringLiteral("The checkout of this source is missing. Vesk clones it again when the "
                       "remote answers; until then the installed skills keep their text.");
    startNewModel();
    model->setExperiment(ExperimentFlag::githubSources, true);
    model->setExperiment(ExperimentFlag::githubReviewQueue, true);
    GitRepositorySource missing =
        pendingSource(QStringLiteral("acme/skills"), 2, true, clock->now());
    missing.lastAppliedCommit = QStringLiteral("aaaaaaa1111111111111111111111111111111111");
    missing.isCheckoutMissing = true;
    ModelTestAccess::setGitSources(model->gitHub(), {missing});
    // The view is built after the missing source is listed, so its first layout already carries
    // the blocked row.
    MenuBarView view(*model, model->catalog(), model->gitHub(), model->workspaceSession());
    // As the tray shows it: sized to its content.
    view.adjustSize();
    view.show();
    // The window must be exposed before saveShot grabs it.
    QVERIFY(QTest::qWaitForWindowExposed(&view, Fixtures::kWaitLimitMs));
    GitRepositoryCard card;
    // The card is not bound to the model, so showCard reads the first listed source again and is
    // rerun after the sources change.
    const auto showCard = [&] {
        const GitRepositorySource& listed = model->gitHub().gitSources().constFirst();
        card.display(listed, true, false, false, true, GitHubSourcesView::reviewSummary(listed));
    };
    showCard();
    auto* section = view.findChild<QWidget*>(QStringLiteral("gitHubReviewsSection"));
    const auto row = [&] { return shown(*section, QStringLiteral("reviewRow")).constFirst(); };
    // The review actions each offers, by their texts.
    const auto panelActions = [&] {
        QStringList texts;
        for (const QPushButton* button : row()->findChildren<QPushButton*>()) {
            if (button->isVisibleTo(row()))
                texts.append(button->text());
        }
        return texts;
    };
    // The card is never shown, so isHidden is used instead of a visibility check. Refresh and
    // Remove are left out so that only review actions are compared with the panel's.
    const auto cardActions = [&] {
        QStringList texts;
        for (const QPushButton* button : card.findChildren<QPushButton*>()) {
            if (!button->isHidden() && button->text() != QStringLiteral("Refresh") &&
                button->text() != QStringLiteral("Remove"))
                texts.append(button->text());
        }
        return texts;
    };
    auto* summary = view.findChild<DataLabel*>(QStringLiteral("pendingSummary"));
    auto* status = view.findChild<StatusPill*>(QStringLiteral("headerStatus"));

    QCOMPARE(panelActions(), QStringList{"Later"});
    QCOMPARE(cardActions(), QStringList{"Later"});
    QCOMPARE(WidgetTest::labelText(row(), QStringLiteral("reviewBlocked")), missingText);
    QVERIFY(row()->findChild<QWidget*>(QStringLiteral("reviewBlocked"))->isVisibleTo(row()));
    QVERIFY(!row()->findChild<QWidget*>(QStringLiteral("reviewCount"))->isVisibleTo(row()));
    QCOMPARE(WidgetTest::labelText(&card, QStringLiteral("sourceCheckoutMissing")), missingText);
    QVERIFY(!card.findChild<QWidget*>(QStringLiteral("sourceCheckoutMissing"))->isHidden());
    // A blocked update is not counted as pending, yet the header status names the missing
    // checkout.
    QCOMPARE(summary->text(), QStringLiteral("No pending reviews"));
    QCOMPARE(status->text(), QStringLiteral("Checkout Missing"));
    QCOMPARE(card.findChild<StatusPill*>(QStringLiteral("sourceStatusPill"))->text(),
             QStringLiteral("Checkout Missing"));
    WidgetTest::saveShot(&view, QStringLiteral("menubar-checkout-missing-light"));
    // The screenshot is taken in the light palette, then again in the dark one, and both must have
    // no faint text.
    QCOMPARE(WidgetTest::faintTexts(&view), QStringList());
    WidgetTest::usePalette(WidgetTest::darkPalette());
    WidgetTest::saveShot(&view, QStringLiteral("menubar-checkout-missing-dark"));
    QCOMPARE(WidgetTest::faintTexts(&view), QStringList());
    // The light palette is restored so that later tests do not start in the dark one.
    WidgetTest::usePalette(WidgetTest::lightPalette());

    // Another source's update can be reviewed: it alone is counted.
    GitRepositorySource other =
        pendingSource(QStringLiteral("acme/tools"), 1, false, clock->now().addSecs(-60));
    ModelTestAccess::setGitSources(model->gitHub(), {missing, other});
    // Only the reviewable source is counted, and its update sets the status to "Update Available"
    // even though another checkout is still missing.
    QCOMPARE(summary->text(), QStringLiteral("1 GitHub review pending"));
    QCOMPARE(status->text(), QStringLiteral("Update Available"));
    // The first row is still the blocked source, so it still offers only "Later".
    QCOMPARE(panelActions(), QStringList{"Later"});

    // Once the checkout is back, the same source goes through the same path again, and the card is
    // refreshed by hand.
    missing.isCheckoutMissing = false;
    ModelTestAccess::setGitSources(model->gitHub(), {missing});
    showCard();
    // The order of the actions is part of the check: Review, Later, Approve, the same in the panel
    // and the card.
    QCOMPARE(panelActions(), (QStringList{"Review", "Later", "Approve"}));
    QCOMPARE(cardActions(), (QStringList{"Review", "Later", "Approve"}));
    QCOMPARE(WidgetTest::labelText(row(), QStringLiteral("reviewCount")),
             QStringLiteral("2 files"));
    QVERIFY(!row()->findChild<QWidget*>(QStringLiteral("reviewBlocked"))->isVisibleTo(row()));
    QCOMPARE(summary->text(), QStringLiteral("1 GitHub review pending"));
    QCOMPARE(status->text(), QStringLiteral("Update Available"));
}

void TestMenuBarView::quickSearch() {
    auto empty = makeModel();
    WidgetTest::start(*empty);
    {
        MenuBarView view(*empty, empty->catalog(), empty->gitHub(), empty->workspaceSession());
        QCOMPARE(view.findChild<QLabel*>("quickSearchCaption")->text(),
                 QStringLiteral("Recent skills"));
        QCOMPARE(view.findChild<QLabel*>("quickSearchEmpty")->text(),
                 QStringLiteral("No indexed skills yet."));
        QVERIFY(view.findChild<QLabel*>("quickSearchEmpty")->isVisibleTo(&view));
    }
    empty.reset();
    // Seven skills on disk; before any query, the recent list shows five rows.
    for (const char* name : {"alpha", "beta", "gamma", "delta", "epsilon", "zeta", "eta"})
        makeSkill(env->home() + "/.codex/skills/" + name, name, "A skill");
    startNewModel();
    MenuBarView view(*model, model->catalog(), model->gitHub(), model->workspaceSession());
    QCOMPARE(shown(view, QStringLiteral("quickSearchRow")).size(), 5);
    // A query of spaces only keeps the recent-skills mode, with its caption and its five rows.
    QTest::keyClicks(view.quickSearchField(), QStringLiteral("   "));
    QCOMPARE(view.findChild<QLabel*>("quickSearchCaption")->text(),
             QStringLiteral("Recent skills"));
    QCOMPARE(shown(view, QStringLiteral("quickSearchRow")).size(), 5);
    // setText alone updates the results, without any key events.
    view.quickSearchField()->setText(QStringLiteral("ta"));
    QCOMPARE(view.findChild<QLabel*>("quickSearchCaption")->text(),
             QStringLiteral("Search results"));
    // beta, delta, zeta and eta hold "ta".
    QCOMPARE(shown(view, QStringLiteral("quickSearchRow")).size(), 4);
    QVERIFY(!view.findChild<QLabel*>("quickSearchEmpty")->isVisibleTo(&view));
    // A query with no match leaves no rows and switches the empty label to the search wording.
    view.quickSearchField()->setText(QStringLiteral("nothing like it"));
    QCOMPARE(shown(view, QStringLiteral("quickSearchRow")).size(), 0);
    QCOMPARE(view.findChild<QLabel*>("quickSearchEmpty")->text(),
             QStringLiteral("No skills matched that search."));
}

void TestMenuBarView::quickSearchPickOpensTheWindow() {
    makeSkill(env->home() + "/.codex/skills/alpha", "alpha", "First");
    makeSkill(env->home() + "/.codex/skills/beta", "beta", "Second");
    startNewModel();
    // Starting from settings shows that a pick moves the sidebar to skills.
    model->setSelectedSidebarDestination(SidebarDestination::settings);
    MenuBarView view(*model, model->catalog(), model->gitHub(), model->workspaceSession());
    view.show();
    QSignalSpy opened(&view, &MenuBarView::openMainWindowRequested);
    view.quickSearchField()->setText(QStringLiteral("beta"));
    const QList<QWidget*> rows = shown(view, QStringLiteral("quickSearchRow"));
    QCOMPARE(rows.size(), 1);
    // Clicking a result selects that skill, moves to the skills screen and asks for the main
    // window.
    QTest::mouseClick(rows.constFirst(), Qt::LeftButton);
    QCOMPARE(model->catalog().selectedEntryID(), env->home() + "/.codex/skills/beta");
    QCOMPARE(toString(model->selectedSidebarDestination()), toString(SidebarDestination::skills));
    QCOMPARE(opened.size(), 1);

    // With unsaved edits the pick asks first instead of dropping them.
    SkillEditorDraft draft = model->editor().editorDraft();
    // Appending to the body gives the editor unsaved changes.
    draft.body += QStringLiteral("\nMore");
    model->editor().setEditorDraft(draft);
    model->setSelectedSidebarDestination(SidebarDestination::settings);
    view.quickSearchField()->setText(QStringLiteral("alpha"));
    QTest::mouseClick(shown(view, QStringLiteral("quickSearchRow")).constFirst(), Qt::LeftButton);
    // The pick now raises a confirmation instead of switching. The selection stays on beta and the
    // draft is unchanged, while the window is still requested, making the count two.
    QVERIFY(model->pendingConfirmation());
    QCOMPARE(model->catalog().selectedEntryID(), env->home() + "/.codex/skills/beta");
    QCOMPARE(model->editor().editorDraft(), draft);
    QCOMPARE(opened.size(), 2);
}

void TestMenuBarView::atMostFiveActivityRows() {
    startNewModel();
    MenuBarView view(*model, model->catalog(), model->gitHub(), model->workspaceSession());
    QCOMPARE(shown(view, QStringLiteral("activityRow")).size(), 0);
    QCOMPARE(view.findChild<QLabel*>("activityEmpty")->text(),
             QStringLiteral("No activity recorded yet."));
    QVERIFY(view.findChild<QLabel*>("activityEmpty")->isVisibleTo(&view));
    // Event i is stamped at 14:05 plus i minutes UTC, so event 7 at 14:12 is the newest.
    for (int i = 1; i <= 7; ++i) {
        clock->set(Fixtures::utc("2026-12-01T14:05:00Z").addSecs(i * 60));
        model->recordActivity(QStringLiteral("Event <%1>").arg(i));
    }
    const QList<QWidget*> rows = shown(view, QStringLiteral("activityRow"));
    // Rows run newest first: event 7 down to event 3. Events 1 and 2 are past the five-row limit.
    QCOMPARE(rows.size(), 5);
    QCOMPARE(rows[0]->findChild<DataLabel*>("activityMessage")->text(),
             QStringLiteral("Event <7>"));
    QCOMPARE(rows[4]->findChild<DataLabel*>("activityMessage")->text(),
             QStringLiteral("Event <3>"));
    QCOMPARE(rows[0]->findChild<DataLabel*>("activityTime")->text(),
             QLocale().toString(QTime(14, 12), QLocale::ShortFormat));
    QVERIFY(!view.findChild<QLabel*>("activityEmpty")->isVisibleTo(&view));
}

void TestMenuBarView::hostedReviewsNeedTheSurface() {
    // This model is built with a second argument of true, which is what differs from the
    // startNewModel() call further down.
    auto surfaced = makeModel(std::chrono::seconds(300), true);
    WidgetTest::start(*surfaced);
    MenuBarView surfacedView(*surfaced, surfaced->catalog(), surfaced->gitHub(),
                             surfaced->workspaceSession());
    auto* hosted = surfacedView.findChild<QWidget*>(QStringLiteral("hostedReviewsSection"));
    // With no workspace the hosted section stays hidden. Setting one shows the section with its
    // empty wording.
    QVERIFY(!hosted->isVisibleTo(&surfacedView));
    ModelTestAccess::setWorkspace(*surfaced->workspaceSession(), hostedWorkspace());
    QVERIFY(hosted->isVisibleTo(&surfacedView));
    QCOMPARE(hosted->findChild<QLabel*>(QStringLiteral("reviewsEmpty"))->text(),
             QStringLiteral("No hosted workspace updates pending review."));

    // The same stored workspace with the surface off.
    storedStateBytes(*env, *surfaced);
    startNewModel();
    QVERIFY(model->persistedState().workspace);
    MenuBarView view(*model, model->catalog(), model->gitHub(), model->workspaceSession());
    hosted = view.findChild<QWidget*>(QStringLiteral("hostedReviewsSection"));
    QVERIFY(!hosted->isVisibleTo(&view));
}

// Beta's review is the newer, but its copy was not installed from the workspace, so it cannot
// be approved; alpha's package waits in a folder of its own.
void TestMenuBarView::hostedReviewButtonsActOnTheirRow() {
    const QString alpha = makeSkill(env->home() + "/.codex/skills/alpha", "alpha", "First");
    const QString beta = makeSkill(env->home() + "/.codex/skills/beta", "beta", "Second");
    PersistedAppState state;
    state.completedFirstLaunchOnboarding = true;
    // Beta's review is at revision 3, detected an hour ago. Alpha's is at revision 7, detected two
    // hours ago.
    SkillBinding linked = WidgetTest::pendingReviewBinding(QStringLiteral("shared-beta"), beta, 3,
                                                           clock->now().addSecs(-3600));
    linked.installedFromWorkspace = false;
    state.bindings = {WidgetTest::pendingReviewBinding(QStringLiteral("shared-alpha"), alpha, 7,
                                                       clock->now().addSecs(-7200)),
                      linked};
    writeStateFile(*env, state);
    // This uses the same arguments as the surfaced model in hostedReviewsNeedTheSurface, so the
    // hosted section can show.
    startNewModel(std::chrono::seconds(300), true);
    ModelTestAccess::setWorkspace(*model->workspaceSession(), hostedWorkspace());
    WorkspaceSkill alphaPackage = CatalogFixtures::workspace(
        QStringLiteral("shared-alpha"), QStringLiteral("alpha"), QStringLiteral("hash-7"));
    alphaPackage.metadata.revision = 7;
    // Alpha's package has its own folder and a SKILL.md with distinct text, so a successful
    // approval can be seen in alpha's installed file.
    alphaPackage.packagePath = env->path(QStringLiteral("packages/alpha"));
    Fixtures::writeFile(alphaPackage.packagePath + "/SKILL.md",
                        Fixtures::skillDocument("alpha", "First", "Shared revision 7.\n"));
    WidgetTest::listSharedSkills(
        *model, {alphaPackage,
                 CatalogFixtures::workspace(QStringLiteral("shared-beta"), QStringLiteral("beta"),
                                            QStringLiteral("hash-3"))});
    model->setSelectedSidebarDestination(SidebarDestination::settings);
    MenuBarView view(*model, model->catalog(), model->gitHub(), model->workspaceSession());
    view.show();
    QSignalSpy opened(&view, &MenuBarView::openMainWindowRequested);
    auto* section = view.findChild<QWidget*>(QStringLiteral("hostedReviewsSection"));
    // The view has been shown, so plain isVisible is enough here.
    QVERIFY(section->isVisible());
    const auto rowNames = [&] {
        QStringList names;
        for (QWidget* row : shown(*section, QStringLiteral("reviewRow")))
            names.append(row->findChild<DataLabel*>()->fullText());
        return names;
    };
    const auto button = [&](int row, const char* name) {
        return shown(*section, QStringLiteral("reviewRow"))[row]->findChild<QPushButton*>(name);
    };
    // Reads the pending review stored on the binding of the local entry in that folder. It
    // dereferences the optional, so it requires a review to still be pending.
    const auto review = [&](const QString& folder) {
        return *localEntry(*model, folder)->binding->pendingWorkspaceReview;
    };
    QCOMPARE(view.findChild<DataLabel*>(QStringLiteral("pendingSummary"))->text(),
             QStringLiteral("2 hosted reviews pending"));
    // Both reviews start unread, so the newer detection, beta, comes first.
    QCOMPARE(rowNames(), (QStringList{"beta", "alpha"}));
    QCOMPARE(shown(*section, QStringLiteral("reviewRow"))[0]
                 ->findChild<DataLabel*>(QStringLiteral("reviewCount"))
                 ->text(),
             QStringLiteral("r3"));
    // Beta was not installed from the workspace, so its approval is disabled while alpha's is
    // enabled.
    QVERIFY(!button(0, "reviewApproveButton")->isEnabled());
    QVERIFY(button(1, "reviewApproveButton")->isEnabled());
    // Advancing the clock makes the deferredAt and lastViewedAt stamps below differ from the setup
    // time.
    clock->advance(60);

    // "Later" on beta reads and defers it; unread alpha moves up.
    QTest::mouseClick(button(0, "reviewLaterButton"), Qt::LeftButton);
    QVERIFY(!review(beta).isUnread);
    QCOMPARE(review(beta).deferredAt, std::optional(clock->now()));
    QCOMPARE(activityMessages(*model).first(),
             QStringLiteral("Deferred shared update review for beta"));
    QCOMPARE(opened.size(), 0);
    QCOMPARE(rowNames(), (QStringList{"alpha", "beta"}));

    // "Review" on alpha marks it viewed, selects it and opens the window.
    QTest::mouseClick(button(0, "reviewReviewButton"), Qt::LeftButton);
    QVERIFY(!review(alpha).isUnread);
    QCOMPARE(review(alpha).lastViewedAt, std::optional(clock->now()));
    QVERIFY(!review(alpha).deferredAt);
    // "Review" clears any deferral and selects alpha's local entry in the catalog.
    QCOMPARE(model->catalog().selectedEntryID(), std::optional(localEntry(*model, alpha)->id));
    QCOMPARE(toString(model->selectedSidebarDestination()), toString(SidebarDestination::skills));
    QCOMPARE(opened.size(), 1);

    // Both read: the newer detection, beta, leads. "Approve" on alpha copies its package over.
    QCOMPARE(rowNames(), (QStringList{"beta", "alpha"}));
    // Row 1 is alpha. The approval is awaited by polling, then the installed SKILL.md must hold
    // the package text.
    QTest::mouseClick(button(1, "reviewApproveButton"), Qt::LeftButton);
    QTRY_COMPARE_WITH_TIMEOUT(activityMessages(*model).value(0),
                              QStringLiteral("Approved hosted workspace update for alpha"),
                              Fixtures::kWaitLimitMs);
    QVERIFY(Fixtures::readFile(alpha + "/SKILL.md").contains("Shared revision 7."));
    // Approving does not request the window, so the count stays at the one from "Review".
    QCOMPARE(opened.size(), 1);
}

void TestMenuBarView::screenshot() {
    // Three skills, one unread source and one activity entry give each section real content for
    // the screenshots.
    for (const char* name : {"changelog", "review", "translate"})
        makeSkill(env->home() + "/.codex/skills/" + name, name, "A skill");
    startNewModel();
    model->setExperiment(ExperimentFlag::githubReviewQueue, true);
    ModelTestAccess::setGitSources(
        model->gitHub(), {pendingSource(QStringLiteral("acme/skills"), 2, true, clock->now())});
    model->recordActivity(QStringLiteral("Manual refresh"));
    MenuBarView view(*model, model->catalog(), model->gitHub(), model->workspaceSession());
    view.show();
    QVERIFY(QTest::qWaitForWindowExposed(&view, Fixtures::kWaitLimitMs));
    WidgetTest::saveShot(&view, QStringLiteral("menubar-panel-light"));
    QCOMPARE(WidgetTest::faintTexts(&view), QStringList());
    // unshownTexts returns the listed texts that are not visible; an empty result means all four
    // are on screen.
    QCOMPARE(WidgetTest::unshownTexts(
                 &view, {"1 GitHub review pending", "acme/skills", "New", "Manual refresh"}),
             QStringList());
    // The empty-state wordings must be the ones returned, since the lists have content.
    QCOMPARE(
        WidgetTest::unshownTexts(&view, {"No pending repo updates.", "No activity recorded yet."}),
        QStringList({"No pending repo updates.", "No activity recorded yet."}));
    WidgetTest::usePalette(WidgetTest::darkPalette());
    WidgetTest::saveShot(&view, QStringLiteral("menubar-panel-dark"));
    QCOMPARE(WidgetTest::faintTexts(&view), QStringList());
    // Checks that the dark palette is what the view paints with.
    QVERIFY(WidgetTest::paintsOnPalette(&view, WidgetTest::darkPalette()));
    WidgetTest::usePalette(WidgetTest::lightPalette());
}

// Expands to a main function that creates the application object and runs every private slot above
// as a test.
QTEST_MAIN(TestMenuBarView)
#include "tst_menubarview.moc"
