#pragma once

#include "codex/CodexRecords.h"
#include "ui/kit/CardFrame.h"
#include "ui/screens/SettingsSectionCard.h"

#include <QUrl>

#include <optional>

class AdaptiveGridLayout;
class AppModel;
class DataLabel;
class PillLabel;
class QProgressBar;
class QPushButton;
class SkillDraftingService;

// A label over its value on the window background, as the account header shows the helper, plan,
// authentication and bucket count. The value wraps onto as many lines as it needs, so a failure
// sentence reads whole.
class CodexStatChip : public CardFrame {
    Q_OBJECT

public:
    explicit CodexStatChip(const QString& title, QWidget* parent = nullptr);

    QString title() const;
    QString value() const;
    void setValue(const QString& value);

private:
    DataLabel* m_title;
    DataLabel* m_value;
};

// The account line over the four chips.
class CodexAccountHeader : public QWidget {
    Q_OBJECT

public:
    explicit CodexAccountHeader(QWidget* parent = nullptr);

    DataLabel* accountSummary() const { return m_accountSummary; }
    QList<CodexStatChip*> chips() const { return {m_helper, m_plan, m_auth, m_buckets}; }
    void display(const QString& accountSummaryText, const QString& helperState,
                 const QString& planLabel, const QString& authLabel, qsizetype bucketCount);

private:
    DataLabel* m_accountSummary;
    CodexStatChip* m_helper;
    CodexStatChip* m_plan;
    CodexStatChip* m_auth;
    CodexStatChip* m_buckets;
};

// A titled message in a warning or critical colour.
class CodexSettingsNotice : public CardFrame {
    Q_OBJECT

public:
    enum class Tone { warning, critical };

    explicit CodexSettingsNotice(QWidget* parent = nullptr);

    QString title() const;
    QString message() const;
    Tone tone() const { return m_tone; }
    void display(const QString& title, const QString& message, Tone tone);

private:
    DataLabel* m_title;
    DataLabel* m_message;
    Tone m_tone = Tone::warning;
};

// A small title over its value.
class CodexInlineStat : public QWidget {
    Q_OBJECT

public:
    explicit CodexInlineStat(const QString& title, QWidget* parent = nullptr);

    QString value() const;
    void setValue(const QString& value);

private:
    DataLabel* m_value;
};

// One usage window of a limit: how much of it is used, as text and as a bar, its length and
// when it resets.
class CodexRateLimitWindowView : public QWidget {
    Q_OBJECT

public:
    explicit CodexRateLimitWindowView(const QString& title, QWidget* parent = nullptr);

    QString usedText() const;
    QProgressBar* bar() const { return m_bar; }
    CodexInlineStat* length() const { return m_length; }
    CodexInlineStat* resets() const { return m_resets; }
    void display(const CodexRateLimitWindow& window);

private:
    DataLabel* m_used;
    QProgressBar* m_bar;
    CodexInlineStat* m_length;
    CodexInlineStat* m_resets;
};

// One limit: its name and id, and its primary and secondary windows when it has them.
class CodexRateLimitBucketCard : public CardFrame {
    Q_OBJECT

public:
    explicit CodexRateLimitBucketCard(QWidget* parent = nullptr);

    const QString& limitId() const { return m_limitId; }
    QString displayName() const;
    CodexRateLimitWindowView* primary() const { return m_primary; }
    CodexRateLimitWindowView* secondary() const { return m_secondary; }
    void display(const CodexRateLimitBucket& bucket);

private:
    QString m_limitId;
    DataLabel* m_name;
    PillLabel* m_idPill;
    CodexRateLimitWindowView* m_primary;
    CodexRateLimitWindowView* m_secondary;
};

// The Codex account and usage card of the settings screen: the helper's state, the account and
// its sign-in and sign-out, the live usage buckets, and two pages about usage and pricing.
class CodexSettingsSection : public SettingsSectionCard {
    Q_OBJECT

public:
    CodexSettingsSection(AppModel& model, SkillDraftingService& draftingService,
                         const QUrl& pricingURL, const QUrl& usageDashboardURL,
                         QWidget* parent = nullptr);

    static QString helperStateLabel(const CodexHelperState& state);
    static QString planLabel(const std::optional<CodexAccountSummary>& account);
    static QString authLabel(const std::optional<QString>& authMode);
    // Rounded half away from zero, as in "43% used"; a missing or unusable value is 0.
    static QString formatUsedPercent(std::optional<double> usedPercent);
    // The share of the bar that is filled, from 0 to 1.
    static double usedFraction(std::optional<double> usedPercent);
    static QString formatWindowLength(std::optional<qint64> windowDurationMins);
    // The time of day of a reset, as in "9:07 PM"; "Unknown" when missing or unusable.
    static QString formatResetTime(std::optional<double> resetsAt);

    CodexAccountHeader* accountHeader() const { return m_header; }
    QPushButton* refreshButton() const { return m_refresh; }
    QPushButton* signInButton() const { return m_signIn; }
    QPushButton* signOutButton() const { return m_signOut; }
    QPushButton* loginLinkButton() const { return m_loginLink; }
    CodexSettingsNotice* notice() const { return m_notice; }
    DataLabel* updatedLabel() const { return m_updated; }
    CardFrame* emptyUsage() const { return m_emptyUsage; }
    QList<CodexRateLimitBucketCard*> bucketCards() const { return m_bucketCards; }
    QPushButton* usageDashboardButton() const { return m_usageDashboard; }
    QPushButton* pricingButton() const { return m_pricing; }

private:
    void refreshFromService();
    void refreshBuckets();

    AppModel& m_model;
    SkillDraftingService& m_service;
    CodexAccountHeader* m_header;
    QPushButton* m_refresh;
    QPushButton* m_signIn;
    QPushButton* m_signOut;
    QPushButton* m_loginLink;
    CodexSettingsNotice* m_notice;
    DataLabel* m_updated;
    CardFrame* m_emptyUsage;
    QWidget* m_bucketGrid;
    AdaptiveGridLayout* m_bucketLayout;
    QList<CodexRateLimitBucketCard*> m_bucketCards;
    QPushButton* m_usageDashboard;
    QPushButton* m_pricing;
};
