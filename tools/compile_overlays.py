#!/usr/bin/env python3
"""The overlay generator: turns captured guest code into native overlay libraries.

It reads an overlay capture file (a JSON array of code windows: the bytes of guest RAM with
the entry and executed pcs the interpreter saw), finds the guest functions that start at the
entry pcs, translates their R3000 instructions into C that follows the translated-code
contract and the overlay library ABI (runtime/guest_code/overlay_abi.h, overlay_abi_c.h),
compiles each window's functions into one shared library with a .ranges manifest beside it,
and installs both in the overlay cache where the runtime's loader looks for them:

    <out-dir>/<game id>/<gcc|tcc>/<arch>/cg<version>_<tag>_gc<config hash>_f<flags>/
        <region>_<name tag>.so  and  <region>_<name tag>.ranges

Each installed library is announced on standard output as "PSX_SHARD_PUBLISHED <path>", and
the run ends with "PSX_SHARD_RESULT ok=N failed=N skipped=N" (a library that is already in
the cache with the same manifest counts as skipped). The exit status is 0 unless something
failed.

The generated code charges every instruction exactly as the runtime's interpreter does
(instruction-cache fetch, the load-delay scoreboard, the timed loads), and hands the clock
every counted cycle before a load or store that reaches a device, so the loader's shadow
comparison finds the two equal and a device polled by the code sees the same time. It does
what the interpreter does beside the instruction itself: it writes the runtime's last store
pc before each store, calls the PGXP hooks after the instructions the interpreter reports to
them, and makes the widescreen substitutions at the sites game.toml (--game-toml) names and
at the screen culls and backdrop columns the interpreter recognises, all through the
service table. Code the generator does not translate (BREAK, RFE, exotic COP0 operations,
transfers in delay slots, a recognised site the captured bytes cannot decide) is handed
back to the interpreter: the function leaves with that pc in the pc slot.
"""

import argparse
import base64
import json
import os
import re
import subprocess
import sys
import tempfile
import zlib

HERE = os.path.dirname(os.path.abspath(__file__))
REPO = os.path.dirname(HERE)

NO_REG = 32
SPECIAL = 64
LOW29 = 0x1FFFFFFF
MAX_RANGES = 16
MAX_FUNCTION_WORDS = 8192


def fail(message):
    print("compile_overlays: " + message, file=sys.stderr, flush=True)
    return 1


# ---- The runtime's identity ----

def read_abi(include_dir):
    path = os.path.join(include_dir, "runtime", "guest_code", "overlay_abi.h")
    with open(path, "r", encoding="utf-8") as f:
        text = f.read()

    def number(name):
        m = re.search(r"\b" + name + r"\s*=\s*(0x[0-9A-Fa-f]+|\d+)", text)
        if not m:
            raise ValueError("%s: no %s" % (path, name))
        return int(m.group(1), 0)

    def string(name):
        m = re.search(r"\b" + name + r"\[\]\s*=\s*\"([^\"]*)\"", text)
        if not m:
            raise ValueError("%s: no %s" % (path, name))
        return m.group(1)

    return {
        "abi": number("kOverlayAbiVersion"),
        "version": number("kOverlayCodegenVersion"),
        "tag": number("kOverlayGeneratorTag"),
        "flags": number("kOverlayCodegenFlags"),
        "arch": string("kOverlayArchTag"),
        "suffix": string("kOverlayLibrarySuffix"),
        "manifest": string("kOverlayManifestSuffix"),
    }


def load_toml(path):
    """The game configuration as a dictionary; empty when there is no file."""
    if not path or not os.path.isfile(path):
        return {}
    try:
        import tomllib
    except ImportError:
        raise ValueError("reading game.toml needs Python 3.11 or later (tomllib)")
    with open(path, "rb") as f:
        return tomllib.load(f)


def game_id_from_toml(data):
    game = data.get("game") or data.get("program") or {}
    value = game.get("id", "")
    return value if isinstance(value, str) else ""


# ---- The widescreen sites of game.toml ----
#
# The interpreter widens single results at the sites game.toml names, and at the screen
# culls and backdrop columns it recognises in the code; the generated code makes the same
# substitutions through the service table. The sites are read here exactly as the runtime
# reads them and handed to its widescreen engine (which keeps at most 64 of each list and
# 16 backdrop x sites), and the recognisers are the interpreter's, run once on the captured
# code: the sites are fixed when a library is generated, as the interpreter fixes its own
# per code generation.

def parse_hex(text, field):
    """A hexadecimal number as the configuration reader takes it: blanks, an optional sign,
    an optional 0x, digits up to the first non-digit; at most 32 bits."""
    if not isinstance(text, str):
        raise ValueError("config field '%s': expected hex string, got %r" % (field, text))
    i, n = 0, len(text)
    while i < n and (text[i] == " " or "\t" <= text[i] <= "\r"):
        i += 1
    negative = False
    if i < n and text[i] in "+-":
        negative = text[i] == "-"
        i += 1
    digits = "0123456789abcdefABCDEF"
    if i + 2 < n and text[i] == "0" and text[i + 1] in "xX" and text[i + 2] in digits:
        i += 2
    value, count = 0, 0
    while i < n and text[i] in digits:
        value = value * 16 + int(text[i], 16)
        if value > 0xFFFFFFFF:
            raise ValueError("config field '%s': expected hex string, got '%s'" % (field, text))
        count += 1
        i += 1
    if count == 0:
        raise ValueError("config field '%s': expected hex string, got '%s'" % (field, text))
    return (-value) & 0xFFFFFFFF if negative else value


def hex_list(table, key, field):
    values = table.get(key, [])
    if not isinstance(values, list):
        raise ValueError("%s must be a list of hex strings" % field)
    return [parse_hex(v, field) for v in values]


def int_value(table, key, default, field):
    value = table.get(key, default)
    if isinstance(value, bool) or not isinstance(value, int):
        raise ValueError("%s must be an integer" % field)
    return value


class WidescreenSites:
    SITE_CAP = 64
    BACKDROP_CAP = 16
    IMM_CAP = 8
    PLAIN_LISTS = ("bias", "slti", "range", "slti_lower", "negsub", "vxrange", "depth", "plane_nx",
                   "xclip_load")

    def __init__(self, data):
        ws = data.get("widescreen") or {}
        cull = ws.get("cull") or {}
        cap = self.SITE_CAP
        self.plain = {}
        for name in self.PLAIN_LISTS:
            pcs = hex_list(cull, name + "_sites", "widescreen.cull.%s_sites" % name)[:cap]
            self.plain[name] = {pc & LOW29 for pc in pcs}

        def word_sites(entries, field, extra=()):
            out = []
            for e in entries[:cap]:
                site = [parse_hex(e.get("address"), field + ".address") & LOW29,
                        parse_hex(e.get("expected"), field + ".expected")]
                site.extend(int_value(e, k, 0, field + "." + k) for k in extra)
                out.append(tuple(site))
            return out

        self.keep = word_sites(cull.get("keep", []), "widescreen.cull.keep", ("result",))
        self.angle = word_sites(cull.get("angle", []), "widescreen.cull.angle")
        self.signed_x_bound = word_sites(ws.get("signed_x_bound", []), "widescreen.signed_x_bound")
        self.cone = []
        cone = cull.get("aspect_cone")
        if cone:
            regs = [int_value(cone, k, 0, "widescreen.cull.aspect_cone." + k) & 31
                    for k in ("object_reg", "x_reg", "z_reg", "y_reg")]
            for e in cone.get("sites", [])[:cap]:
                site_regs = [int_value(e, k, regs[i], "widescreen.cull.aspect_cone.sites." + k) & 31
                             for i, k in enumerate(("object_reg", "x_reg", "z_reg", "y_reg"))]
                self.cone.append((parse_hex(e.get("address"), "widescreen.cull.aspect_cone.sites.address") & LOW29,
                                  parse_hex(e.get("expected"), "widescreen.cull.aspect_cone.sites.expected"),
                                  site_regs))
        self.activation_guard = min(max(int_value(cull, "activation_guard_pixels", 0,
                                                  "widescreen.cull.activation_guard_pixels"), 0), 256)
        widths = hex_list(cull, "screen_w_imms", "widescreen.cull.screen_w_imms")
        heights = hex_list(cull, "screen_h_imms", "widescreen.cull.screen_h_imms")
        # A list given empty keeps the engine's default, as the start-up hands them over.
        self.w_imms = set(widths[:self.IMM_CAP]) if widths else {320, 321}
        self.h_imms = set(heights[:self.IMM_CAP]) if heights else {224, 241}
        self.auto_cull = cull.get("auto_screen_x", False) is True
        self.auto_backdrop = cull.get("auto_backdrop", False) is True
        backdrop = ws.get("backdrop") or {}
        self.backdrop_x = {pc & LOW29 for pc in
                           hex_list(backdrop, "x_sites", "widescreen.backdrop.x_sites")[:self.BACKDROP_CAP]}

    def is_site(self, name, pc):
        return (pc & LOW29) in self.plain[name]

    def word_site(self, sites, pc, word):
        for s in sites:
            if s[0] == (pc & LOW29) and s[1] == word:
                return s
        return None

    def cone_site(self, pc, word):
        for s in self.cone:
            if s[0] == (pc & LOW29) and (word == 0 or s[1] == word):
                return s
        return None


