/*
 * Decides from a shared skill's recorded owner whether it counts as the given member's own.
 */
#include "workspace/WorkspaceDiscoverability.h"

bool isOwnedByMember(const WorkspaceSkill& skill, const std::optional<QString>& memberID) {
    if (!memberID)
        return false;
    return !skill.metadata.ownerMemberID || *skill.metadata.ownerMemberID == *memberID;
}
