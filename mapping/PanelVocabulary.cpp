/*
 * Holds the data from which the image panels are built, plus two row lookups. The control and data
 * rows come first, and compile-time checks tie the colour corrector's ids to them. The integer
 * maps and string lists follow, and the hint tables use both. Small hint tables are called by
 * larger ones, up to one table for each panel. The header must stay included ahead of the tables:
 * its extern declarations give these constexpr arrays external linkage, which they would otherwise
 * lack.
 */
#include "mapping/PanelVocabulary.h"

#include "core/SimpleColourCorrector.h"
#include "framework/XPanelHint.h"

namespace {

using hkit::xpInt;
using hkit::xpPtr;
using hkit::xpWord;

// One id or tag word.
constexpr XPanelHintWord W(unsigned long w) { return xpWord(w); }
// Closes an id list as well as a whole table, so a table whose last hint has a list ends in two of
// them. Without the second, a reader would run past the array.
constexpr XPanelHintWord END = nullptr;

}  // namespace

// Hint shapes of the tables below; each expands to the hint's words.
#define H_CALL(table) W(hostapi::kHintCall), W(0), xpPtr(table)
// The closing 0 is an argument counted by the tag word, so it does not end the table. The same
// holds for the zeros inside the string list, thumbnail and enable hints.
#define H_LABEL(id, text) W(hostapi::kHintLabel), W(id), xpPtr(text), W(0)
#define H_DELETE(id) W(hostapi::kHintDelete), W(id)
#define H_STRLIST(id, list) W(hostapi::kHintStringList), W(id), xpPtr(list), W(0)
// The values used here exceed the signed range, so the cast keeps the bits and changes the sign:
// 0x80000008 becomes -2147483640.
#define H_THUMB(id, value) W(hostapi::kHintThumbnail), W(id), W(0), xpInt(static_cast<std::int32_t>(value))
// The END in the four layout hints belongs to the hint itself; a table that finishes with one of
// them still needs its own END.
#define H_SWITCH(id) W(hostapi::kHintLayoutSwitch), W(id), END
#define H_WIDE(id) W(hostapi::kHintLayoutWide), W(id), END
#define H_BOX(id) W(hostapi::kHintLayoutBox), W(id), END
#define H_FRAME(id) W(hostapi::kHintLayoutFrame), W(id), END
// Followed by the id list and END.
#define H_GROUP(id) W(hostapi::kHintGroup), W(id)
#define H_TABS(id) W(hostapi::kHintTabs), W(id)
#define H_LINK(id) W(hostapi::kHintLink), W(id)
// Takes 0 where the other list hints take an id, because the list that follows arranges the panel
// as a whole.
#define H_ORDER W(hostapi::kHintOrder), W(0)
// The selector's value indexes the map, and the result is the position in the id list that
// follows: 0 picks the first id, -1 picks none.
#define H_STACK(id, selector, map) W(hostapi::kHintStack), W(id), W(selector), xpPtr(map)
// The map turns the value of control `id` into on (1) or off (0) for the listed ids. With a null
// map there is no translation and the value itself has to decide.
#define H_ENABLE(id, message, map) W(hostapi::kHintEnable), W(id), xpPtr(message), W(0), xpPtr(map)

// ---- control and data tables ----

