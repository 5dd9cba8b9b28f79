# Writes the pivot table of the refused-tables test as Python users make one:
# counts of records per species and hour, in percent, with a column only for
# the hours that have records. Run from this folder: python3 make-refused.py
import csv
from collections import Counter

with open("../../../../r/inst/extdata/kerinci_records.csv", newline="") as f:
    records = [r for r in csv.DictReader(f) if r["Zone"] == "1" and r["Sps"] in ("clouded", "golden", "tiger")]
counts = Counter((r["Sps"], int(24 * float(r["Time"])) % 24) for r in records)
hours = sorted({h for _, h in counts})
species = sorted({s for s, _ in counts})

# The csv module quotes nothing here: "Species,0,1,2,3,4,6,...".
with open("pivot-missing-hour.csv", "w", newline="") as f:
    w = csv.writer(f)
    w.writerow(["Species"] + hours)
    for s in species:
        total = sum(counts[(s, h)] for h in hours)
        w.writerow([s] + [round(100 * counts[(s, h)] / total, 6) for h in hours])
