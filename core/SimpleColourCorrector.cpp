/*
 * Keeps five host parameters and an Invert switch, and condenses them into a plain
 * single-precision snapshot that sampling reads. Values flow one way: NewTime evaluates the
 * parameters, PreCalculate turns their current values into a Correction, and the inline
 * corrections use only that. Invert has two copies, the setting and the one in the snapshot, and
 * panel edits write both. Changes are counted separately from the snapshot, so code that alters a
 * setting has to call markChanged itself. Save and Load exchange the settings with the host as
 * tagged blocks, and do not touch the snapshot.
 */
#include "core/SimpleColourCorrector.h"

#include <limits>

#include "framework/CallbackGuard.h"
#include "framework/LightWave.h"
#include "framework/LoadState.h"
#include "framework/SaveState.h"
#include "framework/XPanel.h"

namespace {

const LWBlockIdent kBrightnessBlock{hostapi::fourCC('C', 'B', 'R', 'T'), "Brightness"};
const LWBlockIdent kContrastBlock{hostapi::fourCC('C', 'C', 'N', 'T'), "Contrast"};
const LWBlockIdent kHueBlock{hostapi::fourCC('C', 'H', 'U', 'E'), "Hue"};
const LWBlockIdent kSaturationBlock{hostapi::fourCC('C', 'S', 'A', 'T'), "Saturation"};
const LWBlockIdent kGammaBlock{hostapi::fourCC('C', 'G', 'A', 'M'), "Gamma"};
const LWBlockIdent kInvertBlock{hostapi::fourCC('C', 'I', 'N', 'V'), "Invert"};
// The entry with id 0 ends the table, so a new block has to be placed before it.
const LWBlockIdent kBlocks[] = {kBrightnessBlock, kContrastBlock, kHueBlock,    kSaturationBlock,
                                kGammaBlock,      kInvertBlock,   {0, nullptr}};

constexpr const char* kGroupName = "SimpleColourCorrection";

// Differs from the neutral value; a NaN does not.
bool differs(double value, double neutral) { return !std::isnan(value) && value != neutral; }

// A typed-in value beyond the float range becomes an infinity rather than an undefined
// conversion.
float toFloat(double value) {
  constexpr double kMax = std::numeric_limits<float>::max();
  if (value > kMax) return std::numeric_limits<float>::infinity();
  if (value < -kMax) return -std::numeric_limits<float>::infinity();
  // A NaN fails both comparisons above and is passed on as a NaN.
  return static_cast<float>(value);
}

}  // namespace

SimpleColourCorrector::Correction SimpleColourCorrector::Correction::From(double brightness, double contrast,
                                                                          double hue, double saturation,
                                                                          double gamma, bool invert) {
  Correction c;
  c.brightness = toFloat(brightness);
  c.contrast = toFloat(contrast);
  c.hue = toFloat(hue);
  c.saturation = toFloat(saturation);
  // Gamma 2 is stored as 0.5, which lifts a value of 0.25 to 0.5.
  c.inverseGamma = 1.0f / toFloat(gamma);
  // The tests use the doubles, before narrowing, so even a difference too small for a float counts
  // as active. Gamma and Invert are left out of this flag and have their own.
  c.active = differs(brightness, 1.0) || differs(contrast, 1.0) || differs(hue, 0.0) || differs(saturation, 1.0);
  c.gammaActive = differs(gamma, 1.0);
  c.invert = invert;
  return c;
}

SimpleColourCorrector::SimpleColourCorrector(HostGroupID parentGroup, const char* pluginName, bool ownGroup) {
  envelopes_ = static_cast<const LWEnvelopeFuncs*>(hkit::LookupGlobal(hostapi::kEnvelopeGlobal, hostapi::kLookupTransient));
  HostGroupID group = parentGroup;
  if (ownGroup) {
    // Without the host's envelope functions no group can be made, and the parameters are then
    // created with a null group.
    group_ = envelopes_ && envelopes_->createGroup ? envelopes_->createGroup(parentGroup, kGroupName) : nullptr;
    group = group_;
  }
  const std::string plugin = pluginName ? pluginName : "";
  // The last arguments are the same neutral values that Correction::From compares with.
  brightness_ = std::make_unique<hkit::VParm>(hostapi::kParmPercent, "Brightness", plugin, group, 1.0);
  contrast_ = std::make_unique<hkit::VParm>(hostapi::kParmPercent, "Contrast", plugin, group, 1.0);
  hue_ = std::make_unique<hkit::VParm>(hostapi::kParmAngle, "Hue", plugin, group, 0.0);
  saturation_ = std::make_unique<hkit::VParm>(hostapi::kParmPercent, "Saturation", plugin, group, 1.0);
  gamma_ = std::make_unique<hkit::VParm>(hostapi::kParmFloat, "Gamma", plugin, group, 1.0);
}

SimpleColourCorrector::~SimpleColourCorrector() {
  // The host wants a group empty when it goes.
  brightness_.reset();
  contrast_.reset();
  hue_.reset();
  saturation_.reset();
  gamma_.reset();
  // With a borrowed parent group group_ stays null, so the parent is never destroyed here.
  if (group_ && envelopes_ && envelopes_->destroyGroup) envelopes_->destroyGroup(group_);
}

