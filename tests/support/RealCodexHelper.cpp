/*
 * Prepares the pinned CLI for tests. unavailableReason explains from environment variables why it
 * cannot run. offline builds an executable configuration whose home, git settings and process
 * environment keep the helper off the network. Any failure to set this up stops the test program.
 */
#include "support/RealCodexHelper.h"

#include "support/Fixtures.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>

namespace RealCodexHelper {

std::optional<QString> unavailableReason() {
    const QString executable = qEnvironmentVariable("VESK_CODEX_PATH");
    // Any executable file at VESK_CODEX_PATH counts as available; an unset variable gives an empty
    // path, which is not executable.
    if (QFileInfo(executable).isExecutable())
        return std::nullopt;
    QString reason = QStringLiteral("nothing is installed at \"%1\"").arg(executable);
    // A readable status file named by VESK_CODEX_CLI_STATUS replaces the default reason with its
    // whole text; an unset variable or an unreadable file keeps the default.
    QFile status(qEnvironmentVariable("VESK_CODEX_CLI_STATUS"));
    if (!status.fileName().isEmpty() && status.open(QIODevice::ReadOnly))
        reason = QString::fromUtf8(status.readAll());
    return QStringLiteral("The Codex CLI %1 is not available: %2")
        .arg(qEnvironmentVariable("VESK_CODEX_CLI_VERSION"), reason);
}

CodexExecutableConfiguration offline(const TestEnvironment& environment) {
    // The trailing slash means path() creates codex-home itself, since it creates the parent of
    // whatever follows the last slash.
    const QString codexHome = environment.path(QStringLiteral("codex-home/"));
    if (!QDir().mkpath(codexHome))
        qFatal("Could not make the helper's home.");
    // Both service base addresses point at a closed local port, so any request the helper makes
    // fails there.
    Fixtures::writeFile(codexHome + QStringLiteral("config.toml"),
                        "openai_base_url = \"http://127.0.0.1:9/v1\"\n"
                        "chatgpt_base_url = \"http://127.0.0.1:9/backend-api/\"\n");
    QFile gitConfig(environment.gitConfigPath());
    if (!gitConfig.open(QIODevice::Append))
        qFatal("Could not extend the test's git configuration.");
    // The appended rules rewrite every https, http, ssh and scp-style git address onto a folder
    // that does not exist, so the helper's own git fetches fail locally.
    gitConfig.write("[url \"file:///nonexistent-vesk-offline/\"]\n"
                    "\tinsteadOf = https://\n\tinsteadOf = http://\n"
                    "\tinsteadOf = ssh://\n\tinsteadOf = git@\n");
    gitConfig.close();

    CodexResolutionContext context = CodexResolutionContext::system();
    context.environment.insert(QStringLiteral("CODEX_HOME"), codexHome);
    context.environment.insert(QStringLiteral("NO_COLOR"), QStringLiteral("1"));
    // Every proxy variable, in both spellings, points at the same closed port. NO_PROXY is removed
    // so that no host is exempt.
    for (const char* proxy :
         {"HTTPS_PROXY", "HTTP_PROXY", "ALL_PROXY", "https_proxy", "http_proxy", "all_proxy"})
        context.environment.insert(QString::fromLatin1(proxy),
                                   QStringLiteral("http://127.0.0.1:9"));
    context.environment.remove(QStringLiteral("NO_PROXY"));
    context.environment.remove(QStringLiteral("no_proxy"));

    const std::optional<CodexExecutableConfiguration> configuration =
        resolveCodexExecutableConfiguration(context);
    // Fatal unless resolution picks exactly the file at VESK_CODEX_PATH, so a CLI found elsewhere
    // on the system is never used.
    if (!configuration || configuration->executableURL !=
                              QUrl::fromLocalFile(qEnvironmentVariable("VESK_CODEX_PATH")))
        qFatal("The pinned Codex CLI was not found through VESK_CODEX_PATH.");
    return *configuration;
}

} // namespace RealCodexHelper
