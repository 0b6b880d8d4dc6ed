// Threads with ids. Each thread made by CreateThread has its message queue
// from the start, so a message posted right after CreateThread returns is not
// lost. Other threads (the main thread, threads of std::thread) get their
// queue on their first message call (GetMessage, PeekMessage, a window, an
// STA). When a thread ends, its queue is closed: later posts fail, and the
// payloads of what was still queued are freed (see win32/messages.h).
#pragma once

#include "win32/sync.h"

using LPTHREAD_START_ROUTINE = DWORD (*)(LPVOID parameter);

constexpr DWORD STILL_ACTIVE = 259;

// The handle is signalled when the thread has ended; close it with CloseHandle.
HANDLE CreateThread(SECURITY_ATTRIBUTES* security, size_t stack_size, LPTHREAD_START_ROUTINE start,
                    LPVOID parameter, DWORD flags, DWORD* thread_id);
BOOL GetExitCodeThread(HANDLE thread, DWORD* exit_code);
// Never 0, never reused within the process.
DWORD GetCurrentThreadId();
DWORD GetCurrentProcessId();
