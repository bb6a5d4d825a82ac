/*
 * Plays the host's side of panels: the module builds and drives them through a static function
 * table, and a test reads them and acts on them as the user would. The module creates a panel,
 * describes its data and sends hints, which interpret() turns into labels, containers, enable
 * rules, links and callbacks on the panel's record. Reading a value asks the module's get callback
 * or, for a form panel, the stored form; a user action first passes requireUser(), then calls the
 * module back and rereads what depends on the change. The table entries find the service through
 * self() and the record through livePanel(), which counts calls on unknown or destroyed panels.
 */
#include "simhost/XPanels.h"

#include <algorithm>
#include <atomic>
#include <cstdint>
#include <cstdio>
#include <cstring>
#include <stdexcept>

#include "simhost/Envelopes.h"

namespace simhost {

namespace {
// Static storage: the module may keep the pointers beyond one host's life.
LWXPanelFuncs table_{};
LWXPDrawFuncs drawTable_{};

// Where unsigned long is 32 bits wide, as on 64-bit Windows, this keeps the low half of the word,
// so ids must fit in 32 bits.
unsigned long word(const void* w) { return static_cast<unsigned long>(reinterpret_cast<std::uintptr_t>(w)); }
// A hint word as the host reads it: its bytes, as a number or as an address.
unsigned long wordOf(const XPanelHintWord& w) {
  std::uintptr_t v;
  std::memcpy(&v, &w, sizeof v);
  return static_cast<unsigned long>(v);
}
void* addressOf(const XPanelHintWord& w) {
  void* p;
  std::memcpy(&p, &w, sizeof p);
  return p;
}
bool endsWith(const std::string& s, const char* tail) {
  std::string t = tail;
  // The size test comes first because the subtraction would wrap around for a string shorter than
  // the tail.
  return s.size() >= t.size() && s.compare(s.size() - t.size(), t.size(), t) == 0;
}
bool contains(const std::vector<unsigned long>& v, unsigned long id) {
  return std::find(v.begin(), v.end(), id) != v.end();
}
// Containers nest a few levels deep; anything deeper is a cycle the module built.
constexpr int kMaxDepth = 32;
}  // namespace

// The kind decides how the untyped pointers exchanged with the module are read and written, so a
// type name must map to the layout the module really uses. Any name ending in -env, such as
// percent-env, is an envelope; the others must match exactly. An unknown name gives None, which
// shows nothing and cannot be set.
XPanels::Kind XPanels::kindOf(const std::string& t) {
  if (endsWith(t, "-env")) return Kind::Envelope;
  if (t == "integer" || t == "choice") return Kind::Int;
  if (t == "float" || t == "distance" || t == "percent" || t == "angle" || t == "time") return Kind::Float;
  if (t == "float3" || t == "distance3" || t == "percent3" || t == "angle3" || t == "color" || t == "colour")
    return Kind::Float3;
  if (t == "string") return Kind::Text;
  return Kind::None;
}

// A missing argument reads as 0, which is no control's id, since create() ends its table at id 0.
unsigned long XPanels::Hint::word(std::size_t i) const { return i < args.size() ? simhost::word(args[i]) : 0; }

// ---- what a panel shows ----

const XPanels::Panel::ControlRow* XPanels::Panel::controlRow(unsigned long id) const {
  for (const auto& r : controls)
    if (r.cid == id) return &r;
  return nullptr;
}

const XPanels::Panel::DataRow* XPanels::Panel::dataRow(unsigned long id) const {
  for (const auto& r : data)
    if (r.vid == id) return &r;
  return nullptr;
}

// Controls and containers share one range of ids, so a group can be labelled, deleted or nested
// like a control.
bool XPanels::Panel::known(unsigned long id) const { return controlRow(id) || containers.count(id); }

std::vector<unsigned long> XPanels::Panel::containersOf(unsigned long id) const {
  std::vector<unsigned long> out;
  // A container that lists itself is passed over, so it does not become its own parent in the
  // walks below.
  for (const auto& [cid, c] : containers)
    if (cid != id && contains(c.members, id)) out.push_back(cid);
  return out;
}

std::vector<unsigned long> XPanels::Panel::members(unsigned long container) const {
  auto it = containers.find(container);
  return it == containers.end() ? std::vector<unsigned long>{} : it->second.members;
}

namespace {
// An id exists when it is known, not deleted, and every container that lists it exists too;
// deleting a group therefore removes its contents. An id in no container needs only the first two.
// In a cycle the depth limit is reached and the answer is false.
bool existsAt(const XPanels::Panel& p, unsigned long id, int depth) {
  if (depth > kMaxDepth) return false;
  if (!p.known(id) || p.deleted.count(id)) return false;
  for (unsigned long c : p.containersOf(id))
    if (!existsAt(p, c, depth + 1)) return false;
  return true;
}

// Only a stack hides its members; a control on any tab of a tab set counts as visible, whichever
// tab is in front. The existence check starts again at depth 0 because it walks the containers on
// its own.
bool visibleAt(const XPanels::Panel& p, unsigned long id, int depth) {
  if (depth > kMaxDepth || !existsAt(p, id, 0)) return false;
  for (unsigned long c : p.containersOf(id)) {
    if (!visibleAt(p, c, depth + 1)) return false;
    if (p.containers.at(c).type == XPanels::Container::Stack && p.shownMember(c) != id) return false;
  }
  return true;
}

// With the map {0, 1, 1} the values 1 and 2 turn the rule on and 0 turns it off; a negative value
// is off and never indexes the map. Without a map any nonzero value, negative ones included, is
// on.
bool ruleOn(const XPanels::Panel& p, const XPanels::Enable& e) {
  int v = p.intValue(e.controller);
  // The host trusts the module to size its map for every value the selector takes.
  if (e.map) return v >= 0 && e.map[v] != 0;
  return v != 0;
}

// Finds the first rule that is off for the id itself, then for its containers, so one such rule is
// enough to disable a control. Past the depth limit it reports no rule, but enabled() still
// answers false for a cycle because exists() fails there. The pointer is into p.enables and holds
// only until another enable hint is added.
const XPanels::Enable* disablingRule(const XPanels::Panel& p, unsigned long id, int depth) {
  if (depth > kMaxDepth) return nullptr;
  for (const auto& e : p.enables)
    if (contains(e.members, id) && !ruleOn(p, e)) return &e;
  for (unsigned long c : p.containersOf(id))
    if (const XPanels::Enable* e = disablingRule(p, c, depth + 1)) return e;
  return nullptr;
}
}  // namespace

bool XPanels::Panel::exists(unsigned long id) const { return existsAt(*this, id, 0); }

bool XPanels::Panel::visible(unsigned long id) const { return visibleAt(*this, id, 0); }

bool XPanels::Panel::enabled(unsigned long id) const {
  return exists(id) && disablingRule(*this, id, 0) == nullptr;
}

std::string XPanels::Panel::disabledMessage(unsigned long id) const {
  const Enable* e = disablingRule(*this, id, 0);
  return e ? e->message : std::string();
}

std::string XPanels::Panel::label(unsigned long id) const {
  // A label hint wins over the label given at creation, even when the hint's text is empty.
  if (auto it = labels.find(id); it != labels.end()) return it->second;
  const ControlRow* r = controlRow(id);
  return r ? r->label : std::string();
}

std::string XPanels::Panel::controlClass(unsigned long id) const {
  const ControlRow* r = controlRow(id);
  return r ? r->ctrlClass : std::string();
}

// Reads the value afresh on each call, so on a view panel it runs the module's get callback. The
// result stays not present when the control has no data row, when a form holds no entry for it, or
// when the callback is missing or returns null.
XPanels::Value XPanels::Panel::value(unsigned long id) const {
  Value v;
  const DataRow* d = dataRow(id);
  if (!d) return v;
  v.kind = kindOf(d->dataType);
  if (type == hostapi::kFormPanel) {
    if (auto it = form.find(id); it != form.end()) {
      v = it->second;
      v.present = true;
    }
    return v;
  }
  if (!get) return v;
  void* p = get(instance, id);
  if (!p) return v;
  v.present = true;
  // The pointer is read as the data type promises: an int, one double, three doubles or a
  // terminated string. An envelope is the exception, as the pointer itself is the value.
  switch (v.kind) {
    case Kind::Int: v.i = *static_cast<const int*>(p); break;
    case Kind::Float: v.f[0] = *static_cast<const double*>(p); break;
    case Kind::Float3: std::copy_n(static_cast<const double*>(p), 3, v.f); break;
    case Kind::Text: v.text = static_cast<const char*>(p); break;
    case Kind::Envelope:
      v.envelope = p;
      // The data of an envelope control is a parameter of this host, or nothing.
      if (Envelopes* env = LiveInstances<Envelopes>::current(); !env || !env->exists(static_cast<HostParmID>(p)))
        if (XPanels* me = self()) {
          const std::string fault = title() + "/" + std::to_string(id);
          // Panels are reread often, so the same control is listed once and not at every read.
          if (std::find(me->envelopeFaults_.begin(), me->envelopeFaults_.end(), fault) == me->envelopeFaults_.end())
            me->envelopeFaults_.push_back(fault);
        }
      break;
    case Kind::None: break;
  }
  return v;
}

// A string list takes precedence over popup functions, as in popupRows(). The answer -1 means that
// no source of rows is known, which pickRow() treats differently from a popup with 0 rows.
int XPanels::Panel::popupRowCount(unsigned long id) const {
  if (auto it = strings.find(id); it != strings.end() && it->second) {
    int n = 0;
    for (const char* const* s = it->second; *s; ++s) ++n;
    return n;
  }
  if (auto it = popFuncs.find(id); it != popFuncs.end() && it->second.first) return it->second.first(userDataOf(id));
  return -1;
}

void XPanels::Panel::requireUser(unsigned long id, const char* action) const {
  if (!strict_) return;
  // The order of the tests picks the reason: a control that was deleted and is also disabled is
  // reported as not on the panel.
  const char* why = !exists(id) ? "it is not on the panel" : !visible(id) ? "it is hidden" : !enabled(id) ? "it is disabled" : nullptr;
  if (!why) return;
  char idText[24];
  std::snprintf(idText, sizeof idText, "0x%lX", id);
  const std::string text = std::string("simhost: the user cannot ") + action + " control " + idText + ": " + why;
  // Recorded before the throw, because post() catches the exception and the reason would otherwise
  // be lost.
  if (XPanels* me = self()) me->refusals_.push_back(text);
  throw UserCannot(text);
}

std::vector<std::string> XPanels::Panel::popupRows(unsigned long id) const {
  std::vector<std::string> out;
  if (auto it = strings.find(id); it != strings.end() && it->second) {
    for (const char* const* s = it->second; *s; ++s) out.push_back(*s);
    return out;
  }
  if (auto it = popFuncs.find(id); it != popFuncs.end() && it->second.first) {
    void* ud = userDataOf(id);
    int n = it->second.first(ud);
    for (int i = 0; i < n; ++i) {
      const char* name = it->second.second ? it->second.second(ud, i) : nullptr;
      // A missing name still takes a row, so that positions in the result stay equal to the row
      // numbers the module uses.
      out.push_back(name ? name : "");
    }
  }
  return out;
}

std::string XPanels::Panel::shows(unsigned long id) const {
  Value v = value(id);
  if (!v.present) return "";
  char buf[96];
  switch (v.kind) {
    case Kind::Int: {
      std::vector<std::string> rows = popupRows(id);
      // A control with a popup shows the text of its row and never the bare number: value 2 with
      // the rows A and B shows an empty string. Without a popup the value 2 shows as 2.
      if (!rows.empty() || strings.count(id) || popFuncs.count(id))
        return v.i >= 0 && v.i < static_cast<int>(rows.size()) ? rows[v.i] : std::string();
      return std::to_string(v.i);
    }
    case Kind::Float: std::snprintf(buf, sizeof buf, "%g", v.f[0]); return buf;
    case Kind::Float3: std::snprintf(buf, sizeof buf, "%g %g %g", v.f[0], v.f[1], v.f[2]); return buf;
    case Kind::Text: return v.text;
    case Kind::Envelope: std::snprintf(buf, sizeof buf, "envelope %p", v.envelope); return buf;
    case Kind::None: break;
  }
  return "";
}

// Answers 0 when nothing is shown. With members {10, 11, 12} and the map {2, 0}, selector value 0
// shows 12 and value 1 shows 10; without a map the value is the index itself. A negative map
// entry, or one past the members, shows none. The map's length is unknown here, so the module must
// cover each value its selector can take.
unsigned long XPanels::Panel::shownMember(unsigned long stack) const {
  auto it = containers.find(stack);
  if (it == containers.end() || it->second.type != Container::Stack) return 0;
  const Container& c = it->second;
  int v = intValue(c.selector);
  int index = c.map ? (v >= 0 ? c.map[v] : -1) : v;
  return index >= 0 && index < static_cast<int>(c.members.size()) ? c.members[index] : 0;
}

std::vector<std::string> XPanels::Panel::tabs(unsigned long tabSet) const {
  std::vector<std::string> out;
  for (unsigned long m : members(tabSet))
    if (exists(m)) out.push_back(label(m));
  return out;
}

// A link hint is stored under the control that depends on others, so this searches the links
// backwards: if control 5 is linked to 1 and 2, a change of 1 gives {5}.
std::vector<unsigned long> XPanels::Panel::refreshedBy(unsigned long id) const {
  std::vector<unsigned long> out;
  for (const auto& [cid, list] : links)
    if (contains(list, id)) out.push_back(cid);
  return out;
}

std::vector<const XPanels::Hint*> XPanels::Panel::hintsFor(unsigned long code, unsigned long id) const {
  std::vector<const Hint*> out;
  for (const Hint& h : hints)
    if (h.code() == code && h.word(0) == id) out.push_back(&h);
  return out;
}

void* XPanels::Panel::userDataOf(unsigned long id) const {
  auto it = userData.find(id);
  return it == userData.end() ? nullptr : it->second;
}

// The values are dropped; the point is that the module's get callback runs for each data row still
// on the panel, as it does when a host fills its controls.
void XPanels::Panel::readAll() const {
  if (onReadAll) onReadAll(*this);
  for (const DataRow& d : data)
    if (exists(d.vid)) (void)value(d.vid);
}

void XPanels::Panel::redraw() {
  readAll();
  // The ids are gathered before the first callback runs, so hints sent while drawing do not alter
  // the map being walked.
  std::vector<unsigned long> drawn;
  for (const auto& [cid, fn] : drawFuncs)
    if (fn && visible(cid)) drawn.push_back(cid);
  // A draw callback may change the panel; each control is drawn while it is still shown.
  for (unsigned long cid : drawn)
    if (!destroyed && visible(cid)) draw(cid, kAreaWidth, kAreaHeight);
}

// ---- acting as the user ----

int XPanels::Panel::setValue(unsigned long id, const Value& in) {
  // A control the user cannot reach raises UserCannot, while a wrong request by the test, such as
  // typing into a control without a value, raises logic_error. The control's data type, not the
  // caller, decides which field of the value is used.
  requireUser(id, "set");
  const DataRow* d = dataRow(id);
  if (!d) throw std::logic_error("simhost: control " + std::to_string(id) + " holds no value");
  Kind kind = kindOf(d->dataType);
  if (kind == Kind::Envelope || kind == Kind::None)
    throw std::logic_error("simhost: the user cannot type into control " + std::to_string(id));
  int code = hostapi::kRefreshDefault;
  if (type == hostapi::kFormPanel) {
    Value v = in;
    v.kind = kind;
    v.present = true;
    form[id] = v;
  } else if (set) {
    // The set callback gets a pointer to local copies that are gone after this function, so the
    // module must copy what it wants to keep. Text is passed with a terminating zero.
    int i = in.i;
    double f[3] = {in.f[0], in.f[1], in.f[2]};
    std::vector<char> text(in.text.begin(), in.text.end());
    text.push_back('\0');
    void* p = kind == Kind::Int ? static_cast<void*>(&i) : kind == Kind::Text ? static_cast<void*>(text.data()) : f;
    code = set(instance, id, p);
  }
  return notifyStored(id, code);
}

// An envelope is edited in place through its parameter, and the set callback then gets the same
// pointer back, so the module learns of the edit without a new value being passed.
int XPanels::Panel::setEnvelope(unsigned long id, double x, double y, double z) {
  requireUser(id, "edit");
  const DataRow* d = dataRow(id);
  if (!d || kindOf(d->dataType) != Kind::Envelope)
    throw std::logic_error("simhost: control " + std::to_string(id) + " is no envelope control");
  const Value v = value(id);
  Envelopes* env = LiveInstances<Envelopes>::current();
  if (strict_ && (!v.present || !env || !env->exists(static_cast<HostParmID>(v.envelope)))) {
    const std::string text = "simhost: the user cannot edit control " + std::to_string(id) +
                             (v.present ? ": its value is no parameter" : ": it holds no parameter now");
    if (XPanels* me = self()) me->refusals_.push_back(text);
    throw UserCannot(text);
  }
  if (env) env->typeValue(static_cast<HostParmID>(v.envelope), {x, y, z});
  int code = hostapi::kRefreshDefault;
  if (type != hostapi::kFormPanel && set) code = set(instance, id, v.envelope);
  return notifyStored(id, code);
}

// Follows every stored value: the module is notified first, then the linked controls are read, so
// they reflect whatever the notification changed. The set callback and the notification may each
// destroy the panel, hence the check after both; the record itself is still there to read. A full
// refresh code rereads the whole panel on top.
int XPanels::Panel::notifyStored(unsigned long id, int code) {
  lastRefreshCode = code;
  if (destroyed) return code;
  if (changeNotify) changeNotify(this->id(), id, id, hostapi::kChangeValue);
  if (destroyed) return code;
  lastRefreshed = refreshedBy(id);
  for (unsigned long r : lastRefreshed) (void)value(r);
  if (code == hostapi::kRefreshFull) readAll();
  return code;
}

// This and the three setters below fill one field each and convert nothing, so the setter must
// match the control's data type; setInt() on a float control would not pass v on.
int XPanels::Panel::setInt(unsigned long id, int v) {
  Value x;
  x.i = v;
  return setValue(id, x);
}

int XPanels::Panel::setFloat(unsigned long id, double v) {
  Value x;
  x.f[0] = v;
  return setValue(id, x);
}

int XPanels::Panel::setFloat3(unsigned long id, double a, double b, double c) {
  Value x;
  x.f[0] = a, x.f[1] = b, x.f[2] = c;
  return setValue(id, x);
}

int XPanels::Panel::setText(unsigned long id, const std::string& text) {
  Value x;
  x.text = text;
  return setValue(id, x);
}

void XPanels::Panel::pickRow(unsigned long id, int row) {
  requireUser(id, "pick a row of");
  // With 3 rows, 0 to 2 are accepted. A count of -1 leaves the upper end unchecked, but a negative
  // row is still refused.
  if (const int rows = popupRowCount(id); strict_ && (row < 0 || (rows >= 0 && row >= rows))) {
    const std::string text = "simhost: the user cannot pick row " + std::to_string(row) + " of control " +
                             std::to_string(id) + ": it has " + std::to_string(rows) + " rows";
    if (XPanels* me = self()) me->refusals_.push_back(text);
    throw UserCannot(text);
  }
  // A popup with a command runs it and stores nothing, and the module is told of a hit. Otherwise
  // the row number is stored as the control's value, which sends a value change through
  // notifyStored().
  if (auto it = popCommands.find(id); it != popCommands.end() && it->second) {
    it->second(this->id(), static_cast<int>(id), row);
    if (!destroyed && changeNotify) changeNotify(this->id(), id, id, hostapi::kChangeHit);
    return;
  }
  setInt(id, row);
}

void XPanels::Panel::press(unsigned long id) {
  requireUser(id, "press");
  // A control without a button callback still reports the hit, so a module may handle presses in
  // its change callback alone. The callback may destroy the panel, so that is checked before
  // notifying.
  if (auto it = buttons.find(id); it != buttons.end() && it->second) it->second(this->id(), static_cast<int>(id));
  if (!destroyed && changeNotify) changeNotify(this->id(), id, id, hostapi::kChangeHit);
}

const Drawing& XPanels::Panel::draw(unsigned long id, int width, int height) {
  Drawing& d = drawings[id];
  // Cleared first, so the result holds this pass only.
  d.clear();
  d.limit(width, height);
  auto& area = areas[id];
  // The region handed to the module is made once per control and reused, so its address stays the
  // same from one draw to the next.
  if (!area) area = std::make_unique<Area>(Area{this, id});
  if (auto it = drawFuncs.find(id); it != drawFuncs.end() && it->second)
    it->second(this->id(), id, area.get(), width, height);
  if (XPanels* me = self()) me->outOfArea_ += drawings[id].outside();
  return drawings[id];
}

// ---- service ----

XPanels* XPanels::self() { return LiveInstances<XPanels>::current(); }

// Both tables are filled completely before provide() publishes the panel table, which points to
// the draw table.
XPanels::XPanels(Host& host) {
  drawTable_.drawRGBPixel = &XPanels::drawRGBPixel;
  drawTable_.drawBox = &XPanels::drawBox;
  drawTable_.drawRGBBox = &XPanels::drawRGBBox;
  drawTable_.textWidth = &XPanels::textWidth;
  drawTable_.drawText = &XPanels::drawText;
  drawTable_.textHeight = &XPanels::textHeight;
  table_.version = 4;
  table_.drawFuncs = &drawTable_;
  table_.create = &XPanels::create;
  table_.destroy = &XPanels::destroy;
  table_.describe = &XPanels::describe;
  table_.hint = &XPanels::hint;
  table_.getData = &XPanels::getData;
  table_.setData = &XPanels::setData;
  table_.formGet = &XPanels::formGet;
  table_.formSet = &XPanels::formSet;
  table_.viewInst = &XPanels::viewInst;
  table_.viewRefresh = &XPanels::viewRefresh;
  table_.post = &XPanels::post;
  table_.open = &XPanels::open;
  LiveInstances<XPanels>::add(this);
  host.provide(hostapi::kXPanelGlobal, &table_);
}

XPanels::~XPanels() {
  // No destroy notice at the end: the owners may be gone already.
  LiveInstances<XPanels>::remove(this);
}

// Records live until the host goes, so an id is never handed out twice.
XPanels::Panel* XPanels::livePanel(LWXPanelID id) {
  // A destroyed panel keeps its record and is only marked, so late calls with its id can be
  // recognised and counted in stale_.
  Panel* p = find(id);
  if (!p || p->destroyed) {
    ++stale_;
    return nullptr;
  }
  return p;
}

void XPanels::hostDestroy(LWXPanelID id) {
  if (Panel* p = livePanel(id)) destroyPanel(*p);
}

// The mark is set before the notice, so a module that destroys the panel again from its callback
// is turned away by livePanel() and gets no second notice. For the same reason it cannot fetch its
// data there; the callback receives the data kept under id 0, the panel's own.
void XPanels::destroyPanel(Panel& p) {
  p.destroyed = true;
  p.isOpen = false;
  if (p.destroyNotify) {
    ++destroyNotices_;
    p.destroyNotify(p.userDataOf(0));
  }
}

// Hints are a flat run of words: a tag, its arguments, perhaps a list, then the next tag, with a
// zero tag at the end. The count in a tag must match the words that follow, or the rest is read
// out of step.
void XPanels::applyHints(Panel& p, const XPanelHintWord* hints, int depth) {
  if (!hints || depth > kMaxDepth) return;
  std::size_t i = 0;
  for (;;) {
    unsigned long tag = wordOf(hints[i]);
    if (tag == 0) break;
    ++i;
    Hint h;
    h.tag = tag;
    // The low byte of the tag gives the layout: seven bits of argument count, and 0x80 when a
    // zero-terminated list follows. A low byte of 0x82 followed by a, b, 5, 6, 0 gives the
    // arguments a and b and the list {5, 6}.
    unsigned long count = tag & 0xFF;
    for (unsigned long k = 0; k < (count & 0x7F); ++k) h.args.push_back(addressOf(hints[i++]));
    if (count & 0x80) {
      while (wordOf(hints[i]) != 0) h.list.push_back(wordOf(hints[i++]));
      // Steps over the list's closing zero, which would otherwise be taken for the end of all
      // hints.
      ++i;
    }
    // A call applies another hint array at this point, so its hints keep their place in the order,
    // and the call itself is not recorded. The depth limit ends arrays that call each other in a
    // circle.
    if (tag == hostapi::kHintCall) {
      applyHints(p, static_cast<const XPanelHintWord*>(h.args.size() > 1 ? h.args[1] : nullptr), depth + 1);
      continue;
    }
    p.hints.push_back(h);
    interpret(p, p.hints.back());
  }
}

// A later hint for the same id replaces most settings, while links and enable rules add up and a
// deletion is not undone. Labels and messages are copied, but string lists, maps and functions are
// kept as the module's pointers and must stay valid as long as the panel is used.
void XPanels::interpret(Panel& p, const Hint& h) {
  unsigned long id = h.word(0);
  // Absent arguments come out as null, so a short hint clears a callback or leaves a map unset and
  // reads nothing past its end.
  auto arg = [&](std::size_t k) { return k < h.args.size() ? h.args[k] : nullptr; };
  switch (h.code()) {
    // The shift drops the byte with the argument count, so a hint is recognised by its code
    // whatever its layout.
    case (hostapi::kHintLabel >> 8) & 0xFFFF: {
      const char* text = static_cast<const char*>(arg(1));
      p.labels[id] = text ? text : "";
      break;
    }
    case (hostapi::kHintDelete >> 8) & 0xFFFF: p.deleted.insert(id); break;
    case (hostapi::kHintLink >> 8) & 0xFFFF: {
      auto& l = p.links[id];
      l.insert(l.end(), h.list.begin(), h.list.end());
      break;
    }
    case (hostapi::kHintStringList >> 8) & 0xFFFF: p.strings[id] = static_cast<const char* const*>(arg(1)); break;
    case (hostapi::kHintButton >> 8) & 0xFFFF: p.buttons[id] = reinterpret_cast<XPanelButtonFunc*>(arg(1)); break;
    case (hostapi::kHintPopCommand >> 8) & 0xFFFF: p.popCommands[id] = reinterpret_cast<XPanelPopCommandFunc*>(arg(1)); break;
    case (hostapi::kHintPopFunctions >> 8) & 0xFFFF:
      p.popFuncs[id] = {reinterpret_cast<XPanelPopCountFunc*>(arg(1)), reinterpret_cast<XPanelPopNameFunc*>(arg(2))};
      break;
    case (hostapi::kHintDraw >> 8) & 0xFFFF: p.drawFuncs[id] = reinterpret_cast<XPanelDrawFunc*>(arg(1)); break;
    case (hostapi::kHintEnable >> 8) & 0xFFFF: {
      Enable e;
      e.controller = id;
      if (const char* m = static_cast<const char*>(arg(1))) e.message = m;
      e.map = static_cast<const int*>(arg(3));
      e.members = h.list;
      p.enables.push_back(std::move(e));
      break;
    }
    case (hostapi::kHintGroup >> 8) & 0xFFFF: p.containers[id] = Container{Container::Group, 0, nullptr, h.list}; break;
    case (hostapi::kHintTabs >> 8) & 0xFFFF: p.containers[id] = Container{Container::Tabs, 0, nullptr, h.list}; break;
    case (hostapi::kHintStack >> 8) & 0xFFFF:
      p.containers[id] = Container{Container::Stack, h.word(1), static_cast<const int*>(arg(2)), h.list};
      break;
    case (hostapi::kHintOrder >> 8) & 0xFFFF: p.order = h.list; break;
    case (hostapi::kHintChangeNotify >> 8) & 0xFFFF: p.changeNotify = reinterpret_cast<XPanelChangeFunc*>(arg(0)); break;
    case (hostapi::kHintDestroyNotify >> 8) & 0xFFFF:
      p.destroyNotify = reinterpret_cast<XPanelDestroyFunc*>(arg(0));
      break;
    default: break;  // kept in `hints` only: layout, limits, file requests, thumbnails
  }
}

// The control table ends at the first id 0, and a null table makes a panel without controls. Null
// labels and classes become empty strings, so later lookups need no null checks.
LWXPanelID XPanels::create(int type, const LWXPanelControl* controls) {
  XPanels* me = self();
  if (!me || (type != hostapi::kViewPanel && type != hostapi::kFormPanel)) return nullptr;
  auto p = std::make_unique<Panel>();
  p->type = type;
  for (const LWXPanelControl* c = controls; c && c->cid; ++c)
    p->controls.push_back({c->cid, c->label ? c->label : "", c->controlClass ? c->controlClass : ""});
  return me->panels_.add(std::move(p)).id();
}

void XPanels::destroy(LWXPanelID id) {
  XPanels* me = self();
  if (!me) return;
  if (Panel* p = me->livePanel(id)) me->destroyPanel(*p);
}

// A second call replaces the rows and both callbacks, but values already stored in a form stay.
// Only view panels use the callbacks; a form panel keeps its values in the record.
void XPanels::describe(LWXPanelID id, const LWXPanelDataDesc* desc, XPanelGetFunc* get, XPanelSetFunc* set) {
  XPanels* me = self();
  if (!me) return;
  Panel* p = me->livePanel(id);
  if (!p) return;
  p->data.clear();
  for (const LWXPanelDataDesc* d = desc; d && d->vid; ++d)
    p->data.push_back({d->vid, d->name ? d->name : "", d->dataType ? d->dataType : ""});
  p->get = get;
  p->set = set;
}

void XPanels::hint(LWXPanelID id, unsigned long, const XPanelHintWord* hints) {
  // The system's hints name their controls themselves; the id argument is always 0.
  XPanels* me = self();
  if (!me) return;
  if (Panel* p = me->livePanel(id)) me->applyHints(*p, hints, 0);
}

void* XPanels::getData(LWXPanelID id, unsigned long cid) {
  XPanels* me = self();
  if (!me) return nullptr;
  Panel* p = me->livePanel(id);
  return p ? p->userDataOf(cid) : nullptr;
}

// Data under id 0 belongs to the panel and goes to its destroy callback; data under a control's id
// goes to that control's popup functions.
void XPanels::setData(LWXPanelID id, unsigned long cid, void* data) {
  XPanels* me = self();
  if (!me) return;
  if (Panel* p = me->livePanel(id)) p->userData[cid] = data;
}

// Returns a pointer into the panel's own storage, except for an envelope, whose pointer is the
// value. A text pointer holds only until that text is next changed.
void* XPanels::formGet(LWXPanelID id, unsigned long vid) {
  XPanels* me = self();
  if (!me) return nullptr;
  Panel* p = me->livePanel(id);
  if (!p) return nullptr;
  const Panel::DataRow* d = p->dataRow(vid);
  if (!d) return nullptr;
  Value& v = p->form[vid];
  v.kind = kindOf(d->dataType);
  switch (v.kind) {
    case Kind::Int: return &v.i;
    case Kind::Float:
    case Kind::Float3: return v.f;
    case Kind::Text: return const_cast<char*>(v.text.c_str());
    case Kind::Envelope: return v.envelope;
    case Kind::None: break;
  }
  return nullptr;
}

// The module's own store: it sends no change notice and rereads no linked controls, unlike a
// user's edit through setValue(). A null value is ignored, so it does not clear an entry.
void XPanels::formSet(LWXPanelID id, unsigned long vid, void* value) {
  XPanels* me = self();
  if (!me) return;
  Panel* p = me->livePanel(id);
  if (!p || !value) return;
  const Panel::DataRow* d = p->dataRow(vid);
  if (!d) return;
  Value& v = p->form[vid];
  v.kind = kindOf(d->dataType);
  v.present = true;
  switch (v.kind) {
    case Kind::Int: v.i = *static_cast<const int*>(value); break;
    case Kind::Float: v.f[0] = *static_cast<const double*>(value); break;
    case Kind::Float3: std::copy_n(static_cast<const double*>(value), 3, v.f); break;
    case Kind::Text: v.text = static_cast<const char*>(value); break;
    case Kind::Envelope: v.envelope = value; break;
    case Kind::None: break;
  }
}

// The instance is passed to the get and set callbacks from now on; nothing is read until the next
// refresh, open or other read.
void XPanels::viewInst(LWXPanelID id, void* inst) {
  XPanels* me = self();
  if (!me) return;
  if (Panel* p = me->livePanel(id)) p->instance = inst;
}

void XPanels::viewRefresh(LWXPanelID id) {
  XPanels* me = self();
  if (!me) return;
  if (Panel* p = me->livePanel(id)) {
    ++p->refreshes;
    // This runs the module's get callback, which must not ask for a refresh itself, or the two
    // would call each other without end.
    p->readAll();
  }
}

// Stands in for a modal dialogue: the panel is read, the test's script acts on it, and the
// script's answer is returned. The record outlives a destroy made by the script, so p can still be
// used afterwards.
int XPanels::post(LWXPanelID id) {
  XPanels* me = self();
  if (!me) return 0;
  Panel* p = me->livePanel(id);
  if (!p) return 0;
  ++p->posts;
  p->isOpen = true;
  p->readAll();
  // What the scripted user could not do ends the session as a Cancel; it is in
  // refusals() for the test, and never unwinds through the module.
  int answer = 0;
  try {
    answer = me->script_.run(*p);
  } catch (const UserCannot&) {
    answer = 0;
  }
  p->isOpen = false;
  return answer;
}

// Unlike post(), this returns at once and leaves the panel open until it is destroyed.
int XPanels::open(LWXPanelID id) {
  XPanels* me = self();
  if (!me) return 0;
  Panel* p = me->livePanel(id);
  if (!p) return 0;
  ++p->opens;
  p->isOpen = true;
  p->readAll();
  return 1;
}

// Turns the region a draw callback was given back into the drawing that draw() prepared. The
// region lives in the panel's record, so one kept past the panel's destruction is still
// recognised; it is counted as stale and draws nothing.
Drawing* XPanels::areaDrawing(XPanelDrawRegion area) {
  auto* a = static_cast<Panel::Area*>(area);
  if (!a || !a->panel || a->panel->destroyed) {
    if (XPanels* me = self()) ++me->stale_;
    return nullptr;
  }
  return &a->panel->drawings[a->cid];
}

void XPanels::drawRGBPixel(XPanelDrawRegion area, int r, int g, int b, int x, int y) {
  if (Drawing* d = areaDrawing(area)) d->pixel(r, g, b, x, y);
}

void XPanels::drawBox(XPanelDrawRegion area, int colour, int x, int y, int w, int h) {
  if (Drawing* d = areaDrawing(area)) d->paletteBox(colour, x, y, w, h);
}

void XPanels::drawRGBBox(XPanelDrawRegion area, int r, int g, int b, int x, int y, int w, int h) {
  if (Drawing* d = areaDrawing(area)) d->box(r, g, b, x, y, w, h);
}

// Text measures do not depend on the region, so the module may ask for them outside a draw
// callback.
int XPanels::textWidth(XPanelDrawRegion, const char* text) { return Drawing::textWidth(text); }

int XPanels::textHeight(XPanelDrawRegion, const char*) { return Drawing::kTextHeight; }

void XPanels::drawText(XPanelDrawRegion area, const char* text, int colour, int x, int y) {
  if (Drawing* d = areaDrawing(area)) d->text(text, colour, x, y);
}

SIMHOST_SERVICE(XPanels);

}  // namespace simhost
