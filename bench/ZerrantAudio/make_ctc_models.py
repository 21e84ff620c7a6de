#!/usr/bin/python3
"""Writes the 110M CTC model pair of vocabulary boosting at its real sizes,
with random weights, in the model-folder format of Platform/ML, for the
keyword-spotting and rescoring benchmarks.

    /usr/bin/python3 bench/ZerrantAudio/make_ctc_models.py <models directory>

writes <models directory>/parakeet-ctc-110m-coreml/ with
MelSpectrogram.mlmodelc, AudioEncoder.mlmodelc, vocab.json and
tokenizer.json: the folder the CTC model set loads from its models root.
The weights are random: the figures they give are about time, not about
what was said.

- MelSpectrogram: 15 s of 16 kHz samples ("audio" [1, 240000] float32,
  "audio_length" [1] int32) to 128 log-mel bands every 10 ms
  ("melspectrogram_features" [1, 128, 1501], "mel_length" [1] int32),
  normalised per band over the real frames.
- AudioEncoder: "melspectrogram_features" and "mel_length" to raw CTC logits
  over 1025 classes ("ctc_head_raw_output" [1, 188, 1025]; the blank is the
  last class, 1024): 8x subsampling by three stride-2 convolutions, then 17
  conformer layers of width 512 (8 heads with relative positions, feed
  forward 2048, kernel 9) and a linear head; about 110 million parameters.
  The conformer is the Parakeet script's, at these sizes: attention runs head
  by head on 2-D products, the form the runtime computes fastest.
- tokenizer.json: a byte-pair model of 1024 pieces ("<unk>" at 0, "▁" and
  the letters, digits, "'" and "-", then merged pieces) learnt from a
  generated corpus of pronounceable words, with its merge rules; vocab.json
  maps the same ids to the same pieces, so the number of its entries is the
  blank id.

Needs Debian's python3-torch (run it with /usr/bin/python3); the models are
not committed. Takes under a minute; the folder takes about 450 MB of disk.
"""

import argparse
import collections
import json
import math
import os
import random
import sys
from typing import Dict, List, Tuple

import torch
from torch import Tensor

sys.path.insert(0, os.path.join(os.path.dirname(os.path.abspath(__file__)), "..", "Support"))
sys.path.insert(0, os.path.dirname(os.path.abspath(__file__)))
from model_folder import write_model_folder  # noqa: E402
import make_parakeet_models as parakeet  # noqa: E402

FOLDER = "parakeet-ctc-110m-coreml"
WINDOW_SAMPLES = parakeet.WINDOW_SAMPLES  # 15 s
MELS, MEL_FRAMES = parakeet.MELS, parakeet.MEL_FRAMES
ENCODER_FRAMES = 188  # 1501 -> 751 -> 376 -> 188
PIECES = 1024
CLASSES = PIECES + 1  # the blank last
# The conformer's sizes: the Parakeet encoder's layers, narrower and fewer.
CONFORMER = {"D": 512, "HEADS": 8, "FF": 2048, "KERNEL": 9, "LAYERS": 17, "CHANNELS": 256, "MELS": MELS,
             "ENCODER_FRAMES": ENCODER_FRAMES}
D = CONFORMER["D"]


class MelSpectrogram(torch.nn.Module):
    """The Parakeet preprocessor under this model's feature names."""

    def __init__(self):
        super().__init__()
        self.preprocessor = parakeet.Preprocessor()

    def forward(self, inputs: Dict[str, Tensor]) -> Dict[str, Tensor]:
        out = self.preprocessor({"audio_signal": inputs["audio"], "audio_length": inputs["audio_length"]})
        return {"melspectrogram_features": out["mel"], "mel_length": out["mel_length"]}


def conformer(seed: int) -> torch.nn.Module:
    # The Parakeet encoder takes its sizes from its module's constants when it
    # is built; they are set for this one build and put back.
    saved = {name: getattr(parakeet, name) for name in CONFORMER}
    try:
        for name, value in CONFORMER.items():
            setattr(parakeet, name, value)
        return parakeet.Encoder(seed)
    finally:
        for name, value in saved.items():
            setattr(parakeet, name, value)


class AudioEncoder(torch.nn.Module):
    def __init__(self, seed: int):
        super().__init__()
        self.encoder = conformer(seed)
        g = torch.Generator().manual_seed(seed + 100)
        self.head_w = parakeet.stacked(g, [CLASSES, D], D)
        self.head_b = parakeet.constant(0, CLASSES)

    def forward(self, inputs: Dict[str, Tensor]) -> Dict[str, Tensor]:
        encoded = self.encoder({"mel": inputs["melspectrogram_features"], "mel_length": inputs["mel_length"]})
        frames = encoded["encoder"][0].t()  # [T, 512]
        return {"ctc_head_raw_output": torch.addmm(self.head_b, frames, self.head_w.t()).unsqueeze(0)}


# --- Tokenizer: byte-pair pieces learnt from generated words

WORD_START = "\u2581"
ALPHABET = list("abcdefghijklmnopqrstuvwxyz0123456789'-")