constexpr LWXPanelControl all_controls[] = {
    {0x9102, "Projection", "iPopChoice"},
    {0x9104, "U Tiling", "iPopChoice"},
    {0x9105, "V Tiling", "iPopChoice"},
    {0x913D, "U Tiles", "float-env"},
    {0x913F, "V Tiles", "float-env"},
    {0x9141, "U Offset", "float-env"},
    {0x9140, "V Offset", "float-env"},
    {0x9106, "Fixed Projection", "iBoolean"},
    {0x9147, "Time", "float-env"},
    {0x9000, "Image", "iPopChoice"},
    {0x9001, "Layer", "iPopChoice"},
    {0x9002, "Channel", "iPopChoice"},
    {0x9003, "Preview", "dThumbnail"},
    {0x9149, "Brightness", "percent-env"},
    {0x914A, "Contrast", "percent-env"},
    {0x914B, "Hue", "angle-env"},
    {0x914C, "Saturation", "percent-env"},
    {0x914D, "Gamma", "float-env"},
    {0x914E, "Invert", "iBoolean"},
    {0x914F, "Default", "vButton"},
    {0x9111, "Low Res Preview", "iBoolean"},
    {0x9116, "Image Information...", "vButton"},
    {0x9112, "Low Res FPrime", "iBoolean"},
    {0x9119, "Replace Image...", "vButton"},
    {0x911D, "Create Proxy Image...", "vButton"},
    {0x911E, "Update/Create OGL Layer...", "vButton"},
    {0x911B, "Copy Settings...", "vPopCmd"},
    {0x9118, "Free Memory...", "vButton"},
    {0x911C, "Open zantoMap Browser...", "vButton"},
    {0x911A, "Open zantoMap Converter...", "vButton"},
    {0x9117, "About zantoMap...", "vButton"},
    {0x9004, "Texture Quality", "percent-env"},
    {0x9005, "LoD Blending", "percent-env"},
    {0x912C, "Return Value", "iBoolean"},
    {0x910B, "Texture Axis", "axis"},
    {0x9107, "Reference Object", "iPopChoice"},
    {0x9108, "Reference Camera", "iPopChoice"},
    {0x9109, "World Coordinates", "iBoolean"},
    {0x910A, "Automatic Sizing", "vButton"},
    // Size, position, rotation, falloff vector and type: labelled by their groups.
    {0x910C, "", "distance3-env"},
    {0x910D, "", "distance3-env"},
    {0x910E, "", "angle3-env"},
    {0x910F, "", "percent3-env"},
    {0x9110, "", "iPopChoice"},
    {0x9113, "Surface Channel", "iPopChoice"},
    {0x9114, "Strength", "percent-env"},
    {0x9115, "Invert", "iBoolean"},
    {0x9103, "UVMap", "iPopChoice"},
    {0x9151, "Bump Amplitude", "percent-env"},
    {0x9150, "Blending", "iPopChoice"},
    {0x9152, "Bg Colour", "color-env"},
    {0x9157, "Show Output", "iBoolean"},
    {0x9158, "Show Normal", "iBoolean"},
    {0x9159, "Show Bump", "iBoolean"},
    {0x9160, "Type of Normal Map", "iPopChoice"},
    {0x915A, "Invert", "iBoolean"},
    {0x915D, "Normal X", "iPopChoice"},
    {0x915B, "Invert", "iBoolean"},
    {0x915E, "Normal Y", "iPopChoice"},
    {0x915C, "Invert", "iBoolean"},
    {0x915F, "Normal Z", "iPopChoice"},
    {0x9161, "Normal Origin", "float-env"},
    {0x9162, "Normal Scale", "float-env"},
    {0, nullptr, nullptr},
};

// The control class says how a value is shown, the data type how it is held: percent-env,
// angle-env and float-env controls all have float-env data, and popups and switches have integer
// data. A new control with a value needs a row in both tables under the same id.
constexpr LWXPanelDataDesc all_datadesc[] = {
    {0x9102, "Projection", "integer"},
    {0x9104, "U Tiling", "integer"},
    {0x9105, "V Tiling", "integer"},
    {0x913D, "U Tiles", "float-env"},
    {0x913F, "V Tiles", "float-env"},
    {0x9141, "U Offset", "float-env"},
    {0x9140, "V Offset", "float-env"},
    {0x9106, "Fixed Projection", "integer"},
    {0x9147, "Time", "float-env"},
    {0x9113, "Surface Channel", "integer"},
    {0x9114, "Strength", "float-env"},
    {0x9115, "Invert", "integer"},
    {0x9103, "UVMap", "integer"},
    {0x9000, "", "integer"},
    {0x9001, "", "integer"},
    {0x9002, "", "integer"},
    {0x9149, "", "float-env"},
    {0x914A, "", "float-env"},
    {0x914B, "", "float-env"},
    {0x914C, "", "float-env"},
    {0x914D, "", "float-env"},
    {0x914E, "", "integer"},
    {0x9111, "Low Res Preview", "integer"},
    {0x9112, "Low Res FPrime", "integer"},
    {0x9004, "Texture Quality", "float-env"},
    {0x9005, "LoD Blending", "float-env"},
    {0x912C, "Return Value", "integer"},
    {0x910B, "Texture Axis", "integer"},
    {0x9107, "Reference Object", "integer"},
    {0x9108, "Reference Camera", "integer"},
    {0x9109, "World Coordinates", "integer"},
    {0x910C, "", "float3-env"},
    {0x910D, "", "float3-env"},
    {0x910E, "", "float3-env"},
    {0x910F, "", "float3-env"},
    {0x9110, "", "integer"},
    {0x9151, "Bump Amplitude", "float-env"},
    {0x9150, "Blending", "integer"},
    {0x9152, "Bg Colour", "float3-env"},
    {0x9160, "Type of Normal Map", "integer"},
    {0x915A, "Invert", "integer"},
    {0x915D, "X", "integer"},
    {0x915B, "Invert", "integer"},
    {0x915E, "Y", "integer"},
    {0x915C, "Invert", "integer"},
    {0x915F, "Z", "integer"},
    {0x9161, "Normal Origin", "float-env"},
    {0x9162, "Normal Scale", "float-env"},
    {0, nullptr, nullptr},
};

