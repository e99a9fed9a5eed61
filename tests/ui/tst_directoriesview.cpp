/*
 * Widget tests for the directories screen, each run against a fresh model from init and torn down
 * in cleanup, so roots set in one test never reach the next. Most tests seed the model's skill
 * roots, either directly through ModelTestAccess or by real discovery over skill folders written
 * under the fixture's home. They then build a shown view with shownView and check headings, card
 * texts, pills, button visibility and layout. Several tests change the roots or the clock after
 * the view is up and expect the same view to follow. The palette tests switch the application
 * palette and put the light one back before they end.
 */
#include "WidgetTestSupport.h"

#include "model/SkillCatalog.h"
#include "model/SkillInstalls.h"
#include "support/Fixtures.h"
#include "support/ModelFixture.h"
#include "support/ModelTestAccess.h"
#include "support/TaskSupport.h"
#include "support/WaitLimit.h"
#include "ui/kit/DataLabel.h"
#include "ui/kit/EmptyStateWidget.h"
#include "ui/kit/HeroCard.h"
#include "ui/kit/LabelValuePill.h"
#include "ui/kit/PillLabel.h"
#include "ui/kit/ScreenCard.h"
#include "ui/kit/SectionHeading.h"
#include "ui/kit/SelectableText.h"
#include "ui/screens/DirectoriesView.h"
#include "ui/screens/RootCard.h"
#include "ui/screens/RootSection.h"
#include "ui/shell/ContentView.h"

#include <QPushButton>
#include <QScopeGuard>
#include <QTest>

// Registers Theme::Tint with the meta-type system so it can be a QTest data column in card_data
// and be read back with QFETCH in card.
Q_DECLARE_METATYPE(Theme::Tint)

namespace {

// Each call draws a new random id, so two roots built from the same name still differ by id. The
// path is a fixed home prefix plus the name, so "team-skills" ends in "/team-skills". Kind starts
// as generic and the other fields keep their defaults until a test sets them.
SkillRoot root(const QString& name, bool autoDetected, bool writable) {
    SkillRoot root;
    root.id = QUuid::createUuid();
    root.name = name;
    root.path = QStringLiteral("/home/ada/") + name;
    root.kind = SkillRootKind::generic;
    root.isAutoDetected = autoDetected;
    root.isWritable = writable;
    return root;
}

// The skill id is the root's path, a slash and the name, so "alpha" in the "skills" root ends in
// "/skills/alpha". rootID is what lets the catalog count the skill toward that root's Skills pill.
LocalSkill skillIn(const SkillRoot& root, const QString& name) {
    LocalSkill skill;
    skill.id = root.path + u'/' + name;
    skill.rootID = root.id;
    skill.name = name;
    return skill;
}

// Uses isHidden rather than isVisible, so the answer reflects whether the child itself was hidden
// and not whether its ancestors are shown. Precondition: a descendant with that object name
// exists.
bool shows(const QWidget* parent, const QString& name) {
    return !parent->findChild<QWidget*>(name)->isHidden();
}

} // namespace

// ModelFixture supplies the model, the clock and the environment's home that the tests use, plus
// setUpFixture and tearDownFixture.
class TestDirectoriesView : public QObject, public ModelFixture {
    Q_OBJECT

private slots:
    // Runs once before the first test function, so the application exists before any widget is
    // built.
    void initTestCase() { WidgetTest::setUpApplication(); }
    void init();
    void cleanup();

    void withoutRootsOnlyTheHeroAndTheEmptyState();
    void rootsStandInTwoSections();
    void card_data();
    void card();
    void removeStoresTheConfirmation();
    void cardsKeepTheirIdentityAndRenewTheScanAge();
    void discoveredFoldersAfterARefresh();
    void turnOnBringsAFoundDirectoryBack();
    void rootCardTextsRead_data();
    void rootCardTextsRead();
    void screenshots();

private:
    std::unique_ptr<DirectoriesView> shownView();
};

