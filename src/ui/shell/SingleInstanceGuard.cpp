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
#include <QSysInfo>
#include <QThread>

#include <algorithm>
#include <cerrno>
#include <csignal>
#include <fcntl.h>
#include <limits>
#include <optional>
#include <sys/file.h>
#include <sys/stat.h>
#include <sys/sysmacros.h>
#include <unistd.h>

namespace {

Q_LOGGING_CATEGORY(lcShell, "vesk.shell")

// What a later start writes, and what the holder writes back once its window shows.
constexpr char kWindowRequest[] = "show-window\n";
constexpr char kWindowShown[] = "window-shown\n";

constexpr int kConnectionWaitMs = 200;
constexpr int kRetryPauseMs = 50;
// A starting holder listens right after it locks: one that has not for this long is ending.
constexpr int kEndingNoticeMs = 1000;
// Each run keeps a folder's gate for a few calls only; one that keeps it longer is stopped.
constexpr int kGateWaitMs = 100;
constexpr int kGateWaitAtEndMs = 1000;
// A socket's path is far shorter; a longer note was not written by a run.
constexpr qint64 kNoteLimit = 4096;

// The folder that the model's state files are written in, inside the data folder.
const QString kApplicationFolderName = QStringLiteral("Vesk");
const QString kLegacyFolderName = QStringLiteral("Trellik");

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

// What a run writes in its lock is far shorter.
constexpr qint64 kLockInfoLimit = 4096;

// Beside the lock files of a folder whose file system keeps flock() as byte-range locks.
const QByteArray kGateFileName = QByteArrayLiteral("Vesk.lock.gate");

enum class Holder { none, running, unknown };

// Up to `limit` bytes of an open file from where it stands; nothing where it cannot be read.
std::optional<QByteArray> readUpTo(int descriptor, qint64 limit) {
    QByteArray content;
    char block[4096];
    while (content.size() < limit) {
        const ssize_t read = ::read(descriptor, block,
                                    size_t(std::min<qint64>(sizeof block, limit - content.size())));
        if (read < 0 && errno == EINTR)
            continue;
        if (read < 0)
            return std::nullopt;
        if (read == 0)
            break;
        content.append(block, read);
    }
    return content;
}

// The program that runs as `pid`, as QLockFile names it; empty where the system does not say.
QString programOf(qint64 pid) {
    QString program =
        QFileInfo(QFile::symLinkTarget(QStringLiteral("/proc/%1/exe").arg(pid))).fileName();
    // An application replaced by an update while it runs.
    const QString replaced = QStringLiteral(" (deleted)");
    if (program.endsWith(replaced))
        program.chop(replaced.size());
    return program;
}

// Where flock() cannot answer, the lock is judged by what QLockFile wrote in it: its pid, its
// program, its host, and the machine and boot it ran on. A run of this machine that has gone,
// whose pid another program has taken since, or that ran before this boot, holds it no more; what
// names another machine, or nothing, cannot be told.
Holder holderNamedIn(const QByteArray& lockInfo) {
    const QList<QByteArray> lines = lockInfo.split('\n');
    bool isNumber = false;
    const qint64 pid = lines.value(0).toLongLong(&isNumber);
    if (!isNumber || pid <= 0 || pid != qint64(pid_t(pid)))
        return Holder::unknown;
    const QByteArray program = lines.value(1);
    const QString host = QString::fromUtf8(lines.value(2));
    const QByteArray machine = lines.value(3);
    const QByteArray boot = lines.value(4);
    const bool thisMachine = machine.isEmpty()
                                 ? host.isEmpty() || host == QSysInfo::machineHostName()
                                 : machine == QSysInfo::machineUniqueId();
    if (!thisMachine)
        return Holder::unknown;
    if (!boot.isEmpty() && boot != QSysInfo::bootUniqueId())
        return Holder::none;
    if (::kill(pid_t(pid), 0) != 0 && errno == ESRCH)
        return Holder::none;
    const QString running = programOf(pid);
    if (!running.isEmpty() && !program.isEmpty() && running != QFile::decodeName(program))
        return Holder::none;
    return Holder::running;
}

// The system's table of locks names each lock's file by device and inode, in lines as
// "1: FLOCK  ADVISORY  WRITE 1234 fe:01:5678 0 EOF".
bool tableNames(const QByteArray& table, const struct stat& file) {
    for (const QByteArray& line : table.split('\n')) {
        for (const QByteArray& field : line.simplified().split(' ')) {
            const QList<QByteArray> parts = field.split(':');
            if (parts.size() != 3)
                continue;
            bool majorRead = false;
            bool minorRead = false;
            bool inodeRead = false;
            const qulonglong majorNumber = parts[0].toULongLong(&majorRead, 16);
            const qulonglong minorNumber = parts[1].toULongLong(&minorRead, 16);
            const qulonglong inode = parts[2].toULongLong(&inodeRead);
            if (majorRead && minorRead && inodeRead && majorNumber == major(file.st_dev) &&
                minorNumber == minor(file.st_dev) && inode == file.st_ino)
                return true;
        }
    }
    return false;
}

} // namespace

