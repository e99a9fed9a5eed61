/*
 * Shows the publish guardrails that SkillExtras reports for the selected entry. It has a summary
 * line, one StatusRow per warning, and a ready message when there are no warnings. syncWidgets
 * fetches the guardrails, and display redraws from them alone, reusing rows across calls through
 * resizeRows.
 */
#include "ui/detail/PublishGuardrailsCard.h"

#include "model/SkillExtras.h"
#include "ui/detail/StatusRow.h"
#include "ui/kit/DataLabel.h"
#include "ui/kit/Metrics.h"
#include "ui/kit/ReusedRows.h"

#include <QVBoxLayout>

PublishGuardrailsCard::PublishGuardrailsCard(const SkillExtras& extras, QWidget* parent)
    : DetailSection(Form::card, Spacing::m, parent)
    , m_extras(extras)
    , m_summary(
          makeTextLabel(Theme::TextStyle::subheadline, TextTone::green, body(), QFont::Medium))
    , m_ready(makeTextLabel(Theme::TextStyle::caption, TextTone::secondary, body())) {
    rows()->addWidget(makeTitle(QStringLiteral("Publish Guardrails")));
    m_summary->setObjectName(QStringLiteral("guardrailsSummary"));
    rows()->addWidget(m_summary);

    m_warningList = addList();

    m_ready->setObjectName(QStringLiteral("guardrailsReady"));
    m_ready->setText(QStringLiteral("This skill clears the current advisory checks and can be "
                                    "published without extra warnings."));
    rows()->addWidget(m_ready);
}

void PublishGuardrailsCard::syncWidgets(const SelectedSkill& selected) {
    const CatalogEntry& entry = selected.entry;
    display(m_extras.publishGuardrails(entry));
}

void PublishGuardrailsCard::display(const std::optional<PublishGuardrails>& guardrails) {
    // Missing guardrails are treated as an empty warning list. The card then shows the ready
    // state, with the summary from publishGuardrailSummary(0).
    const QList<PublishGuardrailWarning> warnings =
        guardrails ? guardrails->warnings : QList<PublishGuardrailWarning>();
    const bool ready = warnings.isEmpty();
    m_summary->setText(guardrails ? guardrails->summary : publishGuardrailSummary(0));
    // The summary turns orange as soon as there is one warning and stays green only when there are
    // none.
    setTextTone(m_summary, ready ? TextTone::green : TextTone::orange);
    resizeRows(m_warnings, warnings.size(), m_warningList,
               [this] { return new StatusRow(m_warningList->parentWidget()); });
    m_warningList->parentWidget()->setVisible(!ready);
    for (qsizetype i = 0; i < warnings.size(); ++i) {
        const PublishGuardrailWarning& warning = warnings.at(i);
        // Severity issue maps to an issue row, and any other severity shows as a warning.
        // Guardrail rows carry no points, hence std::nullopt.
        m_warnings.at(i)->display(warning.severity == PublishGuardrailSeverity::issue
                                      ? StatusLevel::issue
                                      : StatusLevel::warning,
                                  warning.title, warning.detail, std::nullopt);
    }
    m_ready->setVisible(ready);
}
