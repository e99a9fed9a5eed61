/*
 * Builds the Codex account and usage card of the settings screen and keeps it in step with a
 * SkillDraftingService. The small widgets (stat chips, notice, inline stats, window views, bucket
 * cards) take plain values through display or setValue calls and hold no link to the service. The
 * section builds them once. It wires its buttons to service actions, which run through
 * runModelTask or openWebPage. It connects the service's change signals to two refresh methods.
 * refreshFromService redraws the header, buttons, notice and updated label, while refreshBuckets
 * reconciles the bucket cards and then calls refreshFromService so the header's bucket count
 * follows. The static formatters turn missing or non-finite numbers into "Unknown", "None" or 0
 * rather than failing.
 */
#include "ui/screens/CodexSettingsSection.h"

#include "codex/SkillDraftingService.h"
#include "library/TextUtilities.h"
#include "model/AppModel.h"
#include "ui/kit/AdaptiveGridLayout.h"
#include "ui/kit/ButtonRole.h"
#include "ui/kit/DataLabel.h"
#include "ui/kit/DateText.h"
#include "ui/kit/Metrics.h"
#include "ui/kit/ModelTask.h"
#include "ui/kit/PillLabel.h"
#include "ui/kit/TextTone.h"

#include <QHBoxLayout>
#include <QLabel>
#include <QProgressBar>
#include <QPushButton>
#include <QVBoxLayout>

#include <cmath>
#include <limits>

namespace {

// Past this many seconds a reset time no longer names a moment a clock can show.
constexpr double kLargestResetSeconds = 1e15;

// Makes a DataLabel owned by parent, in the theme font for style. An empty weight is handed to
// Theme::font as it is. When secondary is set, the label gets the secondary text tone.
DataLabel* styledLabel(const QString& text, Theme::TextStyle style,
                       std::optional<QFont::Weight> weight, bool secondary, QWidget* parent) {
    auto* label = new DataLabel(text, parent);
    label->setFont(Theme::font(style, weight));
    if (secondary)
        setTextTone(label, TextTone::secondary);
    return label;
}

// Puts a demibold subheadline title above the given layout in a new widget. The layout is added as
// a child of the group's column, so callers pass a layout that has no parent yet.
QWidget* titledGroup(const QString& title, QLayout* content, QWidget* parent) {
    auto* group = new QWidget(parent);
    auto* layout = Layout::column(Spacing::s, group);
    layout->addWidget(
        styledLabel(title, Theme::TextStyle::subheadline, QFont::DemiBold, false, group));
    layout->addLayout(content);
    return group;
}

// The object name lets callers and tests find the button. The role sets how it is styled through
// setButtonRole.
QPushButton* textButton(const QString& text, const QString& objectName, ButtonRole role,
                        QWidget* parent) {
    auto* button = new QPushButton(text, parent);
    button->setObjectName(objectName);
    setButtonRole(button, role);
    return button;
}

} // namespace

// --- Components ---

CodexStatChip::CodexStatChip(const QString& title, QWidget* parent)
    : CardFrame(parent)
    , m_title(styledLabel(title, Theme::TextStyle::caption, QFont::DemiBold, true, this))
    , m_value(styledLabel(QString(), Theme::TextStyle::subheadline, QFont::DemiBold, false, this)) {
    // The title is a secondary caption and the value a demibold subheadline. The final stretch
    // puts any extra height below the value, so the pair stays at the top of the chip.
    setObjectName(QStringLiteral("codexStatChip"));
    setFill(Theme::ColorRole::windowBackground);
    setRadius(Radius::large);
    auto* layout = Layout::column(Spacing::xs, this, Spacing::around(Spacing::m));
    layout->addWidget(m_title);
    m_value->setObjectName(QStringLiteral("chipValue"));
    m_value->setWordWrap(true);
    layout->addWidget(m_value);
    layout->addStretch(1);
}

QString CodexStatChip::title() const {
    return m_title->fullText();
}

