#include "support/Fixtures.h"
#include "support/TestEnvironment.h"

#include "codex/CodexExecutableConfiguration.h"

#include <QCoreApplication>
#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QtTest>

#include <pwd.h>
#include <unistd.h>

using namespace std::chrono_literals;

namespace {

const QString x86 = QStringLiteral("x86_64-unknown-linux-musl");
const QString arm = QStringLiteral("aarch64-unknown-linux-musl");
const QString npm = QStringLiteral("npm/@openai/codex/node_modules/@openai/");
const QString bundled = QStringLiteral("resources/CodexHelper/");
const QString basePath = QStringLiteral("/usr/bin:/bin");

void makeExecutable(const QString& path, const QByteArray& content = "#!/bin/sh\nexit 0\n") {
    Fixtures::writeFile(path, content);
    QFile::setPermissions(path, QFile::permissions(path) | QFile::ExeOwner | QFile::ExeGroup |
                                    QFile::ExeOther);
}

// A stand-in login shell: it insists on "-l", "-c" and one command, reads its standard input
// to the end (which only /dev/null lets it pass at once), then runs the snippet for the
// command.
void makeLoginShell(const QString& path, const QString& npmRoot, const QString& commandV) {
    makeExecutable(path,
                   QStringLiteral("#!/bin/sh\n"
                                  "[ \"$1\" = -l ] && [ \"$2\" = -c ] && [ $# -eq 3 ] || exit 64\n"
                                  "cat >/dev/null\n"
                                  "case \"$3\" in\n"
                                  "\"npm root -g\")\n%1\n;;\n"
                                  "\"command -v codex\")\n%2\n;;\n"
                                  "*) exit 65 ;;\n"
                                  "esac\n")
                       .arg(npmRoot, commandV)
                       .toUtf8());
}

} // namespace

class TestCodexExecutableResolution : public QObject {
    Q_OBJECT

private slots:
    void init();
    void cleanup();

    void resolution_data();
    void resolution();
    void hangingLoginShellCountsAsFailed();
    void environmentPrependingPath_data();
    void environmentPrependingPath();
    void hostArchitectureComesFirst();
    void systemContextUsesTheAccountAndTheHost();

private:
    QString root() const { return m_environment->root(); }
    QString expand(QString text) const { return text.replace("$ROOT", root()); }
    CodexResolutionContext context() const;

    std::unique_ptr<TestEnvironment> m_environment;
    QString m_previousDirectory;
};

void TestCodexExecutableResolution::init() {
    m_environment = std::make_unique<TestEnvironment>();
    // Relative paths below resolve inside the temporary root.
    m_previousDirectory = QDir::currentPath();
    QDir::setCurrent(root());
}

void TestCodexExecutableResolution::cleanup() {
    QDir::setCurrent(m_previousDirectory);
    m_environment.reset();
}

CodexResolutionContext TestCodexExecutableResolution::context() const {
    CodexResolutionContext context;
    context.environment.insert("PATH", basePath);
    context.environment.insert("HOME", root() + "/home");
    context.resourcesDirectory = root() + "/resources";
    context.loginShell = root() + "/shell";
    context.targetTriples = codexTargetTriples("x86_64");
    context.shellTimeout = 5s;
    return context;
}

