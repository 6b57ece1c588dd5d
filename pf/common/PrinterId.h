#pragma once
// The printer identity: a stable identifier kept in the printer's data as
// the REG_SZ value "PRNID" directly under "PrinterDriverData". It is the
// driver name, ":", and a UUID in its 36-character lower-case form, made
// once and kept for the printer's life (also across renames), so the
// printer's per-user settings stay found.

#include <windows.h>

namespace Otpf {

inline constexpr WCHAR kPrinterIdValue[] = W("PRNID");

// Stores the identity; true when stored (the handle needs
// PRINTER_ACCESS_ADMINISTER).
bool WritePrinterId(HANDLE printer, const WString& identity);

// The printer's identity, made and stored when it has none yet. False when
// none can be read, or made and stored (then `identity` is not touched);
// `identity` may be null.
bool GetPrinterId(HANDLE printer, WString* identity);

}  // namespace Otpf
