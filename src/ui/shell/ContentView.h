#pragma once

#include "library/CatalogEntry.h"
#include "model/PendingConfirmation.h"
#include "ui/kit/AdaptiveGridLayout.h"
#include "ui/shell/SkillCreationModalView.h"

#include <QDialog>
#include <QMessageBox>
#include <QPointer>
#include <QWidget>

class AppModel;
class DirectoriesView;
class ExperimentsView;
class FirstLaunchWelcomeScreen;
class GitHubSourceQuickAddPopover;
class GitHubSourcesView;
class QPropertyAnimation;
class QSettings;
class QStackedWidget;
class SettingsView;
class SidebarView;
class SkillDraftingService;
class SkillsWorkspaceView;

// The text of the GitHub update alert for a source with `changedFiles` files waiting.
QString gitHubUpdateMessage(const QString& sourceName, qsizetype changedFiles);
// The text of the hosted workspace update alert for the entry; empty without a pending review.
QString hostedWorkspaceUpdateMessage(const CatalogEntry& entry);

// The main window's content: the sidebar beside the screen of the chosen destination, the
// first-launch welcome over both while onboarding runs, and the model's error, review prompts
// and pending confirmation as alerts, one at a time. Every alert follows the model: it opens
// when its state is set, closing it clears that state, and it closes when the model clears it.
class ContentView : public QWidget {
    Q_OBJECT

public:
    ContentView(AppModel& model, SkillDraftingService& draftingService, QSettings& sceneStorage,
                QWidget* parent = nullptr);

    // The card grids of the directories screen: two columns of 288 to 520, 18 apart.
    static GridColumns directoryGridColumns();
    // The source grid of the sources screen: two columns of 288 to 520, 18 apart.
    static GridColumns sourceGridColumns();

    SidebarView* sidebar() const { return m_sidebar; }
    SkillsWorkspaceView* skillsWorkspace() const { return m_skills; }
    ExperimentsView* experiments() const { return m_experiments; }
    DirectoriesView* directories() const { return m_directories; }
    GitHubSourcesView* sources() const { return m_sources; }
    SettingsView* settings() const { return m_settings; }
    FirstLaunchWelcomeScreen* welcome() const { return m_welcome; }
    QWidget* currentDestination() const;
    // The alert on screen, if any.
    QMessageBox* alert() const { return m_alert; }
    SkillCreationModalView* skillCreationSheet() const { return m_sheet; }

protected:
    void resizeEvent(QResizeEvent* event) override;

private:
    enum class Alert { none, error, confirmation, gitHubReview, hostedReview };

    void refreshDestination();
    void refreshWelcome();
    void refreshAlerts();
    void refreshSheet();
    Alert dueAlert() const;
    bool isStillDue(Alert alert) const;
    void openAlert(Alert alert);
    void closeAlertForModel();
    void alertClosed(QMessageBox* box, Alert alert);
    GitHubSourceQuickAddPopover* quickAddPopover() const;

    AppModel& m_model;
    SkillDraftingService& m_draftingService;
    QWidget* m_shell;
    SidebarView* m_sidebar;
    QStackedWidget* m_destinations;
    SkillsWorkspaceView* m_skills;
    ExperimentsView* m_experiments;
    DirectoriesView* m_directories;
    SettingsView* m_settings;
    GitHubSourcesView* m_sources;
    FirstLaunchWelcomeScreen* m_welcome;
    QPropertyAnimation* m_welcomeFade;
    bool m_welcomeShown = false;

    QPointer<QMessageBox> m_alert;
    Alert m_alertKind = Alert::none;
    bool m_closingForModel = false;
    // What the open alert was built from: the confirmation to run, the prompt it answers and
    // the GitHub source or catalog entry that prompt was about.
    std::optional<PendingConfirmation> m_shownConfirmation;
    std::optional<QUuid> m_shownPromptID;
    std::optional<QUuid> m_shownGitHubSourceID;
    std::optional<CatalogEntry> m_shownHostedEntry;
    QPointer<SkillCreationModalView> m_sheet;
};
