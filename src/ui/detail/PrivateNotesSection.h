#pragma once

#include "editing/SkillFeatureState.h"
#include "ui/detail/DetailSection.h"

#include <optional>

class BorderedTextEditor;
class DataLabel;
class QPushButton;
class SkillExtras;

// "No private notes yet." without a note, else when it last changed.
QString privateNoteFooter(const std::optional<SkillNote>& note);

// One local-only note for the selected entry. Every change of the editor's text goes straight
// to the model; nothing is kept in the view.
class PrivateNotesSection : public DetailSection {
    Q_OBJECT

public:
    explicit PrivateNotesSection(SkillExtras& extras, QWidget* parent = nullptr);

    void syncWidgets(const SelectedSkill& selected) override;
    ModelChanges followedChanges() const override { return ModelChange::extras; }

private:
    void writeNote();

    SkillExtras& m_extras;
    QPushButton* m_clear;
    BorderedTextEditor* m_editor;
    DataLabel* m_footer;
    std::optional<CatalogEntry> m_entry;
};
