#pragma once

#include "installs/GitCommandRunnerError.h"
#include "library/GitRepositoryModels.h"

#include <QList>
#include <QString>
#include <QStringList>

#include <qcoro/qcorotask.h>

#include <chrono>
#include <memory>
#include <optional>

// What a successful git command wrote, each stream decoded as UTF-8 (empty when it is not).
struct GitCommandOutput {
    QString standardOutput;
    QString standardError;
};

// Every git command the GitHub sources need. Each operation is handed the checkout it works in
// and keeps nothing between calls. The operations run asynchronously: the caller's thread keeps
// serving its event loop while git works. Failures throw GitCommandRunnerError, GitLaunchError
// when git cannot be started at all, GitQuitError once the application is quitting, or
// GitFolderEndedError once the folder the command works on is being removed.
//
// Each command is one of three kinds, which decide how it ends when it runs too long or the
// application quits:
// - reads (rev-parse, status, diff, log, show, remote get-url, check-ref-format): no time limit,
//   ended at quit, since stopping one loses nothing;
// - checkout writes (reset --hard, remote set-url, and run(), which may be handed any command):
//   never ended at quit, which could leave a checkout half written, but stopped at their own
//   time limit;
// - network commands (clone, fetch): stopped at their time limit and ended at quit.
// Once the application is quitting no command of any kind starts.
//
// Text from outside (addresses, branches, revisions, paths) never becomes an option: options
// end with "--" or "--end-of-options", and the operations that take an address or a branch
// check it before anything runs.
class GitCommandRunning {
public:
    virtual ~GitCommandRunning() = default;

    // Runs git with the arguments unchanged, in the folder (none: the application's own). Counts
    // as a checkout write, since the arguments may name any command.
    virtual QCoro::Task<GitCommandOutput> run(QStringList arguments,
                                              std::optional<QString> workingDirectory) const = 0;

    // Fails with invalidBranchName unless git accepts the text as a branch name as it stands.
    virtual QCoro::Task<> checkBranchName(QString branch) const = 0;
    virtual QCoro::Task<> clone(QString remoteURL, QString branch, QString destination) const = 0;
    virtual QCoro::Task<QString> originURL(QString checkout) const = 0;
    virtual QCoro::Task<> setOriginURL(QString url, QString checkout) const = 0;
    // The commit the revision names, as git prints it.
    virtual QCoro::Task<QString> revParse(QString checkout, QString revision) const = 0;
    virtual QCoro::Task<> fetch(QString branch, QString checkout) const = 0;
    // The files that differ between the two revisions, paths exactly as stored in the
    // repository, renames listed as a deletion and an addition; without `from`, every file of
    // `to`.
    virtual QCoro::Task<QStringList> changedFiles(std::optional<QString> from, QString to,
                                                  QString checkout) const = 0;
    virtual QCoro::Task<> resetHard(QString revision, QString checkout) const = 0;
    // Empty for a clean working tree; untracked files count as changes.
    virtual QCoro::Task<QString> porcelainStatus(QString checkout) const = 0;
    // True when a file of HEAD is missing from the index or the work tree.
    virtual QCoro::Task<bool> hasMissingTrackedFiles(QString checkout) const = 0;
    // The newest commits reachable from `to` but not from `from` (without `from`, all of them),
    // newest first.
    virtual QCoro::Task<QList<GitRepositoryCommitSummary>>
    commitSummaries(std::optional<QString> from, QString to, int maximumCount,
                    QString checkout) const = 0;
    // The file's content at the revision, untrimmed.
    virtual QCoro::Task<QString> showFile(QString path, QString revision,
                                          QString checkout) const = 0;

    // For quitting: ends every read, clone and fetch still running, which then fail as stopped
    // commands, and refuses to start any command from then on. A checkout write still running
    // goes on until it ends or reaches its time limit.
    virtual void endCommandsForQuit() const = 0;
    // For folders about to be removed: ends every command of any kind that works in one of them
    // or clones into one, and refuses every such command from then on. Ends once the commands
    // it ended have ended, so nothing writes in the folders afterwards.
    virtual QCoro::Task<> endCommandsIn(QStringList folders) const = 0;
    // For folders that could not be removed after all: lets commands work in them again.
    virtual void allowCommandsIn(QStringList folders) const = 0;
};

