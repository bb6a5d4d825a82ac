// Every saved object's block loader, through the simulated host's block state: a plug-in
// instance of each kind (its image instance with the image reference, layer and channel,
// envelopes, placement, falloff and colour correction, then its own blocks), the core's
// image reference alone, a scene item, a host image and a file name. The input is raw
// records or a block program (FuzzSupport.h); each loaded object is saved again.
#include <cstddef>
#include <cstdint>
#include <exception>
#include <string>

#include "FuzzHost.h"
#include "FuzzSupport.h"
#include "framework/FileName.h"
#include "framework/Image.h"
#include "framework/LWItem.h"
#include "framework/LoadState.h"
#include "framework/SaveState.h"

namespace {

template <class T>
void loadAndSave(T& object, const std::vector<std::uint8_t>& records) {
  simhost::BlockReader reader(records);
  object.Load(hkit::LoadState(reader.state()));
  simhost::BlockWriter writer;
  object.Save(hkit::SaveState(writer.state()));
  (void)writer.bytes();
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  zmfuzz::HostEnvironment& env = zmfuzz::hostEnvironment();
  zmfuzz::ByteSource in(data, size);
  const std::uint8_t kind = in.byte();
  const std::vector<std::uint8_t> records = zmfuzz::recordsOf(in);
  try {
    switch (kind % 6) {
      case 0:
      case 1:
      case 2: {
        const zantoMapPlugin::PluginType types[] = {zantoMapPlugin::TextureLayer, zantoMapPlugin::Shader,
                                                    zantoMapPlugin::Node};
        zmfuzz::FuzzPlugin plugin(types[kind % 3]);
        loadAndSave(plugin, records);
        plugin.NewTime(1, 1.0 / 24);
        (void)plugin.Describe();
        break;
      }
      case 3: {
        simhost::BlockReader reader(records);
        if (zantoCoreImage* image = env.core->zc_load(reader.state(), nullptr)) {
          simhost::BlockWriter writer;
          env.core->zc_save(image, writer.state());
          env.core->zc_close(image);
        }
        break;
      }
      case 4: {
        hkit::LWItem item;
        loadAndSave(item, records);
        hkit::Image image;
        loadAndSave(image, records);
        break;
      }
      default: {
        hkit::FileName name;
        loadAndSave(name, records);
        (void)name.getPath();
        name.buildFullName();
        break;
      }
    }
  } catch (const std::exception&) {
    // The adaptors report a load's exception to the host as its error text.
  }
  env.forget();
  return 0;
}
