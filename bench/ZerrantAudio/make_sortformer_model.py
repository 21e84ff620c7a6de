#!/usr/bin/python3
"""Writes a streaming speaker-diarization model folder for the benchmark:
the real model's inputs, outputs, layer shapes and size (about 117 million
parameters) with random weights, in the model-folder format of Platform/ML
(model.pt, a TorchScript module taking and returning Dict[str, Tensor], and
coremldata.bin describing its features).

    /usr/bin/python3 bench/ZerrantAudio/make_sortformer_model.py OUTPUT_FOLDER

The folder written is OUTPUT_FOLDER/Sortformer_v2.1.mlmodelc. Run it with
Debian's python3-torch; the model is not committed.

Layout: a convolutional pre-encoder turns the chunk's 112 mel frames into 14
embeddings of 512; the speaker cache, the FIFO and those embeddings are
packed by their lengths into 242 frames; 17 conformer layers (512 wide, 8
heads, kernel 9), a projection to 192, 18 transformer layers (192 wide, 8
heads) and a sigmoid head give 4 speaker probabilities per frame. Layers are
stacked per kind and attention runs head by head on 2-D products, the form
the runtime computes fastest.
"""

import json
import math
import os
import sys
from typing import Dict, List

import torch
from torch import Tensor

CHUNK_FRAMES, MELS = 112, 128
SPKCACHE, FIFO, CHUNK_OUT = 188, 40, 14
FRAMES = SPKCACHE + FIFO + CHUNK_OUT
D, HEADS, FF, KERNEL, LAYERS = 512, 8, 2048, 9, 17
TD, THEADS, TFF, TLAYERS = 192, 8, 768, 18
SPEAKERS, CHANNELS = 4, 256


