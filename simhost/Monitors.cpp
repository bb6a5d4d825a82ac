/*
 * Publishes one static table of callbacks to the host and routes them to the monitor service that
 * is current at the time of the call. A callback finds that instance through self(), takes its
 * mutex, and looks its record up by id; without an instance it does nothing and answers null or 0.
 * The script calls arm counters which init and step advance and compare, across all monitors
 * together. Destroyed records stay in the list, so the queries can still copy them out.
 */
#include "simhost/Monitors.h"

#include <atomic>
#include <stdexcept>

namespace simhost {

namespace {
// Static storage: the module may keep the pointer beyond one host's life.
LWLMonFuncs table_{};
std::string str(const char* s) { return s ? s : ""; }
constexpr int kBarWidth = 30;
}  // namespace

// The product is widened to 64 bits before dividing, so a large count does not wrap. The result
// rounds down: 5 of 8 gives 62. A count beyond the total gives 100.
int Monitors::Monitor::percent() const {
  if (total == 0) return 0;
  unsigned long long p = 100ull * count / total;
  return p > 100 ? 100 : static_cast<int>(p);
}

Monitors* Monitors::self() { return LiveInstances<Monitors>::current(); }

Monitors::Monitors(Host& host) {
  table_.create = &Monitors::create;
  table_.setup = &Monitors::setup;
  table_.init = &Monitors::init;
  table_.step = &Monitors::step;
  table_.done = &Monitors::done;
  table_.destroy = &Monitors::destroy;
  LiveInstances<Monitors>::add(this);
  host.provide(hostapi::kMonitorGlobal, &table_);
}

Monitors::~Monitors() {
  LiveInstances<Monitors>::remove(this);
}

// The step count restarts only when neither an abort nor an answer is in place, so both kinds of
// script share one count. After abortAtStep(5) and two steps, answerAtStep(3, 0) applies to the
// very next step.
void Monitors::abortAtStep(int n) {
  std::lock_guard<std::mutex> g(mutex_);
  if (answers_.empty() && abortAt_ == 0) stepsSinceScript_ = 0;
  abortAt_ = n;
}

void Monitors::answerAtStep(int n, int answer) {
  std::lock_guard<std::mutex> g(mutex_);
  if (answers_.empty() && abortAt_ == 0) stepsSinceScript_ = 0;
  answers_[n] = answer;
}

// Unlike the step scripts, this restarts its count at every call.
void Monitors::stopAtInit(int n) {
  std::lock_guard<std::mutex> g(mutex_);
  initsSinceScript_ = 0;
  stopAtInit_ = n;
}

// Marks already set on a monitor stay: one that was aborted keeps answering 1 after the script is
// cleared.
void Monitors::clearScript() {
  std::lock_guard<std::mutex> g(mutex_);
  stepsSinceScript_ = 0;
  abortAt_ = 0;
  initsSinceScript_ = 0;
  stopAtInit_ = 0;
  answers_.clear();
}

void Monitors::refuseCreate(bool refuse) {
  std::lock_guard<std::mutex> g(mutex_);
  refuse_ = refuse;
}

void Monitors::drawTo(std::FILE* out) {
  std::lock_guard<std::mutex> g(mutex_);
  out_ = out;
}

std::vector<Monitors::Monitor> Monitors::all() const {
  std::lock_guard<std::mutex> g(mutex_);
  std::vector<Monitor> out;
  for (const auto& m : monitors_) out.push_back(*m);
  return out;
}

Monitors::Monitor Monitors::latest() const {
  std::lock_guard<std::mutex> g(mutex_);
  if (monitors_.empty()) throw std::logic_error("simhost: no monitor was created");
  return *monitors_.back();
}

int Monitors::created() const {
  std::lock_guard<std::mutex> g(mutex_);
  return static_cast<int>(monitors_.size());
}

int Monitors::live() const {
  std::lock_guard<std::mutex> g(mutex_);
  int n = 0;
  for (const auto& m : monitors_) n += !m->destroyed;
  return n;
}

int Monitors::staleCalls() const {
  std::lock_guard<std::mutex> g(mutex_);
  return stale_;
}

std::string Monitors::bar(const Monitor& m) {
  int p = m.percent();
  // 25% fills 7 of the 30 places. percent() stops at 100, which keeps the count of dots from going
  // below zero.
  int filled = p * kBarWidth / 100;
  std::string s = "[" + std::string(filled, '#') + std::string(kBarWidth - filled, '.') + "] ";
  char pct[8];
  std::snprintf(pct, sizeof pct, "%3d%%", p);
  s += pct;
  if (!m.texts.empty() && !m.texts.back().empty()) s += " " + m.texts.back();
  return s;
}

// Records live until the host goes, so an id is never handed out twice.
Monitors::Monitor* Monitors::find(LWLMonID id) {
  // The id is compared with known addresses and not dereferenced, so a null or unknown one just
  // counts as stale, like a destroyed one.
  for (auto& m : monitors_)
    if (reinterpret_cast<LWLMonID>(m.get()) == id) {
      if (m->destroyed) break;
      return m.get();
    }
  ++stale_;
  return nullptr;
}

void Monitors::draw(const Monitor& m, bool last) {
  if (!out_) return;
  std::string title = m.title.empty() ? "" : m.title + " ";
  // The escape sequence erases to the end of the line, so a shorter text leaves no remains of a
  // longer one.
  std::fprintf(out_, "\r%s%s\033[K%s", title.c_str(), bar(m).c_str(), last ? "\n" : "");
  std::fflush(out_);
}

LWLMonID Monitors::create() {
  Monitors* me = self();
  if (!me) return nullptr;
  std::lock_guard<std::mutex> g(me->mutex_);
  if (me->refuse_) return nullptr;
  auto m = std::make_unique<Monitor>();
  m->number = static_cast<int>(me->monitors_.size()) + 1;
  m->createdAt = ++me->events_;
  // Moving the owning pointer into the list leaves the record where it is, so its address stays
  // valid as the id.
  LWLMonID id = reinterpret_cast<LWLMonID>(m.get());
  me->monitors_.push_back(std::move(m));
  return id;
}

void Monitors::setup(LWLMonID id, const char* title, unsigned int flags, const char* hist) {
  Monitors* me = self();
  if (!me) return;
  std::lock_guard<std::mutex> g(me->mutex_);
  if (Monitor* m = me->find(id)) {
    m->title = str(title);
    m->flags = flags;
    m->historyFile = str(hist);
    ++m->setups;
  }
}

void Monitors::init(LWLMonID id, unsigned int total, const char* text) {
  Monitors* me = self();
  if (!me) return;
  std::lock_guard<std::mutex> g(me->mutex_);
  if (Monitor* m = me->find(id)) {
    m->total = total;
    m->count = 0;
    m->done = false;
    ++m->inits;
    // Inits are counted only while a stop is armed, and the equality lets it strike once per
    // arming.
    if (me->stopAtInit_ > 0 && ++me->initsSinceScript_ == me->stopAtInit_) m->stopPending = true;
    m->texts.push_back(str(text));
    me->draw(*m, false);
  }
}

int Monitors::step(LWLMonID id, unsigned int increment, const char* text) {
  Monitors* me = self();
  if (!me) return 0;
  std::lock_guard<std::mutex> g(me->mutex_);
  Monitor* m = me->find(id);
  if (!m) return 0;
  m->count += increment;
  ++m->stepCalls;
  // A null text adds nothing, so the bar goes on showing the previous one.
  if (text) m->texts.push_back(text);
  int n = ++me->stepsSinceScript_;
  if (me->abortAt_ > 0 && n == me->abortAt_) m->aborted = true;
  if (m->stopPending) m->aborted = true;
  me->draw(*m, false);
  // A scripted answer overrides the returned value but not the aborted mark: with 0 scripted at
  // the aborting step, that step answers 0 and the monitor's next one 1.
  if (auto it = me->answers_.find(n); it != me->answers_.end()) return it->second;
  return m->aborted ? 1 : 0;
}

void Monitors::done(LWLMonID id) {
  Monitors* me = self();
  if (!me) return;
  std::lock_guard<std::mutex> g(me->mutex_);
  if (Monitor* m = me->find(id)) {
    m->done = true;
    me->draw(*m, true);
  }
}

void Monitors::destroy(LWLMonID id) {
  Monitors* me = self();
  if (!me) return;
  std::lock_guard<std::mutex> g(me->mutex_);
  if (Monitor* m = me->find(id)) {
    m->destroyed = true;
    m->destroyedAt = ++me->events_;
  }
}

SIMHOST_SERVICE(Monitors);

}  // namespace simhost