namespace {
// Being constexpr, the search also serves the compile-time checks below. If an id occurred twice,
// the first row would win.
constexpr const LWXPanelControl* controlRow(unsigned long id) {
  // Only a zero id stops the loop. Empty labels are ordinary rows, and the id 0 itself can never
  // be found.
  for (const LWXPanelControl* c = all_controls; c->cid; ++c)
    if (c->cid == id) return c;
  return nullptr;
}

// A null result is a normal answer here: the button 0x9116, for one, has a control row but no data
// row.
constexpr const LWXPanelDataDesc* dataRow(unsigned long id) {
  for (const LWXPanelDataDesc* d = all_datadesc; d->vid; ++d)
    if (d->vid == id) return d;
  return nullptr;
}

// Stands in for strcmp, which cannot be used in a constant expression.
constexpr bool sameText(const char* a, const char* b) {
  // Two null pointers count as equal; a null and a text do not.
  if (!a || !b) return a == b;
  // Stops at the end of `a` or at the first difference, which includes the end of a shorter `b`,
  // so neither text is read past its terminator.
  for (; *a && *a == *b; ++a, ++b) {
  }
  // True only if both texts ended together. "float" against "float-env" stops with a terminator
  // facing '-', which gives false.
  return *a == *b;
}

// A control of that class whose value (if it has a data type) is of that data type.
constexpr bool controlIs(unsigned long id, const char* controlClass, const char* dataType) {
  const LWXPanelControl* c = controlRow(id);
  const LWXPanelDataDesc* d = dataRow(id);
  // A null `dataType` is a demand, not a wildcard: the id must then have no data row at all.
  return c && sameText(c->controlClass, controlClass) && (dataType ? d && sameText(d->dataType, dataType) : !d);
}
}  // namespace

// The colour corrector answers these ids itself (core does not see this table).
static_assert(SimpleColourCorrector::kBrightnessId == ZC_BRIGHTNESS &&
              controlIs(ZC_BRIGHTNESS, "percent-env", "float-env"));
// Changing the id on either side, or the class or type in a row, stops the build instead of
// leaving the corrector to answer for a different control.
static_assert(SimpleColourCorrector::kContrastId == ZC_CONTRAST && controlIs(ZC_CONTRAST, "percent-env", "float-env"));
// Hue is the one corrector value shown as an angle, though it is held as float-env like the
// percentages.
static_assert(SimpleColourCorrector::kHueId == ZC_HUE && controlIs(ZC_HUE, "angle-env", "float-env"));
static_assert(SimpleColourCorrector::kSaturationId == ZC_SATURATION &&
              controlIs(ZC_SATURATION, "percent-env", "float-env"));
static_assert(SimpleColourCorrector::kGammaId == ZC_GAMMA && controlIs(ZC_GAMMA, "float-env", "float-env"));
static_assert(SimpleColourCorrector::kInvertId == ZC_INVERT && controlIs(ZC_INVERT, "iBoolean", "integer"));
// The button carries no value, so null is passed here, and adding a data row for 0x914F would
// break the build.
static_assert(SimpleColourCorrector::kDefaultId == ZC_CC_DEFAULT && controlIs(ZC_CC_DEFAULT, "vButton", nullptr));

// The pointer leads into the constant table, so it stays valid for the whole run and must not be
// freed.
const LWXPanelControl* findPanelControl(unsigned long id) { return controlRow(id); }

// Callers have to test for null before reading the row, since valid control ids may have no data.
const LWXPanelDataDesc* findPanelDataDesc(unsigned long id) { return dataRow(id); }

// ---- maps and string lists ----

