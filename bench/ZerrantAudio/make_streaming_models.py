#!/usr/bin/python3
"""Writes the cache-aware streaming engines' models at their real shapes,
with random weights, in the model-folder format of Platform/ML, for the
streaming engine benchmark.

    /usr/bin/python3 bench/ZerrantAudio/make_streaming_models.py <models directory>

writes, below the models root given,
- parakeet-eou-streaming/{160ms,320ms,1280ms}/: streaming_encoder.mlmodelc,
  decoder.mlmodelc, joint_decision.mlmodelc and vocab.json;
- nemotron-streaming/{1120ms,560ms}/: preprocessor.mlmodelc,
  encoder/encoder_int8.mlmodelc, decoder.mlmodelc, joint.mlmodelc,
  tokenizer.json and metadata.json.

The weights are random: the figures are about time, not about what was said.
The joints' blank logit carries a bias, so that most decoding steps end a
frame, as on speech.

- End of utterance (about 120 million parameters): the streaming encoder
  takes "audio_signal" [1, 128, T] (T = 17, 64, 129), "pre_cache"
  [1, 128, P], "cache_last_channel" [17, 1, 70, 512], "cache_last_time"
  [17, 1, 512, 8] and "cache_last_channel_len" [1]: the pre-cache and the
  window's mel columns, 8x subsampled to F frames (2, 4, 16) by a projection
  of 8 columns, then 17 cache-aware conformer layers of 512 (8 heads over
  the 70 cached and the F new positions, feed forward 2048, a causal
  depthwise convolution of kernel 9 over the 8 cached columns). The
  prediction network is a 640-wide LSTM over 1027 tokens, the joint an
  arg-max over 1027 classes (blank 1026, end of utterance 1024).
- Nemotron (about 0.6 billion): the preprocessor frames 16 kHz samples into
  128 log bands every 160 samples; the encoder takes "mel" [1, 128, total]
  with the caches [1, 24, 70, 1024], [1, 24, 1024, 8] and "cache_len", 8x
  subsampling, 24 cache-aware layers of 1024 (8 heads, feed forward 4096,
  kernel 9); a two-layer LSTM of 640; a joint over 1025 classes (blank 1024).

Attention runs head by head on 2-D products (the runtime refuses fused
attention kernels). Needs Debian's python3-torch; the models are not
committed. About 3 GB of disk.
"""

import argparse
import json
import math
import os
import sys
from typing import Dict, List

import torch
from torch import Tensor

sys.path.insert(0, os.path.join(os.path.dirname(os.path.abspath(__file__)), "..", "Support"))
from model_folder import write_model_folder  # noqa: E402

MELS, CACHE, CONV_CACHE, KERNEL, SUB = 128, 70, 8, 9, 8
PRED = 640


def parameter(g: torch.Generator, shape: List[int], fan_in: int) -> torch.nn.Parameter:
    return torch.nn.Parameter(torch.randn(shape, generator=g) / math.sqrt(fan_in), requires_grad=False)


def zeros(*shape: int) -> torch.nn.Parameter:
    return torch.nn.Parameter(torch.zeros(shape), requires_grad=False)


def ones(*shape: int) -> torch.nn.Parameter:
    return torch.nn.Parameter(torch.ones(shape), requires_grad=False)


