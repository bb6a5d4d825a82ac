/*
 * Drives one conversion from source to tiled OpenEXR file and backs the panel that edits its
 * settings. A source, set by constructor, panel or settings file, is first probed into sourceInfo;
 * an entry whose format text is empty means there is no usable source. ValidateSource then derives
 * the target name, so the probe has to come before it. Convert picks a reader, checks the target
 * and lets the writer pull the picture through that reader. Permission to overwrite lives in
 * overwriteAllowed, which is withdrawn when the panel sets a new target name and after a run that
 * reached the writer.
 */
#include "conversion/ConversionTask.h"

#include <sys/stat.h>

#include <algorithm>
#include <exception>
#include <memory>

#include "conversion/EXRReader.h"
#include "conversion/EXRWriter.h"
#include "conversion/LWFileReader.h"
#include "conversion/LWImageReader.h"
#include "conversion/PNGReader.h"
#include "conversion/zantoMapConverter.h"
#include "core/zantoCoreFuncs.h"
#include "core/zantoCoreServices.h"
#include "framework/LWMessage.h"
#include "framework/LoadState.h"
#include "framework/SaveState.h"
#include "framework/XPanelHint.h"

// The row number is inType: 0 takes the image from LWSource, 1 the file in FileSource.
const char* const SourceStrings[3] = {"Loaded LightWave Image", "From File", nullptr};
// The row number is EXRCompression, which also indexes EXR_CompModes, so both tables must keep the
// same order. The default of 3 is "ZIP (lossless)".
const char* const CompressionStrings[9] = {"Uncompressed",    "RLE (lossless)", "ZIPS (lossless)",
                                           "ZIP (lossless)",  "PIZ (lossless)", "PXR24 (lossy)",
                                           "B44 (lossy)",     "B44A (lossy)",   nullptr};
// Rows run parallel to TileSizeInt, since EXRTileSize indexes both; the default of 1 is "64x64".
const char* const TileSize[6] = {"32x32", "64x64", "128x128", "256x256", "512x512", nullptr};

namespace {

using hkit::xpFunc;
using hkit::xpInt;
using hkit::xpPtr;
using hkit::xpWord;

inline XPanelHintWord W(unsigned long w) { return xpWord(w); }

constexpr const char* kConverter = "zantoMap Converter";
constexpr const char* kNoSource = "No valid source file!";
constexpr const char* kNoTarget = "No valid target file!";
constexpr const char* kInvalidWriter = "Invalid writer!";
constexpr const char* kSameFile = "The target is the source file itself!";
constexpr const char* kNoPermission = "No user permission to overwrite";
constexpr const char* kNewerVersion = "The settings file is from a newer version of zantoMap";

// Host colours of the information area.
constexpr int kInfoBackground = 0x102A;
constexpr int kInfoText = 0x1029;

// These ids are written into saved settings. Changing one would keep Load from finding that block
// in files already saved.
constexpr FourCC kVERS = hostapi::fourCC('V', 'E', 'R', 'S');
constexpr FourCC kINTP = hostapi::fourCC('I', 'N', 'T', 'P');
constexpr FourCC kOUTP = hostapi::fourCC('O', 'U', 'T', 'P');
constexpr FourCC kFILS = hostapi::fourCC('F', 'I', 'L', 'S');
constexpr FourCC kLWSI = hostapi::fourCC('L', 'W', 'S', 'I');
constexpr FourCC kEXCO = hostapi::fourCC('E', 'X', 'C', 'O');
constexpr FourCC kEXTS = hostapi::fourCC('E', 'X', 'T', 'S');
constexpr FourCC kEXTA = hostapi::fourCC('E', 'X', 'T', 'A');
constexpr FourCC kSGAM = hostapi::fourCC('S', 'G', 'A', 'M');
constexpr FourCC kTGAM = hostapi::fourCC('T', 'G', 'A', 'M');

// The blocks by id, in idroot's order.
const LWBlockIdent& block(FourCC id) {
  for (const LWBlockIdent* b = ConversionTask::idroot; b->id; ++b)
    if (b->id == id) return *b;
  // An id outside the table yields the first entry, so the returned reference is valid in every
  // case. The ids that Save and SaveSettings pass are all in the table.
  return ConversionTask::idroot[0];
}

// Indexes of the compression and tile-size tables: a value from a settings file or a
// caller outside the table is taken to its nearest end.
std::int32_t compressionIndex(std::int32_t i) {
  // The size is cast to a signed type before 1 is subtracted, so the bounds compare as signed
  // numbers: an index of -3 becomes 0 instead of a huge unsigned value.
  return std::clamp<std::int32_t>(i, 0, static_cast<std::int32_t>(EXR_CompModes.size()) - 1);
}
std::int32_t tileSizeIndex(std::int32_t i) {
  return std::clamp<std::int32_t>(i, 0, static_cast<std::int32_t>(TileSizeInt.size()) - 1);
}

// What DataGet hands out through one value shared by all jobs.
std::int32_t sharedPopup = 0;
// The gamma controls exchange doubles while the job keeps floats, so DataGet needs a double whose
// address outlives the call. Fetching either gamma overwrites the other's value here.
double sharedGamma = 0.0;
// The "Input File" text DataSet last accepted, by any job.
std::string lastInputFile;

// Names this code sets from text all pass through here, so that the split into parts always
// follows a new full name.
void setFileName(hkit::FileName& name, const std::string& full) {
  name.setFullName(full);
  name.splitFileName();
}

// Constructing a std::string from a null pointer is undefined, so an absent host text becomes an
// empty one.
std::string text(const char* s) { return s ? s : ""; }

}  // namespace

