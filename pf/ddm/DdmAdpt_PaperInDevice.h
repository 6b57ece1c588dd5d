#pragma once
// The paper loaded in each tray slot of the device: size, feed direction,
// type, width, length and colour of up to twenty slots, mapped onto the
// per-tray features of the description ("PaperSize_Tray1" ...). Only slots
// 1 to 7 and slot 11 (as tray 8) have features; the tray composition hides
// trays 3 and 4 or 5 and 6, and a high-capacity feeder moves the items of
// slot 7 (and 11) up to the slots the device reports it under.

#include <vector>

#include "pf/ddm/DdmAdapter.h"
#include "pf/model/PaperFormRecord.h"

namespace Otpf {

enum class TrayPaperAttribute : BYTE { kSize = 1, kDirection, kType, kWidth, kLength, kColor };

// One item of the table: its id, tray slot (1 to 20) and attribute.
struct TrayPaperItem {
  WORD id;
  BYTE slot;
  TrayPaperAttribute attribute;
};

inline constexpr int kTraySlots = 20;
inline constexpr WORD kTrayPaperItemCount = 120;

// The item of an attribute and slot (1 to 20); 0 for a slot out of range.
WORD TrayPaperItemId(TrayPaperAttribute attribute, int slot);
// False for an id that is not in the table.
bool FindTrayPaperItem(WORD id, TrayPaperItem& item);
// The slot's feature of the attribute ("PaperWidth_Tray8" for slot 11);
// empty for a slot without one.
std::string TrayPaperFeature(TrayPaperAttribute attribute, int slot);

// Paper-size codes of the items.
inline constexpr LONG kTrayNoTray = 0;
inline constexpr LONG kTrayFirstForm = 262;      // forms 0 to 4: 262 to 266
inline constexpr LONG kTrayFifthForm = 287;      // forms 5 to 19: 287 to 301
inline constexpr LONG kTrayUndefinedSize = 273;  // "*Undefined"
inline constexpr LONG kTrayCustomSize = 275;     // "*Size:" or a form past the twentieth
inline constexpr LONG kTrayUndefinedType = 28;

class CDdmAdpt_PaperInDevice : public CDdmAdapter {
 public:
  explicit CDdmAdpt_PaperInDevice(IDeviceModelMgr* manager);

  // Slot by slot (1 to 15, then 16 to 20): width, length, size, direction,
  // type, colour.
  void GetIds(std::vector<WORD>& ids) override;
  HRESULT GetValue(const DEVMODEW* devmode, DWORD size, WORD id, LONG* value) override;
  HRESULT SetValue(DEVMODEW* devmode, DWORD size, WORD id, LONG value) override;
  // The values are open: true with an empty list.
  bool GetValueList(WORD id, std::vector<LONG>& values) override;

 protected:
  // The forms front's common forms, then the local ones.
  virtual bool LoadForms(std::vector<PaperFormRecord>& forms);

 private:
  // The feeder level: 0 without "HCFTray" options, 2 when they offer a
  // second feeder tray ("HCF2", "HCF2A3"), else 1.
  int FeederLevel();
  // The id as the current feeder option moves it.
  WORD SwapForFeeder(const DEVMODEW* devmode, DWORD size, WORD id);
  // The first "*DdmMap:" of the option as a number; the lookup's error when
  // there is none.
  HRESULT OptionMap(const char* feature, const std::string& option, LONG* number);
  // The first option of the feature (other than `skip`) whose map is the
  // value; empty when none.
  std::string OptionOfMap(const char* feature, LONG value, const char* skip = nullptr);

  HRESULT GetSize(const DEVMODEW* devmode, DWORD size, const TrayPaperItem& item, const std::string& feature,
                  bool fourTrayHC, int level, LONG* value);
  HRESULT GetDirection(const DEVMODEW* devmode, DWORD size, const std::string& feature, LONG* value);
  HRESULT GetMapped(const DEVMODEW* devmode, DWORD size, const std::string& feature, const char* list,
                    LONG undefined, LONG* value);
  HRESULT SetSize(DEVMODEW* devmode, DWORD size, int callerSlot, const std::string& feature, LONG value);
  HRESULT SetDirection(DEVMODEW* devmode, DWORD size, const std::string& feature, LONG value);
};

}  // namespace Otpf