class CacheAwareLayers(torch.nn.Module):
    """Conformer layers over [F, d] with an attention cache [L, 70, d] and a
    convolution cache [L, d, 8] per layer."""
    __constants__ = ["d", "heads", "layers"]

    def __init__(self, g: torch.Generator, layers: int, d: int, heads: int, ff: int):
        super().__init__()
        self.d, self.heads, self.layers = d, heads, layers
        L = layers
        self.ff1_ln_w, self.ff1_ln_b = ones(L, d), zeros(L, d)
        self.ff1_w1, self.ff1_w2 = parameter(g, [L, ff, d], d), parameter(g, [L, d, ff], ff)
        self.att_ln_w, self.att_ln_b = ones(L, d), zeros(L, d)
        self.att_qkv_w, self.att_out_w = parameter(g, [L, 3 * d, d], d), parameter(g, [L, d, d], d)
        self.conv_ln_w, self.conv_ln_b = ones(L, d), zeros(L, d)
        self.conv_pw1_w = parameter(g, [L, 2 * d, d], d)
        self.conv_dw_w = parameter(g, [L, d, 1, KERNEL], KERNEL)
        self.conv_pw2_w = parameter(g, [L, d, d], d)
        self.ff2_ln_w, self.ff2_ln_b = ones(L, d), zeros(L, d)
        self.ff2_w1, self.ff2_w2 = parameter(g, [L, ff, d], d), parameter(g, [L, d, ff], ff)
        self.out_ln_w, self.out_ln_b = ones(L, d), zeros(L, d)

    def attention(self, h: Tensor, cache: Tensor, valid: Tensor, i: int) -> Tensor:
        keys = torch.cat([cache, h], 0)  # [70 + F, d]
        qkv_w = self.att_qkv_w[i]
        q = torch.mm(h, qkv_w[:self.d].t())
        k = torch.mm(keys, qkv_w[self.d:2 * self.d].t())
        v = torch.mm(keys, qkv_w[2 * self.d:].t())
        size = self.d // self.heads
        mask = (torch.arange(keys.shape[0]) < 70 - valid).unsqueeze(0)
        outputs: List[Tensor] = []
        for head in range(self.heads):
            lo, hi = head * size, (head + 1) * size
            scores = torch.mm(q[:, lo:hi], k[:, lo:hi].t()) / math.sqrt(size)
            outputs.append(torch.mm(torch.softmax(scores.masked_fill(mask, -10000.0), -1), v[:, lo:hi]))
        return torch.mm(torch.cat(outputs, 1), self.att_out_w[i].t())

    def forward(self, x: Tensor, channel: Tensor, time: Tensor, length: Tensor):
        valid = torch.clamp(length.to(torch.int64), 0, 70)
        new_channel: List[Tensor] = []
        new_time: List[Tensor] = []
        for i in range(self.layers):
            h = torch.layer_norm(x, [self.d], self.ff1_ln_w[i], self.ff1_ln_b[i], 1e-5)
            x = x + 0.5 * torch.mm(torch.nn.functional.silu(torch.mm(h, self.ff1_w1[i].t())), self.ff1_w2[i].t())
            h = torch.layer_norm(x, [self.d], self.att_ln_w[i], self.att_ln_b[i], 1e-5)
            new_channel.append(torch.cat([channel[i], h], 0)[-70:])
            x = x + self.attention(h, channel[i], valid, i)
            h = torch.layer_norm(x, [self.d], self.conv_ln_w[i], self.conv_ln_b[i], 1e-5)
            h = torch.nn.functional.glu(torch.mm(h, self.conv_pw1_w[i].t()), 1).t()  # [d, F]
            columns = torch.cat([time[i], h], 1)  # [d, 8 + F]
            new_time.append(columns[:, -8:])
            h = torch.conv1d(columns.unsqueeze(0), self.conv_dw_w[i], None, [1], [0], [1], self.d)[0]
            h = torch.nn.functional.silu(h[:, -x.shape[0]:]).t()
            x = x + torch.mm(h, self.conv_pw2_w[i].t())
            h = torch.layer_norm(x, [self.d], self.ff2_ln_w[i], self.ff2_ln_b[i], 1e-5)
            x = x + 0.5 * torch.mm(torch.nn.functional.silu(torch.mm(h, self.ff2_w1[i].t())), self.ff2_w2[i].t())
            x = torch.layer_norm(x, [self.d], self.out_ln_w[i], self.out_ln_b[i], 1e-5)
        return x, torch.stack(new_channel), torch.stack(new_time)


