#!/usr/bin/python3
"""Writes a Magpie repository folder at realistic sizes, with random weights,
in the model-folder format of Platform/ML, for the Magpie benchmark.

    python3 bench/ZerrantAudio/make_magpie_models.py <cache root>

writes <cache root>/zerrantaudio/Models/magpie-tts/ (the folder the models
load from when XDG_CACHE_HOME is <cache root>) with:

- text_encoder.mlmodelc: "text_tokens" int32 and "text_mask" [1, 256] to
  "encoder_output" [1, 256, 768], an embedding and 2 transformer layers;
- decoder_step.mlmodelc: 12 layers of width 768 (12 heads of 64, feed forward
  3072), each with self-attention over its float16 512-row key and value
  caches and cross-attention over the encoder output; takes "audio_embed"
  [1, 1, 768], "encoder_output", "encoder_mask", "cache_k<i>", "cache_v<i>"
  [1, 512, 12, 64] and "position<i>" [1]; gives the new caches and
  positions under the decoder's output names and the hidden "input";
- decoder_prefill.mlmodelc: the same layers over the 110 speaker-context
  rows at once, giving each layer's key and value cache as [2, 1, 512, 12, 64];
- nanocodec_decoder_v3.mlmodelc: 8 codebooks of 2024 codes embedded, two
  convolutions, then conv_transpose1d upsampling by 8, 8, 4 and 4 to 1024
  samples per frame; "tokens" int32 [1, 8, 256] to "audio" [1, 262144];
- constants/ with constants.json, five speaker contexts [110, 768], eight
  audio embeddings [2024, 768], tokenizer_metadata.json and the local
  transformer's weights at their fixed sizes; tokenizer/ with a small English
  vocabulary;
- <cache root>/cache_echo.mlmodelc: the decoder step's 24 float16 caches in
  and out, which times the runtime's float16 conversion of one step.

Attention runs head by head on 2-D products (the runtime's operator list has
no fused attention). The end-of-speech logit is not special: the benchmark
fixes the frame count with minFrames above maxSteps. Needs python3-torch;
the models are not committed. Takes a minute.
"""

import argparse
import json
import os
import sys
from typing import Dict, List

import numpy as np
import torch
from torch import Tensor

sys.path.insert(0, os.path.join(os.path.dirname(os.path.abspath(__file__)), "..", "Support"))
from model_folder import write_model_folder  # noqa: E402

D = 768
HEADS = 12
HEAD = 64
LAYERS = 12
CACHE = 512
TEXT = 256
CONTEXT = 110
CODEBOOKS = 8
CODES = 2024
FRAMES = 256
KEY_NAMES = ["new_k_1", "new_k_3", "new_k_5", "new_k_7", "new_k_9", "new_k_11", "new_k_13", "new_k_15", "new_k_17",
             "new_k_19", "new_k_21", "new_k"]
VALUE_NAMES = [n.replace("_k", "_v") for n in KEY_NAMES]
POSITION_NAMES = ["var_169", "var_339", "var_509", "var_679", "var_849", "var_1019", "var_1189", "var_1359", "var_1529",
                  "var_1699", "var_1869", "var_2039"]
PREFILL_NAMES = ["var_208", "var_374", "var_540", "var_706", "var_872", "var_1038", "var_1204", "var_1370", "var_1536",
                 "var_1702", "var_1868", "var_1958"]


def feature(name: str, data_type: str, shape: List[int]) -> dict:
    return {"name": name, "dataType": data_type, "shape": shape}


def attend(q: Tensor, k: Tensor, v: Tensor, bias: Tensor) -> Tensor:
    """q [n, 768], k and v [m, 768]; bias added to every head's [n, m] scores."""
    outs: List[Tensor] = []
    for h in range(12):
        qh = q[:, h * 64:(h + 1) * 64]
        kh = k[:, h * 64:(h + 1) * 64]
        vh = v[:, h * 64:(h + 1) * 64]
        scores = torch.matmul(qh, kh.transpose(0, 1)) * 0.125 + bias
        outs.append(torch.matmul(torch.softmax(scores, -1), vh))
    return torch.cat(outs, 1)


