/*
 * Builds a settings card: the heading goes into the card's content layout first, and addContent
 * appends each later widget below it, in call order.
 */
#include "ui/screens/SettingsSectionCard.h"

#include "ui/kit/Metrics.h"
#include "ui/kit/SectionHeading.h"

#include <QVBoxLayout>

SettingsSectionCard::SettingsSectionCard(const QString& title, const QString& summary,
                                         QWidget* parent)
    : ScreenCard(false, Spacing::l, parent)
    , m_heading(new SectionHeading(title, summary, this)) {
    contentLayout()->addWidget(m_heading);
}

void SettingsSectionCard::addContent(QWidget* widget) {
    contentLayout()->addWidget(widget);
}