// QTest calls this before every test function and every data row, so each row starts with an empty
// fixture and a new model.
void TestDirectoriesView::init() {
    setUpFixture();
    model = makeModel();
}

void TestDirectoriesView::cleanup() {
    tearDownFixture();
}

// The view gets the model, its catalog and its installs, with the same column count as the content
// shell. The fixed 1120 by 860 size is what the layout checks depend on: two columns, a gap of at
// least 18 and card widths of 288 to 520.
std::unique_ptr<DirectoriesView> TestDirectoriesView::shownView() {
    auto view = std::make_unique<DirectoriesView>(*model, model->catalog(), model->installs(),
                                                  ContentView::directoryGridColumns());
    view->resize(1120, 860);
    view->show();
    // Waiting for exposure makes geometry and visibility real before the caller checks them; the
    // result is dropped because the checks that follow would fail anyway.
    [[maybe_unused]] const bool exposed = QTest::qWaitForWindowExposed(view.get());
    return view;
}

// No roots are set here, so only the hero and the empty state should show, with no sections and no
// guidance.
void TestDirectoriesView::withoutRootsOnlyTheHeroAndTheEmptyState() {
    auto view = shownView();
    QCOMPARE(view->hero()->screenName(), QStringLiteral("Directories"));
    QCOMPARE(view->hero()->sentence(),
             QStringLiteral("Control where Vesk discovers skills and which directories it is "
                            "allowed to write to."));
    QCOMPARE(view->hero()->explanation(),
             QStringLiteral("Managed directories are safe install targets. Discovered "
                            "directories improve visibility across Codex, Claude, Cursor, and "
                            "plugin caches without turning those directories into write "
                            "targets."));
    QVERIFY(view->emptyState()->isVisible());
    auto* empty = view->emptyState()->findChild<EmptyStateWidget*>();
    QCOMPARE(empty->symbol(), QStringLiteral("folder.badge.plus"));
    QCOMPARE(empty->title(), QStringLiteral("No Directories Yet"));
    QCOMPARE(empty->description(), QStringLiteral("Add a Codex, Claude, Cursor, or generic skill "
                                                  "directory to start indexing local skills."));
    // The empty state must fill the screen: at least 320 high and more than 1000 of the view's
    // 1120 width.
    QVERIFY(view->emptyState()->height() >= 320);
    QVERIFY(view->emptyState()->width() > 1000);
    QVERIFY(!view->managedSection()->isVisible());
    QVERIFY(!view->discoveredSection()->isVisible());
    QVERIFY(!view->guidance()->isVisible());
}

