/*
 * Drives one load by a plug-in image loader and turns the loader's plain function callbacks into
 * virtual calls. LoadImageFile clears the previous load's state, fills the local record and
 * activates the loader; the loader then fetches a protocol record through CB_lBegin and reports
 * size, colours and rows through the pointers in it. Each static callback finds its host in the
 * user data and runs the matching virtual method under guarded, so LWFileReader can store a
 * picture by overriding SizeSet and the row methods.
 */
#include "conversion/LWImageLoaderHost.h"

#include <cstring>
#include <utility>

#include "conversion/LWPluginServer.h"
#include "framework/LightWave.h"

namespace {
// A negative height cast to unsigned would become a huge step count (-1 gives 4294967295 with 32
// bits), so it counts as 0.
unsigned int countOf(int rows) { return rows > 0 ? static_cast<unsigned int>(rows) : 0u; }
}  // namespace

LWImageLoaderHost::LWImageLoaderHost() : loaders(hostapi::kImageLoaderClass) { loaders.CreateList(); }

bool LWImageLoaderHost::LoadImageFile(const std::string& file, const std::string& loader,
                                      hkit::BaseMonitor* progress, bool loadWhole) {
  monitor = progress;
  load = loadWhole;
  // Nothing of an earlier load carries over: a loader that announces nothing is seen to
  // have announced nothing, and an indexed picture reads only the map its own loader set.
  width = height = 0;
  imageType = -1;
  alpha = alphaExpanded = false;
  std::memset(colourMap, 0, sizeof colourMap);
  failure = nullptr;
  initLocal(file.c_str());
  initMonitor();

  const PluginEntry* entry = loaders.find(loader);
  if (!entry) return false;

  // Stays at refused when the module yields no activation function: the loop is then skipped and
  // the load fails.
  int answer = hostapi::kVersionRefused;
  {
    LWPluginServer server(loader, entry->module, hostapi::kImageLoaderClass);
    ActivationFunc* activate = server.getActivate();
    // The counter is a member because LocalBegin reads it during the activation to pick the
    // protocol record. A loader that refuses 1 and accepts 2 leaves the loop with version at 2.
    for (version = hostapi::kImageLoaderFirstVersion; activate && version <= hostapi::kImageLoaderLastVersion; ++version) {
      // Set again for each attempt, since a refused one may have left another result in the shared
      // record.
      local.result = hostapi::kLoadOK;
      answer = activate(version, hkit::SuperGlobal.load(), &local, server.getServerData());
      if (answer != hostapi::kVersionRefused) break;
    }
    // When every version is refused the loop ends one past the last, at 4 after 3; getVersion
    // reports the last one tried.
    if (version > hostapi::kImageLoaderLastVersion) version = hostapi::kImageLoaderLastVersion;
  }
  if (failure) std::rethrow_exception(std::exchange(failure, nullptr));
  if (answer != hostapi::kActivated) return false;
  // A stopped probe has what it came for; a stopped load lacks rows.
  return local.result == hostapi::kLoadOK || (local.result == hostapi::kLoadStopped && !load);
}

void LWImageLoaderHost::initImageProtocol3(int type) {
  protocol3 = st_LWImageProtocol{};
  protocol3.type = type;
  // This must be the LWImageLoaderHost pointer, because guarded casts the user data straight back
  // to that type. LWFileReader has ConversionReader as its first base, so the whole object's
  // address can differ from this one.
  protocol3.userData = this;
  protocol3.calls.v3 = ImageCallsV3{&CB_done, &CB_setSize, &CB_setParam3, &CB_sendLine, &CB_setMap};
}

// Differs from version 3 only in the parameter callback, which takes an int and a float here and a
// text there.
void LWImageLoaderHost::initImageProtocol2(int type) {
  protocol2 = st_LWImageProtocol{};
  protocol2.type = type;
  protocol2.userData = this;
  protocol2.calls.v2 = ImageCallsV2{&CB_done, &CB_setSize, &CB_setParam, &CB_sendLine, &CB_setMap};
}

