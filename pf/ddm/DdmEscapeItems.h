#pragma once
// What the escape interface object does with device-data items and margin
// entries: the item numbers of the outside program and their translation to
// item ids, the item block (all items of the devmode copy in one block), the
// item-number lists and the per-paper margin entries kept in features.
//
// Every length in a block comes from the outside program: entries, offsets
// and sizes are checked against the bytes the escape really handed in.
//
// Item block (little-endian): 0 count N (16-bit), 2 unused, 4 data bytes D,
// 8 N entries of 12 bytes {number 16, kind 16, size 32, offset 32}, then D
// bytes of values; kinds 1 number (4 bytes), 2 ANSI text, 3 narrow font
// record (60 bytes).

#include <windows.h>

#include <array>
#include <string>
#include <vector>
#include "pf/common/LittleEndian.h"

namespace Otpf {

class IDeviceModelMgr;

// The item id of an item number; 0 when the number names no item.
WORD TranslateItemNumber(WORD number);
// The first item number that translates to the id; 0 when none does.
WORD ItemNumberOfId(WORD id);

// Item ids whose values are scrambled passwords: never handed out in a
// block, still written from one.
bool IsHiddenEscapeItem(WORD id);

inline constexpr WORD kItemValueNumber = 1;
inline constexpr WORD kItemValueText = 2;
inline constexpr WORD kItemValueRecord = 3;
inline constexpr DWORD kItemBlockHead = 8;
inline constexpr DWORD kItemEntrySize = 12;

// The devmode copy the item requests read and write, and its manager.
struct DdmItemTarget {
  IDeviceModelMgr* manager = nullptr;
  DEVMODEW* devmode = nullptr;
  DWORD devmodeSize = 0;
};

// Results are the escape's request results.
LONG GetItemsSize(const DdmItemTarget& target, DWORD* size);
LONG GetItems(const DdmItemTarget& target, BYTE* data, DWORD capacity);
// Every value of the block is written that can be; when any was refused
// (a value the item does not take, an item number that names no item) the
// answer is -4, "unknown parameter value", so that the caller can tell.
LONG SetItems(const DdmItemTarget& target, const BYTE* data, DWORD size, bool psCore);

LONG GetItemNumberListSize(const DdmItemTarget& target, DWORD type, DWORD* size);
LONG GetItemNumberList(const DdmItemTarget& target, DWORD type, BYTE* out, DWORD capacity);

// The margin entries named by the options of "MarginsEntryList" and the
// object's current margins (left, top, right, bottom).
class CDdmMarginEntries {
 public:
  // Reads the entry names from the manager.
  void Load(IDeviceModelMgr* manager);

  LONG GetMarginPapersSize(const DdmItemTarget& target, DWORD* size) const;
  LONG GetMarginPapers(const DdmItemTarget& target, BYTE* out, DWORD capacity) const;
  LONG LoadMarginEntry(const DdmItemTarget& target, const std::string& key);
  LONG StoreMarginEntry(const DdmItemTarget& target, const std::string& key);
  LONG RemoveMarginEntry(const DdmItemTarget& target, const std::string& key);
  LONG ReadMargins(const DdmItemTarget& target, const std::string& prefix);
  LONG WriteMargins(const DdmItemTarget& target, const std::string& prefix) const;

  // The current margins as the 8 bytes of the request.
  void GetCurrent(BYTE* out) const;
  void SetCurrent(const BYTE* in);
  const std::array<SHORT, 4>& Current() const { return m_margins; }
  const std::vector<std::string>& Names() const { return m_names; }

 private:
  struct Entry {
    std::string name;
    std::string prefix;
    std::string key;  // empty for a free entry
    bool other = false;
  };
  // The entries in name order; false (a value unreadable) ends the walk.
  bool Walk(const DdmItemTarget& target, std::vector<Entry>& entries, bool keepFree) const;

  std::vector<std::string> m_names;
  std::array<SHORT, 4> m_margins{};
};

}  // namespace Otpf