const int projStackMap[8] = {-1, -1, -1, -1, 0, 1, 2, 0};
// For the node stack 0x9139, which lists axis, fixed group and UV map. Values 0 to 3 pick the
// axis, Front (4) gives 1 for the fixed group and UV (5) gives 2 for the UV map. projStackMap has
// -1 for 0 to 3 because the shader keeps the axis outside its stack.
const int projNodeStackMap[8] = {0, 0, 0, 0, 1, 2, 3, 0};
const int sphericalStackMap[8] = {-1, -1, -1, -1, -1, -1, 0, 0};
// Shared by both texture layer stacks, so Front (4) picks entry 0 in each: the fixed group in one
// and the reference camera in the other. Values 0 to 3 leave both without a choice.
const int tileStackMap[8] = {-1, -1, -1, -1, 0, 1, 1, 0};
// Only Front (4) picks entry 1, the reference camera. Every other value picks the reference
// object, which texposMap then disables for UV.
const int refStackMap[12] = {0, 0, 0, 0, 1, 0, 0, 0, 0, 0, 0, 0};
// On for Planar to Cubic, off for Front and UV, where the size, position and rotation controls are
// disabled.
const int texposMap[8] = {1, 1, 1, 1, 0, 0, 0, 0};
// Differs from texposMap at Cubic (3), which is off because that projection chooses its axis
// itself.
const int axisMap[8] = {1, 1, 1, 0, 0, 0, 0, 0};
// Gives 0 for every index, so an enable hint with this map turns its controls off whatever the
// selector holds.
const int disableMap[8] = {0, 0, 0, 0, 0, 0, 0, 0};

// Serves both U and V tiling. Add new texts only before the null: inserting one ahead of "Mirror"
// would turn its value 2 into 3 and give values already held another meaning.
const char* const TexTileStrings[] = {"Reset", "Repeat", "Mirror", "Edge", "Wrap", nullptr};
const char* const TexFalloffStrings[] = {"Cubic", "Spherical", "Linear X", "Linear Y", "Linear Z", nullptr};
// Values run from 0 (Colour) to 13 (Diffuse Sharpness); the null is what tells a reader where the
// list stops.
const char* const ShaderChannelStrings[] = {"Colour",
                                            "Luminosity",
                                            "Diffuse",
                                            "Specularity",
                                            "Glossiness",
                                            "Reflection",
                                            "Transparency",
                                            "Refraction Index",
                                            "Translucency",
                                            "Bump",
                                            "Colour Highlights",
                                            "Colour Filtering",
                                            "Additive Transparency",
                                            "Diffuse Sharpness",
                                            nullptr};
// The index runs on across the source lines, so Darken is 5 and Color Burn is 10.
const char* const BlendingModeStrings[] = {"Normal", "Additive", "Subtractive", "Multiply", "Screen",
                                           "Darken", "Lighten",  "Difference",  "Negative", "Color Dodge",
                                           "Color Burn", "Red", "Green", "Blue", nullptr};

// ---- hint tables ----
// The ids 0x9120 and 0x9122 to 0x9125 have neither a control nor a group; they stay as
// the tables name them and the host finds nothing there.

constexpr XPanelHintWord zCoreNormalMapHint[] = {
    H_SWITCH(0x915A), H_SWITCH(0x915B), H_SWITCH(0x915C),
    H_WIDE(0x915D),   H_WIDE(0x915E),   H_WIDE(0x915F),
    H_GROUP(0x9163),  W(0x9160), W(0x915A), W(0x915D), W(0x915B), W(0x915E), W(0x915C), W(0x915F), W(0x9161),
    W(0x9162),        END,
    END,
};

// The group 0x9163 in the list is the one built by the called normal map table, so those controls
// sit inside the image page. Panels that do not want them apply deleteNormalMapHint afterwards.
constexpr XPanelHintWord zCoreImageHint[] = {
    H_THUMB(0x9003, 0x80000008u),
    H_CALL(zCoreNormalMapHint),
    H_SWITCH(0x9158),
    H_GROUP(0x9135), W(0x9000), W(0x9001), W(0x9002), W(0x9163), W(0x9157), W(0x9158), W(0x9159), W(0x9003),
    W(0x9004), W(0x9005), W(0x912C), END,
    H_LABEL(0x9135, "Image"),
    END,
};

// The texture layer, shader and node tables reach the image page through this call, so a hint
// added here affects them but not the browser.
constexpr XPanelHintWord zCoreImageControlHint[] = {
    H_CALL(zCoreImageHint),
    END,
};

// Names the nine controls of group 0x9163. A control added to that group must be added here too,
// or it will show on panels without normal map settings.
constexpr XPanelHintWord deleteNormalMapHint[] = {
    H_DELETE(0x9160), H_DELETE(0x915A), H_DELETE(0x915D), H_DELETE(0x915B), H_DELETE(0x915E),
    H_DELETE(0x915C), H_DELETE(0x915F), H_DELETE(0x9161), H_DELETE(0x9162),
    END,
};

