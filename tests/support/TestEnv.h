#pragma once

#include "core/TimeContext.h"

#include <QApplication>
#include <QTemporaryDir>
#include <QtTest>

#include <memory>
#include <type_traits>

/// @brief Gives a test process its own settings, data and runtime folders, so no test sees the
/// developer's settings or another test's. Call before the application object exists.
void isolateTestEnvironment();

/// Files under the test's own settings, cache and runtime folders whose bytes contain the text.
QStringList filesContaining(const QByteArray &needle);

/// Clears every stored preference (between test functions).
void clearPreferences();

/// Builds the application object the client uses (Material style, embedded fonts).
std::unique_ptr<QApplication> makeTestApplication(int &argc, char **argv);

/// True when the suite runs under scripts/test (MENDORA_REQUIRE_REAL_PARTS=1): a missing real part
/// (keyring, audio sink, speech engine, X server) is then a failure, not a skip. A developer running
/// one test by hand may still skip.
[[nodiscard]] bool realPartsRequired();

/// In the test function itself (QSKIP and QFAIL only leave the function they are written in): goes on
/// when the real part is there; otherwise fails under scripts/test and skips elsewhere.
#define MENDORA_REQUIRE_REAL_PART(available, what)                                                           \
    do {                                                                                                     \
        if (!(available)) {                                                                                  \
            if (realPartsRequired())                                                                         \
                QFAIL("missing real part: " what);                                                           \
            QSKIP("missing real part: " what);                                                               \
        }                                                                                                    \
    } while (false)

/// @brief Changes a value (a duration of a test's time context, say) for one scope and puts it back
/// when the scope ends, even when a check fails first and leaves the test function early.
template <typename T>
class ScopedValue {
  public:
    ScopedValue(T &target, std::type_identity_t<T> value) : m_target(target), m_saved(target) {
        m_target = value;
    }
    ~ScopedValue() { m_target = m_saved; }
    ScopedValue(const ScopedValue &) = delete;
    ScopedValue &operator=(const ScopedValue &) = delete;

  private:
    T &m_target;
    T m_saved;
};

/// Runs a test class; the test object is built after the application object, so it may hold
/// engines and windows.
#define MENDORA_TEST_MAIN(TestClass)                                                                         \
    int main(int argc, char **argv) {                                                                        \
        isolateTestEnvironment();                                                                            \
        auto app = makeTestApplication(argc, argv);                                                          \
        TestClass test;                                                                                      \
        return QTest::qExec(&test, argc, argv);                                                              \
    }
