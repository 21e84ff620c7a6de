#!/usr/bin/python3
"""Writes the Cohere and Qwen3 encoder-decoder recognisers' models at their
real shapes, with random weights, in the model-folder format of Platform/ML,
for the encoder-decoder benchmark.

    /usr/bin/python3 bench/ZerrantAudio/make_encoder_decoder_models.py <dir> [--cohere-encoder-layers 12]

writes
- <dir>/cohere/: cohere_encoder.mlmodelc, cohere_decoder_cache_external_v2.mlmodelc
  (float32 caches) and vocab.json;
- <dir>/cohere-float16/: cohere_decoder_cache_external_v2.mlmodelc with the
  same module, its caches and masks declared float16;
- <dir>/qwen3/: qwen3_asr_audio_encoder_v2.mlmodelc,
  qwen3_asr_decoder_stateful.mlmodelc, qwen3_asr_embeddings.bin (the real
  311 164 936 bytes) and vocab.json.

The weights are random: the figures they give are about time and memory,
not about what was said. The end tokens' logits carry a large negative bias,
so decoding runs to its budget, except that the Qwen3 decoder ends a
transcript at a speech-like length of 3 tokens per 10 prompt positions
(about 4 per second of audio): a 30-s piece still fills the cache's 107
free positions, while a streaming pass over a few seconds stops early, as
it would on speech, instead of decoding 470 tokens.

- Cohere encoder: "input_features" [1, 128, 3500] and "feature_length" to
  "hidden_states" [1, 438, 16384]: three stride-2 convolutions, conformer
  layers of width 1280 (8 heads, feed forward 5120, kernel 9), a projection
  to the decoder's width 1024, then each decoder layer's cross-attention
  keys and values (8 layers x 2 x 1024), made once per window so that a
  decoding step does not project 438 positions again in every layer. The real model has 48 layers (about 7 GB in
  float32); the default here is 12, since the benchmark measures the decoding
  loop and a 7-GB encoder does not fit beside other work on a 24-GB machine.
- Cohere decoder: one token per call ("input_id", "position_id",
  "encoder_hidden_states", the two masks, the 16 caches [1, 8, 108, 128]) to
  "logits" [1, 1, 16384] and the 16 updated caches: 8 layers of 1024 (8
  heads of 128, self- and cross-attention, feed forward 4096). The updated
  caches are new tensors, so they come back without a copy.
- Qwen3 audio encoder: "mel_input" [1, 128, 100] to "audio_features"
  [1, 13, 1024]: three stride-2 convolutions, 18 layers of 896 (14 heads,
  feed forward 3584), a projection to 1024.
- Qwen3 decoder: stateful, "hidden_states" [1, N, 1024], "position_cos" and
  "position_sin" [1, N, 128], "attention_mask" [1, 1, N, L] to "logits"
  [1, 1, 151936] of the last position; 28 layers of 1024 (16 query heads and
  8 key-value heads of 128, feed forward 3072); the key-value cache is the
  states "key_cache" and "value_cache" [28, 8, 512, 128], written in place
  at positions L - N ... L - 1, and "prompt_length" [1] holds the prefill's N.

Layers are stacked per kind and attention runs head by head on 2-D products,
the form the runtime computes fastest. Needs Debian's python3-torch (run it
with /usr/bin/python3); the models are not committed. With the default 12
encoder layers it takes about a minute and 3.5 GB of memory at its peak, and
about 6.5 GB of disk.
"""

import argparse
import gc
import json
import math
import os
import random
import shutil
import struct
import sys
from typing import Dict, List, Optional

import numpy
import torch
from torch import Tensor

sys.path.insert(0, os.path.join(os.path.dirname(os.path.abspath(__file__)), "..", "Support"))
from model_folder import write_model_folder  # noqa: E402

MELS = 128

# Cohere
C_FRAMES, C_POSITIONS = 3500, 438  # 3500 -> 1750 -> 875 -> 438
C_CHANNELS = 256
C_ED, C_EHEADS, C_EFF, C_KERNEL = 1280, 8, 5120, 9
C_D, C_HEADS, C_HEAD_DIM, C_FF, C_LAYERS = 1024, 8, 128, 4096, 8
C_CACHE, C_VOCABULARY, C_EOS = 108, 16384, 3
C_CROSS = C_LAYERS * 2 * C_D  # the encoder's output: each decoder layer's cross-attention keys and values

