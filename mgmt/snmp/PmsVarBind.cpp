/*
 * Holds names and values by raw pointer and passes their ownership between callers, bindings and
 * lists. A list builds a binding from loose parts or takes a finished one, and gives them back
 * whole, in parts, or as a new list. Results are codes: 0 for success, -2 for a bad argument or
 * index, -3 for lack of memory. The adding paths take ownership only at the point where nothing
 * can fail any more, so a caller who gets an error still has to release what it passed in. Nothing
 * here locks.
 */
#include "mgmt/snmp/PmsVarBind.h"

#include <new>

#include "mgmt/common/PmcErrorOut.h"
#include "mgmt/common/PmcMemory.h"
#include "mgmt/snmp/PmsObjectId.h"
#include "mgmt/snmp/PmsSnmpValue.h"

namespace {

constexpr size_t kInitialCapacity = 16;

// Serves names as well, since an object identifier is itself a value.
void release_value(IPmsSnmpValue* value) {
  if (value != nullptr) value->release();
}

}  // namespace

IPmsVarBind* pms_create_varbind(int* err) {
  CPmsVarBind* binding = pmc_new<CPmsVarBind>();
  pmc_set_err(err, binding != nullptr ? 0 : -3);
  return binding;
}

IPmsVarBindList* pms_create_varbind_list(int* err) {
  CPmsVarBindList* list = pmc_new<CPmsVarBindList>();
  pmc_set_err(err, list != nullptr ? 0 : -3);
  return list;
}

// CPmsVarBind ---------------------------------------------------------------------------

CPmsVarBind::~CPmsVarBind() {
  release_value(m_name);
  release_value(m_value);
}

void CPmsVarBind::release() { delete this; }

IPmsVarBind* CPmsVarBind::clone(int* err) const {
  // The value is not tried once cloning the name has failed, so the code handed back is that of
  // the first failure.
  return pmc_new_filled<CPmsVarBind>(err, [this](CPmsVarBind* copy) {
    int rc = 0;
    if (m_name != nullptr) copy->m_name = m_name->clone(&rc);
    if (rc == 0 && m_value != nullptr) copy->m_value = m_value->clone(&rc);
    return rc;
  });
}

// The status counts too: two bindings with equal name and value differ when one carries 0 and the
// other 100.
bool CPmsVarBind::equals(const IPmsVarBind* other) const {
  if (other == nullptr) return false;
  const IPmsSnmpValue* value = other->get_value();
  if (m_value == nullptr ? value != nullptr : !m_value->equals(value)) return false;
  const IPmsObjectId* name = other->get_name();
  if (m_name == nullptr ? name != nullptr : !m_name->equals(name)) return false;
  return m_status == other->get_status();
}

// Replaces both parts at once. The NULL value is created before anything of the caller's is
// stored, because that is the only step that can fail.
int CPmsVarBind::set(IPmsObjectId* name, IPmsSnmpValue* value) {
  if (value == nullptr) {
    int rc = 0;
    value = pms_create_value(PMS_TYPE_NULL, &rc);
    if (value == nullptr) {
      // The binding ends empty; the caller keeps the name.
      if (m_name != name) release_value(m_name);
      release_value(m_value);
      m_name = nullptr;
      m_value = nullptr;
      return rc;
    }
  }
  // What is handed in again stays alive.
  if (m_name != nullptr && m_name != name && static_cast<IPmsSnmpValue*>(m_name) != value) release_value(m_name);
  if (m_value != nullptr && m_value != value && m_value != static_cast<IPmsSnmpValue*>(name)) release_value(m_value);
  m_name = name;
  m_value = value;
  return 0;
}

// Empties the binding. A part whose out pointer is null is released instead of handed out, so
// nothing leaks when the caller wants only one of the two.
void CPmsVarBind::detach(IPmsObjectId** name, IPmsSnmpValue** value) {
  if (name != nullptr)
    *name = m_name;
  else
    release_value(m_name);
  if (value != nullptr)
    *value = m_value;
  else
    release_value(m_value);
  m_name = nullptr;
  m_value = nullptr;
}

void CPmsVarBind::set_name(IPmsObjectId* name) {
  // Without this check, setting the same name again would release it and then store the dead
  // pointer.
  if (name == m_name) return;
  release_value(m_name);
  m_name = name;
}

void CPmsVarBind::set_value(IPmsSnmpValue* value) {
  if (value == m_value) return;
  release_value(m_value);
  m_value = value;
}

// CPmsVarBindList -------------------------------------------------------------------------

CPmsVarBindList::~CPmsVarBindList() {
  for (IPmsVarBind* binding : m_bindings) binding->release();
}

void CPmsVarBindList::release() { delete this; }

IPmsVarBindList* CPmsVarBindList::clone(int* err) const {
  // clone_range refuses a start at or past the end, so start 0 of an empty list would give -2
  // where a clone must be an empty list.
  if (m_bindings.empty()) return pms_create_varbind_list(err);
  return clone_range(0, m_bindings.size(), err);
}

bool CPmsVarBindList::equals(const IPmsVarBindList* other) const {
  if (other == nullptr || other->count() != m_bindings.size()) return false;
  for (size_t i = 0; i < m_bindings.size(); ++i)
    if (!m_bindings[i]->equals(other->get(i))) return false;
  return true;
}

// The position is not checked; the callers pass 0 or the current size. On failure the list is
// unchanged and the binding still belongs to the caller.
int CPmsVarBindList::insert(size_t position, IPmsVarBind* binding) {
  if (binding == nullptr) return -2;
  try {
    // Most PDUs carry a handful to a few dozen bindings: skip the smallest steps.
    if (m_bindings.capacity() == 0) m_bindings.reserve(kInitialCapacity);
    m_bindings.insert(m_bindings.begin() + static_cast<std::ptrdiff_t>(position), binding);
  } catch (const std::bad_alloc&) {
    return -3;
  }
  return 0;
}

