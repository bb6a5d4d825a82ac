/*
 * Converts pictures in two ways: one at a time at the core's request, or as a queue worked off
 * from a panel. The core's requests arrive through two functions registered at load time, and each
 * runs a ConversionTask with its own monitor. The panel collects jobs from open images, files or a
 * folder, shows the selected one in an embedded view, and convertAll runs them from first to last.
 * Queue, selected row and view have to agree, so a change of the queue is followed by
 * SelectQueueItem or pointView. Activate reads the queue from a file, and closing the panel writes
 * it back.
 */
#include "conversion/zantoMapConverter.h"

#include <sys/stat.h>

#include <algorithm>
#include <cstring>
#include <exception>
#include <filesystem>
#include <set>

#include "conversion/ConversionTask.h"
#include "conversion/EXRReader.h"
#include "conversion/LWFileReader.h"
#include "conversion/PNGReader.h"
#include "core/zantoCoreFuncs.h"
#include "core/zantoCoreServices.h"
#include "framework/CallbackGuard.h"
#include "framework/Directory.h"
#include "framework/File.h"
#include "framework/FileRequest2.h"
#include "framework/LWMessage.h"
#include "framework/LogPanel.h"
#include "framework/Monitor.h"
#include "framework/PanelControlAdaptor.h"
#include "framework/SaveState.h"
#include "framework/XPanelHint.h"

namespace {

// A probe that throws has not accepted the file.
template <class Probe>
bool accepts(Probe probe) {
  // Only exceptions derived from std::exception count as a refusal; anything else passes through
  // to the caller.
  try {
    return probe();
  } catch (const std::exception&) {
    return false;
  }
}

// The single conversion's steps around the modal flow: the monitor, the job, the
// settings read before and written after every flow.
template <class Source>
bool singleConversion(Source& source, std::string& target) {
  hkit::Monitor monitor("zantoMap");
  ConversionTask job(&monitor);
  {
    // The inner block closes the settings file before the conversion starts, as the same file is
    // opened for writing afterwards.
    hkit::File settings(zantoMapConverter::kSettingsFile, hkit::File::Read, hostapi::kTextIO);
    // A newer version's text is not shown: its blocks are applied all the same.
    if (settings.isOpen()) settings.Load(job);
  }
  const bool result = job.Convert(source, target);
  {
    // Written whatever the result was, so the settings the user chose are kept even when the
    // conversion was stopped or failed.
    hkit::File settings(zantoMapConverter::kSettingsFile, hkit::File::Write, hostapi::kTextIO);
    if (settings.isOpen()) {
      hkit::SaveState state(settings.getSaveState());
      job.SaveSettings(state);
    }
  }
  // A caller sees either true with a target name or false with an empty one, never the name of a
  // file that was not made.
  if (!result) target.clear();
  return result;
}

// The core's conversion services reach the two entry points from here on.
[[maybe_unused]] const bool registered = [] {
  // Runs while the module's static objects are initialized, so the converter is registered without
  // anyone calling into this code. The two functions differ only in their source: a file name or
  // an open image.
  zantoCoreSetConverter(zantoCoreConverter{
      [](std::string file, std::string& target) { return zantoMapConverter::Convert(file, target); },
      [](hkit::Image& image, std::string& target) { return zantoMapConverter::Convert(image, target); }});
  return true;
}();

}  // namespace

bool zantoMapConverter::isValidFile(const std::string& file, imageInfo& info, hkit::BaseMonitor* monitor) {
  // Cleared first, so that the format of a file probed earlier is not taken for this one's. The
  // probes then run in a fixed order, and the first that accepts the file ends the search; only
  // the last one is given the monitor.
  info.format.clear();
  if (accepts([&] { return EXRReader::isValidFile(file, info); })) return true;
  if (accepts([&] { return PNGReader::isValidFile(file, info); })) return true;
  return accepts([&] { return LWFileReader::isValidFile(file, info, monitor); });
}

bool zantoMapConverter::Convert(const std::string& file, std::string& target) {
  // A copy, because singleConversion takes its source as a mutable reference and the caller's name
  // is const.
  std::string name = file;
  return singleConversion(name, target);
}

bool zantoMapConverter::Convert(hkit::Image& image, std::string& target) { return singleConversion(image, target); }

// ---- the batch converter tool ----