class EouEncoder(torch.nn.Module):
    __constants__ = ["frames"]

    def __init__(self, seed: int, frames: int):
        super().__init__()
        g = torch.Generator().manual_seed(seed)
        self.frames = frames
        self.sub_w = parameter(g, [512, SUB * MELS], SUB * MELS)
        self.layers = CacheAwareLayers(g, 17, 512, 8, 2048)

    def forward(self, inputs: Dict[str, Tensor]) -> Dict[str, Tensor]:
        audio = inputs["audio_signal"]
        pre = inputs["pre_cache"]
        mel = torch.cat([pre, audio], 2)[0, :, -self.frames * 8:]  # [128, 8F]
        x = torch.mm(mel.t().reshape(self.frames, 1024), self.sub_w.t())
        length = inputs["cache_last_channel_len"]
        x, channel, time = self.layers(x, inputs["cache_last_channel"][:, 0], inputs["cache_last_time"][:, 0], length)
        return {"encoded_output": x.t().unsqueeze(0),
                "new_pre_cache": audio[:, :, -pre.shape[2]:].clone(),
                "new_cache_last_channel": channel.unsqueeze(1),
                "new_cache_last_time": time.unsqueeze(1),
                "new_cache_last_channel_len": torch.clamp(length + self.frames, 0, 70).to(torch.int32)}


class NemotronPreprocessor(torch.nn.Module):
    def __init__(self, seed: int):
        super().__init__()
        g = torch.Generator().manual_seed(seed)
        self.bands = parameter(g, [MELS, 160], 160)

    def forward(self, inputs: Dict[str, Tensor]) -> Dict[str, Tensor]:
        audio = inputs["audio"]
        frames = audio.shape[1] // 160
        x = audio[0, :frames * 160].reshape(frames, 160)
        return {"mel": torch.log(torch.mm(x, self.bands.t()).abs() + 1e-5).t().unsqueeze(0)}


class NemotronEncoder(torch.nn.Module):
    __constants__ = ["frames"]

    def __init__(self, seed: int, frames: int):
        super().__init__()
        g = torch.Generator().manual_seed(seed)
        self.frames = frames
        self.sub_w = parameter(g, [1024, SUB * MELS], SUB * MELS)
        self.layers = CacheAwareLayers(g, 24, 1024, 8, 4096)

    def forward(self, inputs: Dict[str, Tensor]) -> Dict[str, Tensor]:
        mel = inputs["mel"][0, :, -self.frames * 8:]
        x = torch.mm(mel.t().reshape(self.frames, 1024), self.sub_w.t())
        length = inputs["cache_len"]
        x, channel, time = self.layers(x, inputs["cache_channel"][0], inputs["cache_time"][0], length)
        return {"encoded": x.t().unsqueeze(0), "cache_channel_out": channel.unsqueeze(0),
                "cache_time_out": time.unsqueeze(0),
                "cache_len_out": torch.clamp(length + self.frames, 0, 70).to(torch.int32)}


class PredictionNetwork(torch.nn.Module):
    def __init__(self, seed: int, tokens: int, layers: int, token_name: str, output_name: str):
        super().__init__()
        torch.manual_seed(seed)
        self.embedding = torch.nn.Embedding(tokens, PRED)
        self.lstm = torch.nn.LSTM(PRED, PRED, num_layers=layers, batch_first=True)
        self.tokens, self.token_name, self.output_name = tokens, token_name, output_name

    def forward(self, inputs: Dict[str, Tensor]) -> Dict[str, Tensor]:
        token = torch.clamp(inputs[self.token_name].to(torch.int64), 0, self.tokens - 1)
        out, (h, c) = self.lstm(self.embedding(token), (inputs["h_in"], inputs["c_in"]))
        return {self.output_name: out.transpose(1, 2), "h_out": h, "c_out": c}


