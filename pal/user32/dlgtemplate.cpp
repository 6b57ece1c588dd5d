/*
 * Converts dialog templates between the DialogTemplate structure and the binary DLGTEMPLATEEX
 * form. A Writer appends little-endian fields to a growing buffer, and a bounds-checked Reader
 * takes them back; both sides must name the fields in the same order and align at the same places,
 * because the format carries no field tags. Reading is all or nothing: the first field that does
 * not fit gives an empty result. The resource and in-memory loaders only find the bytes and hand
 * them to the same reader.
 */
#include "pal/user32/dlgtemplate.h"

#include <cstring>

#include <libloaderapi.h>
#include <resourceapi.h>

namespace pal::dlg {
namespace {

class Writer {
 public:
  // Low byte first, whatever the host's byte order: 0x1234 is stored as 34 12.
  void Word(WORD value) {
    m_out.push_back(static_cast<BYTE>(value & 0xFF));
    m_out.push_back(static_cast<BYTE>(value >> 8));
  }
  void Dword(DWORD value) {
    Word(static_cast<WORD>(value & 0xFFFF));
    Word(static_cast<WORD>(value >> 16));
  }
  // The cast keeps the bit pattern, so -1 is stored as 0xFFFF and the reader's cast back restores
  // it.
  void Short(SHORT value) { Word(static_cast<WORD>(value)); }
  void Byte(BYTE value) { m_out.push_back(value); }
  void Text(const WString& text) {
    for (WCHAR c : text) Word(c);
    Word(0);
  }
  // An empty field takes the text branch and becomes a lone zero word, which is the format's mark
  // for none.
  void Field(const SzOrOrd& field) {
    if (field.isOrdinal) {
      Word(0xFFFF);
      Word(field.ordinal);
    } else {
      Text(field.text);
    }
  }
  // Pads with zeros to a multiple of four counted from the start of the template: 30 bytes become
  // 32, and 32 stay as they are.
  void AlignDword() {
    while (m_out.size() % 4 != 0) m_out.push_back(0);
  }
  void Bytes(const std::vector<BYTE>& bytes) { m_out.insert(m_out.end(), bytes.begin(), bytes.end()); }
  // Moves the buffer out, so it is the last call on a writer.
  std::vector<BYTE> Take() { return std::move(m_out); }

 private:
  std::vector<BYTE> m_out;
};

// Each method returns false when the input ends too soon. The reader only views the bytes, which
// must outlive it, but the values it hands out are copies.
class Reader {
 public:
  explicit Reader(std::span<const BYTE> bytes) : m_bytes(bytes) {}

  // On failure neither the value nor the position changes.
  bool Word(WORD& value) {
    if (m_pos + 2 > m_bytes.size()) return false;
    value = static_cast<WORD>(m_bytes[m_pos] | (m_bytes[m_pos + 1] << 8));
    m_pos += 2;
    return true;
  }
  bool Dword(DWORD& value) {
    WORD low = 0;
    WORD high = 0;
    if (!Word(low) || !Word(high)) return false;
    value = low | (DWORD{high} << 16);
    return true;
  }
  bool Short(SHORT& value) {
    WORD raw = 0;
    if (!Word(raw)) return false;
    value = static_cast<SHORT>(raw);
    return true;
  }
  bool Byte(BYTE& value) {
    if (m_pos >= m_bytes.size()) return false;
    value = m_bytes[m_pos++];
    return true;
  }
  // Reads up to the terminating zero, which is consumed but not stored. Input that ends before a
  // terminator is a failure, even if some characters were read.
  bool Text(WString& text) {
    text.clear();
    for (WORD c = 0;;) {
      if (!Word(c)) return false;
      if (c == 0) return true;
      text += static_cast<WCHAR>(c);
    }
  }
  // The first word decides the form: 0xFFFF announces an ordinal in the next word, and anything
  // else is already the first character of a text.
  bool Field(SzOrOrd& field) {
    const size_t start = m_pos;
    WORD first = 0;
    if (!Word(first)) return false;
    if (first == 0xFFFF) {
      field = SzOrOrd::Ordinal(0);
      return Word(field.ordinal);
    }
    // Steps back so that Text sees that first word too. If it is 0, Text stops at once and the
    // field stays empty.
    m_pos = start;
    field = SzOrOrd{};
    return Text(field.text);
  }
  bool AlignDword() {
    // Rounds up to a multiple of four: 30 gives 32, and 32 stays 32. With only 30 bytes of input,
    // the new position lies past the end and the call fails.
    m_pos = (m_pos + 3) / 4 * 4;
    return m_pos <= m_bytes.size();
  }
  // A count of zero succeeds and leaves the output empty, as for an item without creation data.
  bool Bytes(size_t count, std::vector<BYTE>& out) {
    if (m_pos + count > m_bytes.size()) return false;
    out.assign(m_bytes.begin() + static_cast<std::ptrdiff_t>(m_pos),
               m_bytes.begin() + static_cast<std::ptrdiff_t>(m_pos + count));
    m_pos += count;
    return true;
  }

