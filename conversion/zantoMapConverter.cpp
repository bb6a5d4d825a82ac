#include "conversion/zantoMapConverter.h"

#include <exception>

#include "conversion/ConversionTask.h"
#include "conversion/EXRReader.h"
#include "conversion/LWFileReader.h"
#include "conversion/PNGReader.h"
#include "core/zantoCoreServices.h"
#include "framework/File.h"
#include "framework/Monitor.h"
#include "framework/SaveState.h"

namespace {

// A probe that throws has not accepted the file.
template <class Probe>
bool accepts(Probe probe) {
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
    hkit::File settings(zantoMapConverter::kSettingsFile, hkit::File::Read, hostapi::kTextIO);
    // A newer version's text is not shown: its blocks are applied all the same.
    if (settings.isOpen()) settings.Load(job);
  }
  const bool result = job.Convert(source, target);
  {
    hkit::File settings(zantoMapConverter::kSettingsFile, hkit::File::Write, hostapi::kTextIO);
    if (settings.isOpen()) {
      hkit::SaveState state(settings.getSaveState());
      job.SaveSettings(state);
    }
  }
  if (!result) target.clear();
  return result;
}

// The core's conversion services reach the two entry points from here on.
[[maybe_unused]] const bool registered = [] {
  zantoCoreSetConverter(zantoCoreConverter{
      [](std::string file, std::string& target) { return zantoMapConverter::Convert(file, target); },
      [](hkit::Image& image, std::string& target) { return zantoMapConverter::Convert(image, target); }});
  return true;
}();

}  // namespace

bool zantoMapConverter::isValidFile(const std::string& file, imageInfo& info, hkit::BaseMonitor* monitor) {
  info.format.clear();
  if (accepts([&] { return EXRReader::isValidFile(file, info); })) return true;
  if (accepts([&] { return PNGReader::isValidFile(file, info); })) return true;
  return accepts([&] { return LWFileReader::isValidFile(file, info, monitor); });
}

bool zantoMapConverter::Convert(const std::string& file, std::string& target) {
  std::string name = file;
  return singleConversion(name, target);
}

bool zantoMapConverter::Convert(hkit::Image& image, std::string& target) { return singleConversion(image, target); }
