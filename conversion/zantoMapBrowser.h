// The image browser, the Layout tool "zantoMap_Browser": one non-modal view panel over
// the core's open images. The user picks an open image (or loads one), looks at its
// thumbnail by layer and channel, shows its facts, replaces the file behind it (converting
// a file the core cannot open), frees cached memory, opens the about panel and sets the
// two module-wide preview switches. One browser for the module, made at the first
// activation and kept; its panel is made once and reopened by every later activation.
// Interface thread only.
#pragma once
#include "framework/LayoutGenericXPanelHandler.h"
#include "mapping/imageReference.h"

class zantoMapBrowser : public hkit::LayoutGenericXPanelHandler, public imageReference {
 public:
  // Builds both parts without a panel; the chooser looks the core up (the error box
  // "Error opening Global" / "zantoMapCoreServices" when it is missing).
  zantoMapBrowser();
  // Releases the XPanel service; the panel (not owned) and the chosen image stay.
  ~zantoMapBrowser() override = default;

  // Opens the panel, making it at the first call; always 0.
  int Activate() override;

  // 0x9111 and 0x9112 the two switches as 0 or 1; the chooser's values otherwise.
  void* DataGet(unsigned int id) override;
  // 0x9111 and 0x9112 set the switches (turning "Low Res Preview" off warns); the
  // chooser's values otherwise, with the tool's panel.
  int DataSet(unsigned int id, void* value) override;
  using imageReference::DataSet;
  void ButtonClick(unsigned int id) override;

 private:
  // "Replace Image...": a new file behind the chosen image, converted when the core cannot
  // open it; every holder of the image samples the new file from then on.
  void replaceImage();
};
