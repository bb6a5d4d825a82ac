// The image node, Node Editor server "zantoMapPro": samples the streamed image at the
// spot's projected coordinates and offers "Colour" (the sample blended over a background
// colour by the host's blend), "RGB", "Alpha", and "Normal" and "Bump" from the image's
// gradient. Own inputs "BG Colour", "Blending", "Opacity", "BumpAmp" and "Invert" override
// the panel's values while connected (and ghost their controls).
//
// Saved as VERS, ZANM (the image instance), OPAC, INVT, BLDM, BAMP, BCOL.
//
// Evaluate runs on many render threads at once and writes nothing into the node; every
// other operation runs on the host's interface thread.
#pragma once
#include <memory>

#include "framework/LWNodeOutput.h"
#include "framework/VParm.h"
#include "nodes/NodeFront.h"
#include "nodes/zantoCachedNode.h"

class zantoMapNode : public zantoCachedNode, public zantoMapPlugin {
 public:
  // Blending modes 0 ("Normal") to 13 ("Blue") of the host's blend.
  static constexpr int kBlendModes = 14;

  // context: the host node. Refused (error text set) only for a missing or other core.
  zantoMapNode(void* serverData, void* context, const char** error);
  ~zantoMapNode() override;
  // The blending mode and both envelopes, then the plug-in base (a reference of its own
  // to the same image); nothing onto itself.
  zantoMapNode& operator=(const zantoMapNode& other);

  const char* Load(const hkit::LoadState& state) override;
  const char* Save(const hkit::SaveState& state) override;

  void Evaluate(LWNodalAccess* access, HostOutputID output, HostNodeValue value) override;
  int Interface(int version, LWInterface* local, void* serverData) override;
  // The background and amplitude at the time, the FPrime factor, then the plug-in base.
  const char* NewTime(int frame, double time) override;
  const char* Init(int mode) override { return zantoMapPlugin::Init(mode); }
  void Cleanup() override { zantoMapPlugin::Cleanup(); }
  void ChangeID(const LWItemID* ids) override { zantoMapPlugin::ChangeID(ids); }
  const LWItemID* UseItems() override { return zantoMapPlugin::UseItems(); }
  HostTextureLayerID getLayerID() const override { return nullptr; }
  HostTextureID getTextureID() const override { return nullptr; }

  void* DataGet(unsigned int id) override;
  int DataSet(unsigned int id, void* value) override;
  void ButtonClick(unsigned int id) override { zantoMapPlugin::ButtonClick(id); }

  static void autoSizeCB(LWXPanelID panel, int control);

  // The mode evaluation uses for a stored or connected value: outside 0..13 it is 0.
  static int usableBlendMode(int mode) { return mode >= 0 && mode < kBlendModes ? mode : 0; }

  int getBlendMode() const { return blendMode; }
  hkit::VParm* getBackground() const { return background.get(); }
  hkit::VParm* getBumpAmplitude() const { return bumpAmplitude.get(); }
  double getFPrimeFactor() const { return fprimeFactor; }
  HostOutputID outputID(int index) const { return outputs[index] ? outputs[index]->output() : nullptr; }

  enum Output { Colour, RGB, Alpha, Normal, Bump, kOutputs };
  enum OwnInput { BGColour, Blending, Opacity, BumpAmp, Invert, kOwnInputs };

 private:
  int blendMode = 0;
  double fprimeFactor = 1.0;
  std::unique_ptr<hkit::VParm> background;
  std::unique_ptr<hkit::VParm> bumpAmplitude;
  std::unique_ptr<hkit::LWNodeOutput> outputs[kOutputs];
  std::unique_ptr<hkit::LWNodeInput> own[kOwnInputs];
  // Held for the node's life: evaluation blends through it without a host lookup.
  hkit::LWNodeUtility utility;
  zantoNodes::CommonInputs common;
};
