#!/bin/sh
# The installer runner end to end: a hosts file in a temporary folder, the page entered and left
# forward, the record and the rewritten file checked, and a picture of the page kept.
# usage: installer_run.sh TAVINSTALLER PANE_BUNDLE SCREENSHOT_DIR
set -eu
runner=$1 pane=$2 shots=$3
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
mkdir -p "$work/hosts" "$shots"
cat > "$work/hosts/TAV_LUP3_Hosts.plist" <<'PLIST'
<?xml version="1.0" encoding="UTF-8"?>
<plist version="1.0">
<dict>
<key>found</key><string>1</string>
<key>Count</key><integer>3</integer>
<key>1</key><string>Photoshop CS5</string>
<key>2</key><string>/opt/hosts/Plug-ins</string>
<key>3</key><string>Photoshop CS4</string>
<key>4</key><string>no entry</string>
<key>5</key><string>Some Editor*</string>
<key>6</key><string>/opt/editor/Plug-ins</string>
<key>z4_h_support</key><string>pal</string>
</dict>
</plist>
PLIST
run() {
  if command -v xvfb-run >/dev/null && [ -z "${DISPLAY:-}" ]; then
    xvfb-run -a -s "-screen 0 1280x1024x24" "$@"
  else
    "$@"
  fi
}
PL_APPLICATION_DIRS= run "$runner" --pane "$pane" --hosts-dir "$work/hosts" --instant-ticks \
  --enter forward --exit forward --screenshot "$shots/host_picker.png" --record "$work/record.txt"
grep -qx 'enter forward' "$work/record.txt"
grep -qx 'exit forward -> yes' "$work/record.txt"
out="$work/hosts/TAV_LUP3_Hosts.plist"
# Two installed hosts written back (the marked one too), the "no entry" host left out.
tr -d '\n\t' < "$out" | grep -q '<key>3</key><string>Some Editor\*</string>'
tr -d '\n\t' < "$out" | grep -q '<key>Count</key><string>2</string>'
tr -d '\n\t' < "$out" | grep -q '<key>z4_h_support</key><string>pal</string>'
if tr -d '\n\t' < "$out" | grep -q 'no entry'; then echo "a no-entry host was written back"; exit 1; fi
[ -s "$shots/host_picker.png" ]
# What the window shows, in English under the C locale.
grep -qxF 'text The filters will be installed for these applications:' "$work/record.txt"
grep -qxF 'button Go Back' "$work/record.txt"
grep -qxF 'button Continue' "$work/record.txt"
# In the system language: the page's texts, its title and the runner's buttons in German and Korean.
# usage: in_language LANG NAME TITLE TEXT BACK CONTINUE
in_language() {
  (
    unset LC_ALL LC_MESSAGES LANGUAGE
    export LANG="$1"
    PL_APPLICATION_DIRS= run "$runner" --pane "$pane" --hosts-dir "$work/hosts" --instant-ticks \
      --enter forward --exit forward --screenshot "$shots/host_picker_$2.png" --record "$work/record-$2.txt"
  )
  for line in "title $3" "text $4" "button $5" "button $6"; do
    grep -qxF "$line" "$work/record-$2.txt" || { echo "$1: no \"$line\""; cat "$work/record-$2.txt"; exit 1; }
  done
  [ -s "$shots/host_picker_$2.png" ]
}
in_language de_DE.UTF-8 de 'Host-Anwendungen' 'Die Filter werden für diese Anwendungen installiert:' 'Zurück' 'Fortfahren'
in_language ko_KR.UTF-8 ko '호스트 응용 프로그램' '다음 응용 프로그램에 필터가 설치됩니다:' '뒤로' '계속'
# Whatever else lies under the hosts file's name, the scripted run ends at once and leaves the page:
# the pane says on stderr that the list was not written back, and nothing waits for a person.
for kind in fifo device folder garbage; do
  rm -rf "$out" "$work/record.txt"
  case $kind in
    fifo) mkfifo "$out" ;;
    device) ln -s /dev/zero "$out" ;;
    folder) mkdir "$out" ;;
    garbage) printf 'bplist00\001\002' > "$out" ;;
  esac
  PL_APPLICATION_DIRS= run timeout 120 "$runner" --pane "$pane" --hosts-dir "$work/hosts" --instant-ticks \
    --enter forward --exit forward --record "$work/record.txt" 2> "$work/err.txt" || { echo "$kind: the run failed"; cat "$work/err.txt"; exit 1; }
  grep -qx 'exit forward -> yes' "$work/record.txt" || { echo "$kind: the page was not left"; exit 1; }
  grep -q 'The host list was not written back' "$work/err.txt" || { echo "$kind: no message"; cat "$work/err.txt"; exit 1; }
done
# A pane that cannot be loaded is an error, not a silent run.
if run "$runner" --pane "$work/none.plugin" --exit forward 2>/dev/null; then echo "a missing pane was accepted"; exit 1; fi
echo "installer run ok"
