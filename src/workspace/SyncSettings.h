#pragma once

#include "library/PersistedAppState.h"
#include "library/RepositoryInstallBinding.h"

#include <optional>

// The per-binding switches of the sync settings. Turning sync off forgets the binding's
// conflict, since a binding that no longer syncs cannot be in conflict with its source.
RepositoryInstallBinding withSyncEnabled(RepositoryInstallBinding binding, bool enabled);
SkillBinding withSyncEnabled(SkillBinding binding, bool enabled);

// The binding with its current conflict acknowledged, so its guidance stays hidden until the
// conflict changes; none when it has no conflict to acknowledge.
std::optional<SkillBinding> acknowledgingConflict(SkillBinding binding);

// The list with the binding of the same id replaced; false when none has that id.
bool replaceBinding(QList<SkillBinding>& bindings, const SkillBinding& binding);
bool replaceBinding(QList<RepositoryInstallBinding>& bindings,
                    const RepositoryInstallBinding& binding);
