#include "ui/detail/SkillHeaderView.h"

#include "model/AppModel.h"
#include "model/SkillExtras.h"
#include "ui/kit/CatalogBadges.h"
#include "ui/kit/DataLabel.h"
#include "ui/kit/Metrics.h"
#include "ui/kit/SymbolIcon.h"

#include <QFontMetrics>
#include <QHBoxLayout>
#include <QVBoxLayout>

namespace {

constexpr int kNameLines = 3;
constexpr int kSummaryLines = 3;

// The title asks for the width of its whole text on one line, so the row gives it that where
// it has room; a shortened label would otherwise ask only for the lines it shows now.
class HeaderTitle : public DataLabel {
public:
    explicit HeaderTitle(QWidget* parent)
        : DataLabel(parent) {}

    QSize sizeHint() const override {
        const QMargins margins = contentsMargins();
        return {fontMetrics().horizontalAdvance(fullText()) + margins.left() + margins.right() + 2,
                DataLabel::sizeHint().height()};
    }
};

DataLabel* makeHeaderTitle(QWidget* parent) {
    auto* title = new HeaderTitle(parent);
    title->setFont(Theme::font(Theme::TextStyle::largeTitle, QFont::DemiBold));
    setTextTone(title, TextTone::primary);
    title->setMaximumLineCount(kNameLines);
    return title;
}

} // namespace

SkillHeaderView::SkillHeaderView(const AppModel& model, const SkillExtras& extras, QWidget* parent)
    : DetailSection(Form::card, Spacing::m, parent)
    , m_model(model)
    , m_extras(extras)
    , m_name(makeHeaderTitle(body()))
    , m_status(new StatusPill(body()))
    , m_summary(makeTextLabel(Theme::TextStyle::title3, TextTone::secondary, body()))
    , m_stalenessBadge(new PillLabel(body())) {
    const int iconSize = QFontMetrics(m_name->font()).ascent();
    m_toolIcon = new SymbolView(QString(), iconSize, body());
    m_toolIcon->setObjectName(QStringLiteral("toolIcon"));
    m_toolIcon->setTint(Theme::ColorRole::primary);
    m_name->setObjectName(QStringLiteral("skillName"));
    m_summary->setObjectName(QStringLiteral("skillSummary"));
    m_stalenessBadge->setObjectName(QStringLiteral("stalenessBadge"));
    m_stalenessBadge->setFont(Theme::font(Theme::TextStyle::caption, QFont::DemiBold));
    m_stalenessBadge->setPadding(QSize(10, 6));
    // A long description keeps to a few lines, so Actions and the editor stay in view; its
    // whole text is in the tool tip.
    m_summary->setMaximumLineCount(kSummaryLines);

    // The badge keeps at least 24 points from the texts; without it the texts take the row.
    auto* line = Layout::row(Spacing::xl);
    auto* texts = Layout::column(Spacing::s);
    auto* titleRow = Layout::row(Spacing::s);
    titleRow->addWidget(m_toolIcon, 0, Qt::AlignVCenter);
    titleRow->addWidget(m_name, 0, Qt::AlignVCenter);
    titleRow->addWidget(m_status, 0, Qt::AlignVCenter);
    titleRow->addStretch(1);
    texts->addLayout(titleRow);
    texts->addWidget(m_summary);
    line->addLayout(texts, 1);
    line->addWidget(m_stalenessBadge, 0, Qt::AlignTop);
    rows()->addLayout(line);
}

void SkillHeaderView::syncWidgets(const SelectedSkill& selected) {
    const CatalogEntry& entry = selected.entry;
    m_toolIcon->setSymbol(toolSymbol(entry.tool()));
    m_name->setText(entry.displayName());
    m_status->setStatus(entry.status);
    m_summary->setText(entry.summary());
    m_summary->setVisible(!entry.summary().isEmpty());

    std::optional<SkillStalenessAssessment> assessment;
    if (m_model.isExperimentEnabled(ExperimentFlag::skillStalenessAlerts))
        assessment = m_extras.stalenessAssessment(entry);
    const bool badge = assessment && assessment->state != SkillStalenessState::current;
    if (badge)
        m_stalenessBadge->setPill(assessment->summary, stalenessColor(assessment->state),
                                  TintOpacity::badge);
    m_stalenessBadge->setVisible(badge);
}
