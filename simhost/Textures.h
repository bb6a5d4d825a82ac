// Host textures and their layers ("Texture Functions 3") and the texture editor
// ("Texture Editor 2"). A layer holds parameters by tag; what a tag carries is this
// host's choice, after what the module reads and writes through it:
//   0-3 three doubles (position, rotation, size, falloff), 6, 7 and 12 a double,
//   9-11 an id (image, UV map, reference object), 4, 5, 8 and 16-20 an int.
// Other tags are refused. A test can make a layer withhold a tag (get reports nothing).
#pragma once
#include <cstdint>
#include <list>
#include <map>
#include <mutex>
#include <set>
#include <vector>

#include "hostapi/textures.h"
#include "simhost/Host.h"

namespace simhost {

class Textures : public Service {
 public:
  explicit Textures(Host& host);
  ~Textures() override;

  HostTextureID addTexture();
  // A layer appended as the layer-add entry does; null for an unknown texture.
  HostTextureLayerID addLayer(HostTextureID texture, int type);
  std::vector<HostTextureLayerID> layers(HostTextureID texture) const;
  // While set, the layer-add entry answers null.
  void refuseLayerAdds(bool refuse);
  // What the return-type entry answers for the texture (0 until set; the codes are the
  // host's), and the channel group the layer-group entry answers (null until set).
  void setReturnType(HostTextureID texture, int type);
  void setLayerGroup(HostTextureLayerID layer, HostGroupID group);

  // Bytes of the value a tag carries; 0 for a tag this host does not know.
  static std::size_t tagSize(int tag);
  // The layer's value of the tag into value (tagSize bytes); false when it has none.
  bool param(HostTextureLayerID layer, int tag, void* value) const;
  void setParam(HostTextureLayerID layer, int tag, const void* value);
  // The get entry reports nothing for the tag until it is set again.
  void withhold(HostTextureLayerID layer, int tag);

  // Texture editor refreshes, with the client each was asked for.
  std::vector<void*> refreshes() const;

 private:
  struct Layer {
    HostTextureLayerID id;
    HostTextureID texture;
    int type;
    std::map<int, std::vector<unsigned char>> params;
    HostGroupID group = nullptr;
  };
  static Textures* self();
  Layer* find(HostTextureLayerID id);
  const Layer* find(HostTextureLayerID id) const;
  HostTextureLayerID add(HostTextureID texture, int type);

  mutable std::mutex mutex_;
  std::map<HostTextureID, int> textures_;  // with its return type
  std::list<Layer> layers_;
  std::uintptr_t serial_ = 0;
  bool refuseAdds_ = false;
  std::vector<void*> refreshes_;

  static inline LWTextureFuncs textureFuncs_{};
  static inline LWTxtrEdFuncs editorFuncs_{};
};

}  // namespace simhost
