# A private X server with a window manager for end-to-end tests. Source it; it sets DISPLAY
# and stops both when the shell exits. Only processes started here are ended.
set -euo pipefail

xsession_start() {
  command -v Xvfb >/dev/null && command -v openbox >/dev/null && command -v xdotool >/dev/null || {
    echo "SKIP: Xvfb, openbox or xdotool is not installed"; exit 77; }
  local fdfile; fdfile=$(mktemp)
  Xvfb -displayfd 3 -screen 0 1280x1024x24 -nolisten tcp 3>"$fdfile" >/dev/null 2>&1 &
  XVFB_PID=$!
  for _ in $(seq 100); do [ -s "$fdfile" ] && break; sleep 0.05; done
  [ -s "$fdfile" ] || { echo "Xvfb did not start"; exit 1; }
  export DISPLAY=":$(head -n1 "$fdfile")"
  rm -f "$fdfile"
  openbox --sm-disable >/dev/null 2>&1 &
  OPENBOX_PID=$!
  for _ in $(seq 100); do xprop -root _NET_SUPPORTING_WM_CHECK 2>/dev/null | grep -q window && break; sleep 0.05; done
  # openbox announces itself before it is ready for new windows; a window mapped in that
  # moment is never managed.
  sleep 1.5
  trap xsession_stop EXIT
}

xsession_stop() {
  [ -n "${APP_PID:-}" ] && kill "$APP_PID" 2>/dev/null || true
  [ -n "${OPENBOX_PID:-}" ] && kill "$OPENBOX_PID" 2>/dev/null || true
  [ -n "${XVFB_PID:-}" ] && kill "$XVFB_PID" 2>/dev/null || true
  wait 2>/dev/null || true
}

# Waits (at most $2 seconds) for a window titled $1 and prints its id.
wait_window() {
  local id=""
  for _ in $(seq $(( ${2:-10} * 10 ))); do
    id=$(xdotool search --onlyvisible --name "^$1\$" 2>/dev/null | head -n1 || true)
    [ -n "$id" ] && { echo "$id"; return 0; }
    sleep 0.1
  done
  return 1
}

# Waits (at most $2 seconds) for process $1 to end; its exit status is in EXIT_STATUS.
wait_exit() {
  for _ in $(seq $(( ${2:-10} * 10 ))); do
    if ! kill -0 "$1" 2>/dev/null; then wait "$1" && EXIT_STATUS=0 || EXIT_STATUS=$?; return 0; fi
    sleep 0.1
  done
  return 1
}
