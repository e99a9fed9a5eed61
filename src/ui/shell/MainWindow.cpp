#include "ui/shell/MainWindow.h"

#include "model/AppModel.h"
#include "model/SkillEditor.h"
#include "ui/kit/ButtonRole.h"
#include "ui/shell/ContentView.h"

#include <QCloseEvent>
#include <QMessageBox>
#include <QPushButton>
#include <QScreen>

MainWindow::MainWindow(AppModel& model, SkillDraftingService& draftingService,
                       QSettings& sceneStorage, QWidget* parent)
    : QMainWindow(parent)
    , m_model(model)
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

void MainWindow::confirmDiscardingUnsavedEdits(std::function<void()> discard) {
    if (m_discardQuestion)
        return;
    // Worded and laid out as the question asked before a selection change discards edits.
    const QString title = QStringLiteral("Discard unsaved changes?");
    const SkillEditor& editor = m_model.editor();
    const QString skillName = editor.selectedLocalSkill().value_or(LocalSkill()).name;
    auto* box = new QMessageBox(this);
    box->setObjectName(QStringLiteral("quitConfirmation"));
    box->setTextFormat(Qt::PlainText);
    box->setIcon(QMessageBox::Question);
    box->setWindowTitle(title);
    box->setText(title + QStringLiteral("\n\nQuitting will discard the unsaved edits for ") +
                 skillName + u'.');
    QPushButton* confirm =
        box->addButton(QStringLiteral("Discard Changes"), QMessageBox::DestructiveRole);
    confirm->setObjectName(QStringLiteral("confirmButton"));
    setButtonRole(confirm, ButtonRole::destructive);
    QPushButton* cancel = box->addButton(QStringLiteral("Cancel"), QMessageBox::RejectRole);
    box->setEscapeButton(cancel);
    box->setDefaultButton(cancel);
    connect(box, &QMessageBox::finished, this, [this, box, confirm, discard = std::move(discard)] {
        box->deleteLater();
        m_discardQuestion = nullptr;
        if (box->clickedButton() == confirm)
            discard();
    });
    m_discardQuestion = box;
    box->open();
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
    // Closing the last window ends the run: unsaved edits go only when the user says so.
    if (m_model.editor().hasUnsavedChangesNotBeingSaved() && !m_discardConfirmed) {
        event->ignore();
        confirmDiscardingUnsavedEdits([this] {
            m_discardConfirmed = true;
            close();
        });
        return;
    }
    QMainWindow::closeEvent(event);
}
