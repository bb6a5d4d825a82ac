/*
 * Holds one image placement: the host parameters, the plain settings and the projection object
 * that does the mapping. SetProjection replaces that object through getProjectionCopy, and both
 * Evaluate entries hand their sample to it unchanged. NewTime or ProceduralNewTime comes before
 * the samples of a time, because they bring first the parameters and then the projection up to it.
 * Load and Save move the settings through one table of tagged blocks, while DataGet and DataSet
 * exchange them with the panel by control id and pass ids they do not handle to the falloff. The
 * UV map is identified by its name and a reference by its item id; their popup rows are derived
 * from these when the panel asks.
 */
#include "mapping/Texture.h"

#include <memory>
#include <stdexcept>

#include "framework/ItemInfo.h"
#include "framework/LWMessage.h"
#include "framework/LightWave.h"
#include "framework/LoadState.h"
#include "framework/SaveState.h"
#include "framework/SceneObjects.h"
#include "mapping/CubicProjection.h"
#include "mapping/CylindricalProjection.h"
#include "mapping/FrontProjection.h"
#include "mapping/PlanarProjection.h"
#include "mapping/SphericalProjection.h"
#include "mapping/TextureProjection.h"
#include "mapping/UVProjection.h"

namespace {

constexpr double kPi = 3.141592653589793;
// Combined by bitwise or with a parameter kind to make it a three-component vector.
constexpr int kVector = hostapi::kParmVector;

// The blocks in this order are also the find-block table.
const LWBlockIdent kBlocks[] = {
    {hostapi::fourCC('S', 'I', 'Z', 'E'), "Size"},
    {hostapi::fourCC('C', 'N', 'T', 'R'), "Position"},
    {hostapi::fourCC('R', 'O', 'T', 'A'), "Rotation"},
    {hostapi::fourCC('A', 'X', 'I', 'S'), "Axis"},
    {hostapi::fourCC('P', 'R', 'O', 'J'), "ProjectionType"},
    {hostapi::fourCC('W', 'T', 'I', 'L'), "WidthTile"},
    {hostapi::fourCC('H', 'T', 'I', 'L'), "HeightTile"},
    {hostapi::fourCC('W', 'W', 'R', 'P'), "WidthWrap"},
    {hostapi::fourCC('H', 'W', 'R', 'P'), "HeightWrap"},
    {hostapi::fourCC('F', 'A', 'L', 'L'), "Falloff"},
    {hostapi::fourCC('S', 'P', 'C', 'E'), "WorldCoordinates"},
    {hostapi::fourCC('F', 'I', 'X', 'D'), "Fixed"},
    {hostapi::fourCC('R', 'E', 'F', 'O'), "ReferenceObject"},
    {hostapi::fourCC('R', 'E', 'F', 'C'), "ReferenceCamera"},
    {hostapi::fourCC('U', 'V', 'M', 'O'), "UVMap"},
    {hostapi::fourCC('T', 'I', 'M', 'E'), "FixedTime"},
    {hostapi::fourCC('S', 'E', 'T', 'O'), "SegmentTop"},
    {hostapi::fourCC('S', 'E', 'L', 'E'), "SegmentLeft"},
    {hostapi::fourCC('S', 'E', 'W', 'I'), "SegmentWidth"},
    {hostapi::fourCC('S', 'E', 'H', 'E'), "SegmentHeight"},
    {hostapi::fourCC('U', 'M', 'U', 'L'), "U_Multiplier"},
    {hostapi::fourCC('V', 'M', 'U', 'L'), "V_Multiplier"},
    {hostapi::fourCC('F', 'T', 'I', 'M'), "FrontProjectionTime"},
    {hostapi::fourCC('U', 'O', 'F', 'F'), "U_Offset"},
    {hostapi::fourCC('V', 'O', 'F', 'F'), "V_Offset"},
    {0, nullptr},
};
// Indices into kBlocks, so both lists must keep the same order: AXIS is the fourth row and kAxis
// is 3. Swapping two entries in only one list would write settings under the wrong tag.
enum Block {
  kSize, kCentre, kRotation, kAxis, kProjection, kWidthTile, kHeightTile, kWidthWrap, kHeightWrap,
  kFalloff, kSpace, kFixed, kRefObject, kRefCamera, kUVMap, kFixedTime, kSegTop, kSegLeft, kSegWidth,
  kSegHeight, kUTiles, kVTiles, kFrontTime, kUOffset, kVOffset, kBlockCount
};
// The extra row is the zero terminator: 25 kinds need 26 rows. This catches a row added to one
// list only, but not two rows in a different order.
static_assert(sizeof(kBlocks) / sizeof(kBlocks[0]) == kBlockCount + 1);

// Turns a tag into its Block value by linear search. The terminator is outside the loop, and an
// unknown tag gives -1, which falls into the default case of the switch in Load.
int blockIndex(FourCC id) {
  for (int i = 0; i < kBlockCount; ++i)
    if (kBlocks[i].id == id) return i;
  return -1;
}

// Writes a whole block holding one 16-bit integer; the value is narrowed to short, which is ample
// for the types, modes and flags stored this way.
void writeI2(const hkit::SaveState& state, Block block, int value) {
  const short v = static_cast<short>(value);
  state.beginBlk(kBlocks[block], true);
  state.writeI2(&v, 1);
  state.endBlk();
}

// Leaves value untouched and returns false when the integer cannot be read, so callers assign a
// setting only on success and otherwise keep what they had.
bool readI2(const hkit::LoadState& state, int& value) {
  short v = 0;
  if (state.readI2(&v, 1) != 1) return false;
  value = v;  // sign-extended
  return true;
}

// The number of texture UV maps of the scene and the name of one.
int uvMapCount(const hkit::SceneObjects& objects) {
  // Without the host's table or its counting function the scene counts as having no maps, so loops
  // over the maps simply do not run.
  const LWObjectFuncs* f = objects.getGlobal();
  return f && f->numVMaps ? f->numVMaps(hostapi::kTextureVMap) : 0;
}
// The index counts from 0, whereas popup rows count from 1 because row 0 stands for no map. Null
// means the name is not available.
const char* uvMapName(const hkit::SceneObjects& objects, int index) {
  const LWObjectFuncs* f = objects.getGlobal();
  return f && f->vmapName ? f->vmapName(hostapi::kTextureVMap, index) : nullptr;
}

}  // namespace

