"""What the Python tests share: a table the module gives held against the
CSV file a command wrote."""
import csv
import math
import pathlib

import numpy


def same_table(table, path):
    """The structured array holds the CSV file's cells: the same columns in
    order, each number cell the number its text reads as (NaN when empty),
    each text the same, an input named by its file name on both sides."""
    with open(path, newline="") as f:
        rows = list(csv.reader(f))
    header, rows = rows[0], rows[1:]
    assert list(table.dtype.names) == header
    assert len(table) == len(rows)
    for c, name in enumerate(header):
        column = table[name]
        if column.dtype.kind == "f":
            expected = numpy.array([float(r[c]) if r[c] else math.nan for r in rows])
            numpy.testing.assert_array_equal(column, expected, err_msg=name)
        else:
            def cell(x):
                return pathlib.Path(x).name if name == "input" else x
            assert [cell(x) for x in column] == [cell(r[c]) for r in rows], name
