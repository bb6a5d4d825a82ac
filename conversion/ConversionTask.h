// One conversion of one source picture (an image loaded in the host, or a file) into one
// tiled, mip-mapped OpenEXR file, and the view model of its XPanel. The job holds the
// settings (source, target, compression, tile size, gammas), knows whether its source is
// usable and what its target is called, asks before an existing target is replaced, and
// runs a reader chosen by the source's kind (OpenEXR, then PNG, then the host's image
// loaders; the host's image list for a loaded image) into the tiled writer.
//
// File names are held relative to the host's "Content" directory where they lie inside
// it. Every file the job opens (probes, readers, the overwrite check, the writer) is
// opened by its full name: an absolute name as it stands, a relative one under "Content"
// (fileOf); the working directory never decides.
//
// Interface thread only. The three description strings, DataGet's shared integer and
// double, and the last "Input File" text DataSet accepted are shared by all jobs.
#pragma once
#include <array>
#include <cstdint>
#include <string>

#include "conversion/imageInfo.h"
#include "framework/BaseMonitor.h"
#include "framework/FileName.h"
#include "framework/Image.h"
#include "framework/ReferenceCounted.h"
#include "framework/Storeable.h"
#include "framework/XPanelInterface.h"
#include "hostapi/io.h"

// The result of one run of ConversionTask::Convert.
struct ConversionStatus {
  // The target was written completely.
  bool ok = false;
  // The source text, " -> ", the target's relative name and " : Successful"; or an error
  // text.
  std::string message;
};

// What the batch converter applies to every job it adds several at once.
struct ConversionSettings {
  // Folder of the targets, ending in "/" when not empty; empty: each target beside its
  // source.
  std::string outputFolder;
  std::int32_t destination = 1;
  std::int32_t tileSize = 1;
  std::int32_t compression = 3;
  std::int32_t compressionRatio = 1;
  float sourceGamma = 1.0f, invSourceGamma = 1.0f;
  float targetGamma = 1.0f, invTargetGamma = 1.0f;
};

// Popup texts, each list ended by null.
extern const char* const SourceStrings[3];
extern const char* const CompressionStrings[9];
extern const char* const TileSize[6];

// 1/g as a float; exactly 1 for a gamma of 0 (no correction).
float InverseGamma(float gamma);

// The file a held name denotes: an absolute relative name (a file outside "Content") as it
// stands, a relative one under the host's "Content" directory; empty for an empty name or
// a relative one without a content directory.
std::string fileOf(hkit::FileName& name);

// True when both names denote one existing file (same device and inode, whatever the
// spelling: another path, a link, letter case on a file system that ignores it).
bool SameFile(const std::string& a, const std::string& b);

class ConversionTask : public hkit::ReferenceCounted, public hkit::XPanelInterface, public hkit::Storeable {
 public:
  // Control ids of the job's panel; 0xB008, 0xB00A and 0xB00F name the layout groups.
  enum Control : unsigned {
    kImage = 0xB000,
    kInputFile = 0xB002,
    kJ2KTarget = 0xB003,
    kJ2KRatio = 0xB004,
    kSource = 0xB005,
    kDestination = 0xB006,
    kCompression = 0xB007,
    kSourceStack = 0xB008,
    kSourceGroup = 0xB00A,
    kConvertButton = 0xB00C,
    kTileSize = 0xB00D,
    kTargetGroup = 0xB00F,
    kEXRTarget = 0xB010,
    kInfoArea = 0xB011,
    kSourceGamma = 0xB012,
    kTargetGamma = 0xB013,
  };

  // The panel tables: controls, data descriptions, the hints of a modal panel, the hints
  // that leave only the OpenEXR target, and the extra hints of the two modal flows (no
  // button, no "Source:", the title).
  static const LWXPanelControl xControls[];
  static const LWXPanelDataDesc xDesc[];
  static const XPanelHintWord* xhint();
  static const XPanelHintWord* onlyExrHint();
  static const XPanelHintWord* directFileHint();
  static const XPanelHintWord* directImageHint();
  // The saved blocks, ended by {0, null}.
  static const LWBlockIdent idroot[];

  // An empty job: no image, no file names, source kind 0. The monitor may be null only
  // for a job that is never probed or converted.
  explicit ConversionTask(hkit::BaseMonitor* monitor);
  // A job for an image loaded in the host.
  ConversionTask(hkit::Image& image, hkit::BaseMonitor* monitor);
  // A job for a file, taken as a full name; probed at once.
  ConversionTask(const std::string& file, hkit::BaseMonitor* monitor);
  // The same with the batch converter's settings; targets go to its output folder.
  ConversionTask(const std::string& file, hkit::BaseMonitor* monitor, const ConversionSettings& settings);
  ~ConversionTask() override = default;

  // ---- queries ----
  bool isValidSource() const;
  std::string& getSourceDescription();
  std::string& getTargetDescription();
  std::string& getTargetFormat();
  // The file the picture comes from (the host image's file, or the source file) and the
  // file the job writes, as full names; empty when there is none.
  std::string sourceFile();
  std::string targetFile();

  // ---- target naming ----
  // EXRTarget becomes `name` with ".exr" replaced by "_tiled.exr" and any other extension
  // (or none) by ".exr" (exact comparison, letter case included).
  void updateOutFileNames(const std::string& name);
  // With a valid source, derives EXRTarget from it.
  void ValidateSource();

  // Whether the target may be replaced; asks when it exists. force: allowed without a
  // question. False when nothing was asked (no such file).
  bool overWriteTarget(bool force);

  // Runs the conversion; the status's ok.
  bool Convert(ConversionStatus& status);

  // ---- saved settings ----
  const char* Save(const hkit::SaveState& state) override;
  virtual const char* SaveSettings(const hkit::SaveState& state);
  const char* Load(const hkit::LoadState& state) override;

  // ---- panel ----
  void* DataGet(unsigned int vid) override;
  int DataSet(unsigned int vid, void* value) override;
  void ButtonClick(unsigned int cid) override;
  void ControlDraw(unsigned int cid, hkit::XPDrawArea& area) override;

  // ---- modal flows: the panel shown modally, converted on OK ----
  // target gets EXRTarget's full name once the user confirmed.
  bool Convert(const std::string& file, std::string& target);
  bool Convert(hkit::Image& image, std::string& target);

  // ---- fields, as the panels and the converter tool reach them ----
  hkit::Image LWSource;
  std::int32_t inType = 0;
  std::int32_t outType = 1;
  std::int32_t J2KECWRatio = 1;
  hkit::FileName J2KECWTarget{"Content"};
  hkit::FileName EXRTarget{"Content"};
  hkit::FileName FileSource{"Content"};
  std::int32_t EXRCompression = 3;
  std::int32_t EXRTileSize = 1;
  std::array<imageInfo, 2> sourceInfo{};
  hkit::BaseMonitor* monitor = nullptr;
  float SourceGamma = 1.0f, invSourceGamma = 1.0f;
  float TargetGamma = 1.0f, invTargetGamma = 1.0f;
  bool overwriteAllowed = false;

 private:
  // The host image facts into entry 0 (its format cleared without an image).
  void hostImageFacts();
  void setSourceGamma(float g);
  void setTargetGamma(float g);
  // Shows the panel modally with the flow's hints; on OK names the target and converts.
  bool runModal(const XPanelHintWord* flowHint, std::string& target);
  // The question before `file` is replaced: true for yes.
  bool askOverwrite();
};
