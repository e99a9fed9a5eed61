#pragma once

#include "codex/CodexAppServerChannel.h"
#include "codex/CodexAppServerClientError.h"
#include "codex/CodexThreadHop.h"
#include "codex/CodexWireMessages.h"

#include <QCoroTask>
#include <QFuture>
#include <QJsonValue>
#include <QObject>
#include <QString>

#include <chrono>
#include <map>
#include <memory>
#include <optional>

class QTimer;

// The drafting protocol over the channel: a skill draft is one turn on a thread started with
// the drafting instructions, and its text comes from the turn's notifications. At most one
// thread is kept prepared: a prewarm starts it ahead of time, and the next draft with the same
// instructions takes it, so that each prepared thread serves exactly one draft. No time limit
// covers a request that the helper leaves unanswered: a draft that waits for one ends when it is
// cancelled. It lives on the client's thread and is used only there.
class CodexDraftingThreads final : public QObject {
    Q_OBJECT

public:
    // The instructions a drafting thread is started with.
    struct ThreadConfiguration {
        QString baseInstructions;
        QString developerInstructions;
        bool operator==(const ThreadConfiguration&) const = default;
    };

    // The preparations and turn starts that run detached count in `liveOperations`. A turn
    // that shows no progress for `turnInactivity` fails.
    CodexDraftingThreads(CodexAppServerChannel& channel,
                         CodexThreadHop::LiveOperations& liveOperations,
                         std::chrono::milliseconds turnInactivity, QObject* parent);

    // Prepares a drafting thread for these instructions. Never fails: a failure is logged.
    QCoro::Task<CodexThreadHop::Done> prewarm(ThreadConfiguration configuration);
    // Runs one drafting turn with the prompt as its only input and gives the assistant's final
    // text.
    QCoro::Task<QString> draft(QString prompt, ThreadConfiguration configuration);
    // Ends every draft under way with `cancelled`, whatever it waits for. A preparation that has
    // not answered is dropped, so that the next draft starts a thread of its own.
    void cancelDrafts();

private:
    struct StopAndDeleteLater {
        void operator()(QTimer* timer) const;
    };
    // One running drafting turn.
    struct PendingGeneration {
        CodexThreadHop::PendingOutcome<QString> outcome;
        std::optional<QString> latestOutputText;
        QString streamedOutputText;
        std::optional<QString> agentMessageItemID;
        std::unique_ptr<QTimer, StopAndDeleteLater> inactivityTimer;
    };
    // One "thread/start" for the prepared thread: everything that needs its thread waits for
    // this outcome, the thread's id.
    using Preparation = QFuture<CodexThreadHop::Outcome<QString>>;

    using Cancellation = CodexThreadHop::Cancellation;

    QCoro::Task<QString> startThread(ThreadConfiguration configuration,
                                     std::optional<Cancellation> cancellation = std::nullopt);
    void resetPreparedSkillDraftThread();
    QCoro::Task<void> prepareSkillDraftThread(ThreadConfiguration configuration);
    QCoro::Task<void> runPreparation(CodexThreadHop::PendingOutcome<QString> preparation,
                                     ThreadConfiguration configuration);
    QCoro::Task<void>
    awaitPreparedThreadTask(Preparation preparation, ThreadConfiguration configuration,
                            qint64 token, std::optional<Cancellation> cancellation = std::nullopt);
    QCoro::Task<std::optional<QString>>
    takePreparedSkillDraftThread(ThreadConfiguration configuration, Cancellation cancellation);
    QCoro::Task<QString> threadIDForDraft(ThreadConfiguration configuration,
                                          Cancellation cancellation);

    bool registerPendingGeneration(CodexThreadHop::PendingOutcome<QString> outcome,
                                   const QString& threadId);
    QCoro::Task<void> startTurn(QString threadId, TurnStartParams params,
                                Cancellation cancellation);
    void failGeneration(const QString& threadId, const CodexAppServerClientError& error);
    void failAll(const CodexAppServerClientError& error);
    PendingGeneration* pendingGeneration(const QString& threadId);

    void handleItemNotification(const QString& method, const QJsonValue& params);
    void noteTurnActivity(const QJsonValue& params);
    void handleItemStarted(const QJsonValue& params);
    void handleAgentMessageDelta(const QJsonValue& params);
    void handleItemCompleted(const QJsonValue& params);
    void handleTurnCompleted(const QJsonValue& params);

    CodexAppServerChannel& m_channel;
    CodexThreadHop::LiveOperations& m_liveOperations;
    std::chrono::milliseconds m_turnInactivity;

    // Turns by thread id, and the prepared thread (empty, preparing or prepared) with the
    // instructions it belongs to. The token changes whenever a preparation stops being the
    // current one, so that one that ends later neither stores its thread nor clears newer state.
    std::map<QString, PendingGeneration> m_pendingGenerations;
    std::optional<QString> m_preparedSkillDraftThread;
    std::optional<Preparation> m_preparedSkillDraftThreadTask;
    std::optional<ThreadConfiguration> m_preparedSkillDraftThreadConfiguration;
    qint64 m_preparedSkillDraftThreadToken = 0;
    // Shared by the drafts started since the last cancelDrafts.
    Cancellation m_draftCancellation;
};
