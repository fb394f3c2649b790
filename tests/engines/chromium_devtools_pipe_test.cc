// The DevTools pipe against a peer of the test's own, on a socket pair
// each way: how messages are framed and dispatched, how replies find their
// commands, what a browser that goes away, that does not answer or that
// stops reading does to the commands waiting, and what Call() keeps.
//
// The peer writes from the test thread before the pipe reads: a socket
// pair's buffer holds the few small messages each test sends.

#include "platform/engines/chromium/devtools_pipe.h"

#include <fcntl.h>
#include <poll.h>
#include <pthread.h>
#include <signal.h>
#include <sys/socket.h>
#include <unistd.h>

#include <cerrno>
#include <chrono>
#include <cstring>
#include <memory>
#include <string>
#include <thread>
#include <vector>

#include "gtest/gtest.h"
#include "tests/support/rows.h"

namespace {

using test_support::operator<<;

using chromium_engine::DevToolsPipe;
using chromium_engine::Json;

using Log = std::vector<std::string>;

const std::string kNote =
    "varnholt: the browser sent a message that is not JSON; ignored\n";

std::string Framed(const std::vector<std::string>& messages) {
  std::string bytes;
  for (const std::string& message : messages) {
    bytes += message;
    bytes.push_back('\0');
  }
  return bytes;
}

int Count(const std::string& text, const std::string& what) {
  int count = 0;
  for (size_t at = text.find(what); at != std::string::npos;
       at = text.find(what, at + what.size())) {
    ++count;
  }
  return count;
}

class DevToolsPipeTest : public testing::Test {
 protected:
  void SetUp() override {
    int to_pipe[2];
    int from_pipe[2];
    ASSERT_EQ(socketpair(AF_UNIX, SOCK_STREAM, 0, to_pipe), 0);
    ASSERT_EQ(socketpair(AF_UNIX, SOCK_STREAM, 0, from_pipe), 0);
    peer_out_ = to_pipe[0];
    peer_in_ = from_pipe[1];
    pipe_read_fd_ = to_pipe[1];
    pipe_write_fd_ = from_pipe[0];
    pipe_ = std::make_unique<DevToolsPipe>(pipe_read_fd_, pipe_write_fd_);
    pipe_->set_event_handler([this](const std::string& method,
                                    const Json& params,
                                    const std::string& session) {
      log_.push_back("event " + method + " " + params.dump() + " " + session);
    });
    pipe_->set_closed_handler(
        [this](const std::string& why) { log_.push_back("closed " + why); });
  }

  void TearDown() override {
    pipe_.reset();
    ClosePeerOut();
    ClosePeerIn();
  }

  // A reply handler that logs what it hears under |label|.
  DevToolsPipe::ReplyHandler Logged(const std::string& label) {
    return [this, label](const Json& result, const Json* error) {
      if (error) {
        log_.push_back("error " + label + " " +
                       std::to_string(error->value("code", 0)) + " " +
                       error->value("message", std::string()));
      } else {
        log_.push_back("reply " + label + " " + result.dump());
      }
    };
  }

  void PeerWrite(const std::string& bytes) {
    size_t done = 0;
    while (done < bytes.size()) {
      const ssize_t n =
          write(peer_out_, bytes.data() + done, bytes.size() - done);
      ASSERT_GT(n, 0) << std::strerror(errno);
      done += static_cast<size_t>(n);
    }
  }

  void PeerSend(const std::vector<std::string>& messages) {
    PeerWrite(Framed(messages));
  }

