#!/usr/bin/env python3
"""Qtractor plays a recorded file through vorlix.clap; the recording must be
vorlix-host render's output, bit for bit, over the whole file.

Everything runs headless inside a folder of the case's own: a JACK server on
the dummy driver under a name of its own, Qtractor on Qt's offscreen platform
with a fresh HOME, the ALSA sequencer stood in for by a preloaded library,
jack_capture recording Qtractor's master bus while JACK's transport rolls.

Qtractor 0.9.31 drops a CLAP plug-in's saved parameter values when it
activates the plug-in, so the session sets the threshold through the
plug-in's state, which Qtractor keeps as the config "state": the plug-in's
bytes in Qt's compressed form (a 4-byte big-endian length, then zlib),
base64.
"""
import argparse
import base64
import ctypes
import os
import shutil
import signal
import struct
import subprocess
import sys
import time
import zlib

RATE = 48000
PERIOD = 1024
PRE_ROLL = RATE  # the clip starts 1 s into the session
POST_ROLL = RATE  # and the recording goes on 1 s past its end
SOUNDS = "/usr/share/sounds/alsa"  # speech recorded for alsa-utils' speaker test
# Qtractor de-clicks a clip's edges: it ramps the gain up over the first 32
# frames and down to zero over the clip's frames in its last period. The
# file therefore carries two periods of digital silence before and after
# the speech, where those ramps change nothing.
EDGE = 2 * PERIOD

# Each case: the channels of the file, track and master bus; the plug-in's
# index in vorlix.clap (None: the track holds no plug-in, and the recording
# must be the file itself); the threshold its state holds.
CASES = {
    "passthrough_mono": dict(channels=1, plugin=None),
    "mono": dict(channels=1, plugin=0, thresh=0.05),
    "mono_other_state": dict(channels=1, plugin=0, thresh=0.1),
    "passthrough_stereo": dict(channels=2, plugin=None),
    "stereo": dict(channels=2, plugin=1, thresh=0.05),
}
SOURCES = {1: ["Front_Center.wav"], 2: ["Front_Left.wav", "Front_Right.wav"]}


class Failure(Exception):
    pass


class StartupRace(Failure):
    """JACK's side of a run that never got going: the server not up, or
    jack_capture not connected or not recording. Worth one retry; anything
    Qtractor or the plug-in does is not."""


# ------------------------------------------------------------------ WAV --
def read_wav(path):
    """(format tag, channels, rate, bits, data bytes) of a RIFF WAVE file."""
    with open(path, "rb") as f:
        blob = f.read()
    if blob[:4] != b"RIFF" or blob[8:12] != b"WAVE":
        raise Failure(f"{path}: not a WAV file")
    at, fmt, data = 12, None, None
    while at + 8 <= len(blob):
        tag, size = blob[at:at + 4], struct.unpack("<I", blob[at + 4:at + 8])[0]
        body = blob[at + 8:at + 8 + size]
        if tag == b"fmt ":
            fmt = struct.unpack("<HHIIHH", body[:16])
            if fmt[0] == 0xFFFE:  # WAVE_FORMAT_EXTENSIBLE: the sub-format's tag
                fmt = (struct.unpack("<H", body[24:26])[0],) + fmt[1:]
        elif tag == b"data":
            data = body
        at += 8 + size + (size & 1)
    if fmt is None or data is None:
        raise Failure(f"{path}: no fmt or data chunk")
    return fmt[0], fmt[1], fmt[2], fmt[5], data


def write_float_wav(path, channels, frames):
    """frames: interleaved floats; written as 32-bit IEEE float samples."""
    data = struct.pack(f"<{len(frames)}f", *frames)
    fmt = struct.pack("<HHIIHH", 3, channels, RATE, RATE * 4 * channels, 4 * channels, 32)
    body = b"WAVE" + b"fmt " + struct.pack("<I", len(fmt)) + fmt + b"data" + struct.pack("<I", len(data)) + data
    with open(path, "wb") as f:
        f.write(b"RIFF" + struct.pack("<I", len(body)) + body)


