#pragma once
// Synthetic ICC profiles for the colour tests, the differential test, the
// fuzz seeds and the benchmark: a matrix-and-curves "mntr" profile over XYZ
// and a "scnr" profile whose "A2B0" (mft1 or mft2) maps RGB to Lab, both
// written in the version 2 layout that any reader of the format takes.

#include <windows.h>

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <cstring>
#include <functional>
#include <string>
#include <vector>

namespace ottest {

class IccProfileWriter {
 public:
  using Bytes = std::vector<uint8_t>;

  std::string deviceClass = "mntr";
  std::string colorSpace = "RGB ";
  std::string connectionSpace = "XYZ ";
  std::string signature = "acsp";
  struct Tag {
    std::string sig;
    Bytes data;
  };
  std::vector<Tag> tags;

  void Add(const std::string& sig, Bytes data) { tags.push_back({sig, std::move(data)}); }
  void Drop(const std::string& sig) {
    tags.erase(std::remove_if(tags.begin(), tags.end(), [&](const Tag& t) { return t.sig == sig; }), tags.end());
  }

  // The whole profile: header, tag table, tag data on four-byte bounds.
  Bytes Build() const {
    Bytes out(128, 0);
    Put32(out, uint32_t(tags.size()));
    const size_t tableEnd = 132 + tags.size() * 12;
    size_t at = tableEnd;
    std::vector<std::pair<size_t, size_t>> places;
    for (const Tag& t : tags) {
      places.push_back({at, t.data.size()});
      at += (t.data.size() + 3) & ~size_t{3};
    }
    for (size_t i = 0; i < tags.size(); ++i) {
      PutSig(out, tags[i].sig);
      Put32(out, uint32_t(places[i].first));
      Put32(out, uint32_t(places[i].second));
    }
    for (const Tag& t : tags) {
      out.insert(out.end(), t.data.begin(), t.data.end());
      out.resize((out.size() + 3) & ~size_t{3}, 0);
    }
    SetBe32(out, 0, uint32_t(out.size()));
    SetBe32(out, 8, 0x02100000);
    std::memcpy(out.data() + 12, deviceClass.data(), 4);
    std::memcpy(out.data() + 16, colorSpace.data(), 4);
    std::memcpy(out.data() + 20, connectionSpace.data(), 4);
    std::memcpy(out.data() + 36, signature.data(), 4);
    SetBe32(out, 68, Fixed(0.9642));
    SetBe32(out, 72, Fixed(1.0));
    SetBe32(out, 76, Fixed(0.8249));
    return out;
  }

  // Writes the profile through the stand-in (a Windows path in the machine root).
  bool WriteTo(const WString& path) const { return WriteBytes(path, Build()); }

  static bool WriteBytes(const WString& path, const Bytes& bytes) {
    HANDLE file = CreateFileW(path.c_str(), GENERIC_WRITE, 0, nullptr, CREATE_ALWAYS, FILE_ATTRIBUTE_NORMAL, nullptr);
    if (file == INVALID_HANDLE_VALUE) return false;
    DWORD written = 0;
    const BOOL ok = WriteFile(file, bytes.data(), DWORD(bytes.size()), &written, nullptr);
    CloseHandle(file);
    return ok && written == bytes.size();
  }

  static uint32_t Fixed(double v) { return uint32_t(int32_t(std::lround(v * 65536))); }

  static Bytes XyzTag(double x, double y, double z) {
    Bytes b;
    PutSig(b, "XYZ ");
    Put32(b, 0);
    Put32(b, Fixed(x));
    Put32(b, Fixed(y));
    Put32(b, Fixed(z));
    return b;
  }
  // A gamma curve (one u8Fixed8 entry) or a table of entries.
  static Bytes GammaTag(uint16_t gamma8Fixed8) { return CurveTag({gamma8Fixed8}); }
  static Bytes CurveTag(const std::vector<uint16_t>& entries) {
    Bytes b;
    PutSig(b, "curv");
    Put32(b, 0);
    Put32(b, uint32_t(entries.size()));
    for (uint16_t e : entries) Put16(b, e);
    return b;
  }

  // sRGB-like primaries adapted to D50 (they sum to the D50 white), gamma 2.2.
  static IccProfileWriter MatrixProfile(uint16_t gamma = 0x0233) {
    IccProfileWriter w;
    w.Add("rXYZ", XyzTag(0.4361, 0.2225, 0.0139));
    w.Add("gXYZ", XyzTag(0.3851, 0.7169, 0.0971));
    w.Add("bXYZ", XyzTag(0.1431, 0.0606, 0.7139));
    w.Add("wtpt", XyzTag(0.9642, 1.0, 0.8249));
    for (const char* trc : {"rTRC", "gTRC", "bTRC"}) w.Add(trc, GammaTag(gamma));
    return w;
  }

