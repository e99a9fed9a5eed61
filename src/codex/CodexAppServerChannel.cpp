#include "codex/CodexAppServerChannel.h"

#include "codex/CodexLogging.h"
#include "library/FileHelpers.h"

#include <QDeadlineTimer>
#include <QDir>
#include <QJsonDocument>
#include <QJsonParseError>
#include <QProcess>
#include <QRegularExpression>
#include <QStringDecoder>
#include <QTemporaryDir>
#include <QTimer>

#include <chrono>

using CodexThreadHop::awaitOutcome;
using CodexThreadHop::Done;
using CodexThreadHop::PendingOutcome;

namespace {

// How long the helper may take to come up as a process; a launch that hangs past it (a stuck
// file system, say) fails instead of blocking the client's thread for good.
constexpr int kLaunchTimeoutMilliseconds = 30'000;

// How long a helper that is asked to stop may take to exit on its own before it is killed.
constexpr std::chrono::milliseconds kStopGraceLimit = std::chrono::seconds(3);

// The helper's standard error may carry colour codes and other terminal controls; the log
// gets the plain text.
QString withoutControlCharacters(QString text) {
    static const QRegularExpression controls(
        QStringLiteral("\\x{1B}\\[[\\x{30}-\\x{3F}]*[\\x{20}-\\x{2F}]*[\\x{40}-\\x{7E}]"
                       "|\\x{9B}[\\x{30}-\\x{3F}]*[\\x{20}-\\x{2F}]*[\\x{40}-\\x{7E}]"
                       "|\\x{1B}\\][^\\x{07}\\x{1B}]*(?:\\x{07}|\\x{1B}\\\\)?"
                       "|\\x{1B}[\\x{40}-\\x{5F}]?"
                       "|[\\x{00}-\\x{08}\\x{0A}-\\x{1F}\\x{7F}-\\x{9F}]"));
    text.replace(u'\t', u' ');
    return text.remove(controls);
}

QString makePrivateWorkingDirectory() {
    QTemporaryDir directory(QDir::tempPath() + QStringLiteral("/vesk-codex-XXXXXX"));
    if (!directory.isValid())
        throw CodexAppServerClientError::launchFailed(directory.errorString());
    directory.setAutoRemove(false);
    return directory.path();
}

// Removes the folder without following any link the helper may have left in it.
void removePrivateWorkingDirectory(const QString& path) {
    try {
        removeItemIfPresent(path);
    } catch (const FileSystemError& error) {
        qCWarning(lcCodex, "Vesk could not remove the Codex helper's working folder: %s",
                  qUtf8Printable(error.message()));
    }
}

const QString approvalCommandExecution = QStringLiteral("item/commandExecution/requestApproval");
const QString approvalFileChange = QStringLiteral("item/fileChange/requestApproval");
const QString approvalPermissions = QStringLiteral("item/permissions/requestApproval");
const QString requestUserInput = QStringLiteral("item/tool/requestUserInput");

} // namespace

CodexAppServerChannel::CodexAppServerChannel(
    ExecutableConfigurationProvider executableConfigurationProvider,
    std::chrono::milliseconds handshakeLimit, QObject* parent)
    : QObject(parent)
    , m_executableConfigurationProvider(std::move(executableConfigurationProvider))
    , m_handshakeLimit(handshakeLimit) {}

void CodexAppServerChannel::routeNotifications(const QString& methodPrefix,
                                               NotificationHandler handler) {
    m_notificationRoutes.push_back({methodPrefix, std::move(handler)});
}

void CodexAppServerChannel::setWaitersFailedHandler(WaitersFailedHandler handler) {
    m_waitersFailedHandler = std::move(handler);
}

void CodexAppServerChannel::setHelperStoppedHandler(std::function<void()> handler) {
    m_helperStoppedHandler = std::move(handler);
}

// --- Start and stop ---

bool CodexAppServerChannel::isReady() const {
    return m_process && m_process->state() == QProcess::Running && m_isInitialized;
}