// Builds the "Editing" page. Only zCoreOptions calls it, so the node panels never get the page,
// and zCommonNodeHint deletes its seven controls.
constexpr XPanelHintWord SimpleCCHint[] = {
    H_SWITCH(0x914E),
    H_GROUP(0x9148), W(0x9149), W(0x914A), W(0x914B), W(0x914C), W(0x914D), W(0x914E), W(0x914F), END,
    H_LABEL(0x9148, "Editing"),
    END,
};
// The tables are constant data, complete before any code of the module runs.
static_assert(SimpleCCHint[0].value == hostapi::kHintLayoutSwitch && SimpleCCHint[1].value == ZC_INVERT &&
              SimpleCCHint[2].value == 0);

// The enable hint ties information, OGL layer, proxy and replace to the image popup, since they
// act on an image; Free Memory and the browser button stay out of it. Copy Settings is grouped
// here, but the shader's table deletes it again.
constexpr XPanelHintWord zCoreOptions[] = {
    H_CALL(SimpleCCHint),
    H_SWITCH(0x9111), H_SWITCH(0x9112), H_SWITCH(0x911D), H_SWITCH(0x9117),
    H_ENABLE(0x9000, nullptr, nullptr), W(0x9116), W(0x911E), W(0x911D), W(0x9119), END,
    H_GROUP(0x9137), W(0x9117), W(0x911C), W(0x911A), W(0x9111), W(0x9116), W(0x9112), W(0x9119), W(0x9118),
    W(0x911D), W(0x911E), W(0x911B), END,
    H_LABEL(0x9137, "Options"),
    H_LINK(0x9002), W(0x9000), W(0x9001), END,
    H_LINK(0x9001), W(0x9000), W(0x9002), END,
    H_LINK(0x9157), W(0x9002), W(0x9001), END,
    H_LINK(0x9158), W(0x9002), W(0x9001), END,
    H_LINK(0x9159), W(0x9002), W(0x9001), END,
    H_LINK(0x9003), W(0x9000), W(0x9001), W(0x9002), END,
    END,
};

// The node variant of zCoreOptions: it has no editing page, no links and no Copy Settings, and its
// enable list also covers the three "Show" switches.
constexpr XPanelHintWord zCoreNodeOptions[] = {
    H_DELETE(0x911B),
    H_SWITCH(0x9111), H_SWITCH(0x9112), H_SWITCH(0x911D), H_SWITCH(0x9117),
    H_ENABLE(0x9000, nullptr, nullptr), W(0x9116), W(0x911E), W(0x911D), W(0x9119), W(0x9157), W(0x9158),
    W(0x9159), END,
    H_GROUP(0x9137), W(0x9117), W(0x911C), W(0x911A), W(0x9111), W(0x9116), W(0x9112), W(0x9119), W(0x9118),
    W(0x911D), W(0x911E), END,
    H_LABEL(0x9137, "Options"),
    END,
};

// Builds the fixed group 0x9132 and the UV tab set 0x9145 but places neither. The calling tables
// put 0x9132 into their projection stack, and the panel tables put 0x9145 into their order list,
// so both ids must keep their meaning.
constexpr XPanelHintWord CommonMappingHint[] = {
    H_STRLIST(0x9104, TexTileStrings), H_STRLIST(0x9105, TexTileStrings),
    H_WIDE(0x9122), H_WIDE(0x9123), H_WIDE(0x9124), H_WIDE(0x9125),
    H_SWITCH(0x9122), H_SWITCH(0x9124),
    H_GROUP(0x9132), W(0x9106), W(0x9147), END,
    H_GROUP(0x9143), W(0x913D), W(0x913F), END,
    H_GROUP(0x9144), W(0x9104), W(0x9105), END,
    H_GROUP(0x9142), W(0x9141), W(0x9140), END,
    H_LABEL(0x9143, "UV Tiles"), H_LABEL(0x9144, "UV Tiling"), H_LABEL(0x9142, "UV Offset"),
    H_TABS(0x9145), W(0x9143), W(0x9144), W(0x9142), END,
    END,
};

