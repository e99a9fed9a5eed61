/*
 * Drives the Codex account, usage and skill-drafting state that the views observe. Each operation
 * awaits a call on the client, which is made lazily. After the await it checks through a QPointer
 * that the service still exists, then stores the results through setters that signal only real
 * changes. Client failures are caught and turned into helperState and lastErrorMessage. Helper
 * events arrive through forwardingEventsTo and trigger rereads of the account and usage, which end
 * by prewarming a drafting thread with the same instructions generateDraft sends. A generation ID
 * lets only the latest, unreset generation apply its answer.
 */
#include "codex/SkillDraftingService.h"

#include "codex/CodexLogging.h"
#include "codex/DraftingPrompt.h"
#include "codex/RawGeneratedSkillDraft.h"
#include "library/DesktopServices.h"
#include "library/TextUtilities.h"

#include <QCoreApplication>

#include <algorithm>
#include <variant>

namespace {

// What a call to the client ended with: its value, or its error.
template <typename T> using ClientOutcome = std::variant<T, CodexAppServerClientError>;

// Turns a client call's CodexAppServerClientError into a value, so callers branch on the variant
// instead of wrapping each co_await in try. Any other exception still propagates. The error is
// copied into an optional and returned after the handler has ended.
template <typename T> QCoro::Task<ClientOutcome<T>> outcomeOf(QCoro::Task<T> call) {
    std::optional<CodexAppServerClientError> failure;
    try {
        T value = co_await call;
        co_return ClientOutcome<T>(std::move(value));
    } catch (const CodexAppServerClientError& error) {
        failure = error;
    }
    co_return ClientOutcome<T>(*failure);
}

// The sign-in page comes from the helper's answer; only a web page that the browser reaches
// securely, or the helper's own callback on this machine, is opened. Every other page the
// views open passes the same check.
bool isOpenableWebAddress(const QUrl& url) {
    // An address without a host, such as a relative path or a host-less file URL, is refused
    // before its scheme is looked at.
    if (!url.isValid() || url.host().isEmpty())
        return false;
    if (url.scheme() == u"https")
        return true;
    const QString host = url.host();
    return url.scheme() == u"http" &&
           (host == u"127.0.0.1" || host == u"::1" || host == u"localhost");
}

} // namespace

QString SkillDraftingService::draftingBaseInstructions() {
    return QStringLiteral("You draft high-quality directory-based Codex skills from "
                          "plain-language briefs.\n"
                          "Keep the result concise, specific, and practical.");
}

QString SkillDraftingService::draftingDeveloperInstructions() {
    return QStringLiteral(
        "Return structured JSON only.\n"
        "Do not use tools, shell commands, or file edits.\n"
        "The `body` field must contain only the markdown after frontmatter.\n"
        "Prefer a single SKILL.md unless supporting files are clearly justified.\n"
        "Never include README, installation, changelog, or other extra documentation files.");
}

// Only stores its collaborators; no client or helper process is made until ensureClient is first
// called.
SkillDraftingService::SkillDraftingService(
    CodexAppServerClient::ExecutableConfigurationProvider executableConfigurationProvider,
    std::shared_ptr<DesktopServices> desktopServices, SkillDraftingEnvironment environment,
    QObject* parent)
    : QObject(parent)
    , m_executableConfigurationProvider(std::move(executableConfigurationProvider))
    , m_desktopServices(std::move(desktopServices))
    , m_environment(std::move(environment)) {}

SkillDraftingService::~SkillDraftingService() = default;

CodexAppServerClient::EventHandler
SkillDraftingService::forwardingEventsTo(QPointer<SkillDraftingService> service) {
    // The client may call this on its own thread. The event is copied into a queued call on the
    // application object's thread, and the QPointer is checked only when that call runs, so an
    // event for a service deleted meanwhile is dropped.
    return [service](const CodexAppServerEvent& event) {
        QMetaObject::invokeMethod(
            QCoreApplication::instance(),
            [service, event] {
                if (service)
                    service->handleServerEvent(event);
            },
            Qt::QueuedConnection);
    };
}

// Every later call reuses this one client, built with a forwarder back to this service, the
// executable provider and the environment's time limits. resetDraft reads m_client directly so
// that it never creates one.
CodexAppServerClient& SkillDraftingService::ensureClient() {
    if (!m_client) {
        m_client = std::make_unique<CodexAppServerClient>(
            forwardingEventsTo(this), m_executableConfigurationProvider, m_environment.timeLimits);
    }
    return *m_client;
}

// --- Events ---

