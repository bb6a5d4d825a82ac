// A host load state as the module reads it: values of the current block, and blocks
// found by id table. Every Load in the module follows one loop:
//   while (FourCC id = state.findBlk(table)) { read the block's values or state.read(item);
//                                            state.endBlk(); }
// Blocks come in any order; ids not in the table are skipped by the host.
#pragma once
#include "framework/Storeable.h"
#include "hostapi/io.h"

namespace hkit {

class LoadState {
 public:
  explicit LoadState(const LWLoadState* state) : state_(state) {}

  // Each stores the host's result (values read) in count and returns it; 0 without a state.
  int readI1(char* values, int n) const;
  int readI2(short* values, int n) const;
  int readI4(int* values, int n) const;
  int readU1(unsigned char* values, int n) const;
  int readU2(unsigned short* values, int n) const;
  int readU4(unsigned int* values, int n) const;
  int readFP(float* values, int n) const;
  int readDP(double* values, int n) const;
  // At most size - 1 characters and a NUL.
  int readStr(char* buffer, int size) const;

  // The id of the next block of the table at this level, 0 when none is left.
  FourCC findBlk(const LWBlockIdent* table) const;
  void endBlk() const;

  // The item reads its own inner blocks from this state; count is not changed.
  const char* read(Storeable& item) const { return item.Load(*this); }

  int getCount() const { return count_; }
  const LWLoadState* getState() const { return state_; }

 private:
  const LWLoadState* state_;
  mutable int count_ = 0;
};

}  // namespace hkit
