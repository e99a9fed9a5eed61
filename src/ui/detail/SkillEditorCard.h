#pragma once

#include "ui/detail/DetailSection.h"
#include "ui/kit/TextTone.h"

#include <optional>

class BorderedTextEditor;
class DataLabel;
class ExactPlainText;
class QFont;
class QLineEdit;
class QPlainTextEdit;
class SkillEditor;

// A text the editor card shows in a tone.
struct ToneText {
    QString text;
    TextTone tone = TextTone::secondary;

    bool operator==(const ToneText&) const = default;
};

// What the editor card knows of the entry and the draft to choose its texts.
struct EditorState {
    bool editable = false;      // the entry has a local skill
    bool linkedInstall = false; // the local skill is the managed copy of a GitHub skill
    bool hasUnsavedChanges = false;
    bool hasRepositorySkill = false;
    std::optional<QString> validationMessage;
};

// "Unsaved changes", "Saved" or "Read-only".
ToneText editorSaveState(const EditorState& state);
// The one line under the body: why the draft cannot be saved, else what saving touches, else how
// to get an editable copy.
ToneText editorMessage(const EditorState& state);
// The body editor's height for a number of lines of its font: whole-point lines and 24 points
// of padding.
int editorHeight(const QFont& font, qreal lineCount);

// The editor card: the selected skill's name, description and body, written through to the
// model's draft at every keystroke, with the draft's save state, a message and the rename target.
// Every character the user did not touch reaches the draft as it was loaded. An entry without a
// local skill shows its own texts in read-only fields.
class SkillEditorCard : public DetailSection {
    Q_OBJECT

public:
    SkillEditorCard(SkillEditor& editor, qreal visibleLineCount, QWidget* parent = nullptr);

    void syncWidgets(const SelectedSkill& selected) override;
    ModelChanges followedChanges() const override { return ModelChange::draft; }

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    void writeDraft();

    SkillEditor& m_editor;
    DataLabel* m_saveState;
    QLineEdit* m_name;
    QLineEdit* m_description;
    BorderedTextEditor* m_bodyBox;
    QPlainTextEdit* m_body;
    // The body exactly as loaded, with the user's edits: what the draft gets.
    ExactPlainText* m_bodyText;
    DataLabel* m_message;
    DataLabel* m_renameTarget;
    // False while the card shows texts that are not the draft (a read-only entry's own texts).
    bool m_showsDraft = false;
};
