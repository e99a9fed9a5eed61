#include "installs/GitCommandRunner.h"

#include "installs/InstallsLogging.h"
#include "library/FileHelpers.h"
#include "library/TextUtilities.h"

#include <QDir>
#include <QFileInfo>
#include <QFuture>
#include <QHash>
#include <QMutex>
#include <QProcess>
#include <QProcessEnvironment>
#include <QPromise>
#include <QScopeGuard>
#include <QSet>
#include <QTimer>

#include <qcoro/qcorofuture.h>

#include <csignal>
#include <unistd.h>

namespace {

const QString kEndOfOptions = QStringLiteral("--end-of-options");
const QString kSeparator = QStringLiteral("--");
const QString kOrigin = QStringLiteral("origin");

// The command as a user would type it: the separators that guard the arguments are left out.
QString commandText(const QStringList& arguments) {
    QStringList shown;
    for (const QString& argument : arguments) {
        if (argument != kSeparator && argument != kEndOfOptions)
            shown.append(argument);
    }
    return QStringLiteral("git ") + shown.join(u' ');
}

// The application's environment, but git never prompts on a terminal and works on the
// repository of the folder it runs in: never on one named by inherited variables, nor on one
// found in a folder above (a checkout without its clone inside a home folder kept in git).
QProcessEnvironment gitEnvironment(const std::optional<QString>& workingDirectory) {
    QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
    for (const char* name : {"GIT_DIR", "GIT_WORK_TREE", "GIT_INDEX_FILE", "GIT_OBJECT_DIRECTORY",
                             "GIT_ALTERNATE_OBJECT_DIRECTORIES", "GIT_COMMON_DIR", "GIT_NAMESPACE",
                             "GIT_CEILING_DIRECTORIES", "GIT_DISCOVERY_ACROSS_FILESYSTEM"})
        environment.remove(QString::fromLatin1(name));
    environment.insert(QStringLiteral("GIT_TERMINAL_PROMPT"), QStringLiteral("0"));
    if (workingDirectory)
        environment.insert(QStringLiteral("GIT_CEILING_DIRECTORIES"),
                           parentFolder(*workingDirectory));
    return environment;
}

QString decoded(const QByteArray& bytes) {
    return decodedUtf8(bytes).value_or(QString());
}

QString durationText(std::chrono::milliseconds limit) {
    const auto minutes = std::chrono::duration_cast<std::chrono::minutes>(limit);
    if (minutes.count() > 0 && minutes == limit)
        return minutes.count() == 1 ? QStringLiteral("1 minute")
                                    : QStringLiteral("%1 minutes").arg(minutes.count());
    const qint64 seconds = std::max<qint64>(1, (limit.count() + 999) / 1000);
    return seconds == 1 ? QStringLiteral("1 second") : QStringLiteral("%1 seconds").arg(seconds);
}

void refuseOptionLike(const QString& revision) {
    if (revision.startsWith(u'-'))
        throw GitCommandRunnerError::invalidRevision(revision);
}

bool isAsciiLetterOrDigit(QChar c) {
    return (c >= u'a' && c <= u'z') || (c >= u'A' && c <= u'Z') || (c >= u'0' && c <= u'9');
}

// The length of the leading run of characters for which `accepted` holds.
template <typename Accepted> qsizetype leadingRun(const QString& text, Accepted accepted) {
    qsizetype end = 0;
    while (end < text.size() && accepted(text[end]))
        ++end;
    return end;
}

} // namespace

void checkRemoteURL(const QString& url) {
    const auto refuse = [&] { throw GitCommandRunnerError::unsupportedRemoteURL(url); };
    if (url.isEmpty() || url.startsWith(u'-'))
        refuse();
    for (QChar c : url) {
        if (c.unicode() < 0x20 || c.unicode() == 0x7F)
            refuse();
    }
    // Git reads "<transport>::<address>" as an address for a helper program (ext:: runs a
    // command).
    const qsizetype transportEnd = leadingRun(url, [](QChar c) {
        return isAsciiLetterOrDigit(c) || c == u'-' || c == u'.' || c == u'_' || c == u'~';
    });
    if (QStringView(url).sliced(transportEnd).startsWith(u"::"))
        refuse();
    const qsizetype schemeEnd = leadingRun(url, [](QChar c) {
        return isAsciiLetterOrDigit(c) || c == u'+' || c == u'-' || c == u'.';
    });
    if (schemeEnd > 0 && QStringView(url).sliced(schemeEnd).startsWith(u"://")) {
        static const QStringList allowed = {QStringLiteral("https"), QStringLiteral("ssh"),
                                            QStringLiteral("git+ssh"), QStringLiteral("ssh+git"),
                                            QStringLiteral("file")};
        if (!allowed.contains(url.first(schemeEnd).toLower()))
            refuse();
    }
    // Anything else is a local path or a user@host:path address, which git reaches over ssh.
}