def float_data(path, channels):
    tag, got_channels, rate, bits, data = read_wav(path)
    if (tag, got_channels, rate, bits) != (3, channels, RATE, 32):
        raise Failure(f"{path}: format {tag}, {got_channels} channels, {rate} Hz, {bits} bits; "
                      f"expected 32-bit float, {channels} channels, {RATE} Hz")
    return data


def make_input(path, channels):
    """The recorded speech as 32-bit float: each 16-bit sample over 32768,
    exactly; for stereo one recording per channel, the shorter padded with
    silence; EDGE frames of silence at either end."""
    voices = []
    for name in SOURCES[channels]:
        tag, ch, rate, bits, data = read_wav(os.path.join(SOUNDS, name))
        if (tag, ch, rate, bits) != (1, 1, RATE, 16):
            raise Failure(f"{name}: not 16-bit mono PCM at {RATE} Hz")
        voices.append([s / 32768.0 for s in struct.unpack(f"<{len(data) // 2}h", data)])
    length = max(len(v) for v in voices) + 2 * EDGE
    voices = [[0.0] * EDGE + v + [0.0] * (length - EDGE - len(v)) for v in voices]
    frames = []
    for k in range(length):
        frames.extend(v[k] if k < len(v) else 0.0 for v in voices)
    write_float_wav(path, channels, frames)
    return length


# -------------------------------------------------------------- session --
def clap_state(threshold):
    """Our plug-in's 12-byte state as Qtractor stores it in a session."""
    raw = b"VXTH" + struct.pack("<If", 1, threshold)
    return base64.b64encode(struct.pack(">I", len(raw)) + zlib.compress(raw)).decode("ascii")


def read_clap_state(text):
    packed = base64.b64decode("".join(text.split()))
    raw = zlib.decompress(packed[4:])
    if len(raw) != 12 or raw[:4] != b"VXTH" or struct.unpack("<I", raw[4:8])[0] != 1:
        raise Failure(f"the saved session holds a state that is not ours: {raw!r}")
    return struct.unpack("<f", raw[8:12])[0]


def plugin_element(clap_file, index, threshold):
    if index is None:
        return "   <plugins/>"
    # No <params>: Qtractor would drop them at activation anyway; the state
    # alone sets the threshold.
    return f"""   <plugins>
    <plugin type="CLAP">
     <filename>{clap_file}</filename>
     <index>{index}</index>
     <preset></preset>
     <direct-access-param>-1</direct-access-param>
     <activated>1</activated>
     <configs>
      <config key="state">{clap_state(threshold)}</config>
     </configs>
    </plugin>
   </plugins>"""