// The zero case avoids a division that would give infinity. A gamma of 2.0 gives 0.5.
float InverseGamma(float gamma) { return gamma == 0.0f ? 1.0f : 1.0f / gamma; }

std::string fileOf(hkit::FileName& name) { return zantoCore::resolveName(name.getRelativeName()); }

bool SameFile(const std::string& a, const std::string& b) {
  if (a.empty() || b.empty()) return false;
  // stat follows symbolic links, so a link and the file it points to compare equal. It fails for a
  // name that does not exist yet, so a new target never counts as the source.
  struct stat sa {}, sb {};
  return stat(a.c_str(), &sa) == 0 && stat(b.c_str(), &sb) == 0 && sa.st_dev == sb.st_dev && sa.st_ino == sb.st_ino;
}

// ---- tables ----

const LWBlockIdent ConversionTask::idroot[] = {
    {kVERS, "Version"},
    {kINTP, "inType"},
    {kOUTP, "outType"},
    {kFILS, "FileSource"},
    {kLWSI, "LWSource"},
    {hostapi::fourCC('E', 'C', 'R', 'T'), "J2KECWRatio"},
    {hostapi::fourCC('E', 'C', 'T', 'A'), "J2KECWTarget"},
    {kEXCO, "EXRCompression"},
    {kEXTS, "EXRTileSize"},
    {kEXTA, "EXRTarget"},
    {kSGAM, "SourceGamma"},
    {kTGAM, "TargetGamma"},
    {0, nullptr},
};

// The table holds the controls of both target kinds; onlyExrHint later deletes the J2K ones and
// the "Destination:" popup from the modal panel.
const LWXPanelControl ConversionTask::xControls[] = {
    {kSource, "Source:", "iPopChoice"},
    {kImage, "Image", "iPopChoice"},
    {kInputFile, "Input File", "sFileName"},
    {kInfoArea, "", "dThumbnail"},
    {kDestination, "Destination:", "iPopChoice"},
    {kJ2KTarget, "Output File", "sFileName"},
    {kJ2KRatio, "Compression Ratio 1:", "iSliderText"},
    {kEXRTarget, "Output File", "sFileName"},
    {kCompression, "Compression:", "iPopChoice"},
    {kConvertButton, "Convert Image...", "vButton"},
    {kTileSize, "Tile Size", "iPopChoice"},
    {kSourceGamma, "Source Image Gamma", "float"},
    {kTargetGamma, "Target Image Gamma", "float"},
    {0, nullptr, nullptr},
};

// Only controls with a value appear here: kInfoArea is painted by ControlDraw and kConvertButton
// ends in ButtonClick. The type names fix what the void pointers of DataGet and DataSet point to:
// "integer" an int, "string" a character string, "float" a double.
const LWXPanelDataDesc ConversionTask::xDesc[] = {
    {kSource, "Source:", "integer"},
    {kImage, "Image", "integer"},
    {kInputFile, "Input File", "string"},
    {kDestination, "Destination:", "integer"},
    {kJ2KTarget, "Output File", "string"},
    {kJ2KRatio, "Compression Ratio 1:", "integer"},
    {kCompression, "Compression:", "integer"},
    {kEXRTarget, "Output File", "string"},
    {kTileSize, "Tile Size", "integer"},
    {kSourceGamma, "Source Image Gamma", "float"},
    {kTargetGamma, "Target Image Gamma", "float"},
    {0, nullptr, nullptr},
};

