/*
 * Checks that objects written as nested, identified blocks come back intact through the SaveState
 * and LoadState wrappers, and that a File carries the same data to disk. Inner and Outer are small
 * storeable objects that the tests send through an in-memory block writer and reader. Other tests
 * put a missing or misbehaving host state behind the wrappers to see that errors are passed on and
 * text stays inside its buffer.
 */
#include <gtest/gtest.h>

#include <cstring>
#include <string>

#include "framework/File.h"
#include "framework/FileName.h"
#include "framework/LWItem.h"
#include "framework/LightWave.h"
#include "framework/LoadState.h"
#include "framework/SaveState.h"
#include "simhost/BlockState.h"
#include "simhost/FileIO.h"
#include "simhost/Host.h"
#include "support/TempDir.h"

namespace {

// The zero entry ends the table, since findBlk gets no length.
const LWBlockIdent kInner[] = {
    {hostapi::fourCC('I', 'N', 'U', 'M'), "InnerNumber"},
    {hostapi::fourCC('I', 'T', 'X', 'T'), "InnerText"},
    {0, nullptr},
};

struct Inner : hkit::Storeable {
  int number = 0;
  std::string text;

  const char* Save(const hkit::SaveState& s) override {
    s.beginBlk(kInner[0], true);
    s.writeI4(&number, 1);
    s.endBlk();
    s.beginBlk(kInner[1], true);
    s.writeStr(text.c_str());
    s.endBlk();
    return nullptr;
  }
  const char* Load(const hkit::LoadState& s) override {
    // findBlk gives 0 once no listed block is left at this level. Every found block is closed
    // before the next search, whether or not its ID was handled, so the search resumes after it.
    while (FourCC id = s.findBlk(kInner)) {
      if (id == kInner[0].id) s.readI4(&number, 1);
      if (id == kInner[1].id) {
        char buf[64];
        s.readStr(buf, sizeof buf);
        text = buf;
      }
      s.endBlk();
    }
    return nullptr;
  }
};

const LWBlockIdent kOuter[] = {
    {hostapi::fourCC('O', 'S', 'H', 'T'), "OuterShort"},
    {hostapi::fourCC('O', 'D', 'B', 'L'), "OuterDouble"},
    {hostapi::fourCC('O', 'I', 'N', 'R'), "OuterInner"},
    {0, nullptr},
};

struct Outer : hkit::Storeable {
  short shortValue = 0;
  double doubleValue = 0;
  Inner inner;
  const char* loadResult = nullptr;

