#!/usr/bin/python3
"""Writes speaker models that tell tools/try's two espeak-ng voices apart,
in the layout of the public diarization pipeline's repository (the released
sizes; segmentation/ and embedding/pytorch_model.bin, plda/xvec_transform.npz,
plda/plda.npz, config.yaml), through the writers of
Platform/ML/Testing/make_diarizer_checkpoints.py and
bench/VondrelMac/diarizer_repository.py.

    /usr/bin/python3 make_two_voice_diarizer.py <voices file> <repository folder> [--check]

The voices file holds each voice's espeak-ng arguments, one voice a line
(two-voices.txt beside this script): a low voice and a higher one. The
weights are built, not trained:

- The segmentation's sinc filters take a low band (50-130 Hz, where the low
  voice's fundamental lies and the higher voice has next to nothing) and a
  broad one (170-1000 Hz). The first instance norm gets a waveform scaled so
  far down that its variance stays far below the norm's epsilon: it only
  takes each band's mean away, so both bands keep one scale and the first
  convolution forms `low - VOICE_RATIO x broad`, which is above the window's
  silence for the low voice and below it for the other (the ratio is
  level-free). The later norms only shift and scale.
- The first LSTM layer follows, in each direction, the quietest frame so
  far (the broad band's running minimum) and holds the voice channel
  there: silence's value of it. The second takes, for every frame, the
  voice channel minus that held value, from the direction whose minimum is
  lower, and the broad band above its minimum (speech). The third
  smooths both, the fourth lets speech open the voice.
- The head makes quiet frames silence, the low voice the first speaker and
  the other the second.
- The embedding's batch norms are calibrated on a generated meeting of the
  two voices, and its last layer is the voices' linear discriminant there
  (diarizer_repository.py's `discriminate`); the PLDA keeps that direction.

The meeting says other sentences than tools/try. --check prints how the
frames and embeddings of another generated meeting come out.

Needs Debian's python3-torch and python3-numpy (run with /usr/bin/python3).
"""

import argparse
import importlib.util
import math
import os
import shlex
import sys

import numpy as np
import torch
from torch import nn

HERE = os.path.dirname(os.path.abspath(__file__))


def _load(name, *path):
    spec = importlib.util.spec_from_file_location(name, os.path.join(HERE, "..", "..", *path))
    module = importlib.util.module_from_spec(spec)
    spec.loader.exec_module(module)
    return module


checkpoints = _load("diarizer_checkpoints", "Platform", "ML", "Testing", "make_diarizer_checkpoints.py")
repository_writer = _load("diarizer_repository", "bench", "VondrelMac", "diarizer_repository.py")

RATE = checkpoints.SAMPLE_RATE
WINDOW = checkpoints.WINDOW

# What the calibration meeting says, in both voices.
SENTENCES = [
    "The quarterly numbers look better than we expected in March.",
    "Could you send the slides to everyone before lunch tomorrow?",
    "I think the design review should move to Thursday afternoon.",
    "We still need a decision on the hiring plan for the autumn.",
    "Please write down the open questions so we can answer them later.",
    "The customer asked for a demonstration of the new search feature.",
]


def read_voices(path: str):
    voices = []
    with open(path) as f:
        for line in f:
            line = line.strip()
            if line and not line.startswith("#"):
                voices.append(shlex.split(line))
    if len(voices) != 2:
        sys.exit("make_two_voice_diarizer.py: %s names %d voices, not two" % (path, len(voices)))
    return voices


