#include "WidgetTestSupport.h"

#include "support/Fixtures.h"
#include "support/ModelFixture.h"
#include "support/WaitLimit.h"
#include "ui/shell/ContentView.h"
#include "ui/shell/MainWindow.h"
#include "ui/shell/MenuBarView.h"
#include "ui/shell/VeskApp.h"

#include <QAction>
#include <QApplication>
#include <QMenu>
#include <QMenuBar>
#include <QScreen>
#include <QTest>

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

private:
    QStringList visibleItems(const QString& menu) const;

    std::unique_ptr<QSettings> settings;
    std::unique_ptr<VeskApp> app;
};

void TestVeskApp::init() {
    setUpFixture();
    settings = WidgetTest::sceneStorage(*env);
    WidgetTest::completeOnboarding(*env);
    app = std::make_unique<VeskApp>([this] { return makeModel(); },
                                    &WidgetTest::draftingServiceWithoutHelper, *settings);
}

void TestVeskApp::cleanup() {
    app.reset();
    settings.reset();
    tearDownFixture();
}

QStringList TestVeskApp::visibleItems(const QString& menu) const {
    QStringList items;
    for (QAction* action : app->mainWindow().menuBar()->findChild<QMenu*>(menu)->actions()) {
        if (action->isVisible())
            items.append(action->isSeparator() ? QStringLiteral("-") : action->text());
    }
    return items;
}

void TestVeskApp::windowStartsTheModel() {
    QVERIFY(!app->hasTrayIcon());
    MainWindow& window = app->mainWindow();
    QVERIFY(!app->model().hasStarted());
    app->showMainWindow();
    QVERIFY(app->model().hasStarted());
    QTRY_VERIFY_WITH_TIMEOUT(app->model().hasCompletedInitialRefresh(), Fixtures::kWaitLimitMs);
    // Without a tray, closing the last window ends the run.
    QVERIFY(QApplication::quitOnLastWindowClosed());
    QVERIFY(window.close());
    QVERIFY(!window.isVisible());
}

void TestVeskApp::sourcesItemsFollowTheFlag() {
    app->showMainWindow();
    QCOMPARE(visibleItems(QStringLiteral("sourcesMenu")), QStringList{"Directories"});
    QCOMPARE(visibleItems(QStringLiteral("viewMenu")),
             (QStringList{"Skills", "Experiments", "Directories", "-", "Refresh Skills"}));
    app->model().setExperiment(ExperimentFlag::githubSources, true);
    QCOMPARE(visibleItems(QStringLiteral("sourcesMenu")), (QStringList{"Sources", "Directories"}));
    QCOMPARE(
        visibleItems(QStringLiteral("viewMenu")),
        (QStringList{"Skills", "Experiments", "Directories", "Sources", "-", "Refresh Skills"}));
    app->mainWindow().menuBar()->findChild<QMenu*>("viewMenu")->actions().at(1)->trigger();
    QCOMPARE(toString(app->model().selectedSidebarDestination()),
             toString(SidebarDestination::experiments));
    app->mainWindow().menuBar()->findChild<QMenu*>("sourcesMenu")->actions().at(0)->trigger();
    QCOMPARE(toString(app->model().selectedSidebarDestination()),
             toString(SidebarDestination::githubSources));
}

void TestVeskApp::refreshTitle_data() {
    QTest::addColumn<SidebarDestination>("destination");
    QTest::addColumn<QString>("title");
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
    QCOMPARE(refresh->shortcut(), QKeySequence(QStringLiteral("Ctrl+R")));
}

void TestVeskApp::refreshIsDisabledWhileRefreshing() {
    app->showMainWindow();
    QVERIFY(QTest::qWaitForWindowActive(&app->mainWindow()));
    QTRY_VERIFY_WITH_TIMEOUT(!app->model().isRefreshing(), Fixtures::kWaitLimitMs);
    auto* refresh = app->mainWindow().findChild<QAction*>(QStringLiteral("refreshAction"));
    QVERIFY(refresh->isEnabled());
    // What the item showed while the refresh ran.
    QList<bool> enabledWhileRefreshing;
    connect(&app->model(), &AppModel::isRefreshingChanged, this, [&] {
        if (app->model().isRefreshing())
            enabledWhileRefreshing.append(refresh->isEnabled());
    });
    QTest::keyClick(&app->mainWindow(), Qt::Key_R, Qt::ControlModifier);
    QTRY_COMPARE_WITH_TIMEOUT(enabledWhileRefreshing, QList<bool>{false}, Fixtures::kWaitLimitMs);
    QTRY_VERIFY_WITH_TIMEOUT(!app->model().isRefreshing(), Fixtures::kWaitLimitMs);
    QVERIFY(refresh->isEnabled());
    QCOMPARE(app->model().activity().constFirst().message, QStringLiteral("Manual refresh"));
}

void TestVeskApp::withoutTrayTheWindowMenuOpensThePanel() {
    app->showMainWindow();
    auto* open = app->mainWindow().findChild<QAction*>(QStringLiteral("menuBarPanelAction"));
    QVERIFY(open);
    open->trigger();
    QVERIFY(app->menuBarPanel().isVisible());
    QVERIFY(app->menuBarPanel().windowFlags().testFlag(Qt::Popup));
    app->menuBarPanel().hide();
    // "Open App" brings the window back.
    app->mainWindow().hide();
    Q_EMIT app->menuBarPanel().openMainWindowRequested();
    QVERIFY(app->mainWindow().isVisible());
}

// A laptop's 1366 x 768 screen: the window opens no larger than the room there, and may be
// made as small as a screen with a panel and a title bar leaves.
void TestVeskApp::windowFitsALaptopScreen() {
    app->showMainWindow();
    MainWindow& window = app->mainWindow();
    QVERIFY(QTest::qWaitForWindowExposed(&window, Fixtures::kWaitLimitMs));
    const QRect room = window.screen()->availableGeometry();
    QCOMPARE(room.size(), QSize(1366, 768));
    QVERIFY(window.frameGeometry().width() <= room.width());
    QVERIFY(window.frameGeometry().height() <= room.height());
    QVERIFY(window.size() != window.minimumSize());
    const int panelAndTitleBar = 48 + 40;
    QVERIFY(window.minimumWidth() <= room.width());
    QVERIFY(window.minimumHeight() <= room.height() - panelAndTitleBar);
    window.resize(window.minimumSize());
    QTRY_COMPARE_WITH_TIMEOUT(window.size(), window.minimumSize(), Fixtures::kWaitLimitMs);
    WidgetTest::saveShot(&window, QStringLiteral("main-window-minimum"));
}

QTEST_MAIN(TestVeskApp)
#include "tst_veskapp.moc"
