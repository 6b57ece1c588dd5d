#pragma once
// One statement of a parsed device description.
//
// Every sibling list begins with an anchor node (empty keyword and value, no
// statement); the statements follow it. A node owns its child list through
// its first child, and the first node of a list owns every node after it.

#include <cstdint>
#include <map>
#include <memory>
#include <string>
#include <unordered_map>

namespace Otpf {

class CDxdTree;
class CParseNode;

// The statements of one list by keyword and by keyword and value, each in
// list order, and its last node: what merging a statement into a long list
// looks up instead of walking it.
struct CParseListIndex {
  using Positions = std::map<uint64_t, CParseNode*>;
  CParseNode* last = nullptr;
  std::unordered_map<std::string, Positions> byKeyword;
  std::unordered_map<std::string, Positions> byStatement;  // keyword, '\n', value
};

class CParseNode {
 public:
  CParseNode() = default;
  // Destroys the child list; a node without a previous sibling also destroys
  // every node after it; a node holding a parent link clears the parent's
  // first-child link. Works without recursion, so deep nesting and long
  // lists cannot exhaust the stack.
  virtual ~CParseNode();
  CParseNode(const CParseNode&) = delete;
  CParseNode& operator=(const CParseNode&) = delete;

  virtual CParseNode* GetFirstChild() const { return m_firstChild; }
  virtual CParseNode* GetNextSibling() const { return m_nextSibling; }
  virtual const std::string& GetKeyword() const { return m_keyword; }
  virtual const std::string& GetValue() const { return m_value; }

  CParseNode* GetParent() const { return m_parent; }
  CParseNode* GetPreviousSibling() const { return m_prevSibling; }

 private:
  friend class CDxdTree;

  CParseNode* m_parent = nullptr;       // set only in the first node of a list
  CParseNode* m_firstChild = nullptr;   // anchor of the child list
  CParseNode* m_prevSibling = nullptr;
  CParseNode* m_nextSibling = nullptr;
  std::string m_value;
  std::string m_keyword;
  CParseNode* m_anchor = nullptr;  // the anchor of this node's list
  uint64_t m_position = 0;         // 0 for the anchor, then 1, 2, ...
  std::unique_ptr<CParseListIndex> m_index;  // held by anchors
};

}  // namespace Otpf
