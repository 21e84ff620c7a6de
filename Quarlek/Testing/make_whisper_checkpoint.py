#!/usr/bin/python3
"""Writes a random-weight Whisper model twice: as a checkpoint in the layout
the Hub's public repositories use, and as the project's TorchScript model
folder of the same weights, plus log-mel features computed with numpy.

    /usr/bin/python3 make_whisper_checkpoint.py <directory> [--size tiny|base|turbo] [--seed N]

writes
  <directory>/checkpoint/          config.json, model.safetensors (float32),
                                   generation_config.json, preprocessor_config.json
  <directory>/checkpoint-float16/  the same with model.safetensors in float16
  <directory>/torchscript/         MelSpectrogram.mlmodelc, AudioEncoder.mlmodelc,
                                   TextDecoder.mlmodelc
  <directory>/mel/                 <signal>.audio (30 s of float32 samples) and
                                   <signal>-<bins>.mel (bins × 3000 float32) for
                                   a tone and noise at 80 and 128 bins.
  <directory>/speaking-checkpoint/ a checkpoint of the same sizes whose weights
                                   are built, not drawn: greedy decoding of a
                                   window with sound gives SENTENCE, of a
                                   silent window nothing; words.json lists the
                                   merges its tokenizer needs for the words

--size turbo writes only checkpoint-float16/ at large-v3-turbo's sizes (for
the benchmark's memory figures).

tokenizer.json is not written here: the tests' generated tokenizer
(Quarlek/Testing/WhisperTestTokenizer) is the one the checkpoint pairs with,
with the words' merges added for the speaking one.

The TorchScript modules are written from these Python definitions alone, not
from the C++ model, so the two can be compared. Attention is written as 2-D
products and broadcasts: on this libtorch batched products run far slower.

Needs Debian's python3-torch and python3-numpy (run with /usr/bin/python3).
"""

import argparse
import json
import math
import os
import struct
import sys
from dataclasses import dataclass
from typing import Dict, List, Tuple

import numpy as np
import torch
import torch.nn.functional as F
from torch import nn

sys.path.insert(0, os.path.join(os.path.dirname(os.path.abspath(__file__)), "..", "..", "bench", "Support"))
from model_folder import write_model_folder  # noqa: E402

SAMPLE_RATE = 16000
WINDOW_SAMPLES = 480000  # 30 s
FFT_SIZE = 400
HOP = 160
MEL_FRAMES = 3000
ENCODER_FRAMES = 1500
VOCABULARY = 51865
TEXT_POSITIONS = 448
CACHE_POSITIONS = 224  # the decoder's token budget of one window


@dataclass
class Sizes:
    width: int
    heads: int
    encoder_layers: int
    decoder_layers: int
    ffn: int
    bands: int
    alignment_heads: List[Tuple[int, int]]
    vocabulary: int = VOCABULARY


SIZES = {
    "tiny": Sizes(64, 4, 2, 2, 256, 80, [(0, 1), (1, 2), (1, 3)]),
    "base": Sizes(512, 8, 6, 6, 2048, 80, [(3, 1), (4, 2), (4, 3), (4, 7), (5, 1), (5, 2), (5, 4), (5, 6)]),
    # large-v3-turbo's sizes: for memory figures, written as a float16 checkpoint alone.
    "turbo": Sizes(1280, 20, 32, 4, 5120, 128, [(2, 4), (2, 11), (3, 3), (3, 6), (3, 11), (3, 14)], 51866),
}


# --- The log-mel front end, in numpy


