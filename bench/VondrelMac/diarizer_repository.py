#!/usr/bin/python3
"""Writes the offline diarizer's public checkpoints at the released sizes
for the processing benchmark, in the repository layout the program reads
from the Hub's cache (segmentation/ and embedding/pytorch_model.bin,
plda/xvec_transform.npz, plda/plda.npz, config.yaml), through the writers
of Platform/ML/Testing/make_diarizer_checkpoints.py.

    /usr/bin/python3 bench/VondrelMac/diarizer_repository.py <repository folder> [--check]

Random weights give one class on nearly every frame, so the segmentation's
weights are built instead to follow the benchmark's meeting
(GeneratedMeeting.cpp): its sinc filters take a low (80-400 Hz) and a high
(420-1000 Hz) band, the convolutions carry each band's envelope, the first
LSTM layer smooths their sum (speech against silence) over about a tenth
of a second and their difference (how bright the voice is against the rest
of the window) over about half a second, in each direction, the other
layers pass them on, and the head makes quiet frames silence, and speech
the first speaker, or the second where the window also holds a duller
voice. The embedding's batch norms are calibrated on that meeting, and its
last layer is built from the voices' pooled statistics there: two rows
their linear discriminant (with the voices' means equally far apart), the
rest small random ones, so that each voice's embeddings point their own
way and the clustering has voices to find; the PLDA keeps those two
directions, with the largest across-speaker variances. --check prints how the frames and the
embeddings of another stretch come out against who speaks.

Needs Debian's python3-torch and python3-numpy (run with /usr/bin/python3).
"""

import argparse
import importlib.util
import math
import os
import sys

import numpy as np
import torch
from torch import nn

HERE = os.path.dirname(os.path.abspath(__file__))
_spec = importlib.util.spec_from_file_location(
    "diarizer_checkpoints", os.path.join(HERE, "..", "..", "Platform", "ML", "Testing", "make_diarizer_checkpoints.py"))
checkpoints = importlib.util.module_from_spec(_spec)
_spec.loader.exec_module(checkpoints)

RATE = checkpoints.SAMPLE_RATE
WINDOW = checkpoints.WINDOW
# The released embedding's first width.
EMBEDDING_WIDTH = 32


def meeting(seconds: float, voices: int = 3, seed: int = 19):
    """GeneratedMeeting.cpp's voices at 16 kHz: the samples and who speaks
    at each one (-1 in pauses)."""
    cast = [(110.0, 0.55), (205.0, 0.35), (150.0, 0.7)]
    rng = np.random.default_rng(seed)
    total = int(seconds * RATE)
    samples = rng.normal(0.0, 0.002, total)
    speaker = np.full(total, -1)
    at, current = 0, 0
    while at < total:
        start = at + int((0.3 + 2.7 * rng.uniform()) * RATE)
        end = min(total, start + int((3 + 22 * rng.uniform()) * RATE))
        current = (current + 1 + int(rng.uniform() * (voices - 1))) % voices
        if start < end:
            pitch, brightness = cast[current]
            t = np.arange(start, end) / RATE
            phase = np.cumsum(2 * math.pi * pitch * (1 + 0.06 * np.sin(2 * math.pi * 0.7 * t)) / RATE)
            value = sum(brightness ** (h - 1) * np.sin(h * phase) for h in range(1, 7))
            samples[start:end] += 0.15 * np.abs(np.sin(math.pi * 4.2 * t)) * value
            speaker[start:end] = current
        at = end
    return samples.astype(np.float32), speaker


