#!/usr/bin/python3
"""Writes the v3 Parakeet model set at its real sizes, with random weights,
in the model-folder format of Platform/ML, for the speech-recognition
benchmarks.

    /usr/bin/python3 bench/ZerrantAudio/make_parakeet_models.py <models directory>

writes <models directory>/parakeet-tdt-0.6b-v3/ with Preprocessor.mlmodelc,
Encoder.mlmodelc, Decoder.mlmodelc, JointDecisionv3.mlmodelc and
parakeet_vocab.json, the layout the model set loads from its models root.
The weights are random: the figures they give are about time and memory,
not about what was said. Which tokens greedy decoding emits, and so how many
joint and prediction-network calls a window takes, follows from those
weights and the audio (a generated tone gives about 70 of each per window,
near the token rate of fast speech); benchmarks print the counts.

With --longest-window N the preprocessor and the encoder also take windows
of up to N samples (432000 for the sliding-window recogniser's 27-s windows).

- Preprocessor: 15 s of 16 kHz samples ("audio_signal" [1, 240000],
  "audio_length" [1]) to 128 log-mel bands every 10 ms ("mel" [1, 128, 1501],
  "mel_length"), normalised per band over the real frames.
- Encoder: "mel" and "mel_length" to "encoder" [1, 1024, 188] and
  "encoder_length": 8x subsampling by three stride-2 convolutions, then 24
  conformer layers of width 1024 (8 heads with relative positions, feed
  forward 4096, kernel 9); about 0.6 billion parameters.
- Decoder (prediction network): a token embedding of 8193 rows and two LSTM
  layers of 640 ("targets", "target_length", "h_in", "c_in" to "decoder"
  [1, 640, 1], "h_out", "c_out").
- Joint: one encoder frame and one projection to the best of 8193 tokens
  (blank 8192), its probability and the best of 5 durations, with the 64
  best token ids and logits ("top_k_ids", "top_k_logits").

Layers are stacked per kind and attention runs head by head on 2-D products,
the form the runtime computes fastest. Needs Debian's python3-torch (run it
with /usr/bin/python3); the models are not committed. Takes a minute or two
and about 8 GB of memory; the folder takes 2.5 GB of disk.
"""

import argparse
import json
import math
import os
import random
import sys
from typing import Dict, List

import torch
from torch import Tensor

sys.path.insert(0, os.path.join(os.path.dirname(os.path.abspath(__file__)), "..", "Support"))
from model_folder import write_model_folder  # noqa: E402

SAMPLE_RATE = 16000
WINDOW_SAMPLES = 240000  # 15 s
HOP, WIN, FFT, MELS = 160, 400, 512, 128
MEL_FRAMES = WINDOW_SAMPLES // HOP + 1  # centred frames
CHANNELS = 256  # subsampling convolutions
D, HEADS, FF, KERNEL, LAYERS = 1024, 8, 4096, 9, 24
ENCODER_FRAMES = 188  # 1501 -> 751 -> 376 -> 188
PRED, PRED_LAYERS = 640, 2
VOCABULARY = 8192
BLANK = VOCABULARY  # the last of the 8193 token rows
DURATIONS = 5
TOP_K = 64


def stacked(generator: torch.Generator, shape: List[int], fan_in: int) -> torch.nn.Parameter:
    values = torch.randn(*shape, generator=generator) / math.sqrt(fan_in)
    return torch.nn.Parameter(values, requires_grad=False)


def constant(value: float, *shape: int) -> torch.nn.Parameter:
    return torch.nn.Parameter(torch.full(list(shape), float(value)), requires_grad=False)


def subsampled(length: Tensor) -> Tensor:
    # Each stride-2 convolution (kernel 3, padding 1) keeps ceil(n / 2) frames.
    for _ in range(3):
        length = torch.div(length + 1, 2, rounding_mode="floor")
    return length


# --- Preprocessor


