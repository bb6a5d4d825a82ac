// "LWPanelServices": the host's classic panels, their controls, tagged values, event
// callbacks and drawing functions.
#pragma once
#include <cstddef>

#include "hostapi/xpanel.h"

extern "C" {

typedef struct HostPanel* LWPanelID;

// Draw mode of panel and control drawing (hostapi::kDraw*).
typedef int DrMode;

// A tagged value exchanged with the panel and control `get` and `set` functions; `type`
// is one of hostapi::kValue*.
struct PanelValue {
  int type;
  union {
    int intValue;
    double floatValue;
    const char* text;
    void* pointer;
  };
};

struct LWControl;

// Panel events, each given the panel and its user data.
typedef void PanelDrawFunc(LWPanelID panel, void* data, DrMode mode);
typedef void PanelEventFunc(LWPanelID panel, void* data);
// Answers 1 when the key was handled.
typedef int PanelKeyFunc(LWPanelID panel, void* data, unsigned short key);
typedef void PanelMouseFunc(LWPanelID panel, void* data, int flags, int x, int y);

// Control events, given the control and its user data.
typedef void ControlEventFunc(LWControl* control, void* data);
typedef void ControlDrawFunc(LWControl* control, void* data, DrMode mode);

// Rows of list boxes and popups, given the control's user data.
typedef int ListCountFunc(void* data);
typedef const char* ListNameFunc(void* data, int index);
// Multi-column rows: row -1 asks for the header; a column width of 0 ends the columns.
typedef const char* MultiListNameFunc(void* data, int row, int column);
typedef int MultiListWidthFunc(void* data, int column);

struct LWControl {
  void (*draw)(LWControl* control, DrMode mode);
  void (*get)(LWControl* control, int tag, PanelValue* value);
  void (*set)(LWControl* control, int tag, PanelValue* value);
  void* priv;
};

struct ControlDescription {
  int type;
  union {
    struct {
      int width;
    } button;
    struct {
      const char** lines;  // null-ended
    } text;
    struct {
      int width, height;
    } canvas;
    struct {
      int width, visibleRows;
      ListNameFunc* name;
      ListCountFunc* count;
    } listBox;
    struct {
      int width;
      ListNameFunc* name;
      ListCountFunc* count;
    } popup;
    struct {
      int width, height;
      LWXPanelID xpanel;
    } xpanel;
    struct {
      int width, visibleRows;
      MultiListNameFunc* name;
      ListCountFunc* count;
      MultiListWidthFunc* columnWidth;
    } multiList;
  };
};

// Drawing inside a panel, in panel coordinates.
struct PanelDrawFuncs {
  void (*drawRGBPixel)(LWPanelID panel, int r, int g, int b, int x, int y);
  void (*drawRGBBox)(LWPanelID panel, int r, int g, int b, int x, int y, int w, int h);
};

struct LWPanelFuncs {
  int version;
  PanelDrawFuncs* drawFuncs;
  LWPanelID (*create)(const char* title);
  void (*destroy)(LWPanelID panel);
  // Flags hostapi::kOpen*; a blocking open returns 1 for OK and 0 for Cancel when the user closes it.
  int (*open)(LWPanelID panel, int flags);
  void (*draw)(LWPanelID panel, DrMode mode);
  void (*get)(LWPanelID panel, int tag, PanelValue* value);
  void (*set)(LWPanelID panel, int tag, PanelValue* value);
  // `typeName` names the control kind ("ButtonControl", ...); the description gives its size
  // and callbacks.
  LWControl* (*addControl)(LWPanelID panel, const char* typeName, ControlDescription* desc, const char* label);
};

}  // extern "C"

namespace hostapi {

// Draw modes.
inline constexpr DrMode kDrawErase = 0;
inline constexpr DrMode kDrawRender = 1;
inline constexpr DrMode kDrawGhost = 2;
inline constexpr DrMode kDrawRefresh = 3;

// Kinds of a tagged value.
enum PanelValueKind : int { kValueNone = 0, kValueInteger = 1, kValueFloat = 2, kValueText = 3, kValuePointer = 4 };

// Control kinds of a control description.
enum ControlKind {
  kButtonControl = 1,
  kTextControl = 3,
  kCanvasControl = 9,
  kListBoxControl = 17,
  kPopupControl = 18,
  kXPanelControl = 20,
  kMultiListControl = 22,
};

// Panel tags: integers for geometry and the title as text; pointers for user data and
// event callbacks.
enum PanelTag {
  kPanelX = 1,
  kPanelY,
  kPanelWidth,
  kPanelHeight,
  kPanelTitle,
  kPanelUserData,
  kPanelDraw,
  kPanelActivate,
  kPanelOpen,
  kPanelClose,
  kPanelKeyDown,
  kPanelKeyUp,
  kPanelMouseButton,
  kPanelMouseMove,
};

// Control tags: integers for geometry, the active (drawable) area and the value; pointers
// for user data, callbacks and the control's panel.
enum ControlTag {
  kControlX = 1,
  kControlY,
  kControlWidth,
  kControlHeight,
  kControlAreaX,
  kControlAreaY,
  kControlAreaWidth,
  kControlAreaHeight,
  kControlLabel,
  kControlValue,
  kControlUserData,
  kControlDraw,
  kControlEvent,
  kControlPanel,
};

inline constexpr char kPanelGlobal[] = "LWPanelServices";

// Open flags.
inline constexpr int kOpenBlocking = 1;
inline constexpr int kOpenFramed = 4;
inline constexpr int kOpenNoButtons = 0x40;

// Host key codes the system tells apart.
inline constexpr int kKeyArrowUp = 0x1012;
inline constexpr int kKeyArrowDown = 0x1013;
inline constexpr int kKeyDelete = 0x1020;
inline constexpr int kKeyHome = 0x1091;
inline constexpr int kKeyEnd = 0x1092;

static_assert(offsetof(PanelValue, intValue) == 8, "value follows the type word");
static_assert(offsetof(LWControl, get) == sizeof(void*));

}  // namespace hostapi
