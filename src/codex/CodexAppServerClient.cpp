#include "codex/CodexAppServerClient.h"

#include "codex/CodexLogging.h"
#include "library/FileHelpers.h"
#include "library/JsonSupport.h"
#include "library/TextUtilities.h"

#include <QCoreApplication>
#include <QCoroFuture>
#include <QCoroSignal>
#include <QDir>
#include <QFuture>
#include <QFutureWatcher>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonParseError>
#include <QProcess>
#include <QPromise>
#include <QRegularExpression>
#include <QStringDecoder>
#include <QTemporaryDir>
#include <QThread>
#include <QTimer>

#include <cmath>
#include <coroutine>

namespace {

// How long the helper may take to come up as a process; a launch that hangs past it (a stuck
// file system, say) fails instead of blocking the client's thread for good.
constexpr int kLaunchTimeoutMilliseconds = 30'000;

// Counts an operation as live for as long as it runs, however it ends, so that shutting down
// never waits for one that has already finished.
class LiveOperation {
public:
    explicit LiveOperation(int& count)
        : m_count(count) {
        ++m_count;
    }
    ~LiveOperation() { --m_count; }
    LiveOperation(const LiveOperation&) = delete;
    LiveOperation& operator=(const LiveOperation&) = delete;

private:
    int& m_count;
};

// Cuts every complete line off the front of the buffer and hands it on without its line feed
// and without one carriage return before it; empty lines are skipped. A partial last line
// stays for the next chunk.
template <typename HandleLine> void drainLines(QByteArray& buffer, HandleLine handleLine) {
    qsizetype start = 0;
    qsizetype end = 0;
    while ((end = buffer.indexOf('\n', start)) >= 0) {
        qsizetype length = end - start;
        if (length > 0 && buffer.at(end - 1) == '\r')
            --length;
        if (length > 0)
            handleLine(buffer.mid(start, length));
        start = end + 1;
    }
    buffer.remove(0, start);
}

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

// A value of a JSON `data` member as the error text shows it.
QString dataText(const QJsonValue& data) {
    if (data.isString())
        return data.toString();
    if (data.isDouble()) {
        if (data.toVariant().typeId() == QMetaType::LongLong)
            return QString::number(data.toInteger());
        const double number = data.toDouble();
        if (std::isfinite(number) && std::trunc(number) == number)
            return QString::number(number, 'f', 0);
    }
    const QByteArray wrapped = QJsonDocument(QJsonArray{data}).toJson(QJsonDocument::Compact);
    return QString::fromUtf8(wrapped.mid(1, wrapped.size() - 2));
}

const QString approvalCommandExecution = QStringLiteral("item/commandExecution/requestApproval");
const QString approvalFileChange = QStringLiteral("item/fileChange/requestApproval");
const QString approvalPermissions = QStringLiteral("item/permissions/requestApproval");
const QString requestUserInput = QStringLiteral("item/tool/requestUserInput");
const QString agentMessage = QStringLiteral("agentMessage");

} // namespace

// --- Events ---

CodexAppServerEvent CodexAppServerEvent::accountUpdated(const std::optional<QString>& authMode) {
    CodexAppServerEvent event;
    event.kind = Kind::accountUpdated;
    event.authMode = authMode;
    return event;
}

CodexAppServerEvent
CodexAppServerEvent::accountLoginCompleted(const std::optional<QString>& loginID, bool success,
                                           const std::optional<QString>& error) {
    CodexAppServerEvent event;
    event.kind = Kind::accountLoginCompleted;
    event.loginID = loginID;
    event.success = success;
    event.error = error;
    return event;
}

CodexAppServerEvent CodexAppServerEvent::rateLimitsUpdated() {
    CodexAppServerEvent event;
    event.kind = Kind::rateLimitsUpdated;
    return event;
}

CodexAppServerEvent CodexAppServerEvent::helperStopped() {
    CodexAppServerEvent event;
    event.kind = Kind::helperStopped;
    return event;
}

// --- Waiting ---

