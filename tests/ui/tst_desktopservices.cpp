#include "support/TestEnvironment.h"
#include "support/WaitLimit.h"
#include "ui/kit/QtDesktopServices.h"

#include <QApplication>
#include <QComboBox>
#include <QDBusConnection>
#include <QDBusContext>
#include <QDBusError>
#include <QDir>
#include <QFile>
#include <QFileDialog>
#include <QFileInfo>
#include <QFileSystemModel>
#include <QHash>
#include <QLineEdit>
#include <QProcess>
#include <QPushButton>
#include <QScopeGuard>
#include <QStandardPaths>
#include <QTemporaryDir>
#include <QTest>
#include <QTimer>
#include <QUrl>

#include <memory>

namespace {

// A file manager on the test's own bus: shows what it is asked to, or cannot.
class FakeFileManager : public QObject, protected QDBusContext {
    Q_OBJECT
    Q_CLASSINFO("D-Bus Interface", "org.freedesktop.FileManager1")

public:
    QList<QStringList> shownItems;
    bool cannotShow = false;

public Q_SLOTS:
    void ShowItems(const QStringList& uris, const QString& startupId) {
        Q_UNUSED(startupId);
        if (cannotShow) {
            sendErrorReply(QDBusError::Failed, QStringLiteral("No window to show it in"));
            return;
        }
        shownItems.append(uris);
    }
};

} // namespace

class TestDesktopServices : public QObject {
    Q_OBJECT

private slots:
    void initTestCase();
    void revealChoosesTheWay_data();
    void revealChoosesTheWay();
    void fileManagerOnTheBusShowsTheItem();
    void folderChooserGivesTheTypedFolder_data();
    void folderChooserGivesTheTypedFolder();

private:
    // The folder dialog reads and writes its settings in this home; Qt settles where its
    // settings live once per run, so it stays for the whole run.
    std::unique_ptr<TestEnvironment> env;
    int chooserRows = 0;
};

void TestDesktopServices::initTestCase() {
    env = std::make_unique<TestEnvironment>();
}

void TestDesktopServices::revealChoosesTheWay_data() {
    QTest::addColumn<bool>("fileManagerAsked");
    QTest::addColumn<bool>("fileManagerCannot");
    QTest::addColumn<bool>("folderOpens");
    QTest::addColumn<bool>("folderTried");
    QTest::addColumn<bool>("revealed");
    QTest::addColumn<bool>("failedLater");
    QTest::newRow("the file manager shows it") << true << false << true << false << true << false;
    QTest::newRow("no file manager to ask") << false << false << true << true << true << false;
    QTest::newRow("the file manager cannot show it")
        << true << true << true << true << true << false;
    QTest::newRow("nothing shows it") << false << false << false << true << false << false;
    // Asked, the file manager answers only after the return: the failure is reported then.
    QTest::newRow("the file manager cannot, nothing opens the folder")
        << true << true << false << true << true << true;
}

void TestDesktopServices::revealChoosesTheWay() {
    QFETCH(bool, fileManagerAsked);
    QFETCH(bool, fileManagerCannot);
    QFETCH(bool, folderOpens);
    QFETCH(bool, folderTried);
    QFETCH(bool, revealed);
    QFETCH(bool, failedLater);
    const QString path = QStringLiteral("/home/ada/.codex/skills/release notes");
    QStringList asked;
    std::function<void()> answerLater;
    QList<QUrl> folders;
    QtDesktopServices desktop(
        [&](const QString& item, std::function<void()> unanswered) {
            asked.append(item);
            answerLater = std::move(unanswered);
            return fileManagerAsked;
        },
        [&](const QUrl& folder) {
            folders.append(folder);
            return folderOpens;
        });

    int failures = 0;
    QCOMPARE(desktop.revealInFileManager(path, [&failures] { ++failures; }), revealed);
    QCOMPARE(asked, QStringList{path});
    if (fileManagerAsked) {
        QVERIFY(folders.isEmpty());
        QCOMPARE(failures, 0);
        if (fileManagerCannot)
            answerLater();
    }
    QCOMPARE(folders, folderTried ? QList<QUrl>{QUrl::fromLocalFile("/home/ada/.codex/skills")}
                                  : QList<QUrl>());
    QCOMPARE(failures, failedLater ? 1 : 0);
}

