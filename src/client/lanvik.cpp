// SPDX-License-Identifier: MIT
// The `lanvik` command: wakes a spare Lanvik on the session bus, which shows its window at once,
// or else runs the window program cold. It links no Qt, so that it starts in a few milliseconds;
// libdbus speaks to the bus. The spare is given the caller's working folder, environment,
// program folder and settings file, and the desktop's startup token, so that its window is
// what a cold start would have shown.
#include <dbus/dbus.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <chrono>
#include <climits>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

extern char** environ;

namespace {

// The window program's name: beside this command (a build or a portable folder) or in the
// libexec folder of its prefix (an installation).
constexpr char kWindowProgram[] = "lanvik-qt";
// The few milliseconds a spare that holds the name gets to answer.
constexpr int kAnswerMs = 250;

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

std::string BusAddress() {
  if (const char* a = std::getenv("DBUS_SESSION_BUS_ADDRESS"); a && *a) return a;
  // The user bus of systemd, where the variable is not set; never an autolaunched one.
  if (const char* run = std::getenv("XDG_RUNTIME_DIR"); run && *run) {
    const std::string socket = std::string(run) + "/bus";
    if (::access(socket.c_str(), F_OK) == 0) return "unix:path=" + socket;
  }
  return {};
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

// Sends a call and waits for its answer until the deadline. libdbus's own blocking call waits
// without a limit while the bus has not yet taken the handshake, so a bus that accepts the
// connection and never answers would hold the start: the connection is worked here one
// bounded poll at a time instead. Returns the reply, or nullptr (no answer, an error).
DBusMessage* CallUntil(DBusConnection* bus, DBusMessage* call,
                       std::chrono::steady_clock::time_point deadline) {
  DBusPendingCall* pending = nullptr;
  if (!dbus_connection_send_with_reply(bus, call, &pending, kAnswerMs) || !pending) return nullptr;
  while (!dbus_pending_call_get_completed(pending)) {
    const auto left = std::chrono::duration_cast<std::chrono::milliseconds>(
        deadline - std::chrono::steady_clock::now());
    if (left.count() <= 0 ||
        !dbus_connection_read_write_dispatch(bus, static_cast<int>(left.count())))
      break;
  }
  DBusMessage* reply =
      dbus_pending_call_get_completed(pending) ? dbus_pending_call_steal_reply(pending) : nullptr;
  if (!reply) dbus_pending_call_cancel(pending);
  dbus_pending_call_unref(pending);
  if (reply && dbus_message_get_type(reply) != DBUS_MESSAGE_TYPE_METHOD_RETURN) {
    dbus_message_unref(reply);
    return nullptr;
  }
  return reply;
}

// Says hello to the bus, which names the connection (what dbus_bus_register() does, within the
// deadline).
bool Register(DBusConnection* bus, std::chrono::steady_clock::time_point deadline) {
  DBusMessage* hello =
      dbus_message_new_method_call(DBUS_SERVICE_DBUS, DBUS_PATH_DBUS, DBUS_INTERFACE_DBUS, "Hello");
  if (!hello) return false;
  DBusMessage* reply = CallUntil(bus, hello, deadline);
  dbus_message_unref(hello);
  if (!reply) return false;
  const char* name = nullptr;
  const bool named =
      dbus_message_get_args(reply, nullptr, DBUS_TYPE_STRING, &name, DBUS_TYPE_INVALID) &&
      dbus_bus_set_unique_name(bus, name);
  dbus_message_unref(reply);
  return named;
}

// True when a spare took the call and shows its window.
bool WakeSpare(const std::string& programFolder, const std::string& settingsFile) {
  const std::string address = BusAddress();
  if (address.empty()) return false;
  DBusError error;
  dbus_error_init(&error);
  DBusConnection* bus = dbus_connection_open_private(address.c_str(), &error);
  if (!bus) {
    dbus_error_free(&error);
    return false;
  }
  dbus_connection_set_exit_on_disconnect(bus, FALSE);
  bool woken = false;
  // The whole exchange, handshake included, has the few milliseconds a spare gets.
  const auto deadline = std::chrono::steady_clock::now() + std::chrono::milliseconds(kAnswerMs);
  if (Register(bus, deadline)) {
    DBusMessage* call = dbus_message_new_method_call("org.lanvik.Lanvik", "/org/lanvik/Lanvik",
                                                     "org.freedesktop.Application", "Activate");
    // No spare running: the bus answers at once, and starts none.
    dbus_message_set_auto_start(call, FALSE);
    std::string environment;
    for (char** e = environ; *e; ++e) environment.append(*e).push_back('\0');
    const std::string cwd = WorkingFolder();
    DBusMessageIter args, dict;
    dbus_message_iter_init_append(call, &args);
    dbus_message_iter_open_container(&args, DBUS_TYPE_ARRAY, "{sv}", &dict);
    AddBytes(&dict, "org.lanvik.working-folder", cwd);
    AddBytes(&dict, "org.lanvik.environment", environment);
    AddBytes(&dict, "org.lanvik.program-dir", programFolder);
    AddBytes(&dict, "org.lanvik.settings-file", Absolute(settingsFile, cwd));
    AddToken(&dict, "desktop-startup-id", std::getenv("DESKTOP_STARTUP_ID"));
    AddToken(&dict, "activation-token", std::getenv("XDG_ACTIVATION_TOKEN"));
    dbus_message_iter_close_container(&args, &dict);
    DBusMessage* reply = CallUntil(bus, call, deadline);
    dbus_message_unref(call);
    if (reply) {
      woken = true;
      dbus_message_unref(reply);
    }
  }
  dbus_error_free(&error);
  dbus_connection_close(bus);
  dbus_connection_unref(bus);
  return woken;
}

}  // namespace

int main(int argc, char** argv) {
  const std::string folder = OwnFolder();
  // Only a plain start, or one with a settings file, can be a spare's; everything else (help,
  // version, a wrong option, --spare itself) is the window program's, as ever.
  bool warm = true;
  std::string settingsFile;
  for (int i = 1; i < argc && warm; ++i) {
    const std::string a = argv[i];
    if (a == "--settings" && i + 1 < argc)
      settingsFile = argv[++i];
    else if (a.rfind("--settings=", 0) == 0)
      settingsFile = a.substr(std::strlen("--settings="));
    else
      warm = false;
  }
  if (warm && WakeSpare(folder, settingsFile)) return 0;

  const std::string program = WindowProgram(folder);
  if (program.empty()) {
    std::fprintf(stderr,
                 English() ? "lanvik: %s is not in %s\n" : "lanvik: %s が %s にありません\n",
                 kWindowProgram, folder.c_str());
    return 1;
  }
  std::vector<char*> args{const_cast<char*>(program.c_str()), const_cast<char*>("--program-dir"),
                          const_cast<char*>(folder.c_str())};
  for (int i = 1; i < argc; ++i) args.push_back(argv[i]);
  args.push_back(nullptr);
  ::execv(program.c_str(), args.data());
  std::fprintf(stderr,
               English() ? "lanvik: cannot start %s: %s\n" : "lanvik: %s を起動できません: %s\n",
               program.c_str(), std::strerror(errno));
  return 1;
}
