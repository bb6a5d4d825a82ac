/*
 * Carries out two panel commands that report to the user in host dialogs: one frees the core's
 * memory and tells how much was released, the other lists the properties of an image. Both reach
 * the core only through the table passed in; without it the first does nothing and the second
 * shows an error.
 */
#include "mapping/PanelCommands.h"

#include <cstdio>
#include <string>

#include "framework/AboutPanel.h"
#include "framework/LWMessage.h"
#include "framework/SizeText.h"
#include "mapping/CoreServices.h"

using zantoMap::orEmpty;

void menuFreeMemory(const zantoCoreFuncs* core) {
  if (!core) return;
  // Must be read before the free, since the released amount is worked out from the readings on
  // both sides of it.
  const std::uint64_t before = core->zc_memUsed(nullptr);
  core->zc_memFree(nullptr);
  const std::uint64_t released = releasedBytes(before, core->zc_memUsed(nullptr));
  const std::string text = krv::SizeText(static_cast<double>(released)) + " Released";
  hkit::LWMessage::Info("zantoMap:", text.c_str());
}

namespace {
std::string format(const char* pattern, auto... args) {
  // Longer text is cut to 2047 characters and still terminated.
  char text[2048];
  std::snprintf(text, sizeof text, pattern, args...);
  return text;
}
}  // namespace

void menuImageInfo(const zantoCoreFuncs* core, zantoCoreImage* image) {
  if (!core || !image) {
    hkit::LWMessage::Error("Sorry, I can't show information.",
                           "You need to have an image selected in\nto view information about it.");
    return;
  }
  const int width = core->zc_getWidth(image);
  const int height = core->zc_getHeight(image);
  const int bands = core->zc_getBands(image);
  // The cast comes first so that the whole product is a double; 40000 x 40000 x 4 would already
  // overflow an int.
  const double raw = static_cast<double>(height) * width * bands * core->zc_getPixelDepth(image);
  // For the share both figures are scaled by 2^-20: 1048576 bytes in use of 4194304 raw give 1 / 4
  // * 100 = 25%.
  const std::uint64_t used = core->zc_memUsed(image);
  // An image without a source has no raw size: no share rather than a division by zero.
  const double share =
      raw > 0 ? static_cast<double>(static_cast<float>(used) * 9.536743e-7f) / (raw * 9.5367431640625e-7) * 100.0
              : 0.0;
  const std::string lines[] = {
      format("Image: %s", orEmpty(core->zc_getName(image))),
      format("File: %s", orEmpty(core->zc_getFileName(image))),
      format("Image Type: %s", orEmpty(core->zc_getType(image))),
      format("Size: %i x %i Pixels - %i Bands - %s", width, height, bands,
             orEmpty(core->zc_getPixelFormatName(image))),
      format("Raw Size: %s - Compression: 1:%i", krv::SizeText(raw).c_str(), core->zc_getCompression(image)),
      format("Actual RAM Used: %s (%.2f%% of the raw image size)", krv::SizeText(static_cast<double>(used)).c_str(),
             share),
  };
  // The extra element stays null after the last text. The pointers borrow from lines, which must
  // outlive the panel.
  const char* texts[std::size(lines) + 1] = {};
  for (std::size_t i = 0; i < std::size(lines); ++i) texts[i] = lines[i].c_str();
  hkit::AboutPanel panel("zantoMap: Image information", texts, nullptr, 0, 0);
  panel.Open();
}
