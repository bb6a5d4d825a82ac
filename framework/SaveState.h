// A host save state as the module writes it. A value block is beginBlk(id, true),
// values, endBlk(); a contained object is WriteItem(id, object, false).
#pragma once
#include "framework/Storeable.h"
#include "hostapi/io.h"

namespace hkit {

// The entry of a block table (ended by an entry with id 0) that has this id; the ending
// entry when none has it.
inline const LWBlockIdent& blockIdent(const LWBlockIdent* table, FourCC id) {
  for (; table->id; ++table)
    if (table->id == id) return *table;
  return *table;
}

class SaveState {
 public:
  explicit SaveState(const LWSaveState* state) : state_(state) {}

  void writeI1(const char* values, int n) const;
  void writeI2(const short* values, int n) const;
  void writeI4(const int* values, int n) const;
  void writeU1(const unsigned char* values, int n) const;
  void writeU2(const unsigned short* values, int n) const;
  void writeU4(const unsigned int* values, int n) const;
  void writeFP(const float* values, int n) const;
  void writeDP(const double* values, int n) const;
  // Null writes an empty string.
  void writeStr(const char* text) const;

  void beginBlk(const LWBlockIdent& ident, bool leaf) const;
  void endBlk() const;

  // beginBlk, the item's Save over the same host state, endBlk; answers the item's error
  // text (null when it saved), which owners pass on. A null item writes nothing (so a
  // reader keeps its member as it was) and answers null.
  const char* WriteItem(const LWBlockIdent& ident, Storeable& item, bool leaf) const;
  const char* WriteItem(const LWBlockIdent& ident, Storeable* item, bool leaf) const;

  const LWSaveState* getState() const { return state_; }

 private:
  const LWSaveState* state_;
};

}  // namespace hkit
