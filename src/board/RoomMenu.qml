import QtQuick
import QtQuick.Controls

// Placeholder until the view is written.
Popup {
    function openFor(room) {}
}
