#pragma once

#include "library/PersistedAppState.h"
#include "library/RepositoryInstallBinding.h"

#include <QList>

#include <optional>

// The per-binding switches of the sync settings. Turning sync off forgets the binding's
// conflict, since a binding that no longer syncs cannot be in conflict with its source.
RepositoryInstallBinding withSyncEnabled(RepositoryInstallBinding binding, bool enabled);
SkillBinding withSyncEnabled(SkillBinding binding, bool enabled);

// The binding with its current conflict acknowledged, so its guidance stays hidden until the
// conflict changes; none when it has no conflict to acknowledge.
std::optional<SkillBinding> acknowledgingConflict(SkillBinding binding);

// Replaces the binding of the same workspace skill at the same local folder, else the first of
// the same workspace skill or the same local folder, else appends the binding.
void upsertBinding(QList<SkillBinding>& bindings, const SkillBinding& binding);

// A background reconciliation's bindings taken over into `current`, the list as it stands when
// the reconciliation ends; `before` is the list it started from, in the order of `reconciled`.
// Each binding's result goes to that same binding, also when another one shares its workspace
// skill or local folder; only a binding changed and moved meanwhile is found by one of those
// alone. A field the user changed meanwhile keeps the user's value, unless the reconciliation
// found a new shared revision to review; every other field takes the reconciled value. Bindings
// added meanwhile stay, and bindings removed meanwhile stay removed.
QList<SkillBinding> bindingsAfterSync(const QList<SkillBinding>& before,
                                      const QList<SkillBinding>& reconciled,
                                      const QList<SkillBinding>& current);

// The same for the repository installs' step: each refreshed binding taken over into the same
// binding of `current` (the key of one that moved is its repository skill or local folder), a
// field the user changed meanwhile keeping the user's value.
QList<RepositoryInstallBinding>
repositoryBindingsAfterRefresh(const QList<RepositoryInstallBinding>& before,
                               const QList<RepositoryInstallBinding>& refreshed,
                               const QList<RepositoryInstallBinding>& current);