void TestDirectoriesView::rootsStandInTwoSections() {
    // team is added by hand and writable, so it is managed. codex (found, writable) and plugin
    // (found, read-only) both land among the discovered ones, which shows that auto-detection, not
    // writability, picks the section.
    const SkillRoot team = root(QStringLiteral("team-skills"), false, true);
    const SkillRoot codex = root(QStringLiteral("codex"), true, true);
    const SkillRoot plugin = root(QStringLiteral("plugin-cache"), true, false);
    // The roots are passed in the order codex, team, plugin so the discovered order can be checked
    // against the model's order with team removed.
    ModelTestAccess::setRoots(model->installs(), {codex, team, plugin});
    auto view = shownView();

    QVERIFY(!view->emptyState()->isVisible());
    QCOMPARE(view->managedSection()->heading()->title(), QStringLiteral("Managed Directories"));
    QCOMPARE(view->managedSection()->heading()->summary(),
             QStringLiteral("Editable install targets that Vesk can write to and keep in sync."));
    QCOMPARE(view->discoveredSection()->heading()->title(),
             QStringLiteral("Discovered Directories"));
    QCOMPARE(view->discoveredSection()->heading()->summary(),
             QStringLiteral("Indexed automatically for visibility, but treated as discovery-only "
                            "until you add them as managed directories."));
    QCOMPARE(view->managedSection()->cards().size(), 1);
    QCOMPARE(view->managedSection()->cards()[0]->root().id, team.id);
    // Found ones keep the model's order, writable or not.
    QCOMPARE(view->discoveredSection()->cards().size(), 2);
    QCOMPARE(view->discoveredSection()->cards()[0]->root().id, codex.id);
    QCOMPARE(view->discoveredSection()->cards()[1]->root().id, plugin.id);
    // Two columns: the second discovered card stands beside the first.
    RootCard* first = view->discoveredSection()->cards()[0];
    RootCard* second = view->discoveredSection()->cards()[1];
    QCOMPARE(first->y(), second->y());
    // The second card must start at least 18 pixels past the first card's right edge, which is the
    // gap between columns.
    QVERIFY(second->x() >= first->x() + first->width() + 18);
    QVERIFY(first->width() >= 288 && first->width() <= 520);
    // The single managed card keeps its column's width.
    QCOMPARE(view->managedSection()->cards()[0]->width(), first->width());

    QVERIFY(view->guidance()->isVisible());
    // The guidance texts are gathered in findChildren order, so the expected list gives heading
    // first, then body.
    QStringList guidance;
    for (const DataLabel* label : view->guidance()->findChildren<DataLabel*>())
        guidance.append(label->fullText());
    QCOMPARE(guidance, QStringList({"How directories work",
                                    "Use managed directories for the copies you want to edit or "
                                    "install into. Keep discovered directories read-only when "
                                    "they come from plugin caches or other app-managed "
                                    "directories."}));

    // Only found directories: no managed section at all.
    ModelTestAccess::setRoots(model->installs(), {codex});
    QVERIFY(!view->managedSection()->isVisible());
    QVERIFY(view->discoveredSection()->isVisible());
    QVERIFY(view->guidance()->isVisible());
}

// One row per combination of auto-detected, writable and enabled. Only the writable manual row
// gets the green tint, and the rest are secondary. Remove shows only for manual roots, and Turn On
// only for the found root that is turned off.
void TestDirectoriesView::card_data() {
    QTest::addColumn<bool>("autoDetected");
    QTest::addColumn<bool>("writable");
    QTest::addColumn<bool>("enabled");
    QTest::addColumn<QString>("pill");
    QTest::addColumn<Theme::Tint>("tint");
    QTest::addColumn<QString>("sentence");
    QTest::addColumn<QString>("origin");
    QTest::addColumn<bool>("removable");
    QTest::addColumn<bool>("turnOn");

    const QString discoverOnly("This directory is indexed for discovery, but Vesk should not "
                               "treat it as a managed install target.");
    const Theme::Tint secondary = Theme::ColorRole::secondary;
    QTest::newRow("added, writable")
        << false << true << true << "Managed Directory" << Theme::Tint(Theme::NamedColor::green)
        << "Vesk can safely install into and edit this user-managed directory."
        << "Manual" << true << false;
    QTest::newRow("added, read-only") << false << false << true << "Discover Only" << secondary
                                      << discoverOnly << "Manual" << true << false;
    QTest::newRow("found, writable")
        << true << true << true << "Detected Writable" << secondary
        << "This directory was discovered automatically and is writable, but it was not added "
           "as an explicit managed target."
        << "Auto-detected" << false << false;
    // Discovery would bring a found directory back: it offers no removal.
    QTest::newRow("found, read-only") << true << false << true << "Discover Only" << secondary
                                      << discoverOnly << "Auto-detected" << false << false;
    // One turned off by an earlier build or by hand can be turned on again.
    QTest::newRow("found, turned off") << true << false << false << "Discover Only" << secondary
                                       << discoverOnly << "Auto-detected" << false << true;
}

