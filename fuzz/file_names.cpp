// The file-name helpers, on names typed into panels and read from scenes: a name resolved
// and split against a content directory (one of several forms), its relative form, its
// rebuilt full name, extensions, saver labels, the directory table's stripping, the
// image source's short name, the packaging target of a name moved between directories,
// and the conversion target named after a source. (Making directories is left out: a
// million inputs would leave a million directories.)
#include <cstddef>
#include <cstdint>
#include <exception>
#include <string>
#include <vector>

#include "FuzzSupport.h"
#include "conversion/ConversionTask.h"
#include "core/EXRProvider.h"
#include "core/contentComRing.h"
#include "framework/DirInfo.h"
#include "framework/FileName.h"
#include "framework/LightWave.h"
#include "simhost/Directories.h"
#include "simhost/Host.h"

namespace {

// Content directories of every form: with and without the trailing "/", empty, the root,
// relative, with a backslash. The host keeps every directory text it is given, so the
// input picks one of these instead of bringing its own.
const char* const kContent[] = {"/u/Scene/", "/u/Scene", "", "/", "rel/dir/", "/u/back\\slash/"};

struct Environment {
  simhost::Host host;
  Environment() { hkit::SetSuperGlobal(&simhost::Host::globalLookup); }
  void forget() {
    host.clearLookupLog();
    host.service<simhost::Directories>().clearQueries();
  }
};

Environment& environment() {
  static Environment* env = new Environment();  // never destroyed: libFuzzer exits abruptly
  return *env;
}

// Up to three texts, separated by NUL bytes.
std::vector<std::string> textsOf(const std::uint8_t* data, std::size_t size) {
  std::vector<std::string> texts(1);
  for (std::size_t i = 0; i < size; ++i) {
    if (data[i] == 0) {
      if (texts.size() == 3) break;
      texts.emplace_back();
    } else {
      texts.back().push_back(static_cast<char>(data[i]));
    }
  }
  texts.resize(3);
  return texts;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  Environment& env = environment();
  const std::vector<std::string> t = textsOf(data, size);
  const std::string& name = t[0];
  static int current = -1;
  const int content = t[1].empty() ? 0 : static_cast<unsigned char>(t[1][0]) % 6;
  if (content != current) env.host.service<simhost::Directories>().setDirectory("Content", kContent[content]);
  current = content;
  try {
    hkit::FileName file;
    file.setRelativeName(name);
    (void)file.getRelativeName();
    (void)file.getPath();
    (void)file.getFileName();
    file.buildFullName();
    file.setExtension(t[2].empty() ? ".exr" : t[2]);
    (void)hkit::FileName::extractExtension(name);
    (void)hkit::FileName::extractImageExtension(name);
    (void)hkit::FileName::Exists(name);
    (void)hkit::DirInfo().stripPath(name);

    EXRProvider source("");
    source.SetFileName(name);
    (void)source.GetName();

    (void)zantoCore::packageTarget(name, t[1], t[2]);

    ConversionTask job(nullptr);
    job.updateOutFileNames(name);
    (void)job.EXRTarget.getRelativeName();

  } catch (const std::exception&) {
  }
  env.forget();
  return 0;
}
