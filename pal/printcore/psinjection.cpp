// The texts a user-interface plug-in hands the PostScript core for its
// injection points. Any program that can open the printer can send them,
// so each block is checked against its own size before anything of it is
// kept, and each point takes a bounded amount of text per page.

#include <cstring>

#include "pal/printcore/pscript_internal.h"

namespace pal::printcore {

CPsInjections::Point* CPsInjections::Find(WORD number) {
  for (Point& point : m_points)
    if (point.number == number) return &point;
  return nullptr;
}

CPsInjections::Refusal CPsInjections::Take(const void* block, size_t size, bool setupWritten) {
  if (block == nullptr || size != kInjectionBlockSize) return Refusal::Size;
  const auto* bytes = static_cast<const BYTE*>(block);
  int32_t continuation = 0;
  DWORD version = 0;
  WORD number = 0;
  WORD counter = 0;
  std::memcpy(&continuation, bytes, 4);
  std::memcpy(&version, bytes + 4, 4);
  std::memcpy(&number, bytes + 8, 2);
  std::memcpy(&counter, bytes + 10, 2);
  if (version != kInjectionVersion) return Refusal::Version;
  Point* point = Find(number);
  if (point == nullptr) return Refusal::Point;
  // The text ends at its zero byte, which must lie within the block.
  const BYTE* text = bytes + kInjectionHeadSize;
  const void* end = std::memchr(text, 0, size - kInjectionHeadSize);
  if (end == nullptr) return Refusal::Unended;
  const size_t length = static_cast<size_t>(static_cast<const BYTE*>(end) - text);
  if (continuation != 0 && (continuation != 1 || !point->open || point->counter != counter))
    return Refusal::Continuation;
  if (number == kInjectDocumentSetup && setupWritten) return Refusal::Late;
  if (point->bytes + length > kMostInjectedBytes) return Refusal::TooMuch;
  // A text drained meanwhile (a page's setup already written) goes on as
  // a text of its own: it follows the part written in the job.
  if (continuation == 0 || point->texts.empty()) point->texts.emplace_back();
  point->texts.back().append(reinterpret_cast<const char*>(text), length);
  point->bytes += length;
  point->open = true;
  point->counter = counter;
  return Refusal::None;
}

std::vector<std::string> CPsInjections::Drain(WORD number) {
  Point* point = Find(number);
  if (point == nullptr) return {};
  std::vector<std::string> texts = std::move(point->texts);
  point->texts.clear();
  return texts;
}

void CPsInjections::EndPage() {
  for (Point& point : m_points) {
    if (point.number == kInjectDocumentSetup) continue;
    point.texts.clear();
    point.bytes = 0;
    point.open = false;
  }
}

void CPsInjections::EndDocument() {
  for (Point& point : m_points) {
    point.texts.clear();
    point.bytes = 0;
    point.open = false;
  }
}

}  // namespace pal::printcore