QString CodexStatChip::value() const {
    return m_value->fullText();
}

// Word wrap was set in the constructor, so a long value such as a helper failure message spreads
// over several lines instead of being cut.
void CodexStatChip::setValue(const QString& value) {
    m_value->setText(value);
}

CodexAccountHeader::CodexAccountHeader(QWidget* parent)
    : QWidget(parent)
    , m_accountSummary(styledLabel(QString(), Theme::TextStyle::headline, {}, false, this))
    , m_helper(new CodexStatChip(QStringLiteral("Helper")))
    , m_plan(new CodexStatChip(QStringLiteral("Plan")))
    , m_auth(new CodexStatChip(QStringLiteral("Auth")))
    , m_buckets(new CodexStatChip(QStringLiteral("Live Buckets"))) {
    // The four chips come from the initializer list with no parent and are placed into the grid
    // below.
    setObjectName(QStringLiteral("codexAccountHeader"));
    auto* layout = Layout::column(Spacing::m, this);
    m_accountSummary->setObjectName(QStringLiteral("accountSummary"));
    m_accountSummary->setWordWrap(true);
    layout->addWidget(m_accountSummary);
    auto* grid = new QWidget(this);
    auto* gridLayout = new AdaptiveGridLayout({std::nullopt, 150, std::nullopt, Spacing::m}, grid);
    // chips() returns helper, plan, auth and buckets in that order. Inserting each at the current
    // count keeps that order in the grid.
    for (CodexStatChip* chip : chips())
        gridLayout->insertWidget(gridLayout->count(), chip);
    layout->addWidget(grid);
}

void CodexAccountHeader::display(const QString& accountSummaryText, const QString& helperState,
                                 const QString& planLabel, const QString& authLabel,
                                 qsizetype bucketCount) {
    // Each argument goes straight to its label or chip. Only the bucket count is formatted here.
    m_accountSummary->setText(accountSummaryText);
    m_helper->setValue(helperState);
    m_plan->setValue(planLabel);
    m_auth->setValue(authLabel);
    // A count of zero reads "None" rather than "0"; for example, 3 buckets show "3".
    m_buckets->setValue(bucketCount == 0 ? QStringLiteral("None") : QString::number(bucketCount));
}

CodexSettingsNotice::CodexSettingsNotice(QWidget* parent)
    : CardFrame(parent)
    , m_title(styledLabel(QString(), Theme::TextStyle::headline, {}, false, this))
    , m_message(styledLabel(QString(), Theme::TextStyle::callout, {}, true, this)) {
    setObjectName(QStringLiteral("codexSettingsNotice"));
    setRadius(Radius::large);
    auto* layout = Layout::column(Spacing::xs, this, Spacing::around(Spacing::m));
    m_title->setObjectName(QStringLiteral("noticeTitle"));
    layout->addWidget(m_title);
    m_message->setObjectName(QStringLiteral("noticeMessage"));
    m_message->setWordWrap(true);
    layout->addWidget(m_message);
}

QString CodexSettingsNotice::title() const {
    return m_title->fullText();
}

QString CodexSettingsNotice::message() const {
    return m_message->fullText();
}

// The title, message and tone are stored as given, and tone() reports the stored value. Critical
// uses red and warning uses orange. The fill and border share that colour at different tint
// opacities, so the notice is a tinted panel with a stronger outline.
void CodexSettingsNotice::display(const QString& title, const QString& message, Tone tone) {
    m_title->setText(title);
    m_message->setText(message);
    m_tone = tone;
    const Theme::NamedColor color =
        tone == Tone::critical ? Theme::NamedColor::red : Theme::NamedColor::orange;
    setFill(color, TintOpacity::panel);
    setBorder(color, TintOpacity::outline);
}

