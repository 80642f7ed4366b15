#!/usr/bin/env python3
"""Qtractor plays recorded speech through vorlix.clap; each recording must be
vorlix-host render's output, bit for bit, over the whole file.

  qtractor_render.py play --folder DIR --clap F --render P --standin L
      one Qtractor session holds a track and a bus of its own for every case
      of CASES; jack_capture records all the buses at once into DIR
  qtractor_render.py check CASE --folder DIR
      compares that case's channels of the recording with what it expects

Everything runs headless inside DIR: a JACK server on the dummy driver under
a name of its own, Qtractor on Qt's offscreen platform with a fresh HOME, the
ALSA sequencer stood in for by a preloaded library, jack_capture recording
while JACK's transport rolls. One session and one server for all the cases:
JACK 1.9.21 names a client's socket after the client alone, so two Qtractors
starting at once on two servers can take each other's socket, and it runs
at most 8 servers on a machine.

Qtractor 0.9.31 drops a CLAP plug-in's saved parameter values when it
activates the plug-in, so the session sets the plug-in through its state,
which Qtractor keeps as the config "state": the plug-in's bytes in Qt's
compressed form (a 4-byte big-endian length, then zlib), base64. A case
with only a threshold holds 1.1.0's state (version 1, the threshold alone),
which must load as Exact with the other parameters at their defaults; a
case with Quality, Drive, Output or Mix holds the state of all six
(version 2). mono_1.1.0_session's plug-in is the element Qtractor saved
with 1.1.0's vorlix.clap (mono_plugin_1.1.0.xml), its file name replaced.

An oversampled plug-in delays its output by the latency it reports
(CLAP's latency extension). Qtractor compensates it on a track whose
plug-in list has latency compensation on (the track property
plugin-list-latency; off unless the user turns it on): such a track's
recording must be render's in the place of the plug-in-free track's. On a
track without it, the recording must be render's exactly the latency
later.
"""
import argparse
import base64
import ctypes
import json
import os
import re
import shutil
import signal
import struct
import subprocess
import sys
import time
import xml.etree.ElementTree as ElementTree
import zlib

sys.dont_write_bytecode = True  # nothing written into the source folder
HERE = os.path.dirname(os.path.abspath(__file__))
sys.path.insert(0, os.path.join(HERE, ".."))
import wav_data  # noqa: E402  (tests/daw/)

RATE = 48000
PERIOD = 1024
PRE_ROLL = RATE  # the clips start 1 s into the session
POST_ROLL = RATE  # and the recording goes on 1 s past their end
SOUNDS = "/usr/share/sounds/alsa"  # speech recorded for alsa-utils' speaker test
SOURCES = {1: ["Front_Center.wav"], 2: ["Front_Left.wav", "Front_Right.wav"]}
# Qtractor de-clicks a clip's edges: it ramps the gain up over the first 32
# frames and down to zero over the clip's frames in its last period. The
# files therefore carry two periods of digital silence before and after the
# speech, where those ramps change nothing.
EDGE = 2 * PERIOD

# Each case is a track and a bus of the session: the channels of its file,
# track and bus; the plug-in's index in vorlix.clap (None: the track holds
# no plug-in, and the recording must be the file itself, which shows that
# Qtractor's track and bus pass samples untouched); the threshold its state
# holds, and the other settings of a state of all six (render's options);
# for those, whether the track compensates the plug-in's latency.
OVERSAMPLED = dict(thresh=0.1, quality="4x", drive=6.0, output=-6.0, mix=100.0)
CASES = {
    "passthrough_mono": dict(channels=1, plugin=None),
    "mono": dict(channels=1, plugin=0, thresh=0.05),
    "mono_other_state": dict(channels=1, plugin=0, thresh=0.1),
    "passthrough_stereo": dict(channels=2, plugin=None),
    "stereo": dict(channels=2, plugin=1, thresh=0.05),
    "mono_1.1.0_session": dict(channels=1, plugin=0, thresh=0.05, saved="mono_plugin_1.1.0.xml"),
    "mono_4x": dict(channels=1, plugin=0, compensated=True, **OVERSAMPLED),
    "stereo_4x": dict(channels=2, plugin=1, compensated=True, **OVERSAMPLED),
    "mono_4x_uncompensated": dict(channels=1, plugin=0, compensated=False, **OVERSAMPLED),
}
# The state's values in the order of the parameters' ids: Threshold, Drive,
# Output, Mix, Quality (the index of its choice), Bypass; their defaults.
QUALITIES = ("exact", "2x", "4x", "8x")
DEFAULTS = dict(thresh=0.5, drive=0.0, output=0.0, mix=100.0, quality="exact", bypass=0.0)
EFFECT = ("quality", "drive", "output", "mix")