void SkillDraftingService::handleServerEvent(const CodexAppServerEvent& event) {
    switch (event.kind) {
    case CodexAppServerEvent::Kind::accountUpdated:
        // The auth mode from the event shows at once. The reread that follows is not awaited, so
        // the handler returns without waiting for the account, usage and prewarm steps.
        setAuthMode(event.authMode);
        rereadAccount(false);
        break;
    case CodexAppServerEvent::Kind::accountLoginCompleted:
        // Success or failure, the sign-in is over, so the in-flight flag and the pending page are
        // cleared first. Only a success rereads, and it asks for a token refresh.
        setLoginInFlight(false);
        setPendingAuthURL(std::nullopt);
        if (event.success) {
            rereadAccount(true);
        } else {
            const QString error = event.error.value_or(QString());
            // An empty or missing error text on a failed sign-in is shown as a cancellation.
            setLastErrorMessage(
                error.isEmpty() ? QStringLiteral("The ChatGPT sign-in was cancelled.") : error);
        }
        break;
    case CodexAppServerEvent::Kind::rateLimitsUpdated:
        rereadRateLimits();
        break;
    case CodexAppServerEvent::Kind::helperStopped:
        // The sign-in ran in the helper that stopped, so its end will never be reported.
        if (m_isLoginInFlight) {
            setLoginInFlight(false);
            setPendingAuthURL(std::nullopt);
            setLastErrorMessage(QStringLiteral("The ChatGPT sign-in did not finish because the "
                                               "Codex helper stopped. Connect ChatGPT to try "
                                               "again."));
        }
        break;
    }
}

QCoro::Task<> SkillDraftingService::rereadAccount(bool refreshToken) {
    const QPointer<SkillDraftingService> self(this);
    try {
        // A failed read is swallowed and leaves the earlier account in place; usage and prewarm
        // still run afterwards.
        const AccountReadResponse response = co_await ensureClient().readAccount(refreshToken);
        if (self)
            applyAccount(response);
    } catch (const CodexAppServerClientError&) {
    }
    // The service can be deleted during any co_await, so it is checked again before each following
    // step.
    if (!self)
        co_return;
    co_await rereadRateLimits();
    if (self)
        co_await prewarmDraftingThreadIfPossible();
}

QCoro::Task<> SkillDraftingService::rereadRateLimits() {
    try {
        // Errors are dropped so that an event-driven reread never changes the error or helper
        // state.
        co_await refreshRateLimits();
    } catch (const CodexAppServerClientError&) {
    }
}

// --- State refresh ---

QCoro::Task<> SkillDraftingService::refreshState() {
    // A second call made while a refresh is waiting returns at once. Each path that ends with the
    // service alive clears the flag again.
    if (m_isRefreshingState)
        co_return;
    m_isRefreshingState = true;
    // The starting state and the cleared error are published before the first await, so views show
    // progress while the helper answers.
    setHelperState(CodexHelperState::starting());
    setLastErrorMessage(std::nullopt);

    const QPointer<SkillDraftingService> self(this);
    const ClientOutcome<AccountReadResponse> account =
        co_await outcomeOf(ensureClient().readAccount(false));
    if (!self)
        co_return;
    // When the account cannot be read, the helper is shown as failed, and neither usage nor
    // prewarm is tried.
    if (const auto* error = std::get_if<CodexAppServerClientError>(&account)) {
        showFailure(*error);
        m_isRefreshingState = false;
        co_return;
    }
    applyAccount(std::get<AccountReadResponse>(account));

    std::optional<CodexAppServerClientError> failure;
    try {
        co_await refreshRateLimits();
    } catch (const CodexAppServerClientError& error) {
        failure = error;
    }
    if (!self)
        co_return;
    if (failure) {
        // Any usage failure empties the buckets and their date, so no numbers from an earlier read
        // sit beside the new account.
        clearRateLimits();
        // Other failures of the usage read stay quiet; a helper that does not answer does not.
        if (failure->kind() == CodexAppServerClientError::Kind::timedOut) {
            showFailure(*failure);
            m_isRefreshingState = false;
            co_return;
        }
    }
    // Started without co_await: the refresh finishes, and its flag clears, without waiting for the
    // thread to be prepared.
    prewarmDraftingThreadIfPossible();
    m_isRefreshingState = false;
}

void SkillDraftingService::showFailure(const CodexAppServerClientError& error) {
    // The same text goes to the helper state and to lastErrorMessage.
    setHelperState(CodexHelperState::failed(error.message()));
    setLastErrorMessage(error.message());
}

