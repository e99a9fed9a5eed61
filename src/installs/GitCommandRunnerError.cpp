/*
 * Builds the messages of the git error types and removes passwords from them. Every
 * GitCommandRunnerError message goes through redactedCredentials in its constructor. The quit and
 * folder errors take their text from commandFailed, so the command they name is already redacted
 * before their own constructors store it. GitLaunchError joins the program and the platform's
 * description as given.
 */
#include "installs/GitCommandRunnerError.h"

#include <QRegularExpression>

GitCommandRunnerError::GitCommandRunnerError(Kind kind, const QString& message)
    : VeskError(redactedCredentials(message))
    , m_kind(kind) {}

GitCommandRunnerError GitCommandRunnerError::commandFailed(const QString& command,
                                                           const QString& message) {
    // Trimming first means output made only of spaces or newlines also counts as no output: a
    // message of "  \n" gives "Git command failed (fetch): No error output.".
    const QString trimmed = message.trimmed();
    return {Kind::commandFailed,
            QStringLiteral("Git command failed (") + command + QStringLiteral("): ") +
                (trimmed.isEmpty() ? QStringLiteral("No error output.") : trimmed)};
}

GitCommandRunnerError GitCommandRunnerError::invalidBranchName(const QString& branch) {
    return {Kind::invalidBranchName,
            u'"' + branch + QStringLiteral("\" is not a valid git branch name.")};
}

GitCommandRunnerError GitCommandRunnerError::unsupportedRemoteURL(const QString& url) {
    return {Kind::unsupportedRemoteURL,
            QStringLiteral("The repository address \"") + url +
                QStringLiteral("\" is not supported. Use an https:// or ssh:// address, a "
                               "user@host:path address or a local folder.")};
}

GitCommandRunnerError GitCommandRunnerError::invalidRevision(const QString& revision) {
    return {Kind::invalidRevision,
            u'"' + revision + QStringLiteral("\" is not a valid git revision.")};
}

GitQuitError::GitQuitError(const QString& message)
    : VeskError(message) {}

// commandFailed is used here only for its wording and redaction. The result is a GitQuitError, not
// a GitCommandRunnerError, so callers that catch only the latter do not see it.
GitQuitError GitQuitError::stopped(const QString& command) {
    return GitQuitError(GitCommandRunnerError::commandFailed(
                            command, QStringLiteral("Vesk is quitting, so git was stopped."))
                            .message());
}

GitQuitError GitQuitError::notStarted(const QString& command) {
    return GitQuitError(GitCommandRunnerError::commandFailed(
                            command, QStringLiteral("Vesk is quitting, so git was not started."))
                            .message());
}

GitFolderEndedError::GitFolderEndedError(const QString& message)
    : VeskError(message) {}

GitFolderEndedError GitFolderEndedError::stopped(const QString& command) {
    return GitFolderEndedError(
        GitCommandRunnerError::commandFailed(
            command, QStringLiteral("Its folder is being removed, so git was stopped."))
            .message());
}

GitFolderEndedError GitFolderEndedError::notStarted(const QString& command) {
    return GitFolderEndedError(
        GitCommandRunnerError::commandFailed(
            command, QStringLiteral("Its folder is being removed, so git was not started."))
            .message());
}

GitLaunchError::GitLaunchError(const QString& program, const QString& description)
    : VeskError(program + QStringLiteral(": ") + description) {}

QString redactedCredentials(const QString& text) {
    static const QRegularExpression password(
        QStringLiteral(R"(([A-Za-z][A-Za-z0-9+.\-]*://[^/@:\s]*):[^/@\s]*@)"));
    QString redacted = text;
    redacted.replace(password, QStringLiteral("\\1:***@"));
    return redacted;
}
