#include "ClientTestSupport.h"
#include "support/Fixtures.h"
#include "support/RealCodexHelper.h"
#include "support/RecordingDesktopServices.h"
#include "support/TestEnvironment.h"

#include "codex/CodexAppServerClient.h"
#include "codex/SkillDraftingService.h"

#include <QFile>
#include <QProcess>
#include <QtTest>

using namespace std::chrono_literals;

namespace {

// Generous limits for a helper that is slow to start on a loaded machine, while a turn that
// can never reach a model still ends within seconds.
const CodexAppServerClientTimeLimits offlineLimits{120s, 10s};
constexpr int kOperationTimeout = 180'000;

QList<QJsonObject> jsonLines(const QString& path) {
    QList<QJsonObject> lines;
    for (const QByteArray& line : Fixtures::readFile(path).split('\n')) {
        if (!line.isEmpty())
            lines.append(parseObject(line));
    }
    return lines;
}

} // namespace

// Runs the client and the drafting service against the real `codex app-server` of the pinned
// Codex CLI, for what it answers offline: the handshake, the account of a fresh home, a
// sign-out, a prepared drafting thread, and a turn that can never complete.
class TestCodexRealPeer : public QObject {
    Q_OBJECT

private slots:
    void initTestCase();
    void init() { m_environment = std::make_unique<TestEnvironment>(); }
    void cleanup() { m_environment.reset(); }

    void accountReadAndLogoutOffline();
    void refreshShowsTheSignedOutState();
    void offlineDraftUsesThePreparedThreadAndEndsWithinItsLimit();

private:
    // The same helper behind a shell that copies what it reads and writes to two files.
    CodexExecutableConfiguration recordedHelper(const QString& input, const QString& output);
    void signInWithAnAPIKey(const QProcessEnvironment& environment);

    std::unique_ptr<TestEnvironment> m_environment;
};

void TestCodexRealPeer::initTestCase() {
    if (const std::optional<QString> reason = RealCodexHelper::unavailableReason())
        QSKIP(qPrintable(*reason));
}

CodexExecutableConfiguration TestCodexRealPeer::recordedHelper(const QString& input,
                                                               const QString& output) {
    CodexExecutableConfiguration helper = RealCodexHelper::offline(*m_environment);
    const QString wrapper = m_environment->path("recorder/codex");
    // The helper replaces the shell, so that stopping the child stops the helper itself.
    Fixtures::writeFile(wrapper, "#!/bin/bash\n"
                                 "exec \"$VESK_TEST_HELPER\" \"$@\""
                                 " < <(exec tee -a \"$VESK_TEST_HELPER_INPUT\")"
                                 " > >(exec tee -a \"$VESK_TEST_HELPER_OUTPUT\")\n");
    if (!QFile(wrapper).setPermissions(QFileDevice::ReadOwner | QFileDevice::WriteOwner |
                                       QFileDevice::ExeOwner))
        qFatal("Could not make the recording helper executable.");
    helper.environment.insert("VESK_TEST_HELPER", helper.executableURL.toLocalFile());
    helper.environment.insert("VESK_TEST_HELPER_INPUT", input);
    helper.environment.insert("VESK_TEST_HELPER_OUTPUT", output);
    helper.executableURL = QUrl::fromLocalFile(wrapper);
    return helper;
}

// `codex login --with-api-key` only stores the key; nothing is checked until a model is asked.
void TestCodexRealPeer::signInWithAnAPIKey(const QProcessEnvironment& environment) {
    QProcess login;
    login.setProcessEnvironment(environment);
    login.setWorkingDirectory(m_environment->path("login/"));
    login.start(qEnvironmentVariable("VESK_CODEX_PATH"), {"login", "--with-api-key"});
    QVERIFY(login.waitForStarted());
    login.write("sk-vesk-offline-test-key\n");
    login.closeWriteChannel();
    QVERIFY(login.waitForFinished(kOperationTimeout));
    QCOMPARE(login.exitCode(), 0);
}

