#include "ui/shell/MainWindow.h"

#include "ui/shell/ContentView.h"

#include <QCloseEvent>
#include <QScreen>

MainWindow::MainWindow(AppModel& model, SkillDraftingService& draftingService,
                       QSettings& sceneStorage, QWidget* parent)
    : QMainWindow(parent)
    , m_content(new ContentView(model, draftingService, sceneStorage, this)) {
    setObjectName(QStringLiteral("mainWindow"));
    // The title bar cannot be made transparent here; the window keeps the product's name.
    setWindowTitle(QStringLiteral("Vesk"));
    setMinimumSize(kMinimumSize);
    // A smaller screen gets a window that fits the room its panels leave, with the title bar
    // and borders the window manager adds.
    resize(kPreferredSize.boundedTo(screen()->availableGeometry().size() - kFrameAllowance));
    setCentralWidget(m_content);
}

void MainWindow::showAndRaise() {
    if (isMinimized())
        showNormal();
    else
        show();
    raise();
    activateWindow();
}

void MainWindow::showEvent(QShowEvent* event) {
    QMainWindow::showEvent(event);
    if (!event->spontaneous())
        Q_EMIT shown();
}

void MainWindow::closeEvent(QCloseEvent* event) {
    if (m_hidesOnClose) {
        hide();
        event->ignore();
        return;
    }
    QMainWindow::closeEvent(event);
}
