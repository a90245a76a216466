#include "SaveDialogDriver.h"

#include <cstdint>
#include <filesystem>
#include <system_error>
#include <thread>

namespace cubiscope::test {

using namespace std::chrono_literals;

DialogSave saveThroughDialog(XSession &session, Point saveImage, const std::string &path,
                             std::size_t size)
{
    DialogSave save;
    session.click(saveImage.x, saveImage.y);
    if (!session.waitForWindows("^Save As", 1)) {
        save.failure = "the Save As dialog did not come up";
        return save;
    }
    session.key("ctrl+a");
    session.xdotool({"type", "--delay", "10", path});
    session.key("Return");
    if (!session.waitForWindows("^Save As", 2)) {
        save.failure = "the question whether to create the file did not come up";
        return save;
    }
    const auto yes = std::chrono::steady_clock::now();
    session.key("Return");
    // The file is read once it has its size: a large picture takes a while to write.
    const auto written = [&] {
        std::error_code error; // the file may not be there yet
        const std::uintmax_t bytes = std::filesystem::file_size(path, error);
        return !error && bytes >= size;
    };
    const auto deadline = yes + 60s;
    while (!written() && std::chrono::steady_clock::now() < deadline)
        std::this_thread::sleep_for(50ms);
    save.secondsAfterYes =
        std::chrono::duration<double>(std::chrono::steady_clock::now() - yes).count();
    save.file = fileContents(path);
    save.closed = session.waitForWindows("^Save As", 0);
    return save;
}

} // namespace cubiscope::test
