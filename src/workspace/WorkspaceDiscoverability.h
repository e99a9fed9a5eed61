#pragma once

#include "library/WorkspaceSkill.h"

#include <QDateTime>
#include <QString>

#include <optional>

// Whether the member owns the shared skill: a known member, and a skill with no recorded owner
// or owned by that member.
bool isOwnedByMember(const WorkspaceSkill& skill, const std::optional<QString>& memberID);

// Rewrites the package's metadata file with the discoverability, the change's time and the
// member who made it; every other recorded value stays as read. Throws when the package has no
// metadata file or it cannot be read, decoded or written.
void setPackageDiscoverability(const WorkspaceSkill& skill, bool isDiscoverable,
                               const QDateTime& now, const QString& memberID,
                               const std::optional<QString>& memberDisplayName);