  // The messages the pipe wrote, |count| of them, each checked to be one
  // JSON object ended by a NUL.
  std::vector<Json> PeerReceive(size_t count) {
    std::vector<Json> messages;
    while (messages.size() < count) {
      size_t nul;
      while ((nul = received_.find('\0')) != std::string::npos &&
             messages.size() < count) {
        Json message = Json::parse(received_.substr(0, nul), nullptr, false);
        EXPECT_TRUE(message.is_object()) << received_.substr(0, nul);
        messages.push_back(message);
        received_.erase(0, nul + 1);
      }
      if (messages.size() == count)
        break;
      pollfd fd = {peer_in_, POLLIN, 0};
      if (poll(&fd, 1, 5000) != 1) {
        ADD_FAILURE() << "the pipe sent " << messages.size() << " of " << count
                      << " messages";
        break;
      }
      char chunk[4096];
      const ssize_t n = read(peer_in_, chunk, sizeof(chunk));
      if (n <= 0) {
        ADD_FAILURE() << "the pipe's end closed";
        break;
      }
      received_.append(chunk, static_cast<size_t>(n));
    }
    return messages;
  }

  // Reads until the pipe is closed, a few times at most (all the bytes and
  // the end are there at once).
  void ReadToTheEnd() {
    for (int i = 0; i < 10 && pipe_->ReadAvailable(); ++i) {
    }
    EXPECT_TRUE(pipe_->closed());
  }

  void ClosePeerOut() {
    if (peer_out_ >= 0)
      close(peer_out_);
    peer_out_ = -1;
  }
  void ClosePeerIn() {
    if (peer_in_ >= 0)
      close(peer_in_);
    peer_in_ = -1;
  }

