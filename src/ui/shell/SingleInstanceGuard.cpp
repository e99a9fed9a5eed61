#include "ui/shell/SingleInstanceGuard.h"

#include <QCryptographicHash>
#include <QDeadlineTimer>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QLocalServer>
#include <QLocalSocket>
#include <QLoggingCategory>
#include <QPointer>
#include <QSaveFile>
#include <QThread>

namespace {

Q_LOGGING_CATEGORY(lcShell, "vesk.shell")

// What a later start writes, and what the holder writes back once its window shows.
constexpr char kWindowRequest[] = "show-window\n";
constexpr char kWindowShown[] = "window-shown\n";

constexpr int kConnectionWaitMs = 200;
constexpr int kRetryPauseMs = 50;
// A starting holder listens right after it locks: one that has not for this long is ending.
constexpr int kEndingNoticeMs = 1000;

QString homeKey(const QString& dataFolder) {
    QString canonical = QFileInfo(dataFolder).canonicalFilePath();
    if (canonical.isEmpty())
        canonical = QDir::cleanPath(QFileInfo(dataFolder).absoluteFilePath());
    return QString::fromLatin1(
        QCryptographicHash::hash(canonical.toUtf8(), QCryptographicHash::Sha256).toHex().left(16));
}

QString lockPath(const QString& dataFolder) {
    if (dataFolder.isEmpty())
        return {};
    QDir().mkpath(dataFolder);
    return dataFolder + QStringLiteral("/Vesk.lock");
}

// Beside the lock, the socket its holder listens on: a start given another runtime folder (after
// `su -`, in some remote sessions) still reaches the run that holds its home.
QString addressPath(const QString& lockPath) {
    return lockPath.isEmpty() ? QString() : lockPath + QStringLiteral(".socket-path");
}

} // namespace

SingleInstanceGuard::SingleInstanceGuard(const QString& dataFolder, const QString& runtimeFolder,
                                         WaitLimits limits, QObject* parent)
    : QObject(parent)
    , m_runtimeFolder(runtimeFolder)
    , m_limits(limits)
    , m_lock(lockPath(dataFolder))
    , m_addressPath(addressPath(m_lock.fileName())) {
    if (!runtimeFolder.isEmpty())
        m_serverPath = runtimeFolder + QStringLiteral("/vesk-") + homeKey(dataFolder) +
                       QStringLiteral(".socket");
    // Held for the whole run: only a dead owner makes the lock stale, never its age.
    m_lock.setStaleLockTime(0);
}

SingleInstanceGuard::~SingleInstanceGuard() = default;

SingleInstanceGuard::Claim SingleInstanceGuard::claim() {
    const QDeadlineTimer endingLimit(m_limits.holderEnding);
    const QDeadlineTimer endingNotice(kEndingNoticeMs);
    bool noticed = false;
    for (;;) {
        if (!m_lock.fileName().isEmpty() && m_lock.tryLock()) {
            if (earlierVersionListens()) {
                m_lock.unlock();
                return Claim::forwarded;
            }
            listen();
            return Claim::held;
        }
        if (m_lock.fileName().isEmpty() || m_lock.error() != QLockFile::LockFailedError) {
            qCWarning(lcShell).noquote() << "Cannot make the lock file" << m_lock.fileName()
                                         << "that keeps one Vesk per home; running without it.";
            return Claim::unguarded;
        }
        switch (askHolderToShowItsWindow()) {
        case Reply::shown:
            return Claim::forwarded;
        case Reply::unanswered:
            return Claim::unanswered;
        case Reply::notListening:
            break;
        }
        if (endingLimit.hasExpired())
            return Claim::stillQuitting;
        if (!noticed && endingNotice.hasExpired()) {
            noticed = true;
            Q_EMIT waitingForTheHolderToEnd();
        }
        QThread::msleep(kRetryPauseMs);
    }
}

void SingleInstanceGuard::stopAnswering() {
    // Connections taken but not yet answered close with the server, unanswered.
    m_server.reset();
}

