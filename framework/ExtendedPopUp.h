// A popup list of (value, label) entries in the order they were added; labels are
// literals and are not copied.
#pragma once
#include <stdexcept>
#include <string>
#include <utility>
#include <vector>

#include "framework/PopUpCallback.h"

namespace hkit {

template <class T>
class ExtendedPopUp : public PopUpCallback {
 public:
  int popCount() override { return static_cast<int>(entries_.size()); }
  // "(none)" for a negative index; std::out_of_range at or past the count.
  const char* popName(int index) override {
    if (index < 0) return "(none)";
    return at(index).second;
  }
  ~ExtendedPopUp() override = default;

  virtual void AddEntry(const char* label, T value) { entries_.emplace_back(value, label); }
  // std::out_of_range outside the list.
  virtual T GetEntry(int index) { return at(index).first; }
  // The first entry with that value; 0 (the first entry) when none has it.
  virtual int GetIndex(T value) {
    for (std::size_t i = 0; i < entries_.size(); ++i)
      if (entries_[i].first == value) return static_cast<int>(i);
    return 0;
  }

 private:
  const std::pair<T, const char*>& at(int index) const {
    if (index < 0 || static_cast<std::size_t>(index) >= entries_.size())
      throw std::out_of_range("popup entry " + std::to_string(index) + " of " + std::to_string(entries_.size()));
    return entries_[static_cast<std::size_t>(index)];
  }

  std::vector<std::pair<T, const char*>> entries_;
};

}  // namespace hkit
