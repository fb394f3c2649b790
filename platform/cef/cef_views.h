// Views: top-level windows drawn by the framework, and browser views inside
// them, each driven by a delegate of the program's.

#ifndef PLATFORM_CEF_CEF_VIEWS_H_
#define PLATFORM_CEF_CEF_VIEWS_H_

#include "platform/cef/cef_base.h"
#include "platform/cef/cef_browser.h"
#include "platform/cef/cef_client.h"
#include "platform/cef/cef_types.h"

class CefView;
class CefWindow;
class CefBrowserView;

enum cef_show_state_t {
  CEF_SHOW_STATE_NORMAL = 1,
  CEF_SHOW_STATE_MINIMIZED,
  CEF_SHOW_STATE_MAXIMIZED,
  CEF_SHOW_STATE_FULLSCREEN,
};

// Callbacks of any view.
class CefViewDelegate : public virtual CefBaseRefCounted {
 public:
  // Size the view would like. An empty size: the framework decides.
  virtual CefSize GetPreferredSize(CefRefPtr<CefView> view) {
    return CefSize();
  }
  virtual CefSize GetMinimumSize(CefRefPtr<CefView> view) { return CefSize(); }
  virtual CefSize GetMaximumSize(CefRefPtr<CefView> view) { return CefSize(); }
  // The view was added to or removed from a parent view.
  virtual void OnParentViewChanged(CefRefPtr<CefView> view,
                                   bool added,
                                   CefRefPtr<CefView> parent) {}
  // The view got or lost the keyboard focus.
  virtual void OnFocus(CefRefPtr<CefView> view) {}
  virtual void OnBlur(CefRefPtr<CefView> view) {}
};

// Callbacks of a panel (a view holding other views).
class CefPanelDelegate : public CefViewDelegate {};

// Callbacks of a top-level window.
class CefWindowDelegate : public CefPanelDelegate {
 public:
  // The window exists; the delegate fills and shows it.
  virtual void OnWindowCreated(CefRefPtr<CefWindow> window) {}
  // The window is gone; drop every reference to it and its views.
  virtual void OnWindowDestroyed(CefRefPtr<CefWindow> window) {}
  // Initial position and size; empty: centred at the preferred size.
  virtual CefRect GetInitialBounds(CefRefPtr<CefWindow> window) {
    return CefRect();
  }
  virtual cef_show_state_t GetInitialShowState(CefRefPtr<CefWindow> window) {
    return CEF_SHOW_STATE_NORMAL;
  }
  // Whether the window has no frame of the window system.
  virtual bool IsFrameless(CefRefPtr<CefWindow> window) { return false; }
  virtual bool CanResize(CefRefPtr<CefWindow> window) { return true; }
  virtual bool CanMaximize(CefRefPtr<CefWindow> window) { return true; }
  virtual bool CanMinimize(CefRefPtr<CefWindow> window) { return true; }
  // The window system asks to close the window. Answer whether it may.
  virtual bool CanClose(CefRefPtr<CefWindow> window) { return true; }
};

// Callbacks of a browser view.
class CefBrowserViewDelegate : public CefViewDelegate {
 public:
  // The view's browser was created, or is being destroyed.
  virtual void OnBrowserCreated(CefRefPtr<CefBrowserView> browser_view,
                                CefRefPtr<CefBrowser> browser) {}
  virtual void OnBrowserDestroyed(CefRefPtr<CefBrowserView> browser_view,
                                  CefRefPtr<CefBrowser> browser) {}
  // The delegate for the view of a popup that |browser_view|'s page opens.
  // By default this same delegate.
  virtual CefRefPtr<CefBrowserViewDelegate> GetDelegateForPopupBrowserView(
      CefRefPtr<CefBrowserView> browser_view,
      const CefBrowserSettings& settings,
      CefRefPtr<CefClient> client,
      bool is_devtools) {
    return this;
  }
  // A popup's view was created. Answer true after placing it in a window of
  // your own; false lets the framework make a window for it.
  virtual bool OnPopupBrowserViewCreated(
      CefRefPtr<CefBrowserView> browser_view,
      CefRefPtr<CefBrowserView> popup_browser_view,
      bool is_devtools) {
    return false;
  }
};

// A view: a rectangle inside a window.
class CefView : public virtual CefBaseRefCounted {
 public:
  // The view as a browser view, or null.
  virtual CefRefPtr<CefBrowserView> AsBrowserView() = 0;
  // The window the view is in, or null.
  virtual CefRefPtr<CefWindow> GetWindow() = 0;
  // The delegate, or null.
  virtual CefRefPtr<CefViewDelegate> GetDelegate() = 0;
  // Gives the view the keyboard focus.
  virtual void RequestFocus() = 0;
  // Size, as laid out.
  virtual CefSize GetSize() = 0;
};

// A view that shows a browser.
class CefBrowserView : public virtual CefView {
 public:
  // Creates a browser view whose browser, served by |client|, shows |url|.
  // The browser itself is created when the view is added to a window.
  static CefRefPtr<CefBrowserView> CreateBrowserView(
      CefRefPtr<CefClient> client,
      const CefString& url,
      const CefBrowserSettings& settings,
      CefRefPtr<CefDictionaryValue> extra_info,
      CefRefPtr<CefRequestContext> request_context,
      CefRefPtr<CefBrowserViewDelegate> delegate);
  // The browser view that hosts |browser|, or null.
  static CefRefPtr<CefBrowserView> GetForBrowser(CefRefPtr<CefBrowser> browser);

  // The view's browser; null until the view is in a window, and after the
  // browser has gone.
  virtual CefRefPtr<CefBrowser> GetBrowser() = 0;
};

// A view that holds other views.
class CefPanel : public virtual CefView {
 public:
  // Adds |view| as the last child.
  virtual void AddChildView(CefRefPtr<CefView> view) = 0;
  // Number of children.
  virtual size_t GetChildViewCount() = 0;
};

// A top-level window.
class CefWindow : public virtual CefPanel {
 public:
  // Creates a top-level window driven by |delegate|, which hears
  // OnWindowCreated before this returns.
  static CefRefPtr<CefWindow> CreateTopLevelWindow(
      CefRefPtr<CefWindowDelegate> delegate);

  // Shows the window.
  virtual void Show() = 0;
  // Hides it.
  virtual void Hide() = 0;
  // Whether it is shown.
  virtual bool IsVisible() = 0;
  // Asks the window to close, as the window system would.
  virtual void Close() = 0;
  // Whether the window is closed (destroyed).
  virtual bool IsClosed() = 0;
  // Sets the caption.
  virtual void SetTitle(const CefString& title) = 0;
  virtual CefString GetTitle() = 0;
  // Handle of the native window; null when it has none.
  virtual CefWindowHandle GetWindowHandle() = 0;
};

#endif  // PLATFORM_CEF_CEF_VIEWS_H_