 private:
  std::span<const BYTE> m_bytes;
  size_t m_pos = 0;
};

}  // namespace

// With duplicate ids the first item wins. The pointer refers into items, so it is valid only until
// that vector changes.
const DialogItem* DialogTemplate::FindItem(DWORD controlId) const {
  for (const DialogItem& item : items)
    if (item.id == controlId) return &item;
  return nullptr;
}

std::vector<BYTE> WriteDialogTemplateEx(const DialogTemplate& dialog) {
  Writer out;
  out.Word(1);
  out.Word(0xFFFF);
  out.Dword(dialog.helpId);
  out.Dword(dialog.exStyle);
  out.Dword(dialog.style);
  out.Word(static_cast<WORD>(dialog.items.size()));
  out.Short(dialog.x);
  out.Short(dialog.y);
  out.Short(dialog.cx);
  out.Short(dialog.cy);
  out.Field(dialog.menu);
  out.Field(dialog.windowClass);
  out.Text(dialog.title);
  // The style bit alone tells a reader whether font fields follow. Without it they are left out,
  // and any values set in the structure are not stored.
  if (dialog.style & kDsSetFont) {
    out.Word(dialog.pointSize);
    out.Word(dialog.weight);
    out.Byte(dialog.italic);
    out.Byte(dialog.charset);
    out.Text(dialog.typeface);
  }
  for (const DialogItem& item : dialog.items) {
    // Aligned before each item rather than after it, so the first item is aligned behind the
    // variable-length header and nothing pads the end.
    out.AlignDword();
    out.Dword(item.helpId);
    out.Dword(item.exStyle);
    out.Dword(item.style);
    out.Short(item.x);
    out.Short(item.y);
    out.Short(item.cx);
    out.Short(item.cy);
    out.Dword(item.id);
    out.Field(item.windowClass);
    out.Field(item.title);
    // The byte count precedes the data and is written even when it is 0, since the reader expects
    // it for each item.
    out.Word(static_cast<WORD>(item.creationData.size()));
    out.Bytes(item.creationData);
  }
  return out.Take();
}

std::optional<DialogTemplate> ReadDialogTemplateEx(std::span<const BYTE> bytes) {
  Reader in(bytes);
  DialogTemplate dialog;
  WORD version = 0;
  WORD signature = 0;
  WORD count = 0;
  // Version and signature are checked before anything else, so other data is turned away after
  // four bytes.
  if (!in.Word(version) || !in.Word(signature) || version != 1 || signature != 0xFFFF) return std::nullopt;
  // The || chain reads strictly from left to right and stops at the first failure, so the order of
  // these calls is the layout of the header.
  if (!in.Dword(dialog.helpId) || !in.Dword(dialog.exStyle) || !in.Dword(dialog.style) || !in.Word(count) ||
      !in.Short(dialog.x) || !in.Short(dialog.y) || !in.Short(dialog.cx) || !in.Short(dialog.cy) ||
      !in.Field(dialog.menu) || !in.Field(dialog.windowClass) || !in.Text(dialog.title))
    return std::nullopt;
  if (dialog.style & kDsSetFont) {
    if (!in.Word(dialog.pointSize) || !in.Word(dialog.weight) || !in.Byte(dialog.italic) || !in.Byte(dialog.charset) ||
        !in.Text(dialog.typeface))
      return std::nullopt;
  }
  // The count is not trusted for an allocation: items are added one by one, and a count larger
  // than the data fails at the first item that is cut short.
  for (WORD i = 0; i < count; ++i) {
    DialogItem item;
    WORD extra = 0;
    if (!in.AlignDword() || !in.Dword(item.helpId) || !in.Dword(item.exStyle) || !in.Dword(item.style) ||
        !in.Short(item.x) || !in.Short(item.y) || !in.Short(item.cx) || !in.Short(item.cy) || !in.Dword(item.id) ||
        !in.Field(item.windowClass) || !in.Field(item.title) || !in.Word(extra) ||
        !in.Bytes(extra, item.creationData))
      return std::nullopt;
    dialog.items.push_back(std::move(item));
  }
  // Bytes left over after the last item are ignored.
  return dialog;
}

// A missing resource and an unreadable one both give an empty result. The name may be a string or
// a MAKEINTRESOURCE id.
std::optional<DialogTemplate> LoadDialogTemplate(HINSTANCE instance, LPCWSTR name) {
  HRSRC resource = FindResourceW(instance, name, RT_DIALOG);
  if (!resource) return std::nullopt;
  const void* bytes = LockResource(LoadResource(instance, resource));
  const DWORD size = SizeofResource(instance, resource);
  if (!bytes || size == 0) return std::nullopt;
  // The bytes belong to the module, but parsing copies them, so the result stays valid after the
  // module is freed.
  return ReadDialogTemplateEx(std::span<const BYTE>(static_cast<const BYTE*>(bytes), size));
}

std::optional<DialogTemplate> ReadDialogTemplateInMemory(const void* bytes) {
  if (!bytes) return std::nullopt;
  // The largest template the 16-bit item count and coordinates allow fits well within this.
  constexpr size_t kTemplateLimit = 0x10000;
  return ReadDialogTemplateEx(std::span<const BYTE>(static_cast<const BYTE*>(bytes), kTemplateLimit));
}

}  // namespace pal::dlg
