#!/usr/bin/env python3
"""Time of `kestrevane-cli iv --ramp --json` against the text curve of the same ramp, in one run.

A voltage-clamp recording with a ramp of 6,000 samples (5,400 points once the settling margin
of 5 % is left out at each end) is written as ABF 2 into a temporary folder; both commands run
on it alternately, and the process CPU time of each (user + system, minimum and median of the
runs) is printed with their ratio. With --callgrind, the instruction counts of one run of each
are printed too (steadier than times on a loaded machine).

Usage: bench/recording/iv_json_speed.py BUILD_DIR [--runs N] [--callgrind]
"""
import argparse
import os
import re
import resource
import statistics
import struct
import subprocess
import sys
import tempfile

BLOCK = 512


def ramp_recording(path, sweeps=10, ramp_samples=6000, samples=6400):
    """Writes an ABF 2 file: one current channel (pA), one command ramping -100 to +60 mV."""
    strings = []

    def index(text):
        strings.append(text)
        return len(strings)

    file = bytearray(BLOCK)
    file[0:4] = b"ABF2"
    struct.pack_into("<IIh", file, 4, 0x02060000, 0, 0)
    struct.pack_into("<I", file, 12, sweeps)
    struct.pack_into("<h", file, 30, 0)

    def section(number, data, entry_bytes, count):
        block = len(file) // BLOCK
        padded = bytes(data) + b"\0" * ((-len(data)) % BLOCK or (BLOCK if not data else 0))
        file.extend(padded)
        struct.pack_into("<IIq", file, 76 + 16 * number, block, entry_bytes, count)

    protocol = bytearray(512)
    struct.pack_into("<hf", protocol, 0, 5, 100.0)
    struct.pack_into("<i", protocol, 22, samples)
    struct.pack_into("<f", protocol, 110, 10.0)
    struct.pack_into("<i", protocol, 118, 32768)
    section(0, protocol, 512, 1)
    adc = bytearray(128)
    struct.pack_into("<f", adc, 28, 1.0)
    struct.pack_into("<f", adc, 40, 1e-3)
    struct.pack_into("<f", adc, 48, 1.0)
    struct.pack_into("<ii", adc, 74, index("Im"), index("pA"))
    section(1, adc, 128, 1)
    dac = bytearray(256)
    struct.pack_into("<f", dac, 12, -100.0)
    struct.pack_into("<ii", dac, 24, index("Cmd 0"), index("mV"))
    struct.pack_into("<hh", dac, 40, 1, 1)
    section(2, dac, 256, 1)
    epoch = bytearray(48)
    struct.pack_into("<hhhffii", epoch, 0, 0, 0, 2, 60.0, 0.0, ramp_samples, 0)
    section(5, epoch, 48, 1)
    section(6, b"", 64, 0)
    text = b"\0" * 44 + b"".join(s.encode() + b"\0" for s in strings)
    section(9, text, len(text), 1)
    pre = samples // 64
    data = bytearray()
    per_step = 10.0 / 32768.0 / 1e-3
    for sweep in range(sweeps):
        for i in range(samples):
            k = min(max(i - pre, 0), ramp_samples)
            v = -100.0 + 160.0 * k / ramp_samples
            current = 5.0 * (v - 10.0) + 0.5 * ((i * 7 + sweep * 13) % 11 - 5)
            data += struct.pack("<h", int(round(current / per_step)))
    section(10, data, 2, len(data) // 2)
    with open(path, "wb") as out:
        out.write(file)


def cpu_ms(command):
    before = resource.getrusage(resource.RUSAGE_CHILDREN)
    subprocess.run(command, stdout=subprocess.DEVNULL, check=True)
    after = resource.getrusage(resource.RUSAGE_CHILDREN)
    return 1000.0 * ((after.ru_utime - before.ru_utime) + (after.ru_stime - before.ru_stime))


def instructions(command, folder):
    out = os.path.join(folder, "callgrind.out")
    subprocess.run(["valgrind", "--tool=callgrind", "--callgrind-out-file=" + out] + command,
                   stdout=subprocess.DEVNULL, stderr=subprocess.PIPE, check=True)
    with open(out) as f:
        return int(re.search(r"^summary: (\d+)", f.read(), re.M).group(1))


def main():
    parser = argparse.ArgumentParser(description=__doc__.splitlines()[0])
    parser.add_argument("build")
    parser.add_argument("--runs", type=int, default=30)
    parser.add_argument("--callgrind", action="store_true")
    args = parser.parse_args()
    cli = os.path.join(args.build, "bin", "kestrevane-cli")
    with tempfile.TemporaryDirectory() as folder:
        path = os.path.join(folder, "ramp.abf")
        ramp_recording(path)
        text = [cli, "iv", path, "--ramp"]
        json = text + ["--json"]
        points = subprocess.run(text, capture_output=True, text=True, check=True).stdout.count("\n")
        times = {"text": [], "json": []}
        for _ in range(args.runs):
            times["text"].append(cpu_ms(text))
            times["json"].append(cpu_ms(json))
        print(f"ramp of {points} points, {args.runs} runs each (process CPU time, ms)")
        for name, t in times.items():
            print(f"  iv --ramp {'--json' if name == 'json' else '      '}  "
                  f"min {min(t):7.2f}  median {statistics.median(t):7.2f}")
        ratio = min(times["json"]) / min(times["text"])
        print(f"  JSON / text (minimum): {ratio:.2f} (goal <= 1.5)")
        if args.callgrind:
            i_text, i_json = instructions(text, folder), instructions(json, folder)
            print(f"  instructions: text {i_text:,}  json {i_json:,}  ratio {i_json / i_text:.2f}")
    return 0


if __name__ == "__main__":
    sys.exit(main())
