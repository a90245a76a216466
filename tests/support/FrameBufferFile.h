#pragma once

#include "core/Geometry.h"
#include "core/Raster.h"

#include <cstddef>
#include <cstdint>
#include <string>

namespace cubiscope::test {

// The screen as the X server keeps it in a file (Xvfb -fbdir): an X window dump of a 24-bit
// TrueColor screen, 32 bits a pixel, which the server changes in place. The header is read once,
// on the first read, and the file mapped into memory; after that a read converts only the rows
// and columns it is asked for, so that polling a part of a large screen stays cheap.
class FrameBufferFile {
public:
    explicit FrameBufferFile(std::string path);
    ~FrameBufferFile();
    FrameBufferFile(const FrameBufferFile &) = delete;
    FrameBufferFile &operator=(const FrameBufferFile &) = delete;

    // The pixels of `area` of the screen; those outside the screen are white, as in a new
    // picture. Throws when the file holds no such screen.
    Raster read(Rect area);
    // The same into `picture`, whose memory is used again when it has the area's size.
    void read(Rect area, Raster &picture);
    // The whole screen.
    Raster read();

private:
    void map();

    std::string m_path;
    const unsigned char *m_file = nullptr; // the mapped file, from its header on
    std::size_t m_fileSize = 0;
    int m_width = 0;
    int m_height = 0;
    std::size_t m_pixelsAt = 0; // where the first row starts
    std::size_t m_bytesPerLine = 0;
    bool m_mostSignificantFirst = false;
};

} // namespace cubiscope::test
