// Document events with input blocks an application or core could hand over
// (each in the shape the core gives it: the blocks that carry pointers are
// built as the stand-in's core builds them), and renderer answers a damaged
// or hostile rendering plug-in could give:
// the object must refuse what does not hold together and never read or
// write outside the blocks.

#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <cstring>
#include <vector>

#include <winddiui.h>
#include "tests/support/FuzzInput.h"
#include "ui/printtime/DocEvent.h"

namespace {

// The renderer's answers come from the input: a size, then bytes for an
// output buffer.
class CFuzzedDocEvent : public Otui::CDocEventPCLRZL {
 public:
  CFuzzedDocEvent(ottest::FuzzInput& input) : CDocEventPCLRZL(nullptr), m_input(input) {}
  int SendEscape(ULONG, ULONG, const void*, ULONG outSize, void* out) override {
    const int answer = static_cast<int>(m_input.Word() % 0x30000) - 0x100;
    if (out != nullptr && outSize > 0) {
      const std::vector<BYTE> bytes = m_input.Bytes(outSize);
      // The input may be used up: then nothing is copied.
      if (!bytes.empty()) std::memcpy(out, bytes.data(), bytes.size());
    }
    return answer;
  }
  HRESULT RunAuxiliaryJob(DWORD, const BYTE*) override { return E_FAIL; }

 private:
  ottest::FuzzInput& m_input;
};

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  ottest::FuzzInput input(data, size);
  CFuzzedDocEvent object(input);
  for (int steps = 0; steps < 32 && !input.Done(); ++steps) {
    const int event = input.Byte() % 16;
    std::vector<BYTE> block = input.Bytes(input.Byte());
    std::vector<BYTE> devmode;
    DOCEVENT_CREATEDCPRE pre{};
    DOCEVENT_ESCAPE escape{};
    WString documentName;
    DOCINFOW document{};
    const DOCINFOW* documentAddress = &document;
    PVOID in = block.empty() ? nullptr : block.data();
    ULONG inSize = static_cast<ULONG>(block.size());
    // The blocks that carry pointers point into the fuzzer's bytes, as
    // the core's point into the application's memory.
    if (event == DOCUMENTEVENT_CREATEDCPRE && !block.empty()) {
      devmode = block;
      const size_t claimed = sizeof(DEVMODEW) + input.Byte();
      devmode.resize(std::max(devmode.size(), claimed));
      pre.pdm = reinterpret_cast<PDEVMODEW>(devmode.data());
      pre.pdm->dmSize = static_cast<WORD>(std::min<size_t>(devmode.size(), sizeof(DEVMODEW)));
      pre.pdm->dmDriverExtra = static_cast<WORD>(devmode.size() - pre.pdm->dmSize);
      in = &pre;
      inSize = sizeof pre;
    } else if (event == DOCUMENTEVENT_STARTDOC) {
      // As StartDocW passes it: the address of its DOCINFOW pointer, whose
      // document name (none for an empty block) comes from the bytes.
      for (size_t i = 0; i + 1 < block.size(); i += 2) {
        const auto unit = static_cast<WCHAR>(block[i] | (block[i + 1] << 8));
        if (unit == 0) break;
        documentName.push_back(unit);
      }
      document.cbSize = sizeof document;
      document.lpszDocName = block.empty() ? nullptr : documentName.c_str();
      in = &documentAddress;
      inSize = sizeof documentAddress;
    } else if (event == DOCUMENTEVENT_ESCAPE) {
      escape.iEscape = static_cast<int>(input.Word());
      escape.cjInput = static_cast<int>(block.size());
      escape.pvInData = block.empty() ? nullptr : block.data();
      in = &escape;
      inSize = sizeof escape;
    }
    object.Dispatch(event, nullptr, inSize, in, 0, nullptr, nullptr);
  }
  return 0;
}
