#!/usr/bin/env python3
"""Plays seeded headless bot matches and sums up their reports.

    tools/match_sweep.py --seeds 1-50 [--battle build/release/app/battle] [--jobs 8] [--autopilot]

Each seed runs `battle --headless --play-out --report FILE`; the summary gives match
lengths, how matches ended, deaths by cause, kills by characters, roof landers that
came down and the stuck counts, and lists any seed that broke a rule (no single
survivor, the zone closed first, a bot stuck over 10 s).
"""
import argparse
import concurrent.futures
import json
import os
import statistics
import subprocess
import sys
import tempfile


def seeds(text):
    out = []
    for part in text.split(","):
        a, _, b = part.partition("-")
        out.extend(range(int(a), int(b or a) + 1))
    return out


def play(battle, seed, folder, autopilot):
    path = os.path.join(folder, f"seed{seed}.json")
    flags = ["--autopilot"] if autopilot else []
    run = subprocess.run([battle, "--headless", "--play-out", "--seed", str(seed), "--report", path] + flags,
                         stdout=subprocess.DEVNULL, stderr=subprocess.DEVNULL)
    if run.returncode != 0:
        return seed, None
    with open(path) as f:
        return seed, json.load(f)


def main():
    p = argparse.ArgumentParser(description=__doc__, formatter_class=argparse.RawDescriptionHelpFormatter)
    p.add_argument("--seeds", default="1-50")
    p.add_argument("--battle", default="build/release/app/battle")
    p.add_argument("--jobs", type=int, default=os.cpu_count() or 4)
    p.add_argument("--autopilot", action="store_true", help="the player plays by itself (battle --autopilot)")
    args = p.parse_args()
    with tempfile.TemporaryDirectory() as folder, concurrent.futures.ThreadPoolExecutor(args.jobs) as pool:
        results = sorted(pool.map(lambda s: play(args.battle, s, folder, args.autopilot), seeds(args.seeds)))
    broken, reports = [], []
    for seed, r in results:
        if r is None:
            broken.append((seed, "the runner failed"))
            continue
        reports.append(r)
        if not r["finished"] or r["alive"] > 1:
            broken.append((seed, f"{r['alive']} alive at {r['length']:.0f} s"))
        if r["stuck"]["overTenSeconds"] > 0:
            broken.append((seed, f"{r['stuck']['overTenSeconds']} bots stuck over 10 s"))
    if not reports:
        print("no match played")
        return 1
    lengths = [r["length"] for r in reports]
    causes = {}
    for r in reports:
        for cause, n in r["deathsByCause"].items():
            causes[cause] = causes.get(cause, 0) + n
    deaths = sum(causes.values())
    kills = sum(r["killsByCharacters"] for r in reports)
    roof = sum(r["roofLanders"]["landed"] for r in reports)
    down = sum(r["roofLanders"]["cameDown"] for r in reports)
    # Roof landers that lived a minute after landing: did they come down in it?
    lived, stayed = 0, 0
    for r in reports:
        for c in r["roster"]:
            if "roof" not in c:
                continue
            end = c.get("deathTime", r["length"]) if not c["alive"] else r["length"]
            if end - c["roof"]["landedTime"] < 60:
                continue
            lived += 1
            down_at = c["roof"]["cameDownTime"]
            if down_at is None or down_at - c["roof"]["landedTime"] > 60:
                stayed += 1
    stuck = [r["stuck"] for r in reports]
    places = [r["player"]["place"] for r in reports if "player" in r]
    print(f"{len(reports)} matches")
    print(f"  length: min {min(lengths):.0f} s, median {statistics.median(lengths):.0f} s, max {max(lengths):.0f} s")
    print(f"  deaths: {deaths}, of them kills by characters {kills} ({100 * kills / max(deaths, 1):.0f} %)")
    print("  by cause: " + ", ".join(f"{c} {n}" for c, n in sorted(causes.items(), key=lambda x: -x[1])))
    print(f"  roof landers: {roof}, came down {down}; of the {lived} alive a minute after landing, "
          f"{stayed} were still up a minute on")
    print(f"  stuck: {sum(s['episodes'] for s in stuck)} times in all, {sum(s['teleports'] for s in stuck)} "
          f"teleports, longest {max(s['longestSeconds'] for s in stuck):.1f} s, "
          f"over 10 s {sum(s['overTenSeconds'] for s in stuck)}")
    if places:
        how = "with the autopilot" if args.autopilot else "standing still"
        wins = sum(1 for p in places if p == 1)
        top10 = sum(1 for p in places if p <= 10)
        print(f"  player's place ({how}): median {statistics.median(places):.0f}, best {min(places)}, "
              f"worst {max(places)}; {wins} wins, {top10} in the top ten")
        pkills = [r["player"]["kills"] for r in reports if "player" in r]
        print(f"  player's kills: {sum(pkills)} in all, median {statistics.median(pkills):.0f}, most {max(pkills)}")
        print("  places by seed: " + " ".join(str(p) for p in places))
        zoned = [(r["seed"], r["player"].get("zoneHits", 0)) for r in reports if r.get("player", {}).get("zoneHits", 0)]
        print(f"  player hurt by the zone in {len(zoned)} matches" +
              (": " + ", ".join(f"seed {s} ({n} hits)" for s, n in zoned) if zoned else ""))
    none_left = sum(1 for r in reports if r["alive"] == 0)
    if none_left:
        print(f"  ended with none left (the last two killed each other at once): {none_left}")
    # Loot: who rearmed, what was opened, and each weapon kind's kills against how
    # many characters ended holding it.
    bots = sum(r["loot"]["bots"] for r in reports)
    rearmed = sum(r["loot"]["rearmedBots"] for r in reports)
    lb = [sum(r["loot"]["lootBoxes"][k] for r in reports) for k in ("opened", "total")]
    hb = [sum(r["loot"]["healingBoxes"][k] for r in reports) for k in ("opened", "total")]
    print(f"  loot: {rearmed} of {bots} bots found a better gun ({100 * rearmed / max(bots, 1):.0f} %); "
          f"loot boxes opened {lb[0]} of {lb[1]}, healing boxes {hb[0]} of {hb[1]}")
    held = {}
    for r in reports:
        for c in r["roster"]:
            if c.get("weapon"):
                held[c["weapon"]] = held.get(c["weapon"], 0) + 1
    kinds = sorted(set(held) | {c for c in causes if c not in ("RedZone", "OwnBlast")},
                   key=lambda k: -causes.get(k, 0))
    print("  kills by weapon kind (holders: characters holding it at death or at the end):")
    for k in kinds:
        n, h = causes.get(k, 0), held.get(k, 0)
        print(f"    {k:16} kills {n:5}  holders {h:5}  kills a holder {n / h if h else 0:5.2f}")
    for seed, why in broken:
        print(f"  seed {seed}: {why}")
    return 1 if broken else 0


if __name__ == "__main__":
    sys.exit(main())
