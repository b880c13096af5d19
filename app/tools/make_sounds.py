#!/usr/bin/env python3
"""Synthesises the game's interface sounds as small WAV files under assets/sounds.

    python3 app/tools/make_sounds.py           writes the files
    python3 app/tools/make_sounds.py --check   only compares them with what is on disk (exit 1 when stale)

Every sound is 22050 Hz mono 16-bit and under a second: plain tones, chirps and a little noise, each
with a short attack and a decay so nothing clicks at its edges. The output is committed and never
edited by hand: change the recipes below and run this again. Standard library only.
"""
import io
import math
import os
import random
import sys
import wave

RATE = 22050
ROOT = os.path.join(os.path.dirname(os.path.abspath(__file__)), "..", "..", "assets", "sounds")


def envelope(i, n, attack=0.005, release=0.05):
    """Rises over `attack` seconds, falls over the last `release` seconds."""
    t = i / RATE
    left = (n - i) / RATE
    return min(1.0, t / attack if attack > 0 else 1.0, left / release if release > 0 else 1.0)


def tone(freq, seconds, volume=0.5, decay=0.0, harmonics=(1.0,)):
    """A note; `decay` is the exponential fall per second, `harmonics` the weights of the overtones."""
    n = int(seconds * RATE)
    total = sum(harmonics)
    out = []
    for i in range(n):
        t = i / RATE
        s = sum(w * math.sin(2 * math.pi * freq * (k + 1) * t) for k, w in enumerate(harmonics)) / total
        out.append(volume * s * math.exp(-decay * t) * envelope(i, n))
    return out


def chirp(start, end, seconds, volume=0.5, decay=0.0):
    """A sweep from `start` to `end` Hz (exponential, so it sounds even)."""
    n = int(seconds * RATE)
    out = []
    phase = 0.0
    for i in range(n):
        t = i / RATE
        freq = start * (end / start) ** (i / max(n - 1, 1))
        phase += 2 * math.pi * freq / RATE
        out.append(volume * math.sin(phase) * math.exp(-decay * t) * envelope(i, n))
    return out


def noise(seconds, volume=0.5, decay=20.0, seed=1):
    """A burst of noise, smoothed a little so it thuds rather than hisses."""
    rng = random.Random(seed)
    n = int(seconds * RATE)
    out, last = [], 0.0
    for i in range(n):
        last = 0.6 * last + 0.4 * rng.uniform(-1, 1)
        out.append(volume * last * math.exp(-decay * i / RATE) * envelope(i, n, attack=0.001))
    return out


def then(*parts, gap=0.0):
    """The parts one after another, `gap` seconds of silence between them."""
    out = []
    for k, p in enumerate(parts):
        if k:
            out.extend([0.0] * int(gap * RATE))
        out.extend(p)
    return out


def mix(*parts):
    n = max(len(p) for p in parts)
    return [sum(p[i] for p in parts if i < len(p)) for i in range(n)]


def note(semitones_above_a4):
    return 440.0 * 2 ** (semitones_above_a4 / 12)


BELL = (1.0, 0.4, 0.2)

SOUNDS = {
    # A short tick for every button.
    "click": lambda: mix(tone(1800, 0.04, 0.45, decay=80), noise(0.02, 0.15, decay=200, seed=3)),
    # A rising arpeggio for a new best score, a purchase, a gift.
    "celebrate": lambda: then(*(tone(note(s), 0.12, 0.4, decay=8, harmonics=BELL) for s in (3, 7, 10, 15)),
                              tone(note(19), 0.3, 0.4, decay=6, harmonics=BELL)),
    "win": lambda: then(tone(note(3), 0.15, 0.4, harmonics=BELL), tone(note(7), 0.15, 0.4, harmonics=BELL),
                        tone(note(10), 0.4, 0.4, decay=4, harmonics=BELL), gap=0.02),
    "lost": lambda: then(chirp(note(-2), note(-7), 0.25, 0.4), chirp(note(-7), note(-14), 0.45, 0.4, decay=2)),
    "point": lambda: tone(note(12), 0.12, 0.4, decay=20, harmonics=BELL),
    "coin": lambda: then(tone(note(14), 0.06, 0.35, harmonics=BELL), tone(note(19), 0.25, 0.35, decay=12,
                                                                          harmonics=BELL)),
    "hit": lambda: mix(noise(0.18, 0.6, decay=25, seed=7), chirp(160, 60, 0.18, 0.5, decay=15)),
}
# The perfect sequence climbs a step each time.
for k, s in enumerate((12, 14, 16, 19), start=1):
    SOUNDS["perfect_%d" % k] = (lambda s=s: mix(tone(note(s), 0.3, 0.35, decay=9, harmonics=BELL),
                                                tone(note(s + 7), 0.3, 0.15, decay=12)))


def encode(samples):
    frames = bytearray()
    for v in samples:
        frames += int(max(-1.0, min(1.0, v)) * 32767).to_bytes(2, "little", signed=True)
    buf = io.BytesIO()
    with wave.open(buf, "wb") as w:
        w.setnchannels(1)
        w.setsampwidth(2)
        w.setframerate(RATE)
        w.writeframes(bytes(frames))
    return buf.getvalue()


def main(argv):
    check = "--check" in argv
    stale = []
    os.makedirs(ROOT, exist_ok=True)
    for name, make in sorted(SOUNDS.items()):
        samples = make()
        assert len(samples) < RATE, name + " is a second or longer"
        data = encode(samples)
        path = os.path.join(ROOT, name + ".wav")
        old = open(path, "rb").read() if os.path.exists(path) else None
        if old == data:
            continue
        if check:
            stale.append(name)
        else:
            with open(path, "wb") as f:
                f.write(data)
    if check and stale:
        print("stale sounds: " + ", ".join(stale), file=sys.stderr)
        return 1
    return 0


if __name__ == "__main__":
    sys.exit(main(sys.argv[1:]))
