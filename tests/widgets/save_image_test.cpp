/*
 * Saves the drawn picture through the real dialogs and checks the questions asked, the files left
 * in a temporary folder and the state kept in the window. Starting a save blocks until its dialogs
 * are over, so a test first hands a list of steps to a ModalDriver, which answers the windows as
 * they come up, then starts the save and compares the driver's result. SaveFixture bundles this
 * for tests that want a cube drawn; those that need the first timer tick during a save build their
 * own window. WriterGate holds the writing back, so that a test can act meanwhile.
 */
#include "core/BmpEncoder.h"
#include "support/BmpBytes.h"
#include "support/FolderContents.h"
#include "support/ModalDriver.h"
#include "support/ShownPixels.h"
#include "widgets/help/AboutAuthor.h"
#include "widgets/save/BmpFileWriter.h"
#include "widgets/save/SaveFileDialog.h"
#include "widgets/save/SaveImageFlow.h"
#include "widgets/triangles.h"

#include <QAbstractItemView>
#include <QApplication>
#include <QCloseEvent>
#include <QComboBox>
#include <QDialogButtonBox>
#include <QDir>
#include <QFile>
#include <QFileSystemModel>
#include <QItemSelectionModel>
#include <QLabel>
#include <QLineEdit>
#include <QMessageBox>
#include <QPushButton>
#include <QTemporaryDir>
#include <QTest>
#include <QTimer>
#include <gtest/gtest.h>

#include <condition_variable>
#include <functional>
#include <mutex>
#include <ostream>
#include <sys/stat.h>
#include <utility>

using namespace cubiscope;

namespace {

using test::answer;
using test::chooseName;
using test::contents;
using test::dialogButton;
using test::entries;
using test::ModalDriver;
using test::nameField;
using Step = ModalDriver::Step;
using Kind = ModalDriver::Kind;

// In the file dialog: note the folder and name it offers.
Step noteOffer(QString *folder, QString *name)
{
    // The two pointers are copied into the step, so the strings they lead to must live until the
    // save is over. The step only reads: the dialog stays open, and a later step has to close it.
    return {Kind::FileDialog, [=](QWidget *dialog) {
                *folder = static_cast<QFileDialog *>(dialog)->directory().absolutePath();
                *name = nameField(dialog)->text();
            }};
}

enum class CancelBy { CancelButton, Esc, CloseBox };

Step cancel(CancelBy how = CancelBy::CancelButton)
{
    // The way is captured by value because the step runs long after this function has returned.
    return {Kind::FileDialog, [how](QWidget *dialog) {
                switch (how) {
                case CancelBy::CancelButton:
                    dialogButton(dialog, QDialogButtonBox::Cancel)->click();
                    break;
                case CancelBy::Esc:
                    QTest::keyClick(dialog, Qt::Key_Escape);
                    break;
                case CancelBy::CloseBox:
                    dialog->close();
                    break;
                }
            }};
}

// The main window with a cube drawn, and a folder to save in.
struct SaveFixture {
    SaveFixture()
    {
        window.show();
        // The grid is drawn by a timer after the window shows, and that changes the picture.
        // Waiting for it here keeps it from falling between a test's copy of the buffer and the
        // later comparison. On a timeout the macro returns from the constructor, and saveDialog
        // stays null.
        QTRY_VERIFY_WITH_TIMEOUT(window.gridDrawn(), 2000);
        window.Image1MouseDown({75, 40});
        // This moves the tool state away from shape 0, where it starts, so a save that reset the
        // tools would show in the comparisons of toolState().
        window.SpeedButtonClick(5);
        saveDialog = window.findChild<SaveImageFlow *>(QStringLiteral("SaveDialog1"));
    }

    QString path(const QString &name) const { return folder.filePath(name); }

    // Clicks Save Image and lets `steps` answer the windows that come up.
    ModalDriver::Result save(std::vector<Step> steps)
    {
        // The driver has to exist before the click, because the click does not return until the
        // dialogs are closed. Steps that do not close the last window would leave the save
        // waiting.
        ModalDriver driver(std::move(steps));
        QTest::mouseClick(window.findChild<QPushButton *>(QStringLiteral("SaveImage")),
                          Qt::LeftButton);
        return driver.result();
    }

    TCubiscope window;
    // The flow is found in the window's object tree and belongs to it, so this pointer is good
    // only as long as the window.
    SaveImageFlow *saveDialog = nullptr;
    // Members are destroyed in reverse order, so the folder and its files are removed while the
    // window still exists.
    QTemporaryDir folder;
};

} // namespace

