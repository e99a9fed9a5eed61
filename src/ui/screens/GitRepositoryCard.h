#pragma once

#include "library/GitRepositoryModels.h"
#include "ui/kit/LabelValuePill.h"
#include "ui/kit/ScreenCard.h"

class CardFrame;
class DataLabel;
class FitRow;
class PillLabel;
class QComboBox;
class QPushButton;
class SelectableText;
class StatusPill;

// A label and its value on a capsule, for a source's branch and commits.
class GitHubMetaPill : public LabelValuePill {
    Q_OBJECT

public:
    using LabelValuePill::LabelValuePill;
};

// One tracked GitHub source on the sources screen: its name, address, branch and commits, its
// tracked folder, its missing checkout, its fetch error or the update waiting for approval, and
// the actions on it.
// The actions are signals; the screen decides what each one does. Two experiments add the
// sync policy menu and the review lines with their buttons.
class GitRepositoryCard : public ScreenCard {
    Q_OBJECT

public:
    explicit GitRepositoryCard(QWidget* parent = nullptr);

    // The first 7 characters of a commit id.
    static QString shortCommit(const QString& commit);

    const GitRepositorySource& source() const { return m_source; }
    // `sourcesEnabled`: the GitHub sources experiment is on, so refreshes clone and fetch.
    // `refreshing`: git is fetching the sources right now.
    void display(const GitRepositorySource& source, bool sourcesEnabled, bool refreshing,
                 bool autoApplyEnabled, bool reviewQueueEnabled, const QString& reviewSummary);

Q_SIGNALS:
    void updateSyncPolicy(GitRepositorySyncPolicy policy);
    void refresh();
    void reviewNow();
    void reviewLater();
    void approve();
    void remove();

private:
    QPushButton* addButton(const QString& text, const QString& objectName);

    GitRepositorySource m_source;
    DataLabel* m_name;
    PillLabel* m_newBadge;
    SelectableText* m_address;
    StatusPill* m_status;
    GitHubMetaPill* m_branch;
    GitHubMetaPill* m_applied;
    GitHubMetaPill* m_fetched;
    SelectableText* m_tracking;
    QWidget* m_syncPolicyRow;
    QComboBox* m_syncPolicy;
    CardFrame* m_errorBox;
    DataLabel* m_checkoutMissing;
    DataLabel* m_error;
    CardFrame* m_pendingBox;
    DataLabel* m_summary;
    DataLabel* m_unapprovedCheckout;
    DataLabel* m_notReviewed;
    DataLabel* m_lastReviewed;
    DataLabel* m_deferred;
    DataLabel* m_upToDate;
    DataLabel* m_notFetched;
    DataLabel* m_sourcesOff;
    FitRow* m_buttons;
    QPushButton* m_refresh;
    QPushButton* m_review;
    QPushButton* m_later;
    QPushButton* m_approve;
    QPushButton* m_remove;
};
