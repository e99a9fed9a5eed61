#include "ui/kit/QtDesktopServices.h"

#include <QApplication>
#include <QClipboard>
#include <QDBusConnection>
#include <QDBusMessage>
#include <QDBusPendingCallWatcher>
#include <QDesktopServices>
#include <QDir>
#include <QFileDialog>
#include <QFileInfo>
#include <QLoggingCategory>

namespace {

Q_LOGGING_CATEGORY(lcDesktop, "vesk.desktop")

const QString kFileManagerService = QStringLiteral("org.freedesktop.FileManager1");

// The bus daemon answers at once; a bus that hangs holds the window no longer than this.
constexpr int kBusDaemonTimeoutMs = 1000;

// The first value of the bus daemon's answer, or none when it gave no answer.
QVariant askBusDaemon(const QDBusConnection& bus, const QString& method,
                      const QVariantList& arguments) {
    QDBusMessage question = QDBusMessage::createMethodCall(
        QStringLiteral("org.freedesktop.DBus"), QStringLiteral("/org/freedesktop/DBus"),
        QStringLiteral("org.freedesktop.DBus"), method);
    question.setArguments(arguments);
    const QDBusMessage answer = bus.call(question, QDBus::Block, kBusDaemonTimeoutMs);
    if (answer.type() != QDBusMessage::ReplyMessage || answer.arguments().isEmpty())
        return {};
    return answer.arguments().constFirst();
}

} // namespace

QtDesktopServices::QtDesktopServices()
    : QtDesktopServices(
          [](const QString& path, std::function<void()> unanswered) {
              return showItemOverDBus(QDBusConnection::sessionBus(), path, std::move(unanswered));
          },
          [](const QUrl& folder) { return QDesktopServices::openUrl(folder); }) {}

QtDesktopServices::QtDesktopServices(ShowItem showItem, OpenFolder openFolder)
    : m_showItem(std::move(showItem))
    , m_openFolder(std::move(openFolder)) {}

bool QtDesktopServices::showItemOverDBus(const QDBusConnection& bus, const QString& path,
                                         std::function<void()> unanswered) {
    if (!bus.isConnected())
        return false;
    const bool offered =
        askBusDaemon(bus, QStringLiteral("NameHasOwner"), {kFileManagerService}).toBool() ||
        askBusDaemon(bus, QStringLiteral("ListActivatableNames"), {})
            .toStringList()
            .contains(kFileManagerService);
    if (!offered)
        return false;
    QDBusMessage call = QDBusMessage::createMethodCall(
        kFileManagerService, QStringLiteral("/org/freedesktop/FileManager1"), kFileManagerService,
        QStringLiteral("ShowItems"));
    // The items as URIs, and no startup notification.
    call << QStringList{QUrl::fromLocalFile(path).toString(QUrl::FullyEncoded)} << QString();
    // A file manager started for the call may take seconds to answer: never wait for it here.
    auto* watcher = new QDBusPendingCallWatcher(bus.asyncCall(call));
    QObject::connect(watcher, &QDBusPendingCallWatcher::finished, watcher,
                     [unanswered = std::move(unanswered)](QDBusPendingCallWatcher* finished) {
                         if (finished->isError()) {
                             qCWarning(lcDesktop, "The file manager could not show the item: %s",
                                       qPrintable(finished->error().message()));
                             unanswered();
                         }
                         finished->deleteLater();
                     });
    return true;
}

bool QtDesktopServices::revealInFileManager(const QString& path,
                                            std::function<void()> failedLater) {
    const QUrl folder = QUrl::fromLocalFile(QFileInfo(path).absolutePath());
    const auto openFolder = [openFolder = m_openFolder, folder] {
        if (openFolder(folder))
            return true;
        qCWarning(lcDesktop, "No application could open the folder %s",
                  qPrintable(folder.toLocalFile()));
        return false;
    };
    const auto openFolderInstead = [openFolder, failedLater = std::move(failedLater)] {
        if (!openFolder())
            failedLater();
    };
    if (m_showItem(path, openFolderInstead))
        return true;
    return openFolder();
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
