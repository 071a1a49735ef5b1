#pragma once
// Plain pixel and colour types shared by the view logic and the window that carries it out.
// Rectangles are half-open like the platform's: [left, right) x [top, bottom), y grows downward.
// Colours are 32-bit values with red in the lowest byte, then green, then blue.

#include <algorithm>
#include <cstdint>

struct TPoint {
    int x = 0;
    int y = 0;
    friend bool operator==(const TPoint&, const TPoint&) = default;
};

struct TSize {
    int cx = 0;
    int cy = 0;
    friend bool operator==(const TSize&, const TSize&) = default;
};

struct TRect {
    int left = 0;
    int top = 0;
    int right = 0;
    int bottom = 0;

    int Width() const { return right - left; }
    int Height() const { return bottom - top; }
    bool IsEmpty() const { return right <= left || bottom <= top; }
    friend bool operator==(const TRect&, const TRect&) = default;
};

// An x coordinate worked out in 64 bits (a column of a long line times the character width may
// pass the int range) as a rectangle edge: one far outside the window is pulled in to a fixed
// distance beyond it, never wrapped, so that the rectangle's width cannot overflow either.
inline int EdgeX(int64_t x, int clientWidth)
{
    constexpr int64_t kBeyond = int64_t(1) << 24;
    return int(std::clamp<int64_t>(x, -kBeyond, int64_t(clientWidth) + kBeyond));
}

using TColor = uint32_t;

constexpr TColor Rgb(uint8_t r, uint8_t g, uint8_t b)
{
    return TColor(r) | (TColor(g) << 8) | (TColor(b) << 16);
}
constexpr uint8_t RedOf(TColor c) { return uint8_t(c & 0xFF); }
constexpr uint8_t GreenOf(TColor c) { return uint8_t((c >> 8) & 0xFF); }
constexpr uint8_t BlueOf(TColor c) { return uint8_t((c >> 16) & 0xFF); }