// Runs take, judge and drop the lock files of a folder inside this gate, one at a time. A lock
// file is made and then locked, and unlocked and then removed, in two steps each: judged in
// between, it would seem to have no holder, and the start that removed it would hold the home
// beside the run that made it. The gate is a flock() on the folder; where the file system keeps
// flock() as byte-range locks, which a folder opened for reading cannot take, it is one on a file
// beside the locks, which stays and is never read. A file system without locks (ENOLCK) goes
// ungated, as QLockFile alone would.
class SingleInstanceGuard::FolderGate {
public:
    FolderGate(SingleInstanceGuard& guard, const QString& folder, int waitMs) {
        const QByteArray path = QFile::encodeName(folder);
        m_descriptor = guard.openDescriptor(path, O_RDONLY | O_DIRECTORY | O_CLOEXEC);
        // Without the folder no lock is made in it either.
        if (m_descriptor < 0)
            return;
        const QDeadlineTimer limit(waitMs);
        bool onTheFolder = true;
        for (;;) {
            if (guard.lockDescriptor(m_descriptor, LOCK_EX | LOCK_NB) == 0) {
                m_onTheFolder = onTheFolder && ::fstat(m_descriptor, &m_folder) == 0;
                return;
            }
            const int error = errno;
            if (error == EINTR)
                continue;
            if (error == EWOULDBLOCK) {
                if (limit.hasExpired()) {
                    m_busy = true;
                    return;
                }
                QThread::msleep(1);
                continue;
            }
            ::close(m_descriptor);
            m_descriptor = -1;
            if (!onTheFolder || error == ENOLCK)
                return;
            onTheFolder = false;
            m_descriptor = guard.openDescriptor(
                path + '/' + kGateFileName, O_RDWR | O_CREAT | O_NOFOLLOW | O_NOCTTY | O_CLOEXEC);
            if (m_descriptor < 0)
                return;
        }
    }
    ~FolderGate() {
        if (m_descriptor >= 0)
            ::close(m_descriptor);
    }
    FolderGate(const FolderGate&) = delete;
    FolderGate& operator=(const FolderGate&) = delete;

    bool busy() const { return m_busy; }
    // A table that names this gate on the folder itself names every lock in the folder as
    // stat() names its file; one kept elsewhere, or hidden, is missing from it.
    bool isListedIn(const QByteArray& tableOfLocks) const {
        return m_onTheFolder && tableNames(tableOfLocks, m_folder);
    }

private:
    int m_descriptor = -1;
    bool m_busy = false;
    bool m_onTheFolder = false;
    struct stat m_folder {};
};

SingleInstanceGuard::SingleInstanceGuard(const QString& dataFolder, const QString& runtimeFolder,
                                         WaitLimits limits, QObject* parent)
    : QObject(parent)
    , m_dataFolder(dataFolder)
    , m_runtimeFolder(runtimeFolder)
    , m_limits(limits) {
    if (!runtimeFolder.isEmpty())
        m_serverPath = runtimeFolder + QStringLiteral("/vesk-") + homeKey(dataFolder) +
                       QStringLiteral(".socket");
    addLockPlace(dataFolder, lockPath(dataFolder));
}

