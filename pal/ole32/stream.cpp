/*
 * Implements an in-memory COM stream and the COM task allocator. The stream keeps its bytes in a
 * vector with a single position that reading, writing and seeking share, so data just written has
 * to be sought back to before it can be read. It grows on writes and is deleted with its last
 * reference.
 */
#include <objbase.h>
#include <objidl.h>

#include <atomic>
#include <cstdlib>
#include <cstring>
#include <new>
#include <vector>

#include <windows.h>

namespace {

// A stream over a growing block of memory.
class CMemoryStream final : public IStream {
 public:
  HRESULT STDMETHODCALLTYPE QueryInterface(REFIID riid, void** ppv) override {
    if (ppv == nullptr) return E_POINTER;
    if (riid == IID_IUnknown || riid == IID_ISequentialStream || riid == IID_IStream) {
      *ppv = static_cast<IStream*>(this);
      AddRef();
      return S_OK;
    }
    *ppv = nullptr;
    return E_NOINTERFACE;
  }
  ULONG STDMETHODCALLTYPE AddRef() override { return ++m_refs; }
  ULONG STDMETHODCALLTYPE Release() override {
    // The new count is kept in a local, because the object may be gone by the time it is returned.
    const ULONG refs = --m_refs;
    if (refs == 0) delete this;
    return refs;
  }

  HRESULT STDMETHODCALLTYPE Read(void* pv, ULONG cb, ULONG* pcbRead) override {
    if (pv == nullptr && cb != 0) return STG_E_INVALIDPOINTER;
    // The position may lie behind the end after a seek or a shrink; the test keeps the unsigned
    // subtraction from wrapping. With 10 bytes and position 6, a read of 8 returns 4 and S_FALSE.
    const size_t left = m_position < m_bytes.size() ? m_bytes.size() - m_position : 0;
    const ULONG count = static_cast<ULONG>(cb < left ? cb : left);
    if (count != 0) std::memcpy(pv, m_bytes.data() + m_position, count);
    m_position += count;
    if (pcbRead != nullptr) *pcbRead = count;
    return count < cb ? S_FALSE : S_OK;
  }
  HRESULT STDMETHODCALLTYPE Write(const void* pv, ULONG cb, ULONG* pcbWritten) override {
    if (pv == nullptr && cb != 0) return STG_E_INVALIDPOINTER;
    if (pcbWritten != nullptr) *pcbWritten = 0;
    // Writing behind the end fills the gap with zeros: 4 bytes, position 6 and 2 new bytes give a
    // size of 8 with bytes 4 and 5 zero. If memory runs out, content and position stay as they
    // were.
    const size_t end = m_position + cb;
    try {
      if (end > m_bytes.size()) m_bytes.resize(end);
    } catch (const std::bad_alloc&) {
      return E_OUTOFMEMORY;
    }
    if (cb != 0) std::memcpy(m_bytes.data() + m_position, pv, cb);
    m_position = end;
    if (pcbWritten != nullptr) *pcbWritten = cb;
    return S_OK;
  }
  HRESULT STDMETHODCALLTYPE Seek(LONGLONG dlibMove, DWORD dwOrigin, ULONGLONG* plibNewPosition) override {
    LONGLONG base = 0;
    switch (dwOrigin) {
      case STREAM_SEEK_SET: base = 0; break;
      case STREAM_SEEK_CUR: base = static_cast<LONGLONG>(m_position); break;
      case STREAM_SEEK_END: base = static_cast<LONGLONG>(m_bytes.size()); break;
      default: return STG_E_INVALIDFUNCTION;
    }
    const LONGLONG target = base + dlibMove;
    // A target before the start leaves the position unchanged. One behind the end is accepted and
    // does not grow the stream until something is written there.
    if (target < 0) return STG_E_INVALIDFUNCTION;
    m_position = static_cast<size_t>(target);
    if (plibNewPosition != nullptr) *plibNewPosition = m_position;
    return S_OK;
  }
  HRESULT STDMETHODCALLTYPE SetSize(ULONGLONG libNewSize) override {
    try {
      // The position is not moved, even when the stream becomes shorter than it. An oversized
      // request can throw length_error as well as bad_alloc, hence the wider catch.
      m_bytes.resize(static_cast<size_t>(libNewSize));
    } catch (const std::exception&) {
      return E_OUTOFMEMORY;
    }
    return S_OK;
  }
  HRESULT STDMETHODCALLTYPE CopyTo(IStream*, ULONGLONG, ULONGLONG*, ULONGLONG*) override { return E_NOTIMPL; }
  // Writes reach the memory at once, so there is nothing left to commit.
  HRESULT STDMETHODCALLTYPE Commit(DWORD) override { return S_OK; }
  HRESULT STDMETHODCALLTYPE Revert() override { return S_OK; }
  HRESULT STDMETHODCALLTYPE LockRegion(ULONGLONG, ULONGLONG, DWORD) override { return E_NOTIMPL; }
  HRESULT STDMETHODCALLTYPE UnlockRegion(ULONGLONG, ULONGLONG, DWORD) override { return E_NOTIMPL; }
  HRESULT STDMETHODCALLTYPE Stat(void*, DWORD) override { return E_NOTIMPL; }
  HRESULT STDMETHODCALLTYPE Clone(IStream**) override { return E_NOTIMPL; }

 private:
  ~CMemoryStream() = default;
  // Starts at 1, the reference that CreateStreamOnHGlobal passes to its caller.
  std::atomic<ULONG> m_refs{1};
  std::vector<BYTE> m_bytes;
  size_t m_position = 0;
};

}  // namespace

// Only a null handle is accepted, as the stream owns its memory and frees it with itself; the
// delete-on-release flag therefore plays no part.
HRESULT CreateStreamOnHGlobal(HGLOBAL hGlobal, BOOL, LPSTREAM* ppstm) {
  if (ppstm == nullptr) return E_INVALIDARG;
  *ppstm = nullptr;
  if (hGlobal != nullptr) return E_INVALIDARG;
  auto* stream = new (std::nothrow) CMemoryStream();
  if (stream == nullptr) return E_OUTOFMEMORY;
  *ppstm = stream;
  return S_OK;
}

// Asks for at least one byte, so that null means only that memory ran out.
LPVOID CoTaskMemAlloc(SIZE_T cb) { return std::malloc(cb != 0 ? cb : 1); }

void CoTaskMemFree(LPVOID pv) { std::free(pv); }
