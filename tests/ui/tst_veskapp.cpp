/*
 * Tests the application shell: init builds a VeskApp over a fixture home that has finished
 * onboarding, with its own settings storage, and cleanup takes it all down again. Each test drives
 * the main window through its menus, actions, panel, size and palette, or asks the run to end. The
 * quit tests set up a tray first: the window hides on close, Qt no longer quits when the last
 * window closes, and a window that refuses to close stays open. They then make the request inside
 * QApplication::exec through runEndsDuring, which fails if the loop is still running when the wait
 * limit passes.
 */
#include "WidgetTestSupport.h"

#include "model/SkillCatalog.h"
#include "model/SkillEditor.h"
#include "support/Fixtures.h"
#include "support/ModelFixture.h"
#include "support/WaitLimit.h"
#include "ui/kit/ButtonRole.h"
#include "ui/shell/ContentView.h"
#include "ui/shell/MainWindow.h"
#include "ui/shell/MenuBarView.h"
#include "ui/shell/VeskApp.h"

#include <QAction>
#include <QApplication>
#include <QCloseEvent>
#include <QLineEdit>
#include <QMenu>
#include <QMenuBar>
#include <QMessageBox>
#include <QPushButton>
#include <QScopeGuard>
#include <QScreen>
#include <QTest>
#include <QTimer>

#include <csignal>
#include <functional>

using Fixtures::makeSkill;

namespace {

// How the run is asked to end.
enum class QuitRequest { fileQuit, shortcut, terminationSignal, closeWindow };

// A top-level window that stays open through a quit, as the tray icon's own window did on an
// X11 desktop once the main window had stopped Qt from closing the windows after it.
class WindowThatStaysOpen : public QWidget {
protected:
    // Every close is refused, so this window is still open when a quit arrives. The run must then
    // end through the quit itself, not through the last window closing.
    void closeEvent(QCloseEvent* event) override { event->ignore(); }
};

} // namespace
// Registers QuitRequest so QTest data columns and QFETCH can carry it.
Q_DECLARE_METATYPE(QuitRequest)

class TestVeskApp : public QObject, public ModelEnvironmentFixture {
    Q_OBJECT

private slots:
    void initTestCase() { WidgetTest::setUpApplication(); }
    void init();
    void cleanup();

    void windowStartsTheModel();
    void sourcesItemsFollowTheFlag();
    void refreshTitle_data();
    void refreshTitle();
    void refreshIsDisabledWhileRefreshing();
    void withoutTrayTheWindowMenuOpensThePanel();
    void windowFitsALaptopScreen();
    void fieldHintsRead_data();
    void fieldHintsRead();
    void quitEndsTheRunWhileATrayKeepsTheWindow_data();
    void quitEndsTheRunWhileATrayKeepsTheWindow();
    void unsavedEditsAreDiscardedOnlyWhenConfirmed_data();
    void unsavedEditsAreDiscardedOnlyWhenConfirmed();
    void terminationSignalEndsTheRunWithoutAsking();

private:
    QStringList visibleItems(const QString& menu) const;
    // Stands in for a tray and its icon's window: the offscreen platform has none.
    void actAsIfATrayIconExists();
    void request(QuitRequest request);
    // Selects alpha and edits its body without saving.
    void editWithoutSaving();
    // Runs `steps` inside the application's event loop, the one a quit ends; true when the run
    // ended with code 0 before the wait limit.
    bool runEndsDuring(const std::function<void()>& steps);

    // app is built over *settings, so cleanup resets app before settings.
    std::unique_ptr<QSettings> settings;
    std::unique_ptr<VeskApp> app;
    std::unique_ptr<WindowThatStaysOpen> trayIconWindow;
};

void TestVeskApp::init() {
    setUpFixture();
    settings = WidgetTest::sceneStorage(*env);
    WidgetTest::completeOnboarding(*env);
    // The model comes from a factory that calls makeModel, so each test's app has a model over
    // that test's fixture. windowStartsTheModel shows that the model does not start until the
    // window is shown.
    app = std::make_unique<VeskApp>([this] { return makeModel(); },
                                    &WidgetTest::draftingServiceWithoutHelper, *settings);
}