  // Device RGB (0..1 each) to Lab under D50, the colour the lut holds.
  using LabOf = std::function<void(double r, double g, double b, double lab[3])>;
  // Gamma 2.2 RGB over the D50 primaries above, to Lab.
  static void DefaultLab(double r, double g, double b, double lab[3]) {
    const double lin[3] = {std::pow(r, 2.2), std::pow(g, 2.2), std::pow(b, 2.2)};
    const double m[9] = {0.4361, 0.3851, 0.1431, 0.2225, 0.7169, 0.0606, 0.0139, 0.0971, 0.7139};
    const double white[3] = {0.9642, 1.0, 0.8249};
    double f[3];
    for (int i = 0; i < 3; ++i) {
      const double t = (m[i * 3] * lin[0] + m[i * 3 + 1] * lin[1] + m[i * 3 + 2] * lin[2]) / white[i];
      f[i] = t > 216.0 / 24389 ? std::cbrt(t) : (24389.0 / 27 * t + 16) / 116;
    }
    lab[0] = 116 * f[1] - 16;
    lab[1] = 500 * (f[0] - f[1]);
    lab[2] = 200 * (f[1] - f[2]);
  }

  // A "scnr" profile over Lab with an "A2B0" lut of `grid` points: mft2
  // (16-bit, `entries` per input and output table) or mft1 (8-bit).
  static IccProfileWriter LutProfile(bool sixteenBit, uint32_t grid, uint32_t entries = 256,
                                     const LabOf& lab = DefaultLab) {
    IccProfileWriter w;
    w.deviceClass = "scnr";
    w.connectionSpace = "Lab ";
    w.Add("A2B0", LutTag(sixteenBit, grid, entries, lab));
    w.Add("wtpt", XyzTag(0.9642, 1.0, 0.8249));
    return w;
  }

  static Bytes LutTag(bool sixteenBit, uint32_t grid, uint32_t entries, const LabOf& lab) {
    Bytes b;
    PutSig(b, sixteenBit ? "mft2" : "mft1");
    Put32(b, 0);
    b.push_back(3);
    b.push_back(3);
    b.push_back(uint8_t(grid));
    b.push_back(0);
    for (int i = 0; i < 9; ++i) Put32(b, i % 4 == 0 ? Fixed(1.0) : 0);
    const uint32_t n = sixteenBit ? entries : 256;
    if (sixteenBit) {
      Put16(b, uint16_t(n));
      Put16(b, uint16_t(n));
    }
    auto identity = [&] {
      for (int ch = 0; ch < 3; ++ch)
        for (uint32_t i = 0; i < n; ++i) {
          if (sixteenBit) Put16(b, uint16_t(std::lround(65535.0 * i / (n - 1))));
          else b.push_back(uint8_t(i));
        }
    };
    identity();
    for (uint32_t r = 0; r < grid; ++r)
      for (uint32_t g = 0; g < grid; ++g)
        for (uint32_t bl = 0; bl < grid; ++bl) {
          double v[3];
          lab(r / double(grid - 1), g / double(grid - 1), bl / double(grid - 1), v);
          const double l = std::clamp(v[0], 0.0, 100.0);
          const double a = std::clamp(v[1], -128.0, 127.0), bb = std::clamp(v[2], -128.0, 127.0);
          if (sixteenBit) {
            Put16(b, uint16_t(std::lround(l * 652.8)));
            Put16(b, uint16_t(std::lround((a + 128) * 256)));
            Put16(b, uint16_t(std::lround((bb + 128) * 256)));
          } else {
            b.push_back(uint8_t(std::lround(l * 2.55)));
            b.push_back(uint8_t(std::lround(a + 128)));
            b.push_back(uint8_t(std::lround(bb + 128)));
          }
        }
    identity();
    return b;
  }

  static void Put32(Bytes& b, uint32_t v) {
    for (int s = 24; s >= 0; s -= 8) b.push_back(uint8_t(v >> s));
  }
  static void Put16(Bytes& b, uint16_t v) {
    b.push_back(uint8_t(v >> 8));
    b.push_back(uint8_t(v));
  }
  static void PutSig(Bytes& b, const std::string& sig) { b.insert(b.end(), sig.begin(), sig.begin() + 4); }
  static void SetBe32(Bytes& b, size_t at, uint32_t v) {
    for (int i = 0; i < 4; ++i) b[at + i] = uint8_t(v >> (24 - 8 * i));
  }
};

}  // namespace ottest
