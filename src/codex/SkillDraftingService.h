#pragma once

#include "codex/CodexAppServerClient.h"
#include "codex/CodexRecords.h"
#include "library/Clock.h"
#include "library/SkillEditorDraft.h"

#include <QCoroTask>
#include <QDateTime>
#include <QList>
#include <QLocale>
#include <QObject>
#include <QPointer>
#include <QString>
#include <QStringList>
#include <QUrl>
#include <QUuid>

#include <memory>
#include <optional>

class DesktopServices;

// What the service takes from its surroundings, so tests can fix the time, the locale that
// orders usage buckets and the client's time limits.
struct SkillDraftingEnvironment {
    std::shared_ptr<const Clock> clock = std::make_shared<SystemClock>();
    QLocale locale = QLocale::system();
    CodexAppServerClientTimeLimits timeLimits;
};

// The Codex account, usage and skill drafting as the settings screen and the skill creation
// window see them. It lives on the GUI thread; each observable property has a getter, a
// <name>Changed() signal emitted only when the value really changes, and a setter (public for
// what the views edit). Its operations never fail towards their callers: failures end up in
// helperState and lastErrorMessage.
//
// It owns the Codex client, made on first use. The client's events and answers reach the
// service on its own thread, and none of them touches a service that is gone.
class SkillDraftingService final : public QObject {
    Q_OBJECT

public:
    // The instructions of every drafting thread, the same for the prewarm and each draft so
    // that a prepared thread always fits the next draft.
    static QString draftingBaseInstructions();
    static QString draftingDeveloperInstructions();

    SkillDraftingService(
        CodexAppServerClient::ExecutableConfigurationProvider executableConfigurationProvider,
        std::shared_ptr<DesktopServices> desktopServices, SkillDraftingEnvironment environment = {},
        QObject* parent = nullptr);
    ~SkillDraftingService() override;

    // --- Helper, account and usage ---

    const CodexHelperState& helperState() const { return m_helperState; }
    const std::optional<CodexAccountSummary>& account() const { return m_account; }
    bool requiresOpenAIAuth() const { return m_requiresOpenAIAuth; }
    const std::optional<QString>& authMode() const { return m_authMode; }
    bool isLoginInFlight() const { return m_isLoginInFlight; }
    const std::optional<QUrl>& pendingAuthURL() const { return m_pendingAuthURL; }
    const std::optional<QString>& lastErrorMessage() const { return m_lastErrorMessage; }
    // The helper failed because no Codex CLI was found; it changes with helperState.
    bool isCodexCLIMissing() const;
    const QList<CodexRateLimitBucket>& rateLimitBuckets() const { return m_rateLimitBuckets; }
    const std::optional<QDateTime>& rateLimitsLastUpdatedAt() const {
        return m_rateLimitsLastUpdatedAt;
    }

    // Reads the account and its usage, then prepares a drafting thread. A refresh that is
    // running makes this return at once.
    QCoro::Task<> refreshState();
    // The account line of the settings screen.
    QString accountStatusMessage() const;
    // Opens the ChatGPT sign-in page; the sign-in ends with an event from the helper.
    QCoro::Task<> startChatGPTLogin();
    QCoro::Task<> logout();
    // Opens a page about the account in the browser: the sign-in page, the usage dashboard, the
    // pricing. Only a secure web page (or the helper's sign-in callback on this machine) is
    // opened; any other address, or one that no browser took, leaves the reason in
    // lastErrorMessage.
    bool openWebPage(const QUrl& url);

    // --- Drafting ---

    bool isGenerating() const { return m_isGenerating; }
    bool hasGeneratedDraft() const { return m_hasGeneratedDraft; }
    const QString& brief() const { return m_brief; }
    void setBrief(const QString& brief);
    const QString& draftName() const { return m_draftName; }
    void setDraftName(const QString& name);
    const QString& draftDescription() const { return m_draftDescription; }
    void setDraftDescription(const QString& description);
    const QString& draftBody() const { return m_draftBody; }
    void setDraftBody(const QString& body);
    const QStringList& draftNotes() const { return m_draftNotes; }
    const QList<SuggestedSkillSupportingFile>& suggestedSupportingFiles() const {
        return m_suggestedSupportingFiles;
    }

