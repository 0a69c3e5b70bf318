#!/usr/bin/python3
"""Crops the manual's screenshots out of what the view tests saved.

The view tests save every screen they show under <build>/screenshots. Run them at twice the
screen's scale, so that a screenshot prints sharp, then crop:

    QT_SCALE_FACTOR=2 MENDORA_BUILD_DIR=build MENDORA_REQUIRE_REAL_PARTS=1 \
        dbus-run-session -- bash scripts/lib/test-session -R '_view_test$'
    docs/manual/screenshots.py build/screenshots

Each picture below is the part of one screenshot a chapter explains, given in the window's own
(logical) pixels. It is written with its resolution (96 pixels per inch times the scale), which
render_manual prints it at: as large on paper as on the screen (tools/render_manual.cpp).
"""
import os
import sys

from PIL import Image

SCALE = 2

# picture name: (screenshot, left, top, width, height), all in logical pixels
PICTURES = {
    "server_address_first_run": ("server_address_first_run", 310, 120, 480, 465),
    "server_address_choose_server": ("server_address_choose_server", 310, 182, 480, 336),
    "server_trust_first_connection": ("server_trust_first_connection", 285, 103, 530, 493),
    "server_trust_identity_changed": ("server_trust_identity_changed", 285, 41, 530, 618),
    "board_server_identity_changed": ("board_server_identity_changed", 0, 0, 820, 345),
    "sign_in_filled": ("sign_in_filled", 320, 190, 460, 475),
    "sign_in_new_practice": ("sign_in_new_practice", 370, 400, 460, 300),
    "sign_in_first_administrator": ("sign_in_first_administrator", 355, 70, 490, 620),
    "practice_setup_rooms": ("practice_setup_rooms", 235, 120, 730, 260),
    "practice_setup_edit_alert_type": ("practice_setup_edit_alert_type", 365, 95, 470, 570),
    "practice_setup_add_staff": ("practice_setup_add_staff", 365, 125, 470, 510),
    "title_bar_left": ("board_grid_alerting", 0, 0, 600, 56),
    "title_bar_right": ("board_grid_alerting", 600, 0, 600, 56),
    "board_cards_alerting": ("board_grid_alerting", 0, 236, 480, 214),
    "board_page_sheet": ("board_page_sheet", 0, 575, 650, 170),
    "room_menu": ("board_room_menu", 0, 530, 420, 215),
    "status_dialog": ("status_dialog", 225, 123, 370, 354),
    "sticky_note_dialog": ("sticky_note_dialog", 195, 186, 430, 228),
    "broadcast_dialog": ("dashboard_broadcast_dialog", 385, 138, 430, 482),
    "escalation_on_my_way": ("escalation_on_my_way", 276, 96, 276, 250),
    "escalation_overdue": ("escalation_overdue", 0, 56, 820, 429),
    "alert_history_sheet": ("board_history_sheet", 0, 305, 420, 120),
    "floating_paged": ("floating_paged", 0, 0, 320, 370),
    "dock_alerting": ("dock_alerting", 0, 0, 100, 100),
    "dock_notes_bubble": ("dock_notes_bubble", 0, 0, 220, 75),
    "history_list": ("history_list", 0, 0, 440, 445),
    "analytics_cards": ("analytics_report", 0, 60, 650, 310),
    "analytics_export_sheet": ("analytics_export_sheet", 0, 478, 420, 272),
    "chat_conversation": ("chat_conversation", 0, 0, 650, 280),
    "chat_sign_in": ("chat_sign_in", 415, 152, 370, 456),
    "settings_master_controls": ("settings_wide_roles", 0, 0, 320, 575),
    "settings_time_picker": ("settings_time_picker", 375, 282, 530, 196),
    "voice_page_matched": ("voice_page_matched", 405, 172, 390, 416),
    "switch_server_dialog": ("dashboard_switch_server_dialog", 375, 222, 450, 316),
}


def main():
    if len(sys.argv) != 2:
        sys.exit("usage: screenshots.py <build>/screenshots")
    shots = sys.argv[1]
    out = os.path.join(os.path.dirname(os.path.abspath(__file__)), "images")
    os.makedirs(out, exist_ok=True)
    for name, (shot, left, top, width, height) in PICTURES.items():
        image = Image.open(os.path.join(shots, shot + ".png")).convert("RGB")
        box = tuple(SCALE * v for v in (left, top, left + width, top + height))
        if box[2] > image.width or box[3] > image.height:
            sys.exit(f"{name}: {box} lies outside {shot}.png ({image.width} × {image.height}); "
                     "were the view tests run at QT_SCALE_FACTOR=2?")
        image.crop(box).save(os.path.join(out, name + ".png"), dpi=(96 * SCALE, 96 * SCALE),
                             optimize=True)
        print(f"{name}.png: {width * SCALE} × {height * SCALE} px from {shot}.png")


if __name__ == "__main__":
    main()