namespace {

using hkit::xpFunc;
using hkit::xpInt;
using hkit::xpPtr;
using hkit::xpWord;
using Adaptor = hkit::PanelControlAdaptor<zantoMapConverter>;
using C = ConversionTask::Control;

constexpr const char* kConversionTitle = "zantoMap Conversion";
constexpr const char* kToolTitle = "zantoMap Converter";
constexpr int kGap = 4;
// Framed, without OK and Cancel, not blocking.
constexpr int kOpenFlags = 0x44;

// Full names collected by the multi-file request, in picking order.
std::vector<std::string> multiLoad;

const char* const DestStrings[3] = {"ECW/JPEG 2000", "Tiled OpenEXR", nullptr};

// "Conversion Options".
constexpr unsigned long kOverwrite = 0xB000;
constexpr unsigned long kRemove = 0xB001;
// The control table and the description table below name the same ids, and each ends with a zero
// entry. An id added to one has to be added to the other, and to the code that fills and reads the
// form.
const LWXPanelControl convControls[] = {
    {kOverwrite, "Overwrite existing files", "iBoolean"},
    {kRemove, "Remove image from list", "iBoolean"},
    {0, nullptr, nullptr},
};
const LWXPanelDataDesc convDesc[] = {
    {kOverwrite, "Overwrite existing files", "integer"},
    {kRemove, "Remove image from list", "integer"},
    {0, nullptr, nullptr},
};
const XPanelHintWord convHint[] = {
    xpWord(hostapi::kHintLabel), xpWord(0), xpPtr("Conversion Options"), xpWord(0),
    xpWord(hostapi::kHintDialog), xpWord(2),
    nullptr,
};

// "Bulk Settings".
const LWXPanelControl bulkControls[] = {
    {C::kDestination, "Destination:", "iPopChoice"},
    {C::kJ2KRatio, "Compression Ratio 1:", "iSliderText"},
    {C::kCompression, "Compression:", "iPopChoice"},
    {C::kTileSize, "Tile Size", "iPopChoice"},
    {C::kEXRTarget, "Output Folder", "sFileName"},
    {C::kSourceGamma, "Source Image Gamma", "float"},
    {C::kTargetGamma, "Target Image Gamma", "float"},
    {0, nullptr, nullptr},
};
const LWXPanelDataDesc bulkDesc[] = {
    {C::kDestination, "Destination:", "integer"},
    {C::kJ2KRatio, "Compression Ratio 1:", "integer"},
    {C::kCompression, "Compression:", "integer"},
    {C::kTileSize, "Tile Size", "integer"},
    {C::kEXRTarget, "Output Folder", "string"},
    {C::kSourceGamma, "Source Image Gamma", "float"},
    {C::kTargetGamma, "Target Image Gamma", "float"},
    {0, nullptr, nullptr},
};
const XPanelHintWord bulkHint[] = {
    xpWord(hostapi::kHintLabel), xpWord(0), xpPtr("Bulk Settings"), xpWord(0),
    xpWord(hostapi::kHintStringList), xpWord(C::kDestination), xpPtr(DestStrings), xpWord(0),
    xpWord(hostapi::kHintStringList), xpWord(C::kCompression), xpPtr(CompressionStrings), xpWord(0),
    xpWord(hostapi::kHintStringList), xpWord(C::kTileSize), xpPtr(TileSize), xpWord(0),
    xpWord(hostapi::kHintFileRequest), xpWord(C::kEXRTarget), xpWord(2), xpPtr("Destination folder"), xpPtr(""),
    xpWord(0),
    xpWord(hostapi::kHintGroup), xpWord(C::kTargetGroup), xpWord(C::kCompression), xpWord(C::kTileSize),
    xpWord(C::kSourceGamma), xpWord(C::kTargetGamma), xpWord(0),
    nullptr,
};
// Applied after bulkHint, from which it takes away the destination choice and the ratio.
// getBulkSettings therefore neither fills nor reads these two controls.
const XPanelHintWord bulkEXROnlyHint[] = {
    xpWord(hostapi::kHintDelete), xpWord(C::kDestination),
    xpWord(hostapi::kHintDelete), xpWord(C::kJ2KRatio),
    xpWord(hostapi::kHintOrder), xpWord(0), xpWord(C::kTargetGroup), xpWord(C::kEXRTarget), xpWord(0),
    nullptr,
};

std::string withSlash(std::string folder) {
  // An empty name stays empty: with a slash added it would turn from "no folder" into the root
  // directory. "/maps" becomes "/maps/", and "/maps/" is left alone.
  if (!folder.empty() && folder.back() != '/') folder += '/';
  return folder;
}

// Only regular files are probed: a FIFO or a device would block the read or never end.
bool isRegularFile(const std::string& path) {
  // stat follows symbolic links, so a link to a regular file is accepted. A path that cannot be
  // examined counts as not regular.
  struct stat st {};
  return ::stat(path.c_str(), &st) == 0 && S_ISREG(st.st_mode);
}

// Two names of one file: the same path once "." and ".." are taken out, or one existing
// file under two spellings.
bool sameName(const std::string& a, const std::string& b) {
  // Two empty names would compare equal, and jobs without a target would then seem to collide with
  // each other.
  if (a.empty() || b.empty()) return false;
  // The first comparison works on the text alone, so it also serves names that do not exist yet:
  // "/a/./b/../c.exr" and "/a/c.exr" both become "/a/c.exr". The second catches links and other
  // spellings of a file that is there.
  return std::filesystem::path(a).lexically_normal() == std::filesystem::path(b).lexically_normal() || SameFile(a, b);
}

// Two targets are one file also when their names differ only in letter case: the file
// systems of the host's platform ignore it, and a target that does not exist yet has no
// inode to tell.
bool sameTarget(const std::string& a, const std::string& b) {
  if (a.empty() || b.empty()) return false;
  if (sameName(a, b)) return true;
  const std::string x = std::filesystem::path(a).lexically_normal().string();
  const std::string y = std::filesystem::path(b).lexically_normal().string();
  // cmpNames is used as an ordering: two names are the same when neither comes before the other.
  return !zantoCore::cmpNames(x.c_str(), y.c_str()) && !zantoCore::cmpNames(y.c_str(), x.c_str());
}

std::string describe(ConversionTask& job) {
  std::string line = job.getSourceDescription();
  return line + " -> " + job.getTargetDescription();
}

}  // namespace

