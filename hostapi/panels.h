// "LWPanelServices": the host's classic panels, their controls, tagged values, event
// callbacks and drawing functions.
#pragma once
#include <cstddef>

#include "hostapi/xpanel.h"

extern "C" {

typedef struct st_LWPanel* LWPanelID;

// Draw modes of panel and control drawing.
typedef enum { DR_ERASE = 0, DR_RENDER = 1, DR_GHOST = 2, DR_REFRESH = 3 } DrMode;

// A tagged value exchanged with the panel and control `get` and `set` functions.
enum LWValueType { LWV_NULL = 0, LWV_INTEGER = 1, LWV_FLOAT = 2, LWV_STRING = 3, LWV_POINTER = 4 };
struct LWValue {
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
typedef void LWPanDrawFunc(LWPanelID panel, void* data, DrMode mode);
typedef void LWPanHookFunc(LWPanelID panel, void* data);
// Answers 1 when the key was handled.
typedef int LWPanKeyFunc(LWPanelID panel, void* data, unsigned short key);
typedef void LWPanMouseFunc(LWPanelID panel, void* data, int flags, int x, int y);

// Control events, given the control and its user data.
typedef void LWCtlEventFunc(LWControl* control, void* data);
typedef void LWCtlDrawFunc(LWControl* control, void* data, DrMode mode);

// Rows of list boxes and popups, given the control's user data.
typedef int LWPanCountFunc(void* data);
typedef const char* LWPanNameFunc(void* data, int index);
// Multi-column rows: row -1 asks for the header; a column width of 0 ends the columns.
typedef const char* LWPanMultiNameFunc(void* data, int row, int column);
typedef int LWPanColumnWidthFunc(void* data, int column);

struct LWControl {
  void (*draw)(LWControl* control, DrMode mode);
  void (*get)(LWControl* control, int tag, LWValue* value);
  void (*set)(LWControl* control, int tag, LWValue* value);
  void* priv;
};

// Control kinds of a control description.
enum LWPanControlType {
  PCTL_BUTTON = 1,
  PCTL_TEXT = 3,
  PCTL_CANVAS = 9,
  PCTL_LISTBOX = 17,
  PCTL_POPUP = 18,
  PCTL_XPANEL = 20,
  PCTL_MULTILIST = 22,
};

struct LWPanControlDesc {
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
      LWPanNameFunc* name;
      LWPanCountFunc* count;
    } listBox;
    struct {
      int width;
      LWPanNameFunc* name;
      LWPanCountFunc* count;
    } popup;
    struct {
      int width, height;
      LWXPanelID xpanel;
    } xpanel;
    struct {
      int width, visibleRows;
      LWPanMultiNameFunc* name;
      LWPanCountFunc* count;
      LWPanColumnWidthFunc* columnWidth;
    } multiList;
  };
};

// Drawing inside a panel, in panel coordinates.
struct LWPanelDrawFuncs {
  void (*drawRGBPixel)(LWPanelID panel, int r, int g, int b, int x, int y);
  void (*drawRGBBox)(LWPanelID panel, int r, int g, int b, int x, int y, int w, int h);
};

struct LWPanelFuncs {
  int version;
  LWPanelDrawFuncs* drawFuncs;
  LWPanelID (*create)(const char* title);
  void (*destroy)(LWPanelID panel);
  // Flags PANF_*; a blocking open returns 1 for OK and 0 for Cancel when the user closes it.
  int (*open)(LWPanelID panel, int flags);
  void (*draw)(LWPanelID panel, DrMode mode);
  void (*get)(LWPanelID panel, int tag, LWValue* value);
  void (*set)(LWPanelID panel, int tag, LWValue* value);
  // `typeName` names the control kind ("ButtonControl", ...); the description gives its size
  // and callbacks.
  LWControl* (*addControl)(LWPanelID panel, const char* typeName, LWPanControlDesc* desc, const char* label);
};

// Panel tags: integers for geometry and the title as text; pointers for user data and
// event callbacks.
enum LWPanelTag {
  PTAG_X = 1,
  PTAG_Y,
  PTAG_W,
  PTAG_H,
  PTAG_TITLE,
  PTAG_USERDATA,
  PTAG_DRAW,
  PTAG_ACTIVATE,
  PTAG_OPEN,
  PTAG_CLOSE,
  PTAG_KEYDOWN,
  PTAG_KEYUP,
  PTAG_MOUSEBUTTON,
  PTAG_MOUSEMOVE,
};

// Control tags: integers for geometry, the active (drawable) area and the value; pointers
// for user data, callbacks and the control's panel.
enum LWControlTag {
  CTAG_X = 1,
  CTAG_Y,
  CTAG_W,
  CTAG_H,
  CTAG_HOTX,
  CTAG_HOTY,
  CTAG_HOTW,
  CTAG_HOTH,
  CTAG_LABEL,
  CTAG_VALUE,
  CTAG_USERDATA,
  CTAG_DRAW,
  CTAG_EVENT,
  CTAG_PANEL,
};

}  // extern "C"

#define LWPANELFUNCS_GLOBAL "LWPanelServices"

// Open flags.
#define PANF_BLOCKING 1
#define PANF_FRAME 4
#define PANF_NOBUTT 0x40

// Host key codes the system tells apart.
#define LWPKEY_UP 0x1012
#define LWPKEY_DOWN 0x1013
#define LWPKEY_DELETE 0x1020
#define LWPKEY_HOME 0x1091
#define LWPKEY_END 0x1092

static_assert(offsetof(LWValue, intValue) == 8, "value follows the type word");
static_assert(offsetof(LWControl, get) == sizeof(void*));