# The interpreter's recognisers, over a list of words.

def is_slti_or_sltiu(w):
    return (w >> 26) in (0x0A, 0x0B)


def has_screen_cull(words, w_imms, h_imms):
    width = height = False
    for w in words:
        if not is_slti_or_sltiu(w):
            continue
        imm = w & 0xFFFF
        if imm in w_imms:
            width = True
        elif imm in h_imms:
            height = True
    return width and height


def cull_bltz_at(words, index, w_imms):
    def width_compare(w):
        return is_slti_or_sltiu(w) and (w & 0xFFFF) in w_imms

    def special(w, f):
        return (w >> 26) == 0 and (w & 0x3F) == f

    count = len(words)
    if index < 0 or index >= count or (words[index] & 0xFC1F0000) != 0x04000000:
        return False
    if index + 1 < count and width_compare(words[index + 1]):
        return True
    if index == 0:
        return False
    add = words[index - 1]
    if not special(add, 0x21) or ((add >> 11) & 31) != ((words[index] >> 21) & 31):
        return False
    operands = (add >> 16) & 0x3FF
    for p in range(index + 1, min(index + 5, count)):
        if not special(words[p], 0x23) or ((words[p] >> 16) & 0x3FF) != operands:
            continue
        for q in range(p + 1, min(p + 3, count)):
            if width_compare(words[q]):
                return True
    return False


def backdrop_kind_at(words, start, query):
    """Kind (0, 1 or 2) and amount of the backdrop column site at physical `query`, in the
    window of `words` that starts at physical `start`."""
    def op(w):
        return w >> 26

    def rs(w):
        return (w >> 21) & 31

    def rt(w):
        return (w >> 16) & 31

    def rd(w):
        return (w >> 11) & 31

    def special(w, f):
        return op(w) == 0 and (w & 0x3F) == f

    count = len(words)

    def anchors(mult, h, o):
        lui = ori = load = False
        for j in range(mult - 1, max(mult - 33, -1), -1):
            w = words[j]
            if op(w) == 0x0F and rt(w) == h:
                lui |= (w & 0xFFFF) == 0x6666
            elif op(w) == 0x0D and rt(w) == h:
                ori |= rs(w) == h and (w & 0xFFFF) == 0x6667
            elif op(w) in (0x21, 0x25) and rt(w) == o:
                load |= (w & 0xFFFF) == 0x176
        return lui and ori and load

    def use_sites(sra, v):
        e = d = -1
        f = 0
        imm = 0
        for j in range(sra + 1, min(sra + 9, count)):
            w = words[j]
            if e < 0 and (special(w, 0x21) or special(w, 0x25)) and \
                    ((rt(w) == 0 and rs(w) == v) or (rs(w) == 0 and rt(w) == v)):
                e, f = j, rd(w)
            elif special(w, 0x21) and rs(w) != 0 and rt(w) != 0 and v in (rs(w), rt(w)):
                v = rd(w)
            elif special(w, 0x23) and v in (rs(w), rt(w)):
                v = rd(w)
            elif d < 0 and op(w) in (0x08, 0x09) and (rs(w) == v or (e >= 0 and rs(w) == f)):
                d, imm = j, sext16(w)
            if e >= 0 and d >= 0:
                break
        if e < 0 or d < 0 or imm == 0:
            return None
        return e, d, imm

    def recognise(mult, h, o):
        if not anchors(mult, h, o):
            return None
        t = 32
        for j in range(mult + 1, min(mult + 17, count)):
            w = words[j]
            if 1 <= op(w) <= 7 or special(w, 0x08) or special(w, 0x09):
                return None
            if special(w, 0x10):
                t = rd(w)
                continue
            if t != 32 and special(w, 0x03) and rt(w) == t:
                if ((w >> 6) & 31) != 5:
                    continue
                return use_sites(j, rd(w))
        return None

    records = []

    def add(address, kind, amount):
        if len(records) < 32 and all(r[0] != address for r in records):
            records.append((address, kind, amount))

    for i, w in enumerate(words):
        if not special(w, 0x18) or rs(w) == rt(w):
            continue
        found = recognise(i, rs(w), rt(w)) or recognise(i, rt(w), rs(w))
        if not found:
            continue
        e, d, imm = found
        add(start + 4 * e, 2 if imm < 0 else 1, abs(imm))
        add(start + 4 * d, 1 if imm < 0 else 2, abs(imm))
    for address, kind, amount in records:
        if address == query:
            return kind, amount
    return 0, 0


RAM_BYTES = 0x200000
WINDOW_BEFORE = 512
CULL_WINDOW_AFTER = 512
BACKDROP_WINDOW_AFTER = 516
# The words a backdrop site's kind depends on: its SRA by 5 lies 1-8 words before it and
# its MULT 3-24 words before it, whose constants lie up to 32 words before the MULT; a move
# site needs its add site, at most 7 words after it.
BACKDROP_REACH_BEFORE = 56 * 4
BACKDROP_REACH_AFTER = 8 * 4


