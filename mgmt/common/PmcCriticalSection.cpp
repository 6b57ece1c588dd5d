/*
 * Wraps a Win32 critical section; a thread may enter it again but must leave as often.
 */
#include "mgmt/common/PmcCriticalSection.h"

CPmcCriticalSection::CPmcCriticalSection() { InitializeCriticalSection(&m_section); }

CPmcCriticalSection::~CPmcCriticalSection() { DeleteCriticalSection(&m_section); }

void CPmcCriticalSection::enter() { EnterCriticalSection(&m_section); }

void CPmcCriticalSection::leave() { LeaveCriticalSection(&m_section); }
