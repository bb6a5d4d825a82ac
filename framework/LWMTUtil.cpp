/*
 * Two wrappers with the same behaviour over different host entries: each creates its mutex set in
 * the constructor and destroys it in the destructor. When the service or the set is missing, Lock
 * and UnLock return without locking anything.
 */
#include "framework/LWMTUtil.h"

namespace hkit {

LWMTUtil_Pre9::LWMTUtil_Pre9() {
  if (LWMTUtilFuncs* f = getGlobal(); f && f->create) mutexSet_ = f->create();
}

LWMTUtil_Pre9::~LWMTUtil_Pre9() {
  if (LWMTUtilFuncs* f = getGlobal(); mutexSet_ && f && f->destroy) f->destroy(mutexSet_);
}

void LWMTUtil_Pre9::Lock(MutexID index) const {
  if (LWMTUtilFuncs* f = getGlobal(); mutexSet_ && f) f->lock(mutexSet_, index);
}

void LWMTUtil_Pre9::UnLock(MutexID index) const {
  if (LWMTUtilFuncs* f = getGlobal(); mutexSet_ && f) f->unlock(mutexSet_, index);
}

// A set from newCreate is used only with the other new entries; the class chosen at construction
// keeps the two kinds apart.
LWMTUtil9::LWMTUtil9() {
  if (LWMTUtilFuncs* f = getGlobal(); f && f->newCreate) mutexSet_ = f->newCreate(1);
}

LWMTUtil9::~LWMTUtil9() {
  if (LWMTUtilFuncs* f = getGlobal(); mutexSet_ && f && f->newDestroy) f->newDestroy(mutexSet_);
}

void LWMTUtil9::Lock(MutexID index) const {
  if (LWMTUtilFuncs* f = getGlobal(); mutexSet_ && f) f->newLock(mutexSet_, index);
}

void LWMTUtil9::UnLock(MutexID index) const {
  if (LWMTUtilFuncs* f = getGlobal(); mutexSet_ && f) f->newUnlock(mutexSet_, index);
}

// The caller owns the result; LWMTUtil's default constructor stores it and its destructor deletes
// it.
MTUtilBase* LWMTUtil::MakeForHost() {
  if (LightWave::Facts().useNewMutexSet()) return new LWMTUtil9;
  return new LWMTUtil_Pre9;
}

}  // namespace hkit
