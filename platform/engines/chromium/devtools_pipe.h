// The connection to a browser's DevTools protocol over a pair of pipes, as
// Chromium speaks it with --remote-debugging-pipe: commands go out on one
// descriptor and replies and events come back on the other, each message
// one JSON object ended by a NUL byte.
//
// Single-threaded: the owner polls read_fd() and calls ReadAvailable() when
// it is readable, and calls ExpireReplies() when NextDeadline() comes.
// Every handler runs from one of those two calls (or from Shutdown()),
// never from inside Send().

#ifndef PLATFORM_ENGINES_CHROMIUM_DEVTOOLS_PIPE_H_
#define PLATFORM_ENGINES_CHROMIUM_DEVTOOLS_PIPE_H_

#include <chrono>
#include <cstdint>
#include <functional>
#include <map>
#include <optional>
#include <string>

#include <nlohmann/json.hpp>

namespace chromium_engine {

using Json = nlohmann::json;

class DevToolsPipe {
 public:
  using Clock = std::chrono::steady_clock;

  // The answer to one command: |error| is null on success and |result|
  // holds the command's result; otherwise |error| is the protocol's error
  // object ({"code": ..., "message": ...}) or one of ours: code
  // kNoReplyCode when the reply did not come in time, kClosedCode when the
  // pipe closed first.
  using ReplyHandler =
      std::function<void(const Json& result, const Json* error)>;
  // An event: its method ("Target.targetCreated"), its params (an object,
  // empty when the message had none) and the session it came on (empty:
  // the browser's own).
  using EventHandler = std::function<void(const std::string& method,
                                          const Json& params,
                                          const std::string& session_id)>;
  // The pipe closed or broke; |why| says how. Called once; no other
  // handler runs after it but the replies it fails (before it).
  using ClosedHandler = std::function<void(const std::string& why)>;

  static constexpr int kNoReplyCode = -32099;
  static constexpr int kClosedCode = -32098;
  // A message longer than this closes the connection: a peer that sends
  // one is broken (Chromium's own limit is far below).
  static constexpr size_t kMaxMessageBytes = 256u << 20;

  // Takes ownership of both descriptors. |read_fd| is made non-blocking;
  // |write_fd| is written whole, blocking.
  DevToolsPipe(int read_fd, int write_fd);
  DevToolsPipe(const DevToolsPipe&) = delete;
  DevToolsPipe& operator=(const DevToolsPipe&) = delete;
  // Closes both descriptors; pending replies are dropped unrun.
  ~DevToolsPipe();

  void set_event_handler(EventHandler handler) { on_event_ = std::move(handler); }
  void set_closed_handler(ClosedHandler handler) {
    on_closed_ = std::move(handler);
  }
  // How long a command waits for its reply before its handler hears
  // kNoReplyCode (default 30 s).
  void set_reply_timeout(Clock::duration timeout) { reply_timeout_ = timeout; }

  // Sends |method| with |params| (an object; null sends none) on
  // |session_id| (empty: the browser's own). |reply| (may be empty) runs
  // once, from a later ReadAvailable(), ExpireReplies() or the close.
  // Answers the command's id; 0 when the pipe is closed, and then |reply|
  // hears kClosedCode from the next ReadAvailable().
  int Send(const std::string& method,
           const Json& params = Json::object(),
           const std::string& session_id = std::string(),
           ReplyHandler reply = ReplyHandler());

  // Sends |method| and waits for its reply for at most |timeout|, reading
  // meanwhile; events that arrive meanwhile are kept and dispatched, in
  // order, by the next ReadAvailable(). For start-up and shutdown only.
  // Answers the result, or nullopt (with |error| set when given) on an
  // error, a timeout or a close.
  std::optional<Json> Call(const std::string& method,
                           const Json& params,
                           Clock::duration timeout,
                           std::string* error = nullptr);

  // The descriptor to poll for reading.
  int read_fd() const { return read_fd_; }
  // Reads what the pipe has without blocking and dispatches every complete
  // message (and the events Call() kept). Answers false once the pipe is
  // closed (the closed handler has run).
  bool ReadAvailable();
  // When the oldest pending command times out; nullopt when none waits.
  std::optional<Clock::time_point> NextDeadline() const;
  // Fails every command whose time is up.
  void ExpireReplies();
  // Fails every pending command with kClosedCode, closes the pipe and
  // runs the closed handler (with |why|) if it has not run.
  void Close(const std::string& why);
  bool closed() const { return read_fd_ < 0; }

 private:
  struct Pending {
    ReplyHandler reply;
    Clock::time_point deadline;
  };

  // Handles one message's text.
  void Dispatch(const std::string& text);
  bool WriteAll(const std::string& bytes);

  int read_fd_ = -1;
  int write_fd_ = -1;
  int next_id_ = 1;
  std::string buffer_;
  std::map<int, Pending> pending_;
  // Events read by Call(), not yet dispatched.
  std::vector<std::string> kept_;
  bool closed_reported_ = false;
  Clock::duration reply_timeout_ = std::chrono::seconds(30);
  EventHandler on_event_;
  ClosedHandler on_closed_;
};

}  // namespace chromium_engine

#endif  // PLATFORM_ENGINES_CHROMIUM_DEVTOOLS_PIPE_H_
