#pragma once

#include "codex/CodexAppServerChannel.h"
#include "codex/CodexAppServerClientError.h"
#include "codex/CodexDraftingThreads.h"
#include "codex/CodexExecutableConfiguration.h"
#include "codex/CodexThreadHop.h"
#include "codex/CodexWireMessages.h"

#include <QCoroTask>
#include <QJsonObject>
#include <QJsonValue>
#include <QObject>
#include <QString>

#include <chrono>
#include <functional>
#include <memory>
#include <optional>

class QThread;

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
    // For the answer to an account or usage read, the helper's start included; also for the
    // helper's answer to the handshake, whatever operation started it.
    std::chrono::milliseconds accountRead = std::chrono::seconds(30);
    // Between two signs of progress of a drafting turn: its acceptance and its items.
    std::chrono::milliseconds turnInactivity = std::chrono::minutes(3);
    // At the client's end, once the helper is stopped, for the operations still running on the
    // client's thread to finish.
    std::chrono::milliseconds shutdownWait = std::chrono::seconds(3);
};

// Runs `codex app-server` as a long-lived child process, the helper, and talks to it with one
// JSON object per line over its standard input and output.
//
// The client lives on a thread of its own, and so does the helper's QProcess: finding the
// executable may run login shells, and nothing of that may stall the caller's thread. Its code
// runs one piece at a time on that thread; operations interleave while they wait for answers,
// and a waiting operation is never resumed from inside the code that answers it.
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
//
// The client joins three parts: the channel to the helper (CodexAppServerChannel), the drafting
// threads built on it (CodexDraftingThreads), and the hop that brings each result back to its
// caller's thread (CodexThreadHop). It turns the helper's account notifications into events.
class CodexAppServerClient final : public QObject {
    Q_OBJECT

public:
    // Called on the client's thread, synchronously, for each event; it must neither
    // block nor call into the client.
    using EventHandler = std::function<void(const CodexAppServerEvent&)>;
    // Called on the client's thread at every start of the helper.
    using ExecutableConfigurationProvider = CodexAppServerChannel::ExecutableConfigurationProvider;

    CodexAppServerClient(EventHandler eventHandler,
                         ExecutableConfigurationProvider executableConfigurationProvider,
                         CodexAppServerClientTimeLimits timeLimits = {});
    // Stops the helper and fails whatever still waits; call it from the creating thread. A
    // helper that does not exit within a short grace time is killed, and an operation that has
    // not ended within the shutdown wait is left behind on the stopped thread, where nothing
    // resumes it.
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
    // Ends every draft asked for before this call with `cancelled`, at once, whatever it waits
    // for; a preparation that has not answered is dropped, so that the next draft starts a thread
    // of its own. Call it from the creating thread.
    void cancelSkillDrafts();

private:
    // Hands the operation to the client's thread and waits for its result on the caller's.
    template <typename Result>
    QCoro::Task<Result> call(CodexThreadHop::Operation<Result> operation,
                             std::optional<std::chrono::milliseconds> answerLimit = std::nullopt);
    // Runs on the client's thread.
    template <typename Result>
    QCoro::Task<Result> requestWhenReady(QString method, QJsonObject params);
    void handleAccountNotification(const QString& method, const QJsonValue& params);
    void shutDown();

    EventHandler m_eventHandler;
    CodexAppServerClientTimeLimits m_timeLimits;
    std::unique_ptr<QThread> m_thread;
    QThread* m_ownerThread = nullptr;
    CodexThreadHop::LiveOperations m_liveOperations;
    // Children of the client, so that they move between threads with it.
    CodexAppServerChannel m_channel;
    CodexDraftingThreads m_drafting;
};
