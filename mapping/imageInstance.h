// The image selection and sampling settings every image-using plug-in instance embeds:
// the chosen image, layer and channel group (imageReference), "Texture Quality"
// ("Quality"), "LoD Blending" ("MipMapOverlap") and "Strength" as animatable
// percentages, the shader's surface channel and invert switch, the placement (Texture)
// and, for the texture layer and the shader, a colour corrector. Saved in scenes as the
// blocks OLAP, QUAL, IMAG (the core's FILE block), CHAN, LAYR, PROJ and SICC; panel
// values of its own ids, the rest handed to the placement.
//
// Interface thread only; the render threads read the parameters' values, the group,
// the placement and the corrector as the last new time left them.
#pragma once
#include <memory>

#include "core/SimpleColourCorrector.h"
#include "framework/ChannelGroup.h"
#include "framework/LoadState.h"
#include "framework/SaveState.h"
#include "framework/Storeable.h"
#include "framework/VParm.h"
#include "mapping/Texture.h"
#include "mapping/imageReference.h"

class imageInstance : public imageReference, public hkit::Storeable {
 public:
  // Nothing owned yet: Init makes the group, the parameters, the placement and the
  // corrector.
  imageInstance() = default;
  // Releases the image; deletes the quality and overlap parameters, the placement, the
  // strength parameter and the corrector, in this order; then the group goes.
  ~imageInstance() override;

  // Creates what the instance owns: its host channel group as a uniquely named child of
  // `parent` (name, name(0), name(1), ...; null parent: the top level), in it the
  // percentages "Quality" 100%, "MipMapOverlap" 25% and "Strength" 100% (plug-in name
  // `name`), the placement, and with `withCorrector` a colour corrector in a group of its
  // own. A second call replaces all of it. The context is not used.
  void Init(const char* name, HostGroupID parent, void* context, bool withCorrector);

  // Wires a view panel to this instance: the chooser's lists and preview, the placement's
  // item and projection popups, the corrector's "Default" button.
  void PrepareView(hkit::XPanel& panel);

  // Takes the other's settings: parameters, corrector settings, surface channel, invert,
  // layer, channel and placement; and the other's image with a reference of its own. The
  // resolved group is not copied.
  imageInstance& operator=(const imageInstance& other);

  void* DataGet(unsigned int id) override;
  int DataSet(hkit::XPanel& panel, unsigned int id, void* value) override;

  // Blocks in any order until none of the table is left; unknown blocks are skipped. No
  // error text in any case.
  const char* Load(const hkit::LoadState& state) override;
  const char* Save(const hkit::SaveState& state) override;

  // The placement's tracked items; null without a placement.
  virtual const LWItemID* useItems();
  virtual void changeID(const LWItemID* ids);

  hkit::VParm* getQuality() const { return quality.get(); }
  hkit::VParm* getOverlap() const { return overlap.get(); }
  hkit::VParm* getStrength() const { return strength.get(); }
  Texture* getTexture() const { return texture.get(); }
  SimpleColourCorrector* getCorrector() const { return corrector.get(); }
  const hkit::ChannelGroup& getChannelGroup() const { return channelGroup; }
  int getSurfaceChannel() const { return surfaceChannel; }
  void setSurfaceChannel(int c) { surfaceChannel = c; }
  bool getInvert() const { return invert; }
  void setInvert(bool on) { invert = on; }

 protected:
  void deleteOwned();

  hkit::ChannelGroup channelGroup;
  std::unique_ptr<hkit::VParm> overlap;
  std::unique_ptr<hkit::VParm> quality;
  std::unique_ptr<Texture> texture;
  std::unique_ptr<SimpleColourCorrector> corrector;
  int surfaceChannel = 0;
  std::unique_ptr<hkit::VParm> strength;
  bool invert = false;
  int invertValue_ = 0;  // what DataGet of "Invert" hands out
};
