// The little COM the engine needs, written out: a reference-holding
// pointer, event handlers made from lambdas, and strings the runtime hands
// over. Everything here lives on the UI thread, in its single-threaded
// apartment.

#ifndef PLATFORM_ENGINES_WIN32_COM_H_
#define PLATFORM_ENGINES_WIN32_COM_H_

#include <windows.h>

#include <objbase.h>
#include <unknwn.h>

#include <functional>
#include <string>
#include <utility>

namespace win32_engine {

// Holds one reference to a COM object.
template <typename T>
class ComPtr {
 public:
  ComPtr() = default;
  ComPtr(T* object) : object_(object) {  // NOLINT: as raw pointers convert
    if (object_)
      object_->AddRef();
  }
  ComPtr(const ComPtr& other) : ComPtr(other.object_) {}
  ComPtr(ComPtr&& other) noexcept : object_(other.object_) {
    other.object_ = nullptr;
  }
  ComPtr& operator=(ComPtr other) noexcept {
    std::swap(object_, other.object_);
    return *this;
  }
  ~ComPtr() { Reset(); }

  void Reset() {
    if (T* object = std::exchange(object_, nullptr))
      object->Release();
  }
  T* get() const { return object_; }
  T* operator->() const { return object_; }
  explicit operator bool() const { return object_ != nullptr; }
  // For out-parameters that hand over a reference: drops the one held.
  T** Receive() {
    Reset();
    return &object_;
  }

  // The object as |Other| (QueryInterface), or null when it is not one.
  template <typename Other>
  ComPtr<Other> As() const {
    ComPtr<Other> other;
    if (object_) {
      object_->QueryInterface(Other::kIid,
                              reinterpret_cast<void**>(other.Receive()));
    }
    return other;
  }

 private:
  T* object_ = nullptr;
};

// An object of our own that implements one COM interface, IUnknown
// included. Created with one reference, which the creator hands on.
template <typename Interface>
class ComObject : public Interface {
 public:
  ComObject(const ComObject&) = delete;
  ComObject& operator=(const ComObject&) = delete;

  // IUnknown:
  HRESULT STDMETHODCALLTYPE QueryInterface(REFIID iid, void** object) override {
    if (!object)
      return E_POINTER;
    if (IsEqualIID(iid, IID_IUnknown) || IsEqualIID(iid, Interface::kIid)) {
      *object = static_cast<Interface*>(this);
      this->AddRef();
      return S_OK;
    }
    *object = nullptr;
    return E_NOINTERFACE;
  }
  ULONG STDMETHODCALLTYPE AddRef() override { return ++references_; }
  ULONG STDMETHODCALLTYPE Release() override {
    const ULONG left = --references_;
    if (left == 0)
      delete this;
    return left;
  }

 protected:
  ComObject() = default;
  virtual ~ComObject() = default;

 private:
  // The UI thread alone counts: the apartment is single-threaded.
  ULONG references_ = 1;
};

// An event or completion handler whose Invoke calls a function. Its type
// follows from the interface's Invoke, calling convention included.
template <typename Interface, typename Invoke = decltype(&Interface::Invoke)>
class Callback;

template <typename Interface, typename Class, typename... Args>
class Callback<Interface, HRESULT (__stdcall Class::*)(Args...)>
    : public ComObject<Interface> {
 public:
  using Function = std::function<HRESULT(Args...)>;

  // A new handler with one reference, held by the pointer answered.
  static ComPtr<Interface> Create(Function function) {
    ComPtr<Interface> handler;
    *handler.Receive() = new Callback(std::move(function));
    return handler;
  }

  // Interface:
  HRESULT STDMETHODCALLTYPE Invoke(Args... args) override {
    // The function may remove this handler from its event, which can
    // release the last reference while the function still runs: the call
    // holds one of its own.
    ComPtr<Interface> self(this);
    return function_ ? function_(args...) : S_OK;
  }

 private:
  explicit Callback(Function function) : function_(std::move(function)) {}

  Function function_;
};

// A string the runtime allocated for us (LPWSTR* out-parameters), freed
// with CoTaskMemFree. Answers the empty string when the call failed.
template <typename Getter>
std::wstring TakeString(Getter getter) {
  LPWSTR text = nullptr;
  std::wstring result;
  if (SUCCEEDED(getter(&text)) && text)
    result = text;
  CoTaskMemFree(text);
  return result;
}

}  // namespace win32_engine

#endif  // PLATFORM_ENGINES_WIN32_COM_H_
