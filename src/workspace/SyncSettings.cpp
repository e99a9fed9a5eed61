#include "workspace/SyncSettings.h"

#include <algorithm>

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

void upsertBinding(QList<SkillBinding>& bindings, const SkillBinding& binding) {
    const auto stored =
        std::find_if(bindings.begin(), bindings.end(), [&](const SkillBinding& each) {
            return each.workspaceSkillID == binding.workspaceSkillID ||
                   each.localPath == binding.localPath;
        });
    if (stored == bindings.end())
        bindings.append(binding);
    else
        *stored = binding;
}
