#!/usr/bin/env python3
"""Writes the drawing files under tests/data/qmd.

Every byte is laid out here from the file format as documented (signature,
header, object records, old records), so the fixtures never come from the
program's own writer. The tests state what each file holds; change both
together. Run from anywhere: scripts/make_fixtures.py
"""
import os
import struct

OUT = os.path.join(os.path.dirname(os.path.abspath(__file__)), "..", "tests", "data", "qmd")

SIG_CURRENT = b"Quillmar Drawing\r\n\x1a"
SIG_V10 = b"Quillmar V1.0 Drawing\r\n\x1a"
SIG_V1X = b"Quillmar V1.x Drawing\r\n\x1a"

STARTUP = dict(show_grids=1, snap_on=1, show_grid_lines=1, grid=(0.125, 0.125),
               grid_lines=(1.0, 1.0), snap=(0.125, 0.125), sheet=(7.0, 10.0),
               use_printer_page_size=0, sheet_count=1)


def header(fmt, settings, length=None):
    """headerLength, headerFormat, then as many fields as the format holds."""
    s = settings
    body = struct.pack("<hhh", s["show_grids"], s["snap_on"], s["show_grid_lines"])
    body += struct.pack("<6f", *s["grid"], *s["grid_lines"], *s["snap"])
    if fmt in (1, 3):
        body += struct.pack("<2f", *s["sheet"])
    if fmt == 3:
        body += struct.pack("<hh", s["use_printer_page_size"], s["sheet_count"])
    natural = 3 + len(body)
    return struct.pack("<HB", natural if length is None else length, fmt) + body


def attrs(a):
    """selected, held, brush, penStyle, penWidth, bkMode, rop2 (offsets 3 to 16)."""
    return struct.pack("<7h", a.get("selected", 0), a.get("held", 0), a.get("brush", 5),
                       a.get("pen_style", 0), a.get("pen_width", 1), a.get("bk_mode", 1),
                       a.get("rop2", 13))


def normal(frame):
    x1, y1, x2, y2 = frame
    return (min(x1, x2), min(y1, y2), max(x1, x2), max(y1, y2))


def record(kind, frame, tail=b"", bounds=None, angle=0, sheet=1, length=None,
           trailing=None, **a):
    """A record in the current layout: 69-byte common part, tail, trailing length."""
    n = 69 + len(tail) + 2
    length = n if length is None else length
    common = struct.pack("<BH", kind, length) + attrs(a)
    common += struct.pack("<hhhh", 0, 0, angle, sheet)  # reserved17, reserved19, angle, sheet
    common += struct.pack("<Ihhf", 0, 0, 0, 1.0)  # reserved25, 29, 31, reserved33
    common += struct.pack("<4f", *(bounds or normal(frame)))
    common += struct.pack("<4f", *frame)
    assert len(common) == 69
    return common + tail + struct.pack("<H", length if trailing is None else trailing)


def old_record(kind, rect, tail=b"", length=None, trailing=None, **a):
    """An old record: 17 bytes as today, the rectangle, the tail, the trailing length."""
    n = 33 + len(tail) + 2
    length = n if length is None else length
    body = struct.pack("<BH", kind, length) + attrs(a) + struct.pack("<4f", *rect)
    assert len(body) == 33
    return body + tail + struct.pack("<H", length if trailing is None else trailing)


def text_tail(face, size, text, italic=0, underline=0, strikeout=0, bold=0,
              justify=(1, 0, 0), charset=0):
    face_bytes = face.encode("latin-1")
    assert len(face_bytes) < 32
    t = face_bytes + b"\0" * (32 - len(face_bytes))
    t += struct.pack("<h", size)
    t += struct.pack("<4h", italic, underline, strikeout, bold)
    t += struct.pack("<3h", *justify)
    t += struct.pack("<B", charset)
    return t + text + b"\0"


def rrect_tail(cw, ch):
    return struct.pack("<2f", cw, ch)


def arc_tail(start, end, start_angle, end_angle):
    return struct.pack("<6f", *start, *end, start_angle, end_angle)


