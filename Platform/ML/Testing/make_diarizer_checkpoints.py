#!/usr/bin/python3
"""Writes random-weight speaker-diarization checkpoints in the layout of the
public PyTorch repositories, the outputs of PyTorch definitions of their
models on a few signals, and small files for the readers' tests.

    /usr/bin/python3 make_diarizer_checkpoints.py <directory> [--embedding-width N]

writes
  <directory>/repository/      the diarization pipeline's files as its public
                               repository lays them out: segmentation/ and
                               embedding/pytorch_model.bin,
                               plda/xvec_transform.npz, plda/plda.npz, config.yaml
  <directory>/signals/         <signal>.audio: 160000 float32 samples of
                               "tone" (6 s of 440 Hz, then digital silence),
                               "noise" and "speech" (spoken by espeak-ng)
  <directory>/expected/        what the definitions below compute from them:
                               segmentation.logprobs ([signals, 589, 7]),
                               <signal>.fbank ([998, 80], computed in float64
                               with numpy, not torch),
                               <signal>.embedding ([3, 256] for the three masks
                               of masks.weights, [3, 589]), sinc.taps ([80, 251]),
                               plda.embeddings ([6, 256]) with plda.rho ([6, 128])
                               and plda.psi (float64, 128)
  <directory>/readers/         files for the readers: a plain state dict, a
                               training checkpoint of every value kind, numpy
                               files and archives, and hostile variants

Everything is float32, little-endian, row by row, unless said otherwise.

The models are written from the published layout's facts (tensor names and
shapes, front ends, formulas), not from the C++ that reads them, so the two
can be compared. The segmentation model has the released sizes; the
embedding's ResNet keeps its layout (3, 4, 6 and 3 blocks, four widths
doubling, 80 mel bins) at a smaller first width (8, not 32) unless
--embedding-width says otherwise.

Needs Debian's python3-torch and python3-numpy (run with /usr/bin/python3).
"""

import argparse
import collections
import copyreg
import dataclasses
import enum
import importlib.util
import io
import math
import os
import pickle
import shutil
import struct
import subprocess
import sys
import types
import zipfile
from typing import Dict, List, Optional, Tuple

import numpy as np
import torch
import torch.nn.functional as F
from torch import nn

SAMPLE_RATE = 16000
WINDOW = 160000
FRAMES = 589
CLASSES = 7

# ---------------------------------------------------------------------------
# The training library's records, under the names its checkpoints use, so
# that pickles name them as the real files do.


def _module(name: str) -> types.ModuleType:
    if name not in sys.modules:
        sys.modules[name] = types.ModuleType(name)
    return sys.modules[name]


for _name in ("pyannote", "pyannote.audio", "pyannote.audio.core", "pyannote.audio.core.task"):
    _module(_name)
_task = sys.modules["pyannote.audio.core.task"]


class Problem(enum.Enum):
    BINARY_CLASSIFICATION = 0
    MONO_LABEL_CLASSIFICATION = 1
    MULTI_LABEL_CLASSIFICATION = 2
    REPRESENTATION = 3
    REGRESSION = 4


class Resolution(enum.Enum):
    FRAME = 1
    CHUNK = 2


@dataclasses.dataclass
class Specifications:
    problem: Problem
    resolution: Resolution
    duration: float
    min_duration: Optional[float] = None
    warm_up: Optional[Tuple[float, float]] = (0.0, 0.0)
    classes: Optional[List[str]] = None
    powerset_max_classes: Optional[int] = None
    permutation_invariant: bool = False


for _type in (Problem, Resolution, Specifications):
    _type.__module__ = "pyannote.audio.core.task"
    setattr(_task, _type.__name__, _type)

# ---------------------------------------------------------------------------
# Segmentation: SincNet, four bidirectional LSTM layers, two linear layers
# and the powerset classifier.


class ParamSincFB(nn.Module):
    def __init__(self, generator: torch.Generator):
        super().__init__()
        self.filters = 80
        self.kernel = 251
        half = self.filters // 2
        # Some negative (the parameters count by their size) and some beyond
        # the top (the band is clamped at 8 kHz).
        low = torch.rand(half, 1, generator=generator) * 7000.0 + 30.0
        low[::7] *= -1.0
        band = torch.rand(half, 1, generator=generator) * 1500.0 + 20.0
        band[3::9] += 6000.0
        band[5::11] *= -1.0
        self.low_hz_ = nn.Parameter(low)
        self.band_hz_ = nn.Parameter(band)
        k = torch.arange(125, dtype=torch.float64)
        self.register_buffer("window_", (0.54 - 0.46 * torch.cos(2.0 * math.pi * k / 250.0)).float())
        t = torch.arange(-125, 0, dtype=torch.float64)
        self.register_buffer("n_", (2.0 * math.pi * t / SAMPLE_RATE).float().view(1, -1))

    def taps(self) -> torch.Tensor:
        low = 50.0 + torch.abs(self.low_hz_)
        high = torch.clamp(low + 50.0 + torch.abs(self.band_hz_), 50.0, SAMPLE_RATE / 2)
        band = (high - low)[:, 0]
        n = self.n_
        cosine_left = (torch.sin(torch.matmul(high, n)) - torch.sin(torch.matmul(low, n))) / (n / 2) * self.window_
        cosine = torch.cat([cosine_left, 2 * band.view(-1, 1), torch.flip(cosine_left, dims=[1])], dim=1)
        sine_left = (torch.cos(torch.matmul(low, n)) - torch.cos(torch.matmul(high, n))) / (n / 2) * self.window_
        sine = torch.cat([sine_left, torch.zeros_like(band.view(-1, 1)), -torch.flip(sine_left, dims=[1])], dim=1)
        bank = torch.cat([cosine / (2 * band[:, None]), sine / (2 * band[:, None])], dim=0)
        return bank.view(self.filters, 1, self.kernel)


