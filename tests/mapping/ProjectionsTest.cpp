// The projections of a placement: the projection proper of each kind from tables of
// texture points, the placement transform, the entries and their threads.
#include <gtest/gtest.h>

#include <cmath>
#include <memory>
#include <thread>
#include <vector>

#include "MappingFixture.h"
#include "mapping/CubicProjection.h"
#include "mapping/CylindricalProjection.h"
#include "mapping/FrontProjection.h"
#include "mapping/PlanarProjection.h"
#include "mapping/SphericalProjection.h"

namespace {

// Compares projections with numbers worked out by hand, one layer at a time. The lower-case
// evaluate runs the bare projection on a point already in texture space, placed applies the
// centre, orientation and rotation, and the Evaluate overloads are the entries for shaders,
// texture layers and nodes. Settings made on the texture reach its projection at NewTime, so a
// test that changes one calls NewTime before it samples. A SpotGeometry brings the spot size in
// and carries coordinates, tangents and scales out, so each sample starts with a fresh one.
constexpr double kPi = 3.14159265358979323846;
using Point = TextureProjection::Point;
using Vec = hkit::Vector3<double>;

// A failure in here is reported at these lines and not at the caller's, which is why callers with
// several checks wrap them in a SCOPED_TRACE.
void expectVec(const Vec& a, const Vec& b, double eps = 1e-12) {
  EXPECT_NEAR(a.x, b.x, eps);
  EXPECT_NEAR(a.y, b.y, eps);
  EXPECT_NEAR(a.z, b.z, eps);
}

// One projection proper from a texture point with an axis and sizes.
struct ProperCase {
  const char* what;
  Texture::TxType type;
  // 0, 1 and 2 are X, Y and Z. The row with 7 shows that a value outside this range is taken as Z.
  int axis;
  // Used for the scales and, through its sign, for the direction on curved kinds. The point is not
  // divided by it here: planar X with z = 0.1 and a size of 0.5 gives u = 0.1 + 0.5 = 0.6.
  Vec size;
  Point p;
  // The spot size before the call. Where it is 0.1 in the curved rows, the expected scales shrink
  // with it.
  double spot;
  // Before any wrapping, so a longitude may be negative: -3 pi / 4 over a full turn of 2 pi is
  // -0.375.
  double u, v;
  // Directions of growing u and v, of unit length, or zero where none exists, as at the pole of
  // the sphere.
  Vec uTangent, vTangent;
  // The spot size is 1 afterwards in all rows, even where 0.1 went in, because the scales have
  // already taken it up.
  double uScale, vScale, spotAfter;
};

// Half of a 0.1 spot seen from distance 1 on the unit sphere. The rows divide the angle by 2 pi
// for the longitude, a full turn, and by pi for the latitude, half a turn.
const double kAtan05 = std::atan(0.05);

// Planar Z shows the pattern: u = 0.25 + 0.5 = 0.75, and v runs downwards, 0.5 - (-0.1) = 0.6. On
// the cylinder the longitude scale is the angle of half the spot at the point's distance, over 2
// pi; for (0, 0.2, 1) that distance is the root of 1.04. A row with an unlike pair of sizes guards
// against scales that cancel to zero.
const ProperCase kProperCases[] = {
    {"planar Z, whatever z", Texture::Planar, 2, {1, 1, 1}, {0.25, -0.1, 3}, 1, 0.75, 0.6, {1, 0, 0}, {0, -1, 0}, 1, 1, 1},
    {"planar axis 7 acts as Z", Texture::Planar, 7, {1, 1, 1}, {0.25, -0.1, -9}, 1, 0.75, 0.6, {1, 0, 0}, {0, -1, 0}, 1, 1, 1},
    {"planar X: scales over |sz| and |sy|", Texture::Planar, 0, {2, 4, 0.5}, {0, 0.25, 0.1}, 1, 0.6, 0.25, {0, 0, 1}, {0, -1, 0}, 2, 0.25, 1},
    {"planar Y", Texture::Planar, 1, {-0.5, 1, 4}, {0.1, 5, 0.2}, 1, 0.6, 0.3, {1, 0, 0}, {0, 0, -1}, 2, 0.25, 1},
    {"cubic picks X by the point", Texture::Cubic, 2, {1, 1, 1}, {1, 1, 0.5}, 1, 1.0, -0.5, {0, 0, 1}, {0, -1, 0}, 1, 1, 1},
    {"cylindrical Y on the front", Texture::Cylindrical, 1, {1, 1, 1}, {0, 0.2, 1}, 1, 0, 0.3, {-1, 0, 0}, {0, -1, 0}, std::atan(1 / (2 * std::sqrt(1.04))) / (2 * kPi), 1, 1},
    {"cylindrical Y, t = -3 pi / 4", Texture::Cylindrical, 1, {1, 1, 1}, {0.5, 0, -0.5}, 0.1, -0.375, 0.5, {std::sqrt(0.5), 0, std::sqrt(0.5)}, {0, -1, 0}, std::atan(0.1 / (2 * std::sqrt(0.5))) / (2 * kPi), 0.1, 1},
    {"cylindrical Z tangents", Texture::Cylindrical, 2, {1, 1, 1}, {1, 0, 0.3}, 1, -0.25, 0.2, {0, -1, 0}, {0, 0, -1}, std::atan(1 / (2 * std::sqrt(1.09))) / (2 * kPi), 1, 1},
    {"cylindrical X", Texture::Cylindrical, 0, {1, 1, 1}, {0.1, 0, 1}, 1, 0.25, 0.4, {0, -1, 0}, {-1, 0, 0}, std::atan(1 / (2 * std::sqrt(1.01))) / (2 * kPi), 1, 1},
    // Opposite signs: the scale uses |sx| + |sz|, not a sum that cancels.
    {"cylindrical Y, sizes of opposite signs", Texture::Cylindrical, 1, {1, 2, -1}, {0, 0, -1}, 1, 0, 0.5, {1, 0, 0}, {0, -1, 0}, std::atan(0.5) / (2 * kPi), 0.5, 1},
    {"spherical Y front", Texture::Spherical, 1, {1, 1, 1}, {0, 0, 1}, 0.1, 0, 0.5, {-1, 0, 0}, {0, -1, 0}, kAtan05 / (2 * kPi), kAtan05 / kPi, 1},
    {"spherical Y side", Texture::Spherical, 1, {1, 1, 1}, {1, 0, 0}, 0.1, -0.25, 0.5, {0, 0, 1}, {0, -1, 0}, kAtan05 / (2 * kPi), kAtan05 / kPi, 1},
    {"spherical Y pole", Texture::Spherical, 1, {1, 1, 1}, {0, 1, 0}, 0.1, 0, 0, {0, 0, 0}, {0, 0, 0}, kAtan05 / (2 * kPi), kAtan05 / kPi, 1},
    {"spherical Z", Texture::Spherical, 2, {1, 1, 1}, {0, -1, 0}, 0.1, 0, 0.5, {-1, 0, 0}, {0, 0, -1}, kAtan05 / (2 * kPi), kAtan05 / kPi, 1},
    {"spherical with a negative size flips", Texture::Spherical, 1, {-1, 1, 1}, {1, 0, 0}, 0.1, 0.25, 0.5, {0, 0, 1}, {0, -1, 0}, kAtan05 / (2 * kPi), kAtan05 / kPi, 1},
};

class Projections : public Placement {};

TEST_F(Projections, TheProjectionProperOfEachKind) {
  for (const ProperCase& c : kProperCases) {
    SCOPED_TRACE(c.what);
    use(c.type);
    SpotGeometry s(c.spot);
    // Passes the address of x as an array of three sizes, which relies on the vector keeping x, y
    // and z next to each other.
    ASSERT_TRUE(projection().evaluate(c.p, s, c.axis, &c.size.x));
    EXPECT_NEAR(s.uv.u, c.u, 1e-12);
    EXPECT_NEAR(s.uv.v, c.v, 1e-12);
    expectVec(s.UTangent, c.uTangent);
    expectVec(s.VTangent, c.vTangent);
    EXPECT_NEAR(s.UScale, c.uScale, 1e-12);
    EXPECT_NEAR(s.VScale, c.vScale, 1e-12);
    // Compared exactly, since the value is stored and not computed with rounding.
    EXPECT_EQ(s.spotSize, c.spotAfter);
  }
}

// On the axis the radius is 0, so dividing a tangent by its length would give NaN. Both points,
// one half way up the axis and one at the origin, must still succeed with finite results.
TEST_F(Projections, CurvedProjectionsOnTheirAxis) {
  const Vec one{1, 1, 1};
  for (Texture::TxType type : {Texture::Cylindrical, Texture::Spherical}) {
    use(type);
    for (const Point& p : {Point{0, 0.5, 0}, Point{0, 0, 0}}) {
      SpotGeometry s(0.1);
      ASSERT_TRUE(projection().evaluate(p, s, 1, &one.x));
      for (double t : {s.UTangent.x, s.UTangent.y, s.UTangent.z, s.VTangent.x, s.VTangent.y, s.VTangent.z})
        EXPECT_TRUE(std::isfinite(t)) << "a tangent without a direction is zero";
      EXPECT_TRUE(std::isfinite(s.uv.u) && std::isfinite(s.uv.v));
    }
  }
}

// The component with the largest absolute value wins. On a tie Z goes first and X comes before Y:
// (1, 1, 0.5) gives X, (1, 2, -2) gives Z, and the zero vector gives Z.
TEST(CubicAxis, TiesAndSigns) {
  struct {
    Vec v;
    Texture::TxAxis axis;
  } cases[] = {{{1, 1, 0.5}, Texture::AxisX},   {{1, 1, 1}, Texture::AxisZ},     {{0.2, 0.5, 0.5}, Texture::AxisZ},
               {{-3, 1, 2}, Texture::AxisX},    {{0.1, -0.5, 0.2}, Texture::AxisY}, {{0, 0, 0}, Texture::AxisZ},
               {{1, 2, -2}, Texture::AxisZ},    {{2, 1, -2}, Texture::AxisZ}};
  for (const auto& c : cases) EXPECT_EQ(CubicProjection::cubicTextureAxis(c.v), c.axis) << c.v.x << c.v.y << c.v.z;
}

TEST_F(Projections, PlacementTransformAndRotation) {
  // Heading pi / 2: rows (0, 0, -1), (0, 1, 0), (1, 0, 0); +X from the centre maps to
  // (0, 0, -1), +Z to (1, 0, 0).
  place(texture->getRotation(), kPi / 2, 0, 0);
  place(texture->getPosition(), 1, 2, 3);
  // The placement is set before this call, so the projection is prepared with it.
  use(Texture::Planar);
  const TextureProjection& p = projection();
  const double rows[3][3] = {{0, 0, -1}, {0, 1, 0}, {1, 0, 0}};
  for (int r = 0; r < 3; ++r)
    for (int c = 0; c < 3; ++c) EXPECT_NEAR(p.rotationMatrix[r][c], rows[r][c], 1e-15);
  EXPECT_EQ(p.rotationMatrix[3][3], 1.0);
  Vec d;
  const double alongX[3] = {2, 2, 3}, alongZ[3] = {1, 2, 4};
  // The second call overwrites d, so the check at the end sees (1, 2, 4) - (1, 2, 3) = (0, 0, 1),
  // the offset before rotation.
  const Point a = p.placed(alongX, d), b = p.placed(alongZ, d);
  expectVec({a.x, a.y, a.z}, {0, 0, -1}, 1e-15);
  expectVec({b.x, b.y, b.z}, {1, 0, 0}, 1e-15);
  {
    SCOPED_TRACE("d is the centre-relative point");
    expectVec(d, {0, 0, 1});
  }
}

TEST_F(Projections, SizeAndWorldCoordinates) {
  place(texture->getSize(), 0.5, 2, 1);
  use(Texture::Planar);  // axis X: u along z, v along y
  texture->setAxis(2);
  texture->NewTime(0);
  LWShaderAccess a{};
  // The object and world positions differ, so the resulting u tells which of them was read: 0.1 /
  // 0.5 + 0.5 = 0.7 against 0.2 / 0.5 + 0.5 = 0.9.
  a.objectPos[0] = 0.1;
  a.worldPos[0] = 0.2;
  SpotGeometry s(1.0);
  double w = 0;
  ASSERT_TRUE(projection().Evaluate(&a, s, w));
  EXPECT_DOUBLE_EQ(s.uv.u, 0.1 / 0.5 + 0.5) << "object position while world coordinates are off";
  // 1 / 0.5 with a spot of 1.
  EXPECT_EQ(s.UScale, 2.0) << "a size below 1 doubles the scale";
  texture->setWorldCoordinates(1);
  // The world coordinates flag is taken over here; sampling before this call would still use the
  // object position.
  texture->NewTime(0);
  SpotGeometry t(1.0);
  ASSERT_TRUE(projection().Evaluate(&a, t, w));
  EXPECT_DOUBLE_EQ(t.uv.u, 0.2 / 0.5 + 0.5);
}

TEST_F(Projections, ReferenceObjectOrientsAndCentres) {
  // Heading pi / 2 turns right to (0, 0, -1) and forward to (1, 0, 0).
  LWItemID ref = scene().addItem(hostapi::kObjectItem, "Ref");
  scene().setPosition(ref, {5, 0, 0});
  scene().setRotation(ref, {kPi / 2, 0, 0});
  texture->getReferenceObject().setID(ref);
  use(Texture::Planar);
  {
    SCOPED_TRACE("the reference object's position");
    expectVec(projection().centre, {5, 0, 0});
  }
  Vec d;
  // Relative to the reference object this is (1, 0, 0). It is at right angles to the right and up
  // axes and lies along forward, so it lands on +Z.
  const double at[3] = {6, 0, 0};
  Point p = projection().placed(at, d);
  {
    SCOPED_TRACE("d maps to (d . R, d . U, d . F)");
    expectVec({p.x, p.y, p.z}, {0, 0, 1});
  }
  // Under a parent with the same heading the host's axes of both are turned, and the
  // orientation takes the item's and then the parent's.
  LWItemID parentItem = scene().addItem(hostapi::kObjectItem, "Parent");
  scene().setParent(ref, parentItem);
  scene().setRotation(parentItem, {kPi / 2, 0, 0});
  // The object's own heading is now 0, so its axes in the world are turned by the parent alone,
  // and the parent's axes equally. Applying both takes (1, 0, 0) to (0, 0, 1) and then to (-1, 0,
  // 0).
  scene().setRotation(ref, {0, 0, 0});
  texture->NewTime(0);
  p = projection().placed(at, d);
  expectVec({p.x, p.y, p.z}, {-1, 0, 0});
  // Without a reference object: the identity and the texture's position.
  texture->getReferenceObject().setID(nullptr);
  place(texture->getPosition(), 1, 1, 1);
  texture->NewTime(0);
  // Exact equality, because without a reference object the identity is stored and no axes are
  // computed. A leftover from the reference object used before would show here.
  EXPECT_EQ(projection().orientation, hkit::Matrix4x4<double>::identity());
  expectVec(projection().centre, {1, 1, 1});
}

// A host whose reference object reports a right axis of length 0 (a scaled-flat item).
LWItemInfo flatItems;

TEST_F(Projections, AReferenceAxisWithoutLengthKeepsTheIdentityColumn) {
  LWItemID ref = scene().addItem(hostapi::kObjectItem, "Flat");
  // Starts from the host's own table, so the other entries keep working and just the axis query is
  // replaced.
  flatItems = *static_cast<LWItemInfo*>(simhost::Host::globalLookup(hostapi::kItemInfoGlobal, 0));
  // Zeroes the vector first, so any parameter other than up and forward, right included, comes
  // back without length.
  flatItems.param = [](LWItemID, int which, HostTime, HostVector v) {
    v[0] = v[1] = v[2] = 0;
    if (which == hostapi::kParamUp) v[2] = 2;       // up along +Z, not of unit length
    if (which == hostapi::kParamForward) v[1] = -3;  // forward along -Y
  };
  host.provide(hostapi::kItemInfoGlobal, &flatItems);
  texture->getReferenceObject().setID(ref);
  use(Texture::Planar);
  const hkit::Matrix4x4<double>& o = projection().orientation;
  // The axes are the columns. Right has no length and keeps (1, 0, 0); up is normalised from (0,
  // 0, 2) to (0, 0, 1) and forward from (0, -3, 0) to (0, -1, 0). Dividing by the zero length
  // would fill the first column with NaN.
  const double expected[3][3] = {{1, 0, 0}, {0, 0, -1}, {0, 1, 0}};
  for (int r = 0; r < 3; ++r)
    for (int c = 0; c < 3; ++c) EXPECT_EQ(o[r][c], expected[r][c]) << r << "," << c;
}

TEST_F(Projections, EntriesAndTheWrapStep) {
  place(texture->getFalloff().getVector(), 1, 1, 1);
  texture->setTiling(0, 0);
  use(Texture::Planar);
  texture->setAxis(2);
  texture->NewTime(0);
  LWShaderAccess a{};
  a.objectPos[0] = 0.75;  // u = 1.25: reset refuses
  a.objectPos[1] = 0.25;
  SpotGeometry s(1.0);
  // Starts at a value the falloff cannot give, so the 0 below proves that it was written: 1 -
  // (0.75 + 0.25) = 0.
  double w = -1;
  EXPECT_FALSE(projection().Evaluate(&a, s, w));
  EXPECT_DOUBLE_EQ(w, 0.0) << "the falloff is written even when the projection fails";
  LWNodalAccess n{};
  n.objectPos[0] = 0.75;
  n.objectPos[1] = 0.25;
  // The clone belongs to the caller, hence the unique_ptr. It brings along the reset tiling, which
  // is why the same point is refused.
  std::unique_ptr<TextureProjection> clone(texture->GetProjectionClone());
  SpotGeometry t(1.0);
  EXPECT_FALSE(clone->Evaluate(&n, t)) << "a node sample fails like a shader sample";
  // The texture layer's entry: the host's point, axis and sizes; no transform.
  const double sizes[3] = {2, 2, 2};
  SpotGeometry l(1.0);
  // Axis 1 reads x and z: u = 0.2 + 0.5 = 0.7 and v = 0.5 - 0. The second point holds absurd
  // values to show that a planar projection ignores it. The reset tiling from above does not
  // reject here.
  ASSERT_TRUE(projection().Evaluate(Point{0.2, 0.2, 0}, Point{99, 99, 99}, 1, sizes, l));
  EXPECT_DOUBLE_EQ(l.uv.u, 0.7);
  EXPECT_DOUBLE_EQ(l.uv.v, 0.5);
  EXPECT_EQ(l.UScale, 0.5);
  // The projection still has the texture's axis and, below, its size of 1. Storing the host's
  // arguments would change later shader samples.
  EXPECT_EQ(projection().axis, 2) << "the host's axis is not stored";
  EXPECT_EQ(projection().size.x, 1.0);
}

TEST_F(Projections, NodeClonesRebuildTheirRotation) {
  use(Texture::Planar);
  texture->setAxis(2);
  texture->NewTime(0);
  std::unique_ptr<TextureProjection> clone(texture->GetProjectionClone());
  // Changes the clone's angles and calls no NewTime. The node entry must build the matrix from
  // them itself: the point's 0.25 along Z becomes 0.25 along X, so u = 0.75.
  clone->rotation = {kPi / 2, 0, 0};
  LWNodalAccess n{};
  n.objectPos[2] = 0.25;  // +Z maps to texture +X with heading pi / 2
  SpotGeometry s(1.0);
  ASSERT_TRUE(clone->Evaluate(&n, s));
  EXPECT_NEAR(s.uv.u, 0.75, 1e-15);
  LWShaderAccess a{};
  a.objectPos[2] = 0.25;
  SpotGeometry t(1.0);
  double w;
  ASSERT_TRUE(projection().Evaluate(&a, t, w));
  // The same point through the unrotated projection has x = 0, so u stays at 0.5. Changing a clone
  // must not reach the projection it came from.
  EXPECT_EQ(t.uv.u, 0.5) << "the texture's own projection keeps the matrix of its NewTime";
}

TEST_F(Projections, CubicShaderAndNodeForms) {
  use(Texture::Cubic);
  LWShaderAccess a{};
  // Point and normal name different axes, so the tangents reveal which one chose the face. (0, 0,
  // 1) is the u direction of planar X and (1, 0, 0) that of planar Z.
  a.objectPos[0] = 0.3;  // the point says X
  a.normalBeforeBump[2] = 1;  // the normal says Z
  SpotGeometry s(1.0);
  double w;
  ASSERT_TRUE(projection().Evaluate(&a, s, w));
  EXPECT_EQ(s.UTangent, (Vec{0, 0, 1})) << "world coordinates off: by the point";
  texture->setWorldCoordinates(1);
  texture->NewTime(0);
  a.worldPos[0] = 0.3;
  SpotGeometry t(1.0);
  ASSERT_TRUE(projection().Evaluate(&a, t, w));
  EXPECT_EQ(t.UTangent, (Vec{1, 0, 0})) << "on: by the normal";
  LWNodalAccess n{};
  n.worldPos[0] = 0.3;
  // A negative component still picks Y, as the sign plays no part in the choice.
  n.normal[1] = -1;
  std::unique_ptr<TextureProjection> clone(texture->GetProjectionClone());
  SpotGeometry u(1.0);
  ASSERT_TRUE(clone->Evaluate(&n, u));
  EXPECT_EQ(u.VTangent, (Vec{0, 0, -1})) << "nodes: always by the normal";
}

TEST_F(Projections, RepeatAndResetOnCurvedLongitudes) {
  use(Texture::Cylindrical);
  texture->setAxis(1);
  texture->NewTime(0);
  LWShaderAccess a{};
  a.objectPos[0] = 0.5;
  a.objectPos[2] = -0.5;
  SpotGeometry s(0.1);
  double w;
  ASSERT_TRUE(projection().Evaluate(&a, s, w));
  // The raw longitude is -0.375, as in the table of cases; repeating adds a whole turn and gives
  // 0.625.
  EXPECT_DOUBLE_EQ(s.uv.u, 0.625);
  // Resets u and keeps repeating v. The test is made on the raw longitude: wrapping it to 0.625
  // first would let the sample pass.
  texture->setTiling(0, 1);
  texture->NewTime(0);
  SpotGeometry t(0.1);
  EXPECT_FALSE(projection().Evaluate(&a, t, w)) << "reset rejects a negative longitude";
}

// ---- front ----

class Front : public Placement {
 protected:
  // The base fixture goes first, as the scene has to be ready before a camera can be added. The
  // frame is twice as wide as high, which gives the aspect of 2 used below.
  void SetUp() override {
    Placement::SetUp();
    camera = scene().addItem(hostapi::kCameraItem, "Camera");
    scene().setResolution(camera, 400, 200);
    scene().setZoomFactor(camera, 2.0);
  }
  // Sets the world position alone and leaves the object position at zero, so the Front tests
  // depend on this projection reading world space.
  bool sample(const Point& world, SpotGeometry& s) {
    LWShaderAccess a{};
    a.worldPos[0] = world.x;
    a.worldPos[1] = world.y;
    a.worldPos[2] = world.z;
    double w;
    return projection().Evaluate(&a, s, w);
  }
  LWItemID camera = nullptr;
};

TEST_F(Front, StraightAheadIsTheCentre) {
  scene().setPosition(camera, {1, 2, -10});
  use(Texture::Front);
  SpotGeometry s(0.2);
  // The point lies 10 in front of the camera on its line of sight, so both offsets are 0 and both
  // coordinates are 0.5.
  ASSERT_TRUE(sample({1, 2, 0}, s));
  EXPECT_NEAR(s.uv.u, 0.5, 1e-12);
  EXPECT_NEAR(s.uv.v, 0.5, 1e-12);
  {
    SCOPED_TRACE("the camera's right axis goes to V");
    expectVec(s.VTangent, {1, 0, 0});
  }
  expectVec(s.UTangent, {0, 1, 0});
  const auto& f = static_cast<const FrontProjection&>(projection());
  double h, v;
  auto* ci = static_cast<LWCameraInfo*>(simhost::Host::globalLookup(hostapi::kCameraInfoGlobal, 0));
  // Takes the view angles from the host, so the expected scales do not depend on the projection's
  // own arithmetic.
  ci->fovAngles(camera, 0, &h, &v);
  // Half the spot, 0.1, seen from a distance of 10, as a share of the whole view angle.
  EXPECT_NEAR(s.UScale, std::atan2(0.1, 10) / h, 1e-12);
  EXPECT_NEAR(s.VScale, std::atan2(0.1, 10) / v, 1e-12);
  EXPECT_EQ(s.spotSize, 1.0);
  EXPECT_EQ(f.aspect, 2.0);
  // Off to the right: the aspect divides the horizontal offset.
  SpotGeometry r(0.2);
  ASSERT_TRUE(sample({6, 2, 0}, r));
  // Zoom 2, offset 5, depth 10 and aspect 2 give 0.5 + 0.5 x 2 x 5 / 20 = 0.75.
  EXPECT_NEAR(r.uv.u, 0.5 + 0.5 * 2 * 5 / (10 * 2.0), 1e-12);
}

TEST_F(Front, AFixedTimeIgnoresLaterCameraMoves) {
  scene().setPosition(camera, {0, 0, -10}, 0.0);
  scene().setPosition(camera, {3, 0, -10}, 1.0);
  texture->setFixedProjection(1);
  // Prepared for time 1, where the camera stands at x = 3. The fixed setting must make it look the
  // camera up at time 0 all the same.
  use(Texture::Front, 1.0);
  SpotGeometry s(0.1);
  ASSERT_TRUE(sample({0, 0, 0}, s));
  EXPECT_NEAR(s.uv.u, 0.5, 1e-12) << "the camera as it stood at time 0";
  texture->setFixedProjection(0);
  texture->NewTime(1.0);
  SpotGeometry t(0.1);
  ASSERT_TRUE(sample({0, 0, 0}, t));
  // Now the camera at x = 3 counts, so the origin lies to its left and u falls below the middle.
  EXPECT_LT(t.uv.u, 0.5);
}

TEST_F(Front, TheReferenceCameraAndTheEntries) {
  LWItemID other = scene().addItem(hostapi::kCameraItem, "Other");
  // Away from the fixture's camera, which stays at the origin: the point (4, 0, 5) is straight
  // ahead of this one alone, so u = 0.5 shows which camera was used.
  scene().setPosition(other, {4, 0, -1});
  texture->getReferenceCamera().setID(other);
  texture->setTiling(0, 0);
  place(texture->getFalloff().getVector(), 0.1, 0, 0);
  use(Texture::Front);
  SpotGeometry s(0.1);
  ASSERT_TRUE(sample({4, 0, 5}, s));
  EXPECT_NEAR(s.uv.u, 0.5, 1e-12);
  // The texture layer's entry: no wrap step, so reset tiling does not apply.
  SpotGeometry l(0.1);
  const double sizes[3] = {1, 1, 1};
  // The first point, in texture space, is left empty: the front projection works from the second,
  // the world position, which is far outside the frame to the right.
  ASSERT_TRUE(projection().Evaluate(Point{}, Point{40, 0, 0}, 0, sizes, l));
  EXPECT_GT(l.uv.u, 1.0);
  // The shader entry: the falloff of the world position itself.
  LWShaderAccess a{};
  a.worldPos[0] = 40;
  SpotGeometry t(0.1);
  double w = -1;
  EXPECT_FALSE(projection().Evaluate(&a, t, w)) << "reset rejects outside the frame";
  EXPECT_DOUBLE_EQ(w, 0.0) << "1 - 40 x 0.1, limited";
}

TEST_F(Front, NoFrameNoSample) {
  use(Texture::Planar);
  // Freshly built from another kind: no camera yet.
  texture->SetProjection(Texture::Front);
  SpotGeometry s(0.1);
  EXPECT_FALSE(sample({0, 0, 1}, s));
  texture->NewTime(0);
  EXPECT_TRUE(sample({0, 0, 1}, s));
  // A height of 0 would make the aspect a division by zero.
  scene().setResolution(camera, 400, 0);
  texture->NewTime(0);
  SpotGeometry t(0.1);
  EXPECT_FALSE(sample({0, 0, 1}, t)) << "a frame height of 0";
  // The frame is made valid again before the zoom is changed, so the next refusal has a single
  // cause.
  scene().setResolution(camera, 400, 200);
  // An infinite zoom narrows the view angle to 0, by which the spot scales would be divided.
  scene().setZoomFactor(camera, std::numeric_limits<double>::infinity());
  texture->NewTime(0);
  SpotGeometry u(0.1);
  EXPECT_FALSE(sample({0, 0, 1}, u)) << "a field of view of 0";
}

TEST_F(Front, TheModellerHasNoFrontProjection) {
  // Prepared in Layout first, so the projection has a valid camera. After the change of host kind
  // the next NewTime must drop it and not keep the old one.
  use(Texture::Front);
  host.setSystemID(simhost::Host::kModeler);
  hkit::SetSuperGlobal(&simhost::Host::globalLookup);
  texture->NewTime(0);
  SpotGeometry s(0.1);
  EXPECT_FALSE(sample({0, 0, 1}, s));
}

TEST_F(Front, CopiesTakeTheCamera) {
  scene().setPosition(camera, {1, 0, -2});
  use(Texture::Front);
  // Two ways of copying are covered: the clone made by the texture, and copy into a projection
  // that was built on its own and has no camera yet.
  std::unique_ptr<TextureProjection> clone(texture->GetProjectionClone());
  const auto& a = static_cast<const FrontProjection&>(projection());
  const auto& b = static_cast<const FrontProjection&>(*clone);
  EXPECT_EQ(b.world2Screen, a.world2Screen);
  EXPECT_EQ(b.cameraPosition, a.cameraPosition);
  EXPECT_EQ(b.aspect, a.aspect);
  FrontProjection fresh(texture.get());
  fresh.copy(a);
  EXPECT_EQ(fresh.inverseVerticalAngle, a.inverseVerticalAngle);
  // Without this flag the copy would refuse its samples although all the camera values had
  // arrived.
  EXPECT_TRUE(fresh.cameraValid);
}

// ---- threads ----

TEST_F(Projections, ManyThreadsGiveTheSerialResults) {
  // The front projection needs a camera; the other kinds do not use it.
  scene().addItem(hostapi::kCameraItem, "Camera");
  place(texture->getRotation(), 0.3, -0.2, 0.1);
  place(texture->getSize(), 2, 3, 0.5);
  place(texture->getFalloff().getVector(), 0.2, 0.1, 0.3);
  for (Texture::TxType type :
       {Texture::Planar, Texture::Cylindrical, Texture::Spherical, Texture::Cubic, Texture::Front}) {
    SCOPED_TRACE(type);
    use(type);
    constexpr int kSamples = 2000;
    auto run = [&](int i, double* out) {
      LWShaderAccess a{};
      // Repeatable points from a sine, so both runs see the same input. Adding 5 to z keeps it
      // between 2 and 8, in front of the camera at the origin.
      for (int k = 0; k < 3; ++k) a.objectPos[k] = a.worldPos[k] = std::sin(i * 0.37 + k) * 3 + (k == 2 ? 5 : 0);
      a.normalBeforeBump[i % 3] = 1;
      SpotGeometry s(0.01);
      double w = 0;
      const bool ok = projection().Evaluate(&a, s, w);
      // A failed sample stores -1 in place of its coordinates, so a difference in success between
      // the runs shows up as well.
      out[0] = ok ? s.uv.u : -1;
      out[1] = ok ? s.uv.v : -1;
      out[2] = s.UScale + s.VScale + w;
    };
    // Three results per sample, allocated up front: the threads write to separate slots and the
    // vector never grows under them, so no lock is needed.
    std::vector<double> serial(3 * kSamples), parallel(3 * kSamples);
    for (int i = 0; i < kSamples; ++i) run(i, &serial[3 * static_cast<std::size_t>(i)]);
    std::vector<std::thread> threads;
    for (int t = 0; t < 4; ++t)
      threads.emplace_back([&, t] {
        // Thread t takes samples t, t + 4, t + 8 and so on. Neighbouring samples therefore run on
        // different threads, which brings out state shared inside the projection.
        for (int i = t; i < kSamples; i += 4) run(i, &parallel[3 * static_cast<std::size_t>(i)]);
      });
    for (auto& t : threads) t.join();
    // Exact equality, without a tolerance: the same operations on the same input give the same
    // bits, so any difference means that one sample disturbed another.
    EXPECT_EQ(parallel, serial);
  }
}

}  // namespace
