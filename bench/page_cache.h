// SPDX-License-Identifier: MIT
#pragma once

#include <fcntl.h>
#include <sys/mman.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cstddef>
#include <vector>

namespace lanvik::bench {

// How many pages of the open file are in the page cache.
inline size_t ResidentPages(int fd, off_t size) {
  if (size == 0) return 0;
  void* map = ::mmap(nullptr, static_cast<size_t>(size), PROT_READ, MAP_SHARED, fd, 0);
  if (map == MAP_FAILED) return static_cast<size_t>(-1);
  const long page = ::sysconf(_SC_PAGESIZE);
  std::vector<unsigned char> in((static_cast<size_t>(size) + page - 1) / page);
  const int got = ::mincore(map, static_cast<size_t>(size), in.data());
  ::munmap(map, static_cast<size_t>(size));
  if (got != 0) return static_cast<size_t>(-1);
  return static_cast<size_t>(
      std::count_if(in.begin(), in.end(), [](unsigned char c) { return (c & 1) != 0; }));
}

// Drops the file from the page cache, so that the next read of it reads the disk: written back
// first, as DONTNEED drops clean pages only. False when its pages stay (a file system with no
// disk under it, such as tmpfs, keeps them).
inline bool DropFromPageCache(const char* path) {
  const int fd = ::open(path, O_RDONLY | O_CLOEXEC);
  struct stat st {};
  if (fd < 0) return false;
  bool dropped = false;
  if (::fstat(fd, &st) == 0) {
    ::fdatasync(fd);
    for (int attempt = 0; attempt < 20 && !dropped; ++attempt) {
      ::posix_fadvise(fd, 0, 0, POSIX_FADV_DONTNEED);
      dropped = ResidentPages(fd, st.st_size) == 0;
      if (!dropped) ::usleep(1000);
    }
  }
  ::close(fd);
  return dropped;
}

}  // namespace lanvik::bench
