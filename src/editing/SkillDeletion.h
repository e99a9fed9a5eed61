#pragma once

#include "library/CatalogEntry.h"
#include "library/SkillModels.h"
#include "library/WorkspaceModels.h"

#include <QList>
#include <QString>

#include <optional>

// The question asked before the entry's local skill is deleted, telling what goes with it and
// what stays. The entry must have a local skill.
QString deleteSkillMessage(const CatalogEntry& entry, bool hasUnsavedChanges,
                           const std::optional<WorkspaceConfig>& workspace);

// Why the skill's folder (or command file) must not be deleted, or none when it may go. A
// folder that is a skill directory itself, or holds one, or holds the home folder would take
// far more than one skill with it.
std::optional<QString> deletionRefusal(const LocalSkill& skill, const QList<SkillRoot>& roots,
                                       const QString& home);
