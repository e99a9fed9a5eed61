#pragma once

#include <QLockFile>
#include <QObject>
#include <QString>

#include <chrono>
#include <cstddef>
#include <memory>
#include <vector>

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
// first answers that it showed it. A run that has begun to end stops listening and takes its
// note away, but keeps the lock until its state is written, so a later start waits for it to end
// and then takes the home; a run that holds the home but notes that it listens nowhere, or where
// this start cannot reach, is reported rather than waited for. A lock file that no running
// process holds, as one left by a run that died, is taken over whatever it holds; where the
// system cannot say whether a process holds it, a lock that names a run of this host that has
// gone is taken over too, and one whose holder stays unknown is reported rather than waited for.
// The socket's name comes from the canonical data folder, so each home has its own.
//
// The run also holds a lock inside the application folder where its state is written, which a
// first start makes: data folders that reach one application folder through a link are one home,
// and a data folder that refuses the lock beside it (left read-only) is still guarded there.
class SingleInstanceGuard : public QObject {
    Q_OBJECT

public:
    enum class Claim {
        // This run holds the home and answers later starts.
        held,
        // No lock could be made at all; this run goes on without it.
        unguarded,
        // The run that holds the home showed its window; this one ends.
        forwarded,
        // A run holds the home and took the request, but did not answer it in time.
        unanswered,
        // A run holds the home and noted that it listens nowhere, or where this start cannot
        // reach: it has no runtime folder, its socket went, or it runs on another host.
        unreachable,
        // A run holds the home without listening, as one that is ending does, and did not end
        // in time.
        stillQuitting,
        // A lock file stands whose holder this start cannot tell, if it has any: it cannot open
        // the file and the system does not list its holders, or the file system keeps no locks
        // and the file names no run of this host.
        unknownHolder,
    };

    using WaitLimits = SingleInstanceWaitLimits;

    // Makes the data folder when it is missing, as the lock lives there and its canonical path
    // names the socket.
    SingleInstanceGuard(const QString& dataFolder, const QString& runtimeFolder,
                        WaitLimits limits = {}, QObject* parent = nullptr);
    ~SingleInstanceGuard() override;

    // Takes the locks or asks their holder to show the window; waits for a holder that is
    // ending, within the limits.
    Claim claim();
    // Called as the run begins to end: later starts are no longer answered, and wait for the
    // lock, which is held until this guard goes.
    void stopAnswering();

    // The lock beside the data folder.
    QString lockFilePath() const;
    // The lock that another run was found holding by the last claim, or whose holder it could
    // not tell.
    QString holderLockFilePath() const { return m_holderLockFilePath; }
    QString serverPath() const { return m_serverPath; }

Q_SIGNALS:
    // A later start on this home asks for the window; it is told the window showed once the
    // connected slots return.
    void windowRequested();
    // Once during claim(), when the holder has not listened for a while: it is ending, and this
    // start waits for it.
    void waitingForTheHolderToEnd();

protected:
    // Makes and locks `lock` at once, as QLockFile::tryLock() does; the error is the lock's.
    // Tests stand in for a folder that refuses it.
    virtual QLockFile::LockError tryLock(QLockFile& lock);
    // As open(2), making a file with mode 0600, and flock(2), for the guard's own looks at lock
    // files, their folders and the system's table of locks. Tests stand in for a lock file this
    // user cannot open, or a file system that keeps no locks or keeps them as byte-range locks.
    virtual int openDescriptor(const QByteArray& path, int flags);
    virtual int lockDescriptor(int descriptor, int operation);

private:
    class FolderGate;
    enum class Reply { shown, unanswered, notListening };
    enum class Taking { held, heldByAnother, unknownHolder, busy, unguarded };
    enum class Attempt { taken, heldByAnother, unknownHolder, busy, cannotMake };
    enum class Leftover { removed, held, unknownHolder, cannotRemove };

    struct LockPlace {
        QString folder;
        std::unique_ptr<QLockFile> lock;
        // Beside the lock, the socket its holder listens on; empty when it listens nowhere.
        QString notePath;
    };

    void addLockPlace(const QString& folder, const QString& lockFile);
    void findLockPlaces();
    Taking takeHome();
    Attempt take(LockPlace& place);
    Leftover removeUnheldLock(const QString& path, const FolderGate& gate);
    void releaseLocks();
    void removeNotes();
    bool earlierVersionListens() const;
    void listen();
    void noteAddress(const QByteArray& address);
    void answer(QLocalSocket* connection);
    Reply askHolderToShowItsWindow(const LockPlace& held) const;
    Reply askToShowWindowAt(const QString& serverPath) const;

    QString m_dataFolder;
    QString m_runtimeFolder;
    QString m_serverPath;
    WaitLimits m_limits;
    // Beside the data folder first, then inside the application folder; released after the
    // server closes, so a start in between finds neither.
    std::vector<LockPlace> m_places;
    std::size_t m_holderPlace = 0;
    QString m_holderLockFilePath;
    std::unique_ptr<QLocalServer> m_server;
};