def bitmap_tail(width, height, bits):
    row = (width + 15) // 16 * 2
    assert len(bits) == row * height
    return struct.pack("<hhBB", width, height, 1, 1) + bits + b"\0"


def colour_bitmap_tail(width, height, planes, bits_pixel):
    """A bitmap tail of another format than the record holds, with all the bytes that
    format needs."""
    row = (width * bits_pixel + 15) // 16 * 2
    bits = bytes((i * 37) & 0xFF for i in range(row * height * planes))
    return struct.pack("<hhBB", width, height, planes, bits_pixel) + bits + b"\0"


def current_file(records, settings=STARTUP, signature=SIG_CURRENT, header_bytes=None):
    return signature + (header_bytes or header(3, settings)) + b"".join(records)


def every_kind_records():
    return [
        record(13, (1.0, 1.0, 3.0, 2.0),
               text_tail("Helv", 96, b"Tab\there \"q\" \x1b[7m", bold=1, justify=(0, 1, 0))),
        record(14, (0.5, 4.0, 2.5, 3.0), pen_style=2, selected=1),
        record(15, (1.0, 1.0, 2.0, 1.5), bounds=(0.75, 1.0, 1.866, 1.933), angle=30, sheet=2,
               brush=1),
        record(16, (2.0, 2.0, 4.0, 3.0), rrect_tail(0.125, 0.25), pen_width=3),
        record(17, (3.0, 0.5, 4.5, 1.5), brush=4, bk_mode=2, rop2=7),
        record(18, (0.25, 5.0, 1.25, 6.0), arc_tail((1.25, 5.5), (0.75, 5.0), 0.0, 0.5)),
        record(19, (1.5, 5.0, 2.5, 6.0), arc_tail((2.5, 5.5), (2.0, 6.0), 0.25, -0.25),
               brush=2),
        record(20, (3.0, 5.0, 4.0, 6.0), arc_tail((3.5, 5.0), (3.5, 6.0), 0.5, -0.5),
               sheet=3, pen_style=5),
        record(21, (0.5, 7.0, 1.0, 7.25), bitmap_tail(8, 4, bytes([0xF0, 0, 0x0F, 0,
                                                                  0xAA, 0, 0x55, 0]))),
        record(10, (5.0, 5.0, 5.0, 5.0)),
    ]


EVERY_KIND_SETTINGS = dict(show_grids=0, snap_on=1, show_grid_lines=0, grid=(0.25, 0.5),
                           grid_lines=(2.0, 1.5), snap=(0.0625, 0.125), sheet=(8.5, 11.0),
                           use_printer_page_size=1, sheet_count=3)

# A drawing to look at: every kind, a few rotated, on one sheet, with no
# grids and nothing selected, so the view and a rendering agree pixel for pixel.
SHOWCASE_SETTINGS = dict(show_grids=0, snap_on=0, show_grid_lines=0, grid=(0.125, 0.125),
                         grid_lines=(1.0, 1.0), snap=(0.125, 0.125), sheet=(7.0, 5.5),
                         use_printer_page_size=0, sheet_count=1)