void TestVeskApp::cleanup() {
    // The QApplication outlives each test, and actAsIfATrayIconExists turns quitting on the last
    // window closed off. Restoring it here keeps the next test from inheriting a tray setup.
    QApplication::setQuitOnLastWindowClosed(true);
    // The order is the tray window, then the app, then the settings it was built over, and the
    // fixture last.
    trayIconWindow.reset();
    app.reset();
    settings.reset();
    tearDownFixture();
}

// Finds the menu by object name under the main window's menu bar. Hidden actions are skipped and
// separators become "-", so the lists compared below show exactly what the experiment flag hides.
// The named menu must exist.
QStringList TestVeskApp::visibleItems(const QString& menu) const {
    QStringList items;
    for (QAction* action : app->mainWindow().menuBar()->findChild<QMenu*>(menu)->actions()) {
        if (action->isVisible())
            items.append(action->isSeparator() ? QStringLiteral("-") : action->text());
    }
    return items;
}

void TestVeskApp::windowStartsTheModel() {
    // The offscreen platform offers no tray, so the app runs without a tray icon.
    QVERIFY(!app->hasTrayIcon());
    MainWindow& window = app->mainWindow();
    QVERIFY(!app->model().hasStarted());
    app->showMainWindow();
    QVERIFY(app->model().hasStarted());
    QTRY_VERIFY_WITH_TIMEOUT(app->model().hasCompletedInitialRefresh(), Fixtures::kWaitLimitMs);
    // Without a tray, closing the last window ends the run.
    QVERIFY(QApplication::quitOnLastWindowClosed());
    // true means the window accepted the close instead of hiding into a tray.
    QVERIFY(window.close());
    QVERIFY(!window.isVisible());
}

void TestVeskApp::sourcesItemsFollowTheFlag() {
    app->showMainWindow();
    // With githubSources off, Sources is hidden in both the sources menu and the view menu.
    QCOMPARE(visibleItems(QStringLiteral("sourcesMenu")), QStringList{"Directories"});
    QCOMPARE(visibleItems(QStringLiteral("viewMenu")),
             (QStringList{"Skills", "Experiments", "Directories", "-", "Refresh Skills"}));
    app->model().setExperiment(ExperimentFlag::githubSources, true);
    QCOMPARE(visibleItems(QStringLiteral("sourcesMenu")), (QStringList{"Sources", "Directories"}));
    QCOMPARE(
        visibleItems(QStringLiteral("viewMenu")),
        (QStringList{"Skills", "Experiments", "Directories", "Sources", "-", "Refresh Skills"}));
    // Triggering the view menu's second action must move the sidebar to experiments. Destinations
    // are compared through toString so that a failure prints their names.
    app->mainWindow().menuBar()->findChild<QMenu*>("viewMenu")->actions().at(1)->trigger();
    QCOMPARE(toString(app->model().selectedSidebarDestination()),
             toString(SidebarDestination::experiments));
    // Once the flag is on, the first action of the sources menu leads to the GitHub sources
    // destination.
    app->mainWindow().menuBar()->findChild<QMenu*>("sourcesMenu")->actions().at(0)->trigger();
    QCOMPARE(toString(app->model().selectedSidebarDestination()),
             toString(SidebarDestination::githubSources));
}

void TestVeskApp::refreshTitle_data() {
    QTest::addColumn<SidebarDestination>("destination");
    QTest::addColumn<QString>("title");
    // The refresh action's title follows the selected destination; experiments gives "Refresh
    // App".
    QTest::newRow("skills") << SidebarDestination::skills << "Refresh Skills";
    QTest::newRow("experiments") << SidebarDestination::experiments << "Refresh App";
    QTest::newRow("directories") << SidebarDestination::directories << "Refresh Directories";
    QTest::newRow("sources") << SidebarDestination::githubSources << "Refresh Sources";
    QTest::newRow("settings") << SidebarDestination::settings << "Refresh Settings";
}

