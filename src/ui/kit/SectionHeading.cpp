#include "ui/kit/SectionHeading.h"

#include "ui/kit/DataLabel.h"
#include "ui/kit/Theme.h"

#include <QVBoxLayout>

SectionHeading::SectionHeading(const QString& title, const QString& summary, QWidget* parent)
    : QWidget(parent)
    , m_title(new DataLabel(title, this))
    , m_summary(new DataLabel(summary, this)) {
    setObjectName(QStringLiteral("sectionHeading"));
    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(4);
    m_title->setFont(Theme::font(Theme::TextStyle::headline));
    m_title->setWordWrap(true);
    layout->addWidget(m_title);
    m_summary->setFont(Theme::font(Theme::TextStyle::caption));
    m_summary->setForegroundRole(QPalette::PlaceholderText);
    m_summary->setWordWrap(true);
    layout->addWidget(m_summary);
}

QString SectionHeading::title() const {
    return m_title->fullText();
}

QString SectionHeading::summary() const {
    return m_summary->fullText();
}
