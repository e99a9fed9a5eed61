#pragma once

#include <QWidget>

class AppModel;
class CatalogListModel;
class EmptyStateWidget;
class GitHubSources;
class QListView;
class QPushButton;
class QStackedWidget;
class SkillCatalog;
class SkillExtras;
class SkillInstalls;
class WorkspaceSession;

// What the catalog's empty state says, and which of its buttons it offers.
struct CatalogEmptyStateContent {
    QString title;
    QString systemImage;
    QString description;
    bool showSourcesAction = false;
    bool showChooseWorkspace = false;
    bool showGitHubAction = false;
    bool githubEnabled = false;
    // The search or the status filter hides every entry of a catalog that has some.
    bool showClearFilters = false;

    bool operator==(const CatalogEmptyStateContent&) const = default;
};

// `workspaceSession` is null while the collaboration surface is off.
CatalogEmptyStateContent catalogEmptyState(const AppModel& model, const SkillCatalog& catalog,
                                           const SkillExtras& extras, const SkillInstalls& installs,
                                           const GitHubSources& gitHub,
                                           const WorkspaceSession* workspaceSession);

// The catalog column: the model's filtered entries as a selectable list, or the empty state
// when none is left. A click asks the model to select the row; the highlighted row always
// follows the model's selection, so a selection the model holds back for a confirmation leaves
// the old row highlighted.
class CatalogView : public QWidget {
    Q_OBJECT

public:
    CatalogView(AppModel& model, SkillCatalog& catalog, SkillExtras& extras,
                SkillInstalls& installs, GitHubSources& gitHub, WorkspaceSession* workspaceSession,
                QWidget* parent = nullptr);

    QListView* list() const { return m_list; }
    const CatalogListModel& rows() const { return *m_rows; }
    int filteredCount() const;
    bool isShowingEmptyState() const;

Q_SIGNALS:
    // The shown entries changed (their number may have).
    void entriesShown();

private:
    void refreshEntries();
    void refreshEmptyState();
    void showModelSelection();
    void userChangedSelection();

    AppModel& m_model;
    SkillCatalog& m_catalog;
    SkillExtras& m_extras;
    SkillInstalls& m_installs;
    GitHubSources& m_gitHub;
    WorkspaceSession* m_workspaceSession;
    QStackedWidget* m_pages;
    QListView* m_list;
    CatalogListModel* m_rows;
    EmptyStateWidget* m_emptyState;
    QPushButton* m_openSources;
    QPushButton* m_chooseWorkspace;
    QPushButton* m_gitHubAction;
    QPushButton* m_clearFilters;
    bool m_showingModelSelection = false;
};
