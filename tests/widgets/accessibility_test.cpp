/*
 * Opens real windows and compares what Qt's accessibility interfaces report about them with
 * expectations written out by hand. Controls are found by object name, their interfaces are
 * flattened into Seen values, and these are compared whole with values built by toggle, pushButton
 * or plain, so a mismatch prints the complete picture of both sides. The main window is read once
 * at rest and then after each step of a scripted sequence, where later steps start from the state
 * the earlier ones left. The help window is read tab by tab, then its picture and labels, and is
 * destroyed explicitly at the end.
 */
#include "core/ShapeSprite.h"
#include "widgets/help/AboutAuthor.h"
#include "widgets/triangles.h"

#include <QAccessible>
#include <QLabel>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QTabBar>
#include <QTest>
#include <gtest/gtest.h>

#include <functional>
#include <set>
#include <vector>

using namespace cubiscope;

namespace {

// What assistive technology reads of one control.
struct Seen {
    // These defaults are also what seen() returns for a missing interface. NoRole matches none of
    // the roles expected in this test program, so an absent control shows up as a failed
    // comparison.
    QAccessible::Role role = QAccessible::NoRole;
    QString name;
    QString description;
    bool checkable = false;
    bool checked = false;
    // Compared in order and in full: an extra action fails a test just as a missing one does.
    // Empty when the control has no action interface.
    QStringList actions;

    // Memberwise, so a field added to Seen takes part in every comparison at once and the helpers
    // below must fill it.
    bool operator==(const Seen &) const = default;
};

// GoogleTest finds this by argument-dependent lookup, so it has to stay in the namespace of Seen.
// The switch to hexadecimal sticks to the stream and is undone straight after the role.
void PrintTo(const Seen &seen, std::ostream *out)
{
    *out << "role 0x" << std::hex << seen.role << std::dec << ", name \"" << seen.name.toStdString()
         << "\", description \"" << seen.description.toStdString() << "\""
         << (seen.checkable ? ", checkable" : "") << (seen.checked ? ", checked" : "")
         << ", actions \"" << seen.actions.join(QLatin1Char(',')).toStdString() << "\"";
}

QWidget *widgetNamed(QWidget &window, const QString &name)
{
    // findChild looks at descendants and not at the widget it is called on, so the window's own
    // name is compared first. The rows for the windows themselves depend on this.
    return name == window.objectName() ? &window : window.findChild<QWidget *>(name);
}

QAccessibleInterface *interfaceOf(QWidget &window, const QString &name)
{
    QWidget *widget = widgetNamed(window, name);
    // EXPECT rather than ASSERT, because ASSERT cannot be used in a function that returns a value.
    // The null result then travels on to seen(), which accepts it.
    EXPECT_TRUE(widget) << name.toStdString();
    return widget ? QAccessible::queryAccessibleInterface(widget) : nullptr;
}

Seen seen(QAccessibleInterface *iface)
{
    if (!iface)
        return {};
    // Null for a control that offers no actions, which is read below as an empty list.
    const QAccessibleActionInterface *action = iface->actionInterface();
    return {iface->role(),
            iface->text(QAccessible::Name),
            iface->text(QAccessible::Description),
            bool(iface->state().checkable),
            bool(iface->state().checked),
            action ? action->actionNames() : QStringList()};
}

QString paletteButton(int shape)
{
    // Shapes count from 0 and button names from 1: shape 21 is SpeedButton22.
    return QStringLiteral("SpeedButton%1").arg(shape + 1);
}

QString description(int shape)
{
    return QString::fromStdString(shapeDescription(shape));
}

// Expects toggling as the sole action. A button that also offered Qt's press or set-focus action
// would not match.
Seen toggle(const QString &name, bool checked)
{
    return {
        QAccessible::Button, name, {}, true, checked, {QAccessibleActionInterface::toggleAction()}};
}

Seen pushButton(const char *name)
{
    return {QAccessible::Button,
            QString::fromUtf8(name),
            {},
            false,
            false,
            {QAccessibleActionInterface::pressAction()}};
}

// For things that are read but not operated: no checked state and no actions.
Seen plain(QAccessible::Role role, const char *name, const char *description = "")
{
    return {role, QString::fromUtf8(name), QString::fromUtf8(description), false, false, {}};
}

} // namespace

