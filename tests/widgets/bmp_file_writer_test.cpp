/*
 * Checks both results of saving a picture: the file on the disk and the message for the user. The
 * first test saves a marked picture into an empty folder and examines the file's bytes, the
 * folder's contents and the pixels Qt decodes from it. The second passes hand-made reports
 * straight to saveMessage, so full disks and refused permissions need not be provoked, and
 * compares each text to the last character. In both, complete success is the absence of a message.
 */
#include "core/BmpEncoder.h"
#include "core/Lattice.h"
#include "support/BmpBytes.h"
#include "support/FolderContents.h"
#include "support/PictureText.h"
#include "widgets/save/BmpFileWriter.h"

#include <QDir>
#include <QFile>
#include <QImage>
#include <QTemporaryDir>
#include <gtest/gtest.h>

#include <cerrno>

// The writer itself, without Qt, is tested in tests/platform; here, what the user is told.

using namespace cubiscope;

namespace {

using test::contents;
using test::entries;

// encodeName turns the path into the bytes the file system uses, so names outside ASCII identify
// the right file. The test below calls this before the save, when nothing exists under the path
// yet.
FileIdentity identityOf(const QString &path)
{
    return identifyFile(QFile::encodeName(path).toStdString());
}

// A marked blank picture: a flipped, shifted or mirrored file would not match it.
Raster markedPicture()
{
    // Three of the four corners get a colour of their own. Flipped top to bottom, the mark at row
    // 0 would land on row 499, where another colour is expected; mirrored, it would land in column
    // 985, with the same result.
    Raster picture = blankPicture(986, 500);
    picture.setPixel(0, 0, colours::Red);
    picture.setPixel(985, 0, colours::Green);
    picture.setPixel(0, 499, colours::Blue);
    return picture;
}

} // namespace

// Checks the file in two independent ways: against bytes built by the test support code, and
// through Qt's own BMP reader. A mistake shared by the writer and the expected bytes would still
// have to get past Qt.
TEST(BmpFileWriter, WritesTheEncodedPictureThatQtReadsBackExactly)
{
    // Starts empty, which lets the folder listing below be exact, and is removed with its contents
    // when the test ends.
    QTemporaryDir folder;
    const QString path = folder.filePath(QStringLiteral("picture.bmp"));
    const Raster picture = markedPicture();
    const BmpWriteResult result = writeBmpFile(path, picture, identityOf(path));
    // The checks that follow read the file, so there is no point in going on without it.
    ASSERT_TRUE(result.written);
    EXPECT_EQ(result.message, std::nullopt);
    EXPECT_EQ(contents(path), QByteArray::fromStdString(test::bmpFileBytes(picture)));
    // The picture must be the one entry: a working file left behind by the save would show up
    // here.
    EXPECT_EQ(entries(folder.path()), QStringList{QStringLiteral("picture.bmp")});

    const QImage image(path, "BMP");
    // An image that failed to load has no size and stops the test here, before its pixels are
    // read. The size also has to match for the comparison pixel by pixel to mean anything.
    ASSERT_EQ(image.size(), QSize(986, 500));
    Raster readBack(image.width(), image.height());
    for (int y = 0; y < image.height(); ++y)
        for (int x = 0; x < image.width(); ++x)
            readBack.setPixel(x, y, image.pixel(x, y));
    EXPECT_EQ(test::pictureDifference(readBack, picture), "");
}

