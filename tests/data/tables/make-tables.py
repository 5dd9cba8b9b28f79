# Writes the input tables of the table tests the way Python users and
# spreadsheets save a matrix. Run from this folder: python3 make-tables.py
import csv

import pandas as pd

m = pd.read_csv("../../../examples/InputData.txt", sep=r"\s+", skiprows=1, header=None)
names = open("names.txt", encoding="utf-8").read().splitlines()
m.index = names

# pandas: float columns written with repr ("0.0"), the column numbers as header,
# an unnamed index, quotes only where needed, LF.
m.astype(float).to_csv("python-pandas.csv")
m.to_csv("python-pandas-tab.tsv", sep="\t", index_label="species")

# A spreadsheet's "CSV UTF-8": byte-order mark, CR LF, clock hours as header.
with open("spreadsheet.csv", "w", encoding="utf-8-sig", newline="") as f:
    w = csv.writer(f, lineterminator="\r\n")
    w.writerow(["Species"] + [f"{h}:00" for h in range(24)])
    for name, row in zip(names, m.itertuples(index=False)):
        w.writerow([name] + [repr(v) if isinstance(v, float) else v for v in row])

# A spreadsheet in a language with decimal commas: ";" between fields, CR LF.
with open("spreadsheet-semicolon.csv", "w", encoding="utf-8", newline="") as f:
    w = csv.writer(f, delimiter=";", lineterminator="\r\n")
    w.writerow(["Art"] + [str(h) for h in range(1, 25)])
    for name, row in zip(names, m.itertuples(index=False)):
        w.writerow([name] + [str(v).replace(".", ",") for v in row])