// The git processes of one runner and their process groups (each git runs in a session of its
// own, so its process id is its group's). Every running command shares it, so that one that
// outlives its runner still unregisters; the mutex covers a runner that ends on another thread
// than its commands run on.
struct GitCommandRunner::Processes {
    // Why a command was ended before it finished.
    enum class Ending { none, quit, folderRemoved };

    struct Running {
        pid_t processGroup = 0;
        bool endsAtQuit = false;
        // The standardized folder the command works on; empty for none.
        QString folder;
        // Finished once git has been reaped.
        QFuture<void> ended;
        // The command's own reason, read once git has been reaped and unregistered.
        Ending* ending = nullptr;
    };

    void add(const QProcess* process, Running command) {
        const QMutexLocker locked(&mutex);
        running.insert(process, command);
    }

    // Called as soon as git has been reaped, so a process id that may be reused is never
    // signalled.
    void remove(const QProcess* process) {
        const QMutexLocker locked(&mutex);
        running.remove(process);
    }

    void refuseToStart(const QString& command, const QString& folder = QString()) const {
        const QMutexLocker locked(&mutex);
        if (quitting)
            throw GitQuitError::notStarted(command);
        if (!folder.isEmpty() && endedFolders.contains(folder))
            throw GitFolderEndedError::notStarted(command);
    }

    // Ends the process group of every running command, or only of those that end at quit, and
    // refuses every command from then on.
    void end(bool allCommands) {
        const QMutexLocker locked(&mutex);
        quitting = true;
        for (const Running& command : std::as_const(running)) {
            if (!allCommands && !command.endsAtQuit)
                continue;
            stop(command, Ending::quit);
        }
    }

    // Ends the process group of every command working on one of the folders, and refuses every
    // command there from then on. Gives what tells when each ended command has ended.
    QList<QFuture<void>> endIn(const QStringList& folders) {
        const QMutexLocker locked(&mutex);
        for (const QString& folder : folders)
            endedFolders.insert(folder);
        QList<QFuture<void>> ended;
        for (const Running& command : std::as_const(running)) {
            if (!command.folder.isEmpty() && endedFolders.contains(command.folder)) {
                stop(command, Ending::folderRemoved);
                ended.append(command.ended);
            }
        }
        return ended;
    }

    void allowIn(const QStringList& folders) {
        const QMutexLocker locked(&mutex);
        for (const QString& folder : folders)
            endedFolders.remove(folder);
    }

    static void stop(const Running& command, Ending ending) {
        if (*command.ending == Ending::none)
            *command.ending = ending;
        ::kill(-command.processGroup, SIGKILL);
    }

    mutable QMutex mutex;
    QHash<const QProcess*, Running> running;
    bool quitting = false;
    // The folders about to be removed: no command starts in them again.
    QSet<QString> endedFolders;
};

GitCommandRunner::GitCommandRunner(GitCommandRunnerOptions options)
    : m_options(std::move(options))
    , m_processes(std::make_shared<Processes>()) {}

GitCommandRunner::~GitCommandRunner() {
    m_processes->end(true);
}

void GitCommandRunner::endCommandsForQuit() const {
    m_processes->end(false);
}

QCoro::Task<> GitCommandRunner::endCommandsIn(QStringList folders) const {
    QStringList standardized;
    for (const QString& folder : std::as_const(folders))
        standardized.append(standardizedPath(folder));
    // Taken before the first wait: the runner may be gone when git ends.
    const std::shared_ptr<Processes> processes = m_processes;
    for (const QFuture<void>& ended : processes->endIn(standardized))
        co_await ended;
}

void GitCommandRunner::allowCommandsIn(QStringList folders) const {
    QStringList standardized;
    for (const QString& folder : std::as_const(folders))
        standardized.append(standardizedPath(folder));
    m_processes->allowIn(standardized);
}

