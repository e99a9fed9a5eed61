/*
 * Gives the card a padded content column with the given spacing, a large-radius control-background
 * fill, and a faint separator border when bordered.
 */
#include "ui/kit/ScreenCard.h"

#include "ui/kit/Metrics.h"

#include <QVBoxLayout>

ScreenCard::ScreenCard(bool bordered, int spacing, QWidget* parent)
    : CardFrame(parent)
    , m_layout(Layout::column(spacing, this, Spacing::around(Spacing::l))) {
    setFill(Theme::ColorRole::controlBackground);
    setRadius(Radius::large);
    if (bordered)
        setBorder(Theme::ColorRole::separator, TintOpacity::faint);
}
