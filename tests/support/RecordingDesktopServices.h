#pragma once

#include "library/DesktopServices.h"

#include <QList>
#include <QString>
#include <QStringList>
#include <QUrl>

#include <functional>
#include <optional>

// Records what the code under test asks of the desktop and answers from what the test set.
class RecordingDesktopServices final : public DesktopServices {
public:
    bool revealInFileManager(const QString& path, std::function<void()> failedLater) override {
        revealedPaths.append(path);
        lateRevealFailures.append(std::move(failedLater));
        return revealsPaths;
    }
    void copyToClipboard(const QString& text) override { copiedTexts.append(text); }
    bool openUrl(const QUrl& url) override {
        openedUrls.append(url);
        return opensUrls;
    }
    std::optional<QString> chooseDirectory(const QString& title, const QString& prompt) override {
        chooserRequests.append({title, prompt});
        if (whileChoosing)
            whileChoosing();
        return chosenDirectory;
    }

    struct ChooserRequest {
        QString title;
        QString prompt;
        bool operator==(const ChooserRequest&) const = default;
    };

    QStringList revealedPaths;
    // For each reveal, what the file manager's late answer that it could not show the path runs.
    QList<std::function<void()>> lateRevealFailures;
    QStringList copiedTexts;
    QList<QUrl> openedUrls;
    QList<ChooserRequest> chooserRequests;

    // What the fake answers.
    bool revealsPaths = true;
    bool opensUrls = true;
    std::optional<QString> chosenDirectory;
    // Runs while the chooser is open, as the chooser's own event loop would run other work.
    std::function<void()> whileChoosing;
};