class Encoder(nn.Module):
    def __init__(self, generator: torch.Generator):
        super().__init__()
        self.filterbank = ParamSincFB(generator)

    def forward(self, x: torch.Tensor) -> torch.Tensor:
        return F.conv1d(x, self.filterbank.taps(), stride=10)


class SincNet(nn.Module):
    def __init__(self, generator: torch.Generator):
        super().__init__()
        self.wav_norm1d = nn.InstanceNorm1d(1, affine=True)
        self.conv1d = nn.ModuleList([Encoder(generator), nn.Conv1d(80, 60, 5), nn.Conv1d(60, 60, 5)])
        self.pool1d = nn.ModuleList([nn.MaxPool1d(3, stride=3) for _ in range(3)])
        self.norm1d = nn.ModuleList([nn.InstanceNorm1d(80, affine=True), nn.InstanceNorm1d(60, affine=True),
                                     nn.InstanceNorm1d(60, affine=True)])

    def forward(self, x: torch.Tensor) -> torch.Tensor:
        x = self.wav_norm1d(x)
        for c, (conv, pool, norm) in enumerate(zip(self.conv1d, self.pool1d, self.norm1d)):
            x = conv(x)
            if c == 0:
                x = torch.abs(x)
            x = F.leaky_relu(norm(pool(x)))
        return x


class PyanNet(nn.Module):
    def __init__(self, generator: torch.Generator):
        super().__init__()
        self.sincnet = SincNet(generator)
        self.lstm = nn.LSTM(60, 128, num_layers=4, bidirectional=True, batch_first=True)
        self.linear = nn.ModuleList([nn.Linear(256, 128), nn.Linear(128, 128)])
        self.classifier = nn.Linear(128, CLASSES)

    def forward(self, x: torch.Tensor) -> torch.Tensor:
        x = self.sincnet(x).transpose(1, 2)
        x, _ = self.lstm(x)
        for linear in self.linear:
            x = F.leaky_relu(linear(x))
        return F.log_softmax(self.classifier(x), dim=-1)


def randomize_affine(model: nn.Module, generator: torch.Generator):
    # Norms that are not the identity, so a reader that skips them shows.
    for module in model.modules():
        if isinstance(module, (nn.InstanceNorm1d, nn.BatchNorm2d)) and module.affine:
            with torch.no_grad():
                module.weight.copy_(1.0 + 0.2 * torch.randn(module.weight.shape, generator=generator))
                module.bias.copy_(0.1 * torch.randn(module.bias.shape, generator=generator))

# ---------------------------------------------------------------------------
# Embedding: log-mel filterbank, ResNet34 and weighted statistics pooling.


def fbank(waveform: np.ndarray) -> np.ndarray:
    """[samples] in [-1, 1] -> [frames, 80], in float64 with numpy's FFT: an
    independent reference for float32 code, whose own rounding it lacks."""
    x = waveform.astype(np.float64) * 32768.0
    frames = 1 + (x.size - 400) // 160
    windows = x[160 * np.arange(frames)[:, None] + np.arange(400)]
    windows = windows - windows.mean(axis=1, keepdims=True)
    previous = np.concatenate([windows[:, :1], windows[:, :-1]], axis=1)
    windows = windows - 0.97 * previous
    windows = windows * (0.54 - 0.46 * np.cos(2 * np.pi * np.arange(400) / 399))
    power = np.abs(np.fft.rfft(windows, n=512)) ** 2

    def mel(f):
        return 1127.0 * np.log(1.0 + f / 700.0)

    # 80 triangles evenly spaced on the mel axis from 20 Hz to 8 kHz, straight
    # in mel; the top bin (8 kHz, the last right edge) weighs nothing.
    edges = mel(20.0) + (mel(8000.0) - mel(20.0)) * np.arange(82) / 81
    left, centre, right = edges[:-2, None], edges[1:-1, None], edges[2:, None]
    bins = mel(16000.0 / 512 * np.arange(256))[None, :]
    weights = np.maximum(0.0, np.minimum((bins - left) / (centre - left), (right - bins) / (right - centre)))
    energies = power[:, :256] @ weights.T
    features = np.log(np.maximum(energies, float(np.finfo(np.float32).eps)))
    return features - features.mean(axis=0, keepdims=True)


class BasicBlock(nn.Module):
    def __init__(self, inputs: int, width: int, stride: int):
        super().__init__()
        self.conv1 = nn.Conv2d(inputs, width, 3, stride=stride, padding=1, bias=False)
        self.bn1 = nn.BatchNorm2d(width)
        self.conv2 = nn.Conv2d(width, width, 3, stride=1, padding=1, bias=False)
        self.bn2 = nn.BatchNorm2d(width)
        self.shortcut = nn.Sequential()
        if stride != 1 or inputs != width:
            self.shortcut = nn.Sequential(nn.Conv2d(inputs, width, 1, stride=stride, bias=False), nn.BatchNorm2d(width))

    def forward(self, x):
        out = F.relu(self.bn1(self.conv1(x)))
        out = self.bn2(self.conv2(out))
        return F.relu(out + self.shortcut(x))