// The three groups are built in the initialiser list because the vector parameters created in the
// body are attached to them.
Texture::Texture(const char*, const hkit::ChannelGroup& parent, const char* pluginName)
    : sizeGroup_("Scale", parent),
      positionGroup_("Position", parent),
      rotationGroup_("Rotation", parent),
      falloff_(parent, pluginName) {
  // A std::string must not be built from a null pointer, so a null plugin name becomes an empty
  // one.
  const std::string plugin = pluginName ? pluginName : "";
  const HostGroupID p = parent.getID();
  opacity_ = std::make_unique<hkit::VParm>(hostapi::kParmPercent, "Opacity", plugin, p, 1.0);
  size_ = std::make_unique<hkit::VParm>(hostapi::kParmDistance | kVector, "", plugin, sizeGroup_, hkit::Vector3<double>(1, 1, 1));
  position_ = std::make_unique<hkit::VParm>(hostapi::kParmDistance | kVector, "", plugin, positionGroup_,
                                            hkit::Vector3<double>(0, 0, 0));
  rotation_ = std::make_unique<hkit::VParm>(hostapi::kParmAngle | kVector, "", plugin, rotationGroup_,
                                            hkit::Vector3<double>(0, 0, 0));
  frontTime_ = std::make_unique<hkit::VParm>(hostapi::kParmFloat, "FrontProjectionTime", plugin, p, 0.0);
  uTiles_ = std::make_unique<hkit::VParm>(hostapi::kParmFloat, "WidthWrap", plugin, p, 1.0);
  vTiles_ = std::make_unique<hkit::VParm>(hostapi::kParmFloat, "HeightWrap", plugin, p, 1.0);
  uOffset_ = std::make_unique<hkit::VParm>(hostapi::kParmFloat, "UOffset", plugin, p, 0.0);
  vOffset_ = std::make_unique<hkit::VParm>(hostapi::kParmFloat, "VOffset", plugin, p, 0.0);
  segmentLeft_ = std::make_unique<hkit::VParm>(hostapi::kParmAngle, "Left", plugin, p, 0.0);
  segmentTop_ = std::make_unique<hkit::VParm>(hostapi::kParmAngle, "Top", plugin, p, 0.0);
  // Angles are in radians: the default segment spans a full turn in width and half a turn in
  // height, which is the whole sphere.
  segmentWidth_ = std::make_unique<hkit::VParm>(hostapi::kParmAngle, "Width", plugin, p, 2 * kPi);
  segmentHeight_ = std::make_unique<hkit::VParm>(hostapi::kParmAngle, "Height", plugin, p, kPi);
  // Must agree with the initial value of projectionType_, since SetProjection returns early for
  // the current type and would never replace a projection that did not match it.
  projection_ = std::make_unique<PlanarProjection>(this);
  tracker_.trackItem(referenceObject_);
  tracker_.trackItem(referenceCamera_);
}