void TestCodexExecutableResolution::resolution_data() {
    QTest::addColumn<QStringList>("files"); // x: executable, f: plain file, d: folder, j: path=text
    QTest::addColumn<QString>("overridePath");
    QTest::addColumn<QString>("npmRoot");  // shell snippet
    QTest::addColumn<QString>("commandV"); // shell snippet
    QTest::addColumn<QStringList>("fixed");
    QTest::addColumn<QString>("executable"); // empty: nothing found
    QTest::addColumn<QString>("path");

    const QString npmAnswers = R"(echo "$ROOT/npm")";
    const QString fails = "exit 1";
    const QStringList fixed{"$ROOT/fixed/a", "$ROOT/fixed/b", "$ROOT/fixed/c"};
    auto row = [&](const char* name, const QStringList& files, const QString& overridePath,
                   const QString& npmRoot, const QString& commandV, const QStringList& fixedPaths,
                   const QString& executable, const QString& path) {
        QTest::newRow(name) << files << overridePath << npmRoot << commandV << fixedPaths
                            << executable << path;
    };

    row("override wins over a bundled helper",
        {"x:bin/override", "x:" + bundled + x86 + "/codex/codex", "d:" + bundled + x86 + "/path"},
        "$ROOT/bin/override", npmAnswers, fails, {}, "$ROOT/bin/override", basePath);
    row("relative override anchored to the working directory", {"x:bin/override"}, "bin/override",
        npmAnswers, fails, {}, "$ROOT/bin/override", basePath);
    row("override that is not executable is passed over",
        {"f:bin/override", "x:" + bundled + x86 + "/codex/codex", "d:" + bundled + x86 + "/path"},
        "$ROOT/bin/override", npmAnswers, fails, {}, "$ROOT/" + bundled + x86 + "/codex/codex",
        "$ROOT/" + bundled + x86 + "/path:" + basePath);
    row("override is not tilde-expanded", {"x:home/codex"}, "~/codex", npmAnswers, fails, {}, "",
        "");
    row("override that is a folder", {"d:bin/codex"}, "$ROOT/bin/codex", npmAnswers, fails, {}, "",
        "");

    row("bundled helper of the host's triple first",
        {"x:" + bundled + x86 + "/codex/codex", "x:" + bundled + arm + "/codex/codex"}, "",
        npmAnswers, fails, {}, "$ROOT/" + bundled + x86 + "/codex/codex", basePath);
    row("bundled folder named codex is no candidate",
        {"d:" + bundled + x86 + "/codex/codex", "x:" + bundled + arm + "/codex/codex",
         "d:" + bundled + arm + "/path"},
        "", npmAnswers, fails, {}, "$ROOT/" + bundled + arm + "/codex/codex",
        "$ROOT/" + bundled + arm + "/path:" + basePath);
    row("bundled helper beats npm",
        {"x:" + bundled + x86 + "/codex/codex",
         "x:" + npm + "codex-linux-x64/vendor/" + x86 + "/bin/codex"},
        "", npmAnswers, fails, {}, "$ROOT/" + bundled + x86 + "/codex/codex", basePath);

    row("npm vendor layout",
        {"x:" + npm + "codex-x/vendor/" + x86 + "/codex/codex",
         "d:" + npm + "codex-x/vendor/" + x86 + "/path"},
        "", npmAnswers, fails, fixed, "$ROOT/" + npm + "codex-x/vendor/" + x86 + "/codex/codex",
        "$ROOT/" + npm + "codex-x/vendor/" + x86 + "/path:" + basePath);
    row("npm vendor without a helper, then the next",
        {"d:" + npm + "a-first/vendor/" + x86,
         "x:" + npm + "b-second/vendor/" + arm + "/codex/codex"},
        "", npmAnswers, fails, {}, "$ROOT/" + npm + "b-second/vendor/" + arm + "/codex/codex",
        basePath);
    row("npm hidden entries are skipped", {"x:" + npm + ".hidden/vendor/" + x86 + "/codex/codex"},
        "", npmAnswers, fails, {}, "", "");
    row("npm walk does not descend into vendor",
        {"x:" + npm + "pkg/vendor/inner/vendor/" + x86 + "/codex/codex"}, "", npmAnswers, fails, {},
        "", "");
    row("npm platform package layout",
        {"x:" + npm + "codex-linux-x64/vendor/" + x86 + "/bin/codex",
         "j:" + npm + "codex-linux-x64/vendor/" + x86 +
             R"(/codex-package.json={"pathDir":"codex-path"})",
         "d:" + npm + "codex-linux-x64/vendor/" + x86 + "/codex-path"},
        "", npmAnswers, fails, fixed,
        "$ROOT/" + npm + "codex-linux-x64/vendor/" + x86 + "/bin/codex",
        "$ROOT/" + npm + "codex-linux-x64/vendor/" + x86 + "/codex-path:" + basePath);
    row("npm platform package of the other architecture",
        {"x:" + npm + "codex-linux-arm64/vendor/" + arm + "/bin/codex"}, "", npmAnswers, fails, {},
        "$ROOT/" + npm + "codex-linux-arm64/vendor/" + arm + "/bin/codex", basePath);
    row("npm platform package without its manifest",
        {"x:" + npm + "codex-linux-x64/vendor/" + x86 + "/bin/codex",
         "d:" + npm + "codex-linux-x64/vendor/" + x86 + "/codex-path"},
        "", npmAnswers, fails, {}, "$ROOT/" + npm + "codex-linux-x64/vendor/" + x86 + "/bin/codex",
        basePath);
    row("npm manifest naming a folder outside",
        {"x:" + npm + "codex-linux-x64/vendor/" + x86 + "/bin/codex",
         "j:" + npm + "codex-linux-x64/vendor/" + x86 +
             R"(/codex-package.json={"pathDir":"../.."})"},
        "", npmAnswers, fails, {}, "$ROOT/" + npm + "codex-linux-x64/vendor/" + x86 + "/bin/codex",
        basePath);
    row("npm package of an unknown name",
        {"x:" + npm + "codex-linux-other/vendor/" + x86 + "/bin/codex"}, "", npmAnswers, fails, {},
        "", "");
    row("npm root fails: fixed locations next",
        {"x:" + npm + "codex-linux-x64/vendor/" + x86 + "/bin/codex", "x:fixed/b", "x:fixed/c"}, "",
        fails, fails, fixed, "$ROOT/fixed/b", basePath);
    row("npm root prints nothing: fixed locations next", {"x:fixed/c"}, "", "true", fails, fixed,
        "$ROOT/fixed/c", basePath);

    row("fixed location that is a folder is passed over", {"d:fixed/a", "x:fixed/b"}, "", fails,
        fails, fixed, "$ROOT/fixed/b", basePath);
    row("fixed location beats the login shell", {"x:fixed/a", "x:bin/codex"}, "", fails,
        R"(echo "$ROOT/bin/codex")", fixed, "$ROOT/fixed/a", basePath);

    row("login shell with a trailing line break and stderr noise", {"x:bin/codex"}, "", fails,
        R"(echo noise >&2; printf '%s\n\n' "$ROOT/bin/codex")", fixed, "$ROOT/bin/codex", basePath);
    row("login shell with profile noise", {"x:bin/codex"}, "", fails,
        R"(echo Welcome; echo "$ROOT/bin/codex")", {}, "", "");
    row("login shell exiting non-zero", {"x:bin/codex"}, "", fails,
        R"(echo "$ROOT/bin/codex"; exit 3)", {}, "", "");
    row("login shell answering a relative path", {"x:bin/codex"}, "", fails, "echo bin/codex", {},
        "", "");
    row("login shell answering a file that is not executable", {"f:bin/codex"}, "", fails,
        R"(echo "$ROOT/bin/codex")", {}, "", "");
    row("login shell answering invalid UTF-8", {}, "", fails, R"(printf '\377\n')", {}, "", "");
    row("nothing anywhere", {}, "", npmAnswers, fails, fixed, "", "");
}