  const char* Save(const hkit::SaveState& s) override {
    s.beginBlk(kOuter[0], true);
    s.writeI2(&shortValue, 1);
    s.endBlk();
    s.beginBlk(kOuter[1], true);
    s.writeDP(&doubleValue, 1);
    s.endBlk();
    // WriteItem opens the block, runs Inner's Save inside it and closes it, so no beginBlk or
    // endBlk belongs here.
    s.WriteItem(kOuter[2], inner, false);
    return nullptr;
  }
  const char* Load(const hkit::LoadState& s) override {
    while (FourCC id = s.findBlk(kOuter)) {
      if (id == kOuter[0].id) s.readI2(&shortValue, 1);
      if (id == kOuter[1].id) s.readDP(&doubleValue, 1);
      // Inner's Load searches inside the open OINR block; when it finds no more, control returns
      // here and the block is closed below.
      if (id == kOuter[2].id) s.read(inner);
      s.endBlk();
    }
    // Lets a test choose the error that an otherwise complete load reports.
    return loadResult;
  }
};

class LoadSaveState : public ::testing::Test {
 protected:
  void SetUp() override { hkit::SetSuperGlobal(&simhost::Host::globalLookup); }
  simhost::Host host;
};

Outer sampleOuter() {
  Outer o;
  o.shortValue = -12;
  o.doubleValue = 2.5;
  o.inner.number = 77;
  o.inner.text = "inside";
  return o;
}

TEST_F(LoadSaveState, NestedObjectsWriteTheirBlocksInOrder) {
  simhost::BlockWriter w;
  Outer o = sampleOuter();
  o.Save(hkit::SaveState(w.state()));
  // Braces mark the leaf blocks, begun with true, and square brackets the nested block, written
  // with false.
  EXPECT_EQ(simhost::describeRecords(w.bytes()),
            "OSHT{I2 -12} ODBL{DP 2.5} OINR[INUM{I4 77} ITXT{\"inside\"}]");
  EXPECT_TRUE(w.errors().empty());
}

TEST_F(LoadSaveState, BlocksReadBackInAnotherOrderPastAnUnknownBlock) {
  // The reverse order of Save, with a nested block of another object in the middle.
  simhost::BlockWriter w;
  hkit::SaveState s(w.state());
  Outer o = sampleOuter();
  s.WriteItem(kOuter[2], o.inner, false);
  const LWBlockIdent unknown{hostapi::fourCC('Z', 'Z', 'Z', 'Z'), "Unknown"};
  s.beginBlk(unknown, false);
  s.WriteItem(kOuter[2], o.inner, false);  // a known id, but one level down: not for Outer
  s.endBlk();
  s.beginBlk(kOuter[1], true);
  s.writeDP(&o.doubleValue, 1);
  s.endBlk();
  s.beginBlk(kOuter[0], true);
  s.writeI2(&o.shortValue, 1);
  s.endBlk();

  simhost::BlockReader r(w.bytes());
  Outer back;
  EXPECT_EQ(hkit::LoadState(r.state()).read(back), nullptr);
  EXPECT_EQ(back.shortValue, -12);
  EXPECT_EQ(back.doubleValue, 2.5);
  EXPECT_EQ(back.inner.number, 77);
  EXPECT_EQ(back.inner.text, "inside");
  // Depth 0 shows that the endBlk calls balanced the blocks entered, at both levels.
  EXPECT_EQ(r.depth(), 0);
  EXPECT_TRUE(r.errors().empty());
}

TEST_F(LoadSaveState, MissingBlocksLeaveMembersAndResultsPassThrough) {
  simhost::BlockWriter w;
  hkit::SaveState s(w.state());
  const short v = 5;
  s.beginBlk(kOuter[0], true);
  s.writeI2(&v, 1);
  s.endBlk();
  simhost::BlockReader r(w.bytes());
  // Filled beforehand with other values, so an absent block shows up as a member left alone: the
  // short changes from -12 to 5 while the double stays 2.5.
  Outer back = sampleOuter();
  back.loadResult = "object's own error";
  hkit::LoadState l(r.state());
  EXPECT_STREQ(l.read(back), "object's own error");
  EXPECT_EQ(back.shortValue, 5);
  EXPECT_EQ(back.doubleValue, 2.5);
  EXPECT_EQ(back.inner.text, "inside");
}

TEST_F(LoadSaveState, CountIsTheLastReadsResult) {
  simhost::BlockWriter w;
  const float f[2] = {1, 2};
  // Written straight through the host's function, without a block around it. Two values exist, so
  // asking for three gives 2 and the next read gives 0.
  w.state()->writeFP(w.state()->writeData, f, 2);
  simhost::BlockReader r(w.bytes());
  hkit::LoadState l(r.state());
  EXPECT_EQ(l.getCount(), 0);
  float out[3];
  EXPECT_EQ(l.readFP(out, 3), 2);
  EXPECT_EQ(l.getCount(), 2);
  Inner ignored;
  l.read(ignored);
  EXPECT_EQ(l.getCount(), 2) << "read does not change the count";
  EXPECT_EQ(l.readFP(out, 1), 0);
  EXPECT_EQ(l.getCount(), 0);
}

TEST_F(LoadSaveState, WriteItemOfNoObjectWritesNothing) {
  simhost::BlockWriter w;
  hkit::SaveState(w.state()).WriteItem(kOuter[2], static_cast<hkit::Storeable*>(nullptr), false);
  EXPECT_TRUE(w.bytes().empty());
}

TEST_F(LoadSaveState, WrappersWithoutAHostStateDoNothing) {
  hkit::LoadState l(nullptr);
  char buf[4] = "abc";
  // Even without a state the buffer is made an empty string, so its old text cannot pass for
  // input.
  EXPECT_EQ(l.readStr(buf, sizeof buf), 0);
  EXPECT_STREQ(buf, "");
  EXPECT_EQ(l.findBlk(kOuter), 0u);
  l.endBlk();
  hkit::SaveState s(nullptr);
  Outer o;
  s.WriteItem(kOuter[2], o, false);
}

// A host load state whose string reader misbehaves: it fills the whole buffer without
// an end, or reports a length past it. Every text it gives ends inside the buffer.
struct SloppyStrings {
  enum Mode { FillsAll, ReportsTooMuch, ReportsNegative, Proper } mode = FillsAll;
  int blocksLeft = 1;
  FourCC block = 0;
  LWLoadState state{};
  // The lambdas capture nothing, so they convert to plain function pointers and find their object
  // through readData. That pointer holds this object's address, so a copy would still act on the
  // original.
  SloppyStrings() {
    state.readData = this;
    state.readStr = [](void* d, char* buf, int max) {
      auto* me = static_cast<SloppyStrings*>(d);
      if (me->mode == Proper) {
        std::strncpy(buf, "ab", static_cast<std::size_t>(max));
        return 2;
      }
      std::memset(buf, 'x', static_cast<std::size_t>(max));
      // With max 16 these report 16, 64 and -1, and in none of the three does the buffer hold a
      // terminator.
      return me->mode == FillsAll ? max : me->mode == ReportsTooMuch ? max * 4 : -1;
    };
    state.findBlk = [](void* d, const LWBlockIdent*) {
      auto* me = static_cast<SloppyStrings*>(d);
      // Offers the block once and then 0, which ends a Load loop.
      return me->blocksLeft-- > 0 ? me->block : FourCC{0};
    };
    state.endBlk = [](void*) {};
  }
};

TEST_F(LoadSaveState, HostStringsEndInsideTheirBuffer) {
  struct Case {
    SloppyStrings::Mode mode;
    std::size_t length;  // of the text a 16-byte buffer holds
  } cases[] = {{SloppyStrings::FillsAll, 15},
               {SloppyStrings::ReportsTooMuch, 15},
               {SloppyStrings::ReportsNegative, 15},
               {SloppyStrings::Proper, 2}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.mode);
    // Hides the fixture's host inside the loop. Fifteen characters is the most that a 16-byte
    // buffer holds with its terminator.
    SloppyStrings host;
    host.mode = c.mode;
    hkit::LoadState l(&host.state);
    char buf[16];
    l.readStr(buf, sizeof buf);
    EXPECT_EQ(std::strlen(buf), c.length);
  }
  // The file name and the item name read through it stop at their buffers (1024 bytes).
  SloppyStrings names;
  // names keeps block 0, so no search can find a block: FileName gets its text without one, while
  // LWItem needs the ITEM block set below.
  hkit::FileName file;
  EXPECT_EQ(file.Load(hkit::LoadState(&names.state)), nullptr);
  EXPECT_EQ(file.getFullName().size(), 1023u);
  SloppyStrings item;
  item.block = hostapi::fourCC('I', 'T', 'E', 'M');
  hkit::LWItem it;
  EXPECT_EQ(it.Load(hkit::LoadState(&item.state)), nullptr);
  EXPECT_EQ(it.getName().size(), 1023u);
}

