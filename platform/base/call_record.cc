#include "platform/base/call_record.h"

#include <utility>

namespace platform_base {

namespace {

// Every call arrives on the UI thread, so plain globals will do.
int g_framework_call_depth = 0;
bool g_sink_installed = false;

CallSink& Sink() {
  // Never destroyed: calls made during exit may still look at it.
  static CallSink* sink = new CallSink();
  return *sink;
}

}  // namespace

ScopedFrameworkCalls::ScopedFrameworkCalls() {
  ++g_framework_call_depth;
}

ScopedFrameworkCalls::~ScopedFrameworkCalls() {
  --g_framework_call_depth;
}

CallSink SetCallSink(CallSink sink) {
  g_sink_installed = static_cast<bool>(sink);
  return std::exchange(Sink(), std::move(sink));
}

bool CallRecordOn() {
  return g_sink_installed && g_framework_call_depth == 0;
}

void RecordCall(const std::string& name, const std::vector<std::string>& args) {
  if (CallSink& sink = Sink())
    sink(name, args);
}

}  // namespace platform_base