void TestCodexExecutableResolution::resolution() {
    QFETCH(QStringList, files);
    QFETCH(QString, overridePath);
    QFETCH(QString, npmRoot);
    QFETCH(QString, commandV);
    QFETCH(QStringList, fixed);
    QFETCH(QString, executable);
    QFETCH(QString, path);

    for (const QString& file : files) {
        const QString entry = file.mid(2);
        switch (file.at(0).unicode()) {
        case 'x':
            makeExecutable(root() + u'/' + entry);
            break;
        case 'f':
            Fixtures::writeFile(root() + u'/' + entry, "plain\n");
            break;
        case 'd':
            QVERIFY(QDir().mkpath(root() + u'/' + entry));
            break;
        case 'j': {
            const qsizetype equals = entry.indexOf(u'=');
            Fixtures::writeFile(root() + u'/' + entry.left(equals), entry.mid(equals + 1).toUtf8());
            break;
        }
        }
    }
    makeLoginShell(root() + "/shell", expand(npmRoot), expand(commandV));
    CodexResolutionContext resolution = context();
    if (!overridePath.isEmpty())
        resolution.environment.insert("VESK_CODEX_PATH", expand(overridePath));
    for (const QString& location : fixed)
        resolution.fixedInstallLocations.append(expand(location));

    const std::optional<CodexExecutableConfiguration> found =
        resolveCodexExecutableConfiguration(resolution);
    if (executable.isEmpty()) {
        QVERIFY2(!found, qPrintable(found ? found->executableURL.toLocalFile() : QString()));
        return;
    }
    QVERIFY(found);
    QCOMPARE(found->executableURL, QUrl::fromLocalFile(expand(executable)));
    QCOMPARE(found->environment.value("PATH"), expand(path));
    QCOMPARE(found->environment.value("HOME"), root() + "/home");
}

