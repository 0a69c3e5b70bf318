#pragma once

#include <QApplication>
#include <QTemporaryDir>
#include <QtTest>
#include <memory>

/// @brief Gives a test process its own settings, data and runtime folders, so no test sees the
/// developer's settings or another test's. Call before the application object exists.
void isolateTestEnvironment();

/// Files under the test's own settings, cache and runtime folders whose bytes contain the text.
QStringList filesContaining(const QByteArray &needle);

/// Clears every stored preference (between test functions).
void clearPreferences();

/// Builds the application object the client uses (Material style, embedded fonts).
std::unique_ptr<QApplication> makeTestApplication(int &argc, char **argv);

/// Runs a test class; the test object is built after the application object, so it may hold
/// engines and windows.
#define MENDORA_TEST_MAIN(TestClass)                                                                         \
    int main(int argc, char **argv) {                                                                        \
        isolateTestEnvironment();                                                                            \
        auto app = makeTestApplication(argc, argv);                                                          \
        TestClass test;                                                                                      \
        return QTest::qExec(&test, argc, argv);                                                              \
    }
