#pragma once

#include "library/WorkspaceSkill.h"

#include <QString>

#include <optional>

// Whether the member owns the shared skill: a known member, and a skill with no recorded owner
// or owned by that member.
bool isOwnedByMember(const WorkspaceSkill& skill, const std::optional<QString>& memberID);
