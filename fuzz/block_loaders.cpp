// Every saved object's block loader, through the simulated host's block state: an
// instance of each server the host saves in scenes (texture layer, shader, the three
// nodes), made and loaded through the module's own adaptors as the host does (the image
// instance with the image reference, layer and channel, envelopes, placement, falloff and
// colour correction, then the server's own blocks), the core's image reference alone, a
// scene item, a host image and a file name. The input's first byte picks the object, the
// rest is raw records or a block program (FuzzSupport.h); each loaded object is saved again.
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
  std::vector<zmfuzz::SceneServer>& servers = zmfuzz::sceneServers();
  zmfuzz::ByteSource in(data, size);
  const std::uint8_t kind = in.byte();
  const std::vector<std::uint8_t> records = zmfuzz::recordsOf(in);
  try {
    const std::size_t choice = kind % (servers.size() + 3);
    if (choice < servers.size()) {
      // As the host loads a scene: a new instance on its context, its load callback, then
      // what the host does with a loaded instance before and after a frame.
      simhost::HandlerServer& server = *servers[choice].server;
      HostInstance instance = server.create(servers[choice].context);
      if (instance) {
        simhost::BlockReader reader(records);
        server.load(instance, reader.state());
        (void)server.describe(instance);
        (void)server.useItems(instance);
        server.newTime(instance, 1, 1.0 / 24);
        simhost::BlockWriter writer;
        server.save(instance, writer.state());
        (void)writer.bytes();
        server.destroy(instance);
      }
    } else if (choice == servers.size()) {
      simhost::BlockReader reader(records);
      if (zantoCoreImage* image = env.core->zc_load(reader.state(), nullptr)) {
        simhost::BlockWriter writer;
        env.core->zc_save(image, writer.state());
        env.core->zc_close(image);
      }
    } else if (choice == servers.size() + 1) {
      hkit::LWItem item;
      loadAndSave(item, records);
      hkit::Image image;
      loadAndSave(image, records);
    } else {
      hkit::FileName name;
      loadAndSave(name, records);
      (void)name.getPath();
      name.buildFullName();
    }
  } catch (const std::exception&) {
    // The adaptors report a load's exception to the host as its error text.
  }
  env.forget();
  return 0;
}
