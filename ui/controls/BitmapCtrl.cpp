/*
 * Draws a feature's picture into a subclassed static control. Update rereads the value and, when
 * something changed, invalidates the control's area; the WM_PAINT that follows reaches OnPaint
 * through BitmapSubclassProc. There the layer list is rebuilt from the description, and DrawLayers
 * composes background and layers on a canvas that Present copies to the window. A plain picture is
 * drawn at its own size and stretched, while a mixed one uses the client area unscaled. The
 * clickable classes only add handling of the cursor and of clicks, and leave the painting to the
 * base.
 */
#include "ui/controls/BitmapCtrl.h"

#include <algorithm>
#include <cstdlib>
#include <limits>
#include <stdexcept>

#include "pal/base/utf.h"
#include "pf/constraint/CstMessageCreator.h"
#include "ui/display/DspBasic.h"

namespace Otpf {
namespace {

constexpr COLORREF kTransparentMagenta = RGB(255, 0, 255);

int ScreenDpiX() {
  HDC screen = GetDC(nullptr);
  const int dpi = GetDeviceCaps(screen, LOGPIXELSX);
  ReleaseDC(nullptr, screen);
  return dpi > 0 ? dpi : 96;
}

// The factor from 96 dpi to the screen's: 144 dpi gives 1.5. An unreadable dpi counts as 96 and
// gives 1.0.
double ScreenScale(int index) {
  HDC screen = GetDC(nullptr);
  const int dpi = GetDeviceCaps(screen, index);
  ReleaseDC(nullptr, screen);
  return dpi > 0 ? dpi / 96.0 : 1.0;
}

}  // namespace

BitmapCanvas::BitmapCanvas(HDC like, LONG width, LONG height, bool mono) {
  dc = CreateCompatibleDC(like);
  if (dc == nullptr) return;
  // The colour bitmap is made like the given context, not like the new one: a fresh memory context
  // holds a monochrome bitmap and would pass that format on.
  bitmap = mono ? CreateBitmap(width, height, 1, 1, nullptr) : CreateCompatibleBitmap(like, width, height);
  if (bitmap != nullptr) old = SelectObject(dc, bitmap);
}

BitmapCanvas::~BitmapCanvas() {
  // GDI does not delete a bitmap that is still selected into a context, so the old one goes back
  // first.
  if (dc != nullptr && old != nullptr) SelectObject(dc, old);
  if (bitmap != nullptr) DeleteObject(bitmap);
  if (dc != nullptr) DeleteDC(dc);
}

// "12abc" gives 12, an empty text 0, and "3000000000" is held at 2147483647 instead of wrapping to
// a negative number.
INT32 BitmapLeadingNumber(const std::string& text) {
  const long long value = std::strtoll(text.c_str(), nullptr, 10);
  return static_cast<INT32>(std::clamp<long long>(value, std::numeric_limits<INT32>::min(),
                                                  std::numeric_limits<INT32>::max()));
}

CBitmapCtrl::CBitmapCtrl(Otui::CSystemUIInfo* info, IDataMgr* dataMgr, HWND parent, std::string name)
    : CCtrlBase(info, dataMgr, parent, std::move(name), 3),
      m_scaleX(ScreenScale(LOGPIXELSX)),
      m_scaleY(ScreenScale(LOGPIXELSY)) {}

CBitmapCtrl::~CBitmapCtrl() {
  // The window procedure goes back first, so that no message reaches the object while its parts
  // are released.
  ReleaseBitmapSubclass();
  DropBackground();
  ClearLayers();
}

LRESULT CBitmapCtrl::Init() {
  OnInit();
  return Update();
}

LRESULT CBitmapCtrl::Update() {
  const int changes = CheckChanges();
  const bool reread = m_info && m_info->ReadValue();
  // Update runs many times; SubclassWindow does nothing once a previous procedure is kept.
  SubclassWindow();
  ApplyState();
  if (NeedsRedraw(changes, reread)) Redraw();
  return 0;
}

void CBitmapCtrl::MoveTo(const RECT& rect) {
  if (m_window == nullptr) return;
  // FALSE asks for no repaint, as OnPaint itself calls this and would otherwise set off further
  // paints.
  MoveWindow(m_window, rect.left, rect.top, rect.right - rect.left, rect.bottom - rect.top, FALSE);
}

LRESULT CBitmapCtrl::OnMouseMessage(CMsgInfo* msg) {
  if (msg->GetMessage() == WM_PAINT) return OnPaint(msg);
  return CallPreviousProc(msg);
}

// The layers are rebuilt at each paint, so they follow the current option. A mixed picture is
// collected whole and painted once. For a plain one AddLayer paints at once, and the draw records
// the smallest size the picture needs; MoveTo has to come after it, because GetRectInParent grows
// the window to that size.
LRESULT CBitmapCtrl::OnPaint(CMsgInfo*) {
  ClearLayers();
  if (IsImageMixed()) {
    BuildPicture();
    PaintLayers(m_layers);
  } else {
    AddLayer(GetBitmapId(), 0, 0);
    MoveTo(GetRectInParent());
  }
  ApplyState();
  return 0;
}

RECT CBitmapCtrl::GetRectInParent() {
  RECT rect{};
  if (m_window == nullptr) return rect;
  GetWindowRect(m_window, &rect);
  // The rectangle is passed as two points, which turns screen coordinates into the dialog's.
  MapWindowPoints(nullptr, m_dialog, reinterpret_cast<POINT*>(&rect), 2);
  if (!IsImageMixed()) {
    // The plain picture's window only grows here: 40 pixels wide with a minimum of 48 becomes 48,
    // while 60 stays 60.
    rect.right = std::max(rect.right, rect.left + m_minWidth);
    rect.bottom = std::max(rect.bottom, rect.top + m_minHeight);
  }
  return rect;
}

void CBitmapCtrl::Redraw() {
  if (m_window == nullptr) return;
  const RECT rect = GetRectInParent();
  // The dialog is invalidated rather than the control alone, so that the background under the
  // picture is erased too; RDW_ALLCHILDREN brings the control into the repaint. Nothing is painted
  // during this call.
  RedrawWindow(m_dialog, &rect, nullptr, RDW_INVALIDATE | RDW_ERASE | RDW_ALLCHILDREN | RDW_FRAME);
}

bool CBitmapCtrl::NeedsRedraw(int changes, bool reread) { return changes != 0 || reread; }

// Prepares the two pictures that DrawLayers combines. On false, `picture` may hold some of its
// handles already, so the caller passes it to FreeLayerBitmap whatever the result.
bool CBitmapCtrl::LoadLayerBitmap(HMODULE module, UINT id, LayerPicture& picture) {
  picture = LayerPicture{};
  picture.image = LoadBitmapResource(module, id);
  BITMAP info{};
  if (picture.image == nullptr || GetObjectW(picture.image, sizeof info, &info) != static_cast<int>(sizeof info))
    return false;
  picture.width = info.bmWidth;
  picture.height = info.bmHeight;
  picture.imageDc = CreateCompatibleDC(nullptr);
  if (picture.imageDc == nullptr) return false;
  picture.imageOld = SelectObject(picture.imageDc, picture.image);
  // The mask: white where the picture is magenta.
  HDC maskDc = CreateCompatibleDC(picture.imageDc);
  HBITMAP mask = CreateBitmap(picture.width, picture.height, 1, 1, nullptr);
  if (maskDc == nullptr || mask == nullptr) {
    if (mask != nullptr) DeleteObject(mask);
    if (maskDc != nullptr) DeleteDC(maskDc);
    return false;
  }
  HGDIOBJ maskOld = SelectObject(maskDc, mask);
  // A copy from colour to monochrome turns pixels of the source's background colour white and the
  // rest black. Setting that colour to magenta for the one copy therefore yields the mask.
  const COLORREF background = SetBkColor(picture.imageDc, kTransparentMagenta);
  BitBlt(maskDc, 0, 0, picture.width, picture.height, picture.imageDc, 0, 0, SRCCOPY);
  SetBkColor(picture.imageDc, background);
  // The inverse mask in colour: black where the picture is magenta.
  picture.inverseDc = CreateCompatibleDC(picture.imageDc);
  // Made like imageDc, which holds the picture by now; inverseDc still has its monochrome default
  // bitmap.
  picture.inverse = CreateCompatibleBitmap(picture.imageDc, picture.width, picture.height);
  bool made = picture.inverseDc != nullptr && picture.inverse != nullptr;
  if (made) {
    picture.inverseOld = SelectObject(picture.inverseDc, picture.inverse);
    BitBlt(picture.inverseDc, 0, 0, picture.width, picture.height, maskDc, 0, 0, NOTSRCCOPY);
  }
  SelectObject(maskDc, maskOld);
  DeleteObject(mask);
  DeleteDC(maskDc);
  if (!made) return false;
  // The magenta of the picture becomes white, so that SRCAND leaves the canvas there.
  BitBlt(picture.imageDc, 0, 0, picture.width, picture.height, picture.inverseDc, 0, 0, MERGEPAINT);
  return true;
}

// Takes a picture in whatever state LoadLayerBitmap left it. Each bitmap is selected out before it
// is deleted, and the final reset makes a second call harmless.
void CBitmapCtrl::FreeLayerBitmap(LayerPicture& picture) {
  if (picture.inverseDc != nullptr) {
    if (picture.inverseOld != nullptr) SelectObject(picture.inverseDc, picture.inverseOld);
    DeleteDC(picture.inverseDc);
  }
  if (picture.inverse != nullptr) DeleteObject(picture.inverse);
  if (picture.imageDc != nullptr) {
    if (picture.imageOld != nullptr) SelectObject(picture.imageDc, picture.imageOld);
    DeleteDC(picture.imageDc);
  }
  if (picture.image != nullptr) DeleteObject(picture.image);
  picture = LayerPicture{};
}

void CBitmapCtrl::ReleaseBitmapSubclass() {
  ReleaseCtrlSubclass(m_window, this, &BitmapSubclassProc, m_previousProc);
}

void CBitmapCtrl::SubclassWindow() {
  // Subclassing twice would store BitmapSubclassProc as its own predecessor, and CallPreviousProc
  // would then call itself without end.
  if (m_previousProc != nullptr || m_window == nullptr) return;
  // The object pointer is stored before the procedure is swapped, as BitmapSubclassProc looks it
  // up from its first message on.
  SetWindowLongPtrW(m_window, GWLP_USERDATA, reinterpret_cast<LONG_PTR>(this));
  m_previousProc = reinterpret_cast<WNDPROC>(
      SetWindowLongPtrW(m_window, GWLP_WNDPROC, reinterpret_cast<LONG_PTR>(&BitmapSubclassProc)));
}

LRESULT CBitmapCtrl::CallPreviousProc(CMsgInfo* msg) {
  if (m_previousProc == nullptr) return E_FAIL;
  return CallWindowProcW(m_previousProc, m_window, msg->GetMessage(), msg->GetWParam(), msg->GetLParam());
}

void CBitmapCtrl::PaintLayers(const std::list<std::unique_ptr<Layer>>& layers) {
  if (m_window == nullptr) return;
  PAINTSTRUCT paint{};
  // BeginPaint also validates the update region; without it Windows would keep sending WM_PAINT.
  HDC dc = BeginPaint(m_window, &paint);
  if (dc != nullptr) DrawLayers(dc, layers);
  EndPaint(m_window, &paint);
}

// Each call paints the whole list again, not just the new layer.
void CBitmapCtrl::AddLayer(UINT id, int x, int y) {
  m_layers.push_back(std::make_unique<Layer>(Layer{id, x, y, 1}));
  PaintLayers(m_layers);
}

// Composes the layers in list order, so a later one covers an earlier one. A plain picture 32
// pixels wide gets a canvas of 32 and, at a scale of 1.5, a target of 48; a mixed picture has the
// window's client size for both.
void CBitmapCtrl::DrawLayers(HDC target, const std::list<std::unique_ptr<Layer>>& layers) {
  LONG width = 0;
  LONG height = 0;
  // On failure both sizes stay 0, which the check below turns into an empty picture.
  GetCanvasSize(width, height);
  const bool mixed = IsImageMixed();
  const LONG targetWidth = mixed ? width : ScaleX(width);
  const LONG targetHeight = mixed ? height : ScaleY(height);
  // Nothing known, or a scaled size that does not fit: an empty picture.
  if (width <= 0 || height <= 0 || targetWidth <= 0 || targetHeight <= 0) return;
  BitmapCanvas canvas(target, width, height);
  if (!canvas.Made()) return;
  if (!FillBackground(canvas.dc, targetWidth, targetHeight)) return;
  for (const std::unique_ptr<Layer>& layer : layers) {
    LayerPicture picture;
    HMODULE module = FindBitmapModule(layer->id);
    if (module != nullptr && LoadLayerBitmap(module, layer->id, picture)) {
      // The first step ORs in the inverse mask, and the second ANDs the picture. Under a red pixel
      // the canvas becomes white, and white AND red is red. Under a magenta pixel the mask is
      // black and the picture white, so neither step changes the canvas. Swapping the steps would
      // leave the opaque parts white.
      BitBlt(canvas.dc, layer->x, layer->y, picture.width, picture.height, picture.inverseDc, 0, 0, SRCPAINT);
      BitBlt(canvas.dc, layer->x, layer->y, picture.width, picture.height, picture.imageDc, 0, 0, SRCAND);
      if (!mixed) {
        // OnPaint reads these sizes after the draw to enlarge the window.
        m_minWidth = ScaleX(picture.width);
        m_minHeight = ScaleY(picture.height);
      }
    }
    // Runs for a failed load as well, as that may have left handles behind.
    FreeLayerBitmap(picture);
  }
  Present(target, targetWidth, targetHeight, canvas.dc, width, height);
}

// The bitmap belongs to the caller, which deletes it: FreeLayerBitmap does so for a layer,
// GetBitmapSize for a measurement.
HBITMAP CBitmapCtrl::LoadBitmapResource(HMODULE module, UINT id) {
  return static_cast<HBITMAP>(
      LoadImageW(module, MAKEINTRESOURCEW(id & 0xFFFF), IMAGE_BITMAP, 0, 0, LR_DEFAULTCOLOR));
}

// The first value names the module to search, the second starts with the resource number. When the
// setting has options, a failed read of the current one is not retried on the feature.
bool CBitmapCtrl::ReadBitmapAttribute(std::vector<std::string>& values) {
  values.clear();
  const std::string feature = GetFeatureName();
  if (m_info && m_info->GetOptionCount() > 0)
    return SUCCEEDED(m_dataMgr->GetOptionAttributeValues(feature, m_info->GetOptionKey(m_info->GetSelIndex()),
                                                         "*Bitmap:", values));
  return SUCCEEDED(m_dataMgr->GetFeatureAttributeValues(feature, "*Bitmap:", values));
}

UINT CBitmapCtrl::GetBitmapId() {
  std::vector<std::string> values;
  // Exactly two values are required; with fewer or more the id is 0.
  if (!ReadBitmapAttribute(values) || values.size() != 2) return 0;
  return static_cast<UINT>(BitmapLeadingNumber(values[1]));
}

// Makes one layer for each option in state 8, in option order, which is also the drawing order. A
// missing offset counts as 0. An option without a usable bitmap still gets a layer, with id 0.
bool CBitmapCtrl::BuildPicture() {
  if (!m_info) return true;
  const std::string feature = GetFeatureName();
  for (UINT index = 0; index < m_info->GetOptionCount(); ++index) {
    if (m_info->GetOptionState(index) != 8) continue;
    const std::string& option = m_info->GetOptionKey(index);
    std::vector<std::string> values;
    UINT id = 0;
    if (SUCCEEDED(m_dataMgr->GetOptionAttributeValues(feature, option, "*Bitmap:", values)) && values.size() == 2)
      id = static_cast<UINT>(BitmapLeadingNumber(values[1]));
    INT32 x = 0;
    INT32 y = 0;
    values.clear();
    if (SUCCEEDED(m_dataMgr->GetOptionAttributeValues(feature, option, "*XOffset:", values)) && !values.empty())
      x = BitmapLeadingNumber(values[0]);
    values.clear();
    if (SUCCEEDED(m_dataMgr->GetOptionAttributeValues(feature, option, "*YOffset:", values)) && !values.empty())
      y = BitmapLeadingNumber(values[0]);
    // Appended directly, because AddLayer would paint after each option.
    m_layers.push_back(std::make_unique<Layer>(Layer{id, x, y, 1}));
  }
  return true;
}

// The handles are cleared as well, so the next FillBackground builds new ones and a repeated call
// does nothing.
void CBitmapCtrl::DropBackground() {
  if (m_backgroundDc != nullptr) {
    if (m_backgroundOld != nullptr) SelectObject(m_backgroundDc, m_backgroundOld);
    DeleteDC(m_backgroundDc);
  }
  if (m_background != nullptr) DeleteObject(m_background);
  m_backgroundDc = nullptr;
  m_background = nullptr;
  m_backgroundOld = nullptr;
}

// Copies what the screen shows in the control's window to the canvas, as the ground that
// transparent pixels let through. Only the context and its bitmap are kept between calls; their
// content is copied afresh each time. On false, DrawLayers draws nothing.
bool CBitmapCtrl::FillBackground(HDC target, LONG width, LONG height) {
  if (width == 0 || height == 0) return true;
  if (m_window == nullptr) return false;
  HDC screen = GetDC(m_window);
  if (screen == nullptr) return false;
  RECT client{};
  GetClientRect(m_window, &client);
  // A cache made for another window size or dpi would show a stale background.
  const SIZE windowSize{client.right - client.left, client.bottom - client.top};
  const int dpi = ScreenDpiX();
  if (m_backgroundDc != nullptr &&
      (windowSize.cx != m_backgroundFor.cx || windowSize.cy != m_backgroundFor.cy || dpi != m_backgroundDpi))
    DropBackground();
  LONG copyWidth = width;
  LONG copyHeight = height;
  auto make = [&](LONG makeWidth, LONG makeHeight) {
    m_backgroundDc = CreateCompatibleDC(screen);
    m_background = m_backgroundDc != nullptr ? CreateCompatibleBitmap(screen, makeWidth, makeHeight) : nullptr;
    if (m_background != nullptr) m_backgroundOld = SelectObject(m_backgroundDc, m_background);
    m_backgroundFor = windowSize;
    m_backgroundDpi = dpi;
  };
  if (IsImageMixed()) {
    // A mixed canvas has the client size, so a bitmap of the window's size fits it.
    if (m_backgroundDc == nullptr) make(windowSize.cx, windowSize.cy);
  } else {
    const RECT rect = GetRectInParent();
    const LONG cw = rect.right - rect.left;
    const LONG ch = rect.bottom - rect.top;
    if (m_backgroundDc != nullptr && width <= cw && height <= ch) {
      copyWidth = cw;
      copyHeight = ch;
    } else {
      DropBackground();
      // The copy covers the larger of control and picture: a control 40 wide with a picture of 48
      // takes 48.
      copyWidth = std::max(cw, width);
      copyHeight = std::max(ch, height);
      make(copyWidth, copyHeight);
    }
  }
  const bool made = m_backgroundDc != nullptr && m_background != nullptr;
  if (made) {
    BitBlt(m_backgroundDc, 0, 0, copyWidth, copyHeight, screen, 0, 0, SRCCOPY);
    BitBlt(target, 0, 0, width, height, m_backgroundDc, 0, 0, SRCCOPY);
  }
  ReleaseDC(m_window, screen);
  return made;
}

// The module named by the attribute is searched first; when it is absent or lacks the bitmap, the
// layout modules are tried. Null when neither has it.
HMODULE CBitmapCtrl::FindBitmapModule(UINT id) {
  std::vector<std::string> values;
  if (ReadBitmapAttribute(values) && !values.empty()) {
    if (HMODULE module = m_dataMgr->FindModule(pal::utf::ToUtf16(values[0]), id, RT_BITMAP)) return module;
  }
  WString layout;
  if (!m_dataMgr->GetResourceDlls("Layout", layout)) return nullptr;
  return m_dataMgr->FindModule(layout, id, RT_BITMAP);
}

void CBitmapCtrl::ClearLayers() { m_layers.clear(); }

bool CBitmapCtrl::IsImageMixed() {
  std::vector<std::string> values;
  // Compared exactly, so "true" or "TRUE" counts as not mixed.
  return SUCCEEDED(m_dataMgr->GetFeatureAttributeValues(GetFeatureName(), "*ImageMixed:", values)) &&
         !values.empty() && values[0] == "True";
}

bool CBitmapCtrl::GetCanvasSize(LONG& width, LONG& height) {
  if (IsImageMixed()) {
    RECT client{};
    if (m_window != nullptr) GetClientRect(m_window, &client);
    width = client.right - client.left;
    height = client.bottom - client.top;
    return true;
  }
  RECT rect{};
  if (!GetBitmapSize(rect)) return false;
  // The rectangle starts at 0, 0, so its right and bottom are the width and height.
  width = rect.right;
  height = rect.bottom;
  return true;
}

namespace {

// value x scale, rounded half up; 0 when it does not fit a size.
LONG ScaleBy(LONG value, double scale) {
  // 33 at a scale of 1.5 is 49.5, plus 0.5 makes 50.
  const double scaled = value * scale + 0.5;
  // Written as a negation so that a NaN is caught too. The range check comes before the casts, as
  // converting a double that does not fit an integer is undefined.
  if (!(scaled >= 0.0) || scaled > static_cast<double>(std::numeric_limits<INT32>::max())) return 0;
  return static_cast<LONG>(static_cast<int64_t>(scaled));
}

}  // namespace

LONG CBitmapCtrl::ScaleX(LONG value) { return ScaleBy(value, m_scaleX); }

LONG CBitmapCtrl::ScaleY(LONG value) { return ScaleBy(value, m_scaleY); }

// Loads the bitmap just to measure it, in pixels before scaling.
bool CBitmapCtrl::GetBitmapSize(RECT& rect) {
  rect = RECT{};
  const UINT id = GetBitmapId();
  HMODULE module = FindBitmapModule(id);
  HBITMAP bitmap = module != nullptr ? LoadBitmapResource(module, id) : nullptr;
  if (bitmap == nullptr) return false;
  BITMAP info{};
  const bool read = GetObjectW(bitmap, sizeof info, &info) == static_cast<int>(sizeof info);
  DeleteObject(bitmap);
  if (!read) return false;
  rect.right = info.bmWidth;
  rect.bottom = info.bmHeight;
  return true;
}

void CBitmapCtrl::Present(HDC target, LONG targetWidth, LONG targetHeight, HDC canvas, LONG canvasWidth,
                          LONG canvasHeight) {
  // A mixed picture was composed at the window's size and is copied one to one; a plain one is
  // stretched from its own size to the scaled size.
  if (IsImageMixed()) BitBlt(target, 0, 0, targetWidth, targetHeight, canvas, 0, 0, SRCCOPY);
  else StretchBlt(target, 0, 0, targetWidth, targetHeight, canvas, 0, 0, canvasWidth, canvasHeight, SRCCOPY);
}

// Finds the control through the window's user data and hands it the message.
LRESULT CALLBACK BitmapSubclassProc(HWND window, UINT message, WPARAM wParam, LPARAM lParam) {
  auto* control = reinterpret_cast<CBitmapCtrl*>(GetWindowLongPtrW(window, GWLP_USERDATA));
  if (control == nullptr) return DefWindowProcW(window, message, wParam, lParam);
  CMsgInfo msg(message, wParam, lParam, control->GetParentWnd());
  LRESULT result = 0;
  // A C++ exception must not leave a window procedure through the system's code that called it, so
  // it ends here with the result 0.
  try {
    result = control->OnMouseMessage(&msg);
  } catch (const std::exception&) {
    result = 0;
  }
  // WM_NCDESTROY is the window's last message. The release waits until it has been handled,
  // because passing it on still needs the previous procedure.
  if (message == WM_NCDESTROY) control->ReleaseBitmapSubclass();
  return result;
}

// Clickable pictures --------------------------------------------------------------------------

LRESULT CClickBitmap::Init() {
  // The window class keeps CS_DBLCLKS: it is shared by every static control
  // of the application's process. A double click is taken as a click below.
  return Update();
}

LRESULT CClickBitmap::OnMouseMessage(CMsgInfo* msg) {
  switch (msg->GetMessage()) {
    case WM_SETCURSOR:
      OnSetCursor(msg);
      // 1 tells the system that the cursor is set; passing the message on could replace the hand.
      return 1;
    case WM_LBUTTONDOWN:
    case WM_LBUTTONDBLCLK:
      // True from OnAction means the click is used up; on false the static control's own procedure
      // gets it.
      if (OnAction(msg)) return 1;
      return CallPreviousProc(msg);
    default: return CBitmapCtrl::OnMouseMessage(msg);
  }
}

LRESULT CClickBitmap::OnSetCursor(CMsgInfo*) {
  if (IsWindowEnabled(m_window) && IsWindowVisible(m_window)) SetCursor(LoadCursorW(nullptr, IDC_HAND));
  return 1;
}

// The base class takes the click and does nothing with it.
bool CClickBitmap::OnAction(CMsgInfo*) { return true; }

void CSelectOptionBitmap::Redraw() {
  // A click asks for one redraw only: OnAction sets the flag, the next Update sees it in
  // NeedsRedraw, and this clears it.
  m_clicked = false;
  CClickBitmap::Redraw();
}

bool CSelectOptionBitmap::NeedsRedraw(int changes, bool reread) {
  return m_clicked || CClickBitmap::NeedsRedraw(changes, reread);
}

// Steps to the next selectable option. When the selection is refused, nothing is marked or posted,
// yet the click still counts as handled.
bool CSelectOptionBitmap::OnAction(CMsgInfo* msg) {
  if (!m_info) return true;
  WString modules;
  if (!m_dataMgr->GetResourceDlls("String", modules)) modules.clear();
  CCstMessageCreator creator(m_dataMgr, modules, m_dialog);
  const UINT next = m_info->NextSelectableOption();
  // The option's index is not passed as it is: CountVisibleOptions first turns it into the
  // position that SelectByCtrlIndex expects.
  if (m_info->SelectByCtrlIndex(&creator, static_cast<int>(m_info->CountVisibleOptions(next)))) {
    m_clicked = true;
    msg->PostUpdate();
  }
  return true;
}

bool CActionBitmap::OnAction(CMsgInfo* msg) {
  std::vector<std::string> values;
  if (SUCCEEDED(m_dataMgr->GetFeatureAttributeValues(GetFeatureName(), "*Action:", values))) {
    // Only "OpenDialog" with a second value, the one handed to OpenDialog, has an effect. The
    // update is posted whenever the attribute could be read, even for another action.
    if (values.size() >= 2 && values[0] == "OpenDialog") OpenDialog(values[1]);
    msg->PostUpdate();
  }
  return true;
}

}  // namespace Otpf
