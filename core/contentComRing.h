// Scene packaging: when the host packages a scene into a new content directory it says
// so on "NT_Package_Scene" (event 1: two 512-byte texts, the old and the new content
// directory). The host does not know the tiled files the core streams from, so this
// listener copies the file of every open image that lies below the old directory to
// the same place below the new one, with a progress monitor and status-line progress.
// Runs on the host's interface thread, holding the open-image list lock throughout.
#pragma once
#include <iosfwd>
#include <string>

#include "framework/BaseMonitor.h"
#include "framework/comRingCommunicator.h"

class contentComRing : public hkit::comRingCommunicator {
 public:
  contentComRing();
  ~contentComRing() override = default;

  // Event 1: copyContent of the two texts (each read up to its first NUL or 512 bytes);
  // any other event, or no data: nothing.
  void RingEvent(void* portData, int eventCode, void* eventData) override;
};

// Copies every open image's file below oldDir to the same relative place below newDir.
// Per image: outside oldDir (or a target that would leave newDir) is skipped with a
// warning; an existing target is never overwritten; the source is opened before anything
// is created; the copy goes to a temporary file beside the target that takes the
// target's name only when whole, so a failed copy leaves no target.
void copyContent(const std::string& oldDir, const std::string& newDir);

// Copies in to out in blocks of 16384 bytes, reporting on the monitor; true when the
// input ended without a read error.
bool copyFile(std::istream& in, std::ostream& out, long long size, hkit::BaseMonitor& monitor);

namespace zantoCore {

// The target of path: the first occurrence of oldDir that begins and ends at path
// component boundaries replaced by newDir. Empty when there is none, when the rest is
// empty, or when the target would not lie below newDir (".." climbing out of it).
std::string packageTarget(const std::string& path, const std::string& oldDir, const std::string& newDir);

// The progress line of a copy: the size text of `copied`, " copied (", 100 x fraction
// right-aligned in 6 characters with 2 significant digits, "%)".
std::string copyProgressLine(long long copied, float fraction);

}  // namespace zantoCore
