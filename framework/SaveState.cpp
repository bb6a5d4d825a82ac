/*
 * Writes values and blocks through the function pointers of the host's save state, handing each
 * call that state's writeData. A missing state or entry skips the call silently; the only error
 * text comes from an item's Save. Blocks nest through WriteItem, whose item writes through the
 * same SaveState.
 */
#include "framework/SaveState.h"

namespace hkit {

namespace {
template <class T>
void writeWith(const LWSaveState* s, void (*LWSaveState::*writer)(void*, const T*, int), const T* values,
               int n) {
  // The member pointer picks the entry, so one null check serves all the numeric writers; n goes
  // to the host unchanged.
  if (s && s->*writer) (s->*writer)(s->writeData, values, n);
}
}  // namespace

void SaveState::writeI1(const char* v, int n) const { writeWith(state_, &LWSaveState::writeI1, v, n); }
void SaveState::writeI2(const short* v, int n) const { writeWith(state_, &LWSaveState::writeI2, v, n); }
void SaveState::writeI4(const int* v, int n) const { writeWith(state_, &LWSaveState::writeI4, v, n); }
void SaveState::writeU1(const unsigned char* v, int n) const { writeWith(state_, &LWSaveState::writeU1, v, n); }
void SaveState::writeU2(const unsigned short* v, int n) const { writeWith(state_, &LWSaveState::writeU2, v, n); }
void SaveState::writeU4(const unsigned int* v, int n) const { writeWith(state_, &LWSaveState::writeU4, v, n); }
void SaveState::writeFP(const float* v, int n) const { writeWith(state_, &LWSaveState::writeFP, v, n); }
void SaveState::writeDP(const double* v, int n) const { writeWith(state_, &LWSaveState::writeDP, v, n); }

void SaveState::writeStr(const char* text) const {
  if (state_ && state_->writeStr) state_->writeStr(state_->writeData, text ? text : "");
}

void SaveState::beginBlk(const LWBlockIdent& ident, bool leaf) const {
  if (state_ && state_->beginBlk) state_->beginBlk(state_->writeData, &ident, leaf ? 1 : 0);
}

void SaveState::endBlk() const {
  if (state_ && state_->endBlk) state_->endBlk(state_->writeData);
}

const char* SaveState::WriteItem(const LWBlockIdent& ident, Storeable& item, bool leaf) const {
  beginBlk(ident, leaf);
  const char* error = item.Save(*this);
  // The block is closed even when Save returned an error, so begin and end stay paired for the
  // enclosing block.
  endBlk();
  return error;
}

const char* SaveState::WriteItem(const LWBlockIdent& ident, Storeable* item, bool leaf) const {
  return item ? WriteItem(ident, *item, leaf) : nullptr;
}

}  // namespace hkit
