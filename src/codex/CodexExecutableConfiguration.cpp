/*
 * Finds the Codex program to run and the environment to run it with, trying each source in turn
 * and stopping at the first candidate that is an executable file.
 * resolveCodexExecutableConfiguration checks the override variable, then the helper under the
 * resources folder, then the global npm root, then the fixed locations, and last the login shell's
 * own lookup. In the npm root, the older vendor walk is tried before the platform-package layout.
 * Every step reads only the CodexResolutionContext: system() gathers the real environment, shell,
 * triples and locations once, and tests can pass their own. Helper and npm candidates may get a
 * bundled folder put first on PATH; the other candidates keep the context's environment unchanged.
 */
#include "codex/CodexExecutableConfiguration.h"

#include "library/TextUtilities.h"

#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QJsonDocument>
#include <QJsonObject>
#include <QProcess>
#include <QStringDecoder>
#include <QSysInfo>

#include <pwd.h>
#include <unistd.h>

#include <vector>

namespace {

// Every search tries these two triples in the order codexTargetTriples gives, and
// platformPackageOf maps exactly these two to package names.
const QString x86Triple = QStringLiteral("x86_64-unknown-linux-musl");
const QString armTriple = QStringLiteral("aarch64-unknown-linux-musl");

// A regular file (or a link to one) that the current user may execute; a folder named
// "codex" is not a candidate.
bool isExecutableFile(const QString& path) {
    const QFileInfo info(path);
    return info.isFile() && info.isExecutable();
}

// Pairs the path, as a file URL, with the environment the program should be started with.
CodexExecutableConfiguration configurationFor(const QString& executable,
                                              const QProcessEnvironment& environment) {
    return {QUrl::fromLocalFile(executable), environment};
}

// Runs the login shell with the fixed command and gives its whole standard output, trimmed;
// none when it cannot start, hangs past the time-out, fails, or prints no UTF-8 text.
std::optional<QString> loginShellOutput(const CodexResolutionContext& context,
                                        const QString& command) {
    QProcess shell;
    shell.setProgram(context.loginShell);
    // "-l" makes the shell read the user's login profile, so PATH entries added there are seen,
    // and "-c" runs the one command.
    shell.setArguments({QStringLiteral("-l"), QStringLiteral("-c"), command});
    shell.setProcessEnvironment(context.environment);
    // Standard input comes from the null device, so nothing the shell or its profile reads can
    // wait on the application's input. Standard error is discarded, so only the command's standard
    // output is parsed.
    shell.setStandardInputFile(QProcess::nullDevice());
    shell.setStandardErrorFile(QProcess::nullDevice());
    shell.start();
    if (!shell.waitForStarted())
        return std::nullopt;
    // The time-out comes from the context (10000 ms by default). A shell that hangs is killed and
    // then reaped before giving up, so no process is left running.
    if (!shell.waitForFinished(static_cast<int>(context.shellTimeout.count()))) {
        shell.kill();
        shell.waitForFinished();
        return std::nullopt;
    }
    if (shell.exitStatus() != QProcess::NormalExit || shell.exitCode() != 0)
        return std::nullopt;
    // Decodes the whole output in one pass. Any invalid UTF-8 sets hasError, and then the answer
    // is dropped rather than used with replacement characters.
    QStringDecoder decoder(QStringDecoder::Utf8, QStringDecoder::Flag::Stateless);
    const QString output = decoder.decode(shell.readAllStandardOutput());
    if (decoder.hasError())
        return std::nullopt;
    // Drops the line feed that the command prints: "/usr/lib/node_modules\n" becomes
    // "/usr/lib/node_modules".
    const QString trimmed = trimmedWhitespaceAndNewlines(output);
    if (trimmed.isEmpty())
        return std::nullopt;
    return trimmed;
}

// Walks depth first with entries sorted by name, so the result order, and with it which vendor
// folder wins, is the same on every run. An entry named "vendor" is recorded whether it is a file,
// folder or link, and it is not entered. QDir::System also lists special entries such as broken
// links.
void collectVendorEntries(const QString& folder, QStringList& result) {
    const QFileInfoList entries = QDir(folder).entryInfoList(
        QDir::AllEntries | QDir::System | QDir::NoDotAndDotDot, QDir::Name);
    for (const QFileInfo& entry : entries) {
        if (entry.fileName() == u"vendor") {
            result.append(entry.filePath());
            continue;
        }
        // Linked folders are not followed, so a link loop cannot trap the walk.
        if (entry.isDir() && !entry.isSymLink())
            collectVendorEntries(entry.filePath(), result);
    }
}

std::optional<CodexExecutableConfiguration>
bundledHelperConfiguration(const CodexResolutionContext& context) {
    // Without a resources folder, which happens when there is no application object, the bundled
    // helper is skipped entirely.
    if (!context.resourcesDirectory)
        return std::nullopt;
    const QString helpers = *context.resourcesDirectory + QStringLiteral("/CodexHelper/");
    for (const QString& triple : context.targetTriples) {
        // For example, resources "/usr/share/vesk" on an x86 host gives
        // "/usr/share/vesk/CodexHelper/x86_64-unknown-linux-musl/codex/codex". The sibling "path"
        // folder goes first on PATH, but only if it exists.
        const QString candidate = helpers + triple + QStringLiteral("/codex/codex");
        if (isExecutableFile(candidate)) {
            return configurationFor(
                candidate, environmentPrependingPath(helpers + triple + QStringLiteral("/path"),
                                                     context.environment));
        }
    }
    return std::nullopt;
}

// The layout the Codex npm package first shipped: vendor/<triple>/codex/codex beside
// vendor/<triple>/path.
std::optional<CodexExecutableConfiguration>
vendorWalkConfiguration(const QString& globalRoot, const CodexResolutionContext& context) {
    // The outer loop is over vendor folders and the inner loop over triples. So the first vendor
    // folder holding any runnable build wins, even when a later folder holds the host's own
    // triple.
    for (const QString& vendor : npmCodexVendorDirectories(globalRoot)) {
        for (const QString& triple : context.targetTriples) {
            const QString folder = vendor + u'/' + triple;
            const QString candidate = folder + QStringLiteral("/codex/codex");
            if (isExecutableFile(candidate)) {
                return configurationFor(candidate,
                                        environmentPrependingPath(folder + QStringLiteral("/path"),
                                                                  context.environment));
            }
        }
    }
    return std::nullopt;
}

QString platformPackageOf(const QString& triple) {
    if (triple == x86Triple)
        return QStringLiteral("codex-linux-x64");
    if (triple == armTriple)
        return QStringLiteral("codex-linux-arm64");
    // Any other triple gives an empty name, which platformPackageConfiguration skips.
    return {};
}

// The name of the PATH folder that "codex-package.json" declares; none when the file is
// missing or unreadable, or the name would leave the folder.
std::optional<QString> declaredPathDirectory(const QString& tripleFolder) {
    QFile file(tripleFolder + QStringLiteral("/codex-package.json"));
    if (!file.open(QIODevice::ReadOnly))
        return std::nullopt;
    // Malformed JSON, or JSON that is not an object, gives an empty object. Its "pathDir" is then
    // undefined and is rejected below.
    const QJsonValue value = QJsonDocument::fromJson(file.readAll()).object().value(u"pathDir");
    const QString name = value.toString();
    // The name must be a single path component. Such names are rejected without an error: the
    // program is still used, but PATH is left unchanged.
    if (!value.isString() || name.isEmpty() || name == u"." || name == u".." || name.contains(u'/'))
        return std::nullopt;
    return name;
}

// The layout the Codex npm package ships now: a platform package holding
// vendor/<triple>/bin/codex, its PATH folder named in vendor/<triple>/codex-package.json.
std::optional<CodexExecutableConfiguration>
platformPackageConfiguration(const QString& globalRoot, const CodexResolutionContext& context) {
    // Only the platform packages nested in the main package's own node_modules are looked at.
    const QString base = globalRoot + QStringLiteral("/@openai/codex/node_modules/@openai/");
    for (const QString& triple : context.targetTriples) {
        const QString package = platformPackageOf(triple);
        if (package.isEmpty())
            continue;
        const QString folder = base + package + QStringLiteral("/vendor/") + triple;
        const QString candidate = folder + QStringLiteral("/bin/codex");
        if (!isExecutableFile(candidate))
            continue;
        // A missing or rejected declaration still returns the program, with the context's
        // environment unchanged.
        const std::optional<QString> pathDirectory = declaredPathDirectory(folder);
        return configurationFor(
            candidate, pathDirectory ? environmentPrependingPath(folder + u'/' + *pathDirectory,
                                                                 context.environment)
                                     : context.environment);
    }
    return std::nullopt;
}

} // namespace