TEST(SaveImage, IsTheToolkitsSaveDialogWithOneFilterAndNoDefaultExtension)
{
    SaveFixture f;
    ASSERT_TRUE(f.saveDialog);
    EXPECT_EQ(f.saveDialog->fileName(), QStringLiteral("Cubiscope.bmp"));
    QString folder, offered;
    QStringList filters;
    QString shownFilter, suffix;
    // Each flag starts at the opposite of what is expected, so a step that did not run makes the
    // checks fail instead of pass.
    bool native = true, saves = false, applicationModal = false;
    f.save({noteOffer(&folder, &offered),
            {Kind::FileDialog,
             [&](QWidget *modal) {
                 auto *dialog = static_cast<QFileDialog *>(modal);
                 filters = dialog->nameFilters();
                 // The combo box is found by the name that Qt gives it inside its own file dialog.
                 // A native dialog has no such child to read.
                 shownFilter =
                     dialog->findChild<QComboBox *>(QStringLiteral("fileTypeCombo"))->currentText();
                 suffix = dialog->defaultSuffix();
                 native = !dialog->testOption(QFileDialog::DontUseNativeDialog);
                 saves = dialog->acceptMode() == QFileDialog::AcceptSave &&
                         dialog->fileMode() == QFileDialog::AnyFile;
                 applicationModal = dialog->windowModality() == Qt::ApplicationModal;
             }},
            cancel()});
    EXPECT_EQ(offered, QStringLiteral("Cubiscope.bmp"));
    EXPECT_EQ(filters, QStringList{QStringLiteral("Bitmaps (*.bmp)")});
    // The list shows the filter without its pattern: "Bitmaps (*.bmp)" appears as "Bitmaps".
    EXPECT_EQ(shownFilter, QStringLiteral("Bitmaps"));
    // With an empty suffix the dialog adds nothing to a name typed without an extension.
    EXPECT_EQ(suffix, QString());
    EXPECT_FALSE(native);
    EXPECT_TRUE(saves);
    EXPECT_TRUE(applicationModal);
}

TEST(SaveImage, AsksExactlyOneQuestionBeforeItAcceptsAName)
{
    enum class Earlier { None, File };
    // One row gives the name typed, the answers to give and what must be on the disk afterwards.
    // The strings in boxes are the driver's short names for the message boxes, in the order they
    // came up.
    struct Case {
        const char *name;
        Earlier earlier;
        QString typed;
        std::vector<QMessageBox::StandardButton> answers; // to the questions, in turn
        std::vector<std::string> boxes;
        bool written;
    };
    using B = QMessageBox;
    const QString picture = QStringLiteral("picture.bmp");
    // In the overlong path each folder name has 210 characters, below the usual limit of 255 for
    // one name. Twenty of them with their slashes make 20 * 211 = 4220 characters, above the 4096
    // that Linux allows for a whole path, so it is the length of the path that is refused and not
    // that of a name.
    const Case cases[] = {
        {"new file, Yes creates it", Earlier::None, picture, {B::Yes}, {"create"}, true},
        {"new file, No keeps the dialog open", Earlier::None, picture, {B::No}, {"create"}, false},
        {"existing file, Yes replaces it", Earlier::File, picture, {B::Yes}, {"replace"}, true},
        {"existing file, No keeps the dialog open",
         Earlier::File,
         picture,
         {B::No},
         {"replace"},
         false},
        {"a name without an extension is kept",
         Earlier::None,
         QStringLiteral("picture"),
         {B::Yes},
         {"create"},
         true},
        {"another extension is kept",
         Earlier::None,
         QStringLiteral("picture.png"),
         {B::Yes},
         {"create"},
         true},
        {"a folder that does not exist is refused",
         Earlier::None,
         QStringLiteral("missing/picture.bmp"),
         {B::Ok},
         {"refused"},
         false},
        {"a path longer than the system allows is refused",
         Earlier::None,
         (QString(210, QLatin1Char('d')) + QLatin1Char('/')).repeated(20) +
             QStringLiteral("picture.bmp"),
         {B::Ok},
         {"too long"},
         false},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        SaveFixture f;
        const QString target = f.path(c.typed);
        const QByteArray earlier("earlier content");
        if (c.earlier == Earlier::File) {
            // The file object ends with this block, which closes it and puts the content on the
            // disk before the save looks at the name.
            QFile file(target);
            ASSERT_TRUE(file.open(QIODevice::WriteOnly));
            file.write(earlier);
        }
        std::vector<Step> steps;
        // Every answer belongs to one choice of the name, so one answer gives two steps: choose,
        // then reply to the box that follows.
        for (const QMessageBox::StandardButton button : c.answers) {
            steps.push_back(chooseName(target));
            steps.push_back(answer(button));
        }
        // After No or a refusal the dialog is still open. Without this last step the save would
        // not return.
        if (!c.written)
            steps.push_back(cancel());
        const ModalDriver::Result driver = f.save(steps);

        EXPECT_TRUE(driver.done);
        EXPECT_EQ(driver.unexpected, std::vector<std::string>());
        // The whole list is compared, so a second question about the same name fails here even if
        // the file comes out right.
        EXPECT_EQ(driver.boxes, c.boxes);
        if (c.written) {
            // The expected bytes are encoded from the window's own buffer, so the file must match
            // it to the last byte.
            EXPECT_EQ(contents(target),
                      QByteArray::fromStdString(test::bmpFileBytes(f.window.drawBuffer())));
            // The folder must hold the typed name and nothing else: "picture" stays "picture" and
            // gains no ".bmp".
            EXPECT_EQ(entries(f.folder.path()), QStringList{c.typed});
            // A saved name replaces the remembered one with its full path, while a declined or
            // refused name leaves "Cubiscope.bmp" in place.
            EXPECT_EQ(f.saveDialog->fileName(), target);
        } else {
            EXPECT_EQ(entries(f.folder.path()),
                      c.earlier == Earlier::File ? QStringList{c.typed} : QStringList());
            if (c.earlier == Earlier::File) {
                EXPECT_EQ(contents(target), earlier);
            }
            EXPECT_EQ(f.saveDialog->fileName(), QStringLiteral("Cubiscope.bmp"));
        }
    }
}

