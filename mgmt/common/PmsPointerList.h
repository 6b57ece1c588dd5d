#pragma once
// Lists of objects that a caller walks once and then frees: the answers to a
// broadcast, the PDUs of a fragmented request or a table walk, the addresses
// a host name resolves to, and the codec families of the registry. One design
// (a circular doubly linked list with a sentinel) serves all of them; they
// differ in element type and in whether the list owns its elements.
//
// Walking: create_position, then get until null, next after each; finish
// with release_position. remove_at takes an element out for the caller.

#include <cstddef>
#include <vector>

#include "mgmt/common/PmcMemory.h"

class IPmsSnmpPacket;
class IPmsPdu;
class IPmcNetworkAddress;

// What a list does with the elements given to it and the ones it discards.
template <class T>
class CPmsListElementTraits {
 public:
  virtual T* copy(T* element) const = 0;
  virtual void release(T* element) const = 0;

 protected:
  ~CPmsListElementTraits() = default;
};

// The list takes the caller's object over and releases it when discarded.
template <class T>
class CPmsOwningElementTraits final : public CPmsListElementTraits<T> {
 public:
  T* copy(T* element) const override { return element; }
  void release(T* element) const override { element->release(); }
  static const CPmsOwningElementTraits& instance() {
    static const CPmsOwningElementTraits s_traits;
    return s_traits;
  }
};

// The list only points at its elements (static objects).
template <class T>
class CPmsBorrowingElementTraits final : public CPmsListElementTraits<T> {
 public:
  T* copy(T* element) const override { return element; }
  void release(T*) const override {}
  static const CPmsBorrowingElementTraits& instance() {
    static const CPmsBorrowingElementTraits s_traits;
    return s_traits;
  }
};

struct CPmsListNode : CPmcHeapObject {
  CPmsListNode* next = this;
  CPmsListNode* previous = this;
  void* element = nullptr;
};

// A place in a list; the caller's, ended with the list's release_position.
class CPmsListPosition : public CPmcHeapObject {
 public:
  explicit CPmsListPosition(CPmsListNode* node) : m_node(node) {}
  virtual void release() { delete this; }
  virtual ~CPmsListPosition() = default;

  CPmsListNode* m_node;
};

template <class T>
class IPmsPointerList {
 public:
  virtual int push_front(T* element) = 0;
  virtual int push_back(T* element) = 0;
  virtual void remove_front() = 0;
  virtual void remove_back() = 0;
  virtual void clear() = 0;
  virtual size_t count() const = 0;
  virtual CPmsListPosition* create_position(int* err) const = 0;
  virtual void rewind(CPmsListPosition* position) const = 0;
  virtual void release_position(CPmsListPosition* position) const = 0;
  virtual T* get(const CPmsListPosition* position) const = 0;
  virtual void next(CPmsListPosition* position) const = 0;
  virtual void remove_at(CPmsListPosition* position) = 0;
  virtual const CPmsListElementTraits<T>& get_element_traits() const = 0;
  virtual void release() = 0;

 protected:
  virtual ~IPmsPointerList() = default;
};

template <class T>
class CPmsPointerList : public virtual IPmsPointerList<T>, public CPmcHeapObject {
 public:
  explicit CPmsPointerList(const CPmsListElementTraits<T>& traits) : m_traits(traits) {}
  ~CPmsPointerList() override { clear(); }
  CPmsPointerList(const CPmsPointerList&) = delete;
  CPmsPointerList& operator=(const CPmsPointerList&) = delete;

  int push_front(T* element) override { return insert_after(&m_sentinel, element); }
  int push_back(T* element) override { return insert_after(m_sentinel.previous, element); }

  void remove_front() override {
    if (m_count != 0) discard(m_sentinel.next);
  }

  void remove_back() override {
    if (m_count != 0) discard(m_sentinel.previous);
  }

  void clear() override {
    while (m_count != 0) discard(m_sentinel.next);
  }

  size_t count() const override { return m_count; }

  CPmsListPosition* create_position(int* err) const override {
    CPmsListPosition* position = pmc_new<CPmsListPosition>(m_sentinel.next);
    if (err != nullptr) *err = position != nullptr ? 0 : -3;
    return position;
  }

  void rewind(CPmsListPosition* position) const override {
    if (position != nullptr) position->m_node = m_sentinel.next;
  }

  void release_position(CPmsListPosition* position) const override {
    if (position != nullptr) position->release();
  }

  T* get(const CPmsListPosition* position) const override {
    if (position == nullptr || position->m_node == &m_sentinel) return nullptr;
    return static_cast<T*>(position->m_node->element);
  }

  void next(CPmsListPosition* position) const override {
    if (position != nullptr && position->m_node != &m_sentinel) position->m_node = position->m_node->next;
  }

  void remove_at(CPmsListPosition* position) override {
    if (position == nullptr || m_count == 0 || position->m_node == &m_sentinel) return;
    CPmsListNode* node = position->m_node;
    position->m_node = node->next;
    unlink(node);
  }

  const CPmsListElementTraits<T>& get_element_traits() const override { return m_traits; }

  void release() override { delete this; }

 private:
  int insert_after(CPmsListNode* where, T* element) {
    if (element == nullptr) return -2;
    CPmsListNode* node = pmc_new<CPmsListNode>();
    if (node == nullptr) return -3;
    node->element = m_traits.copy(element);
    node->previous = where;
    node->next = where->next;
    where->next->previous = node;
    where->next = node;
    ++m_count;
    return 0;
  }

  void unlink(CPmsListNode* node) {
    node->previous->next = node->next;
    node->next->previous = node->previous;
    --m_count;
    delete node;
  }

  void discard(CPmsListNode* node) {
    T* element = static_cast<T*>(node->element);
    unlink(node);
    m_traits.release(element);
  }

  const CPmsListElementTraits<T>& m_traits;
  mutable CPmsListNode m_sentinel;
  size_t m_count = 0;
};

// The lists of objects the library hands out.
using IPmsSnmpPacketList = IPmsPointerList<IPmsSnmpPacket>;
using IPmsPduList = IPmsPointerList<IPmsPdu>;
using IPmcNetworkAddressList = IPmsPointerList<IPmcNetworkAddress>;

template <class T>
class CPmsOwningPointerList : public CPmsPointerList<T> {
 public:
  CPmsOwningPointerList() : CPmsPointerList<T>(CPmsOwningElementTraits<T>::instance()) {}
};

using CPmsSnmpPacketList = CPmsOwningPointerList<IPmsSnmpPacket>;
using CPmsPduList = CPmsOwningPointerList<IPmsPdu>;
using CPmcNetworkAddressList = CPmsOwningPointerList<IPmcNetworkAddress>;

IPmsSnmpPacketList* pms_create_packet_list(int* err);
IPmsPduList* pms_create_pdu_list(int* err);

// The elements of a list, borrowed from it, in list order; none when no
// position could be made.
template <class T>
std::vector<T*> pms_elements_of(const IPmsPointerList<T>* list) {
  std::vector<T*> elements;
  int err = 0;
  CPmsListPosition* position = list->create_position(&err);
  if (position == nullptr) return elements;
  for (T* element = list->get(position); element != nullptr; list->next(position), element = list->get(position))
    elements.push_back(element);
  list->release_position(position);
  return elements;
}

// Releases the list it holds when the scope ends.
template <class T>
struct PmsListHolder {
  IPmsPointerList<T>* list = nullptr;
  ~PmsListHolder() {
    if (list != nullptr) list->release();
  }
};