// The host calls pickName without arguments, so the running request is reached through this static
// pointer. It is set only while addFiles posts its request and is null otherwise.
LWFileReqLocal* zantoMapConverter::fr2 = nullptr;

zantoMapConverter::zantoMapConverter() : monitor_(kToolTitle) {
  // The looked-up pointer is only tested here, to tell the user early that the core is missing. It
  // is not kept; the drawing function looks the core up again when it needs it.
  if (!hkit::LookupGlobal(ZANTOCORE_GLOBAL, hostapi::kLookupTransient))
    hkit::LWMessage::Error("Error opening Global", ZANTOCORE_GLOBAL);
}

zantoMapConverter::~zantoMapConverter() {
  // Nothing the host still draws may reach a job that goes now.
  view_.SetUserData(0, nullptr);
  // The order matters from here on: the view lets go of the job, then the queue releases the jobs,
  // and the panel goes before the view it has embedded as a control.
  view_.SetInstance(nullptr);
  settings_.queue.clear();
  monitor_.close();
  getPanel().Destroy();
  view_.Destroy();
}

// ---- tables ----

const XPanelHintWord* zantoMapConverter::xhint() {
  // The table still describes the JPEG 2000 controls; getXPanel applies a second hint that leaves
  // only the OpenEXR target. The view's own convert button is deleted at the end, since jobs are
  // started for the whole queue from the panel.
  static const XPanelHintWord hints[] = {
      xpWord(hostapi::kHintStringList), xpWord(C::kSource), xpPtr(SourceStrings), xpWord(0),
      xpWord(hostapi::kHintStringList), xpWord(C::kCompression), xpPtr(CompressionStrings), xpWord(0),
      xpWord(hostapi::kHintStringList), xpWord(C::kTileSize), xpPtr(TileSize), xpWord(0),
      xpWord(hostapi::kHintPopFunctions), xpWord(C::kImage), xpFunc(&hkit::PopUpCallback::PopCount),
      xpFunc(&hkit::PopUpCallback::PopName),
      xpWord(hostapi::kHintFileRequest), xpWord(C::kInputFile), xpWord(0), xpPtr("Conversion source file"),
      xpPtr("Images"), xpWord(0),
      xpWord(hostapi::kHintFileRequest), xpWord(C::kJ2KTarget), xpWord(1), xpPtr("Conversion destination file"),
      xpPtr("*.jp2;*.ecw"), xpWord(0),
      xpWord(hostapi::kHintStringList), xpWord(C::kDestination), xpPtr(DestStrings), xpWord(0),
      xpWord(hostapi::kHintRange), xpWord(C::kJ2KRatio), xpWord(1), xpWord(100), xpWord(1),
      xpWord(hostapi::kHintFileRequest), xpWord(C::kEXRTarget), xpWord(1), xpPtr("Conversion destination file"),
      xpPtr("*.exr"), xpWord(0),
      xpWord(hostapi::kHintThumbnail), xpWord(C::kInfoArea), xpWord(0), xpInt(static_cast<std::int32_t>(0x80000004u)),
      xpWord(hostapi::kHintDraw), xpWord(C::kInfoArea), xpFunc(&zantoMapConverter::LWXPanelControlDrawFunc),
      xpWord(hostapi::kHintStack), xpWord(C::kSourceStack), xpWord(C::kSource), xpWord(0), xpWord(C::kImage),
      xpWord(C::kInputFile), xpWord(0),
      xpWord(hostapi::kHintGroup), xpWord(C::kSourceGroup), xpWord(C::kSource), xpWord(C::kSourceStack), xpWord(0),
      xpWord(hostapi::kHintGroup), xpWord(C::kTargetGroup), xpWord(C::kEXRTarget), xpWord(C::kCompression),
      xpWord(C::kTileSize), xpWord(C::kSourceGamma), xpWord(C::kTargetGamma), xpWord(0),
      xpWord(hostapi::kHintLayoutFrame), xpWord(C::kInfoArea), xpWord(0),
      xpWord(hostapi::kHintDelete), xpWord(C::kConvertButton),
      nullptr,
  };
  return hints;
}

// ---- the view ----