// The name typed is the one taken, also where an entry of the list is still selected from the
// way the name was typed (a folder on its path): no folder opens instead of the question.
TEST(SaveImage, TakesTheNameTypedOverAnEntryLeftSelected)
{
    SaveFixture f;
    ASSERT_TRUE(QDir(f.folder.path()).mkdir(QStringLiteral("sub")));
    const QString target = f.path(QStringLiteral("picture.bmp"));
    bool selected = false;
    const ModalDriver::Result driver =
        f.save({{Kind::FileDialog,
                 [&](QWidget *dialog) {
                     // The dialog has to show this folder first, or the list would have no entry
                     // for "sub" to select.
                     static_cast<QFileDialog *>(dialog)->setDirectory(f.folder.path());
                     auto *model = dialog->findChild<QFileSystemModel *>();
                     auto *list =
                         dialog->findChild<QAbstractItemView *>(QStringLiteral("listView"));
                     QLineEdit *name = nameField(dialog);
                     name->setText(target);
                     // The folder's entry selected, as the toolkit leaves it now and then.
                     const QModelIndex sub = model->index(f.path(QStringLiteral("sub")));
                     // Rows extends the selection over every column. isRowSelected below needs
                     // that, as it is false when only one cell of the row is selected.
                     list->selectionModel()->select(sub, QItemSelectionModel::Select |
                                                             QItemSelectionModel::Rows);
                     // The outcome is kept and checked after the save, because without a selected
                     // entry the test would pass without having tried the situation it is about.
                     selected = list->selectionModel()->isRowSelected(sub.row(), sub.parent());
                     // Return in the name field takes the place of pressing Save, with the
                     // folder's entry still selected.
                     QTest::keyClick(name, Qt::Key_Return);
                 }},
                answer(QMessageBox::Yes)});
    EXPECT_TRUE(selected) << "the folder's entry could not be selected";
    EXPECT_TRUE(driver.done);
    EXPECT_EQ(driver.boxes, std::vector<std::string>{"create"});
    EXPECT_EQ(contents(target),
              QByteArray::fromStdString(test::bmpFileBytes(f.window.drawBuffer())));
}

TEST(SaveImage, AfterNoAnotherNameAsksItsOwnQuestionOnly)
{
    SaveFixture f;
    // Opening a temporary QFile for writing creates an empty file, and the end of the statement
    // closes it again. An empty old.bmp afterwards therefore means that No kept it as it was.
    ASSERT_TRUE(QFile(f.path(QStringLiteral("old.bmp"))).open(QIODevice::WriteOnly));
    const ModalDriver::Result driver =
        f.save({chooseName(f.path(QStringLiteral("old.bmp"))), answer(QMessageBox::No),
                chooseName(f.path(QStringLiteral("new.bmp"))), answer(QMessageBox::Yes)});
    EXPECT_EQ(driver.unexpected, std::vector<std::string>());
    // One question for each name: after No to replacing old.bmp, new.bmp gets only the question
    // whether to create it.
    EXPECT_EQ(driver.boxes, (std::vector<std::string>{"replace", "create"}));
    EXPECT_EQ(contents(f.path(QStringLiteral("old.bmp"))), QByteArray());
    EXPECT_EQ(contents(f.path(QStringLiteral("new.bmp"))),
              QByteArray::fromStdString(test::bmpFileBytes(f.window.drawBuffer())));
}

TEST(SaveImage, QuestionsDefaultToTheHarmlessAnswer)
{
    SaveFixture f;
    ASSERT_TRUE(QFile(f.path(QStringLiteral("old.bmp"))).open(QIODevice::WriteOnly));
    std::vector<QMessageBox::StandardButton> defaults;
    // The step runs after this lambda has returned, so the answer is captured by value. The list
    // is captured by reference and has to outlive the save.
    auto noteDefault = [&](QMessageBox::StandardButton then) {
        return Step{Kind::MessageBox, [&defaults, then](QWidget *modal) {
                        auto *box = static_cast<QMessageBox *>(modal);
                        // The default button is turned into its enum value before the click, while
                        // the box is still open.
                        defaults.push_back(box->standardButton(box->defaultButton()));
                        box->button(then)->click();
                    }};
    };
    // Answering No both times keeps the dialog open, so a single run meets both questions. The
    // cancel at the end closes it.
    f.save({chooseName(f.path(QStringLiteral("old.bmp"))), noteDefault(QMessageBox::No),
            chooseName(f.path(QStringLiteral("new.bmp"))), noteDefault(QMessageBox::No), cancel()});
    // Return keeps an existing file and creates a new one.
    EXPECT_EQ(defaults,
              (std::vector<QMessageBox::StandardButton>{QMessageBox::No, QMessageBox::Yes}));
}

TEST(SaveImage, CancelCloseAndEscChangeNothing)
{
    for (const CancelBy how : {CancelBy::CancelButton, CancelBy::Esc, CancelBy::CloseBox}) {
        // The trace shows the way as a number: 0 for the Cancel button, 1 for Esc, 2 for the close
        // box.
        SCOPED_TRACE(int(how));
        SaveFixture f;
        // Both copies are taken before the dialog opens, so the comparisons at the end cover
        // everything the cancelled save might have touched.
        const Raster before = f.window.drawBuffer();
        const ToolState tools = f.window.toolState();
        const ModalDriver::Result driver =
            f.save({{Kind::FileDialog,
                     [&](QWidget *dialog) {
                         // A name is typed but not accepted. The dialog must neither create x.bmp
                         // nor remember the name when it closes.
                         nameField(dialog)->setText(f.path(QStringLiteral("x.bmp")));
                     }},
                    cancel(how)});
        EXPECT_TRUE(driver.done);
        EXPECT_EQ(driver.unexpected, std::vector<std::string>());
        EXPECT_EQ(driver.boxes, std::vector<std::string>());
        EXPECT_EQ(entries(f.folder.path()), QStringList());
        EXPECT_EQ(f.saveDialog->fileName(), QStringLiteral("Cubiscope.bmp"));
        EXPECT_EQ(f.window.drawBuffer(), before);
        EXPECT_EQ(f.window.toolState(), tools);
    }
}

