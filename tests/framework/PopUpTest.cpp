/*
 * Exercises a popup list of labelled values at three levels: the list object itself, the static
 * functions that turn a user-data pointer back into such a list, and a simulated host panel that
 * calls those functions to fill a control. The object throws on a bad index, while the static
 * functions answer with 0, null or an empty string, since their caller is the host.
 */
#include <gtest/gtest.h>

#include <stdexcept>

#include "framework/ExtendedPopUp.h"
#include "framework/LightWave.h"
#include "framework/PopUpCallback.h"
#include "framework/XPanel.h"
#include "framework/XPanelHint.h"
#include "simhost/Host.h"
#include "simhost/XPanels.h"

namespace {

TEST(ExtendedPopUp, ListsItsEntriesAndFindsValues) {
  hkit::ExtendedPopUp<int> popup;
  popup.AddEntry("Five", 5);
  popup.AddEntry("Seven", 7);
  EXPECT_EQ(popup.popCount(), 2);
  // popName accepts -1 as the row for no choice, whereas GetEntry(-1) below throws.
  EXPECT_STREQ(popup.popName(-1), "(none)");
  EXPECT_STREQ(popup.popName(1), "Seven");
  EXPECT_THROW(popup.popName(2), std::out_of_range);
  // A value is mapped back to its row, so 7 gives row 1. Because an unknown value gives row 0, the
  // index alone cannot tell 9 from 5.
  EXPECT_EQ(popup.GetIndex(7), 1);
  EXPECT_EQ(popup.GetIndex(9), 0);  // unknown: the first entry
  EXPECT_EQ(popup.GetEntry(0), 5);
  EXPECT_THROW(popup.GetEntry(2), std::out_of_range);
  EXPECT_THROW(popup.GetEntry(-1), std::out_of_range);
}

struct Throwing : hkit::PopUpCallback {
  int popCount() override { throw std::runtime_error("count"); }
  const char* popName(int) override { throw std::runtime_error("name"); }
};

TEST(PopUpCallback, StaticCallbacksGiveNeutralValuesWithoutAListOrOnAnException) {
  EXPECT_EQ(hkit::PopUpCallback::PopCount(nullptr), 0);
  EXPECT_EQ(hkit::PopUpCallback::PopName(nullptr, 0), nullptr);
  Throwing t;
  hkit::PopUpCallback* list = &t;
  EXPECT_EQ(hkit::PopUpCallback::PopCount(list), 0);
  // A null list gives a null name, but a list that throws gives an empty string.
  EXPECT_STREQ(hkit::PopUpCallback::PopName(list, 0), "");
  hkit::ExtendedPopUp<int> popup;
  popup.AddEntry("Only", 1);
  list = &popup;
  EXPECT_STREQ(hkit::PopUpCallback::PopName(list, 4), "");  // past the end: no exception
}

TEST(PopUpCallback, APopupControlListsTheRowsOfItsUserData) {
  simhost::Host host;
  hkit::SetSuperGlobal(&simhost::Host::globalLookup);
  const LWXPanelControl controls[] = {{0x20, "Projection", "iPopChoice"}, {0, nullptr, nullptr}};
  const LWXPanelDataDesc data[] = {{0x20, "Projection", "integer"}, {0, nullptr, nullptr}};
  const XPanelHintWord hints[] = {hkit::xpWord(hostapi::kHintPopFunctions), hkit::xpWord(0x20),
                                hkit::xpFunc(&hkit::PopUpCallback::PopCount),
                                hkit::xpFunc(&hkit::PopUpCallback::PopName), nullptr};
  hkit::ExtendedPopUp<int> popup;
  popup.AddEntry("Planar", 0);
  popup.AddEntry("UV", 5);
  hkit::XPanel panel;
  ASSERT_TRUE(panel.Create(hostapi::kFormPanel, controls));
  panel.Describe(data, nullptr, nullptr);
  panel.Hint(0, hints);
  // The callbacks read the control's user data as a PopUpCallback, so the pointer is converted to
  // that base before it is stored.
  panel.SetUserData(0x20, static_cast<hkit::PopUpCallback*>(&popup));
  // The stored integer is the row, not the entry's value: 1 selects UV, whose value is 5.
  panel.setInt(0x20, 1);
  auto* p = host.service<simhost::XPanels>().find(panel.getID());
  EXPECT_EQ(p->popupRows(0x20), (std::vector<std::string>{"Planar", "UV"}));
  EXPECT_EQ(p->shows(0x20), "UV");
}

}  // namespace