// Gives several controls shorter labels than their rows in all_controls. It has to come after
// zCoreOptions in the panel's table so that its labels are the later ones. The two stacks share
// one group and one selector, so the fixed settings and the reference camera appear together for
// Front.
constexpr XPanelHintWord TextureMappingHint[] = {
    H_CALL(CommonMappingHint),
    H_LABEL(0x9106, "Fixed"),
    H_DELETE(0x9151), H_DELETE(0x9150), H_DELETE(0x9152),
    H_LABEL(0x9111, "Low Preview"),
    H_LABEL(0x9112, "Low FPrime"),
    H_LABEL(0x911D, "Create Proxy..."),
    H_LABEL(0x911E, "Update GL Layer..."),
    H_LABEL(0x911C, "zantoMap Browser..."),
    H_LABEL(0x911A, "zantoMap Converter..."),
    H_LABEL(0x9117, "About zantoMap..."),
    H_SWITCH(0x9106),
    H_WIDE(0x9147),
    H_STACK(0x9133, 0x9102, tileStackMap), W(0x9132), END,
    H_STACK(0x9134, 0x9102, tileStackMap), W(0x9108), W(0x9120), END,
    H_GROUP(0x9101), W(0x9133), W(0x9134), END,
    END,
};

// The reference camera 0x9108 is left out of the enable list on purpose of use: it is picked for
// Front, where texposMap gives 0, and would otherwise be shown disabled.
constexpr XPanelHintWord CommonTextureHint[] = {
    H_SWITCH(0x9109),
    H_STRLIST(0x9110, TexFalloffStrings),
    H_GROUP(0x9126), W(0x910C), END,
    H_GROUP(0x9127), W(0x910D), END,
    H_GROUP(0x9128), W(0x910E), END,
    H_GROUP(0x9129), W(0x910F), W(0x9110), END,
    H_LABEL(0x9126, "Scale"), H_LABEL(0x9127, "Position"), H_LABEL(0x9128, "Rotation"), H_LABEL(0x9129, "Falloff"),
    H_TABS(0x912A), W(0x9126), W(0x9127), W(0x9128), W(0x9129), END,
    H_STACK(0x913A, 0x9102, refStackMap), W(0x9107), W(0x9108), END,
    H_ENABLE(0x9102, nullptr, texposMap), W(0x910C), W(0x910D), W(0x910E), W(0x910F), W(0x9110), W(0x9107),
    W(0x912A), W(0x910A), END,
    H_GROUP(0x912E), W(0x910B), W(0x913A), W(0x9109), W(0x910A), W(0x912A), END,
    END,
};

// The stack 0x9139 picks nothing for Planar to Cubic, the fixed group for Front and the UV map for
// UV. The axis is not in the stack; it is enabled or disabled through axisMap instead.
constexpr XPanelHintWord ShaderMappingHint[] = {
    H_STRLIST(0x9113, ShaderChannelStrings),
    H_WIDE(0x9114),
    H_SWITCH(0x9115),
    H_GROUP(0x9130), W(0x9113), W(0x9115), W(0x9114), END,
    H_CALL(CommonMappingHint),
    H_STACK(0x9139, 0x9102, projStackMap), W(0x9132), W(0x9103), END,
    H_STACK(0x913B, 0x9102, sphericalStackMap), W(0x9120), END,
    H_ENABLE(0x9102, nullptr, axisMap), W(0x910B), END,
    H_SWITCH(0x9106),
    H_WIDE(0x9147), H_WIDE(0x9005), H_WIDE(0x9004),
    END,
};

// All controls come from the one shared table, so whatever this panel does not want must be
// deleted by id, and a control newly added to all_controls needs a delete here too. The reference
// camera is kept because the stack 0x9134 shows it. The thumbnail hint follows the image page,
// which sets another value for the same preview.
constexpr XPanelHintWord zCoreProceduralHint[] = {
    H_CALL(zCoreImageControlHint),
    H_CALL(zCoreOptions),
    H_TABS(0x9138), W(0x9135), W(0x9148), W(0x9137), END,
    H_BOX(0x9138),
    H_CALL(TextureMappingHint),
    H_CALL(deleteNormalMapHint),
    H_THUMB(0x9003, 0x80000004u),
    H_DELETE(0x910B), H_DELETE(0x9107), H_DELETE(0x9109), H_DELETE(0x910C), H_DELETE(0x910A), H_DELETE(0x910D),
    H_DELETE(0x910E), H_DELETE(0x910F), H_DELETE(0x9110), H_DELETE(0x9157), H_DELETE(0x9158), H_DELETE(0x9159),
    H_DELETE(0x9113), H_DELETE(0x9114), H_DELETE(0x9115), H_DELETE(0x9103),
    H_ORDER, W(0x9102), W(0x9101), W(0x9138), W(0x9145), END,
    H_FRAME(0x9101), H_FRAME(0x9102),
    H_ENABLE(0x9102, nullptr, texposMap), W(0x912A), W(0x910A), END,
    END,
};

