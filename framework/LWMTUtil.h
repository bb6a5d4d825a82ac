// Host mutex sets for the node servers: one indexed set per owner, in the older or the
// newer entry set of "MultiThreading Utilities" (chosen by host version).
#pragma once
#include "framework/GlobalBase.h"
#include "hostapi/mtutil.h"

HKIT_GLOBAL_NAME(LWMTUtilFuncs, hostapi::kMTUtilGlobal);

namespace hkit {

using MutexID = int;

class MTUtilBase : public GlobalBase<LWMTUtilFuncs> {
 public:
  MTUtilBase() = default;
  MTUtilBase(const MTUtilBase&) = delete;
  MTUtilBase& operator=(const MTUtilBase&) = delete;
  ~MTUtilBase() override = default;

  virtual void Lock(MutexID index) const = 0;
  virtual void UnLock(MutexID index) const = 0;
  // Null when the service is missing or gave no set.
  MutexSetID mutexSet() const { return mutexSet_; }

 protected:
  MutexSetID mutexSet_ = nullptr;
};

// Older entry set: create(), destroy, lock, unlock.
class LWMTUtil_Pre9 : public MTUtilBase {
 public:
  LWMTUtil_Pre9();
  ~LWMTUtil_Pre9() override;
  void Lock(MutexID index) const override;
  void UnLock(MutexID index) const override;
};

// Newer entry set: create(1), destroy, lock, unlock.
class LWMTUtil9 : public MTUtilBase {
 public:
  LWMTUtil9();
  ~LWMTUtil9() override;
  void Lock(MutexID index) const override;
  void UnLock(MutexID index) const override;
};

// Owns one variant and forwards to it.
class LWMTUtil {
 public:
  explicit LWMTUtil(MTUtilBase* variant) : variant_(variant) {}
  // The variant for the running host: the newer set from major version 9 on.
  static MTUtilBase* MakeForHost();
  LWMTUtil() : LWMTUtil(MakeForHost()) {}
  LWMTUtil(const LWMTUtil&) = delete;
  LWMTUtil& operator=(const LWMTUtil&) = delete;
  virtual ~LWMTUtil() { delete variant_; }

  virtual void Lock(MutexID index) const {
    if (variant_) variant_->Lock(index);
  }
  virtual void UnLock(MutexID index) const {
    if (variant_) variant_->UnLock(index);
  }
  const MTUtilBase* variant() const { return variant_; }

 private:
  MTUtilBase* variant_;
};

}  // namespace hkit