SimpleColourCorrector& SimpleColourCorrector::operator=(const SimpleColourCorrector& other) {
  // Assigning to itself returns early and does not count as a change.
  if (this == &other) return *this;
  *brightness_ = *other.brightness_;
  *contrast_ = *other.contrast_;
  *hue_ = *other.hue_;
  *saturation_ = *other.saturation_;
  *gamma_ = *other.gamma_;
  invert_ = other.invert_;
  current_ = other.current_;
  markChanged();
  return *this;
}

bool SimpleColourCorrector::NewTime(double time) {
  brightness_->Evaluate(time);
  contrast_->Evaluate(time);
  hue_->Evaluate(time);
  saturation_->Evaluate(time);
  gamma_->Evaluate(time);
  markChanged();
  // The snapshot is built only after all five parameters hold their values for this time; built
  // earlier, it would mix two frames.
  return PreCalculate();
}

bool SimpleColourCorrector::PreCalculate() {
  // Reads the values as they stand and does not count a change; callers that changed something do
  // that themselves.
  current_ = Correction::From(brightness_->x, contrast_->x, hue_->x, saturation_->x, gamma_->x, invert_);
  return current_.active;
}

void SimpleColourCorrector::Defaults() {
  for (hkit::VParm* p : {brightness_.get(), contrast_.get(), hue_.get(), saturation_.get(), gamma_.get()}) {
    // The envelope is switched off before the neutral value is set.
    p->SetState(0);
    p->SetValue(p == hue_.get() ? 0.0 : 1.0);
  }
  markChanged();
  PreCalculate();
}

void SimpleColourCorrector::ClickDefaults(LWXPanelID panel, int) {
  hkit::guardedAction("SimpleColourCorrector::ClickDefaults", [&] {
    // The callback is static and receives only the panel, so it finds its corrector through the
    // panel's user data.
    hkit::XPanel view(panel, false);
    auto* corrector = static_cast<SimpleColourCorrector*>(view.GetUserData(kDefaultId));
    if (!corrector) return;
    corrector->Defaults();
    view.Refresh();
  });
}

void* SimpleColourCorrector::DataGet(unsigned long vid) {
  // The panel reads the value at once; one integer serves every corrector.
  static int invertValue = 0;
  switch (vid) {
    case kBrightnessId: return brightness_->getID();
    case kContrastId: return contrast_->getID();
    case kHueId: return hue_->getID();
    case kSaturationId: return saturation_->getID();
    case kGammaId: return gamma_->getID();
    case kInvertId:
      invertValue = invert_ ? 1 : 0;
      return &invertValue;
    default: return nullptr;
  }
}

int SimpleColourCorrector::DataSet(unsigned long vid, void* value) {
  if (vid == kInvertId && value) {
    invert_ = *static_cast<const int*>(value) != 0;
    // Only this field of the snapshot is updated; the others keep the values of the last
    // PreCalculate.
    current_.invert = invert_;
  }
  // Reached for parameter ids as well, whose value is not stored here, so that an edit to one
  // still makes previews convert again.
  markChanged();
  return 1;
}

const char* SimpleColourCorrector::Save(const hkit::SaveState& state) {
  // Every block is written; the first parameter that failed is the one reported (its
  // text kept here, since the host may reuse its own storage).
  const char* result = nullptr;
  // The error text is copied at once, before the next block is written, and result points into
  // that member. The returned pointer therefore holds until a later Save replaces the text.
  const auto item = [&](const LWBlockIdent& block, hkit::VParm& parm) {
    if (const char* error = state.WriteItem(block, parm, false); error && !result) {
      saveError_ = error;
      result = saveError_.c_str();
    }
  };
  item(kBrightnessBlock, *brightness_);
  item(kContrastBlock, *contrast_);
  item(kHueBlock, *hue_);
  item(kSaturationBlock, *saturation_);
  item(kGammaBlock, *gamma_);
  const unsigned char invert = invert_ ? 1 : 0;
  // Written even when a parameter failed, so the block sequence is complete in either case.
  state.beginBlk(kInvertBlock, true);
  state.writeU1(&invert, 1);
  state.endBlk();
  return result;
}

const char* SimpleColourCorrector::Load(const hkit::LoadState& state) {
  const char* result = nullptr;
  // The loop ends when findBlk returns 0; blocks absent from the data leave their settings as they
  // were.
  while (FourCC id = state.findBlk(kBlocks)) {
    hkit::VParm* parm = nullptr;
    if (id == kBrightnessBlock.id)
      parm = brightness_.get();
    else if (id == kContrastBlock.id)
      parm = contrast_.get();
    else if (id == kHueBlock.id)
      parm = hue_.get();
    else if (id == kSaturationBlock.id)
      parm = saturation_.get();
    else if (id == kGammaBlock.id)
      parm = gamma_.get();
    if (parm) {
      // The first failure is the one to report; later blocks still load. The host's
      // text is kept here, since its own storage may be reused by a later failure.
      if (const char* error = state.read(*parm); error && !result) {
        loadError_ = error;
        result = loadError_.c_str();
      }
    } else if (id == kInvertBlock.id) {
      unsigned char invert = 0;
      // If the byte cannot be read, Invert keeps its previous value.
      if (state.readU1(&invert, 1) == 1) invert_ = invert == 1;
    }
    // Each block found is closed, even after a failed read, so the next search does not start
    // inside it.
    state.endBlk();
  }
  // PreCalculate is not called, so loaded settings, Invert included, are not yet in the snapshot.
  markChanged();
  return result;
}
