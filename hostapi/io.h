// Block-structured load and save states, and "File IO", which opens them over files.
// A block is named by a four-character id; a leaf block holds values only, any other
// block may hold values and blocks of its own.
#pragma once
#include <cstddef>
#include <cstdint>

extern "C" {

// Four ASCII characters, the first in the most significant byte.
typedef std::uint32_t FourCC;

// One entry of a block table; a table ends with an entry of id 0 and a null token.
// The token is the block's word in text files.
struct LWBlockIdent {
  FourCC id;
  const char* token;
};

// Every reader reads at most n values (readStr: at most max - 1 characters and a NUL)
// from the current block and returns how many it stored; 0 when the next thing in the
// block is not a value of that kind.
typedef struct LWLoadState {
  int ioMode;
  void* readData;
  int (*readI1)(void* data, char* values, int n);
  int (*readI2)(void* data, short* values, int n);
  int (*readI4)(void* data, int* values, int n);
  int (*readU1)(void* data, unsigned char* values, int n);
  int (*readU2)(void* data, unsigned short* values, int n);
  int (*readU4)(void* data, unsigned int* values, int n);
  int (*readFP)(void* data, float* values, int n);
  int (*readDP)(void* data, double* values, int n);
  // Returns the number of characters stored, the NUL not counted.
  int (*readStr)(void* data, char* buffer, int max);
  // Enters the next block of the current level whose id is in the table and returns the
  // id, skipping values and blocks of other ids; 0 at the end of the level.
  FourCC (*findBlk)(void* data, const LWBlockIdent* table);
  // Leaves the block that findBlk entered, skipping what was not read.
  void (*endBlk)(void* data);
} LWLoadState;

typedef struct LWSaveState {
  int ioMode;
  void* writeData;
  void (*writeI1)(void* data, const char* values, int n);
  void (*writeI2)(void* data, const short* values, int n);
  void (*writeI4)(void* data, const int* values, int n);
  void (*writeU1)(void* data, const unsigned char* values, int n);
  void (*writeU2)(void* data, const unsigned short* values, int n);
  void (*writeU4)(void* data, const unsigned int* values, int n);
  void (*writeFP)(void* data, const float* values, int n);
  void (*writeDP)(void* data, const double* values, int n);
  void (*writeStr)(void* data, const char* text);
  void (*beginBlk)(void* data, const LWBlockIdent* ident, int leaf);
  void (*endBlk)(void* data);
} LWSaveState;

// "File IO": a file opened as a load or save state; null when it cannot be opened.
typedef struct LWFileIOFuncs {
  LWLoadState* (*openLoad)(const char* name, int ioMode);
  void (*closeLoad)(LWLoadState* state);
  LWSaveState* (*openSave)(const char* name, int ioMode);
  void (*closeSave)(LWSaveState* state);
} LWFileIOFuncs;

}  // extern "C"

// I/O modes as the host numbers them; the module's settings files use the text mode.
namespace hostapi {

// The id of four characters, the first in the most significant byte.
constexpr FourCC fourCC(char a, char b, char c, char d) {
  return (static_cast<FourCC>(static_cast<unsigned char>(a)) << 24) |
         (static_cast<FourCC>(static_cast<unsigned char>(b)) << 16) |
         (static_cast<FourCC>(static_cast<unsigned char>(c)) << 8) | static_cast<FourCC>(static_cast<unsigned char>(d));
}

inline constexpr int kBinaryIO = 0;
inline constexpr int kTextIO = 1;

inline constexpr char kFileIOGlobal[] = "File IO";

// The host reads the module's block tables.
static_assert(sizeof(LWBlockIdent) == 16 && offsetof(LWBlockIdent, token) == 8, "block table entry layout");

}  // namespace hostapi
