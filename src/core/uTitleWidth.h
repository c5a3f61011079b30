// Windows as wide as their titles: a dialog whose controls are narrower than
// its title would show the title cut off by the window manager.
#pragma once

class QWidget;

// The width a window needs to show its current title whole, with room for
// the title bar's icon and buttons.
int TitleWidth(const QWidget* window);

// Makes the window at least TitleWidth wide. A window whose layout fixes its
// size gets a strut of that width in the layout; others a minimum width.
// Call it again after the title changes.
void FitWidthToTitle(QWidget* window);

// From now on every dialog of the application is fitted to its title
// whenever the title changes (an event filter on the application object).
void FitDialogsToTitles();
