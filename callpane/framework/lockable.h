// The lock interface of every softphone object and of the logger, its
// recursive critical-section implementation and the scoped lock.
#pragma once

#include "win32/critical_section.h"

class ILockable {
 public:
  virtual ~ILockable() = default;
  virtual void Lock() = 0;
  virtual void Unlock() = 0;
};

// Recursive: a thread that holds the lock may take it again; every Lock is
// matched by one Unlock.
class CCriticalSection : public ILockable {
 public:
  CCriticalSection();
  ~CCriticalSection() override;
  CCriticalSection(const CCriticalSection&) = delete;
  CCriticalSection& operator=(const CCriticalSection&) = delete;

  void Lock() override;
  void Unlock() override;

 private:
  CRITICAL_SECTION section_;
};

// Holds a lock for a scope, so that an exception leaving the scope releases
// it. A null lockable is allowed and ignored.
class CScopedLock {
 public:
  explicit CScopedLock(ILockable* lockable) : lockable_(lockable) {
    if (lockable_ != nullptr) lockable_->Lock();
  }
  ~CScopedLock() {
    if (lockable_ != nullptr) lockable_->Unlock();
  }
  CScopedLock(const CScopedLock&) = delete;
  CScopedLock& operator=(const CScopedLock&) = delete;

 private:
  ILockable* lockable_;
};