// Suspends a coroutine and hands a one-shot continuation to `registration`; resuming it
// stores the outcome and continues the coroutine in a later turn of the client's event loop.
template <typename T> class CodexAppServerClient::Suspension {
public:
    Suspension(QObject* context, std::function<void(OneShot<T>)> registration)
        : m_context(context)
        , m_registration(std::move(registration)) {}

    bool await_ready() const noexcept { return false; }

    void await_suspend(std::coroutine_handle<> coroutine) {
        m_registration(OneShot<T>([this, coroutine](Outcome<T> outcome) {
            m_outcome = std::move(outcome);
            QMetaObject::invokeMethod(
                m_context, [coroutine] { coroutine.resume(); }, Qt::QueuedConnection);
        }));
    }

    T await_resume() {
        if (const auto* error = std::get_if<CodexAppServerClientError>(&*m_outcome))
            throw *error;
        return std::get<T>(std::move(*m_outcome));
    }

private:
    QObject* m_context;
    std::function<void(OneShot<T>)> m_registration;
    std::optional<Outcome<T>> m_outcome;
};

// The answer of one public operation, carried from the client's thread to the caller's. An
// operation that never ran (the client went away first) answers processUnavailable.
template <typename Result> class CodexAppServerClient::PendingReply {
public:
    PendingReply() { m_promise.start(); }
    ~PendingReply() { deliver(CodexAppServerClientError::processUnavailable()); }
    PendingReply(const PendingReply&) = delete;
    PendingReply& operator=(const PendingReply&) = delete;

    QFuture<Outcome<Result>> future() { return m_promise.future(); }

    void deliver(Outcome<Result> outcome) {
        if (std::exchange(m_delivered, true))
            return;
        m_promise.addResult(std::move(outcome));
        m_promise.finish();
    }

private:
    QPromise<Outcome<Result>> m_promise;
    bool m_delivered = false;
};

// --- Life of the client ---

CodexAppServerClient::CodexAppServerClient(
    EventHandler eventHandler, ExecutableConfigurationProvider executableConfigurationProvider,
    CodexAppServerClientTimeLimits timeLimits)
    : m_eventHandler(std::move(eventHandler))
    , m_executableConfigurationProvider(std::move(executableConfigurationProvider))
    , m_timeLimits(timeLimits)
    , m_thread(std::make_unique<QThread>())
    , m_ownerThread(QThread::currentThread()) {
    m_thread->setObjectName(QStringLiteral("Vesk Codex client"));
    moveToThread(m_thread.get());
    m_thread->start();
}

CodexAppServerClient::~CodexAppServerClient() {
    Q_ASSERT(QThread::currentThread() != m_thread.get());
    QMetaObject::invokeMethod(
        this, [this] { shutDown(); }, Qt::BlockingQueuedConnection);
    m_thread->quit();
    m_thread->wait();
}

void CodexAppServerClient::shutDown() {
    m_shuttingDown = true;
    stop();
    // Helpers that are still ending go now; their QProcess objects must die on this thread.
    const QList<QProcess*> processes = findChildren<QProcess*>(Qt::FindDirectChildrenOnly);
    for (QProcess* process : processes) {
        process->kill();
        process->waitForFinished();
        delete process;
    }
    // Every waiter has been resumed with an error; let each operation finish its answer.
    while (m_liveOperations > 0)
        QCoreApplication::processEvents(QEventLoop::WaitForMoreEvents);
    moveToThread(m_ownerThread);
}

// Sends one request and decodes its result; a result that does not fit fails with the
// decoder's text.
template <typename Result>
QCoro::Task<Result> CodexAppServerClient::request(QString method, QJsonObject params) {
    const QJsonValue result = co_await requestResult(std::move(method), std::move(params));
    try {
        co_return Result::fromJson(result);
    } catch (const JsonDecodeError& error) {
        throw CodexAppServerClientError::decodingFailed(error.message());
    }
}

// --- Operations, handed from the caller's thread to the client's ---

