#include "ui/kit/ScreenCard.h"

#include <QVBoxLayout>

ScreenCard::ScreenCard(bool bordered, int spacing, QWidget* parent)
    : CardFrame(parent)
    , m_layout(new QVBoxLayout(this)) {
    setFill(Theme::ColorRole::controlBackground);
    setRadius(16);
    if (bordered)
        setBorder(Theme::ColorRole::separator, 0.5);
    m_layout->setContentsMargins(18, 18, 18, 18);
    m_layout->setSpacing(spacing);
}