class Layer(torch.nn.Module):
    def __init__(self):
        super().__init__()
        self.norm1 = torch.nn.LayerNorm(768)
        self.qkv = torch.nn.Linear(768, 3 * 768)
        self.out = torch.nn.Linear(768, 768)
        self.norm2 = torch.nn.LayerNorm(768)
        self.cross_q = torch.nn.Linear(768, 768)
        self.cross_kv = torch.nn.Linear(768, 2 * 768)
        self.cross_out = torch.nn.Linear(768, 768)
        self.norm3 = torch.nn.LayerNorm(768)
        self.ff1 = torch.nn.Linear(768, 4 * 768)
        self.ff2 = torch.nn.Linear(4 * 768, 768)

    def cross(self, x: Tensor, encoded: Tensor, mask_bias: Tensor) -> Tensor:
        kv = self.cross_kv(encoded)
        h = attend(self.cross_q(self.norm2(x)), kv[:, :768], kv[:, 768:], mask_bias)
        x = x + self.cross_out(h)
        return x + self.ff2(torch.nn.functional.gelu(self.ff1(self.norm3(x))))


class TextEncoder(torch.nn.Module):
    def __init__(self):
        super().__init__()
        self.embed = torch.nn.Embedding(512, 768)
        self.layers = torch.nn.ModuleList([Layer() for _ in range(2)])

    def forward(self, inputs: Dict[str, Tensor]) -> Dict[str, Tensor]:
        x = self.embed(inputs["text_tokens"][0].clamp(0, 511))
        bias = (inputs["text_mask"][0] - 1.0).view(1, 256) * 1e4
        for layer in self.layers:
            qkv = layer.qkv(layer.norm1(x))
            x = x + layer.out(attend(qkv[:, :768], qkv[:, 768:2 * 768], qkv[:, 2 * 768:], bias))
            x = x + layer.ff2(torch.nn.functional.gelu(layer.ff1(layer.norm3(x))))
        return {"encoder_output": x.view(1, 256, 768)}


class DecoderStep(torch.nn.Module):
    def __init__(self, layers: torch.nn.ModuleList):
        super().__init__()
        self.layers = layers
        self.key_names: List[str] = KEY_NAMES
        self.value_names: List[str] = VALUE_NAMES
        self.position_names: List[str] = POSITION_NAMES

    def forward(self, inputs: Dict[str, Tensor]) -> Dict[str, Tensor]:
        x = inputs["audio_embed"].view(1, 768)
        encoded = inputs["encoder_output"].view(256, 768)
        mask_bias = (inputs["encoder_mask"].view(1, 256) - 1.0) * 1e4
        rows = torch.arange(512).float()
        result: Dict[str, Tensor] = {}
        i = 0
        for layer in self.layers:
            position = inputs["position" + str(i)]
            here = (rows == position).float().view(512, 1)
            qkv = layer.qkv(layer.norm1(x))
            k = inputs["cache_k" + str(i)].view(512, 768) * (1.0 - here) + here * qkv[:, 768:2 * 768]
            v = inputs["cache_v" + str(i)].view(512, 768) * (1.0 - here) + here * qkv[:, 2 * 768:]
            causal = torch.where(rows <= position, torch.zeros(512), torch.zeros(512) - 1e4).view(1, 512)
            x = x + layer.out(attend(qkv[:, :768], k, v, causal))
            x = layer.cross(x, encoded, mask_bias)
            result[self.key_names[i]] = k.view(1, 512, 12, 64)
            result[self.value_names[i]] = v.view(1, 512, 12, 64)
            result[self.position_names[i]] = position + 1.0
            i += 1
        result["input"] = x.view(1, 1, 768)
        return result


class DecoderPrefill(torch.nn.Module):
    def __init__(self, layers: torch.nn.ModuleList):
        super().__init__()
        self.layers = layers
        self.prefill_names: List[str] = PREFILL_NAMES

    def forward(self, inputs: Dict[str, Tensor]) -> Dict[str, Tensor]:
        x = inputs["audio_embed"].view(110, 768)
        encoded = inputs["encoder_output"].view(256, 768)
        mask_bias = (inputs["encoder_mask"].view(1, 256) - 1.0) * 1e4
        causal = torch.triu(torch.ones(110, 110), 1) * -1e4
        padding = torch.zeros(512 - 110, 768)
        result: Dict[str, Tensor] = {}
        i = 0
        for layer in self.layers:
            qkv = layer.qkv(layer.norm1(x))
            k = qkv[:, 768:2 * 768]
            v = qkv[:, 2 * 768:]
            x = x + layer.out(attend(qkv[:, :768], k, v, causal))
            x = layer.cross(x, encoded, mask_bias)
            both = torch.stack([torch.cat([k, padding], 0), torch.cat([v, padding], 0)], 0)
            result[self.prefill_names[i]] = both.view(2, 1, 512, 12, 64)
            i += 1
        return result


