#pragma once

// An in-memory file the readers open by name, so each fuzz input costs no
// disk write.

#include "core/compression.h"

#include <cstdint>
#include <string>
#include <sys/mman.h>
#include <unistd.h>

namespace kavro::fuzz {

// The most a compressed input may inflate to in a fuzzer. Without it an
// input of a hundred bytes may inflate to the 64 MiB that the bomb guard lets
// through at any ratio, and costs a tenth of a second or more in the line
// reader and far more in a page: a corpus that keeps a few such inputs runs
// at a fraction of its rate. 1 MiB is sixteen times the largest input, so
// inflated files still outgrow the readers' first buffers, and the guard's
// refusal is still reached (only its ratio rule, past 64 MiB, is not; the
// unit tests hold that one).
constexpr std::uint64_t kInflateLimit = std::uint64_t(1) << 20;

// Made on first use, when the inflation limit is set too: every target that
// reads files reads this one.
inline int memory_file() {
    static const int fd = [] {
        set_inflate_limit(kInflateLimit);
        return ::memfd_create("kavro-fuzz", 0);
    }();
    return fd;
}

inline std::string memory_file_path() {
    return "/proc/self/fd/" + std::to_string(memory_file());
}

inline void write_memory_file(const std::uint8_t* data, std::size_t size) {
    const int fd = memory_file();
    if (::ftruncate(fd, 0) != 0) return;
    std::size_t done = 0;
    while (done < size) {
        const ssize_t n = ::pwrite(fd, data + done, size - done, static_cast<off_t>(done));
        if (n <= 0) return;
        done += static_cast<std::size_t>(n);
    }
}

} // namespace kavro::fuzz
