#pragma once
// Instruction sets that picture loops choose between at run time; the build targets plain x86-64.

namespace platform {

inline bool HasSsse3()
{
#if defined(__x86_64__) && defined(__GNUC__)
    static const bool supported = __builtin_cpu_supports("ssse3");
    return supported;
#else
    return false;
#endif
}

inline bool HasAvx2()
{
#if defined(__x86_64__) && defined(__GNUC__)
    static const bool supported = __builtin_cpu_supports("avx2");
    return supported;
#else
    return false;
#endif
}

}  // namespace platform
