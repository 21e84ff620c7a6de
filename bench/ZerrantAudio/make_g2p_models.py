#!/usr/bin/python3
"""Writes the two G2P encoder-decoders of the speech-synthesis front end at
realistic sizes, with random weights, in the model-folder format of
Platform/ML, for the G2P benchmark.

    python3 bench/ZerrantAudio/make_g2p_models.py <cache root>

writes <cache root>/zerrantaudio/Models/kokoro/ with G2PEncoder.mlmodelc,
G2PDecoder.mlmodelc, g2p_vocab.json, MultilingualG2PEncoder.mlmodelc and
MultilingualG2PDecoder.mlmodelc: the folder both models load from when
XDG_CACHE_HOME is <cache root>.

- English: a transformer of width 384 (6 heads, feed forward 1536), 3
  encoder and 3 decoder layers, over 100 graphemes and 180 phonemes. The
  encoder takes "input_ids" [1, N]; the decoder "decoder_input_ids",
  "position_ids" [1, n], "causal_mask" [1, n, n] and the encoder's
  "encoder_hidden_states" [1, N, 384], and gives "logits" [1, n, 180].
- Multilingual: a byte-level transformer of width 512 (8 heads, feed forward
  1280), 3 encoder and 3 decoder layers over 384 token ids, about 21 million
  parameters; "input_ids" and "attention_mask" [1, L] to
  "last_hidden_state" [1, L, 512]; the decoder takes "decoder_input_ids"
  [1, n], "encoder_hidden_states" and "encoder_attention_mask" and gives
  "logits" [1, n, 384], its causal mask built inside.

Attention runs head by head on 2-D products (the runtime's operator list
has no fused attention). The weights are random; the end-of-sequence logits
are pushed far down so that every word decodes to the step limit. Needs
python3-torch; the models are not committed. Takes a few seconds.
"""

import argparse
import json
import os
import sys
from typing import Dict, List

import torch
from torch import Tensor

sys.path.insert(0, os.path.join(os.path.dirname(os.path.abspath(__file__)), "..", "Support"))
from model_folder import write_model_folder  # noqa: E402

MAX_WORD = 66  # 64 characters, BOS and EOS
MAX_STEPS = 130


def attend(q: Tensor, k: Tensor, v: Tensor, mask: Tensor, heads: int) -> Tensor:
    """q [n, D], k and v [m, D], mask added to the [n, m] scores."""
    width = q.size(1) // heads
    scale = 1.0 / (width ** 0.5)
    outs: List[Tensor] = []
    for h in range(heads):
        qh = q[:, h * width:(h + 1) * width]
        kh = k[:, h * width:(h + 1) * width]
        vh = v[:, h * width:(h + 1) * width]
        scores = torch.matmul(qh, kh.transpose(0, 1)) * scale + mask
        outs.append(torch.matmul(torch.softmax(scores, -1), vh))
    return torch.cat(outs, 1)


class Attention(torch.nn.Module):
    def __init__(self, d: int, heads: int):
        super().__init__()
        self.heads = heads
        self.q = torch.nn.Linear(d, d)
        self.k = torch.nn.Linear(d, d)
        self.v = torch.nn.Linear(d, d)
        self.o = torch.nn.Linear(d, d)

    def forward(self, x: Tensor, memory: Tensor, mask: Tensor) -> Tensor:
        return self.o(attend(self.q(x), self.k(memory), self.v(memory), mask, self.heads))


class Layer(torch.nn.Module):
    def __init__(self, d: int, heads: int, ff: int, cross: bool):
        super().__init__()
        self.norm1 = torch.nn.LayerNorm(d)
        self.attention = Attention(d, heads)
        self.has_cross = cross
        self.norm2 = torch.nn.LayerNorm(d)
        self.cross = Attention(d, heads)
        self.norm3 = torch.nn.LayerNorm(d)
        self.up = torch.nn.Linear(d, ff)
        self.down = torch.nn.Linear(ff, d)

    def forward(self, x: Tensor, mask: Tensor, memory: Tensor, memory_mask: Tensor) -> Tensor:
        h = self.norm1(x)
        x = x + self.attention(h, h, mask)
        if self.has_cross:
            x = x + self.cross(self.norm2(x), memory, memory_mask)
        return x + self.down(torch.nn.functional.gelu(self.up(self.norm3(x))))


class Stack(torch.nn.Module):
    def __init__(self, d: int, heads: int, ff: int, layers: int, cross: bool):
        super().__init__()
        self.layers = torch.nn.ModuleList([Layer(d, heads, ff, cross) for _ in range(layers)])
        self.norm = torch.nn.LayerNorm(d)

    def forward(self, x: Tensor, mask: Tensor, memory: Tensor, memory_mask: Tensor) -> Tensor:
        for layer in self.layers:
            x = layer(x, mask, memory, memory_mask)
        return self.norm(x)


