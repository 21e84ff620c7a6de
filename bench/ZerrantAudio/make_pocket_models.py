#!/usr/bin/python3
"""Writes a PocketTTS English language pack at real size, with random
weights, in the model-folder format of Platform/ML, for the PocketTTS
benchmark.

    python3 bench/ZerrantAudio/make_pocket_models.py <cache root>

writes <cache root>/zerrantaudio/Models/pocket-tts/v2/english/: the folder a
PocketTtsManager (english, fp16) loads when XDG_CACHE_HOME is <cache root>.

- cond_step and flowlm_step: a 6-layer transformer of width 1024 (16 heads
  of 64, attention head by head over the cached positions, feed forward
  4096) over the real caches [2, 1, 512, 16, 64] and positions [1] of each
  layer. cond_step appends "conditioning" [1, 1, 1024]; flowlm_step embeds
  "sequence" [1, 1, 32] (the BOS embedding where it is NaN) and gives
  "transformer_out" [1, 1, 1024] and "eos_logit" [1, 1, 1], which rises above
  -4.0 once the first layer's position reaches 170, so every chunk ends
  inside the cache.
- flow_decoder: an MLP of width 512 conditioned on the 1024 values,
  "latent", "s" and "t" to a 32-value velocity.
- mimi_decoder: a streaming convolutional decoder from 32 values to 1920
  samples: a causal convolution, four conv_transpose1d stages (strides 8,
  8, 6, 5) whose overlaps carry to the next frame, and a causal output
  convolution, its state as named tensors ("conv0_prev",
  "upsample_partial", "convtr0_partial" ... "conv_final_prev").
- constants_bin: a SentencePiece model of letters and common words, a
  4001-row text table, the BOS embeddings and the voice "alba" (a 20-position
  snapshot of the six layers).

Needs python3-torch; the models are not committed. Takes under a minute.
"""

import json
import os
import struct
import sys
from typing import Dict, List

import torch
from torch import Tensor

sys.path.insert(0, os.path.join(os.path.dirname(os.path.abspath(__file__)), "..", "Support"))
from model_folder import write_model_folder  # noqa: E402

LAYERS = 6
WIDTH = 1024
HEADS = 16
CACHE = [2, 1, 512, 16, 64]
CACHE_NAMES = [f"new_cache_{2 * i + 1}_k" for i in range(LAYERS)]
POSITION_NAMES = [f"var_{169 + 170 * i}" for i in range(LAYERS)]


class Block(torch.nn.Module):
    """One transformer layer that appends its key and value at the position."""

    def __init__(self):
        super().__init__()
        self.norm1 = torch.nn.LayerNorm(WIDTH)
        self.q = torch.nn.Linear(WIDTH, WIDTH)
        self.k = torch.nn.Linear(WIDTH, WIDTH)
        self.v = torch.nn.Linear(WIDTH, WIDTH)
        self.o = torch.nn.Linear(WIDTH, WIDTH)
        self.norm2 = torch.nn.LayerNorm(WIDTH)
        self.up = torch.nn.Linear(WIDTH, 4 * WIDTH)
        self.down = torch.nn.Linear(4 * WIDTH, WIDTH)

    def forward(self, x: Tensor, cache: Tensor, position: Tensor):
        p = int(position.item())
        h = self.norm1(x)
        q = self.q(h).reshape(16, 64)
        updated = cache.clone()
        updated[0, 0, p] = self.k(h).reshape(16, 64)
        updated[1, 0, p] = self.v(h).reshape(16, 64)
        keys = updated[0, 0, 0:p + 1]
        values = updated[1, 0, 0:p + 1]
        heads: List[Tensor] = []
        for head in range(16):
            scores = torch.matmul(keys[:, head, :], q[head]) * 0.125
            heads.append(torch.matmul(torch.softmax(scores, 0), values[:, head, :]))
        x = x + self.o(torch.cat(heads, 0).reshape(1, 1024))
        x = x + self.down(torch.nn.functional.gelu(self.up(self.norm2(x))))
        return x, updated, position + 1.0