SingleInstanceGuard::~SingleInstanceGuard() {
    stopAnswering();
    releaseLocks();
}

QString SingleInstanceGuard::lockFilePath() const {
    return m_places.front().lock->fileName();
}

QLockFile::LockError SingleInstanceGuard::tryLock(QLockFile& lock) {
    return lock.tryLock() ? QLockFile::NoError : lock.error();
}

int SingleInstanceGuard::openDescriptor(const QByteArray& path, int flags) {
    return ::open(path.constData(), flags, 0600);
}

int SingleInstanceGuard::lockDescriptor(int descriptor, int operation) {
    return ::flock(descriptor, operation);
}

void SingleInstanceGuard::addLockPlace(const QString& folder, const QString& lockFile) {
    auto lock = std::make_unique<QLockFile>(lockFile);
    // Held for the whole run: only a holder that has gone frees the lock, never its age.
    lock->setStaleLockTime(0);
    m_places.push_back({folder, std::move(lock), addressPath(lockFile)});
}

// The application folder's lock is found through links, so each data folder that reaches it
// finds it.
void SingleInstanceGuard::findLockPlaces() {
    if (m_places.size() > 1 || m_dataFolder.isEmpty())
        return;
    const QString path = m_dataFolder + u'/' + kApplicationFolderName;
    // Made on a first start, so that the run holds it from its beginning; a folder of the earlier
    // product is left for the model to move in its place.
    if (!QFileInfo::exists(path) && !QFileInfo::exists(m_dataFolder + u'/' + kLegacyFolderName))
        QDir().mkdir(path);
    const QFileInfo application(path);
    const QString folder = application.canonicalFilePath();
    if (!application.isDir() || folder.isEmpty() ||
        folder == QFileInfo(m_dataFolder).canonicalFilePath())
        return;
    addLockPlace(folder, folder + QStringLiteral("/Vesk.lock"));
}

SingleInstanceGuard::Claim SingleInstanceGuard::claim() {
    findLockPlaces();
    const QDeadlineTimer endingLimit(m_limits.holderEnding);
    const QDeadlineTimer endingNotice(kEndingNoticeMs);
    bool noticed = false;
    for (;;) {
        // Whether a run holds the home and notes an address where nobody answers.
        bool unreachable = false;
        bool unknownHolder = false;
        switch (takeHome()) {
        case Taking::held:
            // The notes of a run that died name a socket that nobody answers at.
            removeNotes();
            if (earlierVersionListens()) {
                releaseLocks();
                return Claim::forwarded;
            }
            listen();
            return Claim::held;
        case Taking::unguarded:
            return Claim::unguarded;
        case Taking::unknownHolder:
            unknownHolder = true;
            break;
        case Taking::busy:
            break;
        case Taking::heldByAnother: {
            const LockPlace& held = m_places[m_holderPlace];
            switch (askHolderToShowItsWindow(held)) {
            case Reply::shown:
                return Claim::forwarded;
            case Reply::unanswered:
                return Claim::unanswered;
            case Reply::notListening:
                break;
            }
            // Asked after the socket: a run takes its note away before it stops listening.
            unreachable = QFileInfo::exists(held.notePath);
            break;
        }
        }
        if (endingLimit.hasExpired())
            return unknownHolder ? Claim::unknownHolder
                   : unreachable ? Claim::unreachable
                                 : Claim::stillQuitting;
        if (endingNotice.hasExpired()) {
            // A run that is starting has noted its address by now, and written its lock where
            // nothing gates the folder.
            if (unknownHolder)
                return Claim::unknownHolder;
            if (unreachable)
                return Claim::unreachable;
            if (!noticed) {
                noticed = true;
                Q_EMIT waitingForTheHolderToEnd();
            }
        }
        QThread::msleep(kRetryPauseMs);
    }
}