// Against a bus of the test's own, with no file manager on it and then a fake one.
void TestDesktopServices::fileManagerOnTheBusShowsTheItem() {
    const QString daemon = QStandardPaths::findExecutable(QStringLiteral("dbus-daemon"));
    if (daemon.isEmpty())
        QSKIP("dbus-daemon is not installed");
    QTemporaryDir folder;
    QVERIFY(folder.isValid());
    // No service folders: nothing on the machine is started on demand.
    QFile configuration(folder.filePath(QStringLiteral("bus.conf")));
    QVERIFY(configuration.open(QIODevice::WriteOnly));
    configuration.write(QStringLiteral(R"(<!DOCTYPE busconfig PUBLIC
 "-//freedesktop//DTD D-Bus Bus Configuration 1.0//EN"
 "http://www.freedesktop.org/standards/dbus/1.0/busconfig.dtd">
<busconfig>
  <type>session</type>
  <listen>unix:dir=%1</listen>
  <auth>EXTERNAL</auth>
  <policy context="default">
    <allow send_destination="*" eavesdrop="true"/>
    <allow eavesdrop="true"/>
    <allow own="*"/>
  </policy>
</busconfig>
)")
                            .arg(folder.path())
                            .toUtf8());
    configuration.close();
    QProcess bus;
    bus.start(daemon, {QStringLiteral("--config-file=") + configuration.fileName(),
                       QStringLiteral("--nofork"), QStringLiteral("--print-address=1")});
    QVERIFY(bus.waitForStarted(Fixtures::kWaitLimitMs));
    const auto stopBus = qScopeGuard([&bus] {
        QDBusConnection::disconnectFromBus(QStringLiteral("client"));
        QDBusConnection::disconnectFromBus(QStringLiteral("fileManager"));
        bus.kill();
        bus.waitForFinished(Fixtures::kWaitLimitMs);
    });
    QTRY_VERIFY_WITH_TIMEOUT(bus.canReadLine(), Fixtures::kWaitLimitMs);
    const QString address = QString::fromUtf8(bus.readLine()).trimmed();
    const QDBusConnection client = QDBusConnection::connectToBus(address, QStringLiteral("client"));
    QVERIFY(client.isConnected());

    const QString item = folder.filePath(QStringLiteral("skills/release notes"));
    int unanswered = 0;
    const auto countUnanswered = [&unanswered] { ++unanswered; };
    QVERIFY(!QtDesktopServices::showItemOverDBus(client, item, countUnanswered));

    FakeFileManager fileManager;
    QDBusConnection service = QDBusConnection::connectToBus(address, QStringLiteral("fileManager"));
    QVERIFY(service.registerObject(QStringLiteral("/org/freedesktop/FileManager1"), &fileManager,
                                   QDBusConnection::ExportAllSlots));
    QVERIFY(service.registerService(QStringLiteral("org.freedesktop.FileManager1")));
    QVERIFY(QtDesktopServices::showItemOverDBus(client, item, countUnanswered));
    QTRY_COMPARE_WITH_TIMEOUT(fileManager.shownItems.size(), 1, Fixtures::kWaitLimitMs);
    const QStringList uris = fileManager.shownItems.constFirst();
    QCOMPARE(uris.size(), 1);
    QVERIFY2(uris.constFirst().startsWith(u"file:///") && uris.constFirst().contains(u"%20"),
             qPrintable(uris.constFirst()));
    QCOMPARE(QUrl(uris.constFirst()).toLocalFile(), item);

    // A file manager that cannot show it says so; the answer before it did not.
    fileManager.cannotShow = true;
    QVERIFY(QtDesktopServices::showItemOverDBus(client, item, countUnanswered));
    QTRY_COMPARE_WITH_TIMEOUT(unanswered, 1, Fixtures::kWaitLimitMs);
    QCOMPARE(fileManager.shownItems.size(), 1);

    // With no folder opener either, the reveal reports the failure once the answer is in.
    QtDesktopServices desktop(
        [&client](const QString& path, std::function<void()> cannotShow) {
            return QtDesktopServices::showItemOverDBus(client, path, std::move(cannotShow));
        },
        [](const QUrl&) { return false; });
    int failures = 0;
    QVERIFY(desktop.revealInFileManager(item, [&failures] { ++failures; }));
    QCOMPARE(failures, 0);
    QTRY_COMPARE_WITH_TIMEOUT(failures, 1, Fixtures::kWaitLimitMs);
}

void TestDesktopServices::folderChooserGivesTheTypedFolder_data() {
    // Where the text is typed ("completer" is the file name field typed key by key as a user
    // types, through the completer's list while it is open), the text ("%above", "%home" and
    // "%folder" stand for the folder above home, the home folder and the row's own folder in
    // it), how the dialog is ended: "Return" presses Return in the same place, and again while
    // the dialog is still open; "accept" clicks the accept button. Then what the chooser gives:
    // the row's folder, the home folder, the folder above it, or none when the dialog stays open
    // and is cancelled. Last, the home folder's name where it is not the test's own: one letter,
    // so a single key takes the typed path from the folder above to it.
    QTest::addColumn<QString>("field");
    QTest::addColumn<QString>("typed");
    QTest::addColumn<QString>("ending");
    QTest::addColumn<QString>("chosen");
    QTest::addColumn<QString>("homeName");
    const auto row = [](const char* field, const char* typed, const char* ending,
                        const char* chosen, const char* homeName = "") {
        QString tag = QStringLiteral("%1: %2, %3").arg(field, typed, ending);
        if (*homeName)
            tag += QStringLiteral(" (home %1)").arg(homeName);
        QTest::newRow(qPrintable(tag)) << field << typed << ending << chosen << homeName;
    };

    row("file name", "%home/%folder", "Return", "folder");
    row("file name", "~/%folder", "Return", "folder");
    row("file name", "~/%folder/", "Return", "folder");
    row("file name", "%folder", "accept", "folder");

    row("completer", "%home/%folder", "Return", "folder", "u");
    row("completer", "%home/%folder", "accept", "folder", "u");
    row("completer", "%home/%folder/", "Return", "folder", "u");
    row("completer", "~/%folder", "Return", "folder", "u");
    row("completer", "%folder", "accept", "folder", "u");
    row("completer", "%home", "Return", "home", "u");
    row("completer", "%home/%folder", "Return", "folder");
    row("completer", "%home/%folder", "accept", "folder");

    row("look in", "%home/%folder", "Return", "folder");
    row("look in", "~/%folder", "Return", "folder");
    row("look in", "%folder", "Return", "folder");
    row("look in", "%home/%folder/", "Return", "folder");
    row("look in", "~/%folder", "accept", "folder");
    row("look in", "%above", "Return", "above");
    row("look in", "~/%folder missing", "Return", "none");
    row("look in", "~/%folder missing", "accept", "home");
}