# Qwen3
Q_WINDOW, Q_TOKENS = 100, 13  # 100 -> 50 -> 25 -> 13
Q_CHANNELS = 480
Q_ED, Q_EHEADS, Q_EFF, Q_ELAYERS = 896, 14, 3584, 18
Q_D, Q_HEADS, Q_KV_HEADS, Q_HEAD_DIM, Q_FF, Q_LAYERS = 1024, 16, 8, 128, 3072, 28
Q_CACHE, Q_VOCABULARY = 512, 151936
Q_EOS = [151643, 151645]


class Weights:
    """Random parameters from one seeded generator."""

    def __init__(self, seed: int):
        self.generator = torch.Generator().manual_seed(seed)

    def random(self, shape: List[int], fan_in: int) -> torch.nn.Parameter:
        values = torch.randn(*shape, generator=self.generator) / math.sqrt(fan_in)
        return torch.nn.Parameter(values, requires_grad=False)

    def linear(self, *shape: int) -> torch.nn.Parameter:  # [..., out, in]
        return self.random(list(shape), shape[-1])

    def conv(self, *shape: int) -> torch.nn.Parameter:  # [out, in, k...]
        return self.random(list(shape), math.prod(shape[1:]))

    @staticmethod
    def constant(value: float, *shape: int) -> torch.nn.Parameter:
        return torch.nn.Parameter(torch.full(list(shape), float(value)), requires_grad=False)


def sinusoids(count: int, width: int) -> Tensor:
    positions = torch.arange(count, dtype=torch.float32)[:, None]
    rates = torch.exp(torch.arange(0, width, 2, dtype=torch.float32) * (-math.log(10000.0) / width))
    table = torch.zeros(count, width)
    table[:, 0::2] = torch.sin(positions * rates)
    table[:, 1::2] = torch.cos(positions * rates)
    return table


def end_bias(count: int, ends: List[int]) -> Tensor:
    bias = torch.zeros(count)
    bias[ends] = -10000.0
    return bias


# --- Cohere encoder


