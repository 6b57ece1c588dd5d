#pragma once
// Wiping texts that hold a secret, or may: their whole buffer is zeroed
// before it is given back, so no freed block keeps a password.

#include <algorithm>
#include <cstddef>
#include <string_view>

#include <windows.h>

namespace Otpf {

template <class Text>
void WipeText(Text& text) {
  SecureZeroMemory(text.data(), text.capacity() * sizeof(typename Text::value_type));
  text.clear();
}

// Wipes the text's whole buffer when it goes out of scope.
template <class Text>
class CWipeOnExit {
 public:
  explicit CWipeOnExit(Text& text) : m_text(text) {}
  ~CWipeOnExit() { Wipe(m_text); }
  CWipeOnExit(const CWipeOnExit&) = delete;
  CWipeOnExit& operator=(const CWipeOnExit&) = delete;
  static void Wipe(Text& text) { WipeText(text); }

 private:
  Text& m_text;
};

// Appends to a text that may hold a secret. Where the text must grow, it
// moves to a larger buffer of its own making and the old one is wiped
// before it is freed (a plain append would free it as it is). Throws
// std::bad_alloc as an append does, with the text as it was.
template <class Text>
void AppendWipingOld(Text& text, std::basic_string_view<typename Text::value_type> more) {
  const size_t needed = text.size() + more.size();
  if (needed > text.capacity()) {
    Text larger(text.get_allocator());
    larger.reserve(std::max(needed, 2 * text.capacity()));
    larger.append(text).append(more);
    text.swap(larger);
    WipeText(larger);
    return;
  }
  text.append(more);
}

}  // namespace Otpf
