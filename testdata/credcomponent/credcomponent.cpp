// The credential component's stand-in: both generations' classes with their
// interface. Objects alive are counted in "OTCREDFAKE_LIVE" for the tests.
// What the driver asks is written to the file "OTCREDFAKE_RECORD" names, a
// line each: "parameter N", "field NAME ATTRIBUTE;ATTRIBUTE...", "show
// FIELD,FIELD...". The answer comes from the file "OTCREDFAKE_SCRIPT" names:
// its first line the number Show answers, each further line a "NAME=VALUE"
// pair of the answer; without a script Show answers Cancel (1).

#include <atomic>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <fstream>
#include <string>

#include <objbase.h>
#include "ui/printtime/CredentialComponent.h"

namespace {

std::atomic<int> g_live{0};

// Runs after each change of the count. The variable does not exist until the first Credential is
// made.
void PublishLive() {
  char text[16];
  std::snprintf(text, sizeof(text), "%d", g_live.load());
  setenv("OTCREDFAKE_LIVE", text, 1);
}

// Opens, appends and closes for each line, so a line is in the file before the recorded call
// returns. An unset or empty variable turns recording off.
void Record(const std::string& line) {
  const char* path = std::getenv("OTCREDFAKE_RECORD");
  if (path == nullptr || *path == 0) return;
  std::ofstream(path, std::ios::app) << line << "\n";
}

// A list of zero-ended strings closed by an empty one, joined by `separator`.
std::string Joined(const char* list, char separator) {
  // The items "a" and "b" with separator ';' give "a;b"; a null list gives an empty string.
  std::string joined;
  for (const char* item = list; item != nullptr && *item != 0; item += std::strlen(item) + 1) {
    if (!joined.empty()) joined += separator;
    joined += item;
  }
  return joined;
}

// Lives on the heap and ends itself in the last Release; the private destructor keeps other code
// from deleting it or placing it on the stack.
class Credential final : public Otui::ICredentialComponent {
 public:
  explicit Credential(REFIID interfaceId) : m_interface(interfaceId) {
    ++g_live;
    PublishLive();
  }
  HRESULT STDMETHODCALLTYPE QueryInterface(REFIID riid, void** ppv) override {
    if (ppv == nullptr) return E_POINTER;
    *ppv = nullptr;
    // Each object answers only to the interface id its factory was given, so one generation's
    // object refuses the other's interface.
    if (riid != IID_IUnknown && riid != m_interface) return E_NOINTERFACE;
    *ppv = this;
    AddRef();
    return S_OK;
  }
  ULONG STDMETHODCALLTYPE AddRef() override { return ++m_refs; }
  ULONG STDMETHODCALLTYPE Release() override {
    // Kept in a local because the member is gone once the object deletes itself.
    const ULONG left = --m_refs;
    if (left == 0) {
      --g_live;
      PublishLive();
      delete this;
    }
    return left;
  }
  HRESULT STDMETHODCALLTYPE SetParameter(LONG value) override {
    Record("parameter " + std::to_string(value));
    return S_OK;
  }
  HRESULT STDMETHODCALLTYPE Reserved() override { return E_NOTIMPL; }
  HRESULT STDMETHODCALLTYPE DefineField(LPCSTR name, LPCSTR attributes) override {
    Record(std::string("field ") + (name ? name : "") + " " + Joined(attributes, ';'));
    return S_OK;
  }
  // The script is read afresh on each call, so a test can change the answer between two calls.
  LONG STDMETHODCALLTYPE Show(HWND, LPCSTR fields, LPSTR answer, DWORD answerBytes) override {
    Record("show " + Joined(fields, ','));
    const char* path = std::getenv("OTCREDFAKE_SCRIPT");
    std::ifstream script(path != nullptr ? path : "");
    std::string line;
    if (!script || !std::getline(script, line)) return 1;
    // Text without a leading number yields 0.
    const LONG result = std::strtol(line.c_str(), nullptr, 10);
    std::string pairs;
    // Each pair keeps its own terminator and one more zero closes the list: "USER=a" and "PIN=1"
    // take 7 + 6 + 1 = 14 bytes.
    while (std::getline(script, line)) {
      pairs += line;
      pairs.push_back('\0');
    }
    pairs.push_back('\0');
    // An answer that does not fit is dropped whole, leaving the buffer untouched, while the
    // scripted number is still returned. The 14 bytes above need answerBytes of at least 14.
    if (answer != nullptr && pairs.size() <= answerBytes) std::memcpy(answer, pairs.data(), pairs.size());
    return result;
  }

 private:
  ~Credential() = default;
  std::atomic<ULONG> m_refs{1};
  IID m_interface;
};

// Exists only as the two static objects below, so its reference counts are fixed numbers and
// QueryInterface takes no reference.
class Factory final : public IClassFactory {
 public:
  explicit Factory(REFIID interfaceId) : m_interface(interfaceId) {}
  HRESULT STDMETHODCALLTYPE QueryInterface(REFIID riid, void** ppv) override {
    if (ppv == nullptr) return E_POINTER;
    *ppv = nullptr;
    if (riid != IID_IUnknown && riid != IID_IClassFactory) return E_NOINTERFACE;
    *ppv = this;
    return S_OK;
  }
  ULONG STDMETHODCALLTYPE AddRef() override { return 2; }
  ULONG STDMETHODCALLTYPE Release() override { return 1; }
  HRESULT STDMETHODCALLTYPE CreateInstance(IUnknown* outer, REFIID riid, void** ppv) override {
    if (ppv == nullptr) return E_POINTER;
    *ppv = nullptr;
    if (outer != nullptr) return CLASS_E_NOAGGREGATION;
    // The object starts with one reference and a successful QueryInterface adds the caller's.
    // Release then drops the first: the caller is left with one, or, if the interface was refused,
    // the object is deleted here.
    auto* object = new Credential(m_interface);
    const HRESULT hr = object->QueryInterface(riid, ppv);
    object->Release();
    return hr;
  }
  HRESULT STDMETHODCALLTYPE LockServer(BOOL) override { return S_OK; }

 private:
  IID m_interface;
};

// One factory per generation; the interface id given here is passed on to each object it makes.
Factory g_first(Otui::kCredentialInterfaceFirst);
Factory g_second(Otui::kCredentialInterfaceSecond);

}  // namespace

extern "C" __attribute__((visibility("default"))) HRESULT DllGetClassObject(REFCLSID rclsid, REFIID riid,
                                                                           void** ppv) {
  if (ppv == nullptr) return E_POINTER;
  *ppv = nullptr;
  // The class id picks the generation; riid is the interface wanted on the factory, not on the
  // credential object.
  if (rclsid == Otui::kCredentialClassFirst) return g_first.QueryInterface(riid, ppv);
  if (rclsid == Otui::kCredentialClassSecond) return g_second.QueryInterface(riid, ppv);
  return CLASS_E_CLASSNOTAVAILABLE;
}
