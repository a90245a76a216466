/*
 * Sets a bus address that leads nowhere, unless the environment holds a non-empty one or a socket
 * exists at the standard path.
 */
#include "SessionBus.h"

#include <cstdlib>
#include <string>
#include <sys/stat.h>

namespace cubiscope {

void useOnlyARunningSessionBus()
{
    if (const char *address = std::getenv("DBUS_SESSION_BUS_ADDRESS"); address && *address)
        return;
    if (const char *runtime = std::getenv("XDG_RUNTIME_DIR"); runtime && *runtime) {
        struct stat info = {};
        const std::string bus = std::string(runtime) + "/bus";
        // A plain file or directory of that name does not count.
        if (::stat(bus.c_str(), &info) == 0 && S_ISSOCK(info.st_mode))
            return;
    }
    ::setenv("DBUS_SESSION_BUS_ADDRESS", "disabled:", 1);
}

} // namespace cubiscope
