#!/usr/bin/env python3
# Redoes every equation of `sarvik-cli explain` output with decimal arithmetic, as a calculator would:
# each "=" step must hold exactly with the operands as printed, each "≈" step (π) to 10 significant
# digits, and each "→" rounding must be the shown figure. Reads the text from the file named first (or
# standard input); prints the count of steps checked, or each fault, and exits 1 on any fault.
import re
import sys
from decimal import Decimal, getcontext, ROUND_HALF_EVEN

getcontext().prec = 400
PI = Decimal("3.14159265358979323846264338327950288419716939937510582097494459230781640628620899862803482534211706798")
NUMBER = re.compile(r"(?<![\w.])(\d+(?:\.\d+)?(?:e[+-]\d+)?)")
faults = []
checked = 0


def fault(line_no, text, why):
    faults.append(f"line {line_no}: {why}: {text}")


def numeric(segment):
    """The value of a segment of numbers and operators, or None when it holds words or symbols."""
    s = segment.replace("1,000,000", "1000000").replace("×", "*").replace("π", "PI").strip()
    s = re.sub(r" (mm²|mm|m²|kg)$", "", s)
    if not re.fullmatch(r"[0-9.e+\-*/() PI]+", s) or not re.search(r"\d", s):
        return None
    if re.search(r"[A-Za-z]", s.replace("PI", "").replace("e+", "").replace("e-", "")):
        return None
    expr = NUMBER.sub(lambda m: f"Decimal('{m.group(1)}')", s)
    return eval(expr, {"Decimal": Decimal, "PI": PI}), "PI" in s


def ten_digits(v):
    if v == 0:
        return v
    return v.quantize(Decimal(1).scaleb(v.adjusted() - 9), rounding=ROUND_HALF_EVEN)


def check_rounding(line_no, text, value, rounding):
    """`rounding` is the text after "→ ": the shown figure, its unit, perhaps the binary value."""
    global checked
    m = re.fullmatch(r"(-?\d+(?:\.(\d+))?) (m²|kg)(?: \(computed in binary as ([0-9.e+\-]+)\))?", rounding)
    if not m:
        fault(line_no, text, "unreadable rounding")
        return
    shown = Decimal(m.group(1))
    places = Decimal(1).scaleb(-len(m.group(2) or ""))
    checked += 1
    if value.quantize(places, rounding=ROUND_HALF_EVEN) == shown:
        if m.group(4):
            fault(line_no, text, "binary value named where the exact result rounds to the figure")
        return
    binary = m.group(4)
    if binary is None:
        fault(line_no, text, f"{value} does not round to {shown}")
        return
    b = Decimal(binary)
    # The exact result lies on the rounding boundary, as near as the binary value does.
    if b.quantize(places, rounding=ROUND_HALF_EVEN) != shown or abs(b - value) > abs(value) * Decimal("1e-9") + Decimal("1e-300"):
        fault(line_no, text, f"binary value {b} does not explain {value} → {shown}")
    if abs(value - shown) > places / 2 * (1 + Decimal("1e-6")):
        fault(line_no, text, f"{value} is more than half a unit from {shown}")


def check_chain(line_no, text, chain):
    """Checks "a = b ≈ c = d" and returns the last value (None when the chain has no numbers)."""
    global checked
    parts = re.split(r" (=|≈) ", chain)
    values = []
    for i in range(0, len(parts), 2):
        n = numeric(parts[i])
        values.append((n, parts[i - 1] if i > 0 else None))
    last = None
    prev = None
    for n, relation in values:
        if n is None:
            prev = None
            continue
        value, has_pi = n
        if prev is not None:
            checked += 1
            pvalue, phas_pi = prev
            if relation == "=" and pvalue != value:
                fault(line_no, text, f"{pvalue} is not {value}")
            if relation == "≈" and ten_digits(pvalue) != value and abs(pvalue - value) > abs(value) * Decimal("5.000001e-10"):
                fault(line_no, text, f"{pvalue} is not {value} to 10 significant digits")
            if relation == "=" and phas_pi:
                fault(line_no, text, "a step with π written with =")
        prev = (value, has_pi)
        last = value
    return last


def main():
    text = open(sys.argv[1], encoding="utf-8").read() if len(sys.argv) > 1 else sys.stdin.read()
    group_terms = None  # the terms of the current group's sums
    items = {"Area": [], "Net": [], "Gross": []}  # the results of the group's items
    results = {}

    def close_group():
        if group_terms is None:
            return
        for name, terms in group_terms.items():
            if terms is not None and terms != items[name]:
                fault(0, name, f"group terms {terms} are not its items' figures {items[name]}")

    for line_no, line in enumerate(text.split("\n"), 1):
        if "inf" in line or "nan" in line:
            continue
        if line.startswith("Unit: "):
            close_group()
            group_terms = {}
            items = {"Area": [], "Net": [], "Gross": []}
            in_group = True
            continue
        if line.startswith("Item "):
            in_group = False
            results = {}
            continue
        if line.startswith("The rounded item rows add up to other figures: "):
            for m in re.finditer(r"(area|net|gross) ((?:[\d.]+ \+ )*[\d.]+ = )?([\d.]+) (m²|kg)", line):
                if m.group(2):
                    check_chain(line_no, line, m.group(2) + m.group(3))
            continue
        m = re.match(r"(Area|Net|Gross|Arc on the centre line|Body|Vanes): (.*)$", line)
        if not m:
            continue
        name, rest = m.group(1), m.group(2)
        chain, _, rounding = rest.partition(" → ")
        if " add up to " in chain:  # a long group's sum in words
            value = numeric(chain.rsplit(" add up to ", 1)[1])
            value = value[0] if value else None
            group_terms[name] = None
        else:
            value = check_chain(line_no, line, chain)
        if value is None:
            if "is not a duct type" not in line:
                fault(line_no, line, "no numbers")
            continue
        if rounding:
            check_rounding(line_no, line, value, rounding)
        if group_terms is not None and in_group and name in items and name not in group_terms:
            first = chain.split(" = ")[0]
            try:
                group_terms[name] = [Decimal(t) for t in first.split(" + ")] if " = " in chain else [value]
            except ArithmeticError:
                fault(line_no, line, "a term that is no number")
                group_terms[name] = None
        if not in_group and name in ("Area", "Net", "Gross"):
            # Each weight starts from the figure the line before it ended with.
            before = {"Net": "Area", "Gross": "Net"}.get(name)
            if before in results:
                operand = numeric(chain.split(" = ")[1].split(" × ")[0])
                if operand is None or operand[0] != results[before]:
                    fault(line_no, line, f"does not start from the {before.lower()} {results[before]}")
            results[name] = value
            if group_terms is not None:
                items[name].append(value)
    close_group()
    for f in faults[:50]:
        print(f)
    print(f"{checked} steps checked, {len(faults)} faults")
    return 1 if faults or checked == 0 else 0


if __name__ == "__main__":
    sys.exit(main())