void TestVeskApp::refreshTitle() {
    QFETCH(SidebarDestination, destination);
    QFETCH(QString, title);
    app->showMainWindow();
    auto* refresh = app->mainWindow().findChild<QAction*>(QStringLiteral("refreshAction"));
    app->model().setSelectedSidebarDestination(destination);
    QCOMPARE(refresh->text(), title);
    // The shortcut stays Ctrl+R whichever title is shown.
    QCOMPARE(refresh->shortcut(), QKeySequence(QStringLiteral("Ctrl+R")));
}

void TestVeskApp::refreshIsDisabledWhileRefreshing() {
    app->showMainWindow();
    // The Ctrl+R key click below reaches the action only while the window is active.
    QVERIFY(QTest::qWaitForWindowActive(&app->mainWindow()));
    // The initial refresh started by showMainWindow must end first, so that Ctrl+R meets an
    // enabled action and starts a new refresh.
    QTRY_VERIFY_WITH_TIMEOUT(!app->model().isRefreshing(), Fixtures::kWaitLimitMs);
    auto* refresh = app->mainWindow().findChild<QAction*>(QStringLiteral("refreshAction"));
    QVERIFY(refresh->isEnabled());
    // What the item showed while the refresh ran.
    QList<bool> enabledWhileRefreshing;
    // Records the action's enabled state each time isRefreshing turns true. Expecting exactly
    // {false} proves that one refresh started and that the action was disabled while it ran.
    connect(&app->model(), &AppModel::isRefreshingChanged, this, [&] {
        if (app->model().isRefreshing())
            enabledWhileRefreshing.append(refresh->isEnabled());
    });
    QTest::keyClick(&app->mainWindow(), Qt::Key_R, Qt::ControlModifier);
    QTRY_COMPARE_WITH_TIMEOUT(enabledWhileRefreshing, QList<bool>{false}, Fixtures::kWaitLimitMs);
    QTRY_VERIFY_WITH_TIMEOUT(!app->model().isRefreshing(), Fixtures::kWaitLimitMs);
    QVERIFY(refresh->isEnabled());
    // The manual refresh shows up as the first activity entry.
    QCOMPARE(app->model().activity().constFirst().message, QStringLiteral("Manual refresh"));
}

void TestVeskApp::withoutTrayTheWindowMenuOpensThePanel() {
    app->showMainWindow();
    auto* open = app->mainWindow().findChild<QAction*>(QStringLiteral("menuBarPanelAction"));
    QVERIFY(open);
    open->trigger();
    QVERIFY(app->menuBarPanel().isVisible());
    // The panel opens as a popup window.
    QVERIFY(app->menuBarPanel().windowFlags().testFlag(Qt::Popup));
    app->menuBarPanel().hide();
    // "Open App" brings the window back.
    app->mainWindow().hide();
    // Emitting the signal directly acts as the panel's "Open App" button.
    Q_EMIT app->menuBarPanel().openMainWindowRequested();
    QVERIFY(app->mainWindow().isVisible());
}

void TestVeskApp::actAsIfATrayIconExists() {
    // Three steps set up a tray: closing the window hides it, the last window closing no longer
    // quits, and a small window stays open the way a tray icon's window does.
    app->mainWindow().setHidesOnClose(true);
    QApplication::setQuitOnLastWindowClosed(false);
    trayIconWindow = std::make_unique<WindowThatStaysOpen>();
    trayIconWindow->resize(22, 22);
    trayIconWindow->show();
}

// fileQuit triggers the window's quitAction, and shortcut sends Ctrl+Q, which needs the window
// active. terminationSignal raises SIGTERM in this process, so every test that uses it first calls
// quitOnTerminationSignals. closeWindow closes the window, which ends the run only when there is
// no tray.
void TestVeskApp::request(QuitRequest request) {
    MainWindow& window = app->mainWindow();
    switch (request) {
    case QuitRequest::fileQuit:
        window.findChild<QAction*>(QStringLiteral("quitAction"))->trigger();
        break;
    case QuitRequest::shortcut:
        QTest::keyClick(&window, Qt::Key_Q, Qt::ControlModifier);
        break;
    case QuitRequest::terminationSignal:
        ::raise(SIGTERM);
        break;
    case QuitRequest::closeWindow:
        window.close();
        break;
    }
}

