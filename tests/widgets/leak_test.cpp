// A whole session in the main window, ended as the user ends it, must leave nothing of ours
// behind: LeakSanitizer checks right after it, and again when the test program ends (the widget
// tests run with leak detection on and a suppression file for the toolkit's own libraries).
// Windows without a parent stay reachable through the toolkit's list of widgets while the
// application lives, so the Help & About windows are followed by guarded pointers instead.
#include "core/BmpEncoder.h"
#include "support/BmpBytes.h"
#include "support/ModalDriver.h"
#include "widgets/help/AboutAuthor.h"
#include "widgets/triangles.h"

#include <QFile>
#include <QMessageBox>
#include <QPointer>
#include <QTemporaryDir>
#include <QTest>
#include <QTimer>
#include <gtest/gtest.h>

#include <string>
#include <vector>

#if defined(__SANITIZE_ADDRESS__)
#define CUBISCOPE_LEAK_CHECK 1
#elif defined(__has_feature)
#if __has_feature(address_sanitizer)
#define CUBISCOPE_LEAK_CHECK 1
#endif
#endif
#ifdef CUBISCOPE_LEAK_CHECK
#include <sanitizer/lsan_interface.h>
// From the sanitizers' allocator interface, whose header not every compiler ships.
extern "C" std::size_t __sanitizer_get_current_allocated_bytes();
#else
#include <malloc.h>
#endif

using namespace cubiscope;

namespace {

void click(const QWidget &window, const char *name, QPoint at = {})
{
    auto *widget = window.findChild<QWidget *>(QString::fromLatin1(name));
    ASSERT_TRUE(widget) << name;
    QTest::mouseClick(widget, Qt::LeftButton, {}, at.isNull() ? widget->rect().center() : at);
}

// The bytes that the program holds on the heap: what it gives back shows here at once, whatever
// the allocator keeps for later use or, under AddressSanitizer, in quarantine.
std::size_t heapInUse()
{
#ifdef CUBISCOPE_LEAK_CHECK
    return __sanitizer_get_current_allocated_bytes();
#else
    const struct mallinfo2 info = mallinfo2();
    return info.uordblks + info.hblkhd;
#endif
}

} // namespace

TEST(Leaks, HelpWindowsDrawingSavingAndClearingLeaveNothingBehind)
{
    std::vector<QPointer<TAboutForm>> helpWindows;
    {
        TCubiscope window;
        window.setBeep([] {});
        window.show();
        ASSERT_TRUE(QTest::qWaitForWindowExposed(&window));
        QTRY_VERIFY_WITH_TIMEOUT(window.gridDrawn(), 2000);

        for (int i = 0; i < 10; ++i) {
            click(window, "HelpAbout");
            ASSERT_TRUE(AboutForm);
            ASSERT_TRUE(QTest::qWaitForWindowExposed(AboutForm));
            helpWindows.emplace_back(AboutForm);
            AboutForm->close();
        }

        // Stamps, a refused press, shapes chosen from the palette, an erase and Clear Image.
        click(window, "Image1", {75, 40});
        click(window, "SpeedButton22");
        click(window, "Image1", {105, 57});
        click(window, "Image1", {75, 20});
        click(window, "EraseCube");
        click(window, "Image1", {75, 40});
        QTest::qWait(250); // the screen shows the drawing

        QTemporaryDir folder;
        const QString path = folder.filePath(QStringLiteral("picture.bmp"));
        {
            test::ModalDriver driver({test::chooseName(path), test::answer(QMessageBox::Yes)});
            click(window,
                  "SaveImage"); // returns once the dialog has closed and the file is written
            EXPECT_TRUE(driver.done());
            EXPECT_EQ(driver.result().unexpected, std::vector<std::string>());
        }
        QFile file(path);
        ASSERT_TRUE(file.open(QIODevice::ReadOnly));
        EXPECT_TRUE(file.readAll() ==
                    QByteArray::fromStdString(test::bmpFileBytes(window.drawBuffer())));

        click(window, "ClearImage");
        QTest::qWait(150);

        // The program ends as the user ends it: Exit closes the main window and so ends the
        // event loop, which takes the Help & About windows with it. The guard belongs to this
        // test: left running, it would end a later test's event loops.
        QObject guard;
        QTimer::singleShot(0, &window, [&] { click(window, "Exit"); });
        QTimer::singleShot(5000, &guard, [] { QCoreApplication::exit(7); });
        EXPECT_EQ(QCoreApplication::exec(), 0);
    }
    for (const QPointer<TAboutForm> &form : helpWindows)
        EXPECT_TRUE(form.isNull()) << "a Help & About window outlived the program's end";
#ifdef CUBISCOPE_LEAK_CHECK
    EXPECT_EQ(__lsan_do_recoverable_leak_check(), 0) << "leaks are listed above";
#endif
}

// A closed Help & About window gives its memory back while the program runs: a hundred windows
// opened and closed take no more than a few megabytes beyond the first one.
TEST(Leaks, ClosedHelpWindowsGiveTheirMemoryBack)
{
    TCubiscope window;
    window.show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&window));
    int destroyed = 0;
    const auto openAndClose = [&] {
        click(window, "HelpAbout");
        const QPointer<TAboutForm> form = AboutForm;
        ASSERT_TRUE(form);
        ASSERT_TRUE(QTest::qWaitForWindowExposed(form));
        form->close();
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
        destroyed += form.isNull();
    };
    // What the first window makes for every later one (the tri-bar picture, fonts) stays.
    openAndClose();
    const std::size_t start = heapInUse();
    for (int i = 0; i < 100; ++i)
        openAndClose();
    const std::size_t end = heapInUse();
    EXPECT_EQ(destroyed, 101);
    EXPECT_EQ(AboutForm, nullptr);
    constexpr std::size_t FewMegabytes = 4u << 20;
    EXPECT_LT(end, start + FewMegabytes)
        << "grew by " << (end - start) / 1024 << " KiB over 100 windows";
}