// The table is a static local, built on the first call, so the returned pointer stays valid
// afterwards. Within an entry a zero word ends a list of ids, and the null pointer ends the whole
// table, so new entries go before it.
const XPanelHintWord* ConversionTask::xhint() {
  static const XPanelHintWord hints[] = {
      W(hostapi::kHintStringList), W(kSource), xpPtr(SourceStrings), W(0),
      W(hostapi::kHintStringList), W(kCompression), xpPtr(CompressionStrings), W(0),
      W(hostapi::kHintStringList), W(kTileSize), xpPtr(TileSize), W(0),
      W(hostapi::kHintPopFunctions), W(kImage), xpFunc(&hkit::PopUpCallback::PopCount),
      xpFunc(&hkit::PopUpCallback::PopName),
      W(hostapi::kHintButton), W(kConvertButton), xpFunc(&hkit::XPanelInterface::LWXPanelBtnClickFunc),
      W(hostapi::kHintFileRequest), W(kInputFile), W(0), xpPtr("Conversion source file"), xpPtr("Images"), W(0),
      W(hostapi::kHintThumbnail), W(kInfoArea), W(0), xpInt(static_cast<std::int32_t>(0x80000004u)),
      W(hostapi::kHintDraw), W(kInfoArea), xpFunc(&hkit::XPanelInterface::LWXPanelControlDrawFunc),
      W(hostapi::kHintMinimum), W(kSourceGamma), W(0),
      W(hostapi::kHintMinimum), W(kTargetGamma), W(0),
      W(hostapi::kHintLimitFlags), W(kSourceGamma), W(1), W(0),
      W(hostapi::kHintLimitFlags), W(kTargetGamma), W(1), W(0),
      W(hostapi::kHintStack), W(kSourceStack), W(kSource), W(0), W(kImage), W(kInputFile), W(0),
      W(hostapi::kHintGroup), W(kSourceGroup), W(kSource), W(kSourceStack), W(0),
      W(hostapi::kHintGroup), W(kTargetGroup), W(kEXRTarget), W(kCompression), W(kTileSize), W(kSourceGamma),
      W(kTargetGamma), W(0),
      W(hostapi::kHintLayoutFrame), W(kInfoArea), W(0),
      nullptr,
  };
  return hints;
}

// runModal applies this after the panel has been created with xhint's table and before the hint of
// the flow. A control deleted here must not be named in the order list that follows.
const XPanelHintWord* ConversionTask::onlyExrHint() {
  static const XPanelHintWord hints[] = {
      W(hostapi::kHintFileRequest), W(kEXRTarget), W(1), xpPtr("Conversion destination file"), xpPtr("*.exr"), W(0),
      W(hostapi::kHintDelete), W(kDestination),
      W(hostapi::kHintDelete), W(kJ2KTarget),
      W(hostapi::kHintDelete), W(kJ2KRatio),
      W(hostapi::kHintOrder), W(0), W(kInfoArea), W(kSourceGroup), W(kTargetGroup), W(kConvertButton), W(0),
      nullptr,
  };
  return hints;
}

// The two modal flows give hints of the same content, each its own table.
const XPanelHintWord* ConversionTask::directFileHint() {
  // In a modal flow confirming the panel starts the conversion, so the button goes. The flow has
  // already fixed inType, so the "Source:" popup goes too.
  static const XPanelHintWord hints[] = {
      W(hostapi::kHintDelete), W(kConvertButton),
      W(hostapi::kHintDelete), W(kSource),
      W(hostapi::kHintLabel), W(0), xpPtr(kConverter), W(0),
      nullptr,
  };
  return hints;
}

const XPanelHintWord* ConversionTask::directImageHint() {
  static const XPanelHintWord hints[] = {
      W(hostapi::kHintDelete), W(kConvertButton),
      W(hostapi::kHintDelete), W(kSource),
      W(hostapi::kHintLabel), W(0), xpPtr(kConverter), W(0),
      nullptr,
  };
  return hints;
}

// ---- construction ----

ConversionTask::ConversionTask(hkit::BaseMonitor* m) : monitor(m) {}

// The order matters: hostImageFacts reads LWSource, and ValidateSource names a target only when
// those facts left a format text in entry 0.
ConversionTask::ConversionTask(hkit::Image& image, hkit::BaseMonitor* m) : monitor(m) {
  LWSource.setImage(image.getImage());
  inType = 0;
  hostImageFacts();
  ValidateSource();
}

// The probe fills entry 1 of sourceInfo. If it leaves the format empty, the job exists but has no
// valid source, and EXRTarget stays unnamed.
ConversionTask::ConversionTask(const std::string& file, hkit::BaseMonitor* m) : monitor(m) {
  inType = 1;
  setFileName(FileSource, file);
  zantoMapConverter::isValidFile(fileOf(FileSource), sourceInfo[1], monitor);
  ValidateSource();
}

