#pragma once

#include "codex/CodexAppServerClientError.h"
#include "codex/CodexExecutableConfiguration.h"
#include "codex/CodexWireMessages.h"

#include <QByteArray>
#include <QCoroTask>
#include <QJsonObject>
#include <QJsonValue>
#include <QObject>
#include <QString>

#include <functional>
#include <map>
#include <memory>
#include <optional>
#include <utility>
#include <variant>
#include <vector>

class QProcess;
class QThread;

// An account event that the helper reports to the client's owner.
struct CodexAppServerEvent {
    enum class Kind { accountUpdated, accountLoginCompleted, rateLimitsUpdated };

    Kind kind = Kind::accountUpdated;
    std::optional<QString> authMode; // accountUpdated
    std::optional<QString> loginID;  // accountLoginCompleted
    bool success = false;            // accountLoginCompleted
    std::optional<QString> error;    // accountLoginCompleted

    static CodexAppServerEvent accountUpdated(const std::optional<QString>& authMode);
    static CodexAppServerEvent accountLoginCompleted(const std::optional<QString>& loginID,
                                                     bool success,
                                                     const std::optional<QString>& error);
    static CodexAppServerEvent rateLimitsUpdated();

    bool operator==(const CodexAppServerEvent&) const = default;
};

// Runs `codex app-server` as a long-lived child process, the helper, and talks to it with one
// JSON object per line over its standard input and output.
//
// The client lives on a thread of its own, and so does the helper's QProcess: finding the
// executable may run login shells, and nothing of that may stall the caller's thread. Its code
// runs one piece at a time on that thread; operations interleave while they wait for answers,
// and a waiting operation is always resumed in a later turn of the thread's event loop, never
// from inside the code that answers it.
//
// The public operations may be called from any thread that runs an event loop (the GUI thread
// in the application); their results come back on the caller's thread. They start the helper
// when it is not ready and throw CodexAppServerClientError. Only launching the process has a
// time limit; there are no retries or automatic restarts: the next operation that needs the
// helper starts it.
class CodexAppServerClient final : public QObject {
    Q_OBJECT

public:
    // Called on the client's thread, synchronously, for each account event; it must neither
    // block nor call into the client.
    using EventHandler = std::function<void(const CodexAppServerEvent&)>;
    // Called on the client's thread at every start of the helper.
    using ExecutableConfigurationProvider =
        std::function<std::optional<CodexExecutableConfiguration>()>;

    CodexAppServerClient(EventHandler eventHandler,
                         ExecutableConfigurationProvider executableConfigurationProvider);
    // Stops the helper and fails whatever still waits; call it from the creating thread.
    ~CodexAppServerClient() override;

    QCoro::Task<AccountReadResponse> readAccount(bool refreshToken);
    QCoro::Task<ChatGPTLoginStartResponse> startChatGPTLogin();
    QCoro::Task<AccountRateLimitsResponse> readRateLimits();
    // Any answer counts as success.
    QCoro::Task<void> logout();

    // The text of a response's `error` member.
    static QString makeErrorMessage(const QJsonValue& error);
    // Follows error texts that are themselves JSON objects down to the innermost message.
    static QString unwrapNestedErrorMessage(QString text);

private:
    template <typename T> using Outcome = std::variant<T, CodexAppServerClientError>;

    // A continuation that is resumed exactly once, with a value or an error.
    template <typename T> class OneShot {
    public:
        explicit OneShot(std::function<void(Outcome<T>)> resume)
            : m_resume(std::move(resume)) {}

        void resume(Outcome<T> outcome) {
            if (std::function<void(Outcome<T>)> resume = std::exchange(m_resume, nullptr))
                resume(std::move(outcome));
        }

    private:
        std::function<void(Outcome<T>)> m_resume;
    };

    template <typename T> class Suspension;
    template <typename T> class PendingReply;
    struct Done {};

    // Runs on the caller's thread: hands the operation to the client's thread and waits there.
    template <typename Result> QCoro::Task<Result> call(QString method, QJsonObject params);
    template <typename Result>
    QCoro::Task<void> runOperation(std::shared_ptr<PendingReply<Result>> reply, QString method,
                                   QJsonObject params);

    // Everything below runs on the client's thread.
    bool isReady() const;
    QCoro::Task<void> ensureReady();
    QCoro::Task<void> ensureStarted();
    void launch(const CodexExecutableConfiguration& configuration);
    template <typename Result> QCoro::Task<Result> request(QString method, QJsonObject params);
    QCoro::Task<QJsonValue> requestResult(QString method, QJsonObject params);
    void sendRequest(OneShot<QJsonValue> continuation, qint64 id, const QByteArray& bytes);
    void sendNotification(const QString& method);
    void writeLine(const QByteArray& json);

    void readStandardOutput();
    void readStandardError();
    void handleTermination(int exitCode);
    void failAllPending(const CodexAppServerClientError& error);
    void stop();
    void retire(QProcess* process);
    void shutDown();

    void handleMessage(const QByteArray& line);
    void handleNotification(const QString& method, const QJsonValue& params);
    void handleServerRequest(const QString& method, const JSONRPCID& id);
    void sendResult(const JSONRPCID& id, const QJsonObject& result);
    void sendError(const JSONRPCID& id, int code, const QString& message);

    // Drafting turns: no turn is ever pending yet, so these change nothing.
    void handleItemStarted(const QJsonValue& params);
    void handleAgentMessageDelta(const QJsonValue& params);
    void handleItemCompleted(const QJsonValue& params);
    void handleTurnCompleted(const QJsonValue& params);

    EventHandler m_eventHandler;
    ExecutableConfigurationProvider m_executableConfigurationProvider;
    std::unique_ptr<QThread> m_thread;
    QThread* m_ownerThread = nullptr;

    QProcess* m_process = nullptr;
    QByteArray m_stdoutBuffer;
    QByteArray m_stderrBuffer;
    bool m_isInitialized = false;
    qint64 m_nextRequestID = 1;
    std::map<qint64, OneShot<QJsonValue>> m_pendingResponses;

    // Operations that find the helper not ready while a start waits for its handshake join
    // that start instead of replacing it.
    bool m_startInFlight = false;
    std::vector<OneShot<Done>> m_startWaiters;

    bool m_shuttingDown = false;
    int m_liveOperations = 0;
};

// One level of `unwrapNestedErrorMessage`: the `error.message` or `message` text of a text
// that is a JSON object; none otherwise.
std::optional<QString> nestedErrorMessage(const QString& text);
