/*
 * Styles a field label: the title is stored upper-cased and drawn in semi-bold caption type, 0.8
 * apart, in the secondary tone.
 */
#include "ui/screens/SkillCreationFieldLabel.h"

#include "ui/kit/TextTone.h"
#include "ui/kit/Theme.h"

SkillCreationFieldLabel::SkillCreationFieldLabel(const QString& title, QWidget* parent)
    : DataLabel(title.toUpper(), parent) {
    // The label holds the upper-cased text, so fullText() returns "NAME" for a title of "Name".
    QFont font = Theme::font(Theme::TextStyle::caption, QFont::DemiBold);
    font.setLetterSpacing(QFont::AbsoluteSpacing, 0.8);
    setFont(font);
    setTextTone(this, TextTone::secondary);
}
