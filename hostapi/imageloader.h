// The image-loader protocol, as this module plays the host towards the servers of class
// "ImageLoader": the loader's activation gets a local record (file name, result, monitor,
// begin and done callbacks); its begin callback answers the image protocol record of the
// version it was activated with, through which it sends size, colour map and rows.
// Every callback's first argument is the user data of the record it sits in.
#pragma once
#include <cstddef>
#include <cstdint>

// What a loader announces through begin; the values below, each with one pixel of a row.
enum en_LWImageType : int {};
// Facts a loader may pass along; this host takes them without effect.
enum en_LWImageParam : int {};

namespace hostapi {

inline constexpr char kImageLoaderClass[] = "ImageLoader";
// Protocol versions, tried from the first up; a loader answers kVersionRefused to one it
// does not speak.
inline constexpr int kImageLoaderFirstVersion = 1;
inline constexpr int kImageLoaderLastVersion = 3;

inline constexpr en_LWImageType kImageRGB8{0};       // 3 bytes: red, green, blue
inline constexpr en_LWImageType kImageGrey8{1};      // 1 byte
inline constexpr en_LWImageType kImageIndex8{2};     // 1 byte: an entry of the colour map
inline constexpr en_LWImageType kImageGreyFloat{3};  // 1 float
inline constexpr en_LWImageType kImageRGBFloat{4};   // 3 floats: red, green, blue
inline constexpr en_LWImageType kImageRGBA8{5};      // 4 bytes: red, green, blue, alpha
inline constexpr en_LWImageType kImageRGBAFloat{6};  // 4 floats: red, green, blue, alpha

// Parameter codes are this host's own choice.
inline constexpr en_LWImageParam kImageParamPixelAspect{0};  // number form
inline constexpr en_LWImageParam kImageParamDescription{1};  // text form

// The loader's result in the local record. 0 and 3 are what the host acts on; the other
// codes are this host's own choice.
inline constexpr int kLoadOK = 0;
inline constexpr int kLoadNotRecognised = 1;  // not a file of this loader's format
inline constexpr int kLoadFailed = 2;
inline constexpr int kLoadStopped = 3;  // the monitor asked the loader to stop

// Flag bit of the version-1 size call: the rows come with an alpha line.
inline constexpr int kSize1Alpha = 1;

}  // namespace hostapi

extern "C" {

// Version 2 and 3 calls.
typedef int ImageDoneFunc(void* data, int error);
typedef void ImageSizeFunc(void* data, int width, int height);
typedef void ImageParamFunc(void* data, en_LWImageParam param, int intValue, float floatValue);
typedef int ImageParamTextFunc(void* data, en_LWImageParam param, const char* text);
// Row `line` (0 the top row) in the pixel layout of the announced type; nonzero: stop.
typedef int ImageLineFunc(void* data, int line, void* pixels);
// Colour map entry `index` (0 to 255) of an indexed picture.
typedef void ImageMapFunc(void* data, int index, const unsigned char rgb[3]);
// Version 1 calls.
typedef void ImageSize1Func(void* data, int width, int height, int flags);
typedef void ImageColourCountFunc(void* data, int count);
// A row, and for pictures announced with alpha its alpha line (one byte a pixel) or null.
typedef int ImageLine1Func(void* data, int line, const unsigned char* pixels, const unsigned char* alpha);

struct ImageCallsV3 {
  ImageDoneFunc* done;
  ImageSizeFunc* setSize;
  ImageParamTextFunc* setParam;
  ImageLineFunc* sendLine;
  ImageMapFunc* setMap;
};

struct ImageCallsV2 {
  ImageDoneFunc* done;
  ImageSizeFunc* setSize;
  ImageParamFunc* setParam;
  ImageLineFunc* sendLine;
  ImageMapFunc* setMap;
};

// Version 1 of an indexed picture.
struct ImageCallsV1Indexed {
  ImageSize1Func* setSize;
  ImageColourCountFunc* numColors;
  ImageMapFunc* setMap;
  ImageLine1Func* sendLine;
  ImageDoneFunc* done;
};

// Version 1 of every other type.
struct ImageCallsV1 {
  ImageSize1Func* setSize;
  ImageLine1Func* sendLine;
  ImageDoneFunc* done;
};

struct st_LWImageProtocol {
  int type;  // the type the loader announced
  void* userData;
  union {
    ImageCallsV3 v3;
    ImageCallsV2 v2;
    ImageCallsV1Indexed v1Indexed;
    ImageCallsV1 v1;
  } calls;
};

// The loader's progress; step answers nonzero when the loader is to stop.
struct ImageLoaderMonitor {
  void* userData;
  void (*init)(void* data, unsigned int total);
  int (*step)(void* data, unsigned int increment);
  void (*done)(void* data);
};

// The local data of a loader's activation.
struct ImageLoaderLocal {
  void* userData;
  int result;  // set by the loader; kLoadOK before the call
  const char* fileName;
  ImageLoaderMonitor* monitor;
  // Announces the type; answers the protocol record of the activation's version (null
  // when the host offers none).
  st_LWImageProtocol* (*begin)(void* data, int type);
  void (*done)(void* data, st_LWImageProtocol* protocol);
};

}  // extern "C"

// Loaders are built apart from the host and read these records.
static_assert(sizeof(ImageCallsV3) == 40 && sizeof(ImageCallsV2) == 40);
static_assert(sizeof(ImageCallsV1Indexed) == 40 && sizeof(ImageCallsV1) == 24);
static_assert(offsetof(ImageCallsV3, sendLine) == 24 && offsetof(ImageCallsV2, setMap) == 32);
static_assert(offsetof(ImageCallsV1Indexed, sendLine) == 24 && offsetof(ImageCallsV1, done) == 16);
static_assert(sizeof(st_LWImageProtocol) == 56);
static_assert(offsetof(st_LWImageProtocol, userData) == 8 && offsetof(st_LWImageProtocol, calls) == 16);
static_assert(sizeof(ImageLoaderMonitor) == 32 && offsetof(ImageLoaderMonitor, step) == 16);
static_assert(sizeof(ImageLoaderLocal) == 48);
static_assert(offsetof(ImageLoaderLocal, result) == 8 && offsetof(ImageLoaderLocal, fileName) == 16);
static_assert(offsetof(ImageLoaderLocal, monitor) == 24 && offsetof(ImageLoaderLocal, begin) == 32);
static_assert(offsetof(ImageLoaderLocal, done) == 40);
static_assert(sizeof(en_LWImageType) == 4 && sizeof(en_LWImageParam) == 4);
