#pragma once

#include "codex/CodexAppServerClientError.h"
#include "codex/CodexExecutableConfiguration.h"
#include "codex/CodexLineBuffer.h"
#include "codex/CodexThreadHop.h"
#include "codex/CodexWireMessages.h"
#include "library/JsonSupport.h"

#include <QByteArray>
#include <QCoroTask>
#include <QFuture>
#include <QJsonObject>
#include <QJsonValue>
#include <QObject>
#include <QString>

#include <chrono>
#include <functional>
#include <map>
#include <optional>
#include <vector>

class QProcess;

// The JSON-RPC connection to `codex app-server`, the helper: it starts the helper as a child
// process and performs the handshake, writes one JSON object per line to its standard input,
// cuts its standard output into lines, matches answers to requests by id, answers the helper's
// own requests, and routes its notifications. It lives on the client's thread and is used
// only there.
class CodexAppServerChannel final : public QObject {
    Q_OBJECT

public:
    using ExecutableConfigurationProvider =
        std::function<std::optional<CodexExecutableConfiguration>()>;
    // Handles one notification; a JsonDecodeError it throws drops the notification.
    using NotificationHandler =
        std::function<void(const QString& method, const QJsonValue& params)>;
    using WaitersFailedHandler = std::function<void(const CodexAppServerClientError& error)>;

    // A helper that has not answered the handshake within `handshakeLimit` is stopped, and the
    // start fails with timedOut.
    CodexAppServerChannel(ExecutableConfigurationProvider executableConfigurationProvider,
                          std::chrono::milliseconds handshakeLimit, QObject* parent);

    // Every notification whose method starts with `methodPrefix` goes to `handler`.
    void routeNotifications(const QString& methodPrefix, NotificationHandler handler);
    // Called when everything that waits on the helper fails at once: the helper stopped or
    // wrote a line that is no message.
    void setWaitersFailedHandler(WaitersFailedHandler handler);
    // Called when a helper that had finished its handshake stops, except when shutting down.
    void setHelperStoppedHandler(std::function<void()> handler);

    bool isShuttingDown() const { return m_shuttingDown; }

    // Starts the helper and performs the handshake unless it is ready; calls that overlap a
    // start share it.
    QCoro::Task<void> ensureReady();

    // Sends one request and decodes its result; a result that does not fit fails with the
    // decoder's text. A cancelled request waits no longer, and its answer, when it comes, is
    // dropped.
    template <typename Result>
    QCoro::Task<Result>
    request(QString method, QJsonObject params,
            std::optional<CodexThreadHop::Cancellation> cancellation = std::nullopt) {
        const QJsonValue result =
            co_await requestResult(std::move(method), std::move(params), std::move(cancellation));
        try {
            co_return Result::fromJson(result);
        } catch (const JsonDecodeError& error) {
            throw CodexAppServerClientError::decodingFailed(error.message());
        }
    }

    // Stops the helper for good and fails whatever still waits on it. Helpers that are still
    // ending get a bounded time to exit before they are killed.
    void shutDown();

private:
    struct NotificationRoute {
        QString methodPrefix;
        NotificationHandler handler;
    };

    bool isReady() const;
    QCoro::Task<void> ensureStarted();
    void launch(const CodexExecutableConfiguration& configuration);
    QCoro::Task<QJsonValue> requestResult(QString method, QJsonObject params,
                                          std::optional<CodexThreadHop::Cancellation> cancellation);
    void sendNotification(const QString& method);
    void writeLine(const QByteArray& json);

    void readStandardOutput();
    void readStandardError();
    void handleTermination(int exitCode);
    void failAllPending(const CodexAppServerClientError& error);
    void abandonHandshake();
    void reportHelperStopped();
    void stop();
    void retire(QProcess* process);

    void handleMessage(const QByteArray& line);
    void handleNotification(const QString& method, const QJsonValue& params);
    void handleServerRequest(const QString& method, const JSONRPCID& id);
    void sendResult(const JSONRPCID& id, const QJsonObject& result);
    void sendError(const JSONRPCID& id, int code, const QString& message);

    ExecutableConfigurationProvider m_executableConfigurationProvider;
    std::chrono::milliseconds m_handshakeLimit;
    std::vector<NotificationRoute> m_notificationRoutes;
    WaitersFailedHandler m_waitersFailedHandler;
    std::function<void()> m_helperStoppedHandler;

    QProcess* m_process = nullptr;
    CodexLineBuffer m_stdoutLines;
    CodexLineBuffer m_stderrLines;
    bool m_isInitialized = false;
    qint64 m_nextRequestID = 1;
    std::map<qint64, CodexThreadHop::PendingOutcome<QJsonValue>> m_pendingResponses;

    // Operations that find the helper not ready while a start waits for its handshake join
    // that start instead of replacing it.
    std::optional<QFuture<CodexThreadHop::Outcome<CodexThreadHop::Done>>> m_startInFlight;

    bool m_shuttingDown = false;
};
