#pragma once

// Memory for pictures.

#include <cstddef>
#include <new>
#include <utility>

namespace yokudeki {

// A block of at least `size` bytes for a picture about to be filled whole, or nullptr where the
// system has none; freed by FreePictureMemory with the same size. A large block comes whole and
// at once, as one large page where the kernel has one free: its couple of hundred small pages
// would each cost a fault when first written, several microseconds each on a virtual machine.
void* AllocatePictureMemory(std::size_t size);
void FreePictureMemory(void* block, std::size_t size);

// The allocator of a picture's pixels.
template <typename T>
struct PictureAllocator {
  using value_type = T;

  PictureAllocator() = default;
  template <typename U>
  PictureAllocator(const PictureAllocator<U>&) {}

  T* allocate(std::size_t count) {
    if (count > static_cast<std::size_t>(-1) / sizeof(T)) throw std::bad_array_new_length();
    void* block = AllocatePictureMemory(count * sizeof(T));
    if (!block) throw std::bad_alloc();
    return static_cast<T*>(block);
  }
  void deallocate(T* block, std::size_t count) { FreePictureMemory(block, count * sizeof(T)); }

  // A pixel made without a value is left as the memory has it, not zeroed first: a picture
  // fills its pixels itself as it is made.
  template <typename U>
  void construct(U* place) noexcept {
    ::new (static_cast<void*>(place)) U;
  }
  template <typename U, typename... Values>
  void construct(U* place, Values&&... values) {
    ::new (static_cast<void*>(place)) U(std::forward<Values>(values)...);
  }

  template <typename U>
  bool operator==(const PictureAllocator<U>&) const {
    return true;
  }
};

}  // namespace yokudeki