// Unlike the texture layer, this panel keeps the axis, placement and surface channel controls and
// drops Return Value. The order list names containers built by the called tables, so renaming an
// id there means changing it here.
constexpr XPanelHintWord zCoreShaderHint[] = {
    H_CALL(zCoreImageControlHint),
    H_CALL(zCoreOptions),
    H_DELETE(0x911B),
    H_TABS(0x9138), W(0x9135), W(0x9148), W(0x9137), END,
    H_BOX(0x9138),
    H_CALL(ShaderMappingHint),
    H_CALL(CommonTextureHint),
    H_CALL(deleteNormalMapHint),
    H_DELETE(0x912C), H_DELETE(0x9151), H_DELETE(0x9150), H_DELETE(0x9152), H_DELETE(0x9157), H_DELETE(0x9158),
    H_DELETE(0x9159),
    H_ORDER, W(0x9102), W(0x9139), W(0x913B), W(0x9138), W(0x9101), W(0x9145), W(0x912E), END,
    END,
};

// Applied on top of the shader's table. The projection popup serves only as a selector that is
// present: through disableMap each of its values disables the OGL layer button 0x911E, with the
// message as the explanation.
constexpr XPanelHintWord ShaderHint90_92[] = {
    H_ENABLE(0x9102, "This function is disabled in LightWave 3D V9.0-V9.2", disableMap), W(0x911E), END,
    END,
};

// Refers to the buttons by id alone, so it can follow any panel's own table.
constexpr XPanelHintWord disableModelerHint[] = {
    H_DELETE(0x911C),
    H_DELETE(0x911A),
    END,
};

// Reuses the shader's strength control 0x9114 under the label "Opacity", so both share one id and
// one data row. The group 0x9153 is kept by the image node only; the other two nodes delete it
// along with its five controls.
constexpr XPanelHintWord NodeMappingHint[] = {
    H_STRLIST(0x9150, BlendingModeStrings),
    H_GROUP(0x9153), W(0x9152), W(0x9150), W(0x9115), W(0x9114), W(0x9151), END,
    H_LABEL(0x9114, "Opacity"),
    H_WIDE(0x9114), H_WIDE(0x9115),
    H_SWITCH(0x9115), H_SWITCH(0x9106),
    H_WIDE(0x9147), H_WIDE(0x9005), H_WIDE(0x9004),
    END,
};

// Has no falloff page, unlike CommonTextureHint, and places the axis in the projection stack,
// where it gives way to the fixed group for Front and to the UV map for UV.
constexpr XPanelHintWord NodeTextureHint[] = {
    H_CALL(CommonMappingHint),
    H_SWITCH(0x9109),
    H_STACK(0x9139, 0x9102, projNodeStackMap), W(0x910B), W(0x9132), W(0x9103), END,
    H_GROUP(0x9126), W(0x910C), END,
    H_GROUP(0x9127), W(0x910D), END,
    H_GROUP(0x9128), W(0x910E), END,
    H_LABEL(0x9126, "Scale"), H_LABEL(0x9127, "Position"), H_LABEL(0x9128, "Rotation"),
    H_TABS(0x912A), W(0x9126), W(0x9127), W(0x9128), END,
    H_STACK(0x913A, 0x9102, refStackMap), W(0x9107), W(0x9108), END,
    H_ENABLE(0x9102, nullptr, texposMap), W(0x910C), W(0x910D), W(0x910E), W(0x910F), W(0x9110), W(0x9107),
    W(0x912A), W(0x910A), END,
    H_GROUP(0x9155), W(0x9102), W(0x9139), END,
    H_GROUP(0x912E), W(0x913A), W(0x9109), W(0x910A), W(0x912A), END,
    H_BOX(0x9155),
    END,
};

// Common base of the three node tables, which call it first and then trim and order the result. It
// leaves the normal map controls in place, because one of the three needs them.
constexpr XPanelHintWord zCommonNodeHint[] = {
    H_CALL(zCoreImageControlHint),
    H_CALL(zCoreNodeOptions),
    H_TABS(0x9138), W(0x9135), W(0x9136), W(0x9137), END,
    H_BOX(0x9138),
    H_CALL(NodeMappingHint),
    H_CALL(NodeTextureHint),
    H_LABEL(0x9102, "Mapping"),
    H_LABEL(0x910B, "Axis"),
    H_DELETE(0x912C), H_DELETE(0x9113), H_DELETE(0x9129), H_DELETE(0x910F), H_DELETE(0x9110), H_DELETE(0x911E),
    H_DELETE(0x9149), H_DELETE(0x914B), H_DELETE(0x914A), H_DELETE(0x914C), H_DELETE(0x914D), H_DELETE(0x914E),
    H_DELETE(0x914F),
    END,
};