// Takes every lock that can be made, and holds the home unless another run holds one of them.
SingleInstanceGuard::Taking SingleInstanceGuard::takeHome() {
    QStringList unmade;
    QStringList taken;
    QString unknownHolderLock;
    for (std::size_t index = 0; index < m_places.size(); ++index) {
        LockPlace& place = m_places[index];
        switch (take(place)) {
        case Attempt::taken:
            taken.append(place.lock->fileName());
            break;
        case Attempt::cannotMake:
            unmade.append(place.lock->fileName());
            break;
        case Attempt::unknownHolder:
            // A holder that another lock names is asked rather.
            if (unknownHolderLock.isEmpty())
                unknownHolderLock = place.lock->fileName();
            break;
        case Attempt::heldByAnother:
            releaseLocks();
            m_holderPlace = index;
            m_holderLockFilePath = place.lock->fileName();
            return Taking::heldByAnother;
        case Attempt::busy:
            releaseLocks();
            return Taking::busy;
        }
    }
    if (!unknownHolderLock.isEmpty()) {
        releaseLocks();
        m_holderLockFilePath = unknownHolderLock;
        return Taking::unknownHolder;
    }
    const QString unmadeFiles = unmade.join(QStringLiteral(" or "));
    if (taken.isEmpty()) {
        qCWarning(lcShell).noquote() << "Cannot make the lock file" << unmadeFiles
                                     << "that keeps one Vesk per home; running without it.";
        return Taking::unguarded;
    }
    if (!unmade.isEmpty())
        qCWarning(lcShell).noquote()
            << QStringLiteral("Cannot make the lock file %1; keeping one Vesk per home with %2.")
                   .arg(unmadeFiles, taken.join(QStringLiteral(" and ")));
    return Taking::held;
}

SingleInstanceGuard::Attempt SingleInstanceGuard::take(LockPlace& place) {
    const FolderGate gate(*this, place.folder, kGateWaitMs);
    if (gate.busy())
        return Attempt::busy;
    QLockFile::LockError error = tryLock(*place.lock);
    if (error == QLockFile::LockFailedError) {
        switch (removeUnheldLock(place.lock->fileName(), gate)) {
        case Leftover::held:
            return Attempt::heldByAnother;
        case Leftover::unknownHolder:
            return Attempt::unknownHolder;
        case Leftover::cannotRemove:
            return Attempt::cannotMake;
        case Leftover::removed:
            error = tryLock(*place.lock);
            break;
        }
    }
    switch (error) {
    case QLockFile::NoError:
        return Attempt::taken;
    case QLockFile::LockFailedError:
        return Attempt::heldByAnother;
    case QLockFile::PermissionError:
    case QLockFile::UnknownError:
        break;
    }
    return Attempt::cannotMake;
}