QCoro::Task<GitCommandOutput> GitCommandRunner::run(QStringList arguments,
                                                    std::optional<QString> workingDirectory) const {
    const RawOutput output = co_await execute(std::move(arguments), std::move(workingDirectory),
                                              CommandKind::checkoutWrite);
    co_return GitCommandOutput{decoded(output.standardOutput), decoded(output.standardError)};
}

QCoro::Task<GitCommandRunner::RawOutput>
GitCommandRunner::execute(QStringList arguments, std::optional<QString> workingDirectory,
                          CommandKind kind, std::optional<QStringList> shownArguments,
                          std::optional<QString> cloneDestination) const {
    const QString command = commandText(shownArguments.value_or(arguments));
    // Taken before the first wait: the runner may be gone when git ends.
    const std::shared_ptr<Processes> processes = m_processes;
    const QString program = m_options.program;
    const std::optional<QString> worksOn = cloneDestination ? cloneDestination : workingDirectory;
    const QString folder = worksOn ? standardizedPath(*worksOn) : QString();
    processes->refuseToStart(command, folder);
    const std::optional<std::chrono::milliseconds> timeLimit =
        kind == CommandKind::network         ? std::optional(m_options.networkTimeLimit)
        : kind == CommandKind::checkoutWrite ? std::optional(m_options.checkoutWriteTimeLimit)
                                             : std::nullopt;
    // Said plainly, rather than as the platform's failure to change into the folder.
    if (workingDirectory && !QFileInfo(*workingDirectory).isDir())
        throw GitCommandRunnerError::commandFailed(command, QStringLiteral("The folder ") +
                                                                *workingDirectory +
                                                                QStringLiteral(" does not exist."));
    // Declared before the process, so the process and its connections go first.
    QPromise<void> ended;
    QFuture<void> endedFuture = ended.future();
    ended.start();
    bool timedOut = false;
    Processes::Ending ending = Processes::Ending::none;
    QTimer limit;
    QProcess process;
    // Also when the wait is dropped: the process then goes first.
    const auto unregister = qScopeGuard([&processes, &process] { processes->remove(&process); });

    const auto end = [&ended, &processes, &process] {
        // Right where QProcess reports git reaped, before its process id can be reused.
        processes->remove(&process);
        if (!ended.future().isFinished())
            ended.finish();
    };
    QObject::connect(&process, &QProcess::finished, end);
    QObject::connect(&process, &QProcess::errorOccurred, [end](QProcess::ProcessError error) {
        if (error == QProcess::FailedToStart)
            end();
    });
    if (timeLimit) {
        limit.setSingleShot(true);
        QObject::connect(&limit, &QTimer::timeout, [&process, &timedOut] {
            timedOut = true;
            if (process.processId() > 0)
                ::kill(-pid_t(process.processId()), SIGKILL);
            process.kill();
        });
    }

    process.setProgram(m_options.program);
    process.setArguments(m_options.programArguments + arguments);
    if (workingDirectory)
        process.setWorkingDirectory(*workingDirectory);
    process.setProcessEnvironment(gitEnvironment(workingDirectory));
    process.setStandardInputFile(QProcess::nullDevice());
    // A session of its own leaves git without a controlling terminal to prompt on, and lets a
    // stopped command take its helpers (ssh, remote helpers) down with it.
    process.setChildProcessModifier([] { ::setsid(); });
    process.start();
    if (process.state() != QProcess::NotRunning)
        processes->add(&process, {pid_t(process.processId()), kind != CommandKind::checkoutWrite,
                                  folder, endedFuture, &ending});
    if (timeLimit)
        limit.start(*timeLimit);
    // QProcess reads both pipes from the event loop while git runs, so a large output never
    // fills a pipe and stalls git.
    co_await endedFuture;
    limit.stop();

    if (process.error() == QProcess::FailedToStart) {
        const GitLaunchError error(program, process.errorString());
        qCWarning(lcInstalls).noquote() << error.message();
        throw error;
    }
    if (ending == Processes::Ending::quit) {
        const GitQuitError error = GitQuitError::stopped(command);
        qCWarning(lcInstalls).noquote() << error.message();
        throw error;
    }
    if (ending == Processes::Ending::folderRemoved) {
        const GitFolderEndedError error = GitFolderEndedError::stopped(command);
        qCInfo(lcInstalls).noquote() << error.message();
        throw error;
    }
    RawOutput output{process.readAllStandardOutput(), process.readAllStandardError()};
    if (timedOut || process.exitStatus() != QProcess::NormalExit || process.exitCode() != 0) {
        const GitCommandRunnerError error = GitCommandRunnerError::commandFailed(
            command, timedOut ? QStringLiteral("Git did not finish within %1 and was stopped.")
                                    .arg(durationText(*timeLimit))
                              : decoded(output.standardError));
        qCWarning(lcInstalls).noquote() << error.message();
        throw error;
    }
    co_return output;
}

