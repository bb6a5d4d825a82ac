// The texture layer "zantoMapPro" ("TextureHandler" with its "TextureInterface"): one
// instance per procedural layer of a host texture. At every spot the host asks for, it
// places the sample with the instance's projection, samples the streamed image through
// the core and hands back a colour with alpha, a bump gradient or a scalar, colour
// corrected. The layer's own settings are the spot-size rules, the output chosen by the
// host's access flags, the quality factor and "Copy Settings...", which takes the
// settings (and optionally the image) of another image-map layer of the same texture.
//
// Evaluate runs on several render threads at once and only reads the instance; every
// other operation runs on the host's interface thread.
#pragma once
#include <cstdint>

#include "framework/Texture.h"
#include "framework/XPanelTextureHandler.h"
#include "mapping/zantoMapPlugin.h"

class zantoMapTexture : public zantoMapPlugin, public hkit::XPanelTextureHandler {
 public:
  // The flags the host asks an image-less texture layer to announce: 0x0F, and 0x80 more
  // while the owning texture's return type is 1 and "Return Value" is off.
  static constexpr unsigned int kBaseFlags = 0x0F;
  static constexpr unsigned int kNoReturnFlag = 0x80;
  // The host's spot size that asks for the spot to be made from the camera distance.
  static constexpr double kCameraSpot = 1e-08;
  // Footprints used when the host's spot matches the layer's own size reference.
  static constexpr double kFixedFootprint = 0.03;

  // Context: the host texture layer. Never refuses.
  zantoMapTexture(void* priv, void* context, const char** error);
  ~zantoMapTexture() override;
  // The quality factor, the return type, then the plug-in settings.
  zantoMapTexture& operator=(const zantoMapTexture& other);

  HostTextureLayerID getLayerID() const override { return static_cast<HostTextureLayerID>(hostContext); }
  // The texture that holds the layer.
  HostTextureID getTextureID() const override;

  // Tile counts and front-projection time, the plug-in base's preparation, then the
  // quality factor from the quality just evaluated. Nothing without an image.
  const char* NewTime(int frame, double time) override;

  void* DataGet(unsigned int id) override;
  // The plug-in base's setter with this instance's panel.
  int DataSet(unsigned int id, void* value) override;
  using zantoMapPlugin::DataSet;
  void ButtonClick(unsigned int id) override { zantoMapPlugin::ButtonClick(id); }

  unsigned int Flags() override;
  // One spot; the result is single precision widened.
  double Evaluate(LWTextureAccess* access) override;

  int Interface(int version, LWInterface* iface, void* serverData) override;
  // A changed value asks the host to refresh the layer.
  void ChangeNotify(LWXPanelID panel, unsigned int control, unsigned int value, int event) override;

  // ---- "Copy Settings..." over the image-map layers of the owning texture ----
  int copyLayerPopCnt() const;
  // The host name of the n-th image layer's image, in a text the next call overwrites;
  // "" without that layer or image.
  const char* copyLayerPopName(int row) const;
  // The n-th image-map layer when it holds an image; a null layer otherwise.
  hkit::TextureLayer getNthImageLayer(int n) const;
  void copyLayerCmd(int row);
  static int copyLayerPopCntFunc(void* data);
  static const char* copyLayerPopCNameFunc(void* data, int row);
  static void copyLayerPopCmdFunc(LWXPanelID panel, int control, int row);

  double getQualityFactor() const { return qualityFactor; }
  std::int32_t getReturnType() const { return returnType; }

  // The spot after the projection, and whether the fixed footprints apply: the host's
  // spot in previews, the camera distance times the pixel angle otherwise, scaled as
  // the host's spot size asks.
  struct Footprint {
    double spot;
    bool fixed;
  };
  // Render mode 0 with a host spot other than kCameraSpot: the host's spot.
  static bool usesHostSpot(int renderMode, double hostSpot) { return renderMode == 0 && hostSpot != kCameraSpot; }
  static Footprint scaleFootprint(double spot, int renderMode, double hostSpot, const double* size,
                                  double qualityFactor, double footprintFactor);

 private:
  // Starts at 1 so that a spot evaluated before the first new time reads a defined value.
  double qualityFactor = 1.0;
  std::int32_t returnType = 3;
};
