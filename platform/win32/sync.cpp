/*
 * Provides the process-wide kernel state and the events and mutexes that threads wait on. A handle
 * is a key into a table of shared objects, while names map to weak references, so a name does not
 * keep its object alive. Setting an event or fully releasing a mutex notifies the shared condition
 * variable; a waiter tests Signaled and calls Acquire without giving up the lock in between, so
 * two threads cannot both take one object. Named mutexes also hold a file lock that shows other
 * processes the name is in use.
 */
#include <fcntl.h>
#include <sys/file.h>
#include <unistd.h>

#include <cstdio>

#include "text/wtext.h"
#include "win32/files.h"
#include "win32/kernel.h"
#include "win32/threads.h"

namespace platform::win32_detail {
namespace {

// Lock files of named mutexes: letters, digits and "._-" stay, every other
// byte of the UTF-8 name becomes %XX, so no name can leave the folder.
std::string LockFileStem(const std::wstring& name) {
  std::string out;
  for (unsigned char c : WideToUtf8(name)) {
    if ((c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z') || (c >= '0' && c <= '9') || c == '.' || c == '_' ||
        c == '-') {
      out += static_cast<char>(c);
    } else {
      // Exactly enough for the percent sign, two digits and the terminator. The percent sign is
      // itself escaped, as %25, which keeps the name "a%20" apart from "a ".
      char hex[4];
      std::snprintf(hex, sizeof hex, "%%%02X", c);
      out += hex;
    }
  }
  // Keeps the file name short: a longer result becomes 100 characters plus a 17-character tail,
  // 117 in total. The hash covers the escaped text in full, so names that differ only after the
  // head still get different tails, barring a hash collision.
  if (out.size() > 160) {
    // Long names keep a readable head and a hash of the whole name.
    uint64_t h = 1469598103934665603ull;
    for (char c : out) h = (h ^ static_cast<unsigned char>(c)) * 1099511628211ull;
    char tail[20];
    std::snprintf(tail, sizeof tail, "-%016llx", static_cast<unsigned long long>(h));
    out = out.substr(0, 100) + tail;
  }
  return WideToUtf8(RuntimeDirectory()) + "/cti-mutex-" + out;
}

// Holds a shared lock on the mutex's lock file for as long as this process
// has the mutex; *existed tells whether another process holds one already.
// Creators check under the guard file's exclusive lock, so the moment between
// testing for an exclusive lock and taking the shared one is never seen by
// another creator.
int AcquirePresence(const std::wstring& name, bool* existed) {
  const std::string stem = LockFileStem(name);
  const int guard = open((stem + ".guard").c_str(), O_RDWR | O_CREAT | O_CLOEXEC, 0600);
  if (guard < 0) return -1;
  int fd = -1;
  if (flock(guard, LOCK_EX) == 0) {
    fd = open((stem + ".lock").c_str(), O_RDWR | O_CREAT | O_CLOEXEC, 0600);
    if (fd >= 0) {
      *existed = flock(fd, LOCK_EX | LOCK_NB) != 0;
      // After a successful test this turns the exclusive lock into a shared one, which several
      // processes can hold together. The lock lasts as long as the descriptor, so the caller must
      // keep it open.
      if (flock(fd, LOCK_SH) != 0) {
        close(fd);
        fd = -1;
      }
    }
  }
  // Closing the guard releases its lock and lets the next creator run its test.
  close(guard);
  return fd;
}

std::wstring NameOf(LPCWSTR name) { return name ? std::wstring(name) : std::wstring(); }

// With the lock held: the live object of that name, or null.
std::shared_ptr<KernelObject> FindNamedLocked(const std::wstring& name) {
  Kernel& k = K();
  auto it = k.names.find(name);
  if (it == k.names.end()) return nullptr;
  auto object = it->second.lock();
  // The last reference is gone, so the stale entry is cleared and the name can be used afresh.
  if (!object) k.names.erase(it);
  return object;
}

// With the lock held: a new handle to an existing named object of the wanted
// kind (ERROR_ALREADY_EXISTS), or null with ERROR_INVALID_HANDLE when the name
// belongs to another kind.
HANDLE OpenExistingLocked(const std::shared_ptr<KernelObject>& object, KernelObject::Kind kind) {
  if (object->kind != kind) {
    SetLastError(ERROR_INVALID_HANDLE);
    return nullptr;
  }
  HANDLE h = AddHandleLocked(object);
  SetLastError(ERROR_ALREADY_EXISTS);
  return h;
}

// Records the mutex with its new owner, so that it can be abandoned if the thread ends.
// ReleaseMutex leaves its entry behind; this pass drops entries that are dead, no longer owned by
// the thread or for the same mutex, which keeps the list from growing with each acquisition.
void NoteOwnedLocked(DWORD tid, const std::shared_ptr<MutexObject>& mutex) {
  ThreadRecord* self = FindThreadLocked(tid);
  if (self == nullptr) return;
  auto& owned = self->owned_mutexes;
  std::erase_if(owned, [&](const std::weak_ptr<MutexObject>& w) {
    auto m = w.lock();
    return !m || m->owner != tid || m == mutex;
  });
  owned.push_back(mutex);
}

template <class T>
std::shared_ptr<T> FindTypedLocked(HANDLE handle, KernelObject::Kind kind) {
  auto object = FindObjectLocked(handle);
  // The kind check is what makes the static cast below valid.
  if (!object || object->kind != kind) return nullptr;
  return std::static_pointer_cast<T>(object);
}

}  // namespace

Kernel& K() {
  static Kernel* kernel = new Kernel;
  return *kernel;
}

// Empties the lists before freeing anything, so a later call, such as the destructor's, does not
// free an item twice.
void Garbage::Free() {
  std::vector<QueuedMessage> items;
  items.swap(items_);
  std::vector<std::function<void()>*> calls;
  calls.swap(calls_);
  for (QueuedMessage& m : items) {
    if (m.call != nullptr) {
      delete m.call;
    } else if (m.deleter != nullptr) {
      m.deleter(m.msg.message, m.msg.wParam, m.msg.lParam);
    }
  }
  for (auto* call : calls) delete call;
}

MutexObject::~MutexObject() {
  // Gives up the shared lock; once no process holds one, the next creator finds the name new.
  if (presence_fd >= 0) close(presence_fd);
}

// Counts nested acquisitions: a thread that takes the mutex twice must release it twice. The
// abandoned flag is cleared here, so only the first wait after the abandonment reports it.
bool MutexObject::Acquire(DWORD tid) {
  const bool was_abandoned = abandoned;
  abandoned = false;
  if (owner != tid) {
    owner = tid;
    count = 0;
    NoteOwnedLocked(tid, shared_from_this());
  }
  ++count;
  return was_abandoned;
}

// Returns a shared reference, so the object outlives a CloseHandle made while the caller still
// uses it.
std::shared_ptr<KernelObject> FindObjectLocked(HANDLE handle) {
  auto& handles = K().handles;
  auto it = handles.find(reinterpret_cast<uintptr_t>(handle));
  return it == handles.end() ? nullptr : it->second;
}

HANDLE AddHandleLocked(std::shared_ptr<KernelObject> object) {
  Kernel& k = K();
  const uintptr_t value = k.next_handle;
  // Handles run 0x1000, 0x1004 and so on; a closed value is not handed out again, so a stale
  // handle does not reach a newer object.
  k.next_handle += 4;
  k.handles.emplace(value, std::move(object));
  return reinterpret_cast<HANDLE>(value);
}

}  // namespace platform::win32_detail

using namespace platform::win32_detail;

BOOL CloseHandle(HANDLE handle) {
  std::shared_ptr<KernelObject> last;  // destroyed after the lock is released
  std::lock_guard<std::mutex> lock(K().mutex);
  auto& handles = K().handles;
  auto it = handles.find(reinterpret_cast<uintptr_t>(handle));
  if (it == handles.end()) {
    SetLastError(ERROR_INVALID_HANDLE);
    return FALSE;
  }
  last = std::move(it->second);
  handles.erase(it);
  return TRUE;
}

HANDLE CreateEventW(SECURITY_ATTRIBUTES*, BOOL manual_reset, BOOL initial_state, LPCWSTR name) {
  const std::wstring n = NameOf(name);
  std::lock_guard<std::mutex> lock(K().mutex);
  if (!n.empty()) {
    // An existing event keeps its own reset mode and state; the arguments passed here are ignored.
    if (auto existing = FindNamedLocked(n)) return OpenExistingLocked(existing, KernelObject::Kind::kEvent);
  }
  auto event = std::make_shared<EventObject>(manual_reset != FALSE, initial_state != FALSE);
  event->name = n;
  if (!n.empty()) K().names[n] = event;
  HANDLE h = AddHandleLocked(std::move(event));
  SetLastError(ERROR_SUCCESS);
  return h;
}

static BOOL SetEventState(HANDLE handle, bool set) {
  std::lock_guard<std::mutex> lock(K().mutex);
  auto event = FindTypedLocked<EventObject>(handle, KernelObject::Kind::kEvent);
  if (!event) {
    SetLastError(ERROR_INVALID_HANDLE);
    return FALSE;
  }
  event->set = set;
  // Clearing an event cannot satisfy a wait, so only setting one notifies. With an auto-reset
  // event the first waiter to acquire it clears it, and the others find it unset and go on
  // waiting.
  if (set) K().changed.notify_all();
  return TRUE;
}

BOOL SetEvent(HANDLE event) { return SetEventState(event, true); }
BOOL ResetEvent(HANDLE event) { return SetEventState(event, false); }

HANDLE CreateMutexW(SECURITY_ATTRIBUTES*, BOOL initial_owner, LPCWSTR name) {
  const std::wstring n = NameOf(name);
  const DWORD tid = GetCurrentThreadId();
  if (!n.empty()) {
    std::lock_guard<std::mutex> lock(K().mutex);
    // Checked before the lock file is touched: this process's own shared lock would make the
    // exclusive test fail, and the name would seem to exist elsewhere.
    if (auto existing = FindNamedLocked(n)) return OpenExistingLocked(existing, KernelObject::Kind::kMutex);
  }
  // The lock file is taken outside the lock: another process may hold its
  // guard for a moment.
  bool existed_elsewhere = false;
  int presence = -1;
  if (!n.empty()) {
    presence = AcquirePresence(n, &existed_elsewhere);
    if (presence < 0) {
      SetLastError(ERROR_ACCESS_DENIED);
      return nullptr;
    }
  }
  std::lock_guard<std::mutex> lock(K().mutex);
  if (!n.empty()) {
    if (auto existing = FindNamedLocked(n)) {  // made by another thread meanwhile
      // The existing object has its own descriptor, so this second one is not needed to keep the
      // name in use.
      close(presence);
      return OpenExistingLocked(existing, KernelObject::Kind::kMutex);
    }
  }
  auto mutex = std::make_shared<MutexObject>();
  mutex->name = n;
  mutex->presence_fd = presence;
  // When another process already has the name, the caller gets a handle but not the initial
  // ownership.
  if (initial_owner && !existed_elsewhere) mutex->Acquire(tid);
  if (!n.empty()) K().names[n] = mutex;
  HANDLE h = AddHandleLocked(std::move(mutex));
  SetLastError(existed_elsewhere ? ERROR_ALREADY_EXISTS : ERROR_SUCCESS);
  return h;
}

BOOL ReleaseMutex(HANDLE handle) {
  const DWORD tid = GetCurrentThreadId();
  std::lock_guard<std::mutex> lock(K().mutex);
  auto mutex = FindTypedLocked<MutexObject>(handle, KernelObject::Kind::kMutex);
  if (!mutex) {
    SetLastError(ERROR_INVALID_HANDLE);
    return FALSE;
  }
  if (mutex->owner != tid) {
    SetLastError(ERROR_NOT_OWNER);
    return FALSE;
  }
  // Only the last of the nested releases frees the mutex and wakes waiters; from a count of 2, the
  // first call leaves it owned.
  if (--mutex->count == 0) {
    mutex->owner = 0;
    K().changed.notify_all();
  }
  return TRUE;
}

DWORD WaitForSingleObject(HANDLE handle, DWORD milliseconds) {
  return WaitForMultipleObjects(1, &handle, FALSE, milliseconds);
}

DWORD WaitForMultipleObjects(DWORD count, const HANDLE* handles, BOOL wait_all, DWORD milliseconds) {
  if (count == 0 || count > MAXIMUM_WAIT_OBJECTS || handles == nullptr) {
    SetLastError(ERROR_INVALID_PARAMETER);
    return WAIT_FAILED;
  }
  const DWORD tid = GetCurrentThreadId();
  platform::Clock& clock = platform::CurrentClock();
  // Fixed before the lock is taken, so time spent waiting for the lock counts toward the timeout.
  const uint64_t deadline = clock.DeadlineAfter(milliseconds);
  std::unique_lock<std::mutex> lock(K().mutex);
  // These references keep the objects alive through the wait, even if another thread closes the
  // handles.
  std::vector<std::shared_ptr<KernelObject>> objects;
  for (DWORD i = 0; i < count; ++i) {
    auto object = FindObjectLocked(handles[i]);
    if (!object) {
      SetLastError(ERROR_INVALID_HANDLE);
      return WAIT_FAILED;
    }
    objects.push_back(std::move(object));
  }
  size_t which = 0;
  auto ready = [&] {
    if (wait_all) {
      for (const auto& o : objects) {
        if (!o->Signaled(tid)) return false;
      }
      return true;
    }
    // Stops at the lowest signaled index and leaves it in which for use after the wait: if objects
    // 1 and 2 are signaled, which is 1 and the result is WAIT_OBJECT_0 + 1.
    for (which = 0; which < objects.size(); ++which) {
      if (objects[which]->Signaled(tid)) return true;
    }
    return false;
  };
  if (!clock.WaitUntil(lock, K().changed, deadline, ready)) return WAIT_TIMEOUT;
  if (wait_all) {
    bool abandoned = false;
    // Nothing is taken until all the objects are signaled together, so a timeout leaves none of
    // them held. The |= form matters: a short-circuiting || would skip Acquire after the first
    // abandoned mutex.
    for (const auto& o : objects) abandoned |= o->Acquire(tid);
    return abandoned ? WAIT_ABANDONED_0 : WAIT_OBJECT_0;
  }
  const bool abandoned = objects[which]->Acquire(tid);
  return static_cast<DWORD>((abandoned ? WAIT_ABANDONED_0 : WAIT_OBJECT_0) + which);
}
