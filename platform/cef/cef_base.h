// Reference counting shared by every object that crosses the framework
// boundary: the interfaces' common virtual base, the smart pointer, and the
// counter that the shell's own classes embed.

#ifndef PLATFORM_CEF_CEF_BASE_H_
#define PLATFORM_CEF_CEF_BASE_H_

#include <atomic>
#include <cstdint>
#include <utility>

// Common virtual base of every framework interface.
class CefBaseRefCounted {
 public:
  // Adds one reference. Safe on any thread.
  virtual void AddRef() const = 0;
  // Drops one reference; deletes the object and answers true when that was
  // the last one.
  virtual bool Release() const = 0;
  // Whether exactly one reference is held.
  virtual bool HasOneRef() const = 0;
  // Whether any reference is held.
  virtual bool HasAtLeastOneRef() const = 0;

 protected:
  virtual ~CefBaseRefCounted() = default;
};

// Owning pointer to a reference-counted object. Taking a raw pointer adds a
// reference; destruction or reassignment drops it.
template <class T>
class CefRefPtr {
 public:
  CefRefPtr() = default;
  CefRefPtr(std::nullptr_t) {}
  CefRefPtr(T* p) : ptr_(p) {
    if (ptr_)
      ptr_->AddRef();
  }
  CefRefPtr(const CefRefPtr& other) : CefRefPtr(other.ptr_) {}
  template <class U>
  CefRefPtr(const CefRefPtr<U>& other) : CefRefPtr(other.get()) {}
  CefRefPtr(CefRefPtr&& other) noexcept
      : ptr_(std::exchange(other.ptr_, nullptr)) {}
  template <class U>
  CefRefPtr(CefRefPtr<U>&& other) noexcept : ptr_(other.release_unsafe()) {}
  ~CefRefPtr() {
    if (ptr_)
      ptr_->Release();
  }

  CefRefPtr& operator=(T* p) {
    CefRefPtr(p).swap(*this);
    return *this;
  }
  CefRefPtr& operator=(const CefRefPtr& other) {
    CefRefPtr(other).swap(*this);
    return *this;
  }
  CefRefPtr& operator=(CefRefPtr&& other) noexcept {
    CefRefPtr(std::move(other)).swap(*this);
    return *this;
  }
  CefRefPtr& operator=(std::nullptr_t) {
    CefRefPtr().swap(*this);
    return *this;
  }

  T* get() const { return ptr_; }
  T* operator->() const { return ptr_; }
  T& operator*() const { return *ptr_; }
  operator T*() const { return ptr_; }
  explicit operator bool() const { return ptr_ != nullptr; }

  void swap(CefRefPtr& other) noexcept { std::swap(ptr_, other.ptr_); }

  // Gives up ownership without dropping the reference. For moves between
  // pointer types only.
  T* release_unsafe() { return std::exchange(ptr_, nullptr); }

 private:
  T* ptr_ = nullptr;
};

namespace cef_internal {

// Number of live objects that embed a CefRefCount: the shell's own classes.
// Lets tests prove that a whole run leaves nothing behind.
int LiveRefCountedObjects();

}  // namespace cef_internal

// The 32-bit atomic count that each of the shell's classes keeps for itself.
// It is 0 after construction; the first CefRefPtr takes the first reference.
class CefRefCount {
 public:
  CefRefCount();
  ~CefRefCount();
  CefRefCount(const CefRefCount&) = delete;
  CefRefCount& operator=(const CefRefCount&) = delete;

  void AddRef() const { count_.fetch_add(1, std::memory_order_relaxed); }
  // Answers true when the count was 1 before the call, that is when the
  // owner must delete itself.
  bool Release() const {
    return count_.fetch_sub(1, std::memory_order_acq_rel) == 1;
  }
  bool HasOneRef() const { return count_.load(std::memory_order_acquire) == 1; }
  bool HasAtLeastOneRef() const {
    return count_.load(std::memory_order_acquire) != 0;
  }

 private:
  mutable std::atomic<int32_t> count_{0};
};

namespace cef_internal {

// Reference counting for the framework's own objects, which the live-object
// count leaves out: the framework keeps some of them for the whole process.
template <class Interface>
class RefCounted : public Interface {
 public:
  void AddRef() const override {
    count_.fetch_add(1, std::memory_order_relaxed);
  }
  bool Release() const override {
    if (count_.fetch_sub(1, std::memory_order_acq_rel) == 1) {
      delete this;
      return true;
    }
    return false;
  }
  bool HasOneRef() const override {
    return count_.load(std::memory_order_acquire) == 1;
  }
  bool HasAtLeastOneRef() const override {
    return count_.load(std::memory_order_acquire) != 0;
  }

 protected:
  using Interface::Interface;

 private:
  mutable std::atomic<int32_t> count_{0};
};

}  // namespace cef_internal

// Implements CefBaseRefCounted for |ClassName| with an embedded CefRefCount.
// Place it in the private section of the class.
#define IMPLEMENT_REFCOUNTING(ClassName)          \
 public:                                          \
  void AddRef() const override {                  \
    ref_count_.AddRef();                          \
  }                                               \
  bool Release() const override {                 \
    if (ref_count_.Release()) {                   \
      delete static_cast<const ClassName*>(this); \
      return true;                                \
    }                                             \
    return false;                                 \
  }                                               \
  bool HasOneRef() const override {               \
    return ref_count_.HasOneRef();                \
  }                                               \
  bool HasAtLeastOneRef() const override {        \
    return ref_count_.HasAtLeastOneRef();         \
  }                                               \
                                                  \
 private:                                         \
  CefRefCount ref_count_

#endif  // PLATFORM_CEF_CEF_BASE_H_
