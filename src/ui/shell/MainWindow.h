#pragma once

#include <QMainWindow>

class AppModel;
class ContentView;
class QSettings;
class SkillDraftingService;

// The one main window: 1400 x 860 at first where the screen has room, never smaller than
// 1024 x 640, so it fits a 1366 x 768 laptop screen beside a panel. While a tray icon can bring
// it back, closing it only hides it.
class MainWindow : public QMainWindow {
    Q_OBJECT

public:
    static constexpr QSize kPreferredSize{1400, 860};
    static constexpr QSize kMinimumSize{1024, 640};
    // What a window manager's title bar and borders add around the window, at most.
    static constexpr QSize kFrameAllowance{16, 48};

    MainWindow(AppModel& model, SkillDraftingService& draftingService, QSettings& sceneStorage,
               QWidget* parent = nullptr);

    ContentView* content() const { return m_content; }
    void setHidesOnClose(bool hides) { m_hidesOnClose = hides; }
    // Shows the window, brings it to the front and gives it the keyboard.
    void showAndRaise();

Q_SIGNALS:
    // The window's content is on screen (again).
    void shown();

protected:
    void showEvent(QShowEvent* event) override;
    void closeEvent(QCloseEvent* event) override;

private:
    ContentView* m_content;
    bool m_hidesOnClose = false;
};