hkit::XPanel& zantoMapConverter::getXPanel() {
  // Created once and then shared by every job: choosing another row changes what the view points
  // to, not the view. When creation fails the empty view is returned, and the next call tries
  // again.
  if (view_) return view_;
  if (!view_.Create(hostapi::kViewPanel, ConversionTask::xControls, true)) return view_;
  view_.Describe(ConversionTask::xDesc, &hkit::XPanelInterface::CB_DataGet, &hkit::XPanelInterface::CB_DataSet);
  view_.Hint(0, xhint());
  // The same content as a modal job panel's: only the OpenEXR target.
  view_.Hint(0, ConversionTask::onlyExrHint());
  // Slot 0 holds the job for the drawing function, and the instance is the job the data callbacks
  // work on. Both start empty and must be changed together, or the view would draw one job and
  // edit another.
  view_.SetUserData(0, nullptr);
  view_.SetInstance(nullptr);
  // The slot is untyped, so the pointer is converted to the base class first. Inside a class with
  // several bases, the address of that part can differ from the address of the whole object.
  view_.SetUserData(C::kImage, static_cast<hkit::PopUpCallback*>(&imagePopup_));
  return view_;
}

void zantoMapConverter::LWXPanelControlDrawFunc(LWXPanelID panel, unsigned long cid, XPanelDrawRegion region, int width,
                                                int height) {
  hkit::XPanel view(panel);
  hkit::XPDrawArea area{region, view.drawFuncs(), width, height};
  // The cast back has to name the same type pointView stored, XPanelInterface. With no job in the
  // slot the area shows the core's logo, or stays undrawn when there is no core to supply it.
  if (auto* job = static_cast<hkit::XPanelInterface*>(view.GetUserData(0))) {
    hkit::guardedQuery([&] { job->ControlDraw(static_cast<unsigned int>(cid), area); });
    return;
  }
  const auto* zc = static_cast<const zantoCoreFuncs*>(hkit::LookupGlobal(ZANTOCORE_GLOBAL, hostapi::kLookupTransient));
  if (zc && zc->zc_draw_logo) zc->zc_draw_logo(region, width, height);
}

// ---- selection ----

void zantoMapConverter::pointView() {
  // Brings selected_ into range and points both of the view's slots at that job, without touching
  // any panel control. With an empty queue selected_ becomes -1; a row out of range becomes the
  // last one, so 5 in a queue of 3 gives 2.
  const int n = static_cast<int>(settings_.queue.size());
  if (n == 0) {
    selected_ = -1;
    view_.SetUserData(0, nullptr);
    view_.SetInstance(nullptr);
    return;
  }
  if (selected_ < 0 || selected_ >= n) selected_ = n - 1;
  hkit::XPanelInterface* job = settings_.queue[static_cast<std::size_t>(selected_)].get();
  view_.SetUserData(0, job);
  view_.SetInstance(job);
}

void zantoMapConverter::SelectQueueItem(int index) {
  // Any index outside the queue selects the last row. Callers rely on this: after adding jobs they
  // pass size - 1, which is -1 for a queue that stayed empty and ends in the branch below, with
  // the two buttons ghosted.
  const int n = static_cast<int>(settings_.queue.size());
  if (n == 0) {
    pointView();
    list_.setValue(0);
    remove_.Draw(hostapi::kDrawGhost);
    convertAll_.Draw(hostapi::kDrawGhost);
    return;
  }
  remove_.Draw(hostapi::kDrawRender);
  convertAll_.Draw(hostapi::kDrawRender);
  selected_ = index >= 0 && index < n ? index : n - 1;
  list_.setValue(selected_);
  pointView();
}

bool zantoMapConverter::removeCurrentItem() {
  ConversionQueue& queue = settings_.queue;
  if (queue.empty()) return false;
  // The job lives until the view shows another one.
  hkit::Reference<ConversionTask> leaving;
  if (selected_ >= 0 && selected_ < static_cast<int>(queue.size())) {
    leaving = queue[static_cast<std::size_t>(selected_)];
    queue.erase(queue.begin() + selected_);
  }
  // Erasing a row moves the next job into its place, so the row number stays. Only the last row
  // has to step back: removing row 2 of 3 leaves 2 jobs and selects row 1. Removing the only job
  // gives -1, which SelectQueueItem handles as empty.
  if (selected_ >= static_cast<int>(queue.size())) selected_ = static_cast<int>(queue.size()) - 1;
  SelectQueueItem(selected_);
  return true;
}

void zantoMapConverter::resetMonitor() {
  // Reset in place and never replaced by another object, since the queue's jobs were given the
  // address of monitor_.
  monitor_.done();
  monitor_.close();
  monitor_.Setup(kConversionTitle, hostapi::kMonitorFlags, nullptr);
}

void zantoMapConverter::refreshAll() {
  view_.Refresh();
  getPanel().Draw(hostapi::kDrawRefresh);
}

// ---- activation ----

