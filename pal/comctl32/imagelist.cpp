// Image lists: ordered lists of images of one size. Nothing is drawn, so an
// image is kept as the handle it was added from.

#include <mutex>
#include <set>
#include <vector>

#include "pal/base/immortal.h"
#include <winbase.h>
#include <commctrl.h>

// What an HIMAGELIST points to. The list holds image handles without owning them: removing an
// entry or destroying the list drops the handle and does not delete the bitmap or icon.
struct _IMAGELIST {
  int cx = 0;
  int cy = 0;
  UINT flags = 0;
  std::vector<HANDLE> images;
};

namespace {

// The set of lists that exist now, with one mutex that guards both the set and the contents of
// every list. Looking a handle up here lets the calls below refuse an unknown one without
// dereferencing it.
class ImageLists {
 public:
  static ImageLists& Get() {
    static pal::detail::Immortal<ImageLists> lists;
    return lists.Get();
  }
  std::mutex& Lock() { return m_lock; }
  // Live, Add and Remove do not lock; the caller must hold Lock() already.
  bool Live(HIMAGELIST list) const { return m_live.count(list) != 0; }
  void Add(HIMAGELIST list) { m_live.insert(list); }
  void Remove(HIMAGELIST list) { m_live.erase(list); }

 private:
  friend class pal::detail::Immortal<ImageLists>;
  ImageLists() = default;
  std::mutex m_lock;
  std::set<HIMAGELIST> m_live;
};

// The list, when it is one; calls run under the lists' lock.
HIMAGELIST Checked(HIMAGELIST list) { return ImageLists::Get().Live(list) ? list : nullptr; }

// Returns the new image's index, 0 for the first, or -1 for an unknown list. It takes the lock
// itself, so it must not be called with the lock held.
int Append(HIMAGELIST himl, HANDLE image) {
  auto& lists = ImageLists::Get();
  std::lock_guard guard(lists.Lock());
  if (!Checked(himl)) return -1;
  himl->images.push_back(image);
  return static_cast<int>(himl->images.size()) - 1;
}

}  // namespace

HIMAGELIST ImageList_Create(int cx, int cy, UINT flags, int cInitial, int cGrow) {
  (void)cGrow;
  if (cx <= 0 || cy <= 0) {
    SetLastError(ERROR_INVALID_PARAMETER);
    return nullptr;
  }
  auto* list = new _IMAGELIST{cx, cy, flags, {}};
  // Only reserves room: the list still starts with no images. A negative cInitial counts as 0.
  list->images.reserve(static_cast<size_t>(std::max(cInitial, 0)));
  auto& lists = ImageLists::Get();
  std::lock_guard guard(lists.Lock());
  lists.Add(list);
  return list;
}

BOOL ImageList_Destroy(HIMAGELIST himl) {
  auto& lists = ImageLists::Get();
  std::lock_guard guard(lists.Lock());
  if (!Checked(himl)) return FALSE;
  // Unregistered before it is deleted, both under the lock, so no other call can find the list
  // half gone.
  lists.Remove(himl);
  delete himl;
  return TRUE;
}

int ImageList_Add(HIMAGELIST himl, HBITMAP hbmImage, HBITMAP hbmMask) {
  (void)hbmMask;
  // One call adds one entry, whatever the bitmap's width. A null bitmap is refused, so -1 comes
  // back and nothing is added.
  return hbmImage ? Append(himl, hbmImage) : -1;
}

int ImageList_AddMasked(HIMAGELIST himl, HBITMAP hbmImage, COLORREF crMask) {
  (void)crMask;
  return hbmImage ? Append(himl, hbmImage) : -1;
}

int ImageList_ReplaceIcon(HIMAGELIST himl, int i, HICON hicon) {
  if (!hicon) return -1;
  // This must come before the lock below: Append locks the same mutex, which is not recursive.
  if (i == -1) return Append(himl, hicon);
  auto& lists = ImageLists::Get();
  std::lock_guard guard(lists.Lock());
  if (!Checked(himl) || i < 0 || static_cast<size_t>(i) >= himl->images.size()) return -1;
  himl->images[static_cast<size_t>(i)] = hicon;
  return i;
}

BOOL ImageList_Remove(HIMAGELIST himl, int i) {
  auto& lists = ImageLists::Get();
  std::lock_guard guard(lists.Lock());
  if (!Checked(himl)) return FALSE;
  // Index -1 empties the list but keeps its image size.
  if (i == -1) {
    himl->images.clear();
    return TRUE;
  }
  if (i < 0 || static_cast<size_t>(i) >= himl->images.size()) return FALSE;
  // Later images move down by one: after removing 1 of three, the old image 2 is image 1.
  himl->images.erase(himl->images.begin() + i);
  return TRUE;
}

int ImageList_GetImageCount(HIMAGELIST himl) {
  auto& lists = ImageLists::Get();
  std::lock_guard guard(lists.Lock());
  return Checked(himl) ? static_cast<int>(himl->images.size()) : 0;
}

BOOL ImageList_SetImageCount(HIMAGELIST himl, UINT uNewCount) {
  auto& lists = ImageLists::Get();
  std::lock_guard guard(lists.Lock());
  if (!Checked(himl)) return FALSE;
  // Growing adds null handles, to be filled with ImageList_ReplaceIcon; shrinking drops images
  // from the end.
  himl->images.resize(uNewCount, nullptr);
  return TRUE;
}

BOOL ImageList_GetIconSize(HIMAGELIST himl, int* cx, int* cy) {
  auto& lists = ImageLists::Get();
  std::lock_guard guard(lists.Lock());
  // Both pointers are required, and neither is written on failure.
  if (!Checked(himl) || !cx || !cy) return FALSE;
  *cx = himl->cx;
  *cy = himl->cy;
  return TRUE;
}

// Changing the size empties the list, as on Windows.
BOOL ImageList_SetIconSize(HIMAGELIST himl, int cx, int cy) {
  auto& lists = ImageLists::Get();
  std::lock_guard guard(lists.Lock());
  if (!Checked(himl) || cx <= 0 || cy <= 0) return FALSE;
  himl->cx = cx;
  himl->cy = cy;
  himl->images.clear();
  return TRUE;
}
