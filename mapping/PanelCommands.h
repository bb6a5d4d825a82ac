// Commands behind the command buttons of every instance panel and of the image browser:
// "Image Information...", "Free Memory...", "Create Proxy Image..." and "Update/Create
// OGL Layer...". They reach the image core only through the core services table.
// Interface thread only; the memory figures are momentary while renders load tiles.
#pragma once
#include <cstdint>

#include "core/zantoCoreFuncs.h"
#include "framework/Texture.h"
#include "hostapi/images.h"
#include "hostapi/textures.h"

class zantoMapPlugin;

// The host texture-layer parameter of an image layer's host image (an LWImageID).
inline constexpr int kLayerImageTag = 9;

// Purges every open image and reports "<size> Released" in an information box. The
// released amount is clamped at 0 (render threads may load tiles in between).
void menuFreeMemory(const zantoCoreFuncs* core);

// The modal panel "zantoMap: Image information" with six lines of facts about the image;
// without an image (or a core) the error box saying why nothing is shown.
void menuImageInfo(const zantoCoreFuncs* core, zantoCoreImage* image);

// What the purge released, from the figures before and after.
inline std::uint64_t releasedBytes(std::uint64_t before, std::uint64_t after) {
  return before > after ? before - after : 0;
}

// Asks for the proxy settings in a modal form and writes the proxy of `image` (see
// Proxy); reports the result in a message box. The loaded proxy, or null.
LWImageID createProxy(zantoCoreImage* image);

// Gives the plug-in's host texture an image layer showing a proxy of the instance's
// image, placed like the instance: a layer already showing one is only placed again
// (nothing asked); otherwise the proxy-layer form picks a loaded host image or makes a
// proxy. Without a host texture or an image it says why and changes nothing.
void proxyLayer(zantoMapPlugin* plugin);

// A new image layer of the texture showing the host image; a null layer when the host
// adds none.
hkit::TextureLayer createTextureLayer(HostTextureID texture, LWImageID hostImage);
// The first image layer of the texture whose host image's name contains fileName
// without its extension (the text from its last "." on); a null layer when none does.
hkit::TextureLayer findTextureLayer(HostTextureID texture, const char* fileName);
