// The modal about panel: the logo, the product's version, the OpenEXR library it is
// built with, and the memory that all open images hold. Interface thread only.
#pragma once
#include <cstdint>
#include <string>
#include <vector>

#include "framework/LWPanel.h"

class zantoMapAbout : private hkit::LWPanel {
 public:
  // Builds, opens (blocking) and destroys the panel; nothing without the panel service
  // or when the host makes no panel.
  static void Show(std::uint64_t bytesInUse);
  // The text lines, in order: title, blank, library credit, its two notice lines, blank,
  // "Total memory used by zantoMap: " and the size.
  static std::vector<std::string> Lines(std::uint64_t bytesInUse);

  // Canvas callback: draws the zantoMapAbout given as data (nothing for null).
  static void UserDraw(LWControl* control, void* data, DrMode mode);
  // White over the canvas's active area, then the logo: its top line at the area's top
  // plus (height - 104) / 2, its left column 6 pixels in.
  void draw(DrMode mode);

 private:
  explicit zantoMapAbout(const char** lines);

  LWControl* canvas_ = nullptr;
};
