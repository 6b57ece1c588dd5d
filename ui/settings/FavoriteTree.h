#pragma once
// The edit-settings dialog's read-only tree of what the selected saved
// setting prints with: one node per tab of the document sheet, below it the
// dialogs, groups and controls of the layout, and one leaf per feature
// labelled with a title, " : " and the setting's value. A leaf whose value
// the setting holds itself starts with "*", and every branch above such a
// leaf opens.
//
// While the tree is built the model holds the setting's values (under an
// option snapshot), so availability, hidden features and dependent texts
// are the setting's; the model gets its own values back afterwards.

#include <windows.h>

#include <initializer_list>
#include <memory>
#include <string>
#include <vector>

#include "pf/description/PreConfigInfo.h"
#include "ui/controls/TreeView.h"

namespace Otpf {

class CFavoriteDataCache;
class CSPElement;

// What the node creator is told about one layout item.
struct FavoriteLayoutItem {
  UINT32 layoutType = 0;
  std::string itemName;  // empty for a tab of the top level
  std::string feature;
  // The layout the item opens: the tab itself at the top level, the item
  // itself below a property sheet, else the dialog or menu of its feature's
  // "*Action:".
  std::string openedLayout;
};

// True for a feature whose value a saved setting holds: a few named ones,
// those with a keyword map, and those the description keeps in data.
bool IsStoredFeature(IDataMgr* dataMgr, const std::string& feature);

// Label helpers: every "%s" goes, and every "[" up to the first "]" after it.
WString StripTitlePlaceholders(const WString& text);
// The non-zero "SeparatorLocation01" to "SeparatorLocation20" of the
// setting, joined by ",".
WString JoinSeparatorLocations(CFavoriteDataCache* cache);

// One item of a tree-view as a reader sees it, in display order.
struct TreeViewLine {
  int depth = 0;  // 0 for a top item
  WString text;
  bool branch = false;  // it has children
  bool open = false;    // expanded
};
// Every item of the tree-view, walked with a stack (no recursion).
void ReadTreeViewLines(HWND tree, std::vector<TreeViewLine>& lines);

class CNodeItem_Favorite : public CNodeItem {
 public:
  CNodeItem_Favorite(Otui::CSystemUIInfo* info, IDataMgr* dataMgr, HWND dialog, std::string name, HWND tree,
                     CFavoriteDataCache* cache);
  ~CNodeItem_Favorite() override;

  void InsertNode(HTREEITEM parent) override;
  void CreateChildren() override;
  // The label (grouping nodes: the layout item's title, no value).
  WString MakeNodeText() override;

  virtual bool IsMarked() const { return m_marked; }
  virtual void SetMarked(bool marked) { m_marked = marked; }
  virtual void CollectChildItems(std::vector<FavoriteLayoutItem>& items);

  // The title of a value label: the item's "*FavoriteName:" text, else the
  // feature's display name.
  bool GetNodeTitle(const std::string& feature, WString& title);
  bool IsEncryptedFeature(const std::string& feature);

  CFavoriteDataCache* GetCache() const { return m_cache; }
  int GetLevel() const { return m_level; }
  void SetLevel(int level) { m_level = level; }
  // The layout item that opens the dialog or menu this node stands for,
  // whose title names the node when the opened layout has none.
  void SetOpener(std::string itemName) { m_opener = std::move(itemName); }

 protected:
  // The keyed text that belongs to this node, without accelerator marks.
  WString DisplayForm(const WString& text);
  // "*" and the node's mark when the setting holds the value itself.
  WString MarkFor(bool isDefault);
  // The display form of an option's display name; "unknown" of a paper
  // size is shown as nothing.
  WString OptionText(const std::string& feature, const std::string& option);
  std::string NodeFeature();
  // The grouping label: "*FavoriteName:", else "*rcNameID:", else the
  // title the sheet shows the layout under; else the title of the item
  // that opens it.
  WString GroupText();

  CFavoriteDataCache* m_cache;

 private:
  // The first of the kinds of title resources the layout item has, loaded.
  bool LoadLayoutTitle(const std::string& layoutName, std::initializer_list<const char*> kinds, WString& text);

