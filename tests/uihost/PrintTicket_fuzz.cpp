// Print tickets come from applications and files: whatever the bytes, the
// core's merge reads them through the document model and the driver's
// provider without reaching outside the input, and answers a result or a
// refusal.
//
// The first byte chooses whether the rest is the delta over a sample
// printer's own ticket or the base ticket itself.

#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <string>

#include "tests/support/FuzzMachineRoot.h"
#include "tests/support/SamplePrinter.h"
#include <objbase.h>
#include <prntvpt.h>
#include <windows.h>
#include <winspool.h>

namespace {

HPTPROVIDER g_ticketFuzzProvider = nullptr;
std::string g_ticketFuzzBase;

IStream* TicketFuzzStream(const uint8_t* data, size_t size) {
  IStream* stream = nullptr;
  if (FAILED(CreateStreamOnHGlobal(nullptr, TRUE, &stream))) return nullptr;
  ULONG written = 0;
  stream->Write(data, static_cast<ULONG>(size), &written);
  stream->Seek(0, STREAM_SEEK_SET, nullptr);
  return stream;
}

}  // namespace

extern "C" int LLVMFuzzerInitialize(int*, char***) {
  ottest::UseFuzzMachineRoot("PrintTicket");
  const WString name = W("Fuzzed tickets");
  if (ottest::InstallSamplePrinter(name, ottest::kSampleDriver, {}, true) != ERROR_SUCCESS) std::abort();
  if (FAILED(PTOpenProvider(name.c_str(), 1, &g_ticketFuzzProvider))) std::abort();
  HANDLE printer = nullptr;
  WString printerName = name;
  if (!OpenPrinterW(printerName.data(), &printer, nullptr)) std::abort();
  const LONG size = DocumentPropertiesW(nullptr, printer, printerName.data(), nullptr, nullptr, 0);
  std::string devmode(static_cast<size_t>(size > 0 ? size : 0), '\0');
  DocumentPropertiesW(nullptr, printer, printerName.data(), reinterpret_cast<DEVMODEW*>(devmode.data()), nullptr,
                      DM_OUT_BUFFER);
  ClosePrinter(printer);
  IStream* ticket = TicketFuzzStream(nullptr, 0);
  if (ticket == nullptr ||
      FAILED(PTConvertDevModeToPrintTicket(g_ticketFuzzProvider, static_cast<ULONG>(devmode.size()),
                                           reinterpret_cast<PDEVMODEW>(devmode.data()), kPTJobScope, ticket)))
    std::abort();
  ULONGLONG end = 0;
  ticket->Seek(0, STREAM_SEEK_END, &end);
  ticket->Seek(0, STREAM_SEEK_SET, nullptr);
  g_ticketFuzzBase.resize(static_cast<size_t>(end));
  ULONG read = 0;
  ticket->Read(g_ticketFuzzBase.data(), static_cast<ULONG>(end), &read);
  ticket->Release();
  return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  if (size == 0) return 0;
  const bool asBase = (data[0] & 1) != 0;
  IStream* input = TicketFuzzStream(data + 1, size - 1);
  IStream* own = TicketFuzzStream(reinterpret_cast<const uint8_t*>(g_ticketFuzzBase.data()), g_ticketFuzzBase.size());
  IStream* result = TicketFuzzStream(nullptr, 0);
  BSTR error = nullptr;
  if (input != nullptr && own != nullptr && result != nullptr)
    PTMergeAndValidatePrintTicket(g_ticketFuzzProvider, asBase ? input : own, asBase ? nullptr : input, kPTJobScope,
                                  result, &error);
  SysFreeString(error);
  for (IStream* stream : {input, own, result})
    if (stream != nullptr) stream->Release();
  return 0;
}
