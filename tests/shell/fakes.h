// Small stand-ins for the framework's browser and frame, for tests that
// call the shell's objects directly.

#ifndef TESTS_SHELL_FAKES_H_
#define TESTS_SHELL_FAKES_H_

#include <cstdint>
#include <string>
#include <vector>

#include "platform/cef/cef_base.h"
#include "platform/cef/cef_browser.h"
#include "platform/cef/cef_string.h"

namespace shell_test {

// A browser and its host in one object. |id| names the browser: two doubles
// with the same id denote the same browser, as two framework references to
// one browser would.
class FakeBrowser : public CefBrowser, public CefBrowserHost {
 public:
  explicit FakeBrowser(int id, bool try_close_answer = true)
      : id_(id), try_close_answer_(try_close_answer) {}

  int try_close_calls() const { return try_close_calls_; }

  // CefBrowser:
  CefRefPtr<CefBrowserHost> GetHost() override { return this; }
  int GetIdentifier() override { return id_; }
  bool IsSame(CefRefPtr<CefBrowser> that) override {
    return that && that->GetIdentifier() == id_;
  }
  bool IsPopup() override { return false; }
  bool IsLoading() override { return false; }
  CefRefPtr<CefFrame> GetMainFrame() override { return nullptr; }
  CefRefPtr<CefFrame> GetFrame(int64_t identifier) override { return nullptr; }

  // CefBrowserHost:
  CefRefPtr<CefBrowser> GetBrowser() override { return this; }
  void CloseBrowser(bool force_close) override {}
  bool TryCloseBrowser() override {
    ++try_close_calls_;
    return try_close_answer_;
  }
  CefWindowHandle GetWindowHandle() override { return nullptr; }
  CefRefPtr<CefClient> GetClient() override { return nullptr; }
  void SetFocus(bool focus) override {}

 protected:
  ~FakeBrowser() override = default;

 private:
  const int id_;
  const bool try_close_answer_;
  int try_close_calls_ = 0;

  IMPLEMENT_REFCOUNTING(FakeBrowser);
};

// A frame that records what it is asked to load.
class FakeFrame : public CefFrame {
 public:
  explicit FakeFrame(int64_t id) : id_(id) {}

  const std::vector<std::string>& loads() const { return loads_; }

  // CefFrame:
  bool IsValid() override { return true; }
  void LoadURL(const CefString& url) override {
    loads_.push_back(url.ToString());
  }
  bool IsMain() override { return id_ == 0; }
  int64_t GetIdentifier() override { return id_; }
  CefString GetName() override { return CefString(); }
  CefString GetURL() override { return CefString(); }
  CefRefPtr<CefBrowser> GetBrowser() override { return nullptr; }

 private:
  ~FakeFrame() override = default;

  const int64_t id_;
  std::vector<std::string> loads_;

  IMPLEMENT_REFCOUNTING(FakeFrame);
};

}  // namespace shell_test

#endif  // TESTS_SHELL_FAKES_H_
