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
(instruction-cache fetch, the load-delay scoreboard, the timed loads), so the loader's shadow
comparison finds the two equal. Code the generator does not translate (BREAK, RFE, exotic
COP0 operations, transfers in delay slots) is handed back to the interpreter: the function
leaves with that pc in the pc slot.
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


def game_id_from_toml(path):
    if not path or not os.path.isfile(path):
        return ""
    try:
        import tomllib
    except ImportError:
        return ""
    with open(path, "rb") as f:
        data = tomllib.load(f)
    game = data.get("game") or data.get("program") or {}
    value = game.get("id", "")
    return value if isinstance(value, str) else ""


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

    def __init__(self, pc, word):
        self.pc = pc
        self.word = word
        self.op = word >> 26
        self.rs = (word >> 21) & 31
        self.rt = (word >> 16) & 31
        self.rd = (word >> 11) & 31
        self.sa = (word >> 6) & 31
        self.funct = word & 0x3F
        self.imm = word & 0xFFFF
        self.simm = sext16(word)
        self.kind = self.classify()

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

    def contains(self, pc):
        off = (pc & LOW29) - self.phys
        return 0 <= off <= len(self.data) - 4 and (pc & 3) == 0

    def insn(self, pc):
        if not self.contains(pc):
            return None
        off = (pc & LOW29) - self.phys
        return Insn(pc, int.from_bytes(self.data[off:off + 4], "little"))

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

    def plain(self, insn, epc, bd):
        """One plain instruction; epc and bd name an exception's EPC and Cause.BD."""
        i = insn
        rs, rt, rd, sa = i.rs, i.rt, i.rd, i.sa
        op, f = i.op, i.funct
        err = "{ address_error(c, %s, %s, a, %%du); return; }" % (hx(epc), hx(bd))
        if 0x20 <= op <= 0x26:
            self.out("S->icache_fetch(c, %s);" % hx(i.pc))
        else:
            self.step(i)
        imm = hx(i.imm)
        simm = hx(i.simm)
        A, B = "r[%d]" % rs, "r[%d]" % rt
        if op == 0:
            alu = {
                0x00: "%s << %d" % (B, sa),
                0x02: "%s >> %d" % (B, sa),
                0x03: "sra(%s, %d)" % (B, sa),
                0x04: "%s << (%s & 31)" % (B, A),
                0x06: "%s >> (%s & 31)" % (B, A),
                0x07: "sra(%s, %s)" % (B, A),
                0x20: "%s + %s" % (A, B), 0x21: "%s + %s" % (A, B),
                0x22: "%s - %s" % (A, B), 0x23: "%s - %s" % (A, B),
                0x24: "%s & %s" % (A, B), 0x25: "%s | %s" % (A, B),
                0x26: "%s ^ %s" % (A, B), 0x27: "~(%s | %s)" % (A, B),
                0x2A: "(ovl_i32)%s < (ovl_i32)%s ? 1u : 0u" % (A, B),
                0x2B: "%s < %s ? 1u : 0u" % (A, B),
            }
            if f in alu:
                self.out(set_reg(rd, alu[f]))
            elif f == 0x0F:
                pass  # SYNC
            elif f == 0x10:
                self.out("flush(); S->muldiv_stall(c);")
                self.out(set_reg(rd, "c->hi"))
            elif f == 0x12:
                self.out("flush(); S->muldiv_stall(c);")
                self.out(set_reg(rd, "c->lo"))
            elif f == 0x11:
                self.out("c->hi = %s;" % A)
            elif f == 0x13:
                self.out("c->lo = %s;" % A)
            elif f == 0x18:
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
            elif f == 0x1B:
                self.out("{ ovl_u32 n = %s, d = %s; if (d == 0) { c->lo = 0xFFFFFFFFu; c->hi = n; } "
                         "else { c->lo = n / d; c->hi = n %% d; } flush(); S->muldiv_set(c, 37u); }" % (A, B))
            else:
                raise AssertionError("special %02X" % f)
            return
        if op == 0x08 or op == 0x09:
            self.out(set_reg(rt, "%s + %s" % (A, simm)))
        elif op == 0x0A:
            self.out(set_reg(rt, "(ovl_i32)%s < (ovl_i32)%s ? 1u : 0u" % (A, simm)))
        elif op == 0x0B:
            self.out(set_reg(rt, "%s < %s ? 1u : 0u" % (A, simm)))
        elif op == 0x0C:
            self.out(set_reg(rt, "%s & %s" % (A, imm)))
        elif op == 0x0D:
            self.out(set_reg(rt, "%s | %s" % (A, imm)))
        elif op == 0x0E:
            self.out(set_reg(rt, "%s ^ %s" % (A, imm)))
        elif op == 0x0F:
            self.out(set_reg(rt, hx(i.imm << 16)))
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
            elif rs == 0:
                self.out("flush(); S->gte_read(c, %du);" % rt)
                self.out(set_reg(rt, "S->gte_read_data(c, %du)" % rd))
            elif rs == 2:
                self.out("flush(); S->gte_read(c, %du);" % rt)
                self.out(set_reg(rt, "S->gte_read_ctrl(c, %du)" % rd))
            elif rs == 4:
                self.out("flush(); S->gte_stall(c);")
                self.out("S->gte_write_data(c, %du, %s);" % (rd, B))
            else:
                self.out("flush(); S->gte_stall(c);")
                self.out("S->gte_write_ctrl(c, %du, %s);" % (rd, B))
        elif 0x20 <= op <= 0x26:
            mask = hx(1 << rs)
            self.out("{ ovl_u32 a = %s + %s;" % (A, simm))
            if op == 0x20:
                self.out("  " + set_reg(rt, "sx8(S->load_byte(c, a, %du, %s))" % (rt, mask)))
            elif op == 0x24:
                self.out("  " + set_reg(rt, "S->load_byte(c, a, %du, %s) & 0xFFu" % (rt, mask)))
            elif op in (0x21, 0x25):
                self.out("  if (a & 1) " + err % 4)
                ext = "sx16(%s)" if op == 0x21 else "(%s)"
                self.out("  " + set_reg(rt, ext % ("S->load_half_slow(c, a, %du, %s) & 0xFFFFu" % (rt, mask))))
            elif op == 0x23:
                self.out("  if (a & 3) " + err % 4)
                self.out("  " + set_reg(rt, "S->load_word_slow(c, a, %du, %s)" % (rt, mask)))
            elif op == 0x22:
                self.out("  " + set_reg(rt, "lwl_merge(a, %s, S->load_word_slow(c, a & ~3u, %du, %s))"
                                        % (B, rt, hx((1 << rs) | (1 << rt)))))
            elif op == 0x26:
                self.out("  " + set_reg(rt, "lwr_merge(a, %s, S->load_word_slow(c, a & ~3u, %du, %s))"
                                        % (B, rt, hx((1 << rs) | (1 << rt)))))
            self.out("}")
        elif op in (0x28, 0x29, 0x2B, 0x2A, 0x2E):
            self.out("{ ovl_u32 a = %s + %s;" % (A, simm))
            if op == 0x28:
                self.out("  c->write_byte(a, %s & 0xFFu);" % B)
            elif op == 0x29:
                self.out("  if (a & 1) " + err % 5)
                self.out("  c->write_half(a, %s & 0xFFFFu);" % B)
            elif op == 0x2B:
                self.out("  if (a & 3) " + err % 5)
                self.out("  c->write_word(a, %s);" % B)
            elif op == 0x2A:
                self.out("  c->write_word(a & ~3u, swl_merge(a, %s, c->read_word(a & ~3u)));" % B)
            else:
                self.out("  c->write_word(a & ~3u, swr_merge(a, %s, c->read_word(a & ~3u)));" % B)
            self.out("}")
        elif op == 0x32:
            self.out("flush(); S->gte_stall(c);")
            self.out("{ ovl_u32 a = %s + %s; S->gte_write_data(c, %du, S->lwc2_read(c, a)); }" % (A, simm, rt))
        elif op == 0x3A:
            self.out("flush(); S->gte_stall(c);")
            self.out("{ ovl_u32 a = %s + %s; ovl_u32 v = S->gte_read_data(c, %du); c->write_word(a, v); "
                     "S->gte_precision_store_word(a, %du); }" % (A, simm, rt, rt))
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
            if insn.op == 1:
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


def library_source(window, functions, abi, pair_id, owner):
    parts = ["/* Generated by tools/compile_overlays.py: guest code at 0x%08X. */" % window.load, PRELUDE]
    parts.append("EXPORT ovl_u32 overlay_abi(void) { return %du; }" % abi["abi"])
    parts.append("EXPORT ovl_u64 overlay_pair_id(void) { return 0x%016XULL; }" % pair_id)
    parts.append("EXPORT void overlay_init(const OvlServices* services) { S = services; s_pending = 0; }")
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
    game_id = args.game_id or game_id_from_toml(args.game_toml)
    if not game_id or "/" in game_id or game_id in (".", ".."):
        return fail("no usable game id (--game-id or [game] id of --game-toml)")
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
            source = library_source(window, functions, abi, pair_id, region)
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
