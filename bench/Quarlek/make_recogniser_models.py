#!/usr/bin/python3
"""Builds the recogniser's three models at the base size, with random weights,
in the project's compiled-model format, for the recogniser benchmarks.

    /usr/bin/python3 bench/Quarlek/make_recogniser_models.py <models directory>

writes <models directory>/MelSpectrogram.mlmodelc, AudioEncoder.mlmodelc and
TextDecoder.mlmodelc (each model.pt, a TorchScript module whose forward maps
Dict[str, Tensor] to Dict[str, Tensor], and coremldata.bin, its description).
The weights are random: the figures they give are about time, not about what
was said.

Attention is written as 2-D products and broadcasts, never batched or 4-D
matrix products: on this libtorch those run about twenty times slower than a
loop of 2-D products.

Needs Debian's python3-torch (run it with /usr/bin/python3, not the first
python3 on PATH). The models are not committed; make them where the benchmark
reads them.
"""

import argparse
import math
import os
import sys
from typing import Dict, List

import torch
import torch.nn.functional as F
from torch import nn

sys.path.insert(0, os.path.join(os.path.dirname(os.path.abspath(__file__)), "..", "Support"))
from model_folder import write_model_folder  # noqa: E402

SAMPLE_RATE = 16000
WINDOW_SAMPLES = 480000  # 30 s
FFT_SIZE = 400
HOP = 160
MEL_BANDS = 80
MEL_FRAMES = 3000
ENCODER_FRAMES = 1500
WIDTH = 512
HEADS = 8
LAYERS = 6
VOCABULARY = 51865
TEXT_POSITIONS = 448
CACHE_POSITIONS = 224  # the decoder's token budget of one window
# (layer, head) pairs whose cross-attention is handed out for word timings.
ALIGNMENT_HEADS = [(3, 1), (4, 2), (4, 3), (4, 7), (5, 1), (5, 2), (5, 4), (5, 6)]


# --- Mel spectrogram: 80 log-mel bands of 400-sample frames every 160 samples


