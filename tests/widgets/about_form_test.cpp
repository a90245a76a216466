/*
 * Tests the help window from outside, as a user and the main window meet it: place and flags,
 * controls, texts, splash picture and lifetime. The first four tests get their windows straight
 * from showAboutForm; the last two click the HelpAbout button of a real main window and read the
 * global AboutForm to learn which window that opened. Controls are found by object name, and a
 * shared table of pages supplies the expected captions and texts. Positions are compared in pixels
 * and assume a screen of 1024 x 768.
 */
#include "core/ShapeSprite.h"
#include "core/TriBarIcon.h"
#include "core/TriBarPicture.h"
#include "widgets/QtImages.h"
#include "widgets/controls/PageControl.h"
#include "widgets/help/AboutAuthor.h"
#include "widgets/triangles.h"

#include <QApplication>
#include <QClipboard>
#include <QLabel>
#include <QPlainTextEdit>
#include <QPointer>
#include <QPushButton>
#include <QScrollBar>
#include <QTabBar>
#include <QTest>
#include <QTimer>
#include <gtest/gtest.h>

using namespace cubiscope;

namespace {

// The tests hold plain or guarded pointers to the help windows and don't delete them. TearDown
// also runs after a failed ASSERT has left a test early, so windows still open then don't reach
// the next test.
class AboutFormTest : public ::testing::Test {
protected:
    void TearDown() override { destroyAboutForms(); }

    // For tests that need one window with the program's own cubes. The splash test calls
    // showAboutForm itself because it passes other sprites too.
    static TAboutForm *open() { return showAboutForm(BuildShapeSprites()); }
};

// Searches the whole tree below `form`, not just its direct children. The result is null both when
// the name is missing and when the object is not a T, so a control of the wrong type shows up as a
// missing one.
template <typename T = QWidget> T *child(const QWidget *form, const char *name)
{
    return form->findChild<T *>(QString::fromLatin1(name));
}

QStringList lines(std::initializer_list<const char *> texts)
{
    QStringList result;
    for (const char *text : texts)
        result.append(QString::fromUtf8(text));
    return result;
}

// What one tab should hold. `textBox` is null and `lines` is empty for the last page, which has
// panels instead of a text box.
struct HelpPage {
    const char *page;
    const char *caption;
    const char *textBox;
    QStringList lines;
};

// `index` is the tab's index, 0 to 4, and is not checked. The blank at the end of a line is part
// of the expected text, because the comparison is exact.
const HelpPage &helpPage(int index)
{
    // Static, so that the reference handed out stays valid after the return and the lists are
    // built once.
    static const HelpPage pages[] = {
        {"TabHelp1", "Overview", "HelpText1",
         lines({
             "This program is designed to create simple optical illusions of the kind ",
             "known as tri-bars and four-bars, made famous by Oscar Reutersv\u00e4rd, ",
             "Roger Penrose, and M. C. Escher.",
             "",
             "The simplest form is a tri-bar, an example of which can be found on the ",
             "'About' tab of this help; further examples can be found in the ",
             "\"CubiscopeExamples.gif\" file which should accompany this program.",
             "",
             "Impossible objects are constructed from a series of carefully overlapping ",
             "cubes, viewed in isometric (all sides equal) projection so that cubes ",
             "which are in the foreground in one place shift to the background in ",
             "another.",
             "",
             "Although each corner is true, and can therefore be constructed, the ",
             "combination is such that the object itself becomes impossible due to the ",
             "manner in which corners and junctions are arranged.",
         })},
        {"TabHelp2", "Drawing", "HelpText2",
         lines({
             "The drawing area consists of an isometric grid of white dots on a light ",
             "grey background.",
             "",
             "Each dot represents the corner of a cube, and shapes can only be ",
             "placed at these locations when the cursor changes from the 'no-drop' ",
             "symbol to the outline of a cube.",
             "",
             "To create an image, simply select the shape required by clicking on it, ",
             "and place it on the grid by clicking on or near a dot. Each chosen ",
             "shape remains in effect until another is selected.",
             "",
             "It is best to work from the back of the object and work forwards, as all ",
             "shapes will over-print each other. When nearing the front, or when it is ",
             "clear a cube needs to go behind others, select from the cubes which ",
             "have the correctly-shaped cut-out.",
         })},
        {"TabHelp3", "Erasing", "HelpText3",
         lines({
             "To erase the entire drawing, click the 'Clear Image' button which will ",
             "present a clean background and new isometric grid. There is no ",
             "confirmation for this function.",
             "",
             "To delete a specific cube, click on the 'Erase Cube' button and move ",
             "the cursor to the desired location; click again to delete. This button ",
             "remains down until either clicked again or the 'Clear Image' button is ",
             "pressed.",
         })},
        {"TabHelp4", "Saving", "HelpText4",
         lines({
             "To save an image as .bmp file, click the 'Save Image' key and ",
             "over-write the default name of \"Cubiscope.bmp\" with a file-name of ",
             "your choice.",
         })},
        {"TabHelp5", "About", nullptr, {}},
    };
    return pages[index];
}

// QImage finds two images of different formats unequal whatever their pixels, so the expected
// picture gets the same format as the grabbed one.
QImage shownPicture(const Raster &picture)
{
    return toQImage(picture).convertToFormat(QImage::Format_RGB32);
}

} // namespace

