#pragma once

#include <QWidget>

class AppModel;
class CatalogView;
class DataLabel;
class QComboBox;
class QPushButton;
class QSettings;
class QStackedWidget;
class SkillCatalog;
class SkillExtras;
class SkillsSplitView;

// The subtitle under "Skills": the selected collection, else whether every indexed skill
// shows, else how many of them pass the filters.
QString skillsSubtitle(const std::optional<QString>& selectedCollectionName, int filtered,
                       int total);

// The header of the Skills screen: the title and subtitle, the "Sort" and "Status" pickers and,
// with the drafting assistant on, "Create Skill".
class SkillsWorkspaceHeader : public QWidget {
    Q_OBJECT

public:
    SkillsWorkspaceHeader(AppModel& model, SkillCatalog& skillCatalog, SkillExtras& extras,
                          const CatalogView& catalog, QWidget* parent = nullptr);

protected:
    void paintEvent(QPaintEvent* event) override;

private:
    void refreshFromModel();

    AppModel& m_model;
    SkillCatalog& m_skillCatalog;
    SkillExtras& m_extras;
    const CatalogView& m_catalog;
    DataLabel* m_subtitle;
    QComboBox* m_sortPicker;
    QComboBox* m_statusPicker;
    QPushButton* m_createSkill;
};

// The Skills destination: a progress indicator until the model's first refresh has published
// the user's own skills (an empty catalog until that refresh has ended), then the header, a
// separator line and the catalog beside the detail column.
class SkillsWorkspaceView : public QWidget {
    Q_OBJECT

public:
    SkillsWorkspaceView(AppModel& model, QSettings& sceneStorage, QWidget* parent = nullptr);

    CatalogView* catalog() const { return m_catalog; }
    SkillsSplitView* splitView() const { return m_splitView; }

private:
    void refreshFromModel();

    AppModel& m_model;
    QStackedWidget* m_pages;
    CatalogView* m_catalog;
    SkillsSplitView* m_splitView;
};