class Failure(Exception):
    pass


class StartupRace(Failure):
    """A run that never got going, for a reason outside Qtractor and the
    plug-in: the JACK server not up, Qtractor's JACK client refused, or no
    track at all played (the plug-in-free ones included). Worth one retry."""


# ------------------------------------------------------------------ WAV --
def write_float_wav(path, channels, frames):
    """frames: interleaved floats; written as 32-bit IEEE float samples."""
    write_float_wav_bytes(path, channels, struct.pack(f"<{len(frames)}f", *frames))


def write_float_wav_bytes(path, channels, data):
    wav_data.write_float_wav(path, channels, data, RATE)


def channels_of(data, width, first, count):
    """Channels first to first + count - 1 of interleaved 4-byte samples,
    width channels a frame, still interleaved."""
    frame = 4 * width
    return b"".join(data[at + 4 * first:at + 4 * (first + count)] for at in range(0, len(data) - frame + 1, frame))


def float_data(path, channels):
    got_channels, rate, data = wav_data.read_float_wav(path)
    if (got_channels, rate) != (channels, RATE):
        raise Failure(f"{path}: {got_channels} channels, {rate} Hz; expected {channels} channels, {RATE} Hz")
    return data


def make_input(path, channels):
    """The recorded speech as 32-bit float: each 16-bit sample over 32768,
    exactly; for stereo one recording per channel, the shorter padded with
    silence; EDGE frames of silence at either end."""
    voices = []
    for name in SOURCES[channels]:
        voices.append(wav_data.read_speech(os.path.join(SOUNDS, name), RATE))
    length = max(len(v) for v in voices) + 2 * EDGE
    voices = [[0.0] * EDGE + v + [0.0] * (length - EDGE - len(v)) for v in voices]
    frames = []
    for k in range(length):
        frames.extend(v[k] if k < len(v) else 0.0 for v in voices)
    write_float_wav(path, channels, frames)
    return path, length


# -------------------------------------------------------------- session --
def settings(case):
    """The six values of a case's plug-in, the state's defaults for those
    the case leaves out."""
    return {name: case.get(name, default) for name, default in DEFAULTS.items()}


def is_effect(case):
    return any(name in case for name in EFFECT)


def clap_state(case):
    """Our plug-in's state as Qtractor stores it in a session: 1.1.0's 12
    bytes for a case with a threshold alone, else all six values."""
    if is_effect(case):
        v = settings(case)
        raw = b"VXTH" + struct.pack("<I6f", 2, v["thresh"], v["drive"], v["output"], v["mix"],
                                    QUALITIES.index(v["quality"]), v["bypass"])
    else:
        raw = b"VXTH" + struct.pack("<If", 1, case["thresh"])
    return base64.b64encode(struct.pack(">I", len(raw)) + zlib.compress(raw)).decode("ascii")


def read_clap_state(text):
    """The six values of a state Qtractor saved from our plug-in (which
    saves all six), as settings() gives them."""
    packed = base64.b64decode("".join(text.split()))
    raw = zlib.decompress(packed[4:])
    if len(raw) != 32 or raw[:4] != b"VXTH" or struct.unpack("<I", raw[4:8])[0] != 2:
        raise Failure(f"the saved session holds a state that is not ours: {raw!r}")
    values = struct.unpack("<6f", raw[8:32])
    saved = dict(zip(DEFAULTS, values))
    saved["quality"] = QUALITIES[int(saved["quality"])] if saved["quality"] in (0, 1, 2, 3) else saved["quality"]
    return saved


