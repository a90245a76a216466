#include "BmpFileWriter.h"

#include "core/BmpEncoder.h"

#include <QSaveFile>

#include <cerrno>
#include <unistd.h>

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

// Puts the written bytes on disk before the file takes the old one's place, so that a failure
// that shows only then (a full disk on some file systems) still leaves the old file.
bool syncToDisk(int handle)
{
    return handle < 0 || ::fdatasync(handle) == 0 || errno == EINVAL || errno == EROFS;
}

} // namespace

std::optional<QString> writeBmpFile(const QString &fileName, const Raster &picture)
{
    if (!bmpLayout(picture.width(), picture.height()))
        return QString::fromStdString(bmpTooLargeMessage(picture.width(), picture.height())) +
               QLatin1Char('.');

    QSaveFile file(fileName);
    file.setDirectWriteFallback(false);
    if (!file.open(QIODevice::WriteOnly | QIODevice::Unbuffered))
        return cannotCreate(fileName);

    // The encoder hands over large pieces, so the device needs no buffer of its own. Leaving
    // without commit() removes the temporary file.
    const BmpOutcome outcome = encodeBmp(picture, [&file](std::span<const std::uint8_t> bytes) {
        const auto size = static_cast<qint64>(bytes.size());
        return file.write(reinterpret_cast<const char *>(bytes.data()), size) == size;
    });
    if (outcome != BmpOutcome::Written || !syncToDisk(file.handle()))
        return streamWriteError();
    if (!file.commit())
        return file.error() == QFileDevice::RenameError ? cannotCreate(fileName)
                                                        : streamWriteError();
    return std::nullopt;
}

} // namespace cubiscope