class Transformer(torch.nn.Module):
    def __init__(self, flowlm: bool):
        super().__init__()
        self.flowlm = flowlm
        self.cache_names: List[str] = CACHE_NAMES
        self.position_names: List[str] = POSITION_NAMES
        self.blocks = torch.nn.ModuleList([Block() for _ in range(LAYERS)])
        self.embed = torch.nn.Linear(32, WIDTH)
        self.norm = torch.nn.LayerNorm(WIDTH)
        self.eos = torch.nn.Linear(WIDTH, 1)

    def forward(self, inputs: Dict[str, Tensor]) -> Dict[str, Tensor]:
        if self.flowlm:
            sequence = inputs["sequence"].reshape(32)
            sequence = torch.where(torch.isnan(sequence), inputs["bos_emb"], sequence)
            x = self.embed(sequence.reshape(1, 32))
        else:
            x = inputs["conditioning"].reshape(1, 1024)
        out: Dict[str, Tensor] = {}
        first = inputs["position0"]
        i = 0
        for block in self.blocks:
            x, cache, position = block(x, inputs["cache" + str(i)], inputs["position" + str(i)])
            out[self.cache_names[i]] = cache
            out[self.position_names[i]] = position
            i += 1
        if self.flowlm:
            x = self.norm(x)
            out["transformer_out"] = x.reshape(1, 1, 1024)
            rising = torch.where(first >= 170.0, torch.full([1], 20.0), torch.full([1], -20.0))
            out["eos_logit"] = (torch.tanh(self.eos(x)) + rising).reshape(1, 1, 1)
        return out


class FlowDecoder(torch.nn.Module):
    def __init__(self):
        super().__init__()
        self.condition = torch.nn.Linear(WIDTH, 512)
        self.point = torch.nn.Linear(34, 512)
        self.hidden = torch.nn.ModuleList([torch.nn.Linear(512, 512) for _ in range(3)])
        self.out = torch.nn.Linear(512, 32)

    def forward(self, inputs: Dict[str, Tensor]) -> Dict[str, Tensor]:
        point = torch.cat([inputs["latent"], inputs["s"], inputs["t"]], 1)
        h = torch.nn.functional.silu(self.condition(inputs["transformer_out"]) + self.point(point))
        for layer in self.hidden:
            h = h + torch.nn.functional.silu(layer(h))
        return {"velocity": self.out(h) * 0.1}


STAGES = [(512, 256, 8, "upsample_partial"), (256, 128, 8, "convtr0_partial"), (128, 64, 6, "convtr1_partial"),
          (64, 32, 5, "convtr2_partial")]


class MimiDecoder(torch.nn.Module):
    def __init__(self):
        super().__init__()
        self.project = torch.nn.Linear(32, 512)
        self.conv0 = torch.nn.Conv1d(512, 512, 3)
        self.ups = torch.nn.ModuleList([torch.nn.ConvTranspose1d(i, o, 2 * s, stride=s) for i, o, s, _ in STAGES])
        self.final = torch.nn.Conv1d(32, 1, 3)

    def forward(self, inputs: Dict[str, Tensor]) -> Dict[str, Tensor]:
        out: Dict[str, Tensor] = {}
        x = self.project(inputs["latent"]).reshape(1, 512, 1)
        context = torch.cat([inputs["conv0_prev"], x], 2)
        out["var_101"] = context[:, :, 1:3]
        x = torch.nn.functional.elu(self.conv0(context))
        names = ["upsample_partial", "convtr0_partial", "convtr1_partial", "convtr2_partial"]
        outputs = ["var_102", "var_103", "var_104", "var_105"]
        strides = [8, 8, 6, 5]
        i = 0
        for up in self.ups:
            stride = strides[i]
            y = up(x)
            length = x.size(2) * stride
            head = y[:, :, 0:stride] + inputs[names[i]]
            y = torch.cat([head, y[:, :, stride:]], 2)
            out[outputs[i]] = y[:, :, length:length + stride]
            x = torch.nn.functional.elu(y[:, :, 0:length])
            i += 1
        context = torch.cat([inputs["conv_final_prev"], x], 2)
        out["var_106"] = context[:, :, 1920:1922]
        out["audio_out"] = torch.tanh(self.final(context)).reshape(1, 1, 1920)
        return out


def feature(name: str, shape: List[int]) -> dict:
    return {"name": name, "dataType": "float32", "shape": shape}


def state_features() -> List[dict]:
    features = []
    for i in range(LAYERS):
        features += [feature(f"cache{i}", CACHE), feature(f"position{i}", [1])]
    return features


def state_example() -> Dict[str, Tensor]:
    example: Dict[str, Tensor] = {}
    for i in range(LAYERS):
        example[f"cache{i}"] = torch.zeros(CACHE)
        example[f"position{i}"] = torch.full([1], 20.0)
    return example


def state_outputs() -> List[dict]:
    outputs = []
    for i in reversed(range(LAYERS)):
        outputs += [feature(POSITION_NAMES[i], [1]), feature(CACHE_NAMES[i], CACHE)]
    return outputs


def varint(value: int) -> bytes:
    out = bytearray()
    while True:
        byte = value & 0x7F
        value >>= 7
        if value:
            out.append(byte | 0x80)
        else:
            out.append(byte)
            return bytes(out)


def length_field(field: int, payload: bytes) -> bytes:
    return varint(field << 3 | 2) + varint(len(payload)) + payload


