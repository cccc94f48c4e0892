// A block too large to be had is a null pointer that the program turns into "out of memory", and the tests
// hold it to that under AddressSanitizer too, whose own default would end the process at the request.

#if defined(__SANITIZE_ADDRESS__)
#define TESTS_UNDER_ASAN 1
#elif defined(__has_feature)
#if __has_feature(address_sanitizer)
#define TESTS_UNDER_ASAN 1
#endif
#endif

#ifdef TESTS_UNDER_ASAN
extern "C" char const* __asan_default_options() { return "allocator_may_return_null=1"; }
#endif
