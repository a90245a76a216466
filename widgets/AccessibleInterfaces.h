#pragma once

namespace cubiscope {

// Tells assistive technology (screen readers, magnifiers, GUI automation, all reading the
// toolkit's accessibility tree) what the program's own widgets are. Each widget class that is
// not what the toolkit would take it for says its role itself, as class information:
//
//     Q_CLASSINFO("AccessibleRole", "Canvas")
//
// with the name of a QAccessible::Role; classes derived from it take the same role. The toggle
// buttons (SpeedButton), which the toolkit would take for check boxes, are checkable buttons,
// checked while down, named by their accessible name or else their caption and offering one
// action, Toggle, which clicks them. Nothing on the screen changes.
//
// The windows call it first thing when they are made, before any of their widgets is asked for
// its interface; calling it again does nothing.
void installAccessibleInterfaces();

} // namespace cubiscope
