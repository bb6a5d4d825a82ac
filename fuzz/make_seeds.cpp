// Writes the fuzz targets' seed corpora and regression inputs with the project's own
// writers: PNG sources, tiled files converted from them by the module's writer, the saved
// blocks of every kind of plug-in instance and of the other saved objects, the settings
// files as the module writes them, file names; and the hand-made inputs of the findings.
//
//   fuzz_make_seeds FUZZ_DIR     (writes FUZZ_DIR/corpus/<target>/, FUZZ_DIR/regressions/<target>/)
#include <OpenEXR/ImfCompression.h>

#include <algorithm>
#include <cstdio>
#include <filesystem>
#include <string>
#include <vector>

#include "FuzzHost.h"
#include "conversion/ConversionTask.h"
#include "conversion/ConversionTestSupport.h"
#include "conversion/EXRWriter.h"
#include "conversion/PNGReader.h"
#include "conversion/zantoMapConverter.h"
#include "framework/FileName.h"
#include "framework/LWItem.h"
#include "framework/SaveState.h"
#include "mapping/Proxy.h"
#include "support/CraftedFiles.h"

namespace {

// The output directory as an absolute path. main sets it before any seed is written, and it has to
// be absolute because blockSeeds changes the current directory while put still writes below it.
std::string root;

void put(const std::string& target, const std::string& name, const std::string& bytes) {
  const std::string dir = root + "/" + target;
  std::filesystem::create_directories(dir);
  crafted::writeFile(dir + "/" + name, bytes);
}

// Reads in binary mode until fread returns zero, appending just the n bytes of each read, so a
// short last read adds nothing stale. A file that cannot be opened gives an empty string, not an
// abort.
std::string bytesOf(const std::string& path) {
  std::string out;
  if (std::FILE* f = std::fopen(path.c_str(), "rb")) {
    char buffer[4096];
    for (std::size_t n; (n = std::fread(buffer, 1, sizeof buffer, f)) > 0;) out.append(buffer, n);
    std::fclose(f);
  }
  return out;
}

std::string recordsText(const std::vector<std::uint8_t>& records) { return std::string(records.begin(), records.end()); }

// Kind byte, then raw records (the target's mode byte 0).
std::string rawInput(std::uint8_t kind, const std::vector<std::uint8_t>& records) {
  // The braces build a string of exactly two characters, so the NUL mode byte is kept. recordsOf
  // tests the low bit of that byte: 0 passes the rest on unchanged, 1 would run it as a block
  // program.
  return std::string{static_cast<char>(kind), '\0'} + recordsText(records);
}

// The name is the stem of the seed files made from the spec, so it must be unique in the list.
struct PngSeed {
  const char* name;
  convtest::PngSpec spec;
};

// Each later spec starts as a copy of an earlier one and changes a few fields, so an edit to rgb
// or grey2 reaches the specs copied from it. The palette image, for example, keeps the 7 by 5 size
// of rgb.
std::vector<PngSeed> pngSeeds() {
  std::vector<PngSeed> seeds;
  convtest::PngSpec rgb;
  rgb.width = 7;
  rgb.height = 5;
  seeds.push_back({"rgb8", rgb});
  convtest::PngSpec rgba16 = rgb;
  rgba16.colorType = PNG_COLOR_TYPE_RGB_ALPHA;
  rgba16.bitDepth = 16;
  rgba16.width = 5;
  rgba16.height = 3;
  seeds.push_back({"rgba16", rgba16});
  convtest::PngSpec grey2 = rgb;
  grey2.colorType = PNG_COLOR_TYPE_GRAY;
  grey2.bitDepth = 2;
  // Nine pixels of 2 bits make 18 bits, so a row ends inside its third byte. The mask in the
  // sample function keeps values within the 0 to 3 that 2 bits can hold.
  grey2.width = 9;
  grey2.sample = [](int x, int y, int) { return unsigned(x + y) & 3u; };
  seeds.push_back({"grey2", grey2});
  convtest::PngSpec greyAlpha = rgb;
  greyAlpha.colorType = PNG_COLOR_TYPE_GRAY_ALPHA;
  seeds.push_back({"greyalpha8", greyAlpha});
  convtest::PngSpec palette = rgb;
  palette.colorType = PNG_COLOR_TYPE_PALETTE;
  palette.palette = {{0, 0, 0}, {255, 0, 0}, {0, 255, 0}, {9, 9, 9}};
  // Two alphas for four colours: entry 0 gets 255 and entry 1 gets 128, and PNG treats the entries
  // without one as opaque. The sample mask yields indices 0 to 3, so none falls outside the
  // palette.
  palette.paletteAlpha = {255, 128};
  palette.sample = [](int x, int y, int) { return unsigned(x + y) & 3u; };
  seeds.push_back({"palette-trns", palette});
  convtest::PngSpec greyTrns = grey2;
  greyTrns.bitDepth = 8;
  greyTrns.greyOrRgbTransparent = true;
  // grey2's sample function is still in use here, so grey 1 does occur: at x + y = 1, 5, 9 and so
  // on.
  greyTrns.transparent.gray = 1;
  seeds.push_back({"grey-trns", greyTrns});
  return seeds;
}

// A tiled file of the module's own writer from a PNG source.
std::string converted(const std::string& png, const std::string& dir, Imf::Compression compression, int tile) {
  // Every conversion into the same directory reuses this name, so the bytes are returned rather
  // than the path.
  const std::string target = dir + "/converted.exr";
  // The writer is given a pointer to this reader. Declared first, the reader is destroyed last and
  // outlives the writer.
  PNGReader reader(png);
  EXRWriter writer(&reader, nullptr, target, compression, tile, EXR_FILTER_BOX);
  std::string message;
  if (!writer.WriteNow(message, 1.0f, 1.0f)) std::abort();
  return bytesOf(target);
}

// The counter n picks compression and tile size together. With six PNG seeds and six compressions
// each compression is used once: rgb8 (n = 0) is uncompressed with tile 2, rgba16 (n = 1) is ZIP
// with tile 4. A seventh seed would start again at no compression.
void imageSeeds() {
  zmtest::TempDir dir;
  int n = 0;
  const Imf::Compression compressions[] = {Imf::NO_COMPRESSION, Imf::ZIP_COMPRESSION, Imf::PIZ_COMPRESSION,
                                           Imf::RLE_COMPRESSION, Imf::B44_COMPRESSION, Imf::PXR24_COMPRESSION};
  for (const PngSeed& seed : pngSeeds()) {
    const std::string png = dir / (std::string(seed.name) + ".png");
    convtest::WritePng(png, seed.spec);
    put("corpus/conversion_sources", std::string(seed.name) + ".png", bytesOf(png));
    const Imf::Compression compression = compressions[n % 6];
    const std::string tiled = converted(png, dir.path(), compression, n % 2 ? 4 : 2);
    // The number in the name is the value of OpenEXR's enum, not the index in the array above: ZIP
    // is 3 there, which gives rgba16-3.exr.
    put("corpus/tiled_source", std::string(seed.name) + "-" + std::to_string(int(compression)) + ".exr", tiled);
    // The conversion target probes its input as EXR as well as PNG, so the first two tiled results
    // also serve as sources there.
    if (n < 2) put("corpus/conversion_sources", std::string(seed.name) + "-tiled.exr", tiled);
    ++n;
  }
  put("corpus/tiled_source", "crafted-3x2.exr", crafted::exrTiled(3, 2, 2, 2));
  // Scan-line sources: a window off the origin, mixed types, a single UINT channel.
  const std::string scan = dir / "scan.exr";
  // Box2i includes both corners, so this window is 6 columns by 4 rows, starting at x = 3, y = 2.
  convtest::WriteScanlineExr(scan, Imath::Box2i(Imath::V2i(3, 2), Imath::V2i(8, 5)),
                             {{"B", Imf::HALF}, {"G", Imf::HALF}, {"R", Imf::FLOAT}},
                             [](int x, int y, int c) { return 0.1 * x + 0.01 * y + c; });
  put("corpus/conversion_sources", "scan-rgb.exr", bytesOf(scan));
  // Five columns by three rows. x + 5 * y gives each pixel its own value from 0 to 14, and the
  // previous contents of scan.exr have already been stored.
  convtest::WriteScanlineExr(scan, Imath::Box2i(Imath::V2i(0, 0), Imath::V2i(4, 2)), {{"id", Imf::UINT}},
                             [](int x, int y, int) { return x + 5 * y; });
  put("corpus/conversion_sources", "scan-uint.exr", bytesOf(scan));
}

void blockSeeds() {
  zmfuzz::HostEnvironment& env = zmfuzz::hostEnvironment();
  // Images opened by their bare names, so that the saved names are found again under the
  // content directory of every fuzz process.
  std::filesystem::current_path(env.content);
  // Each scene server's instance as made, and the plug-in base's blocks with an image
  // chosen, under the kind byte of that server.
  std::vector<zmfuzz::SceneServer>& servers = zmfuzz::sceneServers();
  // The index doubles as the kind byte, because the block_loaders target picks servers[kind] from
  // the same list. Changing the order in sceneServers changes what existing seeds mean, so they
  // must then be written again.
  for (std::size_t kind = 0; kind < servers.size(); ++kind) {
    simhost::HandlerServer& server = *servers[kind].server;
    HostInstance instance = server.create(servers[kind].context);
    if (!instance) std::abort();
    simhost::BlockWriter made;
    // The instance must be saved before it is destroyed; the bytes stay in the writer and are used
    // afterwards.
    server.save(instance, made.state());
    server.destroy(instance);
    put("corpus/block_loaders", std::string("server-") + std::to_string(kind), rawInput(static_cast<std::uint8_t>(kind), made.bytes()));
    // The plug-in type follows the kind of server, so the blocks go under the kind byte of a
    // matching loader. A FuzzPlugin is used because it makes the instance member public, which
    // loading an image needs.
    zmfuzz::FuzzPlugin plugin(servers[kind].kind == simhost::HandlerKind::Texture  ? zantoMapPlugin::TextureLayer
                              : servers[kind].kind == simhost::HandlerKind::Shader ? zantoMapPlugin::Shader
                                                                                   : zantoMapPlugin::Node);
    plugin.instance.loadImage("a.exr");
    simhost::BlockWriter w;
    plugin.Save(hkit::SaveState(w.state()));
    put("corpus/block_loaders", "image-" + std::to_string(kind), rawInput(static_cast<std::uint8_t>(kind), w.bytes()));
  }
  // Kinds after the servers, in the order of the target's branches. With five servers the image
  // reference is 5, the item 6 and the file name 7; the target takes the byte modulo 8, which
  // leaves these unchanged.
  const auto kindOf = [&](std::size_t after) { return static_cast<std::uint8_t>(servers.size() + after); };
  {
    zantoCoreImage* image = env.core->zc_open("a.exr");
    simhost::BlockWriter w;
    env.core->zc_save(image, w.state());
    env.core->zc_close(image);
    put("corpus/block_loaders", "image-reference", rawInput(kindOf(0), w.bytes()));
  }
  {
    // For this kind the target loads the same records twice, first into an LWItem and then into an
    // Image.
    hkit::LWItem item(reinterpret_cast<LWItemID>(0x10000001), hostapi::kObjectItem);
    simhost::BlockWriter w;
    item.Save(hkit::SaveState(w.state()));
    put("corpus/block_loaders", "item", rawInput(kindOf(1), w.bytes()));
  }
  {
    hkit::FileName name;
    name.setRelativeName("a.exr");
    simhost::BlockWriter w;
    name.Save(hkit::SaveState(w.state()));
    put("corpus/block_loaders", "file-name", rawInput(kindOf(2), w.bytes()));
  }
  // A block program (FuzzSupport.h): VERS{I2 1} ZANM[FILE{"a.exr"}].
  const auto begin = [](const char* id, bool leaf) {
    // The index is looked up rather than written as a number, so the program stays right after
    // knownIds changes and the seeds are made again. The id must be in the list: a missing one
    // gives the list's size, which the modulo in runBlockProgram turns into the first id.
    const auto& ids = zmfuzz::knownIds();
    const FourCC want = hostapi::fourCC(id[0], id[1], id[2], id[3]);
    const std::size_t index = std::find(ids.begin(), ids.end(), want) - ids.begin();
    // The low three bits are 0, meaning begin, and bit 6 is the leaf flag. The second byte is the
    // operand that selects the id.
    return std::string{static_cast<char>(leaf ? 0x40 : 0x00), static_cast<char>(index)};
  };
  const short one = 1;
  // The operation byte 3 | 1 << 3 is 11: kind 3 (I2) with a count of 1, followed by the two bytes
  // of the short. 0x01 ends a block; 0x07 writes a string, here of length 5. The text is a
  // separate literal because in "\x05a" the letter would be read as another hex digit.
  const std::string program = begin("VERS", true) + std::string{static_cast<char>(3 | 1 << 3)} +
                              std::string(reinterpret_cast<const char*>(&one), 2) + "\x01" + begin("ZANM", false) +
                              begin("FILE", true) + "\x07\x05" + "a.exr" + "\x01\x01";
  // Kind 0 is the texture layer and mode 1 selects a block program. The length 2 is needed because
  // the leading NUL would otherwise end the string at once.
  put("corpus/block_loaders", "program", std::string("\x00\x01", 2) + program);
  env.forget();
}

// Each scope writes one kind of settings under its own leading byte, 0 to 4. The two written
// record by record, remembered-extensions and extension-configuration, must be kept in step by
// hand with what the module reads.
void settingsSeeds() {
  zmfuzz::HostEnvironment& env = zmfuzz::hostEnvironment();
  {
    ConversionTask job(nullptr);
    job.FileSource.setRelativeName("a.exr");
    job.EXRTarget.setRelativeName("a_tiled.exr");
    simhost::BlockWriter w;
    job.SaveSettings(hkit::SaveState(w.state()));
    put("corpus/settings_files", "single-conversion", rawInput(0, w.bytes()));
  }
  {
    simhost::BlockWriter w;
    LWSaveState* s = w.state();
    const LWBlockIdent vers{hostapi::fourCC('V', 'E', 'R', 'S'), "Version"};
    const LWBlockIdent path{hostapi::fourCC('E', 'X', 'T', 'P'), "lwExtPath"};
    const int version = 1;
    s->beginBlk(s->writeData, &vers, 1);
    s->writeI4(s->writeData, &version, 1);
    s->endBlk(s->writeData);
    s->beginBlk(s->writeData, &path, 1);
    s->writeStr(s->writeData, "/nowhere/lwext.cfg");
    s->endBlk(s->writeData);
    put("corpus/settings_files", "remembered-extensions", rawInput(1, w.bytes()));
  }
  {
    simhost::BlockWriter w;
    LWSaveState* s = w.state();
    const LWBlockIdent entry{hostapi::fourCC('E', 'N', 'T', 'R'), "Entry"};
    const LWBlockIdent fields[] = {{hostapi::fourCC('C', 'L', 'A', 'S'), "Class"},
                                   {hostapi::fourCC('N', 'A', 'M', 'E'), "Name"},
                                   {hostapi::fourCC('M', 'O', 'D', 'L'), "Module"}};
    const char* values[][3] = {{"ImageLoader", "PNM", "Plugins/pnm.so"}, {"ImageSaver", "TGA", "/abs/tga.so"}};
    for (const auto& v : values) {
      // The entry is opened with leaf flag 0 because it holds nested blocks; the fields inside
      // hold plain values and use 1.
      s->beginBlk(s->writeData, &entry, 0);
      for (int i = 0; i < 3; ++i) {
        s->beginBlk(s->writeData, &fields[i], 1);
        s->writeStr(s->writeData, v[i]);
        s->endBlk(s->writeData);
      }
      s->endBlk(s->writeData);
    }
    put("corpus/settings_files", "extension-configuration", rawInput(2, w.bytes()));
  }
  {
    ProxySettings defaults;
    defaults.width = 640;
    defaults.height = 480;
    defaults.saverIndex = 1;
    simhost::BlockWriter w;
    writeProxySettings(hkit::SaveState(w.state()), defaults);
    put("corpus/settings_files", "proxy-defaults", rawInput(3, w.bytes()));
  }
  {
    ConverterSettings queue;
    queue.overwrite = true;
    // One source exists in the content directory and the other does not, so the queue covers both
    // cases.
    for (const char* source : {"a.exr", "missing.png"}) {
      hkit::Reference<ConversionTask> job(new ConversionTask(nullptr));
      job->FileSource.setRelativeName(source);
      job->inType = 1;
      queue.queue.push_back(job);
    }
    simhost::BlockWriter w;
    SaveConverterSettings(hkit::SaveState(w.state()), queue);
    put("corpus/settings_files", "converter-queue", rawInput(4, w.bytes()));
  }
  env.forget();
}

void nameSeeds() {
  // Each seed is a name, a directory and an extension separated by NULs, and the explicit lengths
  // keep those NULs. The target uses just the first character of the second text to choose its
  // content directory: '/' is 47, and 47 % 6 = 5 picks "/u/back\slash/", whatever follows. An
  // empty second text picks entry 0.
  const std::string names[] = {
      std::string("Images/a.exr\0/u/Scene/\0.png", 27),
      std::string("/u/Scene//a.exr\0/u/Scene\0.exr", 29),
      std::string("back\\slash.exr\0/u/\0", 19),
      std::string("C:\\maps\\a.exr\0\0", 15),
      std::string("/d/v1.2/tile\0/d\0/e", 18),
      std::string("OpenEXR (tiled) (.exr)", 22),
      std::string("/a/b/../../c.exr\0/a\0/b", 22),
  };
  int n = 0;
  for (const std::string& s : names) put("corpus/file_names", "name-" + std::to_string(n++), s);
}

// The inputs of the findings, beside their targets: every run of the targets reads them.
// (Inputs found by the fuzzer itself, such as regressions/tiled_source/oom-*, are kept as
// found and are not written here.)
void regressions() {
  int n = 0;
  // Both targets open EXR files, so each claim is stored for both under the same number, which is
  // its position in exrClaims().
  for (const crafted::Claim& c : crafted::exrClaims()) {
    put("regressions/tiled_source", "claim-" + std::to_string(n), c.bytes);
    put("regressions/conversion_sources", "exr-claim-" + std::to_string(n), c.bytes);
    ++n;
  }
  // A single pixel in a huge tile: 16384 squared is 268,435,456 pixels for one tile, 4096 squared
  // is 16,777,216.
  put("regressions/tiled_source", "tiles-16384", crafted::exrTiled(1, 1, 16384, 16384));
  put("regressions/tiled_source", "tiles-4096", crafted::exrTiled(1, 1, 4096, 4096));
  // 2147483647 is the largest width PNG allows. In readBands two one-row bands would need over 4
  // GB even at one byte per pixel, far above kBandBudget, so no band is prepared.
  put("regressions/conversion_sources", "png-2147483647x1", crafted::pngHugeHeader());
  // One file per chunk type, so that a reader stopping at one chunk does not keep the others from
  // being tried.
  for (const char* chunk : {"sCAL", "tEXt", "zTXt", "iTXt", "eXIf", "sPLT"})
    put("regressions/conversion_sources", std::string("png-") + chunk, crafted::pngHugeChunk(chunk));
  put("regressions/file_names", "backslash", std::string("/u/Scene/Images/back\\slash.exr\0/u/Scene/\0", 42));
}

}  // namespace

int main(int argc, char** argv) {
  if (argc != 2) {
    std::fprintf(stderr, "usage: %s FUZZ_DIR\n", argv[0]);
    return 2;
  }
  // This must come before blockSeeds, which moves the process into the content directory; a
  // relative argument resolved after that would point elsewhere.
  root = std::filesystem::absolute(argv[1]).string();
  imageSeeds();
  blockSeeds();
  settingsSeeds();
  nameSeeds();
  regressions();
  return 0;
}
