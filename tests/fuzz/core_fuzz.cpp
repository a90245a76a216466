// libFuzzer entry point: every input is a drawing session (see SessionCheck.h). A broken rule
// is printed and aborts, so that libFuzzer keeps the input as a crash case.
#include "SessionCheck.h"

#include <cstdio>
#include <cstdlib>

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t *data, std::size_t size)
{
    const std::string broken = cubiscope::test::checkSession(data, size);
    if (!broken.empty()) {
        std::fprintf(stderr, "%s\n", broken.c_str());
        std::abort();
    }
    return 0;
}