ConversionTask::ConversionTask(const std::string& file, hkit::BaseMonitor* m, const ConversionSettings& settings)
    : monitor(m) {
  outType = settings.destination;
  J2KECWRatio = settings.compressionRatio;
  EXRCompression = compressionIndex(settings.compression);
  EXRTileSize = tileSizeIndex(settings.tileSize);
  // The inverse gammas in settings are not read; the setters compute them, so that each pair
  // agrees.
  setSourceGamma(settings.sourceGamma);
  setTargetGamma(settings.targetGamma);
  inType = 1;
  setFileName(FileSource, file);
  zantoMapConverter::isValidFile(fileOf(FileSource), sourceInfo[1], monitor);
  ValidateSource();
  // This names the target even when the probe found no valid source, which ValidateSource does not
  // do. The folder is joined by plain concatenation and so must bring its own "/": "/out/" and
  // "a.png" give "/out/a.png", which becomes "/out/a.exr".
  if (settings.outputFolder.empty())
    updateOutFileNames(FileSource.getFullName());
  else
    updateOutFileNames(settings.outputFolder + FileSource.getFileName());
}

// Value and inverse change together here; assigning SourceGamma directly would leave the old
// inverse behind.
void ConversionTask::setSourceGamma(float g) {
  SourceGamma = g;
  invSourceGamma = InverseGamma(g);
}

void ConversionTask::setTargetGamma(float g) {
  TargetGamma = g;
  invTargetGamma = InverseGamma(g);
}

void ConversionTask::hostImageFacts() {
  imageInfo& info = sourceInfo[0];
  if (!LWSource) {
    // Clearing the format is what makes isValidSource answer false; the remaining facts keep their
    // old values and must not be used then.
    info.format.clear();
    return;
  }
  info.format = "Loaded Image";
  LWSource.getSize(info.width, info.height);
  // A colour image with alpha gives 3 + 1 = 4 channels, a grey one without alpha gives 1.
  info.channels = (LWSource.isColour() ? 3 : 1) + (LWSource.hasAlpha() ? 1 : 0);
  info.bytesPerChannel = 4;
}

// ---- queries ----

bool ConversionTask::isValidSource() const {
  // The range test must come first because inType is also the array index, and Load and DataSet
  // store it without a check of their own.
  return (inType == 0 || inType == 1) && !sourceInfo[static_cast<std::size_t>(inType)].format.empty();
}

// The result refers to one static string, so the next call, for whichever job, replaces the text.
// Copy it to keep it.
std::string& ConversionTask::getSourceDescription() {
  static std::string description;
  description.clear();
  if (!isValidSource())
    description = "\003(c:Ic_CHAN_MOTION_X)No source image";
  else if (inType == 0)
    description = text(LWSource.getName());
  else if (inType == 1)
    description = FileSource.getRelativeName();
  return description;
}

// Both target kinds write EXRTarget (there is no J2K/ECW writer), so both describe it.
std::string& ConversionTask::getTargetDescription() {
  static std::string description;
  if (!isValidSource())
    description = "\003(c:Ic_CHAN_MOTION_X)No target image";
  else if (outType == 0 || outType == 1)
    description = EXRTarget.getRelativeName();
  return description;
}

std::string& ConversionTask::getTargetFormat() {
  static std::string format;
  if (outType == 0)
    format = "J2K/ECW";
  else if (outType == 1)
    format = "OpenEXR";
  return format;
}

std::string ConversionTask::sourceFile() {
  // This makes the same choice as Convert: without an image, even source kind 0 falls back to
  // FileSource. The two must stay alike, since Convert compares this name with the target to
  // protect the source.
  if (inType == 0 && LWSource) return zantoCore::resolveName(text(LWSource.getFileName(0)));
  return fileOf(FileSource);
}

std::string ConversionTask::targetFile() { return fileOf(EXRTarget); }

// ---- target naming ----

void ConversionTask::updateOutFileNames(const std::string& name) {
  setFileName(EXRTarget, name);
  // The "_tiled" suffix keeps the suggested target apart from an OpenEXR source: "a.exr" gives
  // "a_tiled.exr", "a.png" gives "a.exr". "A.EXR" gives "A.exr", which is the source itself on a
  // file system that ignores letter case; Convert catches that through SameFile.
  EXRTarget.setExtension(hkit::FileName::extractExtension(EXRTarget.getFileName()) == ".exr" ? "_tiled.exr" : ".exr");
}

