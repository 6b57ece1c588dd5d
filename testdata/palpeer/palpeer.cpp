// ot_palpeer COMMAND ARGS...: one registry, printer-data or job operation in
// the machine root named by OT_SYSROOT. Texts are UTF-8 on the command line
// and on standard output. Exit code 0 on success; otherwise the Win32 error
// is printed as "error N" and the exit code is 1 (2 for a bad command line).
//
//   reg-get  HKLM|HKCU KEY VALUE        prints a REG_SZ text, a REG_DWORD number or REG_BINARY hex
//   reg-set  HKLM|HKCU KEY VALUE TEXT   writes REG_SZ
//   pd-get   PRINTER KEY VALUE          prints a REG_SZ text, a REG_DWORD number or REG_BINARY hex
//   pd-set   PRINTER KEY VALUE TEXT     writes REG_SZ (opens for PRINTER_ALL_ACCESS)
//   pd-fill  PRINTER KEY PREFIX COUNT   writes COUNT REG_DWORD values PREFIX0.. one by one
//   job      PRINTER TEXT               prints TEXT as a raw job; prints the job id
//   job-killed PRINTER TEXT             starts a raw job, writes TEXT, prints the job id
//                                       and is killed before the document ends
//   form-add PRINTER NAME WIDTH LENGTH  adds a user form (micrometres; opens for PRINTER_ALL_ACCESS)
//   form-get PRINTER NAME               prints "WIDTHxLENGTH FLAGS" of a form
//   ini-fill FILE SECTION PREFIX COUNT  writes COUNT keys PREFIX0.. one by one, as
//                                       strings and as structs in turn
//   core-get PRINTER FEATURE,...        prints "FEATURE=option" per line from the print
//                                       core's helper over the printer's default devmode
//                                       (the core alone: the sample drivers'
//                                       user-interface plug-in is not loaded)

#include <algorithm>
#include <csignal>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

#include <windows.h>
#include <winspool.h>
#include "pal/printcore/printcore.h"

