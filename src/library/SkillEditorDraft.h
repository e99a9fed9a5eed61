#pragma once

#include "library/SkillModels.h"

#include <QList>
#include <QString>

#include <optional>

// The editor's working copy of one skill's name, description and body; only saving or renaming
// writes it to disk.
struct SkillEditorDraft {
    QString name;
    QString description;
    QString body;

    bool operator==(const SkillEditorDraft&) const = default;

    // The draft that shows the skill as it is on disk.
    static SkillEditorDraft of(const LocalSkill& skill);
};

// True when the draft differs from the selected skill in name, description or body, compared
// exactly (a trailing space or newline counts). False when no local skill is selected.
bool hasUnsavedChanges(const SkillEditorDraft& draft, const LocalSkill* selected);

// The message shown under the editor when the draft cannot be saved: a blank name, or a name
// whose slug another skill of the same directory already uses. None without a selected skill.
std::optional<QString> draftValidationMessage(const SkillEditorDraft& draft,
                                              const LocalSkill* selected,
                                              const QList<LocalSkill>& localSkills);