class SitePlanner:
    """What the generated code does at each pc of one window: a widescreen substitution
    (the interpreter's, in its order of precedence), nothing, or, where the captured bytes
    cannot decide a recognised site, a hand-over to the interpreter."""

    def __init__(self, window, sites):
        self.window = window
        self.sites = sites
        self.cache = {}

    def words_between(self, lo, hi):
        """The words of RAM [lo, hi) when the capture holds them all, else None."""
        w = self.window
        if lo < w.phys or hi > w.phys + len(w.data):
            return None
        data = w.data[lo - w.phys:hi - w.phys]
        return [int.from_bytes(data[i:i + 4], "little") for i in range(0, len(data) - 3, 4)]

    def interp_window(self, p, after):
        lo = (p - WINDOW_BEFORE if p >= WINDOW_BEFORE else 0) & ~3
        hi = min(p + after, RAM_BYTES)
        return lo, hi

    def screen_cull_at(self, p, reach_before=0, reach_after=4):
        """Whether the code around p holds a screen cull (True, False or None when the
        captured words cannot tell), with those words and p's index among them; the words
        from reach_before before p to reach_after after it must all be captured."""
        w = self.window
        lo, hi = self.interp_window(p, CULL_WINDOW_AFTER)
        known_lo, known_hi = max(lo, w.phys), min(hi, w.phys + len(w.data))
        if max(p - reach_before, lo) < known_lo or min(p + reach_after, hi) > known_hi:
            return None, None, None
        words = self.words_between(known_lo, known_hi)
        found = has_screen_cull(words, self.sites.w_imms, self.sites.h_imms)
        # More words can only add compares: a cull among the captured ones stands.
        if not found and (known_lo, known_hi) != (lo, hi):
            return None, None, None
        return found, words, (p - known_lo) // 4

    def backdrop_at(self, p):
        """Kind and amount of the backdrop site at p, or None when the words it depends on
        are not all captured and the captured ones do not rule a site out."""
        w = self.window
        need_lo = max(p - BACKDROP_REACH_BEFORE, 0)
        need_hi = min(p + BACKDROP_REACH_AFTER, RAM_BYTES)
        if need_lo >= w.phys and need_hi <= w.phys + len(w.data):
            lo, hi = self.interp_window(p, BACKDROP_WINDOW_AFTER)
            lo, hi = max(lo, w.phys), min(hi, w.phys + len(w.data))
            return backdrop_kind_at(self.words_between(lo, hi), lo, p)
        # No site without a MULT of two registers 3-24 words before, nor without an SRA by 5
        # in the 8 words before.
        mults = self.words_between(max(p - 24 * 4, 0), max(p - 2 * 4, 0))
        if mults is not None and not any(x >> 26 == 0 and x & 0x3F == 0x18 and (x >> 21) & 31 != (x >> 16) & 31
                                         for x in mults):
            return 0, 0
        shifts = self.words_between(max(p - 8 * 4, 0), p)
        if shifts is not None and not any(x >> 26 == 0 and x & 0x3F == 0x03 and (x >> 6) & 31 == 5 for x in shifts):
            return 0, 0
        return None

    def plan(self, pc, word):
        if pc not in self.cache:
            self.cache[pc] = self.decide(pc, word)
        return self.cache[pc]

    def decide(self, pc, word):
        s = self.sites
        p = pc & (RAM_BYTES - 1) & ~3
        op, funct = word >> 26, word & 0x3F
        rs, rt = (word >> 21) & 31, (word >> 16) & 31
        imm = word & 0xFFFF
        addi = op in (0x08, 0x09)
        if s.auto_backdrop and (addi or (op == 0 and funct in (0x21, 0x25))):
            found = self.backdrop_at(p)
            if found is None:
                return ("interp",)
            kind, amount = found
            if kind != 0:
                # Whether the backdrop value or the instruction's other substitutions apply
                # is decided at run time, by the engine alone.
                if addi and (s.word_site(s.angle, pc, word) or s.is_site("bias", pc)):
                    return ("interp",)
                return ("backdrop", kind, amount)
        if op == 0 and funct in (0x22, 0x23) and rs == 0:
            return ("negsub",) if s.is_site("negsub", pc) else None
        compare = (op == 0 and funct in (0x2A, 0x2B)) or op in (0x0A, 0x0B)
        if compare:
            # The signed compares are cone sites first; then any compare may be a keep site.
            cone = s.cone_site(pc, word) if (op == 0 and funct == 0x2A) or op == 0x0A else None
            if cone:
                return ("cone", cone[2])
            keep = s.word_site(s.keep, pc, word)
            if keep:
                return ("keep", keep[2])
            if op == 0:
                return None
            for name in ("depth", "slti_lower", "slti") if op == 0x0A else ("depth", "vxrange", "range"):
                if s.is_site(name, pc):
                    return (name,)
            return self.auto_compare(pc, p, imm, "slti" if op == 0x0A else "sltiu")
        if op == 1 and rt == 0:
            if not s.auto_cull:
                return None
            # The BLTZ's own pattern: the word before it and the six after.
            found, words, index = self.screen_cull_at(p, 4, 28)
            if found is None:
                return ("interp",)
            return ("bltz",) if found and cull_bltz_at(words, index, s.w_imms) else None
        if addi:
            if s.word_site(s.angle, pc, word):
                return ("angle",)
            return ("bias",) if s.is_site("bias", pc) else None
        if op == 0x0F:
            return ("x_bound",) if s.word_site(s.signed_x_bound, pc, word) else None
        if op == 0x23:
            for name in ("plane_nx", "xclip_load"):
                if s.is_site(name, pc):
                    return (name,)
            return None
        if op == 0x29:
            return ("backdrop_x",) if (pc & LOW29) in s.backdrop_x else None
        return None

    def auto_compare(self, pc, p, imm, kind):
        s = self.sites
        if not s.auto_cull or imm not in s.w_imms:
            return None
        found, _, _ = self.screen_cull_at(p)
        if found is None:
            return ("interp",)
        return ("auto_" + kind,) if found else None


# ---- Decoding ----

def sext16(word):
    v = word & 0xFFFF
    return v - 0x10000 if v & 0x8000 else v


def role_of(index):
    """Register roles of the interpreter's cycle step: bit 0 rs, 1 rt, 2 rd, 3 r31."""
    if index >= SPECIAL:
        f = index - SPECIAL
        if f in (0, 2, 3):
            return 6
        if f in (4, 6, 7):
            return 7
        if f in (8, 9):
            return 5
        if f in (16, 18):
            return 4
        if f in (17, 19):
            return 1
        if 24 <= f <= 27:
            return 3
        if 32 <= f <= 39 or f in (42, 43):
            return 7
        return 0
    op = index
    if op in (1, 6, 7):
        return 1
    if op == 3:
        return 8
    if op in (4, 5) or 8 <= op <= 14 or 40 <= op <= 43 or op == 46:
        return 3
    if op == 15:
        return 2
    return 0


def role_targets(word):
    """The four credit slots the cycle step clears (NO_REG for a role the word lacks)."""
    op = word >> 26
    index = SPECIAL + (word & 0x3F) if op == 0 else op
    role = role_of(index)
    rs, rt, rd = (word >> 21) & 31, (word >> 16) & 31, (word >> 11) & 31
    if op == 1 and (rt & 0x1E) == 0x10:
        role |= 8
    return (rs if role & 1 and rs else NO_REG, rt if role & 2 and rt else NO_REG,
            rd if role & 4 and rd else NO_REG, 31 if role & 8 else NO_REG)


class Insn:
    """What the generator needs to know of one word."""

    def __init__(self, pc, word, plan=None):
        self.pc = pc
        self.word = word
        self.plan = plan
        self.op = word >> 26
        self.rs = (word >> 21) & 31
        self.rt = (word >> 16) & 31
        self.rd = (word >> 11) & 31
        self.sa = (word >> 6) & 31
        self.funct = word & 0x3F
        self.imm = word & 0xFFFF
        self.simm = sext16(word)
        # A site the captured bytes cannot decide is the interpreter's, like any word the
        # generator does not translate.
        self.kind = "interp" if plan == ("interp",) else self.classify()

    def classify(self):
        op, f, rt, rs = self.op, self.funct, self.rt, self.rs
        if op == 0:
            if f in (0, 2, 3, 4, 6, 7, 0x10, 0x11, 0x12, 0x13, 0x18, 0x19, 0x1A, 0x1B, 0x0F) or \
                    0x20 <= f <= 0x27 or f in (0x2A, 0x2B):
                return "plain"
            if f == 8:
                return "jr"
            if f == 9:
                return "jalr"
            if f == 0x0C:
                return "syscall"
            return "interp"  # BREAK and words the interpreter refuses
        if op == 1:
            return "branch" if rt in (0, 1, 0x10, 0x11) else "interp"
        if op == 2:
            return "j"
        if op == 3:
            return "jal"
        if 4 <= op <= 7:
            return "branch"
        if 8 <= op <= 0x0F:
            return "plain"
        if op == 0x10:
            if rs in (0, 2, 4, 6):
                return "plain"
            return "interp"  # RFE and other COP0 operations
        if op == 0x12:
            return "plain" if rs in (0, 2, 4, 6) or (self.word >> 25) & 1 else "interp"
        if 0x20 <= op <= 0x26 or op in (0x28, 0x29, 0x2A, 0x2B, 0x2E, 0x32, 0x3A):
            return "plain"
        return "interp"

    def is_transfer(self):
        return self.kind in ("jr", "jalr", "j", "jal", "branch")

    def branch_target(self):
        if self.kind == "branch":
            return (self.pc + 4 + (self.simm << 2)) & 0xFFFFFFFF
        if self.kind in ("j", "jal"):
            return ((self.pc + 4) & 0xF0000000) | ((self.word & 0x03FFFFFF) << 2)
        return None


def slot_ok(insn):
    """A delay slot the generated code runs inline: a plain instruction that is no COP0 move."""
    return insn is not None and insn.kind == "plain" and insn.op != 0x10


# ---- Windows and functions ----

class Window:
    def __init__(self, obj):
        self.load = int(obj["load_addr"], 16)
        self.data = base64.b64decode(obj["bytes_b64"])
        if len(self.data) != int(obj["size"]):
            raise ValueError("window at 0x%08X: size does not match its bytes" % self.load)
        self.entries = sorted({int(p, 16) for p in obj.get("dispatch_entry_pcs", [])} |
                              {int(p, 16) for p in obj.get("seeds", [])})
        self.phys = self.load & LOW29
        self.planner = None  # the widescreen sites, set before the functions are found

    def contains(self, pc):
        off = (pc & LOW29) - self.phys
        return 0 <= off <= len(self.data) - 4 and (pc & 3) == 0

    def insn(self, pc):
        if not self.contains(pc):
            return None
        off = (pc & LOW29) - self.phys
        word = int.from_bytes(self.data[off:off + 4], "little")
        return Insn(pc, word, self.planner.plan(pc, word) if self.planner else None)

    def bytes_at(self, start, length):
        off = (start & LOW29) - self.phys
        return self.data[off:off + length]