def mel_filters() -> Tensor:
    """Triangular filters on the mel scale, area-normalised: [MELS, FFT/2 + 1]."""
    def to_mel(hz: float) -> float:
        return 2595 * math.log10(1 + hz / 700)

    edges = torch.linspace(to_mel(0.0), to_mel(SAMPLE_RATE / 2), MELS + 2)
    hz = 700 * (10 ** (edges / 2595) - 1)
    bins = torch.linspace(0, SAMPLE_RATE / 2, FFT // 2 + 1)
    left, centre, right = hz[:-2, None], hz[1:-1, None], hz[2:, None]
    rising = (bins[None, :] - left) / (centre - left)
    falling = (right - bins[None, :]) / (right - centre)
    weights = torch.clamp(torch.minimum(rising, falling), min=0)
    return weights * (2.0 / (right - left))


class Preprocessor(torch.nn.Module):
    def __init__(self):
        super().__init__()
        self.register_buffer("window", torch.hann_window(WIN, periodic=False))
        self.register_buffer("filters", mel_filters())
        self.hop, self.win, self.fft = HOP, WIN, FFT

    def forward(self, inputs: Dict[str, Tensor]) -> Dict[str, Tensor]:
        audio = inputs["audio_signal"]  # [1, n]
        n = audio.shape[1]
        length = torch.clamp(inputs["audio_length"].to(torch.int64), 0, n)
        # Samples past the real length are silence, whatever the caller left there.
        valid = torch.arange(n).unsqueeze(0) < length.unsqueeze(1)
        audio = torch.where(valid, audio, torch.zeros_like(audio))
        audio = torch.cat([audio[:, :1], audio[:, 1:] - 0.97 * audio[:, :-1]], 1)
        spectrum = torch.stft(audio, self.fft, self.hop, self.win, self.window, center=True,
                              pad_mode="constant", normalized=False, onesided=True, return_complex=True)
        power = torch.view_as_real(spectrum).pow(2).sum(-1)  # [1, 257, frames]
        mel = torch.log(torch.matmul(self.filters, power) + 5.960464477539063e-08)  # [1, 128, frames]
        frames = mel.shape[2]
        mel_length = torch.clamp(torch.div(length, self.hop, rounding_mode="floor") + 1, 1, frames)
        mask = (torch.arange(frames).unsqueeze(0) < mel_length.unsqueeze(1)).unsqueeze(1).to(mel.dtype)
        count = mask.sum(2, keepdim=True)
        mean = (mel * mask).sum(2, keepdim=True) / count
        variance = ((mel - mean) ** 2 * mask).sum(2, keepdim=True) / torch.clamp(count - 1, min=1)
        mel = (mel - mean) / (torch.sqrt(variance) + 1e-5) * mask
        return {"mel": mel, "mel_length": mel_length.to(torch.int32)}


# --- Encoder


def relative_positions(frames: int) -> Tensor:
    """Sinusoidal embeddings of the offsets frames-1 down to -(frames-1): [2 frames - 1, D]."""
    offsets = torch.arange(frames - 1, -frames, -1, dtype=torch.float32)[:, None]
    rates = torch.exp(torch.arange(0, D, 2, dtype=torch.float32) * (-math.log(10000.0) / D))
    table = torch.zeros(2 * frames - 1, D)
    table[:, 0::2] = torch.sin(offsets * rates)
    table[:, 1::2] = torch.cos(offsets * rates)
    return table


class Encoder(torch.nn.Module):
    __constants__ = ["d", "heads", "kernel", "layers", "channels", "max_frames"]

    def __init__(self, seed: int, max_frames: int = ENCODER_FRAMES):
        super().__init__()
        self.d, self.heads, self.kernel, self.layers, self.channels = D, HEADS, KERNEL, LAYERS, CHANNELS
        self.max_frames = max_frames  # the relative positions cover windows up to this many frames
        g = torch.Generator().manual_seed(seed)
        L = LAYERS

        def weight(*shape: int) -> torch.nn.Parameter:  # [..., out, in]
            return stacked(g, list(shape), shape[-1])

        def conv(*shape: int) -> torch.nn.Parameter:  # [out, in, kh, kw]
            return stacked(g, list(shape), math.prod(shape[1:]))

        # Subsampling: a full convolution, then two depthwise-and-pointwise pairs.
        self.sub_conv1_w, self.sub_conv1_b = conv(CHANNELS, 1, 3, 3), constant(0, CHANNELS)
        self.sub_dw2_w, self.sub_dw2_b = conv(CHANNELS, 1, 3, 3), constant(0, CHANNELS)
        self.sub_pw2_w, self.sub_pw2_b = conv(CHANNELS, CHANNELS, 1, 1), constant(0, CHANNELS)
        self.sub_dw3_w, self.sub_dw3_b = conv(CHANNELS, 1, 3, 3), constant(0, CHANNELS)
        self.sub_pw3_w, self.sub_pw3_b = conv(CHANNELS, CHANNELS, 1, 1), constant(0, CHANNELS)
        self.sub_out_w, self.sub_out_b = weight(D, CHANNELS * MELS // 8), constant(0, D)

        self.ff1_ln_w, self.ff1_ln_b = constant(1, L, D), constant(0, L, D)
        self.ff1_w1, self.ff1_b1 = weight(L, FF, D), constant(0, L, FF)
        self.ff1_w2, self.ff1_b2 = weight(L, D, FF), constant(0, L, D)
        self.att_ln_w, self.att_ln_b = constant(1, L, D), constant(0, L, D)
        self.att_qkv_w, self.att_qkv_b = weight(L, 3 * D, D), constant(0, L, 3 * D)
        self.att_pos_w = weight(L, D, D)
        self.att_bias_u, self.att_bias_v = constant(0, L, D), constant(0, L, D)
        self.att_out_w, self.att_out_b = weight(L, D, D), constant(0, L, D)
        self.conv_ln_w, self.conv_ln_b = constant(1, L, D), constant(0, L, D)
        self.conv_pw1_w, self.conv_pw1_b = weight(L, 2 * D, D), constant(0, L, 2 * D)
        self.conv_dw_w, self.conv_dw_b = stacked(g, [L, D, 1, KERNEL], KERNEL), constant(0, L, D)
        self.conv_bn_scale, self.conv_bn_shift = constant(1, L, D), constant(0, L, D)
        self.conv_pw2_w, self.conv_pw2_b = weight(L, D, D), constant(0, L, D)
        self.ff2_ln_w, self.ff2_ln_b = constant(1, L, D), constant(0, L, D)
        self.ff2_w1, self.ff2_b1 = weight(L, FF, D), constant(0, L, FF)
        self.ff2_w2, self.ff2_b2 = weight(L, D, FF), constant(0, L, D)
        self.out_ln_w, self.out_ln_b = constant(1, L, D), constant(0, L, D)
        self.register_buffer("positions", relative_positions(max_frames))

    def subsample(self, mel: Tensor) -> Tensor:
        x = mel.transpose(1, 2).unsqueeze(1)  # [1, 1, frames, 128]
        x = torch.relu(torch.conv2d(x, self.sub_conv1_w, self.sub_conv1_b, [2, 2], [1, 1]))
        x = torch.conv2d(x, self.sub_dw2_w, self.sub_dw2_b, [2, 2], [1, 1], [1, 1], self.channels)
        x = torch.relu(torch.conv2d(x, self.sub_pw2_w, self.sub_pw2_b))
        x = torch.conv2d(x, self.sub_dw3_w, self.sub_dw3_b, [2, 2], [1, 1], [1, 1], self.channels)
        x = torch.relu(torch.conv2d(x, self.sub_pw3_w, self.sub_pw3_b))  # [1, 256, T, 16]
        x = x[0].permute(1, 0, 2).reshape(x.shape[2], x.shape[1] * x.shape[3])
        return torch.addmm(self.sub_out_b, x, self.sub_out_w.t())  # [T, 1024]

    def feed_forward(self, x: Tensor, ln_w: Tensor, ln_b: Tensor, w1: Tensor, b1: Tensor, w2: Tensor,
                     b2: Tensor) -> Tensor:
        h = torch.layer_norm(x, [self.d], ln_w, ln_b, 1e-5)
        return torch.addmm(b2, torch.nn.functional.silu(torch.addmm(b1, h, w1.t())), w2.t())

    def attention(self, x: Tensor, pos: Tensor, key_mask: Tensor, i: int) -> Tensor:
        frames = x.shape[0]
        qkv = torch.addmm(self.att_qkv_b[i], x, self.att_qkv_w[i].t())
        p_all = torch.mm(pos, self.att_pos_w[i].t())  # [2T - 1, 1024]
        size = self.d // self.heads
        scale = 1.0 / math.sqrt(size)
        outputs: List[Tensor] = []
        for head in range(self.heads):
            lo, hi = head * size, (head + 1) * size
            q = qkv[:, lo:hi]
            k = qkv[:, self.d + lo:self.d + hi]
            v = qkv[:, 2 * self.d + lo:2 * self.d + hi]
            content = torch.mm(q + self.att_bias_u[i, lo:hi], k.t())  # [T, T]
            position = torch.mm(q + self.att_bias_v[i, lo:hi], p_all[:, lo:hi].t())  # [T, 2T - 1]
            # Shift each row so column j holds the offset j - row.
            position = torch.nn.functional.pad(position, [1, 0]).reshape(2 * frames, frames)[1:]
            position = position.reshape(frames, 2 * frames - 1)[:, :frames]
            scores = ((content + position) * scale).masked_fill(key_mask, -10000.0)
            outputs.append(torch.mm(torch.softmax(scores, -1), v))
        return torch.addmm(self.att_out_b[i], torch.cat(outputs, 1), self.att_out_w[i].t())

    def forward(self, inputs: Dict[str, Tensor]) -> Dict[str, Tensor]:
        x = self.subsample(inputs["mel"])
        frames = x.shape[0]
        length = torch.clamp(subsampled(inputs["mel_length"].to(torch.int64)), 1, frames)
        key_mask = (torch.arange(frames) >= length).unsqueeze(0)  # [1, T]
        centre = self.max_frames - 1
        pos = self.positions[centre - frames + 1:centre + frames]
        for i in range(self.layers):
            x = x + 0.5 * self.feed_forward(x, self.ff1_ln_w[i], self.ff1_ln_b[i], self.ff1_w1[i], self.ff1_b1[i],
                                            self.ff1_w2[i], self.ff1_b2[i])
            h = torch.layer_norm(x, [self.d], self.att_ln_w[i], self.att_ln_b[i], 1e-5)
            x = x + self.attention(h, pos, key_mask, i)
            h = torch.layer_norm(x, [self.d], self.conv_ln_w[i], self.conv_ln_b[i], 1e-5)
            h = torch.nn.functional.glu(torch.addmm(self.conv_pw1_b[i], h, self.conv_pw1_w[i].t()), 1)
            h = torch.conv1d(h.t().unsqueeze(0), self.conv_dw_w[i], self.conv_dw_b[i], [1],
                             [self.kernel // 2], [1], self.d)[0].t()
            h = torch.nn.functional.silu(h * self.conv_bn_scale[i] + self.conv_bn_shift[i])
            x = x + torch.addmm(self.conv_pw2_b[i], h, self.conv_pw2_w[i].t())
            x = x + 0.5 * self.feed_forward(x, self.ff2_ln_w[i], self.ff2_ln_b[i], self.ff2_w1[i], self.ff2_b1[i],
                                            self.ff2_w2[i], self.ff2_b2[i])
            x = torch.layer_norm(x, [self.d], self.out_ln_w[i], self.out_ln_b[i], 1e-5)
        return {"encoder": x.t().unsqueeze(0), "encoder_length": length.to(torch.int32)}


# --- Decoder (prediction network)


class Decoder(torch.nn.Module):
    def __init__(self, seed: int):
        super().__init__()
        torch.manual_seed(seed)
        self.embedding = torch.nn.Embedding(VOCABULARY + 1, PRED)
        self.lstm = torch.nn.LSTM(PRED, PRED, num_layers=PRED_LAYERS, batch_first=True)
        self.tokens = VOCABULARY + 1

    def forward(self, inputs: Dict[str, Tensor]) -> Dict[str, Tensor]:
        # Out-of-range tokens read the blank's row rather than fail.
        targets = inputs["targets"].to(torch.int64)
        targets = torch.where((targets >= 0) & (targets < self.tokens), targets, torch.full_like(targets, self.tokens - 1))
        x = self.embedding(targets)  # [1, 1, 640]
        out, (h, c) = self.lstm(x, (inputs["h_in"], inputs["c_in"]))
        return {"decoder": out.transpose(1, 2), "h_out": h, "c_out": c}


# --- Joint


class Joint(torch.nn.Module):
    __constants__ = ["tokens", "top_k"]

    def __init__(self, seed: int):
        super().__init__()
        g = torch.Generator().manual_seed(seed)
        self.tokens, self.top_k = VOCABULARY + 1, TOP_K
        self.enc_w, self.enc_b = stacked(g, [PRED, D], D), constant(0, PRED)
        self.pred_w, self.pred_b = stacked(g, [PRED, PRED], PRED), constant(0, PRED)
        self.out_w, self.out_b = stacked(g, [VOCABULARY + 1 + DURATIONS, PRED], PRED), constant(0, VOCABULARY + 1 + DURATIONS)

    def forward(self, inputs: Dict[str, Tensor]) -> Dict[str, Tensor]:
        enc = inputs["encoder_step"].reshape(1, -1)
        dec = inputs["decoder_step"].reshape(1, -1)
        hidden = torch.relu(torch.addmm(self.enc_b, enc, self.enc_w.t()) + torch.addmm(self.pred_b, dec, self.pred_w.t()))
        logits = torch.addmm(self.out_b, hidden, self.out_w.t())[0]
        token_logits = logits[:self.tokens]
        probabilities = torch.softmax(token_logits, 0)
        best = torch.argmax(token_logits, 0)
        duration = torch.argmax(logits[self.tokens:], 0)
        top_logits, top_ids = torch.topk(token_logits, self.top_k)
        return {"token_id": best.to(torch.int32).reshape(1, 1, 1),
                "token_prob": probabilities[best].reshape(1, 1, 1),
                "duration": duration.to(torch.int32).reshape(1, 1, 1),
                "top_k_ids": top_ids.to(torch.int32).reshape(1, 1, 1, self.top_k),
                "top_k_logits": top_logits.reshape(1, 1, 1, self.top_k)}


# --- Vocabulary: word pieces of Latin and Cyrillic letters


def vocabulary(seed: int) -> Dict[str, str]:
    chooser = random.Random(seed)
    latin = "abcdefghijklmnopqrstuvwxyzéèàüöäñç"
    cyrillic = "абвгдеёжзийклмнопрстуфхцчшщъыьэюяіїє"
    pieces: Dict[str, str] = {"0": "<unk>"}
    for token in range(1, VOCABULARY):
        letters = cyrillic if token % 4 == 3 else latin
        text = "".join(chooser.choice(letters) for _ in range(chooser.randint(1, 7)))
        pieces[str(token)] = ("▁" if chooser.random() < 0.4 else "") + text
    return pieces


# --- Writing


def feature(name: str, data_type: str, shape: List[int], longest: int = 0) -> dict:
    """A fixed shape, or with `longest` its last dimension from 1 to that."""
    described = {"name": name, "dataType": data_type, "shape": shape}
    if longest > shape[-1]:
        described["shapeRanges"] = [[size, size] for size in shape[:-1]] + [[1, longest]]
    return described


def encoder_frames(samples: int) -> int:
    return int(subsampled(torch.tensor(samples // HOP + 1)).item())


def main() -> None:
    parser = argparse.ArgumentParser(description=__doc__.split("\n\n")[0])
    parser.add_argument("models_directory")
    parser.add_argument("--seed", type=int, default=46)
    parser.add_argument("--longest-window", type=int, default=WINDOW_SAMPLES,
                        help="samples of the longest window the preprocessor and encoder take (default 240000; "
                             "432000 for the sliding-window recogniser's 27-s windows)")
    arguments = parser.parse_args()
    longest = arguments.longest_window
    longest_mel = longest // HOP + 1
    torch.set_grad_enabled(False)
    folder = os.path.join(arguments.models_directory, "parakeet-tdt-0.6b-v3")
    seed = arguments.seed

    audio = (torch.randn(1, WINDOW_SAMPLES, generator=torch.Generator().manual_seed(seed)) * 0.1)
    audio_length = torch.tensor([WINDOW_SAMPLES], dtype=torch.int32)
    produced = write_model_folder(
        os.path.join(folder, "Preprocessor.mlmodelc"), Preprocessor(),
        [feature("audio_signal", "float32", [1, WINDOW_SAMPLES], longest), feature("audio_length", "int32", [1])],
        [feature("mel", "float32", [1, MELS, MEL_FRAMES], longest_mel), feature("mel_length", "int32", [1])],
        {"audio_signal": audio, "audio_length": audio_length})

    encoder = Encoder(seed + 1, max(ENCODER_FRAMES, encoder_frames(longest)))
    encoded = write_model_folder(
        os.path.join(folder, "Encoder.mlmodelc"), encoder,
        [feature("mel", "float32", [1, MELS, MEL_FRAMES], longest_mel), feature("mel_length", "int32", [1])],
        [feature("encoder", "float32", [1, D, ENCODER_FRAMES], encoder_frames(longest)),
         feature("encoder_length", "int32", [1])],
        {"mel": produced["mel"], "mel_length": produced["mel_length"]})
    encoder_parameters = sum(p.numel() for p in encoder.parameters())
    del encoder

    state = [PRED_LAYERS, 1, PRED]
    decoded = write_model_folder(
        os.path.join(folder, "Decoder.mlmodelc"), Decoder(seed + 2),
        [feature("targets", "int32", [1, 1]), feature("target_length", "int32", [1]),
         feature("h_in", "float32", state), feature("c_in", "float32", state)],
        [feature("decoder", "float32", [1, PRED, 1]), feature("h_out", "float32", state),
         feature("c_out", "float32", state)],
        {"targets": torch.tensor([[BLANK]], dtype=torch.int32), "target_length": torch.tensor([1], dtype=torch.int32),
         "h_in": torch.zeros(state), "c_in": torch.zeros(state)})

    write_model_folder(
        os.path.join(folder, "JointDecisionv3.mlmodelc"), Joint(seed + 3),
        [feature("encoder_step", "float32", [1, D, 1]), feature("decoder_step", "float32", [1, PRED, 1])],
        [feature("token_id", "int32", [1, 1, 1]), feature("token_prob", "float32", [1, 1, 1]),
         feature("duration", "int32", [1, 1, 1]), feature("top_k_ids", "int32", [1, 1, 1, TOP_K]),
         feature("top_k_logits", "float32", [1, 1, 1, TOP_K])],
        {"encoder_step": encoded["encoder"][:, :, :1].contiguous(), "decoder_step": decoded["decoder"]})

    with open(os.path.join(folder, "parakeet_vocab.json"), "w", encoding="utf-8") as file:
        json.dump(vocabulary(seed), file, ensure_ascii=False)
    print(f"{folder}: encoder of {encoder_parameters / 1e6:.1f} million parameters")


if __name__ == "__main__":
    main()
