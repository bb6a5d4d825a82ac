// Encoding of this host's load and save states (the host's own choice; LightWave's is
// not reproduced). The same bytes serve memory and files, whatever the I/O mode:
//
//   file    := "ZMBS" 0x01 record*        (in memory: record* alone)
//   record  := block | value
//   block   := 'B' id:u32 leaf:u8 length:u64 record*   length counts the inner records' bytes
//   value   := type:u8 count:u32 element*count
//   type    := 'c' I1 | 'C' U1 | 's' I2 | 'S' U2 | 'i' I4 | 'I' U4 | 'f' FP | 'd' DP
//            | 'z' string: count bytes, no NUL
//
// Numbers are big-endian, FP and DP as their IEEE-754 bit patterns. Each write call is
// one value record; a leaf block holds value records only.
//
// Reading: a reader takes values from the record at the read position of the current
// block and goes on into following records of the same element size and kind (signed
// and unsigned of one size are the same bytes), stopping at anything else; it returns
// how many it stored. readStr takes one whole string record, storing at most max - 1
// bytes and a NUL. findBlk skips values and blocks whose id is not in its table, enters
// the first block that is, and returns 0 at the end of the current block; endBlk leaves
// the block entered last, wherever its read position is. A record that does not fit in
// its block ends the block for the reader and is noted as an error; nothing is read
// outside the bytes.
#include "simhost/BlockState.h"

#include <algorithm>
#include <cstdio>
#include <cstring>
#include <type_traits>