TEST_F(AboutFormTest, WindowIsFixedCentredAndCarriesTheIcon)
{
    TAboutForm *form = open();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(form));
    EXPECT_EQ(form->windowTitle(), QStringLiteral("Help & About"));
    // Centred with the halves rounded down: (1024 - 401) / 2 = 311 and (768 - 224) / 2 = 272.
    EXPECT_EQ(form->geometry(), QRect((1024 - 401) / 2, (768 - 224) / 2, 401, 224));
    // Equal limits are what makes the size fixed.
    EXPECT_EQ(form->minimumSize(), form->maximumSize());
    const Qt::WindowFlags flags = form->windowFlags();
    EXPECT_TRUE(flags & Qt::WindowSystemMenuHint);
    EXPECT_TRUE(flags & Qt::WindowCloseButtonHint);
    // The mask joins three flags, so a single one of them set is enough to fail.
    EXPECT_FALSE(flags & (Qt::WindowMinimizeButtonHint | Qt::WindowMaximizeButtonHint |
                          Qt::WindowContextHelpButtonHint));
    // Without this attribute an open help window doesn't keep the application running once the
    // main window has closed, which the last test relies on.
    EXPECT_FALSE(form->testAttribute(Qt::WA_QuitOnClose));
    EXPECT_EQ(form->palette().color(QPalette::Window), QColor(192, 192, 192));
    // ARGB32 keeps the alpha channel, so the icon's transparent pixels are compared as well. The
    // right side is not converted and has to be ARGB32 already.
    EXPECT_EQ(form->windowIcon().pixmap(32, 32).toImage().convertToFormat(QImage::Format_ARGB32),
              toQImage(triBarIconImage()));
}

