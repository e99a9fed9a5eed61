#pragma once

#include "editing/SkillFeatureState.h"
#include "library/CatalogEntry.h"

#include <QDateTime>
#include <QList>
#include <QString>

#include <optional>

enum class SkillStalenessState { current, needsReview, stale, updatePending };

QString toString(SkillStalenessState state);
std::optional<SkillStalenessState> skillStalenessStateFromString(const QString& text);
QList<SkillStalenessState> allSkillStalenessStates();

struct SkillStalenessAssessment {
    SkillStalenessState state = SkillStalenessState::current;
    QString summary; // a short badge title
    QString detail;  // one sentence

    bool operator==(const SkillStalenessAssessment&) const = default;
};

// How fresh the entry's last review is at `now`: an update waiting for review comes first; then
// the age of the review, or of the content when the skill was never reviewed (14 days: review
// soon, 30: overdue).
SkillStalenessAssessment assessStaleness(const CatalogEntry& entry,
                                         const SkillReviewMetadata& review, const QDateTime& now);