class CohereEncoder(torch.nn.Module):
    __constants__ = ["d", "heads", "kernel", "layers", "channels"]

    def __init__(self, seed: int, layers: int):
        super().__init__()
        self.d, self.heads, self.kernel, self.layers, self.channels = C_ED, C_EHEADS, C_KERNEL, layers, C_CHANNELS
        w = Weights(seed)
        L, D, F = layers, C_ED, C_EFF
        self.sub1_w, self.sub1_b = w.conv(C_CHANNELS, 1, 3, 3), w.constant(0, C_CHANNELS)
        self.sub2_dw, self.sub2_pw = w.conv(C_CHANNELS, 1, 3, 3), w.conv(C_CHANNELS, C_CHANNELS, 1, 1)
        self.sub3_dw, self.sub3_pw = w.conv(C_CHANNELS, 1, 3, 3), w.conv(C_CHANNELS, C_CHANNELS, 1, 1)
        self.sub_out_w, self.sub_out_b = w.linear(D, C_CHANNELS * MELS // 8), w.constant(0, D)
        self.ff1_ln, self.ff1_w1, self.ff1_w2 = w.constant(1, L, D), w.linear(L, F, D), w.linear(L, D, F)
        self.att_ln, self.att_qkv, self.att_out = w.constant(1, L, D), w.linear(L, 3 * D, D), w.linear(L, D, D)
        self.conv_ln, self.conv_pw1 = w.constant(1, L, D), w.linear(L, 2 * D, D)
        self.conv_dw, self.conv_pw2 = w.random([L, D, 1, C_KERNEL], C_KERNEL), w.linear(L, D, D)
        self.ff2_ln, self.ff2_w1, self.ff2_w2 = w.constant(1, L, D), w.linear(L, F, D), w.linear(L, D, F)
        self.out_ln = w.constant(1, L, D)
        self.project = w.linear(C_D, D)
        # Each decoder layer's cross-attention keys and values, made once per window.
        self.cross_kv = w.linear(C_LAYERS * 2 * C_D, C_D)
        self.register_buffer("positions", sinusoids(C_POSITIONS, D))

    def subsample(self, mel: Tensor) -> Tensor:
        x = mel.unsqueeze(1).transpose(2, 3)  # [1, 1, frames, 128]
        x = torch.relu(torch.conv2d(x, self.sub1_w, self.sub1_b, [2, 2], [1, 1]))
        x = torch.conv2d(x, self.sub2_dw, None, [2, 2], [1, 1], [1, 1], self.channels)
        x = torch.relu(torch.conv2d(x, self.sub2_pw))
        x = torch.conv2d(x, self.sub3_dw, None, [2, 2], [1, 1], [1, 1], self.channels)
        x = torch.relu(torch.conv2d(x, self.sub3_pw))  # [1, 256, 438, 16]
        x = x[0].permute(1, 0, 2).reshape(x.shape[2], x.shape[1] * x.shape[3])
        return torch.addmm(self.sub_out_b, x, self.sub_out_w.t())

    def attention(self, x: Tensor, key_mask: Tensor, i: int) -> Tensor:
        qkv = torch.mm(x, self.att_qkv[i].t())
        size = self.d // self.heads
        outputs: List[Tensor] = []
        for head in range(self.heads):
            lo, hi = head * size, (head + 1) * size
            scores = torch.mm(qkv[:, lo:hi], qkv[:, self.d + lo:self.d + hi].t()) / math.sqrt(size)
            scores = scores.masked_fill(key_mask, -10000.0)
            outputs.append(torch.mm(torch.softmax(scores, -1), qkv[:, 2 * self.d + lo:2 * self.d + hi]))
        return torch.mm(torch.cat(outputs, 1), self.att_out[i].t())

    def forward(self, inputs: Dict[str, Tensor]) -> Dict[str, Tensor]:
        x = self.subsample(inputs["input_features"]) + self.positions
        frames = x.shape[0]
        valid = inputs["feature_length"].to(torch.int64)
        for _ in range(3):
            valid = torch.div(valid + 1, 2, rounding_mode="floor")
        key_mask = (torch.arange(frames) >= torch.clamp(valid, 1, frames)).unsqueeze(0)
        for i in range(self.layers):
            h = torch.layer_norm(x, [self.d], self.ff1_ln[i], None, 1e-5)
            x = x + 0.5 * torch.mm(torch.nn.functional.silu(torch.mm(h, self.ff1_w1[i].t())), self.ff1_w2[i].t())
            x = x + self.attention(torch.layer_norm(x, [self.d], self.att_ln[i], None, 1e-5), key_mask, i)
            h = torch.layer_norm(x, [self.d], self.conv_ln[i], None, 1e-5)
            h = torch.nn.functional.glu(torch.mm(h, self.conv_pw1[i].t()), 1)
            h = torch.conv1d(h.t().unsqueeze(0), self.conv_dw[i], None, [1], [self.kernel // 2], [1], self.d)[0].t()
            x = x + torch.mm(torch.nn.functional.silu(h), self.conv_pw2[i].t())
            h = torch.layer_norm(x, [self.d], self.ff2_ln[i], None, 1e-5)
            x = x + 0.5 * torch.mm(torch.nn.functional.silu(torch.mm(h, self.ff2_w1[i].t())), self.ff2_w2[i].t())
            x = torch.layer_norm(x, [self.d], self.out_ln[i], None, 1e-5)
        return {"hidden_states": torch.mm(torch.mm(x, self.project.t()), self.cross_kv.t()).unsqueeze(0)}


# --- Cohere decoder


class CohereDecoder(torch.nn.Module):
    __constants__ = ["d", "heads", "head_dim", "layers", "cache"]

    def __init__(self, seed: int):
        super().__init__()
        self.d, self.heads, self.head_dim, self.layers, self.cache = C_D, C_HEADS, C_HEAD_DIM, C_LAYERS, C_CACHE
        w = Weights(seed)
        L, D = C_LAYERS, C_D
        self.embedding = w.random([C_VOCABULARY, D], 1)
        self.register_buffer("positions", sinusoids(C_CACHE, D))
        self.self_ln, self.self_qkv, self.self_out = w.constant(1, L, D), w.linear(L, 3 * D, D), w.linear(L, D, D)
        self.cross_ln, self.cross_q = w.constant(1, L, D), w.linear(L, D, D)
        self.cross_out = w.linear(L, D, D)
        self.ff_ln, self.ff_w1, self.ff_w2 = w.constant(1, L, D), w.linear(L, C_FF, D), w.linear(L, D, C_FF)
        self.out_ln, self.out_w = w.constant(1, D), w.linear(C_VOCABULARY, D)
        self.register_buffer("out_b", end_bias(C_VOCABULARY, [C_EOS]))

    def attend(self, q: Tensor, k: Tensor, v: Tensor, mask: Tensor) -> Tensor:
        """q [1, D]; k and v [heads, T, head_dim]; mask [T]."""
        outputs: List[Tensor] = []
        for head in range(self.heads):
            qh = q[:, head * self.head_dim:(head + 1) * self.head_dim]
            scores = torch.mm(qh, k[head].t()) / math.sqrt(self.head_dim) + mask
            outputs.append(torch.mm(torch.softmax(scores, -1), v[head]))
        return torch.cat(outputs, 1)

    def forward(self, inputs: Dict[str, Tensor]) -> Dict[str, Tensor]:
        token = torch.clamp(inputs["input_id"].reshape(1).to(torch.int64), 0, self.embedding.shape[0] - 1)
        position = torch.clamp(inputs["position_id"].reshape(1).to(torch.int64), 0, self.cache - 1)
        x = self.embedding[token] + self.positions[position]  # [1, D]
        encoder = inputs["encoder_hidden_states"][0]  # [S, layers x (keys, values) x D]
        cross_mask = inputs["cross_attention_mask"].reshape(-1)
        self_mask = inputs["attention_mask"].reshape(-1)
        seen = self_mask.shape[0]  # 108 (v2), or position + 1 (v1)
        outputs: Dict[str, Tensor] = {}
        for i in range(self.layers):
            h = torch.layer_norm(x, [self.d], self.self_ln[i], None, 1e-5)
            qkv = torch.mm(h, self.self_qkv[i].t())
            k_new = qkv[:, self.d:2 * self.d].reshape(self.heads, 1, self.head_dim).unsqueeze(0)
            v_new = qkv[:, 2 * self.d:].reshape(self.heads, 1, self.head_dim).unsqueeze(0)
            k_cache = torch.index_copy(inputs["k_cache_" + str(i)], 2, position, k_new)
            v_cache = torch.index_copy(inputs["v_cache_" + str(i)], 2, position, v_new)
            outputs["k_cache_" + str(i) + "_out"] = k_cache
            outputs["v_cache_" + str(i) + "_out"] = v_cache
            attended = self.attend(qkv[:, :self.d], k_cache[0, :, :seen], v_cache[0, :, :seen], self_mask)
            x = x + torch.mm(attended, self.self_out[i].t())
            h = torch.layer_norm(x, [self.d], self.cross_ln[i], None, 1e-5)
            kv = encoder[:, 2 * i * self.d:(2 * i + 2) * self.d]
            k = kv[:, :self.d].reshape(-1, self.heads, self.head_dim).transpose(0, 1)
            v = kv[:, self.d:].reshape(-1, self.heads, self.head_dim).transpose(0, 1)
            attended = self.attend(torch.mm(h, self.cross_q[i].t()), k, v, cross_mask)
            x = x + torch.mm(attended, self.cross_out[i].t())
            h = torch.layer_norm(x, [self.d], self.ff_ln[i], None, 1e-5)
            x = x + torch.mm(torch.relu(torch.mm(h, self.ff_w1[i].t())), self.ff_w2[i].t())
        x = torch.layer_norm(x, [self.d], self.out_ln, None, 1e-5)
        outputs["logits"] = torch.addmm(self.out_b, x, self.out_w.t()).reshape(1, 1, -1)
        return outputs


# --- Qwen3 audio encoder


class Qwen3AudioEncoder(torch.nn.Module):
    __constants__ = ["d", "heads", "layers", "channels"]

    def __init__(self, seed: int):
        super().__init__()
        self.d, self.heads, self.layers, self.channels = Q_ED, Q_EHEADS, Q_ELAYERS, Q_CHANNELS
        w = Weights(seed)
        L, D, F = Q_ELAYERS, Q_ED, Q_EFF
        self.conv1 = w.conv(Q_CHANNELS, 1, 3, 3)
        self.conv2 = w.conv(Q_CHANNELS, Q_CHANNELS, 3, 3)
        self.conv3 = w.conv(Q_CHANNELS, Q_CHANNELS, 3, 3)
        self.conv_out = w.linear(D, Q_CHANNELS * 16)
        self.register_buffer("positions", sinusoids(Q_TOKENS, D))
        self.att_ln, self.att_ln_b = w.constant(1, L, D), w.constant(0, L, D)
        self.att_qkv, self.att_qkv_b = w.linear(L, 3 * D, D), w.constant(0, L, 3 * D)
        self.att_out, self.att_out_b = w.linear(L, D, D), w.constant(0, L, D)
        self.ff_ln, self.ff_ln_b = w.constant(1, L, D), w.constant(0, L, D)
        self.ff_w1, self.ff_b1 = w.linear(L, F, D), w.constant(0, L, F)
        self.ff_w2, self.ff_b2 = w.linear(L, D, F), w.constant(0, L, D)
        self.out_ln, self.out_ln_b = w.constant(1, D), w.constant(0, D)
        self.proj1, self.proj1_b = w.linear(D, D), w.constant(0, D)
        self.proj2, self.proj2_b = w.linear(Q_D, D), w.constant(0, Q_D)

    def forward(self, inputs: Dict[str, Tensor]) -> Dict[str, Tensor]:
        x = inputs["mel_input"].unsqueeze(1)  # [1, 1, 128, 100]
        x = torch.nn.functional.gelu(torch.conv2d(x, self.conv1, None, [2, 2], [1, 1]))
        x = torch.nn.functional.gelu(torch.conv2d(x, self.conv2, None, [2, 2], [1, 1]))
        x = torch.nn.functional.gelu(torch.conv2d(x, self.conv3, None, [2, 2], [1, 1]))  # [1, 480, 16, 13]
        x = x[0].permute(2, 0, 1).reshape(x.shape[3], x.shape[1] * x.shape[2])
        x = torch.mm(x, self.conv_out.t()) + self.positions
        size = self.d // self.heads
        for i in range(self.layers):
            h = torch.layer_norm(x, [self.d], self.att_ln[i], self.att_ln_b[i], 1e-5)
            qkv = torch.addmm(self.att_qkv_b[i], h, self.att_qkv[i].t())
            heads: List[Tensor] = []
            for head in range(self.heads):
                lo, hi = head * size, (head + 1) * size
                scores = torch.mm(qkv[:, lo:hi], qkv[:, self.d + lo:self.d + hi].t()) / math.sqrt(size)
                heads.append(torch.mm(torch.softmax(scores, -1), qkv[:, 2 * self.d + lo:2 * self.d + hi]))
            x = x + torch.addmm(self.att_out_b[i], torch.cat(heads, 1), self.att_out[i].t())
            h = torch.layer_norm(x, [self.d], self.ff_ln[i], self.ff_ln_b[i], 1e-5)
            h = torch.nn.functional.gelu(torch.addmm(self.ff_b1[i], h, self.ff_w1[i].t()))
            x = x + torch.addmm(self.ff_b2[i], h, self.ff_w2[i].t())
        x = torch.layer_norm(x, [self.d], self.out_ln, self.out_ln_b, 1e-5)
        x = torch.nn.functional.gelu(torch.addmm(self.proj1_b, x, self.proj1.t()))
        return {"audio_features": torch.addmm(self.proj2_b, x, self.proj2.t()).unsqueeze(0)}


# --- Qwen3 stateful decoder


def rms_norm(x: Tensor, weight: Tensor) -> Tensor:
    return x * torch.rsqrt(x.pow(2).mean(-1, keepdim=True) + 1e-6) * weight


class Qwen3Decoder(torch.nn.Module):
    __constants__ = ["d", "heads", "kv_heads", "head_dim", "layers", "ff"]

    def __init__(self, seed: int):
        super().__init__()
        self.d, self.heads, self.kv_heads, self.head_dim, self.layers = Q_D, Q_HEADS, Q_KV_HEADS, Q_HEAD_DIM, Q_LAYERS
        self.ff = Q_FF
        w = Weights(seed)
        L, D, H = Q_LAYERS, Q_D, Q_HEAD_DIM
        self.att_norm, self.q_norm, self.k_norm = w.constant(1, L, D), w.constant(1, L, H), w.constant(1, L, H)
        self.q_proj = w.linear(L, Q_HEADS * H, D)
        self.kv_proj = w.linear(L, 2 * Q_KV_HEADS * H, D)
        self.o_proj = w.linear(L, D, Q_HEADS * H)
        self.mlp_norm = w.constant(1, L, D)
        self.gate_up = w.linear(L, 2 * Q_FF, D)
        self.down = w.linear(L, D, Q_FF)
        self.final_norm = w.constant(1, D)
        self.lm_head = w.linear(Q_VOCABULARY, D)
        self.register_buffer("lm_bias", end_bias(Q_VOCABULARY, Q_EOS))
        ending = torch.zeros(Q_VOCABULARY)
        ending[Q_EOS[1]] = 20000.0
        self.register_buffer("ending", ending)

    def rotate(self, x: Tensor, cos: Tensor, sin: Tensor) -> Tensor:
        """x [heads, N, head_dim]; cos and sin [N, head_dim]."""
        half = self.head_dim // 2
        rotated = torch.cat([-x[:, :, half:], x[:, :, :half]], -1)
        return x * cos + rotated * sin

    def forward(self, inputs: Dict[str, Tensor]) -> Dict[str, Tensor]:
        x = inputs["hidden_states"][0]  # [N, D]
        cos, sin = inputs["position_cos"][0], inputs["position_sin"][0]
        mask = inputs["attention_mask"][0, 0]  # [N, L]
        key_cache, value_cache = inputs["key_cache"], inputs["value_cache"]  # [layers, kv heads, 512, head_dim]
        n, seen = x.shape[0], mask.shape[1]
        start = seen - n
        prompt = inputs["prompt_length"]
        if start == 0:
            prompt.fill_(n)
        group = self.heads // self.kv_heads
        scale = 1.0 / math.sqrt(self.head_dim)
        for i in range(self.layers):
            h = rms_norm(x, self.att_norm[i])
            q = torch.mm(h, self.q_proj[i].t()).reshape(n, self.heads, self.head_dim).transpose(0, 1)
            kv = torch.mm(h, self.kv_proj[i].t()).reshape(n, 2, self.kv_heads, self.head_dim)
            q = self.rotate(rms_norm(q, self.q_norm[i]), cos, sin)
            k = self.rotate(rms_norm(kv[:, 0].transpose(0, 1), self.k_norm[i]), cos, sin)
            key_cache[i].narrow(1, start, n).copy_(k)
            value_cache[i].narrow(1, start, n).copy_(kv[:, 1].transpose(0, 1))
            heads: List[Tensor] = []
            for head in range(self.heads):
                keys = key_cache[i, head // group, :seen]
                values = value_cache[i, head // group, :seen]
                scores = torch.mm(q[head], keys.t()) * scale + mask
                heads.append(torch.mm(torch.softmax(scores, -1), values))
            x = x + torch.mm(torch.cat(heads, 1), self.o_proj[i].t())
            gate_up = torch.mm(rms_norm(x, self.mlp_norm[i]), self.gate_up[i].t())
            x = x + torch.mm(torch.nn.functional.silu(gate_up[:, :self.ff]) * gate_up[:, self.ff:], self.down[i].t())
        last = rms_norm(x[n - 1:], self.final_norm)
        logits = torch.addmm(self.lm_bias, last, self.lm_head.t())
        # Speech-like lengths: the end token wins once 3 tokens per 10 prompt
        # positions are out (122 for the 405 of 30 s, past the cache's 107).
        ended = (10 * (seen - prompt) >= 3 * prompt).to(logits.dtype)
        return {"logits": (logits + ended * self.ending).reshape(1, 1, -1)}


# --- Vocabularies and the embedding table


def cohere_vocabulary(seed: int) -> Dict[str, str]:
    chooser = random.Random(seed)
    letters = "abcdefghijklmnopqrstuvwxyzéèàüöäñç"
    pieces = {"0": "<unk>", "1": "<|nospeech|>", "2": "<pad>", "3": "<|endoftext|>", "4": "<|startoftranscript|>"}
    for token in range(5, 255):
        pieces[str(token)] = f"<|control{token}|>"
    for byte in range(256):
        pieces[str(255 + byte)] = f"<0x{byte:02X}>"
    for token in range(511, C_VOCABULARY):
        text = "".join(chooser.choice(letters) for _ in range(chooser.randint(1, 7)))
        pieces[str(token)] = ("▁" if chooser.random() < 0.4 else "") + text
    return pieces


def byte_level_alphabet() -> List[str]:
    """The byte-level BPE characters of the 256 bytes."""
    printable = list(range(33, 127)) + list(range(161, 173)) + list(range(174, 256))
    characters, extra = {}, 256
    for byte in range(256):
        if byte in printable:
            characters[byte] = chr(byte)
        else:
            characters[byte] = chr(extra)
            extra += 1
    return [characters[byte] for byte in range(256)]


def qwen3_vocabulary(seed: int) -> Dict[str, int]:
    chooser = random.Random(seed)
    alphabet = byte_level_alphabet()
    letters = [alphabet[b] for b in b"abcdefghijklmnopqrstuvwxyz"] + ["Ã©", "Ã¼", "Ã¶"]
    space = alphabet[ord(" ")]
    pieces: Dict[str, int] = {}
    for byte in range(256):
        pieces[alphabet[byte]] = byte
    for token in range(256, 151643):
        while True:
            text = (space if chooser.random() < 0.4 else "") + "".join(
                chooser.choice(letters) for _ in range(chooser.randint(2, 8)))
            if text not in pieces:
                break
        pieces[text] = token
    for token in range(151643, Q_VOCABULARY):
        pieces[f"<|special_{token}|>"] = token
    return pieces


def write_embeddings(path: str, seed: int) -> None:
    generator = numpy.random.default_rng(seed)
    rows = 8192
    with open(path, "wb") as file:
        file.write(struct.pack("<II", Q_VOCABULARY, Q_D))
        for start in range(0, Q_VOCABULARY, rows):
            count = min(rows, Q_VOCABULARY - start)
            file.write((generator.standard_normal((count, Q_D), dtype=numpy.float32) * 0.05).astype("<f2").tobytes())
    assert os.path.getsize(path) == 8 + Q_VOCABULARY * Q_D * 2


# --- Writing


def feature(name: str, data_type: str, shape: List[int], ranges: Optional[List[List[int]]] = None) -> dict:
    described = {"name": name, "dataType": data_type, "shape": shape}
    if ranges:
        described["shapeRanges"] = ranges
    return described


def cohere_decoder_features(cache_type: str) -> tuple:
    cache = [1, C_HEADS, C_CACHE, C_HEAD_DIM]
    inputs = [feature("input_id", "int32", [1, 1]), feature("position_id", "int32", [1, 1]),
              feature("encoder_hidden_states", "float32", [1, C_POSITIONS, C_CROSS]),
              feature("cross_attention_mask", cache_type, [1, 1, 1, C_POSITIONS]),
              feature("attention_mask", cache_type, [1, 1, 1, C_CACHE])]
    outputs = [feature("logits", "float32", [1, 1, C_VOCABULARY])]
    for i in range(C_LAYERS):
        inputs += [feature(f"k_cache_{i}", cache_type, cache), feature(f"v_cache_{i}", cache_type, cache)]
        outputs += [feature(f"k_cache_{i}_out", cache_type, cache), feature(f"v_cache_{i}_out", cache_type, cache)]
    return inputs, outputs


def write_cohere(root: str, seed: int, encoder_layers: int) -> None:
    folder = os.path.join(root, "cohere")
    mel = torch.randn(1, MELS, C_FRAMES, generator=torch.Generator().manual_seed(seed))
    encoder = CohereEncoder(seed + 1, encoder_layers)
    produced = write_model_folder(
        os.path.join(folder, "cohere_encoder.mlmodelc"), encoder,
        [feature("input_features", "float32", [1, MELS, C_FRAMES]), feature("feature_length", "int32", [1])],
        [feature("hidden_states", "float32", [1, C_POSITIONS, C_CROSS])],
        {"input_features": mel, "feature_length": torch.tensor([C_FRAMES], dtype=torch.int32)})
    parameters = sum(p.numel() for p in encoder.parameters())
    del encoder
    gc.collect()
    print(f"{folder}: encoder of {encoder_layers} layers, {parameters / 1e6:.0f} million parameters", flush=True)

    decoder_name = "cohere_decoder_cache_external_v2.mlmodelc"
    cache = [1, C_HEADS, C_CACHE, C_HEAD_DIM]
    mask = torch.full([1, 1, 1, C_CACHE], -10000.0)
    mask[..., 0] = 0
    example = {"input_id": torch.tensor([[13764]], dtype=torch.int32), "position_id": torch.tensor([[0]], dtype=torch.int32),
               "encoder_hidden_states": produced["hidden_states"],
               "cross_attention_mask": torch.zeros(1, 1, 1, C_POSITIONS), "attention_mask": mask}
    for i in range(C_LAYERS):
        example[f"k_cache_{i}"] = torch.zeros(cache)
        example[f"v_cache_{i}"] = torch.zeros(cache)
    inputs, outputs = cohere_decoder_features("float32")
    write_model_folder(os.path.join(folder, decoder_name), CohereDecoder(seed + 2), inputs, outputs, example)
    with open(os.path.join(folder, "vocab.json"), "w", encoding="utf-8") as file:
        json.dump(cohere_vocabulary(seed), file, ensure_ascii=False)

    # The float16 decoder is the same module: the runtime computes float16
    # features in float32 and converts at the boundary.
    half = os.path.join(root, "cohere-float16", decoder_name)
    os.makedirs(half, exist_ok=True)
    shutil.copyfile(os.path.join(folder, decoder_name, "model.pt"), os.path.join(half, "model.pt"))
    inputs, outputs = cohere_decoder_features("float16")
    with open(os.path.join(half, "coremldata.bin"), "w") as file:
        json.dump({"formatVersion": 1, "metadata": {"shortDescription": "benchmark model, random weights"},
                   "inputs": inputs, "outputs": outputs}, file, indent=1)
    print(f"{folder}: decoder of {C_LAYERS} layers; float16 caches in {os.path.dirname(half)}", flush=True)


def write_qwen3(root: str, seed: int) -> None:
    folder = os.path.join(root, "qwen3")
    mel = torch.randn(1, MELS, Q_WINDOW, generator=torch.Generator().manual_seed(seed + 10))
    produced = write_model_folder(
        os.path.join(folder, "qwen3_asr_audio_encoder_v2.mlmodelc"), Qwen3AudioEncoder(seed + 11),
        [feature("mel_input", "float32", [1, MELS, Q_WINDOW])],
        [feature("audio_features", "float32", [1, Q_TOKENS, Q_D])], {"mel_input": mel})
    gc.collect()

    n = Q_TOKENS + 2
    hidden = torch.cat([produced["audio_features"], torch.randn(1, 2, Q_D) * 0.05], 1)
    angles = torch.arange(n, dtype=torch.float32)[:, None] / (1000000.0 ** (torch.arange(0, Q_HEAD_DIM, 2) / Q_HEAD_DIM))
    angles = torch.cat([angles, angles], 1).unsqueeze(0)
    causal = torch.triu(torch.full([n, n], -1e9), 1).reshape(1, 1, n, n)
    state = [Q_LAYERS, Q_KV_HEADS, Q_CACHE, Q_HEAD_DIM]
    example = {"hidden_states": hidden, "position_cos": torch.cos(angles), "position_sin": torch.sin(angles),
               "attention_mask": causal, "key_cache": torch.zeros(state), "value_cache": torch.zeros(state),
               "prompt_length": torch.zeros(1)}
    decoder_folder = os.path.join(folder, "qwen3_asr_decoder_stateful.mlmodelc")
    write_model_folder(
        decoder_folder, Qwen3Decoder(seed + 12),
        [feature("hidden_states", "float32", [1, 1, Q_D], [[1, 1], [1, Q_CACHE], [Q_D, Q_D]]),
         feature("position_cos", "float32", [1, 1, Q_HEAD_DIM], [[1, 1], [1, Q_CACHE], [Q_HEAD_DIM, Q_HEAD_DIM]]),
         feature("position_sin", "float32", [1, 1, Q_HEAD_DIM], [[1, 1], [1, Q_CACHE], [Q_HEAD_DIM, Q_HEAD_DIM]]),
         feature("attention_mask", "float32", [1, 1, 1, 1], [[1, 1], [1, 1], [1, Q_CACHE], [1, Q_CACHE]])],
        [feature("logits", "float32", [1, 1, Q_VOCABULARY])], example)
    # The states are declared beside the features; write_model_folder knows none.
    description_path = os.path.join(decoder_folder, "coremldata.bin")
    with open(description_path) as file:
        description = json.load(file)
    description["states"] = [{"name": "key_cache", "dataType": "float32", "shape": state},
                             {"name": "value_cache", "dataType": "float32", "shape": state},
                             {"name": "prompt_length", "dataType": "float32", "shape": [1]}]
    with open(description_path, "w") as file:
        json.dump(description, file, indent=1)
    gc.collect()

    write_embeddings(os.path.join(folder, "qwen3_asr_embeddings.bin"), seed + 13)
    with open(os.path.join(folder, "vocab.json"), "w", encoding="utf-8") as file:
        json.dump(qwen3_vocabulary(seed), file, ensure_ascii=False)
    print(f"{folder}: audio encoder of {Q_ELAYERS} layers, decoder of {Q_LAYERS} layers, embeddings, vocabulary",
          flush=True)


def main() -> None:
    parser = argparse.ArgumentParser(description=__doc__.split("\n\n")[0])
    parser.add_argument("models_directory")
    parser.add_argument("--cohere-encoder-layers", type=int, default=12,
                        help="conformer layers of the Cohere encoder (the real model has 48)")
    parser.add_argument("--seed", type=int, default=49)
    parser.add_argument("--only", choices=["cohere", "qwen3"], help="write one model set")
    arguments = parser.parse_args()
    torch.set_grad_enabled(False)
    if arguments.only != "qwen3":
        write_cohere(arguments.models_directory, arguments.seed, arguments.cohere_encoder_layers)
    if arguments.only != "cohere":
        write_qwen3(arguments.models_directory, arguments.seed)


if __name__ == "__main__":
    main()
