// The converter's static operations: the source probe the jobs use, and the single-image
// conversion behind the core's conversion services (a file, or an image loaded in the
// host, converted after the user confirmed the modal conversion panel). The conversion
// unit hands both Convert forms to the core services while the module loads.
#pragma once
#include <string>

#include "conversion/imageInfo.h"
#include "framework/BaseMonitor.h"
#include "framework/Image.h"

class zantoMapConverter {
 public:
  // The settings carried from one single conversion to the next.
  static constexpr const char* kSettingsFile = "zantoMapSingleConv.cfg";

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
};