TEST(SaveImage, OffersTheFileChosenLastInItsFolder)
{
    SaveFixture f;
    const QString target = f.path(QStringLiteral("picture.bmp"));
    f.save({chooseName(target), answer(QMessageBox::Yes)});
    // The rest depends on the first save having worked, so the test stops here if it did not.
    ASSERT_EQ(f.saveDialog->fileName(), target);

    QString folder, name;
    f.save({noteOffer(&folder, &name), cancel()});
    // The flow remembers one full path, and the dialog splits it: the folder becomes its directory
    // and only "picture.bmp" stands in the name field.
    EXPECT_EQ(folder, f.folder.path());
    EXPECT_EQ(name, QStringLiteral("picture.bmp"));
    // A cancelled dialog leaves the offer as it was.
    f.save({noteOffer(&folder, &name), cancel()});
    EXPECT_EQ(folder, f.folder.path());
    EXPECT_EQ(name, QStringLiteral("picture.bmp"));
    EXPECT_EQ(f.saveDialog->fileName(), target);
}

// A failed save shows the message in a critical box captioned with the application's name, keeps
// the failed name for the next time, and changes nothing else.
TEST(SaveImage, FailuresAreReportedAndEverythingGoesOn)
{
    // Between the question and the writing, something else takes the name's place or removes
    // its folder.
    struct Case {
        const char *name;
        QString typed;
        // This runs with the answer to the question, when the dialog has already judged the name.
        // The trouble it makes therefore meets the writing and comes back as a failed save rather
        // than a refusal.
        std::function<void(const QString &folder, const QString &target)> meanwhile;
        // The entries that must be in the folder afterwards. Nothing may be left over from the
        // attempt, and nothing that was there may be gone.
        QStringList left;
        std::string reason;    // the lines after the first
        bool existing = false; // a file under the name before: the question is whether to replace
    };
    const QByteArray earlier("earlier content");
    const Case cases[] = {
        {"a folder made under the name",
         QStringLiteral("picture.bmp"),
         [](const QString &, const QString &target) { QDir().mkdir(target); },
         {QStringLiteral("picture.bmp")},
         "\nSomething of that name appeared after you chose to create it.\nNothing was saved."},
        {"the folder removed",
         QStringLiteral("sub/picture.bmp"),
         [](const QString &folder, const QString &) {
             QDir(folder + QStringLiteral("/sub")).removeRecursively();
         },
         {},
         "\nThe folder does not exist.\nNothing was saved."},
        {"the file swapped for a link to another file",
         QStringLiteral("picture.bmp"),
         [&](const QString &folder, const QString &target) {
             QFile third(folder + QStringLiteral("/third.bmp"));
             // A failed assertion here leaves only this lambda, not the test, so the save still
             // runs to its end.
             ASSERT_TRUE(third.open(QIODevice::WriteOnly));
             third.write(earlier);
             // Closing writes the content out, so the later comparison through the link finds it
             // in the file.
             third.close();
             // The link takes the file's name, so the file has to go first: a link is not made
             // over an existing entry.
             ASSERT_TRUE(QFile::remove(target));
             // The link's target is relative and is resolved from the folder the link stands in,
             // so "third.bmp" is the file made just above.
             ASSERT_TRUE(QFile::link(QStringLiteral("third.bmp"), target));
         },
         {QStringLiteral("picture.bmp"), QStringLiteral("third.bmp")},
         "\nThe name now leads to another file than the one you chose to replace.\nNothing was "
         "saved.",
         true},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        SaveFixture f;
        // The folder must exist when the name is chosen. Otherwise the dialog would refuse the
        // name at once and the save would not get as far as writing.
        if (c.typed.startsWith(QStringLiteral("sub/")))
            QDir(f.folder.path()).mkdir(QStringLiteral("sub"));
        const QString target = f.path(c.typed);
        if (c.existing) {
            QFile file(target);
            ASSERT_TRUE(file.open(QIODevice::WriteOnly));
            file.write(earlier);
        }
        const Raster before = f.window.drawBuffer();
        const ToolState tools = f.window.toolState();
        const ModalDriver::Result driver =
            f.save({chooseName(target),
                    answer(QMessageBox::Yes, [&] { c.meanwhile(f.folder.path(), target); }),
                    answer(QMessageBox::Ok)});
        EXPECT_EQ(driver.unexpected, std::vector<std::string>());
        // The driver notes a critical box as its kind, its caption and its text. The first line of
        // the text names the full path, and c.reason begins with the line break that ends it.
        const std::string failure = "critical " +
                                    QGuiApplication::applicationDisplayName().toStdString() +
                                    ": Cannot create file " + target.toStdString() + "." + c.reason;
        EXPECT_EQ(driver.boxes,
                  (std::vector<std::string>{c.existing ? "replace" : "create", failure}));
        // Unlike a refused or cancelled name, one whose writing failed is remembered.
        EXPECT_EQ(f.saveDialog->fileName(), target);
        EXPECT_EQ(entries(f.folder.path()), c.left);
        if (c.existing) {
            EXPECT_EQ(contents(target), earlier); // through the link: the third file
        }
        EXPECT_EQ(f.window.drawBuffer(), before);
        EXPECT_EQ(f.window.toolState(), tools);

        // The next save offers the failed name and works with a good one.
        QString name;
        // noteOffer needs a place for the folder, but only the name is compared: in one of the
        // cases the remembered folder no longer exists.
        QString folder;
        const QString good = f.path(QStringLiteral("good.bmp"));
        // The offer is read before chooseName changes the field. The second save also shows that
        // the failure left the flow ready for use.
        f.save({noteOffer(&folder, &name), chooseName(good), answer(QMessageBox::Yes)});
        EXPECT_EQ(name, QStringLiteral("picture.bmp"));
        EXPECT_EQ(contents(good), QByteArray::fromStdString(test::bmpFileBytes(before)));
    }
}