// Replaces whatever target name was set before, including one typed by the user. Without a valid
// source the old name stays.
void ConversionTask::ValidateSource() {
  if (!isValidSource()) return;
  if (inType == 0 && LWSource) {
    // Without a file name for the image (one made in the host), its name stands in.
    std::string base = text(LWSource.getFileName(0));
    if (base.empty()) base = text(LWSource.getName());
    // An image with neither a file name nor a name leaves the target as it was.
    if (!base.empty()) updateOutFileNames(base);
  } else {
    updateOutFileNames(FileSource.getFullName());
  }
}

// ---- overwrite permission ----

bool ConversionTask::askOverwrite() {
  // Only an answer of 1 counts as yes; any other return value keeps the file.
  return hkit::LWMessage::YesNo("Overwrite file?", EXRTarget.getRelativeNameC(), "exists, would you like to overwrite it?") ==
         1;
}

bool ConversionTask::overWriteTarget(bool force) {
  if (force || (outType != 0 && outType != 1)) {
    // Nothing of another kind is ever written.
    overwriteAllowed = true;
    return true;
  }
  // A permission already given is not asked for again until Convert uses it up or DataSet takes a
  // new target name.
  if (overwriteAllowed) return true;
  if (hkit::FileName::Exists(fileOf(EXRTarget))) {
    overwriteAllowed = askOverwrite();
    return overwriteAllowed;
  }
  // False here means that no permission was needed, not that writing is impossible: Convert asks
  // only about a target that exists.
  return false;
}

// ---- running ----

bool ConversionTask::Convert(ConversionStatus& status) {
  status.ok = false;
  // The writer works on a raw pointer to the reader. Declaring the reader first means it is
  // destroyed last, and the explicit resets below keep the same order.
  std::unique_ptr<ConversionReader> reader;
  std::unique_ptr<EXRWriter> writer;
  bool reachedWriter = false;
  // Ends a run early: the error text replaces the message built so far, and both objects are
  // released before the caller gets control back.
  auto fail = [&](const char* message, bool box) {
    if (box) hkit::LWMessage::Error(kConverter, message);
    status.message = message;
    writer.reset();
    reader.reset();
    return false;
  };
  try {
    // The file the picture comes from: never the target.
    const std::string source = sourceFile();
    if (inType == 0 && LWSource) {
      reader = std::make_unique<LWImageReader>(LWSource);
      status.message = text(LWSource.getName());
    } else if (inType == 0 || inType == 1) {
      // The probes need somewhere to put their facts; a scratch object leaves the sourceInfo shown
      // in the panel unchanged.
      imageInfo scratch;
      if (EXRReader::isValidFile(source, scratch)) {
        reader = std::make_unique<EXRReader>(source);
      } else if (PNGReader::isValidFile(source, scratch)) {
        reader = std::make_unique<PNGReader>(source);
      } else {
        // The host's image loaders, tried in turn; kept only when one read the file.
        auto loaded = std::make_unique<LWFileReader>(source, monitor);
        // The reader is still null at this point, and the rejected loader is freed by its own
        // pointer on return.
        if (!loaded->isValidSource()) return fail(kNoSource, true);
        reader = std::move(loaded);
      }
      status.message = FileSource.getRelativeName();
    } else {
      return fail(kNoSource, true);
    }
    status.message += " -> ";
    if (monitor) monitor->done();
    if (outType != 0 && outType != 1) return fail(kInvalidWriter, true);

    const std::string target = targetFile();
    // The second test catches a name that has a path but no file part.
    if (target.empty() || EXRTarget.getFileName().empty()) return fail(kNoTarget, true);
    // This has to be settled before the writer is created. The reader delivers the picture in
    // bands while the target is being written, so writing over the source would destroy rows not
    // yet read.
    if (SameFile(target, source)) return fail(kSameFile, true);
    // The tests run from left to right, so the question appears only when no permission was given
    // and the target exists. A yes holds for this run alone, as it is not stored. A no ends the
    // run without an error box, since the user has just decided.
    if (!overwriteAllowed && hkit::FileName::Exists(target) && !askOverwrite()) {
      status.message = kNoPermission + EXRTarget.getRelativeName();
      reader.reset();
      return false;
    }

    // Set before the writer is constructed, so that an exception from its constructor also counts
    // as an attempt to write. The indexes are clamped once more below because the fields are
    // public and can be set without passing a clamp.
    reachedWriter = true;
    // Box weights: each level pixel is the exact average of its 2^L x 2^L block.
    writer = std::make_unique<EXRWriter>(reader.get(), monitor, target,
                                         EXR_CompModes[static_cast<std::size_t>(compressionIndex(EXRCompression))],
                                         TileSizeInt[static_cast<std::size_t>(tileSizeIndex(EXRTileSize))],
                                         EXR_FILTER_BOX);
    status.message += EXRTarget.getRelativeName();
    const bool result = writer->WriteNow(status.message, SourceGamma, TargetGamma);
    // A permission covers one run, whether it succeeded or not; the next run onto the same file
    // asks again.
    overwriteAllowed = false;
    if (result) status.message += " : Successful";
    status.ok = result;
    writer.reset();
    reader.reset();
    return result;
  } catch (const std::exception& e) {
    // Both objects are released before the message box opens, so they are not kept alive while it
    // waits for the user. The status still says not ok from the start of the run.
    writer.reset();
    reader.reset();
    // A failure before the writer, such as an unreadable source, has not touched the target, so a
    // permission given earlier remains for the next try.
    if (reachedWriter) overwriteAllowed = false;
    hkit::LWMessage::Error("zantoMap Converter Exception", e.what());
    return false;
  }
}

