#pragma once

#include "editing/SkillFeatureState.h"
#include "editing/SkillStaleness.h"
#include "library/EnumTraits.h"

#include <QList>
#include <QString>
#include <QStringList>

#include <optional>

enum class SkillQualitySignalStatus { positive, warning, issue };

template <> struct EnumTraits<SkillQualitySignalStatus> {
    static constexpr EnumName<SkillQualitySignalStatus> names[] = {
        {SkillQualitySignalStatus::positive, u"positive"},
        {SkillQualitySignalStatus::warning, u"warning"},
        {SkillQualitySignalStatus::issue, u"issue"},
    };
};

// One row of the quality card; rows are told apart by their title.
struct SkillQualitySignal {
    QString title;
    QString detail;
    SkillQualitySignalStatus status = SkillQualitySignalStatus::positive;
    int pointsAwarded = 0;

    bool operator==(const SkillQualitySignal&) const = default;
};

struct SkillQuality {
    int score = 0; // 0 to 100
    QString grade;
    QList<SkillQualitySignal> qualitySignals; // the seven rows in card order

    bool operator==(const SkillQuality&) const = default;
};

// The length a reader sees: grapheme clusters of the text trimmed of white space and line
// breaks, so a letter with a combining accent or an emoji sequence counts once.
qsizetype userPerceivedLength(const QString& text);

// "Ready to trust" from 85 points, "Solid foundation" from 70, "Needs more support" from 50,
// else "Still fragile".
QString skillQualityGrade(int score);

// Seven rows of up to 100 points together: summary, instructions, examples, verification,
// composition, review freshness and template inputs. `placeholders` are the names found in the
// body.
SkillQuality computeSkillQuality(const QString& description, const QString& body,
                                 qsizetype exampleCount, qsizetype runbookCount,
                                 qsizetype dependencyCount, const QStringList& placeholders,
                                 const QList<SkillTemplateVariable>& templateVariables,
                                 const SkillReviewMetadata& review,
                                 const std::optional<SkillStalenessAssessment>& staleness);
