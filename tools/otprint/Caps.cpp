/*
 * Turns capability names into table rows, asks the print core about each row and renders the
 * replies as text lines. QueryCapabilities resolves the names through FindCapability before the
 * first query, then Query builds one CapabilityLine per row. The row's Entries value drives both
 * the size of the buffer, through EntrySize, and the decoding of each entry, through Entry and
 * Name. FormatCapabilities only joins finished lines and asks the printer nothing.
 */
#include "tools/otprint/Caps.h"

#include <algorithm>
#include <cctype>
#include <cstring>
#include <sstream>

#include "pal/base/utf.h"
#include "pal/printcore/printcore.h"

namespace otprint {
namespace {

// How the entries of an answer are laid out in the output buffer.
enum class Entries { None, Words, Dwords, Points, ResolutionPairs, Names24, Names64, Extent, Hex };

struct Capability {
  WORD index;
  const char* name;
  Entries entries;
};

// With no names given, the answers come out in the order of these rows, so a new row belongs at
// its index's place. The layout must match what the capability writes, since it sets the stride
// through the buffer.
constexpr Capability kCapabilities[] = {
    {DC_FIELDS, "DC_FIELDS", Entries::Hex},
    {DC_PAPERS, "DC_PAPERS", Entries::Words},
    {DC_PAPERSIZE, "DC_PAPERSIZE", Entries::Points},
    {DC_MINEXTENT, "DC_MINEXTENT", Entries::Extent},
    {DC_MAXEXTENT, "DC_MAXEXTENT", Entries::Extent},
    {DC_BINS, "DC_BINS", Entries::Words},
    {DC_DUPLEX, "DC_DUPLEX", Entries::None},
    {DC_SIZE, "DC_SIZE", Entries::None},
    {DC_EXTRA, "DC_EXTRA", Entries::None},
    {DC_VERSION, "DC_VERSION", Entries::Hex},
    {DC_DRIVER, "DC_DRIVER", Entries::Hex},
    {DC_BINNAMES, "DC_BINNAMES", Entries::Names24},
    {DC_ENUMRESOLUTIONS, "DC_ENUMRESOLUTIONS", Entries::ResolutionPairs},
    {DC_TRUETYPE, "DC_TRUETYPE", Entries::None},
    {DC_PAPERNAMES, "DC_PAPERNAMES", Entries::Names64},
    {DC_ORIENTATION, "DC_ORIENTATION", Entries::None},
    {DC_COPIES, "DC_COPIES", Entries::None},
    {DC_COLLATE, "DC_COLLATE", Entries::None},
    {DC_STAPLE, "DC_STAPLE", Entries::None},
    {DC_COLORDEVICE, "DC_COLORDEVICE", Entries::None},
    {DC_NUP, "DC_NUP", Entries::Dwords},
    {DC_MEDIATYPENAMES, "DC_MEDIATYPENAMES", Entries::Names64},
    {DC_MEDIATYPES, "DC_MEDIATYPES", Entries::Dwords},
};

// Bytes per entry. Zero for None, Hex and Extent means the return value is the whole answer, and
// Query then makes no second call.
size_t EntrySize(Entries entries) {
  switch (entries) {
    case Entries::Words:
      return sizeof(WORD);
    case Entries::Dwords:
      return sizeof(DWORD);
    case Entries::Points:
    case Entries::ResolutionPairs:
      return 2 * sizeof(LONG);
    case Entries::Names24:
      return 24 * sizeof(WCHAR);
    case Entries::Names64:
      return 64 * sizeof(WCHAR);
    default:
      return 0;
  }
}

std::string Upper(std::string text) {
  // The cast to unsigned char is needed because toupper is undefined for negative values, which a
  // char of a non-ASCII name can have.
  for (char& c : text) c = static_cast<char>(std::toupper(static_cast<unsigned char>(c)));
  return text;
}

// Matches without regard to case and adds a missing prefix: "papers" becomes "PAPERS", then
// "DC_PAPERS". The pointer returned leads into the static table, so it stays valid; null means no
// such row.
const Capability* FindCapability(const std::string& name) {
  std::string wanted = Upper(name);
  if (wanted.rfind("DC_", 0) != 0) wanted = "DC_" + wanted;
  for (const Capability& capability : kCapabilities)
    if (wanted == capability.name) return &capability;
  return nullptr;
}

// The width counts WCHARs, not bytes. A name that fills its whole field has no terminator; the
// search then ends at the field's end and keeps all of it.
std::string Name(const BYTE* entry, size_t width) {
  WString text(reinterpret_cast<const WCHAR*>(entry), width);
  text.resize(std::find(text.begin(), text.end(), u'\0') - text.begin());
  return "\"" + pal::utf::ToUtf8(WStringView(text)) + "\"";
}

std::string Entry(Entries entries, const BYTE* entry) {
  std::ostringstream out;
  switch (entries) {
    case Entries::Words: {
      WORD value = 0;
      // Copied rather than read through a cast pointer, as the buffer is plain bytes.
      std::memcpy(&value, entry, sizeof value);
      out << value;
      break;
    }
    case Entries::Dwords: {
      DWORD value = 0;
      std::memcpy(&value, entry, sizeof value);
      out << value;
      break;
    }
    case Entries::Points:
    case Entries::ResolutionPairs: {
      LONG pair[2] = {};
      std::memcpy(pair, entry, sizeof pair);
      out << pair[0] << "x" << pair[1];
      break;
    }
    case Entries::Names24:
      return Name(entry, 24);
    case Entries::Names64:
      return Name(entry, 64);
    default:
      break;
  }
  return out.str();
}

CapabilityLine Query(HANDLE printer, const WString& printerName, const Capability& capability) {
  CapabilityLine line{capability.name, "-1", "none"};
  pal::printcore::CapabilitySource source = pal::printcore::CapabilitySource::None;
  // Without a buffer the call returns the value or the entry count. Only this call asks for the
  // source, so the line names who answered here.
  const int answer =
      pal::printcore::QueryDeviceCapabilities(printer, printerName.c_str(), capability.index, nullptr, nullptr, &source);
  line.source = source == pal::printcore::CapabilitySource::PlugIn ? "plug-in"
                : source == pal::printcore::CapabilitySource::Core ? "core"
                                                                   : "none";
  std::ostringstream out;
  // The -1 of an unanswered capability skips both special forms, or it would show as 0xffffffff or
  // 65535x65535.
  if (capability.entries == Entries::Hex && answer != -1) {
    out << "0x" << std::hex << static_cast<unsigned>(answer);
  } else if (capability.entries == Entries::Extent && answer != -1) {
    // Two sizes packed in one number: 0x0B9A0834 gives 2100x2970, low word first.
    out << LOWORD(answer) << "x" << HIWORD(answer);
  } else {
    out << answer;
  }
  const size_t size = EntrySize(capability.entries);
  if (answer > 0 && size != 0) {
    // The count first, then the entries; a second answer of another count
    // is shown as it came.
    std::vector<BYTE> buffer(static_cast<size_t>(answer) * size, 0);
    const int filled = pal::printcore::QueryDeviceCapabilities(
        printer, printerName.c_str(), capability.index, reinterpret_cast<LPWSTR>(buffer.data()), nullptr, nullptr);
    // Bounds the loop to the entries the buffer holds. After a first answer of 9, a second of 12
    // shows 9 entries, one of 4 shows 4, and -1 shows none after the "9:".
    const size_t shown = std::min<size_t>(static_cast<size_t>(std::max(filled, 0)), static_cast<size_t>(answer));
    out << ":";
    for (size_t i = 0; i < shown; ++i) out << (i == 0 ? " " : ", ") << Entry(capability.entries, &buffer[i * size]);
  }
  line.answer = out.str();
  return line;
}

}  // namespace

// New lines are appended to what the caller's vector holds. A name given twice is queried and
// listed twice.
bool QueryCapabilities(HANDLE printer, const WString& printerName, const std::vector<std::string>& names,
                       std::vector<CapabilityLine>& lines, std::string& error) {
  std::vector<const Capability*> asked;
  // Every name is resolved before the printer is asked, so one unknown name leaves the lines
  // untouched.
  for (const std::string& name : names) {
    const Capability* capability = FindCapability(name);
    if (capability == nullptr) {
      error = "\"" + name + "\" is not a capability (DC_PAPERS, DC_BINS, ...)";
      return false;
    }
    asked.push_back(capability);
  }
  if (asked.empty())
    for (const Capability& capability : kCapabilities) asked.push_back(&capability);
  for (const Capability* capability : asked) lines.push_back(Query(printer, printerName, *capability));
  return true;
}

std::string FormatCapabilities(const std::vector<CapabilityLine>& lines) {
  std::string text;
  for (const CapabilityLine& line : lines) text += line.name + " = " + line.answer + " (" + line.source + ")\n";
  return text;
}

}  // namespace otprint
