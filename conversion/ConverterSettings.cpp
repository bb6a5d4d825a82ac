// The blocks of "zantoMapConv.cfg": the batch converter's two run options and its queue.
#include <exception>

#include "conversion/zantoMapConverter.h"

namespace {

constexpr FourCC kVERS = hostapi::fourCC('V', 'E', 'R', 'S');
constexpr FourCC kSTOW = hostapi::fourCC('S', 'T', 'O', 'W');
constexpr FourCC kSTRM = hostapi::fourCC('S', 'T', 'R', 'M');
constexpr FourCC kITEM = hostapi::fourCC('I', 'T', 'E', 'M');

const LWBlockIdent kBlocks[] = {
    {kVERS, "Version"}, {kSTOW, "Overwrite"}, {kSTRM, "RemoveFromList"}, {kITEM, "ListEntry"}, {0, nullptr},
};

constexpr const char* kNewerVersion = "The settings file is from a newer version of zantoMap";

void writeSwitch(const hkit::SaveState& state, const LWBlockIdent& ident, bool on) {
  const unsigned char value = on ? 1 : 0;
  state.beginBlk(ident, true);
  state.writeU1(&value, 1);
  state.endBlk();
}

bool readSwitch(const hkit::LoadState& state) {
  unsigned char value = 0;
  state.readU1(&value, 1);
  return value == 1;
}

}  // namespace

const char* LoadConverterSettings(const hkit::LoadState& state, hkit::BaseMonitor* monitor, ConverterSettings& settings) {
  settings.queue.clear();
  const char* result = nullptr;
  while (FourCC id = state.findBlk(kBlocks)) {
    switch (id) {
      case kVERS: {
        short version = 0;
        state.readI2(&version, 1);
        if (version > 1) result = kNewerVersion;
        break;
      }
      case kSTOW: settings.overwrite = readSwitch(state); break;
      case kSTRM: settings.removeAfterSuccess = readSwitch(state); break;
      case kITEM: {
        // The only text a job's Load answers is the newer version's, after applying every
        // block it knows: such a job is kept like the rest of a newer file. A probe that
        // throws leaves a file that is not a picture: that job is dropped.
        hkit::Reference<ConversionTask> job(new ConversionTask(monitor));
        try {
          state.read(*job);
          settings.queue.push_back(job);
        } catch (const std::exception&) {
        }
        break;
      }
      default: break;
    }
    state.endBlk();
  }
  return result;
}

void SaveConverterSettings(const hkit::SaveState& state, const ConverterSettings& settings) {
  const short version = 1;
  state.beginBlk(kBlocks[0], true);
  state.writeI2(&version, 1);
  state.endBlk();
  writeSwitch(state, kBlocks[1], settings.overwrite);
  writeSwitch(state, kBlocks[2], settings.removeAfterSuccess);
  for (const hkit::Reference<ConversionTask>& job : settings.queue) state.WriteItem(kBlocks[3], *job, false);
}