class ResNet(nn.Module):
    def __init__(self, width: int):
        super().__init__()
        self.conv1 = nn.Conv2d(1, width, 3, stride=1, padding=1, bias=False)
        self.bn1 = nn.BatchNorm2d(width)
        inputs = width
        for layer, (blocks, stride) in enumerate(zip((3, 4, 6, 3), (1, 2, 2, 2)), start=1):
            channels = width * 2 ** (layer - 1)
            modules = []
            for b in range(blocks):
                modules.append(BasicBlock(inputs, channels, stride if b == 0 else 1))
                inputs = channels
            setattr(self, "layer%d" % layer, nn.Sequential(*modules))
        self.seg_1 = nn.Linear(2 * inputs * 10, 256)

    def trunk(self, features: torch.Tensor) -> torch.Tensor:
        """[n, frames, 80] -> [n, channels * 10, time]."""
        x = features.permute(0, 2, 1).unsqueeze(1)
        x = F.relu(self.bn1(self.conv1(x)))
        x = self.layer4(self.layer3(self.layer2(self.layer1(x))))
        return x.reshape(x.shape[0], x.shape[1] * x.shape[2], x.shape[3])


def pooled(sequence: torch.Tensor, weights: Optional[torch.Tensor]) -> torch.Tensor:
    """[dims, time] and [speakers, masks] -> [speakers, 2 dims]."""
    if weights is None:
        return torch.cat([sequence.mean(dim=-1), sequence.std(dim=-1, unbiased=True)]).unsqueeze(0)
    frames = sequence.shape[-1]
    if weights.shape[-1] != frames:
        index = torch.clamp(torch.floor(torch.arange(frames) * (weights.shape[-1] / frames)).long(), max=weights.shape[-1] - 1)
        weights = weights[:, index]
    rows = []
    for w in weights:
        v1 = w.sum() + 1e-8
        mean = (sequence * w).sum(dim=-1) / v1
        variance = (torch.square(sequence - mean.unsqueeze(-1)) * w).sum(dim=-1) / (v1 - torch.square(w).sum() / v1 + 1e-8)
        rows.append(torch.cat([mean, torch.sqrt(variance)]))
    return torch.stack(rows)


class WeSpeakerResNet34(nn.Module):
    def __init__(self, width: int):
        super().__init__()
        self.resnet = ResNet(width)

    def embed(self, features: torch.Tensor, weights: Optional[torch.Tensor]) -> torch.Tensor:
        sequence = self.resnet.trunk(features.unsqueeze(0))[0]
        return self.resnet.seg_1(pooled(sequence, weights))


def calibrate(model: WeSpeakerResNet34, features: List[torch.Tensor], generator: torch.Generator):
    # Running statistics from passes over real features keep 16 blocks of
    # random weights in a sane range; then non-trivial affine terms.
    for module in model.modules():
        if isinstance(module, nn.BatchNorm2d):
            module.momentum = None
            module.reset_running_stats()
    model.train()
    with torch.no_grad():
        for f in features:
            model.resnet.trunk(f.unsqueeze(0))
    model.eval()
    randomize_affine(model, generator)

# ---------------------------------------------------------------------------
# PLDA


def plda_arrays(generator: np.random.Generator) -> Tuple[Dict[str, np.ndarray], Dict[str, np.ndarray]]:
    dimension = 128
    transform = {
        "mean1": generator.normal(0.0, 0.3, 256),
        "lda": generator.normal(0.0, 1.0, (256, dimension)) / 16.0,
        "mean2": generator.normal(0.0, 0.1, dimension),
    }
    q, _ = np.linalg.qr(generator.normal(0.0, 1.0, (dimension, dimension)))
    plda = {
        "mu": generator.normal(0.0, 0.1, dimension),
        "tr": q * generator.uniform(0.5, 2.0, (dimension, 1)) + generator.normal(0.0, 0.05, (dimension, dimension)),
        "psi": generator.uniform(0.1, 20.0, dimension),
    }
    return transform, plda


def plda_reference(transform, plda, embeddings: np.ndarray) -> Tuple[np.ndarray, np.ndarray]:
    """rho and psi: the eigenproblem B v = lambda W v solved through W^-1 B."""
    tr, psi = plda["tr"], plda["psi"]
    W = np.linalg.inv(tr.T @ tr)
    B = np.linalg.inv((tr.T / psi) @ tr)
    values, vectors = np.linalg.eig(np.linalg.solve(W, B))
    values, vectors = values.real, vectors.real
    order = np.argsort(-values)
    values, vectors = values[order], vectors[:, order]
    vectors = vectors / np.sqrt(np.einsum("ij,ik,kj->j", vectors, W, vectors))
    T = vectors.T
    x = embeddings.astype(np.float64)
    y = x - transform["mean1"]
    y = 16.0 * y / np.linalg.norm(y, axis=1, keepdims=True)
    d = transform["lda"].shape[1]
    z = y @ transform["lda"] - transform["mean2"]
    z = math.sqrt(d) * z / np.linalg.norm(z, axis=1, keepdims=True)
    rho = (z - plda["mu"]) @ T.T
    return rho[:, :128], values[:128]

# ---------------------------------------------------------------------------
# Signals


def signals(generator: np.random.Generator) -> Dict[str, np.ndarray]:
    t = np.arange(WINDOW) / SAMPLE_RATE
    tone = np.where(t < 6.0, 0.5 * np.sin(2 * np.pi * 440.0 * t), 0.0)
    result = {"tone": tone, "noise": generator.normal(0.0, 0.1, WINDOW), "speech": espeak_speech()}
    return {name: samples.astype(np.float32) for name, samples in result.items()}


def espeak_speech() -> np.ndarray:
    # The stage comparisons are only worth their name on speech: without the
    # synthesiser the files are not written at all (tools/bootstrap installs it).
    samples = spoken(["-s", "150"], "The meeting starts at ten. Two people talk about the budget and the plan.")
    return samples[:WINDOW] if len(samples) >= WINDOW else np.concatenate([samples, np.zeros(WINDOW - len(samples))])


