#pragma once

#include <array>
#include <cstddef>

namespace garvok {

// A fixed ring of up to N values, oldest first, that never allocates: the keyboard's type-ahead
// buffer, the sounds handed to the audio callback and those it holds, a window of the last
// measures. Index 0 is the oldest value held.
template <typename T, std::size_t N>
class RingBuffer {
public:
    static constexpr std::size_t kCapacity = N;

    // Adds a value after the newest; false, and nothing changes, when N values are held.
    bool push(const T& value) {
        if (full()) {
            return false;
        }
        slots_[(first_ + count_) % N] = value;
        ++count_;
        return true;
    }
    // Adds a value after the newest, dropping the oldest when N values are held.
    void push_dropping_oldest(const T& value) {
        if (full()) {
            pop_front();
        }
        push(value);
    }
    // Forgets the oldest value; there must be one.
    void pop_front() {
        first_ = (first_ + 1) % N;
        --count_;
    }
    // Keeps only the oldest `count` values.
    void keep_oldest(std::size_t count) {
        if (count < count_) {
            count_ = count;
        }
    }
    void clear() {
        first_ = 0;
        count_ = 0;
    }

    T& operator[](std::size_t i) { return slots_[(first_ + i) % N]; }
    const T& operator[](std::size_t i) const { return slots_[(first_ + i) % N]; }
    const T& front() const { return (*this)[0]; }

    std::size_t size() const { return count_; }
    bool empty() const { return count_ == 0; }
    bool full() const { return count_ == N; }

private:
    std::array<T, N> slots_{};
    std::size_t first_ = 0;
    std::size_t count_ = 0;
};

}  // namespace garvok