  int peer_out_ = -1;
  int peer_in_ = -1;
  int pipe_read_fd_ = -1;
  int pipe_write_fd_ = -1;
  std::string received_;
  std::unique_ptr<DevToolsPipe> pipe_;
  Log log_;
};

TEST_F(DevToolsPipeTest, TakesItsDescriptorsOverNonBlockingForReading) {
  EXPECT_EQ(pipe_->read_fd(), pipe_read_fd_);
  EXPECT_TRUE(fcntl(pipe_read_fd_, F_GETFL) & O_NONBLOCK);
  EXPECT_FALSE(fcntl(pipe_write_fd_, F_GETFL) & O_NONBLOCK);
  EXPECT_TRUE(fcntl(pipe_read_fd_, F_GETFD) & FD_CLOEXEC);
  EXPECT_TRUE(fcntl(pipe_write_fd_, F_GETFD) & FD_CLOEXEC);
  EXPECT_FALSE(pipe_->closed());
  EXPECT_EQ(pipe_->NextDeadline(), std::nullopt);
}

TEST_F(DevToolsPipeTest, SendsEachCommandAsOneObjectEndedByANul) {
  EXPECT_EQ(pipe_->Send("Target.setDiscoverTargets", {{"discover", true}}), 1);
  EXPECT_EQ(pipe_->Send("Browser.getVersion", Json()), 2);
  EXPECT_EQ(
      pipe_->Send("Page.navigate", {{"url", "https://a.example/"}}, "SESSION"),
      3);
  // A NUL inside a string goes escaped; bytes that are not UTF-8 go as
  // U+FFFD instead of throwing.
  EXPECT_EQ(
      pipe_->Send("Runtime.evaluate", {{"expression", std::string("a\0b", 3)},
                                       {"title", std::string("caf\xe9")}}),
      4);
  // Commands without a handler are not waited for.
  EXPECT_EQ(pipe_->NextDeadline(), std::nullopt);

  const std::vector<Json> sent = PeerReceive(4);
  ASSERT_EQ(sent.size(), 4u);
  EXPECT_EQ(sent[0], Json::parse(R"({"id": 1,
      "method": "Target.setDiscoverTargets", "params": {"discover": true}})"));
  EXPECT_EQ(sent[1], Json::parse(R"({"id": 2,
      "method": "Browser.getVersion"})"));
  EXPECT_EQ(sent[2], Json::parse(R"({"id": 3, "method": "Page.navigate",
      "params": {"url": "https://a.example/"}, "sessionId": "SESSION"})"));
  EXPECT_EQ(sent[3]["params"]["expression"], std::string("a\0b", 3));
  EXPECT_EQ(sent[3]["params"]["title"], "caf\xef\xbf\xbd");
  EXPECT_TRUE(received_.empty());
  EXPECT_TRUE(log_.empty());
}

TEST(DevToolsPipeOneSocketTest, WritesWholeWhenBothEndsShareOneOpenFile) {
  // One socket both ways: the write descriptor is a dup() of the read one,
  // so it is non-blocking too, and a command larger than the socket's
  // buffer is written in parts as the peer (a thread here) reads.
  int pair[2];
  ASSERT_EQ(socketpair(AF_UNIX, SOCK_STREAM, 0, pair), 0);
  const int peer = pair[0];
  DevToolsPipe pipe(pair[1], dup(pair[1]));
  EXPECT_TRUE(fcntl(pair[1], F_GETFL) & O_NONBLOCK);

  std::string received;
  std::thread reader([peer, &received] {
    char chunk[4096];
    while (received.find('\0') == std::string::npos) {
      const ssize_t n = read(peer, chunk, sizeof(chunk));
      if (n <= 0)
        return;
      received.append(chunk, static_cast<size_t>(n));
    }
  });
  const std::string big(4 << 20, 'b');
  EXPECT_EQ(pipe.Send("Big.one", {{"data", big}}), 1);
  reader.join();
  ASSERT_EQ(received.back(), '\0');
  received.pop_back();
  const Json sent = Json::parse(received, nullptr, false);
  EXPECT_EQ(sent.value("method", ""), "Big.one");
  EXPECT_EQ(sent["params"].value("data", ""), big);

  // And it reads on the same socket.
  const std::string reply = Framed({R"({"id":1,"result":{}})"});
  ASSERT_EQ(write(peer, reply.data(), reply.size()),
            static_cast<ssize_t>(reply.size()));
  EXPECT_TRUE(pipe.ReadAvailable());
  close(peer);
}

// ------------------------------------------------------------- Dispatch

struct FramingRow {
  const char* name;
  // Messages the peer sends after the pipe sent A.one, A.two and A.three
  // (ids 1, 2, 3), each with a handler logging what it hears.
  std::vector<std::string> messages;
  Log expected;
  // How many messages stderr hears of as not JSON.
  int notes = 0;
};

const FramingRow kFramingRows[] = {
    {"several_kinds_together",
     {R"({"id":2,"result":{"a":1}})",
      R"({"method":"Target.targetCreated","params":{"targetInfo":{"targetId":"T"}},"sessionId":"S1"})",
      R"({"id":1})"},
     {R"(reply A.two {"a":1})",
      R"(event Target.targetCreated {"targetInfo":{"targetId":"T"}} S1)",
      "reply A.one {}"}},
    {"escaped_nul_inside_a_string",
     {R"({"method":"Runtime.consoleAPICalled","params":{"text":"a\u0000b"}})",
      R"({"id":3,"result":{"value":"\u0000"}})"},
     {R"(event Runtime.consoleAPICalled {"text":"a\u0000b"} )",
      R"(reply A.three {"value":"\u0000"})"}},
    {"replies_out_of_order_and_errors",
     {R"({"id":3,"error":{"code":-32000,"message":"No target with given id"}})",
      R"({"id":1,"result":{"frameId":"F"}})",
      R"({"id":3,"result":{}})",  // Its handler has run: ignored.
      R"({"id":2,"error":"not an object"})"},
     {"error A.three -32000 No target with given id",
      R"(reply A.one {"frameId":"F"})",
      R"(error A.two -32603 "not an object")"}},
    {"events_with_and_without_params_and_session",
     {R"({"method":"Browser.downloadWillBegin"})",
      R"({"method":"Page.loadEventFired","params":null,"sessionId":"S2"})",
      R"({"method":"Page.frameNavigated","params":{"frame":{}}})",
      R"({"method":"Unknown.event","params":{"x":[1,2]},"sessionId":7})"},
     {"event Browser.downloadWillBegin {} ", "event Page.loadEventFired {} S2",
      R"(event Page.frameNavigated {"frame":{}} )",
      R"(event Unknown.event {"x":[1,2]} )"}},
    {"garbage_does_not_stop_later_messages",
     {"not json", "[1,2]", R"("text")", "", R"({"id":2,)",
      R"({"neither":"id nor method"})", R"({"id":99,"result":{}})",
      R"({"id":"1","result":{}})", R"({"id":1.0,"result":{}})",
      R"({"id":-1,"result":{}})",
      // 2^32 + 1: not id 1 cut short.
      R"({"id":4294967297,"result":{}})", R"({"method":7})",
      R"({"id":1,"result":{"ok":true}})", R"({"method":"Target.ok"})"},
     {R"(reply A.one {"ok":true})", "event Target.ok {} "},
     5},
};

class DevToolsPipeFramingTest : public DevToolsPipeTest,
                                public testing::WithParamInterface<FramingRow> {
 protected:
  void SendThree() {
    EXPECT_EQ(pipe_->Send("A.one", Json::object(), "", Logged("A.one")), 1);
    EXPECT_EQ(pipe_->Send("A.two", Json::object(), "", Logged("A.two")), 2);
    EXPECT_EQ(pipe_->Send("A.three", Json::object(), "", Logged("A.three")), 3);
    PeerReceive(3);
  }
};

TEST_P(DevToolsPipeFramingTest, AllInOneRead) {
  const FramingRow& row = GetParam();
  SendThree();
  PeerSend(row.messages);
  testing::internal::CaptureStderr();
  EXPECT_TRUE(pipe_->ReadAvailable());
  const std::string notes = testing::internal::GetCapturedStderr();
  EXPECT_EQ(log_, row.expected);
  EXPECT_EQ(Count(notes, kNote), row.notes) << notes;
  EXPECT_EQ(notes.size(), row.notes * kNote.size()) << notes;
  // Nothing left over for a later read.
  EXPECT_TRUE(pipe_->ReadAvailable());
  EXPECT_EQ(log_, row.expected);
}

TEST_P(DevToolsPipeFramingTest, ByteByByte) {
  const FramingRow& row = GetParam();
  SendThree();
  const std::string bytes = Framed(row.messages);
  testing::internal::CaptureStderr();
  size_t ended = 0;
  size_t logged = 0;
  for (char byte : bytes) {
    PeerWrite(std::string(1, byte));
    EXPECT_TRUE(pipe_->ReadAvailable());
    // A message is dispatched when its NUL comes, not before.
    if (byte == '\0')
      ++ended;
    else
      EXPECT_EQ(log_.size(), logged) << "before the end of message " << ended;
    logged = log_.size();
  }
  const std::string notes = testing::internal::GetCapturedStderr();
  EXPECT_EQ(ended, row.messages.size());
  EXPECT_EQ(log_, row.expected);
  EXPECT_EQ(Count(notes, kNote), row.notes) << notes;
}

INSTANTIATE_TEST_SUITE_P(Table,
                         DevToolsPipeFramingTest,
                         testing::ValuesIn(kFramingRows),
                         test_support::RowName());

// ----------------------------------------------------------- The close

struct ClosingRow {
  const char* name;
  // What the peer writes before it closes its end.
  std::string bytes;
  std::string why;
};

const ClosingRow kClosingRows[] = {
    {"between_messages", Framed({R"({"id":1,"result":{}})"}),
     "the browser closed its end of the pipe"},
    {"in_the_middle_of_a_message",
     Framed({R"({"id":1,"result":{}})"}) + R"({"id":2,"resu)",
     "the browser closed its end of the pipe in the middle of a message"},
};

