// The batch converter tool as a user drives it: its classic panel with the queue list,
// the buttons and the embedded settings view; files, folders and loaded images added;
// keys; the run with its options, overwrite questions, cancel question and log; the
// queue file read at activation and written at close.
#include <gtest/gtest.h>
#include <sys/stat.h>

#include <algorithm>
#include <filesystem>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "JobFixture.h"
#include "conversion/zantoMapConverter.h"
#include "framework/File.h"
#include "framework/LayoutNonModalGenericAdaptor.h"
#include "framework/SaveState.h"
#include "simhost/FileRequests.h"
#include "simhost/Handlers.h"
#include "simhost/Images.h"
#include "simhost/Monitors.h"
#include "simhost/Panels.h"
#include "simhost/XPanels.h"

namespace {

namespace fs = std::filesystem;
using convtest::Job;
using C = ConversionTask::Control;
using Session = std::function<int(simhost::XPanels::Panel&)>;

constexpr unsigned long kOverwrite = 0xB000;
constexpr unsigned long kRemove = 0xB001;

int ok(simhost::XPanels::Panel&) { return 1; }
int cancel(simhost::XPanels::Panel&) { return 0; }

class ConverterTool : public Job {
 protected:
  void TearDown() override {
    tool.reset();
    EXPECT_EQ(classic().staleCalls(), 0);
    EXPECT_EQ(classic().destroyedAttached(), 0);
    EXPECT_EQ(classic().outOfAreaDraws(), 0);
    EXPECT_EQ(xpanels().staleCalls(), 0);
    EXPECT_TRUE(xpanels().refusals().empty()) << xpanels().refusals().front();
  }

  simhost::Panels& classic() { return host.service<simhost::Panels>(); }
  simhost::XPanels& xpanels() { return host.service<simhost::XPanels>(); }
  simhost::FileRequests& requests() { return host.service<simhost::FileRequests>(); }
  simhost::Messages& messages() { return host.service<simhost::Messages>(); }

  // The tool made and activated; its panel as the host keeps it.
  simhost::Panels::Panel& open() {
    if (!tool) tool = std::make_unique<zantoMapConverter>();
    EXPECT_EQ(tool->Activate(), 0);
    panel = classic().find(tool->getPanel().getID());
    EXPECT_NE(panel, nullptr);
    return *panel;
  }
  simhost::Panels::Control& control(const std::string& label) { return panel->control(label); }
  void click(const std::string& label) { panel->click(control(label)); }
  simhost::XPanels::Panel& view() { return *xpanels().find(tool->getXPanel().getID()); }

  // "Add File(s)..." picking these names; a second name brings "Bulk Settings", which the
  // session answers.
  void addFiles(const std::vector<std::string>& names, Session bulk = ok) {
    requests().pickMany(names);
    if (names.size() > 1) xpanels().scriptSession(std::move(bulk));
    click("Add File(s)...");
  }
  // "Convert All Images..." with the two options; the log as the log panel lists it.
  std::vector<std::string> convertAll(bool overwrite, bool remove) {
    xpanels().scriptSession([=](simhost::XPanels::Panel& p) {
      p.setInt(kOverwrite, overwrite);
      p.setInt(kRemove, remove);
      return 1;
    });
    std::vector<std::string> log;
    classic().scriptSession([&](simhost::Panels::Panel& p) {
      EXPECT_EQ(p.title, "zantoMap Converter");
      log = p.control("Log Messages").rows();
      return 1;
    });
    click("Convert All Images...");
    EXPECT_EQ(classic().pendingSessions(), 0u);
    return log;
  }
  std::vector<std::string> sources() {
    std::vector<std::string> out;
    for (const auto& job : tool->getQueue()) out.push_back(job->FileSource.getRelativeName());
    return out;
  }