QCoro::Task<void> CodexAppServerChannel::ensureReady() {
    if (isReady())
        co_return;
    if (m_startInFlight) {
        co_await awaitOutcome(*m_startInFlight);
        co_return;
    }
    PendingOutcome<Done> started;
    m_startInFlight = started.future();
    std::optional<CodexAppServerClientError> failure;
    try {
        co_await ensureStarted();
    } catch (const CodexAppServerClientError& error) {
        failure = error;
    }
    m_startInFlight.reset();
    if (failure) {
        started.deliver(*failure);
        throw *failure;
    }
    started.deliver(Done());
}

QCoro::Task<void> CodexAppServerChannel::ensureStarted() {
    stop();
    if (m_shuttingDown)
        throw CodexAppServerClientError::processUnavailable();
    const std::optional<CodexExecutableConfiguration> configuration =
        m_executableConfigurationProvider();
    // An operation the client's end stopped waiting for starts no helper that nobody stops.
    if (m_shuttingDown)
        throw CodexAppServerClientError::processUnavailable();
    if (!configuration)
        throw CodexAppServerClientError::executableNotFound();
    launch(*configuration);

    InitializeParams initialize;
    initialize.clientInfo = {QStringLiteral("vesk"), QStringLiteral("Vesk"),
                             QStringLiteral(VESK_VERSION)};
    initialize.capabilities.experimentalApi = false;
    // Every operation waits on the handshake, those without a limit of their own too: a helper
    // that never answers must not leave them waiting for good.
    QTimer handshakeLimit;
    handshakeLimit.setSingleShot(true);
    connect(&handshakeLimit, &QTimer::timeout, this, &CodexAppServerChannel::abandonHandshake);
    handshakeLimit.start(m_handshakeLimit);
    co_await request<InitializeResponse>(QStringLiteral("initialize"), initialize.toJson());
    handshakeLimit.stop();
    sendNotification(QStringLiteral("initialized"));
    m_isInitialized = true;
}

void CodexAppServerChannel::launch(const CodexExecutableConfiguration& configuration) {
    // The model behind the helper must not see the application's working directory.
    const QString workingDirectory = makePrivateWorkingDirectory();
    auto* process = new QProcess(this);
    connect(process, &QObject::destroyed,
            [workingDirectory] { removePrivateWorkingDirectory(workingDirectory); });
    process->setProgram(configuration.executableURL.toLocalFile());
    process->setArguments({QStringLiteral("app-server")});
    process->setProcessEnvironment(configuration.environment);
    process->setWorkingDirectory(workingDirectory);
    process->start();
    if (!process->waitForStarted(kLaunchTimeoutMilliseconds)) {
        const QString launchError = process->errorString();
        delete process;
        throw CodexAppServerClientError::launchFailed(launchError);
    }
    m_process = process;
    connect(process, &QProcess::readyReadStandardOutput, this, [this, process] {
        if (process == m_process)
            readStandardOutput();
    });
    connect(process, &QProcess::readyReadStandardError, this, [this, process] {
        if (process == m_process)
            readStandardError();
    });
    connect(process, &QProcess::finished, this, [this, process](int exitCode) {
        if (process == m_process)
            handleTermination(exitCode);
    });
}

void CodexAppServerChannel::stop() {
    const bool wasInitialized = m_isInitialized;
    if (QProcess* process = std::exchange(m_process, nullptr))
        retire(process);
    m_stdoutLines.clear();
    m_stderrLines.clear();
    failAllPending(CodexAppServerClientError::processUnavailable());
    m_isInitialized = false;
    if (wasInitialized)
        reportHelperStopped();
}

// Lets a replaced helper end on its own: late output or its exit must not reach the channel,
// and its QProcess must not block anyone while it waits for the end.
void CodexAppServerChannel::retire(QProcess* process) {
    disconnect(process, nullptr, this, nullptr);
    if (process->state() == QProcess::NotRunning) {
        process->deleteLater();
        return;
    }
    connect(process, &QProcess::finished, process, &QObject::deleteLater);
    process->closeWriteChannel();
    process->terminate();
    QTimer::singleShot(kStopGraceLimit, process, &QProcess::kill);
}

