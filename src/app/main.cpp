// The Vesk application: one main window over the user's skill folders, and a tray panel.

#include "library/StorageLocations.h"
#include "library/VeskError.h"
#include "ui/kit/QtDesktopServices.h"
#include "ui/shell/SingleInstanceGuard.h"
#include "ui/shell/VeskApp.h"

#include <QApplication>
#include <QMessageBox>
#include <QSettings>
#include <QStandardPaths>

#include <cstdio>

namespace {

// Qt aborts with a backtrace when it finds no display; say what is needed instead.
bool hasDisplay() {
    return !qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM") ||
           !qEnvironmentVariableIsEmpty("DISPLAY") ||
           !qEnvironmentVariableIsEmpty("WAYLAND_DISPLAY");
}

} // namespace

int main(int argc, char** argv) {
    if (!hasDisplay()) {
        std::fputs("Vesk needs a display to show its window; on a machine without one, run it on "
                   "a virtual display with `xvfb-run make run`.\n",
                   stderr);
        return 1;
    }
    QApplication application(argc, argv);
    QApplication::setApplicationName(QStringLiteral("Vesk"));
    QApplication::setOrganizationName(QStringLiteral("Vesk"));
    QApplication::setApplicationVersion(QStringLiteral(VESK_VERSION));

    // Taken before the model reads the state files that it will write whole, and held until the
    // model has written them at the end of the run.
    SingleInstanceGuard guard(applicationSupportDirectory(),
                              QStandardPaths::writableLocation(QStandardPaths::RuntimeLocation));
    QObject::connect(&guard, &SingleInstanceGuard::waitingForTheHolderToEnd, [] {
        std::fputs("Vesk is still quitting on this home; waiting for it to end.\n", stderr);
    });
    const auto refuse = [](const QString& message) {
        std::fprintf(stderr, "%s\n", qPrintable(message));
        QMessageBox::critical(nullptr, QStringLiteral("Vesk"), message);
        return 1;
    };
    switch (guard.claim()) {
    case SingleInstanceGuard::Claim::held:
    case SingleInstanceGuard::Claim::unguarded:
        break;
    case SingleInstanceGuard::Claim::forwarded:
        return 0;
    case SingleInstanceGuard::Claim::unanswered:
        return refuse(QStringLiteral("Another Vesk runs on this home and does not answer; quit it "
                                     "and start Vesk again."));
    case SingleInstanceGuard::Claim::unreachable:
        return refuse(QStringLiteral("Another Vesk runs on this home but cannot be reached; it "
                                     "holds the lock %1. Quit it and start Vesk again.")
                          .arg(guard.holderLockFilePath()));
    case SingleInstanceGuard::Claim::stillQuitting:
        return refuse(QStringLiteral(
            "Vesk is still quitting on this home; start it again once it has ended."));
    case SingleInstanceGuard::Claim::unknownHolder:
        return refuse(QStringLiteral("Vesk cannot tell whether another Vesk holds the lock %1. "
                                     "Quit any Vesk that runs on this home, or remove that file "
                                     "if none does, and start Vesk again.")
                          .arg(guard.holderLockFilePath()));
    }

    // The window's stored settings, such as the catalog column's width.
    QSettings sceneStorage;
    const auto desktopServices = std::make_shared<QtDesktopServices>();
    try {
        VeskApp vesk([desktopServices] { return VeskApp::makeModel(desktopServices); },
                     [desktopServices] { return VeskApp::makeDraftingService(desktopServices); },
                     sceneStorage);
        vesk.quitOnTerminationSignals();
        vesk.answerLaterStarts(guard);
        vesk.showMainWindow();
        return application.exec();
    } catch (const VeskError& error) {
        // The storage folder could not be made: nothing can be kept, so the run stops here.
        std::fprintf(stderr, "Vesk cannot start: %s\n", error.what());
        QMessageBox::critical(nullptr, QStringLiteral("Vesk"),
                              QStringLiteral("Vesk cannot start: ") + error.message());
        return 1;
    }
}
