/*
 * Checks how pixel samples are stored and converted, then how images manage their channels. One
 * table of conversions drives two tests: the first writes each value into a store of the target
 * type, the second writes it into a store of its own type and reads it back as the target type, so
 * both directions must agree bit for bit. The remaining tests cover store layout, resizing that
 * fails, and the rules for adding, finding, clearing and copying channels. Raw bits are compared
 * rather than values, because NaN, signed zero and rounding in the last place would otherwise slip
 * through.
 */
#include <gtest/gtest.h>

#include <bit>
#include <cstring>
#include <limits>
#include <new>
#include <stdexcept>
#include <type_traits>

#include "core/Image.h"

namespace {

constexpr double kNaN = std::numeric_limits<double>::quiet_NaN();
constexpr double kInf = std::numeric_limits<double>::infinity();

// Writes v, converted to the C++ type of `from`, at (0, 0).
void writeAs(BaseImageChannel& store, Pixel::Type from, double v) {
  // Overload resolution on the argument picks the conversion that WritePixel performs, so each
  // case has to pass exactly its own C++ type. A cast that ended in a neighbouring type would
  // compile and test the wrong pair.
  switch (from) {
    case Pixel::UChar: store.WritePixel(static_cast<unsigned char>(v), 0, 0); break;
    case Pixel::Short: store.WritePixel(static_cast<short>(v), 0, 0); break;
    case Pixel::Int:  // the 32 bits of v (values of 2^31 and above as the unsigned ones)
      // Casting a double of 2^31 or more straight to int is undefined, so the value goes through
      // 64 bits and wraps. 0x80000000 arrives as the int -2147483648, and -5 becomes 0xFFFFFFFB
      // and then -5 again.
      store.WritePixel(static_cast<int>(static_cast<std::uint32_t>(static_cast<std::int64_t>(v))), 0, 0);
      break;
    case Pixel::Half: store.WritePixel(half(static_cast<float>(v)), 0, 0); break;
    case Pixel::Float: store.WritePixel(static_cast<float>(v), 0, 0); break;
    // FAIL returns from this helper only; the calling test goes on to compare a sample that was
    // not written.
    default: FAIL();
  }
}

// Raw bits of sample (0, 0).
std::uint32_t rawBits(const BaseImageChannel& store) {
  // Looks at the memory of the store instead of calling ReadPixel, so a fault in reading cannot
  // hide a fault in writing.
  std::uint32_t bits = 0;
  const void* p = store.storage(0, 0);
  switch (store.GetType()) {
    case Pixel::UChar: return *static_cast<const unsigned char*>(p);
    // The step through uint16_t stops sign extension: -1 gives 0xFFFF and not 0xFFFFFFFF, which is
    // how the table writes its negative short results.
    case Pixel::Short: return static_cast<std::uint16_t>(*static_cast<const short*>(p));
    case Pixel::Half: return static_cast<const half*>(p)->bits();
    // Int and Float samples both take four bytes. memcpy copies their bits without breaking the
    // aliasing rules.
    default: std::memcpy(&bits, p, 4); return bits;
  }
}

// Sample (0, 0) read as `to`, as raw bits of that type.
std::uint32_t readBitsAs(const BaseImageChannel& store, Pixel::Type to) {
  // The type of the local variable selects the ReadPixel overload, so the conversion takes place
  // inside the store. Results narrower than 32 bits are zero-extended as in rawBits, which lets
  // both tests share one expected column.
  switch (to) {
    case Pixel::UChar: { unsigned char v = 0; store.ReadPixel(v, 0, 0); return v; }
    case Pixel::Short: { short v = 0; store.ReadPixel(v, 0, 0); return static_cast<std::uint16_t>(v); }
    case Pixel::Int: { int v = 0; store.ReadPixel(v, 0, 0); return static_cast<std::uint32_t>(v); }
    case Pixel::Half: { half v; store.ReadPixel(v, 0, 0); return v.bits(); }
    default: { float v = 0; store.ReadPixel(v, 0, 0); return std::bit_cast<std::uint32_t>(v); }
  }
}

// A double holds every 32-bit integer and every float exactly, so one column can carry the input
// for all source types; writeAs narrows it to `from`. A new row is run by both conversion tests
// and therefore has to hold for writing and for reading.
struct ConversionRow {
  Pixel::Type from;
  double value;
  Pixel::Type to;
  std::uint32_t bits;  // expected sample of type `to`, as raw bits
};

// One fixed formula per pair, the same for ReadPixel and WritePixel.
const ConversionRow kConversions[] = {
    // float to unsigned char: x 255 in double, clamped to 0..255, truncated.
    {Pixel::Float, 1.0, Pixel::UChar, 255},
    {Pixel::Float, 1.5, Pixel::UChar, 255},
    {Pixel::Float, -0.2, Pixel::UChar, 0},
    {Pixel::Float, 0.999, Pixel::UChar, 254},
    {Pixel::Float, kNaN, Pixel::UChar, 0},
    {Pixel::Float, kInf, Pixel::UChar, 255},
    {Pixel::Float, -kInf, Pixel::UChar, 0},
    {Pixel::Half, 1.0, Pixel::UChar, 255},
    // float to short: truncate(x x 255) x 128.
    {Pixel::Float, 1.0, Pixel::Short, 32640},
    {Pixel::Float, 1.0039, Pixel::Short, 32640},
    {Pixel::Float, -0.5, Pixel::Short, static_cast<std::uint16_t>(-16256)},
    {Pixel::Half, 0.5, Pixel::Short, 16256},
    // float to int (an unsigned 32-bit value): truncated toward zero.
    {Pixel::Float, 1.0, Pixel::Int, 1},
    {Pixel::Float, 41.9, Pixel::Int, 41},
    {Pixel::Float, 3000000000.0, Pixel::Int, 3000000000u},
    {Pixel::Half, 2048.0, Pixel::Int, 2048},
    // Out of range and non-finite: clamped, NaN gives 0 (no undefined conversion).
    {Pixel::Float, 2.0, Pixel::Short, 32640},
    {Pixel::Float, kNaN, Pixel::Short, 0},
    {Pixel::Float, -kInf, Pixel::Short, static_cast<std::uint16_t>(-32768)},
    {Pixel::Float, 1e30, Pixel::Int, 0xFFFFFFFFu},
    {Pixel::Float, -1.0, Pixel::Int, 0},
    {Pixel::Float, kNaN, Pixel::Int, 0},
    {Pixel::Float, -kInf, Pixel::Int, 0},
    {Pixel::Half, kInf, Pixel::Int, 0xFFFFFFFFu},
    // To float: times the single-precision factor nearest 1/n.
    {Pixel::Short, 32640, Pixel::Float, 0x3f800000u},
    {Pixel::Short, 255, Pixel::Float, 0x3c000000u},  // 255 / 32640 = 0.0078125
    {Pixel::Short, -16256, Pixel::Float, 0xbefeff00u},
    {Pixel::UChar, 255, Pixel::Float, 0x3f800000u},
    {Pixel::UChar, 1, Pixel::Float, 0x3b808081u},
    // int to float: the unsigned value the file holds (an id or mask channel).
    {Pixel::Int, 7, Pixel::Float, 0x40e00000u},                   // 7.0
    {Pixel::Int, 0x80000000u, Pixel::Float, 0x4f000000u},         // 2^31, not negative
    {Pixel::Int, 0xFFFFFFFFu, Pixel::Float, 0x4f800000u},         // 2^32 - 1 rounds to 2^32
    {Pixel::Int, 2139095040, Pixel::Float, 0x4eff0000u},          // 255 x 2^23 as it is
    // Between half and float.
    {Pixel::Half, 0.1, Pixel::Float, 0x3dccc000u},  // the exact value of half(0.1)
    {Pixel::Float, 0.1, Pixel::Half, 0x2e66},
    {Pixel::UChar, 255, Pixel::Half, 0x3c00},
    {Pixel::Short, 255, Pixel::Half, 0x2000},
    {Pixel::Int, 1, Pixel::Half, 0x3c00},
    {Pixel::Int, 70000, Pixel::Half, 0x7c00},  // beyond half's range: infinity
    // Between the integer types: unscaled widening from unsigned char to short, shifts.
    {Pixel::UChar, 255, Pixel::Short, 255},
    {Pixel::UChar, 1, Pixel::Int, 8388608},
    {Pixel::Short, 32640, Pixel::UChar, 255},
    {Pixel::Short, 128, Pixel::UChar, 1},
    {Pixel::Short, 127, Pixel::UChar, 0},
    {Pixel::Short, -128, Pixel::UChar, 255},
    {Pixel::Short, -1, Pixel::Int, static_cast<std::uint32_t>(-128)},
    {Pixel::Int, 2139095040, Pixel::Short, 0},
    {Pixel::Int, 128, Pixel::Short, 1},
    {Pixel::Int, 8388608, Pixel::UChar, 1},
    {Pixel::Int, -8388608, Pixel::UChar, 255},
    // Same type: unchanged.
    {Pixel::Float, 0.3, Pixel::Float, 0x3e99999au},
    {Pixel::Half, 0.3, Pixel::Half, 0x34cd},
    {Pixel::Int, -5, Pixel::Int, static_cast<std::uint32_t>(-5)},
    {Pixel::Short, -7, Pixel::Short, static_cast<std::uint16_t>(-7)},
    {Pixel::UChar, 200, Pixel::UChar, 200},
};

// The store has the target type, so the conversion happens while writing and the bits in memory
// are already the result.
TEST(PixelConversion, WritePixelConvertsIntoTheStoreType) {
  for (const ConversionRow& row : kConversions) {
    // The comparison sits in a loop, so the trace is what tells which row failed.
    SCOPED_TRACE(testing::Message() << "from " << row.from << " value " << row.value << " to " << row.to);
    auto store = MakeImageStore(row.to, 1, 1);
    writeAs(*store, row.from, row.value);
    // For example, float 0.999 to unsigned char is 254.745, cut to 254. Float -0.5 to short is
    // -127.5, cut toward zero to -127, then times 128 gives -16256, whose 16 bits read as 49280.
    EXPECT_EQ(rawBits(*store), row.bits);
  }
}

// The mirror of the previous test: the store has the source type, so the conversion is left to
// ReadPixel.
TEST(PixelConversion, ReadPixelConvertsFromTheStoreType) {
  for (const ConversionRow& row : kConversions) {
    SCOPED_TRACE(testing::Message() << "from " << row.from << " value " << row.value << " to " << row.to);
    auto store = MakeImageStore(row.from, 1, 1);
    writeAs(*store, row.from, row.value);  // same type: stored unchanged
    // For example, the short -1 read as int is shifted up by 7 to -128, or 0xFFFFFF80. The int
    // 2139095040 read as short is shifted down by 7 to 0xFF0000, whose low 16 bits are 0.
    EXPECT_EQ(readBitsAs(*store, row.to), row.bits);
  }
}

// Copies between stores of equal size but different type, which has to apply the same float to
// unsigned char formula as a single WritePixel.
TEST(PixelConversion, CopyFromConvertsSampleBySample) {
  auto source = MakeImageStore(Pixel::Float, 3, 2);
  // The six samples run from 0 to 1 in steps of a fifth, all different, so swapped rows or columns
  // would show.
  for (int y = 0; y < 2; ++y)
    for (int x = 0; x < 3; ++x) source->WritePixel(static_cast<float>(x + 3 * y) / 5.0f, x, y);
  auto target = MakeImageStore(Pixel::UChar, 3, 2);
  target->CopyFrom(*source);
  for (int y = 0; y < 2; ++y)
    for (int x = 0; x < 3; ++x) {
      unsigned char v = 0;
      target->ReadPixel(v, x, y);
      // 255 / 5 is 51, so the bytes are 0, 51, 102, 153, 204 and 255. The floats nearest 0.2, 0.4,
      // 0.6 and 0.8 lie slightly above those fractions, so truncation does not drop a byte to 50
      // or 101.
      EXPECT_EQ(v, std::min(255, (x + 3 * y) * 51));
    }
}

TEST(ImageChannel, StoresAreRowMajorArraysOfTheirType) {
  for (Pixel::Type type : {Pixel::UChar, Pixel::Short, Pixel::Int, Pixel::Half, Pixel::Float}) {
    ImageChannel channel(type, 5, 3);
    BaseImageChannel* store = channel.GetStore();
    // Stops here on a null store, since the lines below dereference it.
    ASSERT_NE(store, nullptr);
    EXPECT_EQ(store->GetType(), type);
    EXPECT_EQ(store->GetWidth(), 5);
    EXPECT_EQ(store->GetHeight(), 3);
    const auto* base = static_cast<const char*>(store->storage(0, 0));
    const auto* p = static_cast<const char*>(store->storage(4, 2));
    const std::ptrdiff_t bytes = type == Pixel::UChar ? 1 : (type == Pixel::Short || type == Pixel::Half) ? 2 : 4;
    // Sample (4, 2) is 2 full rows of 5 plus 4 samples from the start, 14 in all: 14, 28 or 56
    // bytes depending on the type. Any padding between rows would change the distance.
    EXPECT_EQ(p - base, (2 * 5 + 4) * bytes);
  }
  // Pixel::None and a number outside the listed types both leave the channel without a store, so
  // callers have to check GetStore for null. The unknown number is also reported as None.
  EXPECT_EQ(ImageChannel(Pixel::None, 4, 4).GetStore(), nullptr);
  EXPECT_EQ(ImageChannel(static_cast<Pixel::Type>(9), 4, 4).GetStore(), nullptr);
  EXPECT_EQ(ImageChannel(static_cast<Pixel::Type>(9), 4, 4).GetType(), Pixel::None);
}

TEST(ImageChannel, AFailedResizeKeepsTheOldSamples) {
  ImageChannel channel(Pixel::Float, 2, 2);
  BaseImageChannel& store = *channel.GetStore();
  // (1, 1) is the last sample of the 2 x 2 store, so its survival shows that the whole buffer was
  // kept.
  store.WritePixel(0.25f, 1, 1);
  // A negative width has to fail before the old buffer or the old size is given up. Freeing first
  // and allocating afterwards would break the checks that follow.
  EXPECT_THROW(store.Resize(-1, 4), std::bad_alloc);
  EXPECT_EQ(store.GetWidth(), 2);
  ASSERT_NE(store.storage(0, 0), nullptr);
  float v = 0;
  store.ReadPixel(v, 1, 1);
  EXPECT_EQ(v, 0.25f);
}

// Images and channels own raw stores.
static_assert(!std::is_copy_constructible_v<Image> && !std::is_copy_assignable_v<Image>);
// A copy made member by member would leave two objects owning one buffer; making these classes
// copyable stops the build here.
static_assert(!std::is_copy_constructible_v<ImageChannel> && !std::is_copy_assignable_v<ImageChannel>);
static_assert(!std::is_copy_constructible_v<BaseImageChannel>);

TEST(BaseImageDefaults, SizeZeroByOneAndEightBytes) {
  Image image;
  EXPECT_EQ(image.GetWidth(), 0);
  EXPECT_EQ(image.GetHeight(), 1);
  image.SetDimension(64, 64);
  image.AddChannel("R", Pixel::Float);
  // The figure stays at 8 although a 64 x 64 float channel holds 16384 bytes of samples, so this
  // MemoryUsed does not count samples.
  EXPECT_EQ(image.MemoryUsed(), 8u);
}

TEST(Image, AddChannelReturnsTheExistingChannelWhateverItsType) {
  Image image(4, 2);
  NamedImageChannel* r = image.AddChannel("R", Pixel::Float);
  EXPECT_EQ(image.AddChannel("R", Pixel::Float), r);
  // The type asked for is ignored when the name exists, so a caller that needs a certain type has
  // to look at GetType of the channel it gets.
  EXPECT_EQ(image.AddChannel("R", Pixel::UChar), r);
  EXPECT_EQ(r->GetType(), Pixel::Float);
  NamedImageChannel* lower = image.AddChannel("r", Pixel::UChar);  // names are case-sensitive
  EXPECT_NE(lower, r);
  ASSERT_EQ(image.GetNumChannels(), 2);
  // The list keeps the order in which channels were added, and new stores take the size the image
  // has at that moment.
  EXPECT_EQ(image.GetChannelList()[0], r);
  EXPECT_EQ(image.GetChannelList()[1], lower);
  EXPECT_EQ(r->GetStore()->GetWidth(), 4);
  EXPECT_EQ(r->GetStore()->GetHeight(), 2);
}

TEST(Image, GetChannelGivesNullWhereGetChannelThrows) {
  Image image(2, 2);
  image.AddChannel("A", Pixel::Half);
  image.AddChannel("B", Pixel::Half);
  // With two channels, -1 and 2 are the nearest indices outside the range on either side. The two
  // methods differ only in the case of their first letter, so a typing slip changes how a bad
  // index is reported.
  for (int bad : {-1, 2}) {
    EXPECT_EQ(image.GetChannel(bad), nullptr);
    EXPECT_THROW(image.getChannel(bad), std::out_of_range);
  }
  EXPECT_EQ(image.GetChannel(1), image.GetChannelList()[1]);
}

TEST(Image, SetDimensionResizesEveryStoreInPlaceOrNothing) {
  Image image(2, 2);
  NamedImageChannel* a = image.AddChannel("A", Pixel::Float);
  image.AddChannel("B", Pixel::UChar);
  // Kept across the resizes below: code that holds a store pointer relies on SetDimension changing
  // the store rather than replacing it.
  BaseImageChannel* store = a->GetStore();
  store->WritePixel(0.5f, 1, 1);

  image.SetDimension(2, 2);  // same size: samples untouched
  float v = 0;
  store->ReadPixel(v, 1, 1);
  EXPECT_EQ(v, 0.5f);

  image.SetDimension(7, 3);
  EXPECT_EQ(a->GetStore(), store);  // stores keep their identity
  for (NamedImageChannel* c : image.GetChannelList()) {
    EXPECT_EQ(c->GetStore()->GetWidth(), 7);
    EXPECT_EQ(c->GetStore()->GetHeight(), 3);
  }
  store->WritePixel(1.0f, 6, 2);  // the whole new size is addressable

  // The failed call must leave the image and its stores at 7 x 3, with the sample written at (6,
  // 2) intact.
  EXPECT_THROW(image.SetDimension(-1, 3), std::bad_alloc);
  EXPECT_EQ(image.GetWidth(), 7);
  EXPECT_EQ(image.GetHeight(), 3);
  EXPECT_EQ(store->GetWidth(), 7);
  store->ReadPixel(v, 6, 2);
  EXPECT_EQ(v, 1.0f);
}

TEST(Image, ChannelsWithoutSamplesAreSkipped) {
  Image image(3, 3);
  // The channel without a store is added first, so a loop that stopped at it, rather than passing
  // over it, would leave channel F at width 3.
  NamedImageChannel* none = image.AddChannel("Z", Pixel::None);
  NamedImageChannel* f = image.AddChannel("F", Pixel::Float);
  EXPECT_EQ(none->GetStore(), nullptr);
  image.SetDimension(4, 4);
  image.Clear();
  Image copy(2, 2);
  // Pixel::None is copied like the other types, so the copy also gets two channels, one of them
  // without a store.
  copy.CopyChannelSetup(image.GetChannelList());
  ASSERT_EQ(copy.GetNumChannels(), 2);
  EXPECT_EQ(copy.GetChannelList()[0]->GetType(), Pixel::None);
  EXPECT_EQ(f->GetStore()->GetWidth(), 4);
}

TEST(Image, ClearWritesZeroInEveryType) {
  Image image(3, 2);
  for (auto [name, type] : {std::pair{"u", Pixel::UChar}, {"s", Pixel::Short}, {"i", Pixel::Int}, {"h", Pixel::Half},
                            {"f", Pixel::Float}}) {
    BaseImageChannel* store = image.AddChannel(name, type)->GetStore();
    for (int y = 0; y < 2; ++y)
      for (int x = 0; x < 3; ++x) store->WritePixel(0.75f, x, y);
  }
  image.Clear();
  for (NamedImageChannel* c : image.GetChannelList())
    for (int y = 0; y < 2; ++y)
      for (int x = 0; x < 3; ++x) {
        // Starts at -1 so that a ReadPixel that wrote nothing would be noticed.
        float v = -1;
        c->GetStore()->ReadPixel(v, x, y);
        // Comparing bits demands positive zero; -0.0 equals 0 as a value but has the bits
        // 0x80000000.
        EXPECT_EQ(std::bit_cast<std::uint32_t>(v), 0u) << c->GetName();
      }
}

TEST(Image, CopyChannelSetupAddsMissingChannelsOnly) {
  Image source(1, 1);
  source.AddChannel("R", Pixel::Half);
  source.AddChannel("G", Pixel::Int);
  Image target(5, 4);
  NamedImageChannel* g = target.AddChannel("G", Pixel::Float);
  // G exists already and keeps its Float type and first place, although the source has it as Int
  // and lists it second. Only R is appended, with the source's type but the target's 5 x 4 size.
  target.CopyChannelSetup(source.GetChannelList());
  ASSERT_EQ(target.GetNumChannels(), 2);
  EXPECT_EQ(target.GetChannelList()[0], g);
  EXPECT_EQ(g->GetType(), Pixel::Float);
  NamedImageChannel* r = target.GetChannelList()[1];
  EXPECT_EQ(r->GetName(), "R");
  EXPECT_EQ(r->GetType(), Pixel::Half);
  EXPECT_EQ(r->GetStore()->GetWidth(), 5);
  EXPECT_EQ(r->GetStore()->GetHeight(), 4);
  target.Empty();
  EXPECT_EQ(target.GetNumChannels(), 0);
}

}  // namespace
