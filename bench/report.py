#!/usr/bin/env python3
"""Benchmark report: geokern beside its best peer, per benchmark.

Reads the Google Benchmark JSON files given on the command line (one per
benchmark program, named <family>.json; elem_accuracy.json, the MPFR sweep
of bench/elem_accuracy.cpp, is read as the elementary functions' accuracy)
and writes, into the output directory, report.json, report.md and ratios.svg (the ratio geokern / best
peer by family, on a log scale, with the 1.0 line). Standard library only.

Pairing: a benchmark named BM_<Topic>_<Library>[Variant]/<args> is geokern's
when its library starts with "Geokern"; every other library of the same
topic and arguments in the same family is a peer. A few older names are
mapped through ALIASES. A row whose peer did not run (not installed, or
stopped with an error) says so; a geokern row that stopped with an error
(its answer failed the accuracy check against the peers) is a failure and
makes the script exit with status 1.
"""
import json
import math
import os
import sys

# Old names of the kernel benchmarks: name -> (topic, library).
ALIASES = {
    "BM_BSrpoly": ("Rpoly", "Geokern"),
    "BM_GSL_poly_complex_solve": ("Rpoly", "Gsl"),
    "BM_BSarclength": ("Arclength", "Geokern"),
    "BM_OCCT_AbscissaPoint_Length": ("Arclength", "Occt"),
    "BM_SISL_s1240": ("Arclength", "Sisl"),
    "BM_BScvsplit": ("Split", "Geokern"),
    "BM_SISL_s1710": ("Split", "Sisl"),
}
# Benchmarks that are reference loops written in the benchmark itself (an
# oracle for the answers), not a peer library: never the "best peer".
NOT_PEERS = ("EvenOdd",)
# Counters that carry a side's accuracy, in order of preference.
ACCURACY = ("err", "rel_err", "worst_root_err", "max_ulp", "dist", "max_pole_diff_vs_kernel")


def split_name(name):
    base, _, args = name.partition("/")
    if base in ALIASES:
        topic, lib = ALIASES[base]
    else:
        parts = base[3:].split("_", 1) if base.startswith("BM_") else [base]
        topic, lib = (parts[0], parts[1]) if len(parts) == 2 else (parts[0], "?")
    return topic, lib, args


def accuracy_of(b):
    for key in ACCURACY:
        if key in b:
            return key, b[key]
    return None, None


def ns(b):
    scale = {"ns": 1.0, "us": 1e3, "ms": 1e6, "s": 1e9}[b.get("time_unit", "ns")]
    return b["real_time"] * scale


def load(paths):
    rows = []
    for path in paths:
        family = os.path.basename(path).rsplit(".", 1)[0]
        if family == "elem_accuracy":
            continue
        with open(path) as f:
            data = json.load(f)
        groups = {}
        for b in data.get("benchmarks", []):
            if b.get("run_type") == "aggregate":
                continue
            topic, lib, args = split_name(b["name"])
            groups.setdefault((topic, args), []).append((lib, b))
        for (topic, args), members in groups.items():
            ours = [(lib, b) for lib, b in members if lib.startswith("Geokern")]
            peers = [(lib, b) for lib, b in members if not lib.startswith("Geokern") and lib not in NOT_PEERS]
            for lib, b in ours:
                row = {"family": family, "benchmark": f"{topic}/{args}" if args else topic,
                       "geokern": lib}
                if b.get("error_occurred"):
                    row["status"] = "failed: " + b.get("error_message", "")
                    rows.append(row)
                    continue
                row["geokern_ns"] = ns(b)
                key, acc = accuracy_of(b)
                row["accuracy_measure"] = key
                row["geokern_accuracy"] = acc
                ran = [(plib, pb) for plib, pb in peers if not pb.get("error_occurred")]
                if not ran:
                    why = "; ".join(f"{plib}: {pb.get('error_message', '')}" for plib, pb in peers)
                    row["status"] = "no peer ran" + (f" ({why})" if why else " (peer not installed)")
                    rows.append(row)
                    continue
                plib, pb = min(ran, key=lambda p: ns(p[1]))
                row["peer"] = plib
                row["peer_ns"] = ns(pb)
                row["peer_accuracy"] = accuracy_of(pb)[1]
                row["ratio"] = row["geokern_ns"] / row["peer_ns"]
                row["status"] = "ok"
                rows.append(row)
    return rows


def fmt_ns(v):
    if v is None:
        return "-"
    if v >= 1e6:
        return f"{v / 1e6:.3g} ms"
    if v >= 1e3:
        return f"{v / 1e3:.3g} us"
    return f"{v:.3g} ns"


def fmt_acc(v):
    return "-" if v is None else f"{v:.3g}"


def accuracy_markdown(acc):
    if not acc:
        return ""
    out = ["", f"## Elementary functions: accuracy against {acc.get('reference', 'MPFR')}", "",
           "| function | samples | geokern worst ulp | geokern mean ulp | libm worst ulp | libm mean ulp |",
           "|---|---|---|---|---|---|"]
    for r in acc.get("rows", []):
        out.append(f"| {r['function']} | {r['samples']} | {r['geokern_worst_ulp']:.3g} | {r['geokern_mean_ulp']:.3g} | "
                   f"{r['libm_worst_ulp']:.3g} | {r['libm_mean_ulp']:.3g} |")
    return "\n".join(out) + "\n"


