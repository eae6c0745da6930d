"""Prints a data worksheet with the independent reader xlrd in sheetra-dump's --hex layout:
the number columns A, B, X as IEEE 754 bit patterns, then parameters, environment entries and
history lines, applying the data-set layout (columns 0-2 numbers, 3/4 parameters, 6/7
environment, 9 history; 513, 257 and 257 table rows)."""
import os
import struct
import sys

import xlrd

PARAMETER_ROWS, ENVIRONMENT_ROWS, HISTORY_ROWS = 513, 257, 257


def bits(value):
    return struct.pack("<d", value)[::-1].hex()


def escaped(text):
    # Labels are 8-bit bytes; the host sees them as C strings, ending at a zero byte.
    raw = text.encode("latin-1").split(b"\0")[0]
    out = []
    for byte in raw:
        if byte == 0x5C:
            out.append("\\\\")
        elif byte < 0x20 or byte >= 0x7F:
            out.append("\\x%02x" % byte)
        else:
            out.append(chr(byte))
    return "".join(out)


def main(path):
    with open(os.devnull, "w") as quiet:
        book = xlrd.open_workbook(path, logfile=quiet, encoding_override="latin-1")
    sheet = book.sheet_by_index(0)
    numbers, texts = {}, {}
    for r in range(sheet.nrows):
        for c in range(sheet.row_len(r)):
            cell = sheet.cell(r, c)
            if cell.ctype == xlrd.XL_CELL_NUMBER:
                numbers[(r, c)] = cell.value
            elif cell.ctype == xlrd.XL_CELL_TEXT:
                texts[(r, c)] = cell.value

    def count(column, capacity):
        rows = [r for (r, c) in texts if c == column and r < capacity]
        return max(rows) + 1 if rows else 0

    rows = max((r for (r, c) in numbers), default=-1) + 1
    print("rows\t%d" % rows)
    for r in range(rows):
        print("%d\t%s" % (r, "\t".join(bits(numbers.get((r, c), 0.0)) for c in range(3))))
    for title, name_column, value_column, capacity in (
            ("parameters", 3, 4, PARAMETER_ROWS), ("environment", 6, 7, ENVIRONMENT_ROWS)):
        n = count(name_column, capacity)
        print("%s\t%d" % (title, n))
        for r in range(n):
            print("%d\t%s\t%s" % (r, escaped(texts.get((r, name_column), "")),
                                  escaped(texts.get((r, value_column), ""))))
    n = count(9, HISTORY_ROWS)
    print("history\t%d" % n)
    for r in range(n):
        print("%d\t%s" % (r, escaped(texts.get((r, 9), ""))))


if __name__ == "__main__":
    main(sys.argv[1])