// What a message box shows of a file name: whether as plain text, whether the whole name can be
// read (in the box, or in its details where the box shortens it), and whether the box and its
// text fit on the screen.
struct ShownName {
    bool plainText = false;
    bool shortened = false;
    bool wholeName = false;
    bool fits = false;
    // Comparing member by member lets a test check whole lists of boxes at once.
    bool operator==(const ShownName &) const = default;
};

// GoogleTest finds this function by the type of its argument and uses it when a comparison fails,
// so the message names the four properties instead of showing raw bytes.
void PrintTo(const ShownName &shown, std::ostream *out)
{
    *out << "plain " << shown.plainText << ", shortened " << shown.shortened << ", whole name "
         << shown.wholeName << ", fits " << shown.fits;
}

ShownName showing(const QMessageBox &box, const QString &name)
{
    // Qt gives the text label of its message boxes this name. If there is no such label all four
    // flags stay false, and the comparison in the test fails.
    const auto *label = box.findChild<QLabel *>(QStringLiteral("qt_msgbox_label"));
    if (!label)
        return {};
    ShownName shown;
    // Both formats count: the box passes its format on to the label, and the label is what draws
    // the text.
    shown.plainText = box.textFormat() == Qt::PlainText && label->textFormat() == Qt::PlainText;
    // The names here hold no line breaks: every one in the box's text is where it broke the name
    // or a line of its own.
    QString unbroken = label->text();
    unbroken.remove(QLatin1Char('\n'));
    // An ellipsis in the text marks a shortened name. The names used in the tests contain none
    // themselves.
    shown.shortened = unbroken.contains(QStringLiteral("\u2026"));
    // A shortened name can be whole only in the details. One that is not shortened must be found
    // in the text itself, with the breaks taken out: "ab" and "cd" on two lines count as "abcd".
    shown.wholeName = shown.shortened ? box.detailedText().contains(name) : unbroken.contains(name);
    // Measures the text wrapped to the label's width, in a rectangle so high that the height sets
    // no limit. Wrapping breaks only between words, so a long name without a gap comes out wider
    // than the label and fails the width check below.
    const QRect needed = label->fontMetrics().boundingRect(
        QRect(0, 0, label->width(), 100'000), Qt::TextWordWrap | label->alignment(), label->text());
    // A line counts as shown when no more than its descent is cut off.
    shown.fits = box.screen()->availableGeometry().contains(box.frameGeometry()) &&
                 needed.width() <= label->width() &&
                 needed.height() <= label->height() + label->fontMetrics().descent();
    return shown;
}

// In a message box: note what it shows of `name`, run `before`, then press `button`.
Step inspect(QMessageBox::StandardButton button, const QString &name, std::vector<ShownName> *shown,
             std::function<void()> before = {})
{
    // Everything is captured by value, but shown is a pointer: the list behind it has to live
    // until the save is over.
    return {Kind::MessageBox, [=](QWidget *modal) {
                auto *box = static_cast<QMessageBox *>(modal);
                shown->push_back(showing(*box, name));
                // An empty std::function converts to false; calling it would throw.
                if (before)
                    before();
                box->button(button)->click();
            }};
}

// A name is shown as it is spelt, tags and all, never as rich text, and however long it is, the
// box fits on the screen: in the create and replace questions, in the refusal of a folder that
// does not exist and in the report of a failed save.
TEST(SaveImage, NamesShowAsPlainTextInBoxesThatFitTheScreen)
{
    // The tags have no closing forms, because the slash in them would divide the path. The second
    // name has 55 + 160 + 4 = 219 characters, within the usual limit of 255, and its run of 160
    // letters gives word wrap no place to break.
    const QString names[] = {
        QStringLiteral("<b>bold<br>broken<h1>heading.bmp"),
        QStringLiteral("<p style=font-size:300px>Saving here is safe. Press Yes") +
            QString(160, QLatin1Char('n')) + QStringLiteral(".bmp"),
    };
    for (const QString &name : names) {
        SCOPED_TRACE(name.toStdString());
        SaveFixture f;
        const QString target = f.path(name);
        const QString missing = f.path(QStringLiteral("missing<b>/")) + name;
        // The list collects one entry for each box of the save below, four in all, in the order
        // they come up.
        std::vector<ShownName> shown;
        // The name is new, then in a folder that does not exist, then a FIFO: replacing it fails.
        const ModalDriver::Result driver = f.save(
            {chooseName(target), inspect(QMessageBox::No, target, &shown), chooseName(missing),
             inspect(QMessageBox::Ok, missing, &shown,
                     [&] { ::mkfifo(QFile::encodeName(target).constData(), 0644); }),
             chooseName(target), inspect(QMessageBox::Yes, target, &shown),
             inspect(QMessageBox::Ok, target, &shown)});
        EXPECT_EQ(driver.unexpected, std::vector<std::string>());
        const std::string failure = "critical " +
                                    QGuiApplication::applicationDisplayName().toStdString() +
                                    ": Cannot create file ";
        // The four entries are read by index next, so a different count has to stop the test here.
        ASSERT_EQ(driver.boxes.size(), 4u);
        EXPECT_EQ(driver.boxes[0], "create");
        EXPECT_EQ(driver.boxes[1], "refused");
        EXPECT_EQ(driver.boxes[2], "replace");
        // Only the start is compared, up to where the name begins. How the name itself appears is
        // judged by the flags in shown.
        EXPECT_EQ(driver.boxes[3].substr(0, failure.size()), failure);
        // In the order of the fields: plain text, not shortened, the whole name readable, and the
        // box fits.
        const ShownName whole{true, false, true, true};
        EXPECT_EQ(shown, std::vector<ShownName>(4, whole));
        // lstat looks at the entry itself and does not follow a link, so this holds only if the
        // name is still the FIFO and nothing has been put in its place.
        struct stat left = {};
        EXPECT_TRUE(::lstat(QFile::encodeName(target).constData(), &left) == 0 &&
                    S_ISFIFO(left.st_mode)); // the FIFO is left as it was
    }

    // A name longer than the screen can hold is shortened in its middle; the details hold it all.
    SaveFixture f;
    // Twenty folders of 200 characters and a slash make 4020, and the file name with its slash
    // adds 15. That leaves about 60 for the temporary folder below the Linux limit of 4096, so the
    // path is refused for its absent folder and not for its length.
    QString deep = f.folder.path();
    for (int i = 0; i < 20; ++i)
        deep += QLatin1Char('/') + QString(200, QLatin1Char('d'));
    const QString missing = deep + QStringLiteral("/<b>picture.bmp");
    std::vector<ShownName> shown;
    QString details;
    const ModalDriver::Result driver = f.save({chooseName(missing),
                                               {Kind::MessageBox,
                                                [&](QWidget *modal) {
                                                    auto *box = static_cast<QMessageBox *>(modal);
                                                    shown.push_back(showing(*box, missing));
                                                    details = box->detailedText();
                                                    box->button(QMessageBox::Ok)->click();
                                                }},
                                               cancel()});
    EXPECT_EQ(driver.unexpected, std::vector<std::string>());
    EXPECT_EQ(driver.boxes, std::vector<std::string>{"refused"});
    // The text is shortened here, so the whole name counts as readable only because the details
    // hold it.
    const ShownName shortened{true, true, true, true};
    EXPECT_EQ(shown, std::vector<ShownName>{shortened});
    // The details repeat the full message: the name in curly quotes, then the reason and the
    // advice on lines of their own.
    EXPECT_EQ(details, QStringLiteral("\u201c") + missing +
                           QStringLiteral("\u201d\nThe folder does not exist.\nPlease check the "
                                          "name and try again."));
}

TEST(SaveImage, AFolderRemovedWhileTheDialogIsOpenIsRefused)
{
    SaveFixture f;
    const QString sub = f.path(QStringLiteral("sub"));
    QDir(f.folder.path()).mkdir(QStringLiteral("sub"));
    // This save makes "sub" the folder in which the next dialog opens.
    f.save({chooseName(sub + QStringLiteral("/first.bmp")), answer(QMessageBox::Yes)});
    // The file and info headers of a bitmap take 14 + 40 = 54 bytes, and with the 2960 * 500 bytes
    // after them the file has 1,480,054. The check proves that the first save was complete.
    ASSERT_EQ(contents(sub + QStringLiteral("/first.bmp")).size(), 54 + 2960 * 500);

    // The dialog opens in the folder, which goes away before the user presses Save.
    const ModalDriver::Result driver =
        f.save({{Kind::FileDialog, [&](QWidget *) { QDir(sub).removeRecursively(); }},
                chooseName(QStringLiteral("second.bmp")),
                answer(QMessageBox::Ok),
                cancel()});
    EXPECT_EQ(driver.unexpected, std::vector<std::string>());
    EXPECT_EQ(driver.boxes, std::vector<std::string>{"refused"});
    EXPECT_EQ(entries(f.folder.path()), QStringList());
    // The name from the save that worked stays remembered; the refused one does not replace it.
    EXPECT_EQ(f.saveDialog->fileName(), sub + QStringLiteral("/first.bmp"));
}

// While the dialog is open no window of the program takes input, and the drawing area goes on
// showing the picture.
TEST(SaveImage, BlocksEveryWindowWhileThePictureStaysShown)
{
    // SaveFixture is not used because it waits for the grid, and here the first tick has to come
    // while the dialog is open.
    TCubiscope window;
    window.show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&window));
    TAboutForm *about = showAboutForm(window.sprites());
    ASSERT_TRUE(QTest::qWaitForWindowExposed(about));
    const QWidget *area = window.findChild<QWidget *>(QStringLiteral("Image1"));
    ASSERT_TRUE(area);

    // Counts the mouse presses that the application delivers to any object. Returning false lets
    // each event go on to its receiver, so counting changes nothing.
    struct PressCounter final : QObject {
        int presses = 0;
        bool eventFilter(QObject *, QEvent *event) override
        {
            presses += event->type() == QEvent::MouseButtonPress;
            return false;
        }
    } counter;
    bool drawnWhileOpen = false;
    bool shownWhileOpen = false;
    const auto pressEverywhere = [&] {
        // The filter is in place only around these clicks, so presses made elsewhere in the test
        // are not counted.
        qApp->installEventFilter(&counter);
        // The events are given to the window handles, the way those of the window system come,
        // because on that way a modal dialog holds them back. (75, 40) is the point the fixture
        // draws at, and 16 more each way gives (91, 56) in the window.
        QTest::mouseClick(window.windowHandle(), Qt::LeftButton, {}, QPoint(16 + 75, 16 + 40));
        QTest::mouseClick(about->windowHandle(), Qt::LeftButton, {}, QPoint(40, 15));
        QTest::keyClick(window.windowHandle(), Qt::Key_Escape);
        qApp->removeEventFilter(&counter);
    };
    ModalDriver driver({{Kind::FileDialog,
                         [&](QWidget *) {
                             // Waiting runs the event loop, which gives the window's timer time to
                             // tick under the open dialog.
                             QTest::qWait(400);
                             drawnWhileOpen = window.gridDrawn();
                             pressEverywhere();
                             // A repaint can come a little later than the change of the buffer, so
                             // the screen is polled until it matches instead of being read once.
                             shownWhileOpen = QTest::qWaitFor(
                                 [&] { return test::shownPixels(*area) == window.drawBuffer(); });
                         }},
                        cancel()});
    // The call returns once the dialog is closed, so the locals that the step captured by
    // reference are still alive when it runs.
    window.SaveImageClick();
    EXPECT_TRUE(driver.done());
    EXPECT_TRUE(drawnWhileOpen); // the first tick came while the dialog was open
    EXPECT_TRUE(shownWhileOpen);
    EXPECT_EQ(counter.presses, 0);
    EXPECT_TRUE(window.isVisible()); // Esc did not reach it
    // Taken after the dialog has closed: with the grid drawn but no cube, it is what the next
    // click must change.
    const Raster blank = window.drawBuffer();

    // Afterwards the windows take input again.
    qApp->installEventFilter(&counter);
    // The same click as under the dialog now draws, which shows that the earlier one was held back
    // and did not merely miss.
    QTest::mouseClick(window.windowHandle(), Qt::LeftButton, {}, QPoint(16 + 75, 16 + 40));
    qApp->removeEventFilter(&counter);
    // One click can pass the filter more than once, for the window and then for the widget in it,
    // so the count is only required to be above zero.
    EXPECT_GT(counter.presses, 0);
    EXPECT_NE(window.drawBuffer(), blank);
    // This test created the form, so it deletes it.
    delete about;
}