  std::string m_opener;
  bool m_marked = false;
  int m_level = 0;
  std::unique_ptr<CPreConfigInfo> m_preConfig;
};

#define OTPF_FAVORITE_NODE(Class)                 \
  class Class : public CNodeItem_Favorite {       \
   public:                                        \
    using CNodeItem_Favorite::CNodeItem_Favorite; \
    WString MakeNodeText() override;              \
  };
OTPF_FAVORITE_NODE(CNodeItem_Favorite_Text)
OTPF_FAVORITE_NODE(CNodeItem_Favorite_PickOne)
OTPF_FAVORITE_NODE(CNodeItem_Favorite_Number)
OTPF_FAVORITE_NODE(CNodeItem_Favorite_Number_FinishingSizeLengthAndWidth)
OTPF_FAVORITE_NODE(CNodeItem_Favorite_SeparatorLocations)
OTPF_FAVORITE_NODE(CNodeItem_Favorite_MixPageSize)
OTPF_FAVORITE_NODE(CNodeItem_Favorite_DelayedPrintTime)
OTPF_FAVORITE_NODE(CNodeItem_Favorite_ProfileName)
OTPF_FAVORITE_NODE(CNodeItem_Favorite_ImageOrder)
OTPF_FAVORITE_NODE(CNodeItem_Favorite_HFFont)
OTPF_FAVORITE_NODE(CNodeItem_Favorite_Density)
OTPF_FAVORITE_NODE(CNodeItem_Favorite_StapleInMenu_AtMixedSizeSettings)
OTPF_FAVORITE_NODE(CNodeItem_Favorite_PunchHoleInMenu_AtMixedSizeSettings)
OTPF_FAVORITE_NODE(CNodeItem_Favorite_PunchHolePositionAndStaplePosition)
OTPF_FAVORITE_NODE(CNodeItem_Favorite_AppSpecifiedColorWhenOutputColorGray)
#undef OTPF_FAVORITE_NODE

// A colour (component 0) and its red, green and blue children (1 to 3);
// a font (0) and its face name, size and style children (1, 2, 3).
class CNodeItem_Favorite_Color : public CNodeItem_Favorite {
 public:
  CNodeItem_Favorite_Color(Otui::CSystemUIInfo* info, IDataMgr* dataMgr, HWND dialog, std::string name, HWND tree,
                           CFavoriteDataCache* cache, UINT32 component)
      : CNodeItem_Favorite(info, dataMgr, dialog, std::move(name), tree, cache), m_component(component) {}
  void CreateChildren() override;
  WString MakeNodeText() override;

 private:
  UINT32 m_component;
};

class CNodeItem_Favorite_Font : public CNodeItem_Favorite {
 public:
  CNodeItem_Favorite_Font(Otui::CSystemUIInfo* info, IDataMgr* dataMgr, HWND dialog, std::string name, HWND tree,
                          CFavoriteDataCache* cache, UINT32 component)
      : CNodeItem_Favorite(info, dataMgr, dialog, std::move(name), tree, cache), m_component(component) {}
  void CreateChildren() override;
  WString MakeNodeText() override;

 private:
  UINT32 m_component;
};

// The special pages of the setting: the summary node of the tab or dialog,
// with one element node per page of the setting's list.
class CNodeItem_Favorite_SpecialPages : public CNodeItem_Favorite {
 public:
  CNodeItem_Favorite_SpecialPages(Otui::CSystemUIInfo* info, IDataMgr* dataMgr, HWND dialog, std::string name,
                                  HWND tree, CFavoriteDataCache* cache, const CSPElement* element)
      : CNodeItem_Favorite(info, dataMgr, dialog, std::move(name), tree, cache),
        m_summary(element == nullptr),
        m_element(element) {}
  bool Create(CToolTip* toolTip) override;
  void CreateChildren() override;
  WString MakeNodeText() override;

 private:
  bool m_summary;
  const CSPElement* m_element;
};

class CNodeItem_Favorite_MarginsEntry : public CNodeItem_Favorite {
 public:
  using CNodeItem_Favorite::CNodeItem_Favorite;
  bool Create(CToolTip* toolTip) override;
  WString MakeNodeText() override;
};

class CNodeItem_Favorite_MarginsEntryOtherSize : public CNodeItem_Favorite {
 public:
  using CNodeItem_Favorite::CNodeItem_Favorite;
  bool Create(CToolTip* toolTip) override;
  WString MakeNodeText() override;
};

// Decides for each layout item whether it gets a node, and of which class.
class CFavNodeCreator {
 public:
  CFavNodeCreator(Otui::CSystemUIInfo* info, IDataMgr* dataMgr, CFavoriteDataCache* cache)
      : m_info(info), m_dataMgr(dataMgr), m_cache(cache) {}
  virtual ~CFavNodeCreator() = default;

  // `component`: a colour or font component number, or a special-pages
  // element (as `element`); none for an item of the layout.
  virtual std::unique_ptr<CNodeItem_Favorite> CreateNode(HWND parent, const FavoriteLayoutItem& item, HWND tree,
                                                         const UINT32* component, const CSPElement* element = nullptr);
  virtual std::unique_ptr<CNodeItem_Favorite> CreateNodeByFeature(HWND parent, const FavoriteLayoutItem& item,
                                                                  HWND tree, const UINT32* component,
                                                                  const CSPElement* element);
  virtual std::unique_ptr<CNodeItem_Favorite> CreateNodeByInputType(HWND parent, const FavoriteLayoutItem& item,
                                                                    HWND tree);

 private:
  bool IsExcluded(const FavoriteLayoutItem& item);

  Otui::CSystemUIInfo* m_info;
  IDataMgr* m_dataMgr;
  CFavoriteDataCache* m_cache;
};

// The tree control "TV_D048_FavoriteTreeView": rebuilt whenever the
// dialog's current saved setting is another one.
class CTreeView_Favorite : public CTreeView {
 public:
  CTreeView_Favorite(Otui::CSystemUIInfo* info, IDataMgr* dataMgr, HWND dialog, std::string name, int style,
                     CFavoriteDataCache* cache);
  ~CTreeView_Favorite() override;

  bool Create(CToolTip* toolTip) override;
  LRESULT Init() override;
  LRESULT Update() override;
  int CheckChanges() override;
  WString MakeDisplayText() override;
  void CreateChildren() override;

  const WString& GetShownName() const { return m_shownName; }
  CFavoriteDataCache* GetCache() const { return m_cache; }

 private:
  CFavoriteDataCache* m_cache;
  WString m_shownName;
};

}  // namespace Otpf
