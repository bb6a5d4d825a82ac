// Settings from and to image layers of host textures, and the shader's automatic sizing
// from the bounding box of its surface's polygons over the layers of its object.
#include <gtest/gtest.h>

#include <algorithm>
#include <array>
#include <cmath>
#include <optional>
#include <string>
#include <vector>

#include "PluginFixture.h"
#include "mapping/PanelVocabulary.h"

namespace {

using plugintest::PluginTest;
using plugintest::TestPlugin;
using Type = zantoMapPlugin::PluginType;
using Vec = std::array<double, 3>;

// Each test gets one host texture from which its layers are made. put and param reach a layer's
// settings by numeric tag. hostValue reads what the host holds for a parameter, whereas vec reads
// the object's own components, so a test can check that the two agree.
class HostLayerCopy : public PluginTest {
 protected:
  void SetUp() override {
    PluginTest::SetUp();
    texture = textures().addTexture();
  }
  HostTextureLayerID layer() { return textures().addLayer(texture, hostapi::kImageLayer); }
  template <class T>
  void put(HostTextureLayerID l, int tag, T value) {
    // T has to be the type that belongs to the tag, since the value is passed by address.
    textures().setParam(l, tag, &value);
  }
  // The value of a tag, or nothing when the layer does not report it.
  template <class T>
  std::optional<T> param(HostTextureLayerID l, int tag) {
    // Returning an optional keeps an unreported tag apart from a reported zero, a difference that
    // several tests rely on.
    T value{};
    if (!textures().param(l, tag, &value)) return std::nullopt;
    return value;
  }
  double hostValue(const hkit::VParm& parm, int component = 0) {
    return envelopes().info(parm.getID()).value[component];
  }
  static Vec vec(const hkit::VParm& p) { return {p.x, p.y, p.z}; }

