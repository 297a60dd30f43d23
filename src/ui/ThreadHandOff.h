#pragma once

#if defined(__SANITIZE_THREAD__)
#include <sanitizer/tsan_interface.h>
#endif

namespace zelmora {

// Qt hands a posted event or a queued call to the window's thread under a
// lock inside its own library, which ThreadSanitizer does not see. The
// sending thread marks the end of what it made for the window, the window's
// thread marks taking it (both with the same token), so that the hand-off
// counts as the synchronisation it is and only real races are reported.
// Nothing in other builds.
inline void MarkHandedOver([[maybe_unused]] const void* token)
{
#if defined(__SANITIZE_THREAD__)
    __tsan_release(const_cast<void*>(token));
#endif
}

inline void MarkTakenOver([[maybe_unused]] const void* token)
{
#if defined(__SANITIZE_THREAD__)
    __tsan_acquire(const_cast<void*>(token));
#endif
}

} // namespace zelmora
