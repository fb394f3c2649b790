#include "platform/engines/chromium/devtools_pipe.h"

#include <fcntl.h>
#include <poll.h>
#include <pthread.h>
#include <signal.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <climits>
#include <cstdio>
#include <cstring>
#include <utility>

namespace chromium_engine {

namespace {

// What one ReadAvailable() reads at most before it dispatches and returns:
// the owner's loop polls again for the rest, so that a browser that sends
// without pause cannot starve the owner's other work.
constexpr size_t kReadChunk = 64 * 1024;
constexpr size_t kReadBudget = 16 * kReadChunk;

std::string Duration(DevToolsPipe::Clock::duration duration) {
  const auto ms =
      std::chrono::duration_cast<std::chrono::milliseconds>(duration).count();
  if (ms % 1000 == 0)
    return std::to_string(ms / 1000) + " s";
  return std::to_string(ms) + " ms";
}

std::string Errno(const char* what, int error) {
  return std::string(what) + ": " + std::strerror(error);
}

// The text of an error object, for Call()'s |error|.
std::string ErrorText(const Json& error) {
  auto message = error.find("message");
  if (message != error.end() && message->is_string())
    return message->get<std::string>();
  return error.dump(-1, ' ', false, Json::error_handler_t::replace);
}

void SetFdFlag(int fd, int get, int set, int flag) {
  const int flags = fcntl(fd, get);
  if (flags != -1 && !(flags & flag))
    fcntl(fd, set, flags | flag);
}

}  // namespace

DevToolsPipe::DevToolsPipe(int read_fd, int write_fd)
    : read_fd_(read_fd), write_fd_(write_fd) {
  if (read_fd_ >= 0) {
    SetFdFlag(read_fd_, F_GETFL, F_SETFL, O_NONBLOCK);
    SetFdFlag(read_fd_, F_GETFD, F_SETFD, FD_CLOEXEC);
  }
  if (write_fd_ >= 0)
    SetFdFlag(write_fd_, F_GETFD, F_SETFD, FD_CLOEXEC);
}

DevToolsPipe::~DevToolsPipe() {
  if (read_fd_ >= 0)
    close(read_fd_);
  if (write_fd_ >= 0)
    close(write_fd_);
}

int DevToolsPipe::Send(const std::string& method,
                       const Json& params,
                       const std::string& session_id,
                       ReplyHandler reply) {
  if (closed()) {
    if (reply)
      late_replies_.push_back(std::move(reply));
    return 0;
  }
  const int id = next_id_;
  next_id_ = next_id_ == INT_MAX ? 1 : next_id_ + 1;
  Json message = {{"id", id}, {"method", method}};
  if (!params.is_null())
    message["params"] = params;
  if (!session_id.empty())
    message["sessionId"] = session_id;
  // Page titles and addresses can hold bytes that are not UTF-8, on which
  // dump() would throw: they go as U+FFFD.
  std::string text =
      message.dump(-1, ' ', false, Json::error_handler_t::replace);
  text.push_back('\0');
  if (reply) {
    const auto now = Clock::now();
    pending_[id] =
        Pending{std::move(reply), method, now + reply_timeout_, reply_timeout_};
  }
  // After a failed write the pipe waits for its Close() (from the next
  // ReadAvailable() or ExpireReplies()), which fails this command too.
  if (write_error_.empty())
    WriteAll(text);
  return id;
}

bool DevToolsPipe::WriteAll(const std::string& bytes) {
  if (write_fd_ < 0)
    return false;
  // A browser that has gone leaves a pipe without a reader, and writing to
  // it raises SIGPIPE, which would end the whole program. The process's
  // signal state is not ours to change (no SIG_IGN), and send() with
  // MSG_NOSIGNAL only works on sockets while Chromium's pipe is a pipe: so
  // SIGPIPE is blocked on this thread for the write, and a SIGPIPE the
  // write raised is taken off the thread's pending set before the old mask
  // comes back. One that was pending before is left where it was.
  sigset_t sigpipe;
  sigemptyset(&sigpipe);
  sigaddset(&sigpipe, SIGPIPE);
  sigset_t old_mask;
  pthread_sigmask(SIG_BLOCK, &sigpipe, &old_mask);
  sigset_t pending;
  sigemptyset(&pending);
  sigpending(&pending);
  const bool sigpipe_was_pending = sigismember(&pending, SIGPIPE) == 1;

  int error = 0;
  size_t done = 0;
  while (done < bytes.size()) {
    const ssize_t n =
        write(write_fd_, bytes.data() + done, bytes.size() - done);
    if (n > 0) {
      done += static_cast<size_t>(n);
      continue;
    }
    if (n < 0 && errno == EINTR)
      continue;
    if (n < 0 && (errno == EAGAIN || errno == EWOULDBLOCK)) {
      // The descriptor was handed over non-blocking (or shares its open
      // file with |read_fd_|): wait until it takes more.
      pollfd fd = {write_fd_, POLLOUT, 0};
      if (poll(&fd, 1, -1) >= 0 || errno == EINTR)
        continue;
    }
    error = n < 0 ? errno : EIO;
    break;
  }

  if (error == EPIPE && !sigpipe_was_pending) {
    const timespec no_wait = {0, 0};
    while (sigtimedwait(&sigpipe, nullptr, &no_wait) == -1 && errno == EINTR) {
    }
  }
  pthread_sigmask(SIG_SETMASK, &old_mask, nullptr);

  if (error == 0)
    return true;
  // Part of a message may have gone: nothing more can be written.
  write_error_ = Errno("writing to the browser failed", error);
  write_failed_at_ = Clock::now();
  close(write_fd_);
  write_fd_ = -1;
  return false;
}

std::optional<Json> DevToolsPipe::Call(const std::string& method,
                                       const Json& params,
                                       Clock::duration timeout,
                                       std::string* error) {
  if (closed()) {
    if (error)
      *error = "the pipe to the browser is closed";
    return std::nullopt;
  }
  bool done = false;
  std::optional<Json> result;
  std::string failure;
  const int id = Send(method, params, std::string(),
                      [&](const Json& answer, const Json* reply_error) {
                        done = true;
                        if (reply_error)
                          failure = ErrorText(*reply_error);
                        else
                          result = answer;
                      });
  const Clock::time_point deadline = Clock::now() + timeout;
  // Its own deadline, should a handler call ExpireReplies() meanwhile.
  if (auto it = pending_.find(id); it != pending_.end()) {
    it->second.deadline = deadline;
    it->second.timeout = timeout;
  }

  while (!done && !closed()) {
    if (!write_error_.empty()) {
      Close(write_error_);
      break;
    }
    const auto left = deadline - Clock::now();
    if (left <= Clock::duration::zero())
      break;
    const auto left_ms =
        std::chrono::ceil<std::chrono::milliseconds>(left).count();
    pollfd fd = {read_fd_, POLLIN, 0};
    const int ready =
        poll(&fd, 1, static_cast<int>(std::min<long long>(left_ms, INT_MAX)));
    if (ready < 0 && errno != EINTR) {
      Close(Errno("waiting for the browser failed", errno));
      break;
    }
    if (ready <= 0)
      continue;

    std::string end;
    const bool open = ReadSome(&end);
    std::vector<std::string> messages;
    std::string too_long;
    const bool sized = TakeMessages(&messages, &too_long);
    for (const std::string& text : messages) {
      if (closed())
        break;
      Json message = Json::parse(text, nullptr, /*allow_exceptions=*/false);
      if (!message.is_object()) {
        Dispatch(text);  // Says so on stderr.
      } else if (!message.contains("id") && message.contains("method")) {
        kept_.push_back(text);
      } else {
        DispatchMessage(message);
      }
    }
    if (closed())
      break;
    if (!sized)
      Close(too_long);
    else if (!open)
      Close(Ended(end));
  }

  if (done) {
    if (result)
      return result;
    if (error)
      *error = failure;
    return std::nullopt;
  }
  // The timeout (a close fails the command, so it is done by then): its
  // reply, should it come, is ignored.
  pending_.erase(id);
  if (error) {
    *error = closed()
                 ? std::string("the pipe to the browser is closed")
                 : "no reply to " + method + " within " + Duration(timeout);
  }
  return std::nullopt;
}

bool DevToolsPipe::ReadAvailable() {
  if (closed()) {
    FailLateReplies();
    return false;
  }
  DispatchKept();
  if (closed())
    return false;

  std::string end;
  const bool open = ReadSome(&end);
  std::vector<std::string> messages;
  std::string too_long;
  const bool sized = TakeMessages(&messages, &too_long);
  for (const std::string& text : messages) {
    if (closed())
      return false;
    Dispatch(text);
  }
  // Events a handler's Call() kept came after all of |messages|.
  DispatchKept();
  if (closed())
    return false;

  if (!sized)
    Close(too_long);
  else if (!open)
    Close(Ended(end));
  else if (!write_error_.empty())
    Close(write_error_);
  return !closed();
}

std::string DevToolsPipe::Ended(const std::string& why) const {
  // What is left after the last NUL is a message cut short: dropped.
  return buffer_.empty() ? why : why + " in the middle of a message";
}

bool DevToolsPipe::ReadSome(std::string* why) {
  size_t budget = kReadBudget;
  while (budget > 0) {
    const size_t old_size = buffer_.size();
    buffer_.resize(old_size + kReadChunk);
    const ssize_t n = read(read_fd_, buffer_.data() + old_size, kReadChunk);
    const int error = errno;
    buffer_.resize(old_size + (n > 0 ? static_cast<size_t>(n) : 0));
    if (n > 0) {
      budget -= std::min(budget, static_cast<size_t>(n));
      continue;
    }
    if (n < 0 && error == EINTR)
      continue;
    if (n < 0 && (error == EAGAIN || error == EWOULDBLOCK))
      return true;
    *why = n == 0 ? "the browser closed its end of the pipe"
                  : Errno("reading from the browser failed", error);
    return false;
  }
  return true;
}

bool DevToolsPipe::TakeMessages(std::vector<std::string>* messages,
                                std::string* why) {
  size_t start = 0;
  size_t nul = buffer_.find('\0', scanned_);
  bool sized = true;
  while (nul != std::string::npos) {
    if (nul - start > kMaxMessageBytes) {
      sized = false;
      break;
    }
    messages->emplace_back(buffer_, start, nul - start);
    start = nul + 1;
    nul = buffer_.find('\0', start);
  }
  buffer_.erase(0, start);
  scanned_ = buffer_.size();
  if (sized && buffer_.size() > kMaxMessageBytes)
    sized = false;
  if (!sized) {
    *why = "the browser sent a message longer than " +
           std::to_string(kMaxMessageBytes >> 20) + " MiB";
    // Not read on: Close() drops it.
    buffer_.clear();
    scanned_ = 0;
  }
  return sized;
}

void DevToolsPipe::Dispatch(const std::string& text) {
  Json message = Json::parse(text, nullptr, /*allow_exceptions=*/false);
  if (!message.is_object()) {
    std::fprintf(stderr,
                 "varnholt: the browser sent a message that is not JSON; "
                 "ignored\n");
    return;
  }
  DispatchMessage(message);
}

void DevToolsPipe::DispatchMessage(const Json& message) {
  auto id = message.find("id");
  if (id != message.end() && id->is_number_integer()) {
    // Ids are ints from 1 up; anything else answers no command of ours.
    int key = 0;
    if (id->is_number_unsigned()) {
      const uint64_t value = id->get<uint64_t>();
      if (value > static_cast<uint64_t>(INT_MAX))
        return;
      key = static_cast<int>(value);
    } else {
      const int64_t value = id->get<int64_t>();
      if (value < 1 || value > INT_MAX)
        return;
      key = static_cast<int>(value);
    }
    auto it = pending_.find(key);
    if (it == pending_.end())
      return;
    // Off the table before it runs: the handler may send, call or close.
    ReplyHandler reply = std::move(it->second.reply);
    pending_.erase(it);
    auto error = message.find("error");
    if (error != message.end()) {
      if (error->is_object()) {
        reply(Json(), &*error);
      } else {
        const Json wrapped = {
            {"code", -32603},
            {"message",
             error->dump(-1, ' ', false, Json::error_handler_t::replace)}};
        reply(Json(), &wrapped);
      }
      return;
    }
    auto result = message.find("result");
    if (result != message.end() && !result->is_null())
      reply(*result, nullptr);
    else
      reply(Json::object(), nullptr);
    return;
  }

  auto method = message.find("method");
  if (method == message.end() || !method->is_string())
    return;
  if (!on_event_)
    return;
  auto params = message.find("params");
  auto session = message.find("sessionId");
  static const Json kNoParams = Json::object();
  // A copy: the handler may replace itself.
  EventHandler handler = on_event_;
  handler(method->get_ref<const std::string&>(),
          params != message.end() && params->is_object() ? *params : kNoParams,
          session != message.end() && session->is_string()
              ? session->get<std::string>()
              : std::string());
}

void DevToolsPipe::DispatchKept() {
  while (!kept_.empty() && !closed()) {
    std::vector<std::string> kept;
    kept.swap(kept_);
    for (size_t i = 0; i < kept.size(); ++i) {
      if (closed())
        return;
      Dispatch(kept[i]);
      // A handler's Call() kept more, which came after the rest of these.
      if (!kept_.empty()) {
        kept_.insert(kept_.begin(), kept.begin() + static_cast<long>(i) + 1,
                     kept.end());
        break;
      }
    }
  }
}

void DevToolsPipe::FailLateReplies() {
  if (late_replies_.empty())
    return;
  std::vector<ReplyHandler> replies;
  replies.swap(late_replies_);
  const Json error = {{"code", kClosedCode},
                      {"message", "the pipe to the browser is closed"}};
  for (ReplyHandler& reply : replies)
    reply(Json(), &error);
}

std::optional<DevToolsPipe::Clock::time_point> DevToolsPipe::NextDeadline()
    const {
  if (closed())
    return std::nullopt;
  if (!write_error_.empty())
    return write_failed_at_;
  std::optional<Clock::time_point> next;
  for (const auto& [id, pending] : pending_) {
    if (!next || pending.deadline < *next)
      next = pending.deadline;
  }
  return next;
}

void DevToolsPipe::ExpireReplies() {
  if (closed())
    return;
  if (!write_error_.empty()) {
    Close(write_error_);
    return;
  }
  const Clock::time_point now = Clock::now();
  std::vector<int> due;
  for (const auto& [id, pending] : pending_) {
    if (pending.deadline <= now)
      due.push_back(id);
  }
  for (int id : due) {
    if (closed())
      return;
    // A handler that ran before may have dispatched it meanwhile.
    auto it = pending_.find(id);
    if (it == pending_.end())
      continue;
    ReplyHandler reply = std::move(it->second.reply);
    const Json error = {
        {"code", kNoReplyCode},
        {"message", "no reply to " + it->second.method + " within " +
                        Duration(it->second.timeout)}};
    pending_.erase(it);
    reply(Json(), &error);
  }
}

void DevToolsPipe::Close(const std::string& why) {
  if (closed_reported_)
    return;
  closed_reported_ = true;
  // A copy: |why| may be |write_error_|, cleared below.
  const std::string reason = why;
  if (read_fd_ >= 0)
    close(read_fd_);
  read_fd_ = -1;
  if (write_fd_ >= 0)
    close(write_fd_);
  write_fd_ = -1;
  write_error_.clear();
  kept_.clear();

  buffer_.clear();
  scanned_ = 0;

  const Json error = {{"code", kClosedCode},
                      {"message", "the pipe to the browser closed: " + reason}};
  // In id order; a handler that sends now hears kClosedCode later.
  while (!pending_.empty()) {
    auto it = pending_.begin();
    ReplyHandler reply = std::move(it->second.reply);
    pending_.erase(it);
    reply(Json(), &error);
  }
  ClosedHandler closed = std::move(on_closed_);
  on_closed_ = nullptr;
  if (closed)
    closed(reason);
}

}  // namespace chromium_engine
