/*
 * Shows the quality score that SkillExtras computes for the selected entry. It has a pill with the
 * score out of 100, tinted by qualityColor, the grade, and one StatusRow per signal. When there is
 * no score it shows a message instead. syncWidgets fetches the score, and display redraws from it,
 * reusing rows through resizeRows.
 */
#include "ui/detail/QualityScoreCard.h"

#include "model/SkillExtras.h"
#include "ui/detail/StatusRow.h"
#include "ui/kit/CatalogBadges.h"
#include "ui/kit/DataLabel.h"
#include "ui/kit/Metrics.h"
#include "ui/kit/PillLabel.h"
#include "ui/kit/ReusedRows.h"

#include <QHBoxLayout>
#include <QVBoxLayout>

namespace {

// Maps each signal status onto the row level of the same name. The return after the switch covers
// a value outside the enum, which then shows as an issue.
StatusLevel levelOf(SkillQualitySignalStatus status) {
    switch (status) {
    case SkillQualitySignalStatus::positive:
        return StatusLevel::positive;
    case SkillQualitySignalStatus::warning:
        return StatusLevel::warning;
    case SkillQualitySignalStatus::issue:
        return StatusLevel::issue;
    }
    return StatusLevel::issue;
}

} // namespace

QualityScoreCard::QualityScoreCard(const SkillExtras& extras, QWidget* parent)
    : DetailSection(Form::card, Spacing::m, parent)
    , m_extras(extras)
    , m_scoreLine(new QWidget(body()))
    , m_score(new PillLabel(m_scoreLine))
    , m_grade(makeTextLabel(Theme::TextStyle::subheadline, TextTone::primary, m_scoreLine,
                            QFont::Medium))
    , m_noScore(makeTextLabel(Theme::TextStyle::caption, TextTone::secondary, body())) {
    rows()->addWidget(makeTitle(QStringLiteral("Quality Score")));

    auto* line = Layout::row(Spacing::m, m_scoreLine);
    m_score->setObjectName(QStringLiteral("qualityScorePill"));
    m_score->setFont(Theme::font(Theme::TextStyle::headline, QFont::DemiBold));
    m_score->setPadding(QSize(Spacing::m, Spacing::s));
    line->addWidget(m_score);
    m_grade->setObjectName(QStringLiteral("qualityGrade"));
    line->addWidget(m_grade, 1);
    rows()->addWidget(m_scoreLine);

    m_signalList = addList();

    m_noScore->setObjectName(QStringLiteral("noQualityScore"));
    m_noScore->setText(QStringLiteral("No quality score is available for this skill."));
    rows()->addWidget(m_noScore);
}

void QualityScoreCard::syncWidgets(const SelectedSkill& selected) {
    const CatalogEntry& entry = selected.entry;
    display(m_extras.qualityScore(entry));
}

void QualityScoreCard::display(const std::optional<SkillQuality>& quality) {
    // Exactly one of the score line and the no-score message is visible.
    m_scoreLine->setVisible(quality.has_value());
    m_noScore->setVisible(!quality);
    const QList<SkillQualitySignal> signalList =
        quality ? quality->qualitySignals : QList<SkillQualitySignal>();
    // Rows are resized before the early return, so a missing score also leaves zero signal rows
    // and hides any rows from the previous entry.
    resizeRows(m_signals, signalList.size(), m_signalList,
               [this] { return new StatusRow(m_signalList->parentWidget()); });
    m_signalList->parentWidget()->setVisible(!signalList.isEmpty());
    if (!quality)
        return;
    // A score of 72 reads "72/100". Each signal row below also shows its pointsAwarded.
    m_score->setPill(QString::number(quality->score) + QStringLiteral("/100"),
                     qualityColor(quality->score), TintOpacity::badge);
    m_grade->setText(quality->grade);
    for (qsizetype i = 0; i < signalList.size(); ++i) {
        const SkillQualitySignal& row = signalList.at(i);
        m_signals.at(i)->display(levelOf(row.status), row.title, row.detail, row.pointsAwarded);
    }
}
