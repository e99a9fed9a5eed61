#pragma once

#include <QString>

class QAbstractButton;

// How a button presents its action. The role is kept as the button's "role" property
// ("standard", "prominent", "destructive", "link"), so tests read it without looking at pixels;
// the look follows palette changes.
enum class ButtonRole { standard, prominent, destructive, link };

QString toString(ButtonRole role);
void setButtonRole(QAbstractButton* button, ButtonRole role);
ButtonRole buttonRole(const QAbstractButton* button);