    bool canGenerate() const;
    bool canSave() const;
    // The fields as the user left them, untrimmed; none before a draft was applied.
    std::optional<SkillEditorDraft> currentDraft() const;
    // Drafts a skill from the brief, or refines the applied draft. Only the latest generation
    // may change the draft: a reset ends the one under way, whatever it waits for.
    QCoro::Task<> generateDraft(QList<ExistingSkillSummary> existingSkills,
                                std::optional<QString> refinement);
    void resetDraft(bool clearBrief);

    // The client's event handler: hands each event to the service on the main thread, and drops
    // it when the service is gone by then.
    static CodexAppServerClient::EventHandler
    forwardingEventsTo(QPointer<SkillDraftingService> service);

signals:
    void helperStateChanged();
    void accountChanged();
    void requiresOpenAIAuthChanged();
    void authModeChanged();
    void isLoginInFlightChanged();
    void pendingAuthURLChanged();
    void lastErrorMessageChanged();
    void rateLimitBucketsChanged();
    void rateLimitsLastUpdatedAtChanged();
    void isGeneratingChanged();
    void hasGeneratedDraftChanged();
    void briefChanged();
    void draftNameChanged();
    void draftDescriptionChanged();
    void draftBodyChanged();
    void draftNotesChanged();
    void suggestedSupportingFilesChanged();

private:
    // Stores the value and emits the signal when it differs from the field.
    template <typename T>
    void publish(T& field, const T& value, void (SkillDraftingService::*changed)()) {
        if (field == value)
            return;
        field = value;
        Q_EMIT(this->*changed)();
    }

    CodexAppServerClient& ensureClient();
    void handleServerEvent(const CodexAppServerEvent& event);
    // Read the account and the usage again (and prepare a thread) after an event; failures
    // change nothing.
    QCoro::Task<> rereadAccount(bool refreshToken);
    QCoro::Task<> rereadRateLimits();
    QCoro::Task<> refreshRateLimits();
    QCoro::Task<> prewarmDraftingThreadIfPossible();
    // A failed helper, with the error's text as the message.
    void showFailure(const CodexAppServerClientError& error);
    void applyAccount(const AccountReadResponse& response);
    void applyRateLimits(const AccountRateLimitsResponse& response);
    void clearRateLimits();
    bool openAuthURL(const QUrl& url);
    void applyGeneratedDraft(const GeneratedSkillDraft& draft);

    void setHelperState(const CodexHelperState& state);
    void setAccount(const std::optional<CodexAccountSummary>& account);
    void setRequiresOpenAIAuth(bool required);
    void setAuthMode(const std::optional<QString>& mode);
    void setLoginInFlight(bool inFlight);
    void setPendingAuthURL(const std::optional<QUrl>& url);
    void setLastErrorMessage(const std::optional<QString>& message);
    void setRateLimitBuckets(const QList<CodexRateLimitBucket>& buckets);
    void setRateLimitsLastUpdatedAt(const std::optional<QDateTime>& date);
    void setGenerating(bool generating);
    void setHasGeneratedDraft(bool hasDraft);
    void setDraftNotes(const QStringList& notes);
    void setSuggestedSupportingFiles(const QList<SuggestedSkillSupportingFile>& files);

    const CodexAppServerClient::ExecutableConfigurationProvider m_executableConfigurationProvider;
    const std::shared_ptr<DesktopServices> m_desktopServices;
    const SkillDraftingEnvironment m_environment;

    CodexHelperState m_helperState;
    std::optional<CodexAccountSummary> m_account;
    bool m_requiresOpenAIAuth = true;
    std::optional<QString> m_authMode;
    bool m_isLoginInFlight = false;
    std::optional<QUrl> m_pendingAuthURL;
    std::optional<QString> m_lastErrorMessage;
    QList<CodexRateLimitBucket> m_rateLimitBuckets;
    std::optional<QDateTime> m_rateLimitsLastUpdatedAt;
    bool m_isGenerating = false;
    bool m_hasGeneratedDraft = false;
    QString m_brief;
    QString m_draftName;
    QString m_draftDescription;
    QString m_draftBody;
    QStringList m_draftNotes;
    QList<SuggestedSkillSupportingFile> m_suggestedSupportingFiles;

    bool m_isRefreshingState = false;
    std::optional<QUuid> m_activeGenerationID;
    // Last, so that it goes first: its end fails what still waits on it while the rest of the
    // service is whole.
    std::unique_ptr<CodexAppServerClient> m_client;
};
