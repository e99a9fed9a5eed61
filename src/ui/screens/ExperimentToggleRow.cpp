/*
 * Builds the row for one experiment: its title with an "Enabled" badge, its wrapped description,
 * and a switch at the trailing edge. The switch's toggled signal is passed on as the row's own,
 * while setEnabledState shows a state that comes from outside without that signal firing.
 */
#include "ui/screens/ExperimentToggleRow.h"

#include "ui/kit/DataLabel.h"
#include "ui/kit/Metrics.h"
#include "ui/kit/PillLabel.h"
#include "ui/kit/TextTone.h"
#include "ui/kit/ToggleSwitch.h"

#include <QHBoxLayout>
#include <QSignalBlocker>
#include <QVBoxLayout>

ExperimentToggleRow::ExperimentToggleRow(const ExperimentDefinition& definition, QWidget* parent)
    : QWidget(parent)
    , m_flag(definition.flag)
    , m_badge(new PillLabel(this))
    , m_switch(new ToggleSwitch(this)) {
    setObjectName(QStringLiteral("experimentToggleRow.") + toString(definition.flag));
    auto* layout = Layout::row(Spacing::l, this, Spacing::around(Spacing::l, Spacing::m));

    auto* texts = Layout::column(Spacing::s);
    auto* titleRow = Layout::row(Spacing::s);
    auto* title = new DataLabel(definition.title, this);
    title->setObjectName(QStringLiteral("experimentTitle"));
    title->setFont(Theme::font(Theme::TextStyle::headline));
    titleRow->addWidget(title);
    m_badge->setObjectName(QStringLiteral("experimentEnabledBadge"));
    m_badge->setFont(Theme::font(Theme::TextStyle::caption2, QFont::DemiBold));
    // The badge's text and colour are set only here; afterwards only its visibility changes.
    m_badge->setPill(QStringLiteral("Enabled"), Theme::ColorRole::accent, TintOpacity::badge);
    titleRow->addWidget(m_badge);
    // The stretch keeps the badge right next to the title instead of pushing it to the far end.
    titleRow->addStretch(1);
    texts->addLayout(titleRow);
    auto* description = new DataLabel(definition.description, this);
    description->setObjectName(QStringLiteral("experimentDescription"));
    description->setFont(Theme::font(Theme::TextStyle::callout));
    setTextTone(description, TextTone::secondary);
    description->setWordWrap(true);
    texts->addWidget(description);
    layout->addLayout(texts, 1);

    m_switch->setObjectName(QStringLiteral("experimentSwitch"));
    // The switch has no visible label, so it takes the title as its accessible name.
    m_switch->setAccessibleName(definition.title);
    // AlignTop keeps the switch level with the title when the description wraps over several
    // lines.
    layout->addWidget(m_switch, 0, Qt::AlignTop);
    connect(m_switch, &ToggleSwitch::toggled, this, &ExperimentToggleRow::toggled);
}

void ExperimentToggleRow::setEnabledState(bool enabled) {
    // Blocking the switch's signals stops setChecked from emitting toggled, which would otherwise
    // reach the model as if the user had flipped the switch. The blocker lifts when the method
    // returns.
    const QSignalBlocker blocker(m_switch);
    m_switch->setChecked(enabled);
    m_switch->update();
    // The badge is shown only while the experiment is on.
    m_badge->setVisible(enabled);
}
