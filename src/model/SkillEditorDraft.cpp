/*
 * Compares an editor draft with the stored name, summary and body of the selected local skill, and
 * checks a draft before it is saved: the draft needs a name that is not blank and a slug that no
 * other skill in the selected skill's directory uses.
 */
#include "model/SkillEditorDraft.h"

#include "library/Frontmatter.h"
#include "library/TextUtilities.h"

SkillEditorDraft SkillEditorDraft::of(const LocalSkill& skill) {
    return {skill.name, skill.summary, skill.body};
}

// False with no selection, so an editor showing no skill never counts as unsaved.
bool hasUnsavedChanges(const SkillEditorDraft& draft, const LocalSkill* selected) {
    return selected && draft != SkillEditorDraft::of(*selected);
}

std::optional<QString> draftValidationMessage(const SkillEditorDraft& draft,
                                              const LocalSkill* selected,
                                              const QList<LocalSkill>& localSkills) {
    if (!selected)
        return std::nullopt;
    const QString name = trimmedWhitespaceAndNewlines(draft.name);
    if (name.isEmpty())
        return QStringLiteral("A skill needs a name before it can be saved.");
    const QString slug = slugify(name);
    // Only skills of the same directory can collide with the skill's folder name.
    for (const LocalSkill& other : localSkills) {
        // The selected skill itself is skipped, so keeping its own name never counts as a
        // collision.
        if (other.rootID != selected->rootID || other.id == selected->id)
            continue;
        if (other.slug == slug)
            return QStringLiteral("Another skill in this directory already uses the slug \"") +
                   slug + QStringLiteral("\".");
    }
    return std::nullopt;
}
