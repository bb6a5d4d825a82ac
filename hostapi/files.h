// The host's file requester ("File Request 2") and directory table ("Directory Info").
#pragma once
#include <cstddef>

extern "C" {

// Called once per file picked in a multiple-load request; the picked name is in the
// request record's full-name buffer during the call.
typedef int FileRequestPickFunc(void);

// The request record the host reads and fills; the module owns the three buffers.
typedef struct LWFileReqLocal {
  int reqType;
  int result;  // 1 when the user picked, 0 when cancelled
  const char* title;
  const char* fileType;
  char* path;      // directory
  char* baseName;  // file name without directory
  char* fullName;  // directory and file name
  int bufLen;      // length of each of the three buffers
  FileRequestPickFunc* pickName;
} LWFileReqLocal;

// "File Request 2": posts the request; 0 when the call worked (the result then says
// whether the user picked), another activation code otherwise.
typedef int FileRequestFunc(int version, LWFileReqLocal* request);

// "Directory Info": the directory of a type name ("Content", "Settings", "Images", ...);
// null when the host has no such directory.
typedef const char* DirectoryInfoFunc(const char* type);

}  // extern "C"

namespace hostapi {

inline constexpr int kRequestLoad = 1;
inline constexpr int kRequestSave = 2;
inline constexpr int kRequestDirectory = 3;
inline constexpr int kRequestMultiLoad = 4;
inline constexpr int kFileRequestVersion = 3;

inline constexpr char kFileRequestGlobal[] = "File Request 2";
inline constexpr char kDirectoryInfoGlobal[] = "Directory Info";

static_assert(sizeof(LWFileReqLocal) == 64, "file request record is 64 bytes");
static_assert(offsetof(LWFileReqLocal, result) == 4);
static_assert(offsetof(LWFileReqLocal, title) == 8);
static_assert(offsetof(LWFileReqLocal, fileType) == 16);
static_assert(offsetof(LWFileReqLocal, path) == 24);
static_assert(offsetof(LWFileReqLocal, baseName) == 32);
static_assert(offsetof(LWFileReqLocal, fullName) == 40);
static_assert(offsetof(LWFileReqLocal, bufLen) == 48);
static_assert(offsetof(LWFileReqLocal, pickName) == 56);

}  // namespace hostapi
