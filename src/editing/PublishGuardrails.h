#pragma once

#include "editing/SkillFeatureState.h"
#include "editing/SkillStaleness.h"
#include "library/EnumTraits.h"

#include <QList>
#include <QString>
#include <QStringList>

#include <optional>

enum class PublishGuardrailSeverity { warning, issue };

template <> struct EnumTraits<PublishGuardrailSeverity> {
    static constexpr EnumName<PublishGuardrailSeverity> names[] = {
        {PublishGuardrailSeverity::warning, u"warning"},
        {PublishGuardrailSeverity::issue, u"issue"},
    };
};

// One advisory shown before publishing; advisories are told apart by their title.
struct PublishGuardrailWarning {
    QString title;
    QString detail;
    PublishGuardrailSeverity severity = PublishGuardrailSeverity::warning;

    bool operator==(const PublishGuardrailWarning&) const = default;
};

struct PublishGuardrails {
    QList<PublishGuardrailWarning> warnings; // in rule order, at most six
    QString summary;

    bool operator==(const PublishGuardrails&) const = default;
};

// "Ready to publish", "1 advisory before publish" or "<n> advisories before publish".
QString publishGuardrailSummary(qsizetype warningCount);

// What should be fixed before sharing the skill. The checklist rule applies only while the
// runbook experiment is on. `placeholders` are the names found in the body.
PublishGuardrails computePublishGuardrails(const QString& description, const QString& body,
                                           qsizetype exampleCount, qsizetype runbookCount,
                                           bool runbookChecklistsEnabled,
                                           const std::optional<SkillStalenessAssessment>& staleness,
                                           const QStringList& placeholders,
                                           const QList<SkillTemplateVariable>& templateVariables);