void TestCodexExecutableResolution::hangingLoginShellCountsAsFailed() {
    makeLoginShell(root() + "/shell", "exec sleep 30", "exit 1");

    CodexResolutionContext impatient = context();
    impatient.shellTimeout = 500ms;

    QElapsedTimer elapsed;
    elapsed.start();
    QVERIFY(!npmGlobalRoot(impatient));
    QVERIFY(elapsed.elapsed() < 10000);
}

void TestCodexExecutableResolution::environmentPrependingPath_data() {
    QTest::addColumn<std::optional<QString>>("path");
    QTest::addColumn<bool>("folderExists");
    QTest::addColumn<std::optional<QString>>("expected");

    QTest::newRow("earlier copy and empty pieces dropped")
        << std::optional<QString>("/a::$DIR:/b:") << true << std::optional<QString>("$DIR:/a:/b");
    QTest::newRow("no PATH at all")
        << std::optional<QString>() << true << std::optional<QString>("$DIR");
    QTest::newRow("missing folder changes nothing")
        << std::optional<QString>("/a::/b") << false << std::optional<QString>("/a::/b");
}

void TestCodexExecutableResolution::environmentPrependingPath() {
    QFETCH(std::optional<QString>, path);
    QFETCH(bool, folderExists);
    QFETCH(std::optional<QString>, expected);
    const QString folder = root() + "/helper/path";
    if (folderExists)
        QVERIFY(QDir().mkpath(folder));
    QProcessEnvironment environment;
    environment.insert("OTHER", "value");
    if (path)
        environment.insert("PATH", QString(*path).replace("$DIR", folder));

    const QProcessEnvironment result = ::environmentPrependingPath(folder, environment);
    QCOMPARE(result.contains("PATH"), expected.has_value());
    if (expected)
        QCOMPARE(result.value("PATH"), QString(*expected).replace("$DIR", folder));
    QCOMPARE(result.value("OTHER"), QString("value"));
}

void TestCodexExecutableResolution::hostArchitectureComesFirst() {
    QCOMPARE(codexTargetTriples("x86_64"), (QStringList{x86, arm}));
    QCOMPARE(codexTargetTriples("arm64"), (QStringList{arm, x86}));
}

void TestCodexExecutableResolution::systemContextUsesTheAccountAndTheHost() {
    const CodexResolutionContext system = CodexResolutionContext::system();
    QCOMPARE(system.environment, QProcessEnvironment::systemEnvironment());
    QCOMPARE(
        system.resourcesDirectory,
        std::optional(QDir::cleanPath(QCoreApplication::applicationDirPath() + "/../share/vesk")));
    const passwd* account = getpwuid(getuid());
    const QString shell = account && account->pw_shell && *account->pw_shell
                              ? QFile::decodeName(account->pw_shell)
                              : QStringLiteral("/bin/sh");
    QCOMPARE(system.loginShell, shell);
    QCOMPARE(system.targetTriples, codexTargetTriples(QSysInfo::currentCpuArchitecture()));
    QCOMPARE(system.fixedInstallLocations,
             (QStringList{"/opt/homebrew/bin/codex", "/usr/local/bin/codex", "/usr/bin/codex"}));
    QCOMPARE(system.shellTimeout, 10000ms);
}

QTEST_GUILESS_MAIN(TestCodexExecutableResolution)
#include "tst_codexexecutableresolution.moc"