void SkillDraftingService::applyAccount(const AccountReadResponse& response) {
    // A successful read always marks the helper ready. The auth mode follows the account's type,
    // or becomes none when no account is signed in.
    setHelperState(CodexHelperState::ready());
    setRequiresOpenAIAuth(response.requiresOpenaiAuth);
    setAccount(response.account);
    setAuthMode(response.account ? std::optional(response.account->type) : std::nullopt);
}

bool SkillDraftingService::isCodexCLIMissing() const {
    // Compares the whole state with a failure built from executableNotFound's message. A failure
    // with any other text, or any non-failed state, reads as not missing.
    return m_helperState ==
           CodexHelperState::failed(CodexAppServerClientError::executableNotFound().message());
}

QString SkillDraftingService::accountStatusMessage() const {
    // An account's own text comes first; only without an account does requiresOpenAIAuth choose
    // between the two fixed lines.
    if (m_account)
        return m_account->displayText();
    if (m_requiresOpenAIAuth) {
        return QStringLiteral(
            "Sign in with ChatGPT or use an existing Codex account before creating a skill.");
    }
    return QStringLiteral("Codex does not currently require an OpenAI account in this "
                          "configuration.");
}

// Only ChatGPT accounts have usage limits; for any other account nothing is asked.
QCoro::Task<> SkillDraftingService::refreshRateLimits() {
    // Any account type other than these two, or no account at all, clears the usage without a
    // request.
    if (!m_account || (m_account->type != u"chatgpt" && m_account->type != u"chatgptAuthTokens")) {
        clearRateLimits();
        co_return;
    }
    const QPointer<SkillDraftingService> self(this);
    // Client errors are not caught here: refreshState and rereadRateLimits each decide what a
    // failure means.
    const AccountRateLimitsResponse response = co_await ensureClient().readRateLimits();
    if (self)
        applyRateLimits(response);
}

void SkillDraftingService::applyRateLimits(const AccountRateLimitsResponse& response) {
    QList<CodexRateLimitBucket> buckets;
    // Buckets come from the per-limit map, ordered by sortsBefore with the injected locale. The
    // stable sort keeps the map's order for ties.
    if (response.rateLimitsByLimitId)
        buckets = response.rateLimitsByLimitId->values();
    const QLocale& locale = m_environment.locale;
    std::stable_sort(buckets.begin(), buckets.end(),
                     [&locale](const CodexRateLimitBucket& a, const CodexRateLimitBucket& b) {
                         return CodexRateLimitBucket::sortsBefore(a, b, locale);
                     });
    // The single rateLimits bucket is used only when the map is absent or empty.
    if (buckets.isEmpty() && response.rateLimits)
        buckets.append(*response.rateLimits);
    setRateLimitBuckets(buckets);
    // The update time comes from the injected clock, so tests can fix it.
    setRateLimitsLastUpdatedAt(m_environment.clock->now());
}

void SkillDraftingService::clearRateLimits() {
    setRateLimitBuckets({});
    setRateLimitsLastUpdatedAt(std::nullopt);
}

QCoro::Task<> SkillDraftingService::prewarmDraftingThreadIfPossible() {
    // Prewarming is skipped only when there is no account and the configuration requires one.
    if (!m_account && m_requiresOpenAIAuth)
        co_return;
    const QString base = draftingBaseInstructions();
    const QString developer = draftingDeveloperInstructions();
    co_await ensureClient().prewarmSkillDraftThread(base, developer);
}

// --- Sign-in and sign-out ---

QCoro::Task<> SkillDraftingService::startChatGPTLogin() {
    setHelperState(CodexHelperState::starting());
    setLastErrorMessage(std::nullopt);
    // The flag is raised before the request, so a helperStopped event during the await clears it
    // and the check further down stops here.
    setLoginInFlight(true);

    const QPointer<SkillDraftingService> self(this);
    const ClientOutcome<ChatGPTLoginStartResponse> login =
        co_await outcomeOf(ensureClient().startChatGPTLogin());
    if (!self)
        co_return;
    if (const auto* error = std::get_if<CodexAppServerClientError>(&login)) {
        showFailure(*error);
        setLoginInFlight(false);
        co_return;
    }
    const QUrl page = std::get<ChatGPTLoginStartResponse>(login).authURL;
    // The helper is marked ready even when the page is refused below; the refusal shows only in
    // lastErrorMessage.
    setHelperState(CodexHelperState::ready());
    // The helper that runs the sign-in stopped while its page was asked for.
    if (!m_isLoginInFlight)
        co_return;
    if (!isOpenableWebAddress(page)) {
        setLastErrorMessage(QStringLiteral("The Codex helper gave a sign-in address that is not "
                                           "a secure web page, so Vesk did not open it."));
        setLoginInFlight(false);
        co_return;
    }
    // The pending page is published before the browser is asked, so the views can offer the link
    // when opening fails. The sign-in stays in flight until the helper's completion event.
    setPendingAuthURL(page);
    if (!openAuthURL(page)) {
        setLastErrorMessage(QStringLiteral("Vesk could not open the login URL automatically. "
                                           "Use the link below to continue signing in."));
    }
}

