#!/usr/bin/env python3
"""kestrevane.iv on the ramp recording against a plain NumPy reader of the same file, in one run.

The NumPy side reads the ABF 2 file from its published layout (the section table of the header,
the protocol, ADC and epoch sections, the int16 samples), scales the samples to pA, builds each
sweep's ramp command from the epoch table, cuts the ramp window of every sweep and bins the
currents of all sweeps by command voltage into as many points as kestrevane.iv gives. Its
samples are checked against kestrevane.read_recording before timing. Times are the minimum of
repeated calls (the machine may be loaded).

    PYTHONPATH=build/python /usr/bin/python3 bench/python_iv_bench.py [--repeats 50]
"""

import argparse
import pathlib
import struct
import time

import numpy as np

import kestrevane as kv

ROOT = pathlib.Path(__file__).resolve().parents[1]
RAMP = ROOT / "tests" / "data" / "recordings" / "171116sh_0013.abf"
BLOCK = 512


def sections(raw):
    """{index: (first block, bytes per entry, entries)} of the header's section table."""
    return {k: struct.unpack_from("<IIq", raw, 76 + 16 * k) for k in range(18)}


def read_abf2(path):
    """Samples (sweeps x samples, pA) of the first channel, and what the ramp needs."""
    raw = pathlib.Path(path).read_bytes()
    assert raw[:4] == b"ABF2"
    table = sections(raw)
    protocol = table[0][0] * BLOCK
    interval_us, = struct.unpack_from("<f", raw, protocol + 2)
    per_sweep, = struct.unpack_from("<i", raw, protocol + 22)
    adc_range, = struct.unpack_from("<f", raw, protocol + 110)
    resolution, = struct.unpack_from("<i", raw, protocol + 118)
    adc_block, adc_size, channels = table[1]
    adc = adc_block * BLOCK
    telegraph, = struct.unpack_from("<h", raw, adc + 2)
    addit_gain, = struct.unpack_from("<f", raw, adc + 6)
    programmable, = struct.unpack_from("<f", raw, adc + 28)
    scale, offset, signal_gain, signal_offset = struct.unpack_from("<ffff", raw, adc + 40)
    gain = scale * signal_gain * programmable * (addit_gain if telegraph else 1.0)
    data_block, _, count = table[10]
    samples = np.frombuffer(raw, dtype="<i2", count=count, offset=data_block * BLOCK)
    sweeps = samples.reshape(-1, per_sweep // channels, channels)[:, :, 0]
    current = sweeps * np.float32(adc_range / resolution / gain) + np.float32(offset - signal_offset)
    epoch_block, epoch_size, epochs = table[5]
    first = struct.unpack_from("<hhhffii", raw, epoch_block * BLOCK)
    dac_block, _, _ = table[2]
    holding, = struct.unpack_from("<f", raw, dac_block * BLOCK + 12)
    return dict(current=current, interval_ms=interval_us / 1000.0 * channels,
                pre_sweep=per_sweep // channels // 64, epoch=first, holding=holding)


def numpy_ramp_iv(path, window_ms, points):
    r = read_abf2(path)
    _, _, kind, level, increment, duration, _ = r["epoch"]
    assert kind == 2, "the first epoch is a ramp"
    start = r["pre_sweep"]
    first, last = (int(round(t / r["interval_ms"])) for t in window_ms)
    j = np.arange(first, last) - start
    voltages, currents = [], []
    previous = r["holding"]
    for k, sweep in enumerate(r["current"]):
        target = level + k * increment
        voltages.append(previous + (target - previous) * j / duration)
        currents.append(sweep[first:last])
        previous = target  # the level is held between sweeps
    v = np.concatenate(voltages)
    i = np.concatenate(currents).astype(np.float64)
    order = np.argsort(v, kind="stable")
    edges = np.linspace(0, len(v), points + 1).astype(int)[:-1]
    return np.add.reduceat(v[order], edges) / np.diff(np.append(edges, len(v))), \
        np.add.reduceat(i[order], edges) / np.diff(np.append(edges, len(v)))


def fastest(call, repeats):
    best = float("inf")
    for _ in range(repeats):
        started = time.perf_counter()
        call()
        best = min(best, time.perf_counter() - started)
    return best


def main():
    parser = argparse.ArgumentParser(description=__doc__)
    parser.add_argument("--repeats", type=int, default=50)
    args = parser.parse_args()
    curve = kv.iv(RAMP, ramp=True)
    window = curve.window_ms
    reader = read_abf2(RAMP)
    # The reader reads the samples the module reads.
    assert np.allclose(reader["current"], kv.read_recording(RAMP).sweeps(0), rtol=0, atol=1e-3)
    v, i = numpy_ramp_iv(RAMP, window, len(curve))
    # The same curve: equal voltages, currents equal to float32 rounding.
    assert np.allclose(v, curve.voltage_mV, rtol=0, atol=1e-9), "voltages differ"
    assert np.allclose(i, curve.current_pA, rtol=1e-5, atol=1e-3), "currents differ"

    kv_s = fastest(lambda: kv.iv(RAMP, ramp=True), args.repeats)
    numpy_s = fastest(lambda: numpy_ramp_iv(RAMP, window, len(curve)), args.repeats)
    print(f"{RAMP.name}: {len(curve)} points from {reader['current'].shape[0]} sweeps")
    print(f"  kestrevane.iv:        {kv_s * 1e3:.2f} ms (minimum of {args.repeats})")
    print(f"  NumPy reader + means: {numpy_s * 1e3:.2f} ms")
    print(f"  NumPy / kestrevane:   {numpy_s / kv_s:.2f}")


if __name__ == "__main__":
    main()