void LWImageLoaderHost::initImageProtocol1(int type) {
  protocol1 = st_LWImageProtocol{};
  protocol1.type = type;
  protocol1.userData = this;
  // Version 1 has two callback sets. The indexed one adds the colour count and the map, so the
  // choice must follow the type the loader announced.
  if (type == hostapi::kImageIndex8)
    protocol1.calls.v1Indexed = ImageCallsV1Indexed{&CB_setSize1, &CB_numColors1, &CB_setMap, &CB_sendLine1, &CB_done};
  else
    protocol1.calls.v1 = ImageCallsV1{&CB_setSize1, &CB_sendLine1, &CB_done};
}

void LWImageLoaderHost::initLocal(const char* file) {
  fileName = file ? file : "";
  // The record borrows fileName's characters, so the member is assigned first and must not change
  // while the loader runs.
  local = ImageLoaderLocal{this, hostapi::kLoadOK, fileName.c_str(), &monitorRecord, &CB_lBegin, &CB_lDone};
}

void LWImageLoaderHost::initMonitor() { monitorRecord = ImageLoaderMonitor{this, &CB_MonInit, &CB_MonStep, &CB_MonDone}; }

st_LWImageProtocol* LWImageLoaderHost::LocalBegin(en_LWImageType type) {
  // Stored before any size arrives, since LWFileReader::SizeSet derives the row size from it.
  imageType = type;
  switch (version) {
    case 3:
      initImageProtocol3(type);
      return &protocol3;
    case 2:
      initImageProtocol2(type);
      return &protocol2;
    case 1:
      initImageProtocol1(type);
      return &protocol1;
    default:
      return nullptr;
  }
}

// The protocol records are members of the host, so there is nothing to release.
void LWImageLoaderHost::LocalDone(st_LWImageProtocol*) {}

// The size is stored unchecked. LWFileReader::SizeSet throws when it is not positive, and guarded
// keeps that exception for LoadImageFile.
void LWImageLoaderHost::SetSize(int w, int h) {
  width = w;
  height = h;
  if (monitor) monitor->init(countOf(height), "Scanning: " + fileName);
  SizeSet();
}

void LWImageLoaderHost::SetSize1(int w, int h, int flags) {
  width = w;
  height = h;
  alpha = (flags & hostapi::kSize1Alpha) != 0;
  // The type has to change before SizeSet runs: a row 100 pixels wide then takes 100 x 4 = 400
  // bytes in the spool instead of 300. Other types keep their layout and only have alpha noted.
  if (imageType == hostapi::kImageRGB8 && alpha) {
    imageType = hostapi::kImageRGBA8;
    alphaExpanded = true;
  }
  if (monitor) monitor->init(countOf(height), "Scanning: " + fileName);
  SizeSet();
}

void LWImageLoaderHost::SetParam(en_LWImageParam, int, float) {}
int LWImageLoaderHost::SetParam(en_LWImageParam, const char*) { return 1; }

void LWImageLoaderHost::SetMap(int index, const unsigned char rgb[3]) {
  // An index outside the 256 entries would write past the table, so such a call is ignored.
  if (index < 0 || index > 255 || !rgb) return;
  std::memcpy(colourMap[index], rgb, 3);
}

void LWImageLoaderHost::NumColors1(int) {}

void LWImageLoaderHost::countRow() {
  if (monitor) monitor->step(1, "Processing...");
}

int LWImageLoaderHost::SendLine(int, void*) {
  countRow();
  return 0;
}

int LWImageLoaderHost::SendLine1(int, const unsigned char*, const unsigned char*) {
  countRow();
  return 0;
}

// The error code is not used here; LoadImageFile judges the load by the activation's answer and
// local.result.
int LWImageLoaderHost::Done(int) {
  if (monitor) monitor->done();
  return 0;
}