def showcase_records():
    return [
        record(15, (0.25, 0.25, 6.75, 5.25), brush=5, pen_width=2),
        record(13, (0.5, 0.4, 6.5, 1.0),
               text_tail("Tms Rmn", 192, b"Quillmar drawing", bold=1, justify=(0, 1, 0))),
        record(13, (0.5, 1.0, 6.5, 1.3),
               text_tail("Helv", 96, b"every kind, at 0 and 30 degrees", italic=1,
                         justify=(0, 1, 0))),
        record(14, (0.5, 1.5, 1.5, 2.25), pen_width=3),
        record(14, (0.5, 2.25, 1.5, 1.5), pen_style=2),
        record(15, (1.75, 1.5, 2.75, 2.25), brush=1),
        record(16, (3.0, 1.5, 4.0, 2.25), rrect_tail(0.2, 0.2), brush=2, pen_style=1),
        record(17, (4.25, 1.5, 5.25, 2.25), brush=3),
        record(18, (5.5, 1.5, 6.5, 2.25), arc_tail((6.5, 1.875), (6.0, 1.5), 0.0, 0.5),
               pen_width=2),
        record(19, (0.5, 2.75, 1.5, 3.5), arc_tail((1.5, 3.125), (1.0, 2.75), 0.0, 0.5),
               brush=1),
        record(20, (1.75, 2.75, 2.75, 3.5), arc_tail((2.25, 2.75), (2.25, 3.5), 0.5, -0.5),
               brush=4, bk_mode=2, pen_style=3),
        record(21, (3.0, 2.75, 3.5, 3.0), bitmap_tail(16, 8, bytes(
            [0x0F, 0xF0, 0x30, 0x0C, 0x40, 0x02, 0x80, 0x01,
             0x80, 0x01, 0x40, 0x02, 0x30, 0x0C, 0x0F, 0xF0]))),
        record(15, (3.9, 2.8, 4.9, 3.45), angle=30, brush=3),
        record(17, (5.3, 2.8, 6.3, 3.45), angle=30, brush=2),
        record(16, (0.6, 3.9, 1.6, 4.6), rrect_tail(0.2, 0.2), angle=30, brush=1),
        record(19, (2.0, 3.9, 3.0, 4.6), arc_tail((3.0, 4.25), (2.5, 3.9), 0.0, 0.5),
               angle=30, brush=3),
        record(13, (3.5, 4.0, 6.5, 4.4),
               text_tail("Courier", 120, b"Opaque text", underline=1), bk_mode=2),
        record(14, (3.5, 4.75, 6.5, 4.75), pen_style=4, bk_mode=2),
    ]


OLD_SETTINGS = dict(show_grids=1, snap_on=0, show_grid_lines=1, grid=(0.25, 0.25),
                    grid_lines=(0.5, 0.5), snap=(0.125, 0.125), sheet=(8.5, 11.0),
                    use_printer_page_size=1, sheet_count=5)


def old_kind_records():
    """Old kinds 1 to 12 in order, each with rectangle (k, k + 0.5, k + 1, k + 1.25) and
    brush k % 6, then one record in the current layout."""
    def rect(k):
        return (float(k), k + 0.5, k + 1.0, k + 1.25)
    tails = {
        1: text_tail("Tms Rmn", 150, b"Old"),
        4: rrect_tail(0.125, 0.125),
        6: arc_tail((7.0, 6.75), (6.5, 6.5), 0.0, 0.5),
        7: arc_tail((8.0, 7.75), (7.5, 7.5), 0.25, -0.25),
        8: arc_tail((9.0, 8.75), (8.5, 8.5), 0.5, 1.0),
        11: text_tail("Courier", 96, b"Eighths", italic=1, justify=(0, 0, 1)),
        12: bitmap_tail(8, 2, bytes([0x81, 0, 0x7E, 0])),
    }
    out = [old_record(k, rect(k), tails.get(k, b""), brush=k % 6, selected=1 if k == 3 else 0)
           for k in range(1, 13)]
    out.append(record(14, (1.0, 2.0, 3.0, 4.0), angle=45, sheet=2, rop2=6))
    return out


def write(name, data):
    with open(os.path.join(OUT, name), "wb") as f:
        f.write(data)


