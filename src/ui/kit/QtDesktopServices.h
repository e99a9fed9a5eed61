#pragma once

#include "library/DesktopServices.h"

// The desktop as the widgets reach it: the file manager and browser through
// QDesktopServices, the clipboard, and the folder dialog.
class QtDesktopServices final : public DesktopServices {
public:
    void revealInFileManager(const QString& path) override;
    void copyToClipboard(const QString& text) override;
    bool openUrl(const QUrl& url) override;
    std::optional<QString> chooseDirectory(const QString& title, const QString& prompt) override;
};
