// "LWLMonFuncs": progress monitors that count their steps and answer "abort" at a step
// the test scripted; optionally drawn as a progress bar on a terminal (zmhost).
#pragma once
#include <cstdio>
#include <map>
#include <memory>
#include <mutex>
#include <string>
#include <vector>

#include "hostapi/monitor.h"
#include "simhost/Host.h"

namespace simhost {

class Monitors : public Service {
 public:
  // One host monitor; kept after it is destroyed so a test can read what it showed.
  struct Monitor {
    int number = 0;  // creation order, from 1
    std::string title;
    unsigned int flags = 0;
    std::string historyFile;
    int setups = 0;
    unsigned int total = 0;
    unsigned int count = 0;  // sum of the step increments since the last init
    int inits = 0;
    int stepCalls = 0;
    std::vector<std::string> texts;  // init and step texts, in order
    bool aborted = false;            // the user pressed abort; every later step answers 1
    bool stopPending = false;        // stop pressed during the current task, seen at its next step
    bool done = false;
    bool destroyed = false;
    // Places of the creation and the destruction in the sequence of all monitor
    // creations and destructions (0: not yet destroyed).
    int createdAt = 0;
    int destroyedAt = 0;
    // Integer percentage of count over total (0 without a total), at most 100.
    int percent() const;
  };

  explicit Monitors(Host& host);
  ~Monitors() override;

  // Step calls of every monitor are counted from the first of these script calls made
  // without a script in place (host start, or after clearScript).
  // The `n`-th step call (from 1) finds the user pressing abort: it and every later step
  // of that monitor answer 1.
  void abortAtStep(int n);
  // The `n`-th step call answers `answer` once, whatever it is.
  void answerAtStep(int n, int answer);
  // The user presses stop while a monitor shows the `n`-th task started (init) from now
  // on: the first step after that init and every later step of that monitor answer 1.
  void stopAtInit(int n);
  void clearScript();
  // While set, create answers null, as a host that cannot open a monitor would.
  void refuseCreate(bool refuse);

  // Draws a one-line progress bar (percentage and step text) on `out` at every init and
  // step; null stops drawing.
  void drawTo(std::FILE* out);

  std::vector<Monitor> all() const;
  // The latest monitor created; throws when there is none.
  Monitor latest() const;
  int created() const;
  int live() const;
  // Calls that named a monitor this host never made or had destroyed.
  int staleCalls() const;

  // The bar as drawn, without the line return: "[#####...............]  25% text".
  static std::string bar(const Monitor& m);

 private:
  static Monitors* self();
  Monitor* find(LWLMonID id);
  void draw(const Monitor& m, bool last);

  static LWLMonID create();
  static void setup(LWLMonID, const char*, unsigned int, const char*);
  static void init(LWLMonID, unsigned int, const char*);
  static int step(LWLMonID, unsigned int, const char*);
  static void done(LWLMonID);
  static void destroy(LWLMonID);

  mutable std::mutex mutex_;
  std::vector<std::unique_ptr<Monitor>> monitors_;
  int events_ = 0;
  int stepsSinceScript_ = 0;
  int abortAt_ = 0;
  int initsSinceScript_ = 0;
  int stopAtInit_ = 0;
  std::map<int, int> answers_;
  int stale_ = 0;
  bool refuse_ = false;
  std::FILE* out_ = nullptr;
};

}  // namespace simhost
