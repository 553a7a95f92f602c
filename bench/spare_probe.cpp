// SPDX-License-Identifier: MIT
// One wake of a spare, timed from the exec of the `lanvik` command: `spare_probe warm|ready
// LANVIK SETTINGS SPARE ARGS...` starts the spare, waits (untimed) until it holds its name on
// the session bus (the spare itself, by its pid), then runs `LANVIK --settings SETTINGS` and prints
// the milliseconds until `warm`: the spare has ended, as `startup_probe main --spare` does at the
// end of the first paint of its woken window; `ready`: a new spare holds the name (the woken window
// and the new spare are then ended by their pids). SETTINGS is dropped from the page cache just
// before the exec, as the cold starts beside it read it from the disk (a spare that read it long
// ago may find its pages gone).
#include "page_cache.h"

#include <dbus/dbus.h>
#include <signal.h>
#include <spawn.h>
#include <sys/wait.h>
#include <time.h>
#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

extern char** environ;

namespace {

double NowMs() {
  timespec t{};
  ::clock_gettime(CLOCK_MONOTONIC, &t);
  return static_cast<double>(t.tv_sec) * 1e3 + static_cast<double>(t.tv_nsec) / 1e6;
}

[[noreturn]] void Fail(const char* what) {
  std::fprintf(stderr, "spare_probe: %s\n", what);
  std::exit(2);
}

pid_t Spawn(std::vector<char*> argv, char** env = environ) {
  argv.push_back(nullptr);
  pid_t pid = -1;
  if (::posix_spawn(&pid, argv[0], nullptr, nullptr, argv.data(), env) != 0)
    Fail("cannot start a program");
  return pid;
}

// The unique name that holds org.lanvik.Lanvik, or "" when none does.
std::string Owner(DBusConnection* bus) {
  DBusMessage* call = dbus_message_new_method_call("org.freedesktop.DBus", "/org/freedesktop/DBus",
                                                   "org.freedesktop.DBus", "GetNameOwner");
  const char* name = "org.lanvik.Lanvik";
  dbus_message_append_args(call, DBUS_TYPE_STRING, &name, DBUS_TYPE_INVALID);
  DBusMessage* reply = dbus_connection_send_with_reply_and_block(bus, call, 1000, nullptr);
  dbus_message_unref(call);
  std::string owner;
  if (reply) {
    const char* unique = nullptr;
    if (dbus_message_get_args(reply, nullptr, DBUS_TYPE_STRING, &unique, DBUS_TYPE_INVALID))
      owner = unique;
    dbus_message_unref(reply);
  }
  return owner;
}

pid_t PidOf(DBusConnection* bus, const std::string& unique) {
  DBusMessage* call =
      dbus_message_new_method_call("org.freedesktop.DBus", "/org/freedesktop/DBus",
                                   "org.freedesktop.DBus", "GetConnectionUnixProcessID");
  const char* name = unique.c_str();
  dbus_message_append_args(call, DBUS_TYPE_STRING, &name, DBUS_TYPE_INVALID);
  DBusMessage* reply = dbus_connection_send_with_reply_and_block(bus, call, 1000, nullptr);
  dbus_message_unref(call);
  dbus_uint32_t pid = 0;
  if (reply) {
    dbus_message_get_args(reply, nullptr, DBUS_TYPE_UINT32, &pid, DBUS_TYPE_INVALID);
    dbus_message_unref(reply);
  }
  return static_cast<pid_t>(pid);
}

// Polls until `holds` is true of the name's owner, for at most ten seconds.
template <typename Holds>
std::string WaitForOwner(DBusConnection* bus, Holds holds) {
  for (int i = 0; i < 20000; ++i) {
    const std::string owner = Owner(bus);
    if (holds(owner)) return owner;
    ::usleep(500);
  }
  Fail("the name never changed hands");
}

int WaitFor(pid_t pid) {
  int status = 0;
  ::waitpid(pid, &status, 0);
  return status;
}

}  // namespace

int main(int argc, char** argv) {
  if (argc < 5 || (std::strcmp(argv[1], "warm") != 0 && std::strcmp(argv[1], "ready") != 0)) {
    std::fprintf(stderr, "usage: %s warm|ready LANVIK SETTINGS SPARE ARGS...\n", argv[0]);
    return 2;
  }
  const bool warm = std::strcmp(argv[1], "warm") == 0;
  ::alarm(60);  // a round that never ends ends the benchmark, not the machine's patience
  DBusConnection* bus = dbus_bus_get_private(DBUS_BUS_SESSION, nullptr);
  if (!bus) Fail("no session bus");
  // The spare of `warm` is told it was started by the bus, for the call: as such a spare does,
  // it asks the bus for its successor instead of starting one itself, and this bus, which has no
  // service folders, starts none; a successor's start would otherwise fall in the timed first
  // paint (`ready` times it).
  std::vector<char*> env;
  for (char** e = environ; *e; ++e) env.push_back(*e);
  env.push_back(const_cast<char*>("DBUS_STARTER_BUS_TYPE=session"));
  env.push_back(nullptr);
  const pid_t spare = Spawn(std::vector<char*>(argv + 4, argv + argc), warm ? env.data() : environ);
  // The spare just started, by its pid: the spare of the round before may still be the owner
  // the bus names, until it has seen that one's connection close.
  const std::string first =
      WaitForOwner(bus, [&](const std::string& o) { return !o.empty() && PidOf(bus, o) == spare; });

  if (::access(argv[3], F_OK) == 0 && !lanvik::bench::DropFromPageCache(argv[3]))
    Fail("the settings file stays in the page cache");
  const double start = NowMs();
  const pid_t command = Spawn({argv[2], const_cast<char*>("--settings"), argv[3]});
  if (WaitFor(command) != 0) Fail("lanvik failed");
  double end = 0;
  if (warm) {
    WaitFor(spare);
    end = NowMs();
  } else {
    const std::string next =
        WaitForOwner(bus, [&](const std::string& o) { return !o.empty() && o != first; });
    end = NowMs();
    ::kill(PidOf(bus, next), SIGTERM);
    ::kill(spare, SIGTERM);
    WaitFor(spare);
  }
  std::printf("%.4f\n", end - start);
  return 0;
}
