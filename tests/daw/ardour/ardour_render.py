#!/usr/bin/env python3
"""Renders recorded speech through one of our plug-ins in Ardour 7, headless,
and checks that Ardour's export equals `vorlix-host render` bit for bit.

  ardour_render.py --work DIR --host VORLIX_HOST --format lv2|vst3 --plugin ID
                   --lv2-path DIR | --vst3-bundle BUNDLE
                   (--thresh T [--quality Q] [--drive DB] [--output DB] [--mix PERCENT]
                    | --step T1 N T2) RECORDING [RECORDING]
  ardour_render.py --work DIR --host VORLIX_HOST --format lv2|vst3 --plugin ID
                   --lv2-path DIR | --vst3-bundle BUNDLE
                   --session SAVED.ardour --thresh T RECORDING [RECORDING]
  ardour_render.py --work DIR --host VORLIX_HOST --format none RECORDING...

--format none is the control: the same session with no plug-in, whose export
must be the recording itself.

--session takes the session file from SAVED.ardour, one that Ardour saved
(step 3 below, done once with an older build of the plug-in) with the track
and the plug-in at threshold T: it replaces the one steps 1 and 3 make, and
the export must equal vorlix-host render --thresh T at every other setting's
default.

One recording makes a mono case, two a stereo one (the first the left, the
second the right, cut to the shorter). The session gets a fresh HOME inside
DIR, so nothing of the machine's own Ardour set-up or plug-in cache is used:

  1. ardour7-new_session -s 48000 -m CHANNELS   (the master bus as wide as
     the track: a mono track feeds a mono master with no panner, and a
     stereo track's panner, left at its default, passes each channel as it is)
  2. (VST3) ardour-vst3-scanner -f BUNDLE, which fills Ardour's plug-in cache
  3. ardour7-lua session.lua ...  the track, connected to the master bus,
     the plug-in first in it, its threshold set (and Quality, Drive, Output
     and Mix, each by its name, as a user sets them), the session saved
  4. the recording goes into the .ardour file: its sources, one region at
     POSITION frames, no fades, the session range 0 .. POSITION + length;
     with --step, the threshold's automation list (the plug-in's first
     parameter's), Discrete, in Play, T1
     from the start and T2 from frame N of the recording
  5. ardour7-export -b float (repeated only for Ardour's own faults, see
     export_and_compare)
  6. every frame of the export: the POSITION frames before the region are
     silence, the rest equal vorlix-host render's output of the recording,
     and the export is exactly POSITION + length frames long.

With --quality, --drive, --output or --mix the expected file is vorlix-host
render's at the same settings, which takes the plug-in's latency off the
front; the export must equal it in place, so Ardour's own latency
compensation must line the plug-in's output up with the timeline by exactly
the latency the plug-in reports. The Lua session prints that latency as
Ardour has it for the plug-in and for its track, once the track has taken
it up; both must be the frames render took off. At --mix 0 the render, and so
the export, must be the recording itself.

--step renders the expected file with a threshold file and one-frame
blocks, so that T2 starts exactly at frame N, and the same one frame early
and late, which the export must not equal. Prints each command it runs and
the wall time of each step; exits 0 when every frame is identical.
"""
import argparse
import array
import os
import re
import shutil
import signal
import struct
import subprocess
import sys
import time
import xml.etree.ElementTree as ET

sys.dont_write_bytecode = True  # nothing written into the source folder
sys.path.insert(0, os.path.join(os.path.dirname(os.path.abspath(__file__)), ".."))
import wav_data  # noqa: E402  (tests/daw/)

RATE = 48000
SUPERCLOCK_PER_SECOND = 282240000  # Ardour 7's superclock_ticks_per_second
SUPERCLOCK_PER_FRAME = SUPERCLOCK_PER_SECOND // RATE
TIMEOUT_SECONDS = 60
EXPORT_ATTEMPTS = 5
# How early ardour7-export now and then starts the whole export.
ARDOUR_EARLY_FRAMES = 16
# What glibc prints as it aborts a program whose heap it finds broken.
GLIBC_HEAP_CHECK = re.compile(r"free\(\): |malloc\(\): |realloc\(\): |double free|corrupted |munmap_chunk")
# The effect's settings: render's option, and the plug-in's control of the
# same name as Ardour shows it; Quality's choices are its steps 0..3.
EFFECT = (("quality", "Quality"), ("drive", "Drive"), ("output", "Output"), ("mix", "Mix"))
QUALITIES = ("exact", "2x", "4x", "8x")
HERE = os.path.dirname(os.path.abspath(__file__))
ARDOUR_LIB = "/usr/lib/ardour7"


