#!/usr/bin/env python3
"""A plain script doing what `sarvik-cli table PROJECT` does, the yardstick for the companion's speed:
json.load, the area and weight arithmetic, csv.writer. Usage: table_baseline.py PROJECT > out.csv"""
import csv
import json
import math
import sys

FALLBACK = ("18", 1.3, 10.52)
SHORT = {"Width": "W", "Height": "H", "Length": "L", "Radius": "R", "Vanes (Qty)": "Vanes"}


def area(t, v):
    g = lambda k: v.get(k, 0.0)
    if t in ("Straight Duct", "Reducer"):
        return 2 * (g("Width") + g("Height")) * g("Length") / 1e6
    if t == "Elbow":
        w, h = g("Width"), g("Height")
        arc = v.get("Angle", 90.0) * math.pi / 180 * (g("Radius") + w / 2)
        return (2 * (w + h) * arc + g("Vanes (Qty)") * h * arc) / 1e6
    if t == "Offset":
        return 2 * (g("Width") + g("Height")) * (g("L1") + g("L2")) / 1e6
    if t == "Split Bend":
        return sum(2 * (g("W%d" % i) + g("H%d" % i)) * g("L%d" % i) for i in (1, 2, 3)) / 1e6
    if t == "End Cap":
        return g("Width") * g("Height") / 1e6
    if t == "Round Duct":
        return math.pi * g("Diameter") * g("Length") / 1e6
    return 0.0


def lookup(rows, dim):
    for lo, hi, gauge, thk, wt in rows:
        if lo <= dim <= hi:
            return gauge, thk, wt
    return FALLBACK


def main():
    with open(sys.argv[1], encoding="utf-8") as f:
        job = json.load(f)
    settings = job.get("settings", {})
    schedule = job["schedule"][settings.get("pressure", "Low Pressure")]
    wastage = float(settings.get("wastage", "10") or 15) / 100
    groups = {}
    for rid, r in job.get("rows", {}).items():
        groups.setdefault(r.get("tag", "General"), []).append((rid, r))
    out = csv.writer(sys.stdout, lineterminator="\r\n")
    sys.stdout.write("\ufeff")
    out.writerow(["#", "Type", "Dimensions (mm)", "Area (m²)", "Gauge", "Thk (mm)", "Net Weight (kg)",
                  "Gross Weight (kg)"])
    n = 1
    for tag, items in groups.items():
        lines = []
        sa = sn = sg = 0.0
        for rid, r in items:
            t, v = r["type"], r["vals"]
            a = area(t, v)
            dim = v.get("Diameter", 0) if t == "Round Duct" else max(
                [x for k, x in v.items() if "W" in k or "H" in k] or [0])
            gauge, thk, wt = lookup(schedule, dim)
            net = a * wt
            gross = net * (1 + wastage)
            sa, sn, sg = sa + a, sn + net, sg + gross
            if t == "Round Duct":
                dims = "Ø %s | L=%s" % (v.get("Diameter", 0.0), v.get("Length", 0.0))
            else:
                dims = " | ".join("%s=%s" % (SHORT.get(k, k), round(x, 2)) for k, x in v.items())
            lines.append([n, t, dims, "%.3f" % a, gauge, "%.1f" % thk, "%.2f" % net, "%.2f" % gross])
            n += 1
        out.writerow(["", "Unit: " + tag, "SUBTOTALS >>", "%.3f" % sa, "", "", "%.2f" % sn, "%.2f" % sg])
        out.writerows(lines)


main()