// The controls of the main window, as a screen reader reads them: every one has its role and a
// name that says what it is; the 64 shape buttons are toggle buttons named after their cube.
TEST(Accessibility, EveryControlOfTheMainWindowHasItsRoleAndName)
{
    TCubiscope window;
    window.show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&window));

    // The control's object name, used for the lookup, and the full reading expected of it.
    struct Row {
        QString control;
        Seen expected;
    };
    std::vector<Row> rows = {
        {QStringLiteral("Cubiscope"), plain(QAccessible::Window, "Cubiscope")},
        {QStringLiteral("ImageBorderBevel"), plain(QAccessible::Whitespace, "Drawing area border")},
        {QStringLiteral("Image1"),
         plain(QAccessible::Canvas, "Drawing area",
               "A click on or near a dot of the grid places the chosen cube there; with the "
               "eraser on, a click erases the cube under the pointer.")},
        {QStringLiteral("ButtonPanel"), plain(QAccessible::Grouping, "Cube shapes")},
        {QStringLiteral("ErasePanel"), plain(QAccessible::Grouping, "Clear and erase")},
        {QStringLiteral("ClearImage"), pushButton("Clear Image")},
        {QStringLiteral("EraseCube"), toggle(QStringLiteral("Erase Cube"), false)},
        {QStringLiteral("ControlPanel"), plain(QAccessible::Grouping, "Save, help and exit")},
        {QStringLiteral("SaveImage"), pushButton("Save Image")},
        {QStringLiteral("HelpAbout"), pushButton("Help & About")},
        {QStringLiteral("Exit"), pushButton("Exit")},
    };
    // In a new window the first shape is down, so shape 0 alone is expected to be checked. The 64
    // shapes join the 11 rows above, which makes 75 names that must all differ.
    for (int shape = 0; shape < ShapeCount; ++shape)
        rows.push_back({paletteButton(shape), toggle(description(shape), shape == 0)});

    std::set<QString> names;
    for (const Row &row : rows) {
        SCOPED_TRACE(row.control.toStdString());
        QAccessibleInterface *iface = interfaceOf(window, row.control);
        EXPECT_EQ(seen(iface), row.expected);
        names.insert(row.expected.name);
        // Reached from the window, as assistive technology walks the tree.
        QAccessibleInterface *top = iface;
        // Climbs until the next parent is the application or there is none, which should leave the
        // top-level window. A null interface leaves top null, and the comparison below then fails
        // without a crash.
        while (top && top->parent() && top->parent()->role() != QAccessible::Application)
            top = top->parent();
        EXPECT_EQ(top ? top->object() : nullptr, &window);
        // No key of their own: the toggles are worked by the pointer or the assistive tool.
        if (QAccessibleActionInterface *action = iface ? iface->actionInterface() : nullptr) {
            // A list of bindings may hold an empty string, which still means no key, so the
            // strings are tested and not the length of the list.
            for (const QString &name : action->actionNames())
                for (const QString &keys : action->keyBindingsForAction(name))
                    EXPECT_TRUE(keys.isEmpty()) << name.toStdString() << ": " << keys.toStdString();
        }
    }
    EXPECT_EQ(names.size(), rows.size()) << "no two controls share a name";
}

// The checked state of the toggle buttons follows the palette and the eraser, whether the user
// clicks, an assistive tool toggles, or the program sets a button down itself; the eraser's name
// follows its caption.
TEST(Accessibility, CheckedStateFollowsClicksActionsAndCode)
{
    TCubiscope window;
    window.show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&window));

    // Sends real mouse events to the button's centre. A failed ASSERT leaves just this lambda, so
    // the checks of the step still run.
    const auto click = [&](const char *name) {
        auto *button = window.findChild<QAbstractButton *>(QString::fromLatin1(name));
        ASSERT_TRUE(button) << name;
        QTest::mouseClick(button, Qt::LeftButton, {}, button->rect().center());
    };
    // Goes through the accessibility interface with no mouse event, the way a screen reader works
    // a button.
    const auto toggleAction = [&](const char *name) {
        QAccessibleInterface *iface = interfaceOf(window, QString::fromLatin1(name));
        ASSERT_TRUE(iface && iface->actionInterface()) << name;
        iface->actionInterface()->doAction(QAccessibleActionInterface::toggleAction());
    };

    // An action and the whole state expected after it. The shape counts from 0, so SpeedButton43
    // goes with 42.
    struct Step {
        const char *what;
        std::function<void()> act;
        int shape;
        bool eraserOn;
        const char *eraserName;
    };
    // The order matters. Toggling the selected shape again needs the step before it, and Clear
    // Image comes when shape 42 is down and the eraser is on, so that both have something to
    // change.
    const Step steps[] = {
        {"a click on a shape", [&] { click("SpeedButton22"); }, 21, false, "Erase Cube"},
        {"a shape toggled by an assistive tool", [&] { toggleAction("SpeedButton43"); }, 42, false,
         "Erase Cube"},
        {"the selected shape toggled again stays down", [&] { toggleAction("SpeedButton43"); }, 42,
         false, "Erase Cube"},
        {"the eraser clicked on", [&] { click("EraseCube"); }, 42, true, "ERASER ON"},
        {"the eraser toggled off by an assistive tool", [&] { toggleAction("EraseCube"); }, 42,
         false, "Erase Cube"},
        {"the eraser on again", [&] { click("EraseCube"); }, 42, true, "ERASER ON"},
        {"Clear Image sets the first shape down from code and the eraser up",
         [&] { click("ClearImage"); }, 0, false, "Erase Cube"},
    };
    for (const Step &step : steps) {
        SCOPED_TRACE(step.what);
        step.act();
        EXPECT_EQ(window.toolState().CurrentShape(), step.shape);
        EXPECT_EQ(window.toolState().EraserOn(), step.eraserOn);
        // Reads all the shape buttons and not just the new one, so a previous button that stayed
        // down is caught too.
        for (int shape = 0; shape < ShapeCount; ++shape)
            EXPECT_EQ(seen(interfaceOf(window, paletteButton(shape))),
                      toggle(description(shape), shape == step.shape))
                << "shape " << shape;
        EXPECT_EQ(seen(interfaceOf(window, QStringLiteral("EraseCube"))),
                  toggle(QString::fromLatin1(step.eraserName), step.eraserOn));
    }
}

