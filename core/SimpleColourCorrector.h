// The colour-correction settings of one image use: Brightness, Contrast, Hue, Saturation
// and Gamma as animatable host parameters and an Invert switch, evaluated per frame,
// saved inside the image instance's block and served to its panel; and the corrections
// the texture layer, the shader and the preview apply with them.
//
// Render threads call CorrectValue and CorrectColour only. These read a snapshot of the
// settings in single precision, never the parameters themselves: NewTime (or
// PreCalculate) stores it, and so do the user's own edits on the panel, Invert and the
// "Default" button, which take effect at once; a Load or a parameter's envelope reaches
// samples at the next NewTime. They allocate nothing, lock nothing and call no host
// function. Everything else runs on the host's interface thread, outside sampling.
//
// Every change counts up ChangeCount(); a preview compares it with the count it last
// converted at, so any number of previews follow one corrector.
#pragma once
#include <atomic>
#include <cmath>
#include <cstdint>
#include <memory>
#include <string>

#include "framework/Storeable.h"
#include "framework/VParm.h"
#include "hostapi/vparm.h"
#include "hostapi/xpanel.h"

class SimpleColourCorrector final : public hkit::Storeable {
 public:
  // The settings as the corrections apply them, in single precision.
  struct Correction {
    float brightness = 1.0f;
    float contrast = 1.0f;
    float hue = 0.0f;  // radians
    float saturation = 1.0f;
    float inverseGamma = 1.0f;  // 1 / Gamma
    // Brightness, Contrast or Saturation differ from 1, or Hue differs from 0.
    bool active = false;
    // Gamma differs from 1.
    bool gammaActive = false;
    bool invert = false;

    // From the parameters' first components: comparisons are exact, and a NaN counts as
    // the neutral value (not active); 1/Gamma is 1.0f / (float) Gamma.
    static Correction From(double brightness, double contrast, double hue, double saturation, double gamma,
                           bool invert);

    // On one value (grey, alpha, scalar): x = (x B - 0.5) C + 0.5 when active, then
    // x = max(x, 0)^(1/Gamma) when gamma-active, then x = 1 - x when inverting.
    float Value(float x) const;
    // On a colour: when active, Brightness and Contrast act on its HSV value (the largest
    // channel), Saturation multiplies its HSV saturation and Hue rotates its hue; then
    // gamma and invert per channel as for a value. Nothing clamps the result.
    void Colour(float& r, float& g, float& b) const;

    // A hue in sextants (6 per turn) reduced into [0, 6); one that is no number gives 0.
    static float ReduceSextant(float h);
  };

  // Ids of the corrector's controls in the shared panel control table; each value id
  // equals its control id.
  static constexpr unsigned long kBrightnessId = 0x9149;  // "percent-env"
  static constexpr unsigned long kContrastId = 0x914A;    // "percent-env"
  static constexpr unsigned long kHueId = 0x914B;         // "angle-env"
  static constexpr unsigned long kSaturationId = 0x914C;  // "percent-env"
  static constexpr unsigned long kGammaId = 0x914D;       // "float-env"
  static constexpr unsigned long kInvertId = 0x914E;      // "iBoolean"
  static constexpr unsigned long kDefaultId = 0x914F;     // "vButton": its data is the corrector

  // Makes the five parameters (plug-in name pluginName). With ownGroup they go into a new
  // child group "SimpleColourCorrection" of parentGroup that the corrector owns and
  // destroys; otherwise straight into parentGroup, which stays its owner's.
  SimpleColourCorrector(HostGroupID parentGroup, const char* pluginName, bool ownGroup);
  // The parameters first, then the owned group.
  ~SimpleColourCorrector();
  SimpleColourCorrector(const SimpleColourCorrector&) = delete;
  // Copies the parameters (host settings, envelopes, values), Invert and the snapshot the
  // corrections read, and counts as a change; the groups stay.
  SimpleColourCorrector& operator=(const SimpleColourCorrector& other);

  // Evaluates the parameters at the time, counts as a change and stores the snapshot;
  // returns whether the colour part is active.
  bool NewTime(double time);
  // Stores the snapshot from the current values without evaluating; returns active.
  bool PreCalculate();
  // Every parameter's envelope off and its value neutral (1, Hue 0), counted as a change;
  // the snapshot follows at once (Invert stays as it is).
  void Defaults();

  // The "Default" button: the corrector is the user data of kDefaultId on the panel.
  static void ClickDefaults(LWXPanelID panel, int cid);
  // kBrightnessId..kGammaId: the host parameter; kInvertId: the address of an integer 0
  // or 1 (shared by all correctors, rewritten on each call); others null.
  void* DataGet(unsigned long vid);
  // kInvertId: Invert from the integer at value, in the snapshot at once. Every call
  // counts as a change; returns 1.
  int DataSet(unsigned long vid, void* value);

  // Blocks CBRT, CCNT, CHUE, CSAT, CGAM (the host's form of each parameter) and the leaf
  // CINV (U1 1 or 0), in this order; returns the first error text of a parameter block
  // (all blocks are written), null when none.
  const char* Save(const hkit::SaveState& state) override;
  // The same blocks in any order; a CINV of 1 turns Invert on, any other byte off. Counts
  // as a change; returns the first error text of any parameter block, null when none.
  const char* Load(const hkit::LoadState& state) override;

