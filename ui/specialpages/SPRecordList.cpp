// The special-pages list and its stored form: the record list of
// "SpecialPagesSummary" written from the elements and the elements rebuilt
// from it, through the option numbers ("*Value:") of the special-pages
// features. The bytes themselves are the shared writer's and decoder's
// (pf/ddm/SpecialPages), the ones the rendering plug-in reads.

#include <algorithm>
#include <cstring>
#include <list>
#include <string>
#include <utility>

#include "pf/common/TextHelpers.h"
#include "pf/model/DataQueries.h"
#include "ui/specialpages/SP_ListViewDisplayInfo.h"

namespace Otpf {

namespace {

constexpr char kSummaryFeature[] = "SpecialPagesSummary";
constexpr char kValueAttribute[] = "*Value:";

// The first "*Value:" of each option of the feature, as a number.
template <class Number, class Map>
void LoadValueMap(IDataMgr* dataMgr, const std::string& feature, Map& map) {
  // Without a data manager the map keeps what it has.
  if (dataMgr == nullptr) return;
  std::list<std::string> options;
  if (FAILED(GetOptionNameList(*dataMgr, feature, options, 0))) return;
  for (const std::string& option : options) {
    std::vector<std::string> values;
    if (dataMgr->GetOptionAttributeValues(feature, option, kValueAttribute, values) != S_OK || values.empty())
      continue;
    INT32 number = 0;
    // A value that is no number names no record value.
    if (!ParseDecimalInt(values.front().c_str(), &number)) continue;
    // A later option with the same number replaces the earlier one. This matters where two
    // features fill one map, as "SPPaperSize" and "SPPaperSize2nd" do: the keyword of the feature
    // loaded last is the one read back.
    map[static_cast<Number>(number)] = option;
  }
}

template <class Map>
typename Map::key_type FindValue(const Map& map, const std::string& keyword, bool* found) {
  // The map is keyed by number, so a keyword has to be searched for entry by entry.
  for (const auto& [number, option] : map) {
    if (option == keyword) {
      if (found != nullptr) *found = true;
      return number;
    }
  }
  if (found != nullptr) *found = false;
  // 0 can also be the number of a real option, so `found` is the way to tell a miss from a hit.
  return 0;
}

template <class Map>
std::string ValueOption(const Map& map, typename Map::key_type number) {
  const auto it = map.find(number);
  // A number without an option becomes an empty keyword, which CanCarry accepts, so an unknown
  // number in one field does not stop a record from being read.
  return it != map.end() ? it->second : std::string();
}

// A keyword the record can carry: none (a feature the description lacks
// reads as nothing), or one with its number.
template <class Map>
bool CanCarry(const Map& map, const std::string& keyword) {
  bool found = false;
  FindValue(map, keyword, &found);
  return keyword.empty() || found;
}

bool FitsRecord(LONG number) { return number >= 0 && number <= kSPLargestRecordNumber; }

// Keeps the low 16 bits, so 65537 would turn into 1. The writers do not test the range themselves;
// IsWritable does that with FitsRecord.
WORD Cut16(LONG number) { return static_cast<WORD>(number); }

}  // namespace

// Value maps -------------------------------------------------------------------------------------------------

void CSP_ListViewDisplayInfo::LoadByteValueMap(IDataMgr* dataMgr, const std::string& feature, SPByteValueMap& map) {
  LoadValueMap<BYTE>(dataMgr, feature, map);
}

void CSP_ListViewDisplayInfo::LoadShortValueMap(IDataMgr* dataMgr, const std::string& feature, SPShortValueMap& map) {
  LoadValueMap<WORD>(dataMgr, feature, map);
}

// The first and second paper sets share their maps, as do the front and back printing options,
// because a record has one field for either. Maps are not emptied first, so loading again adds or
// replaces entries.
void CSP_ListViewDisplayInfo::LoadValueMaps(IDataMgr* dataMgr) {
  LoadByteValueMap(dataMgr, "CoverOptions", m_maps.coverOptions);
  LoadShortValueMap(dataMgr, "SPPaperSize", m_maps.paperSize);
  LoadShortValueMap(dataMgr, "SPPaperSize2nd", m_maps.paperSize);
  LoadByteValueMap(dataMgr, "SPPaperColor", m_maps.paperColor);
  LoadByteValueMap(dataMgr, "SPPaperColor2nd", m_maps.paperColor);
  LoadByteValueMap(dataMgr, "SPPaperType", m_maps.paperType);
  LoadByteValueMap(dataMgr, "SPPaperType2nd", m_maps.paperType);
  LoadByteValueMap(dataMgr, "CoverPrintingOptions", m_maps.printingOptions);
  LoadByteValueMap(dataMgr, "BackCoverPrintingOptions", m_maps.printingOptions);
  LoadByteValueMap(dataMgr, "InsertOptions", m_maps.insertOptions);
  LoadByteValueMap(dataMgr, "ExceptionDuplex", m_maps.exceptionDuplex);
  LoadByteValueMap(dataMgr, "SPTray8Inserter", m_maps.tray8Inserter);
  LoadByteValueMap(dataMgr, "SPTray8Inserter2nd", m_maps.tray8Inserter);
  LoadByteValueMap(dataMgr, "Units", m_maps.units);
  // A call without a data manager loads nothing and must not count as loaded, or EnsureValueMaps
  // would skip the real load later. Once set, the flag stays.
  m_mapsLoaded = m_mapsLoaded || dataMgr != nullptr;
}

void CSP_ListViewDisplayInfo::EnsureValueMaps(IDataMgr* dataMgr) {
  // Loads when nothing has been loaded so far; LoadRecords calls LoadValueMaps itself and so
  // refreshes the maps with each new value.
  if (!m_mapsLoaded) LoadValueMaps(dataMgr);
}

BYTE CSP_ListViewDisplayInfo::FindByteValue(const SPByteValueMap& map, const std::string& keyword, bool* found) {
  return FindValue(map, keyword, found);
}

WORD CSP_ListViewDisplayInfo::FindShortValue(const SPShortValueMap& map, const std::string& keyword, bool* found) {
  return FindValue(map, keyword, found);
}

std::string CSP_ListViewDisplayInfo::GetByteValueOption(const SPByteValueMap& map, BYTE value) {
  return ValueOption(map, value);
}

std::string CSP_ListViewDisplayInfo::GetShortValueOption(const SPShortValueMap& map, WORD value) {
  return ValueOption(map, value);
}

// A keyword without a number would be written as 0, another option's
// number, and a number past 16 bits as another page: the stored list would
// mean other paper or other pages.
bool CSP_ListViewDisplayInfo::IsWritable(const CSPElement& element) const {
  const int kind = element.GetKind();
  // These fields go into the record of every kind. The switch below adds those that the writer of
  // the kind in question puts in, so an exception is not refused over its inserter option, which
  // its record does not carry.
  if (!CanCarry(m_maps.paperSize, element.GetPaperSize()) || !CanCarry(m_maps.paperColor, element.GetPaperColor()) ||
      !CanCarry(m_maps.paperType, element.GetPaperType()) || !CanCarry(m_maps.units, element.GetUnits()) ||
      !FitsRecord(element.GetCustomLength()) || !FitsRecord(element.GetCustomWidth()))
    return false;
  switch (kind) {
    case kSPFrontCover:
    case kSPBackCover:
      return CanCarry(m_maps.coverOptions, element.GetCoverOption()) &&
             CanCarry(m_maps.printingOptions, element.GetPrintingOptions()) &&
             CanCarry(m_maps.tray8Inserter, element.GetTray8Inserter());
    case kSPInsert:
      return CanCarry(m_maps.insertOptions, element.GetInsertOption()) &&
             CanCarry(m_maps.tray8Inserter, element.GetTray8Inserter()) && FitsRecord(element.GetQuantity()) &&
             FitsRecord(element.GetPageNumber());
    case kSPException:
      return CanCarry(m_maps.exceptionDuplex, element.GetDuplexOption()) && FitsRecord(element.GetFirstPage()) &&
             FitsRecord(element.GetLastPage());
    default:
      // A kind without a record type cannot be stored; WriteRecords refuses it as well.
      return false;
  }
}

// Writing ----------------------------------------------------------------------------------------------------

bool CSP_ListViewDisplayInfo::WriteCoverRecord(SpecialPageEntry* record, const CSPElement* element) {
  // A refused element leaves the caller's record as it was, since the reset comes after this test.
  if (record == nullptr || element == nullptr || (element->GetKind() != kSPFrontCover && element->GetKind() != kSPBackCover))
    return false;
  *record = SpecialPageEntry{};
  // The reset above leaves the fields a cover has no use for, such as value1 and duplex, at their
  // defaults. A keyword without a number is written as 0 here, without notice.
  record->type = element->GetKind() == kSPFrontCover ? kSpecialPageFrontCover : kSpecialPageBackCover;
  record->options = FindByteValue(m_maps.coverOptions, element->GetCoverOption());
  record->paperSize = FindShortValue(m_maps.paperSize, element->GetPaperSize());
  record->paperColor = FindByteValue(m_maps.paperColor, element->GetPaperColor());
  record->paperType = FindByteValue(m_maps.paperType, element->GetPaperType());
  record->printingOptions = FindByteValue(m_maps.printingOptions, element->GetPrintingOptions());
  record->tray = FindByteValue(m_maps.tray8Inserter, element->GetTray8Inserter());
  record->units = FindByteValue(m_maps.units, element->GetUnits());
  record->customLength = Cut16(element->GetCustomLength());
  record->customWidth = Cut16(element->GetCustomWidth());
  return true;
}

bool CSP_ListViewDisplayInfo::WriteInsertRecord(SpecialPageEntry* record, const CSPElement* element) {
  if (record == nullptr || element == nullptr || element->GetKind() != kSPInsert) return false;
  *record = SpecialPageEntry{};
  record->type = kSpecialPageInsert;
  record->options = FindByteValue(m_maps.insertOptions, element->GetInsertOption());
  record->paperSize = FindShortValue(m_maps.paperSize, element->GetPaperSize());
  record->paperColor = FindByteValue(m_maps.paperColor, element->GetPaperColor());
  record->paperType = FindByteValue(m_maps.paperType, element->GetPaperType());
  record->tray = FindByteValue(m_maps.tray8Inserter, element->GetTray8Inserter());
  record->units = FindByteValue(m_maps.units, element->GetUnits());
  // The meaning of value1 and value2 depends on the record type: for an insert they are quantity
  // and page number, for an exception the first and last page. ReadInsertRecord has to take them
  // in the same order.
  record->value1 = Cut16(element->GetQuantity());
  record->value2 = Cut16(element->GetPageNumber());
  record->customLength = Cut16(element->GetCustomLength());
  record->customWidth = Cut16(element->GetCustomWidth());
  return true;
}

bool CSP_ListViewDisplayInfo::WriteExceptionRecord(SpecialPageEntry* record, const CSPElement* element) {
  if (record == nullptr || element == nullptr || element->GetKind() != kSPException) return false;
  *record = SpecialPageEntry{};
  record->type = kSpecialPageException;
  // An exception has no options, printing options or tray, so those fields keep their defaults and
  // the duplex field is filled instead.
  record->paperSize = FindShortValue(m_maps.paperSize, element->GetPaperSize());
  record->paperColor = FindByteValue(m_maps.paperColor, element->GetPaperColor());
  record->paperType = FindByteValue(m_maps.paperType, element->GetPaperType());
  record->duplex = FindByteValue(m_maps.exceptionDuplex, element->GetDuplexOption());
  record->units = FindByteValue(m_maps.units, element->GetUnits());
  record->value1 = Cut16(element->GetFirstPage());
  record->value2 = Cut16(element->GetLastPage());
  record->customLength = Cut16(element->GetCustomLength());
  record->customWidth = Cut16(element->GetCustomWidth());
  return true;
}

const BYTE* CSP_ListViewDisplayInfo::WriteRecords(unsigned* size) {
  // Set first, so that each refusal below reports a size of 0 along with the null pointer.
  if (size != nullptr) *size = 0;
  std::vector<SpecialPageEntry> records;
  records.reserve(m_elements.size());
  for (const auto& element : m_elements) {
    SpecialPageEntry record;
    bool written = false;
    switch (element->GetKind()) {
      case kSPFrontCover:
      case kSPBackCover: written = WriteCoverRecord(&record, element.get()); break;
      case kSPInsert: written = WriteInsertRecord(&record, element.get()); break;
      case kSPException: written = WriteExceptionRecord(&record, element.get()); break;
      default: break;
    }
    // One element that cannot be written refuses the whole list, before m_records is touched; a
    // shorter list would silently lose pages.
    if (!written) return nullptr;
    records.push_back(record);
  }
  // More records than the value holds: refused, the held bytes stay.
  if (!EncodeSpecialPagesRecords(records, m_records.data(), m_records.size())) return nullptr;
  // The state is set as if these bytes had been loaded. When the same value comes back in the same
  // length, LoadRecords finds it equal and keeps the elements, their selection and the undo steps.
  m_recordsLoaded = true;
  m_recordsOversize = false;
  m_recordsLength = m_records.size();
  if (size != nullptr) *size = static_cast<unsigned>(m_records.size());
  // The bytes belong to this object, and the pointer holds until m_records is replaced, as
  // LoadRecords does with a new value.
  return m_records.data();
}

// Loading ----------------------------------------------------------------------------------------------------

bool CSP_ListViewDisplayInfo::LoadRecords(IDataMgr* dataMgr, const BYTE* buffer, size_t size) {
  // A null buffer counts as an empty value, whatever size comes with it.
  if (buffer == nullptr) size = 0;
  // The value as the list holds it: at most its own size, zeros behind.
  const bool oversize = size > kSpecialPagesValueSize;
  const size_t taken = std::min(size, kSpecialPagesValueSize);
  std::vector<BYTE> value(kSpecialPagesValueSize, 0);
  // Skipped for an empty value, where the buffer may be null and must not be passed to memcpy.
  if (taken != 0) std::memcpy(value.data(), buffer, taken);
  // The length counts too: a value cut short decodes otherwise, however
  // its bytes begin.
  if (m_recordsLoaded && value == m_records && oversize == m_recordsOversize && taken == m_recordsLength) return false;
  // From here on the value counts as new and the result is true, even if no record can be decoded
  // from it.
  m_records = std::move(value);
  m_recordsLoaded = true;
  m_recordsOversize = oversize;
  m_recordsLength = taken;

  LoadValueMaps(dataMgr);
  // The undo steps go together with the elements and the earlier decode, so nothing of the old
  // value is mixed into the new list.
  m_undo.clear();
  m_elements.clear();
  m_decoded.Release();
  m_decodedCount = 0;
  // A value that is too long, or has 4 bytes or fewer, is not decoded and leaves an empty list.
  // The decoder gets the real length and not the padded one, so the zeros behind a short value are
  // not taken for data.
  if (!oversize && taken > 4)
    m_decodedCount = static_cast<int>(DecodeSpecialPagesRecords(m_decoded, m_records.data(), taken));
  // Record by record up to the end record.
  bool read = m_decodedCount != 0;
  // Each reader that succeeds moves the cursor on by one entry, which is what lets the loop end.
  // The elements therefore stand in the order of the records.
  while (read && m_decoded.cursor < m_decoded.entries.size()) {
    switch (m_decoded.entries[m_decoded.cursor].type) {
      case kSpecialPageFrontCover:
      case kSpecialPageBackCover: read = ReadCoverRecord(); break;
      case kSpecialPageInsert: read = ReadInsertRecord(); break;
      case kSpecialPageException: read = ReadExceptionRecord(); break;
      // A type outside these ends the reading; elements made before it stay in the list, and
      // entries behind it are not looked at.
      default: read = false; break;
    }
  }
  return true;
}

bool CSP_ListViewDisplayInfo::ReadCoverRecord() {
  if (m_decoded.cursor >= m_decoded.entries.size()) return false;
  const SpecialPageEntry& r = m_decoded.entries[m_decoded.cursor];
  if (r.type != kSpecialPageFrontCover && r.type != kSpecialPageBackCover) return false;
  // The cursor moves after the tests, so a refused entry is still the current one. `r` remains
  // good, because the entries themselves do not change.
  ++m_decoded.cursor;
  // The reverse of WriteCoverRecord: the numbers become keywords through the same maps. The tray
  // field is narrowed to a BYTE, the key type of its map.
  m_elements.push_back(std::make_unique<CSP_CoverElement>(
      GetByteValueOption(m_maps.coverOptions, r.options), GetShortValueOption(m_maps.paperSize, r.paperSize),
      GetByteValueOption(m_maps.paperColor, r.paperColor), GetByteValueOption(m_maps.paperType, r.paperType),
      GetByteValueOption(m_maps.printingOptions, r.printingOptions),
      GetByteValueOption(m_maps.tray8Inserter, static_cast<BYTE>(r.tray)), GetByteValueOption(m_maps.units, r.units),
      r.customLength, r.customWidth, r.type == kSpecialPageFrontCover ? kSPFrontCover : kSPBackCover, 0));
  return true;
}

bool CSP_ListViewDisplayInfo::ReadInsertRecord() {
  if (m_decoded.cursor >= m_decoded.entries.size()) return false;
  const SpecialPageEntry& r = m_decoded.entries[m_decoded.cursor];
  if (r.type != kSpecialPageInsert) return false;
  // As with covers, bounds and type are tested before the cursor moves.
  ++m_decoded.cursor;
  m_elements.push_back(std::make_unique<CSP_InsertElement>(
      GetByteValueOption(m_maps.insertOptions, r.options), GetShortValueOption(m_maps.paperSize, r.paperSize),
      GetByteValueOption(m_maps.paperColor, r.paperColor), GetByteValueOption(m_maps.paperType, r.paperType),
      GetByteValueOption(m_maps.tray8Inserter, static_cast<BYTE>(r.tray)), GetByteValueOption(m_maps.units, r.units),
      r.value1, r.value2, r.customLength, r.customWidth, 0));
  return true;
}

bool CSP_ListViewDisplayInfo::ReadExceptionRecord() {
  if (m_decoded.cursor >= m_decoded.entries.size()) return false;
  const SpecialPageEntry& r = m_decoded.entries[m_decoded.cursor];
  if (r.type != kSpecialPageException) return false;
  ++m_decoded.cursor;
  auto element = std::make_unique<CSP_ExceptionElement>(
      GetShortValueOption(m_maps.paperSize, r.paperSize), GetByteValueOption(m_maps.paperColor, r.paperColor),
      GetByteValueOption(m_maps.paperType, r.paperType), GetByteValueOption(m_maps.units, r.units), r.customLength,
      r.customWidth);
  // The constructor takes neither the duplex option nor the pages, so they are set one by one
  // before the element joins the list.
  element->SetDuplexOption(GetByteValueOption(m_maps.exceptionDuplex, r.duplex));
  element->SetFirstPage(r.value1);
  element->SetLastPage(r.value2);
  m_elements.push_back(std::move(element));
  return true;
}

bool CSP_ListViewDisplayInfo::LoadFromSummary(IDataMgr* dataMgr) {
  // The result is true on every path, so it does not tell whether the list was rebuilt; m_changed
  // is set when it was.
  if (dataMgr == nullptr) return true;
  // Asked for its size first: a value longer than a record list is not
  // read into the list's bytes, it loads as malformed.
  DWORD size = 0;
  std::vector<BYTE> value;
  // A size that was filled in counts even if the call did not return S_OK, since asking without a
  // buffer may answer with another code. With neither, the value stays empty and loads as an empty
  // list.
  if (dataMgr->GetBinaryValue(kSummaryFeature, nullptr, &size) == S_OK || size != 0) {
    if (size > kSpecialPagesValueSize) {
      // The content does not matter here: one byte more than the limit is enough for LoadRecords
      // to mark the value as oversize and leave it undecoded.
      value.assign(kSpecialPagesValueSize + 1, 0);
    } else {
      value.assign(kSpecialPagesValueSize, 0);
      DWORD read = static_cast<DWORD>(value.size());
      // A failed read, or a length beyond the buffer, is taken as an empty value.
      if (FAILED(dataMgr->GetBinaryValue(kSummaryFeature, value.data(), &read)) || read > value.size()) read = 0;
      // Cut to what was really read, because the length goes into both the comparison and the
      // decoding in LoadRecords.
      value.resize(read);
    }
  }
  const bool rebuilt = LoadRecords(dataMgr, value.data(), value.size());
  // An unchanged value skips this block, so the user's selection is not moved back to the first
  // element.
  if (rebuilt && m_decodedCount != 0 && !m_elements.empty()) {
    m_elements.front()->SetItemState(kSPItemSelected);
    SyncCoverOptions(dataMgr);
    SyncCoverSelection();
    LONG number = 0;
    // If the number cannot be read, the former m_numberInSequence stays.
    if (SUCCEEDED(GetOptionInt(*dataMgr, "NumberInSequence", number))) m_numberInSequence = number;
  }
  if (rebuilt) m_changed = true;
  return true;
}

}  // namespace Otpf
