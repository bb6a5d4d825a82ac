// One animated value of this host: keys (time, value), linear between keys, the first
// key's value before it and the last one's after it. Without keys the channel has no
// value of its own and the caller's fallback is used.
#pragma once
#include <iterator>
#include <map>

namespace simhost {

class KeyedChannel {
 public:
  void setKey(double time, double value) { keys_[time] = value; }
  void clear() { keys_.clear(); }
  bool empty() const { return keys_.empty(); }
  const std::map<double, double>& keys() const { return keys_; }

  double value(double time, double fallback) const {
    if (keys_.empty()) return fallback;
    auto after = keys_.lower_bound(time);
    if (after == keys_.end()) return std::prev(after)->second;
    if (after->first == time || after == keys_.begin()) return after->second;
    auto before = std::prev(after);
    const double t = (time - before->first) / (after->first - before->first);
    return before->second + t * (after->second - before->second);
  }

 private:
  std::map<double, double> keys_;
};

}  // namespace simhost