// A writer that holds the save open until the test lets it go, and then writes the file.
class WriterGate {
public:
    SaveImageFlow::Writer writer()
    {
        // The returned function keeps a pointer to this gate, which therefore has to live until
        // the last save that uses it is over.
        return [this](const QString &name, const Raster &picture, const FileIdentity &chosen) {
            std::unique_lock lock(m_mutex);
            m_entered = true;
            // The condition is checked under the lock before and after each wait, so neither a
            // wake-up without cause nor a gate opened beforehand goes wrong. Only the writer's
            // thread stops here; the window's event loop runs on.
            m_changed.wait(lock, [this] { return m_open; });
            // The lock is released before the file is written, so entered() and open() do not have
            // to wait for the disk.
            lock.unlock();
            return writeBmpFile(name, picture, chosen);
        };
    }
    bool entered()
    {
        const std::lock_guard lock(m_mutex);
        return m_entered;
    }
    void open()
    {
        {
            // The flag changes under the lock, so a writer that has just found it false is already
            // waiting when the notification comes. The inner block ends the lock first, so the
            // woken thread can take it at once.
            const std::lock_guard lock(m_mutex);
            m_open = true;
        }
        m_changed.notify_all();
    }

private:
    std::mutex m_mutex;
    std::condition_variable m_changed;
    // Both flags are guarded by m_mutex and are not reset: a gate holds one save, and after open()
    // any later one passes straight through.
    bool m_entered = false;
    bool m_open = false;
};