TEST_F(AboutFormTest, ControlsStandWhereTheyBelong)
{
    TAboutForm *form = open();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(form));
    struct Control {
        const char *name;
        const char *parent;
        QRect geometry;
        const char *text; // for labels
    };
    // Each geometry is relative to the parent named beside it, not to the window. Rows without a
    // text are checked for parent and geometry alone.
    const Control controls[] = {
        {"HelpPageControl", "AboutForm", {8, 8, 385, 209}, nullptr},
        {"HelpText1", "TabHelp1", {8, 8, 359, 165}, nullptr},
        {"HelpText2", "TabHelp2", {8, 8, 359, 165}, nullptr},
        {"HelpText3", "TabHelp3", {8, 8, 359, 165}, nullptr},
        {"HelpText4", "TabHelp4", {8, 8, 359, 165}, nullptr},
        {"PanelSplash", "TabHelp5", {8, 8, 177, 169}, nullptr},
        {"Splash", "PanelSplash", {8, 8, 161, 153}, nullptr},
        {"PanelAbout", "TabHelp5", {192, 8, 177, 169}, nullptr},
        {"Version", "PanelAbout", {8, 9, 161, 16}, "Version 2.0"},
        {"Date", "PanelAbout", {8, 33, 161, 16}, "March 2001"},
        {"Distribution", "PanelAbout", {8, 61, 161, 16}, "Distributed as source"},
        {"Copyright", "PanelAbout", {8, 89, 161, 16}, "Copyright \u00a9"},
        {"Owner", "PanelAbout", {8, 113, 161, 16}, "Cubiscope contributors"},
        {"Website", "PanelAbout", {8, 147, 161, 14}, "Built with C++20 and Qt 6"},
    };
    for (const Control &c : controls) {
        SCOPED_TRACE(c.name);
        const QWidget *control = child(form, c.name);
        ASSERT_TRUE(control);
        EXPECT_EQ(control->parentWidget()->objectName(), QString::fromLatin1(c.parent));
        EXPECT_EQ(control->geometry(), c.geometry);
        if (c.text) {
            const auto *label = qobject_cast<const QLabel *>(control);
            ASSERT_TRUE(label);
            EXPECT_EQ(label->text(), QString::fromUtf8(c.text));
            EXPECT_EQ(label->alignment(), Qt::AlignHCenter | Qt::AlignTop);
            // The label's height tells which style to expect: 16 pixels high means 13 pixel bold
            // type, 14 means 11 pixel regular type. Website is the one row with height 14.
            EXPECT_EQ(label->font().pixelSize(), c.geometry.height() == 14 ? 11 : 13);
            EXPECT_EQ(label->font().bold(), c.geometry.height() == 16);
            EXPECT_EQ(label->palette().color(QPalette::WindowText), QColor(Qt::black));
        }
    }

    // Five pages, each filling the page area, behind tabs 76 pixels wide in one row.
    auto *pages = child<PageControl>(form, "HelpPageControl");
    // Has to stop the test on failure, since the loop below uses page widgets 0 to 4 without
    // checking them.
    ASSERT_EQ(pages->count(), 5);
    EXPECT_EQ(pages->currentIndex(), 0);
    // The top of the first tab serves as the reference: a tab that wrapped to a second row would
    // have another top. Five tabs of 76 pixels take 380 of the control's 385.
    const int row = pages->tabBar()->tabRect(0).top();
    for (int i = 0; i < 5; ++i) {
        SCOPED_TRACE(i);
        EXPECT_EQ(pages->widget(i), child(form, helpPage(i).page));
        EXPECT_EQ(pages->tabText(i), QString::fromLatin1(helpPage(i).caption));
        EXPECT_EQ(pages->tabBar()->tabRect(i).width(), 76);
        EXPECT_EQ(pages->tabBar()->tabRect(i).top(), row);
        // Brings the page to the front first, so that its geometry is read while it shows and not
        // while it is hidden.
        pages->setCurrentIndex(i);
        EXPECT_EQ(pages->widget(i)->geometry(), pages->widget(i)->parentWidget()->rect());
        // Every text box and panel lies inside the page area.
        for (const QWidget *inside :
             pages->widget(i)->findChildren<QWidget *>(QString(), Qt::FindDirectChildrenOnly))
            EXPECT_TRUE(pages->widget(i)->rect().contains(inside->geometry()))
                << inside->objectName().toStdString();
    }
}

