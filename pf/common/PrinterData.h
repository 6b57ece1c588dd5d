#pragma once
// Typed access to the values that the framework keeps per printer in the
// spooler's printer data: under the printer's key "PrinterDriverData", or a
// subkey of it ("PrinterDriverData\<subkey>", the subkey may hold further
// "\" levels). The wrappers know nothing of what the values mean.
//
// A null or empty subkey addresses "PrinterDriverData" itself. Every
// operation answers true when the spooler call succeeded; a missing key or
// value, a wrong type, a handle without the needed rights (writing and
// deleting need PRINTER_ACCESS_ADMINISTER) and exhausted memory answer false
// and leave the out values as they were, except the lists of the multi-string
// and binary reads, which are emptied first.

#include <memory>
#include <vector>

#include <windows.h>

namespace Otpf {

// The key under which every printer-data value of the driver lives.
inline constexpr WCHAR kPrinterDriverDataKey[] = W("PrinterDriverData");

// "PrinterDriverData", or "PrinterDriverData\" followed by the subkey.
WString PrinterDataKeyPath(LPCWSTR subKey);

// A REG_SZ value of at least one byte; `text` is set only on success and
// holds the text up to its first zero (a value stored without its
// terminating zero reads whole).
bool ReadPrinterDataString(HANDLE printer, LPCWSTR subKey, LPCWSTR valueName, WString& text);
// A non-empty REG_MULTI_SZ value: its strings in order, up to the first
// empty one or the end of the data.
bool ReadPrinterDataMultiSz(HANDLE printer, LPCWSTR subKey, LPCWSTR valueName, std::vector<WString>& strings);
// Four bytes read straight into `value` (no type test); a longer value
// fails, a shorter one fills only its own bytes. Set only on success.
bool ReadPrinterDataDword(HANDLE printer, LPCWSTR subKey, LPCWSTR valueName, DWORD& value);
// A non-empty REG_BINARY value: exactly its bytes.
bool ReadPrinterDataBinary(HANDLE printer, LPCWSTR subKey, LPCWSTR valueName, std::vector<BYTE>& bytes);
// A non-empty REG_BINARY value into the caller's buffer of `*size` bytes.
// When the buffer is smaller than the value, `*size` receives the needed
// size and the answer is false; otherwise `*size` is left as given.
bool ReadPrinterDataBinaryInto(HANDLE printer, LPCWSTR subKey, LPCWSTR valueName, DWORD* size, BYTE* buffer);
// A value directly under "PrinterDriverData" of any type, in a new buffer,
// with its size in `*size`; null when it is missing or empty.
std::unique_ptr<BYTE[]> ReadPrinterDataAlloc(HANDLE printer, LPCWSTR valueName, DWORD* size);

// REG_SZ with its terminating zero.
bool WritePrinterDataString(HANDLE printer, LPCWSTR subKey, LPCWSTR valueName, const WString& text);
// REG_MULTI_SZ: each string with its zero, then one more zero (an empty
// list writes a single zero). An empty string ends the list for readers.
bool WritePrinterDataMultiSz(HANDLE printer, LPCWSTR subKey, LPCWSTR valueName, const std::vector<WString>& strings);
// REG_DWORD, 4 bytes.
bool WritePrinterDataDword(HANDLE printer, LPCWSTR subKey, LPCWSTR valueName, DWORD value);
// REG_BINARY with the vector's bytes (an empty vector writes an empty value).
bool WritePrinterDataBinary(HANDLE printer, LPCWSTR subKey, LPCWSTR valueName, const std::vector<BYTE>& bytes);
// REG_BINARY directly under "PrinterDriverData"; false without a call for a
// null name, null data or size 0.
bool WritePrinterDataRaw(HANDLE printer, LPCWSTR valueName, const BYTE* data, DWORD size);
// REG_BINARY; false without a call for an empty name, null data or size 0.
bool WritePrinterDataBinaryFrom(HANDLE printer, LPCWSTR subKey, LPCWSTR valueName, const BYTE* data, DWORD size);
// Removes a value; false without a call for an empty name.
bool DeletePrinterDataValue(HANDLE printer, LPCWSTR subKey, LPCWSTR valueName);

}  // namespace Otpf
