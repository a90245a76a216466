#pragma once

namespace cubiscope {

// Keeps the toolkit to a session bus that is already there. Where the environment names none and
// none runs at the standard place ($XDG_RUNTIME_DIR/bus), the toolkit's D-Bus library would start
// one of its own on the X display (dbus-launch --autolaunch), which outlives the program and leaves
// its files behind: the environment is then made to say that there is no bus. Without one the
// program has no accessibility bridge, which a screen reader needs a bus for anyway; everything
// else works the same. Must run before the toolkit starts.
void useOnlyARunningSessionBus();

} // namespace cubiscope