TEST_F(AboutFormTest, HelpTextsHoldTheirLinesAndCanOnlyBeReadScrolledAndSelected)
{
    TAboutForm *form = open();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(form));
    auto *pages = child<PageControl>(form, "HelpPageControl");
    // Stops before index 4, whose `textBox` is null.
    for (int i = 0; i < 4; ++i) {
        const HelpPage &page = helpPage(i);
        SCOPED_TRACE(page.textBox);
        pages->setCurrentIndex(i);
        auto *box = child<QPlainTextEdit>(form, page.textBox);
        ASSERT_TRUE(box);
        // toPlainText() has a line end between paragraphs but none where the box merely wraps, so
        // this compares the stored lines whatever the width of the box.
        EXPECT_EQ(box->toPlainText().split(QLatin1Char('\n')), page.lines);
        EXPECT_TRUE(box->isReadOnly());
        EXPECT_EQ(box->verticalScrollBarPolicy(), Qt::ScrollBarAlwaysOn);
        EXPECT_EQ(box->horizontalScrollBarPolicy(), Qt::ScrollBarAlwaysOff);
        EXPECT_EQ(box->lineWrapMode(), QPlainTextEdit::WidgetWidth);
        EXPECT_EQ(box->wordWrapMode(), QTextOption::WordWrap);
        EXPECT_EQ(box->verticalScrollBar()->value(), 0);

        // Typing, pasting, deleting and cutting change nothing.
        QApplication::clipboard()->setText(QStringLiteral("pasted"));
        box->setFocus();
        QTest::mouseClick(box->viewport(), Qt::LeftButton, {}, QPoint(20, 10));
        QTest::keyClicks(box, QStringLiteral("typed"));
        for (int key : {Qt::Key_Return, Qt::Key_Delete, Qt::Key_Backspace, Qt::Key_Tab})
            QTest::keyClick(box, static_cast<Qt::Key>(key));
        QTest::keyClick(box, Qt::Key_V, Qt::ControlModifier);
        // The selection made here serves three steps: cutting and deleting meet the whole text,
        // where a box that could be edited would lose everything, and the size check and the copy
        // below need it still in place.
        QTest::keyClick(box, Qt::Key_A, Qt::ControlModifier);
        QTest::keyClick(box, Qt::Key_X, Qt::ControlModifier);
        QTest::keyClick(box, Qt::Key_Delete);
        EXPECT_EQ(box->toPlainText().split(QLatin1Char('\n')), page.lines);

        // The whole text can be selected, and copied.
        EXPECT_EQ(box->textCursor().selectedText().size(), box->toPlainText().size());
        // Replaces "pasted" on the clipboard, so the next check can't pass unless the copy really
        // happened. The text is set anew for each page for the same reason.
        QTest::keyClick(box, Qt::Key_C, Qt::ControlModifier);
        EXPECT_EQ(QApplication::clipboard()->text().split(QLatin1Char('\n')), page.lines);
    }

    // The longest text scrolls.
    auto *overview = child<QPlainTextEdit>(form, "HelpText1");
    pages->setCurrentIndex(0);
    QScrollBar *bar = overview->verticalScrollBar();
    // With a maximum of 0 the setValue below would move nothing and the check after it would prove
    // nothing.
    ASSERT_GT(bar->maximum(), 0);
    bar->setValue(bar->maximum());
    EXPECT_EQ(overview->toPlainText().split(QLatin1Char('\n')), helpPage(0).lines);
}

// Each window shows the tri-bar of the sprites it is given, the program's cubes or others, also
// beside windows given other sprites.
TEST_F(AboutFormTest, SplashShowsTheTriBarOfItsSpritesCentredInSilver)
{
    const std::vector<MaskedImage> cubes = BuildShapeSprites();
    // Same shapes in other colours: the exclusive or flips each bit of an opaque pixel, so
    // 0xC0C0C0 becomes 0x3F3F3F, while transparent pixels stay as they are.
    std::vector<MaskedImage> inverted = cubes;
    for (MaskedImage &sprite : inverted)
        for (int y = 0; y < sprite.height(); ++y)
            for (int x = 0; x < sprite.width(); ++x)
                if (sprite.isOpaque(x, y))
                    sprite.setOpaque(x, y, sprite.colour(x, y) ^ 0xFFFFFFu);
    // The cubes come both before and after the inverted set, and the three windows are open before
    // the first is checked. A picture shared between windows, whether kept from the first call or
    // replaced by the latest, would fail at one of them.
    const std::vector<MaskedImage> *const given[] = {&cubes, &inverted, &cubes};
    std::vector<TAboutForm *> forms;
    for (const std::vector<MaskedImage> *sprites : given)
        forms.push_back(showAboutForm(*sprites));
    for (std::size_t i = 0; i < forms.size(); ++i) {
        SCOPED_TRACE(i);
        child<PageControl>(forms[i], "HelpPageControl")->setCurrentIndex(4);
        ASSERT_TRUE(QTest::qWaitForWindowExposed(forms[i]));
        QWidget *splash = child(forms[i], "Splash");
        ASSERT_TRUE(splash);
        EXPECT_EQ(splash->grab().toImage().convertToFormat(QImage::Format_RGB32),
                  shownPicture(splashPicture(*given[i])));
    }
}

