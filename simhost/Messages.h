// "Info Messages 2": every box recorded; questions answered from a script.
#pragma once
#include <deque>
#include <mutex>
#include <string>
#include <vector>

#include "hostapi/messages.h"
#include "simhost/Host.h"

namespace simhost {

struct Message {
  std::string kind;  // "info", "error", "warning", "okcancel", "yesno", "yesnocancel"
  std::string title;
  std::string line1;
  std::string line2;
};

class Messages : public Service {
 public:
  explicit Messages(Host& host);
  ~Messages() override;

  std::vector<Message> all() const;
  std::vector<Message> ofKind(const std::string& kind) const;
  void clear();
  // Answers to the next questions, in order; when none is left the answer is `fallback`.
  void scriptAnswers(std::vector<int> answers);
  void setFallbackAnswer(int answer);
  // When set, every box is also printed to standard error (zmhost).
  void setEcho(bool echo);


 private:
  static Messages* self();
  static void recordNow(Message m);
  static int answerNow(Message m);
  void record(Message m);
  int answer(Message m);

  mutable std::mutex mutex_;
  std::vector<Message> log_;
  std::deque<int> answers_;
  int fallback_ = 0;
  bool echo_ = false;
};

}  // namespace simhost
