#pragma once

#include "codex/CodexRecords.h"
#include "ui/kit/BorderedTextEditor.h"
#include "ui/kit/Theme.h"

#include <QMessageBox>
#include <QPointer>
#include <QWidget>

#include <optional>

class AppModel;
class BusyIndicator;
class DataLabel;
class QPushButton;
class QStackedWidget;
class QVBoxLayout;
class SkillCatalog;
class SkillCreationOutlinedField;
class SkillDraftingService;
class SkillEditor;
class SymbolView;

// The skill creation window: the user describes a skill, Codex drafts it, the user edits and
// refines the draft and saves it into the managed library. Step 1 is the request, step 2 the
// draft; the draft itself lives in the drafting service, the window keeps only the refine
// prompt. It asks to close through `dismissRequested`.
//
// A save may wait for another operation to let go of the model's turn. Meanwhile the window
// shows it, keeps the draft it is saving, and cannot be cancelled; a save whose window was
// closed meanwhile still runs, and does nothing to a window opened since.
class SkillCreationView : public QWidget {
    Q_OBJECT

public:
    // The line under the title that says why drafting is not available.
    struct Status {
        QString title;
        QString message;
        QString systemImage;
        Theme::NamedColor color;

        bool operator==(const Status&) const = default;
    };

    SkillCreationView(AppModel& model, SkillCatalog& catalog, SkillEditor& editor,
                      SkillDraftingService& draftingService, QWidget* parent = nullptr);

    std::optional<Status> generationStatus() const;
    // Every catalog entry, in catalog order, for the drafting prompt to steer clear of.
    QList<ExistingSkillSummary> existingSkills() const;

    bool isCheckingAvailability() const { return m_isCheckingAvailability; }
    const QString& refinementPrompt() const { return m_refinementPrompt; }
    // The discard confirmation while it is shown.
    QMessageBox* discardConfirmation() const { return m_discardConfirmation; }

    // The window's actions, as its buttons and keys run them.
    void generateDraft();
    void refineDraft();
    void saveDraft();
    // Does nothing while a save is under way.
    void cancel();
    void discardAndClose();
    // Clears the request, the draft and the refine prompt; every closing ends with it.
    void resetForm();

    DataLabel* stepLabel() const { return m_stepLabel; }
    QWidget* statusBanner() const { return m_statusBanner; }
    DataLabel* statusTitle() const { return m_statusTitle; }
    DataLabel* statusMessage() const { return m_statusMessage; }
    SymbolView* statusSymbol() const { return m_statusSymbol; }
    QWidget* requestStep() const { return m_requestStep; }
    QWidget* draftStep() const { return m_draftStep; }
    BorderedTextEditor* requestEditor() const { return m_requestEditor; }
    SkillCreationOutlinedField* nameField() const { return m_nameField; }
    SkillCreationOutlinedField* descriptionField() const { return m_descriptionField; }
    BorderedTextEditor* instructionsEditor() const { return m_instructionsEditor; }
    DataLabel* initialPrompt() const { return m_initialPrompt; }
    BorderedTextEditor* refineEditor() const { return m_refineEditor; }
    QWidget* supportingFiles() const { return m_supportingFiles; }
    QPushButton* refineButton() const { return m_refine; }
    QPushButton* cancelButton() const { return m_cancel; }
    QPushButton* draftButton() const { return m_draft; }
    QPushButton* saveButton() const { return m_save; }
    DataLabel* savingNote() const { return m_savingNote; }
    BusyIndicator* actionSpinner() const { return m_actionSpinner; }
    BusyIndicator* refineSpinner() const { return m_refineSpinner; }

Q_SIGNALS:
    void dismissRequested();

protected:
    void showEvent(QShowEvent* event) override;

private:
    QWidget* makeRequestStep();
    QWidget* makeDraftStep();
    QWidget* makeStatusBanner();
    QWidget* makeActionBar();
    void checkAvailability();
    void setCheckingAvailability(bool checking);
    void setRefinementPrompt(const QString& prompt);
    void setSaving(bool saving);
    void finishSaving(quint64 session, bool created);
    void showDiscardConfirmation();
    void refreshFromService();
    void refreshSupportingFiles();

    AppModel& m_model;
    SkillCatalog& m_catalog;
    SkillEditor& m_editor;
    SkillDraftingService& m_service;
    bool m_isCheckingAvailability = true;
    bool m_startedAvailabilityCheck = false;
    bool m_isSaving = false;
    // Counts the window's openings: every closing ends with resetForm, which starts the next.
    quint64 m_session = 0;
    QString m_refinementPrompt;
    QPointer<QMessageBox> m_discardConfirmation;

    QStackedWidget* m_phases;
    DataLabel* m_stepLabel;
    QWidget* m_statusBanner;
    SymbolView* m_statusSymbol;
    DataLabel* m_statusTitle;
    DataLabel* m_statusMessage;
    QStackedWidget* m_steps;
    QWidget* m_requestStep;
    QWidget* m_draftStep;
    BorderedTextEditor* m_requestEditor;
    SkillCreationOutlinedField* m_nameField;
    SkillCreationOutlinedField* m_descriptionField;
    BorderedTextEditor* m_instructionsEditor;
    DataLabel* m_initialPrompt;
    BorderedTextEditor* m_refineEditor;
    BusyIndicator* m_refineSpinner;
    QPushButton* m_refine;
    QWidget* m_supportingFiles;
    QVBoxLayout* m_supportingFileRows;
    QList<SuggestedSkillSupportingFile> m_shownSupportingFiles;
    DataLabel* m_savingNote;
    BusyIndicator* m_actionSpinner;
    QPushButton* m_cancel;
    QPushButton* m_draft;
    QPushButton* m_save;
};