class EnglishEncoder(torch.nn.Module):
    def __init__(self, graphemes: int, d: int, heads: int, ff: int, layers: int):
        super().__init__()
        self.embedding = torch.nn.Embedding(graphemes, d)
        self.positions = torch.nn.Embedding(MAX_WORD, d)
        self.stack = Stack(d, heads, ff, layers, False)

    def forward(self, inputs: Dict[str, Tensor]) -> Dict[str, Tensor]:
        ids = inputs["input_ids"].reshape([-1]).long()
        x = self.embedding(ids) + self.positions(torch.arange(ids.size(0)))
        none = torch.zeros([ids.size(0), ids.size(0)])
        return {"encoder_hidden_states": self.stack(x, none, x, none).unsqueeze(0)}


class EnglishDecoder(torch.nn.Module):
    def __init__(self, phonemes: int, d: int, heads: int, ff: int, layers: int, eos: int):
        super().__init__()
        self.embedding = torch.nn.Embedding(phonemes, d)
        self.positions = torch.nn.Embedding(MAX_STEPS + 2, d)
        self.stack = Stack(d, heads, ff, layers, True)
        self.head = torch.nn.Linear(d, phonemes)
        with torch.no_grad():
            self.head.bias[eos] = -1.0e4

    def forward(self, inputs: Dict[str, Tensor]) -> Dict[str, Tensor]:
        ids = inputs["decoder_input_ids"].reshape([-1]).long()
        positions = inputs["position_ids"].reshape([-1]).long()
        mask = inputs["causal_mask"].reshape([ids.size(0), ids.size(0)])
        memory = inputs["encoder_hidden_states"].reshape([-1, self.head.in_features])
        x = self.embedding(ids) + self.positions(positions)
        x = self.stack(x, mask, memory, torch.zeros([ids.size(0), memory.size(0)]))
        return {"logits": self.head(x).unsqueeze(0)}


class ByteEncoder(torch.nn.Module):
    def __init__(self, tokens: int, d: int, heads: int, ff: int, layers: int):
        super().__init__()
        self.embedding = torch.nn.Embedding(tokens, d)
        self.positions = torch.nn.Embedding(512, d)
        self.stack = Stack(d, heads, ff, layers, False)

    def forward(self, inputs: Dict[str, Tensor]) -> Dict[str, Tensor]:
        ids = inputs["input_ids"].reshape([-1]).long()
        keep = inputs["attention_mask"].reshape([1, -1]).float()
        mask = (1.0 - keep).expand([ids.size(0), ids.size(0)]) * -1.0e4
        x = self.embedding(ids) + self.positions(torch.arange(ids.size(0)))
        return {"last_hidden_state": self.stack(x, mask, x, mask).unsqueeze(0)}


class ByteDecoder(torch.nn.Module):
    def __init__(self, tokens: int, d: int, heads: int, ff: int, layers: int):
        super().__init__()
        self.width = d
        self.embedding = torch.nn.Embedding(tokens, d)
        self.positions = torch.nn.Embedding(MAX_STEPS + 2, d)
        self.stack = Stack(d, heads, ff, layers, True)
        self.head = torch.nn.Linear(d, tokens)
        with torch.no_grad():
            self.head.bias[1] = -1.0e4

    def forward(self, inputs: Dict[str, Tensor]) -> Dict[str, Tensor]:
        ids = inputs["decoder_input_ids"].reshape([-1]).long()
        n = ids.size(0)
        memory = inputs["encoder_hidden_states"].reshape([-1, self.width])
        keep = inputs["encoder_attention_mask"].reshape([1, -1]).float()
        memory_mask = (1.0 - keep).expand([n, memory.size(0)]) * -1.0e4
        causal = torch.triu(torch.full([n, n], -1.0e4), 1)
        x = self.embedding(ids) + self.positions(torch.arange(n))
        x = self.stack(x, causal, memory, memory_mask)
        return {"logits": self.head(x).unsqueeze(0)}


def feature(name: str, data_type: str, shape: List[int], ranges: List[List[int]]) -> dict:
    return {"name": name, "dataType": data_type, "shape": shape, "shapeRanges": ranges}


def parameters(module: torch.nn.Module) -> int:
    return sum(p.numel() for p in module.parameters())


