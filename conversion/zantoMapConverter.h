// The batch converter, the Layout tool "zantoMap_Converter": a non-modal classic panel
// with a queue of conversion jobs (from loaded images, picked files and whole folders),
// the selected job's settings in an embedded view, and "Convert All Images..." that runs
// the queue one job after another with a log and a cancel question. The queue and two run
// options live in "zantoMapConv.cfg", read at activation and written when the panel
// closes. One tool for the module, made at the first activation and kept.
//
// The class also carries the static operations the jobs and the core's conversion
// services use: the source probe and the single-image conversion (the modal panel).
// Interface thread only.
#pragma once
#include <string>
#include <vector>

#include "conversion/ConversionTask.h"
#include "conversion/imageInfo.h"
#include "framework/BaseMonitor.h"
#include "framework/Image.h"
#include "framework/LayoutGenericLWPanelHandler.h"
#include "framework/LoadState.h"
#include "framework/Monitor.h"
#include "framework/PanelControl.h"
#include "framework/ReferenceCounted.h"
#include "framework/SaveState.h"
#include "framework/Storeable.h"
#include "framework/XPanel.h"
#include "hostapi/files.h"

using ConversionQueue = std::vector<hkit::Reference<ConversionTask>>;

// What "zantoMapConv.cfg" holds besides its version.
struct ConverterSettings {
  bool overwrite = true;
  bool removeAfterSuccess = true;
  ConversionQueue queue;
};

// Reads the blocks of "zantoMapConv.cfg" into settings: the queue is emptied first, then
// "VERS", "STOW", "STRM" and one job per "ITEM" (made with the monitor, which probes its
// source) are taken in any order; other blocks are skipped. A switch is on only for a
// stored 1; a job whose blocks fail to load, or whose probe throws, is dropped. The newer
// version's text for a version above 1, else null; reading goes on either way.
const char* LoadConverterSettings(const hkit::LoadState& state, hkit::BaseMonitor* monitor, ConverterSettings& settings);
// Writes "VERS" 1, "STOW", "STRM", then one "ITEM" per job in queue order.
void SaveConverterSettings(const hkit::SaveState& state, const ConverterSettings& settings);

class zantoMapConverter : public hkit::LWPanelListCallBacks,
                          public hkit::LWPanelControlCallBacks,
                          public hkit::LWPanelMultiListControlCallBacks,
                          public hkit::LayoutGenericLWPanelHandler,
                          public hkit::Storeable {
 public:
  // The settings carried from one single conversion to the next.
  static constexpr const char* kSettingsFile = "zantoMapSingleConv.cfg";
  // The batch converter's queue and options.
  static constexpr const char* kQueueFile = "zantoMapConv.cfg";
  static constexpr const char* kPanelTitle = "zantoMap Converter V1.6a (OSX-x86-64)";

  // ---- static operations (no tool object) ----

  // Clears info's format, then asks the OpenEXR, PNG and image-loader probes in turn and
  // stops at the first that accepts the file. A probe that throws (a damaged header)
  // does not accept it. Only the loader probe uses the monitor.
  static bool isValidFile(const std::string& file, imageInfo& info, hkit::BaseMonitor* monitor);

  // Reads the settings file, shows the job's panel modally titled "zantoMap Converter",
  // converts on OK and writes the settings back (also after Cancel or a failure). True
  // when the target was written; its full name is then in target, which is empty
  // otherwise.
  static bool Convert(const std::string& file, std::string& target);
  static bool Convert(hkit::Image& image, std::string& target);

  // ---- the tool ----

  // Looks the core up (the error box "Error opening Global" / "zantoMapCoreServices"
  // when it is missing, and goes on) and makes the monitor.
  zantoMapConverter();
  // Releases the jobs, closes the monitor, destroys the view and the panel.
  ~zantoMapConverter() override;

  int controlCount(hkit::PanelControl& control) override;
  const char* controlName(hkit::PanelControl& control, int index) override;
  // Reads "zantoMapConv.cfg" and builds and opens the panel; 0. While the panel is open
  // it is only brought to the front: nothing is reloaded (which would drop the jobs added
  // since) and no second panel is made.
  int Activate() override;
  void controlEvent(hkit::PanelControl& control) override;
  void controlDraw(hkit::PanelControl&, DrMode) override {}
  // Writes "zantoMapConv.cfg".
  void panelClose(const hkit::LWPanel& panel) override;
  const char* controlMultiListName(hkit::PanelControl& control, int row, int column) override;
  int controlMultiListColumnWidth(hkit::PanelControl& control, int column) override;
  const char* Load(const hkit::LoadState& state) override;
  const char* Save(const hkit::SaveState& state) override;
  // Cursor up and down, Delete, Home and End on the queue; 1 when handled.
  int panelKeyDown(const hkit::LWPanel& panel, unsigned short key) override;

  // The view's information area: the selected job's, or the logo with an empty queue.
  static void LWXPanelControlDrawFunc(LWXPanelID panel, unsigned long cid, XPanelDrawRegion region, int width,
                                      int height);
  // The multi-file request's pick callback: collects the picked full name.
  static int pickName();

  // The settings view's hints (then the job panel's own OpenEXR-only hints).
  static const XPanelHintWord* xhint();

  // ---- what tests and zmhost read ----
  const ConversionQueue& getQueue() const { return settings_.queue; }
  int getSelected() const { return selected_; }
  bool getOverwrite() const { return settings_.overwrite; }
  bool getRemoveAfterSuccess() const { return settings_.removeAfterSuccess; }
  const ConversionSettings& getBulk() const { return bulk_; }
  hkit::XPanel& getXPanel();

 private:
  // The view shows the job of the selected row (clamped), or nothing with an empty queue.
  void pointView();
  void SelectQueueItem(int index);
  bool removeCurrentItem();
  bool getConversionSettings();
  bool getBulkSettings();
  // The monitor between actions.
  void resetMonitor();
  // The common tail of a control event: the view refreshed, the panel redrawn.
  void refreshAll();
  // Each answers false when it ends without the common tail (a cancelled request or
  // dialog).
  bool addFiles();
  bool addFolder();
  bool convertAll();
  // Appends a job made by make(); a job whose probe throws is not a picture.
  template <class Make>
  bool appendValid(Make make);

  // The record of the request being posted, read by pickName.
  static LWFileReqLocal* fr2;

  ConverterSettings settings_;
  hkit::XPanel view_;
  hkit::Image imagePopup_;
  hkit::PanelControl list_, addImage_, addFolder_, remove_, settingsControl_, convertAll_, addFiles_;
  hkit::Monitor monitor_;
  int selected_ = 0;
  ConversionSettings bulk_;
  // Whether the panel of the latest activation is open.
  bool panelIsOpen_ = false;
};