// While the file is being written the program goes on running its timers and repaints, no click
// or key reaches a window, and the close box closes the window only once the file is whole. The
// file holds the picture as it was when the save began.
TEST(SaveImage, WritesWhileTheWindowGoesOnAndClosesOnlyOnceTheFileIsWhole)
{
    TCubiscope window;
    auto *tick = window.findChild<QTimer *>(QStringLiteral("Timer1"));
    ASSERT_TRUE(tick);
    tick->stop(); // the first tick is to come while the file is being written
    window.show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&window));
    const QWidget *area = window.findChild<QWidget *>(QStringLiteral("Image1"));
    ASSERT_TRUE(area);
    auto *flow = window.findChild<SaveImageFlow *>(QStringLiteral("SaveDialog1"));
    ASSERT_TRUE(flow);
    WriterGate gate;
    flow->setWriter(gate.writer());
    QTemporaryDir folder;
    const QString target = folder.filePath(QStringLiteral("picture.bmp"));
    const Raster atStart = window.drawBuffer();

    bool saving = false, ticked = false, shown = false, unchanged = false, open = false;
    QStringList leftMeanwhile;
    QTimer during;
    during.setInterval(10);
    // The timer ticks through the dialog and the question as well, and does nothing until the
    // writer has reached the gate.
    QObject::connect(&during, &QTimer::timeout, [&] {
        if (!gate.entered())
            return;
        // Stopped before anything else, because the waits below run the event loop and would
        // otherwise enter this function again.
        during.stop();
        saving = flow->isSaving();
        tick->start();
        ticked = QTest::qWaitFor([&] { return window.gridDrawn(); });
        shown = QTest::qWaitFor([&] { return test::shownPixels(*area) == window.drawBuffer(); });
        // Taken after the tick, which has changed the picture, so that only the input that follows
        // can make a difference.
        const Raster before = window.drawBuffer();
        QTest::mouseClick(window.windowHandle(), Qt::LeftButton, {}, QPoint(16 + 75, 16 + 40));
        QTest::mouseClick(window.findChild<QPushButton *>(QStringLiteral("Exit")), Qt::LeftButton);
        QTest::keyClick(window.windowHandle(), Qt::Key_Escape);
        // The close event goes straight to the window's handle, as a press of its close box would
        // bring it.
        QCloseEvent closeBox;
        QCoreApplication::sendEvent(window.windowHandle(), &closeBox);
        // Gives an effect of the input time to show before the state is read.
        QTest::qWait(50);
        unchanged = window.drawBuffer() == before;
        open = window.isVisible();
        leftMeanwhile = entries(folder.path());
        // The writer waits until this line, so without it the save would not end.
        gate.open();
    });
    // The timer has to run before the save starts, because SaveImageClick returns only when the
    // save is over.
    during.start();
    ModalDriver driver({chooseName(target), answer(QMessageBox::Yes)});
    window.SaveImageClick();

    EXPECT_TRUE(driver.done());
    EXPECT_EQ(driver.result().boxes, std::vector<std::string>{"create"});
    EXPECT_TRUE(saving);
    EXPECT_TRUE(ticked);
    EXPECT_TRUE(shown);
    EXPECT_TRUE(unchanged);
    EXPECT_TRUE(open);
    EXPECT_EQ(leftMeanwhile, QStringList());
    EXPECT_FALSE(flow->isSaving());
    EXPECT_FALSE(window.isVisible()); // the close box, once the file was whole
    // The file must match the copy from before the save, although the grid has been drawn into the
    // buffer since.
    EXPECT_EQ(contents(target), QByteArray::fromStdString(test::bmpFileBytes(atStart)));
    // Proves that the picture did change meanwhile; without that, the check above could not tell
    // the old picture from the new one.
    EXPECT_NE(window.drawBuffer(), atStart);
}

