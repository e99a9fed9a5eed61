#pragma once

#include "editing/SkillFeatureState.h"
#include "ui/detail/DetailSection.h"

#include <optional>

class BorderedTextEditor;
class DataLabel;
class QPushButton;
class QTimer;
class SkillExtras;

// "No private notes yet." without a note, else when it last changed.
QString privateNoteFooter(const std::optional<SkillNote>& note);

// One local-only note for the selected entry. Typing is one edit: the text reaches the model
// when the editor loses focus, after a pause in the typing, before another entry shows and
// before the section hides or the application quits, so one edit writes one activity line.
class PrivateNotesSection : public DetailSection {
    Q_OBJECT

public:
    explicit PrivateNotesSection(SkillExtras& extras, QWidget* parent = nullptr);

    void syncWidgets(const SelectedSkill& selected) override;
    ModelChanges followedChanges() const override { return ModelChange::extras; }

    // How long the typing rests before the text is written.
    static constexpr int typingPauseMs = 1500;

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;
    void hideEvent(QHideEvent* event) override;

private:
    // Writes the typed text when an edit is waiting.
    void commitNote();

    SkillExtras& m_extras;
    QPushButton* m_clear;
    BorderedTextEditor* m_editor;
    DataLabel* m_footer;
    QTimer* m_typingPause;
    std::optional<CatalogEntry> m_entry;
    bool m_editWaiting = false;
};
