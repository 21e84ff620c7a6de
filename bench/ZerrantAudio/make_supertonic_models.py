#!/usr/bin/python3
"""Writes the four Supertonic-3 models with random weights, in the
model-folder format of Platform/ML, for the Supertonic-3 benchmark.

    python3 bench/ZerrantAudio/make_supertonic_models.py <base folder>

writes <base folder>/supertonic-3/ with TextEncoder.mlmodelc,
DurationPredictor.mlmodelc, VectorEstimator.mlmodelc, Vocoder.mlmodelc,
tts.json (44 100 Hz, base chunk 512, compress factor 6, latent dimension 24)
and unicode_indexer.json (code point v to 1 + v mod 8191, U+0000 to
U+FFFF): the folder Supertonic3Manager loads with that base folder.

Shapes are the engine's own: 128 text ids and their mask, the styles
[1, 50, 256] and [1, 8, 16], the latent [1, 144, T], 3072 samples per latent
frame. The widths are ours, chosen for a compact on-device model of about
29 million parameters in all (the engine's description fixes only the
interfaces): characters embedded at width 256; a duration predictor of two
transformer layers; a text encoder of four layers with cross-attention to
the style; a vector estimator of six width-512 blocks (depthwise
convolution, feed forward, eight-head cross-attention to the text), run
once per denoising step; a vocoder upsampling by 8, 8, 8 and 6 with
conv_transpose1d. Attention runs head by head on 2-D products (the
runtime's operator list has no fused attention). The duration predictor
gives about 65 ms per code point of the tagged text, so the audio has a
natural length. Needs python3-torch; the models are not committed. Takes
a few seconds.
"""

import json
import math
import os
import sys
from typing import Dict, List

import torch
from torch import Tensor

sys.path.insert(0, os.path.join(os.path.dirname(os.path.abspath(__file__)), "..", "Support"))
from model_folder import write_model_folder  # noqa: E402
from make_g2p_models import Attention  # noqa: E402  (head by head; the mask is added to the scores)

VOCAB = 8192
TEXT = 128
WIDTH = 256
LATENT = 144


class TextLayer(torch.nn.Module):
    def __init__(self, cross: bool):
        super().__init__()
        self.norm1 = torch.nn.LayerNorm(WIDTH)
        self.attention = Attention(WIDTH, 4)
        self.has_cross = cross
        self.norm2 = torch.nn.LayerNorm(WIDTH)
        self.cross = Attention(WIDTH, 4)
        self.norm3 = torch.nn.LayerNorm(WIDTH)
        self.up = torch.nn.Linear(WIDTH, 4 * WIDTH)
        self.down = torch.nn.Linear(4 * WIDTH, WIDTH)

    def forward(self, x: Tensor, bias: Tensor, style: Tensor) -> Tensor:
        h = self.norm1(x)
        x = x + self.attention(h, h, bias)
        if self.has_cross:
            x = x + self.cross(self.norm2(x), style, torch.zeros(style.size(0)))
        return x + self.down(torch.nn.functional.gelu(self.up(self.norm3(x))))


class DurationPredictor(torch.nn.Module):
    def __init__(self):
        super().__init__()
        self.vocab = VOCAB
        self.width = WIDTH
        self.embedding = torch.nn.Embedding(VOCAB, WIDTH)
        self.layers = torch.nn.ModuleList([TextLayer(False) for _ in range(2)])
        self.hidden = torch.nn.Linear(WIDTH + 128, WIDTH)
        self.out = torch.nn.Linear(WIDTH, 1)

    def forward(self, inputs: Dict[str, Tensor]) -> Dict[str, Tensor]:
        x = self.embedding(inputs["text_ids"][0].long().clamp(0, self.vocab - 1))
        mask = inputs["text_mask"][0, 0]
        bias = (1.0 - mask) * -10000.0
        none = torch.zeros(1, self.width)
        for layer in self.layers:
            x = layer(x, bias, none)
        count = mask.sum()
        pooled = (x * mask.unsqueeze(1)).sum(0) / count.clamp(min=1.0)
        h = torch.cat([pooled, inputs["style_dp"].reshape(-1)], 0)
        rate = torch.tanh(self.out(torch.nn.functional.gelu(self.hidden(h))))
        return {"duration": (count * 0.065 * (1.0 + 0.1 * rate)).reshape(1)}


