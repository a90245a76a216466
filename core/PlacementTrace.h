#pragma once

#include "PlacementPolicy.h"

#include <string>

namespace cubiscope {

// One line each for what the placement policy was shown and what it asked for, as a trace of
// the window's placement reads them (for someone finding out why a window stands where it does).
std::string describe(const Observation &observation);
std::string describe(const PlacementActions &actions);

} // namespace cubiscope
