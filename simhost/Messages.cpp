/*
 * Records the message boxes a module raises and answers its questions from a queue of scripted
 * numbers. The table's functions capture nothing, so they find their object through self().
 * Statements go to record(), questions to answer(), which logs the box first and then picks the
 * reply. One mutex guards the log, the queue and the settings.
 */
#include "simhost/Messages.h"

#include <atomic>
#include <cstdio>

namespace simhost {

namespace {
// Static storage: the module may keep the pointer beyond one host's life.
LWMessageFuncs table_{};
// Building a std::string from null is undefined, so a null line is stored as empty.
std::string str(const char* s) { return s ? s : ""; }
}  // namespace

void Messages::recordNow(Message m) {
  if (Messages* me = self()) me->record(std::move(m));
}

// With no live instance the question goes unrecorded and is answered 0.
int Messages::answerNow(Message m) {
  Messages* me = self();
  return me ? me->answer(std::move(m)) : 0;
}

namespace {
}  // namespace

Messages* Messages::self() { return LiveInstances<Messages>::current(); }

Messages::Messages(Host& host) {
  table_.info = [](const char* a, const char* b) { recordNow({"info", "", str(a), str(b)}); };
  table_.error = [](const char* a, const char* b) { recordNow({"error", "", str(a), str(b)}); };
  table_.warning = [](const char* a, const char* b) { recordNow({"warning", "", str(a), str(b)}); };
  table_.okCancel = [](const char* t, const char* a, const char* b) {
    return answerNow({"okcancel", str(t), str(a), str(b)});
  };
  table_.yesNo = [](const char* t, const char* a, const char* b) {
    return answerNow({"yesno", str(t), str(a), str(b)});
  };
  table_.yesNoCancel = [](const char* t, const char* a, const char* b) {
    return answerNow({"yesnocancel", str(t), str(a), str(b)});
  };
  LiveInstances<Messages>::add(this);
  host.provide(hostapi::kMessageGlobal, &table_);
}

Messages::~Messages() {
  LiveInstances<Messages>::remove(this);
}

void Messages::record(Message m) {
  std::lock_guard<std::mutex> g(mutex_);
  // Printing under the lock keeps echoed lines in log order, and it must come before the move
  // below takes the strings out of m.
  if (echo_)
    std::fprintf(stderr, "[%s] %s%s%s\n", m.kind.c_str(), m.line1.c_str(), m.line2.empty() ? "" : " / ",
                 m.line2.c_str());
  log_.push_back(std::move(m));
}

int Messages::answer(Message m) {
  // record() locks mutex_ itself and the mutex is not recursive, so this call has to come before
  // the lock below.
  record(m);
  std::lock_guard<std::mutex> g(mutex_);
  // With 1, 0 queued and a fallback of 2, four questions get 1, 0, 2, 2.
  if (answers_.empty()) return fallback_;
  int a = answers_.front();
  answers_.pop_front();
  return a;
}

std::vector<Message> Messages::all() const {
  std::lock_guard<std::mutex> g(mutex_);
  return log_;
}

std::vector<Message> Messages::ofKind(const std::string& kind) const {
  std::lock_guard<std::mutex> g(mutex_);
  std::vector<Message> out;
  for (const auto& m : log_)
    if (m.kind == kind) out.push_back(m);
  return out;
}

void Messages::clear() {
  std::lock_guard<std::mutex> g(mutex_);
  log_.clear();
}

void Messages::scriptAnswers(std::vector<int> answers) {
  std::lock_guard<std::mutex> g(mutex_);
  // Replaces whatever was still queued rather than adding to it.
  answers_.assign(answers.begin(), answers.end());
}

void Messages::setFallbackAnswer(int answer) {
  std::lock_guard<std::mutex> g(mutex_);
  fallback_ = answer;
}

void Messages::setEcho(bool echo) {
  std::lock_guard<std::mutex> g(mutex_);
  echo_ = echo;
}

SIMHOST_SERVICE(Messages);

}  // namespace simhost
