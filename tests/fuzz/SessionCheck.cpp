/*
 * Replays a byte string as drawing steps and compares the program's drawing session with a second,
 * simpler model after each one. A reader turns the bytes into a picture size and operations, and a
 * session wrapper passes each operation to the real session and then to the model. Within a step
 * the order matters: the session acts first, the differing pixels are collected against the still
 * unchanged model, and only then does the model take the step. Failures travel up as text, an
 * empty string meaning success, and the first one ends the run.
 */
#include "SessionCheck.h"

#include "core/DrawingSession.h"
#include "core/Lattice.h"
#include "core/MaskedImage.h"
#include "core/Raster.h"
#include "core/ShapeSprite.h"
#include "core/Stamping.h"
#include "core/ToolState.h"

#include <cstring>
#include <string>
#include <vector>

namespace cubiscope::test {
namespace {

constexpr int MaxWidth = 600;
constexpr int MaxHeight = 400;
constexpr int NearMargin = 60;

class ByteReader {
public:
    ByteReader(const std::uint8_t *data, std::size_t size) : m_data(data), m_size(size) {}

    bool atEnd() const { return m_at >= m_size; }
    // Puts the first byte lowest, so the bytes 2C 01 give 0x012C = 300. The position moves on even
    // past the end, where the missing bytes count as zero. At most 4 bytes fit the result; a
    // larger count would shift by 32 bits or more.
    std::uint32_t take(int bytes)
    {
        std::uint32_t value = 0;
        for (int i = 0; i < bytes; ++i, ++m_at)
            if (m_at < m_size)
                value |= std::uint32_t{m_data[m_at]} << (8 * i);
        return value;
    }

private:
    const std::uint8_t *m_data;
    std::size_t m_size;
    std::size_t m_at = 0;
};

std::string at(int x, int y)
{
    return "(" + std::to_string(x) + ", " + std::to_string(y) + ")";
}

// The checker's own arithmetic is 64-bit, so that it stays sound for any press position.
using Wide = long long;

// Both coordinates must be multiples of their grid step, and column and row numbers must be both
// even or both odd. With steps of 30 and 17, (30, 17) and (60, 0) are lattice points, but (30, 0)
// is not.
bool isLatticePointAt(int x, int y)
{
    return x % GridStepX == 0 && y % GridStepY == 0 && (x / GridStepX - y / GridStepY) % 2 == 0;
}

// White is judged by its position, the other four colours are allowed anywhere. Returns an empty
// string when the pixel is acceptable.
std::string checkColour(int x, int y, Rgb c)
{
    if (c == colours::White) {
        if (!isLatticePointAt(x, y))
            return "white pixel off the lattice at " + at(x, y);
    } else if (c != colours::Silver && c != colours::Red && c != colours::Green &&
               c != colours::Blue) {
        return "foreign colour at " + at(x, y);
    }
    return {};
}

// The blank picture drawn afresh, without the core's help.
void referenceBlank(Raster &picture)
{
    Rgb *pixels = picture.bits();
    for (int y = 0; y < picture.height(); ++y, pixels += picture.width())
        for (int x = 0; x < picture.width(); ++x)
            pixels[x] = isLatticePointAt(x, y) ? colours::White : colours::Silver;
}

// A plain breadth-first fill with silver, independent of the raster's own span fill.
void referenceFill(Raster &picture, Wide seedX, Wide seedY, Rgb target)
{
    // The seed may lie far outside the picture, so it is tested in 64 bits and narrowed to int
    // only afterwards.
    if (seedX < 0 || seedY < 0 || seedX >= picture.width() || seedY >= picture.height())
        return;
    const Point seed{static_cast<int>(seedX), static_cast<int>(seedY)};
    if (picture.pixel(seed.x, seed.y) != target)
        return;
    // The queue is read by index and never popped. A pixel is painted when it is queued, not when
    // it is visited, so it no longer matches the target and enters the queue only once.
    std::vector<Point> queue{seed};
    picture.setPixel(seed.x, seed.y, colours::Silver);
    for (std::size_t next = 0; next < queue.size(); ++next) {
        // A copy rather than a reference, because push_back below may move the queue's storage.
        const Point p = queue[next];
        const Point around[] = {{p.x + 1, p.y}, {p.x - 1, p.y}, {p.x, p.y + 1}, {p.x, p.y - 1}};
        for (const Point q : around) {
            if (picture.contains(q.x, q.y) && picture.pixel(q.x, q.y) == target) {
                picture.setPixel(q.x, q.y, colours::Silver);
                queue.push_back(q);
            }
        }
    }
}

// Transparent sprite pixels leave the picture as it was, and the parts that fall outside the
// picture are clipped pixel by pixel, so left and top may be negative or very large.
void referenceStamp(Raster &picture, const MaskedImage &sprite, Wide left, Wide top)
{
    for (int j = 0; j < sprite.height(); ++j)
        for (int i = 0; i < sprite.width(); ++i)
            if (sprite.isOpaque(i, j) && left + i >= 0 && left + i < picture.width() &&
                top + j >= 0 && top + j < picture.height())
                picture.setPixel(static_cast<int>(left + i), static_cast<int>(top + j),
                                 sprite.colour(i, j));
}

// Built on first use and shared by all sessions in the process. The model stamps from these same
// sprites, so the comparison tests where and how a sprite is drawn, not whether its artwork is
// right.
const std::vector<MaskedImage> &sprites()
{
    static const std::vector<MaskedImage> all = BuildShapeSprites();
    return all;
}

struct Change {
    int x;
    int y;
    Rgb was;
    Rgb now;
};

// The program's own drawing session, next to a model that the checker keeps up to date by its own
// rules. Each step first acts on the session as the main window's handler does; then the pixels
// that differ from the model (the picture before the step) are checked against the step's rules,
// the model takes the step by its own rules, and the two must be equal again.
class Session {
public:
    Session(int width, int height) : m_session(sprites(), width, height), m_model(width, height)
    {
        referenceBlank(m_model);
    }

