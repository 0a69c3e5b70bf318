#pragma once

#include <QApplication>

/// @brief The application object. An exception escaping any event handler or slot ends up on the
/// failure screen instead of terminating the process.
class MendoraApplication : public QApplication {
  public:
    MendoraApplication(int &argc, char **argv);
    bool notify(QObject *receiver, QEvent *event) override;
};