// Has to be defined where TextureProjection is a complete type: the header only declares that
// class, and projection_ cannot delete its object without the definition.
Texture::~Texture() {
  // Parameters before their groups: the host wants a group empty when it goes.
  opacity_.reset();
  position_.reset();
  size_.reset();
  rotation_.reset();
  projection_.reset();
  vOffset_.reset();
  uOffset_.reset();
  uTiles_.reset();
  vTiles_.reset();
  frontTime_.reset();
  segmentLeft_.reset();
  segmentTop_.reset();
  segmentWidth_.reset();
  segmentHeight_.reset();
}

// Copies values into the parameters this texture already owns; the parameter objects, their groups
// and their host ids stay its own.
Texture& Texture::operator=(const Texture& o) {
  if (this == &o) return *this;
  uTiling_ = o.uTiling_;
  vTiling_ = o.vTiling_;
  *uTiles_ = *o.uTiles_;
  *vTiles_ = *o.vTiles_;
  *uOffset_ = *o.uOffset_;
  *vOffset_ = *o.vOffset_;
  *frontTime_ = *o.frontTime_;
  axis_ = o.axis_;
  worldCoordinates_ = o.worldCoordinates_;
  fixedProjection_ = o.fixedProjection_;
  // Builds a projection bound to this texture, started from this texture's previous projection.
  // The other texture's projection object is neither shared nor cloned.
  SetProjection(o.projectionType_);
  *opacity_ = *o.opacity_;
  *position_ = *o.position_;
  *size_ = *o.size_;
  *rotation_ = *o.rotation_;
  falloff_ = o.falloff_;
  referenceObject_ = o.referenceObject_;
  referenceObjectRow_ = o.referenceObjectRow_;
  referenceCamera_ = o.referenceCamera_;
  referenceCameraRow_ = o.referenceCameraRow_;
  uvMapIndex_ = o.uvMapIndex_;
  uvMapName_ = o.uvMapName_;
  return *this;
}

// ---------------------------------------------------------------- time

void Texture::NewTime(double time) {
  currentTime_ = time;
  // The scene's list of maps can change between calls, so the row is looked up again from the
  // name. Other projection types skip the host query.
  if (projectionType_ == UV) deriveUVMapIndex();
  size_->Evaluate(time);
  position_->Evaluate(time);
  rotation_->Evaluate(time);
  falloff_.NewTime(time);
  uOffset_->Evaluate(time);
  vOffset_->Evaluate(time);
  uTiles_->Evaluate(time);
  vTiles_->Evaluate(time);
  frontTime_->Evaluate(time);
  // Comes after the parameters have been evaluated, because the projection was built with a
  // pointer to this texture and can read them from it.
  if (projection_) {
    projection_->NewTime(time);
    projection_->updateValues();
    projection_->NewTime(time);
  }
}

void Texture::ProceduralNewTime(double time) {
  currentTime_ = time;
  uTiles_->Evaluate(time);
  vTiles_->Evaluate(time);
  frontTime_->Evaluate(time);
  if (projection_) projection_->NewTime(time);
}

// ---------------------------------------------------------------- projection

void Texture::SetProjection(TxType type) {
  if (type == SphericalSection) {
    hkit::LWMessage::Error("zantoMap",
                           "Spherical Section Projection is not supported anymore and will be replaced by a "
                           "Spherical Projection");
    // Replaced before the comparison below, so a texture that is already spherical shows the
    // message but keeps its projection object.
    type = Spherical;
  }
  if (type == projectionType_) return;
  projectionType_ = type;
  // The old projection must still be in place here, as getProjectionCopy copies its state. After
  // the swap, next holds the old object and deletes it on return.
  std::unique_ptr<TextureProjection> next(getProjectionCopy(type));
  projection_.swap(next);
}