def main():
    parser = argparse.ArgumentParser(description=__doc__.split("\n\n")[0])
    parser.add_argument("cache_root")
    parser.add_argument("--seed", type=int, default=26)
    args = parser.parse_args()
    torch.manual_seed(args.seed)
    folder = os.path.join(args.cache_root, "zerrantaudio", "Models", "kokoro")
    os.makedirs(folder, exist_ok=True)

    # English: 100 graphemes (0 to 3 special, then 96 printable characters)
    # and 180 phonemes.
    graphemes, phonemes, d, heads, ff, layers = 100, 180, 384, 6, 1536, 3
    encoder = EnglishEncoder(graphemes, d, heads, ff, layers)
    decoder = EnglishDecoder(phonemes, d, heads, ff, layers, eos=2)
    n_chars, steps = 10, 5
    hidden = write_model_folder(
        os.path.join(folder, "G2PEncoder.mlmodelc"), encoder,
        [feature("input_ids", "int32", [1, n_chars], [[1, 1], [2, MAX_WORD]])],
        [feature("encoder_hidden_states", "float32", [1, n_chars, d], [[1, 1], [2, MAX_WORD], [d, d]])],
        {"input_ids": torch.arange(n_chars, dtype=torch.int32).reshape([1, n_chars]) + 4})["encoder_hidden_states"]
    write_model_folder(
        os.path.join(folder, "G2PDecoder.mlmodelc"), decoder,
        [feature("decoder_input_ids", "int32", [1, steps], [[1, 1], [1, MAX_STEPS]]),
         feature("encoder_hidden_states", "float32", [1, n_chars, d], [[1, 1], [2, MAX_WORD], [d, d]]),
         feature("position_ids", "int32", [1, steps], [[1, 1], [1, MAX_STEPS]]),
         feature("causal_mask", "float32", [1, steps, steps], [[1, 1], [1, MAX_STEPS], [1, MAX_STEPS]])],
        [feature("logits", "float32", [1, steps, phonemes], [[1, 1], [1, MAX_STEPS], [phonemes, phonemes]])],
        {"decoder_input_ids": torch.ones([1, steps], dtype=torch.int32),
         "encoder_hidden_states": hidden,
         "position_ids": (torch.arange(steps, dtype=torch.int32) + 2).reshape([1, steps]),
         "causal_mask": torch.triu(torch.full([steps, steps], -1.0e4), 1).reshape([1, steps, steps])})
    characters = [chr(c) for c in range(32, 127)] + ["é"]
    vocabulary = {
        "grapheme_to_id": {c: i + 4 for i, c in enumerate(characters)},
        "id_to_phoneme": {str(i): f"p{i}" for i in range(4, phonemes)},
        "bos_token_id": 1, "eos_token_id": 2, "unk_token_id": 3,
    }
    with open(os.path.join(folder, "g2p_vocab.json"), "w") as file:
        json.dump(vocabulary, file, ensure_ascii=False)
    print(f"English: encoder {parameters(encoder) / 1e6:.1f} M, decoder {parameters(decoder) / 1e6:.1f} M parameters")

    tokens, d, heads, ff, layers = 384, 512, 8, 1280, 3
    encoder = ByteEncoder(tokens, d, heads, ff, layers)
    decoder = ByteDecoder(tokens, d, heads, ff, layers)
    length, steps = 17, 5
    hidden = write_model_folder(
        os.path.join(folder, "MultilingualG2PEncoder.mlmodelc"), encoder,
        [feature("input_ids", "int32", [1, length], [[1, 1], [1, 512]]),
         feature("attention_mask", "int32", [1, length], [[1, 1], [1, 512]])],
        [feature("last_hidden_state", "float32", [1, length, d], [[1, 1], [1, 512], [d, d]])],
        {"input_ids": torch.arange(length, dtype=torch.int32).reshape([1, length]) + 60,
         "attention_mask": torch.ones([1, length], dtype=torch.int32)})["last_hidden_state"]
    write_model_folder(
        os.path.join(folder, "MultilingualG2PDecoder.mlmodelc"), decoder,
        [feature("decoder_input_ids", "int32", [1, steps], [[1, 1], [1, MAX_STEPS]]),
         feature("encoder_hidden_states", "float32", [1, length, d], [[1, 1], [1, 512], [d, d]]),
         feature("encoder_attention_mask", "int32", [1, length], [[1, 1], [1, 512]])],
        [feature("logits", "float32", [1, steps, tokens], [[1, 1], [1, MAX_STEPS], [tokens, tokens]])],
        {"decoder_input_ids": torch.zeros([1, steps], dtype=torch.int32),
         "encoder_hidden_states": hidden,
         "encoder_attention_mask": torch.ones([1, length], dtype=torch.int32)})
    total = parameters(encoder) + parameters(decoder)
    print(f"multilingual: {total / 1e6:.1f} M parameters")
    print(f"written to {folder}")


if __name__ == "__main__":
    main()