def markdown(rows, cpu):
    out = ["# Benchmark report: geokern beside its best peer", "",
           f"CPU: {cpu['model']}; features: {cpu['features']}.",
           "geokern's routines are fixed algorithms built for baseline x86-64 (SSE2, no FMA, no run-time",
           "dispatch), so their results are the same on every machine; glibc's libm picks FMA variants",
           "of exp, log, pow, sin, cos at run time when the CPU has FMA; OpenCASCADE, SISL, GSL and",
           "Eigen are Debian's builds (baseline x86-64, -O2).", "",
           "| family | benchmark | geokern | best peer | peer time | ratio | accuracy (geokern / peer) | status |",
           "|---|---|---|---|---|---|---|---|"]
    for r in rows:
        acc = "-"
        if r.get("accuracy_measure"):
            acc = f"{r['accuracy_measure']}: {fmt_acc(r.get('geokern_accuracy'))} / {fmt_acc(r.get('peer_accuracy'))}"
        ratio = f"{r['ratio']:.2f}x" if "ratio" in r else "-"
        out.append(f"| {r['family']} | {r['benchmark']} | {fmt_ns(r.get('geokern_ns'))} | {r.get('peer', '-')} | "
                   f"{fmt_ns(r.get('peer_ns'))} | {ratio} | {acc} | {r['status']} |")
    return "\n".join(out) + "\n"


def svg(rows):
    ok = [r for r in rows if "ratio" in r]
    bar_h, gap, left, width = 14, 4, 330, 420
    families = []
    for r in ok:
        if r["family"] not in families:
            families.append(r["family"])
    lo, hi = 0.05, 20.0
    def x_of(v):
        v = min(max(v, lo), hi)
        return left + width * (math.log10(v) - math.log10(lo)) / (math.log10(hi) - math.log10(lo))
    lines = []
    y = 30
    for fam in families:
        lines.append(f'<text x="4" y="{y + 11}" font-weight="bold">{fam}</text>')
        y += bar_h + gap
        for r in (r for r in ok if r["family"] == fam):
            colour = "#2a7" if r["ratio"] <= 1.0 else "#d53"
            x0, x1 = x_of(1.0), x_of(r["ratio"])
            lines.append(f'<text x="14" y="{y + 11}">{r["benchmark"]} vs {r["peer"]}</text>')
            lines.append(f'<rect x="{min(x0, x1):.1f}" y="{y}" width="{abs(x1 - x0):.1f}" height="{bar_h}" '
                         f'fill="{colour}"/>')
            lines.append(f'<text x="{max(x0, x1) + 4:.1f}" y="{y + 11}">{r["ratio"]:.2f}</text>')
            y += bar_h + gap
    height = y + 30
    ticks = []
    for t in (0.1, 0.2, 0.5, 1.0, 2.0, 5.0, 10.0):
        xt = x_of(t)
        ticks.append(f'<line x1="{xt:.1f}" y1="24" x2="{xt:.1f}" y2="{y}" stroke="#ccc"/>'
                     f'<text x="{xt - 8:.1f}" y="{y + 16}">{t:g}</text>')
    one = x_of(1.0)
    return (f'<svg xmlns="http://www.w3.org/2000/svg" width="{left + width + 60}" height="{height}" '
            f'font-family="sans-serif" font-size="11">\n'
            f'<text x="4" y="14" font-size="13">time geokern / best peer (log scale; below 1.0 geokern is faster)</text>\n'
            + "\n".join(ticks) + "\n" + "\n".join(lines) + "\n"
            f'<line x1="{one:.1f}" y1="24" x2="{one:.1f}" y2="{y}" stroke="#000" stroke-width="1.5"/>\n</svg>\n')


def cpu_info():
    model, flags = "unknown", set()
    try:
        with open("/proc/cpuinfo") as f:
            for line in f:
                if line.startswith("model name") and model == "unknown":
                    model = line.split(":", 1)[1].strip()
                if line.startswith("flags"):
                    flags = set(line.split(":", 1)[1].split())
    except OSError:
        pass
    wanted = [f for f in ("sse2", "sse4_2", "avx", "avx2", "fma", "avx512f") if f in flags]
    return {"model": model, "features": " ".join(wanted) or "unknown"}


def main(argv):
    if len(argv) < 3:
        print("usage: report.py <out-dir> <family.json>...", file=sys.stderr)
        return 2
    out_dir, paths = argv[1], argv[2:]
    os.makedirs(out_dir, exist_ok=True)
    rows = load(paths)
    acc = None
    for path in paths:
        if os.path.basename(path) == "elem_accuracy.json":
            with open(path) as f:
                acc = json.load(f)
    cpu = cpu_info()
    with open(os.path.join(out_dir, "report.json"), "w") as f:
        json.dump({"cpu": cpu, "rows": rows, "elementary_accuracy": acc}, f, indent=1)
    with open(os.path.join(out_dir, "report.md"), "w") as f:
        f.write(markdown(rows, cpu) + accuracy_markdown(acc))
    with open(os.path.join(out_dir, "ratios.svg"), "w") as f:
        f.write(svg(rows))
    failed = [r for r in rows if r["status"].startswith("failed")]
    for r in failed:
        print(f"{r['family']} {r['benchmark']}: {r['status']}", file=sys.stderr)
    print(f"report: {len(rows)} rows, {sum(1 for r in rows if 'ratio' in r)} beside a peer, "
          f"{len(failed)} failed; {out_dir}/report.md")
    return 1 if failed else 0


if __name__ == "__main__":
    sys.exit(main(sys.argv))
