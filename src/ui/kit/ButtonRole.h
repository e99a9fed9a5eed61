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
// Shows the named symbol before the button's text, in the colour of its text for its role; the
// name stays readable as the button's "symbol" property.
void setButtonSymbol(QAbstractButton* button, const QString& symbol);
