// Base part of handlers that render: the frame and time of the latest new time and the
// render mode between Init and Cleanup (-1 when no render runs). Written by the
// interface thread between renders, read by evaluation.
#pragma once

namespace hkit {

class RenderHandler {
 public:
  RenderHandler() = default;
  RenderHandler(const RenderHandler&) = default;
  RenderHandler& operator=(const RenderHandler&) = default;
  virtual ~RenderHandler() = default;

  // Mode 0 preview, 1 render. Each returns an error text or null.
  virtual const char* Init(int mode) {
    renderMode = mode;
    return nullptr;
  }
  virtual void Cleanup() { renderMode = -1; }
  virtual const char* NewTime(int frame, double time) {
    this->frame = frame;
    this->time = time;
    return nullptr;
  }

  int getFrame() const { return frame; }
  double getTime() const { return time; }
  int getRenderMode() const { return renderMode; }

 protected:
  int frame = 0;
  double time = 0.0;
  int renderMode = -1;
};

}  // namespace hkit