// Builds the object only: projectionType_ and projection_ are not changed. The spherical section
// is listed as well, so a caller that does not come through SetProjection also gets a spherical
// projection for it.
TextureProjection* Texture::getProjectionCopy(TxType type) {
  std::unique_ptr<TextureProjection> p;
  switch (type) {
    case Cylindrical: p = std::make_unique<CylindricalProjection>(this); break;
    case Spherical:
    case SphericalSection: p = std::make_unique<SphericalProjection>(this); break;
    case Cubic: p = std::make_unique<CubicProjection>(this); break;
    case Front: p = std::make_unique<FrontProjection>(this); break;
    case UV: p = std::make_unique<UVProjection>(this); break;
    default: p = std::make_unique<PlanarProjection>(this); break;
  }
  // The unique_ptr keeps ownership through the copy, so the new object is freed if copying throws;
  // release then hands it to the caller.
  if (projection_) p->copy(*projection_);
  return p.release();
}

TextureProjection* Texture::GetProjectionClone() const { return projection_ ? projection_->Clone() : nullptr; }

bool Texture::Evaluate(const LWShaderAccess* access, SpotGeometry& spot, double& weight) const {
  return projection_ ? projection_->Evaluate(access, spot, weight) : false;
}

bool Texture::Evaluate(const hkit::Point3<double>& texturePos, const hkit::Point3<double>& worldPos, int axis,
                       const double* size, SpotGeometry& spot) const {
  return projection_ ? projection_->Evaluate(texturePos, worldPos, axis, size, spot) : false;
}

bool Texture::offers(TxType type) {
  // With an empty popup the range 0 to 5 is accepted, so a stored 7 or -1 is refused and Load
  // falls back to planar. The spherical section, 6, is refused too, which is why Load handles it
  // before asking.
  if (projectionPopup_.popCount() == 0) return type >= Planar && type <= UV;
  for (int i = 0; i < projectionPopup_.popCount(); ++i)
    if (projectionPopup_.GetEntry(i) == type) return true;
  return false;
}

// ---------------------------------------------------------------- saved state

const char* Texture::Load(const hkit::LoadState& state) {
  // Blocks are handled in the order they are found, whatever that order is, and a setting without
  // a block keeps its present value. The loop ends when findBlk returns 0.
  while (FourCC id = state.findBlk(kBlocks)) {
    int value = 0;
    float fp = 0;
    switch (blockIndex(id)) {
      case kSize: state.read(*size_); break;
      case kCentre: state.read(*position_); break;
      case kRotation: state.read(*rotation_); break;
      case kAxis:
        // The stored number is kept without a range check, unlike in DataSet, which accepts only 0
        // to 2.
        if (readI2(state, value)) axis_ = value;
        break;
      case kProjection:
        if (readI2(state, value)) {
          TxType type = static_cast<TxType>(value);
          if (type == SphericalSection) {
            SetProjection(type);  // shows why it becomes spherical
          } else {
            // A type this server cannot offer (or no type at all) is read as planar.
            if (!offers(type)) type = Planar;
            SetProjection(type);
          }
        }
        break;
      // Tiling modes stay as stored: the sampler reads unknown ones as reset.
      case kWidthTile:
        if (readI2(state, value)) uTiling_ = value;
        break;
      case kHeightTile:
        if (readI2(state, value)) vTiling_ = value;
        break;
      case kWidthWrap:
        // This block holds a bare number for the same parameter that kUTiles reads as a whole; if
        // a scene has both, the later block wins.
        if (state.readFP(&fp, 1) == 1) uTiles_->SetValue(fp);
        break;
      case kHeightWrap:
        if (state.readFP(&fp, 1) == 1) vTiles_->SetValue(fp);
        break;
      case kFalloff: state.read(falloff_); break;
      case kSpace:
        if (readI2(state, value)) worldCoordinates_ = value;
        break;
      case kFixed:
        // Any nonzero number becomes 1.
        if (readI2(state, value)) fixedProjection_ = value != 0;
        break;
      case kRefObject: state.read(referenceObject_); break;
      case kRefCamera: state.read(referenceCamera_); break;
      case kUVMap: {
        char name[1024];
        state.readStr(name, sizeof name);
        // Only the name is stored. uvMapIndex_ is not updated here; deriveUVMapIndex sets it when
        // the panel asks or at the next NewTime of a UV projection.
        uvMapName_.SetName(name);
        break;
      }
      case kFixedTime:
        // A bare number for the parameter that kFrontTime reads as a whole, with the later block
        // winning here too.
        if (state.readFP(&fp, 1) == 1) frontTime_->SetValue(fp);
        break;
      case kSegTop: state.read(*segmentTop_); break;
      case kSegLeft: state.read(*segmentLeft_); break;
      case kSegWidth: state.read(*segmentWidth_); break;
      case kSegHeight: state.read(*segmentHeight_); break;
      case kUTiles: state.read(*uTiles_); break;
      case kVTiles: state.read(*vTiles_); break;
      case kFrontTime: state.read(*frontTime_); break;
      case kUOffset: state.read(*uOffset_); break;
      case kVOffset: state.read(*vOffset_); break;
      default: break;
    }
    // Runs for every block found, including unknown ones and those whose value could not be read,
    // so that the next search starts after the block.
    state.endBlk();
  }
  return nullptr;
}

