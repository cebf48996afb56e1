// A long match in the replay runner: more than a thousand runs end normally, on a stack that
// does not grow and without a single heap allocation from the first frame to the verdict.
// This binary replaces the global allocation functions to count every allocation.

#include <gtest/gtest.h>

#include <atomic>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <new>
#include <string>
#include <string_view>

#include "platform/hosts/headless/headless_host.h"
#include "platform/session/script/replay_script.h"
#include "programs/garvok-replay/replay_runner.h"
#include "tests/support/match_scripts.h"

namespace {

std::atomic<std::size_t> allocations{0};

void* allocate(std::size_t size, std::size_t alignment) {
    allocations.fetch_add(1, std::memory_order_relaxed);
    if (size == 0) {
        size = 1;
    }
    if (alignment <= alignof(std::max_align_t)) {
        return std::malloc(size);
    }
    return std::aligned_alloc(alignment, (size + alignment - 1) / alignment * alignment);
}

void* allocate_or_throw(std::size_t size, std::size_t alignment) {
    if (void* memory = allocate(size, alignment)) {
        return memory;
    }
    throw std::bad_alloc();
}

}  // namespace

void* operator new(std::size_t size) {
    return allocate_or_throw(size, 0);
}
void* operator new[](std::size_t size) {
    return allocate_or_throw(size, 0);
}
void* operator new(std::size_t size, std::align_val_t alignment) {
    return allocate_or_throw(size, static_cast<std::size_t>(alignment));
}
void* operator new[](std::size_t size, std::align_val_t alignment) {
    return allocate_or_throw(size, static_cast<std::size_t>(alignment));
}
void* operator new(std::size_t size, const std::nothrow_t&) noexcept {
    return allocate(size, 0);
}
void* operator new[](std::size_t size, const std::nothrow_t&) noexcept {
    return allocate(size, 0);
}
void operator delete(void* memory) noexcept {
    std::free(memory);
}
void operator delete[](void* memory) noexcept {
    std::free(memory);
}
void operator delete(void* memory, std::size_t) noexcept {
    std::free(memory);
}
void operator delete[](void* memory, std::size_t) noexcept {
    std::free(memory);
}
void operator delete(void* memory, std::align_val_t) noexcept {
    std::free(memory);
}
void operator delete[](void* memory, std::align_val_t) noexcept {
    std::free(memory);
}
void operator delete(void* memory, std::size_t, std::align_val_t) noexcept {
    std::free(memory);
}
void operator delete[](void* memory, std::size_t, std::align_val_t) noexcept {
    std::free(memory);
}

namespace garvok {
namespace {

// Watches the log without allocating: the allocation count at the first frame and at the last
// key, the crashes (seven four-tick noise tones each) and the stack's depth at every frame tone.
class WatchingLog final : public ReplayLog {
public:
    explicit WatchingLog(std::uintptr_t stack_base) : stack_base_(stack_base) {}

    void line(Nanoseconds /*at*/, std::string_view text) override {
        const std::size_t now = allocations.load(std::memory_order_relaxed);
        if (text.starts_with("tone 20000 ")) {
            if (!playing) {
                playing = true;
                at_first_frame = now;
            }
            const auto frame = reinterpret_cast<std::uintptr_t>(__builtin_frame_address(0));
            const std::uintptr_t depth = stack_base_ - frame;
            std::uintptr_t& deepest = crashes() < kEarlyRuns ? deepest_early : deepest_late;
            deepest = std::max(deepest, depth);
        } else if (text.starts_with("tone ") && text.ends_with(" 132")) {
            ++noise_tones;
        } else if (text.starts_with("key ")) {
            at_last_key = now;
        } else if (text.starts_with("exit ")) {
            exited = text == "exit 0";
        }
    }

    std::size_t crashes() const { return noise_tones / 7; }

    static constexpr std::size_t kEarlyRuns = 20;
    bool playing = false;
    bool exited = false;
    std::size_t at_first_frame = 0;
    std::size_t at_last_key = 0;
    std::size_t noise_tones = 0;
    std::uintptr_t deepest_early = 0;
    std::uintptr_t deepest_late = 0;

private:
    std::uintptr_t stack_base_;
};

// Ninety minutes of play, stopped a minute after the verdict's key if the match has not ended.
std::string long_match_script() {
    constexpr int kMinutes = 90;
    return test::lane_changing_match(kMinutes) + "stop " +
           std::to_string((kMinutes + 1) * 60 * 1000) + "\n";
}

TEST(LongMatch, ThousandsOfRunsEndNormallyOnAConstantStackWithoutAllocating) {
    const ReplayScript script = parse_replay_script(long_match_script(), "long match");
    WatchingLog log(reinterpret_cast<std::uintptr_t>(__builtin_frame_address(0)));
    const int status = run_replay(script, log);
    EXPECT_EQ(status, 0);
    EXPECT_TRUE(log.exited);
    EXPECT_GE(log.crashes(), 1000u);
    ASSERT_TRUE(log.playing);
    EXPECT_EQ(log.at_last_key - log.at_first_frame, 0u) << "allocations during play";
    // Steps that called each other would deepen the stack by at least a frame a run, tens of
    // kilobytes over a thousand runs; the dispatcher keeps it where the first runs had it.
    EXPECT_GT(log.deepest_early, 0u);
    EXPECT_LE(log.deepest_late, log.deepest_early + 256) << "stack grew";
}

}  // namespace
}  // namespace garvok
