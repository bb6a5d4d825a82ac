// The conversion job: target names, the overwrite question, the readers it picks, its
// saved blocks, and the mended cases (relative names under "Content", indexes outside
// their tables, a target that is the source, gamma 0, box-filtered levels).
#include "conversion/ConversionTask.h"

#include <gtest/gtest.h>
#include <unistd.h>

#include <filesystem>
#include <fstream>

#include "JobFixture.h"
#include "conversion/zantoMapConverter.h"
#include "framework/LoadState.h"
#include "framework/SaveState.h"
#include "simhost/BlockState.h"
#include "simhost/Images.h"

namespace {

namespace fs = std::filesystem;
using convtest::Job;
using convtest::PngSpec;
using convtest::slurp;

// Only the last extension is replaced, so a.b.tif becomes a.b.exr, and a dot in a folder name such
// as v1.2 does not count as one. A source already ending in .exr gets _tiled, which keeps the
// target from being the source. The names are worked out from text alone; no such files exist.
TEST_F(Job, TargetNamesFollowTheSourcesExtension) {
  const struct {
    const char* source;
    const char* target;
  } cases[] = {
      {"/p/photo.png", "/p/photo.exr"},   {"/p/photo.exr", "/p/photo_tiled.exr"},
      {"/p/photo", "/p/photo.exr"},       {"/p/photo.EXR", "/p/photo.exr"},  // exact comparison
      {"/p/a.b.tif", "/p/a.b.exr"},       {"/p/v1.2/tile", "/p/v1.2/tile.exr"},
  };
  for (const auto& c : cases) {
    ConversionTask job(&monitor);
    job.updateOutFileNames(c.source);
    EXPECT_EQ(job.EXRTarget.getFullName(), c.target) << c.source;
  }
}

TEST_F(Job, ConvertsAPictureUnderContentAndDescribesIt) {
  // The returned name is a full path, while the descriptions and the status message below give it
  // relative to the content folder.
  const std::string source = picture("pics/photo.png");
  ConversionTask job(source, &monitor);
  ASSERT_TRUE(job.isValidSource());
  EXPECT_EQ(job.getSourceDescription(), "pics/photo.png");
  EXPECT_EQ(job.getTargetDescription(), "pics/photo.exr");
  EXPECT_EQ(job.getTargetFormat(), "OpenEXR");
  // The answer is false although nothing stands in the way, so it must not be read as a refusal:
  // the conversion below succeeds without permission.
  EXPECT_FALSE(job.overWriteTarget(false));  // nothing there: nothing asked
  ConversionStatus status;
  ASSERT_TRUE(job.Convert(status)) << status.message;
  EXPECT_TRUE(status.ok);
  EXPECT_EQ(status.message, "pics/photo.png -> pics/photo.exr : Successful");
  EXPECT_TRUE(questions().empty());
  EXPECT_EQ(monitor.doneCalls, 2);  // after choosing the reader, and the writer's own

  Imf::TiledInputFile file((content + "pics/photo.exr").c_str(), convtest::kReadBackThreads);
  // The sizes run 40 x 30, 20 x 15, 10 x 8, 5 x 4, 3 x 2, 2 x 1, 1 x 1, which makes seven.
  // Rounding down would reach 1 x 1 after six.
  EXPECT_EQ(file.numLevels(), 7);  // 40 x 30 down to 1 x 1, sizes rounded up
  const convtest::Level level0 = convtest::ReadLevel(file, 0);
  // The sample is 7 * 5 + 5 * 3 + 40 = 90, so about 0.353 is expected.
  EXPECT_NEAR(level0.at("G", 7, 5), ((7 * 5 + 5 * 3 + 40) & 0xFF) / 255.0, 1e-3);  // as half

  ConversionTask missing(content + "none.png", &monitor);
  EXPECT_FALSE(missing.isValidSource());
  EXPECT_EQ(missing.getSourceDescription(), "\003(c:Ic_CHAN_MOTION_X)No source image");
  EXPECT_EQ(missing.getTargetDescription(), "\003(c:Ic_CHAN_MOTION_X)No target image");
  EXPECT_FALSE(missing.Convert(status));
  EXPECT_EQ(status.message, "No valid source file!");
  // Fatal because errors()[0] is read next. The count of one also shows that the successful
  // conversion above reported no error.
  ASSERT_EQ(errors().size(), 1u);
  EXPECT_EQ(errors()[0].line1, "zantoMap Converter");
  EXPECT_EQ(errors()[0].line2, "No valid source file!");
}

// force, then two converts: the first run clears the permission, so the second asks;
// No keeps the file as it was.
TEST_F(Job, EveryConversionAsksAgainAndNoKeepsTheFile) {
  ConversionTask job(picture("maps/photo.png"), &monitor);
  ConversionStatus status;
  // Permission is given before the target exists, and the first conversion uses it up.
  ASSERT_TRUE(job.overWriteTarget(true));
  ASSERT_TRUE(job.Convert(status));
  EXPECT_FALSE(job.overwriteAllowed);
  const std::string before = slurp(content + "maps/photo.exr");
  job.EXRCompression = 0;  // a second run would write another file
  // Answer 0 is No and 1 is Yes. The answer has to be queued before the call that asks.
  host.service<simhost::Messages>().scriptAnswers({0});
  EXPECT_FALSE(job.Convert(status));
  // Convert asked this question itself, as no permission was left from the first run.
  ASSERT_EQ(questions().size(), 1u);
  EXPECT_EQ(questions()[0].title, "Overwrite file?");
  EXPECT_EQ(questions()[0].line1, "maps/photo.exr");
  EXPECT_EQ(questions()[0].line2, "exists, would you like to overwrite it?");
  EXPECT_EQ(status.message, "No user permission to overwritemaps/photo.exr");
  EXPECT_EQ(slurp(content + "maps/photo.exr"), before);
  host.service<simhost::Messages>().scriptAnswers({1});
  EXPECT_TRUE(job.overWriteTarget(false));
  EXPECT_TRUE(job.Convert(status));
  // One question came from the refused conversion and one from overWriteTarget. The last Convert
  // added none, because the Yes given just before it still held.
  EXPECT_EQ(questions().size(), 2u);
  EXPECT_NE(slurp(content + "maps/photo.exr"), before);
}

// Kind 0 has no writer of its own: it writes EXRTarget, asks about EXRTarget and
// describes it, while its format text stays its own.
TEST_F(Job, TheJ2KKindWritesAndNamesTheOpenEXRTarget) {
  ConversionTask job(picture("maps/photo.png"), &monitor);
  // The kind is changed after construction, when the target names have already been derived from
  // the source.
  job.outType = 0;
  EXPECT_EQ(job.getTargetFormat(), "J2K/ECW");
  EXPECT_EQ(job.getTargetDescription(), "maps/photo.exr");
  ConversionStatus status;
  ASSERT_TRUE(job.Convert(status)) << status.message;
  EXPECT_TRUE(fs::exists(content + "maps/photo.exr"));
  // The conversion above has created the file, so this time there is something to ask about.
  host.service<simhost::Messages>().scriptAnswers({0});
  EXPECT_FALSE(job.overWriteTarget(false));
  ASSERT_EQ(questions().size(), 1u);
  EXPECT_EQ(questions()[0].line1, "maps/photo.exr");
}

// Relative names are taken under "Content", never the working directory, by the probe,
// the reader, the overwrite check and the writer alike.
TEST_F(Job, RelativeNamesAreTakenUnderContent) {
  picture("photo.png");
  const fs::path work = dir / "work";
  // The working directory gets decoys under the same names. A step that looked there would fail to
  // probe photo.png, ask about photo.exr or overwrite it, and each of these is checked below.
  fs::create_directories(work);
  std::ofstream(work / "photo.png") << "not a picture";
  std::ofstream(work / "photo.exr") << "an unrelated file";
  const fs::path was = fs::current_path();
  fs::current_path(work);
  ConversionTask job(std::string("photo.png"), &monitor);
  EXPECT_TRUE(job.isValidSource());
  ConversionStatus status;
  // Deliberately not fatal: leaving the test here would skip the restore below and keep the whole
  // process in the temporary directory.
  EXPECT_TRUE(job.Convert(status)) << status.message;
  fs::current_path(was);
  EXPECT_TRUE(questions().empty());  // the working directory's photo.exr is not the target
  EXPECT_EQ(slurp(work / "photo.exr"), "an unrelated file");
  EXPECT_TRUE(fs::exists(content + "photo.exr"));
}

TEST_F(Job, ATargetThatIsTheSourceIsRefusedBeforeAnythingIsWritten) {
  const std::string source = picture("photo.png");
  fs::create_hard_link(source, content + "linked.png");
  const std::string bytes = slurp(source);
  // Four ways to name one file: its full name, a path with a redundant "./", a relative name and a
  // hard link. The link shares neither name nor path text with the source, so comparing names
  // cannot find it; the identity of the file has to be compared.
  for (const std::string& target : {source, content + "./photo.png", std::string("photo.png"), content + "linked.png"}) {
    ConversionTask job(source, &monitor);
    job.DataSet(ConversionTask::kEXRTarget, const_cast<char*>(target.c_str()));
    ConversionStatus status;
    // The message record belongs to the host and outlasts each job, so it is emptied to let every
    // pass count its own single error.
    host.service<simhost::Messages>().clear();
    EXPECT_FALSE(job.Convert(status)) << target;
    EXPECT_EQ(status.message, "The target is the source file itself!") << target;
    ASSERT_EQ(errors().size(), 1u) << target;
    // The refusal comes before the overwrite check, so the user is not asked about a file that
    // would be refused anyway.
    EXPECT_TRUE(questions().empty()) << target;
  }
  // Compared after all four passes, so a write through any of the names, the link included, would
  // show.
  EXPECT_EQ(slurp(source), bytes);
}

// The job passes box weights: a level pixel is the exact average of its 2^L block, so
// one-pixel lines every 8 pixels give 1/8 everywhere at level 3.
TEST_F(Job, LevelsHoldTheAverageOfTheirBlock) {
  PngSpec spec;
  spec.width = spec.height = 64;
  spec.colorType = PNG_COLOR_TYPE_GRAY;
  // Columns 5, 13, 21 and so on are white. Each 8 x 8 block then holds 8 white pixels out of 64,
  // which averages to 0.125, a value that half stores exactly.
  spec.sample = [](int x, int, int) { return x % 8 == 5 ? 255u : 0u; };
  convtest::WritePng(content + "lines.png", spec);
  ConversionTask job(content + "lines.png", &monitor);
  ConversionStatus status;
  ASSERT_TRUE(job.Convert(status)) << status.message;
  Imf::TiledInputFile file((content + "lines.exr").c_str(), convtest::kReadBackThreads);
  // Level 3 of a 64 x 64 picture is 8 x 8, one pixel for each block.
  const convtest::Level level3 = convtest::ReadLevel(file, 3);
  for (int y = 0; y < level3.height; ++y)
    for (int x = 0; x < level3.width; ++x) EXPECT_NEAR(level3.at("Y", x, y), 0.125, 1e-3) << x << "," << y;
}

TEST_F(Job, GammaZeroMeansNoCorrection) {
  ConversionTask plain(picture("a.png"), &monitor);
  ConversionTask zero(picture("b.png"), &monitor);
  double g = 0.0;
  zero.DataSet(ConversionTask::kSourceGamma, &g);
  zero.DataSet(ConversionTask::kTargetGamma, &g);
  // The gamma itself stays 0 as entered; only the inverse is replaced by 1, where 1 / 0 would give
  // infinity.
  EXPECT_EQ(zero.SourceGamma, 0.0f);
  EXPECT_EQ(zero.invSourceGamma, 1.0f);
  EXPECT_EQ(zero.invTargetGamma, 1.0f);
  ConversionStatus status;
  ASSERT_TRUE(plain.Convert(status));
  ASSERT_TRUE(zero.Convert(status));
  Imf::TiledInputFile a((content + "a.exr").c_str(), convtest::kReadBackThreads);
  Imf::TiledInputFile b((content + "b.exr").c_str(), convtest::kReadBackThreads);
  // The two files must agree exactly on every level, so gamma 0 has to act the same as the
  // settings of an untouched job.
  for (int l = 0; l < a.numLevels(); ++l)
    EXPECT_EQ(convtest::ReadLevel(a, l).channels, convtest::ReadLevel(b, l).channels) << l;
}

// ---- saved blocks ----

std::vector<FourCC> blockIds(const std::vector<std::uint8_t>& bytes) {
  // Lists the ids in stored order without reading any contents. Each block found has to be closed
  // with endBlk before the next search, and an id of 0 ends the loop.
  simhost::BlockReader reader(bytes);
  hkit::LoadState state(reader.state());
  std::vector<FourCC> ids;
  while (FourCC id = state.findBlk(ConversionTask::idroot)) {
    ids.push_back(id);
    state.endBlk();
  }
  return ids;
}

TEST_F(Job, SettingsHoldExactlyTheirBlocksInOrder) {
  ConversionTask job(picture("photo.png"), &monitor);
  simhost::BlockWriter all, settings;
  EXPECT_EQ(job.Save(hkit::SaveState(all.state())), nullptr);
  // The settings leave out FILS, LWSI and EXTA, so they carry no source or target from one
  // conversion to the next. A null answer means there was no error text.
  EXPECT_EQ(job.SaveSettings(hkit::SaveState(settings.state())), nullptr);
  auto id = [](const char* s) { return hostapi::fourCC(s[0], s[1], s[2], s[3]); };
  EXPECT_EQ(blockIds(all.bytes()), (std::vector<FourCC>{id("VERS"), id("INTP"), id("OUTP"), id("FILS"), id("LWSI"),
                                                          id("EXCO"), id("EXTS"), id("EXTA"), id("SGAM"), id("TGAM")}));
  EXPECT_EQ(blockIds(settings.bytes()), (std::vector<FourCC>{id("VERS"), id("INTP"), id("OUTP"), id("EXCO"), id("EXTS"),
                                                               id("SGAM"), id("TGAM")}));
}

// Blocks in another order than Save writes them, a newer version and an unknown block:
// every known value applied, the newer-version text answered.
TEST_F(Job, ShuffledBlocksOfANewerVersionLoad) {
  picture("photo.png");
  simhost::BlockWriter writer;
  {
    // The inner scope ends the SaveState before the bytes are handed to a reader.
    hkit::SaveState s(writer.state());
    // Number blocks are begun with true and the text blocks below with false.
    auto i4 = [&](const char* name, int v) {
      s.beginBlk({hostapi::fourCC(name[0], name[1], name[2], name[3]), name}, true);
      s.writeI4(&v, 1);
      s.endBlk();
    };
    auto fp = [&](const char* name, float v) {
      s.beginBlk({hostapi::fourCC(name[0], name[1], name[2], name[3]), name}, true);
      s.writeFP(&v, 1);
      s.endBlk();
    };
    fp("TGAM", 0.0f);
    i4("EXTS", 3);
    // The stored target comes before the source on purpose: loading photo.png afterwards must not
    // replace it with a name derived from the source, photo.exr.
    s.beginBlk({hostapi::fourCC('E', 'X', 'T', 'A'), "EXRTarget"}, false);
    s.writeStr("out/kept.exr");
    s.endBlk();
    // An id the job does not know. The blocks after it still have to be applied, so it must be
    // skipped and not end the load.
    i4("ZZZZ", 77);
    i4("EXCO", 4);
    s.beginBlk({hostapi::fourCC('F', 'I', 'L', 'S'), "FileSource"}, false);
    s.writeStr("photo.png");
    s.endBlk();
    fp("SGAM", 2.2f);
    // The source kind arrives after the file name, so the source cannot be judged for good while
    // FILS is being read.
    i4("INTP", 1);
    // The version comes last, when the other values are already in place; the newer-version text
    // is therefore a notice and does not undo the load.
    const short version = 2;
    s.beginBlk(ConversionTask::idroot[0], true);
    s.writeI2(&version, 1);
    s.endBlk();
  }
  simhost::BlockReader reader(writer.bytes());
  ConversionTask job(&monitor);
  EXPECT_STREQ(job.Load(hkit::LoadState(reader.state())), "The settings file is from a newer version of zantoMap");
  EXPECT_EQ(job.inType, 1);
  EXPECT_EQ(job.EXRCompression, 4);
  EXPECT_EQ(job.EXRTileSize, 3);
  EXPECT_EQ(job.SourceGamma, 2.2f);
  EXPECT_FLOAT_EQ(job.invSourceGamma, 1 / 2.2f);
  EXPECT_EQ(job.TargetGamma, 0.0f);
  EXPECT_EQ(job.invTargetGamma, 1.0f);
  EXPECT_TRUE(job.isValidSource());  // probed under "Content"
  EXPECT_EQ(job.getTargetDescription(), "out/kept.exr");  // stored targets are kept
}

// Stored indexes outside their tables never index one: compression and tile size are
// taken to the table's nearest end, other kinds make the job refuse.
TEST_F(Job, StoredIndexesOutsideTheirTables) {
  picture("photo.png");
  // Compression 99 becomes 7 and -8 becomes 0; tile size 40 becomes 4 and -3 becomes 0. Kinds are
  // not moved into range, since that would silently convert something else: source kinds 5 and -1
  // and target kind 7 end in a message.
  const struct {
    int inType, outType, compression, tile;
    int wantCompression, wantTile;
    const char* message;
  } cases[] = {
      {1, 1, 99, -3, 7, 0, "photo.png -> photo.exr : Successful"},
      {5, 1, 3, 1, 3, 1, "No valid source file!"},
      {1, 7, 3, 1, 3, 1, "Invalid writer!"},
      {-1, 1, -8, 40, 0, 4, "No valid source file!"},
  };
  for (const auto& c : cases) {
    simhost::BlockWriter writer;
    {
      hkit::SaveState s(writer.state());
      const std::pair<const char*, int> values[] = {
          {"INTP", c.inType}, {"OUTP", c.outType}, {"EXCO", c.compression}, {"EXTS", c.tile}};
      for (const auto& [name, v] : values) {
        s.beginBlk({hostapi::fourCC(name[0], name[1], name[2], name[3]), name}, true);
        s.writeI4(&v, 1);
        s.endBlk();
      }
      s.beginBlk({hostapi::fourCC('F', 'I', 'L', 'S'), "FileSource"}, false);
      s.writeStr("photo.png");
      s.endBlk();
      s.beginBlk({hostapi::fourCC('E', 'X', 'T', 'A'), "EXRTarget"}, false);
      s.writeStr("photo.exr");
      s.endBlk();
    }
    simhost::BlockReader reader(writer.bytes());
    ConversionTask job(&monitor);
    job.Load(hkit::LoadState(reader.state()));
    EXPECT_EQ(job.EXRCompression, c.wantCompression);
    EXPECT_EQ(job.EXRTileSize, c.wantTile);
    // The first case leaves photo.exr behind. Giving permission up front keeps the overwrite
    // question out of the later cases, so their message comes from the kind alone.
    job.overWriteTarget(true);
    ConversionStatus status;
    job.Convert(status);
    EXPECT_EQ(status.message, c.message) << c.inType << " " << c.outType;
  }
}

TEST_F(Job, SourcesMissingAfterLoad) {
  simhost::BlockWriter image, file;
  {
    hkit::SaveState s(image.state());
    // One zero serves both blocks, as source kind 0 and as the stored image number.
    int zero = 0;
    for (const char* name : {"INTP", "LWSI"}) {
      s.beginBlk({hostapi::fourCC(name[0], name[1], name[2], name[3]), name}, true);
      s.writeI4(&zero, 1);
      s.endBlk();
    }
    hkit::SaveState f(file.state());
    int one = 1;
    f.beginBlk({hostapi::fourCC('I', 'N', 'T', 'P'), "inType"}, true);
    f.writeI4(&one, 1);
    f.endBlk();
    f.beginBlk({hostapi::fourCC('F', 'I', 'L', 'S'), "FileSource"}, false);
    f.writeStr("gone.png");
    f.endBlk();
  }
  // With an image loaded, the false answer cannot be put down to an empty image list: a stored
  // number 0 must not pick up whatever happens to be there.
  host.service<simhost::Images>().add("loaded", 4, 4, true, false);
  for (simhost::BlockWriter* w : {&image, &file}) {
    simhost::BlockReader reader(w->bytes());
    ConversionTask job(&monitor);
    job.Load(hkit::LoadState(reader.state()));
    EXPECT_FALSE(job.isValidSource());
  }
}

// ---- probes ----

TEST_F(Job, ProbesOfDamagedFilesAnswerFalse) {
  // The explicit length is needed because the text contains zero bytes; without it the string
  // would end after five characters. The 16 are 15 characters and the literal's closing zero.
  std::ofstream(content + "damaged.exr", std::ios::binary) << std::string("\x76\x2f\x31\x01\x02\0\0\0garbage", 16);
  // Four bytes are only half of the eight-byte PNG signature, so the probe runs out of data before
  // it can compare all of it.
  std::ofstream(content + "short.png", std::ios::binary) << "\x89PNG";
  for (const char* name : {"damaged.exr", "short.png", "missing.tif"}) {
    imageInfo info;
    // Filled beforehand to show that a failed probe clears the format, so a caller cannot mistake
    // an earlier answer for this one.
    info.format = "stale";
    EXPECT_FALSE(zantoMapConverter::isValidFile(content + name, info, &monitor)) << name;
    EXPECT_TRUE(info.format.empty()) << name;
  }
}

}  // namespace
