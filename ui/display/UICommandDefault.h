#pragma once
// The resets to the defaults of the device description: "Defaults" on a tab
// or dialog resets the settings that display shows, "DefaultAll" every
// setting of the sheet. Which features a reset may touch is decided here
// and shared with the saved-settings list: only features that hold a value,
// only those of the sheet's kind, never invocation features, header and
// footer settings while the user may change them, nor a few switches of the
// driver itself. Resets go through the constraint engine without messages.

#include <functional>
#include <list>
#include <string>
#include <vector>

#include <windows.h>
#include "pf/common/UICommand.h"
#include "pf/model/DataMgr.h"

namespace Otui {
class CSystemUIInfo;
}

namespace Otpf {

class CUICmd_DefaultBase : public CUICommand {
 public:
  using FeatureList = std::vector<std::string>;
  using LayoutList = std::list<std::string>;

  // `sheetKind`: 1 document sheet, 2 device sheet; `info` the sheet whose
  // special pages a reset empties (none without it).
  CUICmd_DefaultBase(IDataMgr* dataMgr, int sheetKind, Otui::CSystemUIInfo* info = nullptr)
      : m_dataMgr(dataMgr), m_sheetKind(sheetKind), m_info(info) {}

  virtual void ExcludeInvocationFeatures(FeatureList& features);
  virtual void KeepResettable(FeatureList& features);
  virtual void KeepMapped(FeatureList& features);
  // A keyword map of a core, or a stored value that is not "TEMPORARY".
  virtual bool IsPersistent(const std::string& feature);
  virtual void ResetFeatures(const FeatureList& features, bool throughConstraints);
  // "*DataType:" STR(n) or BYTE(n).
  virtual bool IsStringData(const std::string& feature);
  virtual bool IsByteData(const std::string& feature);
  // The wide text of the first "DefaultOption" value, or the empty text.
  virtual void ResetToDefault(const std::string& feature);
  virtual void ResetIfChanged(const std::string& feature, bool throughConstraints);
  // A keyword map, or a stored value that is not "NODATA".
  virtual bool HasStoredValue(const std::string& feature);
  virtual bool IsInvocationFeature(const std::string& feature);

  // On a document sheet the printer's properties go; on a device sheet only
  // they stay.
  void FilterBySheetKind(FeatureList& features);
  // n of "*DataType:" BYTE(n): the bytes the feature's value holds; 0 for
  // any other feature.
  DWORD ByteDataSize(const std::string& feature);
  void ExcludeExternalData(FeatureList& features);
  // The 17 header and footer features go while "IsEnableChangeHF" is "True".
  void ExcludeHeaderFooterFeatures(FeatureList& features);

  IDataMgr* GetDataMgr() const { return m_dataMgr; }
  int GetSheetKind() const { return m_sheetKind; }

 protected:
  // The first value of a feature attribute; false when the description has
  // no such attribute.
  bool FirstValue(const std::string& feature, const char* attribute, std::string& value);
  bool HasValue(const std::string& feature, const char* attribute, const char* value);
  bool IsListOf(const std::string& feature, const char* type);
  // The items of the "*DataType:" list when its first is `type` and it has
  // more; none otherwise.
  std::vector<std::string> DataTypeItems(const std::string& feature, const char* type);
  template <class Keep>
  void KeepIf(FeatureList& features, Keep keep);

  IDataMgr* m_dataMgr;
  int m_sheetKind;
  Otui::CSystemUIInfo* m_info;
};

// "Defaults" of one display: its features reset in two passes at most, so
// that what the first pass's constraints changed back can settle.
class CUICmd_Default : public CUICmd_DefaultBase {
 public:
  CUICmd_Default(IDataMgr* dataMgr, int sheetKind, const std::string& displayName,
                 Otui::CSystemUIInfo* info = nullptr)
      : CUICmd_DefaultBase(dataMgr, sheetKind, info), m_displayName(displayName) {}
  // 1.
  INT64 Execute() override;

  // The display with the special-pages dialogs' paper menus and, unless
  // the device speaks RZL, every layout below it when it is a tab.
  virtual void CollectDisplayLayouts(const std::string& displayName, LayoutList& layouts);
  // The features of a layout's items (menus, trees, nodes and groups
  // through their children), then the extra features of the layout.
  virtual void CollectLayoutFeatures(const std::string& layout, FeatureList& features);
  // Appends the features whose option differs from their first default;
  // answers how many.
  virtual size_t CollectChangedFeatures(const FeatureList& features, FeatureList& changed);
  virtual void BuildResetList(FeatureList& features);

 protected:
  // Up to two passes of the features still changed, through the engine.
  void ResetInTwoPasses(const FeatureList& features);
  // The tab names of both sheets, kept with the description.
  void GetSheetTabs(FeatureList& tabs);
  // Every layout below `layout` in the hierarchy, unsorted.
  void AppendLayoutsBelow(const std::string& layout, LayoutList& layouts);

  const std::string& m_displayName;

 private:
  void CollectLayoutFeaturesAt(const std::string& layout, FeatureList& features, int depth);
  bool HasChildren(const std::string& layout);
};

class CUICmd_Default_PrintPosition : public CUICmd_Default {
 public:
  using CUICmd_Default::CUICmd_Default;
  void BuildResetList(FeatureList& features) override;
};

class CUICmd_Default_TransparencySeparators : public CUICmd_Default {
 public:
  using CUICmd_Default::CUICmd_Default;
  void BuildResetList(FeatureList& features) override;
};

class CUICmd_Default_FuncID1646 : public CUICmd_Default {
 public:
  using CUICmd_Default::CUICmd_Default;
  void BuildResetList(FeatureList& features) override;
};

// The watermark tab: every layout below it, whatever the page language.
class CUICmd_Default_T014 : public CUICmd_Default {
 public:
  using CUICmd_Default::CUICmd_Default;
  void CollectDisplayLayouts(const std::string& displayName, LayoutList& layouts) override;
};

// The special-pages dialogs: their features less those the special-pages
// list decides.
class CUICmd_Default_SP : public CUICmd_Default {
 public:
  using CUICmd_Default::CUICmd_Default;
  INT64 Execute() override;
};

// "DefaultAll": every feature of the sheet in one plain pass, after three
// through the engine, then the description's open actions.
class CUICmd_DefaultAll : public CUICmd_DefaultBase {
 public:
  using CUICmd_DefaultBase::CUICmd_DefaultBase;
  // 1.
  INT64 Execute() override;
  virtual void CollectDisplayFeatures(FeatureList& features);
  virtual void RunOpenActions();
};

// Appends, once each, the features a layout keeps beside those its
// controls name: the separator pages behind their one line, the
// watermark's font and colour, the watermark tab's name.
void AppendExtraLayoutFeatures(const std::string& layout, std::vector<std::string>& features);

// The 17 header and footer features, in order.
const std::vector<std::string>& HeaderFooterFeatures();

// A name list derived once per device description and kept with it under
// `key`: made by `fill` on first use (and every time when the data
// manager reaches no description, or `fill` finds nothing).
void GetDerivedNameList(IDataMgr* dataMgr, const char* key, std::vector<std::string>& names,
                        const std::function<void(std::vector<std::string>&)>& fill);

}  // namespace Otpf
