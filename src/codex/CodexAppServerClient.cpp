/*
 * Runs the account and drafting operations on a thread of its own: each public operation wraps its
 * work in a closure that `call` hands to `CodexThreadHop::callOnThread`, and a request closure
 * first waits for the channel to be ready. The constructor routes the helper's account
 * notifications and its stop to the owner's event handler, then moves the client, with its channel
 * and drafting children, onto the new thread. Teardown runs `shutDown` on that thread through a
 * blocking queued call, which moves the client back to its creating thread, and then ends the
 * thread.
 */
#include "codex/CodexAppServerClient.h"

#include "codex/CodexLogging.h"

#include <QThread>

using CodexThreadHop::Done;
using CodexThreadHop::Operation;

// --- Events ---

CodexAppServerEvent CodexAppServerEvent::accountUpdated(const std::optional<QString>& authMode) {
    // Each factory sets only the fields of its kind and leaves the others at their defaults, so
    // the defaulted `operator==` compares two events of one kind by their own fields.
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

// --- Life of the client ---

CodexAppServerClient::CodexAppServerClient(
    EventHandler eventHandler, ExecutableConfigurationProvider executableConfigurationProvider,
    CodexAppServerClientTimeLimits timeLimits)
    : m_eventHandler(std::move(eventHandler))
    , m_timeLimits(timeLimits)
    , m_thread(std::make_unique<QThread>())
    , m_ownerThread(QThread::currentThread())
    , m_channel(std::move(executableConfigurationProvider), timeLimits.accountRead, this)
    , m_drafting(m_channel, m_liveOperations, timeLimits.turnInactivity, this) {
    // A decode error thrown by the `fromJson` calls in `handleAccountNotification` is caught by
    // the channel, which logs the method and drops the notification.
    m_channel.routeNotifications(QStringLiteral("account/"),
                                 [this](const QString& method, const QJsonValue& params) {
                                     handleAccountNotification(method, params);
                                 });
    // The channel calls this only for a helper that had finished its handshake, and never once
    // `shutDown` has begun.
    m_channel.setHelperStoppedHandler([this] {
        if (m_eventHandler)
            m_eventHandler(CodexAppServerEvent::helperStopped());
    });
    m_thread->setObjectName(QStringLiteral("Vesk Codex client"));
    // From here on, queued calls to the client run on `m_thread`; `m_channel` and `m_drafting` go
    // with it because they are children of the client.
    moveToThread(m_thread.get());
    m_thread->start();
}

CodexAppServerClient::~CodexAppServerClient() {
    // A blocking queued call made from the client's own thread would wait on itself forever.
    Q_ASSERT(QThread::currentThread() != m_thread.get());
    // `shutDown` must run on the client's thread, where the helpers' `QProcess` objects live; the
    // caller blocks until it returns.
    QMetaObject::invokeMethod(
        this, [this] { shutDown(); }, Qt::BlockingQueuedConnection);
    // `shutDown` has already moved the client back to the creating thread, so the client and its
    // children are destroyed on the thread that made them once this thread ends.
    m_thread->quit();
    m_thread->wait();
}

void CodexAppServerClient::shutDown() {
    // This fails every pending waiter and stops or kills the helpers, so the operations waiting on
    // them can resume and finish.
    m_channel.shutDown();
    // Every waiter has been resumed with an error; let each operation finish its answer. One still
    // running after the limit goes on only through this thread, which stops next: it goes on
    // while the destructor waits for the thread to end, or never.
    if (!m_liveOperations.waitUntilNoneLive(m_timeLimits.shutdownWait))
        qCWarning(lcCodex, "Vesk stopped waiting for Codex operations that did not end.");
    moveToThread(m_ownerThread);
}

// --- Operations, handed from the caller's thread to the client's ---

template <typename Result>
QCoro::Task<Result>
CodexAppServerClient::call(Operation<Result> operation,
                           std::optional<std::chrono::milliseconds> answerLimit) {
    // `m_liveOperations` is passed along so that `shutDown` can wait until these operations end.
    return CodexThreadHop::callOnThread<Result>(this, m_liveOperations, std::move(operation),
                                                answerLimit);
}

template <typename Result>
QCoro::Task<Result> CodexAppServerClient::requestWhenReady(QString method, QJsonObject params) {
    // Operations that overlap a start share it; a failed start throws here, and the request is
    // never written.
    co_await m_channel.ensureReady();
    co_return co_await m_channel.request<Result>(std::move(method), std::move(params));
}

// --- Public operations ---

QCoro::Task<AccountReadResponse> CodexAppServerClient::readAccount(bool refreshToken) {
    // `readAccount` and `readRateLimits` pass `accountRead` as their answer limit.
    // `startChatGPTLogin` and `logout` pass none, so only the handshake limit, which is also
    // `accountRead`, bounds their wait.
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
    Operation<Done> operation =
        [this, configuration = CodexDraftingThreads::ThreadConfiguration{
                   std::move(baseInstructions), std::move(developerInstructions)}] {
            return m_drafting.prewarm(configuration);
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
                          configuration = CodexDraftingThreads::ThreadConfiguration{
                              std::move(baseInstructions), std::move(developerInstructions)}] {
        // Runs on the client's thread; `m_drafting` applies the turn-inactivity limit it was given
        // in the constructor.
        return m_drafting.draft(prompt, configuration);
    });
}

// Queued behind the drafts asked for before it, and ahead of those asked for after it.
void CodexAppServerClient::cancelSkillDrafts() {
    // Returns at once; the cancellation itself runs later on the client's thread.
    QMetaObject::invokeMethod(
        this, [this] { m_drafting.cancelDrafts(); }, Qt::QueuedConnection);
}

// --- Account notifications ---

void CodexAppServerClient::handleAccountNotification(const QString& method,
                                                     const QJsonValue& params) {
    // Any other method under "account/" is ignored and produces no event.
    if (method == u"account/updated") {
        // Decoding comes before the handler call, so a notification that does not decode produces
        // no event.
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
    }
}