int zantoMapConverter::Activate() {
  // Open already: brought to the front, nothing reloaded.
  if (panelIsOpen_ && getPanel().getID()) {
    // Reloading the queue here would throw away changes made since the panel was opened, as they
    // are saved only when it closes.
    getPanel().Open(kOpenFlags);
    return 0;
  }
  // Set up before the queue is read, because Load passes this monitor on to the code that restores
  // the jobs.
  monitor_.Setup("Loading Settings", hostapi::kMonitorFlags, nullptr);
  monitor_.step("Scanning images...");
  {
    hkit::File file(kQueueFile, hkit::File::Read, hostapi::kTextIO);
    // A newer version's text is not shown.
    if (file.isOpen()) file.Load(*this);
  }
  monitor_.done();
  monitor_.close();
  monitor_.Setup(kConversionTitle, hostapi::kMonitorFlags, nullptr);

  hkit::LWPanel& panel = getPanel();
  panel.Create(kPanelTitle);
  // panelIsOpen_ is still false at this point, so a later activation starts from the beginning.
  if (!panel.getID()) return 0;
  panel.SetEventHandler(this);

  auto add = [&](const char* kind, ControlDescription& desc, const char* label, bool events) {
    hkit::PanelControl control(panel.AddControl(kind, desc, label));
    // Each control is its own user data: the adaptors find the tool through its panel.
    control.setUserData(control.getControl());
    // The settings view is added without this event callback: its changes reach the job through
    // the view's own data callbacks.
    if (events) control.setPointer(hostapi::kControlEvent, reinterpret_cast<void*>(&Adaptor::cb_Event));
    return control;
  };
  ControlDescription desc{};
  desc.type = hostapi::kMultiListControl;
  desc.multiList.width = 400;
  desc.multiList.visibleRows = 20;
  desc.multiList.name = &Adaptor::cb_MultiListName;
  desc.multiList.count = &Adaptor::cb_Count;
  desc.multiList.columnWidth = &Adaptor::cb_MultiListColumnWidth;
  list_ = add("MultiListBoxControl", desc, "Conversion Queue", true);

  // Started afresh for each kind of control, so that no setting of the list is carried over into
  // the popup. The four buttons need nothing beyond the type and share one description.
  desc = ControlDescription{};
  desc.type = hostapi::kPopupControl;
  desc.popup.width = 80;
  desc.popup.name = &Adaptor::cb_Name;
  desc.popup.count = &Adaptor::cb_Count;
  addImage_ = add("CustomPopupControl", desc, "Add Image", true);

  desc = ControlDescription{};
  desc.type = hostapi::kButtonControl;
  addFiles_ = add("ButtonControl", desc, "Add File(s)...", true);
  addFiles_.MoveRightOf(addImage_, kGap);
  addFolder_ = add("ButtonControl", desc, "Add Folder...", true);
  addFolder_.MoveRightOf(addFiles_, kGap);
  remove_ = add("ButtonControl", desc, "Remove", true);
  remove_.MoveRightOf(addFolder_, kGap);
  convertAll_ = add("ButtonControl", desc, "Convert All Images...", true);
  convertAll_.MoveRightOf(remove_, kGap);

  desc = ControlDescription{};
  desc.type = hostapi::kXPanelControl;
  // The view is created here at the latest, as the control needs its ID.
  desc.xpanel.xpanel = getXPanel().getID();
  settingsControl_ = add("XPanelControl", desc, "Settings", false);
  settingsControl_.MoveRightOf(list_, kGap);
  // Right edge aligned with the view's.
  convertAll_.setX(settingsControl_.getX() + settingsControl_.getW() - convertAll_.getW());

  // Tall enough for the view and for the row of buttons under the list.
  panel.setHeight(std::max(settingsControl_.getY() + settingsControl_.getH(), addImage_.getY() + addImage_.getH()) +
                  kGap);

  // Only now do the list and the buttons exist that this call sets and draws. It also leaves the
  // two buttons ghosted when no job was loaded.
  SelectQueueItem(selected_);
  panel.Open(kOpenFlags);
  panelIsOpen_ = true;
  return 0;
}

void zantoMapConverter::panelClose(const hkit::LWPanel&) {
  panelIsOpen_ = false;
  // The queue is stored here and read again by the next Activate, so jobs survive between two
  // openings of the panel.
  hkit::File file(kQueueFile, hkit::File::Write, hostapi::kTextIO);
  if (file.isOpen()) file.Save(*this);
}

const char* zantoMapConverter::Load(const hkit::LoadState& state) {
  // The jobs go first: the view must not show one of them meanwhile.
  view_.SetUserData(0, nullptr);
  view_.SetInstance(nullptr);
  const char* result = LoadConverterSettings(state, &monitor_, settings_);
  // pointView and not SelectQueueItem, because Activate loads the queue before it has made the
  // controls that SelectQueueItem draws.
  pointView();
  return result;
}

const char* zantoMapConverter::Save(const hkit::SaveState& state) {
  SaveConverterSettings(state, settings_);
  return nullptr;
}

