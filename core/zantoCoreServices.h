// The core services unit: the list of open images with its lock, the module-wide
// switches, and the table (core/zantoCoreFuncs.h) that the module publishes as its
// "Global" server "zantoMapCoreServices". The unit registers that server while the module
// loads; the host activates it for every lookup of the name.
//
// Locks: the list lock is the outermost lock of the core (before an image's lock); every
// walk or change of the list holds it for the whole walk, including the creation and the
// destruction of images. It may be entered again by the thread that holds it.
#pragma once
#include <list>
#include <string>

#include "core/zantoCoreFuncs.h"
#include "framework/CriticalSection.h"
#include "hostapi/module.h"

namespace hkit {
class Image;
}

// The activation of the global server: version below 1 gives 1; otherwise stores the
// host's lookup, attaches the scene-packaging listener on the first activation, and
// answers the table for the id "zantoMapCoreServices" (null for any other id).
int zantoCoreGlobal(int version, GlobalLookupFunc* global, void* local, void* serverData);

// The single-image conversion behind slots 47 and 48, which the conversion unit provides
// (it runs on the interface thread and returns when the conversion is over): true when a
// file was written, its full name then in `target`.
struct zantoCoreConverter {
  bool (*convertFile)(std::string source, std::string& target) = nullptr;
  bool (*convertImage)(hkit::Image& image, std::string& target) = nullptr;
};
// Set by the conversion unit while the module loads. Until then (or with a null entry)
// the slot answers null: not converted.
void zantoCoreSetConverter(const zantoCoreConverter& converter);

namespace zantoCore {

// One open image and the file name it was opened by (relative names stay relative, as
// scenes store them).
struct OpenImage {
  zantoCoreImage* image;
  std::string name;
};

// The list lock, and the list in its order (read only under the lock).
const krv::CriticalSection& listLock();
const std::list<OpenImage>& openImages();

// The file a name denotes: an absolute name as it is; a relative one under the host's
// "Content" directory; empty when the name is empty or relative without a content
// directory (the working directory never decides).
std::string resolveName(const std::string& name);

// The list order: display names compared byte by byte as signed 8-bit values, A to Z
// lowered; a name that runs out first sorts first; equal names give false.
bool cmpNames(const char* a, const char* b);

}  // namespace zantoCore
