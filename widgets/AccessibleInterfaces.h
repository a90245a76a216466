#pragma once

namespace cubiscope {

// Tells assistive technology (screen readers, magnifiers, GUI automation, all reading the
// toolkit's accessibility tree) what the program's own widgets are. The toolkit would take a
// toggle button for a check box and a plain widget for filler; here the toggle buttons are
// checkable buttons, checked while down, named by their accessible name or else their caption and
// offering one action, Toggle, which clicks them; the main and Help & About windows are windows,
// the drawing area a canvas and the bevelled panels groups. Nothing on the screen changes.
//
// The windows call it first thing when they are made, before any of their widgets is asked for
// its interface; calling it again does nothing.
void installAccessibleInterfaces();

} // namespace cubiscope