void LWImageLoaderHost::MonInit(unsigned int) {}
// The loader's own progress never reaches the caller's monitor; a probe stops it at once.
int LWImageLoaderHost::MonStep(unsigned int) { return load ? 0 : 1; }
void LWImageLoaderHost::MonDone() {}
void LWImageLoaderHost::SizeSet() {}

// ---- callbacks ----

template <class R, class Op>
R LWImageLoaderHost::guarded(void* data, R refused, Op&& op) {
  auto* host = static_cast<LWImageLoaderHost*>(data);
  // Once a callback has failed, op no longer runs, so the first exception is the one kept.
  if (!host || host->failure) return refused;
  try {
    return op(*host);
  } catch (...) {
    host->failure = std::current_exception();
    return refused;
  }
}

template <class Op>
void LWImageLoaderHost::guardedVoid(void* data, Op&& op) {
  // guarded has to return something, so a 0 is passed through and dropped.
  guarded(data, 0, [&](LWImageLoaderHost& host) {
    op(host);
    return 0;
  });
}

st_LWImageProtocol* LWImageLoaderHost::CB_lBegin(void* data, int type) {
  return guarded<st_LWImageProtocol*>(data, nullptr, [&](LWImageLoaderHost& h) {
    return h.LocalBegin(static_cast<en_LWImageType>(type));
  });
}

void LWImageLoaderHost::CB_lDone(void* data, st_LWImageProtocol* protocol) {
  guardedVoid(data, [&](LWImageLoaderHost& h) { h.LocalDone(protocol); });
}

void LWImageLoaderHost::CB_MonInit(void* data, unsigned int total) {
  guardedVoid(data, [&](LWImageLoaderHost& h) { h.MonInit(total); });
}

// The refusal is 1, the same answer MonStep gives to stop a probe.
int LWImageLoaderHost::CB_MonStep(void* data, unsigned int increment) {
  return guarded(data, 1, [&](LWImageLoaderHost& h) { return h.MonStep(increment); });
}

void LWImageLoaderHost::CB_MonDone(void* data) {
  guardedVoid(data, [&](LWImageLoaderHost& h) { h.MonDone(); });
}

int LWImageLoaderHost::CB_done(void* data, int error) {
  return guarded(data, 1, [&](LWImageLoaderHost& h) { return h.Done(error); });
}

void LWImageLoaderHost::CB_setSize(void* data, int w, int h) {
  guardedVoid(data, [&](LWImageLoaderHost& host) { host.SetSize(w, h); });
}

void LWImageLoaderHost::CB_setParam(void* data, en_LWImageParam param, int intValue, float floatValue) {
  guardedVoid(data, [&](LWImageLoaderHost& h) { h.SetParam(param, intValue, floatValue); });
}

int LWImageLoaderHost::CB_setParam3(void* data, en_LWImageParam param, const char* text) {
  return guarded(data, 0, [&](LWImageLoaderHost& h) { return h.SetParam(param, text); });
}

// An accepted row is answered with 0, a refused one with 1; CB_sendLine1 does the same.
int LWImageLoaderHost::CB_sendLine(void* data, int line, void* pixels) {
  return guarded(data, 1, [&](LWImageLoaderHost& h) { return h.SendLine(line, pixels); });
}

void LWImageLoaderHost::CB_setMap(void* data, int index, const unsigned char rgb[3]) {
  guardedVoid(data, [&](LWImageLoaderHost& h) { h.SetMap(index, rgb); });
}

void LWImageLoaderHost::CB_setSize1(void* data, int w, int h, int flags) {
  guardedVoid(data, [&](LWImageLoaderHost& host) { host.SetSize1(w, h, flags); });
}

void LWImageLoaderHost::CB_numColors1(void* data, int count) {
  guardedVoid(data, [&](LWImageLoaderHost& h) { h.NumColors1(count); });
}

int LWImageLoaderHost::CB_sendLine1(void* data, int line, const unsigned char* pixels, const unsigned char* alphaLine) {
  return guarded(data, 1, [&](LWImageLoaderHost& h) { return h.SendLine1(line, pixels, alphaLine); });
}