// One root, kind claudeCommands, with a note padded by blanks, scanned five minutes before the
// fixture clock's now and holding two skills. The section is chosen from the row's autoDetected
// flag.
void TestDirectoriesView::card() {
    QFETCH(bool, autoDetected);
    QFETCH(bool, writable);
    QFETCH(bool, enabled);
    QFETCH(QString, pill);
    QFETCH(Theme::Tint, tint);
    QFETCH(QString, sentence);
    QFETCH(QString, origin);
    QFETCH(bool, removable);
    QFETCH(bool, turnOn);

    SkillRoot shown = root(QStringLiteral("skills"), autoDetected, writable);
    shown.enabled = enabled;
    shown.kind = SkillRootKind::claudeCommands;
    shown.note = QStringLiteral("  Legacy import-only directory ");
    // -5 * 60 is -300 seconds, which the card must render as "Scanned 5 minutes ago".
    shown.lastScannedAt = clock->now().addSecs(-5 * 60);
    ModelTestAccess::setRoots(model->installs(), {shown});
    // Both skills carry the root's id, so the Skills pill must read "2".
    model->catalog().setLocalSkills({skillIn(shown, "alpha"), skillIn(shown, "beta")});
    auto view = shownView();
    RootSection* section = autoDetected ? view->discoveredSection() : view->managedSection();
    RootCard* card = section->cards().constFirst();

    QCOMPARE(WidgetTest::labelText(card, "rootName"), QStringLiteral("skills"));
    QCOMPARE(card->findChild<SelectableText*>("rootPath")->text(),
             QStringLiteral("/home/ada/skills"));
    auto* statusPill = card->findChild<PillLabel*>("rootStatusPill");
    QCOMPARE(statusPill->text(), pill);
    QVERIFY(statusPill->tint() == tint);
    QCOMPARE(card->findChild<LabelValuePill*>("rootTypePill")->label(), QStringLiteral("Type"));
    QCOMPARE(card->findChild<LabelValuePill*>("rootTypePill")->value(),
             QStringLiteral("Claude Commands"));
    QCOMPARE(card->findChild<LabelValuePill*>("rootSkillsPill")->label(), QStringLiteral("Skills"));
    QCOMPARE(card->findChild<LabelValuePill*>("rootSkillsPill")->value(), QStringLiteral("2"));
    QCOMPARE(WidgetTest::labelText(card, "rootOrigin"), origin);
    QCOMPARE(WidgetTest::labelText(card, "rootStatusText"), sentence);
    // The note as it is stored, blanks and all.
    QCOMPARE(WidgetTest::labelText(card, "rootNote"),
             QStringLiteral("  Legacy import-only directory "));
    QCOMPARE(WidgetTest::labelText(card, "rootScanned"), QStringLiteral("Scanned 5 minutes ago"));
    QVERIFY(shows(card, "rootScanned"));
    QVERIFY(!shows(card, "rootScanError"));
    // The off note shows only when the root is disabled, yet its text is checked in every row, so
    // the label holds its text even while hidden.
    QCOMPARE(shows(card, "rootOffNote"), !enabled);
    QCOMPARE(WidgetTest::labelText(card, "rootOffNote"),
             QStringLiteral("Turned off: Vesk no longer scans this directory."));
    auto* remove = card->findChild<QPushButton*>("removeRootButton");
    // Uses isHidden, so this compares the button's own hidden flag with the row's expectation.
    QCOMPARE(!remove->isHidden(), removable);
    QCOMPARE(remove->text(), QStringLiteral("Remove"));
    auto* turnOnButton = card->findChild<QPushButton*>("turnOnRootButton");
    QCOMPARE(!turnOnButton->isHidden(), turnOn);
    QCOMPARE(turnOnButton->text(), QStringLiteral("Turn On"));
}