// ---- saved settings ----

const char* ConversionTask::Save(const hkit::SaveState& state) {
  // Load reports any number above 1 as coming from a newer version, so the two places change
  // together.
  const short version = 1;
  state.beginBlk(block(kVERS), true);
  state.writeI2(&version, 1);
  state.endBlk();
  state.beginBlk(block(kINTP), true);
  state.writeI4(&inType, 1);
  state.endBlk();
  state.beginBlk(block(kOUTP), true);
  state.writeI4(&outType, 1);
  state.endBlk();
  const char* error = state.WriteItem(block(kFILS), FileSource, false);
  // The image is stored as the number SetPopUp returns, the same one the panel gets from DataGet,
  // and Load passes it back to GetPopUp.
  const int row = LWSource.SetPopUp();
  state.beginBlk(block(kLWSI), true);
  state.writeI4(&row, 1);
  state.endBlk();
  state.beginBlk(block(kEXCO), true);
  state.writeI4(&EXRCompression, 1);
  state.endBlk();
  state.beginBlk(block(kEXTS), true);
  state.writeI4(&EXRTileSize, 1);
  state.endBlk();
  const char* targetError = state.WriteItem(block(kEXTA), EXRTarget, false);
  state.beginBlk(block(kSGAM), true);
  state.writeFP(&SourceGamma, 1);
  state.endBlk();
  state.beginBlk(block(kTGAM), true);
  state.writeFP(&TargetGamma, 1);
  state.endBlk();
  // The second name is written even if the first reported an error, so the blocks in between and
  // after are still saved; the earlier error is the one returned.
  return error ? error : targetError;
}

// Writes the same blocks as Save without the source file, the image row and the target name. Load
// reads both forms, and for this one its sourceRead stays false and EXRTarget is untouched.
const char* ConversionTask::SaveSettings(const hkit::SaveState& state) {
  const short version = 1;
  state.beginBlk(block(kVERS), true);
  state.writeI2(&version, 1);
  state.endBlk();
  state.beginBlk(block(kINTP), true);
  state.writeI4(&inType, 1);
  state.endBlk();
  state.beginBlk(block(kOUTP), true);
  state.writeI4(&outType, 1);
  state.endBlk();
  state.beginBlk(block(kEXCO), true);
  state.writeI4(&EXRCompression, 1);
  state.endBlk();
  state.beginBlk(block(kEXTS), true);
  state.writeI4(&EXRTileSize, 1);
  state.endBlk();
  state.beginBlk(block(kSGAM), true);
  state.writeFP(&SourceGamma, 1);
  state.endBlk();
  state.beginBlk(block(kTGAM), true);
  state.writeFP(&TargetGamma, 1);
  state.endBlk();
  return nullptr;
}

