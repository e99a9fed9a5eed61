/*
 * Names, orders and filters the detail column's sections. allDetailSlots walks the enum from
 * header to conflictNextSteps, so its order is the enum's. slotObjectName joins a slot's one-based
 * place to its name. isSlotShown decides each slot from the entry and the inputs, and shownSlots
 * keeps the slots that pass, in that same order.
 */
#include "ui/detail/DetailSlots.h"

namespace {

// The camel-case name used in the object name; a value outside the enum yields an empty string.
QString slotName(DetailSlot slot) {
    switch (slot) {
    case DetailSlot::header:
        return QStringLiteral("header");
    case DetailSlot::actions:
        return QStringLiteral("actions");
    case DetailSlot::qualityScore:
        return QStringLiteral("qualityScore");
    case DetailSlot::publishGuardrails:
        return QStringLiteral("publishGuardrails");
    case DetailSlot::editor:
        return QStringLiteral("editor");
    case DetailSlot::snapshotHistory:
        return QStringLiteral("snapshotHistory");
    case DetailSlot::examplePrompts:
        return QStringLiteral("examplePrompts");
    case DetailSlot::runbookChecklist:
        return QStringLiteral("runbookChecklist");
    case DetailSlot::skillCollections:
        return QStringLiteral("skillCollections");
    case DetailSlot::privateNotes:
        return QStringLiteral("privateNotes");
    case DetailSlot::skillDependencies:
        return QStringLiteral("skillDependencies");
    case DetailSlot::templateVariables:
        return QStringLiteral("templateVariables");
    case DetailSlot::sharedUpdateReview:
        return QStringLiteral("sharedUpdateReview");
    case DetailSlot::diffInspector:
        return QStringLiteral("diffInspector");
    case DetailSlot::maintenanceStatus:
        return QStringLiteral("maintenanceStatus");
    case DetailSlot::gitHubSource:
        return QStringLiteral("gitHubSource");
    case DetailSlot::workspaceContext:
        return QStringLiteral("workspaceContext");
    case DetailSlot::missingDirectoryNotice:
        return QStringLiteral("missingDirectoryNotice");
    case DetailSlot::syncSettings:
        return QStringLiteral("syncSettings");
    case DetailSlot::conflictNextSteps:
        return QStringLiteral("conflictNextSteps");
    }
    // Reached only for a value outside the enum, since every enumerator returns above.
    return {};
}

} // namespace

QList<DetailSlot> allDetailSlots() {
    QList<DetailSlot> all;
    // Relies on the enumerators being contiguous from header to conflictNextSteps; a slot added
    // after conflictNextSteps would fall outside these bounds.
    for (int slot = int(DetailSlot::header); slot <= int(DetailSlot::conflictNextSteps); ++slot)
        all.append(DetailSlot(slot));
    return all;
}

QString slotObjectName(DetailSlot slot) {
    // The place is int(slot) + 1, padded to two digits. For example, editor is enumerator 4, so it
    // becomes "detail.slot.05.editor"; the trailing dot in the pattern separates the place from
    // the name.
    return QStringLiteral("detail.slot.%1.").arg(int(slot) + 1, 2, 10, QLatin1Char('0')) +
           slotName(slot);
}

bool isSlotShown(DetailSlot slot, const CatalogEntry& entry, const DetailSlotInputs& inputs) {
    const auto on = [&inputs](ExperimentFlag flag) { return inputs.enabledFlags.contains(flag); };
    const bool collaboration = inputs.showsCollaborationSurface;
    switch (slot) {
    case DetailSlot::header:
    case DetailSlot::actions:
    case DetailSlot::editor:
        return true;
    case DetailSlot::qualityScore:
        return on(ExperimentFlag::skillQualityScore);
    case DetailSlot::publishGuardrails:
        return on(ExperimentFlag::publishGuardrails);
    case DetailSlot::snapshotHistory:
        // Needs both the flag and a local skill; an entry without a local copy hides it even with
        // the flag on.
        return on(ExperimentFlag::skillSnapshotHistory) && entry.hasLocalSkill();
    case DetailSlot::examplePrompts:
        return on(ExperimentFlag::skillExamplePrompts);
    case DetailSlot::runbookChecklist:
        return on(ExperimentFlag::skillRunbookChecklists);
    case DetailSlot::skillCollections:
        return on(ExperimentFlag::skillCollections);
    case DetailSlot::privateNotes:
        return on(ExperimentFlag::skillNotes);
    case DetailSlot::skillDependencies:
        return on(ExperimentFlag::skillDependencies);
    case DetailSlot::templateVariables:
        return on(ExperimentFlag::skillTemplateVariables);
    case DetailSlot::sharedUpdateReview:
        // Needs the collaboration surface, a binding and a pending review on that binding; a
        // missing binding short-circuits before the review is read.
        return collaboration && entry.binding && entry.binding->pendingWorkspaceReview;
    case DetailSlot::diffInspector:
        return on(ExperimentFlag::updateDiffInspector);
    case DetailSlot::maintenanceStatus:
        return on(ExperimentFlag::skillStalenessAlerts);
    case DetailSlot::gitHubSource:
        return entry.repositorySkill.has_value();
    case DetailSlot::workspaceContext:
        // Either experiment flag is enough, but only for an entry with a shared skill while the
        // collaboration surface shows.
        return collaboration && entry.workspaceSkill &&
               (on(ExperimentFlag::workspaceDiscovery) ||
                on(ExperimentFlag::skillOwnershipInsights));
    case DetailSlot::missingDirectoryNotice:
        // Shown only for an entry that exists only in the workspace when no writable directory
        // could take its install.
        return entry.isWorkspaceOnly() && !inputs.hasInstallDestinations;
    case DetailSlot::syncSettings:
        return entry.binding || entry.repositoryBinding;
    case DetailSlot::conflictNextSteps:
        // Depends on the entry's recovery suggestions alone, with no flag.
        return !entry.recoverySuggestions().isEmpty();
    }
    return false;
}

QList<DetailSlot> shownSlots(const CatalogEntry& entry, const DetailSlotInputs& inputs) {
    QList<DetailSlot> shown;
    for (DetailSlot slot : allDetailSlots()) {
        if (isSlotShown(slot, entry, inputs))
            shown.append(slot);
    }
    return shown;
}
