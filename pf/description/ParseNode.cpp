#include "pf/description/ParseNode.h"

#include <vector>

namespace Otpf {

CParseNode::~CParseNode() {
  if (m_parent != nullptr) {
    if (m_parent->m_firstChild == this) m_parent->m_firstChild = nullptr;
    m_parent = nullptr;
  }
  if (m_firstChild == nullptr && (m_prevSibling != nullptr || m_nextSibling == nullptr)) return;

  // Every node reached here is deleted with its links cleared, so its own
  // destructor returns at once: the walk is one loop, not a recursion.
  std::vector<CParseNode*> pending;
  if (m_firstChild != nullptr) {
    m_firstChild->m_parent = nullptr;
    pending.push_back(m_firstChild);
    m_firstChild = nullptr;
  }
  if (m_prevSibling == nullptr && m_nextSibling != nullptr) {
    pending.push_back(m_nextSibling);
    m_nextSibling = nullptr;
  }
  while (!pending.empty()) {
    CParseNode* node = pending.back();
    pending.pop_back();
    // `node` heads a chain of siblings that are all to go.
    while (node != nullptr) {
      CParseNode* next = node->m_nextSibling;
      if (node->m_firstChild != nullptr) {
        node->m_firstChild->m_parent = nullptr;
        pending.push_back(node->m_firstChild);
      }
      node->m_firstChild = nullptr;
      node->m_nextSibling = nullptr;
      node->m_prevSibling = nullptr;
      node->m_parent = nullptr;
      delete node;
      node = next;
    }
  }
}

}  // namespace Otpf
