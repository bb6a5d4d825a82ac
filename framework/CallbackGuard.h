// Guards for the static callbacks that panels and popups hand to the host: no exception
// crosses into the host. Actions report what was thrown in the host's error box, in the
// adaptors' form ("An exception occured in " + where + "():" and the message); queries
// (values, counts, names, drawing) answer their neutral value without a box, since the
// host asks them again at every redraw.
#pragma once
#include <exception>
#include <string>

#include "framework/LWMessage.h"

namespace hkit {

inline void reportCallbackException(const char* where, const char* what) noexcept {
  try {
    std::string first = std::string("An exception occured in ") + where + "():";
    LWMessage::Error(first.c_str(), what);
  } catch (...) {
  }
}

// Runs an action; on an exception reports it and returns `neutral`.
template <class R, class F>
R guardedAction(const char* where, R neutral, F&& f) noexcept {
  try {
    return f();
  } catch (const std::exception& e) {
    reportCallbackException(where, e.what());
  } catch (...) {
    reportCallbackException(where, "unknown exception");
  }
  return neutral;
}

template <class F>
void guardedAction(const char* where, F&& f) noexcept {
  try {
    f();
  } catch (const std::exception& e) {
    reportCallbackException(where, e.what());
  } catch (...) {
    reportCallbackException(where, "unknown exception");
  }
}

// Runs a query; on an exception returns `neutral`.
template <class R, class F>
R guardedQuery(R neutral, F&& f) noexcept {
  try {
    return f();
  } catch (...) {
    return neutral;
  }
}

template <class F>
void guardedQuery(F&& f) noexcept {
  try {
    f();
  } catch (...) {
  }
}

}  // namespace hkit
