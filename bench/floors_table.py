# The rows of bench/floors.py and the table it prints: figure, floor, their
# values (medians of the rounds), the ratio (median of the rounds' ratios),
# the goal, and whether the ratio meets it.
from dataclasses import dataclass
from typing import Optional


@dataclass
class Row:
    figure: str
    floor: str
    goal: str  # "<= 1.3" or ">= 0.9": what the ratio must be
    unit: str
    value: Optional[float] = None
    floor_value: Optional[float] = None
    ratio: Optional[float] = None

    def set(self, value, floor_value, ratio):
        self.value, self.floor_value, self.ratio = value, floor_value, ratio

    def verdict(self):
        if self.ratio is None:
            return "not measured"
        sign, bound = self.goal.split()
        met = self.ratio <= float(bound) if sign == "<=" else self.ratio >= float(bound)
        return "met" if met else "NOT MET"


def amount(x, unit):
    if x is None:
        return "-"
    text = f"{x:.0f}" if x >= 1000 else f"{x:.3g}"
    return f"{text} {unit}".strip()


def print_table(rows, rounds):
    head = ("figure", "floor", "figure's value", "floor's value", "ratio", "goal", "")
    lines = [head] + [(r.figure, r.floor, amount(r.value, r.unit), amount(r.floor_value, r.unit),
                       "-" if r.ratio is None else f"{r.ratio:.2f}", r.goal, r.verdict()) for r in rows]
    widths = [max(len(line[i]) for line in lines) for i in range(len(head))]
    for k, line in enumerate(lines):
        print("| " + " | ".join(cell.ljust(w) for cell, w in zip(line, widths)) + " |")
        if k == 0:
            print("|" + "|".join("-" * (w + 2) for w in widths) + "|")
    measured = sum(r.ratio is not None for r in rows)
    print(f"\n{measured} of {len(rows)} figures measured, median of {rounds} round{'s' if rounds != 1 else ''} each; "
          f"{sum(r.verdict() == 'met' for r in rows)} meet their goal")
