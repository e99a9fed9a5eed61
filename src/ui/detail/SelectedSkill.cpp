/*
 * Gathers four things into one value: the entry, its effective content from SkillExtras, the
 * editor's unsaved-changes flag and the editor's validation message.
 */
#include "ui/detail/SelectedSkill.h"

#include "model/SkillEditor.h"
#include "model/SkillExtras.h"

SelectedSkill SelectedSkill::of(const CatalogEntry& entry, const SkillEditor& editor,
                                const SkillExtras& extras) {
    return SelectedSkill{entry, extras.effectiveContent(entry), editor.hasUnsavedChanges(),
                         editor.draftValidationMessage()};
}
