#pragma once
// What the message grid shows and how the window sizes itself in whole grid
// rows: plain arithmetic and text, no widgets, so both can be checked alone.

#include <string>

#include "link_block.h"

inline constexpr int kGridColumns = 13;
inline constexpr int kGridColWidths[kGridColumns] = {18, 18, 60, 18, 18, 18, 18, 18, 18, 18, 18, 12, 91};
inline constexpr int kGridRowHeight = 18;
inline constexpr int kGridLineWidth = 1;
inline constexpr int kCountColumn = 12;  // the one right-aligned column
// Columns 3 to 10 show data bytes 0 to 7.
inline constexpr int kFirstByteColumn = 3;
inline constexpr int kLastByteColumn = 10;
inline constexpr bool IsByteColumn(int col) { return col >= kFirstByteColumn && col <= kLastByteColumn; }

// What the trigger record says of a row: a frame sent on a trigger or
// while an identifier is silent is marked ON beside its identifier's
// width, as its template line is; the bytes it takes from a frame it
// follows (one bit each) show as they last went out.
struct TGridMarks {
  bool OnTrigger = false;
  uint64_t Followed = 0;
};

// Text of column col (1 to 12) for slot; "-" throughout when the table is
// empty.  Column 0 holds the row's enable box and no text.
std::string GridCellText(const TMessageSlot& slot, int col, bool tableEmpty, const TGridMarks& marks = {});

// The window is always 393 wide; its client height is 200 plus a whole
// number of grid rows (19 pixels each: 18 and a grid line), rounded down,
// never less than 200.  The grid grows with it from its design height 23.
inline constexpr int kDesignClientWidth = 393;
inline constexpr int kDesignClientHeight = 200;
inline constexpr int kDesignGridHeight = 23;
inline constexpr int kRowStep = kGridRowHeight + kGridLineWidth;

struct TResizeResult {
  int Width;       // outer width to take
  int Height;      // outer height to take
  int GridHeight;  // height of the grid at that size
};

// frameWidth and frameHeight are what the window's frame adds to its client
// area (outer minus client); newHeight is the outer height asked for.  The
// width asked for does not matter: it always comes out as the design width.
TResizeResult ResizeToRows(int frameWidth, int frameHeight, int newHeight);
