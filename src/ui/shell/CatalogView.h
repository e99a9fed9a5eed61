#pragma once

#include <QWidget>

class AppModel;
class CatalogListModel;
class EmptyStateWidget;
class QListView;
class QPushButton;
class QStackedWidget;

// What the catalog's empty state says, and which of its buttons it offers.
struct CatalogEmptyStateContent {
    QString title;
    QString systemImage;
    QString description;
    bool showSourcesAction = false;
    bool showChooseWorkspace = false;
    bool showGitHubAction = false;
    bool githubEnabled = false;

    bool operator==(const CatalogEmptyStateContent&) const = default;
};

CatalogEmptyStateContent catalogEmptyState(const AppModel& model);

// The catalog column: the model's filtered entries as a selectable list, or the empty state
// when none is left. A click asks the model to select the row; the highlighted row always
// follows the model's selection, so a selection the model holds back for a confirmation leaves
// the old row highlighted.
class CatalogView : public QWidget {
    Q_OBJECT

public:
    explicit CatalogView(AppModel& model, QWidget* parent = nullptr);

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
    QStackedWidget* m_pages;
    QListView* m_list;
    CatalogListModel* m_rows;
    EmptyStateWidget* m_emptyState;
    QPushButton* m_openSources;
    QPushButton* m_chooseWorkspace;
    QPushButton* m_gitHubAction;
    bool m_showingModelSelection = false;
};