class Sortformer(torch.nn.Module):
    __constants__ = [name.lower() for name in ['SPKCACHE', 'FIFO', 'CHUNK_OUT', 'FRAMES', 'D', 'HEADS', 'KERNEL', 'LAYERS', 'TD', 'THEADS', 'TLAYERS', 'CHANNELS', 'MELS']]

    def __init__(self):
        super().__init__()
        for name in self.__constants__:
            setattr(self, name, globals()[name.upper()])
        generator = torch.Generator().manual_seed(1)

        def random(shape: List[int], fan_in: int) -> torch.nn.Parameter:
            values = torch.randn(*shape, generator=generator) / math.sqrt(fan_in)
            return torch.nn.Parameter(values, requires_grad=False)

        def weight(*shape: int) -> torch.nn.Parameter:  # [..., out, in]
            return random(list(shape), shape[-1])

        def conv(*shape: int) -> torch.nn.Parameter:  # [out, in, kh, kw]
            return random(list(shape), math.prod(shape[1:]))

        def zeros(*shape: int) -> torch.nn.Parameter:
            return torch.nn.Parameter(torch.zeros(*shape), requires_grad=False)

        def ones(*shape: int) -> torch.nn.Parameter:
            return torch.nn.Parameter(torch.ones(*shape), requires_grad=False)

        # Pre-encoder: three stride-2 convolutions (the last two depthwise
        # then pointwise), then a linear layer: 112 x 128 -> 14 x 512.
        self.pre_conv1_w, self.pre_conv1_b = conv(CHANNELS, 1, 3, 3), zeros(CHANNELS)
        self.pre_dw2_w, self.pre_dw2_b = conv(CHANNELS, 1, 3, 3), zeros(CHANNELS)
        self.pre_pw2_w, self.pre_pw2_b = conv(CHANNELS, CHANNELS, 1, 1), zeros(CHANNELS)
        self.pre_dw3_w, self.pre_dw3_b = conv(CHANNELS, 1, 3, 3), zeros(CHANNELS)
        self.pre_pw3_w, self.pre_pw3_b = conv(CHANNELS, CHANNELS, 1, 1), zeros(CHANNELS)
        self.pre_out_w, self.pre_out_b = weight(D, CHANNELS * MELS // 8), zeros(D)

        # Conformer layers, stacked.
        L = LAYERS
        self.ff1_ln_w, self.ff1_ln_b = ones(L, D), zeros(L, D)
        self.ff1_w1, self.ff1_b1 = weight(L, FF, D), zeros(L, FF)
        self.ff1_w2, self.ff1_b2 = weight(L, D, FF), zeros(L, D)
        self.att_ln_w, self.att_ln_b = ones(L, D), zeros(L, D)
        self.att_qkv_w, self.att_qkv_b = weight(L, 3 * D, D), zeros(L, 3 * D)
        # Relative positions: a table of 2 x 242 - 1 positions, projected per
        # layer, with the two per-head biases.
        self.positions = random([2 * FRAMES - 1, D], 1)
        self.att_pos_w = weight(L, D, D)
        self.att_bias_u, self.att_bias_v = zeros(L, D), zeros(L, D)
        self.att_out_w, self.att_out_b = weight(L, D, D), zeros(L, D)
        self.conv_ln_w, self.conv_ln_b = ones(L, D), zeros(L, D)
        self.conv_pw1_w, self.conv_pw1_b = weight(L, 2 * D, D), zeros(L, 2 * D)
        self.conv_dw_w, self.conv_dw_b = random([L, D, 1, KERNEL], KERNEL), zeros(L, D)
        self.conv_bn_scale, self.conv_bn_shift = ones(L, D), zeros(L, D)
        self.conv_pw2_w, self.conv_pw2_b = weight(L, D, D), zeros(L, D)
        self.ff2_ln_w, self.ff2_ln_b = ones(L, D), zeros(L, D)
        self.ff2_w1, self.ff2_b1 = weight(L, FF, D), zeros(L, FF)
        self.ff2_w2, self.ff2_b2 = weight(L, D, FF), zeros(L, D)
        self.out_ln_w, self.out_ln_b = ones(L, D), zeros(L, D)

        self.proj_w, self.proj_b = weight(TD, D), zeros(TD)

        # Transformer layers (post-norm), stacked.
        T = TLAYERS
        self.t_qkv_w, self.t_qkv_b = weight(T, 3 * TD, TD), zeros(T, 3 * TD)
        self.t_out_w, self.t_out_b = weight(T, TD, TD), zeros(T, TD)
        self.t_ln1_w, self.t_ln1_b = ones(T, TD), zeros(T, TD)
        self.t_w1, self.t_b1 = weight(T, TFF, TD), zeros(T, TFF)
        self.t_w2, self.t_b2 = weight(T, TD, TFF), zeros(T, TD)
        self.t_ln2_w, self.t_ln2_b = ones(T, TD), zeros(T, TD)

        self.hidden_w, self.hidden_b = weight(TD, TD), zeros(TD)
        self.spk_w, self.spk_b = weight(SPEAKERS, TD), zeros(SPEAKERS)

    def attention(self, x: Tensor, qkv_w: Tensor, qkv_b: Tensor, out_w: Tensor, out_b: Tensor, width: int,
                  heads: int) -> Tensor:
        qkv = torch.addmm(qkv_b, x, qkv_w.t())
        size = width // heads
        scale = 1.0 / math.sqrt(size)
        outputs: List[Tensor] = []
        for head in range(heads):
            q = qkv[:, head * size:(head + 1) * size]
            k = qkv[:, width + head * size:width + (head + 1) * size]
            v = qkv[:, 2 * width + head * size:2 * width + (head + 1) * size]
            outputs.append(torch.mm(torch.softmax(torch.mm(q, k.t()) * scale, -1), v))
        return torch.addmm(out_b, torch.cat(outputs, 1), out_w.t())

    def relative_attention(self, x: Tensor, i: int) -> Tensor:
        qkv = torch.addmm(self.att_qkv_b[i], x, self.att_qkv_w[i].t())
        pos = torch.mm(self.positions, self.att_pos_w[i].t())  # [483, 512]
        size = self.d // self.heads
        scale = 1.0 / math.sqrt(size)
        outputs: List[Tensor] = []
        for head in range(self.heads):
            q = qkv[:, head * size:(head + 1) * size]
            k = qkv[:, self.d + head * size:self.d + (head + 1) * size]
            v = qkv[:, 2 * self.d + head * size:2 * self.d + (head + 1) * size]
            p = pos[:, head * size:(head + 1) * size]
            content = torch.mm(q + self.att_bias_u[i, head * size:(head + 1) * size], k.t())
            position = torch.mm(q + self.att_bias_v[i, head * size:(head + 1) * size], p.t())
            scores = (content + position[:, self.frames - 1:]) * scale
            outputs.append(torch.mm(torch.softmax(scores, -1), v))
        return torch.addmm(self.att_out_b[i], torch.cat(outputs, 1), self.att_out_w[i].t())

    def feed_forward(self, x: Tensor, ln_w: Tensor, ln_b: Tensor, w1: Tensor, b1: Tensor, w2: Tensor,
                     b2: Tensor) -> Tensor:
        h = torch.layer_norm(x, [self.d], ln_w, ln_b, 1e-5)
        return torch.addmm(b2, torch.nn.functional.silu(torch.addmm(b1, h, w1.t())), w2.t())

    def pre_encode(self, chunk: Tensor) -> Tensor:
        x = chunk.unsqueeze(1)  # [1, 1, 112, 128]
        x = torch.relu(torch.conv2d(x, self.pre_conv1_w, self.pre_conv1_b, [2, 2], [1, 1]))
        x = torch.conv2d(x, self.pre_dw2_w, self.pre_dw2_b, [2, 2], [1, 1], [1, 1], self.channels)
        x = torch.relu(torch.conv2d(x, self.pre_pw2_w, self.pre_pw2_b))
        x = torch.conv2d(x, self.pre_dw3_w, self.pre_dw3_b, [2, 2], [1, 1], [1, 1], self.channels)
        x = torch.relu(torch.conv2d(x, self.pre_pw3_w, self.pre_pw3_b))  # [1, 256, 14, 16]
        x = x[0].permute(1, 0, 2).reshape(self.chunk_out, self.channels * self.mels // 8)
        return torch.addmm(self.pre_out_b, x, self.pre_out_w.t())  # [14, 512]

    def forward(self, inputs: Dict[str, Tensor]) -> Dict[str, Tensor]:
        chunk_length = int(inputs["chunk_lengths"][0])
        spkcache_length = min(max(int(inputs["spkcache_lengths"][0]), 0), self.spkcache)
        fifo_length = min(max(int(inputs["fifo_lengths"][0]), 0), self.fifo)
        embs = self.pre_encode(inputs["chunk"])
        embs_length = min(max((chunk_length + 7) // 8, 0), self.chunk_out)

        # Valid cache, self.fifo and chunk frames first, zeros after them.
        used = spkcache_length + fifo_length + embs_length
        x = torch.cat([inputs["spkcache"][0, :spkcache_length], inputs["fifo"][0, :fifo_length],
                       embs[:embs_length], torch.zeros(self.frames - used, self.d)], 0)

        for i in range(self.layers):
            x = x + 0.5 * self.feed_forward(x, self.ff1_ln_w[i], self.ff1_ln_b[i], self.ff1_w1[i], self.ff1_b1[i],
                                            self.ff1_w2[i], self.ff1_b2[i])
            h = torch.layer_norm(x, [self.d], self.att_ln_w[i], self.att_ln_b[i], 1e-5)
            x = x + self.relative_attention(h, i)
            h = torch.layer_norm(x, [self.d], self.conv_ln_w[i], self.conv_ln_b[i], 1e-5)
            h = torch.nn.functional.glu(torch.addmm(self.conv_pw1_b[i], h, self.conv_pw1_w[i].t()), 1)
            h = torch.conv1d(h.t().unsqueeze(0), self.conv_dw_w[i], self.conv_dw_b[i], [1],
                             [self.kernel // 2], [1], self.d)[0].t()
            h = torch.nn.functional.silu(h * self.conv_bn_scale[i] + self.conv_bn_shift[i])
            x = x + torch.addmm(self.conv_pw2_b[i], h, self.conv_pw2_w[i].t())
            x = x + 0.5 * self.feed_forward(x, self.ff2_ln_w[i], self.ff2_ln_b[i], self.ff2_w1[i], self.ff2_b1[i],
                                            self.ff2_w2[i], self.ff2_b2[i])
            x = torch.layer_norm(x, [self.d], self.out_ln_w[i], self.out_ln_b[i], 1e-5)

        x = torch.addmm(self.proj_b, x, self.proj_w.t())
        for i in range(self.tlayers):
            x = torch.layer_norm(x + self.attention(x, self.t_qkv_w[i], self.t_qkv_b[i], self.t_out_w[i],
                                                    self.t_out_b[i], self.td, self.theads),
                                 [self.td], self.t_ln1_w[i], self.t_ln1_b[i], 1e-5)
            f = torch.addmm(self.t_b2[i], torch.relu(torch.addmm(self.t_b1[i], x, self.t_w1[i].t())), self.t_w2[i].t())
            x = torch.layer_norm(x + f, [self.td], self.t_ln2_w[i], self.t_ln2_b[i], 1e-5)
        x = torch.relu(torch.addmm(self.hidden_b, x, self.hidden_w.t()))
        preds = torch.sigmoid(torch.addmm(self.spk_b, x, self.spk_w.t()))

        lengths = torch.full([1], embs_length, dtype=torch.int32)
        return {"speaker_preds_out": preds.unsqueeze(0), "chunk_pre_encoder_embs_out": embs.unsqueeze(0),
                "chunk_pre_encoder_lengths_out": lengths}


def feature(name: str, data_type: str, shape: List[int]) -> dict:
    return {"name": name, "dataType": data_type, "shape": shape}


def main() -> None:
    if len(sys.argv) != 2:
        sys.exit(__doc__)
    folder = os.path.join(sys.argv[1], "Sortformer_v2.1.mlmodelc")
    os.makedirs(folder, exist_ok=True)
    torch.set_grad_enabled(False)
    module = torch.jit.script(Sortformer().eval())
    # One call on full inputs, so a broken graph fails here and not in the benchmark.
    module({"chunk": torch.randn(1, CHUNK_FRAMES, MELS), "chunk_lengths": torch.tensor([CHUNK_FRAMES], dtype=torch.int32),
            "spkcache": torch.randn(1, SPKCACHE, D), "spkcache_lengths": torch.tensor([SPKCACHE], dtype=torch.int32),
            "fifo": torch.randn(1, FIFO, D), "fifo_lengths": torch.tensor([FIFO], dtype=torch.int32)})
    module.save(os.path.join(folder, "model.pt"))
    description = {
        "formatVersion": 1,
        "metadata": {"shortDescription": "Benchmark stand-in with random weights"},
        "inputs": [feature("chunk", "float32", [1, CHUNK_FRAMES, MELS]), feature("chunk_lengths", "int32", [1]),
                   feature("spkcache", "float32", [1, SPKCACHE, D]), feature("spkcache_lengths", "int32", [1]),
                   feature("fifo", "float32", [1, FIFO, D]), feature("fifo_lengths", "int32", [1])],
        "outputs": [feature("speaker_preds_out", "float32", [1, FRAMES, SPEAKERS]),
                    feature("chunk_pre_encoder_embs_out", "float32", [1, CHUNK_OUT, D]),
                    feature("chunk_pre_encoder_lengths_out", "int32", [1])],
    }
    with open(os.path.join(folder, "coremldata.bin"), "w") as out:
        json.dump(description, out, indent=2)
    parameters = sum(p.numel() for p in module.parameters())
    print(f"{folder}: {parameters / 1e6:.1f} million parameters")


if __name__ == "__main__":
    main()