def write_session(path, folder, clip, frames, channels, plugins):
    """One audio track holding the clip from 1 s on, its plug-in, and the
    master bus with the track's channels. Unity gain everywhere, the panning
    centred, no fades; Qtractor follows JACK's transport (transport-mode
    duplex). The master bus connects nowhere: jack_capture connects itself."""
    session = f"""<?xml version="1.0" encoding="UTF-8"?>
<!DOCTYPE qtractorSession>
<session version="Qtractor 0.9.31" name="vorlix">
 <properties>
  <directory>{folder}</directory>
  <description>vorlix.clap against vorlix-host render</description>
  <sample-rate>{RATE}</sample-rate>
  <tempo>120</tempo>
  <ticks-per-beat>960</ticks-per-beat>
  <beats-per-bar>4</beats-per-bar>
  <beat-divisor>2</beat-divisor>
 </properties>
 <state>
  <loop-start>0</loop-start>
  <loop-end>0</loop-end>
  <punch-in>0</punch-in>
  <punch-out>0</punch-out>
 </state>
 <files>
  <audio-list>
   <file name="clip">{clip}</file>
  </audio-list>
  <midi-list/>
 </files>
 <devices>
  <audio-engine>
   <audio-control>
    <transport-mode>duplex</transport-mode>
    <timebase>1</timebase>
   </audio-control>
   <audio-bus name="Master" mode="duplex">
    <monitor>0</monitor>
    <channels>{channels}</channels>
    <auto-connect>0</auto-connect>
    <input-gain>1</input-gain>
    <input-panning>0</input-panning>
    <input-plugins/>
    <input-connects/>
    <output-gain>1</output-gain>
    <output-panning>0</output-panning>
    <output-plugins/>
    <output-connects/>
   </audio-bus>
  </audio-engine>
 </devices>
 <tracks>
  <track type="audio" name="Speech">
   <properties>
    <input-bus>Master</input-bus>
    <output-bus>Master</output-bus>
   </properties>
   <state>
    <mute>0</mute>
    <solo>0</solo>
    <record>0</record>
    <monitor>0</monitor>
    <gain>1</gain>
    <panning>0</panning>
   </state>
   <clips>
    <clip name="clip">
     <properties>
      <name>clip</name>
      <start>{PRE_ROLL}</start>
      <offset>0</offset>
      <length>{frames}</length>
      <gain>1</gain>
      <panning>0</panning>
      <fade-in type="Linear">0</fade-in>
      <fade-out type="Linear">0</fade-out>
     </properties>
     <audio-clip>
      <filename>{clip}</filename>
      <time-stretch>1</time-stretch>
      <pitch-shift>1</pitch-shift>
      <wsola-time-stretch>0</wsola-time-stretch>
      <wsola-quick-seek>0</wsola-quick-seek>
     </audio-clip>
    </clip>
   </clips>
{plugins}
  </track>
 </tracks>
</session>
"""
    with open(path, "w") as f:
        f.write(session)


# Qtractor's settings in the fresh HOME: no autosave, its messages on
# standard output (into the log), no plug-in window.
QTRACTOR_CONF = """[AutoSave]
Enabled=false

[Options]
Display\\StdoutCapture=false

[Plugins]
OpenEditor=false
"""


# ----------------------------------------------------------------- JACK --
class Jack:
    """A client of the run's JACK server, through libjack itself: it sees
    ports and connections, and drives and watches the transport as the
    jack_transport program would (locate, play, stop), so that the roll
    lasts until the clip has passed however slowly a loaded machine runs the
    server."""

    ROLLING = 1
    NO_START_SERVER, SERVER_NAME = 0x01, 0x04

    def __init__(self, server):
        jack = self.lib = ctypes.CDLL("libjack.so.0")
        jack.jack_client_open.restype = ctypes.c_void_p
        jack.jack_client_open.argtypes = [ctypes.c_char_p, ctypes.c_int, ctypes.POINTER(ctypes.c_int),
                                          ctypes.c_char_p]
        for name in ("jack_activate", "jack_client_close", "jack_transport_start", "jack_transport_stop"):
            getattr(jack, name).argtypes = [ctypes.c_void_p]
        jack.jack_transport_locate.argtypes = [ctypes.c_void_p, ctypes.c_uint32]
        jack.jack_get_current_transport_frame.argtypes = [ctypes.c_void_p]
        jack.jack_get_current_transport_frame.restype = ctypes.c_uint32
        jack.jack_transport_query.argtypes = [ctypes.c_void_p, ctypes.c_void_p]
        jack.jack_port_by_name.argtypes = [ctypes.c_void_p, ctypes.c_char_p]
        jack.jack_port_by_name.restype = ctypes.c_void_p
        jack.jack_port_get_all_connections.argtypes = [ctypes.c_void_p, ctypes.c_void_p]
        jack.jack_port_get_all_connections.restype = ctypes.POINTER(ctypes.c_char_p)
        jack.jack_free.argtypes = [ctypes.c_void_p]
        # Quiet while the server is still starting: its messages go to the
        # logs of the programs, ours into the failure raised.
        self.quiet = ctypes.CFUNCTYPE(None, ctypes.c_char_p)(lambda message: None)
        jack.jack_set_error_function(self.quiet)
        jack.jack_set_info_function(self.quiet)
        self.server, self.client = server.encode(), None

    def connect(self):
        """True once the server takes the client."""
        status = ctypes.c_int(0)
        self.client = self.lib.jack_client_open(b"vorlix-test", self.NO_START_SERVER | self.SERVER_NAME,
                                                ctypes.byref(status), self.server)
        if self.client:
            self.lib.jack_activate(self.client)
        return bool(self.client)

    def has_port(self, name):
        return bool(self.lib.jack_port_by_name(self.client, name.encode()))

    def connections(self, name):
        port = self.lib.jack_port_by_name(self.client, name.encode())
        found = self.lib.jack_port_get_all_connections(self.client, port) if port else None
        if not found:
            return []
        names = []
        while found[len(names)] is not None:
            names.append(found[len(names)].decode())
        self.lib.jack_free(ctypes.cast(found, ctypes.c_void_p))
        return names

    def locate(self, frame):
        self.lib.jack_transport_locate(self.client, frame)

    def play(self):
        self.lib.jack_transport_start(self.client)

    def stop(self):
        self.lib.jack_transport_stop(self.client)

    def rolling(self):
        return self.lib.jack_transport_query(self.client, None) == self.ROLLING

    def frame(self):
        return self.lib.jack_get_current_transport_frame(self.client)

    def close(self):
        if self.client:
            self.lib.jack_client_close(self.client)
            self.client = None


