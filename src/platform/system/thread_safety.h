// SPDX-License-Identifier: MIT
#pragma once

// Which mutex guards which data, written so that clang checks it (-Wthread-safety): a member
// GUARDED_BY(m) is touched only with m held, a function that REQUIRES(m) is called only with it
// held, and a mutex ACQUIRED_BEFORE(n) is never taken while n is held (-Wthread-safety-beta).
// Other compilers read the marks as nothing. std::mutex carries no such marks, so the
// engine's data is guarded by Mutex, a std::mutex that does, and taken with MutexLock.
#include <mutex>

#if defined(__clang__)
#define LANVIK_THREAD_ATTRIBUTE(x) __attribute__((x))
#else
#define LANVIK_THREAD_ATTRIBUTE(x)
#endif

#define CAPABILITY(x) LANVIK_THREAD_ATTRIBUTE(capability(x))
#define SCOPED_CAPABILITY LANVIK_THREAD_ATTRIBUTE(scoped_lockable)
#define GUARDED_BY(x) LANVIK_THREAD_ATTRIBUTE(guarded_by(x))
#define PT_GUARDED_BY(x) LANVIK_THREAD_ATTRIBUTE(pt_guarded_by(x))
#define ACQUIRED_BEFORE(...) LANVIK_THREAD_ATTRIBUTE(acquired_before(__VA_ARGS__))
#define REQUIRES(...) LANVIK_THREAD_ATTRIBUTE(requires_capability(__VA_ARGS__))
#define EXCLUDES(...) LANVIK_THREAD_ATTRIBUTE(locks_excluded(__VA_ARGS__))
#define ACQUIRE(...) LANVIK_THREAD_ATTRIBUTE(acquire_capability(__VA_ARGS__))
#define RELEASE(...) LANVIK_THREAD_ATTRIBUTE(release_capability(__VA_ARGS__))
#define NO_THREAD_SAFETY_ANALYSIS LANVIK_THREAD_ATTRIBUTE(no_thread_safety_analysis)

namespace lanvik::platform {

// A std::mutex that the analysis knows as a lock; a std::condition_variable_any waits on it.
class CAPABILITY("mutex") Mutex {
 public:
  void lock() ACQUIRE() { mutex_.lock(); }
  void unlock() RELEASE() { mutex_.unlock(); }

 private:
  std::mutex mutex_;
};

// Holds a Mutex for the scope, as std::lock_guard does.
class SCOPED_CAPABILITY MutexLock {
 public:
  explicit MutexLock(Mutex& mutex) ACQUIRE(mutex) : mutex_(mutex) { mutex_.lock(); }
  ~MutexLock() RELEASE() { mutex_.unlock(); }
  MutexLock(const MutexLock&) = delete;
  MutexLock& operator=(const MutexLock&) = delete;

 private:
  Mutex& mutex_;
};

}  // namespace lanvik::platform
