#include "ui/shell/SingleInstanceGuard.h"

#include <QCryptographicHash>
#include <QDeadlineTimer>
#include <QDir>
#include <QFileInfo>
#include <QLocalServer>
#include <QLocalSocket>
#include <QLoggingCategory>
#include <QThread>

namespace {

Q_LOGGING_CATEGORY(lcShell, "vesk.shell")

// The holder listens a moment after it locks; a holder that does not within this time never
// will, as a busy one still has the connection queued by the system.
constexpr int kHolderAnswerLimitMs = 5000;
constexpr int kConnectionWaitMs = 200;
constexpr int kRetryPauseMs = 50;

QString homeKey(const QString& dataFolder) {
    QDir().mkpath(dataFolder);
    QString canonical = QFileInfo(dataFolder).canonicalFilePath();
    if (canonical.isEmpty())
        canonical = QDir::cleanPath(QFileInfo(dataFolder).absoluteFilePath());
    return QString::fromLatin1(
        QCryptographicHash::hash(canonical.toUtf8(), QCryptographicHash::Sha256).toHex().left(16));
}

} // namespace

SingleInstanceGuard::SingleInstanceGuard(const QString& dataFolder, const QString& runtimeFolder,
                                         QObject* parent)
    : QObject(parent)
    , m_runtimeFolder(runtimeFolder)
    , m_fileStem(runtimeFolder + QStringLiteral("/vesk-") + homeKey(dataFolder))
    , m_lock(m_fileStem + QStringLiteral(".lock")) {
    // Held for the whole run: only a dead owner makes the lock stale, never its age.
    m_lock.setStaleLockTime(0);
}

SingleInstanceGuard::~SingleInstanceGuard() = default;

SingleInstanceGuard::Claim SingleInstanceGuard::claim() {
    if (m_runtimeFolder.isEmpty() || !QDir().mkpath(m_runtimeFolder)) {
        qCWarning(lcShell).noquote() << "No runtime folder for the lock that keeps one Vesk per "
                                        "home; running without it.";
        return Claim::unguarded;
    }
    const QDeadlineTimer deadline(kHolderAnswerLimitMs);
    for (;;) {
        if (m_lock.tryLock()) {
            listen();
            return Claim::held;
        }
        if (m_lock.error() != QLockFile::LockFailedError) {
            qCWarning(lcShell).noquote() << "Cannot make the lock file" << m_lock.fileName()
                                         << "that keeps one Vesk per home; running without it.";
            return Claim::unguarded;
        }
        if (askHolderToShowItsWindow())
            return Claim::forwarded;
        if (deadline.hasExpired())
            return Claim::unanswered;
        QThread::msleep(kRetryPauseMs);
    }
}

void SingleInstanceGuard::listen() {
    // A socket left by a run that died would keep the server from listening; only the lock's
    // holder may remove it.
    QLocalServer::removeServer(serverPath());
    m_server = std::make_unique<QLocalServer>();
    if (!m_server->listen(serverPath())) {
        // The lock still keeps a second run off this home; later starts say so and end.
        qCWarning(lcShell).noquote()
            << "Cannot listen on" << serverPath() << "for later starts:" << m_server->errorString();
        return;
    }
    // A connection is the whole request.
    connect(m_server.get(), &QLocalServer::newConnection, this, [this] {
        while (QLocalSocket* connection = m_server->nextPendingConnection()) {
            delete connection;
            qCInfo(lcShell) << "A later start on this home asked for the window.";
            Q_EMIT windowRequested();
        }
    });
}

bool SingleInstanceGuard::askHolderToShowItsWindow() const {
    QLocalSocket socket;
    socket.connectToServer(serverPath());
    if (!socket.waitForConnected(kConnectionWaitMs))
        return false;
    socket.disconnectFromServer();
    return true;
}