def fail(message):
    print(f"FAIL: {message}")
    sys.exit(1)


# ----------------------------------------------------------- WAV files --
def pack(values):
    return array.array("f", values).tobytes()


# --------------------------------------------------------------- steps --
class Runner:
    def __init__(self, env, log):
        self.env, self.log, self.times = env, log, []

    def run(self, label, argv, cwd=None, check=True, timeout=None):
        """The output; with check=False, (exit status, output), the status
        None for a run ended at its time-out."""
        timeout = timeout or TIMEOUT_SECONDS
        print("$ " + " ".join(argv), flush=True)
        start = time.monotonic()
        # In its own process group, so that a hung Ardour (one that asks for a
        # missing file, say) is ended with everything it started.
        child = subprocess.Popen(argv, env=self.env, cwd=cwd, stdin=subprocess.DEVNULL, stdout=subprocess.PIPE,
                                 stderr=subprocess.STDOUT, text=True, start_new_session=True)
        try:
            output, _ = child.communicate(timeout=timeout)
            code = child.returncode
        except subprocess.TimeoutExpired:
            os.killpg(child.pid, signal.SIGKILL)
            output, _ = child.communicate()
            output += f"\n(ended after {timeout} s)"
            code = None
            if check:
                print(output[-3000:])
                fail(f"{label} did not finish within {timeout} s")
        result = subprocess.CompletedProcess(argv, code, output)
        seconds = time.monotonic() - start
        self.times.append((label, seconds))
        with open(self.log, "a") as f:
            f.write(f"$ {' '.join(argv)}\n{result.stdout}\n(exit {result.returncode}, {seconds:.2f} s)\n")
        if not check:
            return result.returncode, result.stdout
        if result.returncode != 0:
            print(result.stdout[-3000:])
            fail(f"{label} exited {result.returncode} (log: {self.log})")
        return result.stdout


def export_and_compare(runner, argv, timeout, check):
    """Runs ardour7-export and checks its file; the reasons of the runs that
    were repeated. ardour7-export 7.3 (on its dummy backend, busy machine)
    shows three faults of its own, as often with no plug-in on the track at
    all (measured here with --format none):
      - it aborts in glibc's heap check ("free(): invalid size", "double free
        or corruption (out)", "corrupted size vs. prev_size"), in
        ARDOUR::PortExportChannel's destructor among others: up to one run
        in five when the machine is busy;
      - it hangs, now and then, on a long file;
      - the whole export starts 16 frames early: the samples are right, in
        the wrong place (files of tens of seconds and more: from one run in
        six to most runs; never seen on the tests' 1.5 s recordings).
    Such a run is repeated, EXPORT_ATTEMPTS runs at most; any other failure
    is final at once, and only a run whose every frame is identical and in
    its place passes; a shift by any other amount fails at once. A fault of
    ours would not look like these: a plug-in that shifted its output would
    do so in every run."""
    reasons = []
    for attempt in range(1, EXPORT_ATTEMPTS + 1):
        code, output = runner.run("export", argv, check=False, timeout=timeout)
        last = attempt == EXPORT_ATTEMPTS
        if code is None or code == -signal.SIGABRT and GLIBC_HEAP_CHECK.search(output):
            reason = "hung" if code is None else "aborted in its heap check"
            if last:
                print(output[-3000:])
                fail(f"export {reason} in all {EXPORT_ATTEMPTS} runs (log: {runner.log})")
        elif code != 0:
            print(output[-3000:])
            fail(f"export exited {code} (log: {runner.log})")
        else:
            try:
                check()
                return reasons
            except Mismatch as mismatch:
                if mismatch.lag != -ARDOUR_EARLY_FRAMES or last:
                    fail(str(mismatch))
                reason = (f"put the audio {abs(mismatch.lag)} frames {'early' if mismatch.lag < 0 else 'late'}"
                          f" ({mismatch})")
        reasons.append(f"run {attempt}: {reason}")
        runner.times.pop()  # a repeated run's time counts nowhere
        print(f"(Ardour's export {reason}; once more)", flush=True)
    return reasons


