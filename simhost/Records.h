// What the panel services share: records that live as long as the host (so a stale id
// never names a new record), and the queue of scripted user sessions that answers modal
// opens.
#pragma once
#include <deque>
#include <functional>
#include <memory>
#include <utility>
#include <vector>

namespace simhost {

// Records in creation order; R has `destroyed` and `id()`.
template <class R>
class RecordList {
 public:
  R& add(std::unique_ptr<R> r) {
    records_.push_back(std::move(r));
    return *records_.back();
  }
  std::vector<R*> live() const {
    std::vector<R*> out;
    for (const auto& r : records_)
      if (!r->destroyed) out.push_back(r.get());
    return out;
  }
  std::vector<R*> all() const {
    std::vector<R*> out;
    for (const auto& r : records_) out.push_back(r.get());
    return out;
  }
  R* latest() const { return records_.empty() ? nullptr : records_.back().get(); }
  // Destroyed records included; null when the id was never handed out.
  template <class Id>
  R* find(Id id) const {
    for (const auto& r : records_)
      if (r->id() == id) return r.get();
    return nullptr;
  }
  auto begin() const { return records_.begin(); }
  auto end() const { return records_.end(); }

 private:
  std::vector<std::unique_ptr<R>> records_;
};

// Sessions for the next modal opens of panels of type P, in order. A session acts on the
// panel as the user and answers 1 (OK) or 0 (Cancel); without one the answer is the
// fallback (0 unless set).
template <class P>
class SessionScript {
 public:
  using Session = std::function<int(P&)>;
  void add(Session s) { sessions_.push_back(std::move(s)); }
  int run(P& panel) {
    if (sessions_.empty()) {
      ++unscripted_;
      return fallback_;
    }
    Session s = std::move(sessions_.front());
    sessions_.pop_front();
    return s(panel);
  }
  void setFallback(int answer) { fallback_ = answer; }
  int unscripted() const { return unscripted_; }
  std::size_t pending() const { return sessions_.size(); }

 private:
  std::deque<Session> sessions_;
  int fallback_ = 0;
  int unscripted_ = 0;
};

}  // namespace simhost
