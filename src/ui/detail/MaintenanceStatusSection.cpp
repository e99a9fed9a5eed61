/*
 * Shows a skill's maintenance state: a staleness pill with a Mark Reviewed button on one line, the
 * assessment's detail below it, and when the skill was last reviewed. syncWidgets stores the entry
 * and redraws from the extras' staleness assessment and review metadata. The button later marks
 * that stored entry as reviewed. Without an assessment the pill line and detail are hidden, while
 * the review line always shows.
 */
#include "ui/detail/MaintenanceStatusSection.h"

#include "model/SkillExtras.h"
#include "ui/kit/CatalogBadges.h"
#include "ui/kit/DataLabel.h"
#include "ui/kit/DateText.h"
#include "ui/kit/Metrics.h"
#include "ui/kit/PillLabel.h"

#include <QHBoxLayout>
#include <QPushButton>
#include <QVBoxLayout>

// Without a review date the line says none is recorded; otherwise it gives the date and time.
QString reviewLine(const SkillReviewMetadata& review) {
    if (!review.lastReviewedAt)
        return QStringLiteral("No explicit review recorded yet.");
    return QStringLiteral("Last reviewed ") + DateText::dateAndTime(*review.lastReviewedAt);
}

MaintenanceStatusSection::MaintenanceStatusSection(SkillExtras& extras, QWidget* parent)
    : DetailSection(Form::plain, Spacing::m, parent)
    , m_extras(extras)
    , m_stateLine(new QWidget(body()))
    , m_state(new PillLabel(m_stateLine))
    , m_detail(makeTextLabel(Theme::TextStyle::caption, TextTone::secondary, body()))
    , m_review(makeTextLabel(Theme::TextStyle::caption2, TextTone::secondary, body())) {
    rows()->addWidget(makeTitle(QStringLiteral("Maintenance Status")));

    auto* line = Layout::row(Spacing::m, m_stateLine);
    m_state->setObjectName(QStringLiteral("stalenessPill"));
    m_state->setFont(Theme::font(Theme::TextStyle::caption, QFont::DemiBold));
    m_state->setPadding(QSize(10, 6));
    line->addWidget(m_state);
    auto* markReviewed = new QPushButton(QStringLiteral("Mark Reviewed"), m_stateLine);
    markReviewed->setObjectName(QStringLiteral("markReviewedButton"));
    line->addWidget(markReviewed);
    // The stretch keeps the pill and button together at the left edge.
    line->addStretch(1);
    rows()->addWidget(m_stateLine);
    m_detail->setObjectName(QStringLiteral("stalenessDetail"));
    rows()->addWidget(m_detail);
    m_review->setObjectName(QStringLiteral("reviewLine"));
    rows()->addWidget(m_review);

    // Before the first syncWidgets m_entry is empty, and a click does nothing.
    connect(markReviewed, &QPushButton::clicked, this, [this] {
        // A copy: the column may show the entry again while the model works.
        if (const std::optional<CatalogEntry> entry = m_entry)
            m_extras.markReviewed(*entry);
    });
}

void MaintenanceStatusSection::syncWidgets(const SelectedSkill& selected) {
    const CatalogEntry& entry = selected.entry;
    // The entry is kept so the button acts on the skill shown at the last refresh.
    m_entry = entry;
    display(m_extras.stalenessAssessment(entry), m_extras.reviewMetadata(entry));
}

void MaintenanceStatusSection::display(const std::optional<SkillStalenessAssessment>& assessment,
                                       const SkillReviewMetadata& review) {
    m_stateLine->setVisible(assessment.has_value());
    m_detail->setVisible(assessment.has_value());
    // When hidden, the pill and detail keep their previous text.
    if (assessment) {
        m_state->setPill(assessment->summary, stalenessColor(assessment->state),
                         TintOpacity::badge);
        m_detail->setText(assessment->detail);
    }
    // Always updated, with or without an assessment.
    m_review->setText(reviewLine(review));
}