class TextEncoder(torch.nn.Module):
    def __init__(self):
        super().__init__()
        self.vocab = VOCAB
        self.width = WIDTH
        self.embedding = torch.nn.Embedding(VOCAB, WIDTH)
        self.layers = torch.nn.ModuleList([TextLayer(True) for _ in range(4)])

    def forward(self, inputs: Dict[str, Tensor]) -> Dict[str, Tensor]:
        x = self.embedding(inputs["text_ids"][0].long().clamp(0, self.vocab - 1))
        mask = inputs["text_mask"][0, 0]
        bias = (1.0 - mask) * -10000.0
        style = inputs["style_ttl"][0]
        for layer in self.layers:
            x = layer(x, bias, style)
        return {"text_emb": (x * mask.unsqueeze(1)).transpose(0, 1).unsqueeze(0).contiguous()}


class EstimatorBlock(torch.nn.Module):
    def __init__(self, d: int):
        super().__init__()
        self.depthwise = torch.nn.Conv1d(d, d, 5, padding=2, groups=d)
        self.norm1 = torch.nn.LayerNorm(d)
        self.up = torch.nn.Linear(d, 2 * d)
        self.down = torch.nn.Linear(2 * d, d)
        self.norm2 = torch.nn.LayerNorm(d)
        self.cross = Attention(d, 8)

    def forward(self, x: Tensor, text: Tensor, text_bias: Tensor, condition: Tensor) -> Tensor:
        """x [d, T]; text [128, d]."""
        x = x + self.depthwise(x.unsqueeze(0))[0]
        h = x.transpose(0, 1) + condition
        h = h + self.down(torch.nn.functional.gelu(self.up(self.norm1(h))))
        h = h + self.cross(self.norm2(h), text, text_bias)
        return h.transpose(0, 1)


class VectorEstimator(torch.nn.Module):
    def __init__(self):
        super().__init__()
        d = 512
        self.d = d
        self.input = torch.nn.Conv1d(LATENT, d, 1)
        self.time = torch.nn.Linear(64, d)
        self.style = torch.nn.Linear(WIDTH, d)
        self.text = torch.nn.Linear(WIDTH, d)
        self.blocks = torch.nn.ModuleList([EstimatorBlock(d) for _ in range(6)])
        self.output = torch.nn.Conv1d(d, LATENT, 1)

    def forward(self, inputs: Dict[str, Tensor]) -> Dict[str, Tensor]:
        latent = inputs["noisy_latent"]
        mask = inputs["latent_mask"]
        text = self.text(inputs["text_emb"][0].transpose(0, 1))
        text_bias = (1.0 - inputs["text_mask"][0, 0]) * -10000.0
        t = inputs["current_step"] / inputs["total_step"].clamp(min=1.0)
        frequencies = torch.exp(torch.arange(32).float() * (-math.log(1000.0) / 32.0))
        angles = t * frequencies
        condition = self.time(torch.cat([torch.sin(angles), torch.cos(angles)], 0)) \
            + self.style(inputs["style_ttl"][0].mean(0))
        x = self.input(latent * mask)[0]
        for block in self.blocks:
            x = block(x, text, text_bias, condition)
        velocity = self.output(x.unsqueeze(0))
        step = 1.0 / inputs["total_step"].clamp(min=1.0)
        return {"denoised_latent": (latent + velocity * step) * mask}


class Vocoder(torch.nn.Module):
    def __init__(self):
        super().__init__()
        self.input = torch.nn.Conv1d(LATENT, 512, 7, padding=3)
        self.res1 = torch.nn.Conv1d(512, 512, 3, padding=1)
        self.res2 = torch.nn.Conv1d(512, 512, 3, padding=1)
        self.up1 = torch.nn.ConvTranspose1d(512, 256, 16, stride=8, padding=4)
        self.res3 = torch.nn.Conv1d(256, 256, 3, padding=1)
        self.up2 = torch.nn.ConvTranspose1d(256, 128, 16, stride=8, padding=4)
        self.up3 = torch.nn.ConvTranspose1d(128, 64, 16, stride=8, padding=4)
        self.up4 = torch.nn.ConvTranspose1d(64, 32, 12, stride=6, padding=3)
        self.output = torch.nn.Conv1d(32, 1, 7, padding=3)

    def forward(self, inputs: Dict[str, Tensor]) -> Dict[str, Tensor]:
        act = torch.nn.functional.leaky_relu
        x = act(self.input(inputs["latent"]), 0.1)
        x = x + self.res2(act(self.res1(x), 0.1))
        x = act(self.up1(x), 0.1)
        x = x + self.res3(act(x, 0.1))
        x = act(self.up2(x), 0.1)
        x = act(self.up3(x), 0.1)
        x = act(self.up4(x), 0.1)
        return {"wav": torch.tanh(self.output(x))[:, 0, :]}


