// Saves a picture the way Save Image does, in a process of its own, for the tests of failures that
// need another user or a limit that would hit the test runner too:
//
//   save_probe FILE WIDTH HEIGHT [--as-nobody] [--file-size-limit BYTES]
//
// --as-nobody drops to the unprivileged user 65534 first (the tests run as root, which ignores
// file permissions). Prints the message of a failed save. Exit status: 0 written, 1 failed, 2 the
// probe itself could not be set up.
#include "core/Raster.h"
#include "widgets/BmpFileWriter.h"

#include <csignal>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <grp.h>
#include <sys/resource.h>
#include <unistd.h>

namespace {

constexpr uid_t Nobody = 65534;

bool becomeNobody()
{
    return setgroups(0, nullptr) == 0 && setgid(Nobody) == 0 && setuid(Nobody) == 0 &&
           getuid() == Nobody && geteuid() == Nobody;
}

bool limitFileSize(rlim_t bytes)
{
    // Without this the limit would end the process instead of failing the write.
    std::signal(SIGXFSZ, SIG_IGN);
    const rlimit limit{bytes, bytes};
    return setrlimit(RLIMIT_FSIZE, &limit) == 0;
}

} // namespace

int main(int argc, char *argv[])
{
    if (argc < 4)
        return 2;
    const int width = std::atoi(argv[2]);
    const int height = std::atoi(argv[3]);
    for (int i = 4; i < argc; ++i) {
        if (std::strcmp(argv[i], "--as-nobody") == 0 && !becomeNobody())
            return 2;
        if (std::strcmp(argv[i], "--file-size-limit") == 0 &&
            (i + 1 >= argc || !limitFileSize(std::strtoull(argv[++i], nullptr, 10))))
            return 2;
    }

    cubiscope::Raster picture(width, height);
    for (int y = 0; y < height; ++y)
        for (int x = 0; x < width; ++x)
            picture.setPixel(x, y, cubiscope::rgb(x, y, x + y));
    const auto failure = cubiscope::writeBmpFile(QString::fromLocal8Bit(argv[1]), picture);
    if (failure)
        std::fputs(failure->toLocal8Bit().constData(), stdout);
    return failure ? 1 : 0;
}