class Function:
    def __init__(self, window, entry):
        self.window = window
        self.entry = entry
        self.words = set()   # every pc whose word the code was made from
        self.labels = set()  # pcs the code jumps to (block starts)
        self.resumes = set()  # pcs the function may be entered at besides its entry
        self.callees = set()  # JAL targets inside the window
        self.closure = None   # the words of this function and of every function it calls directly
        self.walk()

    def walk(self):
        w = self.window
        todo = [self.entry]
        seen = set()
        while todo:
            pc = todo.pop()
            if pc in seen or not w.contains(pc) or len(seen) >= MAX_FUNCTION_WORDS:
                continue
            seen.add(pc)
            insn = w.insn(pc)
            self.words.add(pc)
            if not insn.is_transfer():
                if insn.kind == "interp":
                    continue  # handed to the interpreter here
                nxt = pc + 4
                if w.contains(nxt):
                    todo.append(nxt)
                continue
            slot = w.insn(pc + 4)
            if slot is not None:
                self.words.add(pc + 4)
            if not slot_ok(slot):
                continue  # the whole transfer goes to the interpreter
            if insn.kind == "jal" and w.contains(insn.branch_target()):
                self.callees.add(insn.branch_target())
            if insn.kind in ("jal", "jalr"):
                ret = pc + 8
                if w.contains(ret):
                    self.resumes.add(ret)
                    self.labels.add(ret)
                    todo.append(ret)
            elif insn.kind == "j":
                t = insn.branch_target()
                if w.contains(t):
                    self.labels.add(t)
                    self.resumes.add(t)
                    todo.append(t)
            elif insn.kind == "branch":
                for t in (insn.branch_target(), pc + 8):
                    if w.contains(t):
                        self.labels.add(t)
                        self.resumes.add(t)
                        todo.append(t)
        self.labels = {pc for pc in self.labels if pc in self.words}
        self.resumes = {pc for pc in self.resumes if pc in self.words}
        self.resumes.discard(self.entry)
        self.labels.add(self.entry)

    def ranges(self):
        runs = []
        for pc in sorted(self.closure if self.closure is not None else self.words):
            if runs and runs[-1][1] == pc:
                runs[-1][1] = pc + 4
            else:
                runs.append([pc, pc + 4])
        while len(runs) > MAX_RANGES:
            # Join the two runs with the smallest gap: more bytes checked, never fewer.
            gaps = [runs[i + 1][0] - runs[i][1] for i in range(len(runs) - 1)]
            i = gaps.index(min(gaps))
            runs[i][1] = runs[i + 1][1]
            del runs[i + 1]
        return [(s, e - s) for s, e in runs]

    def code_bytes(self):
        return b"".join(self.window.bytes_at(s, n) for s, n in self.ranges())


def discover_functions(window, entries):
    """The functions at the entry pcs and at every call target inside the window they reach
    (the interpreter follows such calls itself, so the dispatcher never saw them as entries)."""
    functions, known, todo = [], set(), list(entries)
    while todo:
        e = todo.pop(0)
        if e in known or (e & LOW29) < 0x10000:
            continue
        known.add(e)
        fn = Function(window, e)
        functions.append(fn)
        todo.extend(sorted(fn.callees))
    functions.sort(key=lambda f: f.entry)
    link_direct_calls(functions)
    return functions


def link_direct_calls(functions):
    """A call to a function of the same library is made directly, so the caller's ranges
    cover the callee's code too (its CRC then proves both unchanged)."""
    by_entry = {fn.entry: fn for fn in functions}
    for fn in functions:
        fn.direct = {t for t in fn.callees if t in by_entry}
    for fn in functions:
        words, todo, seen = set(fn.words), list(fn.direct), {fn.entry}
        while todo:
            t = todo.pop()
            if t in seen:
                continue
            seen.add(t)
            callee = by_entry[t]
            words |= callee.words
            todo.extend(callee.direct)
        fn.closure = words


# ---- C emission ----

PRELUDE = r"""
#include "runtime/guest_code/overlay_abi_c.h"

#define EXPORT __attribute__((visibility("default")))
#define NOREG 32u

static const OvlServices* S;
static ovl_u32 s_pending;

static void flush(void)
{
    if (s_pending != 0) {
        ovl_u32 n = s_pending;
        s_pending = 0;
        S->advance_cycles(n);
    }
}

/* The interpreter's per-instruction step of every non-load: the fetch, a credit or one
   cycle, the role stores of the scoreboard, then the hand-over of a pending load. */
static inline void step(OvlCpu* c, ovl_u32 pc, ovl_u32 rs, ovl_u32 rt, ovl_u32 rd, ovl_u32 ra)
{
    S->icache_fetch(c, pc);
    ovl_u8* cr = c->credit;
    int clear = 1;
    for (int i = 0; i < 32; ++i)
        clear &= cr[i] == 0;
    if (clear) {
        ++s_pending;
        cr[NOREG] = 0;
    } else {
        ovl_u8* live = &cr[c->credit_reg];
        if (*live > 0)
            --*live;
        else
            ++s_pending;
        cr[rs] = 0;
        cr[rt] = 0;
        cr[rd] = 0;
        cr[ra] = 0;
    }
    ovl_u32 p = c->pending_load_dest;
    if (p == NOREG) {
        c->last_load_dest = NOREG;
        return;
    }
    cr[p] = (ovl_u8)c->pending_load_latency;
    c->credit_reg |= (ovl_u8)(p & 31);
    c->last_load_dest = (ovl_u8)p;
    c->pending_load_dest = NOREG;
}

static void address_error(OvlCpu* c, ovl_u32 epc, ovl_u32 bd, ovl_u32 address, ovl_u32 code)
{
    c->cop0[14] = epc;
    c->cop0[8] = address;
    c->cop0[13] = (c->cop0[13] & 0x7FFFFF83u) | (code << 2) | bd;
    ovl_u32 sr = c->cop0[12];
    sr = (sr & ~0x3Fu) | ((sr << 2) & 0x3Cu);
    c->cop0[12] = sr;
    c->pc = (sr & (1u << 22)) ? 0xBFC00180u : 0x80000080u;
}

/* The interrupt check where the guest goes on; 1 when the check sent it elsewhere. */
static int check(OvlCpu* c, ovl_u32 pc)
{
    flush();
    S->check_interrupts_at(c, pc);
    if (*S->call_bail || (c->pc != 0 && ((c->pc ^ pc) & 0x1FFFFFFFu) != 0))
        return 1;
    c->pc = 0;
    return 0;
}

static void leave(OvlCpu* c, ovl_u32 pc)
{
    if (!check(c, pc))
        c->pc = pc;
}

static ovl_u32 lwl_merge(ovl_u32 a, ovl_u32 reg, ovl_u32 mem)
{
    ovl_u32 k = a & 3;
    return (reg & (0x00FFFFFFu >> (8 * k))) | (mem << (8 * (3 - k)));
}

static ovl_u32 lwr_merge(ovl_u32 a, ovl_u32 reg, ovl_u32 mem)
{
    ovl_u32 k = a & 3;
    ovl_u32 keep = k == 0 ? 0u : 0xFFFFFFFFu << (8 * (4 - k));
    return (reg & keep) | (mem >> (8 * k));
}

static ovl_u32 swl_merge(ovl_u32 a, ovl_u32 reg, ovl_u32 mem)
{
    ovl_u32 k = a & 3;
    ovl_u32 keep = k == 3 ? 0u : 0xFFFFFFFFu << (8 * (k + 1));
    return (mem & keep) | (reg >> (8 * (3 - k)));
}

static ovl_u32 swr_merge(ovl_u32 a, ovl_u32 reg, ovl_u32 mem)
{
    ovl_u32 k = a & 3;
    return (mem & (0x00FFFFFFu >> (8 * (3 - k)))) | (reg << (8 * k));
}

static ovl_u32 sx16(ovl_u32 v) { return (ovl_u32)(ovl_i32)(int16_t)(v & 0xFFFFu); }
static ovl_u32 sx8(ovl_u32 v) { return (ovl_u32)(ovl_i32)(int8_t)(v & 0xFFu); }
static ovl_u32 sra(ovl_u32 v, ovl_u32 s) { ovl_i32 x = (ovl_i32)v; return (ovl_u32)(x < 0 ? ~(~x >> (s & 31)) : x >> (s & 31)); }

/* A load from anything but RAM, the scratchpad and the BIOS ROM reaches a device, which must
   see the clock with every cycle counted so far (a store's handler asks for the flush itself). */
static inline void dev(ovl_u32 a)
{
    ovl_u32 p = a & 0x1FFFFFFFu;
    if (a >= 0xC0000000u || (p >= 0x00800000u && p - 0x1F800000u >= 0x400u && p - 0x1FC00000u >= 0x80000u))
        flush();
}

/* Where the runtime keeps the pc of the last store, once it has handed its address over. */
static ovl_u32 s_no_store_pc;
static ovl_u32* s_store_pc = &s_no_store_pc;

/* The PGXP hooks, called after each instruction as the interpreter calls them; they do
   nothing while PGXP is off. */
static void no_pgxp_load(OvlCpu* c, ovl_u32 w, ovl_u32 a, ovl_u32 v) { (void)c; (void)w; (void)a; (void)v; }
static void no_pgxp_alu(OvlCpu* c, ovl_u32 w, ovl_u32 v, ovl_u32 a, ovl_u32 b) { (void)c; (void)w; (void)v; (void)a; (void)b; }
static void no_pgxp_muldiv(OvlCpu* c, ovl_u32 w, ovl_u32 h, ovl_u32 l) { (void)c; (void)w; (void)h; (void)l; }
static OvlPgxpHooks P = {no_pgxp_load, no_pgxp_load, no_pgxp_alu, no_pgxp_muldiv, no_pgxp_load};

/* The widened comparisons of the widescreen sites, with the engine's margin read afresh
   at every one, as the engine's own operations read it. */
static ovl_u32 ws_activation(void)
{
    int m = S->ws_x_margin();
    return m > 0 ? (ovl_u32)m + WS_ACTIVATION_GUARD : 0u;
}
static ovl_u32 ws_slti(ovl_u32 v, ovl_u32 imm) { return (int64_t)(ovl_i32)v < (int64_t)(ovl_i32)imm + S->ws_x_margin() ? 1u : 0u; }
static ovl_u32 ws_slti_lower(ovl_u32 v, ovl_u32 imm) { return (int64_t)(ovl_i32)v < (int64_t)(ovl_i32)sx16(imm) - S->ws_x_margin() ? 1u : 0u; }
static int ws_bltz(ovl_u32 v) { return (int64_t)(ovl_i32)v < -(int64_t)S->ws_x_margin(); }
static ovl_u32 ws_sltiu(ovl_u32 v, ovl_u32 imm) { ovl_u32 m = (ovl_u32)S->ws_x_margin(); return sx16(v) + m < imm + 2u * m ? 1u : 0u; }
static ovl_u32 ws_vxrange(ovl_u32 v, ovl_u32 imm) { ovl_u32 m = (ovl_u32)S->ws_x_margin(); return ((v + m) & 0xFFFFu) < sx16(imm) + 2u * m ? 1u : 0u; }
"""


