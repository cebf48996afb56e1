#pragma once

#include <type_traits>

namespace garvok {

// std::bit_cast, which not every standard library in use has yet (the browser build's does not):
// the compiler's own builtin, which both g++ and clang provide.
template <class To, class From>
requires(sizeof(To) == sizeof(From) && std::is_trivially_copyable_v<To> &&
         std::is_trivially_copyable_v<From>) constexpr To bit_cast(const From& from) noexcept {
    return __builtin_bit_cast(To, from);
}

}  // namespace garvok
