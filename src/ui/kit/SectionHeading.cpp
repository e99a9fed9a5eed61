/*
 * Stacks two wrapping data labels in a column: a title in the headline font, or a larger semibold
 * title for Size::large, and a caption summary in the secondary tone; title and summary return the
 * labels' full text.
 */
#include "ui/kit/SectionHeading.h"

#include "ui/kit/DataLabel.h"
#include "ui/kit/Metrics.h"
#include "ui/kit/TextTone.h"
#include "ui/kit/Theme.h"

#include <QVBoxLayout>

// Regular size, with both texts.
SectionHeading::SectionHeading(const QString& title, const QString& summary, QWidget* parent)
    : SectionHeading(Size::regular, title, summary, parent) {}

SectionHeading::SectionHeading(Size size, const QString& title, const QString& summary,
                               QWidget* parent)
    : QWidget(parent)
    , m_title(new DataLabel(title, this))
    , m_summary(new DataLabel(summary, this)) {
    setObjectName(QStringLiteral("sectionHeading"));
    auto* layout = Layout::column(Spacing::xs, this);
    m_title->setFont(size == Size::regular
                         ? Theme::font(Theme::TextStyle::headline)
                         : Theme::font(Theme::TextStyle::title3, QFont::DemiBold));
    m_title->setWordWrap(true);
    layout->addWidget(m_title);
    m_summary->setFont(Theme::font(Theme::TextStyle::caption));
    setTextTone(m_summary, TextTone::secondary);
    m_summary->setWordWrap(true);
    // An empty summary is hidden, so the column holds only the title and adds no spacing below it.
    m_summary->setVisible(!summary.isEmpty());
    layout->addWidget(m_summary);
}

QString SectionHeading::title() const {
    return m_title->fullText();
}

QString SectionHeading::summary() const {
    return m_summary->fullText();
}
