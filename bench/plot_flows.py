#!/usr/bin/env python3
"""Draws the flow benchmark's CSV (bench/flows) as an SVG: requests and virtual seconds against
page size, one line per flow step, both axes logarithmic. Plain SVG, no plotting library."""
import csv
import math
import sys
from collections import defaultdict

source = sys.argv[1] if len(sys.argv) > 1 else "flows.csv"
target = sys.argv[2] if len(sys.argv) > 2 else "flows.svg"
rows = list(csv.DictReader(open(source)))
series = defaultdict(list)
for r in rows:
    series[r["flow"]].append((int(r["page_elements"]), int(r["requests"]),
                              float(r["virtual_seconds"])))
colours = ["#1f77b4", "#d62728", "#2ca02c", "#9467bd", "#ff7f0e", "#17becf", "#8c564b",
           "#e377c2", "#7f7f7f", "#bcbd22", "#393b79", "#637939"]

W, H, M = 460, 320, 56


def panel(x0, title, values, unit):
    xs = [p[0] for s in series.values() for p in s]
    ys = [v for v in values if v > 0]
    lx = (math.log10(min(xs)), math.log10(max(xs)))
    ly = (math.floor(math.log10(min(ys))), math.ceil(math.log10(max(ys))))
    def px(x): return x0 + M + (math.log10(x) - lx[0]) / (lx[1] - lx[0] or 1) * (W - 2 * M)
    def py(y): return H - M - (math.log10(max(y, 10 ** ly[0])) - ly[0]) / (ly[1] - ly[0] or 1) * (H - 2 * M)
    out = [f'<text x="{x0 + W / 2}" y="20" text-anchor="middle" font-size="14">{title}</text>',
           f'<rect x="{x0 + M}" y="{M}" width="{W - 2 * M}" height="{H - 2 * M}" fill="none" stroke="#999"/>']
    for e in range(int(ly[0]), int(ly[1]) + 1):
        y = py(10 ** e)
        out.append(f'<line x1="{x0 + M}" y1="{y}" x2="{x0 + W - M}" y2="{y}" stroke="#eee"/>')
        out.append(f'<text x="{x0 + M - 6}" y="{y + 4}" text-anchor="end" font-size="10">1e{e}</text>')
    for x in sorted(set(xs)):
        out.append(f'<text x="{px(x)}" y="{H - M + 14}" text-anchor="middle" font-size="10">{x}</text>')
    out.append(f'<text x="{x0 + W / 2}" y="{H - 14}" text-anchor="middle" font-size="11">page elements</text>')
    out.append(f'<text x="{x0 + 14}" y="{H / 2}" font-size="11" transform="rotate(-90 {x0 + 14} {H / 2})" text-anchor="middle">{unit}</text>')
    return out, px, py


svg = [f'<svg xmlns="http://www.w3.org/2000/svg" width="{2 * W}" height="{H + 20 * len(series) + 10}" font-family="sans-serif">',
       '<rect width="100%" height="100%" fill="white"/>']
for i, (key, title, unit) in enumerate([(1, "requests per step", "requests"),
                                        (2, "virtual time per step", "seconds")]):
    values = [p[key] for s in series.values() for p in s]
    parts, px, py = panel(i * W, title, values, unit)
    svg += parts
    for j, (flow, points) in enumerate(series.items()):
        points = sorted(points)
        path = " ".join(f"{px(p[0]):.1f},{py(p[key]):.1f}" for p in points)
        svg.append(f'<polyline points="{path}" fill="none" stroke="{colours[j % len(colours)]}" stroke-width="2"/>')
for j, flow in enumerate(series):
    y = H + 14 + 20 * j
    svg.append(f'<rect x="{M}" y="{y - 9}" width="14" height="4" fill="{colours[j % len(colours)]}"/>')
    svg.append(f'<text x="{M + 20}" y="{y - 3}" font-size="11">{flow}</text>')
svg.append("</svg>")
open(target, "w").write("\n".join(svg))
print(f"plot written to {target}")
