/*
 * Show drives the whole life of the panel: it builds the text lines, passes pointers to them to a
 * panel on the stack and blocks in Open. The constructor puts a logo canvas before the text and
 * registers UserDraw with the panel itself as user data. Redraws then come back through UserDraw,
 * which forwards them to draw and swallows exceptions.
 */
#include "core/zantoMapAbout.h"

#include <OpenEXR/OpenEXRConfig.h>

#include "core/zantoMapLogo.h"
#include "framework/CallbackGuard.h"
#include "framework/PanelControl.h"
#include "framework/ProductName.h"
#include "framework/SizeText.h"

std::vector<std::string> zantoMapAbout::Lines(std::uint64_t bytesInUse) {
  return {ZANTOMAP_TITLE,
          " ",
          "Using OpenEXR " OPENEXR_VERSION_STRING,
          "Copyright (c) Contributors to the OpenEXR Project.",
          "All rights reserved. Licensed under the BSD-3-Clause license.",
          " ",
          "Total memory used by zantoMap: " + krv::SizeText(static_cast<double>(bytesInUse))};
}

zantoMapAbout::zantoMapAbout(const char** lines) : hkit::LWPanel("About " ZANTOMAP_NAME) {
  // Without a panel no control is added; Show makes the same test and skips Open.
  if (!getID()) return;
  ControlDescription canvas{};
  canvas.type = hostapi::kCanvasControl;
  canvas.canvas.width = kLogoWidth;
  canvas.canvas.height = kLogoHeight;
  canvas_ = AddControl("CanvasControl", canvas, "");
  ControlDescription text{};
  text.type = hostapi::kTextControl;
  text.text.lines = lines;
  AddControl("TextControl", text, "");
  hkit::PanelControl c(canvas_);
  const int w1 = getWidth();
  c.setW(w1);
  // Read again after setW so that growth of the panel is split evenly: w1 = 300 and w2 = 320 give
  // x = 16.
  const int w2 = getWidth();
  c.setX((w2 - w1) / 2 + 6);
  c.setUserData(this);
  c.setPointer(hostapi::kControlDraw, reinterpret_cast<void*>(&zantoMapAbout::UserDraw));
}

void zantoMapAbout::Show(std::uint64_t bytesInUse) {
  const std::vector<std::string> lines = Lines(bytesInUse);
  std::vector<const char*> texts;
  // These pointers lead into `lines`, which must stay unchanged and alive until the blocking Open
  // returns.
  for (const std::string& l : lines) texts.push_back(l.c_str());
  texts.push_back(nullptr);
  zantoMapAbout about(texts.data());
  if (!about.getID()) return;
  about.Open(hostapi::kOpenBlocking);
}

void zantoMapAbout::UserDraw(LWControl*, void* data, DrMode mode) {
  if (!data) return;
  hkit::guardedQuery([&] { static_cast<zantoMapAbout*>(data)->draw(mode); });
}

void zantoMapAbout::draw(DrMode) {
  hkit::PanelControl c(canvas_);
  const int x = c.getInt(hostapi::kControlAreaX), y = c.getInt(hostapi::kControlAreaY);
  const int w = c.getInt(hostapi::kControlAreaWidth), h = c.getInt(hostapi::kControlAreaHeight);
  drawRGBBox(255, 255, 255, x, y, w, h);
  const int xl = x + 6;
  const int yl = y + (h - kLogoHeight) / 2;
  for (int k = 0; k < kLogoHeight; ++k) {
    // Rows are stored bottom up, so k = 0 reads row 103, at byte 3 * 103 * 151 = 46659.
    const unsigned char* row = zantoMapImageData.data() + 3 * static_cast<std::size_t>(kLogoHeight - 1 - k) * kLogoWidth;
    for (int col = 0; col < kLogoWidth; ++col)
      drawRGBPixel(row[3 * col + 2], row[3 * col + 1], row[3 * col], xl + col, yl + k);
  }
}