// Nothing after the wait touches the client: the client may be gone by then.
template <typename Result>
QCoro::Task<Result>
CodexAppServerClient::call(Operation<Result> operation,
                           std::optional<std::chrono::milliseconds> answerLimit) {
    auto reply = std::make_shared<PendingReply<Result>>();
    const QFuture<Outcome<Result>> future = reply->future();
    QMetaObject::invokeMethod(
        this,
        [this, reply = std::move(reply), operation = std::move(operation)] {
            runOperation<Result>(reply, operation);
        },
        Qt::QueuedConnection);
    if (answerLimit) {
        QFutureWatcher<Outcome<Result>> watcher;
        watcher.setFuture(future);
        if (!co_await qCoro(&watcher, &QFutureWatcherBase::finished, *answerLimit))
            throw CodexAppServerClientError::timedOut();
    }
    Outcome<Result> outcome = co_await future;
    if (const auto* error = std::get_if<CodexAppServerClientError>(&outcome))
        throw *error;
    co_return std::get<Result>(std::move(outcome));
}

template <typename Result>
QCoro::Task<void> CodexAppServerClient::runOperation(std::shared_ptr<PendingReply<Result>> reply,
                                                     Operation<Result> operation) {
    const LiveOperation live(m_liveOperations);
    try {
        Result result = co_await operation();
        reply->deliver(std::move(result));
    } catch (const CodexAppServerClientError& error) {
        reply->deliver(error);
    }
}

template <typename Result>
QCoro::Task<Result> CodexAppServerClient::requestWhenReady(QString method, QJsonObject params) {
    co_await ensureReady();
    co_return co_await request<Result>(std::move(method), std::move(params));
}

// --- Public operations ---

QCoro::Task<AccountReadResponse> CodexAppServerClient::readAccount(bool refreshToken) {
    return call<AccountReadResponse>(
        [this, refreshToken] {
            return requestWhenReady<AccountReadResponse>(QStringLiteral("account/read"),
                                                         AccountReadParams{refreshToken}.toJson());
        },
        m_timeLimits.accountRead);
}

QCoro::Task<ChatGPTLoginStartResponse> CodexAppServerClient::startChatGPTLogin() {
    return call<ChatGPTLoginStartResponse>([this] {
        return requestWhenReady<ChatGPTLoginStartResponse>(
            QStringLiteral("account/login/start"),
            LoginAccountParams{QStringLiteral("chatgpt")}.toJson());
    });
}

QCoro::Task<AccountRateLimitsResponse> CodexAppServerClient::readRateLimits() {
    return call<AccountRateLimitsResponse>(
        [this] {
            return requestWhenReady<AccountRateLimitsResponse>(
                QStringLiteral("account/rateLimits/read"), EmptyParams().toJson());
        },
        m_timeLimits.accountRead);
}

// Operations are named before they are awaited: g++ 12 destroys a closure converted to a
// std::function within a co_await expression twice.
QCoro::Task<void> CodexAppServerClient::logout() {
    Operation<EmptyJSONObject> operation = [this] {
        return requestWhenReady<EmptyJSONObject>(QStringLiteral("account/logout"),
                                                 EmptyParams().toJson());
    };
    co_await call<EmptyJSONObject>(std::move(operation));
}

QCoro::Task<void> CodexAppServerClient::prewarmSkillDraftThread(QString baseInstructions,
                                                                QString developerInstructions) {
    Operation<Done> operation = [this, configuration =
                                           ThreadConfiguration{std::move(baseInstructions),
                                                               std::move(developerInstructions)}] {
        return prewarm(configuration);
    };
    try {
        co_await call<Done>(std::move(operation));
    } catch (const CodexAppServerClientError&) {
        // Only a client that went away before the prewarm ran ends up here.
    }
}

QCoro::Task<QString> CodexAppServerClient::generateSkillDraft(QString prompt,
                                                              QString baseInstructions,
                                                              QString developerInstructions) {
    return call<QString>([this, prompt = std::move(prompt),
                          configuration = ThreadConfiguration{std::move(baseInstructions),
                                                              std::move(developerInstructions)}] {
        return draft(prompt, configuration);
    });
}

// --- Start and stop ---

bool CodexAppServerClient::isReady() const {
    return m_process && m_process->state() == QProcess::Running && m_isInitialized;
}

QCoro::Task<void> CodexAppServerClient::ensureReady() {
    if (isReady())
        co_return;
    if (m_startInFlight) {
        Suspension<Done> started(this, [this](OneShot<Done> continuation) {
            m_startWaiters.push_back(std::move(continuation));
        });
        co_await started;
        co_return;
    }
    m_startInFlight = true;
    std::optional<CodexAppServerClientError> failure;
    try {
        co_await ensureStarted();
    } catch (const CodexAppServerClientError& error) {
        failure = error;
    }
    m_startInFlight = false;
    for (OneShot<Done>& waiter : std::exchange(m_startWaiters, {})) {
        if (failure)
            waiter.resume(*failure);
        else
            waiter.resume(Done());
    }
    if (failure)
        throw *failure;
}

