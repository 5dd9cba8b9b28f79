# Writes the pivot tables of the interval-header tests as Python users and
# spreadsheets make them from camera-trap records: counts of zone 4's records
# per species and hour, in percent, with a column only for the hours that have
# records (here one hour's records left out, so that its column is missing),
# and the same table with the hour's empty column put back (the fix).
# Run from this folder: python3 make-pivots.py (make-pivots.R writes R's).
import csv
from collections import Counter

with open("../../../../r/inst/extdata/kerinci_records.csv", newline="") as f:
    records = [r for r in csv.DictReader(f) if r["Zone"] == "4"]
species = sorted({r["Sps"] for r in records})
species = [s for s in species if sum(r["Sps"] == s for r in records) >= 20]


def pivot(missing, full):
    counts = Counter((r["Sps"], int(24 * float(r["Time"])) % 24) for r in records if r["Sps"] in species)
    hours = [h for h in range(24) if full or h != missing]
    rows = []
    for s in species:
        total = sum(counts[(s, h)] for h in range(24) if h != missing)
        rows.append([s] + [round(100 * counts[(s, h)] / total, 6) if h != missing else 0 for h in hours])
    return hours, rows


# Python's csv module: "Species,0,1,...,22", hour 23 missing.
for full, name in ((False, "python-csv-missing23.csv"), (True, "python-csv-fixed23.csv")):
    hours, rows = pivot(23, full)
    with open(name, "w", newline="") as f:
        w = csv.writer(f)
        w.writerow(["Species"] + hours)
        w.writerows(rows)

# pandas' to_csv(sep="\t", index=False): bare hour numbers, no names, hour 0 missing.
for full, name in ((False, "pandas-noindex-missing0.tsv"), (True, "pandas-noindex-fixed0.tsv")):
    hours, rows = pivot(0, full)
    with open(name, "w", newline="") as f:
        w = csv.writer(f, delimiter="\t", lineterminator="\n")
        w.writerow(hours)
        w.writerows([r[1:] for r in rows])

# A spreadsheet's "CSV UTF-8": byte-order mark, CR LF, clock hours, hour 20 missing.
for full, name in ((False, "spreadsheet-missing20.csv"), (True, "spreadsheet-fixed20.csv")):
    hours, rows = pivot(20, full)
    with open(name, "w", encoding="utf-8-sig", newline="") as f:
        w = csv.writer(f, lineterminator="\r\n")
        w.writerow(["Species"] + [f"{h:02d}:00" for h in hours])
        w.writerows(rows)
