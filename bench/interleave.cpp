// SPDX-License-Identifier: MIT
// Times whole commands round by round, interleaved, so that drift of the machine between them
// does not count as a difference: `interleave ROUNDS WARMUP -- FLOOR ARGS... -- CMD ARGS... [--
// ...]`. Each round runs every command once, in an order that turns by one from round to round.
// Prints one JSON object: each command's median and quartiles of wall time in ms, and beside the
// floor the ratio of the medians with a 95 % interval (resampling the rounds) and the quartiles of
// the per-round ratios. hyperfine runs all rounds of one command before the next and would count
// drift; this is the small loop it does not have. A command whose first word is `@timed` times
// itself: it prints its own milliseconds as its last line (spare_probe, whose set-up is no part
// of the time).
#include <spawn.h>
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

// The wall time of one run, from the spawn to the end of the wait, or the time a self-timed
// command prints; exits when the command fails.
double RunOnce(std::vector<char*>& command) {
  const bool timed = std::strcmp(command[0], "@timed") == 0;
  char** argv = command.data() + (timed ? 1 : 0);
  int out[2] = {-1, -1};
  posix_spawn_file_actions_t actions;
  ::posix_spawn_file_actions_init(&actions);
  if (timed) {
    if (::pipe(out) != 0) std::exit(2);
    ::posix_spawn_file_actions_adddup2(&actions, out[1], STDOUT_FILENO);
    ::posix_spawn_file_actions_addclose(&actions, out[0]);
  }
  const double start = NowMs();
  pid_t pid = -1;
  if (::posix_spawn(&pid, argv[0], &actions, nullptr, argv, environ) != 0) {
    std::fprintf(stderr, "interleave: cannot start %s\n", command[0]);
    std::exit(2);
  }
  ::posix_spawn_file_actions_destroy(&actions);
  std::string printed;
  if (timed) {
    ::close(out[1]);
    char buffer[256];
    for (ssize_t n; (n = ::read(out[0], buffer, sizeof buffer)) > 0;) printed.append(buffer, n);
    ::close(out[0]);
  }
  int status = 0;
  ::waitpid(pid, &status, 0);
  const double end = NowMs();
  if (!WIFEXITED(status) || WEXITSTATUS(status) != 0) {
    std::fprintf(stderr, "interleave: %s failed (status %d)\n", argv[0], status);
    std::exit(2);
  }
  if (timed) {
    const size_t last = printed.find_last_of('\n', printed.size() >= 2 ? printed.size() - 2 : 0);
    return std::atof(printed.c_str() + (last == std::string::npos ? 0 : last + 1));
  }
  return end - start;
}

double Quantile(std::vector<double> v, double q) {
  std::sort(v.begin(), v.end());
  const double at = q * static_cast<double>(v.size() - 1);
  const size_t low = static_cast<size_t>(at);
  const size_t high = std::min(low + 1, v.size() - 1);
  return v[low] + (v[high] - v[low]) * (at - static_cast<double>(low));
}

}  // namespace

int main(int argc, char** argv) {
  if (argc < 6 || std::strcmp(argv[3], "--") != 0) {
    std::fprintf(stderr, "usage: %s ROUNDS WARMUP -- FLOOR ARGS... -- CMD ARGS... [-- ...]\n",
                 argv[0]);
    return 2;
  }
  const int rounds = std::atoi(argv[1]);
  const int warmup = std::atoi(argv[2]);
  std::vector<std::vector<char*>> commands;
  for (int i = 3; i < argc; ++i) {
    if (std::strcmp(argv[i], "--") == 0) {
      commands.emplace_back();
    } else {
      commands.back().push_back(argv[i]);
    }
  }
  for (auto& c : commands) c.push_back(nullptr);
  const size_t n = commands.size();
  std::vector<std::vector<double>> times(n);
  for (int r = -warmup; r < rounds; ++r) {
    for (size_t k = 0; k < n; ++k) {
      const size_t which = (k + static_cast<size_t>(r + warmup)) % n;
      const double t = RunOnce(commands[which]);
      if (r >= 0) times[which].push_back(t);
    }
  }
  std::mt19937 random(19);
  std::uniform_int_distribution<size_t> pick(0, static_cast<size_t>(rounds) - 1);
  std::printf("{\"rounds\": %d, \"commands\": [\n", rounds);
  for (size_t c = 0; c < n; ++c) {
    std::string name;
    for (char* a : commands[c]) {
      if (a == nullptr) break;
      if (!name.empty()) name += ' ';
      name += a;
    }
    std::printf("  {\"command\": \"%s\", \"median\": %.4f, \"q1\": %.4f, \"q3\": %.4f",
                name.c_str(), Quantile(times[c], 0.5), Quantile(times[c], 0.25),
                Quantile(times[c], 0.75));
    if (c > 0) {
      std::vector<double> perRound(static_cast<size_t>(rounds));
      for (size_t r = 0; r < perRound.size(); ++r) perRound[r] = times[c][r] / times[0][r];
      // The interval of the ratio of medians: the rounds resampled with replacement, whole
      // rounds at a time, so that each ratio still compares runs made side by side.
      std::vector<double> ratios;
      std::vector<double> a(perRound.size()), b(perRound.size());
      for (int s = 0; s < 2000; ++s) {
        for (size_t r = 0; r < a.size(); ++r) {
          const size_t i = pick(random);
          a[r] = times[c][i];
          b[r] = times[0][i];
        }
        ratios.push_back(Quantile(a, 0.5) / Quantile(b, 0.5));
      }
      std::printf(
          ", \"ratio\": %.4f, \"ratio_low\": %.4f, \"ratio_high\": %.4f, \"round_ratio_q1\": %.4f, "
          "\"round_ratio_q3\": %.4f",
          Quantile(times[c], 0.5) / Quantile(times[0], 0.5), Quantile(ratios, 0.025),
          Quantile(ratios, 0.975), Quantile(perRound, 0.25), Quantile(perRound, 0.75));
    }
    std::printf("}%s\n", c + 1 < n ? "," : "");
  }
  std::printf("]}\n");
  return 0;
}
