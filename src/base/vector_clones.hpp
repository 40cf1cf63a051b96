#pragma once

// Hot loops are built with -O3 so they vectorise; on x86-64 a second copy for
// AVX2 is chosen at load time where the processor has it. A build can leave
// the AVX2 copy out (PARENTMATCH_NO_VECTOR_CLONES), so that the baseline copy
// is tested too; ThreadSanitizer cannot run the load-time choice.
#if defined(__has_feature)
#if __has_feature(thread_sanitizer)
#define PARENTMATCH_NO_VECTOR_CLONES
#endif
#endif
#if defined(__SANITIZE_THREAD__)
#define PARENTMATCH_NO_VECTOR_CLONES
#endif
#if defined(__x86_64__) && defined(__GNUC__) && !defined(PARENTMATCH_NO_VECTOR_CLONES)
#define PARENTMATCH_VECTOR_CLONES __attribute__((target_clones("avx2", "default")))
#else
#define PARENTMATCH_VECTOR_CLONES
#endif
