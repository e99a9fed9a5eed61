#pragma once

#include <QLockFile>
#include <QObject>
#include <QString>

#include <chrono>
#include <memory>

class QLocalServer;
class QLocalSocket;

// How long a later start waits for the run that holds its home.
struct SingleInstanceWaitLimits {
    // For the answer of a run that took the request.
    std::chrono::milliseconds answer = std::chrono::seconds(5);
    // For a run that holds the home but does not listen to end.
    std::chrono::milliseconds holderEnding = std::chrono::seconds(30);
};

// Keeps one run of Vesk per data folder, as each run writes its state files whole from its own
// memory. The first start on a home holds a lock file in the data folder, whatever runtime folder
// it was given, and listens on a local socket in the user's runtime folder, whose path it notes
// beside the lock; a later start on the same home asks there for the window, and ends once the
// first answers that it showed it. A run that has begun to end stops listening but keeps the
// lock until its state is written, so a later start waits for it to end and then takes the home. A lock whose owner died is taken over. The
// socket's name comes from the canonical data folder, so each home has its own.
class SingleInstanceGuard : public QObject {
    Q_OBJECT

public:
    enum class Claim {
        // This run holds the home and answers later starts.
        held,
        // The lock could not be made at all; this run goes on without it.
        unguarded,
        // The run that holds the home showed its window; this one ends.
        forwarded,
        // A run holds the home and took the request, but did not answer it in time.
        unanswered,
        // A run holds the home without listening here, as one that is ending does (or one given
        // another runtime folder), and did not end in time.
        stillQuitting,
    };

    using WaitLimits = SingleInstanceWaitLimits;

    // Makes the data folder when it is missing, as the lock lives there and its canonical path
    // names the socket.
    SingleInstanceGuard(const QString& dataFolder, const QString& runtimeFolder,
                        WaitLimits limits = {}, QObject* parent = nullptr);
    ~SingleInstanceGuard() override;

    // Takes the lock or asks its holder to show the window; waits for a holder that is ending,
    // within the limits.
    Claim claim();
    // Called as the run begins to end: later starts are no longer answered, and wait for the
    // lock, which is held until this guard goes.
    void stopAnswering();

    QString lockFilePath() const { return m_lock.fileName(); }
    QString serverPath() const { return m_serverPath; }

Q_SIGNALS:
    // A later start on this home asks for the window; it is told the window showed once the
    // connected slots return.
    void windowRequested();
    // Once during claim(), when the holder has not listened for a while: it is ending, and this
    // start waits for it.
    void waitingForTheHolderToEnd();

private:
    enum class Reply { shown, unanswered, notListening };

    bool earlierVersionListens() const;
    void listen();
    void answer(QLocalSocket* connection);
    Reply askHolderToShowItsWindow() const;
    Reply askToShowWindowAt(const QString& serverPath) const;

    QString m_runtimeFolder;
    QString m_serverPath;
    WaitLimits m_limits;
    // Released after the server closes, so a start in between finds neither.
    QLockFile m_lock;
    QString m_addressPath;
    std::unique_ptr<QLocalServer> m_server;
};
