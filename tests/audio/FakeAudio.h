#pragma once

#include "platform/AlertPlayer.h"
#include "platform/SpeechEngine.h"

#include <QSet>
#include <QStringList>
#include <QTest>

/// @brief A player that starts at once and ends a tone only when the test says so.
class FakeAlertPlayer final : public AlertPlayer {
    Q_OBJECT
  public:
    QStringList started;        // file names of the sources started, in order
    QList<double> startVolumes; // the volume in force at each start
    QSet<QString> refuse;       // file names whose start fails
    int stops = 0;
    double currentVolume = -1;
    bool playing = false;

    void setVolume(double volume) override { currentVolume = volume; }
    std::optional<QString> play(const QUrl &source) override {
        const QString name = source.fileName();
        if (refuse.contains(name)) {
            playing = false;
            return QStringLiteral("cannot open %1").arg(name);
        }
        started << name;
        sources << source;
        startVolumes << currentVolume;
        playing = true;
        return std::nullopt;
    }
    void stop() override {
        ++stops;
        playing = false;
    }

    QList<QUrl> sources;

    /// The tone playing now reaches its end.
    void endTone() {
        QVERIFY2(playing, "no tone is playing");
        playing = false;
        Q_EMIT finished();
    }
    /// The tone playing now breaks off.
    void breakTone(const QString &error) {
        QVERIFY2(playing, "no tone is playing");
        playing = false;
        Q_EMIT failed(error);
    }
};

/// @brief A speech engine that finishes a text only when the test says so.
class FakeSpeechEngine final : public SpeechEngine {
    Q_OBJECT
  public:
    QStringList said;
    QLocale language;
    double rate = 99, volume = 99;
    bool speaking = false;

    void setLanguage(const QLocale &locale) override { language = locale; }
    void setRate(double r) override { rate = r; }
    void setVolume(double v) override { volume = v; }
    void say(const QString &text) override {
        said << text;
        speaking = true;
    }
    void stop() override {
        if (speaking) {
            speaking = false;
            Q_EMIT done(false, QStringLiteral("stopped"));
        }
    }
    void finishSpeaking(bool ok = true) {
        QVERIFY2(speaking, "nothing is being spoken");
        speaking = false;
        Q_EMIT done(ok, ok ? QString() : QStringLiteral("engine broke"));
    }
};