CodexInlineStat::CodexInlineStat(const QString& title, QWidget* parent)
    : QWidget(parent)
    , m_value(styledLabel(QString(), Theme::TextStyle::caption, QFont::DemiBold, false, this)) {
    // The title is a plain secondary caption that is never changed after construction; only the
    // demibold value below it is updated.
    setObjectName(QStringLiteral("codexInlineStat"));
    auto* layout = Layout::column(Spacing::xs, this);
    layout->addWidget(styledLabel(title, Theme::TextStyle::caption, {}, true, this));
    layout->addWidget(m_value);
}

QString CodexInlineStat::value() const {
    return m_value->fullText();
}

void CodexInlineStat::setValue(const QString& value) {
    m_value->setText(value);
}

CodexRateLimitWindowView::CodexRateLimitWindowView(const QString& title, QWidget* parent)
    : QWidget(parent)
    , m_used(styledLabel(QString(), Theme::TextStyle::caption, QFont::DemiBold, true, this))
    , m_bar(new QProgressBar(this))
    , m_length(new CodexInlineStat(QStringLiteral("Window"), this))
    , m_resets(new CodexInlineStat(QStringLiteral("Resets"), this)) {
    auto* layout = Layout::column(Spacing::s, this);
    auto* heading = new QHBoxLayout;
    heading->addWidget(
        styledLabel(title, Theme::TextStyle::subheadline, QFont::DemiBold, false, this));
    // The stretch pushes the used text to the right edge, and the spacing after it keeps at least
    // Spacing::m between the title and that text when the row is narrow.
    heading->addStretch(1);
    heading->addSpacing(Spacing::m);
    m_used->setObjectName(QStringLiteral("usedText"));
    heading->addWidget(m_used);
    layout->addLayout(heading);
    m_bar->setObjectName(QStringLiteral("usageBar"));
    // A range of 0 to 1000 gives the bar tenth-of-a-percent steps; display scales usedFraction by
    // 1000 to match.
    m_bar->setRange(0, 1000);
    m_bar->setTextVisible(false);
    m_bar->setFixedHeight(6);
    layout->addWidget(m_bar);
    auto* stats = Layout::row(Spacing::l);
    m_length->setObjectName(QStringLiteral("windowLength"));
    m_resets->setObjectName(QStringLiteral("windowResets"));
    stats->addWidget(m_length);
    stats->addWidget(m_resets);
    stats->addStretch(1);
    layout->addLayout(stats);
}

QString CodexRateLimitWindowView::usedText() const {
    return m_used->fullText();
}

// For example, usedPercent 43.5 shows "44% used" and sets the bar to lround(0.435 * 1000) = 435.
// windowDurationMins 300 shows "300 min". A missing usedPercent shows "0% used" with an empty bar.
void CodexRateLimitWindowView::display(const CodexRateLimitWindow& window) {
    m_used->setText(CodexSettingsSection::formatUsedPercent(window.usedPercent));
    m_bar->setValue(
        int(std::lround(CodexSettingsSection::usedFraction(window.usedPercent) * 1000)));
    m_length->setValue(CodexSettingsSection::formatWindowLength(window.windowDurationMins));
    m_resets->setValue(CodexSettingsSection::formatResetTime(window.resetsAt));
}

CodexRateLimitBucketCard::CodexRateLimitBucketCard(QWidget* parent)
    : CardFrame(parent)
    , m_name(styledLabel(QString(), Theme::TextStyle::headline, {}, false, this))
    , m_idPill(new PillLabel(this))
    , m_primary(new CodexRateLimitWindowView(QStringLiteral("Primary Window"), this))
    , m_secondary(new CodexRateLimitWindowView(QStringLiteral("Secondary Window"), this)) {
    setObjectName(QStringLiteral("codexRateLimitBucketCard"));
    setFill(Theme::ColorRole::windowBackground);
    setRadius(Radius::large);
    auto* layout = Layout::column(Spacing::m, this, Spacing::around(Spacing::m));
    auto* heading = Layout::row(Spacing::s);
    m_name->setObjectName(QStringLiteral("bucketName"));
    m_name->setWordWrap(true);
    heading->addWidget(m_name, 1, Qt::AlignBaseline);
    m_idPill->setObjectName(QStringLiteral("bucketIdPill"));
    m_idPill->setFont(Theme::font(Theme::TextStyle::caption, QFont::DemiBold));
    heading->addWidget(m_idPill, 0, Qt::AlignVCenter);
    layout->addLayout(heading);
    m_primary->setObjectName(QStringLiteral("primaryWindow"));
    layout->addWidget(m_primary);
    m_secondary->setObjectName(QStringLiteral("secondaryWindow"));
    layout->addWidget(m_secondary);
    layout->addStretch(1);
}

