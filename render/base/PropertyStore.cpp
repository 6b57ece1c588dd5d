/*
 * Answers engine properties by id, from a valid cache row if there is one, then from the device
 * model, then from the built-in table, and last as a zero value. PropGetValue does this work, then
 * overrides two derived ids or replaces a value whose rule does not hold. The rules read their
 * controlling ids through PropGetValue again, so a rule must never lead back to its own id.
 * PropSetValue writes to the model alone; a row already valid keeps its value until PropLoadCache
 * rebuilds the cache.
 */
#include "render/base/PropertyStore.h"

#include <algorithm>
#include <cstring>

#include "pf/ddm/DeviceModelMgrDdm.h"
#include "pf/ddm/PropertyIds.h"
#include "render/bridge/PdevView.h"

namespace Otrender {
namespace {

using Otpf::kPropColorMode;
using Otpf::kPropIcmMode;
using Otpf::kPropOutlinePointSize;
using Otpf::kPropPdlVersion;
using Otpf::kPropResolutionX;
using Otpf::kPropScreenBits;
using Otpf::kPropSeparateZoomX;
using Otpf::kPropSeparateZoomY;
using Otpf::kPropStoreInPrinter;

// The text a read answers when nothing has one: read-only, shared by all.
constexpr WCHAR kEmptyText[1] = {0};

// Replaces whatever was found for kPropPdlVersion when kPropStoreInPrinter reads 1.
constexpr DWORD kPdlVersionStoredInPrinter = 0x01010802;

// Null is an ordinary answer: reads then go on to the built-in defaults, while PropSetValue fails.
Otpf::CDeviceModelMgrDdm* ModelOf(const EnginePdev* context) {
  return context != nullptr && context->pdev != nullptr ? context->pdev->GetDeviceModelMgr() : nullptr;
}

// A missing context counts as colour, which decides the block the defaults come from.
bool IsMonochrome(const EnginePdev* context) {
  return context != nullptr && context->colorDeviceKind == kColorDeviceBW;
}

// Writes the low bytes first, as the platform stores them: 10000 at width 2 becomes 10 27 in hex.
// Bytes beyond the width keep their content, so callers that read back a wider value zero it
// first.
void PutBytes(void* out, DWORD value, DWORD width) { std::memcpy(out, &value, std::min<DWORD>(width, 4)); }

// The cache row of the id while it is valid.
const PropCacheRow* CachedRow(const EnginePdev* context, WORD id) {
  if (context == nullptr || id == 0) return nullptr;
  for (const PropCacheRow& row : context->propCache) {
    // Id 0 ends the used rows, which is also why id 0 is never looked up.
    if (row.id == 0) break;
    if (row.id == id && row.valid == 1) return &row;
  }
  return nullptr;
}

// A controlling id read with the table's type and width: false when the
// read fails.
bool ReadControl(EnginePdev* context, WORD id, uint64_t* value) {
  // Length 0 hands the choice of type and width to PropGetValue.
  WORD type = 0;
  DWORD length = 0;
  *value = 0;
  return PropGetValue(id, context, &type, &length, value) == kPropOk;
}

// The same at type 3 and width 2.
bool ReadControlWord(EnginePdev* context, WORD id, uint64_t* value) {
  WORD type = kPropWord;
  DWORD length = 2;
  *value = 0;
  return PropGetValue(id, context, &type, &length, value) == kPropOk;
}

// Whether the rule of the id holds for the controlling values; false when a
// controlling read failed (`failed` says so).
template <class Read>
bool RuleHolds(EnginePdev* context, WORD id, Read read, bool* failed) {
  *failed = false;
  uint64_t icm = 0;
  uint64_t mode = 0;
  // The controlling values are read only when a rule asks for them. For kIcmModeNotMono a
  // monochrome mode ends the test before the ICM mode is read, so a failing ICM read does not
  // count there.
  auto icmOk = [&] {
    if (!read(context, kPropIcmMode, &icm)) return *failed = true, false;
    return icm == 2 || icm == 4;
  };
  auto modeIs = [&](bool mono) {
    if (!read(context, kPropColorMode, &mode)) return *failed = true, false;
    // Mode 1 is monochrome; every other value counts as not monochrome.
    return (mode == 1) == mono;
  };
  switch (PropRuleOf(id)) {
    case PropRule::kAlways: return true;
    case PropRule::kIcmMode: return icmOk();
    case PropRule::kIcmModeNotMono: return modeIs(false) && icmOk();
    case PropRule::kNotMono: return modeIs(false);
    case PropRule::kMono: return modeIs(true);
    case PropRule::kScreenEightBit: {
      uint64_t bits = 0;
      if (!read(context, kPropScreenBits, &bits)) return *failed = true, false;
      return (bits & 0xFF) == 8;
    }
  }
  return true;
}

}  // namespace

bool PropFindBuiltin(const EnginePdev* context, WORD id, PropBuiltin* found) {
  for (const PropRange& range : kPropIdTable) {
    if (id < range.low || id > range.high) continue;
    for (const PropDef* def = range.defs; def->id != 0; ++def) {
      if (def->id != id) continue;
      // The reported type, where there is one, wins over the storage type; PropGetBuiltinDefault
      // still copies at the storage width.
      const WORD type = def->reportedType != 0 ? def->reportedType : def->type;
      if (type == 0 || type == kPropFloat || type > kPropField) return false;
      if (found != nullptr) {
        found->def = def;
        found->type = type;
        found->width = PropTypeWidth(type);
        // The same id can have different defaults on monochrome and other devices, because the
        // block depends on both group and colour kind.
        found->value = PropValueBlock(range.group, IsMonochrome(context)) + def->offset;
      }
      return true;
    }
    return false;  // the first range that holds the id decides
  }
  return false;
}

int PropGetBuiltinDefault(const PropBuiltin& entry, WORD type, DWORD* length, void* out) {
  if (entry.def == nullptr || type == 0 || out == nullptr || length == nullptr) return kPropNoValue;
  const WORD id = entry.def->id;
  // These ids have no usable default, so PropGetValue goes on to their zero value.
  if (id == 14 || (id >= 392 && id <= 403) || PropIsFlag(id)) return kPropNoValue;
  // Id 311 shares its word with 309: its default holds only while the
  // record's two words agree.
  if (id == 311 && std::memcmp(entry.value, entry.value + 4, 4) != 0) return kPropNoValue;
  if (type == kPropText) {
    const auto* text = reinterpret_cast<const WCHAR*>(entry.value);
    // The size is in bytes and bounds the scan, so a text that fills its field without a zero
    // stops there. The length counts bytes with the terminator: "abc" gives (3 + 1) * 2 = 8.
    const DWORD chars = entry.def->size / 2;
    DWORD n = 0;
    while (n < chars && text[n] != 0) ++n;
    *static_cast<const WCHAR**>(out) = text;
    *length = (n + 1) * 2;
    return kPropOk;
  }
  // The stored value at the width of its storage type, into a zeroed value
  // of the width asked.
  const DWORD asked = *length != 0 ? std::min<DWORD>(*length, 8) : PropTypeWidth(type);
  std::memset(out, 0, asked);
  std::memcpy(out, entry.value, std::min(asked, PropTypeWidth(entry.def->type)));
  *length = 0;
  return kPropOk;
}

int PropZeroValue(WORD id, WORD type, DWORD width, void* out) {
  if (out == nullptr) return kPropNoValue;
  // The colour mode falls back to 1, the monochrome value of the rules, and not to 0.
  if (id == kPropColorMode) {
    const WORD one = 1;
    std::memcpy(out, &one, 2);
    return kPropOk;
  }
  if (id == kPropSeparateZoomX || id == kPropSeparateZoomY) {
    PutBytes(out, 10000, width == 0 ? 4 : width);
    return kPropOk;
  }
  // The width follows the type here, not the caller's width. Types outside the list, texts among
  // them, have no zero value and fail.
  switch (type) {
    case 1: case 4: case 5: case 7: case 10: PutBytes(out, 0, 4); return kPropOk;
    case 2: case 3: PutBytes(out, 0, 2); return kPropOk;
    case 8: PutBytes(out, 0, 1); return kPropOk;
    default: return kPropNoValue;
  }
}

// A controlling read that fails leaves the value as it was found.
int PropAdjustValue(WORD id, EnginePdev* context, DWORD width, void* out) {
  uint64_t control = 0;
  const DWORD put = width == 0 ? 4 : width;
  if (id == kPropOutlinePointSize) {
    if (ReadControl(context, kPropResolutionX, &control) && control != 600) PutBytes(out, 0, put);
  } else if (id == kPropPdlVersion) {
    if (ReadControl(context, kPropStoreInPrinter, &control) && control == 1)
      PutBytes(out, kPdlVersionStoredInPrinter, put);
  }
  return kPropOk;
}

int PropCheckDependency(EnginePdev* context, WORD id) {
  bool failed = false;
  // A controlling read that fails counts the same as a rule that does not hold.
  return RuleHolds(context, id, ReadControl, &failed) ? kPropOk : kPropNoValue;
}

// Unlike PropCheckDependency this tells the two apart: 1 the rule holds, 2 it does not, 3 a
// controlling read failed. PropGet turns 2 into zero and 3 into its failure value.
int PropCheckAvailable(EnginePdev* context, WORD id) {
  bool failed = false;
  const bool holds = RuleHolds(context, id, ReadControlWord, &failed);
  return failed ? 3 : holds ? 1 : 2;
}

// A non-zero *length fixes type and width by the caller's wish; 0 leaves them to the table, or to
// a word of width 0 for an unlisted id. For a text, `out` receives a pointer and must have room
// for one.
int PropGetValue(WORD id, EnginePdev* context, WORD* type, DWORD* length, void* out) {
  if (type == nullptr || length == nullptr || out == nullptr) return kPropNoValue;
  if (const PropCacheRow* row = CachedRow(context, id)) {
    // With a length of 1 to 4 that many bytes are copied and the type is reported as kPropWord,
    // whatever was asked; any other length takes the row's own type and width.
    if (*length >= 1 && *length <= 4) {
      std::memcpy(out, &row->value, *length);
      *type = kPropWord;
      return kPropOk;
    }
    const DWORD width = row->type == 2 || row->type == 3 ? 2 : row->type == 8 ? 1 : 4;
    std::memcpy(out, &row->value, width);
    *type = row->type;
    *length = width;
    return kPropOk;
  }

  PropBuiltin entry;
  const bool listed = PropFindBuiltin(context, id, &entry);
  WORD useType = kPropWord;
  DWORD width = 0;
  if (*length != 0) {
    useType = *type;
    width = *length;
  } else if (listed) {
    useType = entry.type;
    width = entry.width;
  }
  Otpf::CDeviceModelMgrDdm* model = ModelOf(context);
  int result = kPropOk;
  if (useType == kPropText) {
    const WCHAR* text = nullptr;
    if (model != nullptr && SUCCEEDED(model->GetDeviceDataItems().GetDdmStringCached(nullptr, 0, id, &text)) &&
        text != nullptr) {
      *static_cast<const WCHAR**>(out) = text;
    } else {
      *static_cast<const WCHAR**>(out) = kEmptyText;
      // A separate length, so that width changes only when a default text was really found.
      DWORD textLength = width;
      if (listed && PropGetBuiltinDefault(entry, useType, &textLength, out) == kPropOk) width = textLength;
    }
  } else if (useType == kPropRecord) {
    // The content of a record is not read: it is answered as up to eight zero bytes.
    std::memset(out, 0, width == 0 ? 8 : std::min<DWORD>(width, 8));
  } else {
    LONG number = 0;
    DWORD defaultLength = width;
    if (model != nullptr && SUCCEEDED(model->GetDeviceDataItems().GetDdmValue(nullptr, 0, id, &number))) {
      PutBytes(out, static_cast<DWORD>(number), width);
    } else if (listed && PropGetBuiltinDefault(entry, useType, &defaultLength, out) == kPropOk) {
      width = defaultLength;  // a built-in number reports width 0
    } else {
      PropZeroValue(id, useType, width, out);
    }
  }

  if (id == kPropOutlinePointSize || id == kPropPdlVersion) {
    // A built-in number has set width to 0, so the type's width is the lower bound and the
    // override covers the whole value.
    PropAdjustValue(id, context, useType == kPropText ? 0 : std::max<DWORD>(width, PropTypeWidth(useType)), out);
  } else if (PropCheckDependency(context, id) != kPropOk) {
    // The value found is overwritten, so a number whose rule fails still reads successfully as its
    // zero value, while a text makes the whole read fail.
    result = PropZeroValue(id, useType, width, out);
  }
  // On failure the caller's type and length stay as passed, though `out` may already have been
  // written.
  if (result == kPropOk) {
    *type = useType;
    *length = width;
  }
  return result;
}

uint64_t PropGet(EnginePdev* context, WORD id, WORD type, DWORD size) {
  // Zeroed first, because a narrow read fills only the low bytes of the 64-bit answer.
  uint64_t value = 0;
  WORD useType = type;
  DWORD length = size;
  // A stored number that is itself 0xFFFFFFFF looks the same as a failed read.
  if (PropGetValue(id, context, &useType, &length, &value) != kPropOk) return 0xFFFFFFFF;
  if (id == kPropOutlinePointSize || id == kPropPdlVersion) {
    // The derived values again, from the controlling ids at fixed widths.
    WORD controlType = id == kPropOutlinePointSize ? kPropShort : kPropWord;
    DWORD controlLength = 2;
    uint64_t control = 0;
    const WORD controlId = id == kPropOutlinePointSize ? kPropResolutionX : kPropStoreInPrinter;
    if (PropGetValue(controlId, context, &controlType, &controlLength, &control) == kPropOk) {
      if (id == kPropOutlinePointSize && control != 600) value = 0;
      if (id == kPropPdlVersion && control == 1) value = kPdlVersionStoredInPrinter;
    }
    return value;
  }
  switch (PropCheckAvailable(context, id)) {
    case 1: return value;
    case 3: return 0xFFFFFFFF;
    default: return 0;  // an unavailable number reads as zero at its own width
  }
}

// Folds the failure value into 0, so callers cannot tell a failed read from a real zero.
uint64_t PropNumber(EnginePdev* context, WORD id, WORD type) {
  const uint64_t value = PropGet(context, id, type, PropTypeWidth(type));
  return value == 0xFFFFFFFFu ? 0 : value;
}

// Differs from PropGet in that a failure is 0 and no second availability check follows. An unknown
// type answers 0 without a read.
uint64_t PropGetTyped(EnginePdev* context, WORD id, WORD type) {
  DWORD width = 0;
  switch (type) {
    case 1: case 4: case 5: width = 4; break;
    case 2: case 3: width = 2; break;
    case 8: width = 1; break;
    case 6: width = 0; break;  // the table decides
    default: return 0;
  }
  uint64_t value = 0;
  WORD useType = type;
  DWORD length = width;
  return PropGetValue(id, context, &useType, &length, &value) == kPropOk ? value : 0;
}

int PropSetValue(WORD id, EnginePdev* context, const DWORD* value) {
  PropBuiltin entry;
  if (value == nullptr || !PropFindBuiltin(context, id, &entry)) return kPropNoValue;
  // Texts and records are accepted without being stored, so kPropOk does not prove that a value
  // changed.
  if (entry.type == kPropText || entry.type == kPropRecord) return kPropOk;
  Otpf::CDeviceModelMgrDdm* model = ModelOf(context);
  if (model == nullptr) return kPropNoValue;
  return SUCCEEDED(model->GetDeviceDataItems().SetDdmValue(nullptr, 0, id, static_cast<LONG>(*value))) ? kPropOk
                                                                                                       : kPropNoValue;
}

// Without `load` the rows just return to the image and the valid flag stays off.
void PropLoadCache(EnginePdev* context, BOOL load) {
  if (context == nullptr) return;
  std::copy(std::begin(kPropCacheImage), std::end(kPropCacheImage), context->propCache);
  context->stateFlags &= ~kStatePropCacheValid;
  if (load) {
    for (PropCacheRow& row : context->propCache) {
      if (row.id == 0) break;
      uint64_t value = 0;
      WORD type = 0;
      DWORD length = 0;
      // A row whose read fails keeps what the image gave it. Rows become valid one by one, so the
      // controlling read of a later row may already be answered by an earlier one; the order of
      // the rows therefore matters.
      if (PropGetValue(row.id, context, &type, &length, &value) == kPropOk) {
        row.valid = 1;
        row.value = static_cast<DWORD>(value);
      }
    }
    context->stateFlags |= kStatePropCacheValid;
  }
}

}  // namespace Otrender