def mel_filters(bands: int) -> np.ndarray:
    """Triangular filters on the Slaney mel scale (linear below 1 kHz,
    logarithmic above), each scaled to unit area: bands × 201 bins."""
    slope = math.log(6.4) / 27.0

    def hz_to_mel(hz):
        hz = np.asarray(hz, dtype=np.float64)
        return np.where(hz >= 1000.0, 15.0 + np.log(np.maximum(hz, 1e-10) / 1000.0) / slope, hz * 3.0 / 200.0)

    def mel_to_hz(mel):
        return np.where(mel >= 15.0, 1000.0 * np.exp(slope * (mel - 15.0)), mel * 200.0 / 3.0)

    bins = np.linspace(0.0, SAMPLE_RATE / 2, FFT_SIZE // 2 + 1)
    edges = mel_to_hz(np.linspace(0.0, hz_to_mel(SAMPLE_RATE / 2), bands + 2))
    filters = np.zeros((bands, bins.size))
    for band in range(bands):
        low, centre, high = edges[band], edges[band + 1], edges[band + 2]
        rising = (bins - low) / (centre - low)
        falling = (high - bins) / (high - centre)
        filters[band] = np.maximum(0.0, np.minimum(rising, falling)) * (2.0 / (high - low))
    return filters


def log_mel(audio: np.ndarray, bands: int) -> np.ndarray:
    """bands × 3000 features of 30 s of samples."""
    samples = np.zeros(WINDOW_SAMPLES)
    samples[:min(audio.size, WINDOW_SAMPLES)] = audio[:WINDOW_SAMPLES]
    padded = np.pad(samples, FFT_SIZE // 2, mode="reflect")
    window = 0.5 - 0.5 * np.cos(2.0 * np.pi * np.arange(FFT_SIZE) / FFT_SIZE)  # periodic
    frames = np.stack([padded[i * HOP:i * HOP + FFT_SIZE] for i in range(MEL_FRAMES)])  # the last frame dropped
    power = np.abs(np.fft.rfft(frames * window, axis=1)) ** 2
    mel = mel_filters(bands) @ power.T
    logs = np.log10(np.maximum(mel, 1e-10))
    logs = np.maximum(logs, logs.max() - 8.0)
    return (logs + 4.0) / 4.0


# --- Random weights with the public repositories' names


def random_weights(sizes: Sizes, generator: torch.Generator) -> Dict[str, torch.Tensor]:
    d = sizes.width

    def normal(*shape, scale=0.02):
        return torch.randn(*shape, generator=generator) * scale

    def linear(prefix: str, rows: int, columns: int, bias: bool = True):
        weights[prefix + ".weight"] = normal(rows, columns, scale=columns ** -0.5)
        if bias:
            weights[prefix + ".bias"] = normal(rows)

    def norm(prefix: str):
        weights[prefix + ".weight"] = 1.0 + normal(d, scale=0.1)
        weights[prefix + ".bias"] = normal(d, scale=0.1)

    def attention(prefix: str):
        linear(prefix + ".q_proj", d, d)
        linear(prefix + ".k_proj", d, d, bias=False)
        linear(prefix + ".v_proj", d, d)
        linear(prefix + ".out_proj", d, d)

    weights: Dict[str, torch.Tensor] = {}
    weights["model.encoder.conv1.weight"] = normal(d, sizes.bands, 3, scale=(3 * sizes.bands) ** -0.5)
    weights["model.encoder.conv1.bias"] = normal(d)
    weights["model.encoder.conv2.weight"] = normal(d, d, 3, scale=(3 * d) ** -0.5)
    weights["model.encoder.conv2.bias"] = normal(d)
    weights["model.encoder.embed_positions.weight"] = sinusoids(ENCODER_FRAMES, d)
    for n in range(sizes.encoder_layers):
        prefix = f"model.encoder.layers.{n}."
        attention(prefix + "self_attn")
        norm(prefix + "self_attn_layer_norm")
        linear(prefix + "fc1", sizes.ffn, d)
        linear(prefix + "fc2", d, sizes.ffn)
        norm(prefix + "final_layer_norm")
    norm("model.encoder.layer_norm")
    # Token embeddings wide enough that the tied logits are far apart: greedy
    # choices must not hang on rounding.
    weights["model.decoder.embed_tokens.weight"] = normal(sizes.vocabulary, d, scale=1.0)
    weights["model.decoder.embed_positions.weight"] = normal(TEXT_POSITIONS, d, scale=0.5)
    for n in range(sizes.decoder_layers):
        prefix = f"model.decoder.layers.{n}."
        attention(prefix + "self_attn")
        norm(prefix + "self_attn_layer_norm")
        attention(prefix + "encoder_attn")
        norm(prefix + "encoder_attn_layer_norm")
        linear(prefix + "fc1", sizes.ffn, d)
        linear(prefix + "fc2", d, sizes.ffn)
        norm(prefix + "final_layer_norm")
    norm("model.decoder.layer_norm")
    return weights


def sinusoids(length: int, channels: int) -> torch.Tensor:
    increment = math.log(10000) / (channels // 2 - 1)
    inverse = torch.exp(-increment * torch.arange(channels // 2))
    scaled = torch.arange(length)[:, None] * inverse[None, :]
    return torch.cat([torch.sin(scaled), torch.cos(scaled)], dim=1)


def write_safetensors(path: str, weights: Dict[str, torch.Tensor], dtype: torch.dtype):
    names = {torch.float32: "F32", torch.float16: "F16"}
    header: Dict[str, object] = {"__metadata__": {"format": "pt"}}
    blobs: List[bytes] = []
    offset = 0
    for name, tensor in weights.items():
        data = tensor.to(dtype).contiguous().numpy().tobytes()
        header[name] = {"dtype": names[dtype], "shape": list(tensor.shape), "data_offsets": [offset, offset + len(data)]}
        blobs.append(data)
        offset += len(data)
    text = json.dumps(header, separators=(",", ":")).encode()
    text += b" " * (-len(text) % 8)
    with open(path, "wb") as file:
        file.write(struct.pack("<Q", len(text)))
        file.write(text)
        for blob in blobs:
            file.write(blob)


def write_checkpoint(folder: str, sizes: Sizes, weights: Dict[str, torch.Tensor], dtype: torch.dtype):
    os.makedirs(folder, exist_ok=True)
    config = {
        "model_type": "whisper", "architectures": ["WhisperForConditionalGeneration"],
        "d_model": sizes.width, "encoder_layers": sizes.encoder_layers, "encoder_attention_heads": sizes.heads,
        "encoder_ffn_dim": sizes.ffn, "decoder_layers": sizes.decoder_layers,
        "decoder_attention_heads": sizes.heads, "decoder_ffn_dim": sizes.ffn, "num_mel_bins": sizes.bands,
        "vocab_size": sizes.vocabulary, "max_source_positions": ENCODER_FRAMES, "max_target_positions": TEXT_POSITIONS,
        "activation_function": "gelu", "scale_embedding": False, "decoder_start_token_id": 50258,
        "eos_token_id": 50257, "pad_token_id": 50257, "bos_token_id": 50257,
        "torch_dtype": "float16" if dtype == torch.float16 else "float32",
    }
    languages = ["en", "zh", "de", "es", "ru"]
    generation = {
        "alignment_heads": [list(pair) for pair in sizes.alignment_heads],
        "lang_to_id": {f"<|{code}|>": 50259 + i for i, code in enumerate(languages)},
        "task_to_id": {"translate": 50358, "transcribe": 50359},
        "no_timestamps_token_id": 50363, "is_multilingual": True, "max_initial_timestamp_index": 50,
        "decoder_start_token_id": 50258, "eos_token_id": 50257, "pad_token_id": 50257,
        "begin_suppress_tokens": [220, 50257], "suppress_tokens": [1, 2, 7, 8, 9],
    }
    preprocessor = {
        "feature_extractor_type": "WhisperFeatureExtractor", "feature_size": sizes.bands, "hop_length": HOP,
        "n_fft": FFT_SIZE, "n_samples": WINDOW_SAMPLES, "nb_max_frames": MEL_FRAMES, "chunk_length": 30,
        "sampling_rate": SAMPLE_RATE, "padding_value": 0.0, "return_attention_mask": False,
    }
    for name, value in [("config.json", config), ("generation_config.json", generation),
                        ("preprocessor_config.json", preprocessor)]:
        with open(os.path.join(folder, name), "w") as file:
            json.dump(value, file, indent=1)
    write_safetensors(os.path.join(folder, "model.safetensors"), weights, dtype)


# --- A checkpoint that speaks: weights built by hand, not drawn

# What the speaking checkpoint says for every window with sound; no token
# repeats, as the decoder knows only the token before the next.
SENTENCE = ("Good morning everyone. Let us review the budget for next quarter. "
            "Anna will send her report on Friday.")
# The test tokenizer's own merges (" Hello", " world") come first.
BASE_MERGES = [(" ", "H"), (" H", "e"), (" He", "l"), (" Hel", "l"), (" Hell", "o"),
               (" ", "w"), (" w", "o"), (" wo", "r"), (" wor", "l"), (" worl", "d")]
END_OF_TEXT, START_OF_TRANSCRIPT, ENGLISH = 50257, 50258, 50259
TRANSCRIBE, START_OF_PREVIOUS, NO_TIMESTAMPS, TIME_ZERO = 50359, 50361, 50363, 50364
SENTENCE_END = TIME_ZERO + 300  # <|6.00|>


def sentence_merges() -> Tuple[List[Tuple[str, str]], List[int]]:
    """The merges that make each word of SENTENCE one token, after the base
    ones, and the words' ids as a byte-level BPE vocabulary numbers them
    (the 256 bytes, then each new merged piece in merge order)."""
    merges: List[Tuple[str, str]] = []
    for word in SENTENCE.split(" "):
        piece = " " + word[0]
        merges.append((" ", word[0]))
        for character in word[1:]:
            merges.append((piece, character))
            piece += character
    known = {chr(byte) for byte in range(256)}
    ids: Dict[str, int] = {}
    for left, right in BASE_MERGES + merges:
        joined = left + right
        if joined not in known:
            known.add(joined)
            ids[joined] = 256 + len(ids)
    return merges, [ids[" " + word] for word in SENTENCE.split(" ")]


def speaking_weights(sizes: Sizes, words: List[int]) -> Dict[str, torch.Tensor]:
    """The encoder marks each frame whose log-mel features rise above
    silence's; the decoder's cross-attention finds any marked frame, and its
    first MLP looks up the token after the current one: the prompt's next,
    then after time zero the sentence when a frame was marked, else the end
    of text. Everything else is zero, so only the current token counts.
    Previous text (a glossary) may come first: its first token is sure of
    what follows, as the decoder's first-token check asks of the first
    prediction, and the rest is forced."""
    d, bands = sizes.width, sizes.bands
    weights = {name: torch.zeros_like(value) for name, value in random_weights(sizes, torch.Generator()).items()}
    for name in weights:
        if name.endswith("norm.weight"):
            weights[name].fill_(1.0)

    # conv1: a channel per pair of bins, far above zero where either bin
    # is louder than silence's -1.5 (log10 of 1e-10, scaled); conv2 sums
    # them into channel 0.
    steepness, floor = 40.0, -1.3
    pairs = min(d, bands // 2)
    for channel in range(pairs):
        weights["model.encoder.conv1.weight"][channel, 2 * channel:2 * channel + 2, 1] = steepness / 2
        weights["model.encoder.conv1.bias"][channel] = -steepness * floor
    weights["model.encoder.conv2.weight"][0, :pairs, 1] = 1.0
    # The final norm keeps channel 0 alone: a marked frame is sqrt(d - 1) e0,
    # a silent one zero.
    weights["model.encoder.layer_norm.weight"].zero_()
    weights["model.encoder.layer_norm.weight"][0] = 1.0

    # Residual dimensions: one per token of the chain, and the gate.
    chain = [START_OF_TRANSCRIPT, ENGLISH, TRANSCRIBE, TIME_ZERO] + words + [SENTENCE_END, END_OF_TEXT]
    assert len(chain) < d
    code = {token: i for i, token in enumerate(chain)}
    gate = d - 1
    size = 4.0
    for token, dimension in code.items():
        weights["model.decoder.embed_tokens.weight"][token, dimension] = size

    # Cross-attention, head 0: a marked frame scores 20 above a silent one,
    # so any marked frame takes the head's whole weight, and its value
    # lights the gate.
    marked = math.sqrt(d - 1)
    head_scale = (d // sizes.heads) ** -0.5
    prefix = "model.decoder.layers.0."
    weights[prefix + "encoder_attn.k_proj.weight"][0, 0] = 1.0
    weights[prefix + "encoder_attn.q_proj.bias"][0] = 20.0 / (marked * head_scale)
    weights[prefix + "encoder_attn.v_proj.weight"][0, 0] = 1.0
    weights[prefix + "encoder_attn.out_proj.weight"][gate, 0] = size / marked

    # The MLP: a unit per step of the chain, firing for its token (and, at
    # time zero, for sound or silence), writes the next token's dimension.
    steps = [(START_OF_TRANSCRIPT, 0, ENGLISH), (ENGLISH, 0, TRANSCRIBE), (TRANSCRIBE, 0, TIME_ZERO),
             (TIME_ZERO, 1, words[0]), (TIME_ZERO, -1, END_OF_TEXT),
             (NO_TIMESTAMPS, 1, words[0]), (NO_TIMESTAMPS, -1, END_OF_TEXT)]
    steps += [(word, 0, following) for word, following in zip(words, words[1:] + [SENTENCE_END])]
    steps += [(SENTENCE_END, 0, END_OF_TEXT), (START_OF_PREVIOUS, 0, START_OF_TRANSCRIPT)]
    chain_dims = {**code, NO_TIMESTAMPS: len(chain), START_OF_PREVIOUS: len(chain) + 1}
    for token in (NO_TIMESTAMPS, START_OF_PREVIOUS):
        weights["model.decoder.embed_tokens.weight"][token, chain_dims[token]] = size
    assert len(chain_dims) < d and len(steps) <= sizes.ffn
    # The normed input is about 7.9 on the token's dimension alone and 5.6
    # on it and the gate together; around 0 elsewhere.
    sharpness, written = 10.0, 100.0
    for unit, (token, sound, following) in enumerate(steps):
        row = weights[prefix + "fc1.weight"][unit]
        row[chain_dims[token]] = sharpness
        if sound:
            row[gate] = sharpness * sound
        threshold = {0: 4.0, 1: 9.0, -1: 4.0}[sound]
        weights[prefix + "fc1.bias"][unit] = -sharpness * threshold
        weights[prefix + "fc2.weight"][chain_dims[following], unit] = written / sharpness
    return weights


# --- The same model as the project's TorchScript folders


class MelSpectrogram(nn.Module):
    def __init__(self, bands: int):
        super().__init__()
        self.bands = bands
        self.register_buffer("window", torch.hann_window(FFT_SIZE))
        self.register_buffer("filters", torch.from_numpy(mel_filters(bands)).float())

    def forward(self, inputs: Dict[str, torch.Tensor]) -> Dict[str, torch.Tensor]:
        spectrum = torch.stft(inputs["audio"], 400, 160, window=self.window, center=True,
                              pad_mode="reflect", return_complex=True)
        power = torch.view_as_real(spectrum[:, :-1]).square().sum(-1)  # bins × frames
        mel = torch.mm(self.filters, power)
        logs = torch.log10(torch.clamp(mel, min=1e-10))
        logs = torch.maximum(logs, logs.max() - 8.0)
        return {"melspectrogram_features": ((logs + 4.0) / 4.0).reshape(1, self.bands, 1, 3000)}


def head_by_head_attention(q: torch.Tensor, k: torch.Tensor, v: torch.Tensor, heads: int) -> torch.Tensor:
    """Rows of q attend to rows of k and v, one head at a time, in 2-D products."""
    size = q.shape[1] // heads
    scale = size ** -0.5
    outputs: List[torch.Tensor] = []
    for h in range(heads):
        columns = slice(h * size, (h + 1) * size)
        scores = torch.mm(q[:, columns] * scale, k[:, columns].t())
        outputs.append(torch.mm(torch.softmax(scores, dim=-1), v[:, columns]))
    return torch.cat(outputs, dim=1)


def linear(rows: int, columns: int, bias: bool = True) -> nn.Linear:
    return nn.Linear(columns, rows, bias=bias)


class EncoderBlock(nn.Module):
    def __init__(self, sizes: Sizes):
        super().__init__()
        d = sizes.width
        self.attention_norm = nn.LayerNorm(d)
        self.query, self.key, self.value, self.out = linear(d, d), linear(d, d, False), linear(d, d), linear(d, d)
        self.mlp_norm = nn.LayerNorm(d)
        self.fc1, self.fc2 = linear(sizes.ffn, d), linear(d, sizes.ffn)
        self.heads = sizes.heads

    def forward(self, x: torch.Tensor) -> torch.Tensor:  # frames × width
        y = self.attention_norm(x)
        x = x + self.out(head_by_head_attention(self.query(y), self.key(y), self.value(y), self.heads))
        return x + self.fc2(F.gelu(self.fc1(self.mlp_norm(x))))


class AudioEncoder(nn.Module):
    def __init__(self, sizes: Sizes):
        super().__init__()
        d = sizes.width
        self.conv1 = nn.Conv1d(sizes.bands, d, 3, padding=1)
        self.conv2 = nn.Conv1d(d, d, 3, stride=2, padding=1)
        self.register_buffer("positions", torch.zeros(ENCODER_FRAMES, d))
        self.blocks = nn.ModuleList([EncoderBlock(sizes) for _ in range(sizes.encoder_layers)])
        self.final_norm = nn.LayerNorm(d)
        self.bands, self.width = sizes.bands, d

    def forward(self, inputs: Dict[str, torch.Tensor]) -> Dict[str, torch.Tensor]:
        x = inputs["melspectrogram_features"].reshape(1, self.bands, 3000).float()
        x = F.gelu(self.conv2(F.gelu(self.conv1(x))))
        x = x[0].t() + self.positions
        for block in self.blocks:
            x = block(x)
        x = self.final_norm(x)
        return {"encoder_output_embeds": x.t().reshape(1, self.width, 1, 1500)}


def per_head_sum(products: torch.Tensor, heads: int) -> torch.Tensor:
    """Sums a width × n array of products within each head: heads × n."""
    return products.reshape(heads, products.shape[0] // heads, products.shape[1]).sum(1)


class DecoderBlock(nn.Module):
    def __init__(self, sizes: Sizes):
        super().__init__()
        d = sizes.width
        self.self_norm = nn.LayerNorm(d)
        self.self_query, self.self_key = linear(d, d), linear(d, d, False)
        self.self_value, self.self_out = linear(d, d), linear(d, d)
        self.cross_norm = nn.LayerNorm(d)
        self.cross_query, self.cross_key = linear(d, d), linear(d, d, False)
        self.cross_value, self.cross_out = linear(d, d), linear(d, d)
        self.mlp_norm = nn.LayerNorm(d)
        self.fc1, self.fc2 = linear(sizes.ffn, d), linear(d, sizes.ffn)
        self.scale = (d // sizes.heads) ** -0.5
        self.heads, self.width = sizes.heads, d

    def forward(self, x: torch.Tensor, keys: torch.Tensor, values: torch.Tensor, update: torch.Tensor,
                padding: torch.Tensor, audio: torch.Tensor):
        """x: width; keys, values: width × cache positions; update: 1 ×
        positions (1 at the current one); padding: 1 × positions; audio:
        width × frames. Gives the new x, this step's key and value and the
        heads' cross-attention (heads × frames)."""
        heads, width = self.heads, self.width
        size = width // heads
        y = self.self_norm(x)
        query = torch.mv(self.self_query.weight, y) + self.self_query.bias
        key = torch.mv(self.self_key.weight, y)
        value = torch.mv(self.self_value.weight, y) + self.self_value.bias
        keys = keys * (1.0 - update) + key.unsqueeze(1) * update
        values = values * (1.0 - update) + value.unsqueeze(1) * update
        weights = torch.softmax(per_head_sum(keys * query.unsqueeze(1), heads) * self.scale + padding, dim=-1)
        attended = (values.reshape(heads, size, -1) * weights.unsqueeze(1)).sum(2).reshape(width)
        x = x + torch.mv(self.self_out.weight, attended) + self.self_out.bias

        # Cross-attention without projecting every frame: a head's scores are
        # (K_h^T q_h) · audio and its output V_h (audio · weights).
        y = self.cross_norm(x)
        query = (torch.mv(self.cross_query.weight, y) + self.cross_query.bias) * self.scale
        folded: List[torch.Tensor] = []
        for h in range(heads):
            rows = slice(h * size, (h + 1) * size)
            folded.append(torch.mv(self.cross_key.weight[rows].t(), query[rows]))
        cross = torch.softmax(torch.mm(torch.stack(folded), audio), dim=-1)  # heads × frames
        mixed = torch.mm(cross, audio.t())  # heads × width
        attended_heads: List[torch.Tensor] = []
        for h in range(heads):
            attended_heads.append(torch.mv(self.cross_value.weight[h * size:(h + 1) * size], mixed[h]))
        attended = torch.cat(attended_heads) + self.cross_value.bias
        x = x + torch.mv(self.cross_out.weight, attended) + self.cross_out.bias

        y = F.gelu(torch.mv(self.fc1.weight, self.mlp_norm(x)) + self.fc1.bias)
        x = x + torch.mv(self.fc2.weight, y) + self.fc2.bias
        return x, key, value, cross


class TextDecoder(nn.Module):
    def __init__(self, sizes: Sizes):
        super().__init__()
        d = sizes.width
        self.token_embedding = nn.Embedding(VOCABULARY, d)
        self.positional_embedding = nn.Parameter(torch.zeros(TEXT_POSITIONS, d))
        self.blocks = nn.ModuleList([DecoderBlock(sizes) for _ in range(sizes.decoder_layers)])
        self.final_norm = nn.LayerNorm(d)
        self.alignment_layers = [layer for layer, _ in sizes.alignment_heads]
        self.alignment_heads = [head for _, head in sizes.alignment_heads]
        self.layers, self.width = sizes.decoder_layers, d

    def forward(self, inputs: Dict[str, torch.Tensor]) -> Dict[str, torch.Tensor]:
        token = inputs["input_ids"].long()
        position = inputs["cache_length"].long()
        key_cache = inputs["key_cache"].reshape(self.layers, self.width, 224).float()
        value_cache = inputs["value_cache"].reshape(self.layers, self.width, 224).float()
        update = inputs["kv_cache_update_mask"].float()
        padding = inputs["decoder_key_padding_mask"].float()
        audio = inputs["encoder_output_embeds"].reshape(self.width, 1500).float()

        x = (self.token_embedding(token) + self.positional_embedding.index_select(0, position))[0]
        keys: List[torch.Tensor] = []
        values: List[torch.Tensor] = []
        alignment = torch.zeros(1, 1500, dtype=x.dtype)
        layer = 0
        for block in self.blocks:
            x, key, value, cross = block(x, key_cache[layer], value_cache[layer], update, padding, audio)
            keys.append(key)
            values.append(value)
            for i in range(len(self.alignment_layers)):
                if self.alignment_layers[i] == layer:
                    alignment = alignment + cross[self.alignment_heads[i]].unsqueeze(0)
            layer += 1
        x = self.final_norm(x)
        logits = torch.mv(self.token_embedding.weight, x)
        return {
            "logits": logits.reshape(1, 1, 51865),
            "key_cache_updates": torch.cat(keys, dim=0).reshape(1, self.layers * self.width, 1, 1),
            "value_cache_updates": torch.cat(values, dim=0).reshape(1, self.layers * self.width, 1, 1),
            "alignment_heads_weights": alignment / len(self.alignment_layers),
        }


def load_public_weights(encoder: AudioEncoder, decoder: TextDecoder, weights: Dict[str, torch.Tensor]):
    """Copies the public names into the TorchScript modules' own names."""
    def copy(target: torch.Tensor, name: str):
        target.copy_(weights[name])

    def copy_linear(module: nn.Linear, name: str):
        copy(module.weight, name + ".weight")
        if module.bias is not None:
            copy(module.bias, name + ".bias")

    def copy_norm(module: nn.LayerNorm, name: str):
        copy(module.weight, name + ".weight")
        copy(module.bias, name + ".bias")

    for conv in ("conv1", "conv2"):
        copy_linear(getattr(encoder, conv), "model.encoder." + conv)
    copy(encoder.positions, "model.encoder.embed_positions.weight")
    for n, block in enumerate(encoder.blocks):
        prefix = f"model.encoder.layers.{n}."
        copy_norm(block.attention_norm, prefix + "self_attn_layer_norm")
        for mine, theirs in [("query", "q_proj"), ("key", "k_proj"), ("value", "v_proj"), ("out", "out_proj")]:
            copy_linear(getattr(block, mine), prefix + "self_attn." + theirs)
        copy_norm(block.mlp_norm, prefix + "final_layer_norm")
        copy_linear(block.fc1, prefix + "fc1")
        copy_linear(block.fc2, prefix + "fc2")
    copy_norm(encoder.final_norm, "model.encoder.layer_norm")

    copy(decoder.token_embedding.weight, "model.decoder.embed_tokens.weight")
    copy(decoder.positional_embedding, "model.decoder.embed_positions.weight")
    for n, block in enumerate(decoder.blocks):
        prefix = f"model.decoder.layers.{n}."
        for kind, attention in [("self", "self_attn"), ("cross", "encoder_attn")]:
            copy_norm(getattr(block, kind + "_norm"), prefix + attention + "_layer_norm")
            for mine, theirs in [("query", "q_proj"), ("key", "k_proj"), ("value", "v_proj"), ("out", "out_proj")]:
                copy_linear(getattr(block, kind + "_" + mine), prefix + attention + "." + theirs)
        copy_norm(block.mlp_norm, prefix + "final_layer_norm")
        copy_linear(block.fc1, prefix + "fc1")
        copy_linear(block.fc2, prefix + "fc2")
    copy_norm(decoder.final_norm, "model.decoder.layer_norm")


def feature(name: str, shape: List[int], data_type: str = "float32"):
    return {"name": name, "dataType": data_type, "shape": shape}


def write_torchscript(root: str, sizes: Sizes, weights: Dict[str, torch.Tensor], audio: torch.Tensor):
    d, layers = sizes.width, sizes.decoder_layers
    mel_shape = [1, sizes.bands, 1, MEL_FRAMES]
    embeds_shape = [1, d, 1, ENCODER_FRAMES]
    cache_shape = [1, layers * d, 1, CACHE_POSITIONS]
    update_shape = [1, layers * d, 1, 1]
    encoder, decoder = AudioEncoder(sizes), TextDecoder(sizes)
    load_public_weights(encoder, decoder, weights)

    mel = write_model_folder(os.path.join(root, "MelSpectrogram.mlmodelc"), MelSpectrogram(sizes.bands),
                             [feature("audio", [WINDOW_SAMPLES])], [feature("melspectrogram_features", mel_shape)],
                             {"audio": audio})["melspectrogram_features"]
    embeds = write_model_folder(os.path.join(root, "AudioEncoder.mlmodelc"), encoder,
                                [feature("melspectrogram_features", mel_shape)],
                                [feature("encoder_output_embeds", embeds_shape)],
                                {"melspectrogram_features": mel})["encoder_output_embeds"]
    mask = torch.zeros(1, CACHE_POSITIONS, dtype=torch.int32)
    mask[0, 0] = 1
    padding = torch.full((1, CACHE_POSITIONS), -10000.0)
    padding[0, 0] = 0
    write_model_folder(os.path.join(root, "TextDecoder.mlmodelc"), decoder,
                       [feature("input_ids", [1], "int32"), feature("cache_length", [1], "int32"),
                        feature("key_cache", cache_shape), feature("value_cache", cache_shape),
                        feature("kv_cache_update_mask", [1, CACHE_POSITIONS], "int32"),
                        feature("encoder_output_embeds", embeds_shape),
                        feature("decoder_key_padding_mask", [1, CACHE_POSITIONS])],
                       [feature("logits", [1, 1, VOCABULARY]), feature("key_cache_updates", update_shape),
                        feature("value_cache_updates", update_shape),
                        feature("alignment_heads_weights", [1, ENCODER_FRAMES])],
                       {"input_ids": torch.tensor([50258], dtype=torch.int32),
                        "cache_length": torch.tensor([0], dtype=torch.int32),
                        "key_cache": torch.zeros(cache_shape), "value_cache": torch.zeros(cache_shape),
                        "kv_cache_update_mask": mask, "encoder_output_embeds": embeds,
                        "decoder_key_padding_mask": padding})


def test_signals(generator: np.random.Generator) -> Dict[str, np.ndarray]:
    seconds = np.arange(WINDOW_SAMPLES) / SAMPLE_RATE
    tone = 0.5 * np.sin(2 * np.pi * 440.0 * seconds[:12 * SAMPLE_RATE])  # 12 s, then the padding
    noise = 0.1 * generator.standard_normal(WINDOW_SAMPLES)
    return {"tone": tone.astype(np.float32), "noise": noise.astype(np.float32)}


def main():
    parser = argparse.ArgumentParser(description=__doc__.split("\n\n")[0])
    parser.add_argument("directory")
    parser.add_argument("--size", choices=sorted(SIZES), default="tiny")
    parser.add_argument("--seed", type=int, default=58)
    arguments = parser.parse_args()
    torch.set_grad_enabled(False)
    sizes = SIZES[arguments.size]
    root = arguments.directory

    weights = random_weights(sizes, torch.Generator().manual_seed(arguments.seed))
    if arguments.size == "turbo":
        write_checkpoint(os.path.join(root, "checkpoint-float16"), sizes, weights, torch.float16)
        print(root)
        return
    write_checkpoint(os.path.join(root, "checkpoint"), sizes, weights, torch.float32)
    write_checkpoint(os.path.join(root, "checkpoint-float16"), sizes, weights, torch.float16)

    signals = test_signals(np.random.default_rng(arguments.seed))
    os.makedirs(os.path.join(root, "mel"), exist_ok=True)
    for name, audio in signals.items():
        audio.tofile(os.path.join(root, "mel", name + ".audio"))
        for bands in (80, 128):
            log_mel(audio.astype(np.float64), bands).astype(np.float32).tofile(
                os.path.join(root, "mel", f"{name}-{bands}.mel"))
    padded = np.zeros(WINDOW_SAMPLES, dtype=np.float32)
    padded[:signals["tone"].size] = signals["tone"]
    write_torchscript(os.path.join(root, "torchscript"), sizes, weights, torch.from_numpy(padded))

    merges, words = sentence_merges()
    speaking = os.path.join(root, "speaking-checkpoint")
    write_checkpoint(speaking, sizes, speaking_weights(sizes, words), torch.float32)
    with open(os.path.join(speaking, "words.json"), "w") as file:
        json.dump({"sentence": SENTENCE, "merges": [list(pair) for pair in merges], "ids": words}, file, indent=1)
    print(root)


if __name__ == "__main__":
    main()