def hx(v):
    return "0x%08Xu" % (v & 0xFFFFFFFF)


def set_reg(reg, expr):
    if reg == 0:
        return "(void)(%s);" % expr
    return "r[%d] = %s;" % (reg, expr)


class Emitter:
    def __init__(self, fn, owner):
        self.fn = fn
        self.owner = owner
        self.lines = []

    def out(self, text):
        self.lines.append("    " + text)

    def step(self, insn):
        t = role_targets(insn.word)
        self.out("step(c, %s, %du, %du, %du, %du);" % (hx(insn.pc), t[0], t[1], t[2], t[3]))

    def pgxp(self, hook, *args):
        self.out("P.%s(c, %s, %s);" % (hook, hx(self.insn.word), ", ".join(args)))

    def alu(self, dest, value, a, b, hook=True):
        """An ALU result: the widened value where the instruction is a site, into dest, then
        the PGXP hook as the interpreter calls it (a destination r0 changes no shadow)."""
        self.out("{ const ovl_u32 a_ = %s, b_ = %s; const ovl_u32 v_ = %s;" % (a, b, value))
        self.out("  " + set_reg(dest, "v_"))
        if hook and dest != 0:
            self.pgxp("alu", "v_", "a_", "b_")
        self.out("}")

    def widened_compare(self, plan, vanilla):
        """SLT, SLTU, SLTI and SLTIU at a site: the expression of the result."""
        i = self.insn
        A = "r[%d]" % i.rs
        kind = plan[0]
        if kind == "cone":
            obj, x, z, y = plan[1]
            return ("(ovl_u32)S->ws_aspect_cone_result(%s, (int)(%s), r[%d], (int)(int16_t)r[%d], (int)(int16_t)r[%d], "
                    "(int)(int16_t)r[%d])" % (hx(i.pc), vanilla, obj, x, z, y))
        if kind == "keep":
            return "(ovl_u32)S->ws_cull_keep_result((int)(%s), %d)" % (vanilla, 1 if plan[1] else 0)
        if kind == "depth":
            if i.op == 0x0A:
                return "((ovl_i32)%s < S->ws_depth_bound(%d) ? 1u : 0u)" % (A, i.simm)
            return "(%s < (ovl_u32)S->ws_depth_bound(%d) ? 1u : 0u)" % (A, i.simm)
        if kind == "slti_lower":
            return "ws_slti_lower(%s, %s)" % (A, hx(i.imm))
        if kind in ("slti", "auto_slti"):
            return "ws_slti(%s, %s)" % (A, hx(i.simm))
        if kind == "vxrange":
            return "ws_vxrange(%s, %s)" % (A, hx(i.imm))
        if kind == "range":
            return "(%s < %s + 2u * ws_activation() ? 1u : 0u)" % (A, hx(i.simm))
        if kind == "auto_sltiu":
            return "ws_sltiu(%s, %s)" % (A, hx(i.imm))
        raise AssertionError(plan)

    def backdrop(self, plan):
        """A backdrop column site: the engine's edge value of the sum; the PGXP hook only
        when the value is the sum itself."""
        i = self.insn
        if i.op == 0:
            base, dest = ("r[%d]" % i.rt) if i.rt != 0 else ("r[%d]" % i.rs), i.rd
            a, b = "r[%d]" % i.rs, "r[%d]" % i.rt
        else:
            base, dest = "r[%d] + %s" % (i.rs, hx(i.simm)), i.rt
            a, b = "r[%d]" % i.rs, hx(i.simm)
        self.out("{ const ovl_u32 a_ = %s, b_ = %s; const ovl_u32 base_ = %s;" % (a, b, base))
        self.out("  const ovl_u32 v_ = S->ws_backdrop_value(base_, %d, %d);" % (1 if plan[1] == 2 else 0, plan[2]))
        self.out("  " + set_reg(dest, "v_"))
        if dest != 0:
            self.out("  if (v_ == base_) P.alu(c, %s, v_, a_, b_);" % hx(i.word))
        self.out("}")

    def plain(self, insn, epc, bd):
        """One plain instruction; epc and bd name an exception's EPC and Cause.BD."""
        i = insn
        self.insn = i
        rs, rt, rd, sa = i.rs, i.rt, i.rd, i.sa
        op, f = i.op, i.funct
        plan = i.plan
        err = "{ address_error(c, %s, %s, a, %%du); return; }" % (hx(epc), hx(bd))
        if 0x20 <= op <= 0x26:
            self.out("S->icache_fetch(c, %s);" % hx(i.pc))
        else:
            self.step(i)
        imm = hx(i.imm)
        simm = hx(i.simm)
        A, B = "r[%d]" % rs, "r[%d]" % rt
        if plan is not None and plan[0] == "backdrop":
            self.backdrop(plan)
            return
        if op == 0:
            shifts = {
                0x00: ("%s << %d" % (B, sa), str(sa)),
                0x02: ("%s >> %d" % (B, sa), str(sa)),
                0x03: ("sra(%s, %d)" % (B, sa), str(sa)),
                0x04: ("%s << (%s & 31)" % (B, A), A),
                0x06: ("%s >> (%s & 31)" % (B, A), A),
                0x07: ("sra(%s, %s)" % (B, A), A),
            }
            if f in shifts:
                value, amount = shifts[f]
                self.alu(rd, value, B, amount)
                return
            if f in (0x20, 0x21):
                self.alu(rd, "a_ + b_", A, B)
            elif f in (0x22, 0x23):
                if plan is not None:  # a negated operand widened by the margin
                    self.alu(rd, "0u - ((ovl_u32)S->ws_x_margin() + b_)", A, B)
                else:
                    self.alu(rd, "a_ - b_", A, B)
            elif f == 0x25:
                self.alu(rd, "a_ | b_", A, B)
            elif f in (0x24, 0x26, 0x27):
                expr = {0x24: "%s & %s", 0x26: "%s ^ %s", 0x27: "~(%s | %s)"}[f] % (A, B)
                self.out(set_reg(rd, expr))
            elif f in (0x2A, 0x2B):
                vanilla = ("(ovl_i32)%s < (ovl_i32)%s ? 1u : 0u" if f == 0x2A else "%s < %s ? 1u : 0u") % (A, B)
                self.out(set_reg(rd, self.widened_compare(plan, vanilla) if plan else vanilla))
            elif f == 0x0F:
                pass  # SYNC
            elif f in (0x10, 0x12):
                reg = "c->hi" if f == 0x10 else "c->lo"
                self.out("flush(); S->muldiv_stall(c);")
                self.alu(rd, reg, reg, "0u")
            elif f in (0x11, 0x13):
                self.out("%s = %s;" % ("c->hi" if f == 0x11 else "c->lo", A))
                self.pgxp("alu", A, A, "0u")
            elif f in (0x18, 0x19, 0x1A, 0x1B):
                if f == 0x18:
                    self.out("{ ovl_u64 p = (ovl_u64)((int64_t)(ovl_i32)%s * (int64_t)(ovl_i32)%s); c->lo = (ovl_u32)p; "
                             "c->hi = (ovl_u32)(p >> 32); flush(); S->muldiv_set(c, S->mult_latency_s(%s)); }" % (A, B, A))
                elif f == 0x19:
                    self.out("{ ovl_u64 p = (ovl_u64)%s * (ovl_u64)%s; c->lo = (ovl_u32)p; c->hi = (ovl_u32)(p >> 32); "
                             "flush(); S->muldiv_set(c, S->mult_latency_u(%s)); }" % (A, B, A))
                elif f == 0x1A:
                    self.out("{ ovl_u32 n = %s, d = %s; if (d == 0) { c->lo = (ovl_i32)n < 0 ? 1u : 0xFFFFFFFFu; c->hi = n; } "
                             "else if (n == 0x80000000u && d == 0xFFFFFFFFu) { c->lo = 0x80000000u; c->hi = 0; } "
                             "else { c->lo = (ovl_u32)((ovl_i32)n / (ovl_i32)d); c->hi = (ovl_u32)((ovl_i32)n %% (ovl_i32)d); } "
                             "flush(); S->muldiv_set(c, 37u); }" % (A, B))
                else:
                    self.out("{ ovl_u32 n = %s, d = %s; if (d == 0) { c->lo = 0xFFFFFFFFu; c->hi = n; } "
                             "else { c->lo = n / d; c->hi = n %% d; } flush(); S->muldiv_set(c, 37u); }" % (A, B))
                self.pgxp("muldiv", "c->hi", "c->lo")
            else:
                raise AssertionError("special %02X" % f)
            return
        if op == 0x08 or op == 0x09:
            if plan is not None and plan[0] == "angle":
                self.alu(rt, "S->ws_angle_widen(b_)", A, simm)
            elif plan is not None:  # a bias site: the activation margin on top
                self.alu(rt, "a_ + b_ + ws_activation()", A, simm)
            else:
                self.alu(rt, "a_ + b_", A, simm)
        elif op in (0x0A, 0x0B):
            vanilla = ("(ovl_i32)%s < (ovl_i32)%s ? 1u : 0u" if op == 0x0A else "%s < %s ? 1u : 0u") % (A, simm)
            self.out(set_reg(rt, self.widened_compare(plan, vanilla) if plan else vanilla))
        elif op == 0x0C:
            self.out(set_reg(rt, "%s & %s" % (A, imm)))
        elif op == 0x0D:
            self.alu(rt, "a_ | b_", A, imm)
        elif op == 0x0E:
            self.out(set_reg(rt, "%s ^ %s" % (A, imm)))
        elif op == 0x0F:
            if plan is not None:  # a signed x bound, widened with the screen
                self.alu(rt, "(ovl_u32)S->ws_player_x_bound((int)%s)" % hx(i.imm << 16), "0u", "0u")
            else:
                self.alu(rt, hx(i.imm << 16), "0u", "0u")
        elif op == 0x10:
            if rs in (0, 2):
                self.out(set_reg(rt, "c->cop0[%d]" % rd))
                self.out("c->pending_load_dest = %du; c->pending_load_latency = 0;" % rt)
            else:
                if rd == 13:
                    self.out("c->cop0[13] = (c->cop0[13] & ~0x300u) | (%s & 0x300u);" % B)
                else:
                    self.out("c->cop0[%d] = %s;" % (rd, B))
                if rd in (12, 13):
                    nxt = hx(i.pc + 4)
                    self.out("if ((c->cop0[12] & c->cop0[13] & 0x300u) != 0 && (c->cop0[12] & 1u) != 0) {")
                    self.out("    c->pc = %s; flush(); S->check_interrupts(c);" % nxt)
                    self.out("    if (c->pc != %s) return;" % nxt)
                    self.out("    c->pc = 0;")
                    self.out("}")
        elif op == 0x12:
            if (i.word >> 25) & 1 and rs not in (0, 2, 4, 6):
                self.out("flush(); S->gte_execute(c, %s);" % hx(i.word & 0x01FFFFFF))
            elif rs in (0, 2):
                read = "gte_read_data" if rs == 0 else "gte_read_ctrl"
                self.out("flush(); S->gte_read(c, %du);" % rt)
                self.out("{ const ovl_u32 v_ = S->%s(c, %du);" % (read, rd))
                self.out("  " + set_reg(rt, "v_"))
                if rt != 0:
                    self.pgxp("cop2", "v_", "0u")
                self.out("}")
            elif rs == 4:
                self.out("flush(); S->gte_stall(c);")
                self.out("S->gte_write_data(c, %du, %s);" % (rd, B))
                self.pgxp("cop2", B, "0u")
            else:
                self.out("flush(); S->gte_stall(c);")
                self.out("S->gte_write_ctrl(c, %du, %s);" % (rd, B))
        elif 0x20 <= op <= 0x26:
            mask = hx(1 << rs)
            self.out("{ ovl_u32 a = %s + %s;" % (A, simm))
            if op in (0x21, 0x25):
                self.out("  if (a & 1) " + err % 4)
            elif op == 0x23:
                self.out("  if (a & 3) " + err % 4)
            self.out("  dev(a);")
            if op == 0x20:
                value = "sx8(S->load_byte(c, a, %du, %s))" % (rt, mask)
            elif op == 0x24:
                value = "S->load_byte(c, a, %du, %s) & 0xFFu" % (rt, mask)
            elif op in (0x21, 0x25):
                ext = "sx16(%s)" if op == 0x21 else "(%s)"
                value = ext % ("S->load_half_slow(c, a, %du, %s) & 0xFFFFu" % (rt, mask))
            elif op == 0x23:
                value = "S->load_word_slow(c, a, %du, %s)" % (rt, mask)
                if plan is not None:
                    value = "(ovl_u32)S->%s((int)%s)" % ("ws_plane_nx" if plan[0] == "plane_nx" else "ws_xclip_bound",
                                                         value)
            else:
                merge = "lwl_merge" if op == 0x22 else "lwr_merge"
                value = "%s(a, %s, S->load_word_slow(c, a & ~3u, %du, %s))" % (merge, B, rt, hx((1 << rs) | (1 << rt)))
            self.out("  const ovl_u32 v_ = %s;" % value)
            self.out("  " + set_reg(rt, "v_"))
            if rt != 0:
                self.pgxp("load", "a", "v_")
            self.out("}")
        elif op in (0x28, 0x29, 0x2B, 0x2A, 0x2E):
            self.out("{ ovl_u32 a = %s + %s;" % (A, simm))
            if op == 0x29:
                self.out("  if (a & 1) " + err % 5)
            elif op == 0x2B:
                self.out("  if (a & 3) " + err % 5)
            if op == 0x28:
                value = "%s & 0xFFu" % B
            elif op == 0x29:
                value = "%s & 0xFFFFu" % B
                if plan is not None:  # a backdrop edge's x
                    value = "(ovl_u32)S->ws_backdrop_x((int)(int16_t)(%s)) & 0xFFFFu" % value
            else:
                value = B
            self.out("  const ovl_u32 v_ = %s;" % value)
            self.out("  *s_store_pc = %s;" % hx(i.pc))
            if op == 0x28:
                self.out("  c->write_byte(a, v_);")
            elif op == 0x29:
                self.out("  c->write_half(a, v_);")
            elif op == 0x2B:
                self.out("  c->write_word(a, v_);")
            else:
                merge = "swl_merge" if op == 0x2A else "swr_merge"
                self.out("  dev(a); c->write_word(a & ~3u, %s(a, v_, c->read_word(a & ~3u)));" % merge)
            self.pgxp("store", "a", "v_")
            self.out("}")
        elif op == 0x32:
            self.out("flush(); S->gte_stall(c);")
            self.out("{ ovl_u32 a = %s + %s; const ovl_u32 v_ = S->lwc2_read(c, a); S->gte_write_data(c, %du, v_);"
                     % (A, simm, rt))
            self.pgxp("cop2", "v_", "a")
            self.out("}")
        elif op == 0x3A:
            self.out("flush(); S->gte_stall(c);")
            self.out("{ ovl_u32 a = %s + %s; *s_store_pc = %s; const ovl_u32 v_ = S->gte_read_data(c, %du); "
                     "c->write_word(a, v_); S->gte_precision_store_word(a, %du);" % (A, simm, hx(i.pc), rt, rt))
            self.pgxp("cop2", "v_", "a")
            self.out("}")
        else:
            raise AssertionError("opcode %02X" % op)

    def to_interp(self, pc):
        self.out("c->pc = %s; return; /* the interpreter runs this */" % hx(pc))

    def goto_or_leave(self, target):
        if target in self.fn.labels:
            self.out("if (check(c, %s)) return;" % hx(target))
            self.out("goto L_%08X;" % target)
        else:
            self.out("leave(c, %s); return;" % hx(target))

    def transfer(self, insn):
        w = self.fn.window
        pc = insn.pc
        slot = w.insn(pc + 4)
        if not slot_ok(slot):
            self.to_interp(pc)
            return
        bd = 0x80000000
        k = insn.kind
        self.step(insn)
        if k == "branch":
            if insn.op == 1 and insn.plan is not None:  # a screen-edge BLTZ, widened
                cond = "ws_bltz(r[%d])" % insn.rs
            elif insn.op == 1:
                test = "<" if insn.rt in (0, 0x10) else ">="
                cond = "(ovl_i32)r[%d] %s 0" % (insn.rs, test)
            else:
                cond = {4: "r[%d] == r[%d]" % (insn.rs, insn.rt), 5: "r[%d] != r[%d]" % (insn.rs, insn.rt),
                        6: "(ovl_i32)r[%d] <= 0" % insn.rs, 7: "(ovl_i32)r[%d] > 0" % insn.rs}[insn.op]
            # The condition is read before the delay slot runs, as the hardware does.
            self.out("{ const int taken = %s;" % cond)
            if insn.op == 1 and insn.rt in (0x10, 0x11):
                self.out("r[31] = %s;" % hx(pc + 8))
            self.plain(slot, pc, bd)
            self.out("if (taken) {")
            self.goto_or_leave(insn.branch_target())
            self.out("} }")
            self.goto_or_leave(pc + 8)
            return
        if k == "j":
            self.plain(slot, pc, bd)
            self.goto_or_leave(insn.branch_target())
            return
        if k == "jr":
            self.out("{ const ovl_u32 t = r[%d];" % insn.rs)
            self.out("if (t & 3) { address_error(c, %s, 0, t, 4u); return; }" % hx(pc))
            self.plain(slot, pc, bd)
            self.out("leave(c, t); return; }")
            return
        # jal, jalr: a guest call through the runtime, resumed at the return address.
        ret = pc + 8
        if k == "jal" and insn.branch_target() in self.fn.direct:
            # The callee is in this library: called directly, and the caller goes on when it
            # came back to the return address with the stack pointer it had; anything else
            # is left to the dispatch loop, which re-enters the caller at its resume point.
            self.out("{ r[31] = %s;" % hx(ret))
            self.plain(slot, pc, bd)
            self.out("const ovl_u32 sp = r[29]; c->pc = 0; func_%08X(c);" % ((insn.branch_target() & LOW29) | 0x80000000))
            self.out("if (*S->call_bail || c->pc != %s || r[29] != sp) return; c->pc = 0; }" % hx(ret))
            if ret in self.fn.labels:
                self.out("goto L_%08X;" % ret)
            else:
                self.out("leave(c, %s); return;" % hx(ret))
            return
        if k == "jal":
            self.out("{ r[31] = %s;" % hx(ret))
            self.plain(slot, pc, bd)
            self.out("flush(); S->dispatch_call(c, %s, %s); }" % (hx(insn.branch_target()), hx(ret)))
        else:
            link = insn.rd if insn.rd != 0 else 31
            self.out("{ const ovl_u32 t = r[%d];" % insn.rs)
            self.out("if (t & 3) { address_error(c, %s, 0, t, 4u); return; }" % hx(pc))
            self.out("r[%d] = %s;" % (link, hx(ret)))
            self.plain(slot, pc, bd)
            self.out("flush(); S->dispatch_call(c, t, %s); }" % hx(ret))
        self.out("if (*S->call_bail || c->pc != 0) return;")
        self.goto_or_leave(ret)

    def syscall(self, insn):
        pc = insn.pc
        self.step(insn)
        self.out("{ ovl_u32 old = c->cop0[13]; c->cop0[13] = old & ~0x80000000u; c->pc = %s;" % hx(pc))
        self.out("  flush(); if (S->syscall(c) == 0) c->cop0[13] = (c->cop0[13] & ~0x80000000u) | (old & 0x80000000u);")
        self.out("  if (c->pc != 0) return; }")

    def function(self):
        fn = self.fn
        w = fn.window
        name = "func_%08X" % ((fn.entry & LOW29) | 0x80000000)
        head = ["EXPORT void %s(OvlCpu* c)" % name, "{", "    ovl_u32* r = c->gpr;", "    ovl_u32 slot = c->pc;",
                "    switch (slot) {", "    case 0: break;"]
        for pc in sorted(fn.resumes):
            head.append("    case %s: c->pc = 0; goto L_%08X;" % (hx(pc), pc))
        head.append("    default: S->native_bad_entry(c, %s, slot); return;" % hx(self.owner))
        head.append("    }")
        head.append("    c->pc = 0;")
        head.append("    goto L_%08X;" % fn.entry)
        body = []
        for pc in sorted(fn.words):
            insn = w.insn(pc)
            prev = w.insn(pc - 4)
            after_transfer = prev is not None and (pc - 4) in fn.words and prev.is_transfer()
            if after_transfer and pc not in fn.labels:
                continue  # a delay slot, run inside its transfer
            if pc in fn.labels:
                self.lines.append("L_%08X:;" % pc)
            if insn.kind == "interp":
                self.to_interp(pc)
                continue
            if insn.is_transfer():
                self.transfer(insn)
                continue
            if insn.kind == "syscall":
                self.syscall(insn)
            else:
                self.plain(insn, pc, 0)
            nxt = pc + 4
            if nxt not in fn.words:
                self.out("leave(c, %s); return;" % hx(nxt))
        for l in self.lines:
            body.append(l)
        return "\n".join(head + body + ["}"]) + "\n"


