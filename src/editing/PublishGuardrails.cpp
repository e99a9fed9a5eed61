/*
 * Turns a skill's draft text, counts, staleness and template metadata into an ordered list of
 * publish advisories and a one-line summary. computePublishGuardrails checks its rules in a fixed
 * order and appends at most one advisory per rule. It uses stalenessWarning to map the staleness
 * state, and placeholderCoverage to compare the body's placeholders with the declared variables.
 * The summary is built last, from the final count, through publishGuardrailSummary. Nothing is
 * kept between calls.
 */
#include "editing/PublishGuardrails.h"

#include "editing/SkillQuality.h"
#include "editing/TemplateVariables.h"
#include "library/TextUtilities.h"

namespace {

using Severity = PublishGuardrailSeverity;

// needsReview gives only a warning, stale and updatePending give issues, and current gives no
// advisory.
std::optional<PublishGuardrailWarning> stalenessWarning(SkillStalenessState state) {
    switch (state) {
    case SkillStalenessState::needsReview:
        return PublishGuardrailWarning{
            QStringLiteral("Review due soon"),
            QStringLiteral("This skill is entering its review window. Double-check it before you "
                           "publish another revision."),
            Severity::warning};
    case SkillStalenessState::stale:
        return PublishGuardrailWarning{
            QStringLiteral("Review overdue"),
            QStringLiteral("This skill is stale. Review it before you publish it again."),
            Severity::issue};
    case SkillStalenessState::updatePending:
        return PublishGuardrailWarning{
            QStringLiteral("Incoming update pending"),
            QStringLiteral("A newer shared or repo-backed version is waiting for review. "
                           "Publishing now may overwrite useful context."),
            Severity::issue};
    case SkillStalenessState::current:
        break;
    }
    // Reached for current, and for any value the switch does not list.
    return std::nullopt;
}

} // namespace

// The count picks the wording: 0 gives "Ready to publish", 1 gives the singular form, and 3 gives
// "3 advisories before publish".
QString publishGuardrailSummary(qsizetype warningCount) {
    if (warningCount == 0)
        return QStringLiteral("Ready to publish");
    if (warningCount == 1)
        return QStringLiteral("1 advisory before publish");
    return QString::number(warningCount) + QStringLiteral(" advisories before publish");
}

PublishGuardrails computePublishGuardrails(const QString& description, const QString& body,
                                           qsizetype exampleCount, qsizetype runbookCount,
                                           bool runbookChecklistsEnabled,
                                           const std::optional<SkillStalenessAssessment>& staleness,
                                           const QStringList& placeholders,
                                           const QList<SkillTemplateVariable>& templateVariables) {
    PublishGuardrails result;
    QList<PublishGuardrailWarning>& warnings = result.warnings;
    // A description made only of spaces or line breaks counts as missing.
    if (trimmedWhitespaceAndNewlines(description).isEmpty()) {
        warnings.append({QStringLiteral("Missing description"),
                         QStringLiteral("Add a description before publishing so teammates know "
                                        "when this skill should be used."),
                         Severity::issue});
    }
    // The limit is measured by userPerceivedLength, not by the string's size; a body of exactly 80
    // passes.
    if (userPerceivedLength(body) < 80) {
        warnings.append({QStringLiteral("Thin instructions"),
                         QStringLiteral("The skill body is still very short. Consider adding more "
                                        "constraints or steps before sharing it widely."),
                         Severity::warning});
    }
    if (exampleCount == 0) {
        warnings.append({QStringLiteral("No example coverage"),
                         QStringLiteral("Add at least one example prompt and expected outcome so "
                                        "reviewers can understand how success looks."),
                         Severity::warning});
    }
    // With the experiment flag off, a skill with no runbook items raises nothing here.
    if (runbookCount == 0 && runbookChecklistsEnabled) {
        warnings.append({QStringLiteral("No checklist"),
                         QStringLiteral("The runbook checklist experiment is enabled, but this "
                                        "skill has no verification steps attached yet."),
                         Severity::warning});
    }
    // Without an assessment there is no staleness advisory; with one, stalenessWarning adds at
    // most one.
    if (staleness) {
        if (const std::optional<PublishGuardrailWarning> warning =
                stalenessWarning(staleness->state))
            warnings.append(*warning);
    }
    const PlaceholderCoverage coverage = placeholderCoverage(placeholders, templateVariables);
    // Undefined names win over missing defaults. When any placeholder is undeclared, the defaults
    // advisory is skipped even if defaults are missing too, so this pair adds at most one
    // advisory.
    if (!coverage.undefinedNames.isEmpty()) {
        warnings.append({QStringLiteral("Undefined template inputs"),
                         QStringLiteral("Some placeholders in the skill body are not represented "
                                        "in template-variable metadata yet."),
                         Severity::issue});
    } else if (!coverage.namesMissingDefault.isEmpty()) {
        warnings.append({QStringLiteral("Missing template defaults"),
                         QStringLiteral("Detected template inputs exist, but some do not have "
                                        "default values for a safe preview or publish review."),
                         Severity::issue});
    }
    // Built after every rule has run, so the summary's count matches the list exactly.
    result.summary = publishGuardrailSummary(warnings.size());
    return result;
}
