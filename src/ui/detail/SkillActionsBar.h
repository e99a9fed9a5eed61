#pragma once

#include "ui/detail/DetailSection.h"

#include <optional>

class AppModel;
class FitRow;
class InstallMenuButton;
class QPushButton;
class SkillCatalog;
class SkillEditor;
class SkillInstalls;

// The actions card: save and revert the editor draft, rename, delete, share, install, approve a
// shared update and reveal the skill's folder. Which buttons show and which are enabled follows
// the entry and the model; the buttons stand in one row while it fits, else in one column.
class SkillActionsBar : public DetailSection {
    Q_OBJECT

public:
    SkillActionsBar(AppModel& model, SkillCatalog& catalog, SkillEditor& editor,
                    SkillInstalls& installs, QWidget* parent = nullptr);

    void syncWidgets(const SelectedSkill& selected) override;
    // Enables the buttons that hang on the draft; the column calls it on every change of the
    // draft instead of a whole sync.
    void showDraftState(const SelectedSkill& selected);
    ModelChanges followedChanges() const override {
        return ModelChange::installs | ModelChange::workspace;
    }

private:
    QPushButton* addButton(const QString& text, const QString& objectName);
    void save();

    AppModel& m_model;
    SkillCatalog& m_catalog;
    SkillEditor& m_editor;
    SkillInstalls& m_installs;
    FitRow* m_buttons;
    QPushButton* m_save;
    QPushButton* m_revert;
    QPushButton* m_rename;
    QPushButton* m_delete;
    QPushButton* m_share;
    InstallMenuButton* m_install;
    QPushButton* m_installLocally;
    QPushButton* m_approve;
    QPushButton* m_reveal;
    // The entry the buttons were last set for; the approval acts on it.
    std::optional<CatalogEntry> m_shownEntry;
    // True while a save started here runs: a second click cannot start another.
    bool m_isSaving = false;
};
