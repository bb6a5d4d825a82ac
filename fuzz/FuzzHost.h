// The simulated Layout of the fuzz targets that need the host: the module loaded from its
// linked descriptor, a content directory holding one small tiled image ("a.exr", which
// saved names may find), a settings directory where bare settings-file names open, and
// every question answered "no". Made once per process, never destroyed (libFuzzer exits
// without running destructors); what the host records of one input is forgotten after it.
#pragma once
#include <cstdlib>
#include <filesystem>
#include <memory>
#include <vector>
#include <string>

#include "FuzzSupport.h"
#include "core/zantoCoreFuncs.h"
#include "framework/LWServer.h"
#include "framework/LightWave.h"
#include "mapping/zantoMapPlugin.h"
#include "simhost/Commands.h"
#include "simhost/Directories.h"
#include "simhost/FileIO.h"
#include "simhost/Handlers.h"
#include "simhost/Host.h"
#include "simhost/Messages.h"
#include "simhost/Module.h"
#include "simhost/Scene.h"
#include "simhost/Textures.h"
#include "support/CraftedFiles.h"

namespace zmfuzz {

struct HostEnvironment {
  simhost::Host host;
  simhost::Module module;
  const zantoCoreFuncs* core = nullptr;
  std::string content;
  std::string settings;

  HostEnvironment() {
    host.setSystemID(simhost::Host::kLayout);
    if (!module.loadLinked(&_mod_descrip)) std::abort();
    hkit::SetSuperGlobal(&simhost::Host::globalLookup);
    hkit::LightWave::Init();
    content = scratch() + "/content/";
    settings = scratch() + "/settings/";
    std::filesystem::create_directories(content);
    std::filesystem::create_directories(settings);
    crafted::writeFile(content + "a.exr", crafted::exrTiled(4, 4, 2, 2));
    host.service<simhost::Directories>().setDirectory("Content", content);
    host.service<simhost::Directories>().setDirectory("Images", content);
    host.service<simhost::Directories>().setDirectory("Settings", settings);
    host.service<simhost::FileIO>().setBaseDirectory(settings);
    host.service<simhost::Messages>().setFallbackAnswer(0);
    core = static_cast<const zantoCoreFuncs*>(simhost::Host::globalLookup(ZANTOCORE_GLOBAL, 0));
    if (!core) std::abort();
  }
  void forget() {
    host.clearLookupLog();
    host.service<simhost::Messages>().clear();
    host.service<simhost::Commands>().clear();
    host.service<simhost::FileIO>().clearRecords();
    host.service<simhost::Directories>().clearQueries();
  }
};

inline HostEnvironment& hostEnvironment() {
  static HostEnvironment* env = new HostEnvironment();
  return *env;
}

// The module's servers whose instances the host saves in scenes, activated as the host
// activates them, with the context each instance is made on.
struct SceneServer {
  const char* className;
  const char* name;
  simhost::HandlerKind kind;
  int version;
  void* context;
  std::unique_ptr<simhost::HandlerServer> server;
};

inline std::vector<SceneServer>& sceneServers() {
  static std::vector<SceneServer>* servers = [] {
    HostEnvironment& env = hostEnvironment();
    auto* list = new std::vector<SceneServer>();
    simhost::Textures& textures = env.host.service<simhost::Textures>();
    void* layer = textures.addLayer(textures.addTexture(), hostapi::kProceduralLayer);
    void* surface = env.host.service<simhost::Scene>().addSurface("Surface", "object");
    list->push_back({hostapi::kTextureHandlerClass, "zantoMapPro", simhost::HandlerKind::Texture,
                     hostapi::kTextureHandlerVersion, layer, nullptr});
    list->push_back({hostapi::kShaderHandlerClass, "zantoMapPro", simhost::HandlerKind::Shader,
                     hostapi::kShaderHandlerVersion, surface, nullptr});
    for (const char* node : {"zantoMapPro", "zantoMapProEx", "zantoMapProNMap"})
      list->push_back({hostapi::kNodeHandlerClass, node, simhost::HandlerKind::Node, hostapi::kNodeHandlerVersion,
                       nullptr, nullptr});
    for (SceneServer& s : *list) {
      const ServerRecord* record = env.module.find(s.className, s.name);
      if (!record) std::abort();
      s.server = std::make_unique<simhost::HandlerServer>(s.kind, record->activate);
      if (s.server->activate(s.version) != hostapi::kActivated) std::abort();
    }
    return list;
  }();
  return *servers;
}

// A server over the plug-in base, made as the texture layer, shader and nodes are.
class FuzzPlugin : public zantoMapPlugin {
 public:
  explicit FuzzPlugin(PluginType type) : zantoMapPlugin(type) {
    setServerClassName(type == TextureLayer ? "TextureHandler" : type == Shader ? "ShaderHandler" : "NodeHandler");
    instance.Init("zantoMap", nullptr, nullptr, type != Node);
    const char* names[] = {"Planar", "Cylindrical", "Spherical", "Cubic", "Front", "UV"};
    for (int i = 0; i < (type == TextureLayer ? 5 : 6); ++i)
      instance.getTexture()->getProjectionPopup().AddEntry(names[i], static_cast<Texture::TxType>(i));
  }
  HostTextureLayerID getLayerID() const override { return nullptr; }
  HostTextureID getTextureID() const override { return nullptr; }
  using zantoMapPlugin::instance;
};

}  // namespace zmfuzz
