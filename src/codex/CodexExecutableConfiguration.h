#pragma once

#include <QProcessEnvironment>
#include <QString>
#include <QStringList>
#include <QUrl>

#include <chrono>
#include <optional>

// The Codex program and the complete environment to run it with.
struct CodexExecutableConfiguration {
    QUrl executableURL; // a file URL
    QProcessEnvironment environment;

    bool operator==(const CodexExecutableConfiguration&) const = default;
};

// What the search looks at, gathered once per resolution so that tests can stand in for each
// place.
struct CodexResolutionContext {
    QProcessEnvironment environment;
    // The folder that holds "CodexHelper"; none when the application ships no resources.
    std::optional<QString> resourcesDirectory;
    // Asked for "npm root -g" and "command -v codex".
    QString loginShell;
    // Target triples of the helper builds, the host's own architecture first.
    QStringList targetTriples;
    QStringList fixedInstallLocations;
    // A login shell that has not finished by then counts as a failed candidate.
    std::chrono::milliseconds shellTimeout{10000};

    // The application's environment, the resources folder beside the binary
    // (<bin>/../share/vesk), the account's login shell and the host's triples.
    static CodexResolutionContext system();
};

// The account's login shell from the password database; "/bin/sh" when it names none.
QString loginShellOfCurrentUser();

// "x86_64-unknown-linux-musl" and "aarch64-unknown-linux-musl", the one of `cpuArchitecture`
// (as QSysInfo::currentCpuArchitecture() names it) first.
QStringList codexTargetTriples(const QString& cpuArchitecture);

// The search, in order: VESK_CODEX_PATH, the helper in the application's resources, the global
// npm install, the fixed install locations, then the login shell's "command -v codex". Never
// fails: each problem only moves the search on; none when nothing was found. Nothing is cached.
std::optional<CodexExecutableConfiguration>
resolveCodexExecutableConfiguration(const CodexResolutionContext& context);
std::optional<CodexExecutableConfiguration> resolveCodexExecutableConfiguration();

// The Codex program of the global npm install, in either package layout; none when absent.
std::optional<CodexExecutableConfiguration>
npmGlobalCodexConfiguration(const CodexResolutionContext& context);

// Every entry named "vendor" below <globalRoot>/@openai/codex/node_modules/@openai, hidden
// entries skipped, not descending into a vendor entry, in walk order.
QStringList npmCodexVendorDirectories(const QString& globalRoot);

// The login shell's "npm root -g", trimmed; none on any failure or an empty answer.
std::optional<QString> npmGlobalRoot(const CodexResolutionContext& context);

// The environment with `directory` first on PATH (earlier copies and empty pieces dropped);
// unchanged when nothing exists at `directory`.
QProcessEnvironment environmentPrependingPath(const QString& directory,
                                              const QProcessEnvironment& environment);
