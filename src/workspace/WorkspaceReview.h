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

// The root a shared update of the copy is applied in: the binding's preferred root, else the
// root of the local copy, when it is a known root whose folder exists and is writable, and
// neither the managed library nor the legacy command directory.
std::optional<SkillRoot> sharedUpdateInstallRoot(const SkillBinding& binding,
                                                 const std::optional<QUuid>& localRootID,
                                                 const QList<SkillRoot>& roots);

// Whether a pending shared update of a copy installed from the workspace can be applied: it has
// its install root.
bool canApplySharedUpdate(const SkillBinding& binding, const std::optional<QUuid>& localRootID,
                          const QList<SkillRoot>& roots);
