#pragma once

#include <QLockFile>
#include <QObject>
#include <QString>

#include <memory>

class QLocalServer;

// Keeps one run of Vesk per data folder, as each run writes its state files whole from its own
// memory. The first start on a home holds a lock file in the user's runtime folder and listens on
// a local socket beside it; a later start on the same home connects there, which asks the first
// to show its window, and ends. A lock whose owner died is taken over. The names of both files
// come from the canonical data folder, so each home has its own.
class SingleInstanceGuard : public QObject {
    Q_OBJECT

public:
    enum class Claim {
        // This run holds the home and answers later starts.
        held,
        // The lock could not be made at all; this run goes on without it.
        unguarded,
        // The run that holds the home was asked to show its window; this one ends.
        forwarded,
        // A live run holds the home but took no request in time.
        unanswered,
    };

    // Makes the data folder when it is missing, as its canonical path names the home.
    SingleInstanceGuard(const QString& dataFolder, const QString& runtimeFolder,
                        QObject* parent = nullptr);
    ~SingleInstanceGuard() override;

    // Takes the lock or asks its holder to show the window. Waits a few seconds at most, for a
    // holder that has locked but is not listening yet.
    Claim claim();

    QString lockFilePath() const { return m_lock.fileName(); }
    QString serverPath() const { return m_fileStem + QStringLiteral(".socket"); }

Q_SIGNALS:
    // A later start on this home asks for the window.
    void windowRequested();

private:
    void listen();
    bool askHolderToShowItsWindow() const;

    QString m_runtimeFolder;
    // The runtime folder's path for this home's files, without their extensions.
    QString m_fileStem;
    // Released after the server closes, so a start in between finds neither.
    QLockFile m_lock;
    std::unique_ptr<QLocalServer> m_server;
};
