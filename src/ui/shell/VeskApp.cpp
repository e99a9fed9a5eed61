/*
 * Runs the application: the model, the drafting service, the main window and the tray panel are
 * each made on first use through the factories and accessors, so asking for the main window also
 * makes the model, the service and the menus. Menu items and the tray act only through model() and
 * showMainWindow(), while refreshMenus() follows three model signals to keep the Sources items,
 * the refresh title and its enabled state current. Ending goes through beginEnding(), which sets
 * m_isEnding and stops answering later starts before the event loop exits. Termination signals
 * reach the event loop as one byte sent over a socket pair.
 */
#include "ui/shell/VeskApp.h"

#include "codex/CodexExecutableConfiguration.h"
#include "library/Clock.h"
#include "library/LocaleCollation.h"
#include "library/StorageLocations.h"
#include "model/SkillEditor.h"
#include "ui/kit/ModelTask.h"
#include "ui/kit/PaletteFollower.h"
#include "ui/kit/Popover.h"
#include "ui/kit/SymbolIcon.h"
#include "ui/shell/ContentView.h"
#include "ui/shell/MainWindow.h"
#include "ui/shell/MenuBarView.h"
#include "ui/shell/SingleInstanceGuard.h"

#include <QApplication>
#include <QCursor>
#include <QDir>
#include <QMenu>
#include <QMenuBar>
#include <QScreen>
#include <QSettings>
#include <QSocketNotifier>
#include <QSystemTrayIcon>

#include <csignal>
#include <sys/socket.h>
#include <unistd.h>

namespace {

// A signal handler may only write to a descriptor; the event loop reads the other end.
int terminationSignalPipe[2] = {-1, -1};

// Runs inside the signal handler, so it only writes one byte to the first end of the socket pair
// and ignores the result, since nothing more can be done here; the notifier made in
// quitOnTerminationSignals reads the byte from the other end.
void forwardTerminationSignal(int) {
    const char byte = 1;
    [[maybe_unused]] const ssize_t written = ::write(terminationSignalPipe[0], &byte, 1);
}

// The socket pair is made before any handler is installed, so a handler never writes to descriptor
// -1; when the pair cannot be made this returns false and installs nothing. SA_RESTART lets system
// calls cut short by the signal resume instead of failing with EINTR.
bool installTerminationSignalHandlers() {
    if (::socketpair(AF_UNIX, SOCK_STREAM, 0, terminationSignalPipe) != 0)
        return false;
    struct sigaction action = {};
    action.sa_handler = forwardTerminationSignal;
    sigemptyset(&action.sa_mask);
    action.sa_flags = SA_RESTART;
    ::sigaction(SIGTERM, &action, nullptr);
    ::sigaction(SIGINT, &action, nullptr);
    return true;
}

// Sets the icon only when the resource loaded and offers at least one size, so a missing resource
// leaves the platform's default icon in place.
void applyApplicationIcon() {
    const QIcon icon(QStringLiteral(":/vesk/AppIcon.png"));
    if (!icon.isNull() && !icon.availableSizes().isEmpty())
        QApplication::setWindowIcon(icon);
}

} // namespace

// Only the factories are stored; the model and the service wait for model() and draftingService().
// The tray is made here, so hasTrayIcon() is settled before mainWindow() reads it for
// hide-on-close and buildMenus() reads it for the Window menu.
VeskApp::VeskApp(ModelFactory makeModel, DraftingServiceFactory makeDraftingService,
                 QSettings& sceneStorage, QObject* parent)
    : QObject(parent)
    , m_makeModel(std::move(makeModel))
    , m_makeDraftingService(std::move(makeDraftingService))
    , m_sceneStorage(sceneStorage) {
    applyApplicationIcon();
    keepPlaceholderTextReadable();
    if (QSystemTrayIcon::isSystemTrayAvailable())
        createTrayIcon();
}

