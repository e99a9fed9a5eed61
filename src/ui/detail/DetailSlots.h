#pragma once

#include "library/CatalogEntry.h"
#include "model/ExperimentFlags.h"

#include <QList>
#include <QString>

// The sections of the detail column, in the order they stand.
enum class DetailSlot {
    header,
    actions,
    qualityScore,
    publishGuardrails,
    editor,
    snapshotHistory,
    examplePrompts,
    runbookChecklist,
    skillCollections,
    privateNotes,
    skillDependencies,
    templateVariables,
    sharedUpdateReview,
    diffInspector,
    maintenanceStatus,
    gitHubSource,
    workspaceContext,
    missingDirectoryNotice,
    syncSettings,
    conflictNextSteps
};

QList<DetailSlot> allDetailSlots();
// The section widget's object name, "detail.slot.05.editor": its place, then its name.
QString slotObjectName(DetailSlot slot);

// What the sections' conditions read besides the entry.
struct DetailSlotInputs {
    QList<ExperimentFlag> enabledFlags;
    bool showsCollaborationSurface = false;
    // Whether any writable directory of the entry's tool could take an install of it.
    bool hasInstallDestinations = false;
};

// Whether the section stands in the column for the entry; each condition is independent of the
// others.
bool isSlotShown(DetailSlot slot, const CatalogEntry& entry, const DetailSlotInputs& inputs);
// The sections shown for the entry, in column order.
QList<DetailSlot> shownSlots(const CatalogEntry& entry, const DetailSlotInputs& inputs);
