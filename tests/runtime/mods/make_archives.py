"""Writes the .psxmod archives of the archive-install tests into a folder, with
Python's own zipfile module (and a few bytes changed afterwards where a case needs a
record no writer produces on its own). Usage: make_archives.py OUT_DIR DISC_SHA256

make_archives.py OUT_DIR DISC_SHA256 versions N writes only version_01.psxmod ..
version_N.psxmod instead: versions 2.0.1 .. 2.0.N of one package, each with eight stored
files data/part_K.bin of 131,072 bytes, byte j of part K of version V being
(j + 131 K + 29 V) mod 256."""

import hashlib
import io
import struct
import sys
import zipfile

out, disc = sys.argv[1], sys.argv[2]
PAYLOAD = b"overlay payload " * 64


def manifest(version="1.0.0", overlay=True):
    text = (
        'format_version = 5\nid = "arch"\nversion = "%s"\nname = "Archived"\n'
        '[[target]]\ngame_id = "*"\ndisc_sha256 = "%s"\n'
        '[[feature]]\nid = "f"\nname = "F"\ndefault_enabled = true\n' % (version, disc)
    )
    if overlay:
        text += (
            '[[overlay]]\nfeature = "f"\ntarget = "disc_user"\noffset = 0\n'
            'file = "data/sub/o.bin"\nsha256 = "%s"\n' % hashlib.sha256(PAYLOAD).hexdigest()
        )
    return text.encode()


def archive(entries, method=zipfile.ZIP_STORED, comment=b""):
    """entries: (name, bytes or None for a folder) in order."""
    buffer = io.BytesIO()
    with zipfile.ZipFile(buffer, "w", method) as z:
        for name, data in entries:
            if data is None:
                z.writestr(zipfile.ZipInfo(name), b"")
            else:
                z.writestr(name, data)
        z.comment = comment
    return bytearray(buffer.getvalue())


def central(data, index=0):
    """Offset of the index-th central directory record."""
    at = -1
    for _ in range(index + 1):
        at = data.index(b"PK\x01\x02", at + 1)
    return at


def end_record(data):
    return data.rindex(b"PK\x05\x06")


def save(name, data):
    with open("%s/%s" % (out, name), "wb") as f:
        f.write(data)


if len(sys.argv) > 4 and sys.argv[3] == "versions":
    for v in range(1, int(sys.argv[4]) + 1):
        parts = [("data/part_%d.bin" % k, bytes((j + 131 * k + 29 * v) & 255 for j in range(256)) * 512)
                 for k in range(8)]
        save("version_%02d.psxmod" % v, archive([("manifest.toml", manifest("2.0.%d" % v, overlay=False))] + parts))
    sys.exit(0)


good = [("manifest.toml", manifest()), ("data/", None), ("data/sub/", None), ("data/sub/o.bin", PAYLOAD)]
save("stored.psxmod", archive(good))
save("deflated.psxmod",
     archive([("manifest.toml", manifest("1.1.0")), ("data\\sub\\o.bin", PAYLOAD), ("data\\deep\\x.txt", b"x" * 5000)],
             zipfile.ZIP_DEFLATED))
save("nested_manifest.psxmod", archive([("sub/manifest.toml", manifest()), ("manifest.toml/", None)]))
save("empty.psxmod", archive([]))
save("dotdot.psxmod", archive([("manifest.toml", manifest()), ("../x", b"escaped")]))
save("absolute.psxmod", archive([("manifest.toml", manifest()), ("/tmp/x", b"escaped")]))
save("version_climb.psxmod", archive([("manifest.toml", manifest("../../x", overlay=False))]))
save("version_slash.psxmod", archive([("manifest.toml", manifest("1.0.0-/../../x", overlay=False))]))
save("bad_manifest.psxmod", archive([("manifest.toml", manifest().replace(b"format_version = 5", b"format_version = 9"))]))
save("bzip2.psxmod", archive([("manifest.toml", manifest())], zipfile.ZIP_BZIP2))
save("long_comment.psxmod", archive(good, comment=b"c" * 65535))
save("comment_too_far.psxmod", archive(good, comment=b"c" * 65535) + b"!")
save("not_zip.psxmod", b"not a zip")

data = archive(good)
data[central(data) + 8] |= 1
save("encrypted.psxmod", data)

# A ZIP64 archive from the module itself, its limit lowered so these small sizes and
# offsets need the large records: the central directory then holds 0xFFFFFFFF for every
# size (the real ones live in an extra field, which is not read).
zipfile.ZIP64_LIMIT = 16
save("zip64.psxmod", archive(good))
zipfile.ZIP64_LIMIT = (1 << 31) - 1

data = archive(good)
save("truncated_directory.psxmod", data[: central(data, 2)] + data[end_record(data):])
data = archive(good)
struct.pack_into("<H", data, end_record(data) + 10, 5)
save("count_past_directory.psxmod", data)
data = archive(good)
struct.pack_into("<H", data, end_record(data) + 10, 4097)
save("count_4097.psxmod", data)
data = archive(good)
struct.pack_into("<H", data, central(data, 3) + 32, 0xFFFF)  # a comment running past the end
save("name_truncated.psxmod", data)

data = archive(good)
struct.pack_into("<I", data, central(data, 3) + 20, len(PAYLOAD) - 1)
save("stored_sizes.psxmod", data)
data = archive(good)
struct.pack_into("<I", data, central(data, 3) + 16, 0x12345678)
save("crc.psxmod", data)
for name, delta in (("deflate_long.psxmod", -1), ("deflate_short.psxmod", 1)):
    data = archive(good, zipfile.ZIP_DEFLATED)
    at = central(data, 3) + 24
    struct.pack_into("<I", data, at, struct.unpack_from("<I", data, at)[0] + delta)
    save(name, data)
data = archive(good)
struct.pack_into("<I", data, central(data, 3) + 42, len(data) - 10)
save("local_header.psxmod", data)

save("entries_4096.psxmod", archive([("manifest.toml", manifest())] + [("f%04d" % i, b"") for i in range(4095)]))
