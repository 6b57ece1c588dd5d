#pragma once
// Reads the PCL XL operators that the drawing layer writes back into the
// paths they paint: the data types it uses (ubyte, uint16, ubyte arrays,
// sint16 point pairs), attribute ids and operators. Anything else stops the
// reader with the offset it met.

#include <cstdint>
#include <string>
#include <vector>

namespace ottest {

struct PclXlPoint {
  char kind;  // 'm' cursor, 'l' line end, 'c' Bezier point
  int x;
  int y;
};

struct PclXlPath {
  std::vector<PclXlPoint> points;
  int closes = 0;
  int penWidth = -1;
  bool nullPen = false;
  bool nullBrush = false;
  std::vector<uint8_t> penRgb, brushRgb;
};

// False with the offset of the first byte not understood.
inline bool ReadPclXlPaths(const std::vector<uint8_t>& bytes, std::vector<PclXlPath>& paths, std::string& error) {
  PclXlPath current;
  std::vector<int> xy;           // the last point pair
  std::vector<uint8_t> array;    // the last ubyte array
  int number = -1;               // the last ubyte or uint16
  int attribute = -1;
  bool inPath = false;
  for (size_t i = 0; i < bytes.size();) {
    const uint8_t tag = bytes[i];
    const auto need = [&](size_t n) { return i + n <= bytes.size(); };
    if (tag == 0xC0 && need(2)) {
      number = bytes[i + 1], i += 2;
    } else if (tag == 0xC1 && need(3)) {
      number = bytes[i + 1] | bytes[i + 2] << 8, i += 3;
    } else if (tag == 0xC8 && need(3) && bytes[i + 1] == 0xC0 && need(3 + bytes[i + 2])) {
      array.assign(bytes.begin() + static_cast<long>(i) + 3, bytes.begin() + static_cast<long>(i) + 3 + bytes[i + 2]);
      i += 3 + bytes[i + 2];
    } else if (tag == 0xD3 && need(5)) {
      xy = {static_cast<int16_t>(bytes[i + 1] | bytes[i + 2] << 8), static_cast<int16_t>(bytes[i + 3] | bytes[i + 4] << 8)};
      i += 5;
    } else if (tag == 0xF8 && need(2)) {
      attribute = bytes[i + 1], i += 2;
      // A point's attribute names its role at once.
      if (inPath && !xy.empty() && (attribute == 0x51 || attribute == 0x52))
        current.points.push_back(PclXlPoint{'c', xy[0], xy[1]});
    } else {
      switch (tag) {
        case 0x6A: break;  // SetColorSpace
        case 0x7A: current.penWidth = number; break;
        case 0x79:
          current.nullPen = attribute == 0x05;
          if (!current.nullPen) current.penRgb = array;
          break;
        case 0x63:
          current.nullBrush = attribute == 0x04;
          if (!current.nullBrush) current.brushRgb = array;
          break;
        case 0x85: inPath = true; break;
        case 0x6B: current.points.push_back(PclXlPoint{'m', xy.at(0), xy.at(1)}); break;
        case 0x9B: current.points.push_back(PclXlPoint{'l', xy.at(0), xy.at(1)}); break;
        case 0x93: current.points.push_back(PclXlPoint{'c', xy.at(0), xy.at(1)}); break;
        case 0x84: ++current.closes; break;
        case 0x86:
          paths.push_back(current);
          current = PclXlPath{};
          inPath = false;
          break;
        default: error = "byte " + std::to_string(tag) + " at " + std::to_string(i); return false;
      }
      ++i;
    }
  }
  if (inPath) {
    error = "a path is not painted";
    return false;
  }
  return true;
}

}  // namespace ottest
