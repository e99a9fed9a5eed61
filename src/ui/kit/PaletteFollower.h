#pragma once

#include <QPalette>

#include <functional>

class QWidget;

// Gives the widget colours of its own, worked out from the active colours of the palette it
// inherits (its parent's, or the application's for a window), and works them out again whenever
// that palette changes, so the widget follows a switch between a light and a dark palette. What
// the rule leaves unset, a role or a whole state's colours, still comes from the inherited
// palette. A widget has one such rule; a second call replaces the first.
void followPalette(QWidget* widget, std::function<QPalette(const QPalette& inherited)> ownColors);
// Works out the colours of `root` and of every widget below it that follows the palette again,
// as after a palette change: for a panel whose fill, what they are painted on, changed.
void refollowPalettes(QWidget* root);

// Gives the application palette's placeholder text, the hint a field shows while empty, the
// secondary text colour, now and after every change of the application palette. A platform theme
// may leave that role at QPalette's default, black at half opacity, which vanishes on a dark
// palette. Calling it again changes nothing.
void keepPlaceholderTextReadable();

// Keeps a text field's outline visible on a card. The style draws the outline a shade darker
// than the window colour, which vanishes on a dark card; the field gets a window colour of its
// own that makes the outline the tertiary text colour over the field's background.
void keepFieldOutlineVisible(QWidget* field);