// The address carries a sign-in secret, so the log names only the failure.
bool SkillDraftingService::openAuthURL(const QUrl& url) {
    // A missing DesktopServices counts as a failed open.
    if (m_desktopServices && m_desktopServices->openUrl(url))
        return true;
    qCWarning(lcCodex, "Vesk could not open auth URL: %s", "no application could open the address");
    return false;
}

bool SkillDraftingService::openWebPage(const QUrl& url) {
    // Uses the same address rule as the sign-in page, then reports each failure through
    // lastErrorMessage rather than to the caller alone.
    if (!isOpenableWebAddress(url)) {
        setLastErrorMessage(QStringLiteral("Vesk opens only secure web pages, so it did not open "
                                           "this link."));
        return false;
    }
    if (m_desktopServices && m_desktopServices->openUrl(url))
        return true;
    setLastErrorMessage(QStringLiteral("Vesk could not open the link in your web browser."));
    return false;
}

QCoro::Task<> SkillDraftingService::logout() {
    const QPointer<SkillDraftingService> self(this);
    std::optional<CodexAppServerClientError> failure;
    try {
        co_await ensureClient().logout();
    } catch (const CodexAppServerClientError& error) {
        failure = error;
    }
    if (!self)
        co_return;
    // A failed sign-out changes only the error message; the account and usage stay as they were.
    if (failure) {
        setLastErrorMessage(failure->message());
        co_return;
    }
    // requiresOpenAIAuth and the in-flight sign-in flag are left untouched by a successful
    // sign-out.
    setAccount(std::nullopt);
    setAuthMode(std::nullopt);
    setPendingAuthURL(std::nullopt);
    clearRateLimits();
    setLastErrorMessage(std::nullopt);
    setHelperState(CodexHelperState::ready());
}

// --- Drafting ---

bool SkillDraftingService::canGenerate() const {
    // A brief made only of whitespace or newlines cannot start a generation.
    return !trimmedWhitespaceAndNewlines(m_brief).isEmpty() && !m_isGenerating &&
           (m_account || !m_requiresOpenAIAuth);
}

bool SkillDraftingService::canSave() const {
    // Requires an applied draft whose trimmed name and body are both non-empty, and no generation
    // under way.
    return m_hasGeneratedDraft && !trimmedWhitespaceAndNewlines(m_draftName).isEmpty() &&
           !trimmedWhitespaceAndNewlines(m_draftBody).isEmpty() && !m_isGenerating;
}

std::optional<SkillEditorDraft> SkillDraftingService::currentDraft() const {
    if (!m_hasGeneratedDraft)
        return std::nullopt;
    return SkillEditorDraft{m_draftName, m_draftDescription, m_draftBody};
}

QCoro::Task<> SkillDraftingService::generateDraft(QList<ExistingSkillSummary> existingSkills,
                                                  std::optional<QString> refinement) {
    // Skipped when canGenerate says no, so a second call made while one is generating returns at
    // once.
    if (!canGenerate())
        co_return;
    const QUuid generationID = QUuid::createUuid();
    // The ID is stored before the await; after the answer arrives, a different or missing ID means
    // the answer is stale.
    m_activeGenerationID = generationID;
    setGenerating(true);
    setLastErrorMessage(std::nullopt);

    // currentDraft() is none before the first draft, so the prompt then rests on the brief alone.
    const QString prompt = makeDraftingPrompt(existingSkills, m_brief, currentDraft(), refinement);
    const QString base = draftingBaseInstructions();
    const QString developer = draftingDeveloperInstructions();
    const QPointer<SkillDraftingService> self(this);
    const ClientOutcome<QString> answer =
        co_await outcomeOf(ensureClient().generateSkillDraft(prompt, base, developer));
    // A reset, or a newer generation, has taken the draft over meanwhile.
    if (!self || m_activeGenerationID != generationID)
        co_return;

    if (const auto* error = std::get_if<CodexAppServerClientError>(&answer)) {
        // A client failure leaves the earlier draft fields untouched and shows only the message.
        setLastErrorMessage(error->message());
    } else {
        try {
            applyGeneratedDraft(decodeGeneratedDraft(std::get<QString>(answer)));
            setHelperState(CodexHelperState::ready());
        } catch (const VeskError& error) {
            setLastErrorMessage(error.message());
        }
    }
    // Reached only by the generation that is still current; a stale one returned earlier without
    // touching the flag.
    m_activeGenerationID.reset();
    setGenerating(false);
}

