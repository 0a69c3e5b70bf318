#pragma once

#include <QLibrary>
#include <QString>

/// @brief A C library opened on its first use instead of at start-up, where the loader would map it,
/// and bind every symbol of it and of the libraries it needs, before the first frame. Its functions
/// are typed by the library's own headers: `decltype(&ps_init) init; lib.resolve(init, "ps_init");`.
/// The library stays loaded once this object is gone (QLibrary unloads only when asked), so the
/// functions found stay valid for the life of the process.
class LazyLibrary {
  public:
    /// `fileName`: as the dynamic loader is to find it, e.g. "libcrypto.so.3".
    explicit LazyLibrary(const QString &fileName) : m_library(fileName) {}

    /// Sets `function` to the library's function named `symbol`; false when the library or the
    /// function is missing, and `error()` then says why. A table of functions can be looked up one by
    /// one and `error()` checked once at the end: it keeps the first failure.
    template <typename F>
    bool resolve(F *&function, const char *symbol) {
        function = reinterpret_cast<F *>(m_library.resolve(symbol));
        if (!function && m_error.isEmpty()) {
            // Qt says why a library did not load, but not which function a loaded one lacks.
            m_error =
                m_library.isLoaded()
                    ? QStringLiteral("%1 has no function %2").arg(m_library.fileName(), QLatin1String(symbol))
                    : m_library.errorString();
        }
        return function != nullptr;
    }

    /// Why the first failed lookup failed; empty while none has.
    QString error() const { return m_error; }

  private:
    QLibrary m_library;
    QString m_error;
};