def plugin_element(clap_file, case):
    if case["plugin"] is None:
        return "   <plugins/>"
    if "saved" in case:
        with open(os.path.join(HERE, case["saved"])) as f:
            saved = f.read()
        named = re.subn(r"<filename>[^<]*</filename>", f"<filename>{clap_file}</filename>", saved)
        if named[1] != 1:
            raise Failure(f"{case['saved']} names no plug-in file")
        return f"   <plugins>\n{named[0].rstrip()}\n   </plugins>"
    # No <params>: Qtractor would drop them at activation anyway; the state
    # alone sets the plug-in.
    return f"""   <plugins>
    <plugin type="CLAP">
     <filename>{clap_file}</filename>
     <index>{case["plugin"]}</index>
     <preset></preset>
     <direct-access-param>-1</direct-access-param>
     <activated>1</activated>
     <configs>
      <config key="state">{clap_state(case)}</config>
     </configs>
    </plugin>
   </plugins>"""


def bus_element(name, channels):
    return f"""   <audio-bus name="{name}" mode="duplex">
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
   </audio-bus>"""


def track_element(name, clip, frames, plugins, compensated):
    # Qtractor saves the plug-in list's latency compensation only when on.
    compensation = "\n    <plugin-list-latency>1</plugin-list-latency>" if compensated else ""
    return f"""  <track type="audio" name="{name}">
   <properties>
    <input-bus>{name}</input-bus>
    <output-bus>{name}</output-bus>{compensation}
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
    <clip name="{name}">
     <properties>
      <name>{name}</name>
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
  </track>"""


def write_session(path, folder, clap_file, inputs):
    """A track per case holding its file from PRE_ROLL on and its plug-in,
    feeding a bus of its own with the file's channels (Qtractor adds no
    master bus to a session that names its buses). Unity gain everywhere,
    the panning centred, no fades; Qtractor follows JACK's transport
    (transport-mode duplex). No bus connects anywhere: jack_capture
    connects itself."""
    buses = "\n".join(bus_element(name, case["channels"]) for name, case in CASES.items())
    tracks = "\n".join(track_element(name, inputs[case["channels"]][0], inputs[case["channels"]][1],
                                     plugin_element(clap_file, case), case.get("compensated", False))
                       for name, case in CASES.items())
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
{chr(10).join(f'   <file name="{os.path.basename(clip)}">{clip}</file>' for clip, _ in inputs.values())}
  </audio-list>
  <midi-list/>
 </files>
 <devices>
  <audio-engine>
   <audio-control>
    <transport-mode>duplex</transport-mode>
    <timebase>1</timebase>
   </audio-control>
{buses}
  </audio-engine>
 </devices>
 <tracks>
{tracks}
 </tracks>
