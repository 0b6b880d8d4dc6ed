/*
 * Forwards each method to the matching Win32 call on one section, usable from constructor until
 * destructor.
 */
#include "callpane/framework/lockable.h"

CCriticalSection::CCriticalSection() { InitializeCriticalSection(&section_); }

CCriticalSection::~CCriticalSection() { DeleteCriticalSection(&section_); }

void CCriticalSection::Lock() { EnterCriticalSection(&section_); }

void CCriticalSection::Unlock() { LeaveCriticalSection(&section_); }