// Needs a skill named alpha under the fixture home before the initial refresh. Both callers make
// it before the window is shown.
void TestVeskApp::editWithoutSaving() {
    const std::optional<CatalogEntry> alpha =
        app->model().catalog().catalogEntry(env->home() + "/.codex/skills/alpha");
    QVERIFY(alpha);
    app->model().catalog().selectEntry(alpha);
    SkillEditorDraft draft = app->model().editor().editorDraft();
    draft.body = QStringLiteral("Edited\n");
    app->model().editor().setEditorDraft(draft);
    QVERIFY(app->model().editor().hasUnsavedChanges());
}

// steps are queued with a zero timer, so they run only once exec has started the loop they must
// end. If the limit timer fires first, it clears endedInTime and exits with code 1. For example, a
// quit that never comes returns false after kWaitLimitMs.
bool TestVeskApp::runEndsDuring(const std::function<void()>& steps) {
    bool endedInTime = true;
    QTimer limit;
    limit.setSingleShot(true);
    connect(&limit, &QTimer::timeout, this, [&endedInTime] {
        endedInTime = false;
        QCoreApplication::exit(1);
    });
    limit.start(Fixtures::kWaitLimitMs);
    QTimer::singleShot(0, this, steps);
    // Blocks until something calls exit or quit on the application.
    const int code = QApplication::exec();
    return endedInTime && code == 0;
}

// A laptop's 1366 x 768 screen: the window opens no larger than the room there, and may be
// made as small as a screen with a panel and a title bar leaves.
void TestVeskApp::windowFitsALaptopScreen() {
    app->showMainWindow();
    MainWindow& window = app->mainWindow();
    QVERIFY(QTest::qWaitForWindowExposed(&window, Fixtures::kWaitLimitMs));
    const QRect room = window.screen()->availableGeometry();
    // The test's screen must have exactly this room available, so the bounds below are measured
    // against a laptop screen.
    QCOMPARE(room.size(), QSize(1366, 768));
    QVERIFY(window.frameGeometry().width() <= room.width());
    QVERIFY(window.frameGeometry().height() <= room.height());
    // The window must open larger than its minimum, so the resize below really shrinks it.
    QVERIFY(window.size() != window.minimumSize());
    // 48 + 40 = 88, so on this screen the minimum height may be at most 768 - 88 = 680.
    const int panelAndTitleBar = 48 + 40;
    QVERIFY(window.minimumWidth() <= room.width());
    QVERIFY(window.minimumHeight() <= room.height() - panelAndTitleBar);
    window.resize(window.minimumSize());
    // The platform may apply the resize later, so the size is polled.
    QTRY_COMPARE_WITH_TIMEOUT(window.size(), window.minimumSize(), Fixtures::kWaitLimitMs);
    WidgetTest::saveShot(&window, QStringLiteral("main-window-minimum"));
}

void TestVeskApp::fieldHintsRead_data() {
    QTest::addColumn<bool>("dark");
    QTest::newRow("light") << false;
    QTest::newRow("dark") << true;
}