// Qt's own folder dialog, ended the ways a user ends it after typing a folder.
void TestDesktopServices::folderChooserGivesTheTypedFolder() {
    QFETCH(QString, field);
    QFETCH(QString, typed);
    QFETCH(QString, ending);
    QFETCH(QString, chosen);
    QFETCH(QString, homeName);
    // The dialog opens on the home folder.
    const QString home = homeName.isEmpty() ? env->home() : env->home() + u'/' + homeName;
    const QString above = QFileInfo(home).path();
    const QByteArray testHome = qgetenv("HOME");
    const auto restoreHome = qScopeGuard([&testHome] { qputenv("HOME", testHome); });
    qputenv("HOME", QFile::encodeName(home));
    // A folder of the row's own: the dialog remembers the folders of the rows before.
    const QString folderName = QStringLiteral("team skills %1").arg(++chooserRows);
    const QString folder = home + u'/' + folderName;
    QVERIFY(QDir().mkpath(folder + QStringLiteral("/alpha")));
    typed.replace(QStringLiteral("%above"), above)
        .replace(QStringLiteral("%home"), home)
        .replace(QStringLiteral("%folder"), folderName);

    QTimer::singleShot(0, this, [&] {
        auto* dialog = qobject_cast<QFileDialog*>(QApplication::activeModalWidget());
        // Whatever fails here, the dialog ends, so the chooser returns.
        const auto cancel = qScopeGuard([dialog] {
            if (dialog && dialog->isVisible())
                dialog->reject();
        });
        QVERIFY(dialog);
        dialog->activateWindow();
        QVERIFY(QTest::qWaitForWindowActive(dialog, Fixtures::kWaitLimitMs));
        QWidget* input = field == u"look in"
                             ? static_cast<QWidget*>(dialog->findChild<QComboBox*>("lookInCombo"))
                             : dialog->findChild<QLineEdit*>("fileNameEdit");
        QVERIFY(input);
        input->setFocus(Qt::MouseFocusReason);
        QTest::keyClick(input, Qt::Key_A, Qt::ControlModifier);
        // Keys go where the keyboard sends them: to the completer's list while it is open.
        const auto keyboard = [input] {
            QWidget* popup = QApplication::activePopupWidget();
            return popup ? popup : input;
        };
        if (field == u"completer") {
            auto* folders = dialog->findChild<QFileSystemModel*>();
            QVERIFY(folders);
            for (qsizetype typedSoFar = 1; typedSoFar <= typed.size(); ++typedSoFar) {
                QTest::keyClicks(keyboard(), typed.mid(typedSoFar - 1, 1));
                // A user reads what the completer lists of the folder typed so far before the
                // next key.
                QString listing = typed.left(typed.lastIndexOf(u'/', typedSoFar - 1) + 1);
                if (listing.startsWith(u'~'))
                    listing = home + listing.mid(1);
                if (listing.isEmpty())
                    listing = home;
                QTRY_VERIFY_WITH_TIMEOUT(folders->rowCount(folders->index(listing)) > 0,
                                         Fixtures::kWaitLimitMs);
            }
            QVERIFY(input->hasFocus());
        } else {
            QTest::keyClicks(input, typed);
        }
        if (ending == u"accept") {
            QPushButton* accept = nullptr;
            for (QPushButton* button : dialog->findChildren<QPushButton*>()) {
                if (button->text() == u"Upload")
                    accept = button;
            }
            QVERIFY(accept);
            QTest::mouseClick(accept, Qt::LeftButton);
        } else {
            QTest::keyClick(keyboard(), Qt::Key_Return);
            if (dialog->isVisible())
                QTest::keyClick(keyboard(), Qt::Key_Return);
        }
    });
    QtDesktopServices desktop;
    const std::optional<QString> result =
        desktop.chooseDirectory("Choose a skill directory", "Upload");

    const QString none = QStringLiteral("(none)");
    const QHash<QString, QString> expected{{QStringLiteral("none"), none},
                                           {QStringLiteral("home"), home},
                                           {QStringLiteral("above"), above},
                                           {QStringLiteral("folder"), folder}};
    QCOMPARE(result.value_or(none), expected.value(chosen));
}

QTEST_MAIN(TestDesktopServices)
#include "tst_desktopservices.moc"
