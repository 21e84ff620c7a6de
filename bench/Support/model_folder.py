"""Writes a PyTorch module as a compiled model folder of the project's format,
for the scripts that build benchmark models: model.pt (the TorchScript module,
forward mapping Dict[str, Tensor] to Dict[str, Tensor]) and coremldata.bin
(the JSON description of its features)."""

import json
import os
from typing import Dict, List

import torch


def write_model_folder(folder: str, module: torch.nn.Module, inputs: List[dict], outputs: List[dict],
                       example: Dict[str, torch.Tensor]) -> Dict[str, torch.Tensor]:
    """Scripts `module`, checks that `example` gives every described output
    at its described shape and finite, and writes the folder. Returns the
    outputs of the example."""
    os.makedirs(folder, exist_ok=True)
    scripted = torch.jit.script(module.eval())
    with torch.no_grad():
        produced = scripted(example)
    for output in outputs:
        got = list(produced[output["name"]].shape)
        assert got == output["shape"], f"{folder}: {output['name']} is {got}, described as {output['shape']}"
        assert torch.isfinite(produced[output["name"]]).all(), f"{folder}: {output['name']} is not finite"
    scripted.save(os.path.join(folder, "model.pt"))
    description = {
        "formatVersion": 1,
        "metadata": {"shortDescription": "benchmark model, random weights"},
        "inputs": inputs,
        "outputs": outputs,
    }
    with open(os.path.join(folder, "coremldata.bin"), "w") as file:
        json.dump(description, file, indent=1)
    return produced