  HostTextureID texture = nullptr;
};

TEST_F(HostLayerCopy, FromALayerOnlyWhatTheHostReports) {
  LWItemID reference = scene().addObject("Null", "Null.lwo", "Null");
  const HostTextureLayerID source = layer();
  put(source, 0, Vec{7, 7, 7});
  // The value 7, 7, 7 exists but is no longer reported. A copy that took it anyway would overwrite
  // the 9, 9, 9 in the plugin's own layer below.
  textures().withhold(source, 0);
  put(source, 1, Vec{1, 2, 3});
  put(source, 2, Vec{4, 5, 6});
  put(source, 3, Vec{0.1, 0.2, 0.3});
  put(source, 4, 3);  // cubic
  put(source, 5, 2);
  put(source, 8, 1);
  put(source, 18, 7);
  put(source, 19, 8);
  put(source, 20, 9);
  put(source, 12, 0.5);
  put(source, 6, 3.0);
  put(source, 11, reference);
  // Tags 7 and 16 are left unset, so the number of V tiles and the U tiling must keep the plugin's
  // starting value of 1.
  put(source, 17, 3);

  // The same source is copied into both kinds of plugin. Only the texture layer is given a host
  // layer of its own; for the shader, own is not connected and must stay as it was.
  for (Type type : {Type::TextureLayer, Type::Shader}) {
    const HostTextureLayerID own = layer();
    put(own, 0, Vec{9, 9, 9});
    TestPlugin p(type, type == Type::TextureLayer ? own : nullptr);
    Texture& t = *p.instance.getTexture();
    p.copyFromTextureLayer(hkit::TextureLayer(source));

    // The texture layer's own host layer: what the source reports, nothing else.
    const bool layerCopy = type == Type::TextureLayer;
    EXPECT_EQ(param<Vec>(own, 0), (Vec{9, 9, 9}));
    EXPECT_EQ(param<Vec>(own, 1), layerCopy ? std::optional<Vec>(Vec{1, 2, 3}) : std::nullopt);
    EXPECT_EQ(param<Vec>(own, 3), layerCopy ? std::optional<Vec>(Vec{0.1, 0.2, 0.3}) : std::nullopt);
    for (auto [tag, value] : {std::pair{5, 2}, {8, 1}, {18, 7}, {19, 8}, {20, 9}})
      EXPECT_EQ(param<int>(own, tag), layerCopy ? std::optional<int>(value) : std::nullopt) << tag;
    EXPECT_EQ(param<double>(own, 12), layerCopy ? std::optional<double>(0.5) : std::nullopt);
    EXPECT_EQ(param<int>(own, 16), std::nullopt);

    // The placement: tiles reported for U only, the reference object with its type, V
    // tiling only, the projection and the axis.
    EXPECT_EQ(t.getUTiles().x, 3.0);
    // A number fills all three components, so z follows x. The next check shows that the host's
    // parameter was updated too.
    EXPECT_EQ(t.getUTiles().z, 3.0);
    EXPECT_EQ(hostValue(t.getUTiles()), 3.0);
    EXPECT_EQ(t.getVTiles().x, 1.0);
    EXPECT_EQ(t.getReferenceObject().getID(), reference);
    // The source supplies just the item's id, yet the reference must end up with the matching type
    // as well.
    EXPECT_EQ(t.getReferenceObject().getType(), hostapi::kObjectItem);
    EXPECT_EQ(t.getUTiling(), 1);
    EXPECT_EQ(t.getVTiling(), 3);
    EXPECT_EQ(t.GetProjectionType(), Texture::Cubic);
    EXPECT_EQ(t.getAxis(), 2);
  }
}

TEST_F(HostLayerCopy, AProjectionTheServerDoesNotOfferIsPlanar) {
  const HostTextureLayerID source = layer();
  put(source, 4, static_cast<int>(Texture::UV));
  struct Case {
    Type type;
    Texture::TxType expected;
  } cases[] = {{Type::TextureLayer, Texture::Planar}, {Type::Shader, Texture::UV}};
  for (const Case& c : cases) {
    TestPlugin p(c.type, c.type == Type::TextureLayer ? layer() : nullptr);
    // Cubic is set first so that no expected result can be a leftover: UV shows that the shader
    // took the source's projection, Planar that the texture layer fell back instead of keeping its
    // old one.
    p.instance.getTexture()->SetProjection(Texture::Cubic);
    p.copyFromTextureLayer(hkit::TextureLayer(source));
    EXPECT_EQ(p.instance.getTexture()->GetProjectionType(), c.expected) << c.type;
  }
}

TEST_F(HostLayerCopy, ToALayer) {
  LWItemID reference = scene().addObject("Null", "Null.lwo", "Null");
  // A texture layer passes its own host settings on, as far as they are reported.
  const HostTextureLayerID own = layer();
  // Only tags 0, 5 and 12 are set here, so tags 1 and 8 must stay unreported on the proxy.
  put(own, 0, Vec{1, 2, 3});
  put(own, 5, 1);
  put(own, 12, 4.0);
  TestPlugin t(Type::TextureLayer, own);
  const HostTextureLayerID proxy = layer();
  t.copyToTextureLayer(hkit::TextureLayer(proxy));
  EXPECT_EQ(param<Vec>(proxy, 0), (Vec{1, 2, 3}));
  EXPECT_EQ(param<Vec>(proxy, 1), std::nullopt);
  EXPECT_EQ(param<int>(proxy, 5), 1);
  EXPECT_EQ(param<int>(proxy, 8), std::nullopt);
  // Tag 12 is not passed on: the plugin's own layer has 4.0, but the proxy gets 0.0, just as the
  // shader's target does below.
  EXPECT_EQ(param<double>(proxy, 12), 0.0);
  EXPECT_EQ(param<int>(proxy, 4), static_cast<int>(Texture::Planar));

  // A shader gives its placement.
  TestPlugin s(Type::Shader);
  Texture& x = *s.instance.getTexture();
  // The shader's settings come from its texture object, so each value set here is looked for under
  // its tag in the target layer.
  x.getPosition().SetValue(hkit::Vector3<double>(1, 2, 3));
  x.getRotation().SetValue(hkit::Vector3<double>(0.1, 0.2, 0.3));
  x.getSize().SetValue(hkit::Vector3<double>(4, 5, 6));
  x.getFalloff().getVector().SetValue(hkit::Vector3<double>(0.5, 0, 0));
  x.getUTiles().SetValue(2.0);
  x.getVTiles().SetValue(3.0);
  x.setAxis(1);
  x.setWorldCoordinates(1);
  x.setTiling(2, 3);
  x.SetProjection(Texture::Cylindrical);
  x.getReferenceObject().setID(reference);
  const HostTextureLayerID target = layer();
  s.copyToTextureLayer(hkit::TextureLayer(target));
  EXPECT_EQ(param<Vec>(target, 0), (Vec{1, 2, 3}));
  EXPECT_EQ(param<Vec>(target, 1), (Vec{0.1, 0.2, 0.3}));
  EXPECT_EQ(param<Vec>(target, 2), (Vec{4, 5, 6}));
  EXPECT_EQ(param<Vec>(target, 3), (Vec{0.5, 0, 0}));
  // The two arguments of setTiling are spread over tags 16 and 17, and the cylindrical projection
  // appears as 1 under tag 4.
  for (auto [tag, value] : {std::pair{5, 1}, {8, 1}, {16, 2}, {17, 3}, {4, 1}})
    EXPECT_EQ(param<int>(target, tag), value) << tag;
  EXPECT_EQ(param<double>(target, 6), 2.0);
  EXPECT_EQ(param<double>(target, 7), 3.0);
  EXPECT_EQ(param<double>(target, 12), 0.0);
  EXPECT_EQ(param<LWItemID>(target, 11), reference);
  EXPECT_EQ(param<HostVMapID>(target, 10), std::nullopt);  // not a UV projection
}

TEST_F(HostLayerCopy, TheUVMapOfAProxyLayerFromTheSurfacesObject) {
  scene().addVMap(hostapi::kTextureVMap, "front");
  scene().addVMap(hostapi::kTextureVMap, "side");
  LWItemID ball = scene().addObject("Ball", "Ball.lwo", "Ball.lwo");
  LWItemID bare = scene().addObject("Bare", "Bare.lwo", "Bare.lwo");
  const HostSurfaceID skin = scene().addSurface("Skin", "Ball.lwo");
  const HostSurfaceID plain = scene().addSurface("Plain", "Bare.lwo");
  // No object in the scene comes from this file, so the surface leads to no layers to search.
  const HostSurfaceID lost = scene().addSurface("Lost", "Gone.lwo");
  // Ball: layers 0, 1 and 3 (2 does not exist); "side" in layers 1 and 3. Bare: no maps.
  for (int n : {0, 1, 3}) {
    const LWItemID l = simhost::Meshes::layer(ball, n);
    meshes().addVertex(l, {0, 0, 0});
    // Layer 0 has a point but no map, so a search that stopped at the first layer would find
    // nothing.
    if (n > 0) meshes().addVMap(l, hostapi::kTextureVMap, "side", 2);
  }
  meshes().addVertex(bare, {0, 0, 0});
  auto mapOf = [&](int n) {
    // Each mesh record obtained here has to be destroyed by whoever asked for it; the liveRecords
    // check at the end counts those left open.
    HostMesh* m = simhost::Meshes::layerMesh(ball, n);
    HostVMapID id = m->pntVLookup(m, hostapi::kTextureVMap, "side");
    m->destroy(m);
    return id;
  };
  const HostVMapID later = mapOf(3);
  // The same map name has a different id in each layer, which lets the test tell which layer's map
  // was taken.
  ASSERT_NE(later, mapOf(1));

  struct Case {
    HostSurfaceID surface;
    // Row 0 stands for no map, so "front" is row 1 and "side" row 2.
    int row;  // of the UV map popup
    // An optional that holds null means the tag was written with no map, while nullopt means it
    // was not written at all.
    std::optional<HostVMapID> tag10;
  } cases[] = {
      {skin, 0, static_cast<HostVMapID>(nullptr)},  // no map chosen
      {skin, 2, later},                             // a later layer's map wins
      {skin, 1, std::nullopt},                      // no layer has "front"
      {plain, 2, std::nullopt},                     // the object's layers lack the map
      {lost, 2, std::nullopt},                      // the surface's object is not in the scene
  };
  // Which map indexes the host is asked for.
  auto& objects = *static_cast<LWObjectFuncs*>(simhost::Host::globalLookup(hostapi::kObjectFuncsGlobal, 0));
  // The replacement must convert to a plain function pointer, so its lambda cannot capture; the
  // host's function and the log are static to be reachable from it. Statics keep their contents,
  // hence the clear.
  static const char* (*hostName)(FourCC, int) = objects.vmapName;
  static std::vector<int> asked;
  asked.clear();
  objects.vmapName = [](FourCC type, int index) {
    asked.push_back(index);
    return hostName(type, index);
  };
  for (const Case& c : cases) {
    TestPlugin p(Type::Shader, c.surface);
    Texture& t = *p.instance.getTexture();
    t.SetProjection(Texture::UV);
    int row = c.row;
    t.DataSet(ZC_UVMAP, &row);
    const HostTextureLayerID target = layer();
    p.copyToTextureLayer(hkit::TextureLayer(target));
    EXPECT_EQ(param<HostVMapID>(target, 10), c.tag10) << c.row;
  }
  // The host's table was changed in place, so its own function is put back once the cases are
  // done.
  objects.vmapName = hostName;
  // Map indexes start one below the popup rows, so row 0 carried over without a check would ask
  // the host for index -1.
  EXPECT_TRUE(std::all_of(asked.begin(), asked.end(), [](int i) { return i >= 0; }));
  EXPECT_EQ(meshes().liveRecords(), 0);
}

TEST_F(HostLayerCopy, AutomaticSizingFitsTheSurfacesPolygons) {
  LWItemID box = scene().addObject("Box", "Box.lwo", "Box.lwo");
  const HostSurfaceID skin = scene().addSurface("Skin", "Box.lwo");
  const HostSurfaceID empty = scene().addSurface("Empty", "Box.lwo");
  // Shares the name Skin with the first surface but belongs to another file, so matching polygons
  // by surface name alone would size it too.
  const HostSurfaceID lost = scene().addSurface("Skin", "Gone.lwo");
  auto quad = [&](LWItemID l, std::array<float, 3> lo, std::array<float, 3> hi, const char* surface) {
    // Three corners are enough, since lo and hi by themselves already fix the polygon's bounds.
    std::vector<st_GCoreVertex*> v = {meshes().addVertex(l, lo), meshes().addVertex(l, {hi[0], lo[1], lo[2]}),
                                      meshes().addVertex(l, hi)};
    meshes().addPolygon(l, v, surface);
  };
  // x -1..3, y 0..2, z -0.5..0.5 over layers 0 and 2; another surface far away.
  quad(box, {-1, 0, -0.5f}, {1, 2, 0.5f}, "Skin");
  quad(box, {50, 50, 50}, {60, 60, 60}, "Other");
  // Only this layer reaches x = 3. No polygon is put in layer 1, so the sizing has to carry on
  // past it.
  quad(simhost::Meshes::layer(box, 2), {0, 1, 0}, {3, 1.5f, 0}, "Skin");

  struct Case {
    Type type;
    HostSurfaceID surface;
    bool sized;
  } cases[] = {
      {Type::Shader, skin, true},
      {Type::Shader, empty, false},       // no polygon of the surface
      {Type::Shader, lost, false},        // no such object
      {Type::TextureLayer, skin, false},  // shaders only
      {Type::Node, skin, false},
  };
  for (const Case& c : cases) {
    TestPlugin p(c.type, c.surface);
    Texture& t = *p.instance.getTexture();
    p.autoSize();
    // The size is the extent on each axis: 3 - (-1) = 4, 2 - 0 = 2 and 0.5 - (-0.5) = 1. The
    // position is the middle, with x at (-1 + 3) / 2 = 1. Counting the polygon of "Other" would
    // stretch x up to 60. Cases that are not sized keep the starting size of 1 and position of 0.
    const Vec size = c.sized ? Vec{4, 2, 1} : Vec{1, 1, 1};
    const Vec centre = c.sized ? Vec{1, 1, 0} : Vec{0, 0, 0};
    EXPECT_EQ(vec(t.getSize()), size) << c.type;
    EXPECT_EQ(vec(t.getPosition()), centre) << c.type;
    for (int k = 0; k < 3; ++k) {
      // The host's parameters must carry the same numbers as the object, component by component,
      // whether or not sizing took place.
      EXPECT_EQ(hostValue(t.getSize(), k), size[static_cast<std::size_t>(k)]);
      EXPECT_EQ(hostValue(t.getPosition(), k), centre[static_cast<std::size_t>(k)]);
    }
  }
  // This covers the cases that found nothing too: a mesh record opened during a fruitless search
  // must also have been closed.
  EXPECT_EQ(meshes().liveRecords(), 0);
}

}  // namespace