  std::unique_ptr<zantoMapConverter> tool;
  simhost::Panels::Panel* panel = nullptr;
};

TEST_F(ConverterTool, TheEmptyQueueGhostsRemoveAndConvertAndShowsTheLogo) {
  simhost::Panels::Panel& p = open();
  EXPECT_EQ(p.title, "zantoMap Converter V1.6a (OSX-x86-64)");
  EXPECT_TRUE(p.isOpen);
  EXPECT_EQ(p.openFlags, 0x44);
  std::vector<std::string> labels;
  for (auto& c : p.controls) labels.push_back(c->label);
  EXPECT_EQ(labels, (std::vector<std::string>{"Conversion Queue", "Add Image", "Add File(s)...", "Add Folder...",
                                              "Remove", "Convert All Images...", "Settings"}));
  simhost::Panels::Control& list = control("Conversion Queue");
  EXPECT_EQ(list.columnWidths(), (std::vector<int>{14, 50, 150, 150}));
  EXPECT_EQ(list.cells(-1), (std::vector<std::string>{"", "Format", "Source Image", "Target Image"}));
  EXPECT_EQ(list.rowCount(), 0);
  EXPECT_TRUE(control("Remove").ghosted);
  EXPECT_TRUE(control("Convert All Images...").ghosted);
  EXPECT_THROW(click("Remove"), simhost::UserCannot);
  EXPECT_THROW(click("Convert All Images..."), simhost::UserCannot);
  // Every control fits in the panel; the view's right edge is the run button's.
  for (auto& c : p.controls) EXPECT_LE(c->y + c->h, p.h) << c->label;
  EXPECT_EQ(control("Convert All Images...").x + control("Convert All Images...").w,
            control("Settings").x + control("Settings").w);
  // Delete and Home are taken and change nothing.
  const int draws = list.drawRequests;
  EXPECT_EQ(p.key(hostapi::kKeyDelete), 1);
  EXPECT_EQ(p.key(hostapi::kKeyHome), 1);
  EXPECT_EQ(list.drawRequests, draws);
  EXPECT_EQ(p.key('a'), 0);
  EXPECT_EQ(tool->getSelected(), -1);
  // The view shows no job: the logo in its information area.
  simhost::XPanels::Panel& v = view();
  EXPECT_EQ(v.instance, nullptr);
  EXPECT_FALSE(v.exists(C::kConvertButton));
  EXPECT_FALSE(v.exists(C::kDestination));
  EXPECT_GT(v.draw(C::kInfoArea, 300, 60).ops().size(), 0u);
}

TEST_F(ConverterTool, OnePickedFileSkipsBulkSettingsTwoShowItAndCancelAddsNone) {
  const std::string a = picture("in/a.png"), b = picture("in/b.png"), c = picture("in/c.png");
  fs::create_directories(content + "out");
  open();
  addFiles({a});
  EXPECT_EQ(xpanels().unscriptedPosts(), 0);
  ASSERT_EQ(tool->getQueue().size(), 1u);
  EXPECT_EQ(tool->getQueue()[0]->EXRTarget.getRelativeName(), "in/a.exr");
  EXPECT_FALSE(control("Remove").ghosted);
  // Bulk Settings cancelled: neither file is added.
  addFiles({b, c}, cancel);
  EXPECT_EQ(tool->getQueue().size(), 1u);
  // Confirmed: both, with the dialog's settings; the folder gets its slash, a gamma of 0
  // no correction.
  addFiles({b, c}, [&](simhost::XPanels::Panel& p) {
    EXPECT_EQ(p.title(), "Bulk Settings");
    EXPECT_FALSE(p.exists(C::kDestination));
    EXPECT_FALSE(p.exists(C::kJ2KRatio));
    EXPECT_EQ(p.value(C::kSourceGamma).f[0], 1.0);
    p.setText(C::kEXRTarget, content + "out");
    p.pickRow(C::kCompression, 4);
    p.pickRow(C::kTileSize, 3);
    p.setFloat(C::kSourceGamma, 0.0);
    p.setFloat(C::kTargetGamma, 2.0);
    return 1;
  });
  EXPECT_EQ(tool->getBulk().outputFolder, content + "out/");
  EXPECT_EQ(tool->getBulk().invSourceGamma, 1.0f);
  EXPECT_EQ(tool->getBulk().invTargetGamma, 0.5f);
  ASSERT_EQ(sources(), (std::vector<std::string>{"in/a.png", "in/b.png", "in/c.png"}));
  for (std::size_t i = 1; i < 3; ++i) {
    const ConversionTask& job = *tool->getQueue()[i];
    EXPECT_EQ(job.EXRCompression, 4);
    EXPECT_EQ(job.EXRTileSize, 3);
    EXPECT_EQ(job.TargetGamma, 2.0f);
  }
  EXPECT_EQ(tool->getQueue()[2]->EXRTarget.getRelativeName(), "out/c.exr");
  EXPECT_EQ(tool->getSelected(), 2);
  // The rows: a check mark for a usable source, the selected row highlighted.
  simhost::Panels::Control& list = control("Conversion Queue");
  EXPECT_EQ(list.cells(0), (std::vector<std::string>{"\003(i:MIMG_CHECKMARK)", "OpenEXR", "in/a.png", "in/a.exr"}));
  EXPECT_EQ(list.cells(2)[3], "\003(c:Nc_HILIGHT)out/c.exr");
  // The request as posted: multiple load, "Load Images", with a pick callback.
  const simhost::PostedRequest posted = requests().posted().back();
  EXPECT_EQ(posted.type, hostapi::kRequestMultiLoad);
  EXPECT_EQ(posted.title, "Load Images");
  EXPECT_TRUE(posted.pickCallback);
  // A cancelled request adds nothing, a file no reader accepts is dropped silently.
  requests().cancel();
  click("Add File(s)...");
  std::ofstream(content + "notes.txt") << "not a picture";
  addFiles({content + "notes.txt"});
  EXPECT_EQ(tool->getQueue().size(), 3u);
  EXPECT_TRUE(errors().empty());
}

TEST_F(ConverterTool, AddImageAddsALoadedImageWithoutATestAndNoneAddsNothing) {
  host.service<simhost::Images>().add("plate", 8, 4, true, false);
  simhost::Panels::Panel& p = open();
  simhost::Panels::Control& popup = control("Add Image");
  EXPECT_EQ(popup.rows(), (std::vector<std::string>{"(none)", "plate"}));
  p.select(popup, 0);
  EXPECT_TRUE(tool->getQueue().empty());
  p.select(popup, 1);
  ASSERT_EQ(tool->getQueue().size(), 1u);
  EXPECT_EQ(tool->getQueue()[0]->inType, 0);
  EXPECT_EQ(control("Conversion Queue").cells(0)[2], "\003(c:Nc_HILIGHT)plate");
  EXPECT_THROW(p.select(popup, 2), simhost::UserCannot);
  // The view shows the job: its facts in the information area.
  EXPECT_EQ(view().draw(C::kInfoArea, 300, 60).texts(),
            (std::vector<std::string>{"Loaded Image: 8 x 4 - 3 Channels @ 4 Bytes"}));
}

TEST_F(ConverterTool, AddFolderTakesOnlyPictureFiles) {
  const std::string folder = content + "shots";
  picture("shots/a.png");
  picture("shots/b.png");
  picture("shots/sub/c.png");
  std::ofstream(folder + "/readme.txt") << "text";
  // A FIFO would block a probe that opened it.
  ASSERT_EQ(::mkfifo((folder + "/pipe.png").c_str(), 0600), 0);
  open();
  requests().pick(folder);
  xpanels().scriptSession(cancel);
  click("Add Folder...");
  EXPECT_TRUE(tool->getQueue().empty());
  requests().pick(folder);
  xpanels().scriptSession(ok);
  click("Add Folder...");
  EXPECT_EQ(requests().posted().back().type, hostapi::kRequestDirectory);
  std::vector<std::string> added = sources();
  std::sort(added.begin(), added.end());
  EXPECT_EQ(added, (std::vector<std::string>{"shots/a.png", "shots/b.png"}));
  EXPECT_EQ(host.service<simhost::Monitors>().latest().title, "zantoMap Conversion");
}

TEST_F(ConverterTool, KeysAndTheListMoveTheSelectionWithinTheQueue) {
  const std::string a = picture("in/a.png"), b = picture("in/b.png"), c = picture("in/c.png");
  simhost::Panels::Panel& p = open();
  addFiles({a, b, c});
  simhost::Panels::Control& list = control("Conversion Queue");
  EXPECT_EQ(list.value, 2);
  EXPECT_EQ(p.key(hostapi::kKeyArrowDown), 1);  // the last row stays
  EXPECT_EQ(tool->getSelected(), 2);
  EXPECT_EQ(p.key(hostapi::kKeyHome), 1);
  EXPECT_EQ(p.key(hostapi::kKeyArrowUp), 1);  // the first row stays
  EXPECT_EQ(tool->getSelected(), 0);
  EXPECT_EQ(p.key(hostapi::kKeyArrowDown), 1);
  EXPECT_EQ(list.value, 1);
  EXPECT_EQ(view().instance, static_cast<hkit::XPanelInterface*>(tool->getQueue()[1].get()));
  EXPECT_EQ(p.key(hostapi::kKeyEnd), 1);
  EXPECT_EQ(tool->getSelected(), 2);
  p.select(list, 0);
  EXPECT_EQ(view().shows(C::kEXRTarget), "in/a.exr");
  EXPECT_THROW(p.select(list, 3), simhost::UserCannot);
  // Delete on the last row selects the new last row; the view follows.
  EXPECT_EQ(p.key(hostapi::kKeyEnd), 1);
  EXPECT_EQ(p.key(hostapi::kKeyDelete), 1);
  EXPECT_EQ(sources(), (std::vector<std::string>{"in/a.png", "in/b.png"}));
  EXPECT_EQ(tool->getSelected(), 1);
  EXPECT_EQ(view().shows(C::kEXRTarget), "in/b.exr");
  click("Remove");
  click("Remove");
  EXPECT_TRUE(tool->getQueue().empty());
  EXPECT_EQ(view().instance, nullptr);
  EXPECT_TRUE(control("Remove").ghosted);
}

// With remove on, every job leaves the queue as it succeeds; the view is moved off each
// before anything reads it again. The run itself keeps the running job alive past its
// removal, so a freed job would not be read there: every read of the view instead shows
// a job still in the queue, or none.
TEST_F(ConverterTool, ThreeJobsWithRemoveOnLeaveAnEmptyQueueAndThreeLogLines) {
  const std::string a = picture("in/a.png"), b = picture("in/b.png"), c = picture("in/c.png");
  open();
  addFiles({a, b, c});
  int reads = 0;
  view().onReadAll = [&](const simhost::XPanels::Panel& v) {
    ++reads;
    EXPECT_EQ(v.userDataOf(0), v.instance);
    if (!v.instance) return;
    const auto& queue = tool->getQueue();
    EXPECT_TRUE(std::any_of(queue.begin(), queue.end(),
                            [&](const auto& job) { return static_cast<hkit::XPanelInterface*>(job.get()) == v.instance; }))
        << "the view reads a job that left the queue, at read " << reads;
  };
  const std::vector<std::string> log = convertAll(true, true);
  view().onReadAll = nullptr;
  EXPECT_GE(reads, 3);
  EXPECT_EQ(log, (std::vector<std::string>{"in/a.png -> in/a.exr : Successful", "in/b.png -> in/b.exr : Successful",
                                           "in/c.png -> in/c.exr : Successful"}));
  EXPECT_TRUE(tool->getQueue().empty());
  EXPECT_EQ(view().instance, nullptr);
  for (const char* name : {"in/a.exr", "in/b.exr", "in/c.exr"}) EXPECT_TRUE(zc->zc_accept((content + name).c_str())) << name;
  panel->render();
  EXPECT_EQ(host.service<simhost::Monitors>().latest().title, "zantoMap Conversion");

  // With remove off the jobs stay.
  addFiles({a, b, c});
  EXPECT_EQ(convertAll(true, false).size(), 3u);
  EXPECT_EQ(tool->getQueue().size(), 3u);
  EXPECT_EQ(tool->getSelected(), 0);
  EXPECT_FALSE(tool->getRemoveAfterSuccess());
}

TEST_F(ConverterTool, TheCancelQuestionNoContinuesYesStops) {
  const std::string a = picture("in/a.png"), b = picture("in/b.png"), c = picture("in/c.png");
  open();
  addFiles({a, b, c});
  auto& monitors = host.service<simhost::Monitors>();
  // The user stops the second conversion, then answers No.
  monitors.stopAtInit(2);
  messages().scriptAnswers({0});
  std::vector<std::string> log = convertAll(true, true);
  EXPECT_EQ(log, (std::vector<std::string>{"in/a.png -> in/a.exr : Successful", "in/b.png -> in/b.exr Aborted by the user",
                                           "in/c.png -> in/c.exr : Successful"}));
  ASSERT_EQ(questions().size(), 1u);
  EXPECT_EQ(questions()[0].title, "zantoMap Converter");
  EXPECT_EQ(questions()[0].line1, "You have cancelled the current operation");
  EXPECT_EQ(questions()[0].line2, "Would you like to cancel the remaining conversions as well?");
  EXPECT_EQ(sources(), (std::vector<std::string>{"in/b.png"}));

  // Stopped again, and Yes: the log says so and the rest stays unconverted.
  fs::remove(content + "in/a.exr");
  fs::remove(content + "in/c.exr");
  addFiles({a, c});
  monitors.stopAtInit(1);
  messages().scriptAnswers({1});
  log = convertAll(true, true);
  EXPECT_EQ(log, (std::vector<std::string>{"in/b.png -> in/b.exr Aborted by the user", "Operation cancelled by user."}));
  EXPECT_EQ(sources(), (std::vector<std::string>{"in/b.png", "in/a.png", "in/c.png"}));
  EXPECT_FALSE(fs::exists(content + "in/a.exr"));
  EXPECT_FALSE(fs::exists(content + "in/c.exr"));
  EXPECT_EQ(tool->getSelected(), 0);
  EXPECT_EQ(monitors.latest().title, "zantoMap Conversion");
}

// With overwrite off every question comes before the first conversion; a target the user
// kept is asked about again at its turn, and keeping it again is a failed job.
TEST_F(ConverterTool, RefusedOverwritesAreAskedAgainAndFailTheirJob) {
  const std::string a = picture("in/a.png"), b = picture("in/b.png");
  std::ofstream(content + "in/a.exr") << "keep me";
  open();
  addFiles({a, b});
  // No in the overwrite pass, No again at a's turn, No to the cancel question.
  messages().scriptAnswers({0, 0, 0});
  const std::vector<std::string> log = convertAll(false, true);
  const auto asked = questions();
  ASSERT_EQ(asked.size(), 3u);
  EXPECT_EQ(asked[0].title, "Overwrite file?");
  EXPECT_EQ(asked[1].title, "Overwrite file?");
  EXPECT_EQ(asked[2].title, "zantoMap Converter");
  EXPECT_EQ(log, (std::vector<std::string>{"in/a.png -> in/a.exr Aborted by the user", "in/b.png -> in/b.exr : Successful"}));
  EXPECT_EQ(convtest::slurp(content + "in/a.exr"), "keep me");
}

// Targets that collide are reported and their jobs skipped: nothing overwrites a file that
// another job of the run writes or reads.
TEST_F(ConverterTool, CollidingTargetsAreReportedAndSkipped) {
  const std::string one = picture("one/x.png"), two = picture("two/x.png");
  // Names that differ only in letter case are one file where the host runs.
  const std::string upper = picture("one/Z.png"), lower = picture("two/z.png");
  const std::string png = picture("in/y.png");
  convtest::WriteScanlineExr(content + "in/y.exr", Imath::Box2i({0, 0}, {15, 11}),
                             {{"R", Imf::HALF}, {"G", Imf::HALF}, {"B", Imf::HALF}},
                             [](int x, int y, int c) { return 0.1 * (x + y + c); });
  fs::create_directories(content + "out");
  open();
  // one/x.png and two/x.png both into out/x.exr, one/Z.png and two/z.png into out/Z.exr
  // and out/z.exr.
  addFiles({one, two, upper, lower}, [&](simhost::XPanels::Panel& p) {
    p.setText(C::kEXRTarget, content + "out/");
    return 1;
  });
  // in/y.png writes in/y.exr, which the next job reads.
  addFiles({png});
  addFiles({content + "in/y.exr"});
  const std::string source = convtest::slurp(content + "in/y.exr");
  const std::vector<std::string> log = convertAll(true, true);
  const std::string skipped = " : skipped, another job of the queue writes or reads this target";
  EXPECT_EQ(log, (std::vector<std::string>{"one/x.png -> out/x.exr" + skipped, "two/x.png -> out/x.exr" + skipped,
                                           "one/Z.png -> out/Z.exr" + skipped, "two/z.png -> out/z.exr" + skipped,
                                           "in/y.png -> in/y.exr" + skipped, "in/y.exr -> in/y_tiled.exr : Successful"}));
  const auto warnings = messages().ofKind("warning");
  ASSERT_EQ(warnings.size(), 1u);
  EXPECT_EQ(warnings[0].line1, "zantoMap Converter");
  EXPECT_FALSE(fs::exists(content + "out/x.exr"));
  EXPECT_FALSE(fs::exists(content + "out/Z.exr"));
  EXPECT_FALSE(fs::exists(content + "out/z.exr"));
  EXPECT_EQ(convtest::slurp(content + "in/y.exr"), source);
  EXPECT_EQ(sources(), (std::vector<std::string>{"one/x.png", "two/x.png", "one/Z.png", "two/z.png", "in/y.png"}));
}

// "zantoMapConv.cfg" is written when the panel closes and read at the next activation;
// an activation while the panel is open only brings it forward.
TEST_F(ConverterTool, TheQueueFileAndActivations) {
  const std::string a = picture("in/a.png"), b = picture("in/b.png");
  simhost::Panels::Panel& first = open();
  addFiles({a});
  // Opened again while open: the same panel to the front, the added job kept.
  const std::size_t made = classic().all().size();
  EXPECT_EQ(tool->Activate(), 0);
  EXPECT_EQ(classic().all().size(), made);
  EXPECT_EQ(first.raises, 1);
  EXPECT_EQ(tool->getQueue().size(), 1u);
  addFiles({b});
  first.close();
  ASSERT_TRUE(fs::exists(settings + "zantoMapConv.cfg"));

  // Another tool (a new session) reads it back.
  tool = std::make_unique<zantoMapConverter>();
  simhost::Panels::Panel& second = open();
  EXPECT_NE(&second, &first);
  EXPECT_EQ(sources(), (std::vector<std::string>{"in/a.png", "in/b.png"}));
  EXPECT_EQ(second.key(hostapi::kKeyEnd), 1);
  second.close();

  // A newer file still loads its queue; a switch holding 2 reads as off.
  {
    hkit::File file("zantoMapConv.cfg", hkit::File::Write, hostapi::kTextIO);
    ASSERT_TRUE(file.isOpen());
    hkit::SaveState state(file.getSaveState());
    const LWBlockIdent vers{hostapi::fourCC('V', 'E', 'R', 'S'), "Version"};
    const LWBlockIdent stow{hostapi::fourCC('S', 'T', 'O', 'W'), "Overwrite"};
    const LWBlockIdent item{hostapi::fourCC('I', 'T', 'E', 'M'), "ListEntry"};
    const short version = 2;
    const unsigned char two = 2;
    state.beginBlk(vers, true);
    state.writeI2(&version, 1);
    state.endBlk();
    state.beginBlk(stow, true);
    state.writeU1(&two, 1);
    state.endBlk();
    ConversionTask job(a, &monitor);
    state.WriteItem(item, job, false);
  }
  open();
  EXPECT_EQ(sources(), (std::vector<std::string>{"in/a.png"}));
  EXPECT_FALSE(tool->getOverwrite());
  EXPECT_TRUE(tool->getRemoveAfterSuccess());
  // The selection of the longer queue before is clamped to the last row of this one.
  EXPECT_EQ(tool->getSelected(), 0);
  EXPECT_EQ(view().instance, static_cast<hkit::XPanelInterface*>(tool->getQueue()[0].get()));
}

// Without the core services the tool says so once and still works; the empty view draws
// nothing in place of the logo.
TEST_F(ConverterTool, WithoutTheCoreTheToolGoesOn) {
  const std::string a = picture("in/a.png");
  host.withhold(ZANTOCORE_GLOBAL);
  open();
  const auto boxes = errors();
  ASSERT_EQ(boxes.size(), 1u);
  EXPECT_EQ(boxes[0].line1, "Error opening Global");
  EXPECT_EQ(boxes[0].line2, "zantoMapCoreServices");
  EXPECT_TRUE(view().draw(C::kInfoArea, 300, 60).ops().empty());
  addFiles({a});
  EXPECT_EQ(convertAll(true, true), (std::vector<std::string>{"in/a.png -> in/a.exr : Successful"}));
  host.withhold(ZANTOCORE_GLOBAL, false);
}

// The empty queue leaves no selection (-1); the queue file read at the next activation
// then comes up with its last row selected.
TEST_F(ConverterTool, NoSelectionBecomesTheLastRowOfALoadedQueue) {
  const std::string a = picture("in/a.png"), b = picture("in/b.png");
  open().close();
  EXPECT_EQ(tool->getSelected(), -1);
  {
    ConverterSettings saved;
    saved.removeAfterSuccess = false;
    saved.queue = {hkit::Reference<ConversionTask>(new ConversionTask(a, &monitor)),
                   hkit::Reference<ConversionTask>(new ConversionTask(b, &monitor))};
    hkit::File file("zantoMapConv.cfg", hkit::File::Write, hostapi::kTextIO);
    ASSERT_TRUE(file.isOpen());
    SaveConverterSettings(hkit::SaveState(file.getSaveState()), saved);
  }
  open();
  EXPECT_EQ(sources(), (std::vector<std::string>{"in/a.png", "in/b.png"}));
  EXPECT_EQ(tool->getSelected(), 1);
  EXPECT_EQ(control("Conversion Queue").value, 1);
  EXPECT_FALSE(tool->getRemoveAfterSuccess());
  EXPECT_FALSE(control("Remove").ghosted);
}

// The registered tool: one object for the module, made by the first activation.
TEST_F(ConverterTool, TheRegisteredAdaptorMakesOneTool) {
  simhost::GenericTool generic(&hkit::LayoutNonModalGenericAdaptor<zantoMapConverter>::Activate);
  ASSERT_EQ(generic.activate(), 0);
  zantoMapConverter* made = hkit::LayoutNonModalGenericAdaptor<zantoMapConverter>::plugin;
  ASSERT_NE(made, nullptr);
  simhost::Panels::Panel* p = classic().find(made->getPanel().getID());
  ASSERT_NE(p, nullptr);
  p->close();
  ASSERT_EQ(generic.activate(), 0);
  EXPECT_EQ(hkit::LayoutNonModalGenericAdaptor<zantoMapConverter>::plugin, made);
  // Each activation with the panel closed builds its panel anew.
  EXPECT_NE(made->getPanel().getID(), p->id());
  EXPECT_TRUE(p->destroyed);
  classic().find(made->getPanel().getID())->close();
}

}  // namespace