def library_source(window, functions, abi, pair_id, owner, sites):
    parts = ["/* Generated by tools/compile_overlays.py: guest code at 0x%08X. */" % window.load,
             "#define WS_ACTIVATION_GUARD %du" % sites.activation_guard, PRELUDE]
    parts.append("EXPORT ovl_u32 overlay_abi(void) { return %du; }" % abi["abi"])
    parts.append("EXPORT ovl_u64 overlay_pair_id(void) { return 0x%016XULL; }" % pair_id)
    parts.append("EXPORT void overlay_init(const OvlServices* services)\n{\n    S = services;\n    s_pending = 0;\n"
                 "    if (services->pgxp)\n        P = *services->pgxp;\n}")
    parts.append("EXPORT void overlay_bind_store_pc(ovl_u32* slot) { s_store_pc = slot ? slot : &s_no_store_pc; }")
    parts.append("EXPORT void overlay_flush_cycles(void) { flush(); }")
    for fn in functions:
        parts.append("EXPORT void func_%08X(OvlCpu* c);" % ((fn.entry & LOW29) | 0x80000000))
    for fn in functions:
        parts.append(Emitter(fn, owner).function())
    return "\n".join(parts) + "\n"


def manifest_text(functions, pair_id):
    lines = ["# durezavor overlay manifest", "P %016X" % pair_id]
    for fn in functions:
        ranges = fn.ranges()
        crc = zlib.crc32(fn.code_bytes()) & 0xFFFFFFFF
        lines.append("F %08X %08X" % ((fn.entry & LOW29) | 0x80000000, crc))
        for s, n in ranges:
            lines.append("R %08X %08X" % ((s & LOW29) | 0x80000000, n))
    return "\n".join(lines) + "\n"


