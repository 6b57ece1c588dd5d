/*
 * Moves driver settings between the device model manager and flat little-endian byte blocks, and
 * edits a set of margins kept per paper size. The tables at the top translate the item numbers
 * used in a block to the manager's ids and back. A block read starts with the size query, because
 * the read accepts just that exact size; the write checks the whole layout before it changes a
 * setting. The margin part needs its entry names loaded first. After that, one working set of four
 * margins passes between the caller's bytes and the options of the entry whose paper key matches.
 */
#include "pf/ddm/DdmEscapeItems.h"

#include <algorithm>
#include <cstring>
#include <list>
#include <optional>
#include <span>
#include <string>
#include <vector>

#include "pf/common/LittleEndian.h"
#include "pf/constraint/SettingQueries.h"
#include "pf/ddm/DdmAdapter.h"
#include "pf/ddm/DdmEscapeInterface.h"
#include "pf/model/DeviceModelMgr.h"
#include "pf/model/ModelQueries.h"

namespace Otpf {

namespace {

// Item numbers and ids rise together inside a run.
struct NumberRun {
  WORD first;
  WORD last;
  // Id of the run's first number; the others follow by their distance from it. In {415, 434, 1834}
  // number 420 is five past the start and gives id 1839.
  WORD firstId;
};
// The bounds let a search pass over a whole row without looking at its runs. A row may have holes
// that no run covers, such as 570 in the row 513 to 578.
struct NumberRow {
  WORD first;
  WORD last;
  std::span<const NumberRun> runs;
};

// A run ends wherever the id stops rising in step with the number. Number 336 has id 336, 337
// jumps to 1829, and 338 is back at 338, which takes three runs.
constexpr NumberRun kRow1[] = {{1, 25, 1}};
constexpr NumberRun kRow2[] = {{257, 288, 257}, {289, 290, 1832}, {291, 303, 291}};
constexpr NumberRun kRow3[] = {{304, 336, 304}, {337, 337, 1829}, {338, 346, 338}, {347, 347, 1831}, {348, 351, 348}};
constexpr NumberRun kRow4[] = {{352, 377, 352}, {378, 378, 1830}, {379, 399, 379}};
constexpr NumberRun kRow5[] = {{400, 414, 400}, {415, 434, 1834}, {435, 447, 435}};
constexpr NumberRun kRow6[] = {{4097, 4104, 448}, {4105, 4129, 458}};
constexpr NumberRun kRow7[] = {{449, 462, 1281}, {463, 463, 4129}, {464, 499, 1296}, {500, 512, 1335}};
constexpr NumberRun kRow8[] = {{961, 980, 1348}, {984, 985, 1371}, {988, 988, 1375}};
constexpr NumberRun kRow9[] = {
    {513, 548, 1793}, {549, 552, 1855}, {553, 568, 1861}, {569, 569, 1878}, {571, 578, 1880}};
constexpr NumberRun kRow10[] = {{2305, 2560, 2305}};
constexpr NumberRun kRow11[] = {{769, 800, 4097}, {801, 810, 4353}, {811, 812, 4366}, {813, 822, 4130},
                                {823, 823, 4368}, {824, 825, 4140}, {826, 826, 4369}, {827, 829, 4142},
                                {830, 831, 4370}, {832, 832, 4145}};
constexpr NumberRun kRow12[] = {{897, 928, 4609}};
constexpr NumberRun kRow13[] = {{1025, 1025, 5121}, {1026, 1026, 1333}, {1027, 1027, 5123}, {1028, 1028, 1332},
                                {1029, 1029, 4365}, {1030, 1031, 5126}, {1032, 1032, 1334}, {1033, 1036, 5129},
                                {1037, 1037, 456},  {1038, 1042, 5134}, {1043, 1044, 1859}, {1045, 1054, 5141},
                                {1055, 1055, 457},  {1056, 1057, 5152}, {1058, 1058, 4363}, {1059, 1061, 5155},
                                {1062, 1062, 4364}, {1063, 1119, 5159}};
constexpr NumberRun kRow14[] = {{1281, 1281, 8201}, {1297, 1298, 8202}, {1307, 1310, 8204}, {1311, 1320, 5889},
                                {1321, 1330, 5909}, {1331, 1340, 5929}, {1341, 1415, 6145}, {1416, 1425, 6401},
                                {1426, 1429, 8208}, {1430, 1439, 5899}, {1536, 1545, 5919}, {1546, 1555, 5939},
                                {1556, 1556, 8212}, {1557, 1661, 6220}, {1662, 1671, 6411}, {1672, 1674, 8213}};
constexpr NumberRun kRow15[] = {{36865, 36868, 29186}, {36869, 36869, 29185}, {36870, 36874, 29190}};
constexpr NumberRun kRow16[] = {{8193, 8198, 29195}, {8199, 8215, 29202}, {8216, 8216, 29221}, {8217, 8231, 29231},
                                {8232, 8233, 29247}, {8234, 8239, 29252}, {8240, 8241, 29259}, {8242, 8242, 29262},
                                {8243, 8244, 29264}, {8245, 8272, 29275}, {8273, 8274, 29304}, {8275, 8278, 29307},
                                {9473, 9473, 29201}, {9474, 9475, 29219}, {9476, 9484, 29222}, {9485, 9485, 29246},
                                {9486, 9488, 29249}, {9489, 9489, 29258}, {9490, 9490, 29261}, {9491, 9491, 29263},
                                {9492, 9500, 29266}, {9501, 9501, 29303}, {9502, 9502, 29306}};

// The rows are not sorted by number, but their ranges do not overlap. TranslateItemNumber depends
// on that, and RowsAreSound does not test it, so check it by hand when adding a row.
constexpr NumberRow kNumberRows[] = {
    {1, 25, kRow1},       {257, 303, kRow2},    {304, 351, kRow3},      {352, 399, kRow4},
    {400, 447, kRow5},    {4097, 4129, kRow6},  {449, 512, kRow7},      {961, 988, kRow8},
    {513, 578, kRow9},    {2305, 2560, kRow10}, {769, 832, kRow11},     {897, 928, kRow12},
    {1025, 1119, kRow13}, {1281, 1674, kRow14}, {36865, 36874, kRow15}, {8193, 9502, kRow16},
};

constexpr bool RowsAreSound() {
  for (const NumberRow& row : kNumberRows) {
    // Starting at 0 with a strict comparison also bars a run from containing number 0, which stays
    // free to mean "no item".
    WORD previous = 0;
    for (const NumberRun& run : row.runs) {
      if (run.first > run.last || run.first < row.first || run.last > row.last || run.first <= previous) return false;
      // Keeps the last id of a run within a WORD, so the casts in the two translations lose
      // nothing.
      if (run.firstId + (run.last - run.first) > 0xFFFF) return false;
      previous = run.last;
    }
  }
  return true;
}
static_assert(std::size(kNumberRows) == 16);
static_assert(RowsAreSound(), "runs lie inside their row, in rising order");

// Scrambled passwords.
constexpr WORD kHiddenItems[] = {0x742, 0x1427, 0x1428, 0x1429, 0x1437, 0x143D, 0x143E, 0x1441};

// Items the block request treats apart.
constexpr WORD kOutputColorItem = 0x10E;
constexpr WORD kInstalledMemoryItem = 0x1103;
constexpr WORD kItem2012 = 0x2012;
constexpr WORD kColorModeItem = 0x724B;
constexpr WORD kPaperSizeNumber = 8;
constexpr WORD kOutputColorNumber = 270;
constexpr WORD kColorSwitchNumber = 9490;
constexpr WORD kInstalledMemoryNumber = 803;
constexpr WORD kItem2012Number = 1428;

// These lists hold item numbers, not ids; 455, for example, has to be translated to 1287 before it
// is looked up in the manager.
constexpr WORD kListType2[] = {297, 299, 300, 301, 302, 303, 304, 455, 456};
constexpr WORD kListType4[] = {545, 546, 547, 548};

constexpr const char kNotDefined[] = "NotDefined";
constexpr const char kOtherSizeTag[] = "_OtherSize";
constexpr const char kPaperSizeTag[] = "_PaperSize";
constexpr const char kOtherSizeEntry[] = "MarginsEntry_OtherSize";

// The size a value takes in the block; 0 for a class the block cannot carry.
DWORD ValueBytes(DWORD storageClass, DWORD itemSize) {
  switch (storageClass) {
    case kDdmStoredNumber:
      return sizeof(LONG);
    case kDdmStoredText:
      return itemSize;
    case kDdmStoredRecord:
      return kDdmLogfontSize;
    default:
      return 0;
  }
}

// The ids the block carries, in the manager's order.
std::vector<WORD> BlockIds(IDeviceModelMgr* manager) {
  // Size query and read both take their ids from here, so they leave out the same hidden items and
  // agree on the entry count.
  std::vector<WORD> ids;
  manager->GetDeviceDataItems().GetDdmIds(ids);
  std::erase_if(ids, IsHiddenEscapeItem);
  return ids;
}

}  // namespace

// Returns 0 for a number without an item. Number 1427 lies in the run {1426, 1429, 8208} and
// becomes 8209, while 982 falls in a hole of its row and becomes 0.
WORD TranslateItemNumber(WORD number) {
  for (const NumberRow& row : kNumberRows) {
    if (number < row.first || number > row.last) continue;
    for (const NumberRun& run : row.runs)
      if (number >= run.first && number <= run.last) return static_cast<WORD>(run.firstId + (number - run.first));
    // No other row can cover this number, so a miss inside the matching row ends the search.
    return 0;
  }
  return 0;
}

// Inverse of TranslateItemNumber. Rows are ordered by number and not by id, so all runs have to be
// searched; no id occurs in two runs, which makes the first hit the only one. Id 1839 gives 1834 +
// 5 in the id range and so number 420.
WORD ItemNumberOfId(WORD id) {
  if (id == 0) return 0;
  for (const NumberRow& row : kNumberRows)
    for (const NumberRun& run : row.runs)
      if (id >= run.firstId && id <= run.firstId + (run.last - run.first))
        return static_cast<WORD>(run.first + (id - run.firstId));
  return 0;
}

bool IsHiddenEscapeItem(WORD id) {
  return std::find(std::begin(kHiddenItems), std::end(kHiddenItems), id) != std::end(kHiddenItems);
}

// Sums the head, one fixed entry per id and the bytes of each value. An item whose class the block
// cannot carry still counts as an entry with no value bytes, though GetItems gives up when it
// meets one.
LONG GetItemsSize(const DdmItemTarget& target, DWORD* size) {
  if (target.manager == nullptr || size == nullptr) return kDdmEscFailure;
  // Summed in 64 bits, so that a total too large for the DWORD result is seen and refused instead
  // of wrapping to a small size.
  uint64_t total = kItemBlockHead;
  for (const WORD id : BlockIds(target.manager)) {
    DWORD storageClass = 0xFFFFFFFF;
    const DWORD itemSize = target.manager->GetDeviceDataItems().GetDdmValueKind(id, &storageClass);
    total += kItemEntrySize + ValueBytes(storageClass, itemSize);
  }
  if (total > 0xFFFFFFFF) return kDdmEscFailure;
  *size = static_cast<DWORD>(total);
  return kDdmEscDone;
}

// Fills the block front to back with two cursors: entry steps through the fixed-size table and
// offset through the value area behind it. After a failure inside the loop the buffer is left
// partly filled and without its count.
LONG GetItems(const DdmItemTarget& target, BYTE* data, DWORD capacity) {
  DWORD needed = 0;
  if (GetItemsSize(target, &needed) != kDdmEscDone || data == nullptr || capacity != needed) return kDdmEscFailure;
  const std::vector<WORD> ids = BlockIds(target.manager);
  // The count field in the head is 16 bits wide.
  if (ids.size() > 0xFFFF) return kDdmEscFailure;
  const uint64_t dataAt = kItemBlockHead + uint64_t{kItemEntrySize} * ids.size();
  if (dataAt > capacity) return kDdmEscFailure;
  // Clears the bytes that no field below writes, so that old buffer contents do not reach the
  // caller.
  std::memset(data, 0, capacity);
  uint64_t offset = 0;
  BYTE* entry = data + kItemBlockHead;
  for (const WORD id : ids) {
    DWORD storageClass = 0xFFFFFFFF;
    const DWORD itemSize = target.manager->GetDeviceDataItems().GetDdmValueKind(id, &storageClass);
    const DWORD bytes = ValueBytes(storageClass, itemSize);
    WORD kind = 0;
    std::vector<BYTE> value(bytes, 0);
    switch (storageClass) {
      case kDdmStoredNumber: {
        kind = kItemValueNumber;
        // The result of the read is not tested; an item that stores nothing here goes into the
        // block as 0, which SetItems takes into account when the block comes back.
        LONG number = 0;
        target.manager->GetDeviceDataItems().GetDdmValue(target.devmode, target.devmodeSize, id, &number);
        WriteLe32(value.data(), static_cast<DWORD>(number));
        break;
      }
      case kDdmStoredText: {
        kind = kItemValueText;
        if (bytes != 0) {
          DWORD length = bytes;
          target.manager->GetDeviceDataItems().GetDdmStringA(target.devmode, target.devmodeSize, id,
                                                             reinterpret_cast<char*>(value.data()), &length);
          value.back() = 0;  // the reported text never runs past its entry
        }
        break;
      }
      case kDdmStoredRecord: {
        kind = kItemValueRecord;
        LOGFONTA record{};
        target.manager->GetDeviceDataItems().GetDdmRecordA(id, &record);
        // The buffer holds kDdmLogfontSize bytes, so that constant must not be smaller than the
        // structure copied here.
        std::memcpy(value.data(), &record, sizeof record);
        break;
      }
      default:
        return kDdmEscFailure;
    }
    // The sizes were asked from the manager a second time, after the capacity was settled. A value
    // that has grown since then stops the read before it passes the end of the buffer.
    if (dataAt + offset + bytes > capacity) return kDdmEscFailure;
    WriteLe16(entry, ItemNumberOfId(id));
    WriteLe16(entry + 2, kind);
    WriteLe32(entry + 4, bytes);
    // The offset counts from the start of the value area, not from the start of the block.
    WriteLe32(entry + 8, static_cast<DWORD>(offset));
    if (bytes != 0) std::memcpy(data + dataAt + offset, value.data(), bytes);
    offset += bytes;
    entry += kItemEntrySize;
  }
  WriteLe16(data, static_cast<WORD>(ids.size()));
  WriteLe32(data + 4, static_cast<DWORD>(offset));
  return kDdmEscDone;
}

// Runs in three stages: check the layout, write the entries in block order, then settle paper size
// and colour, which depend on more than one entry. Entries already written stay written when a
// later one is refused. With psCore set, the installed memory and 0x2012 items get no special
// treatment.
LONG SetItems(const DdmItemTarget& target, const BYTE* data, DWORD size, bool psCore) {
  if (target.manager == nullptr || data == nullptr || size < kItemBlockHead) return kDdmEscFailure;
  const DWORD count = ReadLe16(data);
  const DWORD dataBytes = ReadLe32(data + 4);
  const uint64_t dataAt = kItemBlockHead + uint64_t{kItemEntrySize} * count;
  // The block must fill the given size exactly, with no bytes left over; the checks below rely on
  // the value area being dataBytes long.
  if (dataAt + dataBytes != size) return kDdmEscFailure;
  const BYTE* area = data + dataAt;
  // Every value lies inside the data area at the size its kind has, or
  // nothing is written.
  for (DWORD i = 0; i < count; ++i) {
    const BYTE* entry = data + kItemBlockHead + kItemEntrySize * i;
    const WORD kind = ReadLe16(entry + 2);
    const DWORD valueSize = ReadLe32(entry + 4);
    // Added in 64 bits: an offset of 0xFFFFFFFF with size 4 would wrap to 3 in 32 bits and pass
    // the test. Text of any length, even zero, is accepted, and so is an unknown kind, which the
    // write loop then passes over.
    if (uint64_t{ReadLe32(entry + 8)} + valueSize > dataBytes) return kDdmEscFailure;
    if ((kind == kItemValueNumber && valueSize != sizeof(LONG)) ||
        (kind == kItemValueRecord && valueSize != kDdmLogfontSize)) {
      return kDdmEscFailure;
    }
  }
  IDeviceModelMgr* manager = target.manager;
  DEVMODEW* devmode = target.devmode;
  const DWORD dmSize = target.devmodeSize;

  // Has to be read before the loop, since an entry for number 270 overwrites the setting and the
  // old value may be needed to put it back.
  LONG oldColor = 0;
  manager->GetDeviceDataItems().GetDdmValue(devmode, dmSize, kOutputColorItem, &oldColor);
  // Values as they stood before any write. An entry that brings the same value again is skipped
  // below without calling the manager; when the read failed the optional stays empty and the entry
  // is written like any other.
  std::optional<LONG> memory;
  std::optional<LONG> item2012;
  if (!psCore) {
    LONG value = 0;
    if (SUCCEEDED(manager->GetDeviceDataItems().GetDdmValue(devmode, dmSize, kInstalledMemoryItem, &value)))
      memory = value;
    if (SUCCEEDED(manager->GetDeviceDataItems().GetDdmValue(devmode, dmSize, kItem2012, &value))) item2012 = value;
  }
  std::optional<LONG> pendingColor;
  std::optional<LONG> colorSwitch;
  std::optional<LONG> paperSize;
  // One refused value does not stop the others; the answer says it.
  bool refused = false;

  for (DWORD i = 0; i < count; ++i) {
    const BYTE* entry = data + kItemBlockHead + kItemEntrySize * i;
    const WORD number = ReadLe16(entry);
    const WORD kind = ReadLe16(entry + 2);
    const DWORD valueSize = ReadLe32(entry + 4);
    const DWORD offset = ReadLe32(entry + 8);
    const BYTE* value = area + offset;
    const WORD id = TranslateItemNumber(number);
    if (id == 0 && (kind == kItemValueNumber || kind == kItemValueText || kind == kItemValueRecord)) {
      // Number 0 is what a read gives an item without a number: nothing
      // the caller can change. Any other number that names no item is
      // refused.
      refused = refused || number != 0;
      continue;
    }
    switch (kind) {
      case kItemValueNumber: {
        LONG v = static_cast<LONG>(ReadLe32(value));
        if (!psCore && ((number == kInstalledMemoryNumber && memory && v == *memory) ||
                        (number == kItem2012Number && item2012 && v == *item2012))) {
          continue;
        }
        // The value is still written below; this only remembers that the colour changed to one of
        // 4 to 9. The decision waits until the loop ends, because the entry for number 9490 may
        // come later in the block.
        if (number == kOutputColorNumber && v != oldColor && v >= 4 && v <= 9) pendingColor = v;
        if (number == kColorSwitchNumber) colorSwitch = v;
        if (FAILED(manager->GetDeviceDataItems().SetDdmValue(devmode, dmSize, id, v))) {
          // A block read, changed and written back carries items that take
          // no writes (versions, the device's own values): the value a read
          // of the block gives (0 for an item that cannot be read) is no
          // refusal.
          LONG held = 0;
          if (FAILED(manager->GetDeviceDataItems().GetDdmValue(devmode, dmSize, id, &held))) held = 0;
          if (held != v) refused = true;
        }
        // Remembered even when the write was refused, so the value gets a second try after the
        // loop.
        if (number == kPaperSizeNumber) paperSize = v;
        break;
      }
      case kItemValueText: {
        // Read up to its zero or the end of its entry, whichever comes first.
        const auto* text = reinterpret_cast<const char*>(value);
        if (FAILED(manager->GetDeviceDataItems().SetDdmStringA(devmode, dmSize, id, text, valueSize))) {
          const std::string given(text, strnlen(text, valueSize));
          // Two bytes longer than the given text: "A4" gets 4 bytes, room for its two characters,
          // the closing zero and one more.
          std::vector<char> held(given.size() + 2, 0);
          DWORD length = static_cast<DWORD>(held.size());
          if (FAILED(manager->GetDeviceDataItems().GetDdmStringA(devmode, dmSize, id, held.data(), &length)))
            std::fill(held.begin(), held.end(), '\0');
          if (given != held.data()) refused = true;
        }
        break;
      }
      case kItemValueRecord: {
        LOGFONTA record;
        // Copied to a local because the value may start at any byte offset in the block, while the
        // structure needs its own alignment.
        std::memcpy(&record, value, sizeof record);
        if (FAILED(manager->GetDeviceDataItems().SetDdmRecordA(id, &record))) {
          LOGFONTA held{};
          if (FAILED(manager->GetDeviceDataItems().GetDdmRecordA(id, &held))) held = LOGFONTA{};
          // Compares all bytes of the structure, including those behind the closing zero of the
          // face name, so two records with the same visible font can still differ here.
          if (std::memcmp(&held, &record, sizeof record) != 0) refused = true;
        }
        break;
      }
      default:
        break;
    }
  }
  // Written again once all entries have been applied, so its place in the block does not decide
  // the outcome. The result of this write does not affect the answer.
  if (paperSize)
    manager->GetDeviceDataItems().SetDdmValue(devmode, dmSize, TranslateItemNumber(kPaperSizeNumber), *paperSize);
  if (pendingColor) {
    // Without a switch value of 1 in the same block the new colour does not stand, and the value
    // from before the call returns.
    if (!colorSwitch || *colorSwitch != 1) {
      manager->GetDeviceDataItems().SetDdmValue(devmode, dmSize, kOutputColorItem, oldColor);
    } else {
      // The output colour keeps its new value and the mode item follows it: 4 gives 0, 5 gives 1,
      // and so on up to 9, which gives 5.
      manager->GetDeviceDataItems().SetDdmValue(devmode, dmSize, kColorModeItem,
                                                *pendingColor == 4 ? 0 : *pendingColor - 4);
    }
  }
  return refused ? kDdmEscUnknownParameter : kDdmEscDone;
}

namespace {

// Type 2 is cut down to the numbers whose id the manager lists, in the order of the table, and may
// come out empty. Type 4 is a fixed list for which the manager is not asked.
std::vector<WORD> ItemNumberList(const DdmItemTarget& target, DWORD type) {
  std::vector<WORD> numbers;
  if (type == 2) {
    std::vector<WORD> ids;
    target.manager->GetDeviceDataItems().GetDdmIds(ids);
    for (const WORD number : kListType2)
      if (std::find(ids.begin(), ids.end(), TranslateItemNumber(number)) != ids.end()) numbers.push_back(number);
  } else if (type == 4) {
    numbers.assign(std::begin(kListType4), std::end(kListType4));
  }
  return numbers;
}

}  // namespace

// The size is in bytes, two per number; type 4 gives 8.
LONG GetItemNumberListSize(const DdmItemTarget& target, DWORD type, DWORD* size) {
  if (target.manager == nullptr || size == nullptr || (type != 2 && type != 4)) return kDdmEscFailure;
  *size = static_cast<DWORD>(sizeof(WORD) * ItemNumberList(target, type).size());
  return kDdmEscDone;
}

// An unknown type is tested first and has its own answer here, whereas the size query reports it
// as a plain failure. A capacity of 0 fails even when the list is empty; a larger buffer than
// needed is accepted, and the bytes past the list are left alone.
LONG GetItemNumberList(const DdmItemTarget& target, DWORD type, BYTE* out, DWORD capacity) {
  if (type != 2 && type != 4) return kDdmEscUnknownListType;
  if (target.manager == nullptr || out == nullptr || capacity == 0) return kDdmEscFailure;
  const std::vector<WORD> numbers = ItemNumberList(target, type);
  if (capacity < sizeof(WORD) * numbers.size()) return kDdmEscBufferTooSmall;
  for (size_t i = 0; i < numbers.size(); ++i) WriteLe16(out + 2 * i, numbers[i]);
  return kDdmEscDone;
}

// Margin entries.

void CDdmMarginEntries::Load(IDeviceModelMgr* manager) {
  // Cleared before anything can fail, so after a failed load the object has no entries instead of
  // those of an earlier manager.
  m_names.clear();
  if (manager == nullptr) return;
  std::list<std::string> names;
  if (SUCCEEDED(Otpf::GetOptionNameList(*manager, "MarginsEntryList", names, 0)))
    m_names.assign(names.begin(), names.end());
}

namespace {

// The paper key of a used entry's value; empty when it has none.
std::string PaperKey(IDeviceModelMgr* manager, const std::string& option) {
  const std::string key = GetPaperSizeDmNumber(manager, option);
  // Key "0" is reserved for the other-size entry, so a paper that maps to it is treated as having
  // no key.
  return key == "0" ? std::string() : key;
}

}  // namespace

// Must select entries by the same tests as GetMarginPapers, or the size and the list drift apart.
// Entries that cannot be read are left out of the count, while Walk gives up on them.
LONG CDdmMarginEntries::GetMarginPapersSize(const DdmItemTarget& target, DWORD* size) const {
  if (target.manager == nullptr || size == nullptr) return kDdmEscFailure;
  // The fixed tail: "0" with its zero, plus the zero that ends the list. Papers "9" and "11" add 2
  // and 3 bytes, which makes 8.
  uint64_t total = 3;
  for (const std::string& name : m_names) {
    if (name == kOtherSizeEntry) continue;
    std::string value;
    if (FAILED(target.manager->GetOptionString(name, value)) || value == kNotDefined) continue;
    const std::string key = PaperKey(target.manager, value);
    if (!key.empty()) total += key.size() + 1;
  }
  *size = static_cast<DWORD>(std::min<uint64_t>(total, 0xFFFFFFFF));
  return kDdmEscDone;
}

// Writes the keys as zero-terminated strings, closed by an empty one: "9", "11" and "0" become 9\0
// 11\0 0\0 \0. The "0" is always added, whether or not an other-size entry was loaded.
LONG CDdmMarginEntries::GetMarginPapers(const DdmItemTarget& target, BYTE* out, DWORD capacity) const {
  DWORD needed = 0;
  if (GetMarginPapersSize(target, &needed) != kDdmEscDone) return kDdmEscFailure;
  if (out == nullptr || capacity < needed) return kDdmEscBufferTooSmall;
  std::string list;
  for (const std::string& name : m_names) {
    if (name == kOtherSizeEntry) continue;
    std::string value;
    if (FAILED(target.manager->GetOptionString(name, value)) || value == kNotDefined) continue;
    const std::string key = PaperKey(target.manager, value);
    if (!key.empty()) list.append(key).push_back('\0');
  }
  list.append("0").push_back('\0');
  list.push_back('\0');
  // The keys are read from the manager again after the size was taken, so the finished list is
  // measured once more before the copy.
  if (list.size() > capacity) return kDdmEscFailure;
  std::memcpy(out, list.data(), list.size());
  return kDdmEscDone;
}

// Turns the loaded names into entries with a key and the prefix of their margin options. With
// keepFree, unassigned slots are included and recognised by their empty key. The caller must have
// checked the manager for null. One unreadable option makes the whole walk fail.
bool CDdmMarginEntries::Walk(const DdmItemTarget& target, std::vector<Entry>& entries, bool keepFree) const {
  entries.clear();
  for (const std::string& name : m_names) {
    Entry entry;
    entry.name = name;
    if (name.find(kOtherSizeTag) != std::string::npos) {
      // The other-size margins sit under the plain prefix, as in "Margins_Left", not under the
      // entry's own name.
      entry.prefix = "Margins";
      entry.key = "0";
      entry.other = true;
    } else if (const size_t at = name.find(kPaperSizeTag); at != std::string::npos) {
      // The text before the tag also names the margin options: an entry "X_PaperSize" has its
      // margins in "X_Left", "X_Top" and so on.
      entry.prefix = name.substr(0, at);
      std::string value;
      if (FAILED(target.manager->GetOptionString(name, value))) return false;
      if (value == kNotDefined) {
        if (!keepFree) continue;
      } else {
        entry.key = PaperKey(target.manager, value);
        // The slot is taken by a paper without a key. It must not be added with an empty key, or
        // StoreMarginEntry would take it for a free one and overwrite it.
        if (entry.key.empty()) continue;
      }
    } else {
      continue;
    }
    entries.push_back(std::move(entry));
  }
  return true;
}

// Copies the stored margins for the key into the working set; "0" selects the other-size margins.
// Free slots are left out of the walk, so an empty key matches nothing and fails.
LONG CDdmMarginEntries::LoadMarginEntry(const DdmItemTarget& target, const std::string& key) {
  if (target.manager == nullptr) return kDdmEscFailure;
  std::vector<Entry> entries;
  if (!Walk(target, entries, false)) return kDdmEscFailure;
  for (const Entry& entry : entries)
    if (entry.key == key) return ReadMargins(target, entry.prefix);
  return kDdmEscFailure;
}

// Writes the working set to the entry that already has this key, and otherwise claims the first
// free slot. Looking for a match first keeps a paper from getting a second slot.
LONG CDdmMarginEntries::StoreMarginEntry(const DdmItemTarget& target, const std::string& key) {
  if (target.manager == nullptr) return kDdmEscFailure;
  std::vector<Entry> entries;
  if (!Walk(target, entries, true)) return kDdmEscFailure;
  for (const Entry& entry : entries)
    if (!entry.key.empty() && entry.key == key) return WriteMargins(target, entry.prefix);
  for (const Entry& entry : entries) {
    if (entry.other || !entry.key.empty()) continue;
    // Reached only when a slot is free; with all slots taken, even an unknown paper gets the plain
    // failure at the end.
    const std::string option = GetPaperSizeOptionOfDmNumber(target.manager, key);
    if (option == kNotDefined) return kDdmEscNoSuchPaper;
    // The slot is assigned before its margins are written, so it stays assigned to the paper if a
    // margin write then fails.
    if (FAILED(Otpf::SetOptionString(*target.manager, entry.name, option))) return kDdmEscFailure;
    return WriteMargins(target, entry.prefix);
  }
  return kDdmEscFailure;
}

// Only the paper assignment is cleared, the margin options keep their values. The slot then counts
// as free for StoreMarginEntry. The other-size entry is passed over, so key "0" cannot be removed.
LONG CDdmMarginEntries::RemoveMarginEntry(const DdmItemTarget& target, const std::string& key) {
  if (target.manager == nullptr) return kDdmEscFailure;
  std::vector<Entry> entries;
  if (!Walk(target, entries, false)) return kDdmEscFailure;
  for (const Entry& entry : entries) {
    if (entry.other || entry.key != key) continue;
    return SUCCEEDED(Otpf::SetOptionString(*target.manager, entry.name, kNotDefined)) ? kDdmEscDone : kDdmEscFailure;
  }
  return kDdmEscFailure;
}

namespace {

// The four margin features in the order of the current margins (left, top,
// right, bottom): turned by a quarter in landscape.
std::array<std::string, 4> MarginFeatures(const DdmItemTarget& target, const std::string& prefix) {
  const char* orientation = nullptr;
  // Anything but a clear "Portrait", a failed lookup included, takes the landscape order.
  const bool portrait = SUCCEEDED(target.manager->GetOptionFromDevmode(target.devmode, target.devmodeSize,
                                                                       "Orientation", &orientation)) &&
                        orientation != nullptr && std::string(orientation) == "Portrait";
  if (portrait) return {prefix + "_Left", prefix + "_Top", prefix + "_Right", prefix + "_Bottom"};
  // With stored margins left 1, top 2, right 3 and bottom 4, landscape gives left 4, top 1, right
  // 2 and bottom 3. Reading and writing share this order, so a set read and written back in the
  // same orientation lands where it came from.
  return {prefix + "_Bottom", prefix + "_Left", prefix + "_Top", prefix + "_Right"};
}

}  // namespace

LONG CDdmMarginEntries::ReadMargins(const DdmItemTarget& target, const std::string& prefix) {
  if (target.manager == nullptr) return kDdmEscFailure;
  const auto features = MarginFeatures(target, prefix);
  // Collected in a local first, so a failure halfway leaves the working set as it was.
  std::array<SHORT, 4> read{};
  for (size_t i = 0; i < features.size(); ++i) {
    LONG value = 0;
    if (FAILED(Otpf::GetOptionInt(*target.manager, features[i], value))) return kDdmEscFailure;
    read[i] = static_cast<SHORT>(value);
  }
  m_margins = read;
  return kDdmEscDone;
}

// Stops at the first margin that fails; those written before it keep their new values.
LONG CDdmMarginEntries::WriteMargins(const DdmItemTarget& target, const std::string& prefix) const {
  if (target.manager == nullptr) return kDdmEscFailure;
  const auto features = MarginFeatures(target, prefix);
  for (size_t i = 0; i < features.size(); ++i)
    if (FAILED(Otpf::SetOptionInt(*target.manager, features[i], m_margins[i]))) return kDdmEscFailure;
  return kDdmEscDone;
}

// Needs room for 8 bytes: left, top, right and bottom, two bytes each. A negative margin passes
// through WORD unchanged in its bits and SetCurrent turns it back.
void CDdmMarginEntries::GetCurrent(BYTE* out) const {
  for (size_t i = 0; i < m_margins.size(); ++i) WriteLe16(out + 2 * i, static_cast<WORD>(m_margins[i]));
}

// Changes the working set only; the options follow when StoreMarginEntry is called. Reads 8 bytes
// and does not check the pointer.
void CDdmMarginEntries::SetCurrent(const BYTE* in) {
  for (size_t i = 0; i < m_margins.size(); ++i) m_margins[i] = static_cast<SHORT>(ReadLe16(in + 2 * i));
}

}  // namespace Otpf
