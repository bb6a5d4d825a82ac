// The image source over a tiled, mip-mapped OpenEXR file. Level sizes and tile counts
// are the file's own, so files of either level rounding sample correctly. The file is
// opened and validated once, its headers checked first (ExrHeaderCheck.h); single tiles
// are read and decoded through the library's core context over the same opened file,
// which any number of threads use at once, so ReadTile takes no lock (tiles of B44 and
// DWA files go through the library's tiled reader, under the provider lock). The
// reduced picture reads only the tiles that hold its samples, one tile at a time.
#pragma once
#include <ImfForward.h>

#include <map>
#include <memory>
#include <string>

#include "core/ImageProvider.h"

class SourceFile;
class SourceFileStream;
struct _priv_exr_context_t;

class EXRProvider : public ImageProvider {
 public:
  // Opens the path; the caller tests Accept first. A file that does not open leaves an
  // empty source (IsOpen() false).
  explicit EXRProvider(std::string path);
  ~EXRProvider() override;

  // A complete, single-part, flat, tiled OpenEXR file with mip-mapped levels, and a
  // regular file (anything else is refused before it is read). Exceptions of the library
  // (unreadable or damaged file) pass to the caller, and so does the refusal of a header
  // that claims more than the file holds or tiles above exrcheck::kMaxTileEdge
  // (ExrHeaderCheck.h).
  static bool Accept(std::string path);

  bool Open(std::string path) override;
  bool ReadPixmap(float* pixels, int width, int height) override;
  bool ReadTile(SimpleImage* tile, int tileX, int tileY, int level) override;
  int GetNumTilesX(int level) const override;
  int GetNumTilesY(int level) const override;
  int GetTileWidth() const override;
  int GetTileHeight() const override;
  int GetLevelWidth(int level) const override;
  int GetLevelHeight(int level) const override;

  // Builds the groups of one layer from its channels (channel name to channel number).
  virtual void initLayers(const std::string& layer, const std::map<std::string, int>& channels);
  using ImageProvider::initLayers;

  bool IsOpen() const { return file_ != nullptr; }

 private:
  // The file is opened once; everything of this source reads it through file_.
  std::shared_ptr<SourceFile> source_;
  std::unique_ptr<SourceFileStream> stream_;
  std::unique_ptr<Imf::TiledInputFile> file_;
  _priv_exr_context_t* core_ = nullptr;  // the core context; tile reads
};