# ---- Building and installing ----

def make_private_dirs(path):
    """Creates the directory and its missing parents, readable and writable by us alone."""
    missing = []
    p = os.path.abspath(path)
    while not os.path.isdir(p):
        missing.append(p)
        p = os.path.dirname(p)
    for d in reversed(missing):
        os.mkdir(d, 0o700)


def write_atomic(path, data, mode):
    d = os.path.dirname(path)
    fd, temp = tempfile.mkstemp(prefix=".gen-", dir=d)
    try:
        with os.fdopen(fd, "wb") as f:
            f.write(data)
            f.flush()
            os.fsync(f.fileno())
        os.chmod(temp, mode)
        os.replace(temp, path)
    except BaseException:
        if os.path.exists(temp):
            os.unlink(temp)
        raise


def compile_library(compiler, source, include_dir, out_path):
    d = os.path.dirname(out_path)
    fd, src = tempfile.mkstemp(prefix=".gen-", suffix=".c", dir=d)
    with os.fdopen(fd, "w", encoding="utf-8") as f:
        f.write(source)
    fd, obj = tempfile.mkstemp(prefix=".gen-", suffix=".so", dir=d)
    os.close(fd)
    try:
        if os.path.basename(compiler).startswith("tcc"):
            argv = [compiler, "-shared", "-fPIC", "-I", include_dir, "-o", obj, src]
        else:
            argv = [compiler, "-std=gnu11", "-O1", "-fPIC", "-shared", "-fvisibility=hidden", "-fno-strict-aliasing",
                    "-w", "-I", include_dir, "-o", obj, src, "-Wl,-Bsymbolic", "-Wl,-z,defs"]
        result = subprocess.run(argv, stdout=subprocess.PIPE, stderr=subprocess.STDOUT, text=True)
        if result.returncode != 0:
            sys.stdout.write(result.stdout)
            return False
        os.chmod(obj, 0o755)
        os.replace(obj, out_path)
        return True
    finally:
        for p in (src, obj):
            if os.path.exists(p):
                os.unlink(p)


