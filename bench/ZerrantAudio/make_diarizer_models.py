#!/usr/bin/python3
"""Builds the offline diarizer's four models and the chunked diarizer's two at
their real sizes, with random weights, in the project's compiled-model
format, for the diarization benchmark.

    /usr/bin/python3 bench/ZerrantAudio/make_diarizer_models.py <models directory>

writes <models directory>/speaker-diarization/ with Segmentation.mlmodelc,
FBank.mlmodelc, Embedding.mlmodelc, PldaRho.mlmodelc and plda-parameters.json
for the offline diarizer, and pyannote_segmentation.mlmodelc and
wespeaker_v2.mlmodelc for the chunked one (each .mlmodelc holds model.pt, a
TorchScript module whose forward maps Dict[str, Tensor] to Dict[str, Tensor],
and coremldata.bin, its description), which is the layout the model loaders
expect in the models directory. The weights are random: the
figures they give are about time and memory, not about who spoke.

Needs Debian's python3-torch (run it with /usr/bin/python3, not the first
python3 on PATH). The models are not committed; make them where the benchmark
reads them.
"""

import argparse
import base64
import json
import math
import os
import sys
import struct
from typing import Dict

import torch
import torch.nn.functional as F
from torch import nn

sys.path.insert(0, os.path.join(os.path.dirname(os.path.abspath(__file__)), "..", "Support"))
from model_folder import write_model_folder  # noqa: E402

SAMPLE_RATE = 16000
WINDOW_SAMPLES = 160000  # 10 s
SEGMENTATION_FRAMES = 589
POWERSET_CLASSES = 7  # silence, 3 speakers alone, 3 pairs
FBANK_BANDS = 80
FBANK_FRAMES = 998  # 25 ms frames every 10 ms over 10 s, no padding
EMBEDDING_SIZE = 256
RHO_SIZE = 128
MAX_BATCH = 32
SPEAKER_SLOTS = 3  # local speakers of a window: the masks one embedding prediction takes
CHUNKED_BATCH = 3  # the chunked embedding model's rows; only row 0 carries audio


# --- Segmentation: SincNet front end, four bidirectional LSTM layers of 128, 7 classes


def sinc_filters(count: int, length: int) -> torch.Tensor:
    """Band-pass sinc filters on a mel-spaced grid, Hamming-windowed: the
    front end's first layer with its usual starting bands."""
    low_hz, min_band_hz = 50.0, 50.0
    high_hz = SAMPLE_RATE / 2 - (low_hz + min_band_hz)
    mel = torch.linspace(2595 * math.log10(1 + low_hz / 700), 2595 * math.log10(1 + high_hz / 700), count + 1)
    hz = 700 * (10 ** (mel / 2595) - 1)
    low = low_hz + hz[:-1]
    high = torch.clamp(low + min_band_hz + hz.diff(), low_hz, SAMPLE_RATE / 2)
    t = (torch.arange(length) - (length - 1) / 2) / SAMPLE_RATE
    window = torch.hamming_window(length, periodic=False)

    def low_pass(cutoff: torch.Tensor) -> torch.Tensor:
        return 2 * cutoff[:, None] * torch.sinc(2 * cutoff[:, None] * t[None, :])

    band = (low_pass(high) - low_pass(low)) * window
    band = band / band.abs().max(dim=1, keepdim=True).values
    return band[:, None, :]


class Segmentation(nn.Module):
    def __init__(self):
        super().__init__()
        self.wav_norm = nn.InstanceNorm1d(1, affine=True)
        self.sinc = nn.Conv1d(1, 80, 251, stride=10, bias=False)
        with torch.no_grad():
            self.sinc.weight.copy_(sinc_filters(80, 251))
        self.conv2 = nn.Conv1d(80, 60, 5)
        self.conv3 = nn.Conv1d(60, 60, 5)
        self.norm1 = nn.InstanceNorm1d(80, affine=True)
        self.norm2 = nn.InstanceNorm1d(60, affine=True)
        self.norm3 = nn.InstanceNorm1d(60, affine=True)
        self.lstm = nn.LSTM(60, 128, num_layers=4, bidirectional=True, batch_first=True, dropout=0.0)
        self.linear1 = nn.Linear(256, 128)
        self.linear2 = nn.Linear(128, 128)
        self.classifier = nn.Linear(128, POWERSET_CLASSES)

    def forward(self, inputs: Dict[str, torch.Tensor]) -> Dict[str, torch.Tensor]:
        x = self.wav_norm(inputs["audio"])
        x = F.leaky_relu(self.norm1(F.max_pool1d(torch.abs(self.sinc(x)), 3)))
        x = F.leaky_relu(self.norm2(F.max_pool1d(self.conv2(x), 3)))
        x = F.leaky_relu(self.norm3(F.max_pool1d(self.conv3(x), 3)))
        x, _ = self.lstm(x.transpose(1, 2))
        x = F.leaky_relu(self.linear1(x))
        x = F.leaky_relu(self.linear2(x))
        return {"segments": F.log_softmax(self.classifier(x), dim=-1)}


