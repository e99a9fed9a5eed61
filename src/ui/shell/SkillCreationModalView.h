#pragma once

#include <QDialog>

class AppModel;
class SkillCatalog;
class SkillCreationView;
class SkillDraftingService;
class SkillEditor;

// The sheet that holds the skill creation window. Escape and the window's close button act as
// the window's Cancel, so a draft is never dropped without asking; every closing clears the
// request and the draft. The main window clears the model's flag when it closes.
class SkillCreationModalView : public QDialog {
    Q_OBJECT

public:
    SkillCreationModalView(AppModel& model, SkillCatalog& catalog, SkillEditor& editor,
                           SkillDraftingService& draftingService, QWidget* parent);

    SkillCreationView* creationView() const { return m_view; }
    // Closes the sheet whatever it shows.
    void dismiss();
    void reject() override;

private:
    SkillCreationView* m_view;
    bool m_dismissed = false;
};