struct GitCommandRunnerOptions {
    // The program started for every command and the arguments put before git's own: git is
    // looked up on the application's PATH.
    QString program = QStringLiteral("/usr/bin/env");
    QStringList programArguments = {QStringLiteral("git")};
    // A clone or fetch still running after this long is stopped and reported as failed.
    std::chrono::milliseconds networkTimeLimit = std::chrono::minutes(10);
    // The same for a checkout write, which quitting waits for. A reset of a large checkout on a
    // slow disk takes seconds; one still running after minutes hangs (a stalled network file
    // system, a hook), and quitting should not wait much longer than that.
    std::chrono::milliseconds checkoutWriteTimeLimit = std::chrono::minutes(2);
};

// Runs the real git program. Git never asks for anything on a terminal: its standard input
// is the null device, GIT_TERMINAL_PROMPT is 0 and it runs in a session of its own, so
// credentials come only from the user's helpers and keys. Its calls belong on one thread.
class GitCommandRunner : public GitCommandRunning {
public:
    explicit GitCommandRunner(GitCommandRunnerOptions options = {});
    // Ends the process group of every git command still running: nothing it started outlives
    // it. Commands still waiting fail once their thread's event loop runs again.
    ~GitCommandRunner() override;
    GitCommandRunner(const GitCommandRunner&) = delete;
    GitCommandRunner& operator=(const GitCommandRunner&) = delete;

    QCoro::Task<GitCommandOutput> run(QStringList arguments,
                                      std::optional<QString> workingDirectory) const override;
    QCoro::Task<> checkBranchName(QString branch) const override;
    QCoro::Task<> clone(QString remoteURL, QString branch, QString destination) const override;
    QCoro::Task<QString> originURL(QString checkout) const override;
    QCoro::Task<> setOriginURL(QString url, QString checkout) const override;
    QCoro::Task<QString> revParse(QString checkout, QString revision) const override;
    QCoro::Task<> fetch(QString branch, QString checkout) const override;
    QCoro::Task<QStringList> changedFiles(std::optional<QString> from, QString to,
                                          QString checkout) const override;
    QCoro::Task<> resetHard(QString revision, QString checkout) const override;
    QCoro::Task<QString> porcelainStatus(QString checkout) const override;
    QCoro::Task<bool> hasMissingTrackedFiles(QString checkout) const override;
    QCoro::Task<QList<GitRepositoryCommitSummary>> commitSummaries(std::optional<QString> from,
                                                                   QString to, int maximumCount,
                                                                   QString checkout) const override;
    QCoro::Task<QString> showFile(QString path, QString revision, QString checkout) const override;
    void endCommandsForQuit() const override;
    QCoro::Task<> endCommandsIn(QStringList folders) const override;
    void allowCommandsIn(QStringList folders) const override;

private:
    enum class CommandKind { read, checkoutWrite, network };
    struct Processes;
    struct RawOutput {
        QByteArray standardOutput;
        QByteArray standardError;
    };

    // Runs git and collects both streams; throws on a launch failure, a failed command or one
    // stopped at its kind's time limit, at quit or as its folder goes. A failure names the shown
    // arguments, by default all of them. The folder the command works on is its working folder,
    // or the folder it clones into.
    QCoro::Task<RawOutput> execute(QStringList arguments, std::optional<QString> workingDirectory,
                                   CommandKind kind,
                                   std::optional<QStringList> shownArguments = std::nullopt,
                                   std::optional<QString> cloneDestination = std::nullopt) const;
    // "remote set-url" and "fetch --prune": verb, option, "--", "origin", value.
    QCoro::Task<> runOriginCommand(QString verb, QString option, QString value, QString checkout,
                                   CommandKind kind) const;

    GitCommandRunnerOptions m_options;
    // Shared with each running command, which may outlive the runner.
    std::shared_ptr<Processes> m_processes;
};

// Refuses, with unsupportedRemoteURL, an address git could read as an option or that names a
// transport other than https, ssh (also user@host:path) and local folders or file:// addresses.
void checkRemoteURL(const QString& url);
