// Conversion source for any picture one of the host's image loaders reads. The loaders
// are tried in name order; the first that reads the file sends its rows, in its own order
// and pace, inside its activation; each row is written at its place in a spool file, and
// the writer's bands are read back from that file afterwards, a bounded chunk at a time,
// so that the picture is never held in memory.
//
// Spool file, native byte order: "ZSPL", type, width, height (32-bit each), then the rows
// top row first, row y at 16 + y x rowSize, each as the loader sent it (the colour map of
// an indexed picture stays in memory). Offsets are 64-bit.
//
// The constructor, the callbacks, the probe and the destructor run on the interface
// thread; ReadNextScanlines may run on the writer's read-ahead thread, one call at a time.
#pragma once
#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "conversion/ConversionReader.h"
#include "conversion/LWImageLoaderHost.h"
#include "conversion/SpoolFile.h"
#include "conversion/imageInfo.h"
#include "framework/BaseMonitor.h"

class LWFileReader : public ConversionReader, public LWImageLoaderHost {
 public:
  // Bytes of one pixel by image type 0 to 6; other types carry nothing stored.
  static std::int64_t pixelSize(int type);

  // The probe: true when a loader reads the file, with its server name as the format and
  // the announced size, channels and sample size. Nothing is stored.
  static bool isValidFile(const std::string& file, imageInfo& info, hkit::BaseMonitor* monitor);

  // Has the file read by the first loader that can; isValidSource() says whether one did.
  // Throws when a loader's rows cannot be stored (a size that is not positive or too
  // large, a spool file that cannot be written) or a loader read the file without
  // announcing its size; no spool file is left then.
  LWFileReader(std::string file, hkit::BaseMonitor* monitor);
  ~LWFileReader() override = default;

  bool isValidSource() const override { return valid; }
  void PrepareTarget(Image& band, int rows) override;
  // Throws when rows beyond the picture are asked for or the spool file ends first (rows
  // a loader never sent at the end of its picture).
  void ReadNextScanlines(Image& band) override;

  void SizeSet() override;
  int SendLine(int line, void* pixels) override;
  int SendLine1(int line, const unsigned char* pixels, const unsigned char* alphaLine) override;
  int Done(int error) override;

  // Empty when there is no spool file.
  std::string getSpoolName() const { return spool ? spool->name() : std::string(); }
  std::int64_t getRowSize() const { return rowSize; }

  // How spool rows map onto band channels.
  enum RowLayout : std::int32_t { Grey = 0, RGB = 1, RGBA = 2, Indexed = 3, NoLayout = -1 };

 private:
  void writeRow(int line, const void* bytes);
  // After a loader failed: no spool, no size, no channels.
  void forgetLoad();
  template <class T>
  void copyScanlines(const unsigned char* row, Image& band, int line) const;

  std::unique_ptr<SpoolFile> spool;
  bool valid = false;
  std::int32_t rowLayout = NoLayout;
  std::int64_t rowSize = 0;
  std::int64_t dataOffset = 16;
  // Version 1 rows widened to RGBA.
  std::vector<unsigned char> widened;
  // Spool rows read back, at most about 1 MiB (or one row).
  std::vector<unsigned char> chunk;
};
