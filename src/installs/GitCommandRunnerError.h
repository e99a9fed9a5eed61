#pragma once

#include "library/VeskError.h"

#include <QString>

// A git command that failed, or one the runner refused to start because an argument could be
// read as an option or a dangerous transport. Every text passes through redactedCredentials.
class GitCommandRunnerError : public VeskError {
public:
    enum class Kind { commandFailed, invalidBranchName, unsupportedRemoteURL, invalidRevision };

    // "Git command failed (" + command + "): " + message; an empty message reads
    // "No error output.".
    static GitCommandRunnerError commandFailed(const QString& command, const QString& message);
    static GitCommandRunnerError invalidBranchName(const QString& branch);
    static GitCommandRunnerError unsupportedRemoteURL(const QString& url);
    static GitCommandRunnerError invalidRevision(const QString& revision);

    Kind kind() const noexcept { return m_kind; }

private:
    GitCommandRunnerError(Kind kind, const QString& message);

    Kind m_kind;
};

// A git command ended, or never started, because the application is quitting. Kept apart from
// GitCommandRunnerError: a caller that reads a failed command as a missing commit or a broken
// clone must not act on a command that git was not let finish.
class GitQuitError : public VeskError {
public:
    // "Git command failed (" + command + "): Vesk is quitting, so git was stopped."
    static GitQuitError stopped(const QString& command);
    // The same, ending "so git was not started."
    static GitQuitError notStarted(const QString& command);

private:
    explicit GitQuitError(const QString& message);
};

// A git command ended, or never started, because the folder it works on is being removed. Kept
// apart from GitCommandRunnerError for the same reason as GitQuitError.
class GitFolderEndedError : public VeskError {
public:
    // "Git command failed (" + command + "): Its folder is being removed, so git was stopped."
    static GitFolderEndedError stopped(const QString& command);
    // The same, ending "so git was not started."
    static GitFolderEndedError notStarted(const QString& command);

private:
    explicit GitFolderEndedError(const QString& message);
};

// The git program could not be started at all; carries the platform's description.
class GitLaunchError : public VeskError {
public:
    GitLaunchError(const QString& program, const QString& description);
};

// The text with the password of every "scheme://user:password@" address replaced by "***",
// so a token typed into a remote address never reaches a message, a log line or a stored error.
QString redactedCredentials(const QString& text);
