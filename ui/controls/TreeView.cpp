/*
 * Builds a tree of nodes from the layout and mirrors it into a tree-view window in two passes.
 * Create makes the node objects recursively and drops those with nothing to show; Init then
 * inserts the remaining ones, parents first. An update that finds a change throws away both the
 * nodes and the window's items and runs the two passes again.
 */
#include "ui/controls/TreeView.h"

#include <list>
#include <stdexcept>

#include "pf/common/TextHelpers.h"
#include "pf/layout/DXDLayoutAccess.h"
#include "pf/model/DataQueries.h"
#include "ui/display/ToolTip.h"

namespace Otpf {

CNodeItem::CNodeItem(Otui::CSystemUIInfo* info, IDataMgr* dataMgr, HWND dialog, std::string name, int style)
    : CCtrlBase(info, dataMgr, dialog, std::move(name), style) {}

CNodeItem::~CNodeItem() { DeleteChildren(); }

bool CNodeItem::Create(CToolTip*) {
  m_nodeText = MakeNodeText();
  const std::string feature = LayoutFeature();
  // An unavailable feature ends here, before any child is made, so its subtree goes with it. A
  // heading has no feature and is judged by its children below.
  if (!feature.empty() && !IsAvailable()) return false;
  CreateChildren();
  return !feature.empty() || !m_children.empty();
}

void CNodeItem::CreateChildren() {
  // Bounds the recursion even if the layout names a node below itself. The root has depth 0, and a
  // node at depth 32 makes no children.
  if (m_depth >= kMaxNodeDepth) return;
  std::list<std::string> names;
  try {
    if (!m_dataMgr->EnumLayout(m_name, names, true)) return;
  } catch (const std::exception&) {
    return;
  }
  for (const std::string& name : names) {
    INT32 kind = -1;
    try {
      kind = m_dataMgr->GetLayoutTypeID(name);
    } catch (const std::exception&) {
      continue;
    }
    if (kind != LayoutType_Node) continue;
    auto child = std::make_unique<CNodeItem>(m_uiInfo, m_dataMgr, m_dialog, name, 3);
    // Window and depth must be set before Create, which makes the grandchildren and hands both on
    // to them.
    child->SetTreeWnd(GetTreeWnd());
    child->m_depth = m_depth + 1;
    if (child->Create(nullptr)) m_children.push_back(std::move(child));
  }
}

WString CNodeItem::MakeNodeText() {
  WString source;
  const std::string feature = LayoutFeature();
  if (!feature.empty()) {
    if (!GetFeatureDisplayNameString(*m_dataMgr, feature, source)) return {};
  } else {
    WString modules;
    UINT32 id = 0;
    try {
      if (!m_dataMgr->GetResource(m_name, "Name", modules, id)) return {};
    } catch (const std::exception&) {
      return {};
    }
    if (!m_dataMgr->LoadStringFromList(modules, id, source)) return {};
  }
  WString text;
  GetOptionText(text, source);
  return RemoveMnemonics(text);
}

void CNodeItem::InsertNode(HTREEITEM parent) {
  TVINSERTSTRUCTW insert{};
  insert.hParent = parent;
  insert.hInsertAfter = TVI_LAST;
  insert.item.mask = TVIF_TEXT;
  insert.item.pszText = m_nodeText.data();
  insert.item.cchTextMax = static_cast<int>(m_nodeText.size());
  // The handle must be stored first, since the children are inserted under it.
  m_item = reinterpret_cast<HTREEITEM>(
      SendMessageW(m_treeWnd, TVM_INSERTITEMW, 0, reinterpret_cast<LPARAM>(&insert)));
  for (const auto& child : m_children) child->InsertNode(m_item);
}

void CNodeItem::DeleteChildren() { m_children.clear(); }

bool CTreeView::Create(CToolTip* toolTip) {
  SetTreeWnd(m_window);
  if (toolTip != nullptr && m_window != nullptr && !LayoutFeature().empty()) toolTip->AddToolWndCallback(m_window);
  CreateChildren();
  if (!m_children.empty()) return true;
  SetState(kCtrlStateHidden, nullptr);
  return false;
}

LRESULT CTreeView::Init() {
  for (const auto& child : m_children) child->InsertNode(TVI_ROOT);
  return 1;
}

LRESULT CTreeView::Update() {
  if (CheckChanges() == 0) return 0;
  // The old nodes and the window's items both go before the rebuild; otherwise Init would add the
  // new items after the old ones.
  DeleteChildren();
  if (GetTreeWnd() != nullptr) SendMessageW(GetTreeWnd(), TVM_DELETEITEM, 0, reinterpret_cast<LPARAM>(TVI_ROOT));
  CreateChildren();
  if (m_children.empty()) SetState(kCtrlStateHidden, nullptr);
  Init();
  return 0;
}

}  // namespace Otpf