</session>
"""
    with open(path, "w") as f:
        f.write(session)


def saved_states(path):
    """{track: its plug-in's six values} of the states in a session Qtractor saved."""
    found = {}
    for track in ElementTree.parse(path).getroot().iter("track"):
        for config in track.iter("config"):
            if config.get("key") == "state":
                found[track.get("name")] = read_clap_state(config.text or "")
    return found


# Qtractor's settings in the fresh HOME: no autosave, its messages into
# the folder's qtractor-messages.log, no plug-in window.
QTRACTOR_CONF = """[AutoSave]
Enabled=false

[Options]
Display\\StdoutCapture=false
Logging\\MessagesLog=true
Logging\\MessagesLogPath={folder}/qtractor-messages.log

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

    def __init__(self, server, name):
        jack = self.lib = ctypes.CDLL("libjack.so.0")
        jack.jack_client_open.restype = ctypes.c_void_p
        jack.jack_client_open.argtypes = [ctypes.c_char_p, ctypes.c_int, ctypes.POINTER(ctypes.c_int),
                                          ctypes.c_char_p]
        for call in ("jack_activate", "jack_client_close", "jack_transport_start", "jack_transport_stop"):
            getattr(jack, call).argtypes = [ctypes.c_void_p]
        jack.jack_transport_locate.argtypes = [ctypes.c_void_p, ctypes.c_uint32]
        jack.jack_get_current_transport_frame.argtypes = [ctypes.c_void_p]
        jack.jack_get_current_transport_frame.restype = ctypes.c_uint32
        jack.jack_transport_query.argtypes = [ctypes.c_void_p, ctypes.c_void_p]
        jack.jack_port_by_name.argtypes = [ctypes.c_void_p, ctypes.c_char_p]
        jack.jack_port_by_name.restype = ctypes.c_void_p
        jack.jack_port_get_all_connections.argtypes = [ctypes.c_void_p, ctypes.c_void_p]
        jack.jack_port_get_all_connections.restype = ctypes.POINTER(ctypes.c_char_p)
        jack.jack_free.argtypes = [ctypes.c_void_p]
        # libjack's own messages silenced: each attempt refused while the
        # server is starting would print some.
        self.quiet = ctypes.CFUNCTYPE(None, ctypes.c_char_p)(lambda message: None)
        jack.jack_set_error_function(self.quiet)
        jack.jack_set_info_function(self.quiet)
        self.server, self.name, self.client = server.encode(), name.encode(), None

    def connect(self):
        """True once the server takes the client."""
        status = ctypes.c_int(0)
        self.client = self.lib.jack_client_open(self.name, self.NO_START_SERVER | self.SERVER_NAME,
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
    try:
        with open(path, errors="replace") as f:
            return f.read()
    except FileNotFoundError:
        return ""


def ports_of(name):
    return [f"Qtractor:{name}/out_{c + 1}" for c in range(CASES[name]["channels"])]


def play_once(folder, tools, inputs):
    """One run: the recording's path and the plug-in states Qtractor saved."""
    home = os.path.join(folder, "home")
    os.makedirs(os.path.join(home, ".config", "rncbc.org"))
    with open(os.path.join(home, ".config", "rncbc.org", "Qtractor.conf"), "w") as f:
        f.write(QTRACTOR_CONF.format(folder=folder))
    runtime = os.path.join(folder, "runtime")
    os.makedirs(runtime, mode=0o700)
    server = f"vorlix-qtractor-{os.getpid()}"
    env = dict(os.environ, HOME=home, XDG_RUNTIME_DIR=runtime, XDG_CONFIG_HOME=os.path.join(home, ".config"),
               JACK_DEFAULT_SERVER=server, JACK_NO_START_SERVER="1", CLAP_PATH=os.path.dirname(tools.clap),
               LC_ALL="C")
    env.pop("DISPLAY", None)
    env.pop("WAYLAND_DISPLAY", None)
    session = os.path.join(folder, "session.qtr")
    write_session(session, folder, tools.clap, inputs)
    recording = os.path.join(folder, "recording.wav")
    outs = [port for name in CASES for port in ports_of(name)]
    frames = max(length for _, length in inputs.values())

    run = Run(folder, env)
    jack = Jack(server, f"vorlix-test-{os.getpid()}")
    times = [("start", time.monotonic())]
    try:
        run.start("jackd", ["jackd", "-t", "5000", "-d", "dummy", "-r", str(RATE), "-p", str(PERIOD)])
        run.wait_for("JACK server", jack.connect, 20)
        times.append(("JACK up", time.monotonic()))

        qt_env = dict(env, QT_QPA_PLATFORM="offscreen", LD_PRELOAD=tools.standin)
        qtractor = run.start("qtractor", ["qtractor", session], env=qt_env)
        messages = os.path.join(folder, "qtractor-messages.log")

        def buses_up():
            if "engine could not be started" in read_text(messages):
                raise StartupRace("Qtractor's JACK client was refused; see jackd.log and qtractor.log")
            return all(jack.has_port(p) for p in outs)
        run.wait_for("Qtractor's buses", buses_up, 60, race=False)
        # Saving is done in Qtractor's main loop, after the session has
        # loaded and its plug-ins have been made: the saved file shows that.
        before = os.stat(session).st_mtime_ns
        qtractor.send_signal(signal.SIGUSR1)
        run.wait_for("the session saved by Qtractor", lambda: os.stat(session).st_mtime_ns != before and
                     read_text(session).rstrip().endswith("</session>"), 30, race=False)
        states = saved_states(session)
        times.append(("Qtractor ready", time.monotonic()))

        jack.stop()
        jack.locate(0)
        capture = run.start("jack_capture", ["jack_capture", "--jack-transport", "--no-stdin", "--disable-console",
                                             "--channels", str(len(outs)), "-f", "wav"] +
                            [a for p in outs for a in ("--port", p)] + [recording])
        run.wait_for("jack_capture connected",
                     lambda: all(any(c.startswith("jack_capture") for c in jack.connections(p)) for p in outs), 30)
        run.wait_for("the transport at frame 0", lambda: jack.frame() == 0, 10, race=False)
        jack.play()
        run.wait_for("the transport rolling", jack.rolling, 10, race=False)
        end = PRE_ROLL + frames + POST_ROLL
        # Real time plus ample room for a loaded machine.
        run.wait_for(f"the transport at frame {end}", lambda: jack.frame() >= end, 5 * end / RATE + 30, race=False)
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
    return recording, states


def split_recording(recording, folder):
    """Each case's channels of the recording, as WAV files in folder;
    whether any plug-in-free track was heard."""
    width = sum(case["channels"] for case in CASES.values())
    data = float_data(recording, width)
    first, heard = 0, False
    for name, case in CASES.items():
        mine = channels_of(data, width, first, case["channels"])
        write_float_wav_bytes(os.path.join(folder, f"{name}.recorded.wav"), case["channels"], mine)
        heard = heard or (case["plugin"] is None and first_sound(mine, case["channels"]) is not None)
        first += case["channels"]
    return heard


def play(tools):
    started = time.monotonic()
    played = os.path.join(tools.folder, "played.json")
    if os.path.exists(played):
        os.remove(played)  # the checks never read an older run's
    for attempt in (1, 2):
        folder = os.path.join(tools.folder, f"run{attempt}")
        shutil.rmtree(folder, ignore_errors=True)
        os.makedirs(folder)
        inputs = {channels: make_input(os.path.join(folder, f"speech-{channels}.wav"), channels)
                  for channels in SOURCES}
        for name, case in CASES.items():
            clip = inputs[case["channels"]][0]
            expected = os.path.join(folder, f"{name}.expected.wav")
            if case["plugin"] is None:
                shutil.copyfile(clip, expected)
            else:
                options = [a for option in EFFECT if option in case for a in (f"--{option}", str(case[option]))]
                subprocess.run([tools.render, "render", "--thresh", repr(case["thresh"]), *options, clip, expected],
                               check=True, stdout=open(os.path.join(folder, f"{name}.render.txt"), "w"))
        try:
            recording, states = play_once(folder, tools, inputs)
            if not split_recording(recording, folder):
                raise StartupRace("no track played, not even those without the plug-in")
            break
        except StartupRace as race:
            if attempt == 2:
                raise
            print(f"run 1 did not start ({race}); once more in 3 s", flush=True)
            time.sleep(3)  # for another server's client or another machine-wide server to go
    with open(played, "w") as f:
        json.dump({"folder": folder, "states": states}, f)
    print(f"Qtractor played {len(CASES)} tracks into {recording}; {time.monotonic() - started:.1f} s")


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


def check(name, tools):
    case = CASES[name]
    channels = case["channels"]
    played = os.path.join(tools.folder, "played.json")
    if not os.path.exists(played):
        raise Failure(f"no {played}: daw.qtractor.play did not run or failed")
    with open(played) as f:
        record = json.load(f)
    folder = record["folder"]
    expected = float_data(os.path.join(folder, f"{name}.expected.wav"), channels)
    if case["plugin"] is None:
        what = "the file itself"
    else:
        if expected == float_data(os.path.join(folder, f"speech-{channels}.wav"), channels):
            raise Failure("the threshold leaves the file untouched: no proof")
        # The plug-in's state as Qtractor saved it back: the case's values,
        # a 1.1.0 state's Exact and defaults, each as a float holds it.
        want = {k: struct.unpack("<f", struct.pack("<f", v))[0] if k != "quality" else v
                for k, v in settings(case).items()}
        saved = record["states"].get(name)
        if saved != want:
            raise Failure(f"Qtractor saved the values {saved} from the track's plug-in, not its state's {want}")
        report = read_text(os.path.join(folder, f"{name}.render.txt"))
        clipped = " ".join(next((line.split()[1:] for line in report.splitlines() if line.startswith("clipped")), []))
        options = "".join(f" --{option} {case[option]}" for option in EFFECT if option in case)
        what = f"vorlix-host render --thresh {case['thresh']}{options} ({clipped})"
        # render's report: "latency    N frames, taken off the front ..." in an oversampled mode.
        taken = re.search(r"^latency +(\d+) frames", report, re.M)
        latency = int(taken.group(1)) if taken else 0
    offset = compare(float_data(os.path.join(folder, f"{name}.recorded.wav"), channels), expected, channels)
    compensation = ""
    if case["plugin"] is not None:
        # Where the plug-in-free track of as many channels sits. The plug-in
        # delays the clip by its latency, which the track compensates if it
        # is set to.
        control = next(other for other, c in CASES.items() if c["plugin"] is None and c["channels"] == channels)
        found = first_sound(float_data(os.path.join(folder, f"{control}.recorded.wav"), channels), channels)
        there = None if found is None else \
            found - first_sound(float_data(os.path.join(folder, f"{control}.expected.wav"), channels), channels)
        late = 0 if case.get("compensated", True) else latency
        if there is None or offset != there + late:
            raise Failure(f"the clip sits at frame {offset} of the recording, on the track without the plug-in "
                          f"at {there}: the plug-in {'delays it' if late == 0 else f'should delay it by {late}'}"
                          f" (its latency: {latency} frames"
                          f"{', compensated by the track' if latency and case.get('compensated') else ''})")
        if latency:
            compensation = (f"; Qtractor compensated the plug-in's latency of {latency} frames"
                            if case.get("compensated") else
                            f"; the plug-in's latency of {latency} frames, not compensated, delays it so much")
    print(f"{name}: {len(expected) // (4 * channels)} frames x {channels} channels equal {what} bit for bit; "
          f"the clip starts {PRE_ROLL} frames into the session and at frame {offset} of the recording "
          f"({offset - PRE_ROLL} frames late){compensation}")


def main():
    parser = argparse.ArgumentParser(description=__doc__.splitlines()[0])
    commands = parser.add_subparsers(dest="command", required=True)
    player = commands.add_parser("play", help="Qtractor plays every case; jack_capture records them")
    player.add_argument("--folder", required=True, help="the folder of the run (emptied first)")
    player.add_argument("--clap", required=True, help="vorlix.clap")
    player.add_argument("--render", required=True, help="vorlix-host")
    player.add_argument("--standin", required=True, help="the ALSA sequencer stand-in to preload")
    checker = commands.add_parser("check", help="one case's recording against what it expects")
    checker.add_argument("case", choices=list(CASES))
    checker.add_argument("--folder", required=True, help="the folder play wrote")
    tools = parser.parse_args()
    for name in ("folder", "clap", "render", "standin"):  # the programs run in the run's folder
        if hasattr(tools, name):
            setattr(tools, name, os.path.abspath(getattr(tools, name)))
    if tools.command == "check":
        check(tools.case, tools)
        return
    for program, package in (("qtractor", "qtractor"), ("jackd", "jackd2"), ("jack_capture", "jack-capture")):
        if shutil.which(program) is None:
            raise Failure(f"no {program}: Debian's {package} (./dev test installs it)")
    if not os.path.isdir(SOUNDS):
        raise Failure(f"no {SOUNDS}: Debian's alsa-utils (./dev test installs it)")
    play(tools)


if __name__ == "__main__":
    try:
        main()
    except (Failure, wav_data.WavError) as failure:
        print(f"FAILED: {failure}", file=sys.stderr)
        sys.exit(1)
