/*
 * Exercises the image handle and the image saver handle against the simulated host's image list.
 * An Image holds one host image and translates between it and popup rows, where row 0 means no
 * image and row n is entry n - 1 of the list. The tests change the list underneath a handle, send
 * a held image through a saved block and back, and count service acquires for copies. The last one
 * draws pixmaps, saves them to real files in a temporary directory and loads them again to compare
 * pixels.
 */
#include <gtest/gtest.h>

#include <vector>

#include "framework/Image.h"
#include "framework/ImageUtil.h"
#include "framework/LightWave.h"
#include "framework/LoadState.h"
#include "framework/SaveState.h"
#include "simhost/BlockState.h"
#include "simhost/Host.h"
#include "simhost/Images.h"
#include "support/TempDir.h"

namespace {

class ImageList : public ::testing::Test {
 protected:
  void SetUp() override { hkit::SetSuperGlobal(&simhost::Host::globalLookup); }
  simhost::Host host;
  // Has to be declared after host, because members are initialised in declaration order and this
  // one is fetched from it.
  simhost::Images& images = host.service<simhost::Images>();
};

TEST_F(ImageList, WithoutAHeldImageTheRowIsNone) {
  images.add("A", 1, 1, true, false);
  hkit::Image img;
  EXPECT_EQ(img.SetPopUp(), 0);
  // Despite its name this takes a row and makes the handle hold that row's image; rows 0 and -1
  // both leave it empty.
  img.GetPopUp(0);
  EXPECT_EQ(img.getImage(), nullptr);
  img.GetPopUp(-1);
  EXPECT_EQ(img.getImage(), nullptr);
}

TEST_F(ImageList, RowsFollowTheHostListOrder) {
  LWImageID a = images.add("A", 1, 1, true, false);
  LWImageID b = images.add("B", 1, 1, true, false);
  LWImageID c = images.add("C", 1, 1, true, false);
  hkit::Image img(b);
  EXPECT_EQ(img.popCount(), 4);
  EXPECT_STREQ(img.popName(0), "(none)");
  EXPECT_STREQ(img.popName(1), "A");
  EXPECT_STREQ(img.popName(3), "C");
  EXPECT_STREQ(img.popName(4), "");  // past the end: the host is not asked about a null image
  EXPECT_EQ(images.staleCalls(), 0);
  // B is entry 1 of the list, and the row for no image shifts it to 2.
  EXPECT_EQ(img.SetPopUp(), 2);
  img.GetPopUp(3);
  EXPECT_EQ(img.getImage(), c);
  img.GetPopUp(4);
  EXPECT_EQ(img.getImage(), nullptr);
  // getNumImage counts list entries from zero, without the extra row. A negative index is raised
  // to 0, and one past the end gives null.
  EXPECT_EQ(img.getNumImage(-1), a);
  EXPECT_EQ(img.getNumImage(0), a);
  EXPECT_EQ(img.getNumImage(3), nullptr);
  // An image that is not (or no longer) in the list reads as row 1.
  img.setImage(b);
  // The handle keeps the id of the removed image. Row 1 is also A's row, so this answer alone does
  // not prove that the image was found.
  images.remove(b);
  EXPECT_EQ(img.SetPopUp(), 1);
  // A row means the same image only while the list keeps its order.
  img.setImage(c);
  // With B gone the list is A, C, so C has row 2; moved to the front it has row 1, though the
  // handle itself has not changed.
  EXPECT_EQ(img.SetPopUp(), 2);
  images.moveTo(c, 0);
  EXPECT_EQ(img.SetPopUp(), 1);
}

TEST_F(ImageList, EmptyListShowsOnlyNone) {
  hkit::Image img;
  EXPECT_EQ(img.popCount(), 1);
  EXPECT_STREQ(img.popName(0), "(none)");
  EXPECT_STREQ(img.popName(1), "");
  img.setImage(reinterpret_cast<LWImageID>(&img));  // an id the host never had
  // The rule for unknown images holds for an empty list too, where row 1 has no name.
  EXPECT_EQ(img.SetPopUp(), 1);
}

TEST_F(ImageList, SavesAndLoadsTheHostsSceneReference) {
  images.add("A", 1, 1, true, false, {}, "/pictures/a.png");
  LWImageID b = images.add("B", 1, 1, true, false, {}, "/pictures/b.png");
  // The entry with id 0 ends the table that findBlk searches.
  const LWBlockIdent ids[] = {{hostapi::fourCC('I', 'M', 'A', 'G'), "Image"}, {0, nullptr}};
  hkit::Image held(b);
  simhost::BlockWriter w;
  hkit::SaveState(w.state()).WriteItem(ids[0], held, true);
  std::vector<std::uint8_t> bytes = w.bytes();

  simhost::BlockReader r(bytes);
  hkit::LoadState in(r.state());
  hkit::Image loaded;
  // The order is fixed: findBlk enters the block, read takes the item from inside it, and endBlk
  // leaves it. A null from read means success; otherwise it is the error text.
  ASSERT_EQ(in.findBlk(ids), ids[0].id);
  EXPECT_EQ(in.read(loaded), nullptr);
  in.endBlk();
  EXPECT_EQ(loaded.getImage(), b);

  images.remove(b);  // and the file does not exist: the host cannot restore it
  simhost::BlockReader again(bytes);
  hkit::LoadState in2(again.state());
  ASSERT_EQ(in2.findBlk(ids), ids[0].id);
  // A failed load also clears the handle, which still held B from the first read.
  EXPECT_STREQ(in2.read(loaded), "Could not load image");
  EXPECT_EQ(loaded.getImage(), nullptr);
}

TEST_F(ImageList, ACopyHoldsTheSameImageAndCountsAsAUser) {
  // Four floats per pixel: the first is grey 0.25 with alpha 0.5.
  LWImageID a = images.add("A", 2, 1, false, true, {0.25f, 0.25f, 0.25f, 0.5f, 1, 1, 1, 1});
  hkit::Image img(a);
  // Clears the acquire made by img, so the 1 counted below belongs to the copy.
  host.clearLookupLog();
  {
    hkit::Image copy(img);
    EXPECT_EQ(copy.getImage(), a);
    EXPECT_EQ(host.lookups(hostapi::kImageListGlobal).acquire, 1);
    int w = 0, h = 0;
    copy.getSize(w, h);
    EXPECT_EQ(w, 2);
    EXPECT_EQ(h, 1);
    EXPECT_FALSE(copy.isColour());
    EXPECT_TRUE(copy.hasAlpha());
    float rgb[3];
    copy.getRGB(0, 0, rgb);
    EXPECT_FLOAT_EQ(rgb[0], 0.25f);
    EXPECT_FLOAT_EQ(copy.getAlpha(0, 0), 0.5f);
    EXPECT_STREQ(copy.getName(), "A");
    // The image was added without a path, so its file name reads the same as its name.
    EXPECT_STREQ(copy.getFileName(), "A");
  }
  EXPECT_EQ(host.lookups(hostapi::kImageListGlobal).release, 0);  // the original still holds it
}

TEST_F(ImageList, SaversArePopupRowsAndWriteRealFiles) {
  zmtest::TempDir dir;
  hkit::ImageUtil savers;
  // Unlike the image popup there is no row for none: rows count from 0, and the row is what Save
  // takes as its first argument.
  EXPECT_EQ(savers.popCount(), 2);
  EXPECT_STREQ(savers.popName(0), "PNG (.png)");
  EXPECT_STREQ(savers.popName(1), "Portable Float Map (.pfm)");
  EXPECT_STREQ(savers.popName(2), "");
  EXPECT_STREQ(savers.popName(-1), "");
  EXPECT_EQ(images.saverQueriesPastCount(), 0) << "the host is asked only for savers it counts";
  {
    hkit::ImageUtil proxy;
    ASSERT_TRUE(proxy.Create(2, 1, hostapi::kPixmapRgbaFloat));
    EXPECT_EQ(images.livePixmaps(), 1);
    const float red[4] = {1, 0, 0, 1}, half[4] = {0.5f, 0.5f, 0.5f, 0.2f};
    proxy.setPixel(0, 0, red);
    proxy.setPixel(1, 0, half);
    EXPECT_EQ(proxy.Save(0, (dir / "proxy.png").c_str()), 1);
  }
  EXPECT_EQ(images.livePixmaps(), 0);  // destroyed with its holder
  LWImageID loaded = images.loadFile(dir / "proxy.png");
  ASSERT_NE(loaded, nullptr);
  const simhost::Images::Picture* p = images.find(loaded);
  EXPECT_EQ(p->width, 2);
  EXPECT_TRUE(p->colour);
  EXPECT_TRUE(p->alpha);
  EXPECT_FLOAT_EQ(p->rgba[0], 1.0f);
  // Index 4 is the second pixel's red and 7 its alpha. The tolerance is one step of 8 bits, since
  // 0.5 * 255 = 127.5 has no exact byte.
  EXPECT_NEAR(p->rgba[4], 0.5f, 1.0 / 255);
  EXPECT_NEAR(p->rgba[7], 0.2f, 1.0 / 255);

  hkit::ImageUtil grey;
  ASSERT_TRUE(grey.Create(1, 2, hostapi::kPixmapGreyFloat));
  // A grey pixmap uses only the first component. The two rows differ, so a picture flipped on the
  // way through the file would be noticed, and 3.5 shows that values above 1 are not clipped.
  const float a[4] = {0.125f, 0, 0, 0}, b[4] = {3.5f, 0, 0, 0};
  grey.setPixel(0, 0, a);
  grey.setPixel(0, 1, b);
  EXPECT_EQ(grey.Save(1, (dir / "grey.pfm").c_str()), 1);
  const simhost::Images::Picture* g = images.find(images.loadFile(dir / "grey.pfm"));
  ASSERT_NE(g, nullptr);
  EXPECT_FALSE(g->colour);
  EXPECT_FLOAT_EQ(g->rgba[0], 0.125f);
  EXPECT_FLOAT_EQ(g->rgba[4], 3.5f);  // floats are kept as they are
  EXPECT_EQ(images.saves().size(), 2u);
}

}  // namespace
