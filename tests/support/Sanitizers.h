#pragma once

// ZELMORA_TEST_ADDRESS_SANITIZER is 1 in the AddressSanitizer tree, by g++'s
// macro or clang's feature test.
#if defined(__SANITIZE_ADDRESS__)
#define ZELMORA_TEST_ADDRESS_SANITIZER 1
#elif defined(__has_feature)
#if __has_feature(address_sanitizer)
#define ZELMORA_TEST_ADDRESS_SANITIZER 1
#endif
#endif

// ZELMORA_TEST_THREAD_SANITIZER is 1 in the ThreadSanitizer tree, likewise.
#if defined(__SANITIZE_THREAD__)
#define ZELMORA_TEST_THREAD_SANITIZER 1
#elif defined(__has_feature)
#if __has_feature(thread_sanitizer)
#define ZELMORA_TEST_THREAD_SANITIZER 1
#endif
#endif
