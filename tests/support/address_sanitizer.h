#pragma once

// GARVOK_ADDRESS_SANITIZER is 1 in a build with the address sanitizer (gcc says so with a macro,
// clang with a feature), for the tests whose measure the sanitizer changes: it reserves far more
// address space than a limit on memory allows, pads every block, and checks for leaks.
#if defined(__SANITIZE_ADDRESS__)
#define GARVOK_ADDRESS_SANITIZER 1
#elif defined(__has_feature)
#if __has_feature(address_sanitizer)
#define GARVOK_ADDRESS_SANITIZER 1
#endif
#endif