// ---- list and popup rows ----

int zantoMapConverter::controlCount(hkit::PanelControl& control) {
  // The list and the popup share one count callback, so the control itself decides which count is
  // meant.
  if (control == list_) return static_cast<int>(settings_.queue.size());
  if (control == addImage_) return imagePopup_.popCount();
  return 0;
}

const char* zantoMapConverter::controlName(hkit::PanelControl& control, int index) {
  if (control == addImage_) return imagePopup_.popName(index);
  return "";
}

const char* zantoMapConverter::controlMultiListName(hkit::PanelControl&, int row, int column) {
  // Static, because the host gets a bare pointer that has to outlive the call. The next call
  // overwrites the text, so only one cell's text is valid at a time.
  static std::string text;
  text.clear();
  if (row < 0) {
    // The header is never the selected row.
    static const char* const header[] = {"", "Format", "Source Image", "Target Image"};
    if (column >= 0 && column < 4) text = header[column];
    return text.c_str();
  }
  // The highlight mark has to stand in front of the cell's text, which is why the columns below
  // append to text and do not assign it.
  if (row == selected_) text = "\003(c:Nc_HILIGHT)";
  // Guards the access to the queue: a row past its end yields no cell text.
  if (row >= static_cast<int>(settings_.queue.size())) return text.c_str();
  ConversionTask& job = *settings_.queue[static_cast<std::size_t>(row)];
  switch (column) {
    case 0:
      if (job.isValidSource()) text += "\003(i:MIMG_CHECKMARK)";
      break;
    case 1: text += job.getTargetFormat(); break;
    case 2: text += job.getSourceDescription(); break;
    case 3: text += job.getTargetDescription(); break;
    default: break;
  }
  return text.c_str();
}

int zantoMapConverter::controlMultiListColumnWidth(hkit::PanelControl&, int column) {
  // One width for each column of the header in controlMultiListName. They add up to 364, within
  // the 400 given to the list.
  static const int widths[] = {14, 50, 150, 150};
  return column >= 0 && column < 4 ? widths[column] : 0;
}

// ---- user actions ----

template <class Make>
bool zantoMapConverter::appendValid(Make make) {
  // make creates the job with new, and the reference takes it at once, so a job whose source
  // proves unusable is released on return. The queue receives only jobs with a valid source this
  // way, and the result tells the caller whether a row was added.
  hkit::Reference<ConversionTask> job;
  // A probe that throws has found no picture.
  try {
    job = make();
  } catch (const std::exception&) {
    return false;
  }
  if (!job->isValidSource()) return false;
  settings_.queue.push_back(job);
  return true;
}

void zantoMapConverter::controlEvent(hkit::PanelControl& control) {
  if (control == list_) {
    SelectQueueItem(list_.getValue());
  } else if (control == addImage_) {
    const int row = addImage_.getValue();
    // Row 0 of the popup stands for no image and adds nothing.
    if (row == 0) return;
    // The order matters: this call makes the popup take the chosen row, and the new job is then
    // built from the popup. Unlike files, an open image goes into the queue without passing
    // through appendValid.
    imagePopup_.GetPopUp(row);
    settings_.queue.push_back(hkit::Reference<ConversionTask>(new ConversionTask(imagePopup_, &monitor_)));
    SelectQueueItem(static_cast<int>(settings_.queue.size()) - 1);
  } else if (control == remove_) {
    if (!removeCurrentItem()) return;
  } else if (control == addFiles_) {
    if (!addFiles()) return;
  } else if (control == addFolder_) {
    if (!addFolder()) return;
  } else if (control == convertAll_) {
    // As in the other branches, false means that nothing was done, and the redraw below is left
    // out.
    if (!convertAll()) return;
  } else {
    return;
  }
  refreshAll();
}

int zantoMapConverter::pickName() {
  // Called by the host: nothing thrown may reach it.
  hkit::guardedAction("zantoMapConverter::pickName", [] {
    // The length is bounded by the buffer's size, so a name that fills it without a terminating
    // zero is not read past its end. A call outside a running request finds fr2 null and does
    // nothing.
    if (fr2 && fr2->fullName && fr2->bufLen > 0)
      multiLoad.emplace_back(fr2->fullName, strnlen(fr2->fullName, static_cast<std::size_t>(fr2->bufLen)));
  });
  return 0;
}