# ------------------------------------------------------------ processes --
class Run:
    """The processes of one run, each ended by its own id."""

    def __init__(self, folder, env):
        self.folder, self.env, self.procs = folder, env, []

    def start(self, name, args, env=None):
        with open(os.path.join(self.folder, name + ".log"), "wb") as log:
            proc = subprocess.Popen(args, stdin=subprocess.DEVNULL, stdout=log, stderr=subprocess.STDOUT,
                                    env=env or self.env, cwd=self.folder)
        self.procs.append((name, proc))
        return proc

    def wait_for(self, what, test, seconds, race=True):
        """Polls test() until it holds. A time-out, or a process that ends
        meanwhile, is a failure, or with race a start that failed (but never
        when Qtractor is the one that ended)."""
        kind = StartupRace if race else Failure
        deadline = time.monotonic() + seconds
        while time.monotonic() < deadline:
            for name, proc in self.procs:
                if proc.poll() is not None:
                    raise (Failure if name == "qtractor" else kind)(
                        f"{name} ended (exit {proc.returncode}) while waiting for {what}; see {name}.log")
            if test():
                return
            time.sleep(0.05)
        raise kind(f"no {what} after {seconds:.0f} s")

    def stop(self):
        for name, proc in reversed(self.procs):
            if proc.poll() is None:
                proc.send_signal(signal.SIGTERM)
                try:
                    proc.wait(5)
                except subprocess.TimeoutExpired:
                    proc.kill()  # Qtractor may wait for a dialog nobody sees
                    proc.wait(5)


def read_text(path):
    with open(path) as f:
        return f.read()