void TestCodexRealPeer::accountReadAndLogoutOffline() {
    EventRecorder recorder;
    auto client = makeClient(RealCodexHelper::offline(*m_environment), &recorder);

    const Ended<AccountReadResponse> account = finish(client->readAccount(false));
    QCOMPARE(account.errorText(), QString());
    QVERIFY(!account.value->account);

    const Ended<Nothing> logout = finish(client->logout());
    QCOMPARE(logout.errorText(), QString());
    QTRY_VERIFY_WITH_TIMEOUT(
        recorder.events().contains(CodexAppServerEvent::accountUpdated(std::nullopt)), 20000);
}

void TestCodexRealPeer::refreshShowsTheSignedOutState() {
    const CodexExecutableConfiguration helper = RealCodexHelper::offline(*m_environment);
    SkillDraftingService service([helper] { return helper; },
                                 std::make_shared<RecordingDesktopServices>(),
                                 SkillDraftingEnvironment{.timeLimits = offlineLimits});
    service.setBrief("Summarise a changelog.");

    QVERIFY(!finish(service.refreshState(), kOperationTimeout).error);
    QCOMPARE(service.lastErrorMessage().value_or(QString()), QString());
    QCOMPARE(service.helperState(), CodexHelperState::ready());
    QVERIFY(!service.account());
    QVERIFY(service.requiresOpenAIAuth());
    QCOMPARE(service.accountStatusMessage(),
             QString("Sign in with ChatGPT or use an existing Codex account before creating a "
                     "skill."));
    QVERIFY(!service.canGenerate());
}

// The refresh prepares a thread; the draft starts its turn on that thread, which the helper
// accepts, and then ends at the inactivity limit because no model can be reached.
void TestCodexRealPeer::offlineDraftUsesThePreparedThreadAndEndsWithinItsLimit() {
    const QString input = m_environment->path("recorder/input.jsonl");
    const QString output = m_environment->path("recorder/output.jsonl");
    const CodexExecutableConfiguration helper = recordedHelper(input, output);
    signInWithAnAPIKey(helper.environment);
    SkillDraftingService service([helper] { return helper; },
                                 std::make_shared<RecordingDesktopServices>(),
                                 SkillDraftingEnvironment{.timeLimits = offlineLimits});

    QVERIFY(!finish(service.refreshState(), kOperationTimeout).error);
    QCOMPARE(service.lastErrorMessage().value_or(QString()), QString());
    QCOMPARE(service.accountStatusMessage(), QString("Connected with an API key."));
    const auto threadStarted = [&output] {
        for (const QJsonObject& line : jsonLines(output)) {
            if (line.value("result")["thread"]["id"].isString())
                return line.value("result")["thread"]["id"].toString();
        }
        return QString();
    };
    QTRY_VERIFY_WITH_TIMEOUT(!threadStarted().isEmpty(), kOperationTimeout);

    service.setBrief("Summarise a changelog for users.");
    QVERIFY(service.canGenerate());
    QVERIFY(!finish(service.generateDraft({}, std::nullopt), kOperationTimeout).error);
    QCOMPARE(service.lastErrorMessage(),
             std::optional<QString>(
                 "Codex stopped responding before the skill draft was finished. Try again."));
    QVERIFY(!service.isGenerating());
    QVERIFY(!service.hasGeneratedDraft());

    QStringList methods;
    QString turnThread;
    for (const QJsonObject& line : jsonLines(input)) {
        methods.append(line.value("method").toString());
        if (methods.last() == u"turn/start")
            turnThread = line.value("params")["threadId"].toString();
    }
    QCOMPARE(methods.count("thread/start"), 1);
    QCOMPARE(methods.count("turn/start"), 1);
    QVERIFY(!methods.contains("account/rateLimits/read"));
    QCOMPARE(turnThread, threadStarted());
}

QTEST_GUILESS_MAIN(TestCodexRealPeer)
#include "tst_codexrealpeer.moc"