def vst3_scan(runner, bundle):
    """Ardour's VST3 scanner writes the bundle into the plug-in cache; it
    exits 0 even when it cannot load a bundle, so its words are read."""
    out = runner.run("vst3 scan", [os.path.join(ARDOUR_LIB, "ardour-vst3-scanner"), "-f", bundle])
    found = [line.split("Found Plugin:", 1)[1].strip() for line in out.splitlines() if "Found Plugin:" in line]
    if "[ERROR]" in out or "Saved VST3 plugin cache" not in out or not found:
        print(out[-3000:])
        fail("ardour-vst3-scanner did not load the bundle")
    print("scanned: " + ", ".join(found))


def make_session(runner, sessions, name, width, args, threshold, effect, render_latency):
    """Step 3: the track and the plug-in at its settings, saved by Ardour."""
    out = runner.run("lua session", ["ardour7-lua", os.path.join(HERE, "session.lua"), sessions, name,
                                     str(width), args.format.upper(), args.plugin or "-", threshold]
                     + [f"{control}={value!r}" for _, (control, value) in effect])
    for line in out.splitlines():
        if line.startswith(("processor:", "parameter:", "control:", "latency:")):
            print(line)
    if "parameter:" not in out:
        fail("the Lua session did not finish")
    if effect:
        # What Ardour has of the plug-in's latency, and of its track's, must
        # be what render took off the front.
        latency = re.search(r"^latency: (-?\d+) (-?\d+)$", out, re.M)
        if not latency or {int(latency.group(1)), int(latency.group(2))} != {render_latency}:
            fail(f"Ardour's latency of the plug-in and of its track ({latency and ', '.join(latency.groups())}) "
                 f"is not the {render_latency} frames vorlix-host render took off the front")


def next_id(session):
    counter = int(session.get("id-counter"))
    session.set("id-counter", str(counter + 1))
    return str(counter)


def place_recording(ardour_file, channel_files, frames, position, step, with_plugin):
    """Sources, a region, the session range and (for a step) the threshold's
    automation, written into the session file as Ardour 7 saves them."""
    tree = ET.parse(ardour_file)
    session = tree.getroot()
    for option in session.find("Config"):
        if option.get("name") == "use-region-fades":
            option.set("value", "0")
    # Ardour 7 keeps a region's place in its length: a duration "@" where it
    # starts, both in superclocks.
    at = position * SUPERCLOCK_PER_FRAME
    length = f"a{frames * SUPERCLOCK_PER_FRAME}@a{at}"
    region = {"name": "vorlix-in", "muted": "0", "opaque": "1", "locked": "0", "automatic": "0",
              "whole-file": "0", "import": "0", "external": "0", "hidden": "0", "position-locked": "0",
              "start": "a0", "length": length, "position": f"a{at}",
              "sync-position": "a0", "ancestral-start": "a0", "ancestral-length": f"a{frames * SUPERCLOCK_PER_FRAME}@a0",
              "stretch": "1", "shift": "1", "layering-index": "0", "scale-amplitude": "1",
              "id": next_id(session), "type": "audio", "envelope-active": "0",
              "default-fade-in": "0", "default-fade-out": "0", "fade-in-active": "0",
              "fade-out-active": "0", "channels": str(len(channel_files))}
    for channel, name in enumerate(channel_files):
        source = next_id(session)
        ET.SubElement(session.find("Sources"), "Source",
                      {"name": name, "type": "audio", "flags": "", "id": source,
                       "captured-for": "", "origin": "", "channel": "0"})
        region[f"source-{channel}"] = source
        region[f"master-source-{channel}"] = source
    playlists = session.find("Playlists").findall("Playlist")
    if len(playlists) != 1:
        fail(f"expected one playlist in {ardour_file}, found {len(playlists)}")
    ET.SubElement(playlists[0], "Region", region)
    ET.SubElement(session.find("Locations"), "Location",
                  {"id": next_id(session), "name": "session", "start": "a0",
                   "end": f"a{(position + frames) * SUPERCLOCK_PER_FRAME}",
                   "flags": "IsSessionRange", "locked": "0", "timestamp": "0", "cue": "0"})
    # The track's plug-in: the one processor with a unique-id.
    plugins = [p for p in session.iter("Processor") if p.get("unique-id")]
    if len(plugins) != int(with_plugin):
        fail(f"expected {int(with_plugin)} plug-in processors in {ardour_file}, found {len(plugins)}")
    if step:
        # One list for each of the plug-in's parameters ("parameter-N", N the
        # LV2 port index or the VST3 id); the threshold's is the first.
        lists = [a for a in plugins[0].find("Automation").findall("AutomationList")
                 if re.fullmatch(r"parameter-\d+", a.get("automation-id", ""))]
        if not lists:
            fail("expected an automation list for each of the plug-in's parameters, found none")
        first, at, second = step
        automation = min(lists, key=lambda a: int(a.get("automation-id").split("-")[1]))
        automation.set("interpolation-style", "Discrete")
        automation.set("time-domain", "AudioTime")
        automation.set("state", "Play")
        events = ET.SubElement(automation, "events")
        events.text = (f"a0 {first!r}\n"
                       f"a{(position + at) * SUPERCLOCK_PER_FRAME} {second!r}\n")
    # The track's input stays unconnected: only the region reaches the plug-in.
    for port in session.iter("Port"):
        for connection in port.findall("Connection"):
            if connection.get("other", "").startswith("system:capture"):
                port.remove(connection)
    tree.write(ardour_file, encoding="UTF-8", xml_declaration=True)