  // ---- what the render threads read: the snapshot ----
  float CorrectValue(float x) const { return current_.Value(x); }
  void CorrectColour(float& r, float& g, float& b) const { current_.Colour(r, g, b); }
  const Correction& GetCorrection() const { return current_; }
  bool IsActive() const { return current_.active; }
  bool IsGammaActive() const { return current_.gammaActive; }
  float GetInverseGamma() const { return current_.inverseGamma; }

  // ---- settings ----
  bool GetInvert() const { return invert_; }
  hkit::VParm& GetBrightness() const { return *brightness_; }
  hkit::VParm& GetContrast() const { return *contrast_; }
  hkit::VParm& GetHue() const { return *hue_; }
  hkit::VParm& GetSaturation() const { return *saturation_; }
  hkit::VParm& GetGamma() const { return *gamma_; }
  // The group the corrector owns; null when it made none.
  HostGroupID GetGroup() const { return group_; }

  // Counts every change since construction (starting at 1).
  std::uint64_t ChangeCount() const { return changes_.load(std::memory_order_relaxed); }

 private:
  void markChanged() { changes_.fetch_add(1, std::memory_order_relaxed); }

  std::unique_ptr<hkit::VParm> brightness_;
  std::unique_ptr<hkit::VParm> contrast_;
  std::unique_ptr<hkit::VParm> hue_;
  std::unique_ptr<hkit::VParm> saturation_;
  std::unique_ptr<hkit::VParm> gamma_;
  bool invert_ = false;
  std::atomic<std::uint64_t> changes_{1};
  const LWEnvelopeFuncs* envelopes_ = nullptr;  // looked up once, transiently
  HostGroupID group_ = nullptr;               // owned; null when none
  Correction current_;
  std::string loadError_;  // the text Load returned
  std::string saveError_;  // the text Save returned
};

// ---- the corrections, inline for the sampling road ----

inline float SimpleColourCorrector::Correction::ReduceSextant(float h) {
  if (!std::isfinite(h)) return 0.0f;
  h = std::fmod(h, 6.0f);
  if (h < 0.0f) h += 6.0f;
  // A tiny negative rounds up to exactly 6 when 6 is added; it belongs to sextant 0.
  if (h >= 6.0f) h = 0.0f;
  return h;
}

inline float SimpleColourCorrector::Correction::Value(float x) const {
  if (active) x = (x * brightness - 0.5f) * contrast + 0.5f;
  // Below 0 (and a NaN) gamma reads 0, so no sample turns into NaN here.
  if (gammaActive) x = std::pow(x > 0.0f ? x : 0.0f, inverseGamma);
  if (invert) x = 1.0f - x;
  return x;
}

inline void SimpleColourCorrector::Correction::Colour(float& r, float& g, float& b) const {
  if (active) {
    const float mx = r > g ? (r > b ? r : b) : (g > b ? g : b);
    const float mn = r < g ? (r < b ? r : b) : (g < b ? g : b);
    float a0 = 0.0f;  // source hue, radians
    float s = 0.0f;   // new saturation
    if (mx != 0.0f) {
      const float d = mx - mn;
      const float s0 = d / mx;
      // A grey (d = 0) has no hue to rotate: s0 = 0, so s = 0 and a0 is not used.
      if (d != 0.0f) {
        float h0;
        if (r == mx)
          h0 = (g - b) / d;
        else if (g == mx)
          h0 = (b - r) / d + 2.0f;
        else
          h0 = (r - g) / d + 4.0f;
        if (h0 < 0.0f) h0 += 6.0f;
        a0 = h0 * 1.0471976f;
      }
      s = saturation * s0;
    }
    const float v = (brightness * mx - 0.5f) * contrast + 0.5f;
    r = g = b = v;
    if (s != 0.0f) {
      float h = (hue + a0) * 0.9549297f;
      // A rotation that is no number leaves the hue as it was.
      if (!std::isfinite(h)) h = a0 * 0.9549297f;
      h = ReduceSextant(h);
      int i = static_cast<int>(h);  // floor: h is in [0, 6)
      if (i > 5) i = 5;
      const float f = h - static_cast<float>(i);
      const float p = (1.0f - s) * v;
      const float q = (1.0f - f * s) * v;
      const float t = ((f - 1.0f) * s + 1.0f) * v;
      switch (i) {
        case 0: r = v, g = t, b = p; break;
        case 1: r = q, g = v, b = p; break;
        case 2: r = p, g = v, b = t; break;
        case 3: r = p, g = q, b = v; break;
        case 4: r = t, g = p, b = v; break;
        default: r = v, g = p, b = q; break;
      }
    }
  }
  if (gammaActive) {
    r = std::pow(r > 0.0f ? r : 0.0f, inverseGamma);
    g = std::pow(g > 0.0f ? g : 0.0f, inverseGamma);
    b = std::pow(b > 0.0f ? b : 0.0f, inverseGamma);
  }
  if (invert) {
    r = 1.0f - r;
    g = 1.0f - g;
    b = 1.0f - b;
  }
}