def fixed(name: str, data_type: str, shape: List[int]) -> dict:
    return {"name": name, "dataType": data_type, "shape": shape}


def frames(name: str, channels: int) -> dict:
    return {"name": name, "dataType": "float32", "shape": [1, channels, 1],
            "shapeRanges": [[1, 1], [channels, channels], [1, -1]]}


def parameters(module: torch.nn.Module) -> int:
    return sum(p.numel() for p in module.parameters())


def main() -> None:
    if len(sys.argv) != 2:
        sys.exit(__doc__)
    torch.manual_seed(3)
    assets = os.path.join(sys.argv[1], "supertonic-3")
    os.makedirs(assets, exist_ok=True)

    ids = torch.randint(0, VOCAB, (1, TEXT), dtype=torch.int32)
    mask = torch.zeros(1, 1, TEXT)
    mask[:, :, :40] = 1.0
    style_ttl = torch.randn(1, 50, 256)
    style_dp = torch.randn(1, 8, 16)
    text_in = [fixed("text_ids", "int32", [1, TEXT]), fixed("text_mask", "float32", [1, 1, TEXT])]
    total = 0

    module = DurationPredictor()
    total += parameters(module)
    write_model_folder(os.path.join(assets, "DurationPredictor.mlmodelc"), module,
                       text_in + [fixed("style_dp", "float32", [1, 8, 16])], [fixed("duration", "float32", [1])],
                       {"text_ids": ids, "text_mask": mask, "style_dp": style_dp})

    module = TextEncoder()
    total += parameters(module)
    produced = write_model_folder(os.path.join(assets, "TextEncoder.mlmodelc"), module,
                                  text_in + [fixed("style_ttl", "float32", [1, 50, 256])],
                                  [fixed("text_emb", "float32", [1, WIDTH, TEXT])],
                                  {"text_ids": ids, "text_mask": mask, "style_ttl": style_ttl})

    module = VectorEstimator()
    total += parameters(module)
    write_model_folder(os.path.join(assets, "VectorEstimator.mlmodelc"), module,
                       [frames("noisy_latent", LATENT), fixed("text_emb", "float32", [1, WIDTH, TEXT]),
                        fixed("style_ttl", "float32", [1, 50, 256]), frames("latent_mask", 1),
                        fixed("text_mask", "float32", [1, 1, TEXT]), fixed("current_step", "float32", [1]),
                        fixed("total_step", "float32", [1])],
                       [frames("denoised_latent", LATENT)],
                       {"noisy_latent": torch.randn(1, LATENT, 1), "text_emb": produced["text_emb"],
                        "style_ttl": style_ttl, "latent_mask": torch.ones(1, 1, 1), "text_mask": mask,
                        "current_step": torch.zeros(1), "total_step": torch.full([1], 8.0)})

    module = Vocoder()
    total += parameters(module)
    write_model_folder(os.path.join(assets, "Vocoder.mlmodelc"), module, [frames("latent", LATENT)],
                       [{"name": "wav", "dataType": "float32", "shape": [1, 3072],
                         "shapeRanges": [[1, 1], [3072, -1]]}],
                       {"latent": torch.randn(1, LATENT, 1)})

    with open(os.path.join(assets, "tts.json"), "w") as file:
        json.dump({"ae": {"sample_rate": 44100, "base_chunk_size": 512},
                   "ttl": {"chunk_compress_factor": 6, "latent_dim": 24}}, file)
    with open(os.path.join(assets, "unicode_indexer.json"), "w") as file:
        json.dump([1 + v % (VOCAB - 1) for v in range(0x10000)], file)
    print(f"wrote {assets}: {total / 1e6:.1f} M parameters")


if __name__ == "__main__":
    main()