// Tile counts and front-projection time are written as whole parameters under UMUL, VMUL and FTIM,
// not as the bare numbers Load also accepts. The null result reports success to the host.
const char* Texture::Save(const hkit::SaveState& state) {
  state.WriteItem(kBlocks[kSize], *size_, false);
  state.WriteItem(kBlocks[kCentre], *position_, false);
  state.WriteItem(kBlocks[kRotation], *rotation_, false);
  writeI2(state, kAxis, axis_);
  writeI2(state, kProjection, projectionType_);
  writeI2(state, kWidthTile, uTiling_);
  writeI2(state, kHeightTile, vTiling_);
  state.WriteItem(kBlocks[kFalloff], falloff_, false);
  writeI2(state, kSpace, worldCoordinates_);
  writeI2(state, kFixed, fixedProjection_);
  state.WriteItem(kBlocks[kRefObject], referenceObject_, false);
  state.WriteItem(kBlocks[kRefCamera], referenceCamera_, false);
  // No block is written for an empty name, and Load then leaves the name of the texture it fills
  // as it was.
  if (!uvMapName_.GetName().empty()) {
    state.beginBlk(kBlocks[kUVMap], true);
    state.writeStr(uvMapName_.GetName().c_str());
    state.endBlk();
  }
  state.WriteItem(kBlocks[kFrontTime], *frontTime_, false);
  state.WriteItem(kBlocks[kSegTop], *segmentTop_, false);
  state.WriteItem(kBlocks[kSegLeft], *segmentLeft_, false);
  state.WriteItem(kBlocks[kSegWidth], *segmentWidth_, false);
  state.WriteItem(kBlocks[kSegHeight], *segmentHeight_, false);
  state.WriteItem(kBlocks[kUTiles], *uTiles_, false);
  state.WriteItem(kBlocks[kVTiles], *vTiles_, false);
  state.WriteItem(kBlocks[kUOffset], *uOffset_, false);
  state.WriteItem(kBlocks[kVOffset], *vOffset_, false);
  return nullptr;
}

// ---------------------------------------------------------------- panel

int Texture::deriveUVMapIndex() {
  int index = 0;
  const std::string& name = uvMapName_.GetName();
  // An empty name means no map, so the host is not asked at all.
  if (!name.empty()) {
    hkit::SceneObjects objects;
    const int n = uvMapCount(objects);
    for (int i = 0; i < n; ++i) {
      const char* map = uvMapName(objects, i);
      if (map && name == map) {
        // Row 0 is kept for no map: a match at index 2 gives row 3. The search stops at the first
        // match, so of several maps with the same name the first is chosen.
        index = i + 1;
        break;
      }
    }
  }
  uvMapIndex_ = index;
  return index;
}

void* Texture::referenceRow(hkit::LWItemCallback& item, int& row) {
  // Modeler has no scene items to refer to, so the control gets no value there.
  if (hkit::LightWave::isModeler()) return nullptr;
  hkit::ItemInfo items;
  // Looked up at each request because items may have been added or removed since the last one. Row
  // 0 stands for no item, so the item at index 2 is shown as row 3.
  row = items.FindIndex(item.getID(), item.getType()) + 1;
  return &row;
}

