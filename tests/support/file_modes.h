// Checks that file modes refuse a write, made where the modes bind even
// when the suite runs as root: in a forked child that has given up the
// capabilities that let root past them (CAP_DAC_OVERRIDE and
// CAP_DAC_READ_SEARCH). The child's failures are printed there and fail
// the case here.
#pragma once

#include <gtest/gtest.h>
#include <linux/capability.h>
#include <sys/syscall.h>
#include <unistd.h>

#include <cstdint>
#include <functional>

#include "support/child_process.h"

namespace tolvanix::test {

// Drops the two capabilities from this process for good (effective,
// permitted and inheritable); true when they are gone.
inline bool DropFileModeOverride() {
    __user_cap_header_struct header{_LINUX_CAPABILITY_VERSION_3, 0};
    __user_cap_data_struct data[_LINUX_CAPABILITY_U32S_3]{};
    if (::syscall(SYS_capget, &header, data) != 0) return false;
    for (const int cap : {CAP_DAC_OVERRIDE, CAP_DAC_READ_SEARCH}) {
        const std::uint32_t bit = std::uint32_t{1} << (cap % 32);
        __user_cap_data_struct& word = data[cap / 32];
        word.effective &= ~bit;
        word.permitted &= ~bit;
        word.inheritable &= ~bit;
    }
    if (::syscall(SYS_capset, &header, data) != 0) return false;
    __user_cap_data_struct now[_LINUX_CAPABILITY_U32S_3]{};
    if (::syscall(SYS_capget, &header, now) != 0) return false;
    for (const int cap : {CAP_DAC_OVERRIDE, CAP_DAC_READ_SEARCH}) {
        if (now[cap / 32].effective & (std::uint32_t{1} << (cap % 32))) return false;
    }
    return true;
}

// Runs checks (gtest assertions) in a child bound by the file modes.
inline void WhereFileModesBind(const std::function<void()>& checks) {
    const ::testing::TestResult* result = ::testing::UnitTest::GetInstance()->current_test_info()->result();
    const int partsBefore = result->total_part_count();
    ForkedChild child([&] {
        if (!DropFileModeOverride()) {
            ADD_FAILURE() << "the capabilities that pass file modes could not be dropped";
            return 2;
        }
        checks();
        for (int i = partsBefore; i < result->total_part_count(); ++i) {
            if (result->GetTestPartResult(i).failed()) return 1;
        }
        return 0;
    });
    ASSERT_TRUE(child.Started());
    EXPECT_EQ(child.Wait(), 0) << "the checks bound by the file modes failed (above)";
}

}  // namespace tolvanix::test
