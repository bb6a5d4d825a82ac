// A modal classic panel with text lines and an optional picture above them (the about
// panel, image information). The picture is width x height pixels of 3 bytes in the order
// blue, green, red, rows stored bottom row first; it is not copied and must outlive the
// panel.
#pragma once
#include <string>

#include "framework/LWPanel.h"

namespace hkit {

class AboutPanel : private LWPanel {
 public:
  // `lines` is a null-ended array of texts; `picture` may be null.
  AboutPanel(std::string title, const char** lines, const unsigned char* picture, int width, int height);
  ~AboutPanel() = default;

  // Opens the panel blocking; the host's result.
  int Open();

  // Canvas draw callback: draws the AboutPanel given as data.
  static void UserDraw(LWControl* control, void* data, DrMode mode);
  // White over the canvas's active area, then the picture centred in it.
  void draw(LWControl* control, DrMode mode);

  using LWPanel::getID;
  LWControl* getCanvas() const { return canvas_; }

 private:
  const unsigned char* picture_;
  int width_;
  int height_;
  LWControl* canvas_ = nullptr;
};

}  // namespace hkit
