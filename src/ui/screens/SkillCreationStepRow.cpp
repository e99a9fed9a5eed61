/*
 * Builds one step row: a 40-pixel circle tinted with the accent colour and holding an 18-point
 * symbol, beside a column with a semi-bold title over a wrapping message in the secondary tone.
 * The symbol name is kept as given and returned by symbol(); title() and message() read back the
 * labels' full text.
 */
#include "ui/screens/SkillCreationStepRow.h"

#include "ui/kit/CardFrame.h"
#include "ui/kit/DataLabel.h"
#include "ui/kit/Metrics.h"
#include "ui/kit/SymbolIcon.h"
#include "ui/kit/TextTone.h"

#include <QHBoxLayout>
#include <QVBoxLayout>

namespace {

constexpr int kCircleSize = 40;

} // namespace

SkillCreationStepRow::SkillCreationStepRow(const QString& systemImage, const QString& title,
                                           const QString& message, QWidget* parent)
    : QWidget(parent)
    , m_symbol(systemImage)
    , m_title(new DataLabel(title, this))
    , m_message(new DataLabel(message, this)) {
    setObjectName(QStringLiteral("skillCreationStepRow"));
    auto* layout = Layout::row(Spacing::m, this);
    auto* circle = new CardFrame(this);
    circle->setFixedSize(kCircleSize, kCircleSize);
    // A radius of half the side, 20 for 40, rounds the square card into a circle.
    circle->setRadius(kCircleSize / 2.0);
    circle->setFill(Theme::ColorRole::accent, TintOpacity::badge);
    auto* circleLayout = Layout::column(Spacing::none, circle);
    auto* icon = new SymbolView(systemImage, 18, circle);
    icon->setTint(Theme::ColorRole::accent);
    icon->setWeight(1.15);
    circleLayout->addWidget(icon, 0, Qt::AlignCenter);
    // Top alignment keeps the circle beside the title when the message wraps onto several lines.
    layout->addWidget(circle, 0, Qt::AlignTop);

    auto* texts = Layout::column(Spacing::xs);
    m_title->setFont(Theme::font(Theme::TextStyle::headline, QFont::DemiBold));
    texts->addWidget(m_title);
    setTextTone(m_message, TextTone::secondary);
    m_message->setWordWrap(true);
    texts->addWidget(m_message);
    // Stretch 1 gives the text column all the width the circle leaves.
    layout->addLayout(texts, 1);
}

QString SkillCreationStepRow::title() const {
    return m_title->fullText();
}

QString SkillCreationStepRow::message() const {
    return m_message->fullText();
}
