/*
 * Builds a blocking panel from the caller's text and an optional picture. Only with a picture does
 * the constructor add a canvas and register UserDraw, which leads the host's redraws to draw. The
 * object's own address is the callback's user data, so it must stay in place while the panel is
 * open.
 */
#include "framework/AboutPanel.h"

#include <utility>

#include "framework/PanelControl.h"

namespace hkit {

AboutPanel::AboutPanel(std::string title, const char** lines, const unsigned char* picture, int width,
                       int height)
    : LWPanel(std::move(title)), picture_(picture), width_(width), height_(height) {
  ControlDescription text{};
  text.type = hostapi::kTextControl;
  text.text.lines = lines;
  if (!picture_) {
    AddControl("TextControl", text, "");
    return;
  }
  ControlDescription canvas{};
  canvas.type = hostapi::kCanvasControl;
  canvas.canvas.width = width_;
  canvas.canvas.height = height_;
  canvas_ = AddControl("CanvasControl", canvas, "");
  AddControl("TextControl", text, "");
  PanelControl c(canvas_);
  int w0 = getWidth();
  // Setting the width comes before the second getWidth, so the offset follows the panel's
  // resulting width.
  c.setW(w0);
  c.setX((getWidth() - w0) / 2 + 6);
  c.setUserData(this);
  c.setPointer(hostapi::kControlDraw, reinterpret_cast<void*>(&AboutPanel::UserDraw));
}

int AboutPanel::Open() { return LWPanel::Open(hostapi::kOpenBlocking); }

void AboutPanel::UserDraw(LWControl* control, void* data, DrMode mode) {
  if (!data) return;
  guardedQuery([&] { static_cast<AboutPanel*>(data)->draw(control, mode); });
}

void AboutPanel::draw(LWControl* control, DrMode) {
  PanelControl c(control);
  int ax = c.getInt(hostapi::kControlAreaX), ay = c.getInt(hostapi::kControlAreaY);
  int aw = c.getInt(hostapi::kControlAreaWidth), ah = c.getInt(hostapi::kControlAreaHeight);
  drawRGBBox(255, 255, 255, ax, ay, aw, ah);
  if (!picture_) return;
  // Division truncates: a 151-wide picture in a 200-wide area starts 24 pixels in, and one larger
  // than the area starts outside it.
  int left = (aw - width_) / 2 + ax;
  int top = (ah - height_) / 2 + ay;
  const long long rowBytes = 3LL * width_;
  for (int r = 0; r < height_; ++r) {
    // The last stored row is drawn first: for a 2 x 3 picture, r = 0 starts at byte 12.
    const unsigned char* row = picture_ + static_cast<long long>(height_ - 1 - r) * rowBytes;
    for (int x = 0; x < width_; ++x) {
      const unsigned char* p = row + 3LL * x;
      drawRGBPixel(p[2], p[1], p[0], left + x, top + r);
    }
  }
}

}  // namespace hkit