def steer(model: nn.Module):
    """Builds the segmentation's weights in place (see the module's text)."""
    sincnet = model.sincnet
    # The leaky ReLUs bend a standard deviation below each channel's mean:
    # silence lies below, a quieter voice than the window's loudest above.
    sincnet.wav_norm1d.weight.fill_(1.0)
    sincnet.wav_norm1d.bias.fill_(0.0)
    for norm in sincnet.norm1d:
        norm.weight.fill_(1.0)
        norm.bias.fill_(1.0)
    # Filters 0-19 (cosine) and 40-59 (sine) low, 20-39 and 60-79 high:
    # low = 50 + |low_hz_|, high = low + 50 + |band_hz_|.
    bank = sincnet.conv1d[0].filterbank
    bank.low_hz_[:20] = 30.0
    bank.band_hz_[:20] = 270.0
    bank.low_hz_[20:] = 370.0
    bank.band_hz_[20:] = 530.0
    low = [*range(0, 20), *range(40, 60)]
    high = [*range(20, 40), *range(60, 80)]
    first, second = sincnet.conv1d[1], sincnet.conv1d[2]
    for conv, sources in ((first, (low, high)), (second, (range(0, 30), range(30, 60)))):
        conv.weight.zero_()
        conv.bias.zero_()
        for half, channels in enumerate(sources):
            for out in range(30 * half, 30 * half + 30):
                conv.weight[out, list(channels), :] = 1.0 / (5 * len(channels))

    # LSTM gates in the order input, forget, cell, output; unit 0 carries
    # speech, unit 1 brightness, the rest stay at zero.
    hidden = 128
    lstm = model.lstm
    for layer in range(4):
        for suffix in ("", "_reverse"):
            w_ih = getattr(lstm, "weight_ih_l%d%s" % (layer, suffix))
            w_hh = getattr(lstm, "weight_hh_l%d%s" % (layer, suffix))
            b_ih = getattr(lstm, "bias_ih_l%d%s" % (layer, suffix))
            b_hh = getattr(lstm, "bias_hh_l%d%s" % (layer, suffix))
            for tensor in (w_ih, w_hh, b_ih, b_hh):
                tensor.zero_()
            gate = lambda g, unit: g * hidden + unit
            for unit in (0, 1):
                if layer == 0:
                    # A leaky sum, c = f c + (1 - f) g: speech over about
                    # 6 frames, brightness over about 30 (beyond a syllable).
                    keep, sign, gain = (0.85, 1.0, 0.25) if unit == 0 else (0.97, -1.0, 0.5)
                    b_ih[gate(0, unit)] = -math.log(keep / (1 - keep))
                    b_ih[gate(1, unit)] = math.log(keep / (1 - keep))
                    w_ih[gate(2, unit), 0:30] = sign * gain / 30.0
                    w_ih[gate(2, unit), 30:60] = gain / 30.0
                else:
                    # Passed on, the mean of both directions: c = g.
                    b_ih[gate(0, unit)] = 12.0
                    b_ih[gate(1, unit)] = -12.0
                    w_ih[gate(2, unit), unit] = 0.5
                    w_ih[gate(2, unit), hidden + unit] = 0.5
                b_ih[gate(3, unit)] = 12.0
            # Idle units: closed output gates.
            b_ih[gate(3, 2):gate(3, hidden)] = -12.0

    # Kept above zero through the leaky ReLUs by an offset.
    offset = 4.0
    first, last = model.linear
    for linear in model.linear:
        linear.weight.zero_()
        linear.bias.zero_()
    for unit in (0, 1):
        first.weight[unit, unit] = 1.0
        first.weight[unit, hidden + unit] = 1.0
        first.bias[unit] = offset
        last.weight[unit, unit] = 1.0
    speech, brightness = model.classifier.weight.new_zeros(128), model.classifier.weight.new_zeros(128)
    speech[0], brightness[1] = 1.0, 1.0
    classifier = model.classifier
    classifier.weight.zero_()
    classifier.bias.fill_(-30.0)
    classifier.bias[0] = 0.0
    speech_gain, speech_threshold = 30.0, SPEECH_THRESHOLD
    bright_gain, bright_threshold = 30.0, BRIGHT_THRESHOLD
    for cls, sign in ((1, -1.0), (2, 1.0)):
        classifier.weight[cls] = speech_gain * speech + sign * bright_gain * brightness
        classifier.bias[cls] = -speech_gain * (speech_threshold + offset) - sign * bright_gain * (bright_threshold + offset)


# On the sums of both directions' outputs.
SPEECH_THRESHOLD = 0.3
BRIGHT_THRESHOLD = 0.06


def build_segmentation(generator: torch.Generator) -> nn.Module:
    model = checkpoints.PyanNet(generator).eval()
    with torch.no_grad():
        steer(model)
    return model