def play(folder, case, tools, channels, frames):
    """One run: returns the recording's data and the state Qtractor saved."""
    home = os.path.join(folder, "home")
    os.makedirs(os.path.join(home, ".config", "rncbc.org"))
    with open(os.path.join(home, ".config", "rncbc.org", "Qtractor.conf"), "w") as f:
        f.write(QTRACTOR_CONF)
    runtime = os.path.join(folder, "runtime")
    os.makedirs(runtime, mode=0o700)
    env = dict(os.environ, HOME=home, XDG_RUNTIME_DIR=runtime, XDG_CONFIG_HOME=os.path.join(home, ".config"),
               JACK_DEFAULT_SERVER=f"vorlix-qtractor-{case}-{os.getpid()}", JACK_NO_START_SERVER="1",
               CLAP_PATH=os.path.dirname(tools.clap), LC_ALL="C")
    env.pop("DISPLAY", None)
    env.pop("WAYLAND_DISPLAY", None)
    session = os.path.join(folder, "session.qtr")
    plugin = CASES[case]["plugin"]
    write_session(session, folder, os.path.join(folder, "in.wav"), frames, channels,
                  plugin_element(tools.clap, plugin, CASES[case].get("thresh")))
    recording = os.path.join(folder, "recording.wav")
    outs = [f"Qtractor:Master/out_{c + 1}" for c in range(channels)]

    run = Run(folder, env)
    jack = Jack(env["JACK_DEFAULT_SERVER"])
    times = [("start", time.monotonic())]
    try:
        run.start("jackd", ["jackd", "-t", "5000", "-d", "dummy", "-r", str(RATE), "-p", str(PERIOD)])
        run.wait_for("JACK server", jack.connect, 20)
        times.append(("JACK up", time.monotonic()))

        qt_env = dict(env, QT_QPA_PLATFORM="offscreen", LD_PRELOAD=tools.standin)
        qtractor = run.start("qtractor", ["qtractor", session], env=qt_env)
        run.wait_for("Qtractor's master bus", lambda: all(jack.has_port(p) for p in outs), 60, race=False)
        # Saving is done in Qtractor's main loop, after the session has
        # loaded and its plug-in has been made: the saved file shows that.
        before = os.stat(session).st_mtime_ns
        qtractor.send_signal(signal.SIGUSR1)
        run.wait_for("session saved by Qtractor", lambda: os.stat(session).st_mtime_ns != before and
                     read_text(session).rstrip().endswith("</session>"), 30, race=False)
        saved = read_text(session)
        times.append(("Qtractor ready", time.monotonic()))
        saved_state = None
        if plugin is not None:
            start = saved.find('<config key="state">')
            if start < 0:
                raise Failure("Qtractor saved the session without the plug-in's state: not loaded? "
                              "see qtractor.log")
            end = saved.index("</config>", start)
            saved_state = read_clap_state(saved[start + len('<config key="state">'):end])

        jack.stop()
        jack.locate(0)
        capture = run.start("jack_capture", ["jack_capture", "--jack-transport", "--no-stdin",
                                             "--disable-console", "--channels", str(channels), "-f", "wav"] +
                            [a for p in outs for a in ("--port", p)] + [recording])
        run.wait_for("jack_capture connected",
                     lambda: all(any(c.startswith("jack_capture") for c in jack.connections(p))
                                 for p in outs), 30)
        run.wait_for("the transport at frame 0", lambda: jack.frame() == 0, 10, race=False)
        jack.play()
        run.wait_for("the transport rolling", jack.rolling, 10, race=False)
        end = PRE_ROLL + frames + POST_ROLL
        # Real time plus ample room for a loaded machine.
        run.wait_for(f"the transport at frame {end}", lambda: jack.frame() >= end, 5 * end / RATE + 30,
                     race=False)
        jack.stop()
        times.append(("rolled", time.monotonic()))
        try:
            capture.wait(30)
        except subprocess.TimeoutExpired:
            raise Failure("jack_capture did not stop with the transport; see jack_capture.log")
    finally:
        jack.close()
        run.stop()
    times.append(("ended", time.monotonic()))
    print(", ".join(f"{what} {t - times[k][1]:.1f} s" for k, (what, t) in enumerate(times[1:])), flush=True)
    if not os.path.exists(recording) or os.path.getsize(recording) <= 44:
        raise StartupRace("jack_capture recorded nothing; see jack_capture.log")
    return float_data(recording, channels), saved_state


# ------------------------------------------------------------ comparing --
def first_sound(data, channels):
    """The first frame holding a sample other than zero."""
    values = struct.unpack(f"<{len(data) // 4}f", data)
    for k, v in enumerate(values):
        if v != 0.0:
            return k // channels
    return None