class DevToolsPipeClosingTest : public DevToolsPipeTest,
                                public testing::WithParamInterface<ClosingRow> {
};

TEST_P(DevToolsPipeClosingTest, FailsWhatWaitsThenSaysWhyOnce) {
  const ClosingRow& row = GetParam();
  pipe_->Send("A.one", Json::object(), "", Logged("A.one"));
  pipe_->Send("A.two", Json::object(), "", Logged("A.two"));
  pipe_->Send("A.three", Json::object(), "", Logged("A.three"));
  PeerWrite(row.bytes);
  ClosePeerOut();
  ReadToTheEnd();

  const std::string failed =
      "-32098 the pipe to the browser closed: " + row.why;
  const Log expected = {"reply A.one {}", "error A.two " + failed,
                        "error A.three " + failed, "closed " + row.why};
  EXPECT_EQ(log_, expected);
  EXPECT_EQ(pipe_->NextDeadline(), std::nullopt);

  // Closed for good: once only, whatever comes.
  EXPECT_FALSE(pipe_->ReadAvailable());
  pipe_->Close("closed again");
  pipe_->ExpireReplies();
  EXPECT_EQ(log_, expected);

  // A command sent now gets no id and hears of the close later, never
  // from inside Send().
  EXPECT_EQ(pipe_->Send("Late.one", Json::object(), "", Logged("Late.one")), 0);
  EXPECT_EQ(pipe_->Send("Late.unheard"), 0);
  EXPECT_EQ(log_, expected);
  EXPECT_FALSE(pipe_->ReadAvailable());
  ASSERT_EQ(log_.size(), expected.size() + 1);
  EXPECT_EQ(log_.back(),
            "error Late.one -32098 the pipe to the browser is closed");
  EXPECT_FALSE(pipe_->ReadAvailable());
  EXPECT_EQ(log_.size(), expected.size() + 1);
}