// A lock file that no running process holds goes, whatever it holds. QLockFile keeps a flock()
// on its file for as long as it is locked, and the system drops it with its process; while
// flock() answers, what the file says proves nothing: a power loss leaves it empty, and a pid may
// be of another host or taken by another program since. Only a file known to have no holder is
// removed.
SingleInstanceGuard::Leftover SingleInstanceGuard::removeUnheldLock(const QString& path,
                                                                    const FolderGate& gate) {
    const QByteArray name = QFile::encodeName(path);
    const auto unlinkLock = [&name] {
        return ::unlink(name.constData()) == 0 || errno == ENOENT ? Leftover::removed
                                                                  : Leftover::cannotRemove;
    };
    // Unless another start made a lock in its place meanwhile, as one may where nothing gates
    // the folder.
    const auto remove = [&name, &unlinkLock](const struct stat& judged) {
        struct stat now {};
        if (::stat(name.constData(), &now) == 0 &&
            (now.st_dev != judged.st_dev || now.st_ino != judged.st_ino))
            return Leftover::held;
        return unlinkLock();
    };
    const int descriptor = openDescriptor(name, O_RDONLY | O_CLOEXEC | O_NOCTTY | O_NONBLOCK);
    if (descriptor < 0) {
        // Gone meanwhile, or a link to nothing, which no run holds.
        if (errno == ENOENT || errno == ENOTDIR || errno == ELOOP)
            return unlinkLock();
        // Another user's, as a run as root over this user's home leaves: the system's table of
        // locks tells whether any process holds it.
        struct stat lock {};
        if (::stat(name.constData(), &lock) != 0)
            return Leftover::unknownHolder;
        const int tableDescriptor =
            openDescriptor(QByteArrayLiteral("/proc/locks"), O_RDONLY | O_CLOEXEC);
        if (tableDescriptor < 0)
            return Leftover::unknownHolder;
        const std::optional<QByteArray> table =
            readUpTo(tableDescriptor, std::numeric_limits<qint64>::max());
        ::close(tableDescriptor);
        if (!table || !gate.isListedIn(*table))
            return Leftover::unknownHolder;
        return tableNames(*table, lock) ? Leftover::held : remove(lock);
    }
    int lockError = 0;
    do
        lockError = lockDescriptor(descriptor, LOCK_SH | LOCK_NB) == 0 ? 0 : errno;
    while (lockError == EINTR);
    Leftover leftover = Leftover::held;
    struct stat lock {};
    if (::fstat(descriptor, &lock) != 0)
        leftover = Leftover::unknownHolder;
    else if (lockError == 0)
        leftover = remove(lock);
    else if (lockError != EWOULDBLOCK) {
        // A file system that keeps no locks, where QLockFile holds a lock by its file alone.
        switch (holderNamedIn(readUpTo(descriptor, kLockInfoLimit).value_or(QByteArray()))) {
        case Holder::none:
            leftover = remove(lock);
            break;
        case Holder::running:
            break;
        case Holder::unknown:
            leftover = Leftover::unknownHolder;
            break;
        }
    }
    ::close(descriptor);
    return leftover;
}

void SingleInstanceGuard::releaseLocks() {
    for (LockPlace& place : m_places) {
        if (!place.lock->isLocked())
            continue;
        // Past the wait it goes all the same: a run never stays for a start that is stopped.
        const FolderGate gate(*this, place.folder, kGateWaitAtEndMs);
        place.lock->unlock();
    }
}

void SingleInstanceGuard::stopAnswering() {
    // The notes go first: a later start that finds the socket closed finds no note either, and
    // waits for this run to end.
    removeNotes();
    // Connections taken but not yet answered close with the server, unanswered.
    m_server.reset();
}

void SingleInstanceGuard::removeNotes() {
    for (const LockPlace& place : m_places) {
        if (place.lock->isLocked())
            QFile::remove(place.notePath);
    }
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
    if (m_serverPath.isEmpty() || !QDir().mkpath(m_runtimeFolder)) {
        qCWarning(lcShell).noquote() << "No runtime folder to listen in for later starts; they "
                                        "cannot reach this run.";
        noteAddress({});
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
        noteAddress({});
        return;
    }
    noteAddress(QFile::encodeName(m_serverPath));
    connect(m_server.get(), &QLocalServer::newConnection, this, [this] {
        while (QLocalSocket* connection = m_server->nextPendingConnection()) {
            connect(connection, &QLocalSocket::disconnected, connection, &QObject::deleteLater);
            connect(connection, &QLocalSocket::readyRead, this,
                    [this, connection] { answer(connection); });
            answer(connection);
        }
    });
}

// An empty note says that this run listens nowhere: a later start then says so at once, rather
// than wait for it to end.
void SingleInstanceGuard::noteAddress(const QByteArray& address) {
    for (const LockPlace& place : m_places) {
        if (!place.lock->isLocked())
            continue;
        QSaveFile note(place.notePath);
        if (!note.open(QIODevice::WriteOnly) || note.write(address) < 0 || !note.commit())
            qCWarning(lcShell).noquote()
                << "Cannot note where this run listens in" << place.notePath
                << "; starts with another runtime folder wait for its end.";
    }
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

SingleInstanceGuard::Reply
SingleInstanceGuard::askHolderToShowItsWindow(const LockPlace& held) const {
    QStringList addresses;
    if (!m_serverPath.isEmpty())
        addresses.append(m_serverPath);
    QFile address(held.notePath);
    if (address.open(QIODevice::ReadOnly)) {
        const QString recorded = QFile::decodeName(address.read(kNoteLimit));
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
