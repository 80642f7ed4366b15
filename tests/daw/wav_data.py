"""WAV files as the DAW tests read and write them: by their chunks, with the
samples kept as raw little-endian bytes, so that float data is compared
bit for bit and nothing converts it on the way (sox would, through 32-bit
integers).

    read_wav(path)                       (format tag, channels, rate, bits, data)
    read_float_wav(path)                 (channels, rate, data) of a 32-bit float file
    write_float_wav(path, channels, data, rate)
    read_speech(path, rate)              a 16-bit mono recording as floats, x / 32768 (exact)

Every fault is a WavError naming the file.
"""
import os
import struct


class WavError(Exception):
    pass


def read_wav(path):
    """(format tag, channels, rate, bits, data bytes) of a RIFF or RF64 WAVE
    file; WAVE_FORMAT_EXTENSIBLE gives its sub-format's tag."""
    with open(path, "rb") as f:
        blob = f.read()
    if blob[:4] not in (b"RIFF", b"RF64") or blob[8:12] != b"WAVE":
        raise WavError(f"{path} is not a WAV file")
    at, fmt, data = 12, None, None
    while at + 8 <= len(blob):
        chunk, size = blob[at:at + 4], struct.unpack("<I", blob[at + 4:at + 8])[0]
        body = blob[at + 8:at + 8 + size]
        if chunk == b"fmt ":
            fmt = struct.unpack("<HHIIHH", body[:16])
            if fmt[0] == 0xFFFE:  # extensible: the sub-format's first two bytes
                fmt = (struct.unpack("<H", body[24:26])[0],) + fmt[1:]
        elif chunk == b"data":
            data = body
        at += 8 + size + (size & 1)
    if fmt is None or data is None:
        raise WavError(f"{path} has no fmt or data chunk")
    return fmt[0], fmt[1], fmt[2], fmt[5], data


def read_float_wav(path):
    tag, channels, rate, bits, data = read_wav(path)
    if tag != 3 or bits != 32:
        raise WavError(f"{path} is not 32-bit float (format {tag}, {bits} bits)")
    return channels, rate, data


def write_float_wav(path, channels, data, rate):
    """data: interleaved 32-bit IEEE floats, as bytes."""
    fmt = struct.pack("<HHIIHH", 3, channels, rate, rate * 4 * channels, 4 * channels, 32)
    body = b"WAVE" + b"fmt " + struct.pack("<I", len(fmt)) + fmt + b"data" + struct.pack("<I", len(data)) + data
    with open(path, "wb") as f:
        f.write(b"RIFF" + struct.pack("<I", len(body)) + body)


def read_speech(path, rate):
    """A 16-bit PCM mono recording at `rate` (Debian's alsa-utils speech) as
    floats: each sample over 32768, which is exact."""
    if not os.path.exists(path):
        raise WavError(f"{path} is missing (Debian's alsa-utils installs it)")
    tag, channels, got_rate, bits, data = read_wav(path)
    if (tag, channels, got_rate, bits) != (1, 1, rate, 16):
        raise WavError(f"{path}: expected 16-bit mono PCM at {rate} Hz")
    return [v / 32768.0 for v in struct.unpack(f"<{len(data) // 2}h", data)]