INSTANTIATE_TEST_SUITE_P(Table,
                         DevToolsPipeClosingTest,
                         testing::ValuesIn(kClosingRows),
                         test_support::RowName());

TEST_F(DevToolsPipeTest, AHandlerThatClosesThePipeStopsTheDispatch) {
  int sent_in_handler = -1;
  pipe_->Send(
      "A.one", Json::object(), "", [&](const Json& result, const Json* error) {
        log_.push_back("reply A.one");
        pipe_->Close("the engine closed it");
        sent_in_handler =
            pipe_->Send("A.after", Json::object(), "", Logged("A.after"));
      });
  // A handler the close fails may close again and send: no second
  // closed handler, and its command hears of the close later.
  pipe_->Send("A.two", Json::object(), "",
              [&](const Json& result, const Json* error) {
                log_.push_back("error A.two " +
                               std::to_string(error->value("code", 0)));
                pipe_->Close("closed twice");
                pipe_->Send("A.later", Json::object(), "", Logged("A.later"));
              });
  PeerSend({R"({"id":1,"result":{}})", R"({"method":"Target.lost"})",
            R"({"id":2,"result":{}})"});

  EXPECT_FALSE(pipe_->ReadAvailable());
  EXPECT_EQ(sent_in_handler, 0);
  EXPECT_EQ(log_, (Log{"reply A.one", "error A.two -32098",
                       "closed the engine closed it"}));
  // In the order they were sent: A.later from inside the close, A.after
  // once it was done.
  EXPECT_FALSE(pipe_->ReadAvailable());
  EXPECT_EQ(
      log_,
      (Log{"reply A.one", "error A.two -32098", "closed the engine closed it",
           "error A.later -32098 the pipe to the browser is closed",
           "error A.after -32098 the pipe to the browser is closed"}));
  // The peer hears the two commands, then the end.
  PeerReceive(2);
  char byte;
  EXPECT_EQ(read(peer_in_, &byte, 1), 0);
}