QString loginShellOfCurrentUser() {
    // Reads the real user's entry with the reentrant call. The buffer is sized by the system
    // limit, or 16384 bytes when sysconf reports none.
    long size = sysconf(_SC_GETPW_R_SIZE_MAX);
    std::vector<char> buffer(size > 0 ? static_cast<size_t>(size) : 16384);
    passwd entry{};
    passwd* found = nullptr;
    if (getpwuid_r(getuid(), &entry, buffer.data(), buffer.size(), &found) == 0 && found &&
        found->pw_shell && found->pw_shell[0] != '\0')
        return QFile::decodeName(found->pw_shell);
    return QStringLiteral("/bin/sh");
}

QStringList codexTargetTriples(const QString& cpuArchitecture) {
    // Any other name, including unrecognised ones, puts the x86 build first.
    if (cpuArchitecture == u"arm64")
        return {armTriple, x86Triple};
    return {x86Triple, armTriple};
}

CodexResolutionContext CodexResolutionContext::system() {
    CodexResolutionContext context;
    context.environment = QProcessEnvironment::systemEnvironment();
    // applicationDirPath needs an application object. Without one, resourcesDirectory stays empty
    // and the bundled-helper step is skipped.
    if (QCoreApplication::instance()) {
        context.resourcesDirectory = QDir::cleanPath(QCoreApplication::applicationDirPath() +
                                                     QStringLiteral("/../share/vesk"));
    }
    context.loginShell = loginShellOfCurrentUser();
    context.targetTriples = codexTargetTriples(QSysInfo::currentCpuArchitecture());
    // Checked in this order, after the npm install; the first executable one wins.
    context.fixedInstallLocations = {QStringLiteral("/opt/homebrew/bin/codex"),
                                     QStringLiteral("/usr/local/bin/codex"),
                                     QStringLiteral("/usr/bin/codex")};
    return context;
}

