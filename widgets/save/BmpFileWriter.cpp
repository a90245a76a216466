#include "BmpFileWriter.h"

#include "core/BmpEncoder.h"
#include "platform/ReplacingFile.h"

#include <QFile>

namespace cubiscope {
namespace {

QString cannotCreate(const QString &fileName)
{
    return QStringLiteral("Cannot create file ") + fileName + QLatin1Char('.');
}

QString streamWriteError()
{
    return QStringLiteral("Stream write error.");
}

std::optional<QString> message(ReplacingFile::Outcome outcome, const QString &fileName)
{
    switch (outcome) {
    case ReplacingFile::Outcome::Done:
        return std::nullopt;
    case ReplacingFile::Outcome::CannotCreate:
        return cannotCreate(fileName);
    case ReplacingFile::Outcome::WriteFailed:
        break;
    }
    return streamWriteError();
}

} // namespace

std::optional<QString> writeBmpFile(const QString &fileName, const Raster &picture)
{
    if (!bmpLayout(picture.width(), picture.height()))
        return QString::fromStdString(bmpTooLargeMessage(picture.width(), picture.height())) +
               QLatin1Char('.');

    ReplacingFile file;
    if (file.open(QFile::encodeName(fileName).toStdString()) != ReplacingFile::Outcome::Done)
        return cannotCreate(fileName);
    // Leaving without commit() removes the new file.
    const BmpOutcome outcome = encodeBmp(picture, [&file](std::span<const std::uint8_t> bytes) {
        return file.write(bytes) == ReplacingFile::Outcome::Done;
    });
    if (outcome != BmpOutcome::Written)
        return streamWriteError();
    return message(file.commit(), fileName);
}

} // namespace cubiscope
