/*
 * Runs skill drafts over the app-server channel. Each draft takes a thread, either the one a
 * prewarm prepared or one from a fresh "thread/start". It then registers a pending generation
 * under that thread id and sends "turn/start". Item and turn notifications routed from the channel
 * feed that generation, and "turn/completed" delivers the outcome the draft awaits. The prepared
 * thread is tracked by four members: its id, the future of its preparation, its configuration and
 * a token. A reset bumps the token so that a preparation ending late changes nothing.
 */
#include "codex/CodexDraftingThreads.h"

#include "codex/CodexLogging.h"
#include "library/TextUtilities.h"

#include <QTimer>

using CodexThreadHop::awaitOutcome;
using CodexThreadHop::Cancellation;
using CodexThreadHop::Done;
using CodexThreadHop::LiveOperations;
using CodexThreadHop::Outcome;
using CodexThreadHop::PendingOutcome;

namespace {

// The item type whose text forms the draft; every other item type counts only as activity.
const QString agentMessage = QStringLiteral("agentMessage");

} // namespace

CodexDraftingThreads::CodexDraftingThreads(CodexAppServerChannel& channel,
                                           LiveOperations& liveOperations,
                                           std::chrono::milliseconds turnInactivity,
                                           QObject* parent)
    : QObject(parent)
    , m_channel(channel)
    , m_liveOperations(liveOperations)
    , m_turnInactivity(turnInactivity) {
    // Every item notification restarts the inactivity timer of its turn before it is dispatched by
    // method.
    m_channel.routeNotifications(QStringLiteral("item/"),
                                 [this](const QString& method, const QJsonValue& params) {
                                     handleItemNotification(method, params);
                                 });
    m_channel.routeNotifications(QStringLiteral("turn/"),
                                 [this](const QString& method, const QJsonValue& params) {
                                     // Other "turn/" methods are ignored.
                                     if (method == u"turn/completed")
                                         handleTurnCompleted(params);
                                 });
    // When the channel gives up on its waiters, failAll ends every turn and drops the prepared
    // thread.
    m_channel.setWaitersFailedHandler(
        [this](const CodexAppServerClientError& error) { failAll(error); });
}

// --- Drafting threads ---

QCoro::Task<Done> CodexDraftingThreads::prewarm(ThreadConfiguration configuration) {
    // A prewarm swallows its failure, and the next draft then starts a thread of its own. The
    // warning is skipped while the channel shuts down.
    try {
        co_await m_channel.ensureReady();
        co_await prepareSkillDraftThread(std::move(configuration));
    } catch (const CodexAppServerClientError& error) {
        if (!m_channel.isShuttingDown()) {
            qCWarning(lcCodex, "Vesk could not prewarm skill drafting thread: %s",
                      qUtf8Printable(error.message()));
        }
    }
    co_return Done();
}

QCoro::Task<QString> CodexDraftingThreads::startThread(ThreadConfiguration configuration,
                                                       std::optional<Cancellation> cancellation) {
    ThreadStartParams params;
    params.baseInstructions = configuration.baseInstructions;
    params.developerInstructions = configuration.developerInstructions;
    // The thread is requested as ephemeral, with a read-only sandbox, and approvals are never
    // asked for.
    params.ephemeral = true;
    params.personality = QStringLiteral("pragmatic");
    params.sandbox = QStringLiteral("read-only");
    params.approvalPolicy = QStringLiteral("never");
    params.serviceName = QStringLiteral("vesk");
    const ThreadStartResponse response = co_await m_channel.request<ThreadStartResponse>(
        QStringLiteral("thread/start"), params.toJson(), std::move(cancellation));
    co_return response.thread.id;
}

// A preparation under way is left to end on its own; the new token keeps its thread out.
void CodexDraftingThreads::resetPreparedSkillDraftThread() {
    m_preparedSkillDraftThreadTask.reset();
    m_preparedSkillDraftThread.reset();
    m_preparedSkillDraftThreadConfiguration.reset();
    // Any waiter still holding the old token sees its preparation as no longer current.
    ++m_preparedSkillDraftThreadToken;
}

QCoro::Task<void> CodexDraftingThreads::prepareSkillDraftThread(ThreadConfiguration configuration) {
    // The optional never equals a configuration when it is empty, so a first call or a call after
    // a take also resets and bumps the token, which is harmless.
    if (m_preparedSkillDraftThreadConfiguration != configuration)
        resetPreparedSkillDraftThread();
    if (m_preparedSkillDraftThread)
        co_return;
    // At most one preparation runs at a time: later callers with the same instructions wait on the
    // stored future.
    if (!m_preparedSkillDraftThreadTask) {
        m_preparedSkillDraftThreadConfiguration = configuration;
        PendingOutcome<QString> preparation;
        m_preparedSkillDraftThreadTask = preparation.future();
        // Detached rather than awaited, so the preparation goes on even if this caller's wait ends
        // early.
        runPreparation(std::move(preparation), configuration);
    }
    // The token is read after any reset above, so this wait counts as current unless a later reset
    // happens.
    co_await awaitPreparedThreadTask(*m_preparedSkillDraftThreadTask, configuration,
                                     m_preparedSkillDraftThreadToken);
}

