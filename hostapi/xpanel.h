// "LWXPanel": the host's table-driven panels (view and form kinds), their control,
// data-description and hint tables, the callbacks they call back through, the drawing
// functions of a control's draw area, and the handler interface record.
#pragma once
#include <cstddef>
#include <cstdint>

// One word of a hint table: a tag, an id or a small value, or the address of a text, a
// table, an integer map or a callback; pointer-sized, read by the host as such. Made at
// compile time, so the module's hint tables are constant data.
union XPanelHintWord {
  std::uintptr_t value;
  const void* address;
  constexpr XPanelHintWord() : value(0) {}
  constexpr XPanelHintWord(std::nullptr_t) : value(0) {}
  constexpr explicit XPanelHintWord(std::uintptr_t v) : value(v) {}
  constexpr XPanelHintWord(const void* p) : address(p) {}
};

extern "C" {

typedef struct HostXPanel* LWXPanelID;
// Drawing region of one control, handed to its draw callback.
typedef void* XPanelDrawRegion;

// Control table row; a table ends with a row of zeros.
struct LWXPanelControl {
  unsigned long cid;
  const char* label;
  const char* controlClass;
};

// Data-description row; a table ends with a row of zeros.
struct LWXPanelDataDesc {
  unsigned long vid;
  const char* name;
  const char* dataType;
};

// Value callbacks of a view panel: the address of a value, and a store answering the
// refresh code (hostapi::kRefresh*).
typedef void* XPanelGetFunc(void* inst, unsigned long vid);
typedef int XPanelSetFunc(void* inst, unsigned long vid, void* value);
typedef void XPanelChangeFunc(LWXPanelID panel, unsigned long cid, unsigned long vid, int event);
// Called with the panel's user data (id 0) when the host destroys the panel.
typedef void XPanelDestroyFunc(void* data);
typedef void XPanelButtonFunc(LWXPanelID panel, int cid);
// A popup command: the chosen row of a command popup.
typedef void XPanelPopCommandFunc(LWXPanelID panel, int cid, int row);
// Popup rows from callbacks, given the control's user data.
typedef int XPanelPopCountFunc(void* data);
typedef const char* XPanelPopNameFunc(void* data, int row);
typedef void XPanelDrawFunc(LWXPanelID panel, unsigned long cid, XPanelDrawRegion area, int width, int height);

// Drawing inside a control's area; coordinates are relative to the area. Host colours
// are the host's palette indexes.
struct LWXPDrawFuncs {
  void (*drawRGBPixel)(XPanelDrawRegion area, int r, int g, int b, int x, int y);
  void (*drawBox)(XPanelDrawRegion area, int colour, int x, int y, int w, int h);
  void (*drawRGBBox)(XPanelDrawRegion area, int r, int g, int b, int x, int y, int w, int h);
  int (*textWidth)(XPanelDrawRegion area, const char* text);
  void (*drawText)(XPanelDrawRegion area, const char* text, int colour, int x, int y);
  int (*textHeight)(XPanelDrawRegion area, const char* text);
};

struct LWXPanelFuncs {
  int version;
  LWXPDrawFuncs* drawFuncs;
  LWXPanelID (*create)(int type, const LWXPanelControl* controls);
  void (*destroy)(LWXPanelID panel);
  void (*describe)(LWXPanelID panel, const LWXPanelDataDesc* desc, XPanelGetFunc* get, XPanelSetFunc* set);
  // Applies a hint table (ended by a zero tag) to a control, a container or (id 0) the panel.
  void (*hint)(LWXPanelID panel, unsigned long id, const XPanelHintWord* hints);
  // User data of a control (id 0: of the panel).
  void* (*getData)(LWXPanelID panel, unsigned long id);
  void (*setData)(LWXPanelID panel, unsigned long id, void* data);
  // Values of a form panel, by value id, in the data description's types.
  void* (*formGet)(LWXPanelID panel, unsigned long vid);
  void (*formSet)(LWXPanelID panel, unsigned long vid, void* value);
  // The instance handed to a view panel's value callbacks.
  void (*viewInst)(LWXPanelID panel, void* inst);
  void (*viewRefresh)(LWXPanelID panel);
  // Modal: 1 OK, 0 Cancel.
  int (*post)(LWXPanelID panel);
  // Non-modal: 1 when the panel opened.
  int (*open)(LWXPanelID panel);
};

// Handler interface record handed to an interface activation: the instance first; the
// instance puts its panel in `panel`.
struct LWInterface {
  void* instance;
  LWXPanelID panel;
};

}  // extern "C"