    // Must run before any other step: it establishes that picture and model are equal, which every
    // later comparison builds on.
    std::string start()
    {
        const Rect repainted = m_session.firstTick();
        if (!m_session.gridDrawn() || repainted != m_model.bounds())
            return "the first tick did not paint and show the whole picture";
        return m_session.drawBuffer() == m_model ? std::string()
                                                 : "the first picture is not the blank one";
    }

    // Choosing a shape must also switch the eraser off, even when that shape was already the
    // current one.
    std::string chooseShape(int shape)
    {
        m_session.selectShape(shape);
        if (tools().CurrentShape() != shape || tools().EraserOn())
            return "choosing shape " + std::to_string(shape) + " gave the wrong tool state";
        return nothingChanged("choosing a shape");
    }

    std::string toggleEraser()
    {
        // A copy, since tools() returns a reference to the session's live state, which the next
        // call alters.
        const ToolState before = tools();
        m_session.toggleEraser();
        if (tools().EraserOn() == before.EraserOn() ||
            tools().CurrentShape() != before.CurrentShape())
            return "Erase Cube gave the wrong tool state";
        return nothingChanged("Erase Cube");
    }

    std::string clear()
    {
        const Rect repainted = m_session.clearImage();
        if (tools().CurrentShape() != 0 || tools().EraserOn())
            return "Clear Image left the eraser on or a shape other than the first selected";
        if (m_session.hasDrawing())
            return "Clear Image left a drawing behind";
        // The changes have to be gathered before the model is blanked, or the colour check would
        // have no changed pixels to look at.
        collectChanges();
        referenceBlank(m_model);
        if (repainted != m_model.bounds())
            return "Clear Image did not repaint the whole picture";
        return matchesModel("Clear Image did not give the blank picture");
    }

    std::string press(int x, int y)
    {
        const ToolState before = tools();
        const PressResult result = m_session.press(x, y);
        std::string broken = checkPress(before, result, x, y);
        return broken.empty() ? broken : broken + " (press at " + at(x, y) + ")";
    }

private:
    const ToolState &tools() const { return m_session.toolState(); }

    std::string checkPress(const ToolState &tools, const PressResult &result, int x, int y)
    {
        // The parameter holds the state from before the press and hides the member function of the
        // same name, hence this->.
        if (!(this->tools() == tools))
            return "a press changed the tool state";
        collectChanges();
        for (const Change &change : m_changes)
            if (!inside(result.changed, change.x, change.y))
                return "a change at " + at(change.x, change.y) +
                       " lies outside the area reported for repainting";
        if (!m_changes.empty() && !m_session.hasDrawing())
            return "a press changed the picture but the session holds no drawing";

        // Division rounds towards zero, so x = -5 falls in column 0 just as x = 5 does. The 64-bit
        // type matters at the extremes: x = 2147483647 gives c = 71582788, and 30 * c + 30 =
        // 2147483670 no longer fits an int.
        const Wide c = Wide{x} / GridStepX, d = Wide{y} / GridStepY;
        // Tested before the lattice rule, because an erase is expected in every cell, including
        // those where a stamp would be refused. An erase that finds no face still has to report
        // Erased.
        if (tools.EraserOn()) {
            if (result.outcome != PressOutcome::Erased)
                return "a press with the eraser on did not erase";
            for (const Change &change : m_changes) {
                if (change.was != colours::Red && change.was != colours::Green &&
                    change.was != colours::Blue)
                    return "an erase changed " + at(change.x, change.y) + ", which was no face";
                if (change.now != colours::Silver)
                    return "an erase did not make " + at(change.x, change.y) + " silver";
            }
            // One seed for each face colour. A press at (95, 20) gives c = 3 and d = 1, so the
            // seeds are (120, 31), (123, 38) and (117, 38). A seed that lies on another colour
            // fills nothing.
            referenceFill(m_model, 30 * c + 30, 17 * d + 14, colours::Red);
            referenceFill(m_model, 30 * c + 33, 17 * d + 21, colours::Green);
            referenceFill(m_model, 30 * c + 27, 17 * d + 21, colours::Blue);
            return matchesModel("the erase differs from a plain flood fill from its seeds");
        }
        // Comparing with 0 rather than 1 also covers negative differences, whose remainder is -1.
        // A press at (65, 20) gives c = 2 and d = 1 and must be refused.
        if ((c - d) % 2 != 0) {
            if (result.outcome != PressOutcome::Refused)
                return "a press off the lattice was not refused";
            return matchesModel("a refused press changed the picture");
        }
        if (result.outcome != PressOutcome::Stamped)
            return "a press on the lattice did not stamp";
        // The sprite's top-left corner: for the press at (95, 20) it is (100, 14).
        const Wide left = 30 * c + 10, top = 17 * d - 3;
        for (const Change &change : m_changes)
            if (change.x < left || change.y < top || change.x >= left + SpriteWidth ||
                change.y >= top + SpriteHeight)
                return "a stamp changed " + at(change.x, change.y) + ", outside its sprite's cell";
        referenceStamp(m_model, sprites()[static_cast<std::size_t>(tools.CurrentShape())], left,
                       top);
        return matchesModel("the stamp differs from its sprite");
    }

