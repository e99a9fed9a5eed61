#include "ui/kit/QtDesktopServices.h"

#include <QApplication>
#include <QClipboard>
#include <QDesktopServices>
#include <QDir>
#include <QFileDialog>
#include <QFileInfo>

void QtDesktopServices::revealInFileManager(const QString& path) {
    // Without a file manager's D-Bus interface the item cannot be selected: open its folder.
    QDesktopServices::openUrl(QUrl::fromLocalFile(QFileInfo(path).absolutePath()));
}

void QtDesktopServices::copyToClipboard(const QString& text) {
    QGuiApplication::clipboard()->setText(text);
}

bool QtDesktopServices::openUrl(const QUrl& url) {
    return QDesktopServices::openUrl(url);
}

std::optional<QString> QtDesktopServices::chooseDirectory(const QString& title,
                                                          const QString& prompt) {
    QFileDialog dialog(QApplication::activeWindow(), title, QDir::homePath());
    dialog.setFileMode(QFileDialog::Directory);
    dialog.setOption(QFileDialog::ShowDirsOnly);
    dialog.setLabelText(QFileDialog::Accept, prompt);
    if (dialog.exec() != QDialog::Accepted || dialog.selectedFiles().isEmpty())
        return std::nullopt;
    return dialog.selectedFiles().constFirst();
}
