#!/usr/bin/env bash
# The dialog as a desktop's panel sees it, in a real X server with a window manager and a
# real panel (tint2): the dialog is a top-level window of its own (no WM_TRANSIENT_FOR,
# normal type, not skip-taskbar), its class is what the desktop file's StartupWMClass says,
# its desktop file name is exported, its _NET_WM_ICON holds the desktop icon pixel for
# pixel, and the panel lists it. The About box is transient for the dialog and gets no
# entry of its own. Screenshots of the panel go to the artifacts folder.
# Usage: taskbar_test.sh QUORVEL DESKTOP_FILE ICON_32_PNG ARTIFACT_DIR
set -euo pipefail
app=$1 desktop=$2 icon=$3 artifacts=$4
here=$(dirname "$0")
# shellcheck source=../lib/testlib.sh
source "$here/../lib/testlib.sh"
need_built "$app"
need_tools tint2 import convert python3
mkdir -p "$artifacts"

# A panel that shows nothing but the task list, each task a solid red button on black, so
# that the buttons can be counted in a screenshot.
panel_height=32
cat >"$QV_TMP/tint2rc" <<EOT
rounded = 0
border_width = 0
background_color = #000000 100
border_color = #000000 100
rounded = 0
border_width = 0
background_color = #ff0000 100
border_color = #ff0000 100
panel_items = T
panel_size = 100% $panel_height
panel_margin = 0 0
panel_padding = 4 2 8
panel_background_id = 1
panel_position = bottom center horizontal
panel_layer = top
strut_policy = follow_size
taskbar_mode = single_desktop
taskbar_padding = 0 0 12
taskbar_background_id = 0
taskbar_active_background_id = 0
task_text = 1
task_icon = 1
task_centered = 1
task_maximum_size = 200 $((panel_height - 4))
task_padding = 4 2 4
task_background_id = 2
task_active_background_id = 2
task_urgent_background_id = 2
task_iconified_background_id = 2
task_font_color = #000000 100
task_active_font_color = #000000 100
EOT
# Red task buttons along one line of the panel.
panel_tasks() { # SHOT_NAME
	local name=$1 sw sh
	read -r sw sh < <(xdotool getdisplaygeometry)
	import -window root -crop "${sw}x${panel_height}+0+$((sh - panel_height))" +repage \
		"$artifacts/$name"
	convert "$artifacts/$name" -crop "${sw}x1+0+3" +repage -depth 8 rgb:- | python3 -c '
import sys
data = sys.stdin.buffer.read()
red = [x for x in range(len(data) // 3)
       if data[3 * x] > 200 and data[3 * x + 1] < 60 and data[3 * x + 2] < 60]
# Row 3 runs above the icons and titles; buttons stand 12 pixels apart.
print(sum(1 for a, b in zip([-100] + red, red) if b - a > 8))'
}
tasks_are() { # COUNT SHOT_NAME: the count seen is left in $tasks
	tasks=$(panel_tasks "$2")
	[ "$tasks" = "$1" ]
}
# Waits (at most 6 s) for the panel to show COUNT tasks; prints the last count when it does not.
wait_tasks() { # COUNT SHOT_NAME
	tasks=""
	poll 6 tasks_are "$1" "$2" && return 0
	echo "$tasks"
	return 1
}
window_props() { # WIN: the file with its properties
	xprop -notype -id "$1" -f _NET_WM_ICON 32c >"$QV_TMP/props.$1"
	echo "$QV_TMP/props.$1"
}
tint2_up() { xdotool search --class tint2 >/dev/null 2>&1; }

x_start
start_bg "$artifacts/tint2.log" tint2 -c "$QV_TMP/tint2rc"
poll_alive 5 "$BG_PID" tint2_up || fail "tint2 did not start: $(cat "$artifacts/tint2.log")"
sleep 0.5
n=$(wait_tasks 0 panel-empty.png) || fail "the empty panel shows $n tasks"

start_bg "$artifacts/app.log" env XDG_CONFIG_HOME="$QV_TMP" "$app"
app_pid=$BG_PID
win=$(wait_window "IP Configuration" 15) || fail "the dialog did not appear"
python3 "$here/window_check.py" app-window "$(window_props "$win")" "$desktop" "$icon" ||
	fail "the dialog is not an application window of its own"
n=$(wait_tasks 1 panel-dialog.png) || fail "the panel lists $n tasks with the dialog open"

# The About box, from the window menu: transient for the dialog, no task of its own.
xdotool mousemove --window "$win" 4 4 click 3
sleep 0.5
xdotool key a
about=$(wait_window "关于 Quorvel" 10) || fail "the About box did not open"
sleep 0.5
python3 "$here/window_check.py" transient "$(window_props "$about")" "$win" ||
	fail "the About box is not transient for the dialog"
n=$(wait_tasks 1 panel-about.png) || fail "the panel lists $n tasks with the About box open"
import -window root "$artifacts/taskbar.png"
xdotool windowactivate --sync "$about" key --clearmodifiers Escape
sleep 0.5
xdotool windowactivate --sync "$win" key --clearmodifiers Escape
wait_exit "$app_pid" 10 || fail "Esc did not end the program"
n=$(wait_tasks 0 panel-closed.png) || fail "the panel still lists $n tasks after the dialog closed"
echo "PASS: the dialog has its own taskbar entry, the About box none; panel shots in $artifacts"
