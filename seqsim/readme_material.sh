#!/usr/bin/env bash
# Makes what seqsim/README.md shows, with seqsim itself: the table of where each program's echo
# top (or the start of its FID) lies in its data, and the two pictures cpmg.svg and pgse.svg. Each
# of the twelve programs is compiled from its sample parameter file (share/examples/NAME.par) on a
# copy of the sample installation and simulated on the doped-water sample; the CPMG picture on the
# two-component sample. Prints the table (Markdown) and writes the pictures into seqsim/.
# usage: BUILD_DIR=build seqsim/readme_material.sh
set -euo pipefail
here=$(cd "$(dirname "$0")" && pwd)
repo=$(cd "$here/.." && pwd)
bin=$(realpath "${BUILD_DIR:-$repo/build}")/bin
work=$(mktemp -d /tmp/seqsim-readme.XXXXXX)
trap 'rm -rf "$work"' EXIT
cp -r "$repo/share/tessora" "$work/root"
cp "$repo"/share/examples/*.par "$work/"
export TESSORA_ROOT=$work/root

for program in fid invrec spinecho cpmg pgse stecpmg pgste bpgste ircpmg pgsecpmg magtemp magtempset; do
  "$bin/$program" "$work/$program.par" >/dev/null
  "$bin/seqsim" "$work/$program.bin" doped_water --json >"$work/$program.json" 2>/dev/null
done
"$bin/seqsim" "$work/cpmg.bin" two_component --svg "$here/cpmg.svg" >/dev/null
"$bin/seqsim" "$work/pgse.bin" doped_water --svg "$here/pgse.svg" >/dev/null

/usr/bin/python3 - "$work" <<'PY'
import json, sys
work = sys.argv[1]
print("| program | filter (dwell, group delay) | acquisitions x points | where the echo top lies | points from the window's centre | points from its start |")
print("|---|---|---|---|---:|---:|")
for program in "fid invrec spinecho cpmg pgse stecpmg pgste bpgste ircpmg pgsecpmg magtemp magtempset".split():
    s = json.load(open("%s/%s.json" % (work, program)))
    windows = s["windows"]
    shape = "%d x %d" % (len(windows), s["points_per_acquisition"]) if windows else "none"
    filt = "%s (%g us, %g us)" % (s["filter"], s["dwell_us"], s["group_delay_us"])
    if not windows:
        print("| `%s` | %s | none | no acquisition: the data set holds zeros | | |" % (program, filt))
        continue
    kinds = {w["kind"] for w in windows}
    centres = {round(w.get("top_from_centre_points", 0), 2) for w in windows}
    w = windows[0]
    if kinds == {"none"}:
        print("| `%s` | %s | %s | no RF: noise only | | |" % (program, filt, shape))
    elif kinds == {"fid"}:
        print("| `%s` | %s | %s | FID: point 0 lies %.2f dwells (%.2f us) after the pulse's centre | %.2f | %.2f |" % (
            program, filt, shape, -w["top_from_start_points"], -w["top_from_start_points"] * s["dwell_us"],
            w["top_from_centre_points"], w["top_from_start_points"]))
    else:
        same = "every window" if len(windows) > 1 and len(centres) == 1 else ("window 1" if len(windows) > 1 else "the window")
        print("| `%s` | %s | %s | echo top, %s | %+.2f | %.2f |" % (
            program, filt, shape, same, w["top_from_centre_points"], w["top_from_start_points"]))
PY
