#pragma once

#include "library/CatalogEntry.h"
#include "library/GitRepositoryModels.h"

#include <QFrame>
#include <QList>

#include <optional>

class AppModel;
class DataLabel;
class GitHubSources;
class QLabel;
class QLineEdit;
class QVBoxLayout;
class SkillCatalog;
class StatusPill;
class WorkspaceSession;

// "N GitHub review(s) pending", else "N hosted review(s) pending", else "No pending reviews".
QString menuBarPendingSummary(qsizetype gitHubReviews, qsizetype hostedReviews);

// The panel of the tray icon: whether reviews wait, a quick search over the catalog, the pending
// GitHub and hosted reviews, the latest activity, a refresh and the way back to the window. It
// keeps only its search text; everything else it reads from the model as it changes.
class MenuBarView : public QFrame {
    Q_OBJECT

public:
    static constexpr int quickSearchRowLimit = 8;
    static constexpr int reviewRowLimit = 4;
    static constexpr int activityRowLimit = 5;

    // `workspaceSession` is null while the collaboration surface is off.
    MenuBarView(AppModel& model, SkillCatalog& catalog, GitHubSources& gitHub,
                WorkspaceSession* workspaceSession, QWidget* parent = nullptr);

    QLineEdit* quickSearchField() const { return m_quickSearch; }

Q_SIGNALS:
    // The user chose something the main window shows, or "Open App".
    void openMainWindowRequested();

private:
    struct ReviewSection;
    void refreshFromModel();
    void refreshQuickSearch();
    void pickQuickSearchResult(int row);
    // The source of the GitHub review row, as the row shows it.
    std::optional<GitRepositorySource> gitHubReviewSource(qsizetype row) const;
    // The entry of the hosted review row, as the row shows it.
    std::optional<CatalogEntry> hostedReviewEntry(qsizetype row) const;

    AppModel& m_model;
    SkillCatalog& m_catalog;
    GitHubSources& m_gitHub;
    WorkspaceSession* m_workspaceSession;
    QVBoxLayout* m_layout;
    DataLabel* m_summary;
    StatusPill* m_status;
    QLineEdit* m_quickSearch;
    QLabel* m_quickSearchCaption;
    QLabel* m_quickSearchEmpty;
    QList<QWidget*> m_quickSearchRows;
    QStringList m_quickSearchIDs;
    ReviewSection* m_gitHubReviews;
    QList<GitRepositorySource> m_gitHubReviewSources;
    ReviewSection* m_hostedReviews;
    QList<CatalogEntry> m_hostedReviewEntries;
    QLabel* m_activityEmpty;
    QList<QWidget*> m_activityRows;
};