QCoro::Task<void> CodexDraftingThreads::runPreparation(PendingOutcome<QString> preparation,
                                                       ThreadConfiguration configuration) {
    // Counts this detached task in the live operations for as long as it runs.
    const LiveOperations::Token live(m_liveOperations);
    try {
        QString threadId = co_await startThread(std::move(configuration));
        preparation.deliver(std::move(threadId));
    } catch (const CodexAppServerClientError& error) {
        // Both paths deliver into the future, so every waiter resumes on success or failure alike.
        preparation.deliver(error);
    }
}

// Stores the thread, or empties the prepared thread on a failure, but only while the preparation
// is still the current one: the token and the configuration are compared after the wait.
QCoro::Task<void>
CodexDraftingThreads::awaitPreparedThreadTask(Preparation preparation,
                                              ThreadConfiguration configuration, qint64 token,
                                              std::optional<Cancellation> cancellation) {
    // The error is held rather than rethrown at once, so the currency check below runs for both
    // outcomes.
    std::optional<CodexAppServerClientError> failure;
    std::optional<QString> thread;
    try {
        thread = co_await awaitOutcome(preparation, std::move(cancellation));
    } catch (const CodexAppServerClientError& error) {
        failure = error;
    }
    // If cancelDrafts or a new configuration reset the state during the wait, the token no longer
    // matches. The result is then neither stored nor allowed to clear the newer state.
    const bool isCurrent = token == m_preparedSkillDraftThreadToken &&
                           m_preparedSkillDraftThreadConfiguration == configuration;
    if (failure) {
        if (isCurrent)
            resetPreparedSkillDraftThread();
        // The failure reaches the caller whether or not the preparation is still current.
        throw *failure;
    }
    if (isCurrent) {
        m_preparedSkillDraftThread = thread;
        // With the future cleared, later callers see a prepared thread instead of waiting again.
        m_preparedSkillDraftThreadTask.reset();
    }
}

// A prepared thread serves exactly one draft: when several wait for one preparation, only the
// first to resume while it is still stored takes it.
QCoro::Task<std::optional<QString>>
CodexDraftingThreads::takePreparedSkillDraftThread(ThreadConfiguration configuration,
                                                   Cancellation cancellation) {
    if (m_preparedSkillDraftThreadConfiguration != configuration) {
        // A thread prepared for other instructions is of no use to this draft, so it is dropped.
        resetPreparedSkillDraftThread();
        co_return std::nullopt;
    }
    // A wait happens only while a preparation is under way; if none is prepared or preparing, the
    // draft starts its own thread.
    if (!m_preparedSkillDraftThread && m_preparedSkillDraftThreadTask) {
        co_await awaitPreparedThreadTask(*m_preparedSkillDraftThreadTask, configuration,
                                         m_preparedSkillDraftThreadToken, std::move(cancellation));
    }
    // After the wait, a reset or another draft that resumed first may have left nothing to take.
    if (!m_preparedSkillDraftThread || m_preparedSkillDraftThreadConfiguration != configuration)
        co_return std::nullopt;
    // Clearing the configuration makes the next prepare call reset and start a new preparation,
    // not reuse this thread.
    m_preparedSkillDraftThreadConfiguration.reset();
    std::optional<QString> thread = std::exchange(m_preparedSkillDraftThread, std::nullopt);
    co_return thread;
}

QCoro::Task<QString> CodexDraftingThreads::threadIDForDraft(ThreadConfiguration configuration,
                                                            Cancellation cancellation) {
    std::optional<QString> prepared;
    try {
        // The cancellation reaches only the wait, not the preparation, which other waiters may
        // share.
        prepared = co_await takePreparedSkillDraftThread(configuration, cancellation);
    } catch (const CodexAppServerClientError& error) {
        // A failed preparation, which the wait has already emptied, leaves the draft a thread of
        // its own to start; a cancelled draft starts nothing.
        if (error.kind() == CodexAppServerClientError::Kind::cancelled)
            throw;
    }
    if (prepared)
        co_return *prepared;
    co_return co_await startThread(std::move(configuration), std::move(cancellation));
}

// --- Drafting turns ---

