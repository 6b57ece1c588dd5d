/*
 * Turns ICC profiles of RGB monitors and scanners into a compact model and converts pixels through
 * it to sRGB. A load checks the header, collects the tags it needs and builds either three curves
 * with a fixed-point matrix or three curves with a 17 x 17 x 17 table; a standard model comes from
 * built-in primaries instead. Conversion looks each byte up in a curve, applies the matrix or the
 * table to reach 12-bit linear light, and encodes that through one shared sRGB table. Building
 * starts by emptying the model, so the caller must pass an initialised one, and a failed build
 * leaves it empty. An empty model copies pixels unchanged, and a model with a table holds global
 * memory until it is freed or rebuilt.
 */
#include "render/output/color/IccModel.h"

#include <algorithm>
#include <array>
#include <cmath>
#include <cstring>
#include <new>
#include <vector>

namespace Otrender {
namespace {

// XYZ to linear sRGB.
constexpr double kXyzToSrgb[9] = {3.241, -1.5374, -0.4986, -0.9692, 1.876, 0.0416, 0.0556, -0.204, 1.057};
// The cone matrix of the white adaptation; each column a chromaticity.
constexpr double kCone[9] = {0.7465,          -5.9428,                0.1748, 0.2535, 6.914, 0.0044,
                             1 - 0.7465 - 0.2535, 1 + 5.9428 - 6.914, 0.8208};
// Both whites are scaled to Y = 1. D65 is the target of the adaptation, D50 the white that profile
// connection values refer to.
constexpr double kD65[3] = {0.9504, 1.0, 1.0889};
constexpr double kD50[3] = {0.9642, 1.0, 0.8249};

// Each row of xyz adds up to one component of the white point, as in 0.2126 + 0.7152 + 0.0722 = 1
// for Y at 6500. whiteCell marks the whites that differ from the sRGB white and need their
// brightest colours bent towards pure white.
struct StandardPrimaries {
  int whitePoint;
  double xyz[9];  // rows X, Y, Z; columns red, green, blue
  bool whiteCell;
};
constexpr StandardPrimaries kStandardPrimaries[] = {
    {5000, {0.4333, 0.3961, 0.1349, 0.2178, 0.7125, 0.0697, 0.0147, 0.0911, 0.7236}, true},
    {6500, {0.4124, 0.3576, 0.1805, 0.2126, 0.7152, 0.0722, 0.0193, 0.1192, 0.9505}, false},
    {9300, {0.3918, 0.3208, 0.2368, 0.2074, 0.7177, 0.0749, 0.0249, 0.1534, 1.2275}, true},
};
// Gamma in tenths, so 22 means 2.2; other values are refused.
constexpr int kGammaKinds[] = {10, 14, 18, 22, 26};

// The top cell's corner levels and the white cell's order of corners.
constexpr int32_t kCellLow = 0xEFFF;
// A level above 0xEFFF has 15 in its top four bits, and its low twelve bits run from 0 to 4095 as
// the position inside this last cell.
constexpr int32_t kCellHigh = 0xFFFF;

// ICC files store numbers with the high byte first, so they are put together byte by byte whatever
// the machine's own order.
uint32_t Be32(const BYTE* p) { return uint32_t{p[0]} << 24 | uint32_t{p[1]} << 16 | uint32_t{p[2]} << 8 | p[3]; }
uint16_t Be16(const BYTE* p) { return static_cast<uint16_t>(p[0] << 8 | p[1]); }
// Signed, with 16 fraction bits: the bytes 00 01 00 00 give 1.0, and a set top bit gives a
// negative number.
double S15Fixed16(const BYTE* p) { return static_cast<int32_t>(Be32(p)) / 65536.0; }
bool SigIs(const BYTE* p, const char* sig) { return std::memcmp(p, sig, 4) == 0; }

// Converting a double outside the int32_t range is undefined, so the value is clamped first and a
// NaN becomes 0. The fraction is cut off towards zero.
int32_t Truncate32(double v) {
  if (!(v == v)) return 0;
  return static_cast<int32_t>(std::clamp(v, -2147483648.0, 2147483647.0));
}

// The header's verdict (132 bytes: the header and the tag count).
int CheckHeader(const BYTE* header, bool strictMonitor) {
  // Gives 1 for "acsp", 2 for "nicc" and a negative code otherwise. strictMonitor also refuses a
  // monitor profile whose connection space is Lab; a scanner profile may use either space.
  const bool acsp = SigIs(header + 36, "acsp");
  if (!acsp && !SigIs(header + 36, "nicc")) return kIccBadSignature;
  const bool monitor = SigIs(header + 12, "mntr");
  if (!SigIs(header + 16, "RGB ") || (!monitor && !SigIs(header + 12, "scnr"))) return kIccBadSpaceOrClass;
  const bool xyz = SigIs(header + 20, "XYZ ");
  if (!xyz && !SigIs(header + 20, "Lab ")) return kIccBadConnectionOrTags;
  if (strictMonitor && monitor && !xyz) return kIccBadSpaceOrClass;
  return acsp ? 1 : 2;
}

// Owns the file handle: the constructor opens, the destructor closes, and an explicit Close lets
// the caller see a failure to close. Open has to be asked before reading.
class ProfileFile {
 public:
  explicit ProfileFile(const char* path)
      : m_file(CreateFileA(path, GENERIC_READ, FILE_SHARE_READ | FILE_SHARE_WRITE, nullptr, OPEN_EXISTING,
                           FILE_ATTRIBUTE_NORMAL, nullptr)) {
    if (m_file != INVALID_HANDLE_VALUE) {
      LARGE_INTEGER size{};
      // An unknown size counts as 0, which makes ReadAt refuse every read of at least one byte.
      m_size = GetFileSizeEx(m_file, &size) ? static_cast<uint64_t>(size.QuadPart) : 0;
    }
  }
  ~ProfileFile() { Close(); }
  bool Open() const { return m_file != INVALID_HANDLE_VALUE; }
  uint64_t Size() const { return m_size; }
  bool Close() {
    if (m_file == INVALID_HANDLE_VALUE) return true;
    const BOOL closed = CloseHandle(m_file);
    // Forgetting the handle makes a second Close, such as the destructor's, do nothing.
    m_file = INVALID_HANDLE_VALUE;
    return closed != FALSE;
  }
  // The bytes at an offset, completely, or false.
  bool ReadAt(uint64_t offset, BYTE* buffer, uint32_t n) {
    // Offsets and lengths from the file are 32-bit, so this sum cannot wrap in 64 bits.
    if (offset + n > m_size) return false;
    LONG high = static_cast<LONG>(offset >> 32);
    // INVALID_SET_FILE_POINTER is also a valid low half of a position, so the last error has to
    // tell the two apart.
    if (SetFilePointer(m_file, static_cast<LONG>(offset & 0xFFFFFFFF), &high, FILE_BEGIN) == INVALID_SET_FILE_POINTER &&
        GetLastError() != NO_ERROR)
      return false;
    uint32_t done = 0;
    while (done < n) {
      DWORD got = 0;
      // A read may deliver less than asked, hence the loop; zero bytes mean the end of the file
      // and would otherwise keep it running forever.
      if (!ReadFile(m_file, buffer + done, n - done, &got, nullptr) || got == 0) return false;
      done += got;
    }
    return true;
  }

