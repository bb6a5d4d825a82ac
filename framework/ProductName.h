// The product's name and version as titles and messages show them. The platform the
// module was built for is one constant; every text that names it is joined from it at
// compile time ("zantoMap V1.6a (Linux-x86-64): Error").
#pragma once

#if defined(__APPLE__) && defined(__x86_64__)
#define ZANTOMAP_PLATFORM "(OSX-x86-64)"
#elif defined(__linux__) && defined(__x86_64__)
#define ZANTOMAP_PLATFORM "(Linux-x86-64)"
#elif defined(__linux__) && defined(__aarch64__)
#define ZANTOMAP_PLATFORM "(Linux-arm64)"
#else
#error "no platform name for this build"
#endif

#define ZANTOMAP_NAME "zantoMap"
#define ZANTOMAP_VERSION "1.6a"
// "V1.6a (Linux-x86-64)"
#define ZANTOMAP_VERSION_TEXT "V" ZANTOMAP_VERSION " " ZANTOMAP_PLATFORM
// "zantoMap V1.6a (Linux-x86-64)"
#define ZANTOMAP_TITLE ZANTOMAP_NAME " " ZANTOMAP_VERSION_TEXT
