/*
 * Collects the process's debug output in one in-memory list. Both OutputDebugString forms end in
 * Append, which echoes the text to stderr as UTF-8 when the environment asks for it and then
 * stores it. Storing, copying out and clearing all take the same lock, so a reader gets a
 * consistent copy.
 */
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <mutex>
#include <string>

#include <debugapi.h>
#include "pal/base/immortal.h"
#include "pal/base/utf.h"
#include <winnls.h>
#include "pal/base/wstring.h"

namespace {

struct DebugLog {
  std::mutex lock;
  std::vector<WString> lines;
};

DebugLog& Log() {
  static pal::detail::Immortal<DebugLog> log;
  return log.Get();
}

bool EchoToStderr() {
  const char* setting = std::getenv("OT_DEBUG_OUTPUT");
  return setting && std::strcmp(setting, "stderr") == 0;
}

void Append(WString text) {
  if (EchoToStderr()) {
    std::string utf8 = pal::utf::ToUtf8(text);
    std::fwrite(utf8.data(), 1, utf8.size(), stderr);
  }
  auto& log = Log();
  std::lock_guard guard(log.lock);
  log.lines.push_back(std::move(text));
}

}  // namespace

void OutputDebugStringW(LPCWSTR lpOutputString) {
  if (!lpOutputString) return;
  Append(WString(lpOutputString));
}

void OutputDebugStringA(LPCSTR lpOutputString) {
  if (!lpOutputString) return;
  // The first call only measures. With a length of -1 the count includes the terminator, so
  // "caf\xE9\n" needs 6 units and is cut to 5 before it is stored.
  int needed = MultiByteToWideChar(CP_ACP, 0, lpOutputString, -1, nullptr, 0);
  if (needed <= 0) return;
  WString text(static_cast<size_t>(needed), u'\0');
  MultiByteToWideChar(CP_ACP, 0, lpOutputString, -1, text.data(), needed);
  text.resize(static_cast<size_t>(needed - 1));
  Append(std::move(text));
}

namespace pal {

std::vector<WString> DebugOutput() {
  auto& log = Log();
  std::lock_guard guard(log.lock);
  return log.lines;
}

void ClearDebugOutput() {
  auto& log = Log();
  std::lock_guard guard(log.lock);
  log.lines.clear();
}

void OutputCaughtException(const char* who, const std::exception& error) {
  OutputDebugStringA((std::string(who) + ": " + error.what() + "\n").c_str());
}

}  // namespace pal
