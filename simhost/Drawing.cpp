/*
 * Turns each drawing call into a DrawOp appended to one list, which the queries then scan. A call
 * that leaves the limited area is counted but still recorded.
 */
#include "simhost/Drawing.h"

#include <cstring>

namespace simhost {

void Drawing::check(int x, int y, int w, int h) {
  // Touching the far edge is inside: with a width of 100, a box at x 90 may be 10 wide, but 11
  // counts as outside. One call adds at most one.
  if (limited_ && (x < 0 || y < 0 || w < 0 || h < 0 || x + w > width_ || y + h > height_)) ++outside_;
}

void Drawing::pixel(int r, int g, int b, int x, int y) {
  check(x, y, 1, 1);
  DrawOp op;
  op.kind = DrawOp::Pixel;
  op.x = x, op.y = y, op.r = r, op.g = g, op.b = b;
  ops_.push_back(op);
}

void Drawing::box(int r, int g, int b, int x, int y, int w, int h) {
  check(x, y, w, h);
  DrawOp op;
  op.kind = DrawOp::Box;
  op.x = x, op.y = y, op.w = w, op.h = h, op.r = r, op.g = g, op.b = b;
  ops_.push_back(op);
}

void Drawing::paletteBox(int colour, int x, int y, int w, int h) {
  check(x, y, w, h);
  DrawOp op;
  op.kind = DrawOp::Box;
  op.x = x, op.y = y, op.w = w, op.h = h, op.colour = colour;
  ops_.push_back(op);
}

void Drawing::text(const char* text, int colour, int x, int y) {
  DrawOp op;
  op.kind = DrawOp::Text;
  op.x = x, op.y = y, op.w = textWidth(text), op.h = kTextHeight, op.colour = colour;
  check(op.x, op.y, op.w, op.h);
  op.text = text ? text : "";
  ops_.push_back(op);
}

std::optional<Colour> Drawing::at(int x, int y) const {
  std::optional<Colour> c;
  for (const DrawOp& op : ops_) {
    if (op.kind == DrawOp::Text) continue;
    // Later operations replace earlier ones, and right and bottom edges are exclusive: a box at x
    // 10 with w 5 covers 10 to 14.
    if (x >= op.x && x < op.x + op.w && y >= op.y && y < op.y + op.h) c = Colour{op.r, op.g, op.b, op.colour};
  }
  return c;
}

std::vector<std::string> Drawing::texts() const {
  std::vector<std::string> out;
  for (const DrawOp& op : ops_)
    if (op.kind == DrawOp::Text) out.push_back(op.text);
  return out;
}

std::size_t Drawing::count(DrawOp::Kind kind) const {
  std::size_t n = 0;
  for (const DrawOp& op : ops_) n += op.kind == kind;
  return n;
}

// "Save" is 4 characters, so 28 pixels; null is 0 wide.
int Drawing::textWidth(const char* text) { return text ? 7 * static_cast<int>(std::strlen(text)) : 0; }

}  // namespace simhost
