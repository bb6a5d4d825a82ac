// One function-static object per type: built on the first Instance() call (exactly once,
// whichever thread gets there first), destroyed at process exit.
#pragma once

namespace krv {

template <class T>
class Singleton {
 public:
  Singleton() = delete;
  static T& Instance() {
    static T instance;
    return instance;
  }
};

}  // namespace krv
