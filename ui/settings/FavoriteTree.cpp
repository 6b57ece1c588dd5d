/*
 * Builds the tree that shows what a saved setting contains. CTreeView_Favorite puts the setting's
 * values into the model for a while, creates one node per tab and lets each node find its children
 * from the layout, then restores the model. CFavNodeCreator chooses the class of a node:
 * exclusions first, then rules for particular features or items, then the input type. Nodes whose
 * Create returns false are dropped by their parent. The value cache is shared by the whole tree
 * and handed down from node to node. When the nodes are inserted, marks climb from the leaves, and
 * each marked branch is opened.
 */
#include "ui/settings/FavoriteTree.h"

#include <algorithm>
#include <exception>
#include <iterator>
#include <list>
#include <set>
#include <utility>

#include "pf/common/DocMon.h"
#include "pf/common/ProcessEnvironment.h"
#include "pf/constraint/CstStateInfo.h"
#include "pf/layout/DXDLayoutAccess.h"
#include "pf/model/DataQueries.h"
#include "pf/model/LayoutQueries.h"
#include "ui/display/UICommand.h"
#include "ui/settings/FavoriteDataCache.h"
#include "ui/specialpages/SPElement.h"
#include "ui/specialpages/SPStore.h"

namespace Otpf {
namespace {

// Dialogs and items that never show in the tree: the saved-settings dialogs
// themselves, the setting's name, the output tray's note and the dual-colour
// choices.
constexpr const char* kExcludedOpeners[] = {"DLG_D018_SaveSetting", "DLG_D019_LoadSetting", "DLG_D048_EditSetting",
                                            "DLG_D058_SaveSetting"};
constexpr const char* kExcludedItems[] = {"CMB_T003_SelectFavoriteName", "TXT_T016_OutputBin",
                                          "LST_T017_DualColorHue",       "RBN_T017_DualColorMode",
                                          "CMB_T011_DualColorHue",       "RBN_T011_DualColorMode"};
// These count as stored whatever their attributes say; IsStoredFeature tests them first.
constexpr const char* kAlwaysStored[] = {"SeparatorLocations", "MixPageSize", "Booklet", "WarningDisplaying"};

template <size_t N>
bool IsOneOf(const std::string& text, const char* const (&names)[N]) {
  return std::any_of(std::begin(names), std::end(names), [&](const char* name) { return text == name; });
}

// An empty feature, a failed query and an empty list all give an empty string, so callers cannot
// tell them apart.
std::string FirstValue(IDataMgr* dataMgr, const std::string& feature, const char* attribute) {
  std::vector<std::string> values;
  if (feature.empty() || FAILED(dataMgr->GetFeatureAttributeValues(feature, attribute, values)) || values.empty())
    return {};
  return values.front();
}

// The first action value is the verb and the second its target: "OpenDialog",
// "DLG_D045_SpecialPages" gives "DLG_D045_SpecialPages". Another verb, a missing target or an
// empty one gives an empty string, meaning that the feature opens nothing.
std::string OpenedLayoutOf(IDataMgr* dataMgr, const std::string& feature) {
  std::vector<std::string> action;
  if (feature.empty() || FAILED(dataMgr->GetFeatureAttributeValues(feature, "*Action:", action)) || action.size() < 2)
    return {};
  if ((action[0] == "OpenDialog" || action[0] == "OpenMenu") && !action[1].empty()) return action[1];
  return {};
}

// Items of these types are exempt from the duplicate check in CollectChildItems, since they hold
// other items and do not stand for one value.
bool IsGroupingType(UINT32 type) {
  switch (type) {
    case LayoutType_Node:
    case LayoutType_Tree:
    case LayoutType_Menu:
    case LayoutType_Tab:
    case LayoutType_PropSheet:
    case LayoutType_PropPage:
    case LayoutType_Dialog:
      return true;
    default:
      return false;
  }
}

// A range test, so it relies on the picture types lying together in the enumeration, from Bitmap
// to ClickIcon.
bool IsPictureType(UINT32 type) { return type >= LayoutType_Bitmap && type <= LayoutType_ClickIcon; }

// The document monitor is offered only where its client can be reached.
bool CanReachDocumentMonitor() {
  // The client is released at once; only whether a handle was given matters here.
  DocMonHandle client = DocMonInitializeSimple(0);
  DocMonUninitialize(client);
  return client != nullptr;
}

}  // namespace

// Appends the lines in the order the tree shows them, each parent before its children, and does
// not clear the vector first. An explicit stack replaces recursion: with roots A and B the stack
// holds B, A; A is taken, its children go on top, and B follows after all of them.
void ReadTreeViewLines(HWND tree, std::vector<TreeViewLine>& lines) {
  const auto next = [&](UINT relation, HTREEITEM item) {
    return reinterpret_cast<HTREEITEM>(SendMessageW(tree, TVM_GETNEXTITEM, relation, reinterpret_cast<LPARAM>(item)));
  };
  std::vector<std::pair<HTREEITEM, int>> pending;
  const auto push = [&](HTREEITEM first, int depth) {
    // Only the siblings added from here on are reversed, which puts the first of them on top and
    // leaves the entries below in order.
    const size_t at = pending.size();
    for (HTREEITEM item = first; item != nullptr; item = next(TVGN_NEXT, item)) pending.emplace_back(item, depth);
    std::reverse(pending.begin() + static_cast<std::ptrdiff_t>(at), pending.end());
  };
  push(next(TVGN_ROOT, nullptr), 0);
  while (!pending.empty()) {
    // Copied out, not bound by reference, because pop_back destroys the element.
    const auto [item, depth] = pending.back();
    pending.pop_back();
    // Holds 1023 characters and the terminator; longer text is cut. The zero fill leaves an empty
    // string if nothing is read.
    WCHAR text[1024] = {};
    TVITEMW read{};
    read.mask = TVIF_TEXT | TVIF_STATE;
    read.hItem = item;
    read.stateMask = TVIS_EXPANDED;
    read.pszText = text;
    read.cchTextMax = static_cast<int>(std::size(text));
    SendMessageW(tree, TVM_GETITEMW, 0, reinterpret_cast<LPARAM>(&read));
    const HTREEITEM child = next(TVGN_CHILD, item);
    lines.push_back({depth, text, child != nullptr, (read.state & TVIS_EXPANDED) != 0});
    if (child != nullptr) push(child, depth + 1);
  }
}

// A feature is stored if it is on the fixed list, has a GPD or PPD keyword map, or names a data
// type other than "NODATA" and "TEMPORARY". For the maps a successful query is enough; the values
// are not looked at. A feature with neither map nor data type is not stored.
bool IsStoredFeature(IDataMgr* dataMgr, const std::string& feature) {
  if (IsOneOf(feature, kAlwaysStored)) return true;
  std::vector<std::string> values;
  if (SUCCEEDED(dataMgr->GetFeatureAttributeValues(feature, "*GPDKeywordMap:", values)) ||
      SUCCEEDED(dataMgr->GetFeatureAttributeValues(feature, "*PPDKeywordMap:", values)))
    return true;
  const std::string type = FirstValue(dataMgr, feature, "*OEMDataType:");
  return !type.empty() && type != "NODATA" && type != "TEMPORARY";
}

CNodeItem_Favorite::CNodeItem_Favorite(Otui::CSystemUIInfo* info, IDataMgr* dataMgr, HWND dialog, std::string name,
                                       HWND tree, CFavoriteDataCache* cache)
    : CNodeItem(info, dataMgr, dialog, std::move(name), 3), m_cache(cache) {
  SetTreeWnd(tree);
}

CNodeItem_Favorite::~CNodeItem_Favorite() = default;

std::string CNodeItem_Favorite::NodeFeature() { return QueryLayoutFeature(m_dataMgr, m_name); }

void CNodeItem_Favorite::InsertNode(HTREEITEM parent) {
  CNodeItem::InsertNode(parent);
  // The children are in (and have marked themselves) before the parent
  // looks at them, so the marks climb from the leaves to the tab.
  const bool childMarked = std::any_of(m_children.begin(), m_children.end(), [](const auto& child) {
    // The children are held by their base class; a child of another kind does not count as marked.
    const auto* node = dynamic_cast<const CNodeItem_Favorite*>(child.get());
    return node != nullptr && node->IsMarked();
  });
  if (!childMarked) return;
  // Expanding needs the child items in place, so it comes after the base insertion. A marked value
  // thus opens its dialog node and then the tab above it, while a branch without marks is not
  // expanded here.
  if (GetTreeWnd() != nullptr && GetItem() != nullptr)
    SendMessageW(GetTreeWnd(), TVM_EXPAND, TVE_EXPAND, reinterpret_cast<LPARAM>(GetItem()));
  SetMarked(true);
}

void CNodeItem_Favorite::CreateChildren() {
  // The layout chooses how deep the tree nests.
  if (m_level >= kMaxNodeDepth) return;
  std::vector<FavoriteLayoutItem> items;
  CollectChildItems(items);
  CFavNodeCreator creator(m_uiInfo, m_dataMgr, m_cache);
  for (const FavoriteLayoutItem& item : items) {
    std::unique_ptr<CNodeItem_Favorite> node = creator.CreateNode(m_dialog, item, GetTreeWnd(), nullptr);
    // CreateNode gives null only for excluded items, since the choice by input type makes a node
    // for everything else.
    if (node == nullptr) continue;
    // The level goes in before Create, because the depth test in CreateChildren reads it.
    node->SetLevel(m_level + 1);
    if (node->Create(nullptr)) m_children.push_back(std::move(node));
  }
}

// Gathers the items below this node in stages: list the layout names, drop what has nothing to
// show, drop duplicates, then drop what the configuration or the hidden-feature list takes away.
// The order of the layout is kept throughout. A failed or throwing query leaves the node without
// children.
void CNodeItem_Favorite::CollectChildItems(std::vector<FavoriteLayoutItem>& items) {
  const INT32 ownType = QueryLayoutType(m_dataMgr, m_name);
  const bool propSheet = ownType == LayoutType_PropSheet;
  std::list<std::string> names;
  try {
    if (propSheet ? !m_dataMgr->FindLayouts(m_name, names, false) : !m_dataMgr->EnumLayout(m_name, names, true)) return;
  } catch (const std::exception&) {
    return;
  }
  std::vector<FavoriteLayoutItem> listed;
  for (const std::string& name : names) {
    FavoriteLayoutItem item;
    const INT32 type = QueryLayoutType(m_dataMgr, name);
    // Tested before the cast, which would turn a negative result into a very large type number.
    if (type < 0) continue;
    item.layoutType = static_cast<UINT32>(type);
    item.itemName = name;
    item.feature = QueryLayoutFeature(m_dataMgr, name);
    // The pages of a property sheet are layouts themselves, so the name serves as the opened
    // layout; elsewhere the feature's action tells what is opened.
    item.openedLayout = propSheet ? name : OpenedLayoutOf(m_dataMgr, item.feature);
    if (IsPictureType(item.layoutType)) continue;
    // An opener stays even if its own feature is not stored, because stored features may lie
    // behind it. Items without a feature stay too.
    if (!item.feature.empty() && item.openedLayout.empty() && !IsStoredFeature(m_dataMgr, item.feature)) continue;
    listed.push_back(std::move(item));
  }
  // The first control of a feature, and the first opener of a dialog, win.
  std::set<std::string> features;
  std::set<std::string> opened;
  for (FavoriteLayoutItem& item : listed) {
    if (!IsGroupingType(item.layoutType)) {
      // Sharing either the feature or the opened layout with an earlier item is enough to be
      // dropped. Two radio buttons of one feature therefore give one node. Empty names are not put
      // into the sets, so items lacking both are all kept.
      if (features.count(item.feature) != 0 || opened.count(item.openedLayout) != 0) continue;
      if (!item.feature.empty()) features.insert(item.feature);
      if (!item.openedLayout.empty()) opened.insert(item.openedLayout);
    }
    items.push_back(std::move(item));
  }
  const auto scaling = std::find_if(
      items.begin(), items.end(), [](const FavoriteLayoutItem& item) { return item.feature == "IndependentScaling"; });
  if (scaling != items.end()) {
    // Created on first need and then kept by the node, so nodes without this item do not query the
    // printer's configuration here.
    if (m_preConfig == nullptr) m_preConfig = std::make_unique<CPreConfigInfo>(m_dataMgr->GetPrinter());
    if (!IsPreConfigDisplayShown(*m_preConfig, "IndependentScaling")) items.erase(scaling);
  }
  CCstFeaturesInfo* hidden = nullptr;
  // If the query fails or gives no list, nothing is removed. Items without a feature cannot be
  // hidden this way.
  if (m_dataMgr->GetHiddenFeatures(hidden) && hidden != nullptr) {
    std::erase_if(items, [&](const FavoriteLayoutItem& item) {
      return !item.feature.empty() &&
             std::any_of(hidden->GetList().begin(), hidden->GetList().end(),
                         [&](const CstFeatureEntry& entry) { return entry.feature == item.feature; });
    });
  }
}

// Only the first "*Security:" value counts, and it must match exactly; a feature without the
// attribute is not encrypted.
bool CNodeItem_Favorite::IsEncryptedFeature(const std::string& feature) {
  return FirstValue(m_dataMgr, feature, "*Security:") == "Encrypt";
}

void CNodeItem_Favorite_Color::CreateChildren() {
  // Component 0 is the node for the whole value; its children carry 1 to 3 and are of the same
  // class, so without this test they would create children forever.
  if (m_component != 0) return;
  CFavNodeCreator creator(m_uiInfo, m_dataMgr, m_cache);
  const INT32 type = QueryLayoutType(m_dataMgr, m_name);
  // The item repeats this node's name and feature, which makes the creator choose this class
  // again. An unknown type becomes 0, since the field is unsigned.
  const FavoriteLayoutItem item{static_cast<UINT32>(type < 0 ? 0 : type), m_name, NodeFeature(), {}};
  for (const UINT32 component : {1u, 2u, 3u}) {
    std::unique_ptr<CNodeItem_Favorite> node = creator.CreateNode(m_dialog, item, GetTreeWnd(), &component);
    if (node != nullptr && node->Create(nullptr)) m_children.push_back(std::move(node));
  }
}

void CNodeItem_Favorite_Font::CreateChildren() {
  if (m_component != 0) return;
  CFavNodeCreator creator(m_uiInfo, m_dataMgr, m_cache);
  const INT32 type = QueryLayoutType(m_dataMgr, m_name);
  const FavoriteLayoutItem item{static_cast<UINT32>(type < 0 ? 0 : type), m_name, NodeFeature(), {}};
  // Face name, style, size.
  for (const UINT32 component : {1u, 3u, 2u}) {
    std::unique_ptr<CNodeItem_Favorite> node = creator.CreateNode(m_dialog, item, GetTreeWnd(), &component);
    if (node != nullptr && node->Create(nullptr)) m_children.push_back(std::move(node));
  }
}

// Takes the place of the base Create. A node without a feature of its own skips the availability
// test, and the node is kept even when there are no special pages to list.
bool CNodeItem_Favorite_SpecialPages::Create(CToolTip*) {
  SetNodeText(MakeNodeText());
  const std::string feature = NodeFeature();
  if (!feature.empty() && !IsAvailable()) return false;
  CreateChildren();
  return true;
}

void CNodeItem_Favorite_SpecialPages::CreateChildren() {
  // The element nodes made below are of this same class; this test stops them from listing the
  // elements again.
  if (!m_summary) return;
  // The list is looked up under a key for saved settings and refilled from the model on each
  // build.
  const int key = kSPSavedSettingsListKey;
  CSP_ListViewDisplayInfo* list = FindOrCreateSpecialPagesList(GetSpecialPagesStore(m_uiInfo), &key);
  if (list == nullptr) return;
  // The model holds the setting's values while the tree is built: its
  // "SpecialPagesSummary" is the setting's.
  list->LoadFromSummary(m_dataMgr);
  CFavNodeCreator creator(m_uiInfo, m_dataMgr, m_cache);
  const INT32 type = QueryLayoutType(m_dataMgr, m_name);
  // Only the opened layout is filled in, as that is what the creator matches for special pages;
  // m_name holds it because the creator named this node after it.
  const FavoriteLayoutItem item{static_cast<UINT32>(type < 0 ? 0 : type), {}, {}, m_name};
  // The value is 0, but the pointer must not be null: the creator passes the element on only when
  // a component is given.
  const UINT32 none = 0;
  for (const auto& element : list->GetElements()) {
    std::unique_ptr<CNodeItem_Favorite> node = creator.CreateNode(m_dialog, item, GetTreeWnd(), &none, element.get());
    if (node != nullptr && node->Create(nullptr)) m_children.push_back(std::move(node));
  }
}

// The entry shows only if margins are specified, paper sizes are used for them and this entry has
// a size of its own. A value the cache cannot give counts the same as one switched off.
bool CNodeItem_Favorite_MarginsEntry::Create(CToolTip* toolTip) {
  std::string specify, paper, own;
  bool isDefault = true;
  if (!m_cache->GetText("SpecifyMargins", specify, isDefault) || specify == "Off") return false;
  if (!m_cache->GetText("SpecifyMarginsPaperSize", paper, isDefault) || paper == "Off") return false;
  if (!m_cache->GetText(NodeFeature(), own, isDefault) || own == "NotDefined") return false;
  return CNodeItem_Favorite::Create(toolTip);
}

bool CNodeItem_Favorite_MarginsEntryOtherSize::Create(CToolTip* toolTip) {
  std::string specify;
  bool isDefault = true;
  // Unlike in the numbered entries, a missing value does not hide this node; only an explicit
  // "Off" does.
  if (m_cache->GetText("SpecifyMargins", specify, isDefault) && specify == "Off") return false;
  return CNodeItem_Favorite::Create(toolTip);
}

bool CFavNodeCreator::IsExcluded(const FavoriteLayoutItem& item) {
  if (IsOneOf(item.openedLayout, kExcludedOpeners) || IsOneOf(item.itemName, kExcludedItems)) return true;
  // The watermark branches have something to show only when the model names a watermark, which
  // during a build is the setting's own.
  if (item.openedLayout == "MN_SelectWatermark" || item.itemName == "ND_T014_OpenEditWatermark") {
    std::string watermark;
    m_dataMgr->GetOptionString("wmName", watermark);
    if (watermark.empty()) return true;
  }
  // The client is tried last, so it is contacted only for this one item and not for every node.
  if (item.itemName == "ND_T007_UseDocumentMonitor_Favorite" && item.feature == "UseDocumentMonitor" &&
      !CanReachDocumentMonitor())
    return true;
  return item.itemName == "ND_T007_CheckBufferSize_Favorite" && item.feature == "CheckBufferSize" &&
         IsVistaOrGreater();
}

// Without a component the node stands for the whole item; a component number asks for one part of
// a colour or font, and an element for one special page. The particular classes must be tried
// before the input type, which accepts everything and would hide them.
std::unique_ptr<CNodeItem_Favorite> CFavNodeCreator::CreateNode(HWND parent, const FavoriteLayoutItem& item, HWND tree,
                                                                const UINT32* component, const CSPElement* element) {
  if (IsExcluded(item)) return nullptr;
  std::unique_ptr<CNodeItem_Favorite> node = CreateNodeByFeature(parent, item, tree, component, element);
  if (node == nullptr) node = CreateNodeByInputType(parent, item, tree);
  return node;
}

namespace {

using NodeMaker = std::unique_ptr<CNodeItem_Favorite> (*)(Otui::CSystemUIInfo*, IDataMgr*, HWND, const std::string&,
                                                          HWND, CFavoriteDataCache*);

// Gives the different constructors one signature, so that a table row can hold a plain function
// pointer. Classes needing more arguments, such as a component or an element, are made directly in
// CreateNodeByFeature.
template <class T>
std::unique_ptr<CNodeItem_Favorite> MakeNode(Otui::CSystemUIInfo* info, IDataMgr* dataMgr, HWND parent,
                                             const std::string& name, HWND tree, CFavoriteDataCache* cache) {
  return std::make_unique<T>(info, dataMgr, parent, name, tree, cache);
}

// The classes of particular features (or, where `byItem`, layout items);
// the first row that matches decides. The special pages come between the
// two tables.
struct NodeRule {
  const char* name;
  bool byItem;
  NodeMaker make;
};
// The paper size is a pick-one node here whatever its "*InputType:" says, because a matching row
// ends the search.
constexpr NodeRule kRulesBeforeSpecialPages[] = {
    {"DelayedPrintTime", false, &MakeNode<CNodeItem_Favorite_DelayedPrintTime>},
    {"SeparatorLocations", false, &MakeNode<CNodeItem_Favorite_SeparatorLocations>},
    {"OutputPaperSize", false, &MakeNode<CNodeItem_Favorite_PickOne>},
};
// A feature that needs its own class gets a row here; without one it falls through to the choice
// by input type. Rows with byItem true compare the layout item's name, so controls of one feature
// can have different classes. The margin entries share a class, which finds its own feature
// through the node's name.
constexpr NodeRule kRulesAfterSpecialPages[] = {
    {"MixPageSize", false, &MakeNode<CNodeItem_Favorite_MixPageSize>},
    {"MarginsEntry1_PaperSize", false, &MakeNode<CNodeItem_Favorite_MarginsEntry>},
    {"MarginsEntry2_PaperSize", false, &MakeNode<CNodeItem_Favorite_MarginsEntry>},
    {"MarginsEntry3_PaperSize", false, &MakeNode<CNodeItem_Favorite_MarginsEntry>},
    {"MarginsEntry4_PaperSize", false, &MakeNode<CNodeItem_Favorite_MarginsEntry>},
    {"MarginsEntry5_PaperSize", false, &MakeNode<CNodeItem_Favorite_MarginsEntry>},
    {"MarginsEntry6_PaperSize", false, &MakeNode<CNodeItem_Favorite_MarginsEntry>},
    {"ND_D071_Margins_PaperSize", true, &MakeNode<CNodeItem_Favorite_MarginsEntryOtherSize>},
    {"ProfileInputImage", false, &MakeNode<CNodeItem_Favorite_ProfileName>},
    {"ProfileMonitor", false, &MakeNode<CNodeItem_Favorite_ProfileName>},
    {"ImageOrder", false, &MakeNode<CNodeItem_Favorite_ImageOrder>},
    {"HFFont", false, &MakeNode<CNodeItem_Favorite_HFFont>},
    {"BodyPaperSize", false, &MakeNode<CNodeItem_Favorite_PickOne>},
    {"FinishingSize", false, &MakeNode<CNodeItem_Favorite_PickOne>},
    {"CoverPaperSize", false, &MakeNode<CNodeItem_Favorite_PickOne>},
    {"LowDensity_Black", false, &MakeNode<CNodeItem_Favorite_Density>},
    {"LowDensity_Cyan", false, &MakeNode<CNodeItem_Favorite_Density>},
    {"LowDensity_Magenta", false, &MakeNode<CNodeItem_Favorite_Density>},
    {"LowDensity_Yellow", false, &MakeNode<CNodeItem_Favorite_Density>},
    {"MiddleDensity_Black", false, &MakeNode<CNodeItem_Favorite_Density>},
    {"MiddleDensity_Cyan", false, &MakeNode<CNodeItem_Favorite_Density>},
    {"MiddleDensity_Magenta", false, &MakeNode<CNodeItem_Favorite_Density>},
    {"MiddleDensity_Yellow", false, &MakeNode<CNodeItem_Favorite_Density>},
    {"HighDensity_Black", false, &MakeNode<CNodeItem_Favorite_Density>},
    {"HighDensity_Cyan", false, &MakeNode<CNodeItem_Favorite_Density>},
    {"HighDensity_Magenta", false, &MakeNode<CNodeItem_Favorite_Density>},
    {"HighDensity_Yellow", false, &MakeNode<CNodeItem_Favorite_Density>},
    {"FinishingSizeLength", false, &MakeNode<CNodeItem_Favorite_Number_FinishingSizeLengthAndWidth>},
    {"FinishingSizeWidth", false, &MakeNode<CNodeItem_Favorite_Number_FinishingSizeLengthAndWidth>},
    {"ND_D010_StapleInMenu", true, &MakeNode<CNodeItem_Favorite_StapleInMenu_AtMixedSizeSettings>},
    {"ND_D010_SECOND_StapleInMenu", true, &MakeNode<CNodeItem_Favorite_StapleInMenu_AtMixedSizeSettings>},
    {"ND_D010_PunchHoleInMenu", true, &MakeNode<CNodeItem_Favorite_PunchHoleInMenu_AtMixedSizeSettings>},
    {"ND_D010_SECOND_PunchHoleInMenu", true, &MakeNode<CNodeItem_Favorite_PunchHoleInMenu_AtMixedSizeSettings>},
    {"RBN_D013_HolePunch", true, &MakeNode<CNodeItem_Favorite_PunchHolePositionAndStaplePosition>},
    {"RBN_D012_2Staple", true, &MakeNode<CNodeItem_Favorite_PunchHolePositionAndStaplePosition>},
    {"RBN_D011_1Staple", true, &MakeNode<CNodeItem_Favorite_PunchHolePositionAndStaplePosition>},
    {"RBN_D033_4Staple", true, &MakeNode<CNodeItem_Favorite_PunchHolePositionAndStaplePosition>},
    {"AppSpecifiedColorWhenOutputColorGray", false, &MakeNode<CNodeItem_Favorite_AppSpecifiedColorWhenOutputColorGray>},
};

// Searches from the top and gives null when no row fits, so an earlier row wins over a later one
// with the same key. An item without a feature can match only the byItem rows.
template <size_t N>
NodeMaker FindNodeRule(const NodeRule (&rules)[N], const FavoriteLayoutItem& item) {
  for (const NodeRule& rule : rules)
    if ((rule.byItem ? item.itemName : item.feature) == rule.name) return rule.make;
  return nullptr;
}

}  // namespace

std::unique_ptr<CNodeItem_Favorite> CFavNodeCreator::CreateNodeByFeature(HWND parent, const FavoriteLayoutItem& item,
                                                                         HWND tree, const UINT32* component,
                                                                         const CSPElement* element) {
  // No component becomes 0, which the colour and font classes take as the whole value.
  const UINT32 number = component != nullptr ? *component : 0;
  if (item.feature == "wmColor")
    return std::make_unique<CNodeItem_Favorite_Color>(m_info, m_dataMgr, parent, item.itemName, tree, m_cache, number);
  if (item.feature == "wmLogfont")
    return std::make_unique<CNodeItem_Favorite_Font>(m_info, m_dataMgr, parent, item.itemName, tree, m_cache, number);
  if (NodeMaker make = FindNodeRule(kRulesBeforeSpecialPages, item))
    return make(m_info, m_dataMgr, parent, item.itemName, tree, m_cache);
  // Named by the layout it opens: the special-pages tab or dialog.
  if (item.openedLayout == "TAB_T010_SpecialPages" || item.openedLayout == "DLG_D045_SpecialPages")
    return std::make_unique<CNodeItem_Favorite_SpecialPages>(m_info, m_dataMgr, parent, item.openedLayout, tree,
                                                             m_cache, component == nullptr ? nullptr : element);
  if (NodeMaker make = FindNodeRule(kRulesAfterSpecialPages, item))
    return make(m_info, m_dataMgr, parent, item.itemName, tree, m_cache);
  return nullptr;
}

std::unique_ptr<CNodeItem_Favorite> CFavNodeCreator::CreateNodeByInputType(HWND parent, const FavoriteLayoutItem& item,
                                                                           HWND tree) {
  if (!item.openedLayout.empty()) {
    std::string name;
    try {
      // A layout may name another item to stand for it in the tree; if it names none or the query
      // throws, the layout's own name is used.
      name = m_dataMgr->GetLayoutAttrID("*FavoriteID:", item.openedLayout);
    } catch (const std::exception&) {
      name.clear();
    }
    if (name.empty()) name = item.openedLayout;
    auto node = std::make_unique<CNodeItem_Favorite>(m_info, m_dataMgr, parent, name, tree, m_cache);
    // The node is named after the layout, so the control that opens it is remembered separately.
    node->SetOpener(item.itemName);
    return node;
  }
  // Without a feature there is no value to show, so the item becomes a plain node.
  if (item.feature.empty())
    return std::make_unique<CNodeItem_Favorite>(m_info, m_dataMgr, parent, item.itemName, tree, m_cache);
  const std::string type = FirstValue(m_dataMgr, item.feature, "*InputType:");
  if (type == "Integer")
    return std::make_unique<CNodeItem_Favorite_Number>(m_info, m_dataMgr, parent, item.itemName, tree, m_cache);
  if (type == "PickOne")
    return std::make_unique<CNodeItem_Favorite_PickOne>(m_info, m_dataMgr, parent, item.itemName, tree, m_cache);
  // Any other input type, including a missing one, is shown as text.
  return std::make_unique<CNodeItem_Favorite_Text>(m_info, m_dataMgr, parent, item.itemName, tree, m_cache);
}

CTreeView_Favorite::CTreeView_Favorite(Otui::CSystemUIInfo* info, IDataMgr* dataMgr, HWND dialog, std::string name,
                                       int style, CFavoriteDataCache* cache)
    : CTreeView(info, dataMgr, dialog, std::move(name), style), m_cache(cache) {}

CTreeView_Favorite::~CTreeView_Favorite() = default;

bool CTreeView_Favorite::Create(CToolTip*) {
  // The tree is built on Init and rebuilt on Update, with the setting's
  // values in the model.
  if (m_window != nullptr) SetTreeWnd(m_window);
  // Without a cache or a tree window there is nothing to build from or into.
  return m_cache != nullptr && GetTreeWnd() != nullptr;
}

LRESULT CTreeView_Favorite::Init() {
  SetText();
  return Update();
}

// Returns 1 when the tree must be rebuilt and notes the name at once, so a second call for the
// same setting gives 0. Going from "A" to "B" rebuilds once. With no current entry the noted name
// is empty, and each call asks for a rebuild.
int CTreeView_Favorite::CheckChanges() {
  const CFavoriteEntry* entry = m_cache != nullptr ? m_cache->Current() : nullptr;
  // The name the entry was stored under: a new key name given in the
  // dialog does not rebuild the tree.
  const WString current = entry != nullptr ? entry->name : WString();
  if (!m_shownName.empty() && current == m_shownName) return 0;
  m_shownName = current;
  return 1;
}

LRESULT CTreeView_Favorite::Update() {
  if (m_cache == nullptr || CheckChanges() == 0) return 0;
  // The sheet's own values are saved before the setting's overwrite them. From here on each path
  // must reach Restore, or the sheet would keep the values of the setting being shown.
  CUICmd_SettingsBackup backup(m_dataMgr);
  backup.Execute();
  for (const std::string& feature : m_cache->Command().GetSavedFeatureList()) {
    WString value;
    bool isDefault = true;
    // A feature the cache has no value for keeps the sheet's value during the build.
    if (m_cache->GetWide(feature, value, isDefault)) SetOptionWide(*m_dataMgr, feature, value);
  }
  // The old nodes go before their tree items, and both before the new ones are created, so nothing
  // of the previous setting remains.
  DeleteChildren();
  if (GetTreeWnd() != nullptr) SendMessageW(GetTreeWnd(), TVM_DELETEITEM, 0, reinterpret_cast<LPARAM>(TVI_ROOT));
  CreateChildren();
  if (m_children.empty()) SetState(kCtrlStateHidden, nullptr);
  // Still inside the backup, so whatever the nodes read while they are set up comes from the
  // setting.
  CTreeView::Init();
  if (GetTreeWnd() != nullptr) {
    const LPARAM root = SendMessageW(GetTreeWnd(), TVM_GETNEXTITEM, TVGN_ROOT, 0);
    // Expanding marked branches can scroll the view; this brings the first tab back to the top
    // without changing the selection.
    if (root != 0) SendMessageW(GetTreeWnd(), TVM_SELECTITEM, TVGN_FIRSTVISIBLE, root);
  }
  // The snapshot may be discarded only after the restore has used it.
  backup.Restore();
  backup.DiscardSnapshot();
  return 0;
}

// A name that cannot be loaded leaves the source empty instead of failing. A style other than 0 is
// used as the id of a string from the same modules, which is added at the end; if it does not
// load, the text stays without it.
WString CTreeView_Favorite::MakeDisplayText() {
  WString modules;
  UINT32 id = 0;
  WString source;
  try {
    if (m_dataMgr->GetResource(m_name, "Name", modules, id)) m_dataMgr->LoadStringFromList(modules, id, source);
  } catch (const std::exception&) {
    source.clear();
  }
  WString text;
  GetOptionText(text, source);
  WString extra;
  if (GetStyle() != 0 && m_dataMgr->LoadStringFromList(modules, static_cast<UINT>(GetStyle()), extra)) text += extra;
  SetDisplayText(text);
  return text;
}

void CTreeView_Favorite::CreateChildren() {
  std::list<std::string> tabs;
  if (!m_dataMgr->EnumTabs("DOCPROP", tabs)) return;
  CFavNodeCreator creator(m_uiInfo, m_dataMgr, m_cache);
  for (const std::string& tab : tabs) {
    // Each tab is passed as an opened layout, so the special-pages tab gets its own class and the
    // others become plain nodes that collect their items.
    const FavoriteLayoutItem item{LayoutType_Tab, {}, {}, tab};
    std::unique_ptr<CNodeItem_Favorite> node = creator.CreateNode(m_dialog, item, GetTreeWnd(), nullptr);
    if (node == nullptr) continue;
    // Tabs are level 1, and each generation made in CNodeItem_Favorite::CreateChildren adds one
    // until kMaxNodeDepth stops it.
    node->SetLevel(1);
    if (node->Create(nullptr)) m_children.push_back(std::move(node));
  }
}

}  // namespace Otpf
