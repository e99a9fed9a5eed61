#pragma once

#include "library/DesktopServices.h"

#include <functional>

class QDBusConnection;

// The desktop as the widgets reach it: the file manager through its D-Bus interface or
// QDesktopServices, the browser, the clipboard, and the folder dialog.
class QtDesktopServices final : public DesktopServices {
public:
    // Asks a file manager to show the item at the path selected; false when none can be asked.
    // The file manager answers later; when it cannot show the item it calls `unanswered`.
    using ShowItem = std::function<bool(const QString& path, std::function<void()> unanswered)>;
    // Opens a folder in the file manager; false when nothing could open it.
    using OpenFolder = std::function<bool(const QUrl& folder)>;

    // The session's file manager and QDesktopServices.
    QtDesktopServices();
    QtDesktopServices(ShowItem showItem, OpenFolder openFolder);

    // Asks the file manager to show the path selected; where none offers that, or the one asked
    // cannot, opens the containing folder.
    bool revealInFileManager(const QString& path, std::function<void()> failedLater) override;
    void copyToClipboard(const QString& text) override;
    bool openUrl(const QUrl& url) override;
    std::optional<QString> chooseDirectory(const QString& title, const QString& prompt) override;

    // Asks the file manager on `bus` that offers the freedesktop FileManager1 interface, running
    // or started on demand, to show the item selected; false when the bus has none.
    static bool showItemOverDBus(const QDBusConnection& bus, const QString& path,
                                 std::function<void()> unanswered);

private:
    ShowItem m_showItem;
    OpenFolder m_openFolder;
};