TEST_F(AboutFormTest, EveryClickOpensAFurtherIndependentWindowOnTheFirstPage)
{
    TCubiscope window;
    window.show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&window));
    auto *helpAbout = window.findChild<QPushButton *>(QStringLiteral("HelpAbout"));
    ASSERT_TRUE(helpAbout);

    QTest::mouseClick(helpAbout, Qt::LeftButton);
    // AboutForm names the newest window, so it is read before the next click changes it. QPointer
    // turns null when its window is destroyed, which the checks at the end use.
    const QPointer<TAboutForm> first = AboutForm;
    ASSERT_TRUE(first);
    ASSERT_TRUE(QTest::qWaitForWindowExposed(first));
    auto *firstPages = child<PageControl>(first, "HelpPageControl");
    // Leaves the first window on its last page, so that a page shared with the second window would
    // show.
    QTest::mouseClick(firstPages->tabBar(), Qt::LeftButton, {},
                      firstPages->tabBar()->tabRect(4).center());
    ASSERT_EQ(firstPages->currentIndex(), 4);

    QTest::mouseClick(helpAbout, Qt::LeftButton);
    const QPointer<TAboutForm> second = AboutForm;
    ASSERT_TRUE(second);
    ASSERT_NE(second, first);
    ASSERT_TRUE(QTest::qWaitForWindowExposed(second));
    EXPECT_EQ(child<PageControl>(second, "HelpPageControl")->currentIndex(), 0);
    // Further windows open exactly on top of earlier ones, with no offset.
    EXPECT_EQ(second->geometry(), first->geometry());
    EXPECT_TRUE(first->isVisible());
    EXPECT_EQ(firstPages->currentIndex(), 4);

    // Closing one destroys it; the other stays as it was.
    second->close();
    EXPECT_FALSE(second->isVisible());
    // close() has just hidden the window, and the object still exists. Its deletion waits as a
    // posted event, which no event loop is running to deliver here, so it is delivered by hand.
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    EXPECT_FALSE(second);
    // It doesn't fall back to the first window either, although that one is still open.
    EXPECT_EQ(AboutForm, nullptr); // no longer names the window that is gone
    EXPECT_TRUE(first->isVisible());
    EXPECT_EQ(firstPages->currentIndex(), 4);
}

TEST_F(AboutFormTest, OpenHelpWindowsEndWithTheMainWindow)
{
    // On the heap, so that the test decides when it is destroyed: after the checks that follow the
    // event loop.
    auto *window = new TCubiscope;
    window->show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(window));
    auto *helpAbout = window->findChild<QPushButton *>(QStringLiteral("HelpAbout"));
    QTest::mouseClick(helpAbout, Qt::LeftButton);
    const QPointer<TAboutForm> first = AboutForm;
    QTest::mouseClick(helpAbout, Qt::LeftButton);
    const QPointer<TAboutForm> second = AboutForm;
    first->close(); // a closed window goes at once
    ASSERT_TRUE(second->isVisible());

    // The event loop ends with status 0 when the main window closes; were the help window
    // keeping it alive, the guard timer would end it with 7. The guard belongs to this test: left
    // running, it would end a later test's event loops.
    QObject guard;
    // Runs once exec() has started, because a request to quit has no effect before the loop is
    // running.
    QTimer::singleShot(0, window, [window] { window->ExitClick(); });
    QTimer::singleShot(5000, &guard, [] { QCoreApplication::exit(7); });
    EXPECT_EQ(QCoreApplication::exec(), 0);
    // One window was closed by hand and the other was still open when the main window closed. Both
    // must be gone while the main window object still exists, so its destructor can't be what
    // removes them.
    EXPECT_FALSE(first);
    EXPECT_FALSE(second);
    EXPECT_EQ(AboutForm, nullptr);
    delete window;
}
