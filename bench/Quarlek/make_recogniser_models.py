#!/usr/bin/python3
"""Builds the recogniser's three models at the base size, with random weights,
in the project's compiled-model format, for the recogniser benchmarks.

    /usr/bin/python3 bench/Quarlek/make_recogniser_models.py <models directory>

writes <models directory>/MelSpectrogram.mlmodelc, AudioEncoder.mlmodelc and
TextDecoder.mlmodelc (each model.pt, a TorchScript module whose forward maps
Dict[str, Tensor] to Dict[str, Tensor], and coremldata.bin, its description).
The weights are random: the figures they give are about time, not about what
was said. The model definitions are the tests' (Quarlek/Testing/
make_whisper_checkpoint.py, which also writes the same weights as a public
checkpoint).

Needs Debian's python3-torch and python3-numpy (run it with /usr/bin/python3,
not the first python3 on PATH). The models are not committed; make them where
the benchmark reads them.
"""

import argparse
import os
import sys

import torch

sys.path.insert(0, os.path.join(os.path.dirname(os.path.abspath(__file__)), "..", "..", "Quarlek", "Testing"))
import make_whisper_checkpoint as whisper  # noqa: E402


def main():
    parser = argparse.ArgumentParser(description=__doc__.split("\n\n")[0])
    parser.add_argument("models_directory")
    parser.add_argument("--seed", type=int, default=27)
    arguments = parser.parse_args()
    torch.set_grad_enabled(False)
    sizes = whisper.SIZES["base"]
    weights = whisper.random_weights(sizes, torch.Generator().manual_seed(arguments.seed))
    whisper.write_torchscript(arguments.models_directory, sizes, weights, torch.randn(whisper.WINDOW_SAMPLES) * 0.1)
    print(arguments.models_directory)


if __name__ == "__main__":
    main()