class Nanocodec(torch.nn.Module):
    def __init__(self):
        super().__init__()
        self.embed = torch.nn.Embedding(8 * 2024, 128)
        self.pre = torch.nn.Conv1d(128, 512, 3, padding=1)
        self.mid = torch.nn.Conv1d(512, 512, 3, padding=1)
        self.ups = torch.nn.ModuleList([
            torch.nn.ConvTranspose1d(512, 256, 16, stride=8, padding=4),
            torch.nn.ConvTranspose1d(256, 128, 16, stride=8, padding=4),
            torch.nn.ConvTranspose1d(128, 64, 8, stride=4, padding=2),
            torch.nn.ConvTranspose1d(64, 32, 8, stride=4, padding=2)])
        self.post = torch.nn.Conv1d(32, 1, 7, padding=3)

    def forward(self, inputs: Dict[str, Tensor]) -> Dict[str, Tensor]:
        tokens = inputs["tokens"][0].clamp(0, 2024 - 1)
        offsets = (torch.arange(8) * 2024).view(8, 1)
        x = self.embed(tokens + offsets).sum(0).transpose(0, 1).unsqueeze(0)
        x = torch.nn.functional.leaky_relu(self.pre(x), 0.1)
        x = x + torch.nn.functional.leaky_relu(self.mid(x), 0.1)
        for up in self.ups:
            x = torch.nn.functional.leaky_relu(up(x), 0.1)
        return {"audio": torch.tanh(self.post(x)).view(1, 256 * 1024)}


class CacheEcho(torch.nn.Module):
    """The decoder step's 24 float16 caches in and out, and nothing else: its
    prediction time is the conversion the runtime does at its boundary."""

    def __init__(self):
        super().__init__()
        self.names: List[str] = [f"cache_{kind}{i}" for i in range(LAYERS) for kind in ("k", "v")]

    def forward(self, inputs: Dict[str, Tensor]) -> Dict[str, Tensor]:
        result: Dict[str, Tensor] = {}
        for name in self.names:
            result[name + "_out"] = inputs[name] + 0.0
        return result


def write_cache_echo(folder: str):
    names = [f"cache_{kind}{i}" for i in range(LAYERS) for kind in ("k", "v")]
    shape = [1, CACHE, HEADS, HEAD]
    write_model_folder(folder, CacheEcho(), [feature(n, "float16", shape) for n in names],
                       [feature(n + "_out", "float16", shape) for n in names], {n: torch.zeros(shape) for n in names})


def save_npy(path: str, values: np.ndarray):
    np.save(path, values.astype(np.float32))


def write_constants(folder: str, generator: np.random.Generator):
    os.makedirs(os.path.join(folder, "local_transformer"), exist_ok=True)
    with open(os.path.join(folder, "constants.json"), "w") as file:
        json.dump({"d_model": D, "num_decoder_layers": LAYERS, "num_heads": HEADS, "head_dim": HEAD,
                   "num_codebooks": CODEBOOKS, "num_codes_per_codebook": CODES, "max_cache_length": CACHE,
                   "max_text_length": TEXT, "audio_bos_id": 2016, "audio_eos_id": 2017,
                   "speaker_context_length": CONTEXT}, file)
    with open(os.path.join(folder, "tokenizer_metadata.json"), "w") as file:
        json.dump({"eos_token_id": 2}, file)
    for i in range(5):
        save_npy(os.path.join(folder, f"speaker_{i}.npy"), generator.normal(0, 0.1, (CONTEXT, D)))
    for k in range(CODEBOOKS):
        save_npy(os.path.join(folder, f"audio_embedding_{k}.npy"), generator.normal(0, 0.1, (CODES, D)))
    lt = os.path.join(folder, "local_transformer")
    shapes = {"in_proj_weight": (256, D), "in_proj_bias": (256,), "pos_emb": (10, 256), "norm1_weight": (256,),
              "norm2_weight": (256,), "sa_qkv_weight": (768, 256), "sa_o_weight": (256, 256),
              "ffn_conv1_weight": (1024, 256, 1), "ffn_conv2_weight": (256, 1024, 1)}
    for name, shape in shapes.items():
        values = np.ones(shape) if name.startswith("norm") else generator.normal(0, 0.05, shape)
        save_npy(os.path.join(lt, name + ".npy"), values)
    for k in range(CODEBOOKS):
        save_npy(os.path.join(lt, f"out_proj_{k}_weight.npy"), generator.normal(0, 0.05, (CODES, 256)))
        save_npy(os.path.join(lt, f"out_proj_{k}_bias.npy"), np.zeros(CODES))


