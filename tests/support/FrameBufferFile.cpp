/*
 * Reads pixels out of an X window dump that another process keeps drawing into. The first read
 * maps the file and takes sizes, byte order and the start of the pixels from its header; later
 * reads use the same mapping and so see what has been drawn since. A read cuts the asked area to
 * the screen, then copies it row by row into the picture, swapping bytes where the orders differ.
 */
#include "FrameBufferFile.h"

#include <bit>
#include <cstring>
#include <fcntl.h>
#include <stdexcept>
#include <sys/mman.h>
#include <sys/stat.h>
#include <unistd.h>
#include <utility>

namespace cubiscope::test {
namespace {

// The fields of an X window dump's header that a read needs: offsets of 32-bit big-endian
// numbers.
enum XwdField : std::size_t {
    HeaderSize = 0,
    Width = 16,
    Height = 20,
    ByteOrder = 28, // 0: least significant byte first
    BitsPerPixel = 44,
    BytesPerLine = 48,
    RedMask = 56,
    GreenMask = 60,
    BlueMask = 64,
    ColourCount = 76, // colour entries of 12 bytes each follow the header
};
constexpr std::size_t XwdHeaderBytes = 100;
constexpr std::size_t XwdColourBytes = 12;

} // namespace

FrameBufferFile::FrameBufferFile(std::string path) : m_path(std::move(path)) {}

FrameBufferFile::~FrameBufferFile()
{
    if (m_file)
        munmap(const_cast<unsigned char *>(m_file), m_fileSize);
}

void FrameBufferFile::map()
{
    // The server writes the whole file when it starts and never changes its size, so the
    // mapping stays valid while the server draws into it.
    const int fd = open(m_path.c_str(), O_RDONLY | O_CLOEXEC);
    struct stat status = {};
    void *file = MAP_FAILED;
    // The size is tested before mapping because field below reads as far as byte 79 without a
    // check of its own.
    if (fd >= 0 && fstat(fd, &status) == 0 && status.st_size >= off_t{XwdHeaderBytes})
        file =
            mmap(nullptr, static_cast<std::size_t>(status.st_size), PROT_READ, MAP_SHARED, fd, 0);
    if (fd >= 0)
        close(fd);
    if (file == MAP_FAILED)
        throw std::runtime_error("the screen dump holds no picture");
    m_file = static_cast<const unsigned char *>(file);
    m_fileSize = static_cast<std::size_t>(status.st_size);

    const auto field = [&](XwdField at) {
        return std::uint32_t{m_file[at]} << 24 | std::uint32_t{m_file[at + 1]} << 16 |
               std::uint32_t{m_file[at + 2]} << 8 | m_file[at + 3];
    };
    m_width = static_cast<int>(field(Width));
    m_height = static_cast<int>(field(Height));
    m_bytesPerLine = field(BytesPerLine);
    m_mostSignificantFirst = field(ByteOrder) != 0;
    // With a header of 100 bytes and 256 colour entries the pixels begin at 100 + 12 * 256 = 3172.
    m_pixelsAt = std::size_t{field(HeaderSize)} + XwdColourBytes * field(ColourCount);
    if (field(BitsPerPixel) != 32 || field(RedMask) != 0xFF0000u || field(GreenMask) != 0x00FF00u ||
        field(BlueMask) != 0x0000FFu)
        throw std::runtime_error("the screen dump: expected 8 bits each of red, green and blue "
                                 "in 32");
    // A width or height of 2^31 or more comes out negative from the cast to int. read works out
    // addresses from these numbers without testing them again.
    if (m_width < 0 || m_height < 0 || m_bytesPerLine < 4u * std::size_t(m_width) ||
        m_fileSize < m_pixelsAt + m_bytesPerLine * std::size_t(m_height))
        throw std::runtime_error("the screen dump is shorter than its header says");
}

Raster FrameBufferFile::read(Rect area)
{
    Raster picture;
    read(area, picture);
    return picture;
}

void FrameBufferFile::read(Rect area, Raster &picture)
{
    if (!m_file)
        map();
    if (area.isEmpty()) {
        picture = Raster();
        return;
    }
    const Rect shown = area.intersected({0, 0, m_width, m_height});
    // A picture of the right size is kept only when the whole area is on the screen, as then each
    // of its pixels is overwritten. Otherwise a new one supplies the white for the part outside.
    if (picture.width() != area.width || picture.height() != area.height || shown != area)
        picture = Raster(area.width, area.height);
    const bool swap = m_mostSignificantFirst != (std::endian::native == std::endian::big);
    for (int y = shown.y; y < shown.bottom(); ++y) {
        const unsigned char *in =
            m_file + m_pixelsAt + m_bytesPerLine * std::size_t(y) + 4u * std::size_t(shown.x);
        // For an area 100 wide at (-10, -5) the first shown pixel is (0, 0) and lands at 5 * 100 +
        // 10 = 510.
        Rgb *out =
            picture.bits() + std::size_t(y - area.y) * std::size_t(area.width) + (shown.x - area.x);
        // The rows need not start on a word's boundary: they are copied out, then made opaque.
        std::memcpy(out, in, sizeof(Rgb) * std::size_t(shown.width));
        Rgb *const end = out + shown.width;
        // The swap has to come before the opaque byte is set: the other way round the 0xFF would
        // end up in blue.
        if (swap)
            for (Rgb *pixel = out; pixel != end; ++pixel)
                *pixel = __builtin_bswap32(*pixel);
        for (Rgb *pixel = out; pixel != end; ++pixel)
            *pixel |= 0xFF000000u;
    }
}

Raster FrameBufferFile::read()
{
    // Until map has run, width and height are 0 and the area below would be empty.
    if (!m_file)
        map();
    return read({0, 0, m_width, m_height});
}

} // namespace cubiscope::test
