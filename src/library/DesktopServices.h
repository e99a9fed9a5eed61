#pragma once

#include <QString>
#include <QUrl>

#include <functional>
#include <optional>

// What the core needs from the desktop. The widgets layer implements it; tests pass a
// recording fake.
class DesktopServices {
public:
    virtual ~DesktopServices() = default;

    // Shows the path in the file manager, selected where the file manager can select it, else
    // opens its containing folder. Returns false when neither could be done. A file manager may
    // answer only after the return that it could not show the path; when the folder does not
    // open then either, `failedLater` runs on the thread that asked.
    virtual bool revealInFileManager(const QString& path, std::function<void()> failedLater) = 0;
    virtual void copyToClipboard(const QString& text) = 0;
    // Returns false when no application could open the address.
    virtual bool openUrl(const QUrl& url) = 0;
    // A modal folder chooser: the title, and the text of its confirming button. None when
    // the user cancels.
    virtual std::optional<QString> chooseDirectory(const QString& title, const QString& prompt) = 0;
};