def write_tokenizer(folder: str):
    os.makedirs(folder, exist_ok=True)
    vocabulary = {chr(c): i + 10 for i, c in enumerate(range(ord("A"), ord("Z") + 1))}
    vocabulary.update({" ": 40, ".": 41, ",": 42, "'": 43, "?": 44, "!": 45})
    with open(os.path.join(folder, "english_phoneme_token2id.json"), "w") as file:
        json.dump(vocabulary, file)
    with open(os.path.join(folder, "english_phoneme_phoneme_dict.json"), "w") as file:
        json.dump({"THE": ["T", "H"]}, file)


def main():
    parser = argparse.ArgumentParser(description=__doc__.split("\n\n")[0])
    parser.add_argument("root")
    parser.add_argument("--echo-only", action="store_true", help="write only the cache echo model")
    args = parser.parse_args()
    write_cache_echo(os.path.join(args.root, "cache_echo.mlmodelc"))
    if args.echo_only:
        return
    torch.manual_seed(0)
    generator = np.random.default_rng(0)
    repository = os.path.join(args.root, "zerrantaudio", "Models", "magpie-tts")
    os.makedirs(repository, exist_ok=True)

    encoder = TextEncoder()
    tokens = {"text_tokens": torch.randint(0, 100, (1, TEXT), dtype=torch.int32), "text_mask": torch.ones(1, TEXT)}
    encoded = write_model_folder(os.path.join(repository, "text_encoder.mlmodelc"), encoder,
                                 [feature("text_tokens", "int32", [1, TEXT]), feature("text_mask", "float32", [1, TEXT])],
                                 [feature("encoder_output", "float32", [1, TEXT, D])], tokens)["encoder_output"]

    layers = torch.nn.ModuleList([Layer() for _ in range(LAYERS)])
    for layer in layers:  # keep the residual stream bounded over 512 steps
        for p in layer.parameters():
            p.data *= 0.5
    step_inputs = [feature("audio_embed", "float32", [1, 1, D]), feature("encoder_output", "float32", [1, TEXT, D]),
                   feature("encoder_mask", "float32", [1, TEXT])]
    step_outputs = []
    example = {"audio_embed": torch.randn(1, 1, D), "encoder_output": encoded, "encoder_mask": torch.ones(1, TEXT)}
    for i in range(LAYERS):
        step_inputs += [feature(f"cache_k{i}", "float16", [1, CACHE, HEADS, HEAD]),
                        feature(f"cache_v{i}", "float16", [1, CACHE, HEADS, HEAD]), feature(f"position{i}", "float16", [1])]
        step_outputs += [feature(KEY_NAMES[i], "float16", [1, CACHE, HEADS, HEAD]),
                         feature(VALUE_NAMES[i], "float16", [1, CACHE, HEADS, HEAD]),
                         feature(POSITION_NAMES[i], "float16", [1])]
        example[f"cache_k{i}"] = torch.zeros(1, CACHE, HEADS, HEAD)
        example[f"cache_v{i}"] = torch.zeros(1, CACHE, HEADS, HEAD)
        example[f"position{i}"] = torch.full([1], float(CONTEXT))
    step_outputs.append(feature("input", "float16", [1, 1, D]))
    write_model_folder(os.path.join(repository, "decoder_step.mlmodelc"), DecoderStep(layers), step_inputs, step_outputs,
                       example)

    write_model_folder(os.path.join(repository, "decoder_prefill.mlmodelc"), DecoderPrefill(layers),
                       [feature("audio_embed", "float32", [1, CONTEXT, D]), feature("encoder_output", "float32", [1, TEXT, D]),
                        feature("encoder_mask", "float32", [1, TEXT])],
                       [feature(PREFILL_NAMES[i], "float16", [2, 1, CACHE, HEADS, HEAD]) for i in range(LAYERS)],
                       {"audio_embed": torch.randn(1, CONTEXT, D), "encoder_output": encoded,
                        "encoder_mask": torch.ones(1, TEXT)})

    write_model_folder(os.path.join(repository, "nanocodec_decoder_v3.mlmodelc"), Nanocodec(),
                       [feature("tokens", "int32", [1, CODEBOOKS, FRAMES])], [feature("audio", "float32", [1, FRAMES * 1024])],
                       {"tokens": torch.randint(0, CODES, (1, CODEBOOKS, FRAMES), dtype=torch.int32)})

    write_constants(os.path.join(repository, "constants"), generator)
    write_tokenizer(os.path.join(repository, "tokenizer"))
    print(repository)


if __name__ == "__main__":
    main()