QCoro::Task<void> CodexAppServerClient::ensureStarted() {
    stop();
    if (m_shuttingDown)
        throw CodexAppServerClientError::processUnavailable();
    const std::optional<CodexExecutableConfiguration> configuration =
        m_executableConfigurationProvider();
    if (!configuration)
        throw CodexAppServerClientError::executableNotFound();
    launch(*configuration);

    InitializeParams initialize;
    initialize.clientInfo = {QStringLiteral("vesk"), QStringLiteral("Vesk"),
                             QStringLiteral(VESK_VERSION)};
    initialize.capabilities.experimentalApi = false;
    co_await request<InitializeResponse>(QStringLiteral("initialize"), initialize.toJson());
    sendNotification(QStringLiteral("initialized"));
    m_isInitialized = true;
}

void CodexAppServerClient::launch(const CodexExecutableConfiguration& configuration) {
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

void CodexAppServerClient::stop() {
    const bool wasInitialized = m_isInitialized;
    if (QProcess* process = std::exchange(m_process, nullptr))
        retire(process);
    m_stdoutBuffer.clear();
    m_stderrBuffer.clear();
    failAllPending(CodexAppServerClientError::processUnavailable());
    m_isInitialized = false;
    if (wasInitialized)
        reportHelperStopped();
}

// Lets a replaced helper end on its own: late output or its exit must not reach the client,
// and its QProcess must not block anyone while it waits for the end.
void CodexAppServerClient::retire(QProcess* process) {
    disconnect(process, nullptr, this, nullptr);
    if (process->state() == QProcess::NotRunning) {
        process->deleteLater();
        return;
    }
    connect(process, &QProcess::finished, process, &QObject::deleteLater);
    process->closeWriteChannel();
    process->terminate();
    QTimer::singleShot(3000, process, &QProcess::kill);
}

void CodexAppServerClient::handleTermination(int exitCode) {
    const bool wasInitialized = m_isInitialized;
    failAllPending(
        CodexAppServerClientError::serverExited(QStringLiteral("Exit code %1.").arg(exitCode)));
    m_isInitialized = false;
    QProcess* process = std::exchange(m_process, nullptr);
    disconnect(process, nullptr, this, nullptr);
    process->deleteLater();
    m_stdoutBuffer.clear();
    m_stderrBuffer.clear();
    if (wasInitialized)
        reportHelperStopped();
}

// Threads live in the helper process, so a prepared thread never outlives it.
void CodexAppServerClient::failAllPending(const CodexAppServerClientError& error) {
    resetPreparedSkillDraftThread();
    for (auto& [id, waiter] : std::exchange(m_pendingResponses, {}))
        waiter.resume(error);
    for (auto& [threadId, generation] : std::exchange(m_pendingGenerations, {}))
        generation.continuation.resume(error);
}

void CodexAppServerClient::reportHelperStopped() {
    if (m_eventHandler && !m_shuttingDown)
        m_eventHandler(CodexAppServerEvent::helperStopped());
}

// --- Requests ---

QCoro::Task<QJsonValue> CodexAppServerClient::requestResult(QString method, QJsonObject params) {
    const qint64 id = m_nextRequestID++;
    const QByteArray bytes = encodeRequest(method, id, params);
    Suspension<QJsonValue> answer(this, [this, id, bytes](OneShot<QJsonValue> continuation) {
        sendRequest(std::move(continuation), id, bytes);
    });
    co_return co_await answer;
}

void CodexAppServerClient::sendRequest(OneShot<QJsonValue> continuation, qint64 id,
                                       const QByteArray& bytes) {
    if (!m_process) {
        continuation.resume(CodexAppServerClientError::processUnavailable());
        return;
    }
    m_pendingResponses.emplace(id, std::move(continuation));
    writeLine(bytes);
}

void CodexAppServerClient::sendNotification(const QString& method) {
    if (!m_process)
        throw CodexAppServerClientError::processUnavailable();
    writeLine(encodeNotification(method, EmptyParams().toJson()));
}

// A write to a helper that has just ended fails quietly (QProcess never raises SIGPIPE); the
// waiting request then fails through the helper's end.
void CodexAppServerClient::writeLine(const QByteArray& json) {
    m_process->write(json);
    m_process->write("\n", 1);
}

// --- Reading the helper's output ---

void CodexAppServerClient::readStandardOutput() {
    m_stdoutBuffer.append(m_process->readAllStandardOutput());
    // Lines carry account data, so they are handled but never logged.
    drainLines(m_stdoutBuffer, [this](const QByteArray& line) { handleMessage(line); });
}

void CodexAppServerClient::readStandardError() {
    m_stderrBuffer.append(m_process->readAllStandardError());
    drainLines(m_stderrBuffer, [](const QByteArray& line) {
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

void CodexAppServerClient::handleMessage(const QByteArray& line) {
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
    OneShot<QJsonValue> waiter = std::move(waiting->second);
    m_pendingResponses.erase(waiting);

    // `error` wins over `result`, whatever its value; a null `result` still counts.
    const QString errorKey = QStringLiteral("error");
    const QString resultKey = QStringLiteral("result");
    if (message.contains(errorKey)) {
        waiter.resume(
            CodexAppServerClientError::invalidResponse(makeErrorMessage(message.value(errorKey))));
    } else if (message.contains(resultKey)) {
        waiter.resume(message.value(resultKey));
    } else {
        waiter.resume(CodexAppServerClientError::invalidResponse(
            QStringLiteral("The Codex helper returned an empty result.")));
    }
}

void CodexAppServerClient::handleNotification(const QString& method, const QJsonValue& params) {
    if (method.startsWith(u"item/"))
        noteTurnActivity(params);
    // Parameters that do not decode make the notification count as never sent.
    try {
        if (method == u"account/updated") {
            const auto notification = AccountUpdatedNotification::fromJson(params);
            if (m_eventHandler)
                m_eventHandler(CodexAppServerEvent::accountUpdated(notification.authMode));
        } else if (method == u"account/login/completed") {
            const auto notification = LoginCompletedNotification::fromJson(params);
            if (m_eventHandler) {
                m_eventHandler(CodexAppServerEvent::accountLoginCompleted(
                    notification.loginId, notification.success, notification.error));
            }
        } else if (method == u"account/rateLimits/updated") {
            // The owner reads the buckets again; only whether the notification decodes counts.
            AccountRateLimitsUpdatedNotification::fromJson(params);
            if (m_eventHandler)
                m_eventHandler(CodexAppServerEvent::rateLimitsUpdated());
        } else if (method == u"item/started") {
            handleItemStarted(params);
        } else if (method == u"item/agentMessage/delta") {
            handleAgentMessageDelta(params);
        } else if (method == u"item/completed") {
            handleItemCompleted(params);
        } else if (method == u"turn/completed") {
            handleTurnCompleted(params);
        }
    } catch (const JsonDecodeError&) {
    }
}

void CodexAppServerClient::handleServerRequest(const QString& method, const JSONRPCID& id) {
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

void CodexAppServerClient::sendResult(const JSONRPCID& id, const QJsonObject& result) {
    if (!m_process)
        return;
    writeLine(QJsonDocument(QJsonObject{{QStringLiteral("id"), id.toJson()},
                                        {QStringLiteral("result"), result}})
                  .toJson(QJsonDocument::Compact));
}

void CodexAppServerClient::sendError(const JSONRPCID& id, int code, const QString& message) {
    if (!m_process)
        return;
    const QJsonObject error{{QStringLiteral("code"), code}, {QStringLiteral("message"), message}};
    writeLine(QJsonDocument(QJsonObject{{QStringLiteral("id"), id.toJson()},
                                        {QStringLiteral("error"), error}})
                  .toJson(QJsonDocument::Compact));
}

// --- Drafting threads ---

QCoro::Task<CodexAppServerClient::Done>
CodexAppServerClient::prewarm(ThreadConfiguration configuration) {
    try {
        co_await ensureReady();
        co_await prepareSkillDraftThread(std::move(configuration));
    } catch (const CodexAppServerClientError& error) {
        if (!m_shuttingDown) {
            qCWarning(lcCodex, "Vesk could not prewarm skill drafting thread: %s",
                      qUtf8Printable(error.message()));
        }
    }
    co_return Done();
}

QCoro::Task<QString> CodexAppServerClient::startThread(ThreadConfiguration configuration) {
    ThreadStartParams params;
    params.baseInstructions = configuration.baseInstructions;
    params.developerInstructions = configuration.developerInstructions;
    params.ephemeral = true;
    params.personality = QStringLiteral("pragmatic");
    params.sandbox = QStringLiteral("read-only");
    params.approvalPolicy = QStringLiteral("never");
    params.serviceName = QStringLiteral("vesk");
    const ThreadStartResponse response =
        co_await request<ThreadStartResponse>(QStringLiteral("thread/start"), params.toJson());
    co_return response.thread.id;
}

// A preparation under way is left to end on its own; the new token keeps its thread out.
void CodexAppServerClient::resetPreparedSkillDraftThread() {
    m_preparedSkillDraftThreadTask.reset();
    m_preparedSkillDraftThread.reset();
    m_preparedSkillDraftThreadConfiguration.reset();
    ++m_preparedSkillDraftThreadToken;
}

QCoro::Task<void> CodexAppServerClient::prepareSkillDraftThread(ThreadConfiguration configuration) {
    if (m_preparedSkillDraftThreadConfiguration != configuration)
        resetPreparedSkillDraftThread();
    if (m_preparedSkillDraftThread)
        co_return;
    if (!m_preparedSkillDraftThreadTask) {
        m_preparedSkillDraftThreadConfiguration = configuration;
        m_preparedSkillDraftThreadTask = std::make_shared<SharedPreparation>();
        runPreparation(m_preparedSkillDraftThreadTask, configuration);
    }
    co_await awaitPreparedThreadTask(m_preparedSkillDraftThreadTask, configuration,
                                     m_preparedSkillDraftThreadToken);
}

QCoro::Task<void>
CodexAppServerClient::runPreparation(std::shared_ptr<SharedPreparation> preparation,
                                     ThreadConfiguration configuration) {
    const LiveOperation live(m_liveOperations);
    Outcome<QString> outcome = CodexAppServerClientError::processUnavailable();
    try {
        QString threadId = co_await startThread(std::move(configuration));
        outcome = std::move(threadId);
    } catch (const CodexAppServerClientError& error) {
        outcome = error;
    }
    preparation->outcome = outcome;
    for (OneShot<QString>& waiter : std::exchange(preparation->waiters, {}))
        waiter.resume(outcome);
}

// Stores the thread, or empties the prepared thread on a failure, but only while the preparation
// is still the current one: the token and the configuration are compared after the wait.
QCoro::Task<void>
CodexAppServerClient::awaitPreparedThreadTask(std::shared_ptr<SharedPreparation> preparation,
                                              ThreadConfiguration configuration, qint64 token) {
    Suspension<QString> ended(this, [preparation](OneShot<QString> waiter) {
        if (preparation->outcome)
            waiter.resume(*preparation->outcome);
        else
            preparation->waiters.push_back(std::move(waiter));
    });
    std::optional<CodexAppServerClientError> failure;
    std::optional<QString> thread;
    try {
        thread = co_await ended;
    } catch (const CodexAppServerClientError& error) {
        failure = error;
    }
    const bool isCurrent = token == m_preparedSkillDraftThreadToken &&
                           m_preparedSkillDraftThreadConfiguration == configuration;
    if (failure) {
        if (isCurrent)
            resetPreparedSkillDraftThread();
        throw *failure;
    }
    if (isCurrent) {
        m_preparedSkillDraftThread = thread;
        m_preparedSkillDraftThreadTask.reset();
    }
}

// A prepared thread serves exactly one draft: when several wait for one preparation, only the
// first to resume while it is still stored takes it.
QCoro::Task<std::optional<QString>>
CodexAppServerClient::takePreparedSkillDraftThread(ThreadConfiguration configuration) {
    if (m_preparedSkillDraftThreadConfiguration != configuration) {
        resetPreparedSkillDraftThread();
        co_return std::nullopt;
    }
    if (!m_preparedSkillDraftThread && m_preparedSkillDraftThreadTask) {
        co_await awaitPreparedThreadTask(m_preparedSkillDraftThreadTask, configuration,
                                         m_preparedSkillDraftThreadToken);
    }
    if (!m_preparedSkillDraftThread || m_preparedSkillDraftThreadConfiguration != configuration)
        co_return std::nullopt;
    m_preparedSkillDraftThreadConfiguration.reset();
    std::optional<QString> thread = std::exchange(m_preparedSkillDraftThread, std::nullopt);
    co_return thread;
}

QCoro::Task<QString> CodexAppServerClient::threadIDForDraft(ThreadConfiguration configuration) {
    std::optional<QString> prepared;
    try {
        prepared = co_await takePreparedSkillDraftThread(configuration);
    } catch (const CodexAppServerClientError&) {
        // The preparation failed; waiting for it already emptied the prepared thread.
    }
    if (prepared)
        co_return *prepared;
    co_return co_await startThread(std::move(configuration));
}

// --- Drafting turns ---

QCoro::Task<QString> CodexAppServerClient::draft(QString prompt,
                                                 ThreadConfiguration configuration) {
    co_await ensureReady();
    const QString threadId = co_await threadIDForDraft(std::move(configuration));
    TurnStartParams params{threadId, {TurnInputItem::textItem(prompt)}, skillDraftOutputSchema()};
    // The turn is registered before "turn/start" is written, so none of its notifications can
    // arrive unseen.
    Suspension<QString> turn(this, [this, threadId, params](OneShot<QString> continuation) {
        if (registerPendingGeneration(std::move(continuation), threadId))
            startTurn(threadId, params);
    });
    co_return co_await turn;
}

// Thread ids are unique, so a second turn on one thread would be the helper's fault; it is
// refused rather than mixing two turns' text.
bool CodexAppServerClient::registerPendingGeneration(OneShot<QString> continuation,
                                                     const QString& threadId) {
    if (m_pendingGenerations.contains(threadId)) {
        continuation.resume(CodexAppServerClientError::invalidResponse(
            QStringLiteral("The Codex helper gave a drafting thread that is already in use.")));
        return false;
    }
    std::unique_ptr<QTimer, StopAndDeleteLater> timer(new QTimer);
    timer->setSingleShot(true);
    timer->setInterval(m_timeLimits.turnInactivity);
    connect(timer.get(), &QTimer::timeout, this, [this, threadId] {
        failGeneration(threadId, CodexAppServerClientError::generationFailed(QStringLiteral(
                                     "Codex stopped responding before the skill draft was "
                                     "finished. Try again.")));
    });
    timer->start();
    m_pendingGenerations.emplace(
        threadId, PendingGeneration{std::move(continuation), {}, {}, {}, std::move(timer)});
    return true;
}

QCoro::Task<void> CodexAppServerClient::startTurn(QString threadId, TurnStartParams params) {
    const LiveOperation live(m_liveOperations);
    try {
        co_await request<TurnStartResponseEnvelope>(QStringLiteral("turn/start"), params.toJson());
        if (PendingGeneration* generation = pendingGeneration(threadId))
            generation->inactivityTimer->start();
    } catch (const CodexAppServerClientError& error) {
        failGeneration(threadId, error);
    }
}

void CodexAppServerClient::failGeneration(const QString& threadId,
                                          const CodexAppServerClientError& error) {
    const auto found = m_pendingGenerations.find(threadId);
    if (found == m_pendingGenerations.end())
        return;
    OneShot<QString> continuation = std::move(found->second.continuation);
    m_pendingGenerations.erase(found);
    continuation.resume(error);
}

void CodexAppServerClient::StopAndDeleteLater::operator()(QTimer* timer) const {
    timer->stop();
    timer->deleteLater();
}

CodexAppServerClient::PendingGeneration*
CodexAppServerClient::pendingGeneration(const QString& threadId) {
    const auto found = m_pendingGenerations.find(threadId);
    return found == m_pendingGenerations.end() ? nullptr : &found->second;
}

// Any item of the turn counts as progress, also the model's reasoning, which the handlers below
// do not collect.
void CodexAppServerClient::noteTurnActivity(const QJsonValue& params) {
    const QJsonValue threadId = params.toObject().value(QStringLiteral("threadId"));
    if (PendingGeneration* generation = pendingGeneration(threadId.toString()))
        generation->inactivityTimer->start();
}

void CodexAppServerClient::handleItemStarted(const QJsonValue& params) {
    const auto envelope = ItemStartedEnvelope::fromJson(params);
    PendingGeneration* generation = pendingGeneration(envelope.threadId);
    if (generation && envelope.item.type == agentMessage)
        generation->agentMessageItemID = envelope.item.id;
}

void CodexAppServerClient::handleAgentMessageDelta(const QJsonValue& params) {
    const auto envelope = AgentMessageDeltaEnvelope::fromJson(params);
    PendingGeneration* generation = pendingGeneration(envelope.threadId);
    if (!generation)
        return;
    if (generation->agentMessageItemID && *generation->agentMessageItemID != envelope.itemId)
        return;
    generation->streamedOutputText += envelope.delta;
}

void CodexAppServerClient::handleItemCompleted(const QJsonValue& params) {
    const auto envelope = ItemCompletedEnvelope::fromJson(params);
    PendingGeneration* generation = pendingGeneration(envelope.threadId);
    if (!generation || envelope.item.type != agentMessage)
        return;
    const QString text = trimmedWhitespaceAndNewlines(envelope.item.text.value_or(QString()));
    if (!text.isEmpty())
        generation->latestOutputText = text;
    else if (!generation->streamedOutputText.isEmpty())
        generation->latestOutputText = generation->streamedOutputText;
}

void CodexAppServerClient::handleTurnCompleted(const QJsonValue& params) {
    const auto envelope = TurnCompletedEnvelope::fromJson(params);
    const auto found = m_pendingGenerations.find(envelope.threadId);
    if (found == m_pendingGenerations.end())
        return;
    PendingGeneration generation = std::move(found->second);
    m_pendingGenerations.erase(found);

    if (envelope.turn.status != u"completed") {
        const QString text =
            envelope.turn.error
                ? envelope.turn.error->message
                : QStringLiteral("The skill creation request did not complete successfully.");
        generation.continuation.resume(
            CodexAppServerClientError::generationFailed(unwrapNestedErrorMessage(text)));
    } else if (generation.latestOutputText) {
        generation.continuation.resume(*generation.latestOutputText);
    } else if (!generation.streamedOutputText.isEmpty()) {
        generation.continuation.resume(generation.streamedOutputText);
    } else {
        generation.continuation.resume(CodexAppServerClientError::invalidResponse(
            QStringLiteral("The skill creation request completed without any assistant output.")));
    }
}

// --- Error texts ---

QString CodexAppServerClient::makeErrorMessage(const QJsonValue& error) {
    if (!error.isObject())
        return QStringLiteral("The Codex helper returned an unknown error.");
    const QJsonObject object = error.toObject();
    const QJsonValue message = object.value(QStringLiteral("message"));
    const QString text = unwrapNestedErrorMessage(
        message.isString() ? message.toString()
                           : QStringLiteral("The Codex helper returned an error."));
    const QString dataKey = QStringLiteral("data");
    if (!object.contains(dataKey))
        return text;
    return text + QStringLiteral(" (") + dataText(object.value(dataKey)) + u')';
}

QString CodexAppServerClient::unwrapNestedErrorMessage(QString text) {
    // Each step takes a text out of the JSON of the one before, so the loop ends.
    while (std::optional<QString> inner = nestedErrorMessage(text))
        text = *inner;
    return text;
}

std::optional<QString> nestedErrorMessage(const QString& text) {
    const QJsonDocument document = QJsonDocument::fromJson(text.toUtf8());
    if (!document.isObject())
        return std::nullopt;
    const QJsonObject object = document.object();
    const QJsonValue error = object.value(QStringLiteral("error"));
    if (error.isObject()) {
        const QJsonValue message = error.toObject().value(QStringLiteral("message"));
        if (message.isString())
            return message.toString();
    }
    const QJsonValue message = object.value(QStringLiteral("message"));
    if (message.isString())
        return message.toString();
    return std::nullopt;
}
