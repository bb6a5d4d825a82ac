/*
 * Reads and writes a control's properties by passing a typed PanelValue to the control's own
 * function pointers; the header's position, size and user data accessors rest on these functions.
 */
#include "framework/PanelControl.h"

namespace hkit {

int PanelControl::getInt(int tag) const {
  PanelValue v{};
  if (control_ && control_->get) control_->get(control_, tag, &v);
  // v stays zeroed when no get runs; an answer of another type also reads as 0.
  return v.type == hostapi::kValueInteger ? v.intValue : 0;
}

void PanelControl::setInt(int tag, int value) const {
  PanelValue v{};
  v.type = hostapi::kValueInteger;
  v.intValue = value;
  if (control_ && control_->set) control_->set(control_, tag, &v);
}

void* PanelControl::getPointer(int tag) const {
  PanelValue v{};
  if (control_ && control_->get) control_->get(control_, tag, &v);
  return v.type == hostapi::kValuePointer ? v.pointer : nullptr;
}

void PanelControl::setPointer(int tag, void* value) const {
  PanelValue v{};
  v.type = hostapi::kValuePointer;
  v.pointer = value;
  if (control_ && control_->set) control_->set(control_, tag, &v);
}

void PanelControl::Draw(DrMode mode) const {
  if (control_ && control_->draw) control_->draw(control_, mode);
}

void PanelControl::MoveRightOf(const PanelControl& other, int gap) const {
  // Both coordinates are read before either is written. With other at x 10, width 80 and gap 4,
  // the new x is 94.
  int x = other.getX() + other.getW() + gap;
  int y = other.getY();
  setX(x);
  setY(y);
}

}  // namespace hkit
