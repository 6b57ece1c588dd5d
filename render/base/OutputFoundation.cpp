/*
 * Answers page output's questions about properties, the registry key and the resource module by
 * passing them to the engine's functions with one context. Text pointers go through uncopied,
 * while the registry key is copied into the caller's string.
 */
#include "render/base/OutputFoundation.h"

#include <new>

#include "render/base/EngineUtil.h"
#include "render/base/KeywordReaders.h"
#include "render/base/PropertyStore.h"

namespace Otrender {

uint32_t EngineFoundation::PropGet(uint16_t id, uint32_t type, uint32_t size) {
  return static_cast<uint32_t>(Otrender::PropGet(&m_context, id, static_cast<WORD>(type), size));
}

const WCHAR* EngineFoundation::PropGetString(uint16_t id) {
  const WCHAR* text = nullptr;
  WORD type = kPropText;
  DWORD length = 0;
  PropBuiltin entry;
  // An id the table does not list is read as a text all the same.
  if (!PropFindBuiltin(&m_context, id, &entry)) length = 8;
  // With length 0 the store would read an unlisted id as a word. A listed id of another type
  // reports that type and is refused here.
  if (PropGetValue(id, &m_context, &type, &length, &text) != kPropOk || type != kPropText) return nullptr;
  return text;
}

int EngineFoundation::UtilGetRegistryBaseKey(WString& key) {
  WCHAR* text = nullptr;
  const int result = Otrender::UtilGetRegistryBaseKey(&m_context, &text);
  try {
    key = text != nullptr ? WString(text) : WString();
  } catch (const std::bad_alloc&) {
    GlobalFree(text);
    return 1;
  }
  GlobalFree(text);
  return result;
}

HMODULE EngineFoundation::UtilGetResourceModule() { return Otrender::UtilGetResourceModule(&m_context); }

}  // namespace Otrender
