// The placement settings: construction, projection changes, falloff, panel values and the
// saved blocks.
#include "mapping/Texture.h"

#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <string>
#include <vector>

#include "MappingFixture.h"
#include "framework/LoadState.h"
#include "framework/SaveState.h"
#include "mapping/CubicProjection.h"
#include "mapping/PlanarProjection.h"
#include "mapping/SphericalProjection.h"
#include "simhost/BlockState.h"

namespace {

constexpr double kPi = 3.141592653589793;
// Compared word for word with the second line of the error box, so a change to the message has to
// be made here too.
const char* const kSectionText =
    "Spherical Section Projection is not supported anymore and will be replaced by a Spherical Projection";

// Adds shortcuts to the Placement fixture for writing and reading a Texture as block bytes and for
// passing int values through DataSet and DataGet.
class TextureSettings : public Placement {
 protected:
  // Save signals success with a null return; the writer's own error list is checked as well, so
  // badly nested blocks would not pass unnoticed.
  std::vector<std::uint8_t> saved(Texture& t) {
    simhost::BlockWriter w;
    EXPECT_EQ(t.Save(hkit::SaveState(w.state())), nullptr);
    EXPECT_TRUE(w.errors().empty());
    return w.bytes();
  }
  void load(Texture& t, const std::vector<std::uint8_t>& bytes) {
    simhost::BlockReader r(bytes);
    EXPECT_EQ(t.Load(hkit::LoadState(r.state())), nullptr);
    EXPECT_TRUE(r.errors().empty());
  }
  // DataSet takes a pointer to the value, here the address of the by-value parameter, which is
  // valid only during the call.
  int set(unsigned int id, int value) { return texture->DataSet(id, &value); }
  // Dereferences whatever DataGet returns, so it suits only IDs that yield a pointer to int.
  // Queries that may give null, or that give a parameter ID, call DataGet directly in the tests.
  int get(unsigned int id) { return *static_cast<int*>(texture->DataGet(id)); }
  // Fills the popup in the order of the type values 0 to 5, so that a popup row and its projection
  // type are the same number.
  void offerAll() {
    const char* names[] = {"Planar", "Cylindrical", "Spherical", "Cubic", "Front", "UV"};
    for (int i = 0; i < 6; ++i) texture->getProjectionPopup().AddEntry(names[i], static_cast<Texture::TxType>(i));
  }
};

TEST_F(TextureSettings, GroupsAndParameters) {
  EXPECT_EQ(env().childNames(parent->getID()),
            (std::vector<std::string>{"Scale", "Position", "Rotation", "Falloff"}));
  // One row for each parameter: its channel name, type bits, default value and the group it must
  // sit in. Vector parameters have an empty channel name and live in their own subgroup, the
  // scalar ones directly under the parent.
  struct Expected {
    hkit::VParm& parm;
    const char* channel;
    int type;
    double value;
    HostGroupID group;
  } expected[] = {
      {texture->getOpacity(), "Opacity", hostapi::kParmPercent, 1.0, parent->getID()},
      {texture->getSize(), "", hostapi::kParmDistance | hostapi::kParmVector, 1.0, texture->getSizeGroup().getID()},
      {texture->getPosition(), "", hostapi::kParmDistance | hostapi::kParmVector, 0.0, texture->getPositionGroup().getID()},
      {texture->getRotation(), "", hostapi::kParmAngle | hostapi::kParmVector, 0.0, texture->getRotationGroup().getID()},
      {texture->getFrontTime(), "FrontProjectionTime", hostapi::kParmFloat, 0.0, parent->getID()},
      {texture->getUTiles(), "WidthWrap", hostapi::kParmFloat, 1.0, parent->getID()},
      {texture->getVTiles(), "HeightWrap", hostapi::kParmFloat, 1.0, parent->getID()},
      {texture->getUOffset(), "UOffset", hostapi::kParmFloat, 0.0, parent->getID()},
      {texture->getVOffset(), "VOffset", hostapi::kParmFloat, 0.0, parent->getID()},
      {texture->getSegmentLeft(), "Left", hostapi::kParmAngle, 0.0, parent->getID()},
      {texture->getSegmentTop(), "Top", hostapi::kParmAngle, 0.0, parent->getID()},
      {texture->getSegmentWidth(), "Width", hostapi::kParmAngle, 2 * kPi, parent->getID()},
      {texture->getSegmentHeight(), "Height", hostapi::kParmAngle, kPi, parent->getID()},
      {texture->getFalloff().getVector(), "", hostapi::kParmDistance | hostapi::kParmVector, 0.0,
       texture->getFalloff().getGroup().getID()},
  };
  for (const Expected& e : expected) {
    const simhost::ParameterInfo info = env().info(e.parm.getID());
    SCOPED_TRACE(e.channel);
    EXPECT_EQ(info.channel, e.channel);
    EXPECT_EQ(info.type, e.type);
    EXPECT_EQ(info.plugin, "zantoMap");
    EXPECT_EQ(info.group, e.group);
    // Only the first component is compared, and exactly: the defaults are stored without any
    // arithmetic that could round them.
    EXPECT_EQ(info.value[0], e.value);
  }
  EXPECT_EQ(texture->GetProjectionType(), Texture::Planar);
  EXPECT_EQ(texture->getUTiling(), 1);
  EXPECT_EQ(texture->getReferenceCamera().getType(), hostapi::kCameraItem);
  // The list of tracked items ends with a null entry, so a null at index 2 means that at most two
  // slots are filled.
  EXPECT_EQ(texture->useItems()[2], nullptr) << "two tracked items";
  // A second placement under the same parent numbers its groups.
  Texture second(nullptr, *parent, "zantoMap");
  // The first texture's four groups hold indexes 0 to 3, so the second one's start at 4.
  EXPECT_EQ(env().childNames(parent->getID())[4], "Scale(0)");
  // Destroying the first texture must remove just its own four groups; the numbered ones keep
  // their names and are not renumbered.
  texture.reset();
  EXPECT_EQ(env().childNames(parent->getID()),
            (std::vector<std::string>{"Scale(0)", "Position(0)", "Rotation(0)", "Falloff(0)"}));
  EXPECT_TRUE(env().errors().empty()) << "parameters go before their groups";
}

TEST_F(TextureSettings, ProjectionChanges) {
  TextureProjection* planar = texture->getProjection();
  texture->SetProjection(Texture::Planar);
  EXPECT_EQ(texture->getProjection(), planar) << "the same type keeps the object";
  place(texture->getSize(), 2, 2, 2);
  // NewTime hands the placed size to the current projection, which is the state the cubic one has
  // to inherit on the next line.
  texture->NewTime(0);
  texture->SetProjection(Texture::Cubic);
  ASSERT_NE(dynamic_cast<CubicProjection*>(texture->getProjection()), nullptr);
  EXPECT_EQ(texture->getProjection()->size.x, 2.0) << "the new one starts from the old state";
  // The section type is never stored: asking for it shows the message and selects Spherical
  // instead. Asking twice must give two messages but one projection object.
  texture->SetProjection(Texture::SphericalSection);
  EXPECT_EQ(texture->GetProjectionType(), Texture::Spherical);
  TextureProjection* spherical = texture->getProjection();
  ASSERT_NE(dynamic_cast<SphericalProjection*>(spherical), nullptr);
  texture->SetProjection(Texture::SphericalSection);
  EXPECT_EQ(texture->getProjection(), spherical) << "the message again, the object stays";
  const std::vector<simhost::Message> boxes = messages().ofKind("error");
  ASSERT_EQ(boxes.size(), 2u);
  EXPECT_EQ(boxes[0].line1, "zantoMap");
  EXPECT_EQ(boxes[0].line2, kSectionText);
  // The caller owns both the clone and the copy, hence the unique_ptr around each.
  std::unique_ptr<TextureProjection> clone(texture->GetProjectionClone());
  EXPECT_NE(dynamic_cast<SphericalProjection*>(clone.get()), nullptr);
  std::unique_ptr<TextureProjection> odd(texture->getProjectionCopy(static_cast<Texture::TxType>(42)));
  EXPECT_NE(dynamic_cast<PlanarProjection*>(odd.get()), nullptr) << "an unknown type builds a planar one";
}

// Input and expected outcome of one falloff evaluation: the type, the falloff vector f, the point
// p, whether a falloff applies, and the weight, which is 1.0 when none does.
struct FalloffCase {
  const char* what;
  int type;
  hkit::Vector3<double> f;
  hkit::Point3<double> p;
  bool applies;
  double weight;
};

TEST_F(TextureSettings, FalloffTable) {
  // Weights fall from 1 as the distance grows. The cubic row leaves 1 - (0.25 + 0.25 + 0.25) =
  // 0.25, the spherical one 1 - sqrt(3 * 0.0625), about 0.567. The linear types look at a single
  // axis and clamp: y = -3 would give 1 + 3 = 4 and is held at 1, z = 3 with factor 2 would give 1
  // - 6 = -5 and is held at 0.
  const FalloffCase cases[] = {
      {"zero vector: none (cubic)", 0, {0, 0, 0}, {0.5, 0.5, 0.5}, false, 1.0},
      {"zero vector: none (linear)", 3, {0, 0, 0}, {0.5, 0.5, 0.5}, false, 1.0},
      {"cubic", 0, {1, 1, 1}, {0.25, 0.25, 0.25}, true, 0.25},
      {"cubic uses magnitudes", 0, {1, -1, 1}, {-0.25, 0.25, -0.25}, true, 0.25},
      {"spherical", 1, {1, 1, 1}, {0.25, 0.25, 0.25}, true, 1 - std::sqrt(0.1875)},
      {"linear X with fx 0: none", 2, {0, 1, 1}, {0.5, 0.5, 0.5}, false, 1.0},
      {"linear X", 2, {0.5, 0, 0}, {1, 9, 9}, true, 0.5},
      {"linear Y on its negative side", 3, {0, 1, 0}, {0, -3, 0}, true, 1.0},
      {"linear Z at d = 1", 4, {0, 0, 2}, {0, 0, 0.5}, true, 0.0},
      {"linear Z beyond", 4, {0, 0, 2}, {0, 0, 3}, true, 0.0},
      {"type 5: none", 5, {1, 1, 1}, {0.1, 0.1, 0.1}, false, 1.0},
      {"negative type: none", -1, {1, 1, 1}, {0.1, 0.1, 0.1}, false, 1.0},
  };
  TextureFalloff& falloff = texture->getFalloff();
  for (const FalloffCase& c : cases) {
    SCOPED_TRACE(c.what);
    falloff.setType(c.type);
    falloff.getVector().SetValue(c.f);
    falloff.NewTime(0);
    // The flag must not influence the outcome, so each row runs with both values.
    for (bool flag : {false, true}) {
      // Starts at a value outside 0 to 1, so the check fails if Evaluate leaves the weight
      // unwritten, even where no falloff applies.
      double w = -1;
      EXPECT_EQ(falloff.Evaluate(c.p, flag, w), c.applies);
      EXPECT_DOUBLE_EQ(w, c.weight);
    }
  }
}

TEST_F(TextureSettings, PanelValues) {
  offerAll();
  EXPECT_EQ(get(0x9102), 0);
  // A projection change answers 3, whereas the accepted settings in the table further down answer
  // 1.
  EXPECT_EQ(set(0x9102, 4), 3);
  EXPECT_EQ(texture->GetProjectionType(), Texture::Front);
  EXPECT_EQ(get(0x9102), 4);
  // Only rows 0 to 5 were offered, so row 6 is out of range. The exception has to come before any
  // change to the placement.
  EXPECT_THROW(set(0x9102, 6), std::out_of_range);
  EXPECT_EQ(texture->GetProjectionType(), Texture::Front) << "the placement is unchanged";
  // World coordinates: none for Front and UV.
  for (int type = 0; type < 6; ++type) {
    texture->SetProjection(static_cast<Texture::TxType>(type));
    EXPECT_EQ(texture->DataGet(0x9109) == nullptr, type >= 4) << type;
  }
  // Each setting gets an accepted value before a refused one, and result 0 means refused. The
  // reads after the loop then show that a refusal keeps the earlier value: 0x9104 takes 2, refuses
  // 5 and still reads 2.
  struct Row {
    unsigned int id;
    int value;
    int result;
  } rows[] = {{0x9104, 2, 1}, {0x9105, 4, 1}, {0x9104, 5, 0}, {0x9105, -1, 0}, {0x9106, 7, 1},
              {0x910B, 1, 1}, {0x910B, 3, 0}, {0x9109, 1, 1}, {0x9110, 3, 1}, {0x9110, 5, 0}};
  // The loop above ends on UV, which has no world coordinates, so the 0x9109 row needs a
  // projection that does.
  texture->SetProjection(Texture::Planar);
  for (const Row& r : rows) EXPECT_EQ(set(r.id, r.value), r.result) << std::hex << r.id << " " << r.value;
  EXPECT_EQ(get(0x9104), 2);
  EXPECT_EQ(get(0x9105), 4);
  EXPECT_EQ(get(0x9106), 1) << "stored as value != 0";
  EXPECT_EQ(get(0x910B), 1);
  EXPECT_EQ(get(0x9110), 3);
  EXPECT_EQ(texture->DataSet(0x910A, nullptr), 0) << "the sizing button goes to the falloff";
  // These IDs return the parameter's ID itself rather than a pointer to an int, so the get helper
  // would misread them.
  EXPECT_EQ(texture->DataGet(0x910C), texture->getSize().getID());
  EXPECT_EQ(texture->DataGet(0x9147), texture->getFrontTime().getID());
  EXPECT_EQ(texture->DataGet(0x9140), texture->getVOffset().getID());
  EXPECT_EQ(texture->DataGet(0x910F), texture->getFalloff().getVector().getID());
  EXPECT_EQ(texture->DataGet(0x9000), nullptr);
}

TEST_F(TextureSettings, ReferenceItemsAndUVMaps) {
  LWItemID a = scene().addItem(hostapi::kObjectItem, "A");
  LWItemID b = scene().addItem(hostapi::kObjectItem, "B");
  LWItemID cam = scene().addItem(hostapi::kCameraItem, "Cam");
  EXPECT_EQ(get(0x9107), 0);
  // Row 0 stands for no item and the scene's objects follow from row 1, which makes row 2 the
  // object B. Cameras are counted in a list of their own, so the only camera is row 1 there.
  EXPECT_EQ(set(0x9107, 2), 1);
  EXPECT_EQ(texture->getReferenceObject().getID(), b);
  EXPECT_EQ(get(0x9107), 2);
  EXPECT_EQ(set(0x9107, 3), 0) << "a row past the list is refused";
  EXPECT_EQ(texture->getReferenceObject().getID(), b);
  EXPECT_EQ(set(0x9108, 1), 1);
  EXPECT_EQ(texture->getReferenceCamera().getID(), cam);
  EXPECT_EQ(texture->useItems()[0], b);
  // The row is looked up from the stored ID on each query. Removing B therefore changes what the
  // panel shows but not what the texture holds, until row 0 is chosen explicitly.
  scene().removeItem(b);
  EXPECT_EQ(get(0x9107), 0) << "an item gone from the scene shows (none)";
  EXPECT_EQ(texture->getReferenceObject().getID(), b) << "the id stays";
  EXPECT_EQ(set(0x9107, 0), 1);
  EXPECT_EQ(texture->getReferenceObject().getID(), nullptr);
  (void)a;

  scene().addVMap(hostapi::kTextureVMap, "first");
  scene().addVMap(hostapi::kTextureVMap, "second");
  // UV maps follow the same row scheme, but the texture remembers the map's name: row 2 stores
  // "second", and reading back searches the scene for that name.
  EXPECT_EQ(set(0x9103, 2), 1);
  EXPECT_EQ(texture->getUVMapName(), "second");
  EXPECT_EQ(set(0x9103, 3), 0);
  EXPECT_EQ(get(0x9103), 2);
  texture->setUVMapName("gone");
  EXPECT_EQ(get(0x9103), 0) << "a name no longer in the scene";
  EXPECT_EQ(texture->getUVMapName(), "gone");
  EXPECT_EQ(set(0x9103, 0), 1);
  EXPECT_EQ(texture->getUVMapName(), "");

  // The system ID has to change before the globals are installed again. Under Modeler both
  // reference queries give null instead of a row.
  host.setSystemID(simhost::Host::kModeler);
  hkit::SetSuperGlobal(&simhost::Host::globalLookup);
  EXPECT_EQ(texture->DataGet(0x9107), nullptr);
  EXPECT_EQ(texture->DataGet(0x9108), nullptr);
}

TEST_F(TextureSettings, SaveAndLoadRoundTrip) {
  offerAll();
  LWItemID ref = scene().addItem(hostapi::kObjectItem, "Ref");
  LWItemID cam = scene().addItem(hostapi::kCameraItem, "Cam");
  place(texture->getSize(), 2, 3, 4);
  place(texture->getPosition(), 1, 0, -1);
  place(texture->getRotation(), 0.5, 0, 0);
  texture->setAxis(1);
  texture->SetProjection(Texture::Cylindrical);
  texture->setTiling(2, 3);
  texture->getFalloff().setType(4);
  place(texture->getFalloff().getVector(), 0, 0, 0.5);
  texture->setWorldCoordinates(1);
  texture->setFixedProjection(1);
  texture->getReferenceObject().setID(ref);
  texture->getReferenceCamera().setID(cam);
  texture->setUVMapName("uv");
  env().setKey(texture->getUTiles().getID(), 0, 0.0, 2.0);
  // Two keys turn the tiling into an envelope, 2.0 at time 0 and 4.0 at time 1, so the load can be
  // told apart from one that keeps a single value.
  env().setKey(texture->getUTiles().getID(), 0, 1.0, 4.0);
  texture->getVTiles().SetValue(3);
  texture->getFrontTime().SetValue(1.5);
  texture->getUOffset().SetValue(0.25);
  texture->getVOffset().SetValue(-0.5);
  texture->getSegmentTop().SetValue(0.7);
  const std::vector<std::uint8_t> bytes = saved(*texture);

  bool ok = false;
  const std::vector<simhost::BlockRecord> records = simhost::parseRecords(bytes, &ok);
  ASSERT_TRUE(ok);
  std::string order;
  // A dot marks a leaf block and brackets mark a block with children, so the string below fixes
  // the nesting as well as the order.
  for (const auto& r : records) order += simhost::idText(r.id) + (r.leaf ? "." : "[]") + " ";
  EXPECT_EQ(order,
            "SIZE[] CNTR[] ROTA[] AXIS. PROJ. WTIL. HTIL. FALL[] SPCE. FIXD. REFO[] REFC[] UVMO. FTIM[] SETO[] "
            "SELE[] SEWI[] SEHE[] UMUL[] VMUL[] UOFF[] VOFF[] ");
  // Record 4 is PROJ, holding the type as a short, with 1 for Cylindrical. Record 7 is FALL, with
  // the falloff type ahead of its vector.
  EXPECT_EQ(records[4].children[0].type, 's');
  EXPECT_EQ(records[4].children[0].numbers, (std::vector<double>{1}));
  EXPECT_EQ(simhost::idText(records[7].children[0].id), "FLTY");
  EXPECT_EQ(simhost::idText(records[7].children[1].id), "FLVA");

  Texture back(nullptr, *parent, "zantoMap");
  // A projection type that the popup does not offer loads as Planar, so Cylindrical must be added
  // before the bytes are read.
  back.getProjectionPopup().AddEntry("Planar", Texture::Planar);
  back.getProjectionPopup().AddEntry("Cylindrical", Texture::Cylindrical);
  load(back, bytes);
  // Evaluates the loaded parameters at time 1, where the second key gives 4.0, and passes the size
  // on to the projection.
  back.NewTime(1.0);
  EXPECT_EQ(back.GetProjectionType(), Texture::Cylindrical);
  EXPECT_EQ(back.getAxis(), 1);
  EXPECT_EQ(back.getUTiling(), 2);
  EXPECT_EQ(back.getVTiling(), 3);
  EXPECT_EQ(back.getWorldCoordinates(), 1);
  EXPECT_EQ(back.getFixedProjection(), 1);
  EXPECT_EQ(back.getFalloff().getType(), 4);
  EXPECT_EQ(back.getFalloff().getVector().z, 0.5);
  EXPECT_EQ(back.getReferenceObject().getID(), ref);
  EXPECT_EQ(back.getReferenceCamera().getID(), cam);
  EXPECT_EQ(back.getUVMapName(), "uv");
  EXPECT_EQ(back.getSize().y, 3.0);
  EXPECT_EQ(back.getPosition().z, -1.0);
  EXPECT_EQ(back.getRotation().x, 0.5);
  EXPECT_EQ(back.getUTiles().x, 4.0) << "the envelope came along";
  EXPECT_EQ(back.getVTiles().x, 3.0);
  EXPECT_EQ(back.getFrontTime().x, 1.5);
  EXPECT_EQ(back.getUOffset().x, 0.25);
  EXPECT_EQ(back.getVOffset().x, -0.5);
  // NewTime does not refresh the segment parameters, so the value is read from the host instead of
  // from the parameter object.
  EXPECT_EQ(env().info(back.getSegmentTop().getID()).value[0], 0.7) << "segments are never evaluated";
  EXPECT_EQ(back.getProjection()->size.y, 3.0) << "the projection is re-timed";
}

// A state of leaf blocks written by hand.
struct Leaf {
  FourCC id;
  char kind;  // 's' I2, 'f' FP, 'z' string
  double number;
  const char* text;
};

// Writes each leaf as a block of its own, with one short, one float or one string inside, and
// returns the bytes in a form that load accepts. Numbers go through short or float, so expected
// values compared exactly must survive that, as 2.5 and 0.5 do.
std::vector<std::uint8_t> blocks(const std::vector<Leaf>& leaves) {
  simhost::BlockWriter w;
  hkit::SaveState s(w.state());
  for (const Leaf& l : leaves) {
    const LWBlockIdent ident{l.id, "x"};
    s.beginBlk(ident, true);
    if (l.kind == 's') {
      const short v = static_cast<short>(l.number);
      s.writeI2(&v, 1);
    } else if (l.kind == 'f') {
      const float v = static_cast<float>(l.number);
      s.writeFP(&v, 1);
    } else {
      s.writeStr(l.text);
    }
    s.endBlk();
  }
  return w.bytes();
}

TEST_F(TextureSettings, LegacyAndOddBlocks) {
  // WWRP and HWRP feed the U and V tiles and TIME the front time. One stored number sets all three
  // components of the parameter. There is no PROJ block here.
  load(*texture, blocks({{hostapi::fourCC('W', 'W', 'R', 'P'), 'f', 2.5, nullptr},
                         {hostapi::fourCC('H', 'W', 'R', 'P'), 'f', 0.5, nullptr},
                         {hostapi::fourCC('T', 'I', 'M', 'E'), 'f', 12, nullptr},
                         {hostapi::fourCC('A', 'X', 'I', 'S'), 's', -1, nullptr},
                         {hostapi::fourCC('W', 'T', 'I', 'L'), 's', 9, nullptr}}));
  EXPECT_EQ(texture->getUTiles().x, 2.5);
  EXPECT_EQ(texture->getUTiles().z, 2.5) << "all three components";
  EXPECT_EQ(texture->getVTiles().y, 0.5);
  EXPECT_EQ(texture->getFrontTime().x, 12.0);
  EXPECT_EQ(env().info(texture->getUTiles().getID()).value[0], 2.5) << "through the host's set-value";
  EXPECT_EQ(texture->getAxis(), -1) << "sign-extended";
  EXPECT_EQ(texture->getUTiling(), 9) << "a tiling mode stays as stored";
  EXPECT_EQ(texture->getUVMapName(), "");

  // Type 6 shows the message and becomes Spherical; a type the server does not offer, or
  // no type at all, loads as Planar.
  texture->getProjectionPopup().AddEntry("Planar", Texture::Planar);
  // Spherical has to be on offer too, since it is the type that a stored 6 is turned into.
  texture->getProjectionPopup().AddEntry("Spherical", Texture::Spherical);
  load(*texture, blocks({{hostapi::fourCC('P', 'R', 'O', 'J'), 's', 6, nullptr}}));
  EXPECT_EQ(texture->GetProjectionType(), Texture::Spherical);
  ASSERT_EQ(messages().ofKind("error").size(), 1u);
  EXPECT_EQ(messages().ofKind("error")[0].line2, kSectionText);
  // Type 5 is a known projection but is missing from this popup. The texture is Spherical at this
  // point, so ending on Planar shows that the load switched it.
  load(*texture, blocks({{hostapi::fourCC('P', 'R', 'O', 'J'), 's', 5, nullptr}}));
  EXPECT_EQ(texture->GetProjectionType(), Texture::Planar);
  load(*texture, blocks({{hostapi::fourCC('P', 'R', 'O', 'J'), 's', 77, nullptr}}));
  EXPECT_EQ(texture->GetProjectionType(), Texture::Planar);

  // An empty UV map name writes no block.
  for (const auto& r : simhost::parseRecords(saved(*texture))) EXPECT_NE(simhost::idText(r.id), "UVMO");
}

TEST_F(TextureSettings, Assignment) {
  offerAll();
  LWItemID cam = scene().addItem(hostapi::kCameraItem, "Cam");
  // The source differs from a new texture in every setting checked below, so a member left out of
  // the assignment shows up as a default value.
  Texture other(nullptr, *parent, "zantoMap");
  other.getProjectionPopup().AddEntry("Front", Texture::Front);
  other.SetProjection(Texture::Front);
  other.setTiling(3, 0);
  other.setAxis(2);
  other.getUTiles().SetValue(5);
  // Set to 1.0 only to show that assignment leaves it behind: the target keeps its default width
  // of 2 * kPi.
  other.getSegmentWidth().SetValue(1.0);
  other.getReferenceCamera().setID(cam);
  other.setUVMapName("m");
  place(other.getSize(), 9, 9, 9);
  other.getFalloff().setType(2);
  *texture = *texture;
  EXPECT_EQ(texture->GetProjectionType(), Texture::Planar) << "self-assignment changes nothing";
  *texture = other;
  EXPECT_EQ(texture->GetProjectionType(), Texture::Front);
  EXPECT_EQ(texture->getUTiling(), 3);
  EXPECT_EQ(texture->getVTiling(), 0);
  EXPECT_EQ(texture->getAxis(), 2);
  EXPECT_EQ(texture->getUTiles().x, 5.0);
  EXPECT_EQ(texture->getSize().x, 9.0);
  EXPECT_EQ(texture->getFalloff().getType(), 2);
  EXPECT_EQ(texture->getReferenceCamera().getID(), cam);
  EXPECT_EQ(texture->getUVMapName(), "m");
  EXPECT_DOUBLE_EQ(texture->getSegmentWidth().x, 2 * kPi) << "segments are not copied";
}

}  // namespace
