// The image reference saved in scenes ("FILE") and the search for an image that moved:
// the last directory, the question and the replacement requester, as the user answers.
#include <gtest/gtest.h>

#include <filesystem>
#include <string>
#include <vector>

#include "CoreServicesFixture.h"
#include "simhost/BlockState.h"
#include "simhost/FileRequests.h"
#include "simhost/Messages.h"

namespace {

using coretest::CoreServices;

class ImageReference : public CoreServices {
 protected:
  // The bytes of an image block holding one "FILE" block per name.
  static std::vector<std::uint8_t> blocksNaming(const std::vector<std::string>& names) {
    simhost::BlockWriter w;
    const LWBlockIdent file{hostapi::fourCC('F', 'I', 'L', 'E'), "Filename"};
    for (const std::string& n : names) {
      w.state()->beginBlk(w.state()->writeData, &file, 1);
      w.state()->writeStr(w.state()->writeData, n.c_str());
      w.state()->endBlk(w.state()->writeData);
    }
    return w.bytes();
  }
  zantoCoreImage* load(const std::vector<std::uint8_t>& bytes) {
    simhost::BlockReader r(bytes);
    zantoCoreImage* image = zc->zc_load(r.state(), nullptr);
    EXPECT_TRUE(r.errors().empty());
    return image;
  }
  std::string saved(zantoCoreImage* image) {
    simhost::BlockWriter w;
    zc->zc_save(image, w.state());
    return simhost::describeRecords(w.bytes());
  }
  simhost::Messages& messages() { return host.service<simhost::Messages>(); }
  simhost::FileRequests& requests() { return host.service<simhost::FileRequests>(); }
};

TEST_F(ImageReference, SavesTheNameAsOpenedAndLoadsItBack) {
  writeImage(content + "maps/a.exr");
  zantoCoreImage* image = zc->zc_open("maps/a.exr");
  ASSERT_NE(image, nullptr);
  EXPECT_EQ(saved(image), "FILE{\"maps/a.exr\"}");
  EXPECT_EQ(saved(nullptr), "FILE{\"\"}");
  // Loading shares the open image.
  simhost::BlockWriter w;
  zc->zc_save(image, w.state());
  EXPECT_EQ(load(w.bytes()), image);
  zc->zc_close(image);
  zc->zc_close(image);
  // An empty name opens nothing and asks nothing.
  EXPECT_EQ(load(blocksNaming({""})), nullptr);
  EXPECT_TRUE(messages().all().empty());
}

// A second block in one image block gives the later image and drops the earlier one's
// reference instead of leaking it.
TEST_F(ImageReference, ASecondBlockReplacesTheFirstResult) {
  writeImage(content + "a.exr");
  writeImage(content + "b.exr");
  zantoCoreImage* image = load(blocksNaming({"a.exr", "b.exr"}));
  ASSERT_NE(image, nullptr);
  EXPECT_STREQ(zc->zc_getName(image), "b.exr");
  EXPECT_EQ(zc->zc_imageCount(), 1);
  zc->zc_close(image);
  // The same name twice keeps one reference.
  image = load(blocksNaming({"a.exr", "a.exr"}));
  zc->zc_close(image);
  EXPECT_EQ(zc->zc_imageCount(), 0);
  // A later block that opens nothing leaves the earlier result.
  messages().scriptAnswers({0});
  image = load(blocksNaming({"a.exr", "gone.exr"}));
  EXPECT_STREQ(zc->zc_getName(image), "a.exr");
  zc->zc_close(image);
}

TEST_F(ImageReference, AMovedImageIsFoundInTheImagesDirectoryWithoutAQuestion) {
  writeImage(images + "moved.exr");
  zantoCoreImage* image = load(blocksNaming({"old/place/moved.exr"}));
  ASSERT_NE(image, nullptr);
  EXPECT_EQ(zc->zc_getFileName(image), images + "moved.exr");
  const auto boxes = messages().all();
  ASSERT_EQ(boxes.size(), 1u);
  EXPECT_EQ(boxes[0].kind, "info");
  EXPECT_EQ(boxes[0].line1, images + "moved.exr");
  EXPECT_EQ(boxes[0].line2,
            "An image has been loaded from the search path, please save the object to make the change permanent");
  zc->zc_close(image);
}

// Yes opens the requester; the picked directory is searched next time, not Images.
TEST_F(ImageReference, APickedReplacementBecomesTheSearchDirectory) {
  const std::string picked = writeImage(dir / "library/first.exr");
  writeImage(dir / "library/second.exr");
  writeImage(images + "second.exr");
  messages().scriptAnswers({1});
  requests().pick(picked);
  zantoCoreImage* first = load(blocksNaming({"lost/first.exr"}));
  ASSERT_NE(first, nullptr);
  EXPECT_EQ(zc->zc_getFileName(first), picked);
  const auto questions = messages().ofKind("yesno");
  ASSERT_EQ(questions.size(), 1u);
  EXPECT_EQ(questions[0].title, "zantoMap V1.6a (Linux-x86-64): Error");
  EXPECT_EQ(questions[0].line1, "lost/first.exr");
  EXPECT_EQ(questions[0].line2,
            "Error opening image file.\nThe file either does not exist or can't be loaded by zantoMap.\n"
            "Replace with another image file?");
  const auto posted = requests().posted();
  ASSERT_EQ(posted.size(), 1u);
  EXPECT_EQ(posted[0].title, "Replace Image");
  EXPECT_EQ(posted[0].fileType, "*.ecw;*.jp2;*.jpf;*.jpx;*.j2c;*.j2k;*.jpc;*.exr");
  EXPECT_EQ(posted[0].type, hostapi::kRequestLoad);
  EXPECT_EQ(posted[0].bufLen, 1024);
  EXPECT_EQ(posted[0].baseName, "lost/first.exr");

  messages().clear();
  zantoCoreImage* second = load(blocksNaming({"lost/second.exr"}));
  ASSERT_NE(second, nullptr);
  EXPECT_EQ(zc->zc_getFileName(second), dir / "library/second.exr");
  EXPECT_TRUE(messages().ofKind("yesno").empty());
  EXPECT_EQ(messages().ofKind("info").size(), 1u);
  zc->zc_close(first);
  zc->zc_close(second);
}

TEST_F(ImageReference, CancellingTheRequesterAsksAgainAndNoGivesNoImage) {
  messages().scriptAnswers({1, 1, 0});
  requests().cancel();
  requests().pick(dir / "still-missing.exr");
  EXPECT_EQ(load(blocksNaming({"gone.exr"})), nullptr);
  EXPECT_EQ(messages().ofKind("yesno").size(), 3u);
  const auto posted = requests().posted();
  ASSERT_EQ(posted.size(), 2u);
  // After a pick that does not open, the question names the picked file.
  EXPECT_EQ(messages().ofKind("yesno")[2].line1, dir / "still-missing.exr");
}

TEST_F(ImageReference, ARenderNodeReportsEachMissingImageAndAsksNothing) {
  host.setSystemID(simhost::Host::kRenderNode);
  ASSERT_EQ(lookup(), zc);  // the activation reads the host kind
  writeImage(images + "b.exr");
  EXPECT_EQ(load(blocksNaming({"a.exr", "b.exr"})), nullptr);
  const auto boxes = messages().all();
  ASSERT_EQ(boxes.size(), 2u);
  for (std::size_t i = 0; i < 2; ++i) {
    EXPECT_EQ(boxes[i].kind, "error");
    EXPECT_EQ(boxes[i].line1, "zantoMap V1.6a (Linux-x86-64): Error opening image ");
  }
  EXPECT_EQ(boxes[1].line2, "b.exr");
  EXPECT_TRUE(requests().posted().empty());
  host.setSystemID(simhost::Host::kLayout);
  lookup();
}

}  // namespace