# --- FBank: 80 log mel bands of 25 ms frames every 10 ms


def mel_matrix(bins: int, bands: int, fft_size: int) -> torch.Tensor:
    def to_mel(hz: torch.Tensor) -> torch.Tensor:
        return 1127 * torch.log(1 + hz / 700)

    edges = torch.linspace(to_mel(torch.tensor(20.0)).item(), to_mel(torch.tensor(SAMPLE_RATE / 2)).item(), bands + 2)
    bin_mel = to_mel(torch.arange(bins) * SAMPLE_RATE / fft_size)
    left, centre, right = edges[:-2, None], edges[1:-1, None], edges[2:, None]
    rising = (bin_mel[None, :] - left) / (centre - left)
    falling = (right - bin_mel[None, :]) / (right - centre)
    return torch.clamp(torch.minimum(rising, falling), min=0).t().contiguous()  # bins × bands


class FBank(nn.Module):
    def __init__(self):
        super().__init__()
        self.frame_length = 400
        self.hop = 160
        self.fft_size = 512
        self.register_buffer("window", torch.hann_window(self.frame_length, periodic=False) ** 0.85)
        self.register_buffer("mel", mel_matrix(self.fft_size // 2 + 1, FBANK_BANDS, self.fft_size))

    def forward(self, inputs: Dict[str, torch.Tensor]) -> Dict[str, torch.Tensor]:
        audio = inputs["audio"].reshape(inputs["audio"].shape[0], -1) * 32768.0
        frames = audio.unfold(1, self.frame_length, self.hop)  # batch × 998 × 400
        frames = frames - frames.mean(dim=-1, keepdim=True)
        previous = torch.cat([frames[:, :, :1], frames[:, :, :-1]], dim=-1)
        frames = (frames - 0.97 * previous) * self.window
        spectrum = torch.fft.rfft(frames, n=self.fft_size)
        power = spectrum.real ** 2 + spectrum.imag ** 2
        features = torch.log(torch.clamp(torch.matmul(power, self.mel), min=1.1920929e-07))
        return {"fbank_features": features - features.mean(dim=1, keepdim=True)}


# --- Embedding: ResNet34 over the filterbank, weighted statistics pooling, 256 values


class BasicBlock(nn.Module):
    def __init__(self, inputs: int, outputs: int, stride: int):
        super().__init__()
        self.conv1 = nn.Conv2d(inputs, outputs, 3, stride=stride, padding=1, bias=False)
        self.bn1 = nn.BatchNorm2d(outputs)
        self.conv2 = nn.Conv2d(outputs, outputs, 3, stride=1, padding=1, bias=False)
        self.bn2 = nn.BatchNorm2d(outputs)
        self.shortcut = nn.Sequential()
        if stride != 1 or inputs != outputs:
            self.shortcut = nn.Sequential(nn.Conv2d(inputs, outputs, 1, stride=stride, bias=False), nn.BatchNorm2d(outputs))

    def forward(self, x: torch.Tensor) -> torch.Tensor:
        out = F.relu(self.bn1(self.conv1(x)))
        out = self.bn2(self.conv2(out))
        return F.relu(out + self.shortcut(x))


def interpolation_matrix(source: int, target: int) -> torch.Tensor:
    """source × target matrix that resamples a row linearly (centre-aligned)."""
    matrix = torch.zeros(source, target)
    for i in range(target):
        p = min(max((i + 0.5) * source / target - 0.5, 0.0), source - 1.0)
        lower = int(math.floor(p))
        upper = min(lower + 1, source - 1)
        matrix[lower, i] += 1 - (p - lower)
        matrix[upper, i] += p - lower
    return matrix


class Embedding(nn.Module):
    def __init__(self):
        super().__init__()
        channels = 32
        self.conv1 = nn.Conv2d(1, channels, 3, padding=1, bias=False)
        self.bn1 = nn.BatchNorm2d(channels)
        layers = []
        inputs = channels
        for outputs, blocks, stride in [(32, 3, 1), (64, 4, 2), (128, 6, 2), (256, 3, 2)]:
            for b in range(blocks):
                layers.append(BasicBlock(inputs, outputs, stride if b == 0 else 1))
                inputs = outputs
        self.layers = nn.Sequential(*layers)
        pooled_frames = (FBANK_FRAMES + 7) // 8
        pooled_bands = FBANK_BANDS // 8
        self.register_buffer("resample", interpolation_matrix(SEGMENTATION_FRAMES, pooled_frames))
        self.projection = nn.Linear(2 * 256 * pooled_bands, EMBEDDING_SIZE)

    def forward(self, inputs: Dict[str, torch.Tensor]) -> Dict[str, torch.Tensor]:
        x = inputs["fbank_features"].unsqueeze(1).transpose(2, 3)  # batch × 1 × bands × frames
        x = F.relu(self.bn1(self.conv1(x)))
        x = self.layers(x)
        x = x.reshape(x.shape[0], x.shape[1] * x.shape[2], x.shape[3])  # batch × features × frames
        weights = torch.matmul(inputs["weights"], self.resample).unsqueeze(1)  # batch × 1 × frames
        total = torch.clamp(weights.sum(dim=2), min=1e-8)
        mean = (x * weights).sum(dim=2) / total
        variance = ((x - mean.unsqueeze(2)) ** 2 * weights).sum(dim=2) / total
        statistics = torch.cat([mean, torch.sqrt(torch.clamp(variance, min=1e-8))], dim=1)
        return {"embedding": self.projection(statistics)}


# --- PldaRho: centring, 256 → 128 projection, length norm, PLDA rotation


class PldaRho(nn.Module):
    def __init__(self):
        super().__init__()
        self.register_buffer("mean", torch.randn(EMBEDDING_SIZE) * 0.1)
        self.lda = nn.Linear(EMBEDDING_SIZE, RHO_SIZE)
        self.plda = nn.Linear(RHO_SIZE, RHO_SIZE, bias=False)
        self.scale = math.sqrt(RHO_SIZE)

    def forward(self, inputs: Dict[str, torch.Tensor]) -> Dict[str, torch.Tensor]:
        x = self.lda(inputs["embeddings"] - self.mean)
        x = x / torch.clamp(torch.linalg.vector_norm(x, dim=1, keepdim=True), min=1e-8) * self.scale
        return {"rho": self.plda(x)}


# --- The chunked diarizer's embedding: the filterbank inside, three rows of
# waveform and frame mask, mask-weighted statistics pooling


class ChunkedEmbedding(nn.Module):
    def __init__(self):
        super().__init__()
        self.fbank = FBank()
        self.embedding = Embedding()

    def forward(self, inputs: Dict[str, torch.Tensor]) -> Dict[str, torch.Tensor]:
        features = self.fbank({"audio": inputs["waveform"]})["fbank_features"]
        return self.embedding({"fbank_features": features, "weights": inputs["mask"]})


# --- Writing


def feature(name, shape, batch_range=None):
    description = {"name": name, "dataType": "float32", "shape": shape}
    if batch_range:
        description["shapeRanges"] = [list(batch_range)] + [[d, d] for d in shape[1:]]
    return description


def rows(name, shape, most):
    """shape with 1 to `most` rows, as enumerated shapes (the default is one row)."""
    return {"name": name, "dataType": "float32", "shape": shape,
            "enumeratedShapes": [[n] + shape[1:] for n in range(1, most + 1)]}


def check_masks_share_features(embedding, features):
    """The masks of a window in one prediction give each mask's own embedding."""
    masks = torch.rand(SPEAKER_SLOTS, SEGMENTATION_FRAMES)
    together = embedding({"fbank_features": features, "weights": masks})["embedding"]
    for row in range(SPEAKER_SLOTS):
        alone = embedding({"fbank_features": features, "weights": masks[row:row + 1]})["embedding"]
        if not torch.allclose(together[row:row + 1], alone, rtol=1e-4, atol=1e-5):
            raise SystemExit("Embedding: mask %d differs when batched" % row)


def main():
    parser = argparse.ArgumentParser(description=__doc__.split("\n\n")[0])
    parser.add_argument("models_directory")
    parser.add_argument("--seed", type=int, default=14)
    arguments = parser.parse_args()
    torch.manual_seed(arguments.seed)
    torch.set_grad_enabled(False)
    repository = os.path.join(arguments.models_directory, "speaker-diarization")

    audio = torch.randn(1, 1, WINDOW_SAMPLES) * 0.1
    write_model_folder(os.path.join(repository, "Segmentation.mlmodelc"), Segmentation(),
                       [feature("audio", [1, 1, WINDOW_SAMPLES], (1, MAX_BATCH))],
                       [feature("segments", [1, SEGMENTATION_FRAMES, POWERSET_CLASSES], (1, MAX_BATCH))],
                       {"audio": audio})
    fbank = FBank()
    write_model_folder(os.path.join(repository, "FBank.mlmodelc"), fbank,
                       [feature("audio", [1, 1, WINDOW_SAMPLES], (1, MAX_BATCH))],
                       [feature("fbank_features", [1, FBANK_FRAMES, FBANK_BANDS], (1, MAX_BATCH))],
                       {"audio": audio})
    # One window's features with the masks of all its speakers: the trunk
    # runs once per window, only the pooling once per mask.
    embedding = Embedding().eval()
    features = fbank({"audio": audio})["fbank_features"]
    check_masks_share_features(embedding, features)
    write_model_folder(os.path.join(repository, "Embedding.mlmodelc"), embedding,
                       [feature("fbank_features", [1, FBANK_FRAMES, FBANK_BANDS]),
                        rows("weights", [1, SEGMENTATION_FRAMES], SPEAKER_SLOTS)],
                       [rows("embedding", [1, EMBEDDING_SIZE], SPEAKER_SLOTS)],
                       {"fbank_features": features, "weights": torch.ones(1, SEGMENTATION_FRAMES)})
    write_model_folder(os.path.join(repository, "PldaRho.mlmodelc"), PldaRho(),
                       [feature("embeddings", [1, EMBEDDING_SIZE], (1, MAX_BATCH))],
                       [feature("rho", [1, RHO_SIZE], (1, MAX_BATCH))],
                       {"embeddings": torch.randn(1, EMBEDDING_SIZE)})

    # The chunked pair: one window per segmentation, three rows per embedding.
    write_model_folder(os.path.join(repository, "pyannote_segmentation.mlmodelc"), Segmentation(),
                       [feature("audio", [1, 1, WINDOW_SAMPLES])],
                       [feature("segments", [1, SEGMENTATION_FRAMES, POWERSET_CLASSES])],
                       {"audio": audio})
    waveform = torch.cat([audio.reshape(1, WINDOW_SAMPLES), torch.zeros(2, WINDOW_SAMPLES)])
    mask = torch.cat([torch.ones(1, SEGMENTATION_FRAMES), torch.zeros(2, SEGMENTATION_FRAMES)])
    write_model_folder(os.path.join(repository, "wespeaker_v2.mlmodelc"), ChunkedEmbedding(),
                       [feature("waveform", [CHUNKED_BATCH, WINDOW_SAMPLES]), feature("mask", [CHUNKED_BATCH, SEGMENTATION_FRAMES])],
                       [feature("embedding", [CHUNKED_BATCH, EMBEDDING_SIZE])],
                       {"waveform": waveform, "mask": mask})

    # Between-speaker variances, largest first, as little-endian float32.
    psi = sorted((float(v) for v in torch.rand(RHO_SIZE) * 20 + 0.1), reverse=True)
    data = base64.b64encode(struct.pack("<%df" % RHO_SIZE, *psi)).decode("ascii")
    with open(os.path.join(repository, "plda-parameters.json"), "w") as file:
        json.dump({"tensors": {"psi": {"dtype": "float32", "shape": [RHO_SIZE], "data_base64": data}}}, file)
    print(repository)


if __name__ == "__main__":
    main()
