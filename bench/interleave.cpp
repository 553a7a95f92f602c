// SPDX-License-Identifier: MIT
// Times whole commands round by round, interleaved, so that drift of the machine between them
// does not count as a difference: `interleave ROUNDS WARMUP -- CMD ARGS... [-- CMD ARGS...]`.
// Each round runs every command once, in an order that turns by one from round to round. Prints
// one JSON object: each command's median and quartiles of wall time in ms, the median of its peak
// resident memory in kB, and beside each of its floors the ratio of the medians with a 95 %
// interval (resampling whole rounds), the quartiles of the per-round ratios, the difference of
// the medians and the ratio of the peak memories. hyperfine runs all rounds of one command before
// the next and would count drift; this is the small loop it does not have.
//
// A command starts with any of these words, which are not run:
//   @vs=I[,J...]  its floors, by the commands' positions (0 when none is given; the first
//                 command's floor is none);
//   @cold=FILE    FILE is dropped from the page cache before each run (the run is refused when
//                 its pages stay), so that the run reads it from the disk;
//   @env=NAME=VALUE  the command runs with this variable;
//   @timed        the command times itself: it prints its own milliseconds as its last line
//                 (spare_probe, whose set-up is no part of the time); it has no memory figure.
#include "page_cache.h"

#include <spawn.h>
#include <sys/resource.h>
#include <sys/wait.h>
#include <time.h>
#include <unistd.h>

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <random>
#include <string>
#include <vector>

extern char** environ;

namespace {

double NowMs() {
  timespec t{};
  ::clock_gettime(CLOCK_MONOTONIC, &t);
  return static_cast<double>(t.tv_sec) * 1e3 + static_cast<double>(t.tv_nsec) / 1e6;
}

[[noreturn]] void Fail(const std::string& what) {
  std::fprintf(stderr, "interleave: %s\n", what.c_str());
  std::exit(2);
}

struct Command {
  std::vector<char*> argv;  // null-terminated
  std::vector<size_t> floors;
  std::vector<std::string> cold;
  std::vector<std::string> environment;  // NAME=VALUE, over the inherited ones
  bool timed = false;
  std::vector<char*> env;  // null-terminated, made once
  std::vector<double> times;
  std::vector<double> memory;
};

void DropFromPageCache(const std::string& path) {
  if (!lanvik::bench::DropFromPageCache(path.c_str()))
    Fail(path + " stays in the page cache (a file system without a disk under it?)");
}

// The wall time of one run, from the spawn to the end of the wait, or the time a self-timed
// command prints, and its peak memory in kB; exits when the command fails.
std::pair<double, double> RunOnce(Command& c) {
  for (const std::string& file : c.cold) DropFromPageCache(file);
  int out[2] = {-1, -1};
  posix_spawn_file_actions_t actions;
  ::posix_spawn_file_actions_init(&actions);
  if (c.timed) {
    if (::pipe(out) != 0) Fail("no pipe");
    ::posix_spawn_file_actions_adddup2(&actions, out[1], STDOUT_FILENO);
    ::posix_spawn_file_actions_addclose(&actions, out[0]);
  }
  const double start = NowMs();
  pid_t pid = -1;
  if (::posix_spawn(&pid, c.argv[0], &actions, nullptr, c.argv.data(), c.env.data()) != 0)
    Fail(std::string("cannot start ") + c.argv[0]);
  ::posix_spawn_file_actions_destroy(&actions);
  std::string printed;
  if (c.timed) {
    ::close(out[1]);
    char buffer[256];
    for (ssize_t n; (n = ::read(out[0], buffer, sizeof buffer)) > 0;) printed.append(buffer, n);
    ::close(out[0]);
  }
  int status = 0;
  rusage usage{};
  ::wait4(pid, &status, 0, &usage);
  const double end = NowMs();
  if (!WIFEXITED(status) || WEXITSTATUS(status) != 0)
    Fail(std::string(c.argv[0]) + " failed (status " + std::to_string(status) + ")");
  if (c.timed) {
    const size_t last = printed.find_last_of('\n', printed.size() >= 2 ? printed.size() - 2 : 0);
    return {std::atof(printed.c_str() + (last == std::string::npos ? 0 : last + 1)), 0};
  }
  return {end - start, static_cast<double>(usage.ru_maxrss)};
}

double Quantile(std::vector<double> v, double q) {
  std::sort(v.begin(), v.end());
  const double at = q * static_cast<double>(v.size() - 1);
  const size_t low = static_cast<size_t>(at);
  const size_t high = std::min(low + 1, v.size() - 1);
  return v[low] + (v[high] - v[low]) * (at - static_cast<double>(low));
}

std::string Escaped(const std::string& s) {
  std::string e;
  for (char ch : s) {
    if (ch == '"' || ch == '\\') e += '\\';
    e += ch;
  }
  return e;
}

}  // namespace

