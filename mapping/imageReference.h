// The chooser of one open core image: the image, layer and channel popups and the
// preview thumbnail of a panel. It reaches the core only through the core services
// table and holds the image as a counted handle: every non-null handle it holds was
// counted for it (by zc_open, zc_load or zc_acquire) and is released exactly once, when
// it lets go of the image or is destroyed by its owner.
//
// Interface thread only. The render threads read `group` (through getGroup), which the
// owner resolves between frames.
#pragma once
#include <atomic>
#include <string>

#include "core/zantoCoreFuncs.h"
#include "framework/XPanel.h"
#include "hostapi/xpanel.h"

class imageReference {
 public:
  // Looks the core table up (transiently: nothing to give back). Without it: the error
  // box "Error opening Global" / "zantoMapCoreServices", and an object without a table.
  imageReference();
  imageReference(const imageReference&) = delete;
  imageReference& operator=(const imageReference&) = delete;
  // Releases nothing: the owner that took the image lets it go.
  virtual ~imageReference();

  // The popups' lists through the core, over the layer list `colourList` chooses; names
  // the core does not have read as "".
  virtual int layerCount();
  virtual const char* layerName(int row);
  virtual int channelCount();
  virtual int channelCount(int layer);
  virtual const char* channelName(int row);
  virtual const char* channelName(int layer, int row);
  // The preview of the chosen layer and group, uncorrected; the logo without either.
  virtual void ControlDraw(unsigned int controlId, XPanelDrawRegion area, int width, int height);

  // Gives the panel's image, layer, channel and preview controls their lists, drawing
  // and this object as user data.
  virtual void prepareXPanel(hkit::XPanel& panel);
  // 0x9000 the image row (recomputed), 0x9001 the layer (null while the image has at most
  // one), 0x9002 the channel; null for any other id.
  virtual void* DataGet(unsigned int id);
  // 0x9000 to 0x9002 from an integer value; refreshes the panel and answers 3, except for
  // the image row already chosen (1, nothing done). 0 for any other id.
  virtual int DataSet(hkit::XPanel& panel, unsigned int id, void* value);

  // Makes the file the chosen image: a file the core does not accept is converted first
  // (the conversion's file replaces it); neither accepted nor convertible: the error box
  // "<name>" / "is not a supported image format" and 0. Otherwise 1, also when the open
  // fails (no image then).
  int loadImage(const std::string& name);

  // Popup and draw callbacks; the data is the reference (null: no rows, "(unnamed)").
  static int layerPopCntCB(void* data);
  static const char* layerPopNameCB(void* data, int row);
  static int channelPopCntCB(void* data);
  static const char* channelPopNameCB(void* data, int row);
  static void LWXPanelControlDrawFunc(LWXPanelID panel, unsigned long controlId, XPanelDrawRegion area, int width,
                                      int height);

  const zantoCoreFuncs* getCore() const { return core; }
  zantoCoreImage* getImage() const { return image; }
  int getRow() const { return row; }
  int getLayer() const { return layer; }
  int getChannel() const { return channel; }
  ChannelGroup* getGroup() const { return group.load(std::memory_order_acquire); }
  bool getColourList() const { return colourList; }
  void setColourList(bool colour) { colourList = colour; }

  // The group of the chosen layer and channel, as the core resolves it now (null without
  // an image or outside the lists).
  ChannelGroup* resolveGroup() const;
  // Stores a freshly resolved group (between frames, or when the image's source changed).
  void refreshGroup() { group.store(resolveGroup(), std::memory_order_release); }
  // The first channel group of the chosen layer, resolved now.
  void resetChannel() {
    channel = 0;
    refreshGroup();
  }

 protected:
  // Takes `next` (already counted for this object; may be null) in place of the held
  // image, which is released; clears the group.
  void replaceHeld(zantoCoreImage* next);
  // The popup row of the held image: its list position + 2, 0 when it is not open.
  int rowOf(zantoCoreImage* img) const;

  const zantoCoreFuncs* core = nullptr;
  zantoCoreImage* image = nullptr;
  int row = 0;
  int layer = 0;
  int channel = 0;
  // Not owned; written on the interface thread, read by render threads.
  std::atomic<ChannelGroup*> group{nullptr};
  // false: the core's group layers; true: its colour layers (the nodes).
  bool colourList = false;
};