// The windows go before the model and the service they show. The model finishes the work that
// holds its turn as it ends, so its signals must no longer reach the menus that went with them.
VeskApp::~VeskApp() {
    // Marking the run as ending first keeps showMainWindow from making a new window during
    // teardown.
    beginEnding();
    if (m_model)
        disconnect(m_model.get(), nullptr, this, nullptr);
    // Tray, panel and main window go before the drafting service; m_model, declared before all of
    // these, is destroyed last, after this body, by member destruction.
    delete m_tray;
    m_menuBarPanel.reset();
    m_mainWindow.reset();
    m_draftingService.reset();
}

// The model gets a collator for the user's locale, and the same locale goes into the environment
// so the model sorts the way that collator does; the clock is the one the default-constructed
// environment holds.
std::unique_ptr<AppModel> VeskApp::makeModel(std::shared_ptr<DesktopServices> desktopServices) {
    const QCollator collator = localeCollator();
    AppModelEnvironment environment;
    environment.collationLocale = collator.locale();
    return std::make_unique<AppModel>(makeAppModelServices(QDir::homePath(), storageDirectories(),
                                                           environment.clock, collator,
                                                           std::move(desktopServices)),
                                      ProductSurfacePolicy{false}, environment);
}

// The lambda resolves the Codex configuration each time the service calls it, not once here.
std::unique_ptr<SkillDraftingService>
VeskApp::makeDraftingService(std::shared_ptr<DesktopServices> desktopServices) {
    return std::make_unique<SkillDraftingService>(
        [] { return resolveCodexExecutableConfiguration(); }, std::move(desktopServices));
}

// Every enumerator has a case; the empty string after the switch is returned only for a value
// outside them.
QString VeskApp::refreshTitle(SidebarDestination destination) {
    switch (destination) {
    case SidebarDestination::skills:
        return QStringLiteral("Refresh Skills");
    case SidebarDestination::experiments:
        return QStringLiteral("Refresh App");
    case SidebarDestination::directories:
        return QStringLiteral("Refresh Directories");
    case SidebarDestination::githubSources:
        return QStringLiteral("Refresh Sources");
    case SidebarDestination::settings:
        return QStringLiteral("Refresh Settings");
    }
    return {};
}

// Made on the first call; the three signals connected here are the ones that change what
// refreshMenus shows.
AppModel& VeskApp::model() {
    if (!m_model) {
        m_model = m_makeModel();
        for (auto changed :
             {&AppModel::experimentOverridesChanged, &AppModel::selectedSidebarDestinationChanged,
              &AppModel::isRefreshingChanged})
            connect(m_model.get(), changed, this, &VeskApp::refreshMenus);
    }
    return *m_model;
}

SkillDraftingService& VeskApp::draftingService() {
    if (!m_draftingService)
        m_draftingService = m_makeDraftingService();
    return *m_draftingService;
}

// The first call makes the window, and with it the model and the drafting service if needed, then
// builds the menus into its menu bar. Each time the window emits shown, the model's start task
// runs.
MainWindow& VeskApp::mainWindow() {
    if (!m_mainWindow) {
        m_mainWindow = std::make_unique<MainWindow>(model(), draftingService(), m_sceneStorage);
        m_mainWindow->setHidesOnClose(hasTrayIcon());
        buildMenus(m_mainWindow->menuBar());
        connect(m_mainWindow.get(), &MainWindow::shown, this,
                [this] { runModelTask(model(), model().start()); });
    }
    return *m_mainWindow;
}

MenuBarView& VeskApp::menuBarPanel() {
    if (!m_menuBarPanel) {
        m_menuBarPanel = std::make_unique<MenuBarView>(model(), model().catalog(), model().gitHub(),
                                                       model().workspaceSession());
        // As a popup the panel closes when the user clicks outside it; its request for the main
        // window goes through showMainWindow, so it does nothing once the run is ending.
        m_menuBarPanel->setWindowFlags(Qt::Popup);
        connect(m_menuBarPanel.get(), &MenuBarView::openMainWindowRequested, this,
                &VeskApp::showMainWindow);
    }
    return *m_menuBarPanel;
}