def main():
    os.makedirs(OUT, exist_ok=True)
    line = record(14, (0.5, 0.5, 1.5, 1.5))

    write("empty.qmd", current_file([]))
    write("every_kind.qmd", current_file(every_kind_records(), EVERY_KIND_SETTINGS))
    write("showcase.qmd", current_file(showcase_records(), SHOWCASE_SETTINGS))
    write("v10_old_kinds.qmd", SIG_V10 + header(2, OLD_SETTINGS) + b"".join(old_kind_records()))
    write("v10_format1.qmd", SIG_V10 + header(1, OLD_SETTINGS) +
          old_record(3, (1.0, 1.0, 2.0, 2.0), brush=2) +
          old_record(5, (2.0, 2.0, 3.0, 3.5), bk_mode=2))
    write("v1x_format2.qmd", SIG_V1X + header(2, OLD_SETTINGS) +
          old_record(11, (0.5, 0.5, 2.5, 1.0), text_tail("Helv", 120, b"V1.x")) +
          old_record(7, (1.0, 2.0, 2.0, 3.0), arc_tail((2.0, 2.5), (1.5, 2.0), 0.0, 0.5)))
    write("v10_format3.qmd", current_file([record(15, (1.0, 1.0, 2.0, 2.0))],
                                          EVERY_KIND_SETTINGS, signature=SIG_V10))
    # headerLength 50: five more bytes that no format reads.
    write("header_length_50.qmd",
          current_file([record(17, (1.0, 1.0, 2.0, 2.0))],
                       header_bytes=header(3, EVERY_KIND_SETTINGS, length=50) + b"\xee" * 5))

    # Refused files.
    write("bad_signature.qmd", b"Quillmar Drawing\r\n\x1b" + header(3, STARTUP))
    write("bad_cut_signature.qmd", SIG_V10[:11])
    write("bad_cut_header.qmd", SIG_CURRENT + header(3, STARTUP)[:20])
    write("bad_format.qmd", SIG_CURRENT + struct.pack("<HB", 45, 4) + header(3, STARTUP)[3:])
    write("bad_header_length.qmd",
          current_file([line], header_bytes=header(3, STARTUP, length=300)))
    write("bad_zero_length.qmd", current_file([line, b"\x0e\x00\x00" + line[3:]]))
    write("bad_short_record.qmd",
          current_file([record(14, (0.0, 0.0, 1.0, 1.0), length=70, trailing=70)]))
    write("bad_past_end.qmd", current_file([line, record(15, (0.0, 0.0, 1.0, 1.0),
                                                         length=200)]))
    write("bad_trailing.qmd", current_file([record(15, (0.0, 0.0, 1.0, 1.0), trailing=72)]))
    write("bad_kind.qmd", current_file([line, record(22, (0.0, 0.0, 1.0, 1.0))]))
    write("bad_old_record.qmd", SIG_V10 + header(2, OLD_SETTINGS) +
          old_record(2, (0.0, 0.0, 1.0, 1.0), length=34, trailing=34))
    write("bad_old_inner_kind.qmd", SIG_V10 + header(2, OLD_SETTINGS) +
          old_record(2, (0.0, 0.0, 1.0, 1.0)) + record(30, (0.0, 0.0, 1.0, 1.0)))
    # A bitmap of 8 bits per pixel, 24 by 16, with the 384 bytes of bits that would take.
    write("bad_bitmap_8bit.qmd",
          current_file([line, record(21, (0.5, 2.0, 1.5, 3.0), colour_bitmap_tail(24, 16, 1, 8))]))
    write("bad_infinite_bounds.qmd",
          current_file([line, record(15, (1.0, 1.0, 2.0, 2.0),
                                     bounds=(1.0, 1.0, float("inf"), float("inf")))]))

    # Extreme but finite coordinates: read, and drawn without overflow.
    write("huge_bounds.qmd",
          current_file([record(15, (1.0, 1.0, 2.0, 2.0), bounds=(-1e30, -1e30, 1e30, 1e30),
                               brush=4),
                        record(17, (-1e30, 1.0, 1e30, 1e30), bounds=(0.0, 0.0, 7.0, 10.0))]))
    write("huge_corner.qmd",
          current_file([record(16, (1.0, 1.0, 3.0, 2.0), rrect_tail(1e30, 1e30), angle=30,
                               bounds=(0.0, 0.0, 7.0, 10.0), brush=1),
                        record(16, (1.0, 3.0, 3.0, 4.0), rrect_tail(-1e30, 1e30),
                               bounds=(0.0, 0.0, 7.0, 10.0))]))
    # A text box of 218 by 218 inches, nearly all of the 16-bit plane at 150 dots per
    # inch: drawn in tiles, only those on the sheet may cost time.
    write("huge_text_box.qmd",
          current_file([record(13, (0.0, 0.0, 218.0, 218.0),
                               text_tail("Helv", 96, b"A text box far larger than the sheet"))]))
    no_sheets = dict(STARTUP, sheet_count=0)
    write("no_sheets.qmd", current_file([line], no_sheets))


if __name__ == "__main__":
    main()
