/*
 * Finds the media library on disk, opens it through LazyLibrary and keeps the outcome for the
 * whole process.
 */
#include "platform/LazyLibrary.h"
#include "platform/media/MediaModule.h"

#include <QCoreApplication>
#include <QFileInfo>

const media::Module *media::openModule(const QString &path, QString *error) {
    LazyLibrary library(path);
    const Module *(*entry)() = nullptr;
    // The error text is copied out here because `library` is local to this call.
    if (!library.resolve(entry, "mendora_media")) {
        if (error)
            *error = library.error();
        return nullptr;
    }
    return entry();
}

const media::Module *media::module(QString *error) {
    struct Loaded {
        const Module *module = nullptr;
        QString error;
    };
    // A local static is initialised once, even under concurrent first calls, so a failed opening
    // is remembered too: later callers get the stored text, not another try.
    static const Loaded loaded = [] {
        // Beside the executable once installed; where the build wrote it when run from the build.
        QString path = QCoreApplication::applicationDirPath() + QStringLiteral("/" MENDORA_MEDIA_FILE);
        if (!QFileInfo::exists(path))
            path = QStringLiteral(MENDORA_MEDIA_BUILD_PATH);
        Loaded result;
        result.module = openModule(path, &result.error);
        return result;
    }();
    if (!loaded.module && error)
        *error = loaded.error;
    return loaded.module;
}
