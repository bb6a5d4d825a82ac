/*
 * Checks the panel's control, data and hint tables in two ways. The plain tests read them as
 * arrays: rows are looked up by id and counted, and shapeOf walks a hint table word by word for
 * its calls and deletes. The VocabularyPanel tests build a simulated panel from the same tables,
 * write values into an Owner and then ask what is shown, enabled, deleted or refreshed. The panel
 * works out its answers from the Owner's current values, so a value has to be written before the
 * question is put.
 */
#include <gtest/gtest.h>

#include <cstdint>
#include <map>
#include <memory>
#include <stdexcept>
#include <set>
#include <string>
#include <vector>

#include "framework/LightWave.h"
#include "framework/XPanelHint.h"
#include "framework/XPanelInterface.h"
#include "mapping/PanelVocabulary.h"
#include "simhost/Host.h"
#include "simhost/XPanels.h"

namespace {

// A null data name and an empty one mean different things: with null the control has no data row
// at all, with an empty string the row is there but carries no name.
TEST(PanelVocabulary, ControlAndDataRowsLookedUpById) {
  struct Case {
    unsigned long id;
    const char* label;
    const char* ctrlClass;
    const char* dataName;  // null: no data row
    const char* dataType;
  } cases[] = {
      {0x9102, "Projection", "iPopChoice", "Projection", "integer"},
      {0x913D, "U Tiles", "float-env", "U Tiles", "float-env"},
      {0x9000, "Image", "iPopChoice", "", "integer"},
      {0x9003, "Preview", "dThumbnail", nullptr, nullptr},
      {0x914B, "Hue", "angle-env", "", "float-env"},
      {0x914F, "Default", "vButton", nullptr, nullptr},
      {0x911B, "Copy Settings...", "vPopCmd", nullptr, nullptr},
      {0x911E, "Update/Create OGL Layer...", "vButton", nullptr, nullptr},
      {0x910B, "Texture Axis", "axis", "Texture Axis", "integer"},
      {0x910C, "", "distance3-env", "", "float3-env"},
      {0x910F, "", "percent3-env", "", "float3-env"},
      {0x9110, "", "iPopChoice", "", "integer"},
      {0x9115, "Invert", "iBoolean", "Invert", "integer"},
      {0x9152, "Bg Colour", "color-env", "Bg Colour", "float3-env"},
      {0x9157, "Show Output", "iBoolean", nullptr, nullptr},
      {0x915D, "Normal X", "iPopChoice", "X", "integer"},
      {0x9162, "Normal Scale", "float-env", "Normal Scale", "float-env"},
  };
  for (const Case& c : cases) {
    // The trace prints the id in decimal, so a failure on 0x9102 is reported as 37122.
    SCOPED_TRACE(c.id);
    const LWXPanelControl* row = findPanelControl(c.id);
    ASSERT_NE(row, nullptr);
    EXPECT_STREQ(row->label, c.label);
    EXPECT_STREQ(row->controlClass, c.ctrlClass);
    const LWXPanelDataDesc* d = findPanelDataDesc(c.id);
    if (!c.dataName) {
      EXPECT_EQ(d, nullptr);
      continue;
    }
    ASSERT_NE(d, nullptr);
    EXPECT_STREQ(d->name, c.dataName);
    EXPECT_STREQ(d->dataType, c.dataType);
  }
  EXPECT_EQ(findPanelControl(0x9101), nullptr);  // a container, not a control
  // Unlike the container above, this id does have a control row; it just stores no value.
  EXPECT_EQ(findPanelDataDesc(0x910A), nullptr);
}

TEST(PanelVocabulary, EveryValueHasItsControlAndOnlyButtonsPreviewAndShowSwitchesHaveNone) {
  int controls = 0, values = 0;
  std::set<unsigned long> withoutData;
  for (const LWXPanelControl* c = all_controls; c->cid; ++c, ++controls)
    if (!findPanelDataDesc(c->cid)) withoutData.insert(c->cid);
  for (const LWXPanelDataDesc* d = all_datadesc; d->vid; ++d, ++values) EXPECT_NE(findPanelControl(d->vid), nullptr);
  // Both tables end at a row with id 0, which is not counted. The totals fit the set below: 63
  // controls less 48 values leaves the 15 ids listed. A new control changes the first total, and
  // also either the second one or the set.
  EXPECT_EQ(controls, 63);
  EXPECT_EQ(values, 48);
  EXPECT_EQ(withoutData, (std::set<unsigned long>{0x9003, 0x910A, 0x914F, 0x9116, 0x9117, 0x9118, 0x9119, 0x911A,
                                                  0x911B, 0x911C, 0x911D, 0x911E, 0x9157, 0x9158, 0x9159}));
}

TEST(PanelVocabulary, MapsAndStringLists) {
  // Raw pointer ranges compare the first 8 or 12 entries and say nothing about what follows. Taken
  // by projection value, where 4 is Front and 5 is UV, refStackMap gives 1 for Front alone, and
  // projStackMap gives -1 for the first four, then 0 for Front and 1 for UV.
  EXPECT_EQ(std::vector<int>(projStackMap, projStackMap + 8), (std::vector<int>{-1, -1, -1, -1, 0, 1, 2, 0}));
  EXPECT_EQ(std::vector<int>(refStackMap, refStackMap + 12), (std::vector<int>{0, 0, 0, 0, 1, 0, 0, 0, 0, 0, 0, 0}));
  EXPECT_EQ(std::vector<int>(texposMap, texposMap + 8), (std::vector<int>{1, 1, 1, 1, 0, 0, 0, 0}));
  EXPECT_EQ(std::vector<int>(axisMap, axisMap + 8), (std::vector<int>{1, 1, 1, 0, 0, 0, 0, 0}));
  // The lists carry no length, so each has to end with a null pointer.
  auto texts = [](const char* const* l) {
    std::vector<std::string> out;
    for (; *l; ++l) out.push_back(*l);
    return out;
  };
  EXPECT_EQ(texts(TexTileStrings), (std::vector<std::string>{"Reset", "Repeat", "Mirror", "Edge", "Wrap"}));
  EXPECT_EQ(texts(ShaderChannelStrings).size(), 14u);
  // Checked by position because a popup's value is a row number: moving an entry would give stored
  // values another meaning.
  EXPECT_EQ(texts(ShaderChannelStrings)[7], "Refraction Index");
  EXPECT_EQ(texts(BlendingModeStrings).size(), 14u);
  EXPECT_EQ(texts(BlendingModeStrings)[9], "Color Dodge");
  EXPECT_EQ(texts(TexFalloffStrings).back(), "Linear Z");
}

// The top level of one hint table, read word by word as the host reads it (calls are not
// followed): the tables it calls, in order, and the ids its own delete hints name. A tag
// this system does not use means the words were read out of step before it.
struct TableShape {
  std::vector<const XPanelHintWord*> calls;
  std::vector<unsigned long> deletes;
  // Also holds a 0 when the walk ran out before finding an end. A tag read from the table cannot
  // be 0 here, since that ends the walk.
  std::vector<unsigned long> unknownTags;
};

TableShape shapeOf(const XPanelHintWord* table) {
  static const std::set<unsigned long> known = {
      hostapi::kHintLabel, hostapi::kHintDelete, hostapi::kHintLink,   hostapi::kHintStringList, hostapi::kHintThumbnail,   hostapi::kHintEnable,       hostapi::kHintGroup,
      hostapi::kHintOrder, hostapi::kHintStack,  hostapi::kHintTabs,   hostapi::kHintCall,    hostapi::kHintLayoutSwitch, hostapi::kHintLayoutWide,  hostapi::kHintLayoutBox,
      hostapi::kHintLayoutFrame};
  auto word = [](XPanelHintWord w) { return static_cast<unsigned long>(hkit::xpValueOf(w)); };
  TableShape shape;
  // A table of this system has a few hundred words at most; a missing end stops here.
  for (std::size_t i = 0; i < 4096;) {
    unsigned long tag = word(table[i++]);
    if (tag == 0) return shape;
    if (!known.count(tag)) shape.unknownTags.push_back(tag);
    // The low seven bits of a tag give the number of words that follow it, and bit 0x80 says that
    // a list ended by 0 comes after those. A low byte of 0x82, for example, means two fixed words
    // and then the list.
    std::size_t fixed = tag & 0x7F;
    // The index already stands past the tag, so table[i] is the first operand and table[i + 1] the
    // second, which holds the address of the called table. For a delete the first operand is the
    // id.
    if (tag == hostapi::kHintCall) shape.calls.push_back(static_cast<const XPanelHintWord*>(hkit::xpAddressOf(table[i + 1])));
    if (tag == hostapi::kHintDelete) shape.deletes.push_back(word(table[i]));
    // Moves on only after the operands have been read, and by the tag's own count, so unknown tags
    // are stepped over as well.
    i += fixed;
    if (tag & 0x80)
      while (word(table[i++]) != 0) {
      }
  }
  shape.unknownTags.push_back(0);  // never ended
  return shape;
}

TEST(PanelVocabulary, HintTablesCallTheirPartsAndDeleteAsManyControlsAsDescribed) {
  using Calls = std::vector<const XPanelHintWord*>;
  struct Case {
    const char* name;
    const XPanelHintWord* table;
    Calls calls;
    // Counts the table's own deletes only. BrowserHint has 53 here, and the nine of
    // deleteNormalMapHint that it calls come on top when a panel follows the call.
    std::size_t deletes;
  } cases[] = {
      {"zCoreImageControlHint", zCoreImageControlHint, {zCoreImageHint}, 0},
      {"zCoreImageHint", zCoreImageHint, {zCoreNormalMapHint}, 0},
      {"zCoreNormalMapHint", zCoreNormalMapHint, {}, 0},
      {"deleteNormalMapHint", deleteNormalMapHint, {}, 9},
      {"SimpleCCHint", SimpleCCHint, {}, 0},
      {"zCoreOptions", zCoreOptions, {SimpleCCHint}, 0},
      {"zCoreNodeOptions", zCoreNodeOptions, {}, 1},
      {"CommonMappingHint", CommonMappingHint, {}, 0},
      {"TextureMappingHint", TextureMappingHint, {CommonMappingHint}, 3},
      {"CommonTextureHint", CommonTextureHint, {}, 0},
      {"ShaderMappingHint", ShaderMappingHint, {CommonMappingHint}, 0},
      {"zCoreProceduralHint",
       zCoreProceduralHint,
       {zCoreImageControlHint, zCoreOptions, TextureMappingHint, deleteNormalMapHint},
       16},
      {"zCoreShaderHint",
       zCoreShaderHint,
       {zCoreImageControlHint, zCoreOptions, ShaderMappingHint, CommonTextureHint, deleteNormalMapHint},
       1 + 7},
      {"ShaderHint90_92", ShaderHint90_92, {}, 0},
      {"disableModelerHint", disableModelerHint, {}, 2},
      {"zCommonNodeHint",
       zCommonNodeHint,
       {zCoreImageControlHint, zCoreNodeOptions, NodeMappingHint, NodeTextureHint},
       13},
      {"NodeMappingHint", NodeMappingHint, {}, 0},
      {"NodeTextureHint", NodeTextureHint, {CommonMappingHint}, 0},
      {"zCoreNodeHint", zCoreNodeHint, {zCommonNodeHint, deleteNormalMapHint}, 3},
      {"zCoreNodeExHint", zCoreNodeExHint, {zCommonNodeHint, deleteNormalMapHint}, 7},
      {"zCoreNodeNMapHint", zCoreNodeNMapHint, {zCommonNodeHint}, 7 + 4},
      {"BrowserHint", BrowserHint, {deleteNormalMapHint}, 53},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    TableShape s = shapeOf(c.table);
    // Looked at first, because a walk that fell out of step makes the calls and deletes below
    // meaningless.
    EXPECT_TRUE(s.unknownTags.empty());
    EXPECT_EQ(s.calls, c.calls);
    EXPECT_EQ(s.deletes.size(), c.deletes);
  }
  EXPECT_EQ(shapeOf(deleteNormalMapHint).deletes,
            (std::vector<unsigned long>{0x9160, 0x915A, 0x915D, 0x915B, 0x915E, 0x915C, 0x915F, 0x9161, 0x9162}));
}

// A panel owner answering every value from one integer per id (envelope ids are handed
// out as addresses, which the host does not read).
struct Owner : hkit::XPanelInterface {
  // Asking for an id that was not set yet creates it with 0, so a new panel starts with row 0 in
  // each popup. The address handed out by DataGet stays valid while other ids are added, because a
  // std::map does not move its entries.
  std::map<unsigned int, int> values;
  void* DataGet(unsigned int vid) override { return &values[vid]; }
  int DataSet(unsigned int vid, void* v) override {
    values[vid] = *static_cast<int*>(v);
    // Each change asks for a full refresh whatever the id, so that answer in the tests comes from
    // here and not from the tables.
    return hostapi::kRefreshFull;
  }
};

class VocabularyPanel : public ::testing::Test {
 protected:
  // The owner is made after the lookup is in place, as an activation would.
  void SetUp() override {
    hkit::SetSuperGlobal(&simhost::Host::globalLookup);
    ownerPtr = std::make_unique<Owner>();
  }
  void TearDown() override { ownerPtr.reset(); }
  // Builds the panel from the full control and data tables, so that only the hints differ between
  // tests. It throws when no panel is found, since an ASSERT cannot be used in a function that
  // returns a reference. A test may call it again on the same owner, whose values then carry over
  // to the next panel.
  simhost::XPanels::Panel& make(const XPanelHintWord* hints) {
    owner().CreateViewXPanel(all_controls, all_datadesc, hints, false);
    auto* p = host.service<simhost::XPanels>().find(owner().getXPanel().getID());
    if (!p) throw std::logic_error("no panel");
    return *p;
  }
  Owner& owner() { return *ownerPtr; }
  simhost::Host host;
  std::unique_ptr<Owner> ownerPtr;
};

TEST_F(VocabularyPanel, TextureLayerTabsOrderAndRemovedControls) {
  auto& p = make(zCoreProceduralHint);
  EXPECT_EQ(p.tabs(0x9138), (std::vector<std::string>{"Image", "Editing", "Options"}));
  EXPECT_EQ(p.order, (std::vector<unsigned long>{0x9102, 0x9101, 0x9138, 0x9145}));
  EXPECT_EQ(p.tabs(0x9145), (std::vector<std::string>{"UV Tiles", "UV Tiling", "UV Offset"}));
  // The list mixes ids deleted by this table with ids from the normal map table it calls, such as
  // 0x9160, so it also shows that calls are followed.
  for (unsigned long gone : {0x9113ul, 0x9114ul, 0x9115ul, 0x9150ul, 0x9151ul, 0x9152ul, 0x9157ul, 0x9158ul,
                             0x9159ul, 0x9160ul, 0x915Dul, 0x9162ul, 0x910Bul, 0x9109ul, 0x910Aul, 0x910Cul,
                             0x910Dul, 0x910Eul, 0x910Ful, 0x9110ul, 0x9107ul, 0x9103ul})
    EXPECT_FALSE(p.exists(gone)) << std::hex << gone;
  for (unsigned long kept : {0x9102ul, 0x9000ul, 0x9003ul, 0x911Bul, 0x9149ul, 0x9104ul, 0x9108ul, 0x912Cul})
    EXPECT_TRUE(p.exists(kept)) << std::hex << kept;
  EXPECT_TRUE(p.visible(0x911B));  // "Copy Settings..." stays in the options group
  EXPECT_EQ(p.label(0x9106), "Fixed");
  EXPECT_EQ(p.label(0x9111), "Low Preview");
  EXPECT_EQ(p.label(0x9117), "About zantoMap...");
  EXPECT_EQ(p.popupRows(0x9104), (std::vector<std::string>{"Reset", "Repeat", "Mirror", "Edge", "Wrap"}));
  // Both thumbnail options reach the preview, the texture layer's last; stored sign-extended.
  auto thumbs = p.hintsFor((hostapi::kHintThumbnail >> 8) & 0xFFFF, 0x9003);
  ASSERT_EQ(thumbs.size(), 2u);
  // Where long has 64 bits, the sign-extended 0x80000004 is 0xFFFFFFFF80000004. The expected value
  // goes through a signed 32-bit cast to match it; a plain unsigned constant would not.
  EXPECT_EQ(static_cast<long>(thumbs[1]->word(2)), static_cast<long>(static_cast<std::int32_t>(0x80000004u)));
}

TEST_F(VocabularyPanel, TextureLayerStacksFollowTheProjection) {
  auto& p = make(zCoreProceduralHint);
  for (int projection = 0; projection < 4; ++projection) {
    owner().values[0x9102] = projection;
    // A shown member of 0 means that the stack shows nothing, which hides the controls inside it
    // too.
    EXPECT_EQ(p.shownMember(0x9133), 0u);
    EXPECT_EQ(p.shownMember(0x9134), 0u);
    EXPECT_FALSE(p.visible(0x9108));
    EXPECT_FALSE(p.visible(0x9106));
  }
  EXPECT_EQ(p.setInt(0x9102, 4), hostapi::kRefreshFull);  // Front
  EXPECT_EQ(p.shownMember(0x9133), 0x9132u);
  EXPECT_EQ(p.shownMember(0x9134), 0x9108u);
  EXPECT_TRUE(p.visible(0x9108));
  EXPECT_TRUE(p.visible(0x9106));
  EXPECT_TRUE(p.visible(0x9147));
  EXPECT_EQ(p.shows(0x9102), "4");
}

TEST_F(VocabularyPanel, ChangingImageLayerOrChannelRefreshesTheLinkedControls) {
  auto& p = make(zCoreProceduralHint);
  p.setInt(0x9000, 1);
  EXPECT_EQ(p.lastRefreshed, (std::vector<unsigned long>{0x9001, 0x9002, 0x9003}));
  p.setInt(0x9001, 1);
  // Layer and channel refresh each other but not themselves. The ids 0x9157 to 0x9159 are reported
  // although this panel has deleted those controls, so the links are kept apart from what exists.
  EXPECT_EQ(p.lastRefreshed, (std::vector<unsigned long>{0x9002, 0x9003, 0x9157, 0x9158, 0x9159}));
  p.setInt(0x9002, 1);
  EXPECT_EQ(p.lastRefreshed, (std::vector<unsigned long>{0x9001, 0x9003, 0x9157, 0x9158, 0x9159}));
}

TEST_F(VocabularyPanel, ImageCommandsAreEnabledOnlyWithAnImage) {
  auto& p = make(zCoreProceduralHint);
  // The image value has not been set, so it reads as 0, the row for no image.
  for (unsigned long id : {0x9116ul, 0x911Eul, 0x911Dul, 0x9119ul}) EXPECT_FALSE(p.enabled(id)) << std::hex << id;
  EXPECT_TRUE(p.enabled(0x9118));
  p.setInt(0x9000, 2);
  for (unsigned long id : {0x9116ul, 0x911Eul, 0x911Dul, 0x9119ul}) EXPECT_TRUE(p.enabled(id)) << std::hex << id;
}

TEST_F(VocabularyPanel, ShaderFrontAndUVProjections) {
  auto& p = make(zCoreShaderHint);
  EXPECT_FALSE(p.exists(0x911B));  // deleted by the shader's table
  EXPECT_EQ(p.order, (std::vector<unsigned long>{0x9102, 0x9139, 0x913B, 0x9138, 0x9101, 0x9145, 0x912E}));
  EXPECT_EQ(p.tabs(0x912A), (std::vector<std::string>{"Scale", "Position", "Rotation", "Falloff"}));
  EXPECT_EQ(p.popupRows(0x9113).size(), 14u);

  owner().values[0x9102] = 0;  // Planar
  EXPECT_EQ(p.shownMember(0x9139), 0u);
  EXPECT_EQ(p.shownMember(0x913A), 0x9107u);
  EXPECT_TRUE(p.enabled(0x910B));
  EXPECT_TRUE(p.enabled(0x910C));
  EXPECT_TRUE(p.enabled(0x9107));

  owner().values[0x9102] = 4;  // Front
  EXPECT_EQ(p.shownMember(0x9139), 0x9132u);
  EXPECT_TRUE(p.visible(0x9106));
  EXPECT_TRUE(p.visible(0x9147));
  EXPECT_EQ(p.shownMember(0x913A), 0x9108u);
  EXPECT_TRUE(p.visible(0x9108));
  EXPECT_FALSE(p.visible(0x9107));
  EXPECT_FALSE(p.enabled(0x910B));
  for (unsigned long id : {0x910Cul, 0x910Dul, 0x910Eul, 0x910Ful, 0x9110ul, 0x910Aul}) EXPECT_FALSE(p.enabled(id));

  owner().values[0x9102] = 5;  // UV
  EXPECT_EQ(p.shownMember(0x9139), 0x9103u);
  EXPECT_TRUE(p.visible(0x9103));
  EXPECT_EQ(p.shownMember(0x913A), 0x9107u);
  // Shown and enabled are separate answers: the stack still shows this control for UV, as it does
  // for Planar, but greyed out.
  EXPECT_FALSE(p.enabled(0x9107));
  EXPECT_FALSE(p.enabled(0x910B));
}

TEST_F(VocabularyPanel, OglLayerStaysDisabledOnOldHosts) {
  auto& p = make(zCoreShaderHint);
  owner().values[0x9000] = 1;
  // Enabled first, with an image chosen, so that what disables it below can only be the table
  // added afterwards to the open panel.
  EXPECT_TRUE(p.enabled(0x911E));
  owner().getXPanel().Hint(0, ShaderHint90_92);
  // Runs through the projection values 0 to 5, because the button has to stay disabled whichever
  // one is current.
  for (int projection = 0; projection < 6; ++projection) {
    owner().values[0x9102] = projection;
    EXPECT_FALSE(p.enabled(0x911E));
  }
  EXPECT_EQ(p.disabledMessage(0x911E), "This function is disabled in LightWave 3D V9.0-V9.2");
  owner().getXPanel().Hint(0, disableModelerHint);
  EXPECT_FALSE(p.exists(0x911C));
  EXPECT_FALSE(p.exists(0x911A));
}

TEST_F(VocabularyPanel, BrowserKeepsOnlyItsTenControls) {
  auto& p = make(BrowserHint);
  std::set<unsigned long> remaining;
  for (const LWXPanelControl* c = all_controls; c->cid; ++c)
    if (p.exists(c->cid)) remaining.insert(c->cid);
  // The 63 controls less these ten leave 53 that have to be gone.
  EXPECT_EQ(remaining, (std::set<unsigned long>{0x9000, 0x9001, 0x9002, 0x9003, 0x9111, 0x9116, 0x9112, 0x9119,
                                                0x9118, 0x9117}));
  // Deleted once by this table and once by the one it calls; both hints are recorded, and the
  // second delete is no error.
  EXPECT_EQ(p.hintsFor((hostapi::kHintDelete >> 8) & 0xFFFF, 0x9102).size(), 2u);
}

TEST_F(VocabularyPanel, NodePanels) {
  {
    auto& p = make(zCoreNodeHint);
    EXPECT_EQ(p.tabs(0x9138), (std::vector<std::string>{"Image", "Options"}));  // 0x9136 is never defined
    EXPECT_EQ(p.label(0x9114), "Opacity");
    EXPECT_EQ(p.label(0x9102), "Mapping");
    EXPECT_EQ(p.label(0x910B), "Axis");
    EXPECT_EQ(p.popupRows(0x9150).front(), "Normal");
    EXPECT_TRUE(p.exists(0x9153));
    EXPECT_FALSE(p.exists(0x9157));
    EXPECT_FALSE(p.exists(0x9149));  // no colour correction on nodes
    EXPECT_FALSE(p.exists(0x911B));
    EXPECT_FALSE(p.exists(0x9160));
    owner().values[0x9102] = 1;
    EXPECT_EQ(p.shownMember(0x9139), 0x910Bu);
    owner().values[0x9102] = 4;
    EXPECT_EQ(p.shownMember(0x9139), 0x9132u);
    owner().values[0x9102] = 5;
    EXPECT_EQ(p.shownMember(0x9139), 0x9103u);
    // This control is deleted here, and asking about a deleted control gives false rather than an
    // error.
    EXPECT_FALSE(p.enabled(0x9157));
  }
  {
    auto& p = make(zCoreNodeExHint);
    EXPECT_FALSE(p.exists(0x9153));
    EXPECT_FALSE(p.exists(0x9114));
    EXPECT_TRUE(p.exists(0x9157));
    // Set explicitly because the three panels share one owner, and values from an earlier block
    // are still in it.
    owner().values[0x9000] = 0;
    EXPECT_FALSE(p.enabled(0x9158));
    owner().values[0x9000] = 3;
    EXPECT_TRUE(p.enabled(0x9158));
  }
  {
    auto& p = make(zCoreNodeNMapHint);
    EXPECT_TRUE(p.exists(0x9163));
    // Of the three node tables this one alone does not call deleteNormalMapHint, so the normal map
    // controls stay. It removes the channel popup itself.
    EXPECT_TRUE(p.exists(0x915D));
    EXPECT_FALSE(p.exists(0x9002));
    EXPECT_FALSE(p.exists(0x9157));
  }
}

}  // namespace