 private:
  HANDLE m_file;
  uint64_t m_size = 0;
};

// A white point has three positive components; the adaptation divides by them.
bool UsableWhite(const double white[3]) { return white[0] > 0 && white[1] > 0 && white[2] > 0; }

// What the loader keeps of a profile's tags.
struct ProfileTags {
  // Indexed in the order of kXyzTags, so entry 3 is the white point.
  bool haveXyz[4] = {};  // red, green, blue columns and the white point
  double xyz[4][3] = {};
  bool haveCurve[3] = {};
  // The whole tag is kept, its 12 leading bytes included, because IccCurveToTable reads the entry
  // count from it.
  std::vector<BYTE> curve[3];
  std::vector<BYTE> lut;  // a usable "A2B0"
  bool lut16 = false;
};

constexpr const char* kXyzTags[4] = {"rXYZ", "gXYZ", "bXYZ", "wtpt"};
constexpr const char* kCurveTags[3] = {"rTRC", "gTRC", "bTRC"};

uint64_t GridCells(uint32_t grid) { return uint64_t{grid} * grid * grid; }

// 1 usable, 0 not a lut type we read, -1 malformed.
int CheckLut(const std::vector<BYTE>& tag, bool& lut16) {
  // A tag too short for its type signature is no lut we read.
  if (tag.size() < 4) return 0;
  // 48 bytes is the fixed part of a lut tag. A shorter one with a lut signature is malformed,
  // while another type is merely not for us.
  if (tag.size() < 48) return SigIs(tag.data(), "mft1") || SigIs(tag.data(), "mft2") ? -1 : 0;
  const bool is8 = SigIs(tag.data(), "mft1");
  if (!is8 && !SigIs(tag.data(), "mft2")) return 0;
  const uint32_t inputs = tag[8], outputs = tag[9], grid = tag[10];
  // Interpolation needs at least two nodes on an axis, and the table code assumes three channels
  // in and three out.
  if (inputs != 3 || outputs != 3 || grid < 2) return -1;
  uint64_t need = 0;
  if (is8) {
    // Header, three input curves, three bytes per grid node and three output curves. A grid of 17
    // needs 48 + 768 + 14739 + 768 = 16323 bytes.
    need = 48 + 3 * 256 + GridCells(grid) * 3 + 3 * 256;
  } else {
    if (tag.size() < 52) return -1;
    const uint32_t n = Be16(tag.data() + 48), m = Be16(tag.data() + 50);
    if (n < 2 || m < 2 || n > kIccMostLutEntries || m > kIccMostLutEntries) return -1;
    // Here the curve lengths are read from the tag and entries take two bytes, so each of the
    // three parts counts 6 bytes per entry or node.
    need = 52 + uint64_t{n} * 6 + GridCells(grid) * 6 + uint64_t{m} * 6;
  }
  if (need > tag.size()) return -1;
  lut16 = !is8;
  return 1;
}

// Files a tag under its signature, taking over the bytes of those it keeps. A second tag with the
// same signature replaces the first, and a signature it does not know gives kIccOk.
int KeepTag(ProfileTags& tags, const char* sig, std::vector<BYTE>&& data) {
  for (int i = 0; i < 4; ++i) {
    if (!SigIs(reinterpret_cast<const BYTE*>(sig), kXyzTags[i])) continue;
    // Eight leading bytes and three numbers of four bytes make 20.
    if (data.size() < 20) return kIccBadConnectionOrTags;
    for (int c = 0; c < 3; ++c) tags.xyz[i][c] = S15Fixed16(data.data() + 8 + 4 * c);
    tags.haveXyz[i] = true;
    return kIccOk;
  }
  for (int i = 0; i < 3; ++i) {
    if (!SigIs(reinterpret_cast<const BYTE*>(sig), kCurveTags[i])) continue;
    if (data.size() < 12 || !SigIs(data.data(), "curv")) return kIccBadConnectionOrTags;
    const uint32_t n = Be32(data.data() + 8);
    // The entry count comes from the file, so it is checked against the bytes present; later code
    // then reads up to 12 + 2n without a check.
    if (n > kIccMostCurveEntries || 12 + uint64_t{n} * 2 > data.size()) return kIccBadConnectionOrTags;
    tags.curve[i] = std::move(data);
    tags.haveCurve[i] = true;
    return kIccOk;
  }
  if (SigIs(reinterpret_cast<const BYTE*>(sig), "A2B0")) {
    bool lut16 = false;
    const int usable = CheckLut(data, lut16);
    if (usable < 0) return kIccBadConnectionOrTags;
    // A lut of a type not read here is passed over without an error, so the profile can still be
    // loaded through its matrix tags.
    if (usable > 0) {
      tags.lut = std::move(data);
      tags.lut16 = lut16;
    }
  }
  return kIccOk;
}

// Reads the tag table and the tags the models use.
int ReadTags(ProfileFile& file, const BYTE* header, ProfileTags& tags) {
  // The count follows the 128-byte header, and the table after it has 12 bytes per tag: signature,
  // offset, size. The count is limited before it decides how much memory to ask for.
  const uint32_t count = Be32(header + 128);
  if (count > kIccMostTags) return kIccBadConnectionOrTags;
  std::vector<BYTE> table;
  try {
    table.resize(size_t{count} * 12);
  } catch (const std::bad_alloc&) {
    return kIccNoMemory;
  }
  if (count != 0 && !file.ReadAt(132, table.data(), count * 12)) return kIccReadFailed;
  for (uint32_t t = 0; t < count; ++t) {
    const BYTE* entry = table.data() + size_t{t} * 12;
    const char* sig = reinterpret_cast<const char*>(entry);
    const bool wanted = SigIs(entry, "A2B0") || std::any_of(std::begin(kXyzTags), std::end(kXyzTags), [&](auto s) {
                          return SigIs(entry, s);
                        }) || std::any_of(std::begin(kCurveTags), std::end(kCurveTags), [&](auto s) {
                          return SigIs(entry, s);
                        });
    // Skipping comes before the size checks, so a damaged tag that no model uses does not fail the
    // load.
    if (!wanted) continue;
    const uint32_t offset = Be32(entry + 4), size = Be32(entry + 8);
    if (size > kIccMostTagBytes) return kIccBadConnectionOrTags;
    // Tested before the buffer is allocated, so a false size does not cost memory. The sum is made
    // in 64 bits because two 32-bit values can wrap.
    if (uint64_t{offset} + size > file.Size()) return kIccReadFailed;
    std::vector<BYTE> data;
    try {
      data.resize(size);
    } catch (const std::bad_alloc&) {
      return kIccNoMemory;
    }
    // An empty tag reads nothing; KeepTag then refuses it as a column or curve and passes over it
    // as a lut.
    if (size != 0 && !file.ReadAt(offset, data.data(), size)) return kIccReadFailed;
    const int kept = KeepTag(tags, sig, std::move(data));
    if (kept != kIccOk) return kept;
  }
  return kIccOk;
}

// Unlocks before freeing, as the table stays locked while a model holds it. Matrix and curves keep
// their old numbers; the empty kind is what keeps them from being used.
void EmptyModel(IccProfileModel& model) {
  if (model.tableHandle) {
    GlobalUnlock(model.tableHandle);
    GlobalFree(model.tableHandle);
  }
  model.table = nullptr;
  model.tableHandle = nullptr;
  model.kind = kIccModelEmpty;
  model.whiteCellOn = 0;
}

bool AllocTable(IccProfileModel& model) {
  // Movable memory has no address until it is locked. The block must hold the 17 x 17 x 17 x 3 =
  // 14739 values that BuildLutTable writes.
  model.tableHandle = GlobalAlloc(GMEM_MOVEABLE | GMEM_ZEROINIT, kIccTableEntries * sizeof(uint16_t));
  if (!model.tableHandle) return false;
  model.table = static_cast<uint16_t*>(GlobalLock(model.tableHandle));
  if (!model.table) {
    // Without a pointer the handle goes too, so the model holds both or neither.
    GlobalFree(model.tableHandle);
    model.tableHandle = nullptr;
    return false;
  }
  return true;
}

// The lut's colour table at grid positions, tetrahedrally; outputs 16-bit.
void InterpLut(const BYTE* colorTable, bool lut16, uint32_t grid, const double position[3], double out[3]) {
  uint32_t index[3], next[3];
  double frac[3];
  for (int a = 0; a < 3; ++a) {
    // With a grid of 9, position 3/16 gives p = 1.5: index 1, fraction 0.5, next 2. At position 1
    // the index is the last node and next stays there, so nothing is read past the table.
    const double p = (grid - 1) * position[a];
    index[a] = std::min(static_cast<uint32_t>(p), grid - 1);
    frac[a] = p - index[a];
    next[a] = index[a] == grid - 1 ? index[a] : index[a] + 1;
  }
  auto entry = [&](uint32_t r, uint32_t g, uint32_t b, int ch) -> double {
    // The first channel varies slowest and the output channel fastest. 8-bit entries are raised to
    // the 16-bit scale, so 255 becomes 65280.
    const size_t at = ((size_t{r} * grid + g) * grid + b) * 3 + ch;
    return lut16 ? Be16(colorTable + at * 2) : colorTable[at] * 256.0;
  };
  for (int ch = 0; ch < 3; ++ch) {
    // In the corner number, bit 0 stands for a step along the first axis, bit 1 along the second
    // and bit 2 along the third.
    const double c[8] = {entry(index[0], index[1], index[2], ch), entry(next[0], index[1], index[2], ch),
                         entry(index[0], next[1], index[2], ch),  entry(next[0], next[1], index[2], ch),
                         entry(index[0], index[1], next[2], ch),  entry(next[0], index[1], next[2], ch),
                         entry(index[0], next[1], next[2], ch),   entry(next[0], next[1], next[2], ch)};
    const double fx = frac[0], fy = frac[1], fz = frac[2];
    double v;
    // The order of the fractions picks one of six tetrahedra, whose path runs from corner 0 to
    // corner 7 along the largest fraction first. Fractions 0.75, 0.5, 0.25 weigh corners 0, 1, 3
    // and 7 by 0.25 each; the four weights add up to 1.
    if (fx >= fy) {
      if (fy >= fz) v = c[0] * (1 - fx) + c[1] * (fx - fy) + c[3] * (fy - fz) + c[7] * fz;
      else if (fx >= fz) v = c[0] * (1 - fx) + c[1] * (fx - fz) + c[5] * (fz - fy) + c[7] * fy;
      else v = c[0] * (1 - fz) + c[4] * (fz - fx) + c[5] * (fx - fy) + c[7] * fy;
    } else {
      if (fz >= fy) v = c[0] * (1 - fz) + c[4] * (fz - fy) + c[6] * (fy - fx) + c[7] * fx;
      else if (fz >= fx) v = c[0] * (1 - fy) + c[2] * (fy - fz) + c[6] * (fz - fx) + c[7] * fx;
      else v = c[0] * (1 - fy) + c[2] * (fy - fx) + c[3] * (fx - fz) + c[7] * fz;
    }
    out[ch] = std::trunc(v + 0.5);
  }
}

// Builds the 17^3 table of a lut "A2B0" (mft1 or mft2).
void BuildLutTable(IccProfileModel& model, const std::vector<BYTE>& lut, bool lut16, const double white[3],
                   bool labSpace) {
  // Relies on three earlier checks: CheckLut has accepted the tag, so its parts lie inside it; the
  // white point is positive; and the table is allocated.
  const BYTE* tag = lut.data();
  const uint32_t grid = tag[10];
  const uint32_t n = lut16 ? Be16(tag + 48) : 256, m = lut16 ? Be16(tag + 50) : 256;
  const BYTE* inputs = tag + (lut16 ? 52 : 48);
  const BYTE* colorTable = inputs + size_t{n} * 3 * (lut16 ? 2 : 1);
  const BYTE* outputs = colorTable + GridCells(grid) * 3 * (lut16 ? 2 : 1);
  std::vector<uint16_t> curve(std::max(n, m));
  std::vector<uint16_t> outTables(3 * 4096);
  for (int ch = 0; ch < 3; ++ch) {
    for (uint32_t i = 0; i < n; ++i)
      curve[i] = lut16 ? Be16(inputs + (static_cast<size_t>(ch) * n + i) * 2) : static_cast<uint16_t>(inputs[ch * n + i] << 8);
    // Input curves are resampled to 256 entries because conversion indexes them with a pixel byte.
    // The output curves below are worked into the table, so conversion does not need them.
    IccResample16(model.curves[ch], 256, curve.data(), n);
    for (uint32_t i = 0; i < m; ++i)
      curve[i] = lut16 ? Be16(outputs + (static_cast<size_t>(ch) * m + i) * 2) : static_cast<uint16_t>(outputs[ch * m + i] << 8);
    IccResample16(outTables.data() + ch * 4096, 4096, curve.data(), m);
  }
  double adapt[9];
  IccAdaptWhitePoint(adapt, white);
  uint16_t* out = model.table;
  for (int i = 0; i < 17; ++i) {
    for (int j = 0; j < 17; ++j) {
      for (int k = 0; k < 17; ++k, out += 3) {
        const double position[3] = {i / 16.0, j / 16.0, k / 16.0};
        double v[3];
        InterpLut(colorTable, lut16, grid, position, v);
        double o[3];
        for (int ch = 0; ch < 3; ++ch) {
          // A 16-bit level over 16 gives a place in the 4096-entry curve: 65535 / 16 is 4095, the
          // last one.
          const uint32_t at = std::min<uint32_t>(static_cast<uint32_t>(std::clamp(v[ch], 0.0, 65535.0)) / 16, 4095);
          o[ch] = outTables[ch * 4096 + at];
        }
        double xyz[3];
        if (labSpace) {
          // Undoes the 16-bit Lab encoding: 65280 / 652.8 is L = 100, and 32768 / 256 - 128 is 0
          // for a and b.
          IccLabToXyz(o[0] / 652.8, o[1] / 256 - 128, o[2] / 256 - 128, kD50, xyz);
        } else {
          // XYZ is stored with 32768 for 1.0.
          for (int c = 0; c < 3; ++c) xyz[c] = o[c] / 32768;
        }
        // Moves the values from D50 to the profile's own white, the white that adapt expects. D50
        // has Y = 1, so Y needs no division.
        xyz[0] *= white[0] / kD50[0];
        xyz[1] *= white[1];
        xyz[2] *= white[2] / kD50[2];
        for (int ch = 0; ch < 3; ++ch) {
          const double r = (adapt[ch * 3] * xyz[0] + adapt[ch * 3 + 1] * xyz[1] + adapt[ch * 3 + 2] * xyz[2]) * 65535;
          // Negative and tiny results become 0 before the conversion to an unsigned type, and
          // large ones stop at 65535.
          out[ch] = r < 1 ? 0 : static_cast<uint16_t>(std::min(r, 65535.0));
        }
      }
    }
  }
}

// The matrix model from the columns and the white point; false when the
// white point or a row of the columns sums to nothing.
bool BuildMatrixModel(IccProfileModel& model, const ProfileTags& tags) {
  const double* white = tags.xyz[3];
  // Checked first because the adaptation divides by the white's sum and by its Y.
  if (!UsableWhite(white)) return false;
  double p[9];
  for (int row = 0; row < 3; ++row) {
    for (int col = 0; col < 3; ++col) p[row * 3 + col] = tags.xyz[col][row];
    const double sum = p[row * 3] + p[row * 3 + 1] + p[row * 3 + 2];
    if (sum == 0) return false;
    // Scales the row so that full red, green and blue together give the white point's component. A
    // row summing to 0.5 under a white of 1.0 is doubled.
    for (int col = 0; col < 3; ++col) p[row * 3 + col] *= white[row] / sum;
  }
  double adapt[9], m[9];
  IccAdaptWhitePoint(adapt, white);
  IccMatrixMultiply3(m, adapt, p);
  // Stored with 16 fraction bits, so 1.0 becomes 65536.
  for (int i = 0; i < 9; ++i) model.matrix[i] = Truncate32(m[i] * 65536);
  for (int ch = 0; ch < 3; ++ch)
    IccCurveToTable(tags.curve[ch].data(), static_cast<uint32_t>(tags.curve[ch].size()), model.curves[ch]);
  model.kind = kIccModelMatrix;
  return true;
}

// (sum of (entry >> 2) x value) >> shift, in 64 bits.
int64_t MatrixRow(const int32_t* row, int64_t c, int64_t d, int64_t e, int shift) {
  // Entries have 16 fraction bits and lose two here, so a shift of 14 returns the 16-bit scale of
  // the value and 18 the 12-bit scale. An entry of 1.0 and a value of 65535 give 16384 x 65535 >>
  // 18 = 4095.
  return ((int64_t{row[0] >> 2}) * c + (int64_t{row[1] >> 2}) * d + (int64_t{row[2] >> 2}) * e) >> shift;
}

// Prepares the topmost cell of the colour cube, with corners in the order IccTetrahedral expects.
// Seven corners follow the matrix, which therefore has to be filled in beforehand.
void ComputeWhiteCell(IccProfileModel& model) {
  static constexpr int32_t kCorners[7][3] = {{kCellLow, kCellLow, kCellLow},   {kCellHigh, kCellLow, kCellLow},
                                             {kCellLow, kCellHigh, kCellLow},  {kCellHigh, kCellHigh, kCellLow},
                                             {kCellLow, kCellLow, kCellHigh},  {kCellHigh, kCellLow, kCellHigh},
                                             {kCellLow, kCellHigh, kCellHigh}};
  for (int k = 0; k < 7; ++k)
    for (int ch = 0; ch < 3; ++ch)
      model.whiteCell[k * 3 + ch] = static_cast<int32_t>(std::clamp<int64_t>(
          MatrixRow(model.matrix + ch * 3, kCorners[k][0], kCorners[k][1], kCorners[k][2], 14), 0, 0xFFFF));
  // The eighth corner is forced to full light, so the brightest colours run smoothly into pure
  // white instead of the tint of the model's own white point.
  for (int ch = 0; ch < 3; ++ch) model.whiteCell[21 + ch] = 0xFFFF;
  model.whiteCellOn = 1;
}

// Built once at the first call and shared by later ones; initialisation of a local static is
// guarded against concurrent first calls.
const std::array<BYTE, 4096>& SrgbTable() {
  static const std::array<BYTE, 4096> table = [] {
    std::array<BYTE, 4096> t{};
    for (int i = 0; i < 4096; ++i) {
      const double x = i / 4095.0;
      // sRGB is a straight line near black. With 4095 steps the limit falls between 12 and 13:
      // entry 12 gives 12.92 x 12 / 4095 x 255, rounded to 10.
      const double s = x <= 0.0031308 ? 12.92 * x : 1.055 * std::pow(x, 1 / 2.4) - 0.055;
      t[i] = static_cast<BYTE>(std::lround(255 * std::clamp(s, 0.0, 1.0)));
    }
    return t;
  }();
  return table;
}

}  // namespace

BYTE IccEncodeSrgb(uint32_t linear12) { return SrgbTable()[std::min<uint32_t>(linear12, 4095)]; }

// The integer counterpart of InterpLut, with fractions from 0 to 4095. The weights add up to 4096,
// so the result is 4096 times the value; a caller starting from 16-bit corners shifts by 16 to get
// 12 bits.
int64_t IccTetrahedral(const int64_t c[8], int64_t fx, int64_t fy, int64_t fz) {
  constexpr int64_t s = 4096;
  if (fx >= fy) {
    if (fy >= fz) return c[0] * (s - fx) + c[1] * (fx - fy) + c[3] * (fy - fz) + c[7] * fz;
    if (fx >= fz) return c[0] * (s - fx) + c[1] * (fx - fz) + c[5] * (fz - fy) + c[7] * fy;
    return c[0] * (s - fz) + c[4] * (fz - fx) + c[5] * (fx - fy) + c[7] * fy;
  }
  if (fz >= fy) return c[0] * (s - fz) + c[4] * (fz - fy) + c[6] * (fy - fx) + c[7] * fx;
  if (fz >= fx) return c[0] * (s - fy) + c[2] * (fy - fz) + c[6] * (fz - fx) + c[7] * fx;
  return c[0] * (s - fy) + c[2] * (fy - fx) + c[3] * (fx - fz) + c[7] * fz;
}

// Judges the header alone, so a positive answer does not promise that the tags can be loaded. A
// Lab monitor profile passes here but is refused by IccLoadProfile.
int IccCheckProfile(const char* path) {
  if (!path) return kIccOpenFailed;
  ProfileFile file(path);
  if (!file.Open()) return kIccOpenFailed;
  BYTE header[132];
  if (!file.ReadAt(0, header, sizeof header)) return kIccReadFailed;
  return CheckHeader(header, false);
}

int IccLoadProfile(IccProfileModel* model, const char* path) {
  if (!model) return kIccNoMemory;
  // Emptying comes before the first check of the file, so each early return leaves the model
  // unusable instead of half old.
  EmptyModel(*model);
  if (!path) return kIccOpenFailed;
  ProfileFile file(path);
  if (!file.Open()) return kIccOpenFailed;
  BYTE header[132];
  if (!file.ReadAt(0, header, sizeof header)) return kIccReadFailed;
  const int verdict = CheckHeader(header, true);
  if (verdict < 0) return verdict;
  ProfileTags tags;
  int rc = ReadTags(file, header, tags);
  if (rc == kIccOk) {
    // The table is used for scanner profiles that also bring a white point. A monitor profile with
    // a lut goes to the matrix branch and needs its columns and curves.
    if (!tags.lut.empty() && tags.haveXyz[3] && SigIs(header + 12, "scnr")) {
      const double* white = tags.xyz[3];
      if (!UsableWhite(white)) {
        rc = kIccBadConnectionOrTags;
      } else if (!AllocTable(*model)) {
        rc = kIccNoMemory;
      } else {
        BuildLutTable(*model, tags.lut, tags.lut16, white, SigIs(header + 20, "Lab "));
        model->kind = kIccModelTable;
      }
    } else {
      // The matrix model needs three columns, the white point and three curves; a single missing
      // one fails the load.
      const bool complete = std::all_of(std::begin(tags.haveXyz), std::end(tags.haveXyz), [](bool b) { return b; }) &&
                            std::all_of(std::begin(tags.haveCurve), std::end(tags.haveCurve), [](bool b) { return b; });
      if (!complete || !BuildMatrixModel(*model, tags)) rc = kIccBadConnectionOrTags;
    }
  }
  if (rc != kIccOk) {
    EmptyModel(*model);
    return rc;
  }
  // Closed by hand because a failed close counts as a failed load, and the finished model, its
  // table included, must then be given up.
  if (!file.Close()) {
    EmptyModel(*model);
    return kIccCloseFailed;
  }
  return kIccOk;
}

// Builds a matrix model without a file. An unknown white point or gamma gives -1 and leaves the
// model empty, since emptying comes before the lookup.
int IccBuildStandardModel(IccProfileModel* model, int whitePoint, int gammaKind) {
  if (!model) return -1;
  EmptyModel(*model);
  const auto primaries = std::find_if(std::begin(kStandardPrimaries), std::end(kStandardPrimaries),
                                      [&](const StandardPrimaries& p) { return p.whitePoint == whitePoint; });
  if (primaries == std::end(kStandardPrimaries) ||
      std::find(std::begin(kGammaKinds), std::end(kGammaKinds), gammaKind) == std::end(kGammaKinds))
    return -1;
  const double gamma = gammaKind / 10.0;
  for (int i = 0; i < 256; ++i) {
    // Curves run over the full 16-bit range. For gamma 10, entry 128 is 65535 x 128 / 255 = 32896.
    const auto v = static_cast<uint16_t>(std::lround(65535 * std::pow(i / 255.0, gamma)));
    model->curves[0][i] = model->curves[1][i] = model->curves[2][i] = v;
  }
  double m[9];
  // No adaptation takes place here, so a 5000 or 9300 white keeps its tint through the matrix; the
  // white cell corrects the brightest colours.
  IccMatrixMultiply3(m, kXyzToSrgb, primaries->xyz);
  for (int i = 0; i < 9; ++i) model->matrix[i] = Truncate32(m[i] * 65536);
  model->kind = kIccModelMatrix;
  // Has to follow the matrix, from which the corners are computed.
  if (primaries->whiteCell) ComputeWhiteCell(*model);
  return 0;
}

// Leaves the model empty and without a handle, so freeing it again does no harm.
int IccFreeModel(IccProfileModel* model) {
  if (!model) return -1;
  EmptyModel(*model);
  return 0;
}

// Source and output hold three bytes a pixel in blue, green, red order and may be the same buffer,
// because a pixel is read completely before it is written. Without a usable model the bytes are
// copied as they are.
void IccConvertPixels(const IccProfileModel* model, const BYTE* source, BYTE* output, size_t pixelCount) {
  const bool usable = model && (model->kind == kIccModelMatrix || (model->kind == kIccModelTable && model->table));
  if (!usable) {
    if (source != output) std::memmove(output, source, pixelCount * 3);
    return;
  }
  const std::array<BYTE, 4096>& srgb = SrgbTable();
  for (size_t p = 0; p < pixelCount; ++p) {
    const BYTE* in = source + p * 3;
    // The first curve belongs to red, which is the third byte of the pixel.
    const int64_t c = model->curves[0][in[2]], d = model->curves[1][in[1]], e = model->curves[2][in[0]];
    int64_t result[3];
    if (model->kind == kIccModelTable) {
      // The top four bits choose one of 16 cells and the low twelve the place inside it. Level
      // 0x8400 lies in cell 8 at 1024 of 4096, a quarter of the way to node 9.
      const size_t ci = size_t(c >> 12), di = size_t(d >> 12), ei = size_t(e >> 12);
      const size_t ni = ci < 16 ? 1 : 0, nj = di < 16 ? 1 : 0, nk = ei < 16 ? 1 : 0;
      auto at = [&](size_t i, size_t j, size_t k) { return ((i * 17 + j) * 17 + k) * 3; };
      const size_t corners[8] = {at(ci, di, ei),           at(ci + ni, di, ei),      at(ci, di + nj, ei),
                                 at(ci + ni, di + nj, ei), at(ci, di, ei + nk),      at(ci + ni, di, ei + nk),
                                 at(ci, di + nj, ei + nk), at(ci + ni, di + nj, ei + nk)};
      for (int ch = 0; ch < 3; ++ch) {
        int64_t v[8];
        for (int k = 0; k < 8; ++k) v[k] = model->table[corners[k] + ch];
        const int64_t sum = IccTetrahedral(v, c & 0xFFF, d & 0xFFF, e & 0xFFF);
        // Dropping 16 bits removes the 12 of the weights and 4 of the table value, leaving 0 to
        // 4095.
        result[ch] = sum < 0x10000 ? 0 : sum > 0xFFEFFFF ? 4095 : sum >> 16;
      }
    } else if (model->whiteCellOn && c > kCellLow && d > kCellLow && e > kCellLow) {
      // Taken when all three levels lie in the top cell; below it in any channel the plain matrix
      // applies.
      for (int ch = 0; ch < 3; ++ch) {
        int64_t v[8];
        for (int k = 0; k < 8; ++k) v[k] = model->whiteCell[k * 3 + ch];
        result[ch] = IccTetrahedral(v, c & 0xFFF, d & 0xFFF, e & 0xFFF) >> 16;
      }
    } else {
      // Colours outside sRGB come out negative or above 4095 here; the clamps below keep the table
      // index in range.
      for (int ch = 0; ch < 3; ++ch) result[ch] = MatrixRow(model->matrix + ch * 3, c, d, e, 18);
    }
    BYTE* out = output + p * 3;
    out[2] = srgb[std::clamp<int64_t>(result[0], 0, 4095)];
    out[1] = srgb[std::clamp<int64_t>(result[1], 0, 4095)];
    out[0] = srgb[std::clamp<int64_t>(result[2], 0, 4095)];
  }
}

// Fills 256 entries from a "curv" tag according to its entry count: none means a straight line,
// one a gamma, more a sampled curve. A tag too short for its count is treated as a straight line.
void IccCurveToTable(const BYTE* tag, uint32_t tagSize, uint16_t table[256]) {
  const uint32_t n = tagSize >= 12 ? Be32(tag + 8) : 0;
  const bool fits = tagSize >= 12 && 12 + uint64_t{n} * 2 <= tagSize;
  if (!fits || n == 0) {
    // 257 spreads a byte over 16 bits exactly: 255 x 257 = 65535.
    for (int i = 0; i < 256; ++i) table[i] = static_cast<uint16_t>(i * 257);
    return;
  }
  const BYTE* e = tag + 12;
  if (n == 1) {
    // The single entry has 8 fraction bits, so 0x0233 is 563 / 256, about 2.2.
    const double g = Be16(e) / 256.0;
    for (int i = 0; i < 256; ++i)
      table[i] = static_cast<uint16_t>(65535 * std::clamp(std::pow(i / 255.0, g), 0.0, 1.0));
    return;
  }
  if (n == 256) {
    for (int i = 0; i < 256; ++i) table[i] = Be16(e + i * 2);
    return;
  }
  // The end points are copied, so black and white keep their exact values and the loop covers just
  // what lies between.
  table[0] = Be16(e);
  table[255] = Be16(e + (n - 1) * 2);
  for (uint32_t i = 1; i < 255; ++i) {
    // Entry i lies at i x (n - 1) / 255 in the source. With 1024 entries, i = 1 gives 1023 / 255:
    // source entry 4 and a fraction of about 0.012 towards entry 5.
    const uint64_t p = uint64_t{i} * (n - 1);
    const uint64_t k = p / 255;
    const double f = static_cast<double>(p) / 255 - static_cast<double>(k);
    const double v = Be16(e + k * 2) * (1 - f) + Be16(e + std::min<uint64_t>(k + 1, n - 1) * 2) * f;
    table[i] = static_cast<uint16_t>(v);
  }
}

// Stretches or shrinks a curve of n entries to m by linear interpolation, keeping both ends. The
// arrays must not overlap, as input is still read after output has been written. Nothing is
// written when either length is 0.
void IccResample16(uint16_t* output, uint32_t m, const uint16_t* input, uint32_t n) {
  if (m == 0 || n == 0) return;
  output[0] = input[0];
  if (m == 1) return;
  output[m - 1] = input[n - 1];
  for (uint32_t i = 1; i + 1 < m; ++i) {
    const uint64_t p = uint64_t{i} * (n - 1);
    const uint64_t k = p / (m - 1);
    const double f = static_cast<double>(p) / (m - 1) - static_cast<double>(k);
    const double v = input[k] * (1 - f) + input[std::min<uint64_t>(k + 1, n - 1)] * f;
    output[i] = static_cast<uint16_t>(v);
  }
}

// Scales the result by the given white, so L = 100 with a = b = 0 gives back that white.
void IccLabToXyz(double l, double a, double b, const double white[3], double xyz[3]) {
  const double fy = (l + 16) / 116;
  const bool high = l >= 8;
  xyz[1] = (high ? fy * fy * fy : l / 903.29) * white[1];
  // Below L = 8 lightness is linear in Y, so the cube-root term is replaced by its straight
  // continuation before a and b shift it.
  const double g = high ? fy : (l / 903.29) * 7.787 + 16.0 / 116;
  const double fx = g + a / 500, fz = g - b / 200;
  auto f = [](double t) { return t > 0.206893 ? t * t * t : (t - 16.0 / 116) / 7.787; };
  xyz[0] = white[0] * f(fx);
  xyz[2] = white[2] * f(fz);
}

// Divides the cofactors by the determinant. A zero determinant gives 0 and leaves r untouched. r
// must not be m, because m is still read while r is being filled.
int IccInvert3x3(double r[9], const double m[9]) {
  const double det = m[0] * (m[4] * m[8] - m[5] * m[7]) - m[1] * (m[3] * m[8] - m[5] * m[6]) +
                     m[2] * (m[3] * m[7] - m[4] * m[6]);
  if (det == 0) return 0;
  r[0] = (m[4] * m[8] - m[5] * m[7]) / det;
  r[1] = (m[2] * m[7] - m[1] * m[8]) / det;
  r[2] = (m[1] * m[5] - m[2] * m[4]) / det;
  r[3] = (m[5] * m[6] - m[3] * m[8]) / det;
  r[4] = (m[0] * m[8] - m[2] * m[6]) / det;
  r[5] = (m[2] * m[3] - m[0] * m[5]) / det;
  r[6] = (m[3] * m[7] - m[4] * m[6]) / det;
  r[7] = (m[1] * m[6] - m[0] * m[7]) / det;
  r[8] = (m[0] * m[4] - m[1] * m[3]) / det;
  return 1;
}

void IccMatrixMultiply3(double r[9], const double a[9], const double b[9]) {
  // The product is collected apart, so r may be the same array as a or b.
  double t[9];
  for (int i = 0; i < 3; ++i)
    for (int j = 0; j < 3; ++j) t[i * 3 + j] = a[i * 3] * b[j] + a[i * 3 + 1] * b[3 + j] + a[i * 3 + 2] * b[6 + j];
  std::copy(t, t + 9, r);
}

// Gives the matrix from XYZ under the given white to linear sRGB. It goes into the cone space,
// scales each cone response so that the white lands on D65, and comes back. The white must have a
// positive sum and Y, which callers check with UsableWhite; for D65 itself the scales are 1 and
// kXyzToSrgb remains.
void IccAdaptWhitePoint(double result[9], const double white[3]) {
  const double dSum = kD65[0] + kD65[1] + kD65[2];
  const double d[3] = {kD65[0] / dSum, kD65[1] / dSum, kD65[2] / dSum};
  const double wSum = white[0] + white[1] + white[2];
  const double w[3] = {white[0] / wSum, white[1] / wSum, white[2] / wSum};
  double m[9];
  IccInvert3x3(m, kCone);
  for (int row = 0; row < 3; ++row) {
    const double* r = m + row * 3;
    // Dividing by y compares the two whites at equal brightness, so the scales shift colour and
    // not lightness.
    const double rd = (r[0] * d[0] + r[1] * d[1] + r[2] * d[2]) / d[1];
    const double rw = (r[0] * w[0] + r[1] * w[1] + r[2] * w[2]) / w[1];
    const double scale = rw != 0 ? rd / rw : 0;
    for (int c = 0; c < 3; ++c) m[row * 3 + c] *= scale;
  }
  double adapt[9];
  IccMatrixMultiply3(adapt, kCone, m);
  IccMatrixMultiply3(result, kXyzToSrgb, adapt);
}

}  // namespace Otrender
