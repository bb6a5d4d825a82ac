/*
 * Nests one block per server in a memory writer and passes the finished records to
 * FileIO::writeFile, so the path is not touched until the whole list is encoded.
 */
#include "simhost/Extensions.h"

#include "simhost/BlockState.h"
#include "simhost/FileIO.h"

namespace simhost {

bool WriteExtensionConfiguration(const std::string& path, const std::vector<InstalledServer>& servers) {
  static const LWBlockIdent entry{hostapi::fourCC('E', 'N', 'T', 'R'), "Entry"};
  static const LWBlockIdent fields[] = {{hostapi::fourCC('C', 'L', 'A', 'S'), "Class"},
                                        {hostapi::fourCC('N', 'A', 'M', 'E'), "Name"},
                                        {hostapi::fourCC('M', 'O', 'D', 'L'), "Module"}};
  BlockWriter writer(hostapi::kTextIO);
  LWSaveState* s = writer.state();
  for (const InstalledServer& server : servers) {
    // The outer block holds further blocks and opens with 0; the fields inside hold a bare string
    // and open with 1.
    s->beginBlk(s->writeData, &entry, 0);
    // Same order as fields, since one index picks both.
    const std::string* values[] = {&server.serverClass, &server.name, &server.module};
    for (int i = 0; i < 3; ++i) {
      s->beginBlk(s->writeData, &fields[i], 1);
      s->writeStr(s->writeData, values[i]->c_str());
      s->endBlk(s->writeData);
    }
    s->endBlk(s->writeData);
  }
  return FileIO::writeFile(path, writer.bytes());
}

}  // namespace simhost
