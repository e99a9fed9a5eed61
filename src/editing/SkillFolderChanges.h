#pragma once

#include "library/CatalogEntry.h"
#include "library/SkillModels.h"
#include "library/WorkspaceModels.h"

#include <QList>
#include <QString>
#include <QStringList>

#include <optional>

// The question asked before the entry's local skill is deleted, telling what goes with it (the
// skills inside its folder, by name) and what stays. The entry must have a local skill.
QString deleteSkillMessage(const CatalogEntry& entry, bool hasUnsavedChanges,
                           const std::optional<WorkspaceConfig>& workspace,
                           const QStringList& skillsInsideNames);

// The skills whose folders lie inside the skill's folder, which go or move with it, in the
// order given. Paths are compared as the scan wrote them: the rows of one folder share its text.
QList<LocalSkill> skillsInside(const LocalSkill& skill, const QList<LocalSkill>& skills);

// True when the skill's folder lies inside another skill's folder.
bool liesInsideAnotherSkill(const LocalSkill& skill, const QList<LocalSkill>& skills);

enum class FolderChange { deletion, renaming };

// Why the skill's folder (or command file) must not be deleted or renamed, or none when it
// may. A folder that is a skill directory itself, or holds one, or holds the home folder would
// take far more than one skill with it.
std::optional<QString> folderChangeRefusal(FolderChange change, const LocalSkill& skill,
                                           const QList<SkillRoot>& roots, const QString& home);

// Moves a renamed skill back to `original` after its links could not follow it, and gives the
// text to show: the relink's failure, and the way back's failure too when that is blocked.
QString movedBackAfterFailedRelink(const QString& moved, const QString& original,
                                   const QString& relinkFailure);
