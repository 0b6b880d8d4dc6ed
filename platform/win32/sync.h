// Kernel objects: events, mutexes and thread handles, with waits on the
// process clock (so a test runs time-outs on virtual time).
//
// Names are shared by events and mutexes of the process. A named mutex also
// exists across processes: while any process holds a handle to it, creating
// it elsewhere reports ERROR_ALREADY_EXISTS (a lock file under
// RuntimeDirectory()). Ownership itself is per process.
#pragma once

#include "win32/clock.h"
#include "win32/errors.h"
#include "win32/types.h"

struct SECURITY_ATTRIBUTES;

constexpr DWORD WAIT_OBJECT_0 = 0x00000000;
constexpr DWORD WAIT_ABANDONED_0 = 0x00000080;
constexpr DWORD WAIT_TIMEOUT = 0x00000102;
constexpr DWORD WAIT_FAILED = 0xFFFFFFFF;
constexpr DWORD MAXIMUM_WAIT_OBJECTS = 64;

BOOL CloseHandle(HANDLE handle);

// Manual-reset events stay signalled until reset; an auto-reset event lets one
// waiter through and resets itself.
HANDLE CreateEventW(SECURITY_ATTRIBUTES* security, BOOL manual_reset, BOOL initial_state, LPCWSTR name);
BOOL SetEvent(HANDLE event);
BOOL ResetEvent(HANDLE event);

// Owner-recursive: the owning thread may wait again, and must release as often.
// A release by another thread fails with ERROR_NOT_OWNER and changes nothing.
// A mutex whose owner ends is abandoned: the next waiter gets it with
// WAIT_ABANDONED_0.
HANDLE CreateMutexW(SECURITY_ATTRIBUTES* security, BOOL initial_owner, LPCWSTR name);
BOOL ReleaseMutex(HANDLE mutex);

DWORD WaitForSingleObject(HANDLE handle, DWORD milliseconds);
DWORD WaitForMultipleObjects(DWORD count, const HANDLE* handles, BOOL wait_all, DWORD milliseconds);
