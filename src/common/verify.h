#pragma once
// What a shortcut relies on, checked where it relies on it: VERIFY(premise). The test and fuzz builds
// (APP_CHECKS) check every premise, and a false one ends the process at once, loudly, for it is a fault
// of the program, never of its input. A release leaves the check out, so that the hot paths it sits on
// cost nothing more; the compiler still reads the premise, so it cannot rot.

namespace common {

[[noreturn]] void verify_failed(char const* premise, char const* file, int line) noexcept;

}  // namespace common

#ifdef APP_CHECKS
#define VERIFY(premise) ((premise) ? void(0) : ::common::verify_failed(#premise, __FILE__, __LINE__))
#else
#define VERIFY(premise) ((void)sizeof(!(premise)))
#endif
