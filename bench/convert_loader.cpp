// Converts one picture into a tiled, mip-mapped OpenEXR file through an image-loader
// module, as a conversion of a picture in no format the module reads itself runs: the
// loader is installed by a temporary extension configuration, reads the picture into the
// spool file (in $TMPDIR, or /tmp), and the writer reads the spool back band by band
// (tile 64, gamma 1, gaussian levels). Ends with one line of figures, as convert does:
//
//   convert_loader MODULE SERVER SRC DST [tile] [compression index 0 .. 7, default 3 (ZIP)]
//                                  wall_s=.. cpu_s=.. peak_rss_kb=.. spool_bytes=..
//
// MODULE is the loader module's path, SERVER the name of its "ImageLoader" server (the
// test PNM loader is "TestPNMLoader").
//
// To compare with the direct PNG path, the same picture as a binary PPM (or PGM):
//
//   convert_loader --png-to-pnm SRC.png DST.ppm    an 8-bit RGB or grey PNG, band by band
//   convert_loader --png-to-pnm16 SRC.png DST.ppm  the same with 16-bit samples (v x 257),
//                                                  which the PNM loader sends as floats:
//                                                  12 spool bytes a pixel instead of 3
#include <stdlib.h>
#include <sys/resource.h>
#include <unistd.h>

#include <chrono>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <exception>
#include <filesystem>
#include <stdexcept>
#include <string>
#include <vector>

#include "conversion/EXRWriter.h"
#include "conversion/LWFileReader.h"
#include "conversion/PNGReader.h"
#include "framework/LightWave.h"
#include "simhost/Directories.h"
#include "simhost/Extensions.h"
#include "simhost/Host.h"

namespace {

void pngToPnm(const std::string& source, const std::string& target, bool wide) {
  PNGReader reader(source);
  const bool grey = FindChannel(reader, "Y") != nullptr;
  for (const NamedImageChannel* c : reader.GetChannelList())
    if (c->GetType() != Pixel::UChar || c->GetName() == "A")
      throw std::runtime_error(source + ": only 8-bit RGB or grey pictures without alpha are written as PNM");
  FILE* out = std::fopen(target.c_str(), "wb");
  if (!out) throw std::runtime_error("cannot create " + target);
  const int w = reader.GetWidth(), h = reader.GetFullHeight();
  std::fprintf(out, "P%c\n%d %d\n%d\n", grey ? '5' : '6', w, h, wide ? 65535 : 255);
  Image band;
  reader.PrepareTarget(band, 64);
  const std::vector<const char*> names = grey ? std::vector<const char*>{"Y"} : std::vector<const char*>{"R", "G", "B"};
  const std::size_t bytes = wide ? 2 : 1;
  std::vector<unsigned char> row(std::size_t(w) * names.size() * bytes);
  for (int y = 0; y < h; y += 64) {
    const int rows = std::min(64, h - y);
    band.SetDimension(w, rows);
    reader.ReadNextScanlines(band);
    for (int r = 0; r < rows; ++r) {
      for (std::size_t c = 0; c < names.size(); ++c) {
        const auto* line = static_cast<const unsigned char*>(FindChannel(band, names[c])->GetStore()->storage(0, r));
        // v x 257 is v in both bytes.
        for (int x = 0; x < w; ++x)
          for (std::size_t b = 0; b < bytes; ++b) row[(std::size_t(x) * names.size() + c) * bytes + b] = line[x];
      }
      if (std::fwrite(row.data(), 1, row.size(), out) != row.size()) throw std::runtime_error("cannot write " + target);
    }
  }
  if (std::fclose(out) != 0) throw std::runtime_error("cannot finish " + target);
}

int argument(int argc, char** argv, int index, int fallback, int lowest, int highest) {
  if (argc <= index) return fallback;
  const int v = std::atoi(argv[index]);
  if (v < lowest || v > highest) throw std::invalid_argument(std::string("out of range: ") + argv[index]);
  return v;
}

int usage() {
  std::fprintf(stderr,
               "usage: convert_loader MODULE SERVER SRC DST [tile] [compression index]\n"
               "       convert_loader --png-to-pnm SRC.png DST.ppm\n"
               "       convert_loader --png-to-pnm16 SRC.png DST.ppm\n");
  return 2;
}

}  // namespace

int main(int argc, char** argv) {
  if (argc < 3) return usage();
  try {
    const std::string first = argv[1];
    if (first == "--png-to-pnm" || first == "--png-to-pnm16") {
      if (argc < 4) return usage();
      pngToPnm(argv[2], argv[3], first == "--png-to-pnm16");
      return 0;
    }
    if (argc < 5) return usage();
    const std::string loader = std::filesystem::absolute(argv[1]).string();
    const std::string server = argv[2], source = argv[3], target = argv[4];
    const int tile = argument(argc, argv, 5, 64, 1, 1 << 16);
    const Imf::Compression compression = EXR_CompModes[std::size_t(argument(argc, argv, 6, 3, 0, int(EXR_CompModes.size()) - 1))];

    // The host's settings directory, holding only the extension configuration.
    std::string settings = (std::filesystem::temp_directory_path() / "zm-loader-bench-XXXXXX").string();
    if (!mkdtemp(settings.data())) throw std::runtime_error("cannot make a settings directory");
    struct Remove {
      std::string dir;
      ~Remove() {
        std::error_code ec;
        std::filesystem::remove_all(dir, ec);
      }
    } removeSettings{settings};
    simhost::Host host;
    host.service<simhost::Directories>().setDirectory("Settings", settings);
    hkit::SetSuperGlobal(host.lookupFunction());
    if (!simhost::WriteExtensionConfiguration(settings + "/Extensions " + std::to_string(hkit::LightWave::majorVersion()),
                                              {{"ImageLoader", server, loader}}))
      throw std::runtime_error("cannot write the extension configuration");

    const auto start = std::chrono::steady_clock::now();
    std::int64_t spoolBytes = 0;
    {
      LWFileReader reader(source, nullptr);
      if (!reader.isValidSource()) throw std::runtime_error(source + ": the loader did not read it");
      spoolBytes = 16 + reader.getRowSize() * reader.GetFullHeight();
      EXRWriter writer(&reader, nullptr, target, compression, tile, EXR_FILTER_GAUSSIAN);
      std::string message;
      if (!writer.WriteNow(message, 1.0f, 1.0f)) throw std::runtime_error("the conversion was stopped");
    }
    const double wall = std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
    rusage self{};
    getrusage(RUSAGE_SELF, &self);
    const double cpu = double(self.ru_utime.tv_sec + self.ru_stime.tv_sec) +
                       double(self.ru_utime.tv_usec + self.ru_stime.tv_usec) / 1e6;
    std::printf("wall_s=%.2f cpu_s=%.2f peak_rss_kb=%ld spool_bytes=%lld\n", wall, cpu, self.ru_maxrss,
                static_cast<long long>(spoolBytes));
    return 0;
  } catch (const std::exception& e) {
    std::fprintf(stderr, "convert_loader: %s\n", e.what());
    return 1;
  }
}
