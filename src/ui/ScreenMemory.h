#pragma once

#include <QObject>
#include <QTimer>
#include <QtQml/qqmlregistration.h>

/// @brief Gives back what a closed screen held. The screen's objects are deleted from the event
/// loop; a moment later the JavaScript heap is collected, the engine drops the compiled screens no
/// screen uses any more, and the allocator returns its free pages to the system. Without it a
/// screen opened once kept most of its memory all day.
class ScreenMemory : public QObject {
    Q_OBJECT
    QML_ELEMENT
    QML_SINGLETON
  public:
    explicit ScreenMemory(QObject *parent = nullptr);
    /// A screen was destroyed; several in a row are given back once.
    Q_INVOKABLE void screenClosed();
    /// What screenClosed() does when its moment comes.
    void giveBack();

  Q_SIGNALS:
    /// giveBack() has run.
    void givenBack();

  private:
    QTimer m_later;
};