def tokenizer_model() -> bytes:
    words = ("the and of to in is that it was for on are as with his they at be this from have or by one had not but what "
             "all were when we there can an your which their said if do will each about how up out them then she many some "
             "so these would other into has more her two like him see time could no make than first been its who now people "
             "my made over did down only way find use may water long little very after words called just where most know").split()
    pieces = [("<unk>", 0.0), ("<s>", 0.0), ("</s>", 0.0), ("\u2581", -3.0)]
    pieces += [(c, -4.0) for c in "abcdefghijklmnopqrstuvwxyzABCDEFGHIJKLMNOPQRSTUVWXYZ0123456789.,!?;:'\"-()"]
    pieces += [("\u2581" + w, -2.0) for w in words]
    model = b""
    for text, score in pieces:
        model += length_field(1, length_field(1, text.encode()) + varint(2 << 3 | 5) + struct.pack("<f", score))
    return model


def write_floats(path: str, values: Tensor) -> None:
    with open(path, "wb") as file:
        file.write(values.to(torch.float32).contiguous().numpy().tobytes())


def voice_safetensors(seq: int) -> bytes:
    header: Dict[str, dict] = {}
    data = b""
    for i in range(LAYERS):
        cache = (torch.randn([2, 1, seq, 16, 64]) * 0.5).numpy().tobytes()
        header[f"transformer.layers.{i}.self_attn/cache"] = {"dtype": "F32", "shape": [2, 1, seq, 16, 64],
                                                             "data_offsets": [len(data), len(data) + len(cache)]}
        data += cache
        header[f"transformer.layers.{i}.self_attn/offset"] = {"dtype": "I64", "shape": [1],
                                                              "data_offsets": [len(data), len(data) + 8]}
        data += struct.pack("<q", seq)
    text = json.dumps(header).encode()
    return struct.pack("<Q", len(text)) + text + data


def main() -> None:
    if len(sys.argv) != 2:
        sys.exit(__doc__)
    torch.manual_seed(28)
    pack = os.path.join(sys.argv[1], "zerrantaudio", "Models", "pocket-tts", "v2", "english")
    with torch.no_grad():
        cond = Transformer(False)
        example = state_example()
        example["conditioning"] = torch.randn([1, 1, WIDTH])
        write_model_folder(os.path.join(pack, "cond_step.mlmodelc"), cond,
                           [feature("conditioning", [1, 1, WIDTH])] + state_features(), state_outputs(), example)
        step = Transformer(True)
        example = state_example()
        example["sequence"] = torch.full([1, 1, 32], float("nan"))
        example["bos_emb"] = torch.randn([32])
        write_model_folder(os.path.join(pack, "flowlm_step.mlmodelc"), step,
                           [feature("sequence", [1, 1, 32]), feature("bos_emb", [32])] + state_features(),
                           state_outputs() + [feature("eos_logit", [1, 1, 1]), feature("transformer_out", [1, 1, WIDTH])], example)
        write_model_folder(os.path.join(pack, "flow_decoder.mlmodelc"), FlowDecoder(),
                           [feature("transformer_out", [1, WIDTH]), feature("latent", [1, 32]), feature("s", [1, 1]),
                            feature("t", [1, 1])], [feature("velocity", [1, 32])],
                           {"transformer_out": torch.randn([1, WIDTH]), "latent": torch.randn([1, 32]),
                            "s": torch.zeros([1, 1]), "t": torch.full([1, 1], 0.125)})
        states = {"conv0_prev": [1, 512, 2], "upsample_partial": [1, 256, 8], "convtr0_partial": [1, 128, 8],
                  "convtr1_partial": [1, 64, 6], "convtr2_partial": [1, 32, 5], "conv_final_prev": [1, 32, 2]}
        example = {name: torch.zeros(shape) for name, shape in states.items()}
        example["latent"] = torch.randn([1, 32])
        outputs = [feature("audio_out", [1, 1, 1920])]
        outputs += [feature(f"var_{101 + i}", shape) for i, shape in enumerate(states.values())]
        write_model_folder(os.path.join(pack, "mimi_decoder.mlmodelc"), MimiDecoder(),
                           [feature("latent", [1, 32])] + [feature(n, s) for n, s in states.items()], outputs, example)

    constants = os.path.join(pack, "constants_bin")
    os.makedirs(constants, exist_ok=True)
    with open(os.path.join(constants, "tokenizer.model"), "wb") as file:
        file.write(tokenizer_model())
    write_floats(os.path.join(constants, "text_embed_table.bin"), torch.randn([4001, WIDTH]) * 0.1)
    write_floats(os.path.join(constants, "bos_emb.bin"), torch.randn([32]))
    write_floats(os.path.join(constants, "bos_before_voice.bin"), torch.randn([WIDTH]) * 0.1)
    with open(os.path.join(constants, "alba.safetensors"), "wb") as file:
        file.write(voice_safetensors(20))
    print(pack)


if __name__ == "__main__":
    main()
