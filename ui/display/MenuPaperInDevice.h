#pragma once
// The paper the device reports in its trays, as menu items: one item per
// distinct paper (size, type and colour), the one that equals the current
// paper checked; a choice sets the paper size, type and colour (and the
// custom dimensions) to the tray's paper. The trays are read afresh each
// time the menu is made. The special-pages kind does the same for the paper
// of the special pages.

#include <string>
#include <vector>

#include "ui/display/PaperDisplayText.h"
#include "ui/display/Menu.h"

namespace Otpf {

// One tray's paper.
struct CTrayEntry {
  std::string size;  // an option keyword, or "SpecifySize" for a custom size
  std::string colour;
  std::string type;
  WString text;
  INT32 width = 0;   // custom size, micrometres
  INT32 length = 0;
};

// The largest custom tray dimension taken from the device, in micrometres.
inline constexpr INT32 kMaxTrayPaperMicrons = 10'000'000;

class CMenuItems_PaperInDevice : public CMenuItems {
 public:
  using CMenuItems::CMenuItems;

  void Build() override;
  bool OnCommand(UINT commandId) override;
  void SetUp() override;
  virtual void SetFeatureNames();
  virtual bool CollectTrayEntries();
  virtual void CollectOptionsWithCode(const std::string& feature, std::vector<std::string>& options, DWORD code);
  virtual bool IsEntryRestricted(const CTrayEntry& entry, const std::vector<std::string>& sizes,
                                 const std::vector<std::string>& types, const std::vector<std::string>& colours);
  virtual bool ReadTrayEntry(DWORD tray, CTrayEntry& entry);
  virtual bool MakeSizeText(const CTrayEntry& entry, WString& text);
  virtual bool MakeTypeText(const std::string& type, WString& text);
  virtual bool MakeColorText(const std::string& colour, WString& text);
  virtual bool MatchesTray(const CTrayEntry& entry);
  virtual bool ApplyTray(const CTrayEntry& entry);
  virtual bool ApplyOption(const std::string& feature, const std::string& option);

  const std::vector<CTrayEntry>& GetTrayEntries() const { return m_trays; }

  using CMenuItems::OnCommand;

 protected:
  static std::string MakeTrayKey(const char* prefix, DWORD tray) { return prefix + std::to_string(tray); }
  static bool ContainsOption(const std::string& option, const std::vector<std::string>& list);
  // The current option of a feature; false when it does not read or is
  // empty.
  bool ReadOption(const std::string& feature, std::string& option);

  std::string m_sizeFeature = "PaperSize";
  std::string m_colourFeature = "PaperColor";
  std::string m_typeFeature = "PaperType";
  // Where a tray's custom size goes, in 0.1 mm.
  std::string m_widthFeature = "CustomPageWidth";
  std::string m_lengthFeature = "CustomPageLength";
  std::vector<CTrayEntry> m_trays;
  WString m_sharedNames;
};

// The paper of a special page: the first set ("MI_SPPaperInDevice") or the
// back cover's ("MI_SPPaperInDevice2nd"), a custom size in the set's own
// size features. No tray shows checked while a no-change feature is "On".
// A pick ends the use of the set's tray-8 inserter; with "Both" covers it
// applies to both sets.
class CMenuItems_SPPaperInDevice : public CMenuItems_PaperInDevice {
 public:
  using CMenuItems_PaperInDevice::CMenuItems_PaperInDevice;
  void SetFeatureNames() override;
  bool MatchesTray(const CTrayEntry& entry) override;
  bool ApplyTray(const CTrayEntry& entry) override;

 private:
  void SetSetNames(bool second);
};

}  // namespace Otpf
