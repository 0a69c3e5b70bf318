#pragma once

#include "platform/FileSharer.h"

/// The share facility as the tests see it: what it was handed and asked, and its answers.
struct RecordingSharer : FileSharer {
    struct Shared {
        QString path, mimeType, text;
    };
    QList<Shared> shared;
    QString answer;            // "" shares
    QList<QStringList> asked;  // the save dialog's suggested name, then its filters
    QString chosenPath;        // "" cancels the save dialog
    QList<QStringList> opened; // the open dialog's title, then its filters
    QString openPath;          // "" cancels the open dialog

    QCoro::Task<QString> share(QString path, QString mimeType, QString text) override {
        shared << Shared{path, mimeType, text};
        co_return QString(answer); // a copy: co_return of a member would move it away
    }
    QCoro::Task<QString> chooseSavePath(QString suggestedName, QStringList nameFilters) override {
        asked << (QStringList{suggestedName} + nameFilters);
        co_return QString(chosenPath);
    }
    QCoro::Task<QString> chooseOpenPath(QString title, QStringList nameFilters) override {
        opened << (QStringList{title} + nameFilters);
        co_return QString(openPath);
    }
};