void CodexAppServerChannel::shutDown() {
    m_shuttingDown = true;
    stop();
    // Helpers that are still ending get what is left of one grace time, then go; their QProcess
    // objects must die on this thread.
    const QDeadlineTimer graceEnd(kStopGraceLimit);
    const QList<QProcess*> processes = findChildren<QProcess*>(Qt::FindDirectChildrenOnly);
    for (QProcess* process : processes) {
        if (!process->waitForFinished(static_cast<int>(graceEnd.remainingTime()))) {
            process->kill();
            process->waitForFinished();
        }
        delete process;
    }
}

void CodexAppServerChannel::handleTermination(int exitCode) {
    const bool wasInitialized = m_isInitialized;
    failAllPending(
        CodexAppServerClientError::serverExited(QStringLiteral("Exit code %1.").arg(exitCode)));
    m_isInitialized = false;
    QProcess* process = std::exchange(m_process, nullptr);
    disconnect(process, nullptr, this, nullptr);
    process->deleteLater();
    m_stdoutLines.clear();
    m_stderrLines.clear();
    if (wasInitialized)
        reportHelperStopped();
}

void CodexAppServerChannel::failAllPending(const CodexAppServerClientError& error) {
    for (auto& [id, waiter] : std::exchange(m_pendingResponses, {}))
        waiter.deliver(error);
    if (m_waitersFailedHandler)
        m_waitersFailedHandler(error);
}

void CodexAppServerChannel::abandonHandshake() {
    // An answer that came just before the limit wins.
    if (m_pendingResponses.empty())
        return;
    failAllPending(CodexAppServerClientError::timedOut());
    stop();
}

void CodexAppServerChannel::reportHelperStopped() {
    if (m_helperStoppedHandler && !m_shuttingDown)
        m_helperStoppedHandler();
}

// --- Requests ---

QCoro::Task<QJsonValue>
CodexAppServerChannel::requestResult(QString method, QJsonObject params,
                                     std::optional<CodexThreadHop::Cancellation> cancellation) {
    const qint64 id = m_nextRequestID++;
    const QByteArray bytes = encodeRequest(method, id, params);
    if (!m_process)
        throw CodexAppServerClientError::processUnavailable();
    PendingOutcome<QJsonValue> answer;
    const QFuture<CodexThreadHop::Outcome<QJsonValue>> answered = answer.future();
    m_pendingResponses.emplace(id, std::move(answer));
    writeLine(bytes);
    try {
        co_return co_await awaitOutcome(answered, std::move(cancellation));
    } catch (const CodexAppServerClientError& error) {
        if (error.kind() == CodexAppServerClientError::Kind::cancelled)
            m_pendingResponses.erase(id);
        throw;
    }
}

void CodexAppServerChannel::sendNotification(const QString& method) {
    if (!m_process)
        throw CodexAppServerClientError::processUnavailable();
    writeLine(encodeNotification(method, EmptyParams().toJson()));
}

// A write to a helper that has just ended fails quietly (QProcess never raises SIGPIPE); the
// waiting request then fails through the helper's end.
void CodexAppServerChannel::writeLine(const QByteArray& json) {
    m_process->write(json);
    m_process->write("\n", 1);
}

// --- Reading the helper's output ---

void CodexAppServerChannel::readStandardOutput() {
    // Lines carry account data, so they are handled but never logged.
    m_stdoutLines.append(m_process->readAllStandardOutput(),
                         [this](const QByteArray& line) { handleMessage(line); });
}

void CodexAppServerChannel::readStandardError() {
    m_stderrLines.append(m_process->readAllStandardError(), [](const QByteArray& line) {
        QStringDecoder decoder(QStringDecoder::Utf8, QStringDecoder::Flag::Stateless);
        const QString text = decoder.decode(line);
        if (decoder.hasError())
            return;
        // A line of colour codes or other controls alone would log as an empty line.
        const QString plain = withoutControlCharacters(text);
        if (plain.trimmed().isEmpty())
            return;
        qCInfo(lcCodex, "%s: %s", "Vesk Codex stderr", qUtf8Printable(plain));
    });
}

// --- Incoming messages ---