namespace simhost {

namespace {

constexpr std::uint8_t kMagic[5] = {'Z', 'M', 'B', 'S', 0x01};
// Tag, id, leaf flag and length make 14 bytes, which puts the length field at offset 6 of a block
// record.
constexpr std::size_t kBlockHeader = 1 + 4 + 1 + 8;
constexpr std::size_t kValueHeader = 1 + 4;

// Bytes per element. The 0 for an unknown type makes the parsers treat the record as damaged,
// since its extent cannot be worked out.
std::size_t elementSize(char type) {
  switch (type) {
    case 'c':
    case 'C':
    case 'z':
      return 1;
    case 's':
    case 'S':
      return 2;
    case 'i':
    case 'I':
    case 'f':
      return 4;
    case 'd':
      return 8;
    default:
      return 0;
  }
}

// Signed and unsigned integers of one size share a kind.
char kindOf(char type) {
  // The read callbacks ask for the signed letter, so both signs match. A U2 of 65535 read through
  // readI2 arrives as -1.
  switch (type) {
    case 'C':
      return 'c';
    case 'S':
      return 's';
    case 'I':
      return 'i';
    default:
      return type;
  }
}

// Each step shifts the earlier bytes up, so 01 02 gives 258 on a machine of either byte order. At
// most 8 bytes fit the result.
std::uint64_t getBE(const std::uint8_t* p, int bytes) {
  std::uint64_t v = 0;
  for (int i = 0; i < bytes; ++i) v = (v << 8) | p[i];
  return v;
}

// Rebuilds a value from its big-endian bytes. Floating-point types get their bit pattern by
// memcpy, not by a numeric conversion. Integers pass through the unsigned type of the same width
// first, so FF FE read as a short gives -2.
template <class T>
T decode(const std::uint8_t* p) {
  const std::uint64_t bits = getBE(p, sizeof(T));
  if constexpr (std::is_same_v<T, float>) {
    const auto b = static_cast<std::uint32_t>(bits);
    float f;
    std::memcpy(&f, &b, sizeof f);
    return f;
  } else if constexpr (std::is_same_v<T, double>) {
    double d;
    std::memcpy(&d, &bits, sizeof d);
    return d;
  } else {
    using U = std::make_unsigned_t<T>;
    return static_cast<T>(static_cast<U>(bits));
  }
}

// The inverse of decode: the bits of the value, in the low end of the result. The unsigned cast
// keeps a negative number within its own width, so a short of -2 gives 0xFFFE with the upper bits
// clear.
template <class T>
std::uint64_t encode(const T& v) {
  if constexpr (std::is_same_v<T, float>) {
    std::uint32_t b;
    std::memcpy(&b, &v, sizeof b);
    return b;
  } else if constexpr (std::is_same_v<T, double>) {
    std::uint64_t b;
    std::memcpy(&b, &v, sizeof b);
    return b;
  } else {
    return static_cast<std::make_unsigned_t<T>>(v);
  }
}

const char* typeName(char type) {
  switch (type) {
    case 'c':
      return "I1";
    case 'C':
      return "U1";
    case 's':
      return "I2";
    case 'S':
      return "U2";
    case 'i':
      return "I4";
    case 'I':
      return "U4";
    case 'f':
      return "FP";
    case 'd':
      return "DP";
    default:
      return "?";
  }
}

}  // namespace

// Reads the id from its highest byte down and shows unprintable bytes as a question mark:
// 0x41420043 becomes AB?C.
std::string idText(FourCC id) {
  std::string s;
  for (int shift = 24; shift >= 0; shift -= 8) {
    const char c = static_cast<char>((id >> shift) & 0xFF);
    s += (c >= 0x20 && c < 0x7F) ? c : '?';
  }
  return s;
}

// ---------------------------------------------------------------- writing

BlockWriter::BlockWriter(int ioMode) {
  // The lambdas capture nothing and find the writer again through their first argument, the
  // writeData pointer. The writer must therefore stay at the same address for as long as the table
  // is in use.
  table_.ioMode = ioMode;
  table_.writeData = this;
  table_.writeI1 = [](void* d, const char* v, int n) { static_cast<BlockWriter*>(d)->value('c', v, n, 1); };
  table_.writeI2 = [](void* d, const short* v, int n) { static_cast<BlockWriter*>(d)->value('s', v, n, 2); };
  table_.writeI4 = [](void* d, const int* v, int n) { static_cast<BlockWriter*>(d)->value('i', v, n, 4); };
  table_.writeU1 = [](void* d, const unsigned char* v, int n) {
    static_cast<BlockWriter*>(d)->value('C', v, n, 1);
  };
  table_.writeU2 = [](void* d, const unsigned short* v, int n) {
    static_cast<BlockWriter*>(d)->value('S', v, n, 2);
  };
  table_.writeU4 = [](void* d, const unsigned int* v, int n) {
    static_cast<BlockWriter*>(d)->value('I', v, n, 4);
  };
  table_.writeFP = [](void* d, const float* v, int n) { static_cast<BlockWriter*>(d)->value('f', v, n, 4); };
  table_.writeDP = [](void* d, const double* v, int n) { static_cast<BlockWriter*>(d)->value('d', v, n, 8); };
  // A null string is written as an empty string record, so the record count stays the same.
  table_.writeStr = [](void* d, const char* s) {
    const char* text = s ? s : "";
    static_cast<BlockWriter*>(d)->value('z', text, static_cast<int>(std::strlen(text)), 1);
  };
  table_.beginBlk = [](void* d, const LWBlockIdent* ident, int leaf) {
    static_cast<BlockWriter*>(d)->begin(ident, leaf);
  };
  table_.endBlk = [](void* d) { static_cast<BlockWriter*>(d)->end(); };
}

// Appends the low bytes of v, highest first: put(258, 2) appends 01 02.
void BlockWriter::put(std::uint64_t v, int bytes) {
  for (int i = bytes - 1; i >= 0; --i) buf_.push_back(static_cast<std::uint8_t>(v >> (8 * i)));
}

// Appends one complete record, or only an error when the arguments are bad, so a refused call
// leaves no partial bytes. A count of 0 is valid and writes just the header. Three shorts take 1 +
// 4 + 6 = 11 bytes. The size argument only steps through the caller's array; the width written
// follows from the type letter.
void BlockWriter::value(char type, const void* values, int n, int size) {
  if (n < 0 || (n > 0 && !values)) {
    errors_.push_back(std::string("write ") + typeName(type) + " with a bad count or no values");
    return;
  }
  buf_.push_back(static_cast<std::uint8_t>(type));
  put(static_cast<std::uint32_t>(n), 4);
  const auto* p = static_cast<const std::uint8_t*>(values);
  for (int i = 0; i < n; ++i, p += size) {
    switch (type) {
      case 'c':
      case 'C':
      case 'z':
        buf_.push_back(*p);
        break;
      case 's':
        put(encode(*reinterpret_cast<const short*>(p)), 2);
        break;
      case 'S':
        put(encode(*reinterpret_cast<const unsigned short*>(p)), 2);
        break;
      case 'i':
        put(encode(*reinterpret_cast<const int*>(p)), 4);
        break;
      case 'I':
        put(encode(*reinterpret_cast<const unsigned int*>(p)), 4);
        break;
      case 'f':
        put(encode(*reinterpret_cast<const float*>(p)), 4);
        break;
      case 'd':
        put(encode(*reinterpret_cast<const double*>(p)), 8);
        break;
    }
  }
}

// Opens a block whose length is not known yet. Misuse is noted as an error but the block is still
// written, so that the caller's matching endBlk closes this block and not the one around it.
void BlockWriter::begin(const LWBlockIdent* ident, int leaf) {
  const FourCC id = ident ? ident->id : 0;
  if (!ident) errors_.push_back("beginBlk without an ident");
  if (!open_.empty() && open_.back().leaf) errors_.push_back("block " + idText(id) + " inside a leaf block");
  buf_.push_back('B');
  put(id, 4);
  buf_.push_back(leaf ? 1 : 0);
  // Keeps an offset to the length field and not a pointer, because the buffer may move as it
  // grows. The eight zero bytes put next hold the place until end fills them in.
  open_.push_back({buf_.size(), leaf != 0});
  put(0, 8);
}

void BlockWriter::end() {
  if (open_.empty()) {
    errors_.push_back("endBlk without a block");
    return;
  }
  const std::size_t at = open_.back().lengthAt;
  open_.pop_back();
  // Counts what follows the eight-byte length field. With the field at offset 6 and 25 bytes in
  // the buffer, the length is 25 - 14 = 11. Inner blocks are closed first, so their headers and
  // contents are included.
  const std::uint64_t length = buf_.size() - (at + 8);
  for (int i = 0; i < 8; ++i) buf_[at + i] = static_cast<std::uint8_t>(length >> (8 * (7 - i)));
}

// Closes blocks still open before handing out the buffer, since their length fields would
// otherwise remain zero. The error is noted once with the number of open blocks; a later call
// finds none open.
const std::vector<std::uint8_t>& BlockWriter::bytes() {
  if (!open_.empty()) {
    errors_.push_back(std::to_string(open_.size()) + " block(s) left open");
    while (!open_.empty()) end();
  }
  return buf_;
}

// ---------------------------------------------------------------- reading

BlockReader::BlockReader(std::vector<std::uint8_t> bytes, int ioMode) : buf_(std::move(bytes)) {
  // The bottom level spans the whole buffer and is never popped, so levels_.back() is valid in
  // every read. A level holds its end, its read position and the number of elements already taken
  // from the record there.
  levels_.push_back({buf_.size(), 0, 0});
  table_.ioMode = ioMode;
  table_.readData = this;
  table_.readI1 = [](void* d, char* v, int n) { return static_cast<BlockReader*>(d)->read('c', v, n); };
  table_.readI2 = [](void* d, short* v, int n) { return static_cast<BlockReader*>(d)->read('s', v, n); };
  table_.readI4 = [](void* d, int* v, int n) { return static_cast<BlockReader*>(d)->read('i', v, n); };
  table_.readU1 = [](void* d, unsigned char* v, int n) { return static_cast<BlockReader*>(d)->read('c', v, n); };
  table_.readU2 = [](void* d, unsigned short* v, int n) { return static_cast<BlockReader*>(d)->read('s', v, n); };
  table_.readU4 = [](void* d, unsigned int* v, int n) { return static_cast<BlockReader*>(d)->read('i', v, n); };
  table_.readFP = [](void* d, float* v, int n) { return static_cast<BlockReader*>(d)->read('f', v, n); };
  table_.readDP = [](void* d, double* v, int n) { return static_cast<BlockReader*>(d)->read('d', v, n); };
  table_.readStr = [](void* d, char* b, int max) { return static_cast<BlockReader*>(d)->readStr(b, max); };
  table_.findBlk = [](void* d, const LWBlockIdent* t) { return static_cast<BlockReader*>(d)->find(t); };
  table_.endBlk = [](void* d) { static_cast<BlockReader*>(d)->leave(); };
}

// Decodes the record header at the level's position without moving it. It returns false both at
// the end of the level and for a record that does not fit, so callers test the position first and
// can then take false as damage.
bool BlockReader::header(const Level& level, Header& h) {
  const std::size_t pos = level.pos, end = level.end;
  if (pos >= end) return false;
  const std::uint8_t* p = buf_.data() + pos;
  h = Header{};
  if (p[0] == 'B') {
    if (end - pos < kBlockHeader) return false;
    h.block = true;
    h.id = static_cast<FourCC>(getBE(p + 1, 4));
    const std::uint64_t length = getBE(p + 6, 8);
    h.start = pos + kBlockHeader;
    // Compares against the bytes remaining and does not add the length to the start, as a huge
    // stored length could wrap that sum around and pass.
    if (length > end - h.start) return false;
    h.end = h.start + static_cast<std::size_t>(length);
    return true;
  }
  h.type = static_cast<char>(p[0]);
  h.size = elementSize(h.type);
  if (!h.size || end - pos < kValueHeader) return false;
  h.count = static_cast<std::uint32_t>(getBE(p + 1, 4));
  h.start = pos + kValueHeader;
  // Multiplied in 64 bits: a count of 0xFFFFFFFF with 8-byte elements would overflow 32 bits and
  // look small enough to fit.
  const std::uint64_t bytes = std::uint64_t{h.count} * h.size;
  if (bytes > end - h.start) return false;
  h.end = h.start + static_cast<std::size_t>(bytes);
  return true;
}

// Collects up to n elements, crossing from record to record. With an I4 record of 3 values
// followed by a U4 record of 2, asking for 4 takes all of the first and one of the second. Then
// used is 1, and the next read continues with the last value.
template <class T>
int BlockReader::read(char kind, T* out, int n) {
  if (!out || n <= 0) return 0;
  Level& level = levels_.back();
  int got = 0;
  while (got < n && level.pos < level.end) {
    Header h;
    if (!header(level, h)) {
      // The start of the next record can't be known after damage, so the rest of this level is
      // given up. Values already stored still count in the result.
      errors_.push_back("damaged record");
      level.pos = level.end;
      level.used = 0;
      break;
    }
    // A block or another kind stays unread at the current position, where a fitting read or find
    // can still take it.
    if (h.block || kindOf(h.type) != kind) break;
    const std::uint32_t take =
        std::min<std::uint32_t>(h.count - level.used, static_cast<std::uint32_t>(n - got));
    const std::uint8_t* p = buf_.data() + h.start + std::size_t{level.used} * h.size;
    for (std::uint32_t i = 0; i < take; ++i, p += h.size) out[got++] = decode<T>(p);
    level.used += take;
    // Also true at once for a record with no elements, which is how the loop gets past it.
    if (level.used == h.count) {
      level.pos = h.end;
      level.used = 0;
    }
  }
  return got;
}

int BlockReader::readStr(char* buffer, int max) {
  if (!buffer || max <= 0) return 0;
  buffer[0] = '\0';
  Level& level = levels_.back();
  // A nonzero count means a number record is only partly read, so the position is not at the start
  // of a string.
  if (level.used) return 0;
  Header h;
  if (level.pos >= level.end) return 0;
  if (!header(level, h)) {
    errors_.push_back("damaged record");
    level.pos = level.end;
    return 0;
  }
  if (h.block || h.type != 'z') return 0;
  // Leaves room for the NUL. With max 4, the string abcdef gives abc and returns 3; the remaining
  // characters are dropped, because the position moves past the whole record.
  const std::size_t n = std::min<std::size_t>(h.count, static_cast<std::size_t>(max - 1));
  std::memcpy(buffer, buf_.data() + h.start, n);
  buffer[n] = '\0';
  level.pos = h.end;
  return static_cast<int>(n);
}

// Searches forward from the read position only, so a block already passed is not found again. A
// partly read number record is skipped along with the rest. With a null table everything is
// skipped and the result is 0.
FourCC BlockReader::find(const LWBlockIdent* table) {
  Level& level = levels_.back();
  while (level.pos < level.end) {
    Header h;
    if (!header(level, h)) {
      errors_.push_back("damaged record");
      level.pos = level.end;
      break;
    }
    // Moves the outer level past the record before any block is entered. Leaving the block then
    // needs only a pop, however much of it was read.
    level.pos = h.end;
    level.used = 0;
    if (!h.block || !table) continue;
    // The table ends at an entry whose id is 0, so a block stored with id 0 can never be matched.
    for (const LWBlockIdent* e = table; e->id; ++e) {
      if (e->id == h.id) {
        // Growing levels_ may move its elements and leave the level reference dangling, so nothing
        // may use it after this push.
        levels_.push_back({h.end, h.start, 0});
        return h.id;
      }
    }
  }
  level.used = 0;
  return 0;
}

// An unmatched call is noted and ignored, which keeps the bottom level in place.
void BlockReader::leave() {
  if (levels_.size() <= 1) {
    errors_.push_back("endBlk without a block");
    return;
  }
  levels_.pop_back();
}

// ---------------------------------------------------------------- structure and files

namespace {

// Builds the record tree of one byte range, calling itself for each block's contents. On damage it
// returns false and keeps in out what was parsed up to that point. Unlike the reader, it keeps
// each value record separate and retains its exact type letter.
bool parseInto(const std::vector<std::uint8_t>& b, std::size_t pos, std::size_t end, std::vector<BlockRecord>& out,
               int depth) {
  while (pos < end) {
    BlockRecord r;
    const std::uint8_t* p = b.data() + pos;
    if (p[0] == 'B') {
      // The depth limit bounds the recursion, as deeply nested input could otherwise exhaust the
      // stack.
      if (end - pos < kBlockHeader || depth > 1000) return false;
      r.block = true;
      r.id = static_cast<FourCC>(getBE(p + 1, 4));
      r.leaf = p[5] != 0;
      const std::uint64_t length = getBE(p + 6, 8);
      const std::size_t start = pos + kBlockHeader;
      if (length > end - start) return false;
      const bool ok = parseInto(b, start, start + static_cast<std::size_t>(length), r.children, depth + 1);
      // Stored before the result is checked, so a damaged block still appears with the children
      // that could be read.
      out.push_back(std::move(r));
      if (!ok) return false;
      pos = start + static_cast<std::size_t>(length);
      continue;
    }
    r.type = static_cast<char>(p[0]);
    const std::size_t size = elementSize(r.type);
    if (!size || end - pos < kValueHeader) return false;
    const std::uint32_t count = static_cast<std::uint32_t>(getBE(p + 1, 4));
    const std::size_t start = pos + kValueHeader;
    if (std::uint64_t{count} * size > end - start) return false;
    const std::uint8_t* e = b.data() + start;
    // Every number type here fits a double exactly, 32-bit integers and floats included, so
    // nothing is rounded. A string gathers in text instead.
    for (std::uint32_t i = 0; i < count; ++i, e += size) {
      switch (r.type) {
        case 'z':
          r.text += static_cast<char>(*e);
          break;
        case 'c':
          r.numbers.push_back(decode<signed char>(e));
          break;
        case 'C':
          r.numbers.push_back(*e);
          break;
        case 's':
          r.numbers.push_back(decode<short>(e));
          break;
        case 'S':
          r.numbers.push_back(decode<unsigned short>(e));
          break;
        case 'i':
          r.numbers.push_back(decode<int>(e));
          break;
        case 'I':
          r.numbers.push_back(decode<unsigned int>(e));
          break;
        case 'f':
          r.numbers.push_back(decode<float>(e));
          break;
        case 'd':
          r.numbers.push_back(decode<double>(e));
          break;
      }
    }
    pos = start + std::size_t{count} * size;
    out.push_back(std::move(r));
  }
  return true;
}

// Writes records as one line of text, separated by spaces, with braces around a leaf block and
// square brackets around any other. A leaf ABCD holding the I4 values 1 and 2 and the string x
// reads ABCD{I4 1 2 "x"}.
void describeInto(const std::vector<BlockRecord>& records, std::string& s) {
  bool first = true;
  for (const BlockRecord& r : records) {
    if (!first) s += ' ';
    first = false;
    if (r.block) {
      s += idText(r.id);
      s += r.leaf ? '{' : '[';
      describeInto(r.children, s);
      s += r.leaf ? '}' : ']';
    } else if (r.type == 'z') {
      s += '"' + r.text + '"';
    } else {
      s += typeName(r.type);
      for (double v : r.numbers) {
        char number[32];
        // Seventeen significant digits tell any two doubles apart. A float shows its widened
        // value, so 0.1f prints as 0.10000000149011612.
        std::snprintf(number, sizeof number, " %.17g", v);
        s += number;
      }
    }
  }
}

}  // namespace

// Takes bare records, without the file's magic. The ok pointer may be null; the records parsed
// before any damage are returned either way.
std::vector<BlockRecord> parseRecords(const std::vector<std::uint8_t>& bytes, bool* ok) {
  std::vector<BlockRecord> out;
  const bool good = parseInto(bytes, 0, bytes.size(), out, 0);
  if (ok) *ok = good;
  return out;
}

std::string describeRecords(const std::vector<std::uint8_t>& bytes) {
  std::string s;
  // Damage is not reported here: the text simply ends with what could be parsed.
  describeInto(parseRecords(bytes), s);
  return s;
}

std::vector<std::uint8_t> fileBytes(const std::vector<std::uint8_t>& records) {
  std::vector<std::uint8_t> out(sizeof kMagic + records.size());
  std::memcpy(out.data(), kMagic, sizeof kMagic);
  // An empty vector may have a null data pointer, which memcpy must not be given even for zero
  // bytes.
  if (!records.empty()) std::memcpy(out.data() + sizeof kMagic, records.data(), records.size());
  return out;
}

// Checks only the leading magic, not the records behind it. On false, records is left unchanged; a
// file of just the five magic bytes succeeds and gives no records.
bool recordsOfFile(const std::vector<std::uint8_t>& file, std::vector<std::uint8_t>& records) {
  if (file.size() < sizeof kMagic || std::memcmp(file.data(), kMagic, sizeof kMagic) != 0) return false;
  records.assign(file.begin() + sizeof kMagic, file.end());
  return true;
}

}  // namespace simhost