// A manual root with no note, a scan error and a scan time of now.
void TestDirectoriesView::removeStoresTheConfirmation() {
    SkillRoot team = root(QStringLiteral("team-skills"), false, true);
    team.note = QString();
    team.scanError = QStringLiteral("The folder could not be read.");
    team.lastScannedAt = clock->now();
    ModelTestAccess::setRoots(model->installs(), {team});
    auto view = shownView();
    RootCard* card = view->managedSection()->cards().constFirst();
    // A failed scan says why in red, in place of when it ran; an empty note shows nothing.
    QVERIFY(shows(card, "rootScanError"));
    QCOMPARE(WidgetTest::labelText(card, "rootScanError"),
             QStringLiteral("The folder could not be read."));
    auto* error = card->findChild<DataLabel*>("rootScanError");
    // The error's text colour must equal the theme's red text colour worked out for the view's
    // palette.
    QCOMPARE(error->palette().color(QPalette::WindowText),
             Theme::textColor(Theme::NamedColor::red, view->palette()));
    QVERIFY(!shows(card, "rootScanned"));
    QVERIFY(!shows(card, "rootNote"));

    QTest::mouseClick(card->findChild<QPushButton*>("removeRootButton"), Qt::LeftButton);
    // The click only stores a pending confirmation on the model; its title and message are
    // checked, and the root list still holds one root.
    QVERIFY(model->pendingConfirmation());
    QCOMPARE(model->pendingConfirmation()->title, QStringLiteral("Remove Directory"));
    QCOMPARE(model->pendingConfirmation()->message,
             QStringLiteral("Remove directory team-skills from Vesk? Files on disk will stay "
                            "untouched."));
    // Nothing is removed before the user confirms.
    QCOMPARE(model->installs().roots().size(), 1);
}

// Setting focus inside the card lets the test prove that the same widget, not a rebuilt one,
// survives a change of roots.
void TestDirectoriesView::cardsKeepTheirIdentityAndRenewTheScanAge() {
    SkillRoot team = root(QStringLiteral("team-skills"), false, true);
    team.lastScannedAt = clock->now();
    ModelTestAccess::setRoots(model->installs(), {team});
    auto view = shownView();
    RootCard* card = view->managedSection()->cards().constFirst();
    card->findChild<SelectableText*>("rootPath")->setFocus();

    const SkillRoot other = root(QStringLiteral("other"), false, true);
    // other comes first, so team's card moves to index 1. The pointer must be unchanged and the
    // path field must keep focus.
    ModelTestAccess::setRoots(model->installs(), {other, team});
    QCOMPARE(view->managedSection()->cards().size(), 2);
    QCOMPARE(view->managedSection()->cards()[1], card);
    QVERIFY(card->findChild<SelectableText*>("rootPath")->hasFocus());

    // The age is worked out again when the screen shows again.
    QCOMPARE(WidgetTest::labelText(card, "rootScanned"), QStringLiteral("Scanned 0 seconds ago"));
    // 2 * 3600 is 7200 seconds; after the hide and show the label must read "Scanned 2 hours ago"
    // instead of "0 seconds ago".
    clock->advance(2 * 3600);
    view->hide();
    view->show();
    QCOMPARE(WidgetTest::labelText(card, "rootScanned"), QStringLiteral("Scanned 2 hours ago"));
}

void TestDirectoriesView::discoveredFoldersAfterARefresh() {
    // Two real skill folders are written under the fixture home's codex skills folder so discovery
    // has something to find.
    Fixtures::makeSkill(env->home() + "/.codex/skills/alpha", "alpha");
    Fixtures::makeSkill(env->home() + "/.codex/skills/beta", "beta");
    WidgetTest::start(*model);
    auto view = shownView();
    QVERIFY(!view->managedSection()->isVisible());
    RootCard* codex = nullptr;
    // Picks the last discovered card whose root is of the codexSkills kind; the check that follows
    // fails if there is none.
    for (RootCard* card : view->discoveredSection()->cards()) {
        if (card->root().kind == SkillRootKind::codexSkills)
            codex = card;
    }
    QVERIFY(codex);
    QCOMPARE(codex->findChild<LabelValuePill*>("rootSkillsPill")->value(), QStringLiteral("2"));
    QCOMPARE(codex->findChild<LabelValuePill*>("rootTypePill")->value(),
             QStringLiteral("Codex Skills"));
    QCOMPARE(WidgetTest::labelText(codex, "rootScanned"), QStringLiteral("Scanned 0 seconds ago"));
}