void SkillDraftingService::applyGeneratedDraft(const GeneratedSkillDraft& draft) {
    // hasGeneratedDraft is published before the fields, and the notes and files come from the
    // decoded draft, not from the editor.
    setHasGeneratedDraft(true);
    setDraftName(draft.draft.name);
    setDraftDescription(draft.draft.description);
    setDraftBody(draft.draft.body);
    setDraftNotes(draft.notes);
    setSuggestedSupportingFiles(draft.suggestedSupportingFiles);
}

void SkillDraftingService::resetDraft(bool clearBrief) {
    // The generation under way may wait for an answer the helper never gives: it ends now, and
    // the next one does not wait for that answer.
    if (m_activeGenerationID && m_client)
        m_client->cancelSkillDrafts();
    // Without the ID, a waiting generateDraft fails its check and returns. That is why the
    // generating flag is cleared here and not by it.
    m_activeGenerationID.reset();
    setGenerating(false);
    if (clearBrief)
        setBrief(QString());
    setHasGeneratedDraft(false);
    setDraftName(QString());
    setDraftDescription(QString());
    setDraftBody(QString());
    setDraftNotes({});
    setSuggestedSupportingFiles({});
    setLastErrorMessage(std::nullopt);
}

// --- Setters ---

void SkillDraftingService::setHelperState(const CodexHelperState& state) {
    // Every setter goes through publish, so setting an equal value emits no signal.
    publish(m_helperState, state, &SkillDraftingService::helperStateChanged);
}

void SkillDraftingService::setAccount(const std::optional<CodexAccountSummary>& account) {
    publish(m_account, account, &SkillDraftingService::accountChanged);
}

void SkillDraftingService::setRequiresOpenAIAuth(bool required) {
    publish(m_requiresOpenAIAuth, required, &SkillDraftingService::requiresOpenAIAuthChanged);
}

void SkillDraftingService::setAuthMode(const std::optional<QString>& mode) {
    publish(m_authMode, mode, &SkillDraftingService::authModeChanged);
}

void SkillDraftingService::setLoginInFlight(bool inFlight) {
    publish(m_isLoginInFlight, inFlight, &SkillDraftingService::isLoginInFlightChanged);
}

void SkillDraftingService::setPendingAuthURL(const std::optional<QUrl>& url) {
    publish(m_pendingAuthURL, url, &SkillDraftingService::pendingAuthURLChanged);
}

void SkillDraftingService::setLastErrorMessage(const std::optional<QString>& message) {
    publish(m_lastErrorMessage, message, &SkillDraftingService::lastErrorMessageChanged);
}

void SkillDraftingService::setRateLimitBuckets(const QList<CodexRateLimitBucket>& buckets) {
    publish(m_rateLimitBuckets, buckets, &SkillDraftingService::rateLimitBucketsChanged);
}

void SkillDraftingService::setRateLimitsLastUpdatedAt(const std::optional<QDateTime>& date) {
    publish(m_rateLimitsLastUpdatedAt, date, &SkillDraftingService::rateLimitsLastUpdatedAtChanged);
}

void SkillDraftingService::setGenerating(bool generating) {
    publish(m_isGenerating, generating, &SkillDraftingService::isGeneratingChanged);
}

void SkillDraftingService::setHasGeneratedDraft(bool hasDraft) {
    publish(m_hasGeneratedDraft, hasDraft, &SkillDraftingService::hasGeneratedDraftChanged);
}

void SkillDraftingService::setBrief(const QString& brief) {
    publish(m_brief, brief, &SkillDraftingService::briefChanged);
}

void SkillDraftingService::setDraftName(const QString& name) {
    publish(m_draftName, name, &SkillDraftingService::draftNameChanged);
}

void SkillDraftingService::setDraftDescription(const QString& description) {
    publish(m_draftDescription, description, &SkillDraftingService::draftDescriptionChanged);
}

void SkillDraftingService::setDraftBody(const QString& body) {
    publish(m_draftBody, body, &SkillDraftingService::draftBodyChanged);
}

void SkillDraftingService::setDraftNotes(const QStringList& notes) {
    publish(m_draftNotes, notes, &SkillDraftingService::draftNotesChanged);
}

void SkillDraftingService::setSuggestedSupportingFiles(
    const QList<SuggestedSkillSupportingFile>& files) {
    publish(m_suggestedSupportingFiles, files,
            &SkillDraftingService::suggestedSupportingFilesChanged);
}
