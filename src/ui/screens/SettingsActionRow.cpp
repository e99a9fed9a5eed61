/*
 * Draws a rounded settings row with a headline title and a wrapping secondary summary on the left
 * and one button on the right. Clicks on the button are forwarded as the row's triggered signal.
 * setButton later supplies the button's label and enabled state.
 */
#include "ui/screens/SettingsActionRow.h"

#include "ui/kit/ButtonRole.h"
#include "ui/kit/DataLabel.h"
#include "ui/kit/Metrics.h"
#include "ui/kit/TextTone.h"

#include <QHBoxLayout>
#include <QPushButton>
#include <QVBoxLayout>

SettingsActionRow::SettingsActionRow(const QString& title, const QString& summary,
                                     const QString& buttonSystemImage, bool isProminent,
                                     QWidget* parent)
    : CardFrame(parent)
    , m_button(new QPushButton(this)) {
    setObjectName(QStringLiteral("settingsActionRow"));
    setFill(Theme::ColorRole::windowBackground);
    setRadius(Radius::large);
    auto* layout = Layout::row(Spacing::l, this, Spacing::around(Spacing::l, Spacing::m));
    auto* texts = Layout::column(Spacing::s);
    auto* titleLabel = new DataLabel(title, this);
    titleLabel->setObjectName(QStringLiteral("actionTitle"));
    titleLabel->setFont(Theme::font(Theme::TextStyle::headline));
    texts->addWidget(titleLabel);
    auto* summaryLabel = new DataLabel(summary, this);
    summaryLabel->setObjectName(QStringLiteral("actionSummary"));
    summaryLabel->setFont(Theme::font(Theme::TextStyle::callout));
    setTextTone(summaryLabel, TextTone::secondary);
    summaryLabel->setWordWrap(true);
    texts->addWidget(summaryLabel);
    // The texts take all spare width with stretch 1, so the button keeps its own size at the right
    // edge.
    layout->addLayout(texts, 1);
    m_button->setObjectName(QStringLiteral("actionButton"));
    setButtonRole(m_button, isProminent ? ButtonRole::prominent : ButtonRole::standard);
    setButtonSymbol(m_button, buttonSystemImage);
    layout->addWidget(m_button, 0, Qt::AlignVCenter);
    connect(m_button, &QPushButton::clicked, this, &SettingsActionRow::triggered);
}

// The constructor gives the button only a symbol and no text, so its label comes from here. A
// disabled QPushButton emits no clicked, so triggered cannot fire while isDisabled is true.
void SettingsActionRow::setButton(const QString& title, bool isDisabled) {
    m_button->setText(title);
    m_button->setDisabled(isDisabled);
}
