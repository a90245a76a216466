/*
 * Writes a picture to a BMP file and puts what went wrong into sentences for the user. The write
 * goes through one ReplacingFile, whose steps must run in the order open, reserve, write, commit;
 * its report is then read once and decides both the result and the message. The message is built
 * in layers: the report's outcome picks the frame, its problem picks the reason, and the system's
 * error number fills in where the problem alone does not say enough.
 */
#include "BmpFileWriter.h"

#include "FileMessageBox.h"
#include "core/BmpEncoder.h"

#include <QFile>

#include <cerrno>
#include <cstring>

namespace cubiscope {
namespace {

using Problem = ReplacingFile::Problem;

// strerror() gives bytes in the locale's encoding, hence fromLocal8Bit(). ENOENT, for one, reads
// "The system reported: No such file or directory."
QString systemSays(int error)
{
    return QStringLiteral("The system reported: %1.")
        .arg(QString::fromLocal8Bit(std::strerror(error)));
}

// Why the file could not be made or written, in a sentence.
QString writeReason(int error)
{
    switch (error) {
    case ENOSPC:
        return QStringLiteral("The disk is full.");
    case EDQUOT:
        return QStringLiteral("Your disk quota is used up.");
    case EFBIG:
        return QStringLiteral("The file would be larger than the system allows.");
    default:
        return systemSays(error);
    }
}

// Why no new file could be made in the folder, in a sentence.
QString folderReason(int error, bool replacing)
{
    // Tested first because on a read-only disk the remark about writing beside the earlier file
    // would explain nothing.
    if (error == EROFS)
        return QStringLiteral("The disk is read-only.");
    // EPERM gets the sentence about the folder itself; any other error, such as EACCES, is put
    // down to the user's permissions.
    const QString reason = error == EPERM
                               ? QStringLiteral("Its folder does not let new files be made in it.")
                               : QStringLiteral("You do not have permission to create files in "
                                                "its folder.");
    // Why a file that the user may write is not simply written over.
    return replacing
               ? reason + QStringLiteral(" The new picture is written beside the earlier "
                                         "file first, so that a failed save cannot damage it.")
               : reason;
}

// Why the file could not be made or replaced, in a sentence or two.
QString refusalReason(const ReplacingFile::Report &report)
{
    // There is no default label, so a compiler that warns about unhandled enumerators points here
    // when a Problem is added.
    switch (report.problem) {
    case Problem::FolderMissing:
        return QStringLiteral("The folder does not exist.");
    case Problem::FolderNotOpened:
        return QStringLiteral("You do not have permission to open its folder.");
    case Problem::NameTooLong:
        return QStringLiteral("The name is longer than the system allows.");
    case Problem::LinkNotFollowed:
        return QStringLiteral("The name is another user's link in a shared folder, and such links "
                              "are not followed.");
    case Problem::LinkUnusable:
        return QStringLiteral("The name is a link that cannot be followed.");
    case Problem::Changed:
        return QStringLiteral("The name now leads to another file than the one you chose to "
                              "replace.");
    case Problem::Appeared:
        return QStringLiteral("Something of that name appeared after you chose to create it.");
    case Problem::Gone:
        return QStringLiteral("The file you chose to replace has been removed or renamed since.");
    case Problem::NotARegularFile:
        return QStringLiteral("It is a folder, a device or another special file, not a regular "
                              "file.");
    case Problem::ReadOnlyFile:
        return QStringLiteral("The file is read-only.");
    case Problem::NotWritable:
        return QStringLiteral("You do not have permission to change the file.");
    case Problem::ProtectedFile:
        return QStringLiteral("The file is marked immutable or append-only.");
    case Problem::AnotherUsersFile:
        return QStringLiteral("The file belongs to another user, and saving would make it yours.");
    case Problem::AppendOnlyFolder:
        return QStringLiteral("Its folder is append-only: files can be added there but not "
                              "replaced.");
    case Problem::FolderNotWritable:
        return folderReason(report.error, report.replacing);
    // Running out of inodes also gives ENOSPC, which writeReason() would call a full disk although
    // there may be free space, so it has its own sentence.
    case Problem::NoInodes:
        return QStringLiteral("No more files can be made on the disk.");
    case Problem::NoSpace:
        return writeReason(report.error);
    case Problem::InUse:
        return QStringLiteral("Another save is replacing the file at this moment, or another "
                              "program has locked it.");
    case Problem::AccessNotKept:
        return QStringLiteral("Its permissions or extended attributes could not be kept. ") +
               systemSays(report.error);
    case Problem::NotPutInPlace:
        return QStringLiteral("The new file could not take the name. ") + systemSays(report.error);
    case Problem::WriteError:
        return writeReason(report.error);
    // These have no sentence of their own and fall through to the system's words for the error.
    case Problem::None:
    case Problem::FolderNotSynced:
    case Problem::SystemError:
        break;
    }
    return systemSays(report.error);
}

// What became of the earlier file, as far as the writer could see it once the save had failed.
QString whatIsLeft(const ReplacingFile::Report &report)
{
    // Tested before earlierKept, so an empty file left behind is mentioned whatever that flag
    // says.
    if (report.leftEmpty)
        return QStringLiteral("An empty file was left under the name: its folder does not let "
                              "files be removed.");
    return report.earlierKept ? QStringLiteral("The earlier file is unchanged.")
                              : QStringLiteral("Nothing was saved.");
}

} // namespace

// SaveFileDialog also calls this, with a report it fills in by hand before any save, so nothing
// here may count on a file having been opened.
std::optional<QString> saveMessage(const ReplacingFile::Report &report, const QString &fileName)
{
    switch (report.outcome) {
    case ReplacingFile::Outcome::Done:
        return std::nullopt;
    case ReplacingFile::Outcome::CannotCreate:
        // All the values go into one arg() call, which substitutes in a single pass: a file named
        // "a%2.bmp" keeps its "%2". Chained calls would put the reason inside the name. The name
        // must also stay spelt as given, since FileMessageBox searches the text for it to break it
        // into lines.
        return QStringLiteral("Cannot create file %1.\n%2\n%3")
            .arg(fileName, refusalReason(report), whatIsLeft(report));
    case ReplacingFile::Outcome::WriteFailed:
        return QStringLiteral("Stream write error.\nThe picture could not be written to %1. %2\n%3")
            .arg(quotedFileName(fileName), refusalReason(report), whatIsLeft(report));
    case ReplacingFile::Outcome::NotConfirmed:
        break;
    }
    // The last value completes a sentence begun in the frame, so both choices start in lower case
    // and bring their own full stop.
    return QStringLiteral("The picture was saved to %1, but the system could not confirm that it "
                          "is safely on the disk. %2\nIf the computer loses power soon, %3")
        .arg(quotedFileName(fileName), systemSays(report.error),
             report.replacing ? QStringLiteral("the earlier file may come back.")
                              : QStringLiteral("the new file may be lost."));
}

// SaveImageFlow runs this on a thread of its own by default, so it must not touch widgets: the
// message goes back as data and is shown once that thread has been joined.
BmpWriteResult writeBmpFile(const QString &fileName, const Raster &picture,
                            const FileIdentity &chosen)
{
    // Comes before anything is opened, so a picture with no valid layout touches no file. It also
    // makes it valid to dereference the same layout for reserve() below.
    if (!bmpLayout(picture.width(), picture.height()))
        return {false,
                QString::fromStdString(bmpTooLargeMessage(picture.width(), picture.height())) +
                    QLatin1Char('.')};

    // Declared outside the condition so that its report can still be read after whichever step
    // failed.
    ReplacingFile file;
    // The && keeps reserve() from running on a file that did not open, and it is given the full
    // file size before the first byte is encoded.
    if (file.open(QFile::encodeName(fileName).toStdString(), chosen) ==
            ReplacingFile::Outcome::Done &&
        file.reserve(bmpLayout(picture.width(), picture.height())->fileSize) ==
            ReplacingFile::Outcome::Done) {
        // Leaving without commit() removes the new file.
        const BmpOutcome outcome = encodeBmp(picture, [&file](std::span<const std::uint8_t> bytes) {
            // The encoder learns only yes or no; the cause of a failed write is taken from the
            // file's report afterwards.
            return file.write(bytes) == ReplacingFile::Outcome::Done;
        });
        if (outcome == BmpOutcome::Written)
            file.commit();
    }
    const ReplacingFile::Outcome outcome = file.report().outcome;
    // NotConfirmed counts as written, yet carries a message: Done gives {true, nothing},
    // NotConfirmed {true, message}, CannotCreate and WriteFailed {false, message}. SaveImageFlow
    // shows a warning for the second and a critical box for the last two.
    return {outcome == ReplacingFile::Outcome::Done ||
                outcome == ReplacingFile::Outcome::NotConfirmed,
            saveMessage(file.report(), fileName)};
}

} // namespace cubiscope
