#!/usr/bin/env python3
"""Makes the application's short sounds (run from this folder; standard library only)."""
import math
import struct
import wave


def write_tone(name, frequency, seconds, rate=22050, volume=0.4):
    """A mono 16-bit sine tone with short fades at both ends, so that it does not click."""
    count = int(seconds * rate)
    fade = int(0.01 * rate)
    frames = bytearray()
    for i in range(count):
        envelope = min(1.0, i / fade, (count - 1 - i) / fade)
        sample = volume * envelope * math.sin(2 * math.pi * frequency * i / rate)
        frames += struct.pack("<h", int(sample * 32767))
    with wave.open(name, "wb") as f:
        f.setnchannels(1)
        f.setsampwidth(2)
        f.setframerate(rate)
        f.writeframes(bytes(frames))


# The inactivity reminder's beep.
write_tone("beep-8.wav", 880, 0.25)
