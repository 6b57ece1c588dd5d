/*
 * Converts a printer's settings between DEVMODE bytes and print-ticket XML through the print core,
 * and lays that XML out for reading. Both conversions open a provider for the named printer, pass
 * the ticket through an in-memory COM stream, and return false with a message in `error` when a
 * step they check fails. A ticket going out is indented before it is returned; one coming in
 * reaches the core as given. The provider and stream wrappers clean up on every return path.
 */
#include "tools/otprint/Ticket.h"

#include <libxml/parser.h>
#include <libxml/tree.h>

#include <objbase.h>
#include <objidl.h>
#include <prntvpt.h>
#include "pal/base/utf.h"

namespace otprint {

namespace {

// One provider of the print-ticket API for the run.
class CTicketProvider {
 public:
  explicit CTicketProvider(const WString& printerName) { m_opened = PTOpenProvider(printerName.c_str(), 1, &m_handle); }
  ~CTicketProvider() {
    // Only a handle that PTOpenProvider gave may be closed, so a failed open is left alone.
    if (SUCCEEDED(m_opened)) PTCloseProvider(m_handle);
  }
  CTicketProvider(const CTicketProvider&) = delete;
  CTicketProvider& operator=(const CTicketProvider&) = delete;

  HRESULT Opened() const { return m_opened; }
  HPTPROVIDER Get() const { return m_handle; }

 private:
  HPTPROVIDER m_handle = nullptr;
  HRESULT m_opened = E_FAIL;
};

class CMemoryStream {
 public:
  // TRUE ties the memory to the stream, so the last Release frees it. If creation fails, m_stream
  // stays null: Write then returns false and Text an empty string.
  CMemoryStream() { CreateStreamOnHGlobal(nullptr, TRUE, &m_stream); }
  ~CMemoryStream() {
    if (m_stream != nullptr) m_stream->Release();
  }
  CMemoryStream(const CMemoryStream&) = delete;
  CMemoryStream& operator=(const CMemoryStream&) = delete;

  IStream* Get() const { return m_stream; }
  // Ends rewound, because the core reads from the current position and would otherwise start past
  // the text. A short write counts as failure.
  bool Write(const std::string& text) {
    ULONG written = 0;
    return m_stream != nullptr &&
           SUCCEEDED(m_stream->Write(text.data(), static_cast<ULONG>(text.size()), &written)) &&
           written == text.size() && SUCCEEDED(m_stream->Seek(0, STREAM_SEEK_SET, nullptr));
  }
  std::string Text() const {
    // The end position is the length in bytes, wherever the core left the stream; reading then
    // needs the seek back to the start.
    ULONGLONG end = 0;
    if (m_stream == nullptr || FAILED(m_stream->Seek(0, STREAM_SEEK_END, &end))) return {};
    m_stream->Seek(0, STREAM_SEEK_SET, nullptr);
    std::string text(static_cast<size_t>(end), '\0');
    ULONG read = 0;
    m_stream->Read(text.data(), static_cast<ULONG>(text.size()), &read);
    text.resize(read);
    return text;
  }

 private:
  IStream* m_stream = nullptr;
};

std::string HexCode(HRESULT value) {
  char text[16];
  std::snprintf(text, sizeof text, "0x%08X", static_cast<unsigned>(value));
  return text;
}

}  // namespace

// Whitespace-only nodes are dropped in parsing, since text nodes between elements would keep the
// formatter from indenting them.
std::string IndentTicket(const std::string& text) {
  // The core's own output: no network, no DTD, no entities.
  xmlDocPtr doc = xmlReadMemory(text.data(), static_cast<int>(text.size()), nullptr, nullptr,
                                XML_PARSE_NONET | XML_PARSE_NOBLANKS | XML_PARSE_NOERROR | XML_PARSE_NOWARNING);
  if (doc == nullptr) return text;
  xmlChar* bytes = nullptr;
  int size = 0;
  xmlKeepBlanksDefault(0);
  xmlDocDumpFormatMemoryEnc(doc, &bytes, &size, "UTF-8", 1);
  std::string indented = bytes != nullptr ? std::string(reinterpret_cast<const char*>(bytes), static_cast<size_t>(size))
                                          : text;
  xmlFree(bytes);
  xmlFreeDoc(doc);
  return indented;
}

bool TicketOfDevmode(const WString& printerName, const std::vector<BYTE>& devmode, bool printerScope,
                     std::string& ticket, std::string& error) {
  (void)printerScope;
  CTicketProvider provider(printerName);
  if (FAILED(provider.Opened())) {
    error = "the print core offers no print tickets for the printer (" + HexCode(provider.Opened()) + ")";
    return false;
  }
  CMemoryStream stream;
  // The API takes a non-const DEVMODE, so it works on a copy and the caller's bytes stay as they
  // are.
  std::vector<BYTE> copy = devmode;
  const HRESULT hr = PTConvertDevModeToPrintTicket(provider.Get(), static_cast<ULONG>(copy.size()),
                                                   reinterpret_cast<PDEVMODEW>(copy.data()), kPTJobScope, stream.Get());
  if (FAILED(hr)) {
    error = "the print core cannot make the ticket of the settings (" + HexCode(hr) + ")";
    return false;
  }
  ticket = IndentTicket(stream.Text());
  return true;
}

bool DevmodeOfTicket(const WString& printerName, const std::string& ticketText, bool printerScope,
                     std::vector<BYTE>& devmode, std::string& error) {
  CTicketProvider provider(printerName);
  if (FAILED(provider.Opened())) {
    error = "the print core offers no print tickets for the printer (" + HexCode(provider.Opened()) + ")";
    return false;
  }
  CMemoryStream stream;
  if (!stream.Write(ticketText)) {
    error = "the ticket cannot be read into memory";
    return false;
  }
  ULONG size = 0;
  PDEVMODEW made = nullptr;
  BSTR reason = nullptr;
  // The scope picks the default devmode the ticket is laid over; what the ticket leaves out comes
  // from there.
  const HRESULT hr =
      PTConvertPrintTicketToDevMode(provider.Get(), stream.Get(), printerScope ? kPrinterDefaultDevmode : kUserDefaultDevmode,
                                    kPTJobScope, &size, &made, &reason);
  if (FAILED(hr)) {
    error = reason != nullptr ? pal::utf::ToUtf8(static_cast<LPCWSTR>(reason))
                              : "the print core cannot apply the ticket (" + HexCode(hr) + ")";
    SysFreeString(reason);
    return false;
  }
  SysFreeString(reason);
  // The core allocated `made`, so its bytes are copied out before PTReleaseMemory.
  devmode.assign(reinterpret_cast<BYTE*>(made), reinterpret_cast<BYTE*>(made) + size);
  PTReleaseMemory(made);
  return true;
}

}  // namespace otprint
