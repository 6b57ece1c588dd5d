#pragma once
// The device-data items that the device description defines itself: a
// feature with a "*DdmMap:" is the item of that number, its options (by
// their own "*DdmMap:", "FormID" for the paper sizes) the item's values.

#include <map>
#include <string>
#include <vector>

#include <windows.h>

namespace Otpf {

class IDeviceModelMgr;

class CDdmFeature {
 public:
  // Reads "PDLKind" now: a later change does not change which items exist.
  explicit CDdmFeature(IDeviceModelMgr* manager);
  virtual ~CDdmFeature();
  CDdmFeature(const CDdmFeature&) = delete;
  CDdmFeature& operator=(const CDdmFeature&) = delete;

  // Appends, ascending, the ids of the items of that kind (4: of all).
  virtual void GetIds(std::vector<WORD>& ids, LONG kindFilter);
  // Empties the list, then: a PickOne item's option numbers in option order
  // (options without one skipped), an Integer item's minimum and maximum.
  virtual bool GetValueList(WORD id, std::vector<LONG>& values);
  virtual bool GetValueInfo(WORD id, std::string& feature, LONG* kind, DWORD* bytes);
  // The first option, in option order, that stands for the number.
  virtual bool NumberToOption(WORD id, LONG number, std::string& option);
  // PickOne items only.
  virtual bool OptionToNumber(WORD id, const std::string& option, LONG* number);

 private:
  struct Item {
    std::string feature;
    LONG kind;
    DWORD bytes;
  };

  // The item, loading the table when it is empty.
  const Item* Find(WORD id);
  void Load();
  bool OptionNumber(const std::string& feature, const std::string& option, LONG* number);

  IDeviceModelMgr* m_manager;
  std::string m_pdlKind;
  std::map<WORD, Item> m_items;
};

}  // namespace Otpf