// An object's save error comes back from WriteItem, for its owner to pass on.
TEST_F(LoadSaveState, WriteItemAnswersTheItemsError) {
  struct Failing : hkit::Storeable {
    const char* Save(const hkit::SaveState&) override { return "no room for the item"; }
  } failing;
  simhost::BlockWriter w;
  hkit::SaveState s(w.state());
  // Both overloads, by reference and by pointer, pass the error on; a null pointer counts as
  // success because there was nothing to save.
  EXPECT_STREQ(s.WriteItem(kOuter[2], failing, false), "no room for the item");
  EXPECT_STREQ(s.WriteItem(kOuter[2], &failing, false), "no room for the item");
  Inner fine;
  EXPECT_EQ(s.WriteItem(kOuter[2], fine, false), nullptr);
  EXPECT_EQ(s.WriteItem(kOuter[2], static_cast<hkit::Storeable*>(nullptr), false), nullptr);
}

TEST_F(LoadSaveState, FilesSaveAndLoadThroughFileIO) {
  zmtest::TempDir dir;
  const std::string name = dir / "settings.cfg";
  {
    // The inner scope makes the destructor close the file before it is reopened for reading.
    hkit::File f(name, hkit::File::Write, hostapi::kTextIO);
    ASSERT_TRUE(f.isOpen());
    Outer o = sampleOuter();
    EXPECT_EQ(f.Save(o), nullptr);
    EXPECT_NE(f.Load(o), nullptr) << "a written file does not load";
  }
  auto& fio = host.service<simhost::FileIO>();
  EXPECT_EQ(fio.openStates(), 0) << "the destructor closed the file";
  {
    hkit::File f(name, hkit::File::Read, hostapi::kTextIO);
    ASSERT_TRUE(f.isOpen());
    Outer back;
    EXPECT_EQ(f.Load(back), nullptr);
    EXPECT_EQ(back.inner.text, "inside");
    EXPECT_EQ(back.shortValue, -12);
  }
  EXPECT_EQ(fio.openStates(), 0);
  EXPECT_TRUE(fio.errors().empty());
  ASSERT_EQ(fio.openings().size(), 2u);
  EXPECT_EQ(fio.openings()[0].mode, hostapi::kTextIO);
}

TEST_F(LoadSaveState, FilesThatDoNotOpenLeaveNoState) {
  zmtest::TempDir dir;
  {
    hkit::File missing(dir / "missing.cfg", hkit::File::Read, 1);
    EXPECT_FALSE(missing.isOpen());
    Outer o;
    EXPECT_STREQ(missing.Load(o), "The file is not open for reading");
    hkit::File other(dir / "x.cfg", static_cast<hkit::File::ioType>(2), 1);
    EXPECT_FALSE(other.isOpen());
    // The missing file counts as an opening although it failed; the file of type 2 does not reach
    // the host.
    EXPECT_EQ(host.service<simhost::FileIO>().openings().size(), 1u) << "type 2 opens nothing";
  }
  host.withhold(hostapi::kFileIOGlobal);
  // Without the file service the constructor still completes, and isOpen tells the caller.
  hkit::File noService(dir / "y.cfg", hkit::File::Write, 1);
  EXPECT_FALSE(noService.isOpen());
}

}  // namespace
