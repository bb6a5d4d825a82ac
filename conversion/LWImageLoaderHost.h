// The host's side of the image-loader protocol: LoadImageFile activates one installed
// "ImageLoader" server on one file, trying the protocol versions 1, 2 and 3 in turn, and
// receives through callbacks the type, the size, the colour map and the rows. This class
// only takes note of type and size (a probe); LWFileReader stores the rows.
//
// The loader is foreign code: no exception crosses its frames. A callback that fails
// keeps the exception, answers the loader "stop" from then on, and LoadImageFile rethrows
// it once the loader's module has been shut down. Interface thread only.
#pragma once
#include <cstdint>
#include <exception>
#include <string>

#include "conversion/PluginList.h"
#include "framework/BaseMonitor.h"
#include "hostapi/imageloader.h"

class LWImageLoaderHost {
 public:
  // Reads the loader list; may ask the user where the extension configuration lies.
  LWImageLoaderHost();
  LWImageLoaderHost(const LWImageLoaderHost&) = delete;
  LWImageLoaderHost& operator=(const LWImageLoaderHost&) = delete;

  // True when the loader of that server name read the file. With load false (a probe)
  // the loader's monitor asks it to stop at its first step, and a loader that stops so
  // has succeeded; with load true a stopped load is a failure. Every call starts afresh:
  // size, type, alpha and colour map are those of this call's loader only.
  bool LoadImageFile(const std::string& file, const std::string& loader, hkit::BaseMonitor* monitor, bool load);

  virtual void initImageProtocol3(int type);
  virtual void initImageProtocol2(int type);
  virtual void initImageProtocol1(int type);
  virtual void initLocal(const char* file);
  virtual void initMonitor();
  virtual st_LWImageProtocol* LocalBegin(en_LWImageType type);
  virtual void LocalDone(st_LWImageProtocol* protocol);
  virtual void SetSize(int width, int height);
  virtual void SetParam(en_LWImageParam param, int intValue, float floatValue);
  virtual int SetParam(en_LWImageParam param, const char* text);
  virtual void SetMap(int index, const unsigned char rgb[3]);
  virtual int SendLine(int line, void* pixels);
  virtual int Done(int error);
  virtual void SetSize1(int width, int height, int flags);
  virtual void NumColors1(int count);
  virtual int SendLine1(int line, const unsigned char* pixels, const unsigned char* alpha);
  virtual void MonInit(unsigned int total);
  virtual int MonStep(unsigned int increment);
  virtual void MonDone();
  // Called by both size callbacks once width, height and type are stored.
  virtual void SizeSet();
  virtual ~LWImageLoaderHost() = default;

  const PluginList& getLoaders() const { return loaders; }
  int getAnnouncedWidth() const { return width; }
  int getAnnouncedHeight() const { return height; }
  // -1 until a loader announces one.
  int getImageType() const { return imageType; }
  // The version the loader is (or was last) activated with.
  int getVersion() const { return version; }
  bool hasAlpha() const { return alpha; }
  const unsigned char (&getColourMap() const)[256][3] { return colourMap; }

 protected:
  // The caller's monitor steps once with "Processing..." for a received row.
  void countRow();

  ImageLoaderLocal local{};
  ImageLoaderMonitor monitorRecord{};
  hkit::BaseMonitor* monitor = nullptr;
  std::int32_t version = 0;
  unsigned char colourMap[256][3] = {};
  st_LWImageProtocol protocol3{};
  st_LWImageProtocol protocol2{};
  st_LWImageProtocol protocol1{};
  // Version 1: the picture has an alpha line.
  bool alpha = false;
  bool load = true;
  std::int32_t width = 0;
  std::int32_t height = 0;
  std::int32_t imageType = -1;
  PluginList loaders;
  // Version 1: an RGB picture announced with alpha, stored as RGBA; its rows come as
  // 3 bytes a pixel with a separate alpha line.
  bool alphaExpanded = false;
  // The file being loaded; the local record points at it.
  std::string fileName;

 private:
  // Runs op on the host the user data names, unless an earlier callback of this load
  // failed; a failure is kept and `refused` answered.
  template <class R, class Op>
  static R guarded(void* data, R refused, Op&& op);
  template <class Op>
  static void guardedVoid(void* data, Op&& op);

  static st_LWImageProtocol* CB_lBegin(void* data, int type);
  static void CB_lDone(void* data, st_LWImageProtocol* protocol);
  static void CB_MonInit(void* data, unsigned int total);
  static int CB_MonStep(void* data, unsigned int increment);
  static void CB_MonDone(void* data);
  static int CB_done(void* data, int error);
  static void CB_setSize(void* data, int width, int height);
  static void CB_setParam(void* data, en_LWImageParam param, int intValue, float floatValue);
  static int CB_setParam3(void* data, en_LWImageParam param, const char* text);
  static int CB_sendLine(void* data, int line, void* pixels);
  static void CB_setMap(void* data, int index, const unsigned char rgb[3]);
  static void CB_setSize1(void* data, int width, int height, int flags);
  static void CB_numColors1(void* data, int count);
  static int CB_sendLine1(void* data, int line, const unsigned char* pixels, const unsigned char* alpha);

  std::exception_ptr failure;
};
