#!/usr/bin/python3
"""Writes a g2pW polyphone classifier of BERT-base size with random weights,
in the model-folder format of Platform/ML, with its vocabulary and label
catalogue, for the Mandarin G2P benchmark.

    python3 bench/ZerrantAudio/make_g2pw_model.py <folder>

writes <folder>/g2pw/ with g2pw.mlmodelc, vocab.txt and POLYPHONIC_CHARS.txt.

- The model: a BERT encoder of 12 layers of width 768 (12 heads, feed
  forward 3072) over a 21 128-token character vocabulary and 512 positions,
  about 100 million parameters. Inputs "input_ids", "attention_mask",
  "token_type_ids" [1, 512] and "target_position" [1], all int32; output
  "logits" [labels], the target token's hidden state through a classifier.
- vocab.txt: [PAD], [unused1] … [unused99], [UNK], [CLS], [SEP], [MASK], then
  the ideographs from U+4E00 until 21 128 tokens.
- POLYPHONIC_CHARS.txt: 800 polyphonic characters (every 20th ideograph)
  with two or three of 1 000 generated bopomofo labels each.

Attention runs head by head on 2-D products (the runtime's operator list
has no fused attention). Needs python3-torch; the model is not committed.
"""

import argparse
import os
import random
import sys
from typing import Dict, List

import torch
from torch import Tensor

sys.path.insert(0, os.path.join(os.path.dirname(os.path.abspath(__file__)), "..", "Support"))
from model_folder import write_model_folder  # noqa: E402

LENGTH = 512
VOCAB = 21128
WIDTH, HEADS, FF, LAYERS = 768, 12, 3072, 12
POLYPHONES = 800
LABELS = 1000


class Layer(torch.nn.Module):
    def __init__(self):
        super().__init__()
        self.q = torch.nn.Linear(WIDTH, WIDTH)
        self.k = torch.nn.Linear(WIDTH, WIDTH)
        self.v = torch.nn.Linear(WIDTH, WIDTH)
        self.o = torch.nn.Linear(WIDTH, WIDTH)
        self.norm1 = torch.nn.LayerNorm(WIDTH)
        self.up = torch.nn.Linear(WIDTH, FF)
        self.down = torch.nn.Linear(FF, WIDTH)
        self.norm2 = torch.nn.LayerNorm(WIDTH)
        self.heads = HEADS
        self.width = WIDTH // HEADS

    def forward(self, x: Tensor, mask: Tensor) -> Tensor:
        q, k, v = self.q(x), self.k(x), self.v(x)
        width = self.width
        scale = 1.0 / (width ** 0.5)
        heads: List[Tensor] = []
        for h in range(self.heads):
            qh = q[:, h * width:(h + 1) * width]
            kh = k[:, h * width:(h + 1) * width]
            vh = v[:, h * width:(h + 1) * width]
            scores = torch.matmul(qh, kh.transpose(0, 1)) * scale + mask
            heads.append(torch.matmul(torch.softmax(scores, -1), vh))
        x = self.norm1(x + self.o(torch.cat(heads, 1)))
        return self.norm2(x + self.down(torch.nn.functional.gelu(self.up(x))))


class G2pw(torch.nn.Module):
    def __init__(self, labels: int):
        super().__init__()
        self.tokens = torch.nn.Embedding(VOCAB, WIDTH)
        self.positions = torch.nn.Embedding(LENGTH, WIDTH)
        self.types = torch.nn.Embedding(2, WIDTH)
        self.norm = torch.nn.LayerNorm(WIDTH)
        self.layers = torch.nn.ModuleList([Layer() for _ in range(LAYERS)])
        self.pool = torch.nn.Linear(WIDTH, WIDTH)
        self.classifier = torch.nn.Linear(WIDTH, labels)

    def forward(self, inputs: Dict[str, Tensor]) -> Dict[str, Tensor]:
        ids = inputs["input_ids"].reshape([-1]).long()
        types = inputs["token_type_ids"].reshape([-1]).long()
        keep = inputs["attention_mask"].reshape([1, -1]).float()
        target = int(inputs["target_position"].reshape([-1])[0].item())
        n = ids.size(0)
        x = self.norm(self.tokens(ids) + self.positions(torch.arange(n)) + self.types(types))
        mask = (1.0 - keep) * -10000.0
        for layer in self.layers:
            x = layer(x, mask)
        return {"logits": self.classifier(torch.tanh(self.pool(x[target])))}


def feature(name: str, data_type: str, shape: List[int]) -> dict:
    return {"name": name, "dataType": data_type, "shape": shape, "shapeRanges": [[s, s] for s in shape]}


def main():
    parser = argparse.ArgumentParser(description=__doc__.split("\n\n")[0])
    parser.add_argument("folder")
    parser.add_argument("--seed", type=int, default=53)
    args = parser.parse_args()
    torch.manual_seed(args.seed)
    rng = random.Random(args.seed)
    folder = os.path.join(args.folder, "g2pw")
    os.makedirs(folder, exist_ok=True)

    tokens = ["[PAD]"] + [f"[unused{i}]" for i in range(1, 100)] + ["[UNK]", "[CLS]", "[SEP]", "[MASK]"]
    tokens += [chr(0x4E00 + i) for i in range(VOCAB - len(tokens))]
    with open(os.path.join(folder, "vocab.txt"), "w", encoding="utf-8") as file:
        file.write("\n".join(tokens) + "\n")

    initials = "ㄅㄆㄇㄈㄉㄊㄋㄌㄍㄎㄏㄐㄑㄒㄓㄔㄕㄖㄗㄘㄙ"
    finals = ["ㄚ", "ㄛ", "ㄜ", "ㄞ", "ㄟ", "ㄠ", "ㄡ", "ㄢ", "ㄣ", "ㄤ", "ㄥ", "ㄧㄚ", "ㄧㄠ", "ㄨㄛ", "ㄩㄝ", "ㄧㄢ"]
    marks = ["", "ˊ", "ˇ", "ˋ", "˙"]
    labels = sorted({i + f + m for i in initials for f in finals for m in marks})[:LABELS]
    lines = ["# generated for the benchmark"]
    for k in range(POLYPHONES):
        character = chr(0x4E00 + 20 * k)
        for label in rng.sample(labels, rng.choice([2, 3])):
            lines.append(f"{character} {label}")
    with open(os.path.join(folder, "POLYPHONIC_CHARS.txt"), "w", encoding="utf-8") as file:
        file.write("\n".join(lines) + "\n")

    model = G2pw(len(labels))
    count = sum(p.numel() for p in model.parameters())
    ids = torch.full([1, LENGTH], 0, dtype=torch.int32)
    ids[0, :40] = torch.arange(40, dtype=torch.int32) + 200
    mask = torch.zeros([1, LENGTH], dtype=torch.int32)
    mask[0, :40] = 1
    write_model_folder(
        os.path.join(folder, "g2pw.mlmodelc"), model,
        [feature("input_ids", "int32", [1, LENGTH]), feature("attention_mask", "int32", [1, LENGTH]),
         feature("token_type_ids", "int32", [1, LENGTH]), feature("target_position", "int32", [1])],
        [feature("logits", "float32", [len(labels)])],
        {"input_ids": ids, "attention_mask": mask, "token_type_ids": torch.zeros([1, LENGTH], dtype=torch.int32),
         "target_position": torch.tensor([5], dtype=torch.int32)})
    print(f"g2pW: {count / 1e6:.1f} M parameters, {len(labels)} labels, {POLYPHONES} polyphones -> {folder}")


if __name__ == "__main__":
    main()