QCoro::Task<> GitCommandRunner::checkBranchName(QString branch) const {
    if (branch.isEmpty() || branch.startsWith(u'-'))
        throw GitCommandRunnerError::invalidBranchName(branch);
    // Outside any repository, so "@{-1}" and its kind cannot expand to some other branch.
    std::optional<QString> normalized;
    try {
        const QStringList arguments = {QStringLiteral("check-ref-format"),
                                       QStringLiteral("--branch"), branch};
        const RawOutput output = co_await execute(arguments, QDir::rootPath(), CommandKind::read);
        normalized = decoded(output.standardOutput).trimmed();
    } catch (const GitCommandRunnerError&) {
    }
    if (normalized != branch)
        throw GitCommandRunnerError::invalidBranchName(branch);
}

QCoro::Task<> GitCommandRunner::clone(QString remoteURL, QString branch,
                                      QString destination) const {
    checkRemoteURL(remoteURL);
    // Quiet, so git's failure does not start with a progress line naming the checkout folder;
    // the error shows the command without that folder, as a user would clone by hand.
    const QStringList shownArguments = {QStringLiteral("clone"),
                                        QStringLiteral("--quiet"),
                                        QStringLiteral("--branch"),
                                        branch,
                                        QStringLiteral("--single-branch"),
                                        kSeparator,
                                        remoteURL};
    const QString command = commandText(shownArguments);
    const std::shared_ptr<Processes> processes = m_processes;
    // Refused here too, so that the message names the clone rather than its branch check.
    processes->refuseToStart(command, standardizedPath(destination));
    co_await checkBranchName(branch);
    // The runner ends by refusing every command, so one that is gone is never used below.
    processes->refuseToStart(command);
    QStringList arguments = shownArguments;
    arguments.append(destination);
    co_await execute(arguments, std::nullopt, CommandKind::network, shownArguments, destination);
}

QCoro::Task<QString> GitCommandRunner::originURL(QString checkout) const {
    const QStringList arguments = {QStringLiteral("remote"), QStringLiteral("get-url"), kSeparator,
                                   kOrigin};
    const RawOutput output = co_await execute(arguments, checkout, CommandKind::read);
    co_return decoded(output.standardOutput).trimmed();
}

QCoro::Task<> GitCommandRunner::setOriginURL(QString url, QString checkout) const {
    checkRemoteURL(url);
    co_await runOriginCommand(QStringLiteral("remote"), QStringLiteral("set-url"), url, checkout,
                              CommandKind::checkoutWrite);
}

QCoro::Task<> GitCommandRunner::runOriginCommand(QString verb, QString option, QString value,
                                                 QString checkout, CommandKind kind) const {
    const QStringList arguments = {verb, option, kSeparator, kOrigin, value};
    co_await execute(arguments, checkout, kind);
}

QCoro::Task<QString> GitCommandRunner::revParse(QString checkout, QString revision) const {
    const QStringList arguments = {QStringLiteral("rev-parse"), QStringLiteral("--verify"),
                                   kEndOfOptions, revision};
    const RawOutput output = co_await execute(arguments, checkout, CommandKind::read);
    co_return decoded(output.standardOutput).trimmed();
}

QCoro::Task<> GitCommandRunner::fetch(QString branch, QString checkout) const {
    const QString command =
        commandText({QStringLiteral("fetch"), QStringLiteral("--prune"), kOrigin, branch});
    const std::shared_ptr<Processes> processes = m_processes;
    // Refused here too, so that the message names the fetch rather than its branch check.
    processes->refuseToStart(command, standardizedPath(checkout));
    co_await checkBranchName(branch);
    // The runner ends by refusing every command, so one that is gone is never used below.
    processes->refuseToStart(command);
    co_await runOriginCommand(QStringLiteral("fetch"), QStringLiteral("--prune"), branch, checkout,
                              CommandKind::network);
}