QCoro::Task<QString> CodexDraftingThreads::draft(QString prompt,
                                                 ThreadConfiguration configuration) {
    // Copied before any wait, because cancelDrafts replaces the member. A cancel during
    // ensureReady is still caught on the next line.
    const Cancellation cancellation = m_draftCancellation;
    co_await m_channel.ensureReady();
    if (cancellation.isCancelled())
        throw CodexAppServerClientError::cancelled();
    const QString threadId = co_await threadIDForDraft(std::move(configuration), cancellation);
    // The output schema is sent with the turn.
    TurnStartParams params{threadId, {TurnInputItem::textItem(prompt)}, skillDraftOutputSchema()};
    PendingOutcome<QString> turn;
    // The future is taken before the outcome moves into the registry.
    const QFuture<Outcome<QString>> ended = turn.future();
    // The turn is registered before "turn/start" is written, so none of its notifications can
    // arrive unseen.
    if (registerPendingGeneration(std::move(turn), threadId))
        startTurn(threadId, std::move(params), cancellation);
    // startTurn runs detached. The result comes from "turn/completed", a failure of "turn/start",
    // the inactivity timer, cancelDrafts or failAll. If registration was refused, this rethrows
    // its invalidResponse.
    co_return co_await awaitOutcome(ended);
}

// The preparation goes at once, not when a cancelled draft that waited for it resumes: a draft
// that starts before then must not wait for it either. Every turn under way belongs to a draft
// started before this call; the helper goes on with them, and what it sends for them later finds
// no turn.
void CodexDraftingThreads::cancelDrafts() {
    // Later drafts get a fresh cancellation, and only the drafts sharing the old one see it
    // cancelled.
    std::exchange(m_draftCancellation, Cancellation()).cancel();
    // A thread that is already prepared is kept for the next draft; only one still preparing is
    // dropped.
    if (m_preparedSkillDraftThreadTask)
        resetPreparedSkillDraftThread();
    // The map is emptied before any delivery, so a resumed draft finds no stale turn.
    for (auto& [threadId, generation] : std::exchange(m_pendingGenerations, {}))
        generation.outcome.deliver(CodexAppServerClientError::cancelled());
}

// Thread ids are unique, so a second turn on one thread would be the helper's fault; it is
// refused rather than mixing two turns' text.
bool CodexDraftingThreads::registerPendingGeneration(PendingOutcome<QString> outcome,
                                                     const QString& threadId) {
    if (m_pendingGenerations.contains(threadId)) {
        outcome.deliver(CodexAppServerClientError::invalidResponse(
            QStringLiteral("The Codex helper gave a drafting thread that is already in use.")));
        // Returning false keeps draft from sending "turn/start" on a thread whose id is already in
        // use.
        return false;
    }
    // Its deleter stops the timer and deletes it later, so erasing a generation from within the
    // timer's own timeout slot does not destroy the timer under its signal.
    std::unique_ptr<QTimer, StopAndDeleteLater> timer(new QTimer);
    timer->setSingleShot(true);
    // The interval runs from registration, which covers the wait for the "turn/start" answer, and
    // restarts at that answer and at every item notification.
    timer->setInterval(m_turnInactivity);
    // Captures the id, not the generation, because the entry may be gone by the time the timer
    // fires; failGeneration then does nothing.
    connect(timer.get(), &QTimer::timeout, this, [this, threadId] {
        failGeneration(threadId, CodexAppServerClientError::generationFailed(QStringLiteral(
                                     "Codex stopped responding before the skill draft was "
                                     "finished. Try again.")));
    });
    timer->start();
    m_pendingGenerations.emplace(
        threadId, PendingGeneration{std::move(outcome), {}, {}, {}, std::move(timer)});
    return true;
}

QCoro::Task<void> CodexDraftingThreads::startTurn(QString threadId, TurnStartParams params,
                                                  Cancellation cancellation) {
    const LiveOperations::Token live(m_liveOperations);
    try {
        co_await m_channel.request<TurnStartResponseEnvelope>(
            QStringLiteral("turn/start"), params.toJson(), std::move(cancellation));
        // The turn may already have ended or failed before its start was answered.
        if (PendingGeneration* generation = pendingGeneration(threadId))
            generation->inactivityTimer->start();
    } catch (const CodexAppServerClientError& error) {
        // A failed or cancelled "turn/start" ends the draft with that same error.
        failGeneration(threadId, error);
    }
}

void CodexDraftingThreads::failGeneration(const QString& threadId,
                                          const CodexAppServerClientError& error) {
    const auto found = m_pendingGenerations.find(threadId);
    if (found == m_pendingGenerations.end())
        return;
    // The outcome is moved out and the entry erased before delivery, so the resumed draft sees a
    // registry without this turn.
    PendingOutcome<QString> outcome = std::move(found->second.outcome);
    m_pendingGenerations.erase(found);
    outcome.deliver(error);
}

