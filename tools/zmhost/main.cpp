// zmhost: the command-line host. Loads the built module as LightWave does and drives it.
#include <ImfHeader.h>
#include <ImfTiledInputFile.h>

#include <stdlib.h>

#include <cctype>
#include <cmath>
#include <cstdio>
#include <cstring>
#include <exception>
#include <filesystem>
#include <functional>
#include <iterator>
#include <stdexcept>
#include <string>
#include <vector>

#include "core/zantoCoreFuncs.h"
#include "framework/SizeText.h"
#include "simhost/Directories.h"
#include "hostapi/imageloader.h"
#include "simhost/Extensions.h"
#include "simhost/FileIO.h"
#include "simhost/FileRequests.h"
#include "simhost/Handlers.h"
#include "simhost/Host.h"
#include "simhost/Messages.h"
#include "simhost/Module.h"
#include "simhost/Monitors.h"
#include "simhost/Panels.h"
#include "simhost/XPanels.h"
#include "tools/zmhost/Render.h"
#include "tools/zmhost/RunDirectory.h"

namespace {

int usage() {
  std::fprintf(stderr,
               "usage: zmhost COMMAND [ARGS]\n"
               "  servers [MODULE]  list the module's servers (class, name, tags)\n"
               "  info FILE [MODULE]  open FILE through the module's core services and describe it\n"
               "  convert SOURCE [TARGET] [--tile N] [--compression NAME] [--source-gamma G]\n"
               "          [--target-gamma G] [--yes] [--loader LOADER]... [--module MODULE]\n"
               "                    convert SOURCE into a tiled, mip-mapped OpenEXR file through the\n"
               "                    module's single conversion; the options are set on its panel,\n"
               "                    then OK; --yes answers yes when asked to overwrite a file;\n"
               "                    --loader installs the image loaders of a loader module\n"
               "  convert-queue FILE... [--folder DIR] [--out DIR] [--yes] [--loader LOADER]...\n"
               "          [--module MODULE]\n"
               "                    queue the pictures (and those of DIR) in the module's batch\n"
               "                    converter and convert them all, targets into DIR of --out;\n"
               "                    prints the run's log; exit status 1 when any was not converted\n"
               "  render IMAGE OUT.png [--server texture|shader|node|nodeex|nmap] [--output NAME]\n"
               "          [--projection NAME] [--size WxH] [--threads N] [--frames N] [--module MODULE]\n"
               "                    render the scene of a plane and a sphere through the module's\n"
               "                    texture layer, shader or a node with IMAGE picked on its panel, one\n"
               "                    NewTime per frame, every pixel from N render threads; writes\n"
               "                    frame 0 to OUT.png and prints samples per second per frame\n"
               "MODULE defaults to the built module, %s\n",
               ZM_DEFAULT_MODULE);
  return 2;
}

int servers(const std::string& path) {
  simhost::Host host;
  // Progress monitors the module opens are drawn as a bar on the terminal.
  host.service<simhost::Monitors>().drawTo(stderr);
  // Declared after host, so it is destroyed first on every return path.
  simhost::Module module;
  if (!module.loadFile(path)) {
    std::fprintf(stderr, "zmhost: %s\n", module.error().c_str());
    return 1;
  }
  std::printf("%zu server(s) in %s\n", module.servers().size(), path.c_str());
  for (const ServerRecord& r : module.servers()) {
    std::printf("%s\t%s", r.className, r.name ? r.name : "");
    // The tag list may be missing altogether; otherwise an entry with a null string ends it.
    // Fields are separated by tabs, one server to a line.
    for (const ServerTagInfo* t = r.tags; t && t->string; ++t) std::printf("\t[0x%x] %s", t->tag, t->string);
    std::printf("\n");
  }
  module.shutdown();
  return 0;
}

const char* compressionName(int c) {
  // The position in this table is the value of OpenEXR's Compression enum, so the order must not
  // change: 3 gives "zip". A value outside the table, such as the -1 that info() starts with,
  // gives "other".
  static const char* const names[] = {"none", "rle", "zips", "zip", "piz", "pxr24", "b44", "b44a", "dwaa", "dwab"};
  return c >= 0 && c < static_cast<int>(std::size(names)) ? names[c] : "other";
}

// The layers of one of the image's two lists, each with its channel groups.
void printLayers(const zantoCoreFuncs& zc, zantoCoreImage* image, bool colour) {
  // The colour flag selects the list, and the same flag must go with every later call, because
  // layer and group indices count within that list.
  const int layers = zc.zc_layer_pop_cnt(image, colour);
  std::printf("%s layers: %d\n", colour ? "colour" : "group", layers);
  for (int l = 0; l < layers; ++l) {
    const char* name = zc.zc_layer_pop_name(image, l, colour);
    std::printf("  \"%s\":", name ? name : "");
    const int groups = zc.zc_channel_pop_cnt(image, l, colour);
    for (int g = 0; g < groups; ++g) {
      const char* group = zc.zc_channel_pop_name(image, l, g, colour);
      // The comma is written before every group but the first, so two groups read as "a (3), b
      // (1)".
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
  const zantoCoreFuncs* zc = zmhost::loadCoreModule(module, modulePath);
  if (!zc) return 1;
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


// ---- convert ----

struct ConvertRequest {
  std::string source;
  std::string target;
  // 0 means not given; the command line accepts no tile size below 1.
  int tile = 0;
  std::string compression;
  // Negative means not given. 0 cannot serve for that, because it is a valid gamma.
  double sourceGamma = -1;
  double targetGamma = -1;
  bool yes = false;
  std::vector<std::string> loaders;
  std::string module = ZM_DEFAULT_MODULE;
};

// The host's major version; its extension configuration is "Extensions <major>" in the
// Settings directory.
constexpr int kHostMajor = 9;

// The host's extension configuration listing every "ImageLoader" server of the given
// modules (none: an empty one, so the module never asks where the configuration is).
bool installLoaders(const std::vector<std::string>& modules, const std::string& settings) {
  std::vector<simhost::InstalledServer> servers;
  for (const std::string& m : modules) {
    // The configuration records this path, so it is made independent of the working directory.
    const std::string path = std::filesystem::absolute(m).string();
    // Each loader module is loaded only to list its servers and is shut down before the next one.
    // If one fails to load, the function returns before any configuration is written.
    simhost::Module loader;
    if (!loader.loadFile(path)) {
      std::fprintf(stderr, "zmhost: %s\n", loader.error().c_str());
      return false;
    }
    for (const ServerRecord& r : loader.servers())
      if (r.className && r.name && std::strcmp(r.className, hostapi::kImageLoaderClass) == 0)
        servers.push_back({r.className, r.name, path});
    loader.shutdown();
  }
  // The settings path must end in a slash, since the name is appended directly:
  // "/tmp/zmhost-abc123/" gives "/tmp/zmhost-abc123/Extensions 9".
  return simhost::WriteExtensionConfiguration(settings + "Extensions " + std::to_string(kHostMajor), servers);
}

bool number(const char* text, double& value) {
  char* end = nullptr;
  value = std::strtod(text, &end);
  // The whole text has to be a finite number: "2.2" passes, while "", "2.2x", "nan" and the
  // overflowing "1e999" fail. value is written even on failure, so callers test the result first.
  return end != text && *end == '\0' && std::isfinite(value);
}

std::string lower(std::string s) {
  // The step through unsigned char is needed because tolower is undefined for negative values,
  // which a plain char can hold.
  for (char& c : s) c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
  return s;
}

// A popup row as the user reads it: the compression rows by their first word ("ZIP"
// for "ZIP (lossless)", "none" for "Uncompressed"), the tile rows by their edge.
int rowNamed(const std::vector<std::string>& rows, const std::function<bool(const std::string&)>& is) {
  // The first match wins, and its index is the row number that pickRow takes. Callers must check
  // for -1 before picking.
  for (std::size_t i = 0; i < rows.size(); ++i)
    if (is(rows[i])) return static_cast<int>(i);
  return -1;
}

// The visible control of that label on the panel: what the user sees and can reach.
unsigned long controlLabelled(simhost::XPanels::Panel& p, const std::string& label) {
  for (const auto& row : p.controls)
    if (p.label(row.cid) == label && p.visible(row.cid)) return row.cid;
  // answerPanel catches this and turns it into the error text that convert() prints.
  throw std::runtime_error("the conversion panel shows no \"" + label + "\"");
}

std::string joined(const std::vector<std::string>& rows) {
  std::string out;
  for (const std::string& r : rows) out += (out.empty() ? "" : ", ") + r;
  return out;
}

// The user's part: the options typed and picked on the module's panel, then OK.
int answerPanel(simhost::XPanels::Panel& p, const ConvertRequest& r, const std::string& target, std::string& error) {
  // The result answers the modal panel: 1 is OK and 0 is cancel. Exceptions become text in error
  // here, so they do not travel up through the module's conversion call that shows the panel.
  try {
    if (!target.empty()) p.setText(controlLabelled(p, "Output File"), target);
    if (r.tile) {
      const unsigned long id = controlLabelled(p, "Tile Size");
      // The rows name both edges, so 64 is looked up as "64x64".
      const std::string want = std::to_string(r.tile) + "x" + std::to_string(r.tile);
      const int row = rowNamed(p.popupRows(id), [&](const std::string& s) { return s == want; });
      if (row < 0) throw std::runtime_error("no tile size " + std::to_string(r.tile) + "; the panel offers " + joined(p.popupRows(id)));
      p.pickRow(id, row);
    }
    if (!r.compression.empty()) {
      const unsigned long id = controlLabelled(p, "Compression:");
      const std::string want = lower(r.compression);
      const int row = rowNamed(p.popupRows(id), [&](const std::string& s) {
        // Whole first words are compared, so "zip" does not match a row starting with "ZIPS". In a
        // row without a space find returns npos, and substr then takes the entire row.
        const std::string first = lower(s.substr(0, s.find(' ')));
        return first == want || (want == "none" && first == "uncompressed");
      });
      if (row < 0) throw std::runtime_error("no compression " + r.compression + "; the panel offers " + joined(p.popupRows(id)));
      p.pickRow(id, row);
    }
    // The test lets 0 through, and only the negative default leaves the field untouched.
    if (r.sourceGamma >= 0) p.setFloat(controlLabelled(p, "Source Image Gamma"), r.sourceGamma);
    if (r.targetGamma >= 0) p.setFloat(controlLabelled(p, "Target Image Gamma"), r.targetGamma);
    return 1;
  } catch (const std::exception& e) {
    error = e.what();
    return 0;
  }
}

// A run of a conversion command: the host of a Layout of major version kHostMajor with
// the loaders installed, the working directory as "Content", a settings directory of this
// run only, the module's monitors drawn as bars and its messages printed on standard
// error; then the module loaded. False (with the reason printed) when any step fails.
bool prepareRun(simhost::Host& host, const zmhost::RunDirectory& run, const std::vector<std::string>& loaders,
                simhost::Module& module, const std::string& modulePath) {
  host.setProductInfo(simhost::Host::productInfoFor(kHostMajor, 6, 0x100));
  if (run.path.empty()) {
    std::fprintf(stderr, "zmhost: cannot make a settings directory\n");
    return false;
  }
  if (!installLoaders(loaders, run.path)) return false;
  zmhost::useRunDirectory(host, run);
  // The file requests of the batch converter start there too.
  std::error_code ec;
  host.service<simhost::Directories>().setDirectory("Images", std::filesystem::current_path(ec).string() + "/");
  if (!module.loadFile(modulePath)) {
    std::fprintf(stderr, "zmhost: %s\n", module.error().c_str());
    return false;
  }
  return true;
}

// Converts through the "zantoMapCoreServices" table's file conversion, as a texture
// layer does when the user picks a plain picture: the module shows its panel modally,
// the user answers it, the module's monitor is drawn as a bar on standard error and its
// messages are printed there.
int convert(const ConvertRequest& r) {
  simhost::Host host;
  zmhost::RunDirectory run;
  simhost::Module module;
  if (!prepareRun(host, run, r.loaders, module, r.module)) return 1;
  auto& messages = host.service<simhost::Messages>();
  messages.setFallbackAnswer(r.yes ? 1 : 0);
  std::error_code ec;
  const zantoCoreFuncs* zc = zmhost::coreServices(r.module);
  if (!zc) return 1;
  const std::string source = std::filesystem::absolute(r.source, ec).lexically_normal().string();
  const std::string target =
      r.target.empty() ? std::string() : std::filesystem::absolute(r.target, ec).lexically_normal().string();
  auto& panels = host.service<simhost::XPanels>();
  std::string panelError;
  panels.scriptSession([&](simhost::XPanels::Panel& p) { return answerPanel(p, r, target, panelError); });

  const char* converted = zc->zc_convert(source.c_str());
  const std::string result = converted ? converted : "";
  module.shutdown();
  if (!result.empty()) {
    std::printf("%s\n", result.c_str());
    return 0;
  }
  if (!panelError.empty()) {
    std::fprintf(stderr, "zmhost: %s\n", panelError.c_str());
    return 2;
  }
  bool refused = false;
  for (const simhost::Message& m : messages.ofKind("yesno")) refused = refused || m.title == "Overwrite file?";
  if (panels.all().empty())
    std::fprintf(stderr, "zmhost: %s: no reader accepts the file\n", r.source.c_str());
  else if (refused && !r.yes)
    std::fprintf(stderr, "zmhost: the target exists and was kept (--yes overwrites it)\n");
  else
    std::fprintf(stderr, "zmhost: %s was not converted\n", r.source.c_str());
  return 1;
}

// ---- convert-queue ----

struct QueueRequest {
  std::vector<std::string> files;
  std::string folder;
  std::string out;
  bool yes = false;
  std::vector<std::string> loaders;
  std::string module = ZM_DEFAULT_MODULE;
};

constexpr char kQueuePanel[] = "zantoMap Converter V1.6a (OSX-x86-64)";
constexpr char kHighlight[] = "\003(c:Nc_HILIGHT)";

// A queue row's text as the user reads it: without the selected row's colour.
std::string plain(std::string cell) {
  if (cell.rfind(kHighlight, 0) == 0) cell.erase(0, sizeof kHighlight - 1);
  return cell;
}

std::vector<std::string> queuedSources(simhost::Panels::Panel& p) {
  std::vector<std::string> out;
  simhost::Panels::Control& list = p.control("Conversion Queue");
  for (int row = 0; row < list.rowCount(); ++row) out.push_back(plain(list.cells(row).at(2)));
  return out;
}

std::string absoluteName(const std::string& name) {
  std::error_code ec;
  return std::filesystem::absolute(name, ec).lexically_normal().string();
}

// Drives the module's batch converter tool as a user: each file added through "Add
// File(s)..." (its target moved into --out on the settings view), the folder through "Add
// Folder..." (--out as the bulk output folder), then "Convert All Images..." with
// "Remove image from list" on, so the queue keeps exactly what was not converted.
int convertQueue(const QueueRequest& r) {
  simhost::Host host;
  zmhost::RunDirectory run;
  simhost::Module module;
  if (!prepareRun(host, run, r.loaders, module, r.module)) return 1;
  // Every question is answered no: without --yes an existing target is kept, and a
  // failed job never stops the others.
  host.service<simhost::Messages>().setFallbackAnswer(0);
  ActivationFunc* activate = nullptr;
  for (const ServerRecord& s : module.servers())
    if (s.className && s.name && std::strcmp(s.className, "LayoutGeneric") == 0 &&
        std::strcmp(s.name, "zantoMap_Converter") == 0)
      activate = s.activate;
  if (!activate) {
    std::fprintf(stderr, "zmhost: %s has no batch converter \"zantoMap_Converter\"\n", r.module.c_str());
    return 1;
  }
  simhost::GenericTool tool(activate);
  auto& panels = host.service<simhost::Panels>();
  auto& views = host.service<simhost::XPanels>();
  auto& requests = host.service<simhost::FileRequests>();
  simhost::Panels::Panel* p = tool.activate() == 0 ? panels.find(kQueuePanel) : nullptr;
  if (!p) {
    std::fprintf(stderr, "zmhost: the batch converter opened no panel\n");
    module.shutdown();
    return 1;
  }
  const std::string out = r.out.empty() ? std::string() : absoluteName(r.out) + "/";
  std::vector<std::string> refused, log, left;
  try {
    for (const std::string& file : r.files) {
      const std::size_t before = queuedSources(*p).size();
      requests.pickMany({absoluteName(file)});
      p->click(p->control("Add File(s)..."));
      if (queuedSources(*p).size() == before) {
        refused.push_back(file);
        continue;
      }
      if (out.empty()) continue;
      // The new job is the selected one: its target typed into the view.
      simhost::XPanels::Panel* view = views.find(p->control("Settings").xpanel());
      if (!view) throw std::runtime_error("the batch converter shows no settings view");
      const unsigned long target = controlLabelled(*view, "Output File");
      view->setText(target, out + std::filesystem::path(view->shows(target)).filename().string());
    }
    if (!r.folder.empty()) {
      requests.pick(absoluteName(r.folder));
      views.scriptSession([&](simhost::XPanels::Panel& form) {
        if (!out.empty()) form.setText(controlLabelled(form, "Output Folder"), out);
        return 1;
      });
      p->click(p->control("Add Folder..."));
    }
    if (queuedSources(*p).empty()) {
      for (const std::string& f : refused) std::fprintf(stderr, "zmhost: %s: no reader accepts the file\n", f.c_str());
      std::fprintf(stderr, "zmhost: nothing to convert\n");
      p->close();
      module.shutdown();
      return 1;
    }
    views.scriptSession([&](simhost::XPanels::Panel& form) {
      form.setInt(controlLabelled(form, "Overwrite existing files"), r.yes ? 1 : 0);
      form.setInt(controlLabelled(form, "Remove image from list"), 1);
      return 1;
    });
    panels.scriptSession([&](simhost::Panels::Panel& logPanel) {
      log = logPanel.control("Log Messages").rows();
      return 1;
    });
    p->click(p->control("Convert All Images..."));
    left = queuedSources(*p);
    p->close();
  } catch (const std::exception& e) {
    std::fprintf(stderr, "zmhost: %s\n", e.what());
    module.shutdown();
    return 2;
  }
  module.shutdown();
  for (const std::string& line : log) std::printf("%s\n", line.c_str());
  for (const std::string& f : refused) std::fprintf(stderr, "zmhost: %s: no reader accepts the file\n", f.c_str());
  for (const std::string& f : left) std::fprintf(stderr, "zmhost: not converted: %s\n", f.c_str());
  return refused.empty() && left.empty() ? 0 : 1;
}

int convertQueueCommand(int argc, char** argv) {
  QueueRequest r;
  for (int i = 2; i < argc; ++i) {
    const std::string a = argv[i];
    auto value = [&]() -> const char* { return i + 1 < argc ? argv[++i] : nullptr; };
    if (a == "--yes") {
      r.yes = true;
    } else if (a == "--folder" || a == "--out" || a == "--loader" || a == "--module") {
      const char* t = value();
      if (!t || !*t) return usage();
      if (a == "--folder") r.folder = t;
      if (a == "--out") r.out = t;
      if (a == "--loader") r.loaders.push_back(t);
      if (a == "--module") r.module = t;
    } else if (a.size() > 1 && a[0] == '-') {
      return usage();
    } else {
      r.files.push_back(a);
    }
  }
  if (r.files.empty() && r.folder.empty()) return usage();
  return convertQueue(r);
}

int convertCommand(int argc, char** argv) {
  ConvertRequest r;
  std::vector<std::string> positional;
  // Starts at 2, past the program name and the word "convert".
  for (int i = 2; i < argc; ++i) {
    const std::string a = argv[i];
    // Moves i on to the value, so the loop does not read it as an option or a file name. It
    // returns null when the option is the last argument.
    auto value = [&]() -> const char* { return i + 1 < argc ? argv[++i] : nullptr; };
    double v = 0;
    if (a == "--yes") {
      r.yes = true;
    } else if (a == "--tile") {
      const char* t = value();
      // Only whole numbers from 1 to 65536 pass, so 64.5 and 0 are refused. The range also keeps
      // the conversion to int exact.
      if (!t || !number(t, v) || v < 1 || v != std::floor(v) || v > 65536) return usage();
      r.tile = static_cast<int>(v);
    } else if (a == "--compression") {
      const char* t = value();
      if (!t) return usage();
      r.compression = t;
    } else if (a == "--source-gamma" || a == "--target-gamma") {
      // The panel's lower limit is hard: a gamma is never below 0 (0: no correction).
      const char* t = value();
      if (!t || !number(t, v) || v < 0) return usage();
      (a == "--source-gamma" ? r.sourceGamma : r.targetGamma) = v;
    } else if (a == "--loader") {
      const char* t = value();
      if (!t) return usage();
      r.loaders.push_back(t);
    } else if (a == "--module") {
      const char* t = value();
      if (!t) return usage();
      r.module = t;
    } else if (a.size() > 1 && a[0] == '-') {
      // An unknown option ends here, but a lone "-" is only one character long and counts as a
      // file name.
      return usage();
    } else {
      positional.push_back(a);
    }
  }
  // One name is the source alone, two are source and target.
  if (positional.empty() || positional.size() > 2) return usage();
  r.source = positional[0];
  if (positional.size() == 2) r.target = positional[1];
  return convert(r);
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
  if (cmd == "convert") {
    return convertCommand(argc, argv);
  }
  if (cmd == "convert-queue") {
    return convertQueueCommand(argc, argv);
  }
  if (cmd == "render") {
    return zmhost::renderCommand(argc, argv);
  }
  return usage();
}
