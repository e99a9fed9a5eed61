/*
 * Scores a skill out of 100 from seven independent checks and names a grade for the total. Each
 * private row function turns one input into a titled signal with a status and points.
 * computeSkillQuality builds the rows in card order, sums their points into the score and maps the
 * score through skillQualityGrade. userPerceivedLength supplies the grapheme counts for the
 * summary and instructions rows, and placeholderCoverage feeds the template row.
 */
#include "editing/SkillQuality.h"

#include "editing/TemplateVariables.h"
#include "library/TextUtilities.h"

#include <QTextBoundaryFinder>

namespace {

using Status = SkillQualitySignalStatus;

SkillQualitySignal summaryRow(const QString& description) {
    const QString title = QStringLiteral("Summary");
    // Twelve grapheme clusters after trimming earn the full 15 points. Anything shorter, blank
    // text included, earns 0.
    if (userPerceivedLength(description) >= 12) {
        return {
            title,
            QStringLiteral("This skill has enough description to explain when it should be used."),
            Status::positive, 15};
    }
    return {title,
            QStringLiteral(
                "Add a concise description so other people know when to reach for this skill."),
            Status::issue, 0};
}

SkillQualitySignal instructionsRow(const QString& body) {
    const QString title = QStringLiteral("Instructions");
    const qsizetype length = userPerceivedLength(body);
    // There are three bands: 220 or more clusters earn 20, 80 to 219 earn 12 as a warning, and
    // fewer earn 0. Example: a 150-cluster body lands in the middle band.
    if (length >= 220) {
        return {title,
                QStringLiteral(
                    "The skill body contains detailed enough instructions to be trusted as-is."),
                Status::positive, 20};
    }
    if (length >= 80) {
        return {title,
                QStringLiteral("The skill has a usable body, but it is still fairly thin and "
                               "could use more guardrails."),
                Status::warning, 12};
    }
    return {title,
            QStringLiteral("The body is very short. Add more concrete steps or constraints "
                           "before you rely on it."),
            Status::issue, 0};
}

SkillQualitySignal examplesRow(qsizetype exampleCount) {
    const QString title = QStringLiteral("Examples");
    if (exampleCount > 0) {
        return {
            title,
            QStringLiteral("Saved example prompts make this skill easier to evaluate and reuse."),
            Status::positive, 20};
    }
    return {title,
            QStringLiteral("Capture at least one example prompt and expected outcome so others "
                           "can see how success looks."),
            Status::issue, 0};
}

// A missing checklist counts as a warning rather than an issue, but it still scores 0, as a
// missing dependency does in compositionRow.
SkillQualitySignal verificationRow(qsizetype runbookCount) {
    const QString title = QStringLiteral("Verification");
    if (runbookCount > 0) {
        return {title,
                QStringLiteral("A runbook checklist is attached, which makes review loops more "
                               "repeatable."),
                Status::positive, 10};
    }
    return {title,
            QStringLiteral("Add a short checklist so you can verify the output consistently "
                           "before sharing or trusting it."),
            Status::warning, 0};
}

SkillQualitySignal compositionRow(qsizetype dependencyCount) {
    const QString title = QStringLiteral("Composition");
    if (dependencyCount > 0) {
        return {title,
                QStringLiteral("This skill references related helpers instead of duplicating "
                               "surrounding workflow context."),
                Status::positive, 10};
    }
    return {title,
            QStringLiteral("Linking related helper skills would make this easier to compose into "
                           "larger agent workflows."),
            Status::warning, 0};
}

SkillQualitySignal freshnessRow(const SkillReviewMetadata& review,
                                const std::optional<SkillStalenessAssessment>& staleness) {
    const QString title = QStringLiteral("Review Freshness");
    // An absent assessment is treated as current, so it falls through to the review check instead
    // of drawing a penalty.
    switch (staleness ? staleness->state : SkillStalenessState::current) {
    case SkillStalenessState::needsReview:
        return {title, QStringLiteral("This skill is aging into its next review window."),
                Status::warning, 8};
    case SkillStalenessState::stale:
        return {title,
                QStringLiteral(
                    "This skill is stale. Review it before you rely on it or publish it again."),
                Status::issue, 0};
    case SkillStalenessState::updatePending:
        return {
            title,
            QStringLiteral("There is a newer shared or repo-backed version waiting for review."),
            Status::issue, 0};
    case SkillStalenessState::current:
        break;
    }
    // Only the current state reaches this point. A recorded review earns 15, and no review earns 8
    // as a warning, the same as needsReview.
    if (review.lastReviewedAt) {
        return {title, QStringLiteral("A recent explicit review is recorded for this skill."),
                Status::positive, 15};
    }
    return {title,
            QStringLiteral("The content looks recent, but there is no explicit manual review "
                           "recorded yet."),
            Status::warning, 8};
}

SkillQualitySignal templateInputsRow(const PlaceholderCoverage& coverage) {
    const QString title = QStringLiteral("Template Inputs");
    // A body without placeholders earns the full 10. Otherwise the checks run from strict to
    // loose: every name has a default (10), every name is defined (5), else 0. The names are
    // inserted into sets, so a name repeated in the list counts once.
    if (coverage.names.isEmpty()) {
        return {title,
                QStringLiteral("No unresolved template placeholders were detected in the current "
                               "skill body."),
                Status::positive, 10};
    }
    if (coverage.namesWithDefault.size() == coverage.names.size()) {
        return {
            title,
            QStringLiteral("All detected placeholders have defined metadata and default values."),
            Status::positive, 10};
    }
    if (coverage.definedNames.size() == coverage.names.size()) {
        return {title,
                QStringLiteral("Template variables are defined, but some placeholders still need "
                               "default values for a clean preview."),
                Status::warning, 5};
    }
    return {title,
            QStringLiteral("Some placeholders in the skill body are not represented in "
                           "template-variable metadata yet."),
            Status::issue, 0};
}

} // namespace

