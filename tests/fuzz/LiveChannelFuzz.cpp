// Throws mutated and random frames at the live channel's frame handler. Any crash or sanitizer
// report fails the run; so does an alert log above 200 entries.
#include "LiveTestAccess.h"
#include "board/LiveChannel.h"

#include <QCoreApplication>
#include <QRandomGenerator>
#include <QTemporaryDir>

#include <cstdio>

namespace {
// Well-formed frames that three of the four cases in main start from. They must stay valid JSON,
// because one case parses them. Ids recur on purpose of the sequence: the ACK names page 7, which
// the PAGE frame brings in, and the chat sender "d" is the device id that main gives the channel.
const char *const kSeeds[] = {
    R"({"event":"INIT","rooms":[{"id":1,"name":"Op 1","color":"#1565C0","status":"patient_seated","status_since":"2025-03-03T14:00:00Z","sticky_note":"n"},{"id":2,"name":"Op 2"}],"button_types":[{"id":10,"label":"Doctor Needed","color":"#C62828","icon":"x"}],"active_pages":[{"page_id":5,"room":"Op 2","type":"Doctor Needed","color":"#C62828","timestamp":"2025-03-03T14:00:00Z"}]})",
    R"({"event":"PAGE","page_id":7,"room":"Op 1","type":"Doctor Needed","color":"#C62828","timestamp":"2025-03-03T14:05:09Z"})",
    R"({"event":"BROADCAST_ALL","type":"Emergency","color":"#D50000","timestamp":"2025-03-03T14:05:09Z","pages":[{"page_id":8,"room":"Op 1"},{"page_id":9,"room":"Op 2"}]})",
    R"({"event":"ROOM_STATUS","room_id":1,"room":"Op 1","status":"doctor_exam","sticky_note":"x","status_since":"2025-03-03T14:06:00Z"})",
    R"({"event":"STICKY_NOTE","room_id":2,"note":"Back at 3"})",
    R"({"event":"ACK","page_id":7})",
    R"({"event":"SNOOZE","room_id":1,"snooze_until":"2025-03-03T14:10:00Z"})",
    R"({"event":"SNOOZE_CLEAR","room_id":1})",
    R"({"event":"CHAT_MESSAGE","from_device_id":"d","from_name":"Front","content":"Lunch?","to_device_id":""})",
    R"({"event":"CHAT","user_name":"drlee","display_name":"Dr. Lee","message":"Hi","recipient_user_id":0})",
    R"({"event":"DEVICES_UPDATE","devices":[]})",
    R"({"event":"CONFIG_UPDATE","type":"room","data":{"id":3,"name":"Op 3"},"rooms":[{"id":1,"name":"Op 1"}],"button_types":[]})",
    R"({"event":"CONFIG_UPDATE","type":"room_deleted","room_id":2})",
    R"({"event":"UPDATE_AVAILABLE","version":"7.6.0"})",
    R"({"event":"PING"})",
};

/// Values of every JSON type, the awkward ones included.
Json randomValue(QRandomGenerator &rng, int depth = 0) {
    // Kinds 0 to 8 are plain values, 9 is a list and 10 an object. From depth 3 on only the plain
    // kinds can be drawn, which ends the recursion.
    switch (rng.bounded(depth > 2 ? 9 : 11)) {
        case 0:
            return nullptr;
        case 1:
            return rng.bounded(2) == 1;
        case 2:
            // Uses all 64 bits, so negative numbers and ones too large for a 32-bit id both turn
            // up.
            return qint64(rng.generate64());
        case 3:
            return -qint64(rng.bounded(1000));
        case 4:
            return rng.generateDouble() * 1e6 - 5e5;
        case 5:
            // A finite number far beyond the range of any 64-bit integer.
            return 1e300;
        case 6:
            return std::string(rng.bounded(3) == 0 ? "" : "Op 1");
        case 7:
            // The digits are decimal and unpadded, so there are one to eight of them, and many
            // results do not have the length of a colour.
            return std::string("#") + std::to_string(rng.bounded(0x1000000));
        case 8:
            return std::string(size_t(rng.bounded(64)), char('A' + rng.bounded(26)));
        case 9: {
            Json list = Json::array();
            for (int i = int(rng.bounded(4)); i > 0; --i)
                list.push_back(randomValue(rng, depth + 1));
            return list;
        }
        default: {
            Json object = Json::object();
            // Keys that the seed frames use. Each is present half the time, so objects often lack
            // some of them.
            for (const char *key : {"id", "name", "page_id", "room", "color", "status"})
                if (rng.bounded(2))
                    object[key] = randomValue(rng, depth + 1);
            return object;
        }
    }
}

/// Replaces one value somewhere in the event (keys of nested objects included).
void mutateValue(Json &json, QRandomGenerator &rng) {
    if (json.is_object() && !json.empty()) {
        // Picks one member; a third of the time the change goes deeper into it, otherwise its
        // value is replaced whole. The key itself stays, but the value of "event" can be hit like
        // any other.
        auto it = json.begin();
        std::advance(it, rng.bounded(int(json.size())));
        if (rng.bounded(3) == 0)
            mutateValue(it.value(), rng);
        else
            it.value() = randomValue(rng);
    } else if (json.is_array() && !json.empty()) {
        // A list is never replaced here, only something inside it. Empty lists and objects fall to
        // the last branch.
        mutateValue(json[rng.bounded(int(json.size()))], rng);
    } else {
        json = randomValue(rng);
    }
}

QByteArray mutateBytes(QByteArray bytes, QRandomGenerator &rng) {
    // Makes one to five edits. The loop stops early once the bytes are used up, for instance after
    // a truncate at 0, since there is no position left to draw.
    for (int n = int(rng.bounded(1, 6)); n > 0 && !bytes.isEmpty(); --n) {
        const int at = int(rng.bounded(int(bytes.size())));
        switch (rng.bounded(4)) {
            case 0:
                bytes[at] = char(rng.bounded(256));
                break;
            case 1:
                bytes.remove(at, 1);
                break;
            case 2:
                bytes.insert(at, char(rng.bounded(256)));
                break;
            default:
                bytes.truncate(at);
                break;
        }
    }
    return bytes;
}
} // namespace

