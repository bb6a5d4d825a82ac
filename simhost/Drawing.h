// What a module draws into a panel or a control's area, recorded call by call so a test
// can replay it: boxes, pixels and texts, in RGB or in host palette colours.
#pragma once
#include <optional>
#include <string>
#include <vector>

namespace simhost {

struct DrawOp {
  enum Kind { Pixel, Box, Text };
  Kind kind = Pixel;
  int x = 0, y = 0, w = 1, h = 1;
  // RGB colour; `colour` is the host palette index instead when it is not -1.
  int r = 0, g = 0, b = 0;
  int colour = -1;
  std::string text;
};

struct Colour {
  int r = 0, g = 0, b = 0;
  int palette = -1;  // a host palette colour instead of RGB
  bool operator==(const Colour&) const = default;
};

class Drawing {
 public:
  // The area the module may draw into, from (0, 0); without one nothing is outside.
  void limit(int width, int height) {
    limited_ = true;
    width_ = width, height_ = height;
  }
  // Pixels, boxes and texts that reached past the area: a module fault (a host would
  // draw over its neighbours), which tests expect to stay 0.
  int outside() const { return outside_; }

  void pixel(int r, int g, int b, int x, int y);
  void box(int r, int g, int b, int x, int y, int w, int h);
  void paletteBox(int colour, int x, int y, int w, int h);
  void text(const char* text, int colour, int x, int y);

  const std::vector<DrawOp>& ops() const { return ops_; }
  void clear() {
    ops_.clear();
    outside_ = 0;
  }
  // The colour left at (x, y) by the recorded pixels and boxes, in drawing order; none
  // when nothing covered the point.
  std::optional<Colour> at(int x, int y) const;
  std::vector<std::string> texts() const;
  std::size_t count(DrawOp::Kind kind) const;

  // Text metrics of this host: a fixed 7 pixels per character, 12 pixels high.
  static int textWidth(const char* text);
  static constexpr int kTextHeight = 12;

 private:
  void check(int x, int y, int w, int h);

  std::vector<DrawOp> ops_;
  bool limited_ = false;
  int width_ = 0, height_ = 0;
  int outside_ = 0;
};

}  // namespace simhost