qsizetype userPerceivedLength(const QString& text) {
    // Trimming first keeps leading and trailing spaces and line breaks from counting toward the
    // thresholds.
    const QString trimmed = trimmedWhitespaceAndNewlines(text);
    QTextBoundaryFinder finder(QTextBoundaryFinder::Grapheme, trimmed);
    qsizetype count = 0;
    // Each call moves to the end of the next grapheme cluster, so the number of calls before -1 is
    // the cluster count. Example: "  ab\n" trims to "ab" and counts 2.
    while (finder.toNextBoundary() != -1)
        ++count;
    return count;
}

QString skillQualityGrade(int score) {
    // The thresholds are checked from the top, so each band includes its floor: 85 is "Ready to
    // trust" and 84 is "Solid foundation".
    if (score >= 85)
        return QStringLiteral("Ready to trust");
    if (score >= 70)
        return QStringLiteral("Solid foundation");
    if (score >= 50)
        return QStringLiteral("Needs more support");
    return QStringLiteral("Still fragile");
}

SkillQuality computeSkillQuality(const QString& description, const QString& body,
                                 qsizetype exampleCount, qsizetype runbookCount,
                                 qsizetype dependencyCount, const QStringList& placeholders,
                                 const QList<SkillTemplateVariable>& templateVariables,
                                 const SkillReviewMetadata& review,
                                 const std::optional<SkillStalenessAssessment>& staleness) {
    SkillQuality quality;
    // The best points of the seven rows add up to 15+20+20+10+10+15+10 = 100. Example: a good
    // description (15), a 100-cluster body (12), a checklist (10), a current but unreviewed skill
    // (8) and no placeholders (10), with no examples or dependencies, total 55, "Needs more
    // support".
    quality.qualitySignals = {
        summaryRow(description),
        instructionsRow(body),
        examplesRow(exampleCount),
        verificationRow(runbookCount),
        compositionRow(dependencyCount),
        freshnessRow(review, staleness),
        templateInputsRow(placeholderCoverage(placeholders, templateVariables)),
    };
    for (const SkillQualitySignal& signal : quality.qualitySignals)
        quality.score += signal.pointsAwarded;
    quality.grade = skillQualityGrade(quality.score);
    return quality;
}
