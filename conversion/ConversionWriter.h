// The abstract target of a conversion. Its Image part is the output channel set the
// derived writer fills in: the source width, one channel per distinct source channel name
// in the output pixel type, and a storage height of 1 that is never written; GetHeight()
// answers the source height.
#pragma once
#include <cstdint>
#include <string>

#include "conversion/ConversionReader.h"
#include "core/Image.h"
#include "framework/BaseMonitor.h"

class ConversionWriter : public Image {
 public:
  // Neither the reader nor the monitor is owned; both outlive the writer.
  ConversionWriter(ConversionReader* source, hkit::BaseMonitor* progress)
      : Image(source->GetWidth(), 1), reader(source), fullHeight(source->GetFullHeight()), monitor(progress) {}
  ~ConversionWriter() override = default;

  // Converts the whole source; true when it ran to its end, false when the user stopped
  // it. The message is left to the caller.
  virtual bool WriteNow(std::string& /*message*/, float /*sourceGamma*/, float /*targetGamma*/) { return false; }
  virtual bool WriteLine(Image& /*band*/) { return false; }
  int GetHeight() const override { return fullHeight; }

 protected:
  ConversionReader* reader;
  std::int32_t fullHeight;
  hkit::BaseMonitor* monitor;
  // Set when the user stops the conversion during WriteNow.
  bool cancelled = false;
};
