#pragma once

#include <chrono>

/// @brief Every duration of the product in one place, at its real value. Controllers take theirs
/// from the TimeContext they are given; tests give shortened ones instead of sleeping.
struct Timings {
    std::chrono::milliseconds probeDeadline{5000};         // server address probe, total
    std::chrono::milliseconds discoveryWindow{2000};       // Auto-Discover collects answers this long
    std::chrono::milliseconds signInDeadline{8000};        // staff list, rooms and sign-in, each
    std::chrono::milliseconds themeAnimation{200};         // palette change across the app
    std::chrono::milliseconds singleInstanceReply{2000};   // second copy waiting for the first
    std::chrono::milliseconds connectTimeout{6000};        // a live-channel connect that brings no frame
    std::chrono::milliseconds reconnectShort{2000};        // back-off after the 1st to 3rd failure
    std::chrono::milliseconds reconnectMedium{4000};       // after the 4th to 8th
    std::chrono::milliseconds reconnectLong{8000};         // from the 9th on, without end
    std::chrono::seconds watchdogSilence{70};              // a live link silent longer than this is redone
    std::chrono::milliseconds actionDeadline{5000};        // page, acknowledge, broadcast, status, note
    std::chrono::milliseconds snoozeLength{5 * 60 * 1000}; // a snoozed page sounds again after this
    std::chrono::milliseconds snackDuration{4000};         // a snack message's time on screen
    std::chrono::milliseconds alertToneLimit{30000}; // a tone not ended by then is stopped, the queue goes on
    std::chrono::milliseconds speechLimit{20000};    // likewise for one spoken announcement
    std::chrono::milliseconds alertToast{10000};     // an alert toast's time on screen
    std::chrono::milliseconds chatToast{6000};       // a chat toast's time on screen
    std::chrono::milliseconds trayBlink{700};        // one phase of the tray icon's blink
    std::chrono::milliseconds windowModeDelay{800};  // the stored view mode's window, after opening
    std::chrono::milliseconds dockBubble{6000};      // the dock's alert bubble for a new leading colour
    std::chrono::milliseconds profileDeadline{8000}; // the display name sent to the server
    std::chrono::milliseconds setupDeadline{8000};   // each read and change of Practice Setup
    std::chrono::milliseconds historyDeadline{10000};     // the page history
    std::chrono::milliseconds chatDeadline{8000};         // chat history, user list, send and sign-in, each
    std::chrono::milliseconds analyticsDeadline{10000};   // the analytics summary
    std::chrono::milliseconds analyticsRefresh{120000};   // the analytics summary again, while shown
    std::chrono::milliseconds bridgeStatusDeadline{8000}; // the Open Dental bridge's status
    std::chrono::milliseconds bridgeDeadline{12000};      // its schedule, and saving or testing its settings
    std::chrono::milliseconds bridgeSnack{3000};          // the bridge's save messages on screen
    std::chrono::milliseconds savedLook{2000};            // a "Saved!" button and its message
    std::chrono::milliseconds previewLook{1400};          // a tone card's playing look after a preview
    std::chrono::milliseconds voicePause{2000};           // voice paging stops listening after this silence
    std::chrono::milliseconds voiceLimit{8000};           // and in any case this long after it started
    std::chrono::milliseconds updateCheckDelay{5000};     // the version manifest is asked for after this
    std::chrono::milliseconds updateCheckDeadline{8000};  // and waited for this long at most
    std::chrono::milliseconds updateStall{30000}; // an installer download with no byte for this long fails
    std::chrono::milliseconds updateProgressRedraw{250}; // the download dialog's figures, at least this often
    std::chrono::milliseconds updateCompleteLook{1000};  // "Download complete" before the app closes
    std::chrono::milliseconds updateErrorSnack{8000};    // "Update error: …" on screen
    std::chrono::milliseconds signatureDeadline{60000};  // the installer's signature check, in all
    std::chrono::milliseconds screenMemoryDelay{300};    // a closed screen's memory is given back after this
};