def check(model: nn.Module, seconds: float):
    samples, speaker = meeting(seconds)
    windows = [(start, start + WINDOW) for start in range(0, len(samples) - WINDOW + 1, 2 * RATE)]
    batch = torch.from_numpy(np.stack([samples[a:b] for a, b in windows])).unsqueeze(1)
    with torch.no_grad():
        classes = model(batch).argmax(-1).numpy()
    frames = classes.shape[1]
    speech_right = speech_frames = silence_right = silence_frames = 0
    locals_per_window, voices_per_window = [], []
    for (a, _), row in zip(windows, classes):
        truth = speaker[a + (np.arange(frames) * WINDOW) // frames]
        speech_frames += (truth >= 0).sum()
        speech_right += ((truth >= 0) & (row > 0)).sum()
        silence_frames += (truth < 0).sum()
        silence_right += ((truth < 0) & (row == 0)).sum()
        locals_per_window.append(len(set(row[row > 0].tolist())))
        voices_per_window.append(len(set(truth[truth >= 0].tolist())))
    print("speech frames marked speech %.1f%%, silence frames marked silence %.1f%%" %
          (100 * speech_right / max(1, speech_frames), 100 * silence_right / max(1, silence_frames)))
    print("local speakers per window %.2f (voices per window %.2f)" % (np.mean(locals_per_window), np.mean(voices_per_window)))
    print("classes used:", np.bincount(classes.reshape(-1), minlength=7))


def voice_statistics(embedding: nn.Module, seconds: float, seed: int):
    """The pooled statistics of each voice in each 10 s window of a
    generated stretch, weighted by the frames it speaks, with who speaks."""
    samples, speaker = meeting(seconds, seed=seed)
    return pooled_voice_statistics(embedding, samples, speaker)


def pooled_voice_statistics(embedding: nn.Module, samples: np.ndarray, speaker: np.ndarray, step: float = 4.0):
    """The same over any samples and who speaks at each one (-1 in pauses):
    a voice counts in a window where it speaks 60 frames or more."""
    rows, voices = [], []
    frames = checkpoints.FRAMES
    for start in range(0, len(samples) - WINDOW + 1, int(step * RATE)):
        features = torch.from_numpy(checkpoints.fbank(samples[start:start + WINDOW]).astype(np.float32))
        sequence = embedding.resnet.trunk(features.unsqueeze(0))[0]
        truth = speaker[start + (np.arange(frames) * WINDOW) // frames]
        for voice in sorted(set(truth[truth >= 0].tolist())):
            weights = torch.from_numpy((truth == voice).astype(np.float32)).unsqueeze(0)
            if weights.sum() >= 60:
                rows.append(checkpoints.pooled(sequence, weights)[0])
                voices.append(voice)
    return torch.stack(rows), np.array(voices)


def discriminate(embedding: nn.Module, generator: torch.Generator, statistics: torch.Tensor, voices: np.ndarray):
    """The embedding's last layer: a linear discriminant of the voices in
    the statistics' 24 leading principal directions, the rest small random
    rows."""
    centre = statistics.mean(dim=0)
    x = (statistics - centre).double()
    _, _, vt = torch.linalg.svd(x, full_matrices=False)
    principal = vt[:24].t()  # [dims, 24]
    p = x @ principal
    labels = sorted(set(voices.tolist()))
    means = torch.stack([p[torch.from_numpy(voices == v)].mean(dim=0) for v in labels])
    within = sum((p[torch.from_numpy(voices == v)] - means[k]).t() @ (p[torch.from_numpy(voices == v)] - means[k])
                 for k, v in enumerate(labels)) / len(voices)
    within += 1e-3 * torch.trace(within) / within.shape[0] * torch.eye(within.shape[0], dtype=within.dtype)
    between = means.t() @ means / len(labels)
    values, vectors = torch.linalg.eig(torch.linalg.solve(within, between))
    order = torch.argsort(values.real, descending=True)
    directions = min(2, len(labels) - 1)
    discriminant = vectors.real[:, order[:directions]]  # [24, directions]
    # The voices' means whitened in those directions, so that each voice
    # stands as far from every other (not two of them near each other and
    # the third far off).
    projected = means @ discriminant
    values, vectors = torch.linalg.eigh(projected.t() @ projected / len(labels))
    discriminant = discriminant @ vectors @ torch.diag(values.clamp(min=1e-12).rsqrt())
    layer = embedding.resnet.seg_1
    weight = 1e-3 * torch.randn(layer.weight.shape, generator=generator, dtype=torch.float64) / math.sqrt(layer.weight.shape[1])
    weight[:directions] = (principal @ discriminant).t()
    layer.weight.copy_(weight.float())
    layer.bias.copy_(-(weight @ centre.double()).float())


def check_embedding(embedding: nn.Module):
    statistics, voices = voice_statistics(embedding, 120.0, seed=23)
    print_cosines(embedding, statistics, voices)


def print_cosines(embedding: nn.Module, statistics: torch.Tensor, voices: np.ndarray):
    vectors = torch.nn.functional.normalize(embedding.resnet.seg_1(statistics), dim=1)
    cosine = (vectors @ vectors.t()).numpy()
    same = voices[:, None] == voices[None, :]
    off = ~np.eye(len(voices), dtype=bool)
    print("embeddings' cosine: same voice %.2f, other voices %.2f (%d embeddings)" %
          (cosine[same & off].mean(), cosine[~same].mean(), len(voices)))


def voice_plda(rng: np.random.Generator):
    """The PLDA arrays of make_diarizer_checkpoints.py, but for the
    embedding's two voice directions: carried by the projection into its
    first two dimensions, with across-speaker variances above all others."""
    transform, plda = checkpoints.plda_arrays(rng)
    dimension = transform["lda"].shape[1]
    transform["mean1"] = np.zeros(256)
    transform["mean2"] = np.zeros(dimension)
    transform["lda"] *= 0.05
    transform["lda"][0, 0] = transform["lda"][1, 1] = 1.0
    plda["mu"] = np.zeros(dimension)
    plda["tr"] = np.eye(dimension)
    plda["psi"] = np.concatenate([[30.0, 30.0], rng.uniform(0.05, 0.5, dimension - 2)])
    return transform, plda


def write(repository: str, seed: int = 89):
    return write_repository(repository, build_segmentation, lambda: meeting(120.0)[0],
                            lambda: meeting(240.0, seed=7), seed)


def write_repository(repository: str, segmentation_builder, calibration, voices, seed: int = 89,
                     embedding_width: int = EMBEDDING_WIDTH):
    """The repository's files: the segmentation segmentation_builder(generator)
    makes, the embedding calibrated on the samples calibration() gives and
    steered by the voices of the samples and speakers voices() gives, and the
    voices' PLDA."""
    generator = torch.Generator().manual_seed(seed)
    torch.manual_seed(seed)
    rng = np.random.default_rng(seed)
    for sub in ("segmentation", "embedding", "plda"):
        os.makedirs(os.path.join(repository, sub), exist_ok=True)
    with torch.no_grad():
        segmentation = segmentation_builder(generator)
        checkpoints.save_to_stream(checkpoints.segmentation_checkpoint(segmentation),
                                   os.path.join(repository, "segmentation", "pytorch_model.bin"))
        samples = calibration()
        features = [torch.from_numpy(checkpoints.fbank(samples[a:a + WINDOW]).astype(np.float32)) for a in range(0, len(samples) - WINDOW + 1, 20 * RATE)]
        embedding = checkpoints.WeSpeakerResNet34(embedding_width)
        checkpoints.calibrate(embedding, features, generator)
        statistics, speakers = pooled_voice_statistics(embedding, *voices())
        discriminate(embedding, generator, statistics, speakers)
        checkpoints.save_to_path(checkpoints.embedding_checkpoint(embedding),
                                 os.path.join(repository, "embedding", "pytorch_model.bin"))
    transform, plda = voice_plda(rng)
    np.savez(os.path.join(repository, "plda", "xvec_transform.npz"), **transform)
    np.savez_compressed(os.path.join(repository, "plda", "plda.npz"), **plda)
    with open(os.path.join(repository, "config.yaml"), "w") as f:
        f.write("version: 4.0.0\npipeline:\n  name: SpeakerDiarization\n")
    return segmentation, embedding


def main():
    parser = argparse.ArgumentParser(description=__doc__.split("\n\n")[0])
    parser.add_argument("repository")
    parser.add_argument("--check", action="store_true", help="print how a generated stretch's frames come out")
    arguments = parser.parse_args()
    torch.set_num_threads(min(4, os.cpu_count() or 1))
    segmentation, embedding = write(os.path.abspath(arguments.repository))
    if arguments.check:
        with torch.no_grad():
            check(segmentation, 300.0)
            check_embedding(embedding)


if __name__ == "__main__":
    main()