const char* ConversionTask::Load(const hkit::LoadState& state) {
  const char* result = nullptr;
  // Set by either source block, so that a file with settings alone does not start a probe.
  bool sourceRead = false;
  // Blocks may come in any order, as each is dispatched by its id. The loop ends when findBlk
  // returns 0, and each block found is closed by the endBlk at the bottom, including those the
  // switch ignores.
  while (FourCC id = state.findBlk(idroot)) {
    switch (id) {
      case kVERS: {
        short version = 0;
        state.readI2(&version, 1);
        // A newer version is only noted: the loop goes on and takes every block it knows, and the
        // text is returned at the end.
        if (version > 1) result = kNewerVersion;
        break;
      }
      case kINTP: state.readI4(&inType, 1); break;
      case kOUTP: state.readI4(&outType, 1); break;
      case kEXCO:
        state.readI4(&EXRCompression, 1);
        // A number from a file can lie outside the table: -1 becomes 0, and one past the end
        // becomes the last mode.
        EXRCompression = compressionIndex(EXRCompression);
        break;
      case kEXTS:
        state.readI4(&EXRTileSize, 1);
        EXRTileSize = tileSizeIndex(EXRTileSize);
        break;
      case kFILS:
        state.read(FileSource);
        sourceRead = true;
        break;
      case kLWSI: {
        int row = 0;
        state.readI4(&row, 1);
        LWSource.GetPopUp(row);
        sourceRead = true;
        break;
      }
      case kEXTA: state.read(EXRTarget); break;
      case kSGAM: {
        // Starts at 1, meaning no correction, so a read that delivers nothing does not leave an
        // undefined gamma.
        float g = 1.0f;
        state.readFP(&g, 1);
        setSourceGamma(g);
        break;
      }
      case kTGAM: {
        float g = 1.0f;
        state.readFP(&g, 1);
        setTargetGamma(g);
        break;
      }
      // The J2K blocks are listed in idroot, so they are found, but their contents are passed
      // over.
      default: break;
    }
    state.endBlk();
  }
  // The source is examined only after the loop, because both its kind and its name must be known
  // and their blocks may come in either order.
  if (inType == 0) {
    if (sourceRead && LWSource)
      hostImageFacts();
    else
      sourceInfo[0].format.clear();
  } else if (sourceRead) {
    zantoMapConverter::isValidFile(fileOf(FileSource), sourceInfo[1], monitor);
  }
  return result;
}

// ---- panel ----

void* ConversionTask::DataGet(unsigned int vid) {
  switch (vid) {
    // The popup number is computed rather than held in a field, so it needs shared storage whose
    // address can be returned. It holds until the next request for it by any job.
    case kImage: sharedPopup = LWSource.SetPopUp(); return &sharedPopup;
    case kInputFile: return const_cast<char*>(FileSource.getRelativeNameC());
    case kJ2KTarget: return const_cast<char*>(J2KECWTarget.getRelativeNameC());
    case kEXRTarget: return const_cast<char*>(EXRTarget.getRelativeNameC());
    case kJ2KRatio: return &J2KECWRatio;
    // The integer settings are returned as the addresses of the fields themselves, without a copy.
    case kSource: return &inType;
    case kDestination: return &outType;
    case kCompression: return &EXRCompression;
    case kTileSize: return &EXRTileSize;
    case kSourceGamma: sharedGamma = SourceGamma; return &sharedGamma;
    case kTargetGamma: sharedGamma = TargetGamma; return &sharedGamma;
    default: return nullptr;
  }
}

int ConversionTask::DataSet(unsigned int vid, void* value) {
  // Without a value nothing changes in the job.
  if (!value) return hostapi::kRefreshDefault;
  // The value's type is the control's: read an integer only where the control holds one.
  auto integer = [value] { return *static_cast<const int*>(value); };
  switch (vid) {
    case kImage:
      LWSource.GetPopUp(integer());
      hostImageFacts();
      ValidateSource();
      getXPanel().Refresh();
      return hostapi::kRefreshFull;
    case kInputFile: {
      const std::string name = static_cast<const char*>(value);
      // The same text delivered again would probe the file anew and overwrite a target name the
      // user may have edited since, so it stops here.
      if (name.empty() || name == lastInputFile) return hostapi::kRefreshFull;
      lastInputFile = name;
      setFileName(FileSource, name);
      // The probe must precede ValidateSource, which reads the format it leaves in entry 1.
      zantoMapConverter::isValidFile(fileOf(FileSource), sourceInfo[1], monitor);
      if (monitor) {
        monitor->close();
        monitor->Setup("zantoMap Conversion", 0, nullptr);
      }
      ValidateSource();
      getXPanel().Refresh();
      return hostapi::kRefreshFull;
    }
    case kJ2KTarget:
      setFileName(J2KECWTarget, static_cast<const char*>(value));
      // The permission was given for the old name and does not carry over to a new one.
      overwriteAllowed = false;
      return hostapi::kRefreshDefault;
    case kJ2KRatio: J2KECWRatio = integer(); return hostapi::kRefreshDefault;
    case kSource:
      // Stored as given; isValidSource rejects any kind other than 0 and 1 before it is used as an
      // index.
      inType = integer();
      ValidateSource();
      getXPanel().Refresh();
      return hostapi::kRefreshFull;
    case kDestination: outType = integer(); return hostapi::kRefreshFull;
    case kCompression: EXRCompression = compressionIndex(integer()); return hostapi::kRefreshDefault;
    case kTileSize: EXRTileSize = tileSizeIndex(integer()); return hostapi::kRefreshDefault;
    case kEXRTarget:
      setFileName(EXRTarget, static_cast<const char*>(value));
      overwriteAllowed = false;
      return hostapi::kRefreshDefault;
    // The control passes a double, as DataGet does in the other direction; reading it as a float
    // would misread the bytes.
    case kSourceGamma: setSourceGamma(static_cast<float>(*static_cast<const double*>(value))); return hostapi::kRefreshDefault;
    case kTargetGamma: setTargetGamma(static_cast<float>(*static_cast<const double*>(value))); return hostapi::kRefreshDefault;
    default: return hostapi::kRefreshDefault;
  }
}

