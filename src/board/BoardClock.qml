pragma Singleton
import QtQuick
import Mendora.Board

// One 40 ms clock for everything on the board that moves: the pulse of alerting cards and the
// sliding notes. All of them step on the same tick, so the board is drawn at most 25 times a
// second however many cards move, instead of once per animation frame for each of them.
//
// Every pulsing card shows the one `glow`: the pulse starts when the first card starts pulsing and
// the cards that join later fall into its rhythm, so a step of the pulse is one redraw of the board
// rather than one for each card at its own moment. The glow moves in eighths of its swing: on the
// software renderer a card is only redrawn when its glow moves on, and no step is larger than the
// largest one the 40 ms clock made in the middle of the swing (0.0875 of glow), so the eye sees the
// same pulse at about a third of the redraws.
QtObject {
    id: clock
    property real now: Date.now()
    property int users: 0
    property int pulsing: 0
    property real pulseStart: 0
    property real glow: 0.3
    signal tick()

    property Timer ticker: Timer {
        interval: 40
        repeat: true
        running: clock.users > 0
        onTriggered: {
            clock.now = Date.now()
            if (clock.pulsing > 0) {
                const g = clock.glowAt(clock.now - clock.pulseStart)
                if (g !== clock.glow)
                    clock.glow = g
            }
            clock.tick()
        }
    }

    // A card starts or stops pulsing.
    function startPulse() {
        if (pulsing === 0) {
            now = Date.now()
            pulseStart = now
            glow = 0.3
        }
        pulsing += 1
        users += 1
    }
    function stopPulse() {
        pulsing -= 1
        users -= 1
    }

    // The glow (0.3 to 1.0) `elapsedMs` into a pulse: 900 ms up, 900 ms down, eased in and out,
    // in steps of an eighth.
    function glowAt(elapsedMs) {
        const phase = (elapsedMs % 1800) / 900
        const x = phase < 1 ? phase : 2 - phase
        const eased = x < 0.5 ? 4 * x * x * x : 1 - Math.pow(-2 * x + 2, 3) / 2
        return 0.3 + 0.7 * Math.round(eased * 8) / 8
    }
}
