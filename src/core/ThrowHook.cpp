// Records the stack at every C++ throw by wrapping the runtime's __cxa_throw; the real function is
// looked up once with dlsym(RTLD_NEXT). <cxxabi.h> is not included: it declares __cxa_throw with
// another signature than the compiler's built-in one used here.
#include "core/ThrowTrace.h"

#include <dlfcn.h>

extern "C" {
// The compiler's own declaration types the type_info pointer as void *.
using CxaThrow = void (*)(void *, void *, void (*)(void *));

[[noreturn]] void __cxa_throw(void *thrown, void *type, void (*destroy)(void *)) {
    static auto real = reinterpret_cast<CxaThrow>(dlsym(RTLD_NEXT, "__cxa_throw"));
    ThrowTrace::recordThrow();
    real(thrown, type, destroy);
    __builtin_unreachable();
}
}
