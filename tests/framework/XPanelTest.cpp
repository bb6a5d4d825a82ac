/*
 * Tests the bridge between an owner object and a host panel. CreateViewXPanel hands the host
 * static callbacks together with the owner's address, and the host then reads and stores values,
 * reports clicks and changes and asks for drawing through them, each call being forwarded to a
 * virtual method of the owner. The tests play the user on the simulated panel and check the owner,
 * then let owner and panel die in either order to see that neither is called once it is gone.
 * Modal posting and a form panel without an owner come last.
 */
#include <gtest/gtest.h>

#include <map>
#include <stdexcept>
#include <string>
#include <vector>

#include "framework/LightWave.h"
#include "framework/XPanel.h"
#include "framework/XPanelHint.h"
#include "framework/XPanelInterface.h"
#include "simhost/Host.h"
#include "simhost/Messages.h"
#include "simhost/XPanels.h"

namespace {

using hkit::xpFunc;
using hkit::xpPtr;
using hkit::xpWord;

// The entry with id 0 ends each table. 0x12 and 0x13 have no data description, so the panel has
// four controls but only two values.
const LWXPanelControl controls[] = {
    {0x10, "Count", "iSliderText"}, {0x11, "Name", "sFileName"}, {0x12, "Go", "vButton"},
    {0x13, "Area", "dThumbnail"},   {0, nullptr, nullptr},
};
const LWXPanelDataDesc descriptions[] = {{0x10, "Count", "integer"}, {0x11, "Name", "string"}, {0, nullptr, nullptr}};

// An owner that keeps two values and records what the panel tells it.
struct Owner : hkit::XPanelInterface {
  int count = 3;
  std::string name = "a.exr";
  std::vector<unsigned int> clicks;
  std::vector<std::pair<unsigned int, int>> changes;
  int destroyNotices = 0;
  bool throwOnSet = false, throwOnGet = false;

