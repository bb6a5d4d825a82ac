/*
 * Backs a table of plain function pointers with panel and control records, and lets a test act on
 * those records as a user would. The static entry points find the current instance through self(),
 * resolve the id they were given with livePanel or liveControl, and do nothing but count a stale
 * call when that fails. A module builds a panel with create, addControl and the tagged set calls;
 * open and draw then run its callbacks through Panel::render. A blocking open hands the panel to
 * the next scripted session, whose select, click, key and mouse calls run the module's callbacks
 * in turn, and closes the panel afterwards.
 */
#include "simhost/Panels.h"

#include <algorithm>
#include <atomic>
#include <stdexcept>

#include "simhost/XPanels.h"

namespace simhost {

namespace {
// Static storage: the module may keep the pointers beyond one host's life.
LWPanelFuncs table_{};
PanelDrawFuncs drawTable_{};
std::string str(const char* s) { return s ? s : ""; }

PanelValue intValue(int v) {
  PanelValue x{};
  x.type = hostapi::kValueInteger;
  x.intValue = v;
  return x;
}
PanelValue pointerValue(void* p) {
  PanelValue x{};
  x.type = hostapi::kValuePointer;
  x.pointer = p;
  return x;
}
PanelValue textValue(const char* t) {
  PanelValue x{};
  x.type = hostapi::kValueText;
  x.text = t;
  return x;
}
// An integer tag set with a float still means its integer part.
int asInt(const PanelValue* v) {
  // A missing value reads as 0.
  if (!v) return 0;
  // The cast drops the fraction towards zero: 2.9 becomes 2 and -2.9 becomes -2. For types other
  // than float the integer member is read as it stands.
  return v->type == hostapi::kValueFloat ? static_cast<int>(v->floatValue) : v->intValue;
}
// A value of another type gives null, so setting a callback or user data tag with, say, an integer
// clears it.
void* asPointer(const PanelValue* v) { return v && v->type == hostapi::kValuePointer ? v->pointer : nullptr; }
template <class F>
F* asFunction(const PanelValue* v) {
  return reinterpret_cast<F*>(asPointer(v));
}
}  // namespace

// ---- controls ----

int Panels::Control::hotX() const { return type == hostapi::kCanvasControl ? x + 2 : x; }
int Panels::Control::hotY() const { return type == hostapi::kCanvasControl ? y + 2 : y; }
// The border takes 2 on each side. A canvas described as 100 wide gets w = 104 in addControl, and
// 100 comes out here again; a control narrowed to 3 gives 0 rather than -1.
int Panels::Control::hotW() const { return type == hostapi::kCanvasControl ? std::max(0, w - 4) : w; }
int Panels::Control::hotH() const { return type == hostapi::kCanvasControl ? std::max(0, h - 4) : h; }

// The type decides which part of the description is read. Other control types, and lists whose
// module gave no count callback, have 0 rows.
int Panels::Control::rowCount() const {
  ListCountFunc* count = nullptr;
  if (type == hostapi::kListBoxControl) count = desc.listBox.count;
  if (type == hostapi::kPopupControl) count = desc.popup.count;
  if (type == hostapi::kMultiListControl) count = desc.multiList.count;
  return count ? count(userData) : 0;
}

// Covers the single-column kinds; a multi-column list gives an empty string here and is read
// through cells() instead.
std::string Panels::Control::row(int index) const {
  ListNameFunc* name = nullptr;
  if (type == hostapi::kListBoxControl) name = desc.listBox.name;
  if (type == hostapi::kPopupControl) name = desc.popup.name;
  return name ? str(name(userData, index)) : std::string();
}

std::vector<std::string> Panels::Control::rows() const {
  std::vector<std::string> out;
  int n = rowCount();
  // Taking front() relies on cells() returning at least one entry, even for a list without
  // columns.
  for (int i = 0; i < n; ++i) out.push_back(type == hostapi::kMultiListControl ? cells(i).front() : row(i));
  return out;
}

std::vector<int> Panels::Control::columnWidths() const {
  std::vector<int> out;
  if (type != hostapi::kMultiListControl || !desc.multiList.columnWidth) return out;
  // A host would stop at a sane number of columns even if the module never answers 0.
  for (int c = 0; c < 64; ++c) {
    // Widths answered as 80, 40, 0 give {80, 40}: the 0 ends the list and is not stored.
    int wdt = desc.multiList.columnWidth(userData, c);
    if (wdt == 0) break;
    out.push_back(wdt);
  }
  return out;
}

std::vector<std::string> Panels::Control::cells(int rowIndex) const {
  std::vector<std::string> out;
  // A list without column widths still counts as one column, which rows() needs for its front().
  std::size_t columns = std::max<std::size_t>(1, columnWidths().size());
  for (std::size_t c = 0; c < columns; ++c)
    out.push_back(desc.multiList.name ? str(desc.multiList.name(userData, rowIndex, static_cast<int>(c))) : "");
  return out;
}

// ---- panels ----

Panels::Control& Panels::Panel::control(const std::string& label) {
  for (auto& c : controls)
    if (c->label == label) return *c;
  throw std::out_of_range("simhost: panel \"" + title + "\" has no control \"" + label + "\"");
}

// A user reaches neither a ghosted control nor a row past a list's or popup's rows.
void Panels::Panel::requireUser(const Control& c, const char* action) const {
  std::string why;
  // A closed panel is reported before a ghosted control, so the message names the first obstacle a
  // user would meet.
  if (!isOpen) why = "the panel is not open";
  else if (c.ghosted) why = "it is ghosted";
  if (why.empty()) return;
  throw UserCannot("simhost: cannot " + std::string(action) + " \"" + c.label + "\" on panel \"" + title + "\": " + why);
}

void Panels::Panel::select(Control& c, int v) {
  requireUser(c, "select in");
  const bool hasRows = c.type == hostapi::kListBoxControl || c.type == hostapi::kPopupControl ||
                       c.type == hostapi::kMultiListControl;
  // The count comes from the module at this moment, not from the time the list was added. With 3
  // rows, 0 to 2 pass while -1 and 3 throw; kinds without rows take any value.
  if (hasRows && (v < 0 || v >= c.rowCount()))
    throw UserCannot("simhost: \"" + c.label + "\" has no row " + std::to_string(v));
  // Stored before the event, so a callback that asks for kControlValue already gets the new
  // choice.
  c.value = v;
  if (c.event) c.event(c.id(), c.userData);
}

void Panels::Panel::click(Control& c) {
  requireUser(c, "click");
  // Unlike select, a click leaves the control's value as it was.
  if (c.event) c.event(c.id(), c.userData);
}

// Keys and the mouse reach only a panel the user has in front of them.
void Panels::Panel::requireOpen(const char* action) const {
  if (!isOpen)
    throw UserCannot("simhost: cannot " + std::string(action) + " on panel \"" + title + "\": the panel is not open");
}

int Panels::Panel::key(unsigned short code) {
  requireOpen("press a key");
  // Without a key down callback the answer is 0. Key up follows whatever key down answered, and
  // its own answer is dropped.
  int handled = onKeyDown ? onKeyDown(id(), userData, code) : 0;
  if (onKeyUp) onKeyUp(id(), userData, code);
  return handled;
}

void Panels::Panel::mouse(int flags, int mx, int my) {
  requireOpen("use the mouse");
  // One call delivers both events, button first, with the same flags and position.
  if (onMouseButton) onMouseButton(id(), userData, flags, mx, my);
  if (onMouseMove) onMouseMove(id(), userData, flags, mx, my);
}

void Panels::Panel::close() {
  // Makes a second close harmless: when a session has closed the panel itself, the close at the
  // end of a blocking open does not run the callback again.
  if (!isOpen) return;
  // The panel still counts as open while the callback runs, so a draw requested from there is
  // still rendered.
  if (onClose) onClose(id(), userData);
  isOpen = false;
}

void Panels::Panel::render(DrMode mode) {
  // A module that asks for a redraw from its own draw callback gets no second round.
  if (rendering) return;
  // Also read by ctlDraw, which holds back a control's own draw callback while the whole panel is
  // being drawn.
  rendering = true;
  if (onDraw) onDraw(id(), userData, mode);
  // An XPanel inside the panel is drawn with it: its values read, its drawn controls drawn.
  for (auto& c : controls)
    if (LWXPanelID view = c->xpanel())
      if (XPanels* views = LiveInstances<XPanels>::current())
        if (XPanels::Panel* v = views->find(view); v && !v->destroyed) v->redraw();
  for (auto& c : controls)
    if (c->userDraw) {
      // Tells checkArea to measure the callback's drawing against this control's active area. It
      // is reset afterwards, so that later drawing is measured against the whole panel again.
      drawingControl = c.get();
      // A ghosted control is drawn ghosted whatever mode the panel is drawn in.
      c->userDraw(c->id(), c->userData, c->ghosted ? hostapi::kDrawGhost : mode);
      drawingControl = nullptr;
    }
  rendering = false;
}

void Panels::Panel::fit() {
  if (sizeSet) return;
  // One control at (10, 10) of 80 by 20 reaches 90 and 30, so the panel becomes 100 by 40. A panel
  // without controls is kMargin by kMargin.
  int right = 0, bottom = 0;
  for (auto& c : controls) {
    right = std::max(right, c->x + c->w);
    bottom = std::max(bottom, c->y + c->h);
  }
  w = right + kMargin;
  h = bottom + kMargin;
}

// ---- service ----

Panels* Panels::self() { return LiveInstances<Panels>::current(); }

// Fills the static tables, which all instances share; each constructor writes the same function
// pointers again.
Panels::Panels(Host& host) {
  drawTable_.drawRGBPixel = &Panels::drawRGBPixel;
  drawTable_.drawRGBBox = &Panels::drawRGBBox;
  table_.version = 1;
  table_.drawFuncs = &drawTable_;
  table_.create = &Panels::create;
  table_.destroy = &Panels::destroy;
  table_.open = &Panels::open;
  table_.draw = &Panels::draw;
  table_.get = &Panels::get;
  table_.set = &Panels::set;
  table_.addControl = &Panels::addControl;
  // Registered before the table is handed out, so that an entry point called through it finds an
  // instance.
  LiveInstances<Panels>::add(this);
  host.provide(hostapi::kPanelGlobal, &table_);
}

Panels::~Panels() {
  // The static table keeps its function pointers after this, which is why the entry points check
  // what self() returns before they touch anything.
  LiveInstances<Panels>::remove(this);
}

Panels::Panel* Panels::find(const std::string& title) {
  Panel* found = nullptr;
  // live() is in creation order, so letting later matches overwrite earlier ones leaves the newest
  // panel.
  for (Panel* p : panels_.live())
    if (p->title == title) found = p;
  return found;
}

// Records live until the host goes, so an id is never handed out twice.
Panels::Panel* Panels::livePanel(LWPanelID id) {
  // A null id, an unknown one and one of a destroyed panel all end up as a stale call.
  Panel* p = find(id);
  if (!p || p->destroyed) {
    ++stale_;
    return nullptr;
  }
  return p;
}

// Finds the control by comparing addresses and does not read through the pointer, so a pointer
// this host never made can be looked up too.
Panels::Control* Panels::liveControl(LWControl* c) {
  if (c)
    for (auto& p : panels_)
      for (auto& k : p->controls)
        if (k->id() == c) {
          // Leaves this panel's controls; no other panel holds the same address, so the search
          // runs out and the call counts as stale.
          if (p->destroyed) break;
          return k.get();
        }
  ++stale_;
  return nullptr;
}

LWPanelID Panels::create(const char* title) {
  Panels* me = self();
  if (!me) return nullptr;
  auto p = std::make_unique<Panel>();
  p->title = str(title);
  // Gives the empty panel its starting size of 10 by 10.
  p->fit();
  // The id is the record's own address. The list owns the record, which therefore must stay where
  // it is on the heap.
  return me->panels_.add(std::move(p)).id();
}

void Panels::destroy(LWPanelID id) {
  Panels* me = self();
  if (!me) return;
  // No callback runs: the owner may be half destroyed already.
  if (Panel* p = me->livePanel(id)) {
    if (p->userData) ++me->destroyedAttached_;
    p->isOpen = false;
    // The record is marked, not freed: later calls with this id then reach livePanel and are
    // counted, and a pointer held by a running open stays valid.
    p->destroyed = true;
  }
}

int Panels::open(LWPanelID id, int flags) {
  Panels* me = self();
  if (!me) return 0;
  Panel* p = me->livePanel(id);
  if (!p) return 0;
  // Opening a non-blocking panel that is open already brings it to the front.
  if (p->isOpen && !(flags & hostapi::kOpenBlocking) && !(p->openFlags & hostapi::kOpenBlocking)) {
    // The open callback, the flags and the count of opens are left alone; the panel is only
    // activated and redrawn.
    ++p->raises;
    if (p->onActivate) p->onActivate(id, p->userData);
    p->render(hostapi::kDrawRender);
    return 1;
  }
  // Set before the callbacks, so that a draw requested from inside onOpen or onActivate is
  // rendered.
  p->isOpen = true;
  p->openFlags = flags;
  ++p->opens;
  if (p->onOpen) p->onOpen(id, p->userData);
  if (p->onActivate) p->onActivate(id, p->userData);
  p->render(hostapi::kDrawRender);
  if (!(flags & hostapi::kOpenBlocking)) return 1;
  // The session runs to its end inside this call, which is what makes the open blocking. With no
  // session queued, the script's fallback is the answer.
  int answer = me->script_.run(*p);
  // A session may have led the module to destroy the panel; its close callback must not run then.
  if (!p->destroyed) p->close();
  return answer;
}

void Panels::draw(LWPanelID id, DrMode mode) {
  Panels* me = self();
  if (!me) return;
  if (Panel* p = me->livePanel(id)) {
    // Requests on a closed panel are counted and their mode kept, but nothing is drawn.
    ++p->drawRequests;
    p->lastDrawMode = mode;
    if (p->isOpen) p->render(mode);
  }
}

void Panels::get(LWPanelID id, int tag, PanelValue* v) {
  Panels* me = self();
  if (!me || !v) return;
  Panel* p = me->livePanel(id);
  if (!p) {
    *v = PanelValue{};
    return;
  }
  switch (tag) {
    case hostapi::kPanelX: *v = intValue(p->x); break;
    case hostapi::kPanelY: *v = intValue(p->y); break;
    case hostapi::kPanelWidth: *v = intValue(p->w); break;
    case hostapi::kPanelHeight: *v = intValue(p->h); break;
    // The text points into the panel's own string, so it is good only until the title changes.
    case hostapi::kPanelTitle: *v = textValue(p->title.c_str()); break;
    case hostapi::kPanelUserData: *v = pointerValue(p->userData); break;
    case hostapi::kPanelDraw: *v = pointerValue(reinterpret_cast<void*>(p->onDraw)); break;
    case hostapi::kPanelActivate: *v = pointerValue(reinterpret_cast<void*>(p->onActivate)); break;
    case hostapi::kPanelOpen: *v = pointerValue(reinterpret_cast<void*>(p->onOpen)); break;
    case hostapi::kPanelClose: *v = pointerValue(reinterpret_cast<void*>(p->onClose)); break;
    case hostapi::kPanelKeyDown: *v = pointerValue(reinterpret_cast<void*>(p->onKeyDown)); break;
    case hostapi::kPanelKeyUp: *v = pointerValue(reinterpret_cast<void*>(p->onKeyUp)); break;
    case hostapi::kPanelMouseButton: *v = pointerValue(reinterpret_cast<void*>(p->onMouseButton)); break;
    case hostapi::kPanelMouseMove: *v = pointerValue(reinterpret_cast<void*>(p->onMouseMove)); break;
    // An unknown tag gives an empty value, so the caller does not read what was in its variable
    // before.
    default: *v = PanelValue{}; break;
  }
}

void Panels::set(LWPanelID id, int tag, PanelValue* v) {
  Panels* me = self();
  if (!me || !v) return;
  Panel* p = me->livePanel(id);
  if (!p) return;
  switch (tag) {
    case hostapi::kPanelX: p->x = asInt(v); break;
    case hostapi::kPanelY: p->y = asInt(v); break;
    // Setting one dimension stops fit() for both: after the width alone is set, the height stays
    // at what the last fit() gave it.
    case hostapi::kPanelWidth: p->w = asInt(v), p->sizeSet = true; break;
    case hostapi::kPanelHeight: p->h = asInt(v), p->sizeSet = true; break;
    // Null text empties the title, while a value that is not text leaves it unchanged.
    case hostapi::kPanelTitle: p->title = v->type == hostapi::kValueText ? str(v->text) : p->title; break;
    case hostapi::kPanelUserData: p->userData = asPointer(v); break;
    case hostapi::kPanelDraw: p->onDraw = asFunction<PanelDrawFunc>(v); break;
    case hostapi::kPanelActivate: p->onActivate = asFunction<PanelEventFunc>(v); break;
    case hostapi::kPanelOpen: p->onOpen = asFunction<PanelEventFunc>(v); break;
    case hostapi::kPanelClose: p->onClose = asFunction<PanelEventFunc>(v); break;
    case hostapi::kPanelKeyDown: p->onKeyDown = asFunction<PanelKeyFunc>(v); break;
    case hostapi::kPanelKeyUp: p->onKeyUp = asFunction<PanelKeyFunc>(v); break;
    case hostapi::kPanelMouseButton: p->onMouseButton = asFunction<PanelMouseFunc>(v); break;
    case hostapi::kPanelMouseMove: p->onMouseMove = asFunction<PanelMouseFunc>(v); break;
    default: break;
  }
}

LWControl* Panels::addControl(LWPanelID id, const char* typeName, ControlDescription* desc, const char* label) {
  Panels* me = self();
  if (!me || !desc) return nullptr;
  Panel* p = me->livePanel(id);
  if (!p) return nullptr;
  auto c = std::make_unique<Control>();
  c->api.draw = &Panels::ctlDraw;
  c->api.get = &Panels::ctlGet;
  c->api.set = &Panels::ctlSet;
  // The control is on the heap, so its address, and with it this pointer and the handle returned
  // below, survives both the move into the vector and the vector's growth.
  c->api.priv = c.get();
  c->panel = p;
  c->typeName = str(typeName);
  c->label = str(label);
  c->type = desc->type;
  c->desc = *desc;
  // A label takes its text width plus a gap of 6; no label takes no room at all.
  int labelWidth = c->label.empty() ? 0 : Drawing::textWidth(c->label.c_str()) + 6;
  switch (desc->type) {
    case hostapi::kButtonControl:
      c->w = desc->button.width > 0 ? desc->button.width : Drawing::textWidth(c->label.c_str()) + 20;
      c->h = kControlHeight;
      break;
    case hostapi::kTextControl: {
      int widest = 0;
      // The array ends at a null pointer; a null array counts as no lines.
      for (const char** l = desc->text.lines; l && *l; ++l) {
        c->lines.push_back(*l);
        widest = std::max(widest, Drawing::textWidth(*l));
      }
      c->desc.text.lines = nullptr;  // the module's array need not outlive the call
      c->w = labelWidth + widest;
      // Three lines give 45, and an empty text still gets one row of 15.
      c->h = std::max<int>(1, static_cast<int>(c->lines.size())) * kRowHeight;
      break;
    }
    case hostapi::kCanvasControl:
      // Room for the border of 2 on each side that hotX() to hotH() take off again.
      c->w = desc->canvas.width + 4;
      c->h = desc->canvas.height + 4;
      break;
    case hostapi::kListBoxControl:
      c->w = desc->listBox.width;
      c->h = desc->listBox.visibleRows * kRowHeight + 4;
      break;
    case hostapi::kPopupControl:
      c->w = labelWidth + desc->popup.width;
      c->h = kControlHeight;
      break;
    case hostapi::kXPanelControl:
      c->w = desc->xpanel.width > 0 ? desc->xpanel.width : 300;
      c->h = desc->xpanel.height > 0 ? desc->xpanel.height : 300;
      break;
    case hostapi::kMultiListControl:
      c->w = desc->multiList.width;
      // One row more than the visible ones, for the header: 5 visible rows give 6 * 15 + 4 = 94.
      c->h = (desc->multiList.visibleRows + 1) * kRowHeight + 4;
      break;
    default:
      c->w = labelWidth + 100;
      c->h = kControlHeight;
      break;
  }
  // Below the previous control, at the left margin.
  c->x = kMargin;
  c->y = kMargin;
  // A first control sits at y = 10; if it is 20 high, the next lands at 10 + 20 + 4 = 34. The
  // previous control's current position counts, so moving it first shifts what is added after it.
  if (!p->controls.empty()) {
    const Control& last = *p->controls.back();
    c->y = last.y + last.h + kGap;
  }
  LWControl* out = c->id();
  p->controls.push_back(std::move(c));
  p->fit();
  return out;
}

void Panels::ctlDraw(LWControl* ctl, DrMode mode) {
  Panels* me = self();
  if (!me) return;
  Control* c = me->liveControl(ctl);
  if (!c) return;
  ++c->drawRequests;
  // The mode of the last request decides whether the user can reach the control: after kDrawGhost
  // select and click throw, and a request in another mode lifts that. This holds on a closed panel
  // too.
  c->ghosted = mode == hostapi::kDrawGhost;
  if (c->userDraw && c->panel->isOpen && !c->panel->rendering) {
    c->panel->drawingControl = c;
    c->userDraw(ctl, c->userData, mode);
    c->panel->drawingControl = nullptr;
  }
}

void Panels::ctlGet(LWControl* ctl, int tag, PanelValue* v) {
  Panels* me = self();
  if (!me || !v) return;
  Control* c = me->liveControl(ctl);
  if (!c) {
    *v = PanelValue{};
    return;
  }
  switch (tag) {
    case hostapi::kControlX: *v = intValue(c->x); break;
    case hostapi::kControlY: *v = intValue(c->y); break;
    case hostapi::kControlWidth: *v = intValue(c->w); break;
    case hostapi::kControlHeight: *v = intValue(c->h); break;
    // The area tags give the drawable inside, which is smaller than the control for a canvas and
    // the same for other kinds.
    case hostapi::kControlAreaX: *v = intValue(c->hotX()); break;
    case hostapi::kControlAreaY: *v = intValue(c->hotY()); break;
    case hostapi::kControlAreaWidth: *v = intValue(c->hotW()); break;
    case hostapi::kControlAreaHeight: *v = intValue(c->hotH()); break;
    case hostapi::kControlLabel: *v = textValue(c->label.c_str()); break;
    case hostapi::kControlValue: *v = intValue(c->value); break;
    case hostapi::kControlUserData: *v = pointerValue(c->userData); break;
    case hostapi::kControlDraw: *v = pointerValue(reinterpret_cast<void*>(c->userDraw)); break;
    case hostapi::kControlEvent: *v = pointerValue(reinterpret_cast<void*>(c->event)); break;
    case hostapi::kControlPanel: *v = pointerValue(c->panel->id()); break;
    default: *v = PanelValue{}; break;
  }
}

void Panels::ctlSet(LWControl* ctl, int tag, PanelValue* v) {
  Panels* me = self();
  if (!me || !v) return;
  Control* c = me->liveControl(ctl);
  if (!c) return;
  switch (tag) {
    case hostapi::kControlX: c->x = asInt(v); break;
    case hostapi::kControlY: c->y = asInt(v); break;
    case hostapi::kControlWidth: c->w = asInt(v); break;
    case hostapi::kControlHeight: c->h = asInt(v); break;
    case hostapi::kControlLabel: c->label = v->type == hostapi::kValueText ? str(v->text) : c->label; break;
    // Set by the module, not the user, so no event is raised.
    case hostapi::kControlValue: c->value = asInt(v); break;
    case hostapi::kControlUserData: c->userData = asPointer(v); break;
    case hostapi::kControlDraw: c->userDraw = asFunction<ControlDrawFunc>(v); break;
    case hostapi::kControlEvent: c->event = asFunction<ControlEventFunc>(v); break;
    default: break;
  }
  // Relies on the order of the tags: whatever lies between kControlX and kControlHeight counts as
  // geometry and resizes the panel.
  if (tag >= hostapi::kControlX && tag <= hostapi::kControlHeight) c->panel->fit();
}

void Panels::drawRGBPixel(LWPanelID id, int r, int g, int b, int x, int y) {
  Panels* me = self();
  if (!me) return;
  if (Panel* p = me->livePanel(id)) {
    // Checked as a box of 1 by 1. The check only counts; the pixel is recorded either way.
    me->checkArea(*p, x, y, 1, 1);
    p->drawing.pixel(r, g, b, x, y);
  }
}

// Inside a control's draw callback the module draws in the control's active area;
// otherwise anywhere on the panel.
void Panels::checkArea(const Panel& p, int x, int y, int w, int h) {
  int ax = 0, ay = 0, aw = p.w, ah = p.h;
  if (const Control* c = p.drawingControl) ax = c->hotX(), ay = c->hotY(), aw = c->hotW(), ah = c->hotH();
  // For a canvas at x = 10 with w = 104 the area runs from 12 to 112: a box at 12 that is 100 wide
  // fits, one 101 wide counts. A call counts once, however many edges it crosses.
  if (x < ax || y < ay || w < 0 || h < 0 || x + w > ax + aw || y + h > ay + ah) ++outOfArea_;
}

void Panels::drawRGBBox(LWPanelID id, int r, int g, int b, int x, int y, int w, int h) {
  Panels* me = self();
  if (!me) return;
  if (Panel* p = me->livePanel(id)) {
    me->checkArea(*p, x, y, w, h);
    p->drawing.box(r, g, b, x, y, w, h);
  }
}

SIMHOST_SERVICE(Panels);

}  // namespace simhost
