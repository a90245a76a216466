// Clicks the left button at a point of the output of a Wayland compositor that has no input device
// of its own (a headless sway), through wlroots' virtual pointer. The device appears when this
// starts and goes when it ends; clients get a pointer of their own only once it is there, so this
// waits a moment before moving it. Whether the click reached anything is for the caller to see.
//
// Usage: wayland_pointer WIDTH HEIGHT X Y   (WAYLAND_DISPLAY names the compositor)
#include "virtual-pointer-client.h"

#include <wayland-client.h>

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <thread>

namespace {

struct Globals {
    wl_seat *seat = nullptr;
    zwlr_virtual_pointer_manager_v1 *manager = nullptr;
};

void announced(void *data, wl_registry *registry, std::uint32_t name, const char *interface,
               std::uint32_t)
{
    auto *globals = static_cast<Globals *>(data);
    if (std::strcmp(interface, wl_seat_interface.name) == 0 && !globals->seat)
        globals->seat =
            static_cast<wl_seat *>(wl_registry_bind(registry, name, &wl_seat_interface, 1));
    else if (std::strcmp(interface, zwlr_virtual_pointer_manager_v1_interface.name) == 0)
        globals->manager = static_cast<zwlr_virtual_pointer_manager_v1 *>(
            wl_registry_bind(registry, name, &zwlr_virtual_pointer_manager_v1_interface, 1));
}

void removed(void *, wl_registry *, std::uint32_t) {}

std::uint32_t now()
{
    using namespace std::chrono;
    return std::uint32_t(
        duration_cast<milliseconds>(steady_clock::now().time_since_epoch()).count());
}

} // namespace

int main(int argc, char **argv)
{
    if (argc != 5) {
        std::fprintf(stderr, "usage: %s WIDTH HEIGHT X Y\n", argv[0]);
        return 2;
    }
    const auto number = [&](int i) { return std::uint32_t(std::strtoul(argv[i], nullptr, 10)); };
    wl_display *display = wl_display_connect(nullptr);
    if (!display) {
        std::fprintf(stderr, "no Wayland display\n");
        return 1;
    }
    Globals globals;
    wl_registry *registry = wl_display_get_registry(display);
    const wl_registry_listener listener{announced, removed};
    wl_registry_add_listener(registry, &listener, &globals);
    wl_display_roundtrip(display);
    if (!globals.manager) {
        std::fprintf(stderr, "the compositor offers no virtual pointer\n");
        return 1;
    }
    zwlr_virtual_pointer_v1 *pointer =
        zwlr_virtual_pointer_manager_v1_create_virtual_pointer(globals.manager, globals.seat);
    wl_display_roundtrip(display);
    // The clients learn of the new pointer and ask for theirs.
    std::this_thread::sleep_for(std::chrono::milliseconds(300));
    constexpr std::uint32_t LeftButton = 0x110; // BTN_LEFT
    zwlr_virtual_pointer_v1_motion_absolute(pointer, now(), number(3), number(4), number(1),
                                            number(2));
    zwlr_virtual_pointer_v1_frame(pointer);
    wl_display_roundtrip(display);
    std::this_thread::sleep_for(std::chrono::milliseconds(50));
    zwlr_virtual_pointer_v1_button(pointer, now(), LeftButton, 1);
    zwlr_virtual_pointer_v1_frame(pointer);
    zwlr_virtual_pointer_v1_button(pointer, now(), LeftButton, 0);
    zwlr_virtual_pointer_v1_frame(pointer);
    wl_display_roundtrip(display);
    std::this_thread::sleep_for(std::chrono::milliseconds(100));
    zwlr_virtual_pointer_v1_destroy(pointer);
    wl_display_roundtrip(display);
    wl_display_disconnect(display);
    return 0;
}
