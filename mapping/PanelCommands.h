// Commands behind the panels' "Image Information..." and "Free Memory..." buttons (the
// texture layer, the shader and the image browser): reports over the core services table.
// Interface thread only; the memory figures are momentary while renders load tiles.
#pragma once
#include <cstdint>

#include "core/zantoCoreFuncs.h"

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