// The Help & About window, its tabs and pages expose their titles, and the text boxes, the labels
// and the picture what they show.
TEST(Accessibility, HelpAndAboutExposesItsTitlesAndTexts)
{
    TAboutForm *form = showAboutForm(BuildShapeSprites());
    ASSERT_TRUE(QTest::qWaitForWindowExposed(form));

    EXPECT_EQ(seen(interfaceOf(*form, QStringLiteral("AboutForm"))),
              plain(QAccessible::Window, "Help & About"));

    // In tab order. The index ties the parts together: page 0 is the first tab, the page TabHelp1
    // and the text box HelpText1.
    const char *const titles[] = {"Overview", "Drawing", "Erasing", "Saving", "About"};
    QAccessibleInterface *tabs =
        QAccessible::queryAccessibleInterface(form->findChild<QTabBar *>());
    ASSERT_TRUE(tabs);
    // The five tabs come first; the tab bar's scroll buttons, hidden, after them.
    ASSERT_GE(tabs->childCount(), 5);
    for (int page = 0; page < 5; ++page) {
        SCOPED_TRACE(titles[page]);
        EXPECT_EQ(tabs->child(page)->role(), QAccessible::PageTab);
        EXPECT_EQ(tabs->child(page)->text(QAccessible::Name), QString::fromLatin1(titles[page]));
        const QString pageName = QStringLiteral("TabHelp%1").arg(page + 1);
        EXPECT_EQ(seen(interfaceOf(*form, pageName)), plain(QAccessible::Client, titles[page]));
        // The About page has no help text box to look up; its picture and labels are checked after
        // the loop.
        if (page == 4)
            break;
        const QString boxName = QStringLiteral("HelpText%1").arg(page + 1);
        QAccessibleInterface *box = interfaceOf(*form, boxName);
        ASSERT_TRUE(box && box->textInterface());
        EXPECT_EQ(box->role(), QAccessible::EditableText);
        EXPECT_EQ(box->text(QAccessible::Name), QString::fromLatin1(titles[page]));
        EXPECT_TRUE(box->state().readOnly);
        const QString shown = form->findChild<QPlainTextEdit *>(boxName)->toPlainText();
        // Without this, an empty box would agree with an empty accessible text and the next check
        // would prove nothing.
        EXPECT_FALSE(shown.isEmpty());
        EXPECT_EQ(box->textInterface()->text(0, box->textInterface()->characterCount()), shown);
    }

    EXPECT_EQ(seen(interfaceOf(*form, QStringLiteral("Splash"))),
              plain(QAccessible::Graphic, "Tri-bar",
                    "An impossible tri-bar of nine cubes: followed round the triangle, every "
                    "cube lies in front of the next."));
    // Compared with the text each label shows at the moment, so new wording in the window needs no
    // change here.
    for (const char *label : {"Version", "Date", "Owner", "Copyright", "Website", "Distribution"}) {
        SCOPED_TRACE(label);
        QAccessibleInterface *iface = interfaceOf(*form, QString::fromLatin1(label));
        ASSERT_TRUE(iface);
        EXPECT_EQ(iface->role(), QAccessible::StaticText);
        EXPECT_EQ(iface->text(QAccessible::Name),
                  form->findChild<QLabel *>(QString::fromLatin1(label))->text());
    }
    // The test holds a bare pointer and no scope closes the window, unlike the main windows above,
    // which are locals.
    destroyAboutForms();
}