def speaking(samples: np.ndarray) -> np.ndarray:
    """Where an utterance speaks: 10 ms stretches with sound, the pauses
    between its words (up to a quarter of a second) closed."""
    hop = RATE // 100
    loud = np.abs(samples[:len(samples) // hop * hop]).reshape(-1, hop).max(axis=1) > 1e-3
    marked = loud.copy()
    last = None
    for i in np.nonzero(loud)[0]:
        if last is not None and i - last <= 25:
            marked[last:i] = True
        last = i
    return np.repeat(marked, hop)


def meeting(voices, seconds: float, seed: int):
    """The voices saying SENTENCES in turns, with pauses between: the
    samples and who speaks at each one (-1 in pauses)."""
    rng = np.random.default_rng(seed)
    said = {}
    total = int(seconds * RATE)
    samples = np.zeros(total)
    speaker = np.full(total, -1)
    at, voice = int(0.5 * RATE), 0
    while at < total:
        sentence = int(rng.integers(len(SENTENCES)))
        if (sentence, voice) not in said:
            sound = checkpoints.spoken(voices[voice], SENTENCES[sentence])
            said[(sentence, voice)] = (sound, speaking(sound))
        sound, marked = said[(sentence, voice)]
        n = min(len(sound), total - at, len(marked))
        samples[at:at + n] = sound[:n]
        speaker[at:at + n][marked[:n]] = voice
        at += n + int(rng.uniform(0.3, 1.5) * RATE)
        if rng.uniform() < 0.6:
            voice = 1 - voice
    return samples.astype(np.float32), speaker


# ---- Segmentation

LOW_BAND = (50.0, 130.0)
BROAD_BAND = (170.0, 1000.0)
# low - VOICE_RATIO x broad: its envelopes' ratio is about 0.9 for the low
# voice and 0.15 for the other; the two part between 0.5 and 1.2.
VOICE_RATIO = 0.75
# The waveform's scale after its norm: the sinc filters' envelopes then vary
# by about 1e-4, their variance far below the first norm's 1e-5 epsilon.
WAVE_SCALE = 1e-6
FIRST_GAIN = 100.0
# Keeps every leaky ReLU on its linear side.
SHIFT = 10.0

HIDDEN = 128
# The LSTM reads b = B_SCALE (broad - B_CENTRE) and d = D_SCALE voice (both
# norms' outputs, in standard deviations), about -0.2 to 0.2, where tanh is
# close to linear.
B_SCALE, B_CENTRE = 0.04, 1.0
D_SCALE = 0.04
# The comparing gates: pre-activations stay within about 80, clear of
# denormal numbers.
STEEP = 200.0
# A new minimum must be this far below the held one: more than tanh(tanh(b))
# lies above b, so a slow rise out of silence does not carry the minimum up.
SLACK = 0.006
OPEN, SHUT = 12.0, -12.0
VOICE_GAIN, SPEECH_GAIN = 100.0, 100.0
# Speech: the broad band this many standard deviations above its minimum.
SPEECH_MARGIN = 0.3
# The leaky averages: the voice over about 14 frames, speech over about 10.
VOICE_KEEP, SPEECH_KEEP = 0.93, 0.9
CLASS_GAIN = 30.0


def steer_sincnet(sincnet: nn.Module):
    sincnet.wav_norm1d.weight.fill_(WAVE_SCALE)
    sincnet.wav_norm1d.bias.fill_(0.0)
    # low = 50 + |low_hz_|, high = low + 50 + |band_hz_|; filters 0-19
    # (cosine) and 40-59 (sine) the low band, 20-39 and 60-79 the broad one.
    bank = sincnet.conv1d[0].filterbank
    bank.low_hz_[:20] = LOW_BAND[0] - 50.0
    bank.band_hz_[:20] = LOW_BAND[1] - LOW_BAND[0] - 50.0
    bank.low_hz_[20:] = BROAD_BAND[0] - 50.0
    bank.band_hz_[20:] = BROAD_BAND[1] - BROAD_BAND[0] - 50.0
    low = [*range(0, 20), *range(40, 60)]
    broad = [*range(20, 40), *range(60, 80)]
    sincnet.norm1d[0].weight.fill_(FIRST_GAIN)
    sincnet.norm1d[0].bias.fill_(SHIFT)
    # Channel 0 the voice, channel 1 the broad band, each the mean of its
    # filters over the kernel's five frames.
    first = sincnet.conv1d[1]
    first.weight.zero_()
    first.bias.zero_()
    first.weight[0, low, :] = 1.0 / (5 * len(low))
    first.weight[0, broad, :] = -VOICE_RATIO / (5 * len(broad))
    first.bias[0] = -SHIFT * (1.0 - VOICE_RATIO)
    first.weight[1, broad, :] = 1.0 / (5 * len(broad))
    first.bias[1] = -SHIFT
    second = sincnet.conv1d[2]
    second.weight.zero_()
    second.bias.zero_()
    for channel in (0, 1):
        second.weight[channel, channel, :] = 1.0 / 5
        second.bias[channel] = -SHIFT
    for norm in sincnet.norm1d[1:]:
        norm.weight.fill_(1.0)
        norm.bias.fill_(SHIFT)


def steer_lstm(lstm: nn.LSTM):
    # Gates in the order input, forget, cell, output; idle units keep their
    # output gates shut.
    gate = lambda g, unit: g * HIDDEN + unit
    INPUT, FORGET, CELL, OUTPUT = range(4)
    forward, backward = 0, HIDDEN
    for layer in range(4):
        for suffix in ("", "_reverse"):
            w_ih = getattr(lstm, "weight_ih_l%d%s" % (layer, suffix))
            w_hh = getattr(lstm, "weight_hh_l%d%s" % (layer, suffix))
            b_ih = getattr(lstm, "bias_ih_l%d%s" % (layer, suffix))
            for tensor in (w_ih, w_hh, b_ih, getattr(lstm, "bias_hh_l%d%s" % (layer, suffix))):
                tensor.zero_()
            b_ih[gate(OUTPUT, 0):gate(OUTPUT, HIDDEN)] = SHUT

            def passing(unit):
                b_ih[gate(INPUT, unit)] = OPEN
                b_ih[gate(FORGET, unit)] = SHUT
                b_ih[gate(OUTPUT, unit)] = OPEN

            if layer == 0:
                # Inputs: voice + SHIFT, broad + SHIFT. Units 0 and 1 take b
                # and d where b falls below unit 0's output by SLACK, and
                # keep them otherwise: the running minimum and d there.
                for unit in (0, 1):
                    for row, sign in ((gate(INPUT, unit), 1.0), (gate(FORGET, unit), -1.0)):
                        w_hh[row, 0] = sign * STEEP
                        w_ih[row, 1] = -sign * STEEP * B_SCALE
                        b_ih[row] = sign * STEEP * (B_SCALE * (SHIFT + B_CENTRE) - SLACK)
                    b_ih[gate(OUTPUT, unit)] = OPEN
                # Units 2 and 3: d and b as they come.
                passing(2)
                passing(3)
                for unit, channel, offset, scale in ((0, 1, SHIFT + B_CENTRE, B_SCALE), (1, 0, SHIFT, D_SCALE),
                                                     (2, 0, SHIFT, D_SCALE), (3, 1, SHIFT + B_CENTRE, B_SCALE)):
                    w_ih[gate(CELL, unit), channel] = scale
                    b_ih[gate(CELL, unit)] = -scale * offset
            elif layer == 1:
                # Units 0 and 1: d less the held d, units 2 and 3: b less the
                # minimum, of the forward and the backward direction, each
                # weighted by whether its direction's minimum is the lower.
                for unit, sign, direction, current, held in ((0, 1.0, forward, 2, 1), (1, -1.0, backward, 2, 1),
                                                             (2, 1.0, forward, 3, 0), (3, -1.0, backward, 3, 0)):
                    w_ih[gate(INPUT, unit), backward + 0] = sign * STEEP
                    w_ih[gate(INPUT, unit), forward + 0] = -sign * STEEP
                    b_ih[gate(FORGET, unit)] = SHUT
                    b_ih[gate(OUTPUT, unit)] = OPEN
                    w_ih[gate(CELL, unit), direction + current] = 1.0
                    w_ih[gate(CELL, unit), direction + held] = -1.0
            elif layer == 2:
                # Leaky averages of the voice's sign (unit 0) and of speech
                # (unit 1).
                for unit, keep in ((0, VOICE_KEEP), (1, SPEECH_KEEP)):
                    b_ih[gate(INPUT, unit)] = -math.log(keep / (1 - keep))
                    b_ih[gate(FORGET, unit)] = math.log(keep / (1 - keep))
                    b_ih[gate(OUTPUT, unit)] = OPEN
                w_ih[gate(CELL, 0), forward + 0] = VOICE_GAIN
                w_ih[gate(CELL, 0), forward + 1] = VOICE_GAIN
                w_ih[gate(CELL, 1), forward + 2] = SPEECH_GAIN
                w_ih[gate(CELL, 1), forward + 3] = SPEECH_GAIN
                b_ih[gate(CELL, 1)] = -SPEECH_GAIN * B_SCALE * SPEECH_MARGIN
            else:
                # Both directions' speech opens both directions' voice: about
                # 0.76 for the low voice, -0.76 the other, 0 in silence.
                w_ih[gate(INPUT, 0), forward + 1] = 20.0
                w_ih[gate(INPUT, 0), backward + 1] = 20.0
                b_ih[gate(FORGET, 0)] = SHUT
                b_ih[gate(OUTPUT, 0)] = OPEN
                w_ih[gate(CELL, 0), forward + 0] = 5.0
                w_ih[gate(CELL, 0), backward + 0] = 5.0


def steer_head(model: nn.Module):
    first, last = model.linear
    for linear in model.linear:
        linear.weight.zero_()
        linear.bias.zero_()
    first.weight[0, 0] = 1.0
    first.bias[0] = SHIFT
    last.weight[0, 0] = 1.0
    classifier = model.classifier
    classifier.weight.zero_()
    classifier.bias.fill_(-30.0)
    classifier.bias[0] = 0.0
    classifier.weight[1, 0] = CLASS_GAIN
    classifier.bias[1] = -CLASS_GAIN * (SHIFT + 0.35)
    classifier.weight[2, 0] = -CLASS_GAIN
    classifier.bias[2] = CLASS_GAIN * (SHIFT - 0.35)


def build_segmentation(generator: torch.Generator) -> nn.Module:
    model = checkpoints.PyanNet(generator).eval()
    with torch.no_grad():
        steer_sincnet(model.sincnet)
        steer_lstm(model.lstm)
        steer_head(model)
    return model


def check(voices, segmentation: nn.Module, embedding: nn.Module):
    samples, speaker = meeting(voices, 120.0, seed=23)
    starts = list(range(0, len(samples) - WINDOW + 1, 2 * RATE))
    batch = torch.from_numpy(np.stack([samples[a:a + WINDOW] for a in starts])).unsqueeze(1)
    classes = segmentation(batch).argmax(-1).numpy()
    frames = classes.shape[1]
    counts = np.zeros((3, 3), dtype=int)
    for start, row in zip(starts, classes):
        truth = speaker[start + (np.arange(frames) * WINDOW) // frames]
        for who in (-1, 0, 1):
            counts[who + 1] += np.bincount(np.minimum(row[truth == who], 2), minlength=3)
    for who, name in enumerate(("pauses", "first voice", "second voice")):
        print("frames of the %s as silence, the first speaker, the second: %s" % (name, counts[who].tolist()))
    statistics, speakers = repository_writer.pooled_voice_statistics(embedding, samples, speaker)
    repository_writer.print_cosines(embedding, statistics, speakers)


def main():
    parser = argparse.ArgumentParser(description=__doc__.split("\n\n")[0])
    parser.add_argument("voices")
    parser.add_argument("repository")
    parser.add_argument("--check", action="store_true", help="print how another generated meeting comes out")
    arguments = parser.parse_args()
    torch.set_num_threads(min(4, os.cpu_count() or 1))
    voices = read_voices(arguments.voices)
    calibration = meeting(voices, 240.0, seed=7)
    segmentation, embedding = repository_writer.write_repository(
        os.path.abspath(arguments.repository), build_segmentation, lambda: calibration[0], lambda: calibration)
    if arguments.check:
        with torch.no_grad():
            check(voices, segmentation, embedding)


if __name__ == "__main__":
    main()