// Exit, however it comes while a file is being written (its handler, a press of the button, Esc),
// ends the program once the file is whole.
TEST(SaveImage, ExitDuringASaveWaitsForTheFile)
{
    // Each entry has a name for the trace and one way to ask the window to exit.
    const std::pair<const char *, std::function<void(TCubiscope &)>> ways[] = {
        {"the handler", [](TCubiscope &window) { window.ExitClick(); }},
        {"the button",
         [](TCubiscope &window) {
             QTest::mouseClick(window.findChild<QPushButton *>(QStringLiteral("Exit")),
                               Qt::LeftButton);
         }},
        {"Esc", [](TCubiscope &window) { QTest::keyClick(window.windowHandle(), Qt::Key_Escape); }},
    };
    for (const auto &[way, exit] : ways) {
        SCOPED_TRACE(way);
        SaveFixture f;
        WriterGate gate;
        f.saveDialog->setWriter(gate.writer());
        const QString target = f.path(QStringLiteral("picture.bmp"));
        const Raster picture = f.window.drawBuffer();
        bool open = false;
        QTimer during;
        during.setInterval(10);
        QObject::connect(&during, &QTimer::timeout, [&] {
            if (!gate.entered())
                return;
            during.stop();
            // The request comes while the writer stands at the gate. The window has to stay open
            // with its picture unchanged until the gate lets the file be written.
            exit(f.window);
            QTest::qWait(50);
            open = f.window.isVisible() && f.window.drawBuffer() == picture;
            gate.open();
        });
        during.start();
        const ModalDriver::Result driver = f.save({chooseName(target), answer(QMessageBox::Yes)});
        EXPECT_EQ(driver.boxes, std::vector<std::string>{"create"});
        EXPECT_TRUE(open);
        // Nothing asks the window to close a second time, so the request made during the save must
        // have been kept and carried out afterwards.
        EXPECT_FALSE(f.window.isVisible());
        EXPECT_EQ(contents(target), QByteArray::fromStdString(test::bmpFileBytes(picture)));
    }
}

// Files that never end (as in /proc) must not hang the dialog when it lists their folder.
TEST(SaveImage, ListsAFolderOfEndlessFilesWithoutHanging)
{
    // Reading this file usually takes special rights. Without them it could not hold up the
    // dialog, and the test would show nothing.
    if (!QFileInfo(QStringLiteral("/proc/kmsg")).isReadable())
        GTEST_SKIP() << "no readable endless file here";
    SaveFileDialog dialog;
    // The file need not exist: its path sets the folder to /proc and the name to picture.bmp.
    dialog.selectFile(QStringLiteral("/proc/picture.bmp"));
    QString folder, name;
    // The wait leaves the dialog time to list the folder and look into its files. If that hung,
    // the later steps would not be reached and exec() would not return.
    ModalDriver driver({{Kind::FileDialog, [](QWidget *) { QTest::qWait(500); }},
                        noteOffer(&folder, &name),
                        cancel()});
    dialog.exec();
    EXPECT_TRUE(driver.done());
    // Confirms that it really was /proc that the dialog had open.
    EXPECT_EQ(folder, QStringLiteral("/proc"));
}
