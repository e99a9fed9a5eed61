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

#include <chrono>
#include <functional>
#include <map>
#include <memory>
#include <optional>
#include <utility>
#include <variant>
#include <vector>

class QProcess;
class QThread;
class QTimer;

// An event that the client reports to its owner: an account event of the helper, or the end of
// a helper that had finished its handshake (a sign-in it was running can no longer finish).
struct CodexAppServerEvent {
    enum class Kind { accountUpdated, accountLoginCompleted, rateLimitsUpdated, helperStopped };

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
    static CodexAppServerEvent helperStopped();

    bool operator==(const CodexAppServerEvent&) const = default;
};

// How long the client waits before it gives up; tests shorten them.
struct CodexAppServerClientTimeLimits {
    // For the answer to an account or usage read, the helper's start included.
    std::chrono::milliseconds accountRead = std::chrono::seconds(30);
    // Between two signs of progress of a drafting turn: its acceptance and its items.
    std::chrono::milliseconds turnInactivity = std::chrono::minutes(3);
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
// when it is not ready and throw CodexAppServerClientError. Launching the process, the account
// and usage reads and the silences of a drafting turn have time limits; there are no retries or
// automatic restarts: the next operation that needs the helper starts it.
//
// A skill draft is one turn on a thread started with the drafting instructions. The client keeps
// at most one prepared thread: a prewarm starts it ahead of time, and the next draft with the
// same instructions takes it, so that each prepared thread serves exactly one draft.
class CodexAppServerClient final : public QObject {
    Q_OBJECT

public:
    // Called on the client's thread, synchronously, for each event; it must neither
    // block nor call into the client.
    using EventHandler = std::function<void(const CodexAppServerEvent&)>;
    // Called on the client's thread at every start of the helper.
    using ExecutableConfigurationProvider =
        std::function<std::optional<CodexExecutableConfiguration>()>;

    CodexAppServerClient(EventHandler eventHandler,
                         ExecutableConfigurationProvider executableConfigurationProvider,
                         CodexAppServerClientTimeLimits timeLimits = {});
    // Stops the helper and fails whatever still waits; call it from the creating thread.
    ~CodexAppServerClient() override;

    QCoro::Task<AccountReadResponse> readAccount(bool refreshToken);
    QCoro::Task<ChatGPTLoginStartResponse> startChatGPTLogin();
    QCoro::Task<AccountRateLimitsResponse> readRateLimits();
    // Any answer counts as success.
    QCoro::Task<void> logout();

    // Prepares a drafting thread for these instructions. Never fails: a failure is logged.
    QCoro::Task<void> prewarmSkillDraftThread(QString baseInstructions,
                                              QString developerInstructions);
    // Runs one drafting turn with the prompt as its only input and gives the assistant's final
    // text. A turn that shows no progress for the inactivity limit fails.
    QCoro::Task<QString> generateSkillDraft(QString prompt, QString baseInstructions,
                                            QString developerInstructions);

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
    template <typename Result> using Operation = std::function<QCoro::Task<Result>()>;

    // The instructions a drafting thread is started with.
    struct ThreadConfiguration {
        QString baseInstructions;
        QString developerInstructions;
        bool operator==(const ThreadConfiguration&) const = default;
    };
    // One "thread/start" for the prepared thread; every operation that needs its thread waits
    // for the same outcome, the thread's id.
    struct SharedPreparation {
        std::vector<OneShot<QString>> waiters;
        std::optional<Outcome<QString>> outcome;
    };
    struct StopAndDeleteLater {
        void operator()(QTimer* timer) const;
    };
    // One running drafting turn.
    struct PendingGeneration {
        OneShot<QString> continuation;
        std::optional<QString> latestOutputText;
        QString streamedOutputText;
        std::optional<QString> agentMessageItemID;
        std::unique_ptr<QTimer, StopAndDeleteLater> inactivityTimer;
    };

    // Runs on the caller's thread: hands the operation to the client's thread and waits there,
    // at most `answerLimit` when one is given (the operation then goes on, its answer unused).
    template <typename Result>
    QCoro::Task<Result> call(Operation<Result> operation,
                             std::optional<std::chrono::milliseconds> answerLimit = std::nullopt);
    template <typename Result>
    QCoro::Task<void> runOperation(std::shared_ptr<PendingReply<Result>> reply,
                                   Operation<Result> operation);
    template <typename Result>
    QCoro::Task<Result> requestWhenReady(QString method, QJsonObject params);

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
    void reportHelperStopped();
    void stop();
    void retire(QProcess* process);
    void shutDown();

    void handleMessage(const QByteArray& line);
    void handleNotification(const QString& method, const QJsonValue& params);
    void handleServerRequest(const QString& method, const JSONRPCID& id);
    void sendResult(const JSONRPCID& id, const QJsonObject& result);
    void sendError(const JSONRPCID& id, int code, const QString& message);

    // Drafting threads and turns.
    QCoro::Task<Done> prewarm(ThreadConfiguration configuration);
    QCoro::Task<QString> draft(QString prompt, ThreadConfiguration configuration);
    QCoro::Task<QString> startThread(ThreadConfiguration configuration);
    void resetPreparedSkillDraftThread();
    QCoro::Task<void> prepareSkillDraftThread(ThreadConfiguration configuration);
    QCoro::Task<void> runPreparation(std::shared_ptr<SharedPreparation> preparation,
                                     ThreadConfiguration configuration);
    QCoro::Task<void> awaitPreparedThreadTask(std::shared_ptr<SharedPreparation> preparation,
                                              ThreadConfiguration configuration, qint64 token);
    QCoro::Task<std::optional<QString>>
    takePreparedSkillDraftThread(ThreadConfiguration configuration);
    QCoro::Task<QString> threadIDForDraft(ThreadConfiguration configuration);
    bool registerPendingGeneration(OneShot<QString> continuation, const QString& threadId);
    QCoro::Task<void> startTurn(QString threadId, TurnStartParams params);
    void failGeneration(const QString& threadId, const CodexAppServerClientError& error);
    void noteTurnActivity(const QJsonValue& params);
    PendingGeneration* pendingGeneration(const QString& threadId);
    void handleItemStarted(const QJsonValue& params);
    void handleAgentMessageDelta(const QJsonValue& params);
    void handleItemCompleted(const QJsonValue& params);
    void handleTurnCompleted(const QJsonValue& params);

    EventHandler m_eventHandler;
    ExecutableConfigurationProvider m_executableConfigurationProvider;
    CodexAppServerClientTimeLimits m_timeLimits;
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

    // Drafting: turns by thread id, and the prepared thread (empty, preparing or prepared) with
    // the instructions it belongs to. The token changes whenever a preparation stops being the
    // current one, so that one that ends later neither stores its thread nor clears newer state.
    std::map<QString, PendingGeneration> m_pendingGenerations;
    std::optional<QString> m_preparedSkillDraftThread;
    std::shared_ptr<SharedPreparation> m_preparedSkillDraftThreadTask;
    std::optional<ThreadConfiguration> m_preparedSkillDraftThreadConfiguration;
    qint64 m_preparedSkillDraftThreadToken = 0;

    bool m_shuttingDown = false;
    int m_liveOperations = 0;
};

// One level of `unwrapNestedErrorMessage`: the `error.message` or `message` text of a text
// that is a JSON object; none otherwise.
std::optional<QString> nestedErrorMessage(const QString& text);
