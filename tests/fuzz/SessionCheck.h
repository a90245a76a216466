#pragma once

// A drawing session written as bytes, for the fuzzer and for replaying the cases it found.
//
// Two little-endian 16-bit words give the picture's size, 1 + (word mod 600) wide and
// 1 + (word mod 400) high. Then each step is one operation byte (taken mod 5) and its arguments:
//   0  choose a shape: one byte, the shape's index mod 64
//   1  click Erase Cube
//   2  click Clear Image
//   3  press near the picture: two 16-bit words, mapped onto the picture and a margin of 60
//      pixels round it
//   4  press anywhere: two 32-bit words, any X and Y at all
// Bytes missing at the end read as zero. At most MaxSessionSteps steps run.

#include <cstddef>
#include <cstdint>
#include <string>

namespace cubiscope::test {

inline constexpr int MaxSessionSteps = 256;

// Runs the session through the program's own DrawingSession, from its first repaint tick on, and
// checks the picture after every step against the checker's own model: only silver, white, red,
// green and blue; white only on lattice points; Clear Image gives the blank picture; a stamp draws
// its sprite and changes nothing outside the sprite's cell; an erase turns only red, green and blue
// pixels silver, exactly as a plain flood fill from the three seeds does; every change lies in
// the area the press reports for repainting. Returns "" or what went wrong first, and where.
std::string checkSession(const std::uint8_t *data, std::size_t size);

} // namespace cubiscope::test