def mel_filters(bands: int, fft_size: int) -> torch.Tensor:
    """Triangular filters on the Slaney mel scale, area-normalised: bands × bins."""

    def hz_to_mel(hz: torch.Tensor) -> torch.Tensor:
        linear = hz / (200.0 / 3)
        logarithmic = 15.0 + torch.log(torch.clamp(hz, min=1e-10) / 1000.0) / (math.log(6.4) / 27.0)
        return torch.where(hz >= 1000.0, logarithmic, linear)

    def mel_to_hz(mel: torch.Tensor) -> torch.Tensor:
        linear = mel * (200.0 / 3)
        logarithmic = 1000.0 * torch.exp((math.log(6.4) / 27.0) * (mel - 15.0))
        return torch.where(mel >= 15.0, logarithmic, linear)

    bins = torch.linspace(0, SAMPLE_RATE / 2, fft_size // 2 + 1, dtype=torch.float64)
    edges = mel_to_hz(torch.linspace(0.0, float(hz_to_mel(torch.tensor(SAMPLE_RATE / 2.0))), bands + 2, dtype=torch.float64))
    widths = edges.diff()
    slopes = edges[:, None] - bins[None, :]
    rising = -slopes[:-2] / widths[:-1, None]
    falling = slopes[2:] / widths[1:, None]
    weights = torch.clamp(torch.minimum(rising, falling), min=0)
    weights *= (2.0 / (edges[2:] - edges[:-2]))[:, None]
    return weights.float()


class MelSpectrogram(nn.Module):
    def __init__(self):
        super().__init__()
        self.fft_size, self.hop, self.bands, self.frames = FFT_SIZE, HOP, MEL_BANDS, MEL_FRAMES
        self.register_buffer("window", torch.hann_window(FFT_SIZE))
        self.register_buffer("filters", mel_filters(MEL_BANDS, FFT_SIZE))

    def forward(self, inputs: Dict[str, torch.Tensor]) -> Dict[str, torch.Tensor]:
        spectrum = torch.stft(inputs["audio"], self.fft_size, self.hop, window=self.window, center=True,
                              pad_mode="reflect", return_complex=True)
        power = torch.view_as_real(spectrum[:, :-1]).square().sum(-1)  # bins × frames
        mel = torch.mm(self.filters, power)
        log_mel = torch.log10(torch.clamp(mel, min=1e-10))
        log_mel = torch.maximum(log_mel, log_mel.max() - 8.0)
        return {"melspectrogram_features": ((log_mel + 4.0) / 4.0).reshape(1, self.bands, 1, self.frames)}


# --- Audio encoder: two convolutions, sinusoidal positions, 6 pre-norm blocks


def sinusoids(length: int, channels: int) -> torch.Tensor:
    increment = math.log(10000) / (channels // 2 - 1)
    inverse = torch.exp(-increment * torch.arange(channels // 2))
    scaled = torch.arange(length)[:, None] * inverse[None, :]
    return torch.cat([torch.sin(scaled), torch.cos(scaled)], dim=1)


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


class EncoderBlock(nn.Module):
    def __init__(self):
        super().__init__()
        self.attention_norm = nn.LayerNorm(WIDTH)
        self.query = nn.Linear(WIDTH, WIDTH)
        self.key = nn.Linear(WIDTH, WIDTH, bias=False)
        self.value = nn.Linear(WIDTH, WIDTH)
        self.out = nn.Linear(WIDTH, WIDTH)
        self.mlp_norm = nn.LayerNorm(WIDTH)
        self.fc1 = nn.Linear(WIDTH, 4 * WIDTH)
        self.fc2 = nn.Linear(4 * WIDTH, WIDTH)
        self.heads = HEADS

    def forward(self, x: torch.Tensor) -> torch.Tensor:  # frames × width
        y = self.attention_norm(x)
        x = x + self.out(head_by_head_attention(self.query(y), self.key(y), self.value(y), self.heads))
        return x + self.fc2(F.gelu(self.fc1(self.mlp_norm(x))))


class AudioEncoder(nn.Module):
    def __init__(self):
        super().__init__()
        self.conv1 = nn.Conv1d(MEL_BANDS, WIDTH, 3, padding=1)
        self.conv2 = nn.Conv1d(WIDTH, WIDTH, 3, stride=2, padding=1)
        self.register_buffer("positions", sinusoids(ENCODER_FRAMES, WIDTH))
        self.blocks = nn.ModuleList([EncoderBlock() for _ in range(LAYERS)])
        self.final_norm = nn.LayerNorm(WIDTH)
        self.bands, self.frames, self.width, self.encoded_frames = MEL_BANDS, MEL_FRAMES, WIDTH, ENCODER_FRAMES

    def forward(self, inputs: Dict[str, torch.Tensor]) -> Dict[str, torch.Tensor]:
        x = inputs["melspectrogram_features"].reshape(1, self.bands, self.frames)
        x = F.gelu(self.conv2(F.gelu(self.conv1(x))))
        x = x[0].t() + self.positions
        for block in self.blocks:
            x = block(x)
        x = self.final_norm(x)
        return {"encoder_output_embeds": x.t().reshape(1, self.width, 1, self.encoded_frames)}


# --- Text decoder: one token per prediction against a key/value cache


def per_head_sum(products: torch.Tensor, heads: int) -> torch.Tensor:
    """Sums a width × n array of products within each head: heads × n."""
    return products.reshape(heads, products.shape[0] // heads, products.shape[1]).sum(1)


class DecoderBlock(nn.Module):
    def __init__(self):
        super().__init__()
        self.self_norm = nn.LayerNorm(WIDTH)
        self.self_query = nn.Linear(WIDTH, WIDTH)
        self.self_key = nn.Linear(WIDTH, WIDTH, bias=False)
        self.self_value = nn.Linear(WIDTH, WIDTH)
        self.self_out = nn.Linear(WIDTH, WIDTH)
        self.cross_norm = nn.LayerNorm(WIDTH)
        self.cross_query = nn.Linear(WIDTH, WIDTH)
        self.cross_key = nn.Linear(WIDTH, WIDTH, bias=False)
        self.cross_value = nn.Linear(WIDTH, WIDTH)
        self.cross_out = nn.Linear(WIDTH, WIDTH)
        self.mlp_norm = nn.LayerNorm(WIDTH)
        self.fc1 = nn.Linear(WIDTH, 4 * WIDTH)
        self.fc2 = nn.Linear(4 * WIDTH, WIDTH)
        self.scale = (WIDTH // HEADS) ** -0.5
        self.heads, self.width = HEADS, WIDTH

    def forward(self, x: torch.Tensor, keys: torch.Tensor, values: torch.Tensor, update: torch.Tensor,
                padding: torch.Tensor, audio: torch.Tensor):
        """x: width; keys, values: width × cache positions (this layer's
        cache); update: 1 × positions (1 at the current one); padding:
        1 × positions; audio: width × frames. Gives the new x, this step's
        key and value (width) and the heads' cross-attention (heads × frames).

        One token at a time, every projection is a matrix-vector product: as
        a one-row matrix product the BLAS would repack the whole weight."""
        heads = self.heads
        width = self.width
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

        # Cross-attention without projecting all frames: a head's scores are
        # (K_h^T q_h) · audio and its output is V_h (audio · weights), the
        # same numbers as projecting keys and values of every frame.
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
    def __init__(self):
        super().__init__()
        self.token_embedding = nn.Embedding(VOCABULARY, WIDTH)
        self.positional_embedding = nn.Parameter(torch.randn(TEXT_POSITIONS, WIDTH) * 0.01)
        self.blocks = nn.ModuleList([DecoderBlock() for _ in range(LAYERS)])
        self.final_norm = nn.LayerNorm(WIDTH)
        self.alignment_layers = [layer for layer, _ in ALIGNMENT_HEADS]
        self.alignment_heads = [head for _, head in ALIGNMENT_HEADS]
        self.layers, self.width, self.positions = LAYERS, WIDTH, CACHE_POSITIONS
        self.frames, self.vocabulary = ENCODER_FRAMES, VOCABULARY

    def forward(self, inputs: Dict[str, torch.Tensor]) -> Dict[str, torch.Tensor]:
        token = inputs["input_ids"].long()
        position = inputs["cache_length"].long()
        key_cache = inputs["key_cache"].reshape(self.layers, self.width, self.positions)
        value_cache = inputs["value_cache"].reshape(self.layers, self.width, self.positions)
        update = inputs["kv_cache_update_mask"].to(key_cache.dtype)
        padding = inputs["decoder_key_padding_mask"].to(key_cache.dtype)
        audio = inputs["encoder_output_embeds"].reshape(self.width, self.frames).to(key_cache.dtype)

        x = (self.token_embedding(token) + self.positional_embedding.index_select(0, position))[0]
        keys: List[torch.Tensor] = []
        values: List[torch.Tensor] = []
        alignment = torch.zeros(1, self.frames, dtype=x.dtype)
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
            "logits": logits.reshape(1, 1, self.vocabulary),
            "key_cache_updates": torch.cat(keys, dim=0).reshape(1, self.layers * self.width, 1, 1),
            "value_cache_updates": torch.cat(values, dim=0).reshape(1, self.layers * self.width, 1, 1),
            "alignment_heads_weights": alignment / len(self.alignment_layers),
        }


# --- Writing


def feature(name: str, shape: List[int], data_type: str = "float16"):
    return {"name": name, "dataType": data_type, "shape": shape}


def main():
    parser = argparse.ArgumentParser(description=__doc__.split("\n\n")[0])
    parser.add_argument("models_directory")
    parser.add_argument("--seed", type=int, default=27)
    arguments = parser.parse_args()
    torch.manual_seed(arguments.seed)
    torch.set_grad_enabled(False)
    root = arguments.models_directory

    mel_shape = [1, MEL_BANDS, 1, MEL_FRAMES]
    embeds_shape = [1, WIDTH, 1, ENCODER_FRAMES]
    cache_shape = [1, LAYERS * WIDTH, 1, CACHE_POSITIONS]
    update_shape = [1, LAYERS * WIDTH, 1, 1]

    audio = torch.randn(WINDOW_SAMPLES) * 0.1
    mel = write_model_folder(os.path.join(root, "MelSpectrogram.mlmodelc"), MelSpectrogram(),
                             [feature("audio", [WINDOW_SAMPLES], "float32")],
                             [feature("melspectrogram_features", mel_shape)],
                             {"audio": audio})["melspectrogram_features"]

    encoder = AudioEncoder()
    embeds = write_model_folder(os.path.join(root, "AudioEncoder.mlmodelc"), encoder,
                                [feature("melspectrogram_features", mel_shape)],
                                [feature("encoder_output_embeds", embeds_shape)],
                                {"melspectrogram_features": mel})["encoder_output_embeds"]

    mask = torch.zeros(1, CACHE_POSITIONS, dtype=torch.int32)
    mask[0, 0] = 1
    padding = torch.full((1, CACHE_POSITIONS), -10000.0)
    padding[0, 0] = 0
    write_model_folder(os.path.join(root, "TextDecoder.mlmodelc"), TextDecoder(),
                       [feature("input_ids", [1], "int32"),
                        feature("cache_length", [1], "int32"),
                        feature("key_cache", cache_shape),
                        feature("value_cache", cache_shape),
                        feature("kv_cache_update_mask", [1, CACHE_POSITIONS], "int32"),
                        feature("encoder_output_embeds", embeds_shape),
                        feature("decoder_key_padding_mask", [1, CACHE_POSITIONS])],
                       [feature("logits", [1, 1, VOCABULARY]),
                        feature("key_cache_updates", update_shape),
                        feature("value_cache_updates", update_shape),
                        feature("alignment_heads_weights", [1, ENCODER_FRAMES])],
                       {"input_ids": torch.tensor([50258], dtype=torch.int32),
                        "cache_length": torch.tensor([0], dtype=torch.int32),
                        "key_cache": torch.zeros(cache_shape),
                        "value_cache": torch.zeros(cache_shape),
                        "kv_cache_update_mask": mask,
                        "encoder_output_embeds": embeds,
                        "decoder_key_padding_mask": padding})
    print(root)


if __name__ == "__main__":
    main()
