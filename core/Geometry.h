#pragma once

namespace cubiscope {

struct Point {
    int x = 0;
    int y = 0;
    friend constexpr bool operator==(Point, Point) = default;
};

// A rectangle of whole pixels; right and bottom edges excluded.
struct Rect {
    int x = 0;
    int y = 0;
    int width = 0;
    int height = 0;

    constexpr bool isEmpty() const { return width <= 0 || height <= 0; }
    constexpr int right() const { return x + width; }   // first column outside
    constexpr int bottom() const { return y + height; } // first row outside

    // The same rectangle moved by (dx, dy), as a child's place in its parent's parent.
    constexpr Rect translated(int dx, int dy) const { return {x + dx, y + dy, width, height}; }
    constexpr Rect translated(Point by) const { return translated(by.x, by.y); }
    constexpr Point topLeft() const { return {x, y}; }

    // The smallest rectangle holding both; an empty rectangle adds nothing.
    constexpr Rect united(Rect other) const
    {
        if (other.isEmpty())
            return *this;
        if (isEmpty())
            return other;
        const int left = x < other.x ? x : other.x;
        const int top = y < other.y ? y : other.y;
        const int r = right() > other.right() ? right() : other.right();
        const int b = bottom() > other.bottom() ? bottom() : other.bottom();
        return {left, top, r - left, b - top};
    }

    constexpr Rect intersected(Rect other) const
    {
        const int left = x > other.x ? x : other.x;
        const int top = y > other.y ? y : other.y;
        const int r = right() < other.right() ? right() : other.right();
        const int b = bottom() < other.bottom() ? bottom() : other.bottom();
        if (r <= left || b <= top)
            return {};
        return {left, top, r - left, b - top};
    }

    friend constexpr bool operator==(Rect, Rect) = default;
};

} // namespace cubiscope
