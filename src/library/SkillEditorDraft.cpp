/*
 * Compares an editor draft with the selected skill, by building a draft from the skill's name,
 * summary and body, and checks the draft's name by letting SkillFileService's slug check throw.
 */
#include "library/SkillEditorDraft.h"

#include "library/SkillFileService.h"

SkillEditorDraft SkillEditorDraft::of(const LocalSkill& skill) {
    return {skill.name, skill.summary, skill.body};
}

bool hasUnsavedChanges(const SkillEditorDraft& draft, const LocalSkill* selected) {
    return selected && draft != SkillEditorDraft::of(*selected);
}

std::optional<QString> draftValidationMessage(const SkillEditorDraft& draft,
                                              const LocalSkill* selected,
                                              const QList<LocalSkill>& localSkills) {
    if (!selected)
        return std::nullopt;
    try {
        // Only the thrown message is used; the slug this returns is dropped.
        SkillFileService().validatedSlug(draft.name, *selected, localSkills);
    } catch (const SkillFileError& error) {
        return error.message();
    }
    return std::nullopt;
}
