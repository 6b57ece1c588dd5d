#include "pf/common/PrinterId.h"

#include <rpc.h>
#include "pf/common/DriverInfo.h"
#include "pf/common/PrinterData.h"

namespace Otpf {

namespace {

// A new UUID in its string form; empty when none can be made.
WString NewUuidText() {
  UUID uuid{};
  if (UuidCreate(&uuid) != RPC_S_OK) return WString();
  RPC_WSTR text = nullptr;
  if (UuidToStringW(&uuid, &text) != RPC_S_OK || text == nullptr) return WString();
  WString result;
  try {
    result = reinterpret_cast<const WCHAR*>(text);
  } catch (const std::exception&) {
    result.clear();
  }
  RpcStringFreeW(&text);
  return result;
}

}  // namespace

bool WritePrinterId(HANDLE printer, const WString& identity) {
  return WritePrinterDataString(printer, nullptr, kPrinterIdValue, identity);
}

bool GetPrinterId(HANDLE printer, WString* identity) {
  try {
    WString stored;
    if (ReadPrinterDataString(printer, nullptr, kPrinterIdValue, stored)) {
      if (identity != nullptr) *identity = stored;
      return true;
    }
    const WString uuid = NewUuidText();
    if (uuid.empty()) return false;
    const WString made = GetPrinterDriverName(printer) + W(":") + uuid;
    // Without the right to change printer data the identity is not stored,
    // and so not given: an identity that is not kept would change each time.
    if (!WritePrinterId(printer, made)) return false;
    if (identity != nullptr) *identity = made;
    return true;
  } catch (const std::exception&) {
    return false;
  }
}

}  // namespace Otpf