QString CodexRateLimitBucketCard::displayName() const {
    return m_name->fullText();
}

// The limit id is kept so refreshBuckets can match this card to the same bucket on a later update.
void CodexRateLimitBucketCard::display(const CodexRateLimitBucket& bucket) {
    m_limitId = bucket.limitId;
    m_name->setText(bucket.displayName());
    m_idPill->setPill(bucket.limitId, Theme::ColorRole::secondary, TintOpacity::badge);
    // A window is drawn only when the bucket has it; otherwise its view is hidden and keeps its
    // earlier values unseen.
    if (bucket.primary)
        m_primary->display(*bucket.primary);
    m_primary->setVisible(bucket.primary.has_value());
    if (bucket.secondary)
        m_secondary->display(*bucket.secondary);
    m_secondary->setVisible(bucket.secondary.has_value());
}

// --- The panel ---

QString CodexSettingsSection::helperStateLabel(const CodexHelperState& state) {
    // A failed helper shows the failure message itself as its label. A value outside the four
    // cases falls through to an empty string.
    switch (state.value) {
    case CodexHelperState::Case::idle:
        return QStringLiteral("Idle");
    case CodexHelperState::Case::starting:
        return QStringLiteral("Starting Codex helper");
    case CodexHelperState::Case::ready:
        return QStringLiteral("Ready");
    case CodexHelperState::Case::failed:
        return state.failureMessage;
    }
    return {};
}

// With no account, the label is "Unknown". A plan type that is non-empty after trimming goes
// through capitalizedWords. When the plan is missing or blank, an account type of exactly "apiKey"
// or "apikey" reads "API Key"; the comparison is case-sensitive, so any other spelling stays
// "Unknown".
QString CodexSettingsSection::planLabel(const std::optional<CodexAccountSummary>& account) {
    if (!account)
        return QStringLiteral("Unknown");
    const QString plan = trimmedWhitespaceAndNewlines(account->planType.value_or(QString()));
    if (!plan.isEmpty())
        return capitalizedWords(plan);
    if (account->type == u"apiKey" || account->type == u"apikey")
        return QStringLiteral("API Key");
    return QStringLiteral("Unknown");
}

// The auth mode is returned untrimmed when it has any non-whitespace character. A missing or
// whitespace-only mode reads "None".
QString CodexSettingsSection::authLabel(const std::optional<QString>& authMode) {
    if (authMode && !trimmedWhitespaceAndNewlines(*authMode).isEmpty())
        return *authMode;
    return QStringLiteral("None");
}

QString CodexSettingsSection::formatUsedPercent(std::optional<double> usedPercent) {
    qint64 rounded = 0;
    if (usedPercent && std::isfinite(*usedPercent)) {
        // std::round takes halves away from zero; a value past what a count can hold shows 0.
        const double value = std::round(*usedPercent);
        // 9e18 stays below the largest qint64 (about 9.22e18), so the cast is always in range. For
        // example, 1e19 shows "0% used". A negative input such as -2.5 rounds to "-3% used",
        // because nothing here clamps it.
        if (std::fabs(value) < 9e18)
            rounded = qint64(value);
    }
    return QString::number(rounded) + QStringLiteral("% used");
}

double CodexSettingsSection::usedFraction(std::optional<double> usedPercent) {
    // A missing, NaN or infinite value gives an empty bar.
    if (!usedPercent || !std::isfinite(*usedPercent))
        return 0;
    // The percent becomes a share clamped to 0..1; for example, 150 gives 1.0 and -5 gives 0.
    return std::clamp(*usedPercent / 100, 0.0, 1.0);
}

