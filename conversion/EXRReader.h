// Conversion source over an OpenEXR file of any flat, single-part layout (scan lines or
// tiles, any channel names, UINT/HALF/FLOAT samples), read band by band straight into the
// band's channel stores. Channels keep the file's names, in the file's (name) order:
// UINT as Pixel::Int, HALF as Pixel::Half, FLOAT as Pixel::Float. Deep files and files of
// more than one part are refused with std::runtime_error; OpenEXR's own errors pass on.
// Only a regular file is read (a FIFO would block), and its headers are checked before
// the library reads them (core/ExrHeaderCheck.h): a header claiming more than the file
// holds is refused with std::runtime_error.
#pragma once
#include <OpenEXR/ImfInputFile.h>

#include <memory>
#include <string>

#include "conversion/ConversionReader.h"
#include "conversion/imageInfo.h"

class SourceFile;
class SourceFileStream;

// The opened, checked source file and the library's stream over it: a base of the reader,
// so that it exists before the library's file, which reads through the stream.
struct EXRReaderSource {
  explicit EXRReaderSource(const std::string& file);
  ~EXRReaderSource();
  std::shared_ptr<SourceFile> source;
  std::unique_ptr<SourceFileStream> stream;
};

class EXRReader : public ConversionReader, private EXRReaderSource, private Imf::InputFile {
 public:
  // False (info untouched) when the file is no OpenEXR file or its header cannot be read
  // as a flat, single-part file; otherwise fills format, width, height, channels and
  // bytesPerChannel and answers true. Never throws.
  static bool isValidFile(const std::string& file, imageInfo& info);

  explicit EXRReader(const std::string& file);
  ~EXRReader() override = default;

  void PrepareTarget(Image& target, int rows) override;
  void ReadNextScanlines(Image& target) override;
  std::string GetSourceFileName() const override { return fileName(); }
};
