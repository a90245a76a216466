/*
 * Drives the save dialog by synthetic clicks and keys and follows it by counting windows whose
 * caption starts with "Save As". saveThroughDialog() runs askToSave(), confirms the question,
 * polls the file's size through waitForFile() and then checks that the count is back to 0.
 */
#include "SaveDialogDriver.h"

#include <cstdint>
#include <filesystem>
#include <system_error>
#include <thread>

namespace cubiscope::test {

using namespace std::chrono_literals;

std::string askToSave(XSession &session, Point saveImage, const std::string &path)
{
    session.click(saveImage.x, saveImage.y);
    if (!session.waitForWindows("^Save As", 1))
        return "the Save As dialog did not come up: " + session.describeWindows("^Save As");
    // Selects the name already in the field, so that typing replaces it.
    session.key("ctrl+a");
    session.xdotool({"type", "--delay", "10", path});
    session.key("Return");
    // Two windows, because the dialog stays up behind its question.
    if (!session.waitForWindows("^Save As", 2))
        return "the dialog's question did not come up: " + session.describeWindows("^Save As");
    return {};
}

std::string waitForFile(const std::string &path, std::size_t size)
{
    // Only the size is looked at while waiting: a large picture takes a while to write.
    const auto written = [&] {
        std::error_code error; // the file may not be there yet
        const std::uintmax_t bytes = std::filesystem::file_size(path, error);
        // file_size() returns the largest possible value on an error, so without the first test a
        // missing file would count as complete.
        return !error && bytes >= size;
    };
    const auto deadline = std::chrono::steady_clock::now() + 60s;
    while (!written() && std::chrono::steady_clock::now() < deadline)
        std::this_thread::sleep_for(50ms);
    return fileContents(path);
}

DialogSave saveThroughDialog(XSession &session, Point saveImage, const std::string &path,
                             std::size_t size)
{
    DialogSave save;
    save.failure = askToSave(session, saveImage, path);
    if (!save.failure.empty())
        return save;
    // Taken before the key press, so the time includes sending the key and up to one 50 ms polling
    // pause.
    const auto yes = std::chrono::steady_clock::now();
    session.key("Return");
    save.file = waitForFile(path, size);
    save.secondsAfterYes =
        std::chrono::duration<double>(std::chrono::steady_clock::now() - yes).count();
    save.closed = session.waitForWindows("^Save As", 0);
    return save;
}

} // namespace cubiscope::test
