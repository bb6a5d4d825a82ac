#include "framework/LoadState.h"

namespace hkit {

namespace {
// Calls one host reader and keeps its result; without a state nothing is read.
template <class T>
int readWith(const LWLoadState* s, int (*LWLoadState::*reader)(void*, T*, int), T* values, int n,
             int& count) {
  if (!s || !(s->*reader)) return count = 0;
  return count = (s->*reader)(s->readData, values, n);
}
}  // namespace

int LoadState::readI1(char* v, int n) const { return readWith(state_, &LWLoadState::readI1, v, n, count_); }
int LoadState::readI2(short* v, int n) const { return readWith(state_, &LWLoadState::readI2, v, n, count_); }
int LoadState::readI4(int* v, int n) const { return readWith(state_, &LWLoadState::readI4, v, n, count_); }
int LoadState::readU1(unsigned char* v, int n) const {
  return readWith(state_, &LWLoadState::readU1, v, n, count_);
}
int LoadState::readU2(unsigned short* v, int n) const {
  return readWith(state_, &LWLoadState::readU2, v, n, count_);
}
int LoadState::readU4(unsigned int* v, int n) const {
  return readWith(state_, &LWLoadState::readU4, v, n, count_);
}
int LoadState::readFP(float* v, int n) const { return readWith(state_, &LWLoadState::readFP, v, n, count_); }
int LoadState::readDP(double* v, int n) const { return readWith(state_, &LWLoadState::readDP, v, n, count_); }

int LoadState::readStr(char* buffer, int size) const {
  if (!buffer || size <= 0) return count_ = 0;
  buffer[0] = '\0';
  const int n = readWith(state_, &LWLoadState::readStr, buffer, size, count_);
  // Whatever the host wrote, the text ends inside the buffer: at the length it reports
  // when that fits, at the last byte otherwise.
  buffer[n >= 0 && n < size ? n : size - 1] = '\0';
  return n;
}

FourCC LoadState::findBlk(const LWBlockIdent* table) const {
  if (!state_ || !state_->findBlk || !table) return 0;
  return state_->findBlk(state_->readData, table);
}

void LoadState::endBlk() const {
  if (state_ && state_->endBlk) state_->endBlk(state_->readData);
}

}  // namespace hkit