bool zantoMapConverter::addFiles() {
  multiLoad.clear();
  hkit::FileRequest2 request(hostapi::kRequestMultiLoad, "Load Images", "Images", "Images",
                             hkit::FileRequest2::kBufferLength, &zantoMapConverter::pickName);
  // Must be set before Post, since the host calls pickName while the request is running, and is
  // cleared right after it, because request is a local object.
  fr2 = &request.getRequest();
  const bool picked = request.Post();
  fr2 = nullptr;
  if (!picked) {
    multiLoad.clear();
    return false;
  }
  // The names are taken out first: a probe may post a request of its own.
  const std::vector<std::string> names = std::move(multiLoad);
  // A moved-from vector has no guaranteed contents, so it is emptied explicitly.
  multiLoad.clear();
  // A single file is added without the bulk form and can be set up in the view. Several files
  // share one form, posted once; when it is cancelled none of them is added.
  if (names.size() == 1) {
    appendValid([&] { return new ConversionTask(names[0], &monitor_); });
  } else if (names.size() > 1 && getBulkSettings()) {
    for (const std::string& name : names)
      if (appendValid([&] { return new ConversionTask(name, &monitor_, bulk_); })) {
        // Selecting and drawing inside the loop shows each job as it arrives, as probing many
        // files can take a while.
        SelectQueueItem(static_cast<int>(settings_.queue.size()) - 1);
        getPanel().Draw(hostapi::kDrawRefresh);
      }
  }
  resetMonitor();
  SelectQueueItem(static_cast<int>(settings_.queue.size()) - 1);
  getPanel().Draw(hostapi::kDrawRefresh);
  return true;
}

bool zantoMapConverter::addFolder() {
  hkit::FileRequest2 request(hostapi::kRequestDirectory, "Select Folder", "Images", "Images",
                             hkit::FileRequest2::kBufferLength);
  if (!request.Post()) return false;
  // The slash lets each entry's name be appended directly below: "/maps/" and "a.png" give
  // "/maps/a.png".
  const std::string folder = withSlash(request.getFullNameBuffer());
  // Asked before the scan, because each job takes its settings from bulk_ as it is made.
  // Cancelling the form leaves the folder unread.
  if (getBulkSettings()) {
    monitor_.Setup("Scanning Images", hostapi::kMonitorFlags, nullptr);
    hkit::Directory listing(folder);
    while (const char* entry = listing.getEntry()) {
      const std::string path = folder + entry;
      // Sub-folders, FIFOs, devices and sockets are no pictures.
      if (!isRegularFile(path)) continue;
      if (appendValid([&] { return new ConversionTask(path, &monitor_, bulk_); })) {
        SelectQueueItem(static_cast<int>(settings_.queue.size()) - 1);
        getPanel().Draw(hostapi::kDrawRefresh);
      }
    }
    resetMonitor();
  }
  return true;
}

bool zantoMapConverter::getConversionSettings() {
  hkit::XPanel form;
  if (!form.Create(hostapi::kFormPanel, convControls)) return false;
  form.Describe(convDesc, nullptr, nullptr);
  form.Hint(0, convHint);
  form.setInt(kOverwrite, settings_.overwrite ? 1 : 0);
  form.setInt(kRemove, settings_.removeAfterSuccess ? 1 : 0);
  // The settings change only when the form is confirmed; after a cancel the earlier values stay
  // and convertAll does not start.
  if (form.Post() != 1) return false;
  settings_.overwrite = form.getInt(kOverwrite) != 0;
  settings_.removeAfterSuccess = form.getInt(kRemove) != 0;
  return true;
}

bool zantoMapConverter::getBulkSettings() {
  hkit::XPanel form;
  if (!form.Create(hostapi::kFormPanel, bulkControls)) return false;
  form.Describe(bulkDesc, nullptr, nullptr);
  form.Hint(0, bulkHint);
  form.Hint(0, bulkEXROnlyHint);
  // Compression, tile size and folder start from the last confirmed form, while both gammas start
  // at 1 each time.
  form.setInt(C::kCompression, bulk_.compression);
  form.setInt(C::kTileSize, bulk_.tileSize);
  form.setString(C::kEXRTarget, bulk_.outputFolder);
  form.setFloat(C::kSourceGamma, 1.0);
  form.setFloat(C::kTargetGamma, 1.0);
  if (form.Post() != 1) return false;
  bulk_.compression = form.getInt(C::kCompression);
  bulk_.tileSize = form.getInt(C::kTileSize);
  bulk_.outputFolder = withSlash(form.getString(C::kEXRTarget));
  bulk_.sourceGamma = static_cast<float>(form.getFloat(C::kSourceGamma));
  // Each gamma is stored together with its inverse, so the two must be renewed in pairs.
  bulk_.invSourceGamma = InverseGamma(bulk_.sourceGamma);
  bulk_.targetGamma = static_cast<float>(form.getFloat(C::kTargetGamma));
  bulk_.invTargetGamma = InverseGamma(bulk_.targetGamma);
  return true;
}

