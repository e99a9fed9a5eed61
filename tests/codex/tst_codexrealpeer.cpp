#include "ClientTestSupport.h"
#include "support/Fixtures.h"
#include "support/TestEnvironment.h"

#include "codex/CodexAppServerClient.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QtTest>

// Runs the client against the real `codex app-server` of the pinned Codex CLI, for what it
// answers offline: the handshake, the account of a fresh home, and a sign-out.
class TestCodexRealPeer : public QObject {
    Q_OBJECT

private slots:
    void initTestCase();
    void accountReadAndLogoutOffline();
};

void TestCodexRealPeer::initTestCase() {
    const QString executable = qEnvironmentVariable("VESK_CODEX_PATH");
    if (QFileInfo(executable).isExecutable())
        return;
    QString reason = QStringLiteral("nothing is installed at \"%1\"").arg(executable);
    QFile status(qEnvironmentVariable("VESK_CODEX_CLI_STATUS"));
    if (!status.fileName().isEmpty() && status.open(QIODevice::ReadOnly))
        reason = QString::fromUtf8(status.readAll());
    QSKIP(qPrintable(QStringLiteral("The Codex CLI %1 is not available: %2")
                         .arg(qEnvironmentVariable("VESK_CODEX_CLI_VERSION"), reason)));
}

void TestCodexRealPeer::accountReadAndLogoutOffline() {
    TestEnvironment environment;
    const QString codexHome = environment.path("codex-home/");
    QVERIFY(QDir().mkpath(codexHome));
    // Nothing may reach the network: git (which the helper runs for its plug-in catalogue)
    // is pointed at a missing local folder, and HTTP at a closed local port.
    QFile gitConfig(environment.gitConfigPath());
    QVERIFY(gitConfig.open(QIODevice::Append));
    gitConfig.write("[url \"file:///nonexistent-vesk-offline/\"]\n"
                    "\tinsteadOf = https://\n\tinsteadOf = http://\n"
                    "\tinsteadOf = ssh://\n\tinsteadOf = git@\n");
    gitConfig.close();

    CodexResolutionContext context = CodexResolutionContext::system();
    context.environment.insert("CODEX_HOME", codexHome);
    context.environment.insert("NO_COLOR", "1");
    for (const char* proxy :
         {"HTTPS_PROXY", "HTTP_PROXY", "ALL_PROXY", "https_proxy", "http_proxy", "all_proxy"})
        context.environment.insert(proxy, "http://127.0.0.1:9");
    context.environment.remove("NO_PROXY");
    context.environment.remove("no_proxy");

    const std::optional<CodexExecutableConfiguration> configuration =
        resolveCodexExecutableConfiguration(context);
    QVERIFY(configuration);
    QCOMPARE(configuration->executableURL,
             QUrl::fromLocalFile(qEnvironmentVariable("VESK_CODEX_PATH")));

    EventRecorder recorder;
    auto client = makeClient(configuration, &recorder);

    const Ended<AccountReadResponse> account = finish(client->readAccount(false));
    QCOMPARE(account.errorText(), QString());
    QVERIFY(!account.value->account);

    const Ended<Nothing> logout = finish(client->logout());
    QCOMPARE(logout.errorText(), QString());
    QTRY_VERIFY_WITH_TIMEOUT(
        recorder.events().contains(CodexAppServerEvent::accountUpdated(std::nullopt)), 20000);
}

QTEST_GUILESS_MAIN(TestCodexRealPeer)
#include "tst_codexrealpeer.moc"
