#pragma once
// A read-only tree of features in a tree-view control. The nodes come from
// the layout: each node makes one child per layout item of the node kind
// below it, showing the feature's display name or, for a heading, a named
// string. Nodes whose feature is unavailable are dropped with their subtree,
// and so are headings left without children.

#include <memory>
#include <string>
#include <vector>

#include <commctrl.h>
#include "ui/display/CtrlBase.h"

namespace Otpf {

class CNodeItem : public CCtrlBase {
 public:
  CNodeItem(Otui::CSystemUIInfo* info, IDataMgr* dataMgr, HWND dialog, std::string name, int style);
  ~CNodeItem() override;

  // False when the node is not shown (its feature is unavailable, or it is
  // a heading without children).
  bool Create(CToolTip* toolTip) override;

  virtual void InsertNode(HTREEITEM parent);
  virtual void CreateChildren();
  virtual WString MakeNodeText();
  virtual void SetNodeText(const WString& text) { m_nodeText = text; }
  virtual HWND GetTreeWnd() const { return m_treeWnd; }
  virtual void SetTreeWnd(HWND window) { m_treeWnd = window; }
  virtual const std::vector<std::unique_ptr<CNodeItem>>& GetChildren() const { return m_children; }
  virtual void DeleteChildren();
  virtual HTREEITEM GetItem() const { return m_item; }

  const WString& GetNodeText() const { return m_nodeText; }
  // How far below the tree's root the node sits; the layout decides the
  // depth, so nodes stop making children at kMaxNodeDepth.
  int GetDepth() const { return m_depth; }
  static constexpr int kMaxNodeDepth = 32;

 protected:
  std::vector<std::unique_ptr<CNodeItem>> m_children;

 private:
  HTREEITEM m_item = nullptr;
  HWND m_treeWnd = nullptr;
  WString m_nodeText;
  int m_depth = 0;
};

// The root node: the tree-view control itself. A plain tree never reports a
// change, so it is built once; a variant that reports changes is emptied and
// built again from the layout on every refresh that finds one.
class CTreeView : public CNodeItem {
 public:
  using CNodeItem::CNodeItem;

  bool Create(CToolTip* toolTip) override;
  LRESULT Init() override;
  LRESULT Update() override;
  int CheckChanges() override { return 0; }
};

}  // namespace Otpf
