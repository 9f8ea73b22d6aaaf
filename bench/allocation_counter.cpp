// The counting allocator: the program's own malloc family, which the dynamic linker binds
// every library's calls to ahead of the C library's, forwarding to the C library's own entry
// points. operator new and delete are replaced too, so a C++ runtime that does not route them
// through malloc is still counted.
#include "allocation_counter.h"

#include <atomic>
#include <cerrno>
#include <cstddef>
#include <cstdlib>
#include <new>

extern "C" {
void* __libc_malloc(std::size_t size);
void* __libc_calloc(std::size_t count, std::size_t size);
void* __libc_realloc(void* pointer, std::size_t size);
void* __libc_memalign(std::size_t alignment, std::size_t size);
void __libc_free(void* pointer);
}

namespace {

std::atomic<uint64_t> allocations{0};

void count_one() {
  allocations.fetch_add(1, std::memory_order_relaxed);
}

void* new_or_throw(std::size_t size, std::size_t alignment) {
  count_one();
  void* pointer = alignment > alignof(std::max_align_t) ? __libc_memalign(alignment, size) : __libc_malloc(size);
  if (pointer == nullptr) throw std::bad_alloc();
  return pointer;
}

}  // namespace

extern "C" {

void* malloc(std::size_t size) noexcept {
  count_one();
  return __libc_malloc(size);
}

void* calloc(std::size_t nmemb, std::size_t size) noexcept {
  count_one();
  return __libc_calloc(nmemb, size);
}

void* realloc(void* ptr, std::size_t size) noexcept {
  count_one();
  return __libc_realloc(ptr, size);
}

void* memalign(std::size_t alignment, std::size_t size) noexcept {
  count_one();
  return __libc_memalign(alignment, size);
}

void* aligned_alloc(std::size_t alignment, std::size_t size) noexcept {
  count_one();
  return __libc_memalign(alignment, size);
}

int posix_memalign(void** memptr, std::size_t alignment, std::size_t size) noexcept {
  count_one();
  void* pointer = __libc_memalign(alignment, size);
  if (pointer == nullptr) return ENOMEM;
  *memptr = pointer;
  return 0;
}

void free(void* ptr) noexcept {
  __libc_free(ptr);
}

}  // extern "C"

void* operator new(std::size_t size) {
  return new_or_throw(size, 0);
}
void* operator new[](std::size_t size) {
  return new_or_throw(size, 0);
}
void* operator new(std::size_t size, std::align_val_t alignment) {
  return new_or_throw(size, static_cast<std::size_t>(alignment));
}
void* operator new[](std::size_t size, std::align_val_t alignment) {
  return new_or_throw(size, static_cast<std::size_t>(alignment));
}
void operator delete(void* pointer) noexcept {
  __libc_free(pointer);
}
void operator delete[](void* pointer) noexcept {
  __libc_free(pointer);
}
void operator delete(void* pointer, std::size_t) noexcept {
  __libc_free(pointer);
}
void operator delete[](void* pointer, std::size_t) noexcept {
  __libc_free(pointer);
}
void operator delete(void* pointer, std::align_val_t) noexcept {
  __libc_free(pointer);
}
void operator delete[](void* pointer, std::align_val_t) noexcept {
  __libc_free(pointer);
}
void operator delete(void* pointer, std::size_t, std::align_val_t) noexcept {
  __libc_free(pointer);
}
void operator delete[](void* pointer, std::size_t, std::align_val_t) noexcept {
  __libc_free(pointer);
}

namespace tarvik::bench {

uint64_t allocation_count() {
  return allocations.load(std::memory_order_relaxed);
}

bool allocation_counter_works() {
  // Through a volatile pointer, so the compiler can neither see nor drop the pair.
  void* (*volatile allocate)(std::size_t) = std::malloc;
  void* (*volatile allocate_object)(std::size_t) = ::operator new;
  const uint64_t before = allocation_count();
  void* block = allocate(24);
  void* object = allocate_object(24);
  const bool counted = allocation_count() - before == 2;
  std::free(block);
  ::operator delete(object);
  return counted;
}

}  // namespace tarvik::bench