    // Right and bottom edges are exclusive. An empty area contains nothing, so a press that
    // reports one must not have changed a single pixel.
    static bool inside(Rect r, int x, int y)
    {
        return !r.isEmpty() && x >= r.x && y >= r.y && x < r.right() && y < r.bottom();
    }

    // The pixels in which the picture differs from the model, that is what the step changed.
    // Each must have an allowed colour; the pixels that did not change were checked before.
    void collectChanges()
    {
        m_changes.clear();
        const Raster &picture = m_session.drawBuffer();
        const auto rowBytes = sizeof(Rgb) * static_cast<std::size_t>(picture.width());
        for (int y = 0; y < picture.height(); ++y) {
            const Rgb *now = picture.scanLine(y);
            const Rgb *was = m_model.scanLine(y);
            // Whole rows are compared first, so that only rows with a difference are searched
            // pixel by pixel.
            if (std::memcmp(now, was, rowBytes) != 0)
                for (int x = 0; x < picture.width(); ++x)
                    if (now[x] != was[x])
                        m_changes.push_back({x, y, was[x], now[x]});
        }
    }

    // To be called after collectChanges and after the model has taken the step. Colours are tested
    // first, so a forbidden colour is reported with its position instead of the general message.
    std::string matchesModel(const char *otherwise)
    {
        for (const Change &change : m_changes)
            if (std::string broken = checkColour(change.x, change.y, change.now); !broken.empty())
                return broken;
        if (!(m_session.drawBuffer() == m_model))
            return otherwise;
        return {};
    }

    // For steps that affect only the tools: the model stays as it is, and the first difference in
    // row order is reported.
    std::string nothingChanged(const char *what)
    {
        collectChanges();
        if (!m_changes.empty())
            return std::string(what) + " changed " + at(m_changes[0].x, m_changes[0].y);
        return {};
    }

    DrawingSession m_session;
    Raster m_model;
    std::vector<Change> m_changes; // kept between steps so that its memory is reused
};

} // namespace

std::string checkSession(const std::uint8_t *data, std::size_t size)
{
    ByteReader bytes(data, size);
    // Width and height are read in separate statements, which fixes the order in which the bytes
    // are consumed. A first word of 300 gives a width of 301.
    const int width = 1 + static_cast<int>(bytes.take(2) % MaxWidth);
    const int height = 1 + static_cast<int>(bytes.take(2) % MaxHeight);
    const std::string picture = " on " + std::to_string(width) + " x " + std::to_string(height);
    Session session(width, height);
    if (std::string broken = session.start(); !broken.empty())
        return broken + picture;

    // A step needs only its operation byte to begin; arguments cut off by the end of the data are
    // read as zero.
    for (int step = 1; step <= MaxSessionSteps && !bytes.atEnd(); ++step) {
        std::string broken;
        switch (bytes.take(1) % 5) {
        case 0:
            broken = session.chooseShape(static_cast<int>(bytes.take(1) % ShapeCount));
            break;
        case 1:
            broken = session.toggleEraser();
            break;
        case 2:
            broken = session.clear();
            break;
        case 3: {
            // The remainder is taken before the margin is subtracted, so x runs from -60 to width
            // + 59. For a width of 301 the modulus is 421: word 0 gives -60 and word 420 gives
            // 360.
            const int x = static_cast<int>(bytes.take(2) % (width + 2 * NearMargin)) - NearMargin;
            const int y = static_cast<int>(bytes.take(2) % (height + 2 * NearMargin)) - NearMargin;
            broken = session.press(x, y);
            break;
        }
        default: {
            // The cast keeps the bit pattern, so FF FF FF FF becomes -1 and negative positions are
            // reached too.
            const auto x = static_cast<std::int32_t>(bytes.take(4));
            const auto y = static_cast<std::int32_t>(bytes.take(4));
            broken = session.press(x, y);
            break;
        }
        }
        // Stops at the first failure, since picture and model may differ from here on and later
        // messages would mean little.
        if (!broken.empty())
            return "step " + std::to_string(step) + picture + ": " + broken;
    }
    return {};
}

} // namespace cubiscope::test
