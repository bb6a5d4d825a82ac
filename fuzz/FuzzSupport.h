// What every fuzz target shares: a private scratch directory per process, the input
// written to a file there (the readers open files by name), and a small block program
// that turns fuzz bytes into well-formed records of the simulated host's block state.
#pragma once
#include <stdlib.h>
#include <unistd.h>

#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <cstring>
#include <string>
#include <vector>

#include "hostapi/io.h"
#include "simhost/BlockState.h"

namespace zmfuzz {

// A directory of this process, made once under TMPDIR (or /tmp) and left for the
// operating system's cleaning: libFuzzer ends a process without running destructors.
inline const std::string& scratch() {
  static const std::string dir = [] {
    const char* base = std::getenv("TMPDIR");
    std::string pattern = std::string(base && *base ? base : "/tmp") + "/zm-fuzz-XXXXXX";
    if (!::mkdtemp(pattern.data())) std::abort();
    return pattern;
  }();
  return dir;
}

// Writes the bytes into `name` in the scratch directory and returns its path.
inline std::string writeInput(const std::string& name, const std::uint8_t* data, std::size_t size) {
  const std::string path = scratch() + "/" + name;
  std::FILE* f = std::fopen(path.c_str(), "wb");
  if (!f) std::abort();
  if (size && std::fwrite(data, 1, size, f) != size) std::abort();
  std::fclose(f);
  return path;
}

// Reads fuzz bytes one at a time; zeros once they run out.
class ByteSource {
 public:
  ByteSource(const std::uint8_t* data, std::size_t size) : data_(data), size_(size) {}
  bool empty() const { return pos_ >= size_; }
  std::uint8_t byte() { return pos_ < size_ ? data_[pos_++] : 0; }
  void bytes(void* out, std::size_t n) {
    auto* p = static_cast<std::uint8_t*>(out);
    for (std::size_t i = 0; i < n; ++i) p[i] = byte();
  }
  const std::uint8_t* rest() const { return data_ + pos_; }
  std::size_t left() const { return pos_ < size_ ? size_ - pos_ : 0; }

 private:
  const std::uint8_t* data_;
  std::size_t size_;
  std::size_t pos_ = 0;
};

// Block ids the module's objects read, and two that none reads.
inline const std::vector<FourCC>& knownIds() {
  static const std::vector<FourCC> ids = [] {
    const char* names[] = {"ACHL", "AXIS", "BAMP", "BCOL", "BLDM", "CBRT", "CCNT", "CGAM", "CHAN", "CHUE", "CINV",
                           "CLAS", "CNTR", "CSAT", "ECRT", "ECTA", "ENTR", "EXCO", "EXTA", "EXTP", "EXTS", "FALL",
                           "FCHL", "FILE", "FILS", "FIXD", "FLTY", "FLVA", "FTIM", "HEIG", "HTIL", "HWRP", "IMAG",
                           "INTP", "INVT", "ITEM", "ITID", "ITTY", "LAYN", "LAYR", "LOAD", "LWSI", "MODL", "NAME",
                           "NORI", "NOUT", "NSCL", "NTYP", "OLAP", "OPAC", "OUTP", "PDEF", "PROJ", "QUAL", "REFC",
                           "REFO", "ROTA", "RVAL", "SAVR", "SCHI", "SCHM", "SCHN", "SEHE", "SELE", "SETO", "SEWI",
                           "SGAM", "SICC", "SIZE", "SPCE", "TGAM", "TIME", "TXUV", "TYPE", "UMUL", "UOFF", "UVMO",
                           "VERS", "VMUL", "VOFF", "WIDT", "WTIL", "WWRP", "ZANM", "STOW", "STRM", "VPRM", "VKEY",
                           "XXXX", "zzzz"};
    std::vector<FourCC> out;
    for (const char* n : names) out.push_back(hostapi::fourCC(n[0], n[1], n[2], n[3]));
    return out;
  }();
  return ids;
}

// A block program: each operation is a byte, its low three bits the kind, followed by its
// operands. Begin a block (an id from knownIds, a leaf flag), end one, or write one value
// record of I1/U1, I2/U2, I4/U4, FP, DP (a count below 8, then the values) or a string (a
// length, then the characters). The writer closes blocks left open.
inline std::vector<std::uint8_t> runBlockProgram(ByteSource& in) {
  simhost::BlockWriter writer;
  LWSaveState* s = writer.state();
  static LWBlockIdent ident{};
  for (int ops = 0; !in.empty() && ops < 4096; ++ops) {
    const std::uint8_t op = in.byte();
    const int n = (op >> 3) & 7;
    switch (op & 7) {
      case 0: {
        ident.id = knownIds()[in.byte() % knownIds().size()];
        ident.token = "Fuzz";
        s->beginBlk(s->writeData, &ident, (op >> 6) & 1);
        break;
      }
      case 1: s->endBlk(s->writeData); break;
      case 2: {
        char v[8];
        in.bytes(v, static_cast<std::size_t>(n));
        s->writeI1(s->writeData, v, n);
        break;
      }
      case 3: {
        short v[8];
        in.bytes(v, sizeof(short) * static_cast<std::size_t>(n));
        s->writeI2(s->writeData, v, n);
        break;
      }
      case 4: {
        int v[8];
        in.bytes(v, sizeof(int) * static_cast<std::size_t>(n));
        s->writeI4(s->writeData, v, n);
        break;
      }
      case 5: {
        float v[8];
        in.bytes(v, sizeof(float) * static_cast<std::size_t>(n));
        s->writeFP(s->writeData, v, n);
        break;
      }
      case 6: {
        double v[8];
        in.bytes(v, sizeof(double) * static_cast<std::size_t>(n));
        s->writeDP(s->writeData, v, n);
        break;
      }
      default: {
        std::string text(in.byte(), '\0');
        in.bytes(text.data(), text.size());
        for (char& c : text)
          if (c == '\0') c = '.';
        s->writeStr(s->writeData, text.c_str());
        break;
      }
    }
  }
  return writer.bytes();
}

// The records of an input: its first byte chooses raw records (the rest as they are) or
// a block program over the rest.
inline std::vector<std::uint8_t> recordsOf(ByteSource& in) {
  if (in.byte() & 1) return runBlockProgram(in);
  return std::vector<std::uint8_t>(in.rest(), in.rest() + in.left());
}

}  // namespace zmfuzz
