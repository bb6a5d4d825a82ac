// "LWXPanel": the host's table-driven panels (view and form kinds), their control,
// data-description and hint tables, the callbacks they call back through, the drawing
// functions of a control's draw area, and the handler interface record.
#pragma once
#include <cstddef>

extern "C" {

typedef struct st_LWXPanel* LWXPanelID;
// Drawing region of one control, handed to its draw callback.
typedef void* LWXPDrAreaID;
// One word of a hint table: tags, ids, texts, callbacks and tables all fit a pointer.
typedef void* LWXPanelHint;

// Control table row; a table ends with a row of zeros.
struct LWXPanelControl {
  unsigned long cid;
  const char* label;
  const char* ctrlclass;
};

// Data-description row; a table ends with a row of zeros.
struct LWXPanelDataDesc {
  unsigned long vid;
  const char* name;
  const char* datatype;
};

// Value callbacks of a view panel: the address of a value, and a store answering the
// refresh code (LWXPRC_*).
typedef void* LWXPGetFunc(void* inst, unsigned long vid);
typedef int LWXPSetFunc(void* inst, unsigned long vid, void* value);
typedef void LWXPChangeNotifyFunc(LWXPanelID panel, unsigned long cid, unsigned long vid, int event);
// Called with the panel's user data (id 0) when the host destroys the panel.
typedef void LWXPDestroyNotifyFunc(void* data);
typedef void LWXPBtnClickFunc(LWXPanelID panel, int cid);
// A popup command: the chosen row of a command popup.
typedef void LWXPPopCmdFunc(LWXPanelID panel, int cid, int row);
// Popup rows from callbacks, given the control's user data.
typedef int LWXPPopCountFunc(void* data);
typedef const char* LWXPPopNameFunc(void* data, int row);
typedef void LWXPControlDrawFunc(LWXPanelID panel, unsigned long cid, LWXPDrAreaID area, int width, int height);

// Drawing inside a control's area; coordinates are relative to the area. Host colours
// are the host's palette indexes.
struct LWXPDrawFuncs {
  void (*drawRGBPixel)(LWXPDrAreaID area, int r, int g, int b, int x, int y);
  void (*drawBox)(LWXPDrAreaID area, int colour, int x, int y, int w, int h);
  void (*drawRGBBox)(LWXPDrAreaID area, int r, int g, int b, int x, int y, int w, int h);
  int (*textWidth)(LWXPDrAreaID area, const char* text);
  void (*drawText)(LWXPDrAreaID area, const char* text, int colour, int x, int y);
};

struct LWXPanelFuncs {
  int version;
  LWXPDrawFuncs* drawf;
  LWXPanelID (*create)(int type, const LWXPanelControl* controls);
  void (*destroy)(LWXPanelID panel);
  void (*describe)(LWXPanelID panel, const LWXPanelDataDesc* desc, LWXPGetFunc* get, LWXPSetFunc* set);
  // Applies a hint table (ended by a zero tag) to a control, a container or (id 0) the panel.
  void (*hint)(LWXPanelID panel, unsigned long id, const LWXPanelHint* hints);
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
  void* inst;
  LWXPanelID panel;
};

}  // extern "C"

#define LWXPANELFUNCS_GLOBAL "LWXPanel"

// Panel kinds.
#define LWXP_VIEW 1
#define LWXP_FORM 2

// Refresh codes answered by a view panel's set callback.
#define LWXPRC_NONE 0
#define LWXPRC_DFLT 1
#define LWXPRC_FULL 3

// Change-notify event codes.
#define LWXPEVENT_TRACK 1
#define LWXPEVENT_VALUE 2
#define LWXPEVENT_HIT 3

// Hint tags: 0x3D in bits 24 to 31, the hint code in bits 8 to 23, the argument count in
// bits 0 to 7; bit 7 of the count says that a list of ids ended by 0 follows the fixed
// arguments. The call word applies another hint table at its place.
#define XPH_CALL 0x000DD002ul          // 0, table
#define XPH_LABEL 0x3D000B03ul         // id, text, 0
#define XPH_DELETE 0x3D000E01ul        // id
#define XPH_CHGNOTIFY 0x3D000F01ul     // function
#define XPH_DESTROYNOTIFY 0x3D001302ul // function, 0
#define XPH_LINK 0x3D006681ul          // id, list
#define XPH_MIN 0x3D014002ul           // id, minimum
#define XPH_RANGE 0x3D014304ul         // id, minimum, maximum, step
#define XPH_STRLIST 0x3D014503ul       // id, string list, 0
#define XPH_LIMITFLAGS 0x3D014703ul    // id, lower hard, upper hard
#define XPH_BUTNOTIFY 0x3D015F02ul     // id, function
#define XPH_POPCMD 0x3D016002ul        // id, function
#define XPH_POPFUNCS 0x3D016203ul      // id, count function, name function
#define XPH_DRAWCBFUNC 0x3D016502ul    // id, function
#define XPH_THUMBCONFIG 0x3D017403ul   // id, 0, value
#define XPH_FILEREQ 0x3D019105ul       // id, request type, title, file type, 0
#define XPH_ENABLE 0x3D01F984ul        // id, message, 0, map, list
#define XPH_GROUP 0x3D01FE81ul         // group id, list
#define XPH_ORDER 0x3D01FF81ul         // 0, list
#define XPH_STACK 0x3D020983ul         // stack id, selector id, map, list
#define XPH_TABS 0x3D020A81ul          // tab-set id, list
#define XPH_LAYOUT_SWITCH 0x3D021280ul // list
#define XPH_LAYOUT_WIDE 0x3D021380ul   // list
#define XPH_LAYOUT_BOX 0x3D021481ul    // id, empty list
#define XPH_LAYOUT_FRAME 0x3D021581ul  // id, empty list
#define XPH_DIALOG 0x3D02BD01ul        // value

static_assert(sizeof(LWXPanelControl) == 3 * sizeof(void*), "control row is three words");
static_assert(sizeof(LWXPanelDataDesc) == 3 * sizeof(void*), "data-description row is three words");
static_assert(sizeof(LWXPanelHint) == sizeof(unsigned long), "hint words are pointer-sized");
static_assert(offsetof(LWXPanelFuncs, getData) == 6 * sizeof(void*), "entry 6 reads a control's user data");
static_assert(offsetof(LWXPanelFuncs, setData) == 7 * sizeof(void*), "entry 7 sets it");
static_assert(offsetof(LWXPanelFuncs, viewRefresh) == 11 * sizeof(void*), "entry 11 refreshes a view");
static_assert(offsetof(LWInterface, panel) == sizeof(void*));
