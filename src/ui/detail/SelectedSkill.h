#pragma once

#include "library/CatalogEntry.h"
#include "library/SkillEditorDraft.h"

#include <QString>

#include <optional>

class SkillEditor;
class SkillExtras;

// The selected catalog entry with what several sections read from the model for it, worked out
// once per change of the model rather than once per section.
struct SelectedSkill {
    CatalogEntry entry;
    // The draft for a local skill, else the entry's own texts.
    SkillEditorDraft effectiveContent;
    bool hasUnsavedChanges = false;
    std::optional<QString> draftValidationMessage;

    static SelectedSkill of(const CatalogEntry& entry, const SkillEditor& editor,
                            const SkillExtras& extras);
};