std::optional<CodexExecutableConfiguration>
resolveCodexExecutableConfiguration(const CodexResolutionContext& context) {
    // An unset variable gives an empty string, which is not a file, so the search moves on. A path
    // that is set but not executable is passed over in the same way.
    const QString overridePath = context.environment.value(QStringLiteral("VESK_CODEX_PATH"));
    if (isExecutableFile(overridePath)) {
        // The helper runs in a private working folder, so a relative override is anchored to
        // the application's working directory now.
        return configurationFor(QFileInfo(overridePath).absoluteFilePath(), context.environment);
    }
    if (std::optional<CodexExecutableConfiguration> bundled = bundledHelperConfiguration(context))
        return bundled;
    if (std::optional<CodexExecutableConfiguration> npm = npmGlobalCodexConfiguration(context))
        return npm;
    for (const QString& location : context.fixedInstallLocations) {
        if (isExecutableFile(location))
            return configurationFor(location, context.environment);
    }
    // This is the last resort. Only an absolute answer counts, because "command -v" prints a bare
    // name or a definition for aliases, functions and builtins.
    const std::optional<QString> found =
        loginShellOutput(context, QStringLiteral("command -v codex"));
    if (found && QDir::isAbsolutePath(*found) && isExecutableFile(*found))
        return configurationFor(*found, context.environment);
    return std::nullopt;
}

std::optional<CodexExecutableConfiguration> resolveCodexExecutableConfiguration() {
    return resolveCodexExecutableConfiguration(CodexResolutionContext::system());
}

std::optional<CodexExecutableConfiguration>
npmGlobalCodexConfiguration(const CodexResolutionContext& context) {
    const std::optional<QString> root = npmGlobalRoot(context);
    if (!root)
        return std::nullopt;
    // The platform-package layout is tried only when the vendor walk finds nothing.
    if (std::optional<CodexExecutableConfiguration> walked =
            vendorWalkConfiguration(*root, context))
        return walked;
    return platformPackageConfiguration(*root, context);
}

QStringList npmCodexVendorDirectories(const QString& globalRoot) {
    QStringList result;
    collectVendorEntries(globalRoot + QStringLiteral("/@openai/codex/node_modules/@openai"),
                         result);
    return result;
}

std::optional<QString> npmGlobalRoot(const CodexResolutionContext& context) {
    // Asked through the login shell, so the npm on the profile's PATH is the one that answers.
    return loginShellOutput(context, QStringLiteral("npm root -g"));
}

QProcessEnvironment environmentPrependingPath(const QString& directory,
                                              const QProcessEnvironment& environment) {
    // A missing folder leaves PATH untouched rather than adding an entry that leads nowhere.
    if (!QFileInfo::exists(directory))
        return environment;
    // For example, directory "/h/path" with PATH "/usr/bin::/h/path" becomes "/h/path:/usr/bin".
    // An unset PATH becomes just the directory.
    QStringList pieces = environment.value(QStringLiteral("PATH")).split(u':', Qt::SkipEmptyParts);
    pieces.removeAll(directory);
    pieces.prepend(directory);
    QProcessEnvironment result = environment;
    result.insert(QStringLiteral("PATH"), pieces.join(u':'));
    return result;
}
