/*
 * Wraps a Win32 critical section that lives as long as its object; a thread must pair each Enter
 * with a Leave.
 */
#include "pf/common/CriticalSection2.h"

namespace Otpf {

CCriticalSection2::CCriticalSection2() { InitializeCriticalSection(&m_section); }

CCriticalSection2::~CCriticalSection2() { DeleteCriticalSection(&m_section); }

void CCriticalSection2::Enter() { EnterCriticalSection(&m_section); }

void CCriticalSection2::Leave() { LeaveCriticalSection(&m_section); }

}  // namespace Otpf