void TestDirectoriesView::turnOnBringsAFoundDirectoryBack() {
    Fixtures::makeSkill(env->home() + "/.codex/skills/alpha", "alpha");
    WidgetTest::start(*model);
    // Reads the roots again on every call, so the polling checks below see the model's latest
    // state. It returns a default root when no found codexSkills root exists.
    const auto codexRoot = [this] {
        for (const SkillRoot& each : model->installs().roots()) {
            if (each.kind == SkillRootKind::codexSkills && each.isAutoDetected)
                return each;
        }
        return SkillRoot();
    };
    SkillRoot off = codexRoot();
    QVERIFY(off.enabled);
    off.enabled = false;
    // Copies the root list, swaps in the disabled copy by id and stores the whole list back, so
    // the other roots are left unchanged.
    QList<SkillRoot> roots = model->installs().roots();
    for (SkillRoot& each : roots) {
        if (each.id == off.id)
            each = off;
    }
    ModelTestAccess::setRoots(model->installs(), roots);
    // After the awaited refresh the disabled root must hold no skills, which shows that a
    // turned-off root is not scanned.
    Fixtures::awaitTask(model->refresh(std::nullopt, false, false));
    QCOMPARE(model->catalog().skillCountInRoot(off.id), 0);
    auto view = shownView();
    RootCard* card = nullptr;
    for (RootCard* each : view->discoveredSection()->cards()) {
        if (each->root().id == off.id)
            card = each;
    }
    QVERIFY(card);
    QVERIFY(shows(card, "rootOffNote"));
    QVERIFY(!shows(card, "removeRootButton"));

    // Turning the root on completes asynchronously, so the test polls up to the wait limit: first
    // for the root to be enabled, then for the same card's Skills pill to reach "1".
    QTest::mouseClick(card->findChild<QPushButton*>("turnOnRootButton"), Qt::LeftButton);
    QTRY_VERIFY_WITH_TIMEOUT(codexRoot().enabled, Fixtures::kWaitLimitMs);
    QTRY_COMPARE_WITH_TIMEOUT(card->findChild<LabelValuePill*>("rootSkillsPill")->value(),
                              QStringLiteral("1"), Fixtures::kWaitLimitMs);
    QVERIFY(!shows(card, "rootOffNote"));
    QVERIFY(!shows(card, "turnOnRootButton"));
    QVERIFY(!model->errorMessage());
}

// One data row per palette supplied by the shared widget test support.
void TestDirectoriesView::rootCardTextsRead_data() {
    WidgetTest::addPaletteRows();
}

// A directory's card with its note, its scan error and its Remove button reads in every
// palette, as its pixels are painted.
void TestDirectoriesView::rootCardTextsRead() {
    QFETCH(QPalette, palette);
    WidgetTest::usePalette(palette);
    // The guard restores the light palette on every exit, including a failed check, so later tests
    // never run in this row's palette.
    const auto restore = qScopeGuard([] { WidgetTest::usePalette(WidgetTest::lightPalette()); });
    SkillRoot team = root(QStringLiteral("team-skills"), false, true);
    team.note = QStringLiteral("Shared with the platform team.");
    team.lastScannedAt = clock->now().addSecs(-3 * 60);
    SkillRoot plugin = root(QStringLiteral("Codex Plugin: Linear"), true, false);
    plugin.kind = SkillRootKind::codexSkills;
    plugin.scanError = QStringLiteral("The folder could not be read: permission denied.");
    ModelTestAccess::setRoots(model->installs(), {team, plugin});
    auto view = shownView();
    view->resize(1120, 900);
    // The shot's file name comes from the data tag with blanks turned into hyphens, so a tag "a b"
    // gives "directories-texts-a-b".
    WidgetTest::saveShot(view.get(),
                         QStringLiteral("directories-texts-") +
                             QString::fromLatin1(QTest::currentDataTag()).replace(u' ', u'-'));
    // unshownTexts returns the texts from the list that are not shown, so an empty list means the
    // note, the error and the Remove label all show.
    QCOMPARE(WidgetTest::unshownTexts(view.get(), {*team.note, *plugin.scanError, "Remove"}),
             QStringList());
    QCOMPARE(WidgetTest::faintTexts(view.get()), QStringList());
}