namespace {

WString Wide(const char* utf8) {
  const int n = MultiByteToWideChar(CP_UTF8, 0, utf8, -1, nullptr, 0);
  if (n <= 0) return {};
  WString out(static_cast<size_t>(n), u'\0');
  MultiByteToWideChar(CP_UTF8, 0, utf8, -1, out.data(), n);
  out.resize(static_cast<size_t>(n - 1));
  return out;
}

std::string Narrow(const WString& wide) {
  if (wide.empty()) return {};
  const int n = WideCharToMultiByte(CP_UTF8, 0, wide.c_str(), static_cast<int>(wide.size()), nullptr, 0, nullptr,
                                    nullptr);
  std::string out(static_cast<size_t>(n), '\0');
  WideCharToMultiByte(CP_UTF8, 0, wide.c_str(), static_cast<int>(wide.size()), out.data(), n, nullptr, nullptr);
  return out;
}

int Fail(DWORD error) {
  std::printf("error %u\n", static_cast<unsigned>(error));
  return 1;
}

int Print(DWORD type, const std::vector<BYTE>& data) {
  if (type == REG_DWORD && data.size() == 4) {
    DWORD value = 0;
    std::memcpy(&value, data.data(), 4);
    std::printf("%u\n", static_cast<unsigned>(value));
    return 0;
  }
  if (type == REG_SZ) {
    WString text(data.size() / 2, u'\0');
    std::memcpy(text.data(), data.data(), text.size() * 2);
    text = text.c_str();  // up to the zero
    std::printf("%s\n", Narrow(text).c_str());
    return 0;
  }
  if (type == REG_BINARY) {
    for (BYTE b : data) std::printf("%02x", b);
    std::printf("\n");
    return 0;
  }
  return Fail(ERROR_INVALID_DATATYPE);
}

HKEY Hive(const std::string& name) { return name == "HKLM" ? HKEY_LOCAL_MACHINE : HKEY_CURRENT_USER; }

int RegGet(char** argv) {
  HKEY key = nullptr;
  LSTATUS rc = RegOpenKeyExW(Hive(argv[0]), Wide(argv[1]).c_str(), 0, KEY_READ, &key);
  if (rc != ERROR_SUCCESS) return Fail(rc);
  DWORD type = 0;
  DWORD size = 0;
  const WString name = Wide(argv[2]);
  rc = RegQueryValueExW(key, name.c_str(), nullptr, &type, nullptr, &size);
  std::vector<BYTE> data(size);
  if (rc == ERROR_SUCCESS) rc = RegQueryValueExW(key, name.c_str(), nullptr, &type, data.data(), &size);
  RegCloseKey(key);
  return rc == ERROR_SUCCESS ? Print(type, data) : Fail(rc);
}

int RegSet(char** argv) {
  HKEY key = nullptr;
  LSTATUS rc =
      RegCreateKeyExW(Hive(argv[0]), Wide(argv[1]).c_str(), 0, nullptr, 0, KEY_WRITE, nullptr, &key, nullptr);
  if (rc != ERROR_SUCCESS) return Fail(rc);
  const WString text = Wide(argv[3]);
  rc = RegSetValueExW(key, Wide(argv[2]).c_str(), 0, REG_SZ, reinterpret_cast<const BYTE*>(text.c_str()),
                      static_cast<DWORD>((text.size() + 1) * 2));
  RegCloseKey(key);
  return rc == ERROR_SUCCESS ? 0 : Fail(rc);
}

HANDLE OpenFor(const char* printer, DWORD access) {
  WString name = Wide(printer);
  PRINTER_DEFAULTSW defaults{nullptr, nullptr, access};
  HANDLE handle = nullptr;
  return OpenPrinterW(name.data(), &handle, &defaults) ? handle : nullptr;
}

int PdGet(char** argv) {
  HANDLE printer = OpenFor(argv[0], PRINTER_ACCESS_USE);
  if (!printer) return Fail(GetLastError());
  const WString key = Wide(argv[1]);
  const WString name = Wide(argv[2]);
  DWORD type = 0;
  DWORD needed = 0;
  DWORD rc = GetPrinterDataExW(printer, key.c_str(), name.c_str(), &type, nullptr, 0, &needed);
  std::vector<BYTE> data(needed);
  if (rc == ERROR_MORE_DATA || rc == ERROR_SUCCESS)
    rc = GetPrinterDataExW(printer, key.c_str(), name.c_str(), &type, data.data(), needed, &needed);
  ClosePrinter(printer);
  return rc == ERROR_SUCCESS ? Print(type, data) : Fail(rc);
}

int PdSet(char** argv) {
  HANDLE printer = OpenFor(argv[0], PRINTER_ALL_ACCESS);
  if (!printer) return Fail(GetLastError());
  WString text = Wide(argv[3]);
  const DWORD rc = SetPrinterDataExW(printer, Wide(argv[1]).c_str(), Wide(argv[2]).c_str(), REG_SZ,
                                     reinterpret_cast<LPBYTE>(text.data()), static_cast<DWORD>((text.size() + 1) * 2));
  ClosePrinter(printer);
  return rc == ERROR_SUCCESS ? 0 : Fail(rc);
}

int PdFill(char** argv) {
  HANDLE printer = OpenFor(argv[0], PRINTER_ALL_ACCESS);
  if (!printer) return Fail(GetLastError());
  const WString key = Wide(argv[1]);
  const std::string prefix = argv[2];
  const int count = std::atoi(argv[3]);
  DWORD rc = ERROR_SUCCESS;
  for (int i = 0; i < count && rc == ERROR_SUCCESS; ++i) {
    DWORD value = static_cast<DWORD>(i);
    const WString name = Wide((prefix + std::to_string(i)).c_str());
    rc = SetPrinterDataExW(printer, key.c_str(), name.c_str(), REG_DWORD, reinterpret_cast<LPBYTE>(&value), 4);
  }
  ClosePrinter(printer);
  return rc == ERROR_SUCCESS ? 0 : Fail(rc);
}

int IniFill(char** argv) {
  const WString file = Wide(argv[0]);
  const WString section = Wide(argv[1]);
  const std::string prefix = argv[2];
  const int count = std::atoi(argv[3]);
  for (int i = 0; i < count; ++i) {
    const WString name = Wide((prefix + std::to_string(i)).c_str());
    DWORD value = static_cast<DWORD>(i);
    const WString text = Wide(std::to_string(i).c_str());
    const BOOL ok = i % 2 == 0
                        ? WritePrivateProfileStringW(section.c_str(), name.c_str(), text.c_str(), file.c_str())
                        : WritePrivateProfileStructW(section.c_str(), name.c_str(), &value, sizeof value, file.c_str());
    if (!ok) return Fail(GetLastError());
  }
  return 0;
}

int Job(char** argv) {
  HANDLE printer = OpenFor(argv[0], PRINTER_ACCESS_USE);
  if (!printer) return Fail(GetLastError());
  WString document = W("peer job");
  DOC_INFO_1W doc{document.data(), nullptr, nullptr};
  const DWORD id = StartDocPrinterW(printer, 1, reinterpret_cast<LPBYTE>(&doc));
  DWORD written = 0;
  const std::string text = argv[1];
  const bool ok = id && StartPagePrinter(printer) &&
                  WritePrinter(printer, const_cast<char*>(text.data()), static_cast<DWORD>(text.size()), &written) &&
                  EndPagePrinter(printer) && EndDocPrinter(printer);
  const DWORD error = GetLastError();
  ClosePrinter(printer);
  if (!ok) return Fail(error);
  std::printf("%u\n", static_cast<unsigned>(id));
  return 0;
}

int JobKilled(char** argv) {
  HANDLE printer = OpenFor(argv[0], PRINTER_ACCESS_USE);
  if (!printer) return Fail(GetLastError());
  WString document = W("killed job");
  DOC_INFO_1W doc{document.data(), nullptr, nullptr};
  const DWORD id = StartDocPrinterW(printer, 1, reinterpret_cast<LPBYTE>(&doc));
  DWORD written = 0;
  const std::string text = argv[1];
  if (!id || !StartPagePrinter(printer) ||
      !WritePrinter(printer, const_cast<char*>(text.data()), static_cast<DWORD>(text.size()), &written))
    return Fail(GetLastError());
  std::printf("%u\n", static_cast<unsigned>(id));
  std::fflush(stdout);
  std::raise(SIGKILL);
  return 1;
}

int FormAdd(char** argv) {
  HANDLE printer = OpenFor(argv[0], PRINTER_ALL_ACCESS);
  if (!printer) return Fail(GetLastError());
  WString name = Wide(argv[1]);
  const LONG width = std::atol(argv[2]);
  const LONG length = std::atol(argv[3]);
  FORM_INFO_1W form{FORM_USER, name.data(), {width, length}, {0, 0, width, length}};
  const BOOL ok = AddFormW(printer, 1, reinterpret_cast<LPBYTE>(&form));
  const DWORD error = GetLastError();
  ClosePrinter(printer);
  return ok ? 0 : Fail(error);
}

int FormGet(char** argv) {
  HANDLE printer = OpenFor(argv[0], PRINTER_ACCESS_USE);
  if (!printer) return Fail(GetLastError());
  WString name = Wide(argv[1]);
  DWORD needed = 0;
  GetFormW(printer, name.data(), 1, nullptr, 0, &needed);
  std::vector<BYTE> buffer(needed);
  const BOOL ok = needed != 0 && GetFormW(printer, name.data(), 1, buffer.data(), needed, &needed);
  const DWORD error = GetLastError();
  ClosePrinter(printer);
  if (!ok) return Fail(error);
  const auto* form = reinterpret_cast<const FORM_INFO_1W*>(buffer.data());
  std::printf("%ldx%ld %u\n", static_cast<long>(form->Size.cx), static_cast<long>(form->Size.cy),
              static_cast<unsigned>(form->Flags));
  return 0;
}

int CoreGet(char** argv) {
  pal::RegisterInProcessModule("otui.dll", {});
  HANDLE printer = OpenFor(argv[0], PRINTER_ACCESS_USE);
  if (!printer) return Fail(GetLastError());
  IPrintCoreHelper* helper = nullptr;
  const HRESULT hr = pal::printcore::CreateCoreHelper(printer, nullptr, IID_IPrintCoreHelper,
                                                      reinterpret_cast<void**>(&helper), nullptr);
  if (FAILED(hr)) {
    ClosePrinter(printer);
    return Fail(static_cast<DWORD>(hr));
  }
  std::string features = argv[1];
  int status = 0;
  for (size_t at = 0; at <= features.size();) {
    const size_t comma = std::min(features.find(',', at), features.size());
    const std::string feature = features.substr(at, comma - at);
    PCSTR option = nullptr;
    if (SUCCEEDED(helper->GetOption(nullptr, 0, feature.c_str(), &option)))
      std::printf("%s=%s\n", feature.c_str(), option);
    else
      status = 1;
    at = comma + 1;
  }
  helper->Release();
  ClosePrinter(printer);
  return status;
}

struct Command {
  const char* name;
  int args;
  int (*run)(char**);
};

constexpr Command kCommands[] = {
    {"reg-get", 3, RegGet}, {"reg-set", 4, RegSet}, {"pd-get", 3, PdGet},
    {"pd-set", 4, PdSet},   {"pd-fill", 4, PdFill}, {"job", 2, Job}, {"job-killed", 2, JobKilled},
    {"form-add", 4, FormAdd}, {"form-get", 2, FormGet}, {"ini-fill", 4, IniFill},
    {"core-get", 2, CoreGet},
};

}  // namespace

int main(int argc, char** argv) {
  if (argc >= 2) {
    for (const Command& command : kCommands) {
      if (std::string(argv[1]) == command.name && argc == command.args + 2) return command.run(argv + 2);
    }
  }
  std::fprintf(stderr, "usage: ot_palpeer reg-get|reg-set|pd-get|pd-set|pd-fill|job|job-killed|form-add|form-get|ini-fill|core-get ARGS...\n");
  return 2;
}
