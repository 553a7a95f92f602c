// SPDX-License-Identifier: MIT
// The `lanvik` command: wakes a spare Lanvik on the session bus, which shows its window at once,
// or else runs the window program cold; at once, without the bus, when the runtime folder holds
// no note of a spare for its bus. It links no Qt, so that it starts in a few milliseconds;
// libdbus speaks to the bus. The spare is given the caller's working folder, environment,
// program folder and settings file, and the desktop's startup token, so that its window is
// what a cold start would have shown.
#include "platform/system/spare_note.h"

#include <dbus/dbus.h>
#include <dlfcn.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <chrono>
#include <climits>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <memory>
#include <optional>
#include <string>
#include <vector>

extern char** environ;

namespace {

// libdbus is loaded only when there is a bus address to speak to, so that a start without a bus
// maps none of it (it brings libsystemd and its compressors, six libraries more). The loader has
// no lazy loading of a whole library, hence these pointers, one per function used, each named as
// the function it stands for: the code below calls them as it would call the library.
#define LANVIK_DBUS_FUNCTIONS(F)            \
  F(dbus_bus_set_unique_name)               \
  F(dbus_connection_close)                  \
  F(dbus_connection_open_private)           \
  F(dbus_connection_read_write_dispatch)    \
  F(dbus_connection_send_with_reply)        \
  F(dbus_connection_set_exit_on_disconnect) \
  F(dbus_connection_unref)                  \
  F(dbus_error_free)                        \
  F(dbus_error_init)                        \
  F(dbus_message_append_args)               \
  F(dbus_message_get_args)                  \
  F(dbus_message_get_error_name)            \
  F(dbus_message_get_type)                  \
  F(dbus_message_iter_append_basic)         \
  F(dbus_message_iter_append_fixed_array)   \
  F(dbus_message_iter_close_container)      \
  F(dbus_message_iter_init_append)          \
  F(dbus_message_iter_open_container)       \
  F(dbus_message_new_method_call)           \
  F(dbus_message_set_auto_start)            \
  F(dbus_message_unref)                     \
  F(dbus_pending_call_cancel)               \
  F(dbus_pending_call_get_completed)        \
  F(dbus_pending_call_steal_reply)          \
  F(dbus_pending_call_unref)                \
  F(dbus_validate_utf8)
#define LANVIK_DECLARE(name) decltype(&::name) name = nullptr;
LANVIK_DBUS_FUNCTIONS(LANVIK_DECLARE)
#undef LANVIK_DECLARE

constexpr char kDbusLibrary[] = "libdbus-1.so.3";

// False when the library or one of its functions is not there.
bool LoadDbus() {
  void* library = ::dlopen(kDbusLibrary, RTLD_NOW | RTLD_LOCAL);
  if (!library) return false;
#define LANVIK_LOAD(name) \
  if (!(name = reinterpret_cast<decltype(name)>(::dlsym(library, #name)))) return false;
  LANVIK_DBUS_FUNCTIONS(LANVIK_LOAD)
#undef LANVIK_LOAD
  return true;
}

// The window program's name: beside this command (a build or a portable folder) or in the
// libexec folder of its prefix (an installation).
constexpr char kWindowProgram[] = "lanvik-qt";
// The few milliseconds a spare that holds the name gets to answer.
constexpr int kAnswerMs = 250;
// How long a spare that said it serves the caller may take to confirm that it shows the window.
// Without a confirmation by then the caller still counts it as shown: it said yes and is on
// the bus, so it shows the window once it runs again.
constexpr int kShownMs = 1000;
constexpr char kSpareName[] = "org.lanvik.Lanvik";
constexpr char kSparePath[] = "/org/lanvik/Lanvik";
constexpr char kSpareInterface[] = "org.lanvik.Spare";

// Whether the user reads English: the list of languages (LANGUAGE, or else the first of LC_ALL,
// LC_MESSAGES and LANG that is set) names English before Japanese. The window program asks Qt
// (QLocale::uiLanguages()), which reads the same variables so; this command links no Qt and
// reads them itself, for its two messages.
bool English() {
  std::string list;
  if (const char* languages = std::getenv("LANGUAGE"); languages && *languages) {
    list = languages;
  } else {
    for (const char* name : {"LC_ALL", "LC_MESSAGES", "LANG"}) {
      const char* value = std::getenv(name);
      if (value && *value) {
        list = value;
        break;
      }
    }
  }
  for (size_t start = 0; start <= list.size();) {
    const size_t end = std::min(list.find(':', start), list.size());
    const std::string entry = list.substr(start, end - start);
    const std::string language = entry.substr(0, entry.find_first_of("_-.@"));
    if (language == "ja") return false;
    if (language == "en") return true;
    start = end + 1;
  }
  return false;
}

std::string OwnFolder() {
  char path[PATH_MAX];
  const ssize_t n = ::readlink("/proc/self/exe", path, sizeof path - 1);
  if (n <= 0) return ".";
  path[n] = '\0';
  std::string s(path);
  const size_t slash = s.rfind('/');
  return slash == 0 ? "/" : s.substr(0, slash);
}

std::string WindowProgram(const std::string& folder) {
  for (const std::string& p :
       {folder + "/" + kWindowProgram, folder + "/../libexec/lanvik/" + kWindowProgram}) {
    if (::access(p.c_str(), X_OK) == 0) return p;
  }
  return {};
}

std::string WorkingFolder() {
  std::vector<char> buffer(PATH_MAX);
  while (::getcwd(buffer.data(), buffer.size()) == nullptr) {
    if (errno != ERANGE) return {};
    buffer.resize(buffer.size() * 2);
  }
  return buffer.data();
}

// A settings file named relative to the working folder, as the window program reads it.
std::string Absolute(const std::string& file, const std::string& cwd) {
  if (file.empty() || file[0] == '/') return file;
  return cwd + "/" + file;
}

void AddBytes(DBusMessageIter* dict, const char* key, const std::string& bytes) {
  DBusMessageIter entry, variant, array;
  dbus_message_iter_open_container(dict, DBUS_TYPE_DICT_ENTRY, nullptr, &entry);
  dbus_message_iter_append_basic(&entry, DBUS_TYPE_STRING, &key);
  dbus_message_iter_open_container(&entry, DBUS_TYPE_VARIANT, "ay", &variant);
  dbus_message_iter_open_container(&variant, DBUS_TYPE_ARRAY, "y", &array);
  const char* data = bytes.data();
  dbus_message_iter_append_fixed_array(&array, DBUS_TYPE_BYTE, &data,
                                       static_cast<int>(bytes.size()));
  dbus_message_iter_close_container(&variant, &array);
  dbus_message_iter_close_container(&entry, &variant);
  dbus_message_iter_close_container(dict, &entry);
}

// A token as a string: libdbus takes only valid UTF-8, which startup tokens are.
void AddToken(DBusMessageIter* dict, const char* key, const char* value) {
  if (!value || !dbus_validate_utf8(value, nullptr)) return;
  DBusMessageIter entry, variant;
  dbus_message_iter_open_container(dict, DBUS_TYPE_DICT_ENTRY, nullptr, &entry);
  dbus_message_iter_append_basic(&entry, DBUS_TYPE_STRING, &key);
  dbus_message_iter_open_container(&entry, DBUS_TYPE_VARIANT, "s", &variant);
  dbus_message_iter_append_basic(&variant, DBUS_TYPE_STRING, &value);
  dbus_message_iter_close_container(&entry, &variant);
  dbus_message_iter_close_container(dict, &entry);
}

// The library's handles, each freed by its owner on every path.
struct UnrefMessage {
  void operator()(DBusMessage* m) const { dbus_message_unref(m); }
};
struct UnrefPending {
  void operator()(DBusPendingCall* p) const { dbus_pending_call_unref(p); }
};
using Message = std::unique_ptr<DBusMessage, UnrefMessage>;
using Pending = std::unique_ptr<DBusPendingCall, UnrefPending>;
// A private connection is closed before its last reference goes.
struct CloseConnection {
  void operator()(DBusConnection* bus) const {
    dbus_connection_close(bus);
    dbus_connection_unref(bus);
  }
};
using Connection = std::unique_ptr<DBusConnection, CloseConnection>;
struct Error : DBusError {
  Error() { dbus_error_init(this); }
  ~Error() { dbus_error_free(this); }
  Error(const Error&) = delete;
  Error& operator=(const Error&) = delete;
};

using Clock = std::chrono::steady_clock;

// What came back for a call: a method return, an error with its name and text, or nothing
// before the deadline.
struct Answer {
  Message reply;  // a method return
  std::string error;
  std::string text;
  bool given() const { return reply || !error.empty(); }
};

// Sends a call, whose answer is then waited for with AnswerUntil; null when it could not be sent.
Pending Send(DBusConnection* bus, DBusMessage* call) {
  DBusPendingCall* sent = nullptr;
  if (!call || !dbus_connection_send_with_reply(bus, call, &sent, DBUS_TIMEOUT_INFINITE)) return {};
  return Pending(sent);
}

// Waits for the answer to a call sent until the deadline. libdbus's own blocking call waits
// without a limit while the bus has not yet taken the handshake, so a bus that accepts the
// connection and never answers would hold the start: the connection is worked here one
// bounded poll at a time instead, and only the deadline ends the wait (an error that comes is
// one the bus or the other side sent).
Answer AnswerUntil(DBusConnection* bus, const Pending& pending, Clock::time_point deadline) {
  Answer answer;
  if (!pending) {
    answer.error = DBUS_ERROR_DISCONNECTED;
    return answer;
  }
  bool connected = true;
  while (connected && !dbus_pending_call_get_completed(pending.get())) {
    const auto left =
        std::chrono::duration_cast<std::chrono::milliseconds>(deadline - Clock::now());
    if (left.count() <= 0) break;
    connected = dbus_connection_read_write_dispatch(bus, static_cast<int>(left.count()));
  }
  if (!dbus_pending_call_get_completed(pending.get())) {
    dbus_pending_call_cancel(pending.get());
    if (!connected) answer.error = DBUS_ERROR_DISCONNECTED;  // the bus went away
    return answer;
  }
  Message reply(dbus_pending_call_steal_reply(pending.get()));
  if (!reply) return answer;
  if (dbus_message_get_type(reply.get()) == DBUS_MESSAGE_TYPE_METHOD_RETURN) {
    answer.reply = std::move(reply);
    return answer;
  }
  const char* name = dbus_message_get_error_name(reply.get());
  answer.error = name ? name : DBUS_ERROR_FAILED;
  const char* text = nullptr;
  if (dbus_message_get_args(reply.get(), nullptr, DBUS_TYPE_STRING, &text, DBUS_TYPE_INVALID))
    answer.text = text;
  return answer;
}

Answer CallUntil(DBusConnection* bus, DBusMessage* call, Clock::time_point deadline) {
  return AnswerUntil(bus, Send(bus, call), deadline);
}

Message BusCall(const char* method) {
  return Message(
      dbus_message_new_method_call(DBUS_SERVICE_DBUS, DBUS_PATH_DBUS, DBUS_INTERFACE_DBUS, method));
}

// A call to the bus itself with one string argument, sent.
Pending AskBus(DBusConnection* bus, const char* method, const char* argument) {
  const Message call = BusCall(method);
  if (!call ||
      !dbus_message_append_args(call.get(), DBUS_TYPE_STRING, &argument, DBUS_TYPE_INVALID))
    return {};
  return Send(bus, call.get());
}

// Why a start went warm or cold, for --verbose.
enum class Woke { Yes, NoBus, SilentBus, NoSpare, OtherUser, Refused, NoAnswer };
struct Wake {
  Woke woke;
  std::string detail;
};

Wake Cold(Woke why, std::string detail = {}) {
  return {why, std::move(detail)};
}

// Says hello to the bus, which names the connection (what dbus_bus_register() does, within the
// deadline); nothing when it did, or why not: a bus that said nothing in time is silent. The
// question who owns the spare's name goes with it (`owner`, sent once the hello is): the bus
// answers the two in their order, the hello first, and the answer to the second is not waited
// for here.
std::optional<Wake> Register(DBusConnection* bus, Clock::time_point deadline, Pending& owner) {
  const Message hello = BusCall("Hello");
  if (!hello) return Cold(Woke::NoBus);
  const Pending said = Send(bus, hello.get());
  if (said) owner = AskBus(bus, "GetNameOwner", kSpareName);
  const Answer answer = AnswerUntil(bus, said, deadline);
  if (!answer.given()) return Cold(Woke::SilentBus);
  const char* name = nullptr;
  if (!answer.reply ||
      !dbus_message_get_args(answer.reply.get(), nullptr, DBUS_TYPE_STRING, &name,
                             DBUS_TYPE_INVALID) ||
      !dbus_bus_set_unique_name(bus, name))
    return Cold(Woke::NoBus, answer.error);
  return std::nullopt;
}

// Who owns the spare's name (the answer to `asked`, GetNameOwner): its unique connection name,
// or why there is none to call.
std::optional<Wake> FindSpare(DBusConnection* bus, const Pending& asked, Clock::time_point deadline,
                              std::string& owner) {
  const Answer named = AnswerUntil(bus, asked, deadline);
  if (named.error == DBUS_ERROR_NAME_HAS_NO_OWNER) return Cold(Woke::NoSpare);
  const char* name = nullptr;
  if (!named.reply || !dbus_message_get_args(named.reply.get(), nullptr, DBUS_TYPE_STRING, &name,
                                             DBUS_TYPE_INVALID))
    return Cold(Woke::NoAnswer, "GetNameOwner" + (named.error.empty() ? "" : ": " + named.error));
  owner = name;
  // Only this user's own spare is sent anything: on a bus others can reach, anyone may own the
  // name, and the call carries the whole environment.
  const Answer user = AnswerUntil(bus, AskBus(bus, "GetConnectionUnixUser", name), deadline);
  dbus_uint32_t uid = 0;
  if (!user.reply ||
      !dbus_message_get_args(user.reply.get(), nullptr, DBUS_TYPE_UINT32, &uid, DBUS_TYPE_INVALID))
    return Cold(Woke::NoAnswer,
                "GetConnectionUnixUser" + (user.error.empty() ? "" : ": " + user.error));
  if (uid != ::getuid()) return Cold(Woke::OtherUser, std::to_string(uid));
  return std::nullopt;
}

Wake Refusal(const Answer& answer) {
  if (answer.error == DBUS_ERROR_SERVICE_UNKNOWN || answer.error == DBUS_ERROR_NAME_HAS_NO_OWNER)
    return Cold(Woke::NoSpare);
  if (answer.error == "org.lanvik.Lanvik.Error.NotServed") return Cold(Woke::Refused, answer.text);
  return Cold(Woke::Refused, answer.error + (answer.text.empty() ? "" : ": " + answer.text));
}

// Wakes a spare of this user: it shows its window, or the caller starts cold. The spare is
// asked whether it serves this caller (Prepare); only an answer before the deadline is taken
// up, with Show, which the spare waits for before it shows anything. A caller that had no
// answer in time sends nothing more, and its spare, which sees it leave the bus, shows nothing.
// A spare that said yes is counted as showing its window unless it then says it will not, or
// leaves the bus: the caller starts cold only then.
Wake WakeSpare(const std::string& programFolder, const std::string& settingsFile) {
  const std::string address = lanvik::platform::SessionBusAddress();
  if (address.empty()) return Cold(Woke::NoBus);
  // No spare of this user waits on that bus: nothing of the bus is loaded or spoken to. A note
  // left by a spare that was killed only brings back the questions below.
  if (lanvik::platform::LookForSpareNote(address) == lanvik::platform::SpareNote::Missing)
    return Cold(Woke::NoSpare);
  if (!LoadDbus()) {
    const char* why = ::dlerror();
    return Cold(Woke::NoBus, std::string(kDbusLibrary) + (why ? std::string(": ") + why : ""));
  }
  Error error;
  Connection bus(dbus_connection_open_private(address.c_str(), &error));
  if (!bus) return Cold(Woke::NoBus, error.message ? error.message : address);
  dbus_connection_set_exit_on_disconnect(bus.get(), FALSE);
  // The whole exchange up to the spare's yes, handshake included, has the few milliseconds a
  // spare gets.
  const auto deadline = Clock::now() + std::chrono::milliseconds(kAnswerMs);
  Pending asked;
  if (const std::optional<Wake> none = Register(bus.get(), deadline, asked)) return *none;
  std::string owner;
  if (const std::optional<Wake> none = FindSpare(bus.get(), asked, deadline, owner)) return *none;

  // Sent to that connection, not to the name: it goes to the process whose user was asked.
  const Message prepare(
      dbus_message_new_method_call(owner.c_str(), kSparePath, kSpareInterface, "Prepare"));
  if (!prepare) return Cold(Woke::NoAnswer, "Prepare");
  dbus_message_set_auto_start(prepare.get(), FALSE);
  std::string environment;
  for (char** e = environ; *e; ++e) environment.append(*e).push_back('\0');
  const std::string cwd = WorkingFolder();  // empty in a folder that was removed
  DBusMessageIter args, dict;
  dbus_message_iter_init_append(prepare.get(), &args);
  dbus_message_iter_open_container(&args, DBUS_TYPE_ARRAY, "{sv}", &dict);
  AddBytes(&dict, "org.lanvik.working-folder", cwd);
  AddBytes(&dict, "org.lanvik.environment", environment);
  AddBytes(&dict, "org.lanvik.program-dir", programFolder);
  AddBytes(&dict, "org.lanvik.settings-file", Absolute(settingsFile, cwd));
  AddToken(&dict, "desktop-startup-id", std::getenv("DESKTOP_STARTUP_ID"));
  AddToken(&dict, "activation-token", std::getenv("XDG_ACTIVATION_TOKEN"));
  dbus_message_iter_close_container(&args, &dict);
  const Answer ready = CallUntil(bus.get(), prepare.get(), deadline);
  if (!ready.given()) return Cold(Woke::NoAnswer, "Prepare");
  if (!ready.reply) return Refusal(ready);

  const Message show(
      dbus_message_new_method_call(owner.c_str(), kSparePath, kSpareInterface, "Show"));
  if (!show) return Cold(Woke::NoAnswer, "Show");
  const Answer shown =
      CallUntil(bus.get(), show.get(), Clock::now() + std::chrono::milliseconds(kShownMs));
  if (!shown.given()) return {Woke::Yes, "no answer to Show"};  // it said yes, and will
  if (!shown.reply) return Refusal(shown);
  return {Woke::Yes, {}};
}

// What --verbose says of a wake on standard error, in the user's language.
void Tell(const Wake& wake) {
  const bool en = English();
  const std::string ms = std::to_string(kAnswerMs);
  std::string line;
  switch (wake.woke) {
    case Woke::Yes:
      line =
          wake.detail.empty()
              ? (en ? "the waiting Lanvik showed its window"
                    : "待機中の Lanvik がウィンドウを表示しました")
              : (en ? "the waiting Lanvik said it would show its window, and has not answered since"
                    : "待機中の Lanvik は表示すると答え、その後まだ応答しません");
      break;
    case Woke::NoBus:
      line = en ? "there is no session bus" + (wake.detail.empty() ? "" : " (" + wake.detail + ")")
                : "セッションバスがありません" +
                      (wake.detail.empty() ? "" : "（" + wake.detail + "）");
      break;
    case Woke::SilentBus:
      line = en ? "the session bus does not answer within " + ms + " ms"
                : "セッションバスが " + ms + " ミリ秒のうちに応答しません";
      break;
    case Woke::NoSpare:
      line = en ? "no Lanvik is waiting" : "待機中の Lanvik はありません";
      break;
    case Woke::OtherUser:
      line = en ? std::string(kSpareName) + " is another user's (uid " + wake.detail +
                      "), so nothing is sent to it"
                : std::string(kSpareName) + " はほかのユーザー（uid " + wake.detail +
                      "）のものなので、何も送りません";
      break;
    case Woke::Refused:
      line = (en ? "the waiting Lanvik refused: " : "待機中の Lanvik が断りました: ") + wake.detail;
      break;
    case Woke::NoAnswer:
      line = en ? "the waiting Lanvik was called, and gave no answer within " + ms + " ms (" +
                      wake.detail + ")"
                : "待機中の Lanvik を呼び出しましたが、" + ms +
                      " ミリ秒のうちに答えがありません（" + wake.detail + "）";
      break;
  }
  if (wake.woke != Woke::Yes)
    line += en ? "; starting the window afresh" : "。ウィンドウを新しく起動します";
  std::fprintf(stderr, "lanvik: %s\n", line.c_str());
}

}  // namespace

int main(int argc, char** argv) {
  const std::string folder = OwnFolder();
  // Only a plain start, or one with a settings file, can be a spare's; everything else (help,
  // version, a wrong option, --spare itself) is the window program's, as ever.
  bool warm = true, verbose = false;
  std::string settingsFile;
  for (int i = 1; i < argc && warm; ++i) {
    const std::string a = argv[i];
    if (a == "--settings" && i + 1 < argc)
      settingsFile = argv[++i];
    else if (a.rfind("--settings=", 0) == 0)
      settingsFile = a.substr(std::strlen("--settings="));
    else if (a == "--verbose")
      verbose = true;
    else
      warm = false;
  }
  bool silentBus = false;
  if (warm) {
    const Wake wake = WakeSpare(folder, settingsFile);
    if (verbose) Tell(wake);
    if (wake.woke == Woke::Yes) return 0;
    silentBus = wake.woke == Woke::SilentBus;
  }

  const std::string program = WindowProgram(folder);
  if (program.empty()) {
    std::fprintf(stderr,
                 English() ? "lanvik: %s is not in %s\n" : "lanvik: %s が %s にありません\n",
                 kWindowProgram, folder.c_str());
    return 1;
  }
  std::vector<char*> args{const_cast<char*>(program.c_str()), const_cast<char*>("--program-dir"),
                          const_cast<char*>(folder.c_str())};
  // The window program goes without a bus found silent already, rather than wait for it again.
  if (silentBus) args.push_back(const_cast<char*>("--silent-bus"));
  for (int i = 1; i < argc; ++i) args.push_back(argv[i]);
  args.push_back(nullptr);
  ::execv(program.c_str(), args.data());
  std::fprintf(stderr,
               English() ? "lanvik: cannot start %s: %s\n" : "lanvik: %s を起動できません: %s\n",
               program.c_str(), std::strerror(errno));
  return 1;
}