TEST_F(DevToolsPipeTest, AFailedWriteClosesThePipeFromTheNextCall) {
  sigset_t mask_before;
  pthread_sigmask(SIG_SETMASK, nullptr, &mask_before);
  // The browser stops reading: writing would raise SIGPIPE, which would
  // end this test program.
  ClosePeerIn();
  const int id = pipe_->Send("A.one", Json::object(), "", Logged("A.one"));
  EXPECT_GT(id, 0);
  EXPECT_GT(pipe_->Send("A.two", Json::object(), "", Logged("A.two")), id);
  EXPECT_TRUE(log_.empty());
  EXPECT_FALSE(pipe_->closed());

  sigset_t pending;
  sigpending(&pending);
  EXPECT_FALSE(sigismember(&pending, SIGPIPE));
  sigset_t mask_after;
  pthread_sigmask(SIG_SETMASK, nullptr, &mask_after);
  EXPECT_EQ(sigismember(&mask_after, SIGPIPE),
            sigismember(&mask_before, SIGPIPE));

  // The owner's loop is woken at once.
  ASSERT_TRUE(pipe_->NextDeadline().has_value());
  EXPECT_LE(*pipe_->NextDeadline(), DevToolsPipe::Clock::now());
  pipe_->ExpireReplies();
  EXPECT_TRUE(pipe_->closed());
  const std::string why =
      std::string("writing to the browser failed: ") + std::strerror(EPIPE);
  EXPECT_EQ(log_,
            (Log{"error A.one -32098 the pipe to the browser closed: " + why,
                 "error A.two -32098 the pipe to the browser closed: " + why,
                 "closed " + why}));
}

TEST_F(DevToolsPipeTest, AReplyThatDoesNotComeInTime) {
  pipe_->set_reply_timeout(std::chrono::milliseconds(20));
  const int slow =
      pipe_->Send("Slow.one", Json::object(), "", Logged("Slow.one"));
  pipe_->set_reply_timeout(std::chrono::hours(1));
  const int patient =
      pipe_->Send("Patient.two", Json::object(), "", Logged("Patient.two"));
  const auto first = pipe_->NextDeadline();
  ASSERT_TRUE(first.has_value());

  std::this_thread::sleep_until(*first + std::chrono::milliseconds(1));
  pipe_->ExpireReplies();
  EXPECT_EQ(log_,
            (Log{"error Slow.one -32099 no reply to Slow.one within 20 ms"}));
  const auto second = pipe_->NextDeadline();
  ASSERT_TRUE(second.has_value());
  EXPECT_GT(*second, *first);

  // The reply that comes late is ignored; the other is heard.
  PeerSend({Json{{"id", slow}, {"result", Json::object()}}.dump(),
            Json{{"id", patient}, {"result", {{"v", 2}}}}.dump()});
  EXPECT_TRUE(pipe_->ReadAvailable());
  EXPECT_EQ(log_,
            (Log{"error Slow.one -32099 no reply to Slow.one within 20 ms",
                 R"(reply Patient.two {"v":2})"}));
  EXPECT_EQ(pipe_->NextDeadline(), std::nullopt);
}

TEST_F(DevToolsPipeTest, DestroyedWithCommandsWaitingRunsNoHandler) {
  pipe_->Send("A.one", Json::object(), "", Logged("A.one"));
  PeerSend({R"({"method":"Target.unread"})"});
  pipe_.reset();
  EXPECT_TRUE(log_.empty());
  // Both descriptors are closed: the peer reads the end after the command.
  PeerReceive(1);
  char byte;
  EXPECT_EQ(read(peer_in_, &byte, 1), 0);
  EXPECT_EQ(send(peer_out_, "x", 1, MSG_NOSIGNAL), -1);
  EXPECT_EQ(errno, EPIPE);
}

// ---------------------------------------------------------------- Call()

