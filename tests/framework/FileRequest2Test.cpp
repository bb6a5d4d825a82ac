/*
 * Drives a file request from its construction through Post to the names it hands back, against a
 * simulated host that answers with queued picks, cancels or failures. Answers have to be queued
 * before the request is posted, and what was sent is read afterwards from the host's record of
 * posts. The chosen name can be read in two forms: the buffer as the host filled it, and the name
 * with the Content directory stripped.
 */
#include "framework/FileRequest2.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "framework/LightWave.h"
#include "simhost/Directories.h"
#include "simhost/FileRequests.h"
#include "simhost/Host.h"

namespace {

class FileRequest : public ::testing::Test {
 protected:
  void SetUp() override {
    hkit::SetSuperGlobal(&simhost::Host::globalLookup);
    host.service<simhost::Directories>().setDirectory("Content", "/u/Scene");
    host.service<simhost::Directories>().setDirectory("Images", "/u/Scene/Images");
  }
  simhost::FileRequests& requests() { return host.service<simhost::FileRequests>(); }
  simhost::Host host;
};

TEST_F(FileRequest, PostsTheRecordAndStripsTheContentDirectory) {
  requests().pick("/u/Scene/Images/b.exr");
  hkit::FileRequest2 r(hostapi::kRequestLoad, "Replace Image", "*.ecw;*.jp2;*.jpf;*.jpx;*.j2c;*.j2k;*.jpc;*.exr",
                       "/u/Scene/Images/a.exr", "a.exr");
  ASSERT_TRUE(r.Post());
  EXPECT_STREQ(r.getFullName(), "Images/b.exr");
  EXPECT_STREQ(r.getFullNameBuffer(), "/u/Scene/Images/b.exr");
  EXPECT_STREQ(r.getBaseName(), "b.exr");
  const auto posted = requests().posted();
  ASSERT_EQ(posted.size(), 1u);
  EXPECT_EQ(posted[0].version, 3);
  EXPECT_EQ(posted[0].type, hostapi::kRequestLoad);
  EXPECT_EQ(posted[0].title, "Replace Image");
  EXPECT_EQ(posted[0].fileType, "*.ecw;*.jp2;*.jpf;*.jpx;*.j2c;*.j2k;*.jpc;*.exr");
  EXPECT_EQ(posted[0].path, "/u/Scene/Images/a.exr");
  EXPECT_EQ(posted[0].baseName, "a.exr");
  EXPECT_EQ(posted[0].bufLen, 1024);
}

TEST_F(FileRequest, AFileOutsideTheContentDirectoryStaysAbsolute) {
  requests().pick("/u/Scene2/x.exr");
  // In this form the fourth argument names a host directory and not a path, and the buffer size
  // follows; the posted path below shows the directory looked up.
  hkit::FileRequest2 r(hostapi::kRequestLoad, "Load Image", "Images", "Images", 1024);
  ASSERT_TRUE(r.Post());
  EXPECT_STREQ(r.getFullName(), "/u/Scene2/x.exr");
  EXPECT_EQ(requests().posted()[0].path, "/u/Scene/Images/") << "starts in the kind's directory";
  EXPECT_EQ(requests().posted()[0].baseName, "");
}

TEST_F(FileRequest, CancelAndFailureAreNotAChoice) {
  // Two answers are queued for three posts, and each is used once.
  requests().cancel();
  requests().fail();
  hkit::FileRequest2 r(hostapi::kRequestSave, "Save", "*.cfg", "/d", "n");
  EXPECT_FALSE(r.Post());
  EXPECT_FALSE(r.Post());
  EXPECT_FALSE(r.Post()) << "no answer left: the user cancels";
  host.withhold(hostapi::kFileRequestGlobal);
  hkit::FileRequest2 none(hostapi::kRequestSave, "Save", "*.cfg", "/d", "n");
  EXPECT_FALSE(none.Post());
}

TEST_F(FileRequest, LongTextsAreCutToTheBuffers) {
  const std::string longDir(3000, 'd');
  hkit::FileRequest2 r(hostapi::kRequestLoad, "t", "f", longDir.c_str(), longDir.c_str());
  // The form without a size uses 1024 characters, the last for the terminator.
  EXPECT_EQ(std::string(r.getPath()), std::string(1023, 'd'));
  EXPECT_EQ(std::string(r.getBaseName()), std::string(1023, 'd'));
  // A size of 8 leaves seven characters and the terminator: "/u/Scene/" is kept as "/u/Scen", and
  // the picked name and the base name are cut the same way.
  hkit::FileRequest2 small(hostapi::kRequestLoad, "t", "f", "Content", 8);
  EXPECT_STREQ(small.getPath(), "/u/Scen");
  requests().pick("/a/very/long/picked/name.exr");
  ASSERT_TRUE(small.Post());
  EXPECT_STREQ(small.getFullNameBuffer(), "/a/very");
  small.setBaseName("0123456789");
  EXPECT_STREQ(small.getBaseName(), "0123456");
  hkit::FileRequest2 nulls(hostapi::kRequestLoad, nullptr, nullptr, nullptr, nullptr);
  EXPECT_STREQ(nulls.getPath(), "");
  EXPECT_STREQ(nulls.getRequest().title, "");
}

std::vector<std::string> picked;
// The pick callback takes no arguments, so it reaches the running request through this pointer. It
// has to be set before Post and is valid only as long as the request lives.
hkit::FileRequest2* posting = nullptr;
int pickName() {
  // The request's one buffer holds the file of the current call, so each name is copied out before
  // the next replaces it.
  picked.emplace_back(posting->getRequest().fullName);
  return 0;
}

TEST_F(FileRequest, AMultipleLoadCallsThePickCallbackPerFile) {
  picked.clear();
  requests().pickMany({"/i/a.png", "/i/b.png", "/i/c.png"});
  hkit::FileRequest2 r(hostapi::kRequestMultiLoad, "Load Images", "Images", "Images", 1024, &pickName);
  posting = &r;
  ASSERT_TRUE(r.Post());
  posting = nullptr;
  EXPECT_EQ(picked, (std::vector<std::string>{"/i/a.png", "/i/b.png", "/i/c.png"}));
  EXPECT_TRUE(requests().posted()[0].pickCallback);
}

TEST_F(FileRequest, AFolderRequestHandsBackTheFolder) {
  requests().pick("/u/Scene/Images/set");
  hkit::FileRequest2 r(hostapi::kRequestDirectory, "Select Folder", "Images", "Images", 1024);
  ASSERT_TRUE(r.Post());
  EXPECT_STREQ(r.getFullNameBuffer(), "/u/Scene/Images/set");
  EXPECT_STREQ(r.getFullName(), "Images/set");
}

}  // namespace