// Takes the number of frames and the random seed as optional arguments, 3000 and 1 by default. The
// same pair draws the same frames again, which is how to repeat a failing run.
int main(int argc, char *argv[]) {
    QTemporaryDir settings;
    // Set before the application and the channel exist, so that settings found through this
    // variable land in the temporary directory, which is removed at exit.
    qputenv("XDG_CONFIG_HOME", settings.path().toLocal8Bit());
    QCoreApplication app(argc, argv);
    const qint64 iterations = argc > 1 ? QByteArray(argv[1]).toLongLong() : 3000;
    QRandomGenerator rng(argc > 2 ? quint32(QByteArray(argv[2]).toUInt()) : 1);
    qInstallMessageHandler([](QtMsgType, const QMessageLogContext &, const QString &) {}); // quiet

    // One board and one channel serve the whole run, so state builds up and later frames meet
    // rooms and pages left by earlier ones.
    BoardState board;
    LiveChannel channel(QStringLiteral("http://127.0.0.1:1"), board);
    channel.setDeviceId(QStringLiteral("d"));
    for (qint64 i = 0; i < iterations; ++i) {
        const char *seed = kSeeds[rng.bounded(int(std::size(kSeeds)))];
        QByteArray frame;
        switch (rng.bounded(4)) {
            case 0:
                frame = seed;
                break;
            case 1: {
                Json event = Json::parse(seed);
                for (int n = int(rng.bounded(1, 4)); n > 0; --n)
                    mutateValue(event, rng);
                // The result is valid JSON again, so these frames get past the parser and test how
                // the fields are read.
                frame = QByteArray::fromStdString(event.dump());
                break;
            }
            case 2:
                frame = mutateBytes(seed, rng);
                break;
            default:
                // Between 0 and 199 random bytes, the empty frame included.
                frame.resize(int(rng.bounded(200)));
                for (char &c : frame)
                    c = char(rng.bounded(256));
        }
        // Bytes that are not valid UTF-8 become replacement characters here, so the handler gets
        // text in each case.
        LiveTestAccess::receiveFrame(channel, QString::fromUtf8(frame));
        if (board.alertLog().size() > BoardState::kAlertLogLimit) {
            std::fprintf(stderr, "alert log grew to %lld entries\n", qint64(board.alertLog().size()));
            return 1;
        }
        // Queued work piles up for 64 frames and then runs in one go, beginning with frame 0.
        if (i % 64 == 0)
            QCoreApplication::processEvents(); // let the chat and register halves run
    }
    // Runs what was queued since the last round; with 3000 frames that round came at 2944, leaving
    // 55 frames after it.
    QCoreApplication::processEvents();
    std::printf("live channel fuzz: %lld frames, alert log %lld, rooms %lld\n", iterations,
                qint64(board.alertLog().size()), qint64(board.rooms.size()));
    return 0;
}
