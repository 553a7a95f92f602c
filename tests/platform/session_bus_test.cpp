// SPDX-License-Identifier: MIT
// Telling a session bus that never answers from one that does, with real sockets.
#include "platform/system/session_bus.h"
#include "support/cases.h"

#include <QByteArray>
#include <QTemporaryDir>

#include <gtest/gtest.h>

#include <sys/socket.h>
#include <sys/un.h>
#include <unistd.h>

#include <chrono>
#include <cstdlib>
#include <cstring>
#include <thread>

namespace lanvik::platform {
namespace {

using namespace std::chrono_literals;

// A listening socket whose connections are taken by the kernel and never read: a silent bus.
// One that answers writes its answer to the handshake as soon as it is asked, then reads on
// without a word until the connection is closed.
class Listener {
 public:
  Listener(const QByteArray& name, bool abstract, const char* answer) {
    fd_ = ::socket(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0);
    sockaddr_un address{};
    address.sun_family = AF_UNIX;
    std::memcpy(address.sun_path + (abstract ? 1 : 0), name.constData(), name.size());
    const bool bound = ::bind(fd_, reinterpret_cast<sockaddr*>(&address), sizeof address) == 0 &&
                       ::listen(fd_, 4) == 0;
    EXPECT_TRUE(bound) << std::strerror(errno);
    if (bound && answer) {
      answerer_ = std::thread([fd = fd_, answer] {
        const int c = ::accept(fd, nullptr, nullptr);
        if (c < 0) return;
        char buffer[256];
        (void)!::read(c, buffer, sizeof buffer);
        (void)!::write(c, answer, std::strlen(answer));
        while (::read(c, buffer, sizeof buffer) > 0) {
        }
        ::close(c);
      });
    }
  }
  ~Listener() {
    ::shutdown(fd_, SHUT_RDWR);  // an answerer still waiting for a connection gives up
    if (answerer_.joinable()) answerer_.join();
    ::close(fd_);
  }

 private:
  int fd_ = -1;
  std::thread answerer_;
};

struct BusCase {
  const char* name;
  const char* address;  // "%D" stands for the test's folder, "%A" for an abstract name
  enum { None, Silent, Refusing, SilentAfterTheHandshake, Answering } listener;
  bool abstract;
  bool silent;
};

LANVIK_CASE_PRINTS_ITS_NAME(BusCase)

class SessionBus : public ::testing::TestWithParam<BusCase> {};

TEST_P(SessionBus, IsSilentOnlyWhenItTakesTheConnectionAndNeverAnswers) {
  const BusCase& c = GetParam();
  QTemporaryDir dir;
  const QByteArray abstractName = "lanvik-test-bus-" + QByteArray::number(::getpid());
  const QByteArray name =
      c.abstract ? abstractName : dir.filePath(QStringLiteral("bus")).toLocal8Bit();
  std::optional<Listener> listener;
  // A bus that answers sends its OK and the answer to Hello together, as soon as it has both.
  const char* answers[] = {nullptr, nullptr, "REJECTED EXTERNAL\r\n",
                           "OK 0123456789abcdef0123456789abcdef\r\n",
                           "OK 0123456789abcdef0123456789abcdef\r\nl\x02\x01\x01"};
  if (c.listener != BusCase::None) listener.emplace(name, c.abstract, answers[c.listener]);
  const QByteArray address =
      QByteArray(c.address).replace("%D", dir.path().toLocal8Bit()).replace("%A", abstractName);
  const char* old = std::getenv("DBUS_SESSION_BUS_ADDRESS");
  const QByteArray kept = old ? QByteArray(old) : QByteArray();
  ::setenv("DBUS_SESSION_BUS_ADDRESS", address.constData(), 1);
  EXPECT_EQ(SessionBusIsSilent(200ms), c.silent) << address.constData();
  if (old)
    ::setenv("DBUS_SESSION_BUS_ADDRESS", kept.constData(), 1);
  else
    ::unsetenv("DBUS_SESSION_BUS_ADDRESS");
}

const BusCase kBuses[] = {
    {"SilentSocket", "unix:path=%D/bus", BusCase::Silent, false, true},
    {"SilentAbstractSocket", "unix:abstract=%A", BusCase::Silent, true, true},
    {"RefusingSocket", "unix:path=%D/bus", BusCase::Refusing, false, false},
    {"SilentAfterTheHandshake", "unix:path=%D/bus", BusCase::SilentAfterTheHandshake, false, true},
    {"AnswersHelloWithTheHandshake", "unix:path=%D/bus", BusCase::Answering, false, false},
    {"NothingThere", "unix:path=%D/bus", BusCase::None, false, false},
    {"PercentEncodedPath", "unix:path=%D/%62us,guid=1", BusCase::Silent, false, true},
    {"FirstEntryMissingThenSilent", "unix:path=%D/none;unix:path=%D/bus", BusCase::Silent, false,
     true},
    {"NotALocalSocket", "tcp:host=localhost,port=1", BusCase::None, false, false},
    {"Empty", "", BusCase::None, false, false},
};

INSTANTIATE_TEST_SUITE_P(Table, SessionBus, ::testing::ValuesIn(kBuses), lanvik::test::CaseName{});

}  // namespace
}  // namespace lanvik::platform