int main(int argc, char** argv) {
  if (argc < 5 || std::strcmp(argv[3], "--") != 0) {
    std::fprintf(stderr, "usage: %s ROUNDS WARMUP -- CMD ARGS... [-- CMD ARGS...]\n", argv[0]);
    return 2;
  }
  const int rounds = std::atoi(argv[1]);
  const int warmup = std::atoi(argv[2]);
  std::vector<Command> commands;
  bool words = false;  // still reading a command's leading words
  for (int i = 3; i < argc; ++i) {
    const std::string a = argv[i];
    if (a == "--") {
      commands.emplace_back();
      words = true;
      continue;
    }
    Command& c = commands.back();
    if (words && a.rfind("@vs=", 0) == 0) {
      for (size_t at = 4; at < a.size();) {
        const size_t comma = std::min(a.find(',', at), a.size());
        c.floors.push_back(std::stoul(a.substr(at, comma - at)));
        at = comma + 1;
      }
    } else if (words && a.rfind("@cold=", 0) == 0) {
      c.cold.push_back(a.substr(6));
    } else if (words && a.rfind("@env=", 0) == 0) {
      c.environment.push_back(a.substr(5));
    } else if (words && a == "@timed") {
      c.timed = true;
    } else {
      words = false;
      c.argv.push_back(argv[i]);
    }
  }
  if (rounds < 1) Fail("no rounds");
  for (size_t k = 0; k < commands.size(); ++k) {
    Command& c = commands[k];
    if (c.argv.empty()) Fail("an empty command");
    c.argv.push_back(nullptr);
    if (c.floors.empty() && k > 0) c.floors.push_back(0);
    for (size_t f : c.floors) {
      if (f >= commands.size() || f == k) Fail("a floor that is no other command");
    }
    for (char** e = environ; *e; ++e) {
      const char* eq = std::strchr(*e, '=');
      const size_t name = eq ? static_cast<size_t>(eq - *e) + 1 : std::strlen(*e);
      const bool replaced =
          std::any_of(c.environment.begin(), c.environment.end(),
                      [&](const std::string& v) { return v.compare(0, name, *e, name) == 0; });
      if (!replaced) c.env.push_back(*e);
    }
    for (std::string& v : c.environment) c.env.push_back(v.data());
    c.env.push_back(nullptr);
  }
  const size_t n = commands.size();
  for (int r = -warmup; r < rounds; ++r) {
    for (size_t k = 0; k < n; ++k) {
      Command& c = commands[(k + static_cast<size_t>(r + warmup)) % n];
      const auto [time, memory] = RunOnce(c);
      if (r < 0) continue;
      c.times.push_back(time);
      c.memory.push_back(memory);
    }
  }
  std::mt19937 random(19);
  std::uniform_int_distribution<size_t> pick(0, static_cast<size_t>(rounds) - 1);
  std::printf("{\"rounds\": %d, \"commands\": [\n", rounds);
  for (size_t k = 0; k < n; ++k) {
    const Command& c = commands[k];
    std::string name;
    for (char* a : c.argv) {
      if (a == nullptr) break;
      if (!name.empty()) name += ' ';
      name += a;
    }
    const double median = Quantile(c.times, 0.5);
    std::printf(
        "  {\"command\": \"%s\", \"median\": %.4f, \"q1\": %.4f, \"q3\": %.4f, \"memory\": %.0f, "
        "\"vs\": [",
        Escaped(name).c_str(), median, Quantile(c.times, 0.25), Quantile(c.times, 0.75),
        Quantile(c.memory, 0.5));
    for (size_t fi = 0; fi < c.floors.size(); ++fi) {
      const Command& floor = commands[c.floors[fi]];
      const double floorMedian = Quantile(floor.times, 0.5);
      std::vector<double> perRound(static_cast<size_t>(rounds));
      for (size_t r = 0; r < perRound.size(); ++r) perRound[r] = c.times[r] / floor.times[r];
      // The interval of the ratio of medians: the rounds resampled with replacement, whole
      // rounds at a time, so that each ratio still compares runs made side by side.
      std::vector<double> ratios;
      std::vector<double> a(perRound.size()), b(perRound.size());
      for (int s = 0; s < 2000; ++s) {
        for (size_t r = 0; r < a.size(); ++r) {
          const size_t i = pick(random);
          a[r] = c.times[i];
          b[r] = floor.times[i];
        }
        ratios.push_back(Quantile(a, 0.5) / Quantile(b, 0.5));
      }
      const double floorMemory = Quantile(floor.memory, 0.5);
      std::printf(
          "%s{\"floor\": %zu, \"floor_median\": %.4f, \"ratio\": %.4f, \"ratio_low\": %.4f, "
          "\"ratio_high\": %.4f, \"round_ratio_q1\": %.4f, \"round_ratio_q3\": %.4f, "
          "\"difference\": %.4f, \"memory_ratio\": %.4f}",
          fi > 0 ? ", " : "", c.floors[fi], floorMedian, median / floorMedian,
          Quantile(ratios, 0.025), Quantile(ratios, 0.975), Quantile(perRound, 0.25),
          Quantile(perRound, 0.75), median - floorMedian,
          floorMemory > 0 ? Quantile(c.memory, 0.5) / floorMemory : 0.0);
    }
    std::printf("]}%s\n", k + 1 < n ? "," : "");
  }
  std::printf("]}\n");
  return 0;
}
