#pragma once

#include "library/SkillEditorDraft.h"
#include "library/SkillModels.h"
#include "library/VeskError.h"

#include <QList>
#include <QString>

// Why the skill file service refused to write.
class SkillFileError : public VeskError {
public:
    enum class Kind { duplicateSlug, missingName, unsupportedInstallTarget, changedOnDisk };

    static SkillFileError duplicateSlug(const QString& slug);
    static SkillFileError missingName();
    static SkillFileError unsupportedInstallTarget();
    // The document no longer holds what the skill was loaded from.
    static SkillFileError changedOnDisk(const QString& documentPath);

    Kind kind() const noexcept { return m_kind; }
    // The slug of a duplicateSlug error; empty otherwise.
    const QString& slug() const noexcept { return m_slug; }

private:
    SkillFileError(Kind kind, QString slug, const QString& message);

    Kind m_kind;
    QString m_slug;
};

// Writes and moves skills for the editor. Every check runs before anything is written, and
// nothing already on disk is ever replaced by a new skill folder or a move. `skills` is the
// last scan's list; it is only read.
class SkillFileService {
public:
    // The slug for `name`, unique among the other skills of the edited skill's root unless the
    // skill's own name already gives it. Throws SkillFileError.
    QString validatedSlug(const QString& name, const LocalSkill& skill,
                          const QList<LocalSkill>& skills) const;

    // Where the skill would live under `name`: a sibling folder named by the slug, or
    // "<slug>.md" beside a legacy command file.
    QString destinationPath(const LocalSkill& skill, const QString& name) const;

    // The slug for renaming the skill to `name`; refuses a destination taken by anything but
    // the skill itself. Throws SkillFileError.
    QString validateRename(const LocalSkill& skill, const QString& name,
                           const QList<LocalSkill>& skills) const;

    // Creates "<root>/<slug>/SKILL.md" and gives the new folder. Throws SkillFileError or
    // FileSystemError.
    QString createSkill(const SkillEditorDraft& draft, const QString& rootPath,
                        SkillRootKind rootKind, const QList<LocalSkill>& skills) const;

    // Rewrites the skill's document from the draft, with the slug as its name. Frontmatter
    // lines of other keys stay exactly as they were, and so do the description's when the
    // draft leaves it unchanged. A document whose content no longer has the skill's content
    // hash is left alone (changedOnDisk): writing would undo that change.
    // Throws SkillFileError or FileSystemError.
    void saveSkill(const SkillEditorDraft& draft, const LocalSkill& skill,
                   const QList<LocalSkill>& skills) const;

    // Moves the skill's folder (or command file) to the path of the new name and gives it; the
    // content is not touched. Throws SkillFileError or FileSystemError.
    QString renameSkill(const LocalSkill& skill, const QString& name,
                        const QList<LocalSkill>& skills) const;
};