// The hint an empty field shows reads over the field and over the window, also where the
// platform theme leaves the placeholder colour at its default.
void TestVeskApp::fieldHintsRead() {
    QFETCH(bool, dark);
    const QPalette palette = dark ? WidgetTest::darkPalette() : WidgetTest::lightPalette();
    // Both palettes keep the default placeholder colour, so both rows check that the window's
    // field hints read well without help from the theme.
    QCOMPARE(palette.color(QPalette::PlaceholderText), QColor(0, 0, 0, 128));
    // The theme's palette is there before the window, as at start-up.
    WidgetTest::usePalette(palette);
    // The guard puts the light palette back even when a check below returns early, so later tests
    // do not start in dark.
    const auto restore = qScopeGuard([] { WidgetTest::usePalette(WidgetTest::lightPalette()); });
    app->showMainWindow();
    MainWindow& window = app->mainWindow();
    QVERIFY(QTest::qWaitForWindowExposed(&window, Fixtures::kWaitLimitMs));
    WidgetTest::saveShot(&window, dark ? QStringLiteral("window-field-hints-dark")
                                       : QStringLiteral("window-field-hints-light"));
    QStringList hints;
    // Only fields that show a hint are checked. Each hint's colour from the field palette is
    // blended over the Base and Window colours of the theme palette. The blend must reach a
    // contrast ratio of at least 4.5 against that ground, and a failure names the field, the hint
    // and the ground.
    for (const QLineEdit* field : window.findChildren<QLineEdit*>()) {
        if (field->placeholderText().isEmpty())
            continue;
        hints.append(field->placeholderText());
        const QColor hint = field->palette().color(QPalette::PlaceholderText);
        for (const QPalette::ColorRole under : {QPalette::Base, QPalette::Window}) {
            const QColor ground = palette.color(under);
            QVERIFY2(WidgetTest::contrastRatio(WidgetTest::composited(hint, ground), ground) >= 4.5,
                     qPrintable(field->placeholderText() + QStringLiteral(": ") +
                                hint.name(QColor::HexArgb) + QStringLiteral(" on ") +
                                ground.name()));
        }
    }
    // Requiring the search field's hint keeps a window with no hinted fields from passing.
    QVERIFY(hints.contains(QStringLiteral("Search skills")));
}

void TestVeskApp::quitEndsTheRunWhileATrayKeepsTheWindow_data() {
    QTest::addColumn<QuitRequest>("request");
    QTest::newRow("File > Quit") << QuitRequest::fileQuit;
    QTest::newRow("Ctrl+Q") << QuitRequest::shortcut;
    QTest::newRow("SIGTERM") << QuitRequest::terminationSignal;
}

void TestVeskApp::quitEndsTheRunWhileATrayKeepsTheWindow() {
    QFETCH(QuitRequest, request);
    // Set before any SIGTERM is raised, so the SIGTERM row asks the app to quit.
    app->quitOnTerminationSignals();
    actAsIfATrayIconExists();
    MainWindow& window = app->mainWindow();
    app->showMainWindow();
    QVERIFY(QTest::qWaitForWindowActive(&window, Fixtures::kWaitLimitMs));
    QTRY_VERIFY_WITH_TIMEOUT(app->model().hasCompletedInitialRefresh(), Fixtures::kWaitLimitMs);
    // Closing the window keeps the run in the tray.
    QVERIFY(!window.close());
    QVERIFY(!window.isVisible());
    // Shown and activated again, so the Ctrl+Q row's key click reaches it.
    app->showMainWindow();
    QVERIFY(QTest::qWaitForWindowActive(&window, Fixtures::kWaitLimitMs));
    // this-> is needed because the request parameter hides the member function of the same name.
    QVERIFY(runEndsDuring([&] { this->request(request); }));
}

void TestVeskApp::unsavedEditsAreDiscardedOnlyWhenConfirmed_data() {
    QTest::addColumn<bool>("tray");
    QTest::addColumn<bool>("windowShown");
    QTest::addColumn<QuitRequest>("request");
    QTest::newRow("File > Quit, tray") << true << true << QuitRequest::fileQuit;
    QTest::newRow("tray's Quit, window in the tray") << true << false << QuitRequest::fileQuit;
    QTest::newRow("Ctrl+Q, no tray") << false << true << QuitRequest::shortcut;
    QTest::newRow("closing the window, no tray") << false << true << QuitRequest::closeWindow;
}

