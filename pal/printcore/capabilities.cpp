// DeviceCapabilitiesW: the user-interface plug-in answers first; what it
// leaves to the core, the core answers from its own description (the GPD's
// or the PPD's papers, bins, duplex, collation, resolutions, orientation,
// colour, extents and media) and from the devmode it makes.

#include <algorithm>
#include <cstdlib>
#include <cstring>
#include <limits>
#include <string>
#include <vector>

#include <winddiui.h>
#include <winspool.h>
#include "pal/base/utf.h"
#include "pal/printcore/core_internal.h"

namespace pal::printcore {
namespace {

// Widths of one name slot in WCHARs, terminator included. An output buffer needs this many for
// each option.
constexpr size_t kPaperNameLength = 64;
constexpr size_t kBinNameLength = 24;
constexpr size_t kMediaNameLength = 64;
constexpr int kMaxCopies = 999;
// Start value of the search for the smallest paper; it remains when no paper gave a size.
constexpr LONG kNoExtent = std::numeric_limits<LONG>::max();

// Returns the first of the names that the description has, so the order of the names is their
// priority. The pointer refers into the core's feature list. A core without a description gives
// null.
const CoreFeature* FindFeatureOf(const CPrintCore& core, std::initializer_list<const char*> names) {
  if (core.Description() == nullptr) return nullptr;
  for (const char* name : names) {
    const long index = core.Description()->FindFeature(name);
    if (index >= 0) return &core.Features()[static_cast<size_t>(index)];
  }
  return nullptr;
}

bool HasOption(const CoreFeature* feature, std::initializer_list<const char*> keywords) {
  // Accepting null lets callers pass the result of FindFeatureOf straight in.
  if (feature == nullptr) return false;
  for (const CoreOption& option : feature->options)
    for (const char* keyword : keywords)
      if (option.keyword == keyword) return true;
  return false;
}

// Fixed-width names, cut to the width with their terminator.
void WriteNames(LPWSTR output, size_t width, const std::vector<std::string>& names) {
  for (size_t i = 0; i < names.size(); ++i) {
    WCHAR* slot = output + i * width;
    // Zeroing the whole slot supplies the terminator, as at most width - 1 units are copied over
    // it. A bin name of 30 units keeps its first 23.
    std::fill(slot, slot + width, u'\0');
    const WString wide = utf::ToUtf16(names[i]);
    std::copy_n(wide.data(), std::min(wide.size(), width - 1), slot);
  }
}

// Copies the raw elements to the address in output, which is typed as text only because the API
// has one pointer for all lists. The caller's buffer must hold size() elements of T.
template <class T>
void WriteValues(LPWSTR output, const std::vector<T>& values) {
  if (!values.empty()) std::memcpy(output, values.data(), values.size() * sizeof(T));
}

// Keywords of unknown bins are numbered from DMBIN_USER by their position, so the one at index 3
// gets DMBIN_USER + 3. The comparison is case-sensitive, which is why the table has both
// spellings.
SHORT BinNumber(const std::string& keyword, size_t index) {
  struct Bin {
    const char* keyword;
    SHORT number;
  };
  static constexpr Bin kBins[] = {{"UPPER", DMBIN_UPPER},     {"Upper", DMBIN_UPPER},   {"LOWER", DMBIN_LOWER},
                                  {"Lower", DMBIN_LOWER},     {"MIDDLE", DMBIN_MIDDLE}, {"Middle", DMBIN_MIDDLE},
                                  {"MANUAL", DMBIN_MANUAL},   {"Manual", DMBIN_MANUAL}, {"ENVFEED", DMBIN_ENVELOPE},
                                  {"Envelope", DMBIN_ENVELOPE}, {"AUTO", DMBIN_AUTO},   {"Auto", DMBIN_AUTO},
                                  {"AutoSelect", DMBIN_AUTO}, {"CASSETTE", DMBIN_CASSETTE}};
  for (const Bin& bin : kBins)
    if (keyword == bin.keyword) return bin.number;
  return static_cast<SHORT>(DMBIN_USER + index);
}

// "600dpi" or "600x1200dpi" of a PPD resolution option.
bool ParseDpi(const std::string& keyword, LONG& x, LONG& y) {
  char* end = nullptr;
  const long first = std::strtol(keyword.c_str(), &end, 10);
  // Text without leading digits, zero and negative values are refused. The outputs are set only
  // when the whole keyword has matched.
  if (first <= 0 || end == keyword.c_str()) return false;
  long second = first;
  // For "600x1200dpi" the first parse stops at the x and the second yields 1200 and stops at
  // "dpi". For "600dpi" the vertical value stays equal to the horizontal one.
  if (*end == 'x') {
    const char* rest = end + 1;
    second = std::strtol(rest, &end, 10);
    if (second <= 0 || end == rest) return false;
  }
  if (std::strcmp(end, "dpi") != 0) return false;
  x = first;
  y = second;
  return true;
}

// Tenths of a millimetre, to the nearest: the descriptions' lengths were
// rounded down to micrometres from their own units.
LONG Tenths(LONG micrometres) { return (micrometres + 50) / 100; }

// The flag keeps an answer of 0 apart from a capability the core does not know, which would
// otherwise look alike to the caller.
struct Answer {
  bool answered = false;
  int value = -1;
};

// Answers from the description and the completed devmode. List capabilities return their count
// with or without an output, so a caller can ask with null first and size its buffer from that. No
// buffer size is passed in, so the buffer must hold the full list.
Answer CoreAnswer(const CPrintCore& core, const DEVMODEW& devmode, WORD capability, LPWSTR output) {
  auto count = [](size_t n) { return Answer{true, static_cast<int>(n)}; };
  const bool ps = core.Kind() == CoreKind::PostScript;
  switch (capability) {
    case DC_FIELDS:
      return {true, static_cast<int>(devmode.dmFields)};
    case DC_SIZE:
      return {true, devmode.dmSize};
    case DC_EXTRA:
      return {true, devmode.dmDriverExtra};
    case DC_VERSION:
      return {true, devmode.dmSpecVersion};
    case DC_DRIVER:
      return {true, devmode.dmDriverVersion};
    case DC_PAPERS:
    case DC_PAPERNAMES:
    case DC_PAPERSIZE:
    case DC_MINEXTENT:
    case DC_MAXEXTENT: {
      const long paperIndex = core.PaperFeature();
      if (paperIndex < 0) return {true, 0};
      const CoreFeature& paper = core.Features()[static_cast<size_t>(paperIndex)];
      if (capability == DC_MINEXTENT || capability == DC_MAXEXTENT) {
        // The smallest search starts at the largest LONG and the largest search at 0, so the first
        // paper with a size replaces either.
        LONG width = capability == DC_MINEXTENT ? kNoExtent : 0;
        LONG length = width;
        for (const CoreOption& option : paper.options) {
          if (!option.hasDimension) continue;
          const LONG w = Tenths(option.width);
          const LONG l = Tenths(option.length);
          width = capability == DC_MINEXTENT ? std::min(width, w) : std::max(width, w);
          length = capability == DC_MINEXTENT ? std::min(length, l) : std::max(length, l);
        }
        if (core.Description()->hasCustomSize) {
          // The custom size's limits are in micrometres.
          const CUSTOMSIZEPARAM* limits = core.Description()->customParams;
          const bool min = capability == DC_MINEXTENT;
          const LONG w = Tenths(min ? limits[CUSTOMPARAM_WIDTH].lMinVal : limits[CUSTOMPARAM_WIDTH].lMaxVal);
          const LONG l = Tenths(min ? limits[CUSTOMPARAM_HEIGHT].lMinVal : limits[CUSTOMPARAM_HEIGHT].lMaxVal);
          width = min ? std::min(width, w) : std::max(width, w);
          length = min ? std::min(length, l) : std::max(length, l);
        }
        // Without any sized paper the minimum is still kNoExtent or the maximum still 0, and the
        // answer is 0.
        if (width == kNoExtent || width <= 0) return {true, 0};
        // Width goes in the low word and length in the high word, each capped to fit a signed
        // 16-bit value. A4 gives 2100 and 2970 tenths of a millimetre.
        return {true, MAKELONG(std::min<LONG>(width, 0x7FFF), std::min<LONG>(length, 0x7FFF))};
      }
      if (output != nullptr) {
        if (capability == DC_PAPERS) {
          std::vector<WORD> numbers;
          for (size_t i = 0; i < paper.options.size(); ++i) {
            // Papers without a public number get DMPAPER_USER plus their index, which keeps them
            // apart from one another.
            const SHORT number = PublicPaperNumber(paper.options[i].keyword);
            numbers.push_back(static_cast<WORD>(number != 0 ? number : DMPAPER_USER + i));
          }
          WriteValues(output, numbers);
        } else if (capability == DC_PAPERNAMES) {
          std::vector<std::string> names;
          for (const CoreOption& option : paper.options) names.push_back(option.displayName);
          WriteNames(output, kPaperNameLength, names);
        } else {
          std::vector<POINT> sizes;
          // Options without a size are kept here, so that one index means the same paper in the
          // numbers, names and sizes and the count fits all three.
          for (const CoreOption& option : paper.options)
            sizes.push_back(POINT{Tenths(option.width), Tenths(option.length)});
          WriteValues(output, sizes);
        }
      }
      return count(paper.options.size());
    }
    case DC_BINS:
    case DC_BINNAMES: {
      // The two names are tried in this order, and the first one present supplies the bins.
      const CoreFeature* bins = FindFeatureOf(core, {"InputBin", "InputSlot"});
      if (bins == nullptr) return {true, 0};
      if (output != nullptr) {
        if (capability == DC_BINS) {
          std::vector<WORD> numbers;
          for (size_t i = 0; i < bins->options.size(); ++i)
            numbers.push_back(static_cast<WORD>(BinNumber(bins->options[i].keyword, i)));
          WriteValues(output, numbers);
        } else {
          std::vector<std::string> names;
          for (const CoreOption& option : bins->options) names.push_back(option.displayName);
          WriteNames(output, kBinNameLength, names);
        }
      }
      return count(bins->options.size());
    }
    case DC_DUPLEX: {
      const CoreFeature* duplex = FindFeatureOf(core, {"Duplex"});
      // A single option leaves nothing to choose, so it does not count as duplex support.
      return {true, duplex != nullptr && duplex->options.size() > 1 ? 1 : 0};
    }
    case DC_COLLATE:
      return {true, HasOption(FindFeatureOf(core, {"Collate"}), {"ON", "True"}) ? 1 : 0};
    case DC_COPIES:
      return {true, kMaxCopies};
    case DC_ENUMRESOLUTIONS: {
      std::vector<LONG> pairs;
      if (const CoreFeature* resolution = FindFeatureOf(core, {"Resolution"}))
        for (const CoreOption& option : resolution->options) {
          LONG x = option.dpiX;
          LONG y = option.dpiY;
          // The option's own resolution wins; the keyword is parsed only when there is none. An
          // option that gives neither is left out of the list and the count.
          if (x <= 0 && !ParseDpi(option.keyword, x, y)) continue;
          pairs.push_back(x);
          pairs.push_back(y);
        }
      if (output != nullptr) WriteValues(output, pairs);
      // Each resolution takes two LONGs. "600dpi" and "600x1200dpi" produce 600, 600, 600, 1200
      // and a count of 2.
      return count(pairs.size() / 2);
    }
    case DC_ORIENTATION: {
      if (ps) return {true, 90};
      const CoreFeature* orientation = FindFeatureOf(core, {"Orientation"});
      // When a description offers both landscape turns, 90 is reported.
      if (HasOption(orientation, {"LANDSCAPE_CC90"})) return {true, 90};
      if (HasOption(orientation, {"LANDSCAPE_CC270"})) return {true, 270};
      return {true, 0};
    }
    case DC_COLORDEVICE: {
      // One option marked as colour is enough. Otherwise the keywords of "ColorModel" decide.
      if (const CoreFeature* colour = FindFeatureOf(core, {"ColorMode"}))
        for (const CoreOption& option : colour->options)
          if (option.color == CoreOption::Colour::Yes) return {true, 1};
      return {true, HasOption(FindFeatureOf(core, {"ColorModel"}), {"RGB", "CMYK"}) ? 1 : 0};
    }
    case DC_MEDIATYPES:
    case DC_MEDIATYPENAMES: {
      const CoreFeature* media = FindFeatureOf(core, {"MediaType"});
      if (media == nullptr) return {true, 0};
      if (output != nullptr) {
        if (capability == DC_MEDIATYPES) {
          std::vector<DWORD> numbers;
          // The first media type is reported as the standard one and the rest as DMMEDIA_USER plus
          // their index, so the second is DMMEDIA_USER + 1.
          for (size_t i = 0; i < media->options.size(); ++i)
            numbers.push_back(i == 0 ? DMMEDIA_STANDARD : static_cast<DWORD>(DMMEDIA_USER + i));
          WriteValues(output, numbers);
        } else {
          std::vector<std::string> names;
          for (const CoreOption& option : media->options) names.push_back(option.displayName);
          WriteNames(output, kMediaNameLength, names);
        }
      }
      return count(media->options.size());
    }
    default:
      // Leaves answered false, which QueryDeviceCapabilities turns into ERROR_NOT_SUPPORTED.
      return {};
  }
}

}  // namespace

// Opens the core, completes the caller's devmode and asks the plug-in, then falls back to
// CoreAnswer when there is no plug-in or it returns a failure. The optional source tells which of
// them answered and stays None on an error.
int QueryDeviceCapabilities(HANDLE printer, LPCWSTR device, WORD capability, LPWSTR output, const DEVMODEW* devmode,
                            CapabilitySource* source) {
  if (source != nullptr) *source = CapabilitySource::None;
  std::string error;
  std::shared_ptr<CPrintCore> core = CPrintCore::Open(printer, error);
  if (!core) {
    SetLastError(ERROR_INVALID_PRINTER_NAME);
    return -1;
  }
  std::vector<BYTE> made;
  // The size is checked before the bytes are treated as a DEVMODEW.
  if (!core->MakeDevmode(devmode, made) || made.size() < sizeof(DEVMODEW)) {
    SetLastError(ERROR_INVALID_PARAMETER);
    return -1;
  }
  auto* full = reinterpret_cast<DEVMODEW*>(made.data());
  if (std::shared_ptr<CUiPlugIn> plugIn = LoadUiPlugIn(printer, nullptr)) {
    // The plug-in's helper is this core's: the printer's description is not
    // read a second time for it.
    const CPrintCore::CServingScope serving(*core);
    plugIn->PublishMade(full, made.size());
    // The plug-in's part lies after the core's, where the core's head says.
    PVOID oem = nullptr;
    const BYTE* corePart = made.data() + full->dmSize;
    // The two cores have different heads, so the place of the plug-in offset depends on the kind.
    const size_t oemAt = core->Kind() == CoreKind::Unidrv ? offsetof(UNIDRV_CORE_HEAD, wOemOffset)
                                                          : offsetof(PSCRIPT_CORE_HEAD, wOemOffset);
    WORD offset = 0;
    // The private part must reach past the offset field before that field is read; otherwise the
    // offset stays 0.
    if (full->dmDriverExtra >= oemAt + sizeof offset) std::memcpy(&offset, corePart + oemAt, sizeof offset);
    // The offset counts from the start of the core part. An offset of 0 means there is no plug-in
    // part, and the plug-in then receives null.
    if (offset != 0 && offset < full->dmDriverExtra) oem = made.data() + full->dmSize + offset;
    // A private copy provides the writable text pointer that name.data() hands to the plug-in.
    WString name = device != nullptr ? WString(device) : WString();
    DWORD result = 0;
    OEMUIOBJ object{sizeof(OEMUIOBJ), nullptr};
    const HRESULT answered = plugIn->Object()->DeviceCapabilities(&object, printer, name.data(), capability, output,
                                                                  full, oem, 0, &result);
    if (SUCCEEDED(answered)) {
      if (source != nullptr) *source = CapabilitySource::PlugIn;
      return static_cast<int>(result);
    }
  }
  const Answer answer = CoreAnswer(*core, *full, capability, output);
  if (!answer.answered) {
    SetLastError(ERROR_NOT_SUPPORTED);
    return -1;
  }
  if (source != nullptr) *source = CapabilitySource::Core;
  return answer.value;
}

}  // namespace pal::printcore

int DeviceCapabilitiesW(LPCWSTR pDevice, LPCWSTR, WORD fwCapability, LPWSTR pOutput, const DEVMODEW* pDevMode) {
  if (pDevice == nullptr || *pDevice == 0) {
    SetLastError(ERROR_INVALID_PARAMETER);
    return -1;
  }
  WString name = pDevice;
  HANDLE printer = nullptr;
  PRINTER_DEFAULTSW defaults{nullptr, nullptr, PRINTER_ACCESS_USE};
  if (!OpenPrinterW(name.data(), &printer, &defaults)) return -1;
  const int answer = pal::printcore::QueryDeviceCapabilities(printer, pDevice, fwCapability, pOutput, pDevMode, nullptr);
  // Closing the printer may change the thread's last error, so the one belonging to the answer is
  // saved and set again.
  const DWORD error = GetLastError();
  ClosePrinter(printer);
  SetLastError(error);
  return answer;
}