// The caller has already checked value for null. With three items of the type, rows 0 to 3 are
// accepted: 0 clears the reference and 3 selects the item at index 2. A refused row leaves both
// the reference and the stored row unchanged.
int Texture::setReference(hkit::LWItemCallback& item, int& row, const void* value) {
  const int r = *static_cast<const int*>(value);
  hkit::ItemInfo items;
  // A row past the list (or before it) names no item: refused.
  if (r < 0 || r > items.CountItems(item.getType())) return 0;
  row = r;
  if (r == 0) {
    item.setID(nullptr);
  } else {
    // GetItemN hands over an object that is freed at the end of this block; only the item's id is
    // passed on to the reference.
    std::unique_ptr<hkit::LWItem> found(items.GetItemN(item.getType(), r - 1));
    item.setID(found->getID());
  }
  return 1;
}

void* Texture::DataGet(unsigned int vid) {
  // The panel reads the value at once; one integer serves every placement.
  static int projectionRow = 0;
  // Plain settings are returned by address, so the pointers must outlive the call and refer to
  // members or the static integer. Parameters are returned as their host id instead.
  switch (vid) {
    case 0x9102:
      projectionRow = projectionPopup_.GetIndex(projectionType_);
      return &projectionRow;
    case 0x9103:
      deriveUVMapIndex();
      return &uvMapIndex_;
    case 0x9104: return &uTiling_;
    case 0x9105: return &vTiling_;
    case 0x9106: return &fixedProjection_;
    case 0x9107: return referenceRow(referenceObject_, referenceObjectRow_);
    case 0x9108: return referenceRow(referenceCamera_, referenceCameraRow_);
    // Front and UV placements return null here, so the world coordinates control has no value to
    // show for them.
    case 0x9109: return projectionType_ == Front || projectionType_ == UV ? nullptr : &worldCoordinates_;
    case 0x910B: return &axis_;
    case 0x910C: return size_->getID();
    case 0x910D: return position_->getID();
    case 0x910E: return rotation_->getID();
    case 0x9122: return segmentTop_->getID();
    case 0x9123: return segmentLeft_->getID();
    case 0x9124: return segmentWidth_->getID();
    case 0x9125: return segmentHeight_->getID();
    case 0x913D: return uTiles_->getID();
    case 0x913F: return vTiles_->getID();
    case 0x9140: return vOffset_->getID();
    case 0x9141: return uOffset_->getID();
    case 0x9147: return frontTime_->getID();
    default: return falloff_.DataGet(vid);
  }
}

int Texture::DataSet(unsigned int vid, void* value) {
  // Only 0x9102 to 0x9109 and 0x910B are set here. This test precedes the null check because the
  // falloff judges the value for its own ids, one of which needs no value.
  if (vid < 0x9102 || vid > 0x910B || vid == 0x910A) return falloff_.DataSet(vid, value);
  if (!value) return 0;
  const int v = *static_cast<const int*>(value);
  switch (vid) {
    case 0x9102:
      // An index outside the list raises out_of_range; the placement stays.
      SetProjection(projectionPopup_.GetEntry(v));
      return 3;
    case 0x9103: {
      hkit::SceneObjects objects;
      // The count itself is a valid row because row 0 is no map: with two maps, rows 0, 1 and 2
      // are accepted.
      if (v < 0 || v > uvMapCount(objects)) return 0;
      uvMapIndex_ = v;
      // The name is set along with the row because the name is what gets saved and what the row is
      // derived from later.
      uvMapName_.SetName(v == 0 ? nullptr : uvMapName(objects, v - 1));
      return 1;
    }
    case 0x9104:
    case 0x9105:
      // Rows of the tiling popup: Reset, Repeat, Mirror, Edge, Wrap.
      if (v < 0 || v > 4) return 0;
      (vid == 0x9104 ? uTiling_ : vTiling_) = v;
      return 1;
    case 0x9106:
      fixedProjection_ = v != 0;
      return 1;
    case 0x9107: return setReference(referenceObject_, referenceObjectRow_, value);
    case 0x9108: return setReference(referenceCamera_, referenceCameraRow_, value);
    case 0x9109:
      worldCoordinates_ = v;
      return 1;
    case 0x910B:
      if (v < 0 || v > 2) return 0;
      axis_ = v;
      return 1;
    default: return 0;
  }
}