void TestVeskApp::unsavedEditsAreDiscardedOnlyWhenConfirmed() {
    QFETCH(bool, tray);
    QFETCH(bool, windowShown);
    QFETCH(QuitRequest, request);
    // The skill exists before the window is shown, so the initial refresh lists alpha for
    // editWithoutSaving.
    makeSkill(env->home() + "/.codex/skills/alpha", "alpha", "First");
    if (tray)
        actAsIfATrayIconExists();
    MainWindow& window = app->mainWindow();
    app->showMainWindow();
    QVERIFY(QTest::qWaitForWindowActive(&window, Fixtures::kWaitLimitMs));
    QTRY_VERIFY_WITH_TIMEOUT(app->model().hasCompletedInitialRefresh(), Fixtures::kWaitLimitMs);
    editWithoutSaving();
    const SkillEditorDraft edited = app->model().editor().editorDraft();
    // In the row with the window in the tray, the window is hidden before the quit is asked for.
    if (!windowShown)
        window.hide();

    QStringList questions;
    bool keptAfterCancel = false;
    const bool ended = runEndsDuring([&] {
        this->request(request);
        // The question must be open as soon as the request returns. If it is not, the loop exits
        // with 1 so the test fails at once instead of waiting out the limit.
        QMessageBox* question = window.discardQuestion();
        if (!question)
            return QCoreApplication::exit(1);
        questions.append(question->text());
        WidgetTest::saveShot(question, QStringLiteral("quit-discard-question"));
        QCOMPARE(question->windowTitle(), QStringLiteral("Discard unsaved changes?"));
        // The escape button is the one Esc presses, and it must be Cancel.
        auto* cancel = question->escapeButton();
        QCOMPARE(cancel->text(), QStringLiteral("Cancel"));
        QTest::mouseClick(cancel, Qt::LeftButton);
        // Any quit would have closed the window by the next turn of the loop.
        QTimer::singleShot(0, this, [&] {
            // After Cancel, the window must be visible, the question gone and the draft unchanged.
            keptAfterCancel = window.isVisible() && !window.discardQuestion() &&
                              app->model().editor().editorDraft() == edited;
            // The second request is made from an active window, so the Ctrl+Q row reaches the same
            // window again.
            window.activateWindow();
            if (!QTest::qWaitForWindowActive(&window, Fixtures::kWaitLimitMs))
                return QCoreApplication::exit(1);
            this->request(request);
            QMessageBox* again = window.discardQuestion();
            if (!again)
                return QCoreApplication::exit(1);
            // The confirm button must carry the destructive role. Clicking it is the only thing
            // expected to end the loop with code 0.
            auto* discard = again->findChild<QPushButton*>(QStringLiteral("confirmButton"));
            QCOMPARE(discard->text(), QStringLiteral("Discard Changes"));
            QCOMPARE(toString(buttonRole(discard)), toString(ButtonRole::destructive));
            QTest::mouseClick(discard, Qt::LeftButton);
        });
    });
    QVERIFY(ended);
    // Only the first question's text is recorded, so exactly one entry is expected. It must name
    // the skill whose edits would be lost.
    QCOMPARE(questions, QStringList{"Discard unsaved changes?\n\nQuitting will discard the "
                                    "unsaved edits for alpha."});
    QVERIFY(keptAfterCancel);
}

// The desktop sends SIGTERM as it logs out: nobody is there to answer a question.
void TestVeskApp::terminationSignalEndsTheRunWithoutAsking() {
    makeSkill(env->home() + "/.codex/skills/alpha", "alpha", "First");
    app->quitOnTerminationSignals();
    actAsIfATrayIconExists();
    app->showMainWindow();
    QTRY_VERIFY_WITH_TIMEOUT(app->model().hasCompletedInitialRefresh(), Fixtures::kWaitLimitMs);
    editWithoutSaving();
    // SIGTERM is raised inside the loop, with unsaved edits still in the editor.
    QVERIFY(runEndsDuring([] { ::raise(SIGTERM); }));
    // Even with those edits, the run ends without leaving a discard question open.
    QVERIFY(!app->mainWindow().discardQuestion());
}

QTEST_MAIN(TestVeskApp)
#include "tst_veskapp.moc"
