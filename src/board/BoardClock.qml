pragma Singleton
import QtQuick
import Mendora.Board

// One 40 ms clock for everything on the board that moves: the pulse of alerting cards and the
// sliding notes. Each card keeps its own phase, but all of them step on the same tick, so the board
// is drawn 25 times a second however many cards move, instead of once per animation frame for
// each of them.
QtObject {
    id: clock
    property real now: Date.now()
    property int users: 0
    signal tick()

    property Timer ticker: Timer {
        interval: 40
        repeat: true
        running: clock.users > 0
        onTriggered: {
            clock.now = Date.now()
            clock.tick()
        }
    }

    // The glow (0.3 to 1.0) `elapsedMs` into a pulse: 900 ms up, 900 ms down, eased in and out.
    function glowAt(elapsedMs) {
        const phase = (elapsedMs % 1800) / 900
        const x = phase < 1 ? phase : 2 - phase
        const eased = x < 0.5 ? 4 * x * x * x : 1 - Math.pow(-2 * x + 2, 3) / 2
        return 0.3 + 0.7 * eased
    }
}