void TestDirectoriesView::screenshots() {
    SkillRoot team = root(QStringLiteral("team-skills"), false, true);
    // A path far longer than a card column, which must still count as shown text below.
    team.path = QStringLiteral("/home/ada/work/platform-engineering/shared/agent-skills/"
                               "release-management/team-skills");
    team.note = QStringLiteral("Shared with the platform team.");
    team.lastScannedAt = clock->now().addSecs(-3 * 60);
    SkillRoot codex = root(QStringLiteral("skills"), true, true);
    codex.kind = SkillRootKind::codexSkills;
    codex.path = env->home() + "/.codex/skills";
    codex.lastScannedAt = clock->now().addSecs(-3 * 60);
    SkillRoot plugin = root(QStringLiteral("Codex Plugin: Linear"), true, false);
    plugin.kind = SkillRootKind::codexSkills;
    plugin.note = QStringLiteral("Auto-detected cached skills for the Codex plugin Linear.");
    plugin.scanError = QStringLiteral("The folder could not be read: permission denied.");
    SkillRoot commands = root(QStringLiteral("commands"), true, true);
    commands.kind = SkillRootKind::claudeCommands;
    // A found root that is turned off, so its card carries the off note that is checked below.
    commands.enabled = false;
    commands.note = QStringLiteral("Legacy import-only directory");
    ModelTestAccess::setRoots(model->installs(), {team, codex, plugin, commands});
    // team holds one skill and codex two; plugin and commands hold none.
    model->catalog().setLocalSkills({skillIn(team, "a"), skillIn(codex, "b"), skillIn(codex, "c")});
    auto view = shownView();
    view->resize(1120, 1500);
    WidgetTest::saveShot(view.get(), QStringLiteral("directories-light"));
    QCOMPARE(WidgetTest::faintTexts(view.get()), QStringList());
    QCOMPARE(WidgetTest::unshownTexts(view.get(), {"Managed Directories", "Discovered Directories",
                                                   team.name, team.path, *team.note, plugin.name,
                                                   *plugin.scanError, commands.name,
                                                   "Turned off: Vesk no longer scans this "
                                                   "directory."}),
             QStringList());
    // While roots exist, the empty-state title must be the one text reported as not shown.
    QCOMPARE(WidgetTest::unshownTexts(view.get(), {"No Directories Yet"}),
             QStringList({"No Directories Yet"}));
    WidgetTest::usePalette(WidgetTest::darkPalette());
    WidgetTest::saveShot(view.get(), QStringLiteral("directories-dark"));
    QCOMPARE(WidgetTest::faintTexts(view.get()), QStringList());
    // After the switch to the dark palette, the view must also paint on the dark palette's
    // colours, not only keep its texts readable.
    QVERIFY(WidgetTest::paintsOnPalette(view.get(), WidgetTest::darkPalette()));
    WidgetTest::usePalette(WidgetTest::lightPalette());

    // Clearing the roots on the shown view must bring the empty state back and remove team's card
    // text.
    ModelTestAccess::setRoots(model->installs(), {});
    view->resize(1120, 700);
    WidgetTest::saveShot(view.get(), QStringLiteral("directories-empty"));
    QCOMPARE(WidgetTest::faintTexts(view.get()), QStringList());
    QCOMPARE(WidgetTest::unshownTexts(view.get(), {"No Directories Yet"}), QStringList());
    QCOMPARE(WidgetTest::unshownTexts(view.get(), {team.name}), QStringList({team.name}));
}

// Creates the application object and runs the private slots in the order they are declared.
QTEST_MAIN(TestDirectoriesView)
#include "tst_directoriesview.moc"