// A run of the version before this one locks in the runtime folder only, listens on the same
// socket, and shows its window for a mere connection.
bool SingleInstanceGuard::earlierVersionListens() const {
    if (m_serverPath.isEmpty())
        return false;
    QLocalSocket socket;
    socket.connectToServer(m_serverPath);
    return socket.waitForConnected(kConnectionWaitMs);
}

void SingleInstanceGuard::listen() {
    // A start that read a dead run's address would wait for a run that never answers.
    QFile::remove(m_addressPath);
    if (m_serverPath.isEmpty() || !QDir().mkpath(m_runtimeFolder)) {
        qCWarning(lcShell).noquote() << "No runtime folder to listen in for later starts; they "
                                        "cannot reach this run.";
        return;
    }
    // A socket left by a run that died would keep the server from listening; only the lock's
    // holder may remove it.
    QLocalServer::removeServer(m_serverPath);
    m_server = std::make_unique<QLocalServer>();
    if (!m_server->listen(m_serverPath)) {
        // The lock still keeps a second run off this home.
        qCWarning(lcShell).noquote()
            << "Cannot listen on" << m_serverPath << "for later starts:" << m_server->errorString();
        m_server.reset();
        return;
    }
    QSaveFile address(m_addressPath);
    if (!address.open(QIODevice::WriteOnly) || address.write(QFile::encodeName(m_serverPath)) < 0 ||
        !address.commit())
        qCWarning(lcShell).noquote() << "Cannot note where this run listens in" << m_addressPath
                                     << "; starts with another runtime folder wait for its end.";
    connect(m_server.get(), &QLocalServer::newConnection, this, [this] {
        while (QLocalSocket* connection = m_server->nextPendingConnection()) {
            connect(connection, &QLocalSocket::disconnected, connection, &QObject::deleteLater);
            connect(connection, &QLocalSocket::readyRead, this,
                    [this, connection] { answer(connection); });
            answer(connection);
        }
    });
}

void SingleInstanceGuard::answer(QLocalSocket* connection) {
    if (!connection->canReadLine())
        return;
    if (connection->readLine() == kWindowRequest) {
        qCInfo(lcShell) << "A later start on this home asked for the window.";
        const QPointer<QLocalSocket> asking(connection);
        Q_EMIT windowRequested();
        // The run may have begun to end meanwhile, closing the connection unanswered.
        if (!asking)
            return;
        connection->write(kWindowShown);
    }
    connection->disconnectFromServer();
}

SingleInstanceGuard::Reply SingleInstanceGuard::askHolderToShowItsWindow() const {
    QStringList addresses;
    if (!m_serverPath.isEmpty())
        addresses.append(m_serverPath);
    QFile address(m_addressPath);
    if (address.open(QIODevice::ReadOnly)) {
        const QString recorded = QFile::decodeName(address.readAll());
        if (!recorded.isEmpty() && !addresses.contains(recorded))
            addresses.append(recorded);
    }
    for (const QString& serverPath : std::as_const(addresses)) {
        if (const Reply reply = askToShowWindowAt(serverPath); reply != Reply::notListening)
            return reply;
    }
    return Reply::notListening;
}

SingleInstanceGuard::Reply SingleInstanceGuard::askToShowWindowAt(const QString& serverPath) const {
    QLocalSocket socket;
    socket.connectToServer(serverPath);
    if (!socket.waitForConnected(kConnectionWaitMs))
        return Reply::notListening;
    socket.write(kWindowRequest);
    socket.flush();
    // The system takes the connection and the request even from a holder that is stopped or
    // busy: only its answer says the window showed.
    const QDeadlineTimer answerLimit(m_limits.answer);
    for (;;) {
        if (socket.canReadLine())
            return socket.readLine() == kWindowShown ? Reply::shown : Reply::notListening;
        // Closed unanswered: the holder has begun to end.
        if (socket.state() != QLocalSocket::ConnectedState)
            return Reply::notListening;
        if (answerLimit.hasExpired())
            return Reply::unanswered;
        socket.waitForReadyRead(int(answerLimit.remainingTime()));
    }
}
