#pragma once

#include <QMainWindow>
#include <QPointer>

#include <functional>

class AppModel;
class ContentView;
class QMessageBox;
class QSettings;
class SkillDraftingService;

// The one main window: 1400 x 860 at first where the screen has room, never smaller than
// 1024 x 640, so it fits a 1366 x 768 laptop screen beside a panel. While a tray icon can bring
// it back, closing it only hides it; otherwise closing it ends the run, after asking whether to
// discard unsaved edits.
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
    // Asks whether to discard the editor's unsaved edits and calls `discard` when the user
    // confirms; cancelling keeps everything. While the question is open a second one is not
    // asked.
    void confirmDiscardingUnsavedEdits(std::function<void()> discard);
    // The open question about unsaved edits, if any.
    QMessageBox* discardQuestion() const { return m_discardQuestion; }

Q_SIGNALS:
    // The window's content is on screen (again).
    void shown();

protected:
    void showEvent(QShowEvent* event) override;
    void closeEvent(QCloseEvent* event) override;

private:
    AppModel& m_model;
    ContentView* m_content;
    QPointer<QMessageBox> m_discardQuestion;
    bool m_hidesOnClose = false;
    // The user confirmed discarding unsaved edits: the next close ends the run without asking.
    bool m_discardConfirmed = false;
};