void ConversionTask::ButtonClick(unsigned int cid) {
  if (cid != kConvertButton) return;
  // The status is dropped, since Convert shows its own boxes for the errors it detects and the
  // exceptions it catches.
  ConversionStatus status;
  Convert(status);
}

void ConversionTask::ControlDraw(unsigned int, hkit::XPDrawArea& area) {
  if (!isValidSource()) {
    const auto* zc = static_cast<const zantoCoreFuncs*>(hkit::LookupGlobal(ZANTOCORE_GLOBAL, hostapi::kLookupTransient));
    // The global can be absent, so both the table and its function pointer are tested; without
    // them the area stays undrawn.
    if (zc && zc->zc_draw_logo) zc->zc_draw_logo(area.region, area.width, area.height);
    return;
  }
  // The index is within range because isValidSource has just accepted inType.
  const imageInfo& info = sourceInfo[static_cast<std::size_t>(inType)];
  // A loaded colour image with alpha reads, for example, "Loaded Image: 1920 x 1080 - 4 Channels @
  // 4 Bytes".
  const std::string line = info.format + ": " + std::to_string(info.width) + " x " + std::to_string(info.height) +
                           " - " + std::to_string(info.channels) + " Channels @ " +
                           std::to_string(info.bytesPerChannel) + " Bytes";
  area.drawBox(kInfoBackground, 0, 0, area.width, area.height);
  // Aligns the text to the right with a margin of 4: in an area 300 wide, a text of 180 starts at
  // 300 - 180 - 4 = 116.
  area.drawText(line.c_str(), kInfoText, area.width - area.textWidth(line.c_str()) - 4, 4);
}

// ---- modal flows ----

bool ConversionTask::runModal(const XPanelHintWord* flowHint, std::string& target) {
  CreateViewXPanel(xControls, xDesc, xhint(), false);
  hkit::XPanel& panel = getXPanel();
  if (panel) {
    panel.Hint(0, onlyExrHint());
    panel.Hint(0, flowHint);
  }
  // The image popup calls the PopUpCallback functions registered in xhint, so the pointer is
  // converted to that base class, whose part of the object may lie at a different address than
  // LWSource itself.
  panel.SetUserData(kImage, static_cast<hkit::PopUpCallback*>(&LWSource));
  panel.setOwned(true);
  // When the panel is not confirmed, target keeps the caller's value.
  if (!panel.Post()) return false;
  if (outType != 0 && outType != 1) return false;
  // Read only after the panel closes, because the user may have changed the name in it. It is set
  // before the run, so the caller gets the name even when the conversion then fails.
  target = fileOf(EXRTarget);
  ConversionStatus status;
  return Convert(status);
}

bool ConversionTask::Convert(const std::string& file, std::string& target) {
  setFileName(FileSource, file);
  // The panel of this flow has no "Destination:" popup, so an earlier choice of another kind could
  // not be corrected there.
  outType = 1;
  inType = 1;
  if (monitor) {
    monitor->close();
    monitor->Setup("zantoMap: Scanning image....", 0, nullptr);
  }
  // An unreadable file ends the flow before any panel appears, with target untouched.
  if (!zantoMapConverter::isValidFile(fileOf(FileSource), sourceInfo[1], monitor)) return false;
  if (monitor) {
    monitor->close();
    monitor->Setup("zantoMap Conversion", 0, nullptr);
  }
  ValidateSource();
  return runModal(directFileHint(), target);
}

bool ConversionTask::Convert(hkit::Image& image, std::string& target) {
  // A caller may pass the job's own LWSource, which must not be set from itself.
  if (&image != &LWSource) LWSource.setImage(image.getImage());
  inType = 0;
  hostImageFacts();
  ValidateSource();
  return runModal(directImageHint(), target);
}
