// zmhost: the command-line host. Loads the built module as LightWave does and drives it.
#include <cstdio>
#include <cstring>
#include <string>

#include "simhost/Host.h"
#include "simhost/Module.h"
#include "simhost/Monitors.h"

namespace {

int usage() {
  std::fprintf(stderr,
               "usage: zmhost COMMAND [ARGS]\n"
               "  servers [MODULE]  list the module's servers (class, name, tags)\n"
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

}  // namespace

int main(int argc, char** argv) {
  if (argc < 2) return usage();
  std::string cmd = argv[1];
  if (cmd == "servers") {
    return servers(argc > 2 ? argv[2] : ZM_DEFAULT_MODULE);
  }
  return usage();
}