  // The host gets a pointer into the owner, not a copy, so the storage must stay valid while it is
  // read. Null means that the id has no value.
  void* DataGet(unsigned int vid) override {
    if (throwOnGet) throw std::runtime_error("get");
    if (vid == 0x10) return &count;
    if (vid == 0x11) return const_cast<char*>(name.c_str());
    return nullptr;
  }
  int DataSet(unsigned int vid, void* value) override {
    if (throwOnSet) throw std::runtime_error("cannot store");
    // The pointer is untyped and its meaning depends on the id: an int for 0x10, a character
    // string for 0x11. These casts have to agree with the types in the descriptions table.
    if (vid == 0x10) count = *static_cast<int*>(value);
    if (vid == 0x11) name = static_cast<const char*>(value);
    // The answer tells the host how much to refresh. The two ids answer differently so that a test
    // can see the result passed through.
    return vid == 0x10 ? hostapi::kRefreshFull : hostapi::kRefreshDefault;
  }
  void ButtonClick(unsigned int cid) override { clicks.push_back(cid); }
  void ChangeNotify(LWXPanelID, unsigned int cid, unsigned int, int event) override {
    changes.emplace_back(cid, event);
  }
  // Counts the notice and hands on to the base, so that the base's own handling of a destroyed
  // panel still takes place.
  void PanelDestroyNotify() override {
    ++destroyNotices;
    XPanelInterface::PanelDestroyNotify();
  }
  void ControlDraw(unsigned int, hkit::XPDrawArea& area) override {
    area.drawBox(0x102A, 0, 0, area.width, area.height);
    const char* text = "2048 x 1024";
    // Right-aligned with a margin of 4, using the width the area reports for this text.
    area.drawText(text, 0x1029, area.width - area.textWidth(text) - 4, 4);
  }
};

// The owner's own hints: a button and a draw callback, as a server's table gives them.
const XPanelHintWord ownerHints[] = {
    xpWord(hostapi::kHintButton),  xpWord(0x12), xpFunc(&hkit::XPanelInterface::LWXPanelBtnClickFunc),
    xpWord(hostapi::kHintDraw), xpWord(0x13), xpFunc(&hkit::XPanelInterface::LWXPanelControlDrawFunc),
    xpWord(hostapi::kHintLabel),      xpWord(0),    xpPtr("Job"), xpWord(0),
    nullptr,
};

// xpanels and messages are initialised from host, so host has to be declared before them: members
// are constructed in the order of their declaration.
class XPanelBridge : public ::testing::Test {
 protected:
  void SetUp() override { hkit::SetSuperGlobal(&simhost::Host::globalLookup); }
  simhost::Host host;
  simhost::XPanels& xpanels = host.service<simhost::XPanels>();
  simhost::Messages& messages = host.service<simhost::Messages>();
};

TEST_F(XPanelBridge, CreationSequenceBindsTheOwnerAndAppliesHintsThenNotices) {
  Owner owner;
  owner.CreateViewXPanel(controls, descriptions, ownerHints, true);
  ASSERT_NE(owner.getXPanel().getID(), nullptr);
  EXPECT_TRUE(owner.getXPanel().isOwned());
  simhost::XPanels::Panel* p = xpanels.find(owner.getXPanel().getID());
  ASSERT_NE(p, nullptr);
  EXPECT_EQ(p->type, hostapi::kViewPanel);
  ASSERT_EQ(p->controls.size(), 4u);
  EXPECT_EQ(p->controls[1].label, "Name");
  ASSERT_EQ(p->data.size(), 2u);
  EXPECT_EQ(p->get, &hkit::XPanelInterface::CB_DataGet);
  EXPECT_EQ(p->set, &hkit::XPanelInterface::CB_DataSet);
  // The callbacks treat the instance as an XPanelInterface, so the stored address must be that of
  // the base, which need not equal the address of the derived object.
  EXPECT_EQ(p->instance, static_cast<hkit::XPanelInterface*>(&owner));
  EXPECT_EQ(p->userDataOf(0), static_cast<hkit::XPanelInterface*>(&owner));
  // The owner's hints first, then the change notice, then the destroy notice.
  ASSERT_EQ(p->hints.size(), 5u);
  // ownerHints supplies the first three hints and creation appends two more. The label hint among
  // them is what sets the title checked below.
  EXPECT_EQ(p->hints[0].tag, hostapi::kHintButton);
  EXPECT_EQ(p->hints[2].tag, hostapi::kHintLabel);
  EXPECT_EQ(p->hints[3].tag, hostapi::kHintChangeNotify);
  EXPECT_EQ(p->hints[4].tag, hostapi::kHintDestroyNotify);
  EXPECT_EQ(p->title(), "Job");
}

TEST_F(XPanelBridge, TheUserReachesTheOwnersOperationsThroughTheCallbacks) {
  Owner owner;
  owner.CreateViewXPanel(controls, descriptions, ownerHints, true);
  simhost::XPanels::Panel* p = xpanels.find(owner.getXPanel().getID());
  EXPECT_EQ(p->shows(0x10), "3");
  EXPECT_EQ(p->shows(0x11), "a.exr");
  // The edit goes through CB_DataSet to the owner's DataSet, and the answer given there comes back
  // to the host.
  EXPECT_EQ(p->setInt(0x10, 9), hostapi::kRefreshFull);
  EXPECT_EQ(owner.count, 9);
  EXPECT_EQ(p->setText(0x11, "b.exr"), hostapi::kRefreshDefault);
  EXPECT_EQ(owner.name, "b.exr");
  p->press(0x12);
  EXPECT_EQ(owner.clicks, (std::vector<unsigned int>{0x12}));
  // A button press raises a change notice as well as the click, while an edited value raises the
  // change notice alone.
  EXPECT_EQ(owner.changes, (std::vector<std::pair<unsigned int, int>>{
                               {0x10, hostapi::kChangeValue}, {0x11, hostapi::kChangeValue}, {0x12, hostapi::kChangeHit}}));

  const simhost::Drawing& d = p->draw(0x13, 200, 40);
  ASSERT_EQ(d.texts(), (std::vector<std::string>{"2048 x 1024"}));
  EXPECT_EQ(d.ops().back().x, 200 - simhost::Drawing::textWidth("2048 x 1024") - 4);
  EXPECT_EQ(d.at(0, 0)->palette, 0x102A);
  // The last pixel inside an area of 200 by 40, so the box covers it from corner to corner.
  EXPECT_EQ(d.at(199, 39)->palette, 0x102A);
}

TEST_F(XPanelBridge, HostDestroyingAnOwnedPanelFirstLeavesTheOwnerNothingToDestroy) {
  {
    Owner owner;
    owner.CreateViewXPanel(controls, descriptions, nullptr, true);
    // The host's notice has to clear both the id and the ownership, or the Owner destructor at the
    // end of this scope would destroy the panel a second time.
    xpanels.hostDestroy(owner.getXPanel().getID());
    EXPECT_EQ(owner.destroyNotices, 1);
    EXPECT_EQ(owner.getXPanel().getID(), nullptr);
    EXPECT_FALSE(owner.getXPanel().isOwned());
  }
  EXPECT_EQ(xpanels.destroyNotices(), 1);
  EXPECT_EQ(xpanels.staleCalls(), 0);
}

TEST_F(XPanelBridge, OwnedPanelGoesWithItsOwnerWithoutCallingBackIntoIt) {
  LWXPanelID id = nullptr;
  {
    Owner owner;
    owner.CreateViewXPanel(controls, descriptions, nullptr, true);
    id = owner.getXPanel().getID();
  }
  // find still returns the record of a destroyed panel, so the flag can be read through the saved
  // id.
  EXPECT_TRUE(xpanels.find(id)->destroyed);
  EXPECT_EQ(xpanels.staleCalls(), 0);
}

TEST_F(XPanelBridge, PanelNotOwnedAlsoForgetsItsIdWhenTheHostDestroysIt) {
  Owner owner;
  // The last argument decides ownership. Without it the owner still gets the destroy notice and
  // drops the id, which is what keeps the later Refresh from reaching the host.
  owner.CreateViewXPanel(controls, descriptions, nullptr, false);
  xpanels.hostDestroy(owner.getXPanel().getID());
  EXPECT_EQ(owner.getXPanel().getID(), nullptr);
  owner.getXPanel().Refresh();  // nothing refreshes a dead panel
  EXPECT_EQ(xpanels.staleCalls(), 0);
}

TEST_F(XPanelBridge, PanelThatOutlivesItsOwnerNoLongerCallsIntoIt) {
  LWXPanelID id = nullptr;
  {
    Owner owner;
    owner.CreateViewXPanel(controls, descriptions, ownerHints, false);
    id = owner.getXPanel().getID();
  }
  simhost::XPanels::Panel* p = xpanels.find(id);
  ASSERT_FALSE(p->destroyed);
  // The owner's destructor cut the link but left the panel open: reads find no value, a store
  // answers 0, and press and draw reach no object.
  EXPECT_FALSE(p->value(0x10).present);
  EXPECT_EQ(p->setInt(0x10, 1), 0);
  p->press(0x12);
  p->draw(0x13, 10, 10);
  xpanels.hostDestroy(id);
  EXPECT_EQ(xpanels.destroyNotices(), 1);  // given null user data: nothing happens
}

TEST_F(XPanelBridge, CallbacksWithoutAnObjectDoNothing) {
  EXPECT_EQ(hkit::XPanelInterface::CB_DataGet(nullptr, 0x10), nullptr);
  int v = 1;
  EXPECT_EQ(hkit::XPanelInterface::CB_DataSet(nullptr, 0x10, &v), 0);
  hkit::XPanelInterface::LWXPanelDestroyNotifyFunc(nullptr);
  // This panel was created without an owner and has no user data, so the callbacks that receive
  // only a panel id find no object behind it.
  hkit::XPanel bare;
  ASSERT_TRUE(bare.Create(hostapi::kViewPanel, controls));
  hkit::XPanelInterface::LWXPanelBtnClickFunc(bare.getID(), 0x12);
  hkit::XPanelInterface::LWXPanelChangeNotifyFunc(bare.getID(), 0x10, 0x10, hostapi::kChangeValue);
  hkit::XPanelInterface::LWXPanelControlDrawFunc(bare.getID(), 0x13, nullptr, 5, 5);
  EXPECT_TRUE(messages.all().empty());
}

TEST_F(XPanelBridge, ExceptionsStayOutOfTheHost) {
  Owner owner;
  owner.CreateViewXPanel(controls, descriptions, nullptr, true);
  simhost::XPanels::Panel* p = xpanels.find(owner.getXPanel().getID());
  owner.throwOnGet = true;
  EXPECT_FALSE(p->value(0x10).present);  // a query answers null, without a box
  EXPECT_TRUE(messages.ofKind("error").empty());
  // Storing is handled differently from reading: the exception is caught, its text appears in one
  // error message, and the host gets 0.
  owner.throwOnSet = true;
  EXPECT_EQ(p->setInt(0x10, 4), 0);
  auto errors = messages.ofKind("error");
  ASSERT_EQ(errors.size(), 1u);
  EXPECT_EQ(errors[0].line1, "An exception occured in Xpanel::DataSet():");
  EXPECT_EQ(errors[0].line2, "cannot store");
}

TEST_F(XPanelBridge, ModalPostAnswersWhatTheScriptedUserChose) {
  Owner owner;
  owner.CreateViewXPanel(controls, descriptions, nullptr, true);
  // Scripted sessions are used up one per Post, in order. The first edits the count and answers 1,
  // the second answers 0, and the third Post finds none left.
  xpanels.scriptSession([](simhost::XPanels::Panel& p) {
    p.setInt(0x10, 42);
    return 1;
  });
  xpanels.scriptSession([](simhost::XPanels::Panel&) { return 0; });
  EXPECT_EQ(owner.getXPanel().Post(), 1);
  EXPECT_EQ(owner.count, 42);
  EXPECT_EQ(owner.getXPanel().Post(), 0);
  EXPECT_EQ(owner.getXPanel().Post(), 0);  // nothing scripted: Cancel
  EXPECT_EQ(xpanels.unscriptedPosts(), 1);
}

TEST_F(XPanelBridge, FormPanelKeepsItsValuesByType) {
  const LWXPanelControl formControls[] = {{0xB000, "Overwrite existing files", "iBoolean"},
                                          {0xB010, "Output Folder", "sFileName"},
                                          {0xB012, "Source Image Gamma", "float"},
                                          {0, nullptr, nullptr}};
  const LWXPanelDataDesc formData[] = {{0xB000, "Overwrite existing files", "integer"},
                                       {0xB010, "Output Folder", "string"},
                                       {0xB012, "Source Image Gamma", "float"},
                                       {0, nullptr, nullptr}};
  hkit::XPanel form;
  ASSERT_TRUE(form.Create(hostapi::kFormPanel, formControls));
  // With null callbacks no owner supplies the values; the panel keeps them itself, and the set and
  // get calls below work on that store.
  form.Describe(formData, nullptr, nullptr);
  form.setInt(0xB000, 1);
  form.setString(0xB010, "/out");
  form.setFloat(0xB012, 2.2);
  // The session sees what was set before Post and changes two of the three values, so the
  // untouched 0xB000 must still read 1 afterwards.
  xpanels.scriptSession([](simhost::XPanels::Panel& p) {
    EXPECT_EQ(p.shows(0xB010), "/out");
    p.setText(0xB010, "/elsewhere");
    p.setFloat(0xB012, 1.0);
    return 1;
  });
  EXPECT_EQ(form.Post(), 1);
  EXPECT_EQ(form.getInt(0xB000), 1);
  EXPECT_EQ(form.getString(0xB010), "/elsewhere");
  EXPECT_DOUBLE_EQ(form.getFloat(0xB012), 1.0);
  EXPECT_EQ(form.getInt(0xB999), 0);  // no such value
}

}  // namespace
