// Starts a program and times it until a screen pixel shows a given colour: the time from launch
// to the first frame. Prints the milliseconds and the program's process id, and leaves the
// program running for the caller to measure and end.
// Usage: startup_probe X Y RRGGBB PROGRAM [ARGUMENTS...]   (on the display named by DISPLAY)

#include <X11/Xlib.h>
#include <X11/Xutil.h>

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <fcntl.h>
#include <signal.h>
#include <thread>
#include <unistd.h>

int main(int argc, char *argv[])
{
    if (argc < 5) {
        std::fprintf(stderr, "usage: %s X Y RRGGBB PROGRAM [ARGUMENTS...]\n", argv[0]);
        return 2;
    }
    const int x = std::atoi(argv[1]);
    const int y = std::atoi(argv[2]);
    const unsigned long wanted = std::strtoul(argv[3], nullptr, 16);
    Display *display = XOpenDisplay(nullptr);
    if (!display) {
        std::fprintf(stderr, "%s: cannot open the display\n", argv[0]);
        return 1;
    }
    const Window root = DefaultRootWindow(display);

    const auto start = std::chrono::steady_clock::now();
    const pid_t program = fork();
    if (program == 0) {
        // The caller reads this probe's output to its end: the program must not hold it open.
        const int null = open("/dev/null", O_WRONLY);
        dup2(null, STDOUT_FILENO);
        execvp(argv[4], argv + 4);
        _exit(127);
    }
    if (program < 0)
        return 1;

    const auto deadline = start + std::chrono::seconds(60);
    while (std::chrono::steady_clock::now() < deadline) {
        XImage *image = XGetImage(display, root, x, y, 1, 1, AllPlanes, ZPixmap);
        const unsigned long pixel = image ? XGetPixel(image, 0, 0) & 0xFFFFFFu : 0;
        if (image)
            XDestroyImage(image);
        if (pixel == wanted) {
            const auto elapsed = std::chrono::steady_clock::now() - start;
            std::printf("%.1f %d\n", std::chrono::duration<double, std::milli>(elapsed).count(),
                        static_cast<int>(program));
            return 0;
        }
        std::this_thread::sleep_for(std::chrono::milliseconds(2));
    }
    std::fprintf(stderr, "%s: no frame within 60 s\n", argv[0]);
    kill(program, SIGTERM);
    return 1;
}
