// zmhost: the command-line host. Loads the built module as LightWave does and drives it.
#include <ImfHeader.h>
#include <ImfTiledInputFile.h>

#include <cstdio>
#include <cstring>
#include <exception>
#include <filesystem>
#include <iterator>
#include <string>

#include "core/zantoCoreFuncs.h"
#include "framework/SizeText.h"
#include "simhost/Host.h"
#include "simhost/Module.h"
#include "simhost/Monitors.h"

namespace {

int usage() {
  std::fprintf(stderr,
               "usage: zmhost COMMAND [ARGS]\n"
               "  servers [MODULE]  list the module's servers (class, name, tags)\n"
               "  info FILE [MODULE]  open FILE through the module's core services and describe it\n"
               "MODULE defaults to the built module, %s\n",
               ZM_DEFAULT_MODULE);
  return 2;
}

int servers(const std::string& path) {
  simhost::Host host;
  // Progress monitors the module opens are drawn as a bar on the terminal.
  host.service<simhost::Monitors>().drawTo(stderr);
  simhost::Module module;
  if (!module.loadFile(path)) {
    std::fprintf(stderr, "zmhost: %s\n", module.error().c_str());
    return 1;
  }
  std::printf("%zu server(s) in %s\n", module.servers().size(), path.c_str());
  for (const ServerRecord& r : module.servers()) {
    std::printf("%s\t%s", r.className, r.name ? r.name : "");
    for (const ServerTagInfo* t = r.tags; t && t->string; ++t) std::printf("\t[0x%x] %s", t->tag, t->string);
    std::printf("\n");
  }
  module.shutdown();
  return 0;
}

const char* compressionName(int c) {
  static const char* const names[] = {"none", "rle", "zips", "zip", "piz", "pxr24", "b44", "b44a", "dwaa", "dwab"};
  return c >= 0 && c < static_cast<int>(std::size(names)) ? names[c] : "other";
}

// The layers of one of the image's two lists, each with its channel groups.
void printLayers(const zantoCoreFuncs& zc, zantoCoreImage* image, bool colour) {
  const int layers = zc.zc_layer_pop_cnt(image, colour);
  std::printf("%s layers: %d\n", colour ? "colour" : "group", layers);
  for (int l = 0; l < layers; ++l) {
    const char* name = zc.zc_layer_pop_name(image, l, colour);
    std::printf("  \"%s\":", name ? name : "");
    const int groups = zc.zc_channel_pop_cnt(image, l, colour);
    for (int g = 0; g < groups; ++g) {
      const char* group = zc.zc_channel_pop_name(image, l, g, colour);
      std::printf("%s %s (%d)", g ? "," : "", group ? group : "",
                  zc.zc_getNumChannels(zc.zc_getChannelGroup(image, l, g, colour)));
    }
    std::printf("\n");
  }
}

// Opens the file as every server does: through the "zantoMapCoreServices" table that the
// module's global server hands out.
int info(const std::string& file, const std::string& modulePath) {
  simhost::Host host;
  std::error_code ec;
  const std::string path = std::filesystem::absolute(file, ec).lexically_normal().string();
  simhost::Module module;
  if (!module.loadFile(modulePath)) {
    std::fprintf(stderr, "zmhost: %s\n", module.error().c_str());
    return 1;
  }
  const auto* zc = static_cast<const zantoCoreFuncs*>(simhost::Host::globalLookup(ZANTOCORE_GLOBAL, 0));
  if (!zc || zc->zc_version() != ZANTOCORE_VERSION) {
    std::fprintf(stderr, "zmhost: %s offers no core services of version 0x%x\n", modulePath.c_str(), ZANTOCORE_VERSION);
    return 1;
  }
  zantoCoreImage* image = zc->zc_open(path.c_str());
  if (!image) {
    std::fprintf(stderr, "zmhost: %s: not a complete tiled, mip-mapped OpenEXR file\n", file.c_str());
    return 1;
  }
  // What the table does not report (level count, tile size, the file's compression)
  // comes from the file's header.
  int levels = 0, tileW = 0, tileH = 0, compression = -1;
  try {
    Imf::TiledInputFile in(path.c_str(), 1);
    levels = in.numLevels();
    tileW = static_cast<int>(in.tileXSize());
    tileH = static_cast<int>(in.tileYSize());
    compression = static_cast<int>(in.header().compression());
  } catch (const std::exception&) {
  }
  std::printf("name: %s\n", zc->zc_getName(image));
  std::printf("file: %s\n", zc->zc_getFileName(image));
  std::printf("type: %s\n", zc->zc_getType(image));
  std::printf("size: %d x %d\n", zc->zc_getWidth(image), zc->zc_getHeight(image));
  std::printf("levels: %d (tiles %d x %d)\n", levels, tileW, tileH);
  std::printf("channels: %d\n", zc->zc_getBands(image));
  std::printf("pixel format: %s (%d bytes)\n", zc->zc_getPixelFormatName(image), zc->zc_getPixelDepth(image));
  std::printf("compression: %s (1:%d)\n", compressionName(compression), zc->zc_getCompression(image));
  printLayers(*zc, image, true);
  printLayers(*zc, image, false);
  std::printf("memory used: %s\n", krv::SizeText(static_cast<double>(zc->zc_memUsed(image))).c_str());
  zc->zc_close(image);
  module.shutdown();
  return 0;
}

}  // namespace

int main(int argc, char** argv) {
  if (argc < 2) return usage();
  std::string cmd = argv[1];
  if (cmd == "servers") {
    return servers(argc > 2 ? argv[2] : ZM_DEFAULT_MODULE);
  }
  if (cmd == "info" && argc > 2) {
    return info(argv[2], argc > 3 ? argv[3] : ZM_DEFAULT_MODULE);
  }
  return usage();
}