def generated_words(seed: int, count: int) -> Dict[str, int]:
    """Pronounceable words with gently falling counts, each marked as a word start:
    frequent words do not become pieces of their own, as in a real subword
    vocabulary."""
    chooser = random.Random(seed)
    onsets = ["", "b", "c", "d", "f", "g", "h", "j", "k", "l", "m", "n", "p", "r", "s", "t", "v", "w", "z", "br",
              "cl", "st", "tr", "pl", "gr", "sh", "ch", "th", "qu", "sp", "fr", "dr"]
    vowels = ["a", "e", "i", "o", "u", "ai", "ea", "ou", "io", "y", "ee", "oo"]
    codas = ["", "", "n", "r", "s", "t", "l", "m", "nd", "st", "ng", "ck", "x", "rs", "ts"]
    words: Dict[str, int] = collections.Counter()
    for rank in range(1, count + 1):
        word = "".join(chooser.choice(onsets) + chooser.choice(vowels) + chooser.choice(codas)
                       for _ in range(chooser.randint(1, 4)))
        if chooser.random() < 0.03:
            word += chooser.choice(["'s", "-" + chooser.choice(vowels), str(chooser.randint(0, 99))])
        words[WORD_START + word] += 1 + int(20 / math.sqrt(rank))
    return words


def merged_once(symbols: Tuple[str, ...], pair: Tuple[str, str]) -> Tuple[str, ...]:
    # Every non-overlapping occurrence from the left, as the runtime's merge loop does.
    out: List[str] = []
    i = 0
    while i < len(symbols):
        if i + 1 < len(symbols) and (symbols[i], symbols[i + 1]) == pair:
            out.append(symbols[i] + symbols[i + 1])
            i += 2
        else:
            out.append(symbols[i])
            i += 1
    return tuple(out)


def learnt_tokenizer(seed: int) -> Tuple[List[str], List[str]]:
    """The pieces in id order and the merge rules in rank order."""
    pieces = ["<unk>", WORD_START] + ALPHABET
    known = set(pieces)
    merges: List[str] = []
    corpus = {tuple(word): n for word, n in generated_words(seed, 4000).items()}
    while len(pieces) < PIECES:
        pairs: Dict[Tuple[str, str], int] = collections.Counter()
        for symbols, n in corpus.items():
            for pair in zip(symbols, symbols[1:]):
                pairs[pair] += n
        if not pairs:
            raise SystemExit("the generated corpus ran out of pairs before 1024 pieces")
        best = max(pairs.items(), key=lambda item: (item[1], item[0]))[0]
        merges.append(best[0] + " " + best[1])
        if best[0] + best[1] not in known:
            known.add(best[0] + best[1])
            pieces.append(best[0] + best[1])
        corpus = {merged_once(symbols, best): n for symbols, n in corpus.items()}
    return pieces, merges


def tokenizer_file(pieces: List[str], merges: List[str]) -> dict:
    return {
        "version": "1.0",
        "added_tokens": [{"id": 0, "content": "<unk>", "single_word": False, "lstrip": False, "rstrip": False,
                          "normalized": False, "special": True}],
        "normalizer": None,
        "pre_tokenizer": {"type": "Metaspace", "replacement": WORD_START, "prepend_scheme": "always"},
        "decoder": {"type": "Metaspace", "replacement": WORD_START, "prepend_scheme": "always"},
        "model": {"type": "BPE", "unk_token": "<unk>", "vocab": {piece: i for i, piece in enumerate(pieces)},
                  "merges": merges},
    }


# --- Writing


def feature(name: str, data_type: str, shape: List[int]) -> dict:
    return {"name": name, "dataType": data_type, "shape": shape}


def main() -> None:
    parser = argparse.ArgumentParser(description=__doc__.split("\n\n")[0])
    parser.add_argument("models_directory")
    parser.add_argument("--seed", type=int, default=23)
    arguments = parser.parse_args()
    torch.set_grad_enabled(False)
    folder = os.path.join(arguments.models_directory, FOLDER)
    seed = arguments.seed

    audio = torch.randn(1, WINDOW_SAMPLES, generator=torch.Generator().manual_seed(seed)) * 0.1
    audio_length = torch.tensor([WINDOW_SAMPLES], dtype=torch.int32)
    produced = write_model_folder(
        os.path.join(folder, "MelSpectrogram.mlmodelc"), MelSpectrogram(),
        [feature("audio", "float32", [1, WINDOW_SAMPLES]), feature("audio_length", "int32", [1])],
        [feature("melspectrogram_features", "float32", [1, MELS, MEL_FRAMES]), feature("mel_length", "int32", [1])],
        {"audio": audio, "audio_length": audio_length})

    encoder = AudioEncoder(seed + 1)
    write_model_folder(
        os.path.join(folder, "AudioEncoder.mlmodelc"), encoder,
        [feature("melspectrogram_features", "float32", [1, MELS, MEL_FRAMES]), feature("mel_length", "int32", [1])],
        [feature("ctc_head_raw_output", "float32", [1, ENCODER_FRAMES, CLASSES])],
        {"melspectrogram_features": produced["melspectrogram_features"], "mel_length": produced["mel_length"]})
    parameters = sum(p.numel() for p in encoder.parameters())
    del encoder

    pieces, merges = learnt_tokenizer(seed)
    with open(os.path.join(folder, "tokenizer.json"), "w", encoding="utf-8") as file:
        json.dump(tokenizer_file(pieces, merges), file, ensure_ascii=False, indent=1)
    with open(os.path.join(folder, "vocab.json"), "w", encoding="utf-8") as file:
        json.dump({str(i): piece for i, piece in enumerate(pieces)}, file, ensure_ascii=False)
    print(f"{folder}: encoder of {parameters / 1e6:.1f} million parameters, {len(pieces)} pieces "
          f"({len(merges)} merges), blank {PIECES}")


if __name__ == "__main__":
    main()
