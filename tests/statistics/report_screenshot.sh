#!/usr/bin/env bash
# Renders the HTML report of the shrimp data in headless Chromium: a
# screenshot must come out, the rendered page must hold the plots, and the
# browser must log no page error. Skipped (status 77) where Chromium is not
# installed.
#   report_screenshot.sh PROGRAM DATA_DIRECTORY
set -euo pipefail
program=$1
data=$2
browser=$(command -v chromium || command -v chromium-browser || true)
if [ -z "$browser" ]; then
    echo "skipped: Chromium is not installed (Debian package chromium)"
    exit 77
fi
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
cp "$data/parents.PAR" "$data/sons.PRO" "$work/"
(cd "$work" && "$program" -r 2 --report report.html >/dev/null)

flags=(--headless --disable-gpu --no-first-run --disable-background-networking
    --disable-component-update --disable-sync --hide-scrollbars --window-size=1280,2000
    --enable-logging=stderr --user-data-dir="$work/profile")
# The sandbox cannot start as root.
[ "$(id -u)" = 0 ] && flags+=(--no-sandbox)

timeout 120 "$browser" "${flags[@]}" --screenshot="$work/report.png" \
    "file://$work/report.html" >"$work/screenshot.log" 2>&1 || {
    cat "$work/screenshot.log"; echo "Chromium failed"; exit 1; }
timeout 120 "$browser" "${flags[@]}" --user-data-dir="$work/profile2" --dump-dom \
    "file://$work/report.html" >"$work/dom.html" 2>"$work/dom.log" || {
    cat "$work/dom.log"; echo "Chromium failed"; exit 1; }

status=0
if [ "$(head -c 8 "$work/report.png" | od -An -tx1 | tr -d ' \n')" != 89504e470d0a1a0a ]; then
    echo "no PNG screenshot"; status=1
fi
size=$(stat -c %s "$work/report.png")
# A blank page of this size compresses to a few kB; the tables and plots do not.
if [ "$size" -lt 30000 ]; then echo "screenshot of $size bytes looks blank"; status=1; fi
plots=$(grep -o '<svg' "$work/dom.html" | wc -l)
if [ "$plots" -lt 5 ]; then echo "rendered page holds $plots plots"; status=1; fi
if grep -E 'Uncaught|CONSOLE.*[Ee]rror|Failed to load|ERR_FILE|net::ERR' "$work"/*.log; then
    echo "the browser logged a page error"; status=1
fi
echo "screenshot $size bytes, $plots svg plots rendered"
exit $status
