#pragma once

#include "codex/SkillDraftingService.h"
#include "model/AppModel.h"

#include <QObject>
#include <QPointer>

#include <functional>
#include <memory>

class DesktopServices;
class MainWindow;
class MenuBarView;
class QAction;
class QMenu;
class QMenuBar;
class QSettings;
class QSystemTrayIcon;
class SingleInstanceGuard;

// The application: it owns the one model, the one drafting service, the main window and the
// tray panel for the whole run, builds the menus and wires them to the model. The model and the
// service are made on first use; the model is started each time the main window shows.
class VeskApp : public QObject {
    Q_OBJECT

public:
    using ModelFactory = std::function<std::unique_ptr<AppModel>()>;
    using DraftingServiceFactory = std::function<std::unique_ptr<SkillDraftingService>()>;

    VeskApp(ModelFactory makeModel, DraftingServiceFactory makeDraftingService,
            QSettings& sceneStorage, QObject* parent = nullptr);
    ~VeskApp() override;

    // The model of this run, over the user's home and storage folders, with the collaboration
    // surface off. Throws FileSystemError when the storage folder cannot be made.
    static std::unique_ptr<AppModel> makeModel(std::shared_ptr<DesktopServices> desktopServices);
    // The drafting service of this run, over the Codex helper that the usual search finds.
    static std::unique_ptr<SkillDraftingService>
    makeDraftingService(std::shared_ptr<DesktopServices> desktopServices);
    // The refresh item's title for a destination.
    static QString refreshTitle(SidebarDestination destination);

    AppModel& model();
    SkillDraftingService& draftingService();
    MainWindow& mainWindow();
    MenuBarView& menuBarPanel();
    bool hasTrayIcon() const { return m_tray != nullptr; }

    // Does nothing once the run has begun to end.
    void showMainWindow();
    // A later start on this home brings the main window forward instead of running a model of
    // its own, until the run begins to end.
    void answerLaterStarts(SingleInstanceGuard& guard);
    // Opens the tray panel under the tray icon, or where the pointer is.
    void showMenuBarPanel();
    // Ends the run, tray or not: File > Quit and the tray's Quit. Unsaved edits go only when
    // the user confirms discarding them.
    void quit();
    // SIGTERM and SIGINT end the run at once, unsaved edits too: a signal has nobody to answer,
    // and the desktop sends one when it logs out.
    void quitOnTerminationSignals();

private:
    void buildMenus(QMenuBar* menuBar);
    void refreshMenus();
    void selectDestination(SidebarDestination destination);
    void createTrayIcon();
    void quitWithoutAsking();
    void beginEnding();

    ModelFactory m_makeModel;
    DraftingServiceFactory m_makeDraftingService;
    QSettings& m_sceneStorage;
    std::unique_ptr<AppModel> m_model;
    std::unique_ptr<SkillDraftingService> m_draftingService;
    std::unique_ptr<MainWindow> m_mainWindow;
    std::unique_ptr<MenuBarView> m_menuBarPanel;
    QSystemTrayIcon* m_tray = nullptr;
    QAction* m_sourcesMenuItem = nullptr;
    QAction* m_viewSourcesItem = nullptr;
    QAction* m_refreshItem = nullptr;
    QPointer<SingleInstanceGuard> m_laterStarts;
    bool m_isEnding = false;
};
