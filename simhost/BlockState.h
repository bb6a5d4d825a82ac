// This host's load and save states: nested blocks with four-character ids held as bytes,
// in memory and (through FileIO) in files. The encoding is documented in BlockState.cpp.
// A state is used by one thread at a time.
#pragma once
#include <cstdint>
#include <string>
#include <vector>

#include "hostapi/io.h"

namespace simhost {

class BlockWriter {
 public:
  explicit BlockWriter(int ioMode = hostapi::kBinaryIO);
  BlockWriter(const BlockWriter&) = delete;
  BlockWriter& operator=(const BlockWriter&) = delete;

  LWSaveState* state() { return &table_; }
  // The records written; blocks still open are closed first, which is noted as an error.
  const std::vector<std::uint8_t>& bytes();
  int openBlocks() const { return static_cast<int>(open_.size()); }
  // Misuse seen while writing: a block inside a leaf block, endBlk without a block, ...
  const std::vector<std::string>& errors() const { return errors_; }

 private:
  void put(std::uint64_t v, int bytes);
  void value(char type, const void* values, int n, int size);
  void begin(const LWBlockIdent* ident, int leaf);
  void end();

  struct Open {
    std::size_t lengthAt;
    bool leaf;
  };
  LWSaveState table_{};
  std::vector<std::uint8_t> buf_;
  std::vector<Open> open_;
  std::vector<std::string> errors_;
};

class BlockReader {
 public:
  explicit BlockReader(std::vector<std::uint8_t> bytes, int ioMode = hostapi::kBinaryIO);
  BlockReader(const BlockReader&) = delete;
  BlockReader& operator=(const BlockReader&) = delete;

  LWLoadState* state() { return &table_; }
  // Blocks entered and not yet left.
  int depth() const { return static_cast<int>(levels_.size()) - 1; }
  // Damaged records met, endBlk without a block, ...
  const std::vector<std::string>& errors() const { return errors_; }

 private:
  struct Header {
    bool block = false;
    char type = 0;
    FourCC id = 0;
    std::size_t start = 0;  // first byte of the content
    std::size_t end = 0;    // one past the record
    std::uint32_t count = 0;
    std::size_t size = 0;  // bytes of one element
  };
  struct Level {
    std::size_t end;
    std::size_t pos;
    std::uint32_t used;  // elements read from the value record at pos
  };
  bool header(const Level& level, Header& h);
  template <class T>
  int read(char kind, T* out, int n);
  int readStr(char* buffer, int max);
  FourCC find(const LWBlockIdent* table);
  void leave();

  LWLoadState table_{};
  std::vector<std::uint8_t> buf_;
  std::vector<Level> levels_;
  std::vector<std::string> errors_;
};

// The structure of records, for tests that check what was written.
struct BlockRecord {
  bool block = false;
  FourCC id = 0;        // blocks
  bool leaf = false;  // blocks
  char type = 0;      // values: 'c' I1, 'C' U1, 's' I2, 'S' U2, 'i' I4, 'I' U4, 'f' FP, 'd' DP, 'z' string
  std::vector<double> numbers;
  std::string text;
  std::vector<BlockRecord> children;
};

// Records of a byte string; damaged data ends the list and clears ok.
std::vector<BlockRecord> parseRecords(const std::vector<std::uint8_t>& bytes, bool* ok = nullptr);
// One line: ITEM{"Camera"} ITID{U4 268435457} ... (non-leaf blocks as ITEM[...]).
std::string describeRecords(const std::vector<std::uint8_t>& bytes);
std::string idText(FourCC id);

// Files: a five-byte header, then the records.
std::vector<std::uint8_t> fileBytes(const std::vector<std::uint8_t>& records);
// False when the bytes are not a file of this encoding.
bool recordsOfFile(const std::vector<std::uint8_t>& file, std::vector<std::uint8_t>& records);

}  // namespace simhost