def spoken(arguments: List[str], text: str) -> np.ndarray:
    """What espeak-ng says with these arguments, at 16 kHz in float64."""
    if shutil.which("espeak-ng") is None:
        sys.exit("make_diarizer_checkpoints.py: espeak-ng is missing (run tools/bootstrap)")
    try:
        wav = subprocess.run(["espeak-ng", "--stdout", *arguments, text], check=True, capture_output=True).stdout
    except (OSError, subprocess.CalledProcessError) as error:
        sys.exit("make_diarizer_checkpoints.py: espeak-ng failed: %s" % error)
    # RIFF: find the fmt and data chunks.
    rate, data, at = 22050, b"", 12
    while at + 8 <= len(wav):
        chunk, size = wav[at:at + 4], struct.unpack("<I", wav[at + 4:at + 8])[0]
        if chunk == b"fmt ":
            rate = struct.unpack("<I", wav[at + 12:at + 16])[0]
        if chunk == b"data":
            data = wav[at + 8:at + 8 + size] if size != 0xFFFFFFFF else wav[at + 8:]
            break
        at += 8 + size
    samples = np.frombuffer(data[:len(data) // 2 * 2], dtype="<i2").astype(np.float64) / 32768.0
    if len(samples) == 0:
        sys.exit("make_diarizer_checkpoints.py: espeak-ng wrote no samples")
    times = np.arange(int(len(samples) * SAMPLE_RATE / rate)) / SAMPLE_RATE
    return np.interp(times, np.arange(len(samples)) / rate, samples, right=0.0)

# ---------------------------------------------------------------------------
# Writers


def raw(path: str, array):
    if isinstance(array, torch.Tensor):
        array = array.detach().numpy()
    with open(path, "wb") as f:
        f.write(np.ascontiguousarray(array).astype(array.dtype.newbyteorder("<")).tobytes())


def segmentation_checkpoint(model: PyanNet) -> dict:
    state = model.state_dict()
    # Tensors over shared storages at offsets, and a transposed layout, as
    # writers that save views produce.
    names = ["lstm.bias_ih_l%d" % k + suffix for k in range(4) for suffix in ("", "_reverse")]
    shared = torch.cat([state[name] for name in names])
    for i, name in enumerate(names):
        state[name] = shared[i * 512:(i + 1) * 512]
    state["linear.1.weight"] = state["linear.1.weight"].t().contiguous().t()
    specifications = Specifications(problem=Problem.MONO_LABEL_CLASSIFICATION, resolution=Resolution.FRAME,
                                    duration=10.0, min_duration=None, warm_up=(0.0, 0.0),
                                    classes=["speaker#1", "speaker#2", "speaker#3"], powerset_max_classes=2,
                                    permutation_invariant=True)
    return {
        "epoch": 41,
        "global_step": 123456,
        "pytorch-lightning_version": "1.8.6",
        "state_dict": state,
        "pyannote.audio": {
            "versions": {"torch": torch.__version__, "pyannote.audio": "3.0.0"},
            "architecture": {"module": "pyannote.audio.models.segmentation.PyanNet", "class": "PyanNet"},
            "specifications": specifications,
        },
        "hyper_parameters": {
            "linear": {"hidden_size": 128, "num_layers": 2},
            "lstm": {"hidden_size": 128, "num_layers": 4, "bidirectional": True, "monolithic": True,
                     "dropout": 0.0, "batch_first": True},
            "num_channels": 1,
            "sample_rate": SAMPLE_RATE,
            "sincnet": {"stride": 10, "sample_rate": SAMPLE_RATE},
        },
    }


def embedding_checkpoint(model: WeSpeakerResNet34) -> dict:
    return {
        "state_dict": model.state_dict(),
        "pyannote.audio": {
            "versions": {"pyannote.audio": "3.1.0"},
            "architecture": {"module": "pyannote.audio.models.embedding.wespeaker", "class": "WeSpeakerResNet34"},
            "specifications": Specifications(problem=Problem.REPRESENTATION, resolution=Resolution.CHUNK, duration=5.0),
        },
        "pytorch-lightning_version": "2.1.0",
    }


def save_to_path(value, path: str, location: Optional[str] = None):
    """torch.save to a file, its entries under a folder named after it; with
    `location`, every storage claims to come from that device."""
    original = torch.serialization.location_tag
    if location is not None:
        torch.serialization.location_tag = lambda storage: location
    try:
        torch.save(value, path)
    finally:
        torch.serialization.location_tag = original


def save_to_stream(value, path: str):
    """torch.save to a stream: the entries sit under "archive/"."""
    buffer = io.BytesIO()
    torch.save(value, buffer)
    with open(path, "wb") as f:
        f.write(buffer.getvalue())

# ---------------------------------------------------------------------------
# Reader fixtures


class Evil:
    def __reduce__(self):
        return (os.system, ("echo pwned",))


def zip_with(path: str, entries: List[Tuple[str, bytes]]):
    with zipfile.ZipFile(path, "w", zipfile.ZIP_STORED) as archive:
        for name, data in entries:
            archive.writestr(name, data)


def storage_pickle(numel: int, size=(2,), stride=(1,), offset=0) -> bytes:
    """A state dict {"w": tensor} over storage "0", written opcode by opcode."""
    body = b"\x80\x02" + b"}q\x00" + b"X\x01\x00\x00\x00w"
    body += b"ctorch._utils\n_rebuild_tensor_v2\n"
    body += b"(" + b"(X\x07\x00\x00\x00storage" + b"ctorch\nFloatStorage\n" + b"X\x01\x00\x00\x000" + b"X\x03\x00\x00\x00cpu"
    body += b"\x8a\x08" + struct.pack("<q", numel) + b"tQ"
    body += b"J" + struct.pack("<i", offset)
    body += b"(" + b"".join(b"J" + struct.pack("<i", s) for s in size) + b"t"
    body += b"(" + b"".join(b"J" + struct.pack("<i", s) for s in stride) + b"t"
    body += b"\x89" + b"ccollections\nOrderedDict\n)R" + b"tR" + b"s."
    return body


def write_readers(folder: str, generator: torch.Generator):
    os.makedirs(os.path.join(folder, "hostile"), exist_ok=True)
    plain = {"a": torch.arange(6, dtype=torch.float32).reshape(2, 3), "b": torch.tensor([7.5]),
             "count": torch.tensor(12, dtype=torch.int64)}
    save_to_path(plain, os.path.join(folder, "plain.bin"))
    # The enum form Python up to 3.10 writes: the member from its value.
    copyreg.pickle(Problem, lambda member: (Problem, (member.value,)))
    try:
        older = {"state_dict": plain, "pyannote.audio": {"specifications": Specifications(
            problem=Problem.REPRESENTATION, resolution=Resolution.CHUNK, duration=5.0)}}
        save_to_path(older, os.path.join(folder, "enum-values.bin"))
    finally:
        del copyreg.dispatch_table[Problem]

    # A training checkpoint of every value kind its pickles hold: memo
    # indexes past 255, negative and large integers, big-endian floats,
    # shared storages at offsets, a transposed tensor, scalar int64, and
    # storages claiming a GPU.
    state = {}
    base = torch.arange(40, dtype=torch.float32)
    for i in range(150):
        state["layer.%d.weight" % i] = torch.full((2,), float(i))
    state["shared.first"] = base[0:10]
    state["shared.second"] = base[10:40].reshape(5, 6)
    state["transposed"] = torch.arange(12, dtype=torch.float32).reshape(3, 4).t()
    state["steps"] = torch.tensor(-5, dtype=torch.int64)
    training = {
        "state_dict": state,
        "hyper_parameters": {"sample_rate": 16000, "duration": 2.5, "negative": -1234567890123, "flags": [True, False, None],
                             "pair": (0.25, -3), "nested": {"sincnet": {"stride": 10}}},
        "pyannote.audio": {"versions": {"torch": torch.__version__},
                           "specifications": Specifications(problem=Problem.MONO_LABEL_CLASSIFICATION, resolution=Resolution.FRAME,
                                                            duration=10.0, classes=["a", "b"])},
        "epoch": 3,
    }
    save_to_path(training, os.path.join(folder, "training.bin"), location="cuda:0")
    save_to_stream(plain, os.path.join(folder, "stream.bin"))
    # The entries newer writers add beside the pickle and the storages.
    with zipfile.ZipFile(os.path.join(folder, "plain.bin")) as source:
        entries = [(name, source.read(name)) for name in source.namelist()]
    zip_with(os.path.join(folder, "newer.bin"), entries + [("plain/byteorder", b"little"), ("plain/.format_version", b"1"),
                                                           ("plain/.storage_alignment", b"64"),
                                                           ("plain/.data/serialization_id", b"1234567890")])
    zip_with(os.path.join(folder, "hostile", "big-endian.bin"), entries + [("plain/byteorder", b"big")])

    # numpy: version 1 and 2 headers, Fortran order, float32 and int64,
    # stored and deflated archives.
    matrix = np.arange(12, dtype=np.float64).reshape(3, 4) * 0.5
    np.save(os.path.join(folder, "matrix.npy"), matrix)
    np.save(os.path.join(folder, "fortran.npy"), np.asfortranarray(matrix))
    with open(os.path.join(folder, "version2.npy"), "wb") as f:
        np.lib.format.write_array(f, matrix.astype(np.float32), version=(2, 0))
    np.savez(os.path.join(folder, "stored.npz"), matrix=matrix, scalar=np.float64(2.5), counts=np.arange(5, dtype=np.int64))
    np.savez_compressed(os.path.join(folder, "deflated.npz"), matrix=matrix, vector=np.linspace(0.0, 1.0, 7).astype(np.float32))

    write_hostile(folder)


def write_hostile(folder: str):
    hostile = os.path.join(folder, "hostile")
    os.makedirs(hostile, exist_ok=True)
    storage = struct.pack("<2f", 1.0, 2.0)

    # A pickle calling another global: run, it would start a shell.
    zip_with(os.path.join(hostile, "global.bin"),
             [("archive/data.pkl", pickle.dumps({"w": Evil()}, protocol=2)), ("archive/version", b"3\n")])
    # A storage declaring far more elements than its entry holds.
    zip_with(os.path.join(hostile, "huge-storage.bin"),
             [("archive/data.pkl", storage_pickle(1 << 60)), ("archive/data/0", storage)])
    # A tensor whose view reaches past its storage.
    zip_with(os.path.join(hostile, "huge-tensor.bin"),
             [("archive/data.pkl", storage_pickle(2, size=(1 << 30, 1 << 30), stride=(1 << 30, 1))), ("archive/data/0", storage)])
    # Marks nested without end, and tuples nested one in the next.
    zip_with(os.path.join(hostile, "deep-marks.bin"), [("archive/data.pkl", b"\x80\x02" + b"(" * 100000 + b".")])
    zip_with(os.path.join(hostile, "deep-tuples.bin"), [("archive/data.pkl", b"\x80\x02N" + b"\x85" * 100000 + b".")])
    # A list made to hold itself.
    zip_with(os.path.join(hostile, "cycle.bin"), [("archive/data.pkl", b"\x80\x02]q\x00h\x00a.")])
    # Values shared again and again: 2^60 visits if expanded.
    shared = b"\x80\x02}q\x00X\x0a\x00\x00\x00state_dict}sX\x01\x00\x00\x00kN"
    for _ in range(60):
        shared += b"q\x01h\x01\x86"
    shared += b"s."
    zip_with(os.path.join(hostile, "shared.bin"), [("archive/data.pkl", shared)])
    # An opcode a state dict never needs (EXT1).
    zip_with(os.path.join(hostile, "opcode.bin"), [("archive/data.pkl", b"\x80\x02\x82\x01.")])

    # A storage entry whose size reaches past the end of the file.
    good = io.BytesIO()
    zip_with_buffer(good, [("archive/data.pkl", storage_pickle(2)), ("archive/data/0", storage)])
    data = bytearray(good.getvalue())
    central = data.rfind(b"PK\x01\x02")  # the last entry's central header: archive/data/0
    struct.pack_into("<II", data, central + 20, 1 << 30, 1 << 30)
    with open(os.path.join(hostile, "past-end.bin"), "wb") as f:
        f.write(data)

    # Two entries over the same bytes: the second central header points at
    # the first entry's local header.
    data = bytearray(good.getvalue())
    first = data.find(b"PK\x01\x02")
    second = data.find(b"PK\x01\x02", first + 4)
    local_first = struct.unpack_from("<I", data, first + 42)[0]
    struct.pack_into("<I", data, second + 42, local_first)
    with open(os.path.join(hostile, "overlap.bin"), "wb") as f:
        f.write(data)

    # numpy: a header length past the file, an archive member inflating
    # past its declared size, a shape whose size overflows.
    header = b"{'descr': '<f8', 'fortran_order': False, 'shape': (3,), }"
    with open(os.path.join(hostile, "header.npy"), "wb") as f:
        f.write(b"\x93NUMPY\x01\x00" + struct.pack("<H", 60000) + header)
    overflow = b"{'descr': '<f8', 'fortran_order': False, 'shape': (4294967296, 4294967296, 16), }"
    with open(os.path.join(hostile, "overflow.npy"), "wb") as f:
        f.write(b"\x93NUMPY\x01\x00" + struct.pack("<H", len(overflow)) + overflow)
    bomb = io.BytesIO()
    with zipfile.ZipFile(bomb, "w", zipfile.ZIP_DEFLATED) as archive:
        archive.writestr("big.npy", b"\x93NUMPY\x01\x00" + struct.pack("<H", len(header)) + header + bytes(24 + (64 << 20)))
    data = bytearray(bomb.getvalue())
    central = data.find(b"PK\x01\x02")
    struct.pack_into("<I", data, central + 24, 4096)  # declares 4 KiB, inflates to 64 MiB
    with open(os.path.join(hostile, "bomb.npz"), "wb") as f:
        f.write(data)


class RepeatedView:
    """A tensor view over `base`'s storage of any size and stride, pickled as
    torch.save pickles a tensor: the reader sees only what the file says."""

    def __init__(self, base: torch.Tensor, size, stride):
        self.base, self.size, self.stride = base, tuple(size), tuple(stride)

    def __reduce_ex__(self, protocol):
        return (torch._utils._rebuild_tensor_v2,
                (self.base.storage(), 0, self.size, self.stride, False, collections.OrderedDict()))


def write_hostile_models(folder: str, segmentation: dict, transform: Dict[str, np.ndarray], plda: Dict[str, np.ndarray]):
    """The stages' hostile files: stride tricks and wrong types in a real
    segmentation checkpoint, PLDA arrays that are no covariances, archives
    whose total or records ask for far more than they hold, pickles that push
    without end."""
    hostile = os.path.join(folder, "hostile")
    os.makedirs(hostile, exist_ok=True)
    classifier = segmentation["state_dict"]["classifier.weight"]
    # classifier.weight as a view of its own 896 floats, [rows, 128] with a
    # row stride of 0: every size a count that fits, then one whose element
    # count overflows.
    for rows in (21, 26, 40, 57):
        changed = dict(segmentation)
        changed["state_dict"] = dict(segmentation["state_dict"])
        changed["state_dict"]["classifier.weight"] = RepeatedView(classifier, (1 << rows, 128), (0, 1))
        save_to_stream(changed, os.path.join(hostile, "segmentation-stride-%d.bin" % rows))
    # A small expanded view, for a reader that asks for repeats.
    save_to_stream({"w": RepeatedView(torch.arange(3, dtype=torch.float32), (4, 3), (0, 1))},
                   os.path.join(folder, "expanded.bin"))
    # Every large tensor a plain view of one 1100² storage (4.8 MB): an LSTM
    # of hidden size 550 and a thousand linear layers of [1100, 1100], each
    # honest on its own, together asking for about 5 GB of copies.
    base = torch.zeros(1100 * 1100)
    channels = segmentation["state_dict"]["lstm.weight_ih_l0"].shape[1]
    classes = segmentation["state_dict"]["classifier.weight"].shape[0]
    views = {name: value for name, value in segmentation["state_dict"].items()
             if not name.startswith(("lstm.", "linear.", "classifier."))}

    def view(*size):
        strides = [1] * len(size)
        for d in range(len(size) - 2, -1, -1):
            strides[d] = strides[d + 1] * size[d + 1]
        return RepeatedView(base, size, strides)

    for direction in ("", "_reverse"):
        views["lstm.weight_ih_l0" + direction] = view(2200, channels)
        views["lstm.weight_hh_l0" + direction] = view(2200, 550)
        views["lstm.bias_ih_l0" + direction] = view(2200)
        views["lstm.bias_hh_l0" + direction] = view(2200)
    for k in range(1000):
        views["linear.%d.weight" % k] = view(1100, 1100)
        views["linear.%d.bias" % k] = view(1100)
    views["classifier.weight"] = view(classes, 1100)
    views["classifier.bias"] = view(classes)
    changed = dict(segmentation)
    changed["state_dict"] = views
    save_to_stream(changed, os.path.join(hostile, "segmentation-views.bin"))
    # One 3 MiB string beside an empty state dict, recalled from the memo
    # 400000 times in a list: a 3.9 MB file whose entries would be 1.2 TB as
    # JSON.
    text = b"x" * (3 << 20)
    zip_with(os.path.join(hostile, "recalled-strings.bin"),
             [("archive/data.pkl", b"\x80\x02}q\x00(X\n\x00\x00\x00state_dict}X\x04\x00\x00\x00junk](X"
               + struct.pack("<I", len(text)) + text + b"q\x01" + b"h\x01" * 399999 + b"eu.")])
    # Right shape, wrong type: integers where floats belong.
    changed = dict(segmentation)
    changed["state_dict"] = dict(segmentation["state_dict"])
    changed["state_dict"]["classifier.weight"] = classifier.to(torch.int64)
    save_to_stream(changed, os.path.join(hostile, "segmentation-int64.bin"))
    # A storage of a type no state dict here holds.
    save_to_stream({"w": torch.zeros(2, dtype=torch.float64)}, os.path.join(hostile, "double.bin"))
    # A storage deflated, which writers never do.
    with zipfile.ZipFile(os.path.join(hostile, "deflated-storage.bin"), "w") as archive:
        archive.writestr("archive/data.pkl", storage_pickle(2))
        archive.writestr("archive/data/0", struct.pack("<2f", 1.0, 2.0) * 64, compress_type=zipfile.ZIP_DEFLATED)
    # One value, then pushes of it from the memo: a pickle just under the
    # cap, and one of 33 million pushes far above it.
    zip_with(os.path.join(hostile, "pushes.bin"),
             [("archive/data.pkl", b"\x80\x02Nq\x00" + b"h\x00" * ((4 << 20) // 2 - 8) + b".")])
    zip_with(os.path.join(hostile, "many-pushes.bin"),
             [("archive/data.pkl", b"\x80\x02Nq\x00" + b"h\x00" * 33000000 + b".")])
    # Pushes from the memo into two lists of a state dict: the stack's
    # charges beside the lists' pass the budget during the second list's
    # pushes, the lists' alone stay well inside it.
    def listed(key: bytes, count: int) -> bytes:
        return b"X" + struct.pack("<I", len(key)) + key + b"](" + b"h\x00" * count + b"es"
    zip_with(os.path.join(hostile, "listed-pushes.bin"),
             [("archive/data.pkl", b"\x80\x02}X\x0a\x00\x00\x00state_dict}X\x01\x00\x00\x00nNq\x00s"
               + listed(b"a", 1258291) + listed(b"b", 786432) + b"s.")])
    # 817889 memo entries of one value, five bytes each: within the pickle
    # cap, beyond the budget.
    zip_with(os.path.join(hostile, "memo-entries.bin"),
             [("archive/data.pkl", b"\x80\x02}X\x0a\x00\x00\x00state_dict}X\x01\x00\x00\x00kN"
               + b"".join(b"r" + struct.pack("<I", i) for i in range(817889)) + b"ss.")])
    # Four million values, each a few hundred bytes once built.
    zip_with(os.path.join(hostile, "values.bin"), [("archive/data.pkl", b"\x80\x02" + b"N" * ((4 << 20) - 8) + b".")])

    # PLDA arrays: psi all zeros, with a NaN, negative; tr with an infinity;
    # an lda one row short of mean1.
    def plda_case(name, transform_change=None, plda_change=None):
        case = os.path.join(hostile, "plda-" + name)
        os.makedirs(case, exist_ok=True)
        t = {k: v.copy() for k, v in transform.items()}
        p = {k: v.copy() for k, v in plda.items()}
        if transform_change:
            transform_change(t)
        if plda_change:
            plda_change(p)
        np.savez(os.path.join(case, "xvec_transform.npz"), **t)
        np.savez_compressed(os.path.join(case, "plda.npz"), **p)

    plda_case("psi-zero", plda_change=lambda p: p.__setitem__("psi", np.zeros_like(p["psi"])))
    plda_case("psi-nan", plda_change=lambda p: p["psi"].__setitem__(3, np.nan))
    plda_case("psi-negative", plda_change=lambda p: p["psi"].__setitem__(0, -1.0))
    plda_case("tr-infinite", plda_change=lambda p: p["tr"].__setitem__((1, 2), np.inf))
    plda_case("lda-short", transform_change=lambda t: t.__setitem__("lda", t["lda"][:255]))
    # A sound PLDA, for embeddings of 192 values where the embedding model
    # gives 256.
    def narrow(t):
        t["mean1"] = t["mean1"][:192]
        t["lda"] = t["lda"][:192]
    plda_case("narrow", transform_change=narrow)

    # An archive of nine honest members of 255 MiB of zeros each: about
    # 2 MB on disk asking for over 2 GiB.
    header = b"{'descr': '|u1', 'fortran_order': False, 'shape': (%d,), }" % (255 << 20)
    header += b" " * (63 - (len(header) + 10) % 64) + b"\n"
    with zipfile.ZipFile(os.path.join(hostile, "total.npz"), "w", zipfile.ZIP_DEFLATED, compresslevel=1) as archive:
        for i in range(9):
            with archive.open("m%d.npy" % i, "w", force_zip64=True) as member:
                member.write(b"\x93NUMPY\x01\x00" + struct.pack("<H", len(header)) + header)
                zeros = bytes(1 << 20)
                for _ in range(255):
                    member.write(zeros)
    complex_header = b"{'descr': '<c16', 'fortran_order': False, 'shape': (2,), }"
    with open(os.path.join(hostile, "complex.npy"), "wb") as f:
        f.write(b"\x93NUMPY\x01\x00" + struct.pack("<H", len(complex_header)) + complex_header + bytes(32))

    # A module archive with a record inflating to 512 MiB.
    with zipfile.ZipFile(os.path.join(hostile, "bomb-model.pt"), "w", zipfile.ZIP_DEFLATED, compresslevel=1) as archive:
        archive.writestr("model/data.pkl", b"\x80\x02N.", compress_type=zipfile.ZIP_STORED)
        with archive.open("model/code/__torch__/bomb.py", "w", force_zip64=True) as member:
            spaces = b" " * (1 << 22)
            for _ in range((512 << 20) // len(spaces)):
                member.write(spaces)


def zip_with_buffer(buffer, entries):
    with zipfile.ZipFile(buffer, "w", zipfile.ZIP_STORED) as archive:
        for name, data in entries:
            archive.writestr(name, data)

# ---------------------------------------------------------------------------


def write_steered_segmentation(path: str, generator: torch.Generator):
    """Writes the processing benchmark's segmentation (bench/VondrelMac/
    diarizer_repository.py): weights built so that the classes follow the
    audio, speech against silence, where random ones give one class on
    every frame. Loading that script defines this one's classes again under
    the checkpoint's module names, so its own copy writes the file, last."""
    script = os.path.join(os.path.dirname(os.path.abspath(__file__)), "..", "..", "..", "bench", "VondrelMac",
                          "diarizer_repository.py")
    spec = importlib.util.spec_from_file_location("diarizer_repository", script)
    module = importlib.util.module_from_spec(spec)
    spec.loader.exec_module(module)
    with torch.no_grad():
        model = module.build_segmentation(generator)
        module.checkpoints.save_to_stream(module.checkpoints.segmentation_checkpoint(model), path)


def main():
    parser = argparse.ArgumentParser()
    parser.add_argument("directory")
    parser.add_argument("--embedding-width", type=int, default=8)
    parser.add_argument("--seed", type=int, default=78)
    arguments = parser.parse_args()
    torch.set_num_threads(min(4, os.cpu_count() or 1))
    generator = torch.Generator().manual_seed(arguments.seed)
    torch.manual_seed(arguments.seed)
    rng = np.random.default_rng(arguments.seed)

    root = arguments.directory
    repository = os.path.join(root, "repository")
    for sub in ("segmentation", "embedding", "plda"):
        os.makedirs(os.path.join(repository, sub), exist_ok=True)
    for sub in ("signals", "expected", "steered"):
        os.makedirs(os.path.join(root, sub), exist_ok=True)

    audio = signals(rng)
    for name, samples in audio.items():
        raw(os.path.join(root, "signals", name + ".audio"), samples)

    with torch.no_grad():
        segmentation = PyanNet(generator).eval()
        randomize_affine(segmentation, generator)
        # Leaning to one speaker or another, so that a diarizer run on these
        # weights finds speech and goes on to embed and cluster it.
        segmentation.classifier.bias.copy_(torch.tensor([-3.0, 1.5, 1.5, -3.0, -3.0, -3.0, -3.0]))
        batch = torch.from_numpy(np.stack(list(audio.values()))).unsqueeze(1)
        raw(os.path.join(root, "expected", "segmentation.logprobs"), segmentation(batch))
        raw(os.path.join(root, "expected", "sinc.taps"), segmentation.sincnet.conv1d[0].filterbank.taps().reshape(80, 251))
        save_to_stream(segmentation_checkpoint(segmentation), os.path.join(repository, "segmentation", "pytorch_model.bin"))

        features = {name: torch.from_numpy(fbank(samples).astype(np.float32)) for name, samples in audio.items()}
        embedding = WeSpeakerResNet34(arguments.embedding_width)
        calibrate(embedding, list(features.values()), generator)
        masks = np.zeros((3, FRAMES), dtype=np.float32)
        masks[0, :] = 1.0
        masks[1, 100:400] = 1.0
        masks[2, :] = (np.arange(FRAMES) % 7 < 3).astype(np.float32) * 0.75
        raw(os.path.join(root, "expected", "masks.weights"), masks)
        embeddings = []
        for name, f in features.items():
            raw(os.path.join(root, "expected", name + ".fbank"), f)
            e = embedding.embed(f, torch.from_numpy(masks))
            raw(os.path.join(root, "expected", name + ".embedding"), e)
            embeddings.append(e.numpy())
        save_to_path(embedding_checkpoint(embedding), os.path.join(repository, "embedding", "pytorch_model.bin"),
                     location="cuda:0")

    transform, plda = plda_arrays(rng)
    np.savez(os.path.join(repository, "plda", "xvec_transform.npz"), **transform)
    np.savez_compressed(os.path.join(repository, "plda", "plda.npz"), **plda)
    inputs = np.concatenate(embeddings)[:4].astype(np.float32)
    inputs = np.concatenate([inputs, rng.normal(0.0, 1.0, (2, 256)).astype(np.float32)])
    rho, psi = plda_reference(transform, plda, inputs)
    raw(os.path.join(root, "expected", "plda.embeddings"), inputs)
    raw(os.path.join(root, "expected", "plda.rho"), rho.astype(np.float32))
    raw(os.path.join(root, "expected", "plda.psi"), psi.astype(np.float64))
    with open(os.path.join(repository, "config.yaml"), "w") as f:
        f.write("version: 4.0.0\npipeline:\n  name: pyannote.audio.pipelines.SpeakerDiarization\n")

    write_readers(os.path.join(root, "readers"), generator)
    with torch.no_grad():
        write_hostile_models(os.path.join(root, "readers"), segmentation_checkpoint(segmentation), transform, plda)
    # A generator of its own: the files above stay as they were.
    write_steered_segmentation(os.path.join(root, "steered", "segmentation.bin"), torch.Generator().manual_seed(arguments.seed + 1))


if __name__ == "__main__":
    main()
