#pragma once

#include "library/PersistedAppState.h"
#include "library/SkillModels.h"
#include "library/WorkspaceSkill.h"

#include <QDateTime>
#include <QList>
#include <QUuid>

#include <optional>

// The binding with its pending review marked read and viewed now; none when it has no unread
// review.
std::optional<SkillBinding> reviewMarkedViewed(SkillBinding binding, const QDateTime& now);

// The binding with its pending review put off now: read, viewed (an earlier view is kept) and
// deferred; none when it has no pending review.
std::optional<SkillBinding> reviewDeferred(SkillBinding binding, const QDateTime& now);

// Whether a pending shared update of an installed shared copy can be applied where the copy
// lies: the binding's preferred root, else the root of the local copy, must be a known root
// whose folder exists and is writable, and neither the managed library nor the legacy command
// directory.
bool canApplySharedUpdate(const SkillBinding& binding, const std::optional<QUuid>& localRootID,
                          const QList<SkillRoot>& roots);

// Copies the shared package over the bound local copy (hidden entries and the package's and
// installs' own records left out) and returns the binding with the package's revision as the
// synchronised one and no conflict or review left. A missing package folder throws before
// anything is written, so an approval never empties the local copy.
SkillBinding applySharedRevision(const WorkspaceSkill& package, const LocalSkill& copy,
                                 SkillBinding binding, const QDateTime& now);
