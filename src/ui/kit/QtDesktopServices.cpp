#include "ui/kit/QtDesktopServices.h"

#include <QAbstractItemView>
#include <QApplication>
#include <QClipboard>
#include <QComboBox>
#include <QDBusConnection>
#include <QDBusMessage>
#include <QDBusPendingCallWatcher>
#include <QDesktopServices>
#include <QDir>
#include <QFileDialog>
#include <QFileInfo>
#include <QFocusEvent>
#include <QKeyEvent>
#include <QLineEdit>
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

// Qt's own folder dialog shows the folder it looks in, and those above it, in a "Look in" box
// that takes no typed path: typing there only jumps among the listed folders, and the next Return
// or a click on the accept button then chooses the folder shown instead of the one typed. Here
// the box takes a folder as the file name field does ("~" for the home folder, a relative path
// from the shown folder): Return, or moving on to another control, goes there, and a Return
// while the box names the shown folder chooses it. A text naming no folder moves nothing, and is
// put back to the shown folder on moving on, so the box never names another folder than the one
// the dialog would choose.
class LookInFolderEntry final : public QObject {
public:
    LookInFolderEntry(QFileDialog& dialog, QComboBox& lookIn)
        : QObject(&lookIn)
        , m_dialog(dialog)
        , m_lookIn(lookIn) {
        m_lookIn.setEditable(true);
        // Completing inline from the listed folders would turn a typed "/home" into the shown
        // "/home/ada/skills".
        m_lookIn.setCompleter(nullptr);
        m_lookIn.installEventFilter(this);
    }

protected:
    bool eventFilter(QObject* watched, QEvent* event) override {
        if (event->type() == QEvent::KeyPress) {
            const int key = static_cast<QKeyEvent*>(event)->key();
            if (key == Qt::Key_Return || key == Qt::Key_Enter)
                return goToTypedFolder() != Typed::shownFolder;
        } else if (event->type() == QEvent::FocusOut &&
                   movesOn(*static_cast<QFocusEvent*>(event))) {
            if (goToTypedFolder() == Typed::noFolder)
                m_lookIn.setEditText(m_lookIn.itemText(m_lookIn.currentIndex()));
        }
        return QObject::eventFilter(watched, event);
    }

private:
    enum class Typed { shownFolder, otherFolder, noFolder };

    // Focus leaves for another control of the dialog, not for the box's own list or another
    // window.
    static bool movesOn(const QFocusEvent& event) {
        return event.reason() == Qt::MouseFocusReason || event.reason() == Qt::TabFocusReason ||
               event.reason() == Qt::BacktabFocusReason;
    }

    Typed goToTypedFolder() {
        QString typed = m_lookIn.currentText();
        if (typed == u"~" || typed.startsWith(QStringLiteral("~/")))
            typed = QDir::homePath() + typed.mid(1);
        const QDir shown = m_dialog.directory();
        const QString folder = QDir::cleanPath(shown.absoluteFilePath(typed));
        if (folder == QDir::cleanPath(shown.absolutePath()))
            return Typed::shownFolder;
        if (!QFileInfo(folder).isDir())
            return Typed::noFolder;
        m_dialog.setDirectory(folder);
        return Typed::otherFolder;
    }

    QFileDialog& m_dialog;
    QComboBox& m_lookIn;
};

// Qt's own folder dialog gives the folders selected in its list ahead of the path typed in its
// "Directory:" field. Typing selects in the list each folder the path names on the way and lets go
// of the one before, but not of a folder reached by a single key: with "/home/" typed, "u" selects
// the home folder "/home/u", which stays selected as the path goes on to "/home/u/team skills",
// and the dialog chose the home folder. What the field says is the folder the user sees chosen,
// and a click in the list writes the folder's name there, so a field that says anything decides.
class FolderDialog final : public QFileDialog {
public:
    using QFileDialog::QFileDialog;

    void accept() override {
        const auto* field = findChild<QLineEdit*>(QStringLiteral("fileNameEdit"));
        auto* list = findChild<QAbstractItemView*>(QStringLiteral("listView"));
        if (field && !field->text().isEmpty() && list && list->selectionModel())
            list->selectionModel()->clearSelection();
        QFileDialog::accept();
    }
};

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
    FolderDialog dialog(QApplication::activeWindow(), title, QDir::homePath());
    dialog.setFileMode(QFileDialog::Directory);
    dialog.setOption(QFileDialog::ShowDirsOnly);
    dialog.setLabelText(QFileDialog::Accept, prompt);
    // Qt's own dialog names its widgets; a dialog of the desktop has a location field of its own.
    if (auto* lookIn = dialog.findChild<QComboBox*>(QStringLiteral("lookInCombo")))
        new LookInFolderEntry(dialog, *lookIn);
    if (dialog.exec() != QDialog::Accepted || dialog.selectedFiles().isEmpty())
        return std::nullopt;
    // A typed path is given as typed, "/" at its end included.
    return QDir::cleanPath(dialog.selectedFiles().constFirst());
}