// The writer's answer, as the user reads it: the first line as the program has always said it,
// the name in full; then why, and what became of the earlier file. A refused or failed save says
// so; one that was written but not confirmed on disk says that it was saved.
TEST(BmpFileWriter, SaysWhyASaveFailedAndWhatBecameOfTheEarlierFile)
{
    using Outcome = ReplacingFile::Outcome;
    using Problem = ReplacingFile::Problem;
    // A report as the writer would give it, and the complete message expected for it.
    struct Case {
        // Filled in order with the outcome, the problem, the errno value and up to three flags. As
        // the cases use them, the flags say that there was an earlier file, that it is still
        // unchanged, and that an empty file was left behind. With true and true the message ends
        // with the unchanged earlier file; with true and false it ends with nothing saved.
        ReplacingFile::Report report;
        std::string message;
    };
    // Two spaces in a row, so a message that squeezed white space or shortened the path would
    // fail.
    const QString name = QStringLiteral("/home/ann/my  picture.bmp");
    // The shared pieces carry their own line breaks: this one ends with a newline and the two
    // endings begin with one. A read-only file therefore gives three lines: the file that cannot
    // be created, the reason, and the fate of the earlier file.
    const std::string cannot = "Cannot create file /home/ann/my  picture.bmp.\n";
    const std::string unchanged = "\nThe earlier file is unchanged.";
    const std::string nothing = "\nNothing was saved.";
    // Introduces the system's own text for an errno value, so those cases depend on the wording
    // and language of the C library. Whether it is quoted depends on the problem as well as the
    // number: ENOSPC while writing says that the disk is full, but ENOSPC while keeping
    // permissions quotes the system.
    const std::string says = "The system reported: ";
    // clang-format off
    const Case cases[] = {
        {{Outcome::CannotCreate, Problem::FolderMissing, ENOENT}, cannot + "The folder does not exist." + nothing},
        {{Outcome::CannotCreate, Problem::FolderNotOpened, EACCES}, cannot + "You do not have permission to open its folder." + nothing},
        {{Outcome::CannotCreate, Problem::NameTooLong, ENAMETOOLONG}, cannot + "The name is longer than the system allows." + nothing},
        {{Outcome::CannotCreate, Problem::LinkNotFollowed, 0}, cannot + "The name is another user's link in a shared folder, and such links are not followed." + nothing},
        {{Outcome::CannotCreate, Problem::LinkUnusable, ELOOP}, cannot + "The name is a link that cannot be followed." + nothing},
        {{Outcome::CannotCreate, Problem::Changed, 0}, cannot + "The name now leads to another file than the one you chose to replace." + nothing},
        {{Outcome::CannotCreate, Problem::Appeared, 0}, cannot + "Something of that name appeared after you chose to create it." + nothing},
        {{Outcome::CannotCreate, Problem::Gone, 0}, cannot + "The file you chose to replace has been removed or renamed since." + nothing},
        {{Outcome::CannotCreate, Problem::NotARegularFile, 0}, cannot + "It is a folder, a device or another special file, not a regular file." + nothing},
        {{Outcome::CannotCreate, Problem::ReadOnlyFile, 0, true, true}, cannot + "The file is read-only." + unchanged},
        {{Outcome::CannotCreate, Problem::NotWritable, EACCES, true, true}, cannot + "You do not have permission to change the file." + unchanged},
        {{Outcome::CannotCreate, Problem::ProtectedFile, EPERM, true, true}, cannot + "The file is marked immutable or append-only." + unchanged},
        {{Outcome::CannotCreate, Problem::AnotherUsersFile, EPERM, true, true}, cannot + "The file belongs to another user, and saving would make it yours." + unchanged},
        {{Outcome::CannotCreate, Problem::AppendOnlyFolder, EPERM, true, true}, cannot + "Its folder is append-only: files can be added there but not replaced." + unchanged},
        {{Outcome::CannotCreate, Problem::FolderNotWritable, EACCES, false}, cannot + "You do not have permission to create files in its folder." + nothing},
        {{Outcome::CannotCreate, Problem::FolderNotWritable, EACCES, true, true}, cannot + "You do not have permission to create files in its folder. The new picture is written beside the earlier file first, so that a failed save cannot damage it." + unchanged},
        {{Outcome::CannotCreate, Problem::FolderNotWritable, EPERM, false}, cannot + "Its folder does not let new files be made in it." + nothing},
        {{Outcome::CannotCreate, Problem::FolderNotWritable, EROFS, true, true}, cannot + "The disk is read-only." + unchanged},
        {{Outcome::CannotCreate, Problem::AccessNotKept, ENOSPC, true, true}, cannot + "Its permissions or extended attributes could not be kept. " + says + "No space left on device." + unchanged},
        {{Outcome::CannotCreate, Problem::NotPutInPlace, EPERM, true, true}, cannot + "The new file could not take the name. " + says + "Operation not permitted." + unchanged},
        {{Outcome::CannotCreate, Problem::NoSpace, ENOSPC, true, true}, cannot + "The disk is full." + unchanged},
        {{Outcome::CannotCreate, Problem::NoSpace, EDQUOT, false}, cannot + "Your disk quota is used up." + nothing},
        {{Outcome::CannotCreate, Problem::NoInodes, ENOSPC, true, true}, cannot + "No more files can be made on the disk." + unchanged},
        {{Outcome::CannotCreate, Problem::InUse, 0, true, true}, cannot + "Another save is replacing the file at this moment, or another program has locked it." + unchanged},
        // The earlier file is no longer under the name, or no longer as it was.
        {{Outcome::CannotCreate, Problem::Changed, 0, true, false}, cannot + "The name now leads to another file than the one you chose to replace." + nothing},
        {{Outcome::WriteFailed, Problem::WriteError, EIO, true, false}, "Stream write error.\nThe picture could not be written to \u201c/home/ann/my  picture.bmp\u201d. " + says + "Input/output error." + nothing},
        {{Outcome::CannotCreate, Problem::SystemError, EIO, false}, cannot + says + "Input/output error." + nothing},
        {{Outcome::WriteFailed, Problem::WriteError, ENOSPC, true, true}, std::string("Stream write error.\nThe picture could not be written to \u201c/home/ann/my  picture.bmp\u201d. The disk is full.") + unchanged},
        {{Outcome::WriteFailed, Problem::WriteError, EDQUOT, false}, std::string("Stream write error.\nThe picture could not be written to \u201c/home/ann/my  picture.bmp\u201d. Your disk quota is used up.") + nothing},
        {{Outcome::WriteFailed, Problem::WriteError, EFBIG, true, true}, std::string("Stream write error.\nThe picture could not be written to \u201c/home/ann/my  picture.bmp\u201d. The file would be larger than the system allows.") + unchanged},
        {{Outcome::WriteFailed, Problem::WriteError, EFBIG, false, false, true}, "Stream write error.\nThe picture could not be written to \u201c/home/ann/my  picture.bmp\u201d. The file would be larger than the system allows.\nAn empty file was left under the name: its folder does not let files be removed."},
        {{Outcome::WriteFailed, Problem::WriteError, EIO, true, true}, "Stream write error.\nThe picture could not be written to \u201c/home/ann/my  picture.bmp\u201d. " + says + "Input/output error." + unchanged},
        {{Outcome::NotConfirmed, Problem::FolderNotSynced, EIO, true}, "The picture was saved to \u201c/home/ann/my  picture.bmp\u201d, but the system could not confirm that it is safely on the disk. " + says + "Input/output error.\nIf the computer loses power soon, the earlier file may come back."},
        {{Outcome::NotConfirmed, Problem::FolderNotSynced, EIO, false}, "The picture was saved to \u201c/home/ann/my  picture.bmp\u201d, but the system could not confirm that it is safely on the disk. " + says + "Input/output error.\nIf the computer loses power soon, the new file may be lost."},
    };
    // clang-format on
    for (const Case &c : cases) {
        // Names the failing case by its expected text, since the table has no other label.
        SCOPED_TRACE(c.message);
        // A missing message becomes an empty text, which differs from every expected one, so it
        // fails as an ordinary mismatch. The comparison is made in UTF-8, which the curly quotes
        // in the expected texts rely on.
        EXPECT_EQ(saveMessage(c.report, name).value_or(QString()).toStdString(), c.message);
    }
    // A finished save yields no message at all, rather than an empty one, even when it replaced an
    // earlier file.
    EXPECT_EQ(saveMessage({Outcome::Done, Problem::None, 0, true}, name), std::nullopt);
}