def compare(recorded, expected, channels):
    """The recording must hold the expected samples, byte for byte, at one
    offset, and nothing but zeros before and after them."""
    frame = 4 * channels
    got, want = first_sound(recorded, channels), first_sound(expected, channels)
    if got is None:
        raise Failure("the recording is silent")
    offset = got - want
    if offset < 0 or len(recorded) < (offset * frame) + len(expected):
        raise Failure(f"the recording ({len(recorded) // frame} frames) cannot hold the "
                      f"{len(expected) // frame} expected frames from frame {offset}")
    window = recorded[offset * frame:offset * frame + len(expected)]
    if window != expected:
        a = struct.unpack(f"<{len(window) // 4}f", window)
        b = struct.unpack(f"<{len(expected) // 4}f", expected)
        wrong = [k for k in range(len(a)) if struct.pack("<f", a[k]) != struct.pack("<f", b[k])]
        k = wrong[0]
        raise Failure(f"aligned at frame {offset}: {len(wrong)} of {len(a)} samples differ; the first, "
                      f"frame {k // channels} channel {k % channels}: recorded {a[k]!r}, expected {b[k]!r}")
    rest = recorded[:offset * frame] + recorded[offset * frame + len(expected):]
    loud = [v for v in struct.unpack(f"<{len(rest) // 4}f", rest) if v != 0.0]
    if loud:
        raise Failure(f"{len(loud)} samples other than zero outside the clip, e.g. {loud[0]!r}")
    return offset


def main():
    parser = argparse.ArgumentParser(description=__doc__.splitlines()[0])
    parser.add_argument("case", choices=sorted(CASES))
    parser.add_argument("--folder", required=True, help="the case's own folder (emptied first)")
    parser.add_argument("--clap", required=True, help="vorlix.clap")
    parser.add_argument("--render", required=True, help="vorlix-host")
    parser.add_argument("--standin", required=True, help="the ALSA sequencer stand-in to preload")
    tools = parser.parse_args()
    for program, package in (("qtractor", "qtractor"), ("jackd", "jackd2"),
                             ("jack_capture", "jack-capture")):
        if shutil.which(program) is None:
            raise Failure(f"no {program}: Debian's {package} (./dev test installs it)")
    if not os.path.isdir(SOUNDS):
        raise Failure(f"no {SOUNDS}: Debian's alsa-utils (./dev test installs it)")
    case = CASES[tools.case]
    channels = case["channels"]
    started = time.monotonic()

    for attempt in (1, 2):
        folder = os.path.join(tools.folder, f"run{attempt}")
        shutil.rmtree(folder, ignore_errors=True)
        os.makedirs(folder)
        clip = os.path.join(folder, "in.wav")
        frames = make_input(clip, channels)
        if case["plugin"] is None:
            expected = float_data(clip, channels)
        else:
            reference = os.path.join(folder, "expected.wav")
            report = subprocess.run([tools.render, "render", "--thresh", repr(case["thresh"]), clip, reference],
                                    check=True, capture_output=True, text=True).stdout
            clipped = [line for line in report.splitlines() if line.startswith("clipped")]
            expected = float_data(reference, channels)
            if expected == float_data(clip, channels):
                raise Failure("the threshold leaves the file untouched: no proof")
        try:
            recorded, saved_state = play(folder, tools.case, tools, channels, frames)
            break
        except StartupRace as race:
            if attempt == 2:
                raise
            print(f"run 1 did not start ({race}); once more", flush=True)

    if case["plugin"] is not None and saved_state != struct.unpack("<f", struct.pack("<f", case["thresh"]))[0]:
        raise Failure(f"Qtractor saved the threshold {saved_state}, not {case['thresh']}")
    offset = compare(recorded, expected, channels)
    what = "the file itself" if case["plugin"] is None else \
        f"vorlix-host render --thresh {case['thresh']} ({' '.join(clipped[0].split()[1:]) if clipped else ''})"
    print(f"{tools.case}: {frames} frames x {channels} channels equal {what} bit for bit; "
          f"the clip starts {PRE_ROLL} frames into the session and at frame {offset} of the recording "
          f"({offset - PRE_ROLL} frames late); {time.monotonic() - started:.1f} s")


if __name__ == "__main__":
    try:
        main()
    except Failure as failure:
        print(f"FAILED: {failure}", file=sys.stderr)
        sys.exit(1)
