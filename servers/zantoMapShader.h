// The surface shader "zantoMapPro" ("ShaderHandler" with its "ShaderInterface"): one
// instance per use on a surface. It samples the chosen image through the instance's
// placement (any of the six projections, UV included) and blends the result into one
// surface channel of the host's shading sample: the colour, one of twelve scalar
// channels, or the bump (the shading normal). The blend weight is the falloff times
// "Strength"; nothing is limited to a range.
//
// Evaluate runs on many render threads at once, reads only what the last NewTime
// prepared and writes only into the sample; everything else runs on the host's
// interface thread.
#pragma once
#include <cstdint>
#include <memory>

#include "framework/VMapCallbacks.h"
#include "framework/XPanelShaderHandler.h"
#include "mapping/zantoMapPlugin.h"

class zantoMapShader : public zantoMapPlugin, public hkit::XPanelShaderHandler {
 public:
  // The surface channels, as the "Surface Channel" popup lists them.
  enum Channel : int {
    Colour = 0,
    Luminosity = 1,
    Diffuse = 2,
    Specularity = 3,
    Glossiness = 4,
    Reflection = 5,
    Transparency = 6,
    RefractionIndex = 7,
    Translucency = 8,
    Bump = 9,
    ColourHighlights = 10,
    ColourFiltering = 11,
    AdditiveTransparency = 12,
    DiffuseSharpness = 13,
  };
  // The host's id of samples that belong to no object mesh: a UV map has nothing to give
  // them.
  static constexpr std::uintptr_t kMeshlessObject = 0x10007FFF;

  // Context: the surface. Never refuses.
  zantoMapShader(void* priv, void* context, const char** error);
  // The UV map popup, then the panel (when owned) and the bases.
  ~zantoMapShader() override;
  // The plug-in settings and the description line; each keeps its own panel and popup.
  zantoMapShader& operator=(const zantoMapShader& other);

  // The base's load, then the description line.
  const char* Load(const hkit::LoadState& state) override;
  HostTextureLayerID getLayerID() const override { return nullptr; }
  // The texture of the surface's "BaseColor" channel; null without one.
  HostTextureID getTextureID() const override;
  // The placement, then the plug-in base's preparation; nothing without an image.
  const char* NewTime(int frame, double time) override;

  // The base's value, then the description line.
  void* DataGet(unsigned int id) override;
  int DataSet(unsigned int id, void* value) override;
  using zantoMapPlugin::DataSet;
  void ButtonClick(unsigned int id) override { zantoMapPlugin::ButtonClick(id); }

  // "zM:<channel> - <image>", or the plug-in base's text without an image.
  void UpdateDescription();
  int Interface(int version, LWInterface* iface, void* serverData) override;
  void ChangeNotify(LWXPanelID panel, unsigned int control, unsigned int value, int event) override;
  // "Automatic Sizing": the shader is the button's user data.
  static void autoSizeCB(LWXPanelID panel, int control);

  unsigned int Flags() override { return channelFlags(instance.getSurfaceChannel()); }
  void Evaluate(LWShaderAccess* access) override;

  // The host flag of the sample field a channel writes; 0x2 outside 0 to 9.
  static unsigned int channelFlags(int channel);
  // The short name the description uses; "" outside 0 to 13.
  static const char* channelShortName(int channel);

  hkit::VMapCallbacks* getUVMapPopup() const { return uvMaps.get(); }

 private:
  std::unique_ptr<hkit::VMapCallbacks> uvMaps;
};
