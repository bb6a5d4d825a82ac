// The adaptors' exception policy in one place. Callbacks with an error result hand the
// host the exception's message, kept in storage of their own that outlives the call
// (one string per callback, template instance and thread); the others show the error box
// "An exception occured in <where>():" with the message and return their neutral value.
#pragma once
#include <exception>
#include <string>

#include "framework/CallbackGuard.h"

namespace hkit {

// Copies the message into storage; a copy that fails leaves a constant text instead.
inline const char* keepErrorText(std::string& storage, const char* what) noexcept {
  try {
    storage = what ? what : "";
    return storage.c_str();
  } catch (...) {
    return "out of memory";
  }
}

// Runs f, which returns an error text or null; an exception's message becomes the result.
template <class F>
const char* guardedErrorText(std::string& storage, F&& f) noexcept {
  try {
    return f();
  } catch (const std::exception& e) {
    return keepErrorText(storage, e.what());
  } catch (...) {
    return keepErrorText(storage, "unknown exception");
  }
}

}  // namespace hkit