namespace hostapi {

inline constexpr char kXPanelGlobal[] = "LWXPanel";

// Panel kinds.
inline constexpr int kViewPanel = 1;
inline constexpr int kFormPanel = 2;

// Refresh codes answered by a view panel's set callback.
inline constexpr int kRefreshNone = 0;
inline constexpr int kRefreshDefault = 1;
inline constexpr int kRefreshFull = 3;

// Change-notify event codes.
inline constexpr int kChangeTrack = 1;
inline constexpr int kChangeValue = 2;
inline constexpr int kChangeHit = 3;

// Hint tags: 0x3D in bits 24 to 31, the hint code in bits 8 to 23, the argument count in
// bits 0 to 7; bit 7 of the count says that a list of ids ended by 0 follows the fixed
// arguments. The call word applies another hint table at its place.
inline constexpr unsigned long kHintCall = 0x000DD002ul; // 0, table
inline constexpr unsigned long kHintLabel = 0x3D000B03ul; // id, text, 0
inline constexpr unsigned long kHintDelete = 0x3D000E01ul; // id
inline constexpr unsigned long kHintChangeNotify = 0x3D000F01ul; // function
inline constexpr unsigned long kHintDestroyNotify = 0x3D001302ul; // function, 0
inline constexpr unsigned long kHintLink = 0x3D006681ul; // id, list
inline constexpr unsigned long kHintMinimum = 0x3D014002ul; // id, minimum
inline constexpr unsigned long kHintRange = 0x3D014304ul; // id, minimum, maximum, step
inline constexpr unsigned long kHintStringList = 0x3D014503ul; // id, string list, 0
inline constexpr unsigned long kHintLimitFlags = 0x3D014703ul; // id, lower hard, upper hard
inline constexpr unsigned long kHintButton = 0x3D015F02ul; // id, function
inline constexpr unsigned long kHintPopCommand = 0x3D016002ul; // id, function
inline constexpr unsigned long kHintPopFunctions = 0x3D016203ul; // id, count function, name function
inline constexpr unsigned long kHintDraw = 0x3D016502ul; // id, function
inline constexpr unsigned long kHintThumbnail = 0x3D017403ul; // id, 0, value
inline constexpr unsigned long kHintFileRequest = 0x3D019105ul; // id, request type, title, file type, 0
inline constexpr unsigned long kHintEnable = 0x3D01F984ul; // id, message, 0, map, list
inline constexpr unsigned long kHintGroup = 0x3D01FE81ul; // group id, list
inline constexpr unsigned long kHintOrder = 0x3D01FF81ul; // 0, list
inline constexpr unsigned long kHintStack = 0x3D020983ul; // stack id, selector id, map, list
inline constexpr unsigned long kHintTabs = 0x3D020A81ul; // tab-set id, list
inline constexpr unsigned long kHintLayoutSwitch = 0x3D021280ul; // list
inline constexpr unsigned long kHintLayoutWide = 0x3D021380ul; // list
inline constexpr unsigned long kHintLayoutBox = 0x3D021481ul; // id, empty list
inline constexpr unsigned long kHintLayoutFrame = 0x3D021581ul; // id, empty list
inline constexpr unsigned long kHintDialog = 0x3D02BD01ul; // value

static_assert(sizeof(LWXPanelControl) == 3 * sizeof(void*), "control row is three words");
static_assert(sizeof(LWXPanelDataDesc) == 3 * sizeof(void*), "data-description row is three words");
static_assert(sizeof(XPanelHintWord) == sizeof(unsigned long), "hint words are pointer-sized");
static_assert(offsetof(LWXPanelFuncs, getData) == 6 * sizeof(void*), "entry 6 reads a control's user data");
static_assert(offsetof(LWXPanelFuncs, setData) == 7 * sizeof(void*), "entry 7 sets it");
static_assert(offsetof(LWXPanelFuncs, viewRefresh) == 11 * sizeof(void*), "entry 11 refreshes a view");
static_assert(offsetof(LWInterface, panel) == sizeof(void*));

}  // namespace hostapi
