#include "link/link_context.h"

#if defined(_WIN32)
#define WIN32_LEAN_AND_MEAN
#include <windows.h>
#else
#include <pthread.h>
#endif

namespace tarvik {
namespace {

constinit LinkContext theLink{};

// A slim reader/writer lock on Windows needs no DllMain work and no extra DLL: it lives in
// kernel32. Both forms are constant-initialised, before any thread can call in.
#if defined(_WIN32)
SRWLOCK linkLock = SRWLOCK_INIT;
void lockLink() {
  AcquireSRWLockExclusive(&linkLock);
}
void unlockLink() {
  ReleaseSRWLockExclusive(&linkLock);
}
#else
pthread_mutex_t linkLock = PTHREAD_MUTEX_INITIALIZER;
void lockLink() {
  pthread_mutex_lock(&linkLock);
}
void unlockLink() {
  pthread_mutex_unlock(&linkLock);
}
#endif

}  // namespace

HeldLink::HeldLink() : context_(&theLink) {
  lockLink();
}

HeldLink::~HeldLink() {
  unlockLink();
}

}  // namespace tarvik