class Joint(torch.nn.Module):
    __constants__ = ["arg_max"]

    def __init__(self, seed: int, width: int, classes: int, blank: int, arg_max: bool, names: List[str]):
        super().__init__()
        g = torch.Generator().manual_seed(seed)
        self.enc_w, self.pred_w = parameter(g, [PRED, width], width), parameter(g, [PRED, PRED], PRED)
        self.out_w = parameter(g, [classes, PRED], PRED)
        bias = torch.zeros(classes)
        bias[blank] = 2.5
        self.out_b = torch.nn.Parameter(bias, requires_grad=False)
        self.arg_max = arg_max
        self.encoder_name, self.decoder_name = names[0], names[1]

    def forward(self, inputs: Dict[str, Tensor]) -> Dict[str, Tensor]:
        enc = inputs[self.encoder_name].reshape(1, -1)
        dec = inputs[self.decoder_name].reshape(1, -1)
        hidden = torch.relu(torch.mm(enc, self.enc_w.t()) + torch.mm(dec, self.pred_w.t()))
        logits = torch.addmm(self.out_b, hidden, self.out_w.t())
        if self.arg_max:
            return {"token_id": torch.argmax(logits[0], 0).to(torch.int32).reshape(1, 1, 1)}
        return {"logits": logits.reshape(1, 1, -1)}


def feature(name: str, data_type: str, shape: List[int]) -> dict:
    return {"name": name, "dataType": data_type, "shape": shape}


