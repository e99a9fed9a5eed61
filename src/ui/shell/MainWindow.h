#pragma once

#include <QMainWindow>

class AppModel;
class ContentView;
class QSettings;
class SkillDraftingService;

// The one main window: 1400 x 860 at first, never smaller than 1200 x 760. While a tray icon
// can bring it back, closing it only hides it.
class MainWindow : public QMainWindow {
    Q_OBJECT

public:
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
