/*
 * Decides how fresh a skill is from pending updates, its last review and its content date.
 * assessStaleness checks for a waiting update first, then ages the review, and ages the content
 * date picked by contentDate only when no review exists. ageInDays turns both dates into
 * fractional days before `now`.
 */
#include "editing/SkillStaleness.h"

namespace {

constexpr double kReviewSoonDays = 14;
constexpr double kOverdueDays = 30;

std::optional<QDateTime> contentDate(const CatalogEntry& entry) {
    // Priority runs from the local modification time to the workspace's updated date to the
    // repository's date. A local skill without a modification time falls through to the next
    // source.
    if (entry.localSkill && entry.localSkill->lastModifiedAt)
        return entry.localSkill->lastModifiedAt;
    if (entry.workspaceSkill)
        return entry.workspaceSkill->metadata.updatedAt;
    if (entry.repositorySkill)
        return entry.repositorySkill->lastModifiedAt;
    return std::nullopt;
}

double ageInDays(const QDateTime& since, const QDateTime& now) {
    // Milliseconds are divided by 86,400,000 per day and kept fractional, so 13.9 days stays below
    // the 14-day mark. A date after now gives a negative age, which reads as fresh.
    return double(since.msecsTo(now)) / (86400.0 * 1000.0);
}

SkillStalenessAssessment fresh() {
    return {SkillStalenessState::current, QStringLiteral("Fresh"),
            QStringLiteral("Recent changes or a recent review keep this skill current.")};
}

} // namespace

SkillStalenessAssessment assessStaleness(const CatalogEntry& entry,
                                         const SkillReviewMetadata& review, const QDateTime& now) {
    const bool repositoryUpdatePending =
        entry.repositorySkill && entry.repositorySkill->hasPendingSourceUpdate;
    // Only the bodies are compared here.
    const bool sharedCopyDiffers = entry.localSkill && entry.workspaceSkill &&
                                   entry.localSkill->body != entry.workspaceSkill->body;
    if (repositoryUpdatePending || sharedCopyDiffers) {
        return {SkillStalenessState::updatePending, QStringLiteral("Pending update"),
                QStringLiteral("There is a newer shared or repo-backed version waiting to be "
                               "reviewed.")};
    }
    if (review.lastReviewedAt) {
        // A recorded review decides on its own. The content date is not consulted, even when it is
        // older.
        const double age = ageInDays(*review.lastReviewedAt, now);
        if (age >= kOverdueDays) {
            return {SkillStalenessState::stale, QStringLiteral("Review overdue"),
                    QStringLiteral("This skill has not been reviewed in over 30 days.")};
        }
        if (age >= kReviewSoonDays) {
            return {SkillStalenessState::needsReview, QStringLiteral("Review soon"),
                    QStringLiteral("This skill was last reviewed more than two weeks ago.")};
        }
        return fresh();
    }
    if (const std::optional<QDateTime> date = contentDate(entry)) {
        const double age = ageInDays(*date, now);
        if (age >= kOverdueDays) {
            return {SkillStalenessState::stale, QStringLiteral("Never reviewed"),
                    QStringLiteral("This skill is over 30 days old and has never been explicitly "
                                   "reviewed.")};
        }
        if (age >= kReviewSoonDays) {
            return {SkillStalenessState::needsReview, QStringLiteral("Needs first review"),
                    QStringLiteral("This skill is aging without a recorded review.")};
        }
    }
    // No review and no content date also count as fresh.
    return fresh();
}