int CPmsVarBindList::add_at(size_t position, IPmsObjectId* name, IPmsSnmpValue* value) {
  if (name == nullptr) return -2;
  int rc = 0;
  IPmsVarBind* binding = pms_create_varbind(&rc);
  if (binding == nullptr) return rc;
  // Reserve first, so that a failure cannot leave the parts owned by a binding
  // that is then released.
  try {
    m_bindings.reserve(m_bindings.size() + 1);
  } catch (const std::bad_alloc&) {
    binding->release();
    return -3;
  }
  rc = binding->set(name, value);
  if (rc != 0) {
    binding->release();
    return rc;
  }
  // Room was reserved above, so this insertion of a pointer cannot throw once the binding owns the
  // parts.
  m_bindings.insert(m_bindings.begin() + static_cast<std::ptrdiff_t>(position), binding);
  return 0;
}

int CPmsVarBindList::add(IPmsObjectId* name, IPmsSnmpValue* value) { return add_at(m_bindings.size(), name, value); }

int CPmsVarBindList::append(IPmsVarBind* binding) { return insert(m_bindings.size(), binding); }

int CPmsVarBindList::add_front(IPmsObjectId* name, IPmsSnmpValue* value) { return add_at(0, name, value); }

int CPmsVarBindList::prepend(IPmsVarBind* binding) { return insert(0, binding); }

// Ownership goes to the caller through out, or the binding is released when out is null. Later
// bindings move down by one index.
int CPmsVarBindList::remove(size_t index, IPmsVarBind** out) {
  if (index >= m_bindings.size()) return -2;
  IPmsVarBind* binding = m_bindings[index];
  m_bindings.erase(m_bindings.begin() + static_cast<std::ptrdiff_t>(index));
  if (out != nullptr)
    *out = binding;
  else
    binding->release();
  return 0;
}

bool CPmsVarBindList::take_front_parts(IPmsObjectId** name, IPmsSnmpValue** value) {
  IPmsVarBind* binding = take_front();
  if (binding == nullptr) return false;
  // Empties the binding first, so that releasing it on the next line does not take the parts
  // handed out with it.
  binding->detach(name, value);
  binding->release();
  return true;
}

IPmsVarBind* CPmsVarBindList::take_front() {
  if (m_bindings.empty()) return nullptr;
  IPmsVarBind* binding = m_bindings.front();
  m_bindings.erase(m_bindings.begin());
  return binding;
}

IPmsVarBind* CPmsVarBindList::get(size_t index) const {
  return index < m_bindings.size() ? m_bindings[index] : nullptr;
}

IPmsVarBindList* CPmsVarBindList::clone_range(size_t start, size_t count, int* err) const {
  if (start >= m_bindings.size()) {
    pmc_set_err(err, -2);
    return nullptr;
  }
  CPmsVarBindList* copy = pmc_new<CPmsVarBindList>();
  if (copy == nullptr) {
    pmc_set_err(err, -3);
    return nullptr;
  }
  // Compares with what is left rather than adding first, as start + count could wrap for a huge
  // count. With 5 bindings, start 2 and count 10, 10 is more than 3, so end is 5 and bindings 2 to
  // 4 are copied.
  const size_t end = count > m_bindings.size() - start ? m_bindings.size() : start + count;
  int rc = 0;
  try {
    copy->m_bindings.reserve(end - start);
  } catch (const std::bad_alloc&) {
    rc = -3;
  }
  for (size_t i = start; rc == 0 && i < end; ++i) {
    IPmsVarBind* binding = m_bindings[i]->clone(&rc);
    if (binding != nullptr) copy->m_bindings.push_back(binding);  // reserved: cannot throw
  }
  if (rc != 0) {
    copy->release();
    pmc_set_err(err, rc);
    return nullptr;
  }
  pmc_set_err(err, 0);
  return copy;
}

// Moves the first bindings to a new list without cloning them. A count beyond the size moves all,
// and an empty list gives an empty one, not an error.
IPmsVarBindList* CPmsVarBindList::split_front(size_t count, int* err) {
  CPmsVarBindList* front = pmc_new<CPmsVarBindList>();
  if (front == nullptr) {
    pmc_set_err(err, -3);
    return nullptr;
  }
  const size_t moved = count < m_bindings.size() ? count : m_bindings.size();
  try {
    // For this moment both lists hold the same pointers. Copying before erasing means that a
    // failed allocation leaves this list complete.
    front->m_bindings.assign(m_bindings.begin(), m_bindings.begin() + static_cast<std::ptrdiff_t>(moved));
  } catch (const std::bad_alloc&) {
    front->release();
    pmc_set_err(err, -3);
    return nullptr;
  }
  m_bindings.erase(m_bindings.begin(), m_bindings.begin() + static_cast<std::ptrdiff_t>(moved));
  pmc_set_err(err, 0);
  return front;
}

void CPmsVarBindList::set_statuses_from_error(int32_t errorStatus, int64_t errorIndex) {
  for (size_t i = 0; i < m_bindings.size(); ++i) {
    // SNMP counts error indexes from 1. With three bindings, status 2 and index 2, the statuses
    // become 100, 2, 100. An index of 0, below 0 or beyond the list names no binding, so all get
    // 100.
    const bool failing = errorIndex >= 1 && static_cast<uint64_t>(errorIndex) == i + 1;
    m_bindings[i]->set_status(failing ? errorStatus : PMS_VARBIND_STATUS_NOT_FAILING);
  }
}

void CPmsVarBindList::set_statuses(int32_t status) {
  for (IPmsVarBind* binding : m_bindings) binding->set_status(status);
}
