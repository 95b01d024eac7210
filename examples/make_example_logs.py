#!/usr/bin/env python3
"""Writes examples/logs: three days of a small server's cached item logs (CP1251, CR LF).

Deterministic: the same files every run. Run from the repository root."""
import random
from pathlib import Path

OUT = Path(__file__).resolve().parent / "logs"
rng = random.Random(20261101)

CHARS = [("Stalker", "Human Fighter"), ("Gremlin", "Dwarf Scavenger"), ("Ведьма", "Dark Elf Mystic"),
         ("Aria", "Elf Mystic"), ("Borin", "Dwarf Artisan"), ("Kael", "Orc Raider"),
         ("Lyra", "Human Mage"), ("Свет", "Elf Fighter")]
ITEMS = {57: "adena", 1060: "lesser healing potion", 2626: "gludio scroll", 80: "tallum blade",
         365: "shining vest", 1864: "stem", 1341: "bone arrow", 736: "scroll of escape"}
next_id = [268435400]


def new_id():
    next_id[0] += rng.randint(1, 9)
    return next_id[0]


def line(day, t, action, item_type, amount, who, peer=("", ""), item_id=None, r=rng):
    name, info = who
    cols = [f"11/{day:02d}/2026 {t}", str(action), str(r.randint(1, 3)), str(r.randint(1000, 9999)),
            str(r.randint(-90000, 90000)), str(r.randint(-90000, 90000)), str(r.randint(-4000, 0)),
            "0", "0", f"acc_{name.encode('cp1251').hex()[:6]}", f"10.0.{r.randint(0, 9)}.{r.randint(1, 250)}",
            *[str(r.randint(0, 80)) for _ in range(8)], str(item_type), str(amount), "0",
            name, info, peer[0], peer[1], str(item_id if item_id is not None else new_id()), "0", "0"]
    return ",".join(cols)


def clock(i):
    s = 8 * 3600 + i * 97
    return f"{s // 3600:02d}:{s // 60 % 60:02d}:{s % 60:02d}"


def day_lines(day):
    rows = []
    story = {
        1: [  # Stalker drops a blade, Gremlin picks it up and sells it
            (40, 908, 80, -1, CHARS[0], ("", ""), 268430001),
            (41, 906, 80, 1, CHARS[1], ("", ""), 268430001),
            (55, 902, 80, -1, CHARS[1], ("", ""), 268430001),
            (70, 908, 57, -500, CHARS[0], ("", ""), 268430002),
            (71, 906, 57, 500, CHARS[2], ("", ""), 268430777),
            (90, 909, 1060, -20, CHARS[0], CHARS[3], 268430003),
        ],
        2: [
            (10, 908, 365, -1, CHARS[2], ("", ""), 268430010),
            (12, 906, 365, 1, CHARS[2], ("", ""), 268430010),
            (30, 903, 2626, -5, CHARS[0], ("", ""), 268430011),
            (60, 931, 1864, -40, CHARS[4], CHARS[0], 268430012),
            (61, 932, 1864, -40, CHARS[0], CHARS[4], 268430013),
        ],
        3: [
            (5, 901, 736, 10, CHARS[0], ("", ""), 268430020),
            (25, 907, 1341, -300, CHARS[0], ("", ""), 268430021),
            (35, 940, 80, -1, CHARS[5], ("", ""), 268430022),
            (50, 908, 57, -1200, CHARS[7], ("", ""), 268430023),
            (51, 906, 57, 1200, CHARS[6], ("", ""), 268430024),
        ],
    }[day]
    fixed = {i: rest for i, *rest in story}
    for i in range(100):
        if i in fixed:
            action, itype, amount, who, peer, iid = fixed[i]
            rows.append(line(day, clock(i), action, itype, amount, who, peer, iid))
            continue
        action = rng.choice([911, 911, 911, 906, 908, 901, 902, 912, 913, 917, 918, 903])
        itype = rng.choice(list(ITEMS))
        sign = -1 if action in (902, 903, 907, 908, 911, 918) else 1
        amount = sign * (rng.randint(10, 2000) if itype == 57 else rng.randint(1, 5))
        who = rng.choice(CHARS[3:])
        rows.append(line(day, clock(i), action, itype, amount, who))
    # After the day's other lines, with their own random numbers so that nothing before them
    # changes: the blade Gremlin sold on the first day is bought, put on and enchanted. Then
    # a vest that Lyra puts on and enchants is put on by Свет while Lyra holds it: a possible
    # duplicate (actions the nickname search does not report, so its outputs stay as they were).
    late = {3: [(100, 901, 80, 1, CHARS[5], 268430001),
                (101, 917, 80, 1, CHARS[5], 268430001),
                (102, 914, 80, 1, CHARS[5], 268430001),
                (103, 917, 365, 1, CHARS[6], 268430030),
                (104, 914, 365, 1, CHARS[6], 268430030),
                (105, 917, 365, 1, CHARS[7], 268430030),
                (106, 914, 365, 1, CHARS[7], 268430030)]}.get(day, [])
    late_rng = random.Random(day)
    for i, action, itype, amount, who, iid in late:
        rows.append(line(day, clock(i), action, itype, amount, who, item_id=iid, r=late_rng))
    return rows


def main():
    OUT.mkdir(exist_ok=True)
    for day in (1, 2, 3):
        text = "\r\n".join(day_lines(day)) + "\r\n"
        (OUT / f"item_cached_2026-11-{day:02d}.log").write_bytes(text.encode("cp1251"))


if __name__ == "__main__":
    main()