void CodexAppServerChannel::handleMessage(const QByteArray& line) {
    QJsonParseError parseError;
    const QJsonDocument document = QJsonDocument::fromJson(line, &parseError);
    if (parseError.error != QJsonParseError::NoError || !document.isObject()) {
        failAllPending(CodexAppServerClientError::malformedMessage());
        return;
    }
    const QJsonObject message = document.object();
    const QString idKey = QStringLiteral("id");

    // A text method decides first: with a usable id the helper asks, otherwise it tells.
    const QJsonValue method = message.value(QStringLiteral("method"));
    if (method.isString()) {
        if (message.contains(idKey)) {
            if (const std::optional<JSONRPCID> id = serverRequestID(message.value(idKey))) {
                handleServerRequest(method.toString(), *id);
                return;
            }
        }
        const QString paramsKey = QStringLiteral("params");
        if (message.contains(paramsKey))
            handleNotification(method.toString(), message.value(paramsKey));
        return;
    }

    const std::optional<qint64> id =
        message.contains(idKey) ? responseID(message.value(idKey)) : std::nullopt;
    if (!id) {
        failAllPending(CodexAppServerClientError::malformedMessage());
        return;
    }
    const auto waiting = m_pendingResponses.find(*id);
    if (waiting == m_pendingResponses.end())
        return;
    PendingOutcome<QJsonValue> waiter = std::move(waiting->second);
    m_pendingResponses.erase(waiting);

    // `error` wins over `result`, whatever its value; a null `result` still counts.
    const QString errorKey = QStringLiteral("error");
    const QString resultKey = QStringLiteral("result");
    if (message.contains(errorKey)) {
        waiter.deliver(CodexAppServerClientError::invalidResponse(
            errorResponseMessage(message.value(errorKey))));
    } else if (message.contains(resultKey)) {
        waiter.deliver(message.value(resultKey));
    } else {
        waiter.deliver(CodexAppServerClientError::invalidResponse(
            QStringLiteral("The Codex helper returned an empty result.")));
    }
}

// Parameters that do not decode make the notification count as never sent. Only the method
// and the decoder's text, which names a member but never quotes a value, reach the log.
void CodexAppServerChannel::handleNotification(const QString& method, const QJsonValue& params) {
    for (const NotificationRoute& route : m_notificationRoutes) {
        if (!method.startsWith(route.methodPrefix))
            continue;
        try {
            route.handler(method, params);
        } catch (const JsonDecodeError& error) {
            qCWarning(lcCodex, "Vesk dropped a malformed Codex notification (%s): %s",
                      qUtf8Printable(method), qUtf8Printable(error.message()));
        }
    }
}

void CodexAppServerChannel::handleServerRequest(const QString& method, const JSONRPCID& id) {
    if (method == approvalCommandExecution || method == approvalFileChange) {
        sendResult(id, {{QStringLiteral("decision"), QStringLiteral("cancel")}});
    } else if (method == approvalPermissions) {
        sendResult(id, {{QStringLiteral("permissions"), QJsonObject()},
                        {QStringLiteral("scope"), QStringLiteral("turn")}});
    } else if (method == requestUserInput) {
        sendResult(id, {{QStringLiteral("answers"), QJsonObject()}});
    } else {
        sendError(id, -32601, QStringLiteral("Unsupported server request: ") + method);
    }
}

void CodexAppServerChannel::sendResult(const JSONRPCID& id, const QJsonObject& result) {
    if (!m_process)
        return;
    writeLine(QJsonDocument(QJsonObject{{QStringLiteral("id"), id.toJson()},
                                        {QStringLiteral("result"), result}})
                  .toJson(QJsonDocument::Compact));
}

void CodexAppServerChannel::sendError(const JSONRPCID& id, int code, const QString& message) {
    if (!m_process)
        return;
    const QJsonObject error{{QStringLiteral("code"), code}, {QStringLiteral("message"), message}};
    writeLine(QJsonDocument(QJsonObject{{QStringLiteral("id"), id.toJson()},
                                        {QStringLiteral("error"), error}})
                  .toJson(QJsonDocument::Compact));
}
