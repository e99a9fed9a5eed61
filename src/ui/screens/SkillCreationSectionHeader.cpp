/*
 * Styles a column heading as semi-bold third-level title text that wraps onto more lines.
 */
#include "ui/screens/SkillCreationSectionHeader.h"

#include "ui/kit/Theme.h"

SkillCreationSectionHeader::SkillCreationSectionHeader(const QString& title, QWidget* parent)
    : DataLabel(title, parent) {
    setFont(Theme::font(Theme::TextStyle::title3, QFont::DemiBold));
    setWordWrap(true);
}