void VeskApp::showMainWindow() {
    // A window made now would show a model that is going away, and outlive it.
    if (m_isEnding)
        return;
    mainWindow().showAndRaise();
}

// The guard is held in a QPointer, so beginEnding skips it once it has been destroyed.
void VeskApp::answerLaterStarts(SingleInstanceGuard& guard) {
    m_laterStarts = &guard;
    connect(&guard, &SingleInstanceGuard::windowRequested, this, &VeskApp::showMainWindow);
}

// The panel is sized before it is placed, so the rectangle kept on screen has its real size. The
// anchor is the tray icon's lower-left corner, or the pointer when there is no tray or its
// geometry is empty; keptInside shifts it into the available area of the screen under that point,
// and with no screen there it stays at the anchor.
void VeskApp::showMenuBarPanel() {
    MenuBarView& panel = menuBarPanel();
    panel.adjustSize();
    const QRect icon = m_tray ? m_tray->geometry() : QRect();
    QPoint at = icon.isEmpty() ? QCursor::pos() : icon.bottomLeft();
    if (const QScreen* screen = QGuiApplication::screenAt(at))
        at = keptInside(QRect(at, panel.size()), screen->availableGeometry()).topLeft();
    panel.move(at);
    panel.show();
    panel.raise();
    panel.activateWindow();
}

// Only an existing model can hold edits, so quitting never makes one. With unsaved edits that are
// not already being saved, the window comes forward and the run ends only once the user confirms
// discarding; otherwise the run goes on.
void VeskApp::quit() {
    if (m_model) {
        const SkillEditor& editor = m_model->editor();
        if (editor.hasUnsavedChangesNotBeingSaved()) {
            showMainWindow();
            mainWindow().confirmDiscardingUnsavedEdits([this] { quitWithoutAsking(); });
            return;
        }
    }
    quitWithoutAsking();
}

// Not quit(): it first asks every window to close and gives up at one that stays open, as
// the main window did while a tray could bring it back, keeping the tray icon's own window
// open and the run going.
void VeskApp::quitWithoutAsking() {
    // Before the event loop turns again: a later start it would answer now would end, and find
    // no Vesk left once this one has.
    beginEnding();
    QCoreApplication::exit(0);
}

void VeskApp::beginEnding() {
    m_isEnding = true;
    if (m_laterStarts)
        m_laterStarts->stopAnswering();
}

void VeskApp::quitOnTerminationSignals() {
    // The static installs the handlers at most once per process, however many times this is
    // called.
    static const bool installed = installTerminationSignalHandlers();
    if (!installed)
        return;
    // The notifier fires when the handler's byte arrives; reading the byte empties the socket, and
    // the run then ends without asking about unsaved edits.
    auto* notifier = new QSocketNotifier(terminationSignalPipe[1], QSocketNotifier::Read, this);
    connect(notifier, &QSocketNotifier::activated, this, [this] {
        char byte = 0;
        [[maybe_unused]] const ssize_t read = ::read(terminationSignalPipe[1], &byte, 1);
        quitWithoutAsking();
    });
}

