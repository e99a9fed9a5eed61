#pragma once

#include "editing/SkillFeatureState.h"
#include "library/CatalogEntry.h"
#include "library/EnumTraits.h"

#include <QDateTime>
#include <QString>

enum class SkillStalenessState { current, needsReview, stale, updatePending };

template <> struct EnumTraits<SkillStalenessState> {
    static constexpr EnumName<SkillStalenessState> names[] = {
        {SkillStalenessState::current, u"current"},
        {SkillStalenessState::needsReview, u"needsReview"},
        {SkillStalenessState::stale, u"stale"},
        {SkillStalenessState::updatePending, u"updatePending"},
    };
};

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
