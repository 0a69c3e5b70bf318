/*
 * Keeps a pointer to the installed shell, without owning it, and hands out an inert default when
 * there is none.
 */
#include "platform/ShellPort.h"

namespace {
ShellPort *installed = nullptr;
}

ShellPort::~ShellPort() {
    // A shell that has been replaced leaves its successor in place.
    if (installed == this)
        installed = nullptr;
}

ShellPort &ShellPort::current() {
    static ShellPort nothing;
    return installed ? *installed : nothing;
}

void ShellPort::install(ShellPort *shell) {
    installed = shell;
}
