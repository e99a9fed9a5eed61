/*
 * Stacks three wrapping labels in the card's content layout: the screen name in the headline font
 * and secondary tone, the sentence in a semibold title font, and the explanation in secondary
 * tone. The getters read each label's full text. The size hint asks for the width of the longest
 * text set on one line, plus the margins, and for the height the card needs at that width.
 */
#include "ui/kit/HeroCard.h"

#include "ui/kit/DataLabel.h"
#include "ui/kit/TextTone.h"

#include <QVBoxLayout>

#include <algorithm>

HeroCard::HeroCard(const QString& screenName, const QString& sentence, const QString& explanation,
                   bool bordered, QWidget* parent)
    : ScreenCard(bordered, Spacing::l, parent)
    , m_screenName(new DataLabel(screenName, this))
    , m_sentence(new DataLabel(sentence, this))
    , m_explanation(new DataLabel(explanation, this)) {
    setObjectName(QStringLiteral("heroCard"));
    m_screenName->setFont(Theme::font(Theme::TextStyle::headline));
    setTextTone(m_screenName, TextTone::secondary);
    m_sentence->setFont(Theme::font(Theme::TextStyle::title3, QFont::DemiBold));
    setTextTone(m_explanation, TextTone::secondary);
    for (DataLabel* label : {m_screenName, m_sentence, m_explanation}) {
        label->setWordWrap(true);
        contentLayout()->addWidget(label);
    }
    setSizePolicy(QSizePolicy::Preferred, QSizePolicy::Preferred);
}

QString HeroCard::screenName() const {
    return m_screenName->fullText();
}

QString HeroCard::sentence() const {
    return m_sentence->fullText();
}

QString HeroCard::explanation() const {
    return m_explanation->fullText();
}

QSize HeroCard::sizeHint() const {
    int width = 0;
    for (const DataLabel* label : {m_screenName, m_sentence, m_explanation})
        width = std::max(width, label->fontMetrics().horizontalAdvance(label->fullText()) + 2);
    const QMargins margins = contentLayout()->contentsMargins();
    width += margins.left() + margins.right();
    // The height comes from heightForWidth, so the wrapped text at that width is never cut.
    return QSize(width, heightForWidth(width));
}