QString CodexSettingsSection::formatWindowLength(std::optional<qint64> windowDurationMins) {
    if (!windowDurationMins)
        return QStringLiteral("Unknown");
    // Minutes are shown as they are, with no conversion to hours; 10080 shows "10080 min".
    return QString::number(*windowDurationMins) + QStringLiteral(" min");
}

QString CodexSettingsSection::formatResetTime(std::optional<double> resetsAt) {
    // resetsAt is read as seconds since the epoch. Capping its size at 1e15 keeps the product with
    // 1000 (at most 1e18) within qint64 for the llround below.
    if (!resetsAt || !std::isfinite(*resetsAt) || std::fabs(*resetsAt) > kLargestResetSeconds)
        return QStringLiteral("Unknown");
    // For example, 1700000000.4 seconds becomes 1700000000400 milliseconds, read as UTC before
    // DateText formats it.
    const QDateTime when =
        QDateTime::fromMSecsSinceEpoch(qint64(std::llround(*resetsAt * 1000)), Qt::UTC);
    return DateText::time(when);
}

CodexSettingsSection::CodexSettingsSection(AppModel& model, SkillDraftingService& draftingService,
                                           const QUrl& pricingURL, const QUrl& usageDashboardURL,
                                           QWidget* parent)
    : SettingsSectionCard(QStringLiteral("Codex Account & Usage"),
                          QStringLiteral("Manage ChatGPT sign-in and inspect the Codex usage data "
                                         "the local app-server exposes for this machine."),
                          parent)
    , m_model(model)
    , m_service(draftingService)
    , m_header(new CodexAccountHeader)
    , m_refresh(textButton(QStringLiteral("Refresh Status"), QStringLiteral("refreshStatusButton"),
                           ButtonRole::standard, nullptr))
    , m_signIn(textButton(QString(), QStringLiteral("connectChatGPTButton"), ButtonRole::prominent,
                          nullptr))
    , m_signOut(textButton(QStringLiteral("Sign Out"), QStringLiteral("signOutButton"),
                           ButtonRole::standard, nullptr))
    , m_loginLink(textButton(QStringLiteral("Open Login Link"), QStringLiteral("openLoginLink"),
                             ButtonRole::link, nullptr))
    , m_notice(new CodexSettingsNotice)
    , m_updated(styledLabel(QString(), Theme::TextStyle::caption, {}, true, nullptr))
    , m_emptyUsage(new CardFrame)
    , m_bucketGrid(new QWidget)
    , m_bucketLayout(
          new AdaptiveGridLayout({std::nullopt, 280, std::nullopt, Spacing::m}, m_bucketGrid))
    , m_usageDashboard(textButton(QStringLiteral("Open Usage Dashboard"),
                                  QStringLiteral("openUsageDashboard"), ButtonRole::link, nullptr))
    , m_pricing(textButton(QStringLiteral("Open Pricing Docs"), QStringLiteral("openPricingDocs"),
                           ButtonRole::link, nullptr)) {
    // Most child widgets were created with no parent in the initializer list; adding them to
    // layouts under content gives them their owner.
    setObjectName(QStringLiteral("codexSettingsSection"));
    auto* content = new QWidget(this);
    // Everything is stacked in one content column that addContent hands to the card at the end.
    auto* layout = Layout::column(Spacing::l, content, Spacing::around(Spacing::l));

    layout->addWidget(m_header);

    auto* controls = Layout::row(Spacing::m);
    // The four account buttons sit left to right in this order, and the stretch keeps them packed
    // to the left.
    for (QPushButton* button : {m_refresh, m_signIn, m_signOut, m_loginLink})
        controls->addWidget(button);
    controls->addStretch(1);
    layout->addWidget(titledGroup(QStringLiteral("Account Controls"), controls, content));

    layout->addWidget(m_notice);

    auto* usage = Layout::column(Spacing::m);
    auto* usageHeading = new QHBoxLayout;
    usageHeading->addWidget(styledLabel(QStringLiteral("Live Usage Buckets"),
                                        Theme::TextStyle::subheadline, QFont::DemiBold, false,
                                        content));
    usageHeading->addStretch(1);
    usageHeading->addSpacing(Spacing::m);
    m_updated->setObjectName(QStringLiteral("usageUpdated"));
    usageHeading->addWidget(m_updated);
    usage->addLayout(usageHeading);
    m_emptyUsage->setObjectName(QStringLiteral("emptyUsage"));
    m_emptyUsage->setFill(Theme::ColorRole::windowBackground);
    m_emptyUsage->setRadius(Radius::large);
    auto* emptyLayout = Layout::column(Spacing::none, m_emptyUsage, Spacing::around(Spacing::m));
    // A fixed text: the "/status" command the user types in a Codex session is set as code,
    // in one piece.
    auto* emptyText = new QLabel(
        QStringLiteral("No live ChatGPT rate-limit buckets are available yet for this account. "
                       "OpenAI documents current usage in the Codex usage dashboard and the "
                       "<code style=\"white-space: nowrap\">/status</code> command inside an "
                       "active Codex session."),
        m_emptyUsage);
    // Rich text is needed so the code tag above is rendered rather than shown as markup.
    emptyText->setTextFormat(Qt::RichText);
    emptyText->setFont(Theme::font(Theme::TextStyle::callout));
    setTextTone(emptyText, TextTone::secondary);
    emptyText->setObjectName(QStringLiteral("emptyUsageText"));
    emptyText->setWordWrap(true);
    emptyLayout->addWidget(emptyText);
    usage->addWidget(m_emptyUsage);
    m_bucketGrid->setObjectName(QStringLiteral("bucketGrid"));
    usage->addWidget(m_bucketGrid);
    auto* usageBlock = new QWidget(content);
    usageBlock->setLayout(usage);
    layout->addWidget(usageBlock);

    auto* links = Layout::row(Spacing::m);
    for (QPushButton* link : {m_usageDashboard, m_pricing}) {
        link->setFont(Theme::font(Theme::TextStyle::callout));
        links->addWidget(link);
    }
    links->addStretch(1);
    layout->addWidget(titledGroup(QStringLiteral("OpenAI References"), links, content));
    addContent(content);

    // The buttons only start work through runModelTask with the model. The section redraws when
    // the service emits the change signals connected below.
    connect(m_refresh, &QPushButton::clicked, this,
            [this] { runModelTask(m_model, m_service.refreshState()); });
    connect(m_signIn, &QPushButton::clicked, this,
            [this] { runModelTask(m_model, m_service.startChatGPTLogin()); });
    connect(m_signOut, &QPushButton::clicked, this,
            [this] { runModelTask(m_model, m_service.logout()); });
    // The URL is read again at click time, and nothing opens if it has been cleared since the
    // button was last shown.
    connect(m_loginLink, &QPushButton::clicked, this, [this] {
        if (m_service.pendingAuthURL())
            m_service.openWebPage(*m_service.pendingAuthURL());
    });
    // The URLs are captured by value, so the lambdas do not refer to the constructor's arguments
    // after it returns.
    connect(m_usageDashboard, &QPushButton::clicked, this,
            [this, usageDashboardURL] { m_service.openWebPage(usageDashboardURL); });
    connect(m_pricing, &QPushButton::clicked, this,
            [this, pricingURL] { m_service.openWebPage(pricingURL); });

    // Each of these eight signals leads to a full redraw through refreshFromService. Bucket
    // changes take the separate path below because they also reconcile the cards.
    for (auto changed :
         {&SkillDraftingService::helperStateChanged, &SkillDraftingService::accountChanged,
          &SkillDraftingService::requiresOpenAIAuthChanged, &SkillDraftingService::authModeChanged,
          &SkillDraftingService::isLoginInFlightChanged,
          &SkillDraftingService::pendingAuthURLChanged,
          &SkillDraftingService::lastErrorMessageChanged,
          &SkillDraftingService::rateLimitsLastUpdatedAtChanged})
        connect(&m_service, changed, this, &CodexSettingsSection::refreshFromService);
    connect(&m_service, &SkillDraftingService::rateLimitBucketsChanged, this,
            &CodexSettingsSection::refreshBuckets);
    // This draws the first state. refreshBuckets ends by calling refreshFromService again, so the
    // header count matches the cards.
    refreshFromService();
    refreshBuckets();
}

