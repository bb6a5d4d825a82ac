/*
 * Exercises the simulated host's block format from both sides: a writer turns save-state calls
 * into bytes, and a reader or the record parser takes them apart again. Most tests drive the
 * C-style function tables, passing the state's own data pointer with each call. Blocks must be
 * balanced: each beginBlk needs an endBlk, and so does each findBlk that returned an ID. The file
 * tests run the same calls through states opened on files in a temporary directory, and check what
 * the service records about openings and errors.
 */
#include "simhost/BlockState.h"

#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <vector>

#include "simhost/FileIO.h"
#include "simhost/Host.h"
#include "support/TempDir.h"

namespace {

using simhost::BlockReader;
using simhost::BlockWriter;

const LWBlockIdent kA{hostapi::fourCC('A', 'A', 'A', 'A'), "A"};
const LWBlockIdent kB{hostapi::fourCC('B', 'B', 'B', 'B'), "B"};
const LWBlockIdent kX{hostapi::fourCC('X', 'X', 'X', 'X'), "X"};
// The entry with ID 0 ends the table. findBlk also returns 0 when it finds nothing, so no real
// block may use that ID.
const LWBlockIdent kTable[] = {kA, kB, {0, nullptr}};

// Writes: A[ I1 U1 I2 U2 I4 U4 FP DP "text" B{I4 7} ] X{"skip"} B{I4 9}
std::vector<std::uint8_t> sample() {
  // The last argument of beginBlk is 0 for a block that may hold other blocks and 1 for a leaf
  // with values only. A contains B, so it must be opened with 0.
  BlockWriter w;
  LWSaveState* s = w.state();
  const char i1 = -5;
  // The unsigned values lie above the signed maximum of their size (250 > 127, 60000 > 32767,
  // 4000000000 > 2147483647), so a mix-up of signed and unsigned shows in the result.
  const unsigned char u1 = 250;
  const short i2 = -30000;
  const unsigned short u2 = 60000;
  const int i4 = -2000000000;
  const unsigned int u4 = 4000000000u;
  // Both floating-point values are exact in binary, so the tests can compare them with plain
  // equality.
  const float fp = 1.5f;
  const double dp = -0.125;
  const int seven = 7, nine = 9;
  s->beginBlk(s->writeData, &kA, 0);
  s->writeI1(s->writeData, &i1, 1);
  s->writeU1(s->writeData, &u1, 1);
  s->writeI2(s->writeData, &i2, 1);
  s->writeU2(s->writeData, &u2, 1);
  s->writeI4(s->writeData, &i4, 1);
  s->writeU4(s->writeData, &u4, 1);
  s->writeFP(s->writeData, &fp, 1);
  s->writeDP(s->writeData, &dp, 1);
  s->writeStr(s->writeData, "text");
  s->beginBlk(s->writeData, &kB, 1);
  s->writeI4(s->writeData, &seven, 1);
  s->endBlk(s->writeData);
  s->endBlk(s->writeData);
  s->beginBlk(s->writeData, &kX, 1);
  s->writeStr(s->writeData, "skip");
  s->endBlk(s->writeData);
  s->beginBlk(s->writeData, &kB, 1);
  s->writeI4(s->writeData, &nine, 1);
  s->endBlk(s->writeData);
  EXPECT_TRUE(w.errors().empty());
  return w.bytes();
}

TEST(BlockState, EveryValueTypeRoundTripsInNestedBlocks) {
  BlockReader r(sample());
  LWLoadState* s = r.state();
  // findBlk does not only search, it also enters the block it returns. The reads that follow take
  // A's values in the order they were written.
  ASSERT_EQ(s->findBlk(s->readData, kTable), kA.id);
  char i1 = 0;
  unsigned char u1 = 0;
  short i2 = 0;
  unsigned short u2 = 0;
  int i4 = 0;
  unsigned int u4 = 0;
  float fp = 0;
  double dp = 0;
  char text[16];
  EXPECT_EQ(s->readI1(s->readData, &i1, 1), 1);
  EXPECT_EQ(s->readU1(s->readData, &u1, 1), 1);
  EXPECT_EQ(s->readI2(s->readData, &i2, 1), 1);
  EXPECT_EQ(s->readU2(s->readData, &u2, 1), 1);
  EXPECT_EQ(s->readI4(s->readData, &i4, 1), 1);
  EXPECT_EQ(s->readU4(s->readData, &u4, 1), 1);
  EXPECT_EQ(s->readFP(s->readData, &fp, 1), 1);
  EXPECT_EQ(s->readDP(s->readData, &dp, 1), 1);
  // The returned length does not count the terminating zero.
  EXPECT_EQ(s->readStr(s->readData, text, sizeof text), 4);
  EXPECT_EQ(i1, -5);
  EXPECT_EQ(u1, 250);
  EXPECT_EQ(i2, -30000);
  EXPECT_EQ(u2, 60000);
  EXPECT_EQ(i4, -2000000000);
  EXPECT_EQ(u4, 4000000000u);
  EXPECT_EQ(fp, 1.5f);
  EXPECT_EQ(dp, -0.125);
  EXPECT_STREQ(text, "text");
  ASSERT_EQ(s->findBlk(s->readData, kTable), kB.id);
  EXPECT_EQ(s->readI4(s->readData, &i4, 1), 1);
  EXPECT_EQ(i4, 7);
  // Leaves the inner B. The next search still runs inside A and must stop at A's end instead of
  // finding the B that follows it.
  s->endBlk(s->readData);
  EXPECT_EQ(s->findBlk(s->readData, kTable), 0u) << "end of A";
  s->endBlk(s->readData);
  // X is not in the table: skipped.
  ASSERT_EQ(s->findBlk(s->readData, kTable), kB.id);
  EXPECT_EQ(s->readI4(s->readData, &i4, 1), 1);
  EXPECT_EQ(i4, 9);
  s->endBlk(s->readData);
  EXPECT_EQ(s->findBlk(s->readData, kTable), 0u);
  // Each block that was entered has been left again, so the reader is back at the top level.
  EXPECT_EQ(r.depth(), 0);
  EXPECT_TRUE(r.errors().empty());
}

TEST(BlockState, DescribesTheStructureWritten) {
  // Square brackets mark a block that can hold blocks, braces mark a leaf. The text covers the
  // whole structure, so a change in nesting or type shows as well as a wrong value.
  EXPECT_EQ(simhost::describeRecords(sample()),
            "AAAA[I1 -5 U1 250 I2 -30000 U2 60000 I4 -2000000000 U4 4000000000 FP 1.5 DP -0.125 \"text\" "
            "BBBB{I4 7}] XXXX{\"skip\"} BBBB{I4 9}");
}

TEST(BlockState, FindSkipsValuesAndTheUnreadRestOfABlock) {
  BlockReader r(sample());
  LWLoadState* s = r.state();
  const LWBlockIdent onlyB[] = {kB, {0, nullptr}};
  // At the top level only the last B is a B; A and X are passed over whole.
  ASSERT_EQ(s->findBlk(s->readData, onlyB), kB.id);
  int v = 0;
  s->readI4(s->readData, &v, 1);
  // 9 is the value of the outer B. Reading 7 would mean that the search had gone down into A.
  EXPECT_EQ(v, 9);
  s->endBlk(s->readData);
  // Inside A, findBlk passes the values before B; endBlk leaves A wherever reading was.
  BlockReader r2(sample());
  s = r2.state();
  ASSERT_EQ(s->findBlk(s->readData, kTable), kA.id);
  char c = 0;
  // Reads only the first of A's values, so the search below has to step over seven numbers and a
  // string before it reaches B.
  s->readI1(s->readData, &c, 1);
  ASSERT_EQ(s->findBlk(s->readData, onlyB), kB.id);
  // Neither B's value nor anything else left in A has been read. The two calls must still end
  // exactly behind A, or the next search would start in the wrong place.
  s->endBlk(s->readData);
  s->endBlk(s->readData);
  ASSERT_EQ(s->findBlk(s->readData, kTable), kB.id);
  EXPECT_TRUE(r2.errors().empty());
}

TEST(BlockState, ReadsContinueOverRecordsOfOneKindAndStopAtAnother) {
  BlockWriter w;
  LWSaveState* s = w.state();
  const double a = 1, b = 2, c = 3;
  const int i = -1;
  s->writeDP(s->writeData, &a, 1);
  s->writeDP(s->writeData, &b, 1);
  s->writeDP(s->writeData, &c, 1);
  s->writeI4(s->writeData, &i, 1);
  BlockReader r(w.bytes());
  LWLoadState* l = r.state();
  // The 9 is a marker: three doubles are available, so the fourth element must stay as it is.
  double v[4] = {0, 0, 0, 9};
  EXPECT_EQ(l->readDP(l->readData, v, 4), 3) << "three doubles, then an integer";
  EXPECT_EQ(v[2], 3);
  EXPECT_EQ(v[3], 9);
  float f = 0;
  // The refused read must leave the integer in place, because the next line still reads it as
  // unsigned.
  EXPECT_EQ(l->readFP(l->readData, &f, 1), 0) << "an integer is not a float";
  unsigned int u = 0;
  EXPECT_EQ(l->readU4(l->readData, &u, 1), 1) << "signed and unsigned of one size are the same bytes";
  EXPECT_EQ(u, 0xFFFFFFFFu);
  EXPECT_EQ(l->readU4(l->readData, &u, 1), 0) << "nothing left";
}

TEST(BlockState, PartlyReadValuesAreReadOnLater) {
  BlockWriter w;
  const short values[4] = {1, 2, 3, 4};
  w.state()->writeI2(w.state()->writeData, values, 4);
  BlockReader r(w.bytes());
  LWLoadState* l = r.state();
  short a[3] = {}, b[3] = {};
  // All four shorts are in one record. The first call stops in the middle of it and the second
  // picks up the one value left.
  EXPECT_EQ(l->readI2(l->readData, a, 3), 3);
  EXPECT_EQ(l->readI2(l->readData, b, 3), 1);
  EXPECT_EQ(b[0], 4);
}

TEST(BlockState, ReadStrIsBoundedByItsBuffer) {
  BlockWriter w;
  LWSaveState* s = w.state();
  s->writeStr(s->writeData, "abcdefghij");
  s->writeStr(s->writeData, "next");
  s->writeStr(s->writeData, nullptr);
  BlockReader r(w.bytes());
  LWLoadState* l = r.state();
  // Room for four characters and the terminating zero, so "abcdefghij" is cut to "abcd".
  char small[5];
  // Filled with x so that no zero is there by chance. The string can only end correctly if readStr
  // writes the terminator.
  std::memset(small, 'x', sizeof small);
  EXPECT_EQ(l->readStr(l->readData, small, sizeof small), 4);
  EXPECT_STREQ(small, "abcd");
  char buf[16];
  EXPECT_EQ(l->readStr(l->readData, buf, 0), 0) << "no room: nothing is taken";
  EXPECT_EQ(l->readStr(l->readData, buf, sizeof buf), 4) << "the rest of the long string was skipped";
  EXPECT_STREQ(buf, "next");
  // Old text goes in first, so an empty result proves that readStr wrote to the buffer and did not
  // just return 0.
  std::strcpy(buf, "old");
  EXPECT_EQ(l->readStr(l->readData, buf, sizeof buf), 0);
  EXPECT_STREQ(buf, "") << "a null string is written empty";
  std::strcpy(buf, "old");
  EXPECT_EQ(l->readStr(l->readData, buf, sizeof buf), 0);
  EXPECT_STREQ(buf, "") << "nothing left: empty";
}

TEST(BlockState, WriterNotesMisuse) {
  BlockWriter w;
  LWSaveState* s = w.state();
  // Three mistakes in a row: an end without a begin, then A opened as a leaf, then B opened inside
  // it. A and B both stay open, which gives the count of 2 below.
  s->endBlk(s->writeData);
  s->beginBlk(s->writeData, &kA, 1);
  s->beginBlk(s->writeData, &kB, 1);
  // The bytes are fetched before the errors are counted, because the note about open blocks is
  // expected only once the output is complete.
  const std::vector<std::uint8_t>& bytes = w.bytes();
  ASSERT_EQ(w.errors().size(), 3u);
  EXPECT_EQ(w.errors()[0], "endBlk without a block");
  EXPECT_EQ(w.errors()[1], "block BBBB inside a leaf block");
  EXPECT_EQ(w.errors()[2], "2 block(s) left open");
  bool ok = false;
  simhost::parseRecords(bytes, &ok);
  EXPECT_TRUE(ok) << "blocks left open are closed";
}

TEST(BlockState, DamagedBytesAreNeverReadPastTheirEnd) {
  const std::vector<std::uint8_t> full = sample();
  // Tries each possible cut, from no bytes at all to all but the last one.
  for (std::size_t n = 0; n < full.size(); ++n) {
    BlockReader r(std::vector<std::uint8_t>(full.begin(), full.begin() + static_cast<long>(n)));
    LWLoadState* s = r.state();
    // Read everything that looks readable; under ASan an overrun fails here.
    for (int round = 0; round < 8; ++round) {
      double d[4];
      char text[64];
      int i[4];
      s->readDP(s->readData, d, 4);
      s->readI4(s->readData, i, 4);
      s->readStr(s->readData, text, sizeof text);
      // When no further block is found, the reader leaves the current one, so later rounds go on
      // behind it at the outer level.
      if (!s->findBlk(s->readData, kTable)) s->endBlk(s->readData);
    }
  }
  bool ok = true;
  // The last byte belongs to the final B, so cutting it damages that block and leaves A and X
  // whole.
  simhost::parseRecords(std::vector<std::uint8_t>(full.begin(), full.end() - 1), &ok);
  EXPECT_FALSE(ok) << "a cut record is seen";
  BlockReader cut(std::vector<std::uint8_t>(full.begin(), full.end() - 1));
  LWLoadState* s = cut.state();
  ASSERT_EQ(s->findBlk(s->readData, kTable), kA.id);
  s->endBlk(s->readData);
  EXPECT_EQ(s->findBlk(s->readData, kTable), 0u) << "the cut B is not entered";
  // Skipping A's contents and X causes no complaint. The cut B is the one error.
  EXPECT_EQ(cut.errors().size(), 1u);
}

TEST(FileIO, SavesAndLoadsFilesInTheBlockEncoding) {
  simhost::Host host;
  zmtest::TempDir dir;
  auto& fio = host.service<simhost::FileIO>();
  LWFileIOFuncs* io = fio.table();
  LWSaveState* s = io->openSave((dir / "a.cfg").c_str(), hostapi::kTextIO);
  ASSERT_NE(s, nullptr);
  // The requested mode is passed on in the state. The file still holds block records, as
  // describeRecords shows further down.
  EXPECT_EQ(s->ioMode, hostapi::kTextIO);
  const unsigned int v = 42;
  s->beginBlk(s->writeData, &kA, 1);
  s->writeU4(s->writeData, &v, 1);
  s->endBlk(s->writeData);
  EXPECT_EQ(fio.openStates(), 1);
  io->closeSave(s);
  // Closing must come before the file is read back, and it also takes the state off the service's
  // count of open ones.
  EXPECT_EQ(fio.openStates(), 0);

  std::vector<std::uint8_t> records;
  ASSERT_TRUE(simhost::FileIO::readFile(dir / "a.cfg", records));
  EXPECT_EQ(simhost::describeRecords(records), "AAAA{U4 42}");

  LWLoadState* l = io->openLoad((dir / "a.cfg").c_str(), hostapi::kTextIO);
  ASSERT_NE(l, nullptr);
  ASSERT_EQ(l->findBlk(l->readData, kTable), kA.id);
  unsigned int back = 0;
  EXPECT_EQ(l->readU4(l->readData, &back, 1), 1);
  EXPECT_EQ(back, 42u);
  l->endBlk(l->readData);
  io->closeLoad(l);
  EXPECT_TRUE(fio.errors().empty());
  // Both openings are kept in order, the save first and the load second, even though their states
  // are closed by now.
  ASSERT_EQ(fio.openings().size(), 2u);
  EXPECT_TRUE(fio.openings()[0].save);
  EXPECT_EQ(fio.openings()[1].mode, hostapi::kTextIO);
}

TEST(FileIO, RefusesMissingForeignAndUnwritableFiles) {
  simhost::Host host;
  zmtest::TempDir dir;
  auto& fio = host.service<simhost::FileIO>();
  LWFileIOFuncs* io = fio.table();
  EXPECT_EQ(io->openLoad((dir / "missing.cfg").c_str(), 1), nullptr);
  {
    std::FILE* f = std::fopen((dir / "foreign.cfg").c_str(), "w");
    std::fputs("not blocks", f);
    std::fclose(f);
  }
  // This file exists and can be read, so it is refused for its content alone.
  EXPECT_EQ(io->openLoad((dir / "foreign.cfg").c_str(), 1), nullptr);
  EXPECT_EQ(io->openSave((dir / "no/such/dir/x.cfg").c_str(), 1), nullptr);
  EXPECT_EQ(io->openLoad(dir.path().c_str(), 1), nullptr) << "a directory is no state file";
  io->closeLoad(nullptr);
  // The failed openings answer with null and add no error. Only the close of a state that was not
  // open is noted.
  ASSERT_EQ(fio.errors().size(), 1u);
  EXPECT_EQ(fio.errors()[0], "closeLoad of a state that is not open");
}

TEST(FileIO, RelativeNamesResolveUnderTheBaseDirectory) {
  simhost::Host host;
  zmtest::TempDir dir;
  auto& fio = host.service<simhost::FileIO>();
  fio.setBaseDirectory(dir.path());
  LWSaveState* s = fio.table()->openSave("rel.cfg", 1);
  ASSERT_NE(s, nullptr);
  // A is left open on purpose. closeSave has to finish it, so that the file holds a complete empty
  // block, and note the mistake.
  s->beginBlk(s->writeData, &kA, 0);
  fio.table()->closeSave(s);
  EXPECT_EQ(fio.openings()[0].path, dir / "rel.cfg");
  std::vector<std::uint8_t> records;
  ASSERT_TRUE(simhost::FileIO::readFile(dir / "rel.cfg", records));
  EXPECT_EQ(simhost::describeRecords(records), "AAAA[]");
  ASSERT_EQ(fio.errors().size(), 1u) << "the block left open is noted";
}

}  // namespace