// Jobs of one run whose targets collide: two jobs writing one file, or a target that is
// another job's source. Each is logged and skipped, so none silently replaces a file
// another job writes or reads.
static std::set<const ConversionTask*> collidingJobs(ConversionQueue& queue, std::vector<std::string>& log) {
  std::vector<std::string> sources, targets;
  for (auto& job : queue) {
    sources.push_back(job->sourceFile());
    // A job without a valid source will not write, so it gets an empty target and cannot collide
    // as a writer. Its source still counts, and no other job may overwrite that file.
    targets.push_back(job->isValidSource() ? job->targetFile() : std::string());
  }
  std::set<const ConversionTask*> skipped;
  // Each target is compared with those of all other jobs and with their sources. If A and B both
  // write x.exr, both are skipped; if A writes the file B reads, only A is. A job whose target is
  // its own source is not caught here, since j != i leaves it out.
  for (std::size_t i = 0; i < queue.size(); ++i) {
    if (targets[i].empty()) continue;
    bool collides = false;
    for (std::size_t j = 0; j < queue.size() && !collides; ++j)
      collides = j != i && (sameTarget(targets[i], targets[j]) || sameName(targets[i], sources[j]));
    if (!collides) continue;
    skipped.insert(queue[i].get());
    log.push_back(describe(*queue[i]) + " : skipped, another job of the queue writes or reads this target");
  }
  return skipped;
}

bool zantoMapConverter::convertAll() {
  if (!getConversionSettings()) return false;
  // Destroyed on every way out.
  hkit::LogPanel log(kToolTitle, 600, 20);
  ConversionQueue& queue = settings_.queue;
  // The set holds bare pointers to jobs. They stay good during the run because the loop below
  // erases only jobs it has converted, and the queue keeps the skipped ones.
  const std::set<const ConversionTask*> skipped = collidingJobs(queue, log);
  if (!skipped.empty())
    hkit::LWMessage::Warning(kToolTitle, (std::to_string(skipped.size()) +
                                          " job(s) write a file that another job writes or reads; they are skipped")
                                             .c_str());
  // Every overwrite question comes before the first conversion.
  for (std::size_t row = 0; row < queue.size(); ++row) {
    SelectQueueItem(static_cast<int>(row));
    // Jobs that will not write are not asked about, so the user answers only for files that may
    // really be replaced.
    if (queue[row]->isValidSource() && !skipped.count(queue[row].get())) queue[row]->overWriteTarget(settings_.overwrite);
  }
  std::size_t index = 0;
  while (index < queue.size()) {
    SelectQueueItem(static_cast<int>(index));
    // This reference keeps the job alive after its row is erased further down, until the turn of
    // the loop ends.
    hkit::Reference<ConversionTask> job = queue[index];
    if (!job->isValidSource()) {
      log.push_back(describe(*job));
      ++index;
    } else if (skipped.count(job.get())) {
      ++index;
    } else {
      ConversionStatus status;
      if (job->Convert(status)) {
        if (settings_.removeAfterSuccess) {
          // index stays as it is here, because the next job moves into the erased row: with A, B,
          // C and index 0, erasing A puts B at 0. Counting up as well would pass over B.
          queue.erase(queue.begin() + static_cast<std::ptrdiff_t>(index));
          // The view leaves the job before anything is drawn again.
          SelectQueueItem(static_cast<int>(index));
        } else {
          ++index;
        }
        log.push_back(status.message);
      } else {
        // A false result is treated as the user's stop. The job stays in the queue, and the user
        // decides whether the remaining ones still run.
        log.push_back(describe(*job) + " Aborted by the user");
        if (hkit::LWMessage::YesNo(kToolTitle, "You have cancelled the current operation",
                                   "Would you like to cancel the remaining conversions as well?") == 1) {
          log.push_back("Operation cancelled by user.");
          resetMonitor();
          log.Open("Log Messages");
          SelectQueueItem(0);
          // True although the run was cut short: earlier jobs may have been converted and removed,
          // so the caller still has to redraw.
          return true;
        }
        // The next job gets a monitor of its own: the stop pressed on this one stays.
        resetMonitor();
        ++index;
      }
    }
    getPanel().Draw(hostapi::kDrawRefresh);
  }
  resetMonitor();
  SelectQueueItem(0);
  log.Open("Log Messages");
  return true;
}

int zantoMapConverter::panelKeyDown(const hkit::LWPanel&, unsigned short key) {
  // Returns 1 for a key it handles and 0 for any other. The arrow keys may move selected_ one step
  // out of range, and SelectQueueItem puts it right: from the last of 3 rows, down gives 3, which
  // becomes 2 again.
  const int n = static_cast<int>(settings_.queue.size());
  switch (key) {
    case hostapi::kKeyArrowUp:
      if (selected_ != 0) --selected_;
      SelectQueueItem(selected_);
      break;
    case hostapi::kKeyArrowDown:
      if (selected_ >= 0 && selected_ < n) ++selected_;
      SelectQueueItem(selected_);
      break;
    case hostapi::kKeyDelete:
      if (!removeCurrentItem()) return 1;
      break;
    case hostapi::kKeyHome:
      // With an empty queue there is no first row to go to; the key still counts as handled.
      if (n == 0) return 1;
      SelectQueueItem(0);
      break;
    case hostapi::kKeyEnd: SelectQueueItem(n - 1); break;
    default: return 0;
  }
  list_.Draw(hostapi::kDrawRefresh);
  return 1;
}