class Mismatch(Exception):
    """The export is not the expected file; lag is the shift (in frames) at
    which the export matches near the first frame that differs, if any."""

    def __init__(self, message, lag=None):
        super().__init__(message)
        self.lag = lag


def compare(export_path, expected_path, channels, frames, position, source):
    got_channels, got_rate, got = wav_data.read_float_wav(export_path)
    want_channels, _, want = wav_data.read_float_wav(expected_path)
    if (got_channels, got_rate) != (channels, RATE) or want_channels != channels:
        fail(f"export has {got_channels} channels at {got_rate} Hz, expected {channels} at {RATE}")
    width = 4 * channels
    got_frames = len(got) // width
    if len(want) != frames * width:
        fail(f"vorlix-host wrote {len(want) // width} frames, expected {frames}")
    print(f"export: {got_frames} frames; region at {position}, {frames} frames long")
    lead = got[:position * width]
    if lead != bytes(len(lead)):
        first = next(i for i in range(0, len(lead), 4) if lead[i:i + 4] != b"\0\0\0\0") // width
        raise Mismatch(f"frame {first}, before the region, is not silent",
                       find_lag(got[position * width:], want, width, max(0, first - position)))
    body = got[position * width:]
    if body[:len(want)] != want:
        index = next(i for i in range(0, len(want), 4) if body[i:i + 4] != want[i:i + 4])
        a = struct.unpack("<f", body[index:index + 4])[0] if index + 4 <= len(body) else None
        b = struct.unpack("<f", want[index:index + 4])[0]
        frame, channel = divmod(index // 4, channels)
        lag = find_lag(body, want, width, frame)
        raise Mismatch(f"recording frame {frame} channel {channel}: Ardour {a!r}, {source} {b!r}"
                       + (f" (the export matches there shifted by {lag} frames)" if lag is not None
                          else " (no shift within 2048 frames matches there)"), lag)
    if got_frames != position + frames:
        raise Mismatch(f"export is {got_frames} frames, expected {position + frames}")
    print(f"PASS: all {frames} frames x {channels} channels identical to {source}, "
          f"offset 0, and the {position} frames before the region silent")


def find_lag(body, want, width, frame):
    """For the failure message: a shift of the export, near the first frame
    that differs, that would match there."""
    probe = frame + 2048
    for lag in sorted(range(-2048, 2049), key=abs):
        if 0 <= probe + lag and body[(probe + lag) * width:(probe + lag + 256) * width] == \
                want[probe * width:(probe + 256) * width]:
            return lag
    return None


def main():
    parser = argparse.ArgumentParser(description=__doc__.split("\n\n")[0])
    parser.add_argument("--work", required=True)
    parser.add_argument("--host", required=True, help="vorlix-host")
    parser.add_argument("--format", choices=("lv2", "vst3", "none"), required=True,
                        help="none: the same session with no plug-in, whose export must equal the recording")
    parser.add_argument("--plugin", help="LV2 URI or VST3 class id or name")
    parser.add_argument("--lv2-path")
    parser.add_argument("--vst3-bundle")
    parser.add_argument("--position", type=int, default=1000, help="the region's first frame")
    parser.add_argument("--repeat", type=int, default=1, help="the recording this many times over")
    parser.add_argument("--exports", type=int, default=1, help="export this many times (for timing)")
    group = parser.add_mutually_exclusive_group(required=False)
    group.add_argument("--thresh", type=float)
    group.add_argument("--step", nargs=3, metavar=("T1", "N", "T2"))
    parser.add_argument("--quality", choices=QUALITIES)
    parser.add_argument("--drive", type=float, help="dB")
    parser.add_argument("--output", type=float, help="dB")
    parser.add_argument("--mix", type=float, help="percent")
    parser.add_argument("--session", help="an .ardour file Ardour saved with the plug-in at --thresh")
    parser.add_argument("recordings", nargs="+")
    args = parser.parse_args()
    if len(args.recordings) > 2:
        fail("one recording (mono) or two (stereo)")
    if args.format == "lv2" and not args.lv2_path or args.format == "vst3" and not args.vst3_bundle:
        fail("--lv2-path for LV2, --vst3-bundle for VST3")
    if (args.format == "none") != (args.thresh is None and args.step is None) or \
            (args.format == "none") != (args.plugin is None):
        fail("a plug-in and --thresh or --step, or --format none and neither")
    if args.step and args.repeat != 1:
        fail("--step with one copy of the recording")
    # (render's option and value, the plug-in's control and its value) of each setting given.
    effect = [((f"--{option}", getattr(args, option)),
               (control, QUALITIES.index(args.quality) if option == "quality" else getattr(args, option)))
              for option, control in EFFECT if getattr(args, option) is not None]
    if effect and args.thresh is None:
        fail("--quality, --drive, --output and --mix go with --thresh")
    if args.session and (effect or args.thresh is None or args.format == "none"):
        fail("--session with a plug-in and --thresh alone")
    step = (float(args.step[0]), int(args.step[1]), float(args.step[2])) if args.step else None

    work = os.path.abspath(args.work)
    shutil.rmtree(work, ignore_errors=True)
    home = os.path.join(work, "home")
    os.makedirs(home)
    env = {k: v for k, v in os.environ.items() if not k.startswith(("XDG_", "ARDOUR", "LV2_", "VST"))}
    env.update(HOME=home, XDG_CONFIG_HOME=os.path.join(home, ".config"),
               XDG_CACHE_HOME=os.path.join(home, ".cache"), XDG_DATA_HOME=os.path.join(home, ".local/share"),
               LV2_PATH=os.path.abspath(args.lv2_path) if args.format == "lv2" else os.path.join(work, "no-lv2"))
    if args.format == "vst3":
        # Ardour searches VST3_PATH beside ~/.vst3 and /usr/lib/vst3.
        env["VST3_PATH"] = os.path.dirname(os.path.abspath(args.vst3_bundle))
    env.pop("DISPLAY", None)
    env["LD_LIBRARY_PATH"] = ARDOUR_LIB + (":" + env["LD_LIBRARY_PATH"] if env.get("LD_LIBRARY_PATH") else "")
    runner = Runner(env, os.path.join(work, "commands.log"))
    for tool in ("ardour7-new_session", "ardour7-lua", "ardour7-export"):
        if not shutil.which(tool):
            fail(f"{tool} is missing (Debian's ardour; ./dev test installs it)")

    # The recording, as floats: per channel for Ardour, interleaved for vorlix-host.
    channels = [wav_data.read_speech(path, RATE) for path in args.recordings]
    frames = min(len(c) for c in channels)
    width = len(channels)
    per_channel = [array.array("f", c[:frames]) for c in channels]
    interleaved = array.array("f", bytes(4 * frames * width))
    for c, values in enumerate(per_channel):
        interleaved[c::width] = values
    frames *= args.repeat
    recording = os.path.join(work, "recording.wav")
    wav_data.write_float_wav(recording, width, interleaved.tobytes() * args.repeat, RATE)

    expected = os.path.join(work, "expected.wav")
    source = "the recording" if args.format == "none" else "vorlix-host render"
    render_latency = 0  # what render takes off the front
    if args.format == "none":
        expected = recording
        t_values = (0.0,)
    elif step:
        first, at, second = step
        if not 0 < at < frames:
            fail(f"the step at {at} is outside the recording (0..{frames})")
        # The step at N, and one frame early and late: the export must equal
        # the first and differ from both others.
        for name, change in (("expected", at), ("early", at - 1), ("late", at + 1)):
            thresholds = os.path.join(work, f"thresholds-{name}.wav")
            wav_data.write_float_wav(thresholds, 1, pack([first] * change + [second] * (frames - change)), RATE)
            runner.run(name, [args.host, "render", recording, os.path.join(work, name + ".wav"),
                              "--thresh-file", thresholds, "--block", "1", "--format", "wav:float", "--quiet"])
        t_values = (first, second)
    else:
        report = runner.run("expected", [args.host, "render", recording, expected, "--thresh", repr(args.thresh),
                                         *[str(a) for (option, value), _ in effect for a in (option, value)],
                                         "--format", "wav:float"])
        t_values = (args.thresh,)
        # render's report: "latency    N frames, taken off the front ..." in an oversampled mode.
        taken = re.search(r"^latency +(\d+) frames", report, re.M)
        if taken:
            render_latency = int(taken.group(1))
        if args.mix == 0:
            if wav_data.read_float_wav(expected)[2] != wav_data.read_float_wav(recording)[2]:
                fail("vorlix-host render at Mix 0 % is not the recording itself")
            source = "the recording (and vorlix-host render at these settings)"

    # Ardour looks for the audio in interchange/<the folder's name>/audiofiles.
    name = "vorlix"
    sessions = os.path.join(work, name)
    runner.run("new session", ["ardour7-new_session", "-s", str(RATE), "-m", str(width), sessions, name])
    if args.format == "vst3":
        vst3_scan(runner, os.path.abspath(args.vst3_bundle))
    if args.session:
        # The saved session in place of the Lua script's; the folder is the new one's.
        shutil.copyfile(args.session, os.path.join(sessions, name + ".ardour"))
        print(f"session: {args.session}")
    else:
        make_session(runner, sessions, name, width, args, repr(t_values[0]), effect, render_latency)
    audiofiles = os.path.join(sessions, "interchange", name, "audiofiles")
    os.makedirs(audiofiles, exist_ok=True)
    channel_files = []
    for c, values in enumerate(per_channel):
        channel_files.append(f"vorlix-in-{c}.wav")
        wav_data.write_float_wav(os.path.join(audiofiles, channel_files[-1]), 1, values.tobytes() * args.repeat, RATE)
    place_recording(os.path.join(sessions, name + ".ardour"), channel_files, frames, args.position, step,
                    args.format != "none")

    export = os.path.join(work, "export.wav")
    # Long files take Ardour longer: a minute, and a second per minute of audio.
    timeout = TIMEOUT_SECONDS + frames // (60 * RATE) + 1
    repeated = []
    for _ in range(args.exports):  # each export is checked
        repeated += export_and_compare(runner, ["ardour7-export", "-b", "float", "-o", export, sessions, name],
                                       timeout, lambda: compare(export, expected, width, frames,
                                                                args.position, source))
    if step:
        body = wav_data.read_float_wav(export)[2][args.position * 4 * width:]
        for name in ("early", "late"):
            if wav_data.read_float_wav(os.path.join(work, name + ".wav"))[2] == body:
                fail(f"the export also equals the render with the step one frame {name}")
        print(f"PASS: the threshold changes at frame {step[1]} of the recording (frame "
              f"{args.position + step[1]} of the session), not one frame early or late")
    # Ardour reads every plug-in on the LV2 path as it starts: it must have
    # nothing to say about ours (it warned about the CV plug-in's port when
    # the CV plug-in was in the main bundle).
    with open(runner.log) as f:
        remarks = sorted({line.strip() for line in f if "LV2<https://vorlix.example/" in line})
    if remarks:
        fail("Ardour remarks on our LV2 plug-ins:\n  " + "\n  ".join(remarks))
    print("times: " + ", ".join(f"{label} {seconds:.2f} s" for label, seconds in runner.times))
    print(f"export runs repeated for Ardour's own faults: {len(repeated)}"
          + "".join(f"\n  {reason}" for reason in repeated))


if __name__ == "__main__":
    try:
        main()
    except wav_data.WavError as error:
        fail(str(error))