TEST_F(DevToolsPipeTest, CallAnswersItsResultAndKeepsEventsForLater) {
  pipe_->Send("A.one", Json::object(), "", Logged("A.one"));
  // The peer's answers are written before Call() sends its command (id 2):
  // the pipe reads them as they would come.
  PeerSend({R"({"method":"E.first"})", R"({"id":1,"result":{}})",
            R"({"method":"E.second","sessionId":"S"})",
            R"({"id":2,"result":{"v":7}})", R"({"method":"E.third"})"});
  std::string error = "untouched";
  const std::optional<Json> result =
      pipe_->Call("B.call", {{"x", 1}}, std::chrono::seconds(10), &error);
  ASSERT_TRUE(result.has_value()) << error;
  EXPECT_EQ(*result, Json::parse(R"({"v":7})"));
  EXPECT_EQ(error, "untouched");
  // The other command's reply was heard at once; the events wait.
  EXPECT_EQ(log_, (Log{"reply A.one {}"}));
  const std::vector<Json> sent = PeerReceive(2);
  ASSERT_EQ(sent.size(), 2u);
  EXPECT_EQ(sent[1], Json::parse(R"({"id":2,"method":"B.call",
      "params":{"x":1}})"));

  PeerSend({R"({"method":"E.fourth"})"});
  EXPECT_TRUE(pipe_->ReadAvailable());
  EXPECT_EQ(log_,
            (Log{"reply A.one {}", "event E.first {} ", "event E.second {} S",
                 "event E.third {} ", "event E.fourth {} "}));
}

TEST_F(DevToolsPipeTest, CallThatFails) {
  // An error reply.
  PeerSend(
      {R"({"id":1,"error":{"code":-32601,"message":"'B.nope' wasn't found"}})"});
  std::string error;
  EXPECT_EQ(
      pipe_->Call("B.nope", Json::object(), std::chrono::seconds(10), &error),
      std::nullopt);
  EXPECT_EQ(error, "'B.nope' wasn't found");

  // No reply in time: one that comes later is ignored.
  EXPECT_EQ(pipe_->Call("B.slow", Json::object(), std::chrono::milliseconds(30),
                        &error),
            std::nullopt);
  EXPECT_EQ(error, "no reply to B.slow within 30 ms");
  EXPECT_EQ(pipe_->NextDeadline(), std::nullopt);
  PeerSend({R"({"id":2,"result":{}})", R"({"method":"E.after"})"});
  EXPECT_TRUE(pipe_->ReadAvailable());
  EXPECT_EQ(log_, (Log{"event E.after {} "}));

  // The browser ends meanwhile: the events it sent first are dropped with
  // the rest, the closed handler runs.
  PeerSend({R"({"method":"E.dropped"})"});
  ClosePeerOut();
  EXPECT_EQ(
      pipe_->Call("B.last", Json::object(), std::chrono::seconds(10), &error),
      std::nullopt);
  EXPECT_EQ(error,
            "the pipe to the browser closed: the browser closed its end of "
            "the pipe");
  EXPECT_EQ(log_, (Log{"event E.after {} ",
                       "closed the browser closed its end of the pipe"}));
  EXPECT_FALSE(pipe_->ReadAvailable());
  EXPECT_EQ(log_.size(), 2u);

  // Closed already.
  EXPECT_EQ(
      pipe_->Call("B.closed", Json::object(), std::chrono::seconds(10), &error),
      std::nullopt);
  EXPECT_EQ(error, "the pipe to the browser is closed");
  EXPECT_EQ(pipe_->Call("B.closed", Json::object(), std::chrono::seconds(10)),
            std::nullopt);
}

// ------------------------------------------------------ Too long a message

TEST_F(DevToolsPipeTest, AMessageLongerThanTheLimitClosesThePipe) {
  pipe_->Send("A.one", Json::object(), "", Logged("A.one"));
  PeerSend({R"({"method":"E.before"})"});
  const std::string chunk(64 * 1024, 'x');
  size_t written = 0;
  // Read as it is written: the socket pair's buffer holds one chunk.
  while (pipe_->ReadAvailable()) {
    ASSERT_LE(written, DevToolsPipe::kMaxMessageBytes + 2 * chunk.size());
    PeerWrite(chunk);
    written += chunk.size();
  }
  EXPECT_GT(written, DevToolsPipe::kMaxMessageBytes);
  const std::string why = "the browser sent a message longer than 256 MiB";
  EXPECT_EQ(log_,
            (Log{"event E.before {} ",
                 "error A.one -32098 the pipe to the browser closed: " + why,
                 "closed " + why}));
}

}  // namespace
