// Logical fonts as GDI objects: a font is its LOGFONTW, kept until
// DeleteObject. Nothing is rasterised from them; the controls only pass
// them around (WM_SETFONT) and read them back.

#include <map>
#include <memory>
#include <mutex>
#include <cstring>

#include <windows.h>

namespace {

struct FontTable {
  std::mutex lock;
  std::map<HGDIOBJ, std::unique_ptr<LOGFONTW>> fonts;

  static FontTable& Get() {
    static FontTable table;
    return table;
  }
};

}  // namespace

HFONT CreateFontIndirectW(const LOGFONTW* lplf) {
  if (lplf == nullptr) {
    SetLastError(ERROR_INVALID_PARAMETER);
    return nullptr;
  }
  auto font = std::make_unique<LOGFONTW>(*lplf);
  auto handle = reinterpret_cast<HFONT>(font.get());
  FontTable& table = FontTable::Get();
  std::lock_guard guard(table.lock);
  table.fonts.emplace(handle, std::move(font));
  return handle;
}

int GetObjectW(HANDLE h, int c, LPVOID pv) {
  FontTable& table = FontTable::Get();
  std::lock_guard guard(table.lock);
  const auto it = table.fonts.find(h);
  if (it == table.fonts.end()) return 0;
  if (pv == nullptr) return sizeof(LOGFONTW);
  const int size = c < static_cast<int>(sizeof(LOGFONTW)) ? c : static_cast<int>(sizeof(LOGFONTW));
  if (size <= 0) return 0;
  std::memcpy(pv, it->second.get(), static_cast<size_t>(size));
  return size;
}

BOOL DeleteObject(HGDIOBJ ho) {
  FontTable& table = FontTable::Get();
  std::lock_guard guard(table.lock);
  return table.fonts.erase(ho) != 0 ? TRUE : FALSE;
}