def pieces(count: int) -> Dict[str, str]:
    letters = "abcdefghijklmnopqrstuvwxyz"
    return {str(i): ("▁" if i % 3 == 0 else "") + letters[i % 26] + letters[(i // 26) % 26] for i in range(count)}


def write_eou(root: str, seed: int) -> None:
    sizes = {"160ms": (17, 2, 16), "320ms": (64, 4, 9), "1280ms": (129, 16, 16)}
    for name, (mel_frames, frames, pre) in sizes.items():
        folder = os.path.join(root, "parakeet-eou-streaming", name)
        example = {"audio_signal": torch.randn(1, MELS, mel_frames), "audio_length": torch.tensor([mel_frames], dtype=torch.int32),
                   "pre_cache": torch.zeros(1, MELS, pre), "cache_last_channel": torch.zeros(17, 1, CACHE, 512),
                   "cache_last_time": torch.zeros(17, 1, 512, CONV_CACHE),
                   "cache_last_channel_len": torch.zeros(1, dtype=torch.int32)}
        encoded = write_model_folder(
            os.path.join(folder, "streaming_encoder.mlmodelc"), EouEncoder(seed, frames),
            [feature("audio_signal", "float32", [1, MELS, mel_frames]), feature("audio_length", "int32", [1]),
             feature("pre_cache", "float32", [1, MELS, pre]), feature("cache_last_channel", "float32", [17, 1, CACHE, 512]),
             feature("cache_last_time", "float32", [17, 1, 512, CONV_CACHE]), feature("cache_last_channel_len", "int32", [1])],
            [feature("encoded_output", "float32", [1, 512, frames]), feature("new_pre_cache", "float32", [1, MELS, pre]),
             feature("new_cache_last_channel", "float32", [17, 1, CACHE, 512]),
             feature("new_cache_last_time", "float32", [17, 1, 512, CONV_CACHE]),
             feature("new_cache_last_channel_len", "int32", [1])], example)
        state = [1, 1, PRED]
        decoded = write_model_folder(
            os.path.join(folder, "decoder.mlmodelc"), PredictionNetwork(seed + 1, 1027, 1, "targets", "decoder"),
            [feature("targets", "int32", [1, 1]), feature("target_length", "int32", [1]),
             feature("h_in", "float32", state), feature("c_in", "float32", state)],
            [feature("decoder", "float32", [1, PRED, 1]), feature("h_out", "float32", state), feature("c_out", "float32", state)],
            {"targets": torch.tensor([[1026]], dtype=torch.int32), "target_length": torch.tensor([1], dtype=torch.int32),
             "h_in": torch.zeros(state), "c_in": torch.zeros(state)})
        write_model_folder(
            os.path.join(folder, "joint_decision.mlmodelc"), Joint(seed + 2, 512, 1027, 1026, True, ["encoder_step", "decoder_step"]),
            [feature("encoder_step", "float32", [1, 512, 1]), feature("decoder_step", "float32", [1, PRED, 1])],
            [feature("token_id", "int32", [1, 1, 1])],
            {"encoder_step": encoded["encoded_output"][:, :, :1].contiguous(), "decoder_step": decoded["decoder"]})
        with open(os.path.join(folder, "vocab.json"), "w", encoding="utf-8") as file:
            json.dump(pieces(1024), file, ensure_ascii=False)
        print(folder)


def write_nemotron(root: str, seed: int) -> None:
    for chunk_ms, chunk_mel in ((1120, 112), (560, 56)):
        folder = os.path.join(root, "nemotron-streaming", f"{chunk_ms}ms")
        total, frames, samples = chunk_mel + 9, chunk_mel // SUB, chunk_mel * 160
        channel, time = [1, 24, CACHE, 1024], [1, 24, 1024, CONV_CACHE]
        mel = write_model_folder(
            os.path.join(folder, "preprocessor.mlmodelc"), NemotronPreprocessor(seed + 3),
            [feature("audio", "float32", [1, samples]), feature("audio_length", "int32", [1])],
            [feature("mel", "float32", [1, MELS, chunk_mel])],
            {"audio": torch.randn(1, samples) * 0.1, "audio_length": torch.tensor([samples], dtype=torch.int32)})
        encoder_input = torch.cat([torch.zeros(1, MELS, 9), mel["mel"]], 2)
        encoded = write_model_folder(
            os.path.join(folder, "encoder", "encoder_int8.mlmodelc"), NemotronEncoder(seed + 4, frames),
            [feature("mel", "float32", [1, MELS, total]), feature("mel_length", "int32", [1]),
             feature("cache_channel", "float32", channel), feature("cache_time", "float32", time),
             feature("cache_len", "int32", [1])],
            [feature("encoded", "float32", [1, 1024, frames]), feature("cache_channel_out", "float32", channel),
             feature("cache_time_out", "float32", time), feature("cache_len_out", "int32", [1])],
            {"mel": encoder_input, "mel_length": torch.tensor([total], dtype=torch.int32),
             "cache_channel": torch.zeros(channel), "cache_time": torch.zeros(time),
             "cache_len": torch.ones(1, dtype=torch.int32)})
        state = [2, 1, PRED]
        decoded = write_model_folder(
            os.path.join(folder, "decoder.mlmodelc"), PredictionNetwork(seed + 5, 1025, 2, "token", "decoder_out"),
            [feature("token", "int32", [1, 1]), feature("token_length", "int32", [1]),
             feature("h_in", "float32", state), feature("c_in", "float32", state)],
            [feature("decoder_out", "float32", [1, PRED, 1]), feature("h_out", "float32", state), feature("c_out", "float32", state)],
            {"token": torch.tensor([[1024]], dtype=torch.int32), "token_length": torch.tensor([1], dtype=torch.int32),
             "h_in": torch.zeros(state), "c_in": torch.zeros(state)})
        write_model_folder(
            os.path.join(folder, "joint.mlmodelc"), Joint(seed + 6, 1024, 1025, 1024, False, ["encoder", "decoder"]),
            [feature("encoder", "float32", [1, 1024, 1]), feature("decoder", "float32", [1, PRED, 1])],
            [feature("logits", "float32", [1, 1, 1025])],
            {"encoder": encoded["encoded"][:, :, :1].contiguous(), "decoder": decoded["decoder_out"]})
        with open(os.path.join(folder, "tokenizer.json"), "w", encoding="utf-8") as file:
            json.dump(pieces(1024), file, ensure_ascii=False)
        with open(os.path.join(folder, "metadata.json"), "w", encoding="utf-8") as file:
            json.dump({"chunk_mel_frames": chunk_mel, "chunk_ms": chunk_ms, "pre_encode_cache": 9, "total_mel_frames": total,
                       "cache_channel_shape": channel, "cache_time_shape": time}, file)
        print(folder)


def main() -> None:
    parser = argparse.ArgumentParser(description=__doc__.split("\n\n")[0])
    parser.add_argument("models_directory")
    parser.add_argument("--seed", type=int, default=51)
    arguments = parser.parse_args()
    torch.set_grad_enabled(False)
    write_eou(arguments.models_directory, arguments.seed)
    write_nemotron(arguments.models_directory, arguments.seed + 10)


if __name__ == "__main__":
    main()