// The only node table that keeps the blending group, which it puts first in the order.
constexpr XPanelHintWord zCoreNodeHint[] = {
    H_CALL(zCommonNodeHint),
    H_CALL(deleteNormalMapHint),
    H_ORDER, W(0x9153), W(0x9138), W(0x9155), W(0x9145), W(0x912E), END,
    H_FRAME(0x9155), H_FRAME(0x9153),
    H_DELETE(0x9157), H_DELETE(0x9158), H_DELETE(0x9159),
    END,
};

// Keeps the three "Show" switches, which the other two node tables delete, and drops the blending
// group.
constexpr XPanelHintWord zCoreNodeExHint[] = {
    H_CALL(zCommonNodeHint),
    H_CALL(deleteNormalMapHint),
    H_DELETE(0x9153), H_DELETE(0x9152), H_DELETE(0x9150), H_DELETE(0x9115), H_DELETE(0x9114), H_DELETE(0x9151),
    H_DELETE(0x911B),
    H_ORDER, W(0x9138), W(0x9155), W(0x9145), W(0x912E), END,
    H_FRAME(0x9155), H_FRAME(0x9153),
    END,
};

// Keeps the normal map controls by not calling deleteNormalMapHint, and removes the channel popup
// 0x9002.
constexpr XPanelHintWord zCoreNodeNMapHint[] = {
    H_CALL(zCommonNodeHint),
    H_DELETE(0x9153), H_DELETE(0x9152), H_DELETE(0x9150), H_DELETE(0x9115), H_DELETE(0x9114), H_DELETE(0x9151),
    H_DELETE(0x911B),
    H_ORDER, W(0x9138), W(0x9155), W(0x9145), W(0x912E), END,
    H_FRAME(0x9155), H_FRAME(0x9153),
    H_DELETE(0x9157), H_DELETE(0x9158), H_DELETE(0x9159), H_DELETE(0x9002),
    END,
};

// Works by subtraction from the full control table. What remains is image, layer, channel,
// preview, the two low-res switches, and the information, about, free memory and replace buttons.
// Any control added to all_controls will show up in the browser unless it is deleted here.
constexpr XPanelHintWord BrowserHint[] = {
    H_THUMB(0x9003, 0x80000008u),
    H_CALL(deleteNormalMapHint),
    // 0x911F and 0x9122 to 0x9125 name nothing; 0x9102 is deleted twice.
    H_DELETE(0x9102), H_DELETE(0x9104), H_DELETE(0x9105), H_DELETE(0x913D), H_DELETE(0x913F), H_DELETE(0x9141),
    H_DELETE(0x9140), H_DELETE(0x9106), H_DELETE(0x9147), H_DELETE(0x911F), H_DELETE(0x9122), H_DELETE(0x9123),
    H_DELETE(0x9124), H_DELETE(0x9125), H_DELETE(0x9004), H_DELETE(0x9005), H_DELETE(0x912C), H_DELETE(0x9108),
    H_DELETE(0x9151), H_DELETE(0x9150), H_DELETE(0x9152), H_DELETE(0x911E), H_DELETE(0x911C), H_DELETE(0x9149),
    H_DELETE(0x914A), H_DELETE(0x914B), H_DELETE(0x914C), H_DELETE(0x914D), H_DELETE(0x914E), H_DELETE(0x914F),
    H_DELETE(0x9137), H_DELETE(0x9120), H_DELETE(0x9145), H_DELETE(0x9102), H_DELETE(0x910B), H_DELETE(0x9107),
    H_DELETE(0x9109), H_DELETE(0x910C), H_DELETE(0x910A), H_DELETE(0x910D), H_DELETE(0x910E), H_DELETE(0x910F),
    H_DELETE(0x9110), H_DELETE(0x9113), H_DELETE(0x9114), H_DELETE(0x9115), H_DELETE(0x9103), H_DELETE(0x911D),
    H_DELETE(0x911A), H_DELETE(0x911B), H_DELETE(0x9157), H_DELETE(0x9158), H_DELETE(0x9159),
    H_SWITCH(0x9111), H_SWITCH(0x9112), H_SWITCH(0x9118),
    H_BOX(0x9119),
    END,
};
