/*
 * Keeps one process-wide tally of live CefRefCount objects, raised on construction and lowered on
 * destruction.
 */
#include <atomic>

#include "platform/cef/cef_base.h"

namespace {

std::atomic<int> g_live_objects{0};

}  // namespace

CefRefCount::CefRefCount() {
  g_live_objects.fetch_add(1, std::memory_order_relaxed);
}

CefRefCount::~CefRefCount() {
  g_live_objects.fetch_sub(1, std::memory_order_relaxed);
}

namespace cef_internal {

int LiveRefCountedObjects() {
  // Relaxed order keeps the count itself exact but orders no other memory between threads.
  return g_live_objects.load(std::memory_order_relaxed);
}

}  // namespace cef_internal