def load_windows(path):
    with open(path, "r", encoding="utf-8") as f:
        data = json.load(f)
    if not isinstance(data, list):
        raise ValueError("%s: not a capture array" % path)
    return [Window(obj) for obj in data]


def main(argv):
    ap = argparse.ArgumentParser(description="Compile captured overlay code into native overlay libraries.")
    ap.add_argument("--captures", default=os.environ.get("PSX_OVERLAY_CAPTURES", ""))
    ap.add_argument("--out-dir", default=os.environ.get("PSX_OVERLAY_CACHE_DIR", ""))
    ap.add_argument("--game-toml", default="")
    ap.add_argument("--game-id", default="")
    ap.add_argument("--config-hash", default="")
    ap.add_argument("--runtime-include", default=REPO)
    ap.add_argument("--tavrixiler", default="")  # accepted for the runtime's command line; unused
    ap.add_argument("--cps", action="store_true")
    ap.add_argument("--compiler", default="gcc", choices=["gcc", "tcc"])
    ap.add_argument("--tcc", default="tcc")
    ap.add_argument("--cc", default="")
    args = ap.parse_args(argv)

    if not args.captures:
        return fail("no capture file (--captures or PSX_OVERLAY_CAPTURES)")
    if not args.out_dir:
        return fail("no cache directory (--out-dir or PSX_OVERLAY_CACHE_DIR)")
    if not args.config_hash:
        return fail("no configuration hash (--config-hash)")
    try:
        config = load_toml(args.game_toml)
    except (OSError, ValueError) as e:
        print("PSX_SHARD_RESULT ok=0 failed=1 skipped=0", flush=True)
        return fail("%s: %s" % (args.game_toml, e))
    game_id = args.game_id or game_id_from_toml(config)
    if not game_id or "/" in game_id or game_id in (".", ".."):
        return fail("no usable game id (--game-id or [game] id of --game-toml)")
    try:
        sites = WidescreenSites(config)
    except (ValueError, AttributeError, TypeError) as e:
        print("PSX_SHARD_RESULT ok=0 failed=1 skipped=0", flush=True)
        return fail("%s: the [widescreen] sites: %s" % (args.game_toml, e))
    try:
        abi = read_abi(args.runtime_include)
        config_hash = int(args.config_hash, 16)
        windows = load_windows(args.captures)
    except (OSError, ValueError, KeyError) as e:
        print("PSX_SHARD_RESULT ok=0 failed=1 skipped=0", flush=True)
        return fail(str(e))

    compiler = args.cc or (args.tcc if args.compiler == "tcc" else "gcc")
    tag = "cg%u_%08x_gc%08x_f%u" % (abi["version"], abi["tag"], config_hash, abi["flags"])
    lib_dir = os.path.join(os.path.abspath(args.out_dir), game_id, args.compiler, abi["arch"], tag)
    ok = failed = skipped = 0
    for window in windows:
        window.planner = SitePlanner(window, sites)
        # The kernel's first 64 KiB runs under the interpreter's load-delay model: left to it.
        entries = [e for e in window.entries if window.contains(e) and (e & LOW29) >= 0x10000]
        if not entries:
            continue
        functions = discover_functions(window, entries)
        code = b"".join(fn.code_bytes() for fn in functions)
        region = min(s for fn in functions for s, _ in fn.ranges()) & LOW29
        name_tag = zlib.crc32(code + b"".join(e.to_bytes(4, "little") for e in entries)) & 0xFFFFFFFF
        pair_id = (zlib.crc32(code) << 32 | name_tag) or 1
        stem = "%08X_%08X" % (region, name_tag)
        lib_path = os.path.join(lib_dir, stem + abi["suffix"])
        man_path = os.path.join(lib_dir, stem + abi["manifest"])
        manifest = manifest_text(functions, pair_id)
        try:
            make_private_dirs(lib_dir)
            if os.path.isfile(lib_path) and os.path.isfile(man_path):
                with open(man_path, "r", encoding="ascii") as f:
                    if f.read() == manifest:
                        skipped += 1
                        continue
            source = library_source(window, functions, abi, pair_id, region, sites)
            write_atomic(man_path, manifest.encode("ascii"), 0o644)
            if not compile_library(compiler, source, args.runtime_include, lib_path):
                failed += 1
                print("compile_overlays: %s did not compile" % stem, flush=True)
                continue
        except OSError as e:
            failed += 1
            print("compile_overlays: %s: %s" % (stem, e), flush=True)
            continue
        ok += 1
        print("PSX_SHARD_PUBLISHED " + lib_path, flush=True)
    print("PSX_SHARD_RESULT ok=%u failed=%u skipped=%u" % (ok, failed, skipped), flush=True)
    return 0 if failed == 0 else 1


if __name__ == "__main__":
    sys.exit(main(sys.argv[1:]))