QCoro::Task<QStringList> GitCommandRunner::changedFiles(std::optional<QString> from, QString to,
                                                        QString checkout) const {
    // NUL-separated names arrive unquoted, so non-ASCII paths compare equal to the checkout's.
    QStringList arguments;
    if (from) {
        arguments = {QStringLiteral("diff"),
                     QStringLiteral("--name-only"),
                     QStringLiteral("--no-renames"),
                     QStringLiteral("-z"),
                     kEndOfOptions,
                     *from + QStringLiteral("..") + to,
                     kSeparator};
    } else {
        // ls-tree does not take --end-of-options (git 2.39), so an option-like one is refused.
        refuseOptionLike(to);
        arguments = {QStringLiteral("ls-tree"),
                     QStringLiteral("-r"),
                     QStringLiteral("--name-only"),
                     QStringLiteral("-z"),
                     to,
                     kSeparator};
    }
    const RawOutput output = co_await execute(arguments, checkout, CommandKind::read);
    QStringList paths;
    for (const QByteArray& path : output.standardOutput.split('\0')) {
        // A name that is not UTF-8 still counts as a change, so it cannot slip past review.
        if (!path.isEmpty())
            paths.append(decodedUtf8(path).value_or(QString::fromUtf8(path)));
    }
    co_return paths;
}

QCoro::Task<> GitCommandRunner::resetHard(QString revision, QString checkout) const {
    // reset does not take --end-of-options (git 2.39), so an option-like revision is refused.
    refuseOptionLike(revision);
    const QStringList arguments = {QStringLiteral("reset"), QStringLiteral("--hard"), revision,
                                   kSeparator};
    co_await execute(arguments, checkout, CommandKind::checkoutWrite);
}

QCoro::Task<QString> GitCommandRunner::porcelainStatus(QString checkout) const {
    // Untracked files count whatever the user's status.showUntrackedFiles says.
    const QStringList arguments = {QStringLiteral("status"), QStringLiteral("--porcelain"),
                                   QStringLiteral("--untracked-files=normal")};
    const RawOutput output = co_await execute(arguments, checkout, CommandKind::read);
    co_return decoded(output.standardOutput).trimmed();
}

QCoro::Task<bool> GitCommandRunner::hasMissingTrackedFiles(QString checkout) const {
    const QStringList arguments = {QStringLiteral("status"), QStringLiteral("--porcelain"),
                                   QStringLiteral("--untracked-files=no"),
                                   QStringLiteral("--no-renames")};
    const RawOutput output = co_await execute(arguments, checkout, CommandKind::read);
    // "XY path": a deletion from the index or from the work tree.
    for (const QByteArray& line : output.standardOutput.split('\n')) {
        if (line.size() >= 2 && (line[0] == 'D' || line[1] == 'D'))
            co_return true;
    }
    co_return false;
}

QCoro::Task<QList<GitRepositoryCommitSummary>>
GitCommandRunner::commitSummaries(std::optional<QString> from, QString to, int maximumCount,
                                  QString checkout) const {
    const QStringList arguments = {QStringLiteral("log"),
                                   QStringLiteral("--format=%H%x1f%an%x1f%s"),
                                   QStringLiteral("--max-count=") + QString::number(maximumCount),
                                   kEndOfOptions,
                                   from ? *from + QStringLiteral("..") + to : to,
                                   kSeparator};
    const RawOutput output = co_await execute(arguments, checkout, CommandKind::read);
    QList<GitRepositoryCommitSummary> summaries;
    for (const QString& line : decoded(output.standardOutput).split(u'\n', Qt::SkipEmptyParts)) {
        const QStringList fields = line.split(QChar(0x1F), Qt::KeepEmptyParts);
        if (fields.size() == 3)
            summaries.append({fields[0], fields[1], fields[2]});
    }
    co_return summaries;
}

QCoro::Task<QString> GitCommandRunner::showFile(QString path, QString revision,
                                                QString checkout) const {
    const QStringList arguments = {QStringLiteral("show"), kEndOfOptions, revision + u':' + path,
                                   kSeparator};
    const RawOutput output = co_await execute(arguments, checkout, CommandKind::read);
    co_return decoded(output.standardOutput);
}
