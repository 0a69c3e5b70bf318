#pragma once

#include "ViewHarness.h"

#include <QObject>
#include <QQuickItem>
#include <QQuickWindow>

/// @brief What every view test shares: the window on show and its items by object name.
class ViewTest : public QObject {
  protected:
    QQuickWindow *window = nullptr;

    QQuickItem *item(const char *name) { return ViewHarness::find(window, QString::fromLatin1(name)); }
    QString text(const char *name) { return item(name)->property("text").toString(); }
};
