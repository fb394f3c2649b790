// The connection to a browser's DevTools protocol over a pair of pipes, as
// Chromium speaks it with --remote-debugging-pipe: commands go out on one
// descriptor and replies and events come back on the other, each message
// one JSON object ended by a NUL byte.
//
// Single-threaded: the owner polls read_fd() and calls ReadAvailable() when
// it is readable, and calls ExpireReplies() when NextDeadline() comes.
// Every handler runs from one of those two calls, from Close() or from
// Call(), never from inside Send(). Handlers may call Send(), Call() and
// Close(); once the pipe is closed no further message is dispatched. They
// must not destroy the pipe.

#ifndef PLATFORM_ENGINES_CHROMIUM_DEVTOOLS_PIPE_H_
#define PLATFORM_ENGINES_CHROMIUM_DEVTOOLS_PIPE_H_

#include <chrono>
#include <cstdint>
#include <functional>
#include <map>
#include <optional>
#include <string>
#include <vector>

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
  // handler runs after it but the replies it fails (before it) and those
  // of commands sent after it.
  using ClosedHandler = std::function<void(const std::string& why)>;

  static constexpr int kNoReplyCode = -32099;
  static constexpr int kClosedCode = -32098;
  // A message longer than this closes the connection: a peer that sends
  // one is broken (Chromium's own limit is far below).
  static constexpr size_t kMaxMessageBytes = 256u << 20;

  // Takes ownership of both descriptors (both made close-on-exec).
  // |read_fd| is made non-blocking; |write_fd| is written whole, blocking.
  // A write cannot raise SIGPIPE; a failed write closes the pipe, but from
  // the next ReadAvailable() or ExpireReplies() (NextDeadline() answers at
  // once), never from inside Send().
  DevToolsPipe(int read_fd, int write_fd);
  DevToolsPipe(const DevToolsPipe&) = delete;
  DevToolsPipe& operator=(const DevToolsPipe&) = delete;
  // Closes both descriptors; pending replies are dropped unrun.
  ~DevToolsPipe();

  void set_event_handler(EventHandler handler) {
    on_event_ = std::move(handler);
  }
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
  // hears kClosedCode from the next ReadAvailable(). Strings that are not
  // valid UTF-8 are sent with U+FFFD in place of the bad bytes.
  int Send(const std::string& method,
           const Json& params = Json::object(),
           const std::string& session_id = std::string(),
           ReplyHandler reply = ReplyHandler());

  // Sends |method| and waits for its reply for at most |timeout|, reading
  // meanwhile; events that arrive meanwhile are kept and dispatched, in
  // order, by the next ReadAvailable(). Replies to other commands that
  // arrive meanwhile are dispatched at once: their handlers run from inside
  // Call(). For start-up and shutdown only. Answers the result, or nullopt
  // (with |error| set when given) on an error, a timeout or a close; a
  // reply that comes after the timeout is ignored.
  std::optional<Json> Call(const std::string& method,
                           const Json& params,
                           Clock::duration timeout,
                           std::string* error = nullptr);

  // The descriptor to poll for reading.
  int read_fd() const { return read_fd_; }
  // Dispatches the events Call() kept, then reads what the pipe has
  // without blocking (at most about 1 MiB a call, so that a flood cannot
  // starve the owner: poll again for the rest) and dispatches every
  // complete message. A message that is not a JSON object is ignored, with
  // a line on stderr. Answers false once the pipe is closed (the closed
  // handler has run); then it runs the replies of commands sent since.
  bool ReadAvailable();
  // When the oldest pending command times out; nullopt when none waits.
  std::optional<Clock::time_point> NextDeadline() const;
  // Fails every command whose time is up.
  void ExpireReplies();
  // Closes the pipe, fails every pending command with kClosedCode (in the
  // order they were sent), drops the events Call() kept and runs the
  // closed handler (with |why|) if it has not run. Only the first call
  // does anything.
  void Close(const std::string& why);
  bool closed() const { return read_fd_ < 0; }

 private:
  struct Pending {
    ReplyHandler reply;
    std::string method;
    Clock::time_point deadline;
    Clock::duration timeout;
  };

  // Handles one message's text.
  void Dispatch(const std::string& text);
  // Handles one parsed message (an object).
  void DispatchMessage(const Json& message);
  // Dispatches the events Call() kept, oldest first.
  void DispatchKept();
  // Runs the replies of commands sent after the close.
  void FailLateReplies();
  // Reads into |buffer_| what the descriptor has, up to a budget. Answers
  // false when the pipe ended, with |why| set.
  bool ReadSome(std::string* why);
  // |why| the pipe ended, saying so when it ended in the middle of a
  // message.
  std::string Ended(const std::string& why) const;
  // Moves the complete messages out of |buffer_| into |messages|. Answers
  // false (with |why| set) when a message is too long.
  bool TakeMessages(std::vector<std::string>* messages, std::string* why);
  // Writes |bytes| whole; on an error records it in |write_error_| and
  // closes |write_fd_|.
  bool WriteAll(const std::string& bytes);

  int read_fd_ = -1;
  int write_fd_ = -1;
  int next_id_ = 1;
  // Bytes read after the last complete message; the first |scanned_| of
  // them hold no NUL.
  std::string buffer_;
  size_t scanned_ = 0;
  std::map<int, Pending> pending_;
  // Events read by Call(), not yet dispatched.
  std::vector<std::string> kept_;
  // Replies of commands sent after the close, for the next ReadAvailable().
  std::vector<ReplyHandler> late_replies_;
  // Why a write failed, when one did and Close() has not run yet.
  std::string write_error_;
  Clock::time_point write_failed_at_;
  // Close() has begun: it runs once.
  bool closed_reported_ = false;
  Clock::duration reply_timeout_ = std::chrono::seconds(30);
  EventHandler on_event_;
  ClosedHandler on_closed_;
};

}  // namespace chromium_engine

#endif  // PLATFORM_ENGINES_CHROMIUM_DEVTOOLS_PIPE_H_