void CodexSettingsSection::refreshFromService() {
    const SkillDraftingService& service = m_service;
    // The header's bucket count is read from the service directly, which is why refreshBuckets
    // must call this method after the list changes.
    m_header->display(service.accountStatusMessage(), helperStateLabel(service.helperState()),
                      planLabel(service.account()), authLabel(service.authMode()),
                      service.rateLimitBuckets().size());

    // Sign-in is offered only when there is no account and the service reports that OpenAI auth is
    // required.
    const bool needsSignIn = !service.account() && service.requiresOpenAIAuth();
    m_signIn->setVisible(needsSignIn);
    // While a login is in flight, the button stays visible with a waiting text and is disabled, so
    // a second login cannot start.
    m_signIn->setText(service.isLoginInFlight() ? QStringLiteral("Waiting for Login...")
                                                : QStringLiteral("Connect ChatGPT"));
    // Without the Codex CLI no sign-in can start; the notice says what to install.
    m_signIn->setDisabled(service.isLoginInFlight() || service.isCodexCLIMissing());
    m_signOut->setVisible(service.account().has_value());
    m_loginLink->setVisible(service.pendingAuthURL().has_value());

    // An error message takes precedence over the sign-in prompt. When neither applies, the notice
    // is hidden and keeps its last text.
    if (service.lastErrorMessage()) {
        m_notice->display(QStringLiteral("Codex needs attention"), *service.lastErrorMessage(),
                          CodexSettingsNotice::Tone::critical);
    } else if (needsSignIn) {
        m_notice->display(QStringLiteral("Sign in to see live usage"),
                          QStringLiteral("Once ChatGPT is connected, Vesk can show the current "
                                         "Codex rate-limit buckets exposed by the app-server."),
                          CodexSettingsNotice::Tone::warning);
    }
    m_notice->setVisible(service.lastErrorMessage() || needsSignIn);

    const std::optional<QDateTime>& updated = service.rateLimitsLastUpdatedAt();
    // The label appears only once the service has a last-updated time for the rate limits.
    m_updated->setText(updated ? QStringLiteral("Updated ") + DateText::time(*updated) : QString());
    m_updated->setVisible(updated.has_value());
}

void CodexSettingsSection::refreshBuckets() {
    // reuseCards receives the current cards, the new bucket list, a match on limitId and a
    // factory. New cards are made inside m_bucketGrid.
    const QList<CodexRateLimitBucket>& buckets = m_service.rateLimitBuckets();
    m_bucketCards = reuseCards(
        *m_bucketLayout, m_bucketCards, buckets,
        [](CodexRateLimitBucketCard* card, const CodexRateLimitBucket& bucket) {
            return card->limitId() == bucket.limitId;
        },
        [this] { return new CodexRateLimitBucketCard(m_bucketGrid); });
    // The cards are indexed by bucket position, so this relies on the list returned by reuseCards
    // lining up one-to-one with buckets.
    for (qsizetype i = 0; i < buckets.size(); ++i)
        m_bucketCards[i]->display(buckets[i]);
    // Exactly one of the empty-usage card and the bucket grid is visible at a time.
    m_emptyUsage->setVisible(buckets.isEmpty());
    m_bucketGrid->setVisible(!buckets.isEmpty());
    // The header counts the buckets.
    refreshFromService();
}
