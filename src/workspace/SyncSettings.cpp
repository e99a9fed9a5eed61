#include "workspace/SyncSettings.h"

#include <algorithm>

namespace {

template <typename Binding> bool replaceByID(QList<Binding>& bindings, const Binding& binding) {
    const auto stored = std::find_if(bindings.begin(), bindings.end(), [&](const Binding& each) {
        return each.id() == binding.id();
    });
    if (stored == bindings.end())
        return false;
    *stored = binding;
    return true;
}

} // namespace

RepositoryInstallBinding withSyncEnabled(RepositoryInstallBinding binding, bool enabled) {
    binding.syncEnabled = enabled;
    if (!enabled)
        binding.conflictSummary.reset();
    return binding;
}

SkillBinding withSyncEnabled(SkillBinding binding, bool enabled) {
    binding.syncEnabled = enabled;
    if (!enabled) {
        binding.conflictSummary.reset();
        binding.dismissedConflictSummary.reset();
    }
    return binding;
}

std::optional<SkillBinding> acknowledgingConflict(SkillBinding binding) {
    if (!binding.conflictSummary)
        return std::nullopt;
    binding.dismissedConflictSummary = binding.conflictSummary;
    return binding;
}

bool replaceBinding(QList<SkillBinding>& bindings, const SkillBinding& binding) {
    return replaceByID(bindings, binding);
}

bool replaceBinding(QList<RepositoryInstallBinding>& bindings,
                    const RepositoryInstallBinding& binding) {
    return replaceByID(bindings, binding);
}