void VeskApp::createTrayIcon() {
    m_tray = new QSystemTrayIcon(
        SymbolIcon::icon(QStringLiteral("arrow.triangle.2.circlepath"), QColor(128, 128, 128), 22));
    m_tray->setToolTip(QStringLiteral("Vesk"));
    auto* menu = new QMenu;
    // The context menu has no parent, so this connection deletes it when the tray icon is
    // destroyed.
    connect(m_tray, &QObject::destroyed, menu, &QObject::deleteLater);
    menu->addAction(QStringLiteral("Open Vesk"), this, &VeskApp::showMainWindow);
    QAction* quit = menu->addAction(QStringLiteral("Quit"), this, &VeskApp::quit);
    quit->setShortcut(QKeySequence(QStringLiteral("Ctrl+Q")));
    m_tray->setContextMenu(menu);
    connect(m_tray, &QSystemTrayIcon::activated, this,
            [this](QSystemTrayIcon::ActivationReason reason) {
                // Only a plain click toggles the panel; every other activation reason does nothing
                // here.
                if (reason != QSystemTrayIcon::Trigger)
                    return;
                if (m_menuBarPanel && m_menuBarPanel->isVisible())
                    m_menuBarPanel->hide();
                else
                    showMenuBarPanel();
            });
    // Closing the window hides it; the tray brings it back, and Quit ends the run.
    QApplication::setQuitOnLastWindowClosed(false);
    m_tray->show();
}

// The two Sources items are kept so refreshMenus can hide them while the GitHub sources experiment
// is off; the refresh item starts with no text and gets its title from refreshMenus.
void VeskApp::buildMenus(QMenuBar* menuBar) {
    QMenu* file = menuBar->addMenu(QStringLiteral("File"));
    QAction* quit = file->addAction(QStringLiteral("Quit"), this, &VeskApp::quit);
    quit->setObjectName(QStringLiteral("quitAction"));
    quit->setShortcut(QKeySequence(QStringLiteral("Ctrl+Q")));

    QMenu* sources = menuBar->addMenu(QStringLiteral("Sources"));
    sources->setObjectName(QStringLiteral("sourcesMenu"));
    m_sourcesMenuItem = sources->addAction(QStringLiteral("Sources"), this, [this] {
        selectDestination(SidebarDestination::githubSources);
    });
    sources->addAction(QStringLiteral("Directories"), this,
                       [this] { selectDestination(SidebarDestination::directories); });

    QMenu* view = menuBar->addMenu(QStringLiteral("View"));
    view->setObjectName(QStringLiteral("viewMenu"));
    view->addAction(QStringLiteral("Skills"), this,
                    [this] { selectDestination(SidebarDestination::skills); });
    view->addAction(QStringLiteral("Experiments"), this,
                    [this] { selectDestination(SidebarDestination::experiments); });
    view->addAction(QStringLiteral("Directories"), this,
                    [this] { selectDestination(SidebarDestination::directories); });
    m_viewSourcesItem = view->addAction(QStringLiteral("Sources"), this, [this] {
        selectDestination(SidebarDestination::githubSources);
    });
    view->addSeparator();
    m_refreshItem =
        view->addAction(QString(), this, [this] { runModelTask(model(), model().refreshAll()); });
    m_refreshItem->setObjectName(QStringLiteral("refreshAction"));
    m_refreshItem->setShortcut(QKeySequence(QStringLiteral("Ctrl+R")));

    if (!hasTrayIcon()) {
        // Without a tray the panel opens from here.
        QMenu* window = menuBar->addMenu(QStringLiteral("Window"));
        window->setObjectName(QStringLiteral("windowMenu"));
        QAction* panel =
            window->addAction(QStringLiteral("Vesk Panel"), this, &VeskApp::showMenuBarPanel);
        panel->setObjectName(QStringLiteral("menuBarPanelAction"));
    }
    // Gives the new items their first visibility, title and enabled state.
    refreshMenus();
}

void VeskApp::refreshMenus() {
    // Returns early until buildMenus has set the items, as when the model's signals fire before
    // any window exists.
    if (!m_refreshItem)
        return;
    const bool sources = model().isExperimentEnabled(ExperimentFlag::githubSources);
    m_sourcesMenuItem->setVisible(sources);
    m_viewSourcesItem->setVisible(sources);
    m_refreshItem->setText(refreshTitle(model().selectedSidebarDestination()));
    m_refreshItem->setEnabled(!model().isRefreshing());
}

void VeskApp::selectDestination(SidebarDestination destination) {
    model().setSelectedSidebarDestination(destination);
}