// Threads live in the helper process, so a prepared thread never outlives it.
void CodexDraftingThreads::failAll(const CodexAppServerClientError& error) {
    resetPreparedSkillDraftThread();
    for (auto& [threadId, generation] : std::exchange(m_pendingGenerations, {}))
        generation.outcome.deliver(error);
}

void CodexDraftingThreads::StopAndDeleteLater::operator()(QTimer* timer) const {
    timer->stop();
    timer->deleteLater();
}

CodexDraftingThreads::PendingGeneration*
CodexDraftingThreads::pendingGeneration(const QString& threadId) {
    const auto found = m_pendingGenerations.find(threadId);
    return found == m_pendingGenerations.end() ? nullptr : &found->second;
}

// --- Notifications of a turn ---

void CodexDraftingThreads::handleItemNotification(const QString& method, const QJsonValue& params) {
    noteTurnActivity(params);
    if (method == u"item/started")
        handleItemStarted(params);
    else if (method == u"item/agentMessage/delta")
        handleAgentMessageDelta(params);
    else if (method == u"item/completed")
        handleItemCompleted(params);
}

// Any item of the turn counts as progress, also the model's reasoning, which the handlers below
// do not collect.
void CodexDraftingThreads::noteTurnActivity(const QJsonValue& params) {
    // A missing threadId gives an empty string and restarts no timer unless a turn is keyed by
    // that empty id.
    const QJsonValue threadId = params.toObject().value(QStringLiteral("threadId"));
    if (PendingGeneration* generation = pendingGeneration(threadId.toString()))
        generation->inactivityTimer->start();
}

void CodexDraftingThreads::handleItemStarted(const QJsonValue& params) {
    const auto envelope = ItemStartedEnvelope::fromJson(params);
    PendingGeneration* generation = pendingGeneration(envelope.threadId);
    // Only the latest agent message item started is remembered, and deltas of any other item are
    // dropped after it.
    if (generation && envelope.item.type == agentMessage)
        generation->agentMessageItemID = envelope.item.id;
}

void CodexDraftingThreads::handleAgentMessageDelta(const QJsonValue& params) {
    const auto envelope = AgentMessageDeltaEnvelope::fromJson(params);
    PendingGeneration* generation = pendingGeneration(envelope.threadId);
    if (!generation)
        return;
    // Until an agent message item has started, every delta on the thread is collected.
    if (generation->agentMessageItemID && *generation->agentMessageItemID != envelope.itemId)
        return;
    generation->streamedOutputText += envelope.delta;
}

void CodexDraftingThreads::handleItemCompleted(const QJsonValue& params) {
    const auto envelope = ItemCompletedEnvelope::fromJson(params);
    PendingGeneration* generation = pendingGeneration(envelope.threadId);
    if (!generation || envelope.item.type != agentMessage)
        return;
    // The completed item's trimmed text is preferred. When that is empty, the streamed deltas are
    // used as they came, untrimmed.
    const QString text = trimmedWhitespaceAndNewlines(envelope.item.text.value_or(QString()));
    if (!text.isEmpty())
        generation->latestOutputText = text;
    else if (!generation->streamedOutputText.isEmpty())
        generation->latestOutputText = generation->streamedOutputText;
}

void CodexDraftingThreads::handleTurnCompleted(const QJsonValue& params) {
    const auto envelope = TurnCompletedEnvelope::fromJson(params);
    const auto found = m_pendingGenerations.find(envelope.threadId);
    if (found == m_pendingGenerations.end())
        return;
    PendingGeneration generation = std::move(found->second);
    // Erased before delivery, so notifications that arrive later for this thread find no turn.
    m_pendingGenerations.erase(found);

    // Any status but "completed" fails the draft. An error message holding nested JSON is
    // unwrapped to its innermost text.
    if (envelope.turn.status != u"completed") {
        const QString text =
            envelope.turn.error
                ? envelope.turn.error->message
                : QStringLiteral("The skill creation request did not complete successfully.");
        generation.outcome.deliver(
            CodexAppServerClientError::generationFailed(unwrapNestedErrorMessage(text)));
    } else if (generation.latestOutputText) {
        generation.outcome.deliver(*generation.latestOutputText);
    } else if (!generation.streamedOutputText.isEmpty()) {
        generation.outcome.deliver(generation.streamedOutputText);
    } else {
        generation.outcome.deliver(CodexAppServerClientError::invalidResponse(
            QStringLiteral("The skill creation request completed without any assistant output.")));
    }
}
