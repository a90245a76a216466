// In the end-to-end tests, what a test's clean-up leaves behind fails that test; their scratch
// folders carry this build's mark in their names, so that what a test run leaves, however it
// ended, can be found afterwards (e2e/nothing_left_behind.sh).
#include "support/Processes.h"

#include <gtest/gtest.h>

namespace {

const bool installed = [] {
    cubiscope::test::setLeftoverReporter(
        [](const std::string &what) { ADD_FAILURE() << "left behind: " << what; });
    cubiscope::test::setScratchPrefix(CUBISCOPE_SCRATCH_PREFIX);
    return true;
}();

} // namespace
