// The atomic writes that reach their files within one scope, counted at
// their renames; from a chosen write on they fail, as when the process is
// ended there.
#pragma once

#include <cerrno>
#include <climits>
#include <cstdio>

#include <unistd.h>

#include "platform/files/atomic_file.h"

namespace tolvanix::test {

class DiskWrites {
  public:
    // `allowed`: how many writes reach their files before the rest fail.
    explicit DiskWrites(int allowed = INT_MAX) {
        allowed_ = allowed;
        count_ = 0;
        saved_ = platform::SetDiskCalls({&::fsync, &Rename});
    }
    ~DiskWrites() { platform::SetDiskCalls(saved_); }
    DiskWrites(const DiskWrites&) = delete;
    DiskWrites& operator=(const DiskWrites&) = delete;

    // The writes that reached their files so far.
    int Count() const { return count_; }

  private:
    static int Rename(const char* from, const char* to) {
        if (count_ >= allowed_) {
            errno = EIO;
            return -1;
        }
        ++count_;
        return std::rename(from, to);
    }
    static inline int allowed_ = 0;
    static inline int count_ = 0;
    platform::DiskCalls saved_{};
};

}  // namespace tolvanix::test
