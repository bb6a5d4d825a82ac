/*
 * Maps popup rows to images of the host's list and reads facts of the held image through that
 * list. Rows count from 1 for images while getNumImage counts from 0, so the popup methods
 * subtract 1. The list pointer is fetched anew in each method, and the list and its functions are
 * tested before use, so a missing service gives a neutral result. Only the id is kept here.
 */
#include "framework/Image.h"

#include "framework/LoadState.h"
#include "framework/SaveState.h"

namespace hkit {

int Image::popCount() {
  // The count starts at 1 for the "(none)" row: three images give 4 rows.
  int n = 1;
  if (LWImageList* l = list(); l && l->first && l->next)
    for (LWImageID i = l->first(); i; i = l->next(i)) ++n;
  return n;
}

const char* Image::popName(int row) {
  if (row <= 0) return "(none)";
  LWImageID image = getNumImage(row - 1);
  LWImageList* l = list();
  if (!image || !l || !l->name) return "";
  const char* name = l->name(image);
  return name ? name : "";
}

const char* Image::Save(const SaveState& state) {
  if (LWImageList* l = list(); l && l->sceneSave) l->sceneSave(state.getState(), image_);
  return nullptr;
}

const char* Image::Load(const LoadState& state) {
  LWImageList* l = list();
  // The previous image is dropped even when the load fails.
  image_ = l && l->sceneLoad ? l->sceneLoad(state.getState()) : nullptr;
  return image_ ? nullptr : "Could not load image";
}

int Image::SetPopUp() {
  if (!image_) return 0;
  LWImageList* l = list();
  if (!l || !l->first || !l->next) return 1;
  // The row advances with the list, so the second image gives 2, the row that GetPopUp turns back
  // into that image.
  int row = 1;
  for (LWImageID i = l->first(); i; i = l->next(i), ++row)
    if (i == image_) return row;
  return 1;
}

void Image::GetPopUp(int row) { image_ = row <= 0 ? nullptr : getNumImage(row - 1); }

LWImageID Image::getNumImage(int n) {
  LWImageList* l = list();
  if (!l || !l->first || !l->next) return nullptr;
  LWImageID i = l->first();
  // The walk starts at the head on each call, so the cost grows with n, and naming every row of a
  // long popup takes quadratic time. The test on i stops it at the end of the list.
  for (int k = 0; i && k < n; ++k) i = l->next(i);
  return i;
}

const char* Image::getName() const {
  LWImageList* l = list();
  return image_ && l && l->name ? l->name(image_) : nullptr;
}

const char* Image::getFileName(int frame) const {
  LWImageList* l = list();
  return image_ && l && l->filename ? l->filename(image_, frame) : nullptr;
}

void Image::getSize(int& width, int& height) const {
  // Zeroed first so that the caller has defined values when there is no image or no host function.
  width = height = 0;
  if (LWImageList* l = list(); image_ && l && l->size) l->size(image_, &width, &height);
}

bool Image::isColour() const {
  LWImageList* l = list();
  return image_ && l && l->isColor && l->isColor(image_) != 0;
}

bool Image::hasAlpha() const {
  LWImageList* l = list();
  return image_ && l && l->hasAlpha && l->hasAlpha(image_) != 0;
}

void Image::getRGB(int x, int y, float rgb[3]) const {
  rgb[0] = rgb[1] = rgb[2] = 0.0f;
  if (LWImageList* l = list(); image_ && l && l->RGB) l->RGB(image_, x, y, rgb);
}

float Image::getAlpha(int x, int y) const {
  LWImageList* l = list();
  return image_ && l && l->alpha ? l->alpha(image_, x, y) : 0.0f;
}

}  // namespace hkit
