#pragma once

#include "codex/CodexRecords.h"
#include "library/SkillEditorDraft.h"

#include <QList>
#include <QString>

#include <optional>

// The prompt of one drafting turn: fixed rules, up to twelve existing skills not to duplicate,
// the user's request, the working draft when one has been applied, and what to do with it.
// Sections are separated by a blank line.
QString makeDraftingPrompt(const QList<ExistingSkillSummary>& existingSkills, const QString& brief,
                           const std::optional<SkillEditorDraft>& workingDraft,
                           const std::optional<QString>& refinement);
