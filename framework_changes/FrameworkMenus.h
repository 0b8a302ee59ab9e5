#pragma once

// What the program reads of the framework's open menus and does to them. The menus'
// classes are the framework's own, declared only in its source of the GUI module;
// these are defined beside them (FrameworkGuiModule.cpp). Message thread only.
namespace corvane::framework_menus
{
// The open menu windows, submenus included.
int openWindows();

// Whether one of them can scroll (a menu taller than the screen scrolls while the
// pointer rests on its arrows).
bool anyCanScroll();

// Whether one of them asks the window system where the pointer is, as each does at
// its own rate while it is open.
bool anyAsksForThePointer();

// Stops that asking in every open window, or starts it again as a mouse event does.
void stopAskingForThePointer();
void startAskingForThePointer();

// Whether the window system's focus is, as the toolkit last heard, in the window of
// the component that has the keyboard focus. Only then does the program's loss of the
// front reach the focus listeners: the toolkit takes the keyboard focus away, and tells
// them, only in the window that had the window system's focus.
bool keyboardFocusIsInTheFocusedWindow();
} // namespace corvane::framework_menus
