#!/usr/bin/python3
"""Builds the models of the processing benchmark: the recogniser's base-size
models, the offline diarizer's public checkpoints at the released sizes and
its four TorchScript models (random weights, from the builder scripts of
bench/Quarlek, bench/ZerrantAudio and diarizer_repository.py beside this
one), then steers them so that a run does the work of a real meeting.

    /usr/bin/python3 bench/VondrelMac/make_pipeline_models.py <models directory> [--tokens 64]

writes <models directory>/recogniser/ (MelSpectrogram, AudioEncoder and
TextDecoder .mlmodelc), <models directory>/recogniser-checkpoint/checkpoint/
(the same size in the public layout, which the benchmark scripts with a
logits filter), <models directory>/diarizer-repository/ (the checkpoints in
their repository's layout, the segmentation's weights built to follow the
benchmark's meeting: see diarizer_repository.py) and
<models directory>/speaker-diarization/.

- The text decoder still computes everything, but a large bias on its logits
  scripts each 30 s window: English, a start time, `--tokens` word tokens,
  the window's end time and end of text. The words are the ids
  FIRST_WORD .. FIRST_WORD + WORD_COUNT - 1 of the tokenizer the benchmark
  writes beside the models, picked from the position and the window's
  encoder output, so no two windows read alike and no quality check falls
  back to another temperature.
- The TorchScript segmentation's silence class is pushed down, so that most
  frames carry speech and the embedding stage runs as it does on a busy
  meeting.

Needs Debian's python3-torch (run it with /usr/bin/python3).
"""

import argparse
import os
import subprocess
import sys
from typing import Dict

import torch
from torch import nn

HERE = os.path.dirname(os.path.abspath(__file__))

# The recogniser's special tokens at their real ids.
END_OF_TEXT = 50257
START_OF_TRANSCRIPT = 50258
ENGLISH = 50259
TRANSCRIBE = 50359
FIRST_TIME = 50364  # <|0.00|>
LAST_TIME = FIRST_TIME + 1500  # <|30.00|>
# Must match the word tokens of the benchmark's tokenizer (GeneratedMeeting.cpp).
FIRST_WORD = 396
WORD_COUNT = 1024
# The position of the first sampled token: start of transcript, language
# and task come before it.
PROMPT_LENGTH = 3


class ScriptedDecoder(nn.Module):
    def __init__(self, decoder: nn.Module, tokens: int):
        super().__init__()
        self.decoder = decoder
        self.last_word_position = PROMPT_LENGTH + tokens
        # Attributes, as the scripted code cannot read module globals.
        self.end_of_text, self.start_of_transcript, self.english = END_OF_TEXT, START_OF_TRANSCRIPT, ENGLISH
        self.transcribe, self.first_time, self.last_time = TRANSCRIBE, FIRST_TIME, LAST_TIME
        self.first_word, self.word_count = FIRST_WORD, WORD_COUNT

    def next_token(self, token: int, position: int, audio: torch.Tensor) -> int:
        if token == self.start_of_transcript:
            return self.english
        if token == self.transcribe:
            return self.first_time
        if token == self.last_time:
            return self.end_of_text
        if position >= self.last_word_position:
            return self.last_time
        window = int((audio.reshape(-1)[:64].float().abs().sum() * 1000.0).item())
        return self.first_word + (window + position * 389 + position * position * 7) % self.word_count

    def forward(self, inputs: Dict[str, torch.Tensor]) -> Dict[str, torch.Tensor]:
        outputs = self.decoder(inputs)
        logits = outputs["logits"]
        target = self.next_token(int(inputs["input_ids"].reshape(-1)[0].item()),
                                 int(inputs["cache_length"].reshape(-1)[0].item()), inputs["encoder_output_embeds"])
        bias = torch.zeros_like(logits)
        bias[0, 0, target] = 1000.0
        outputs["logits"] = logits + bias
        return outputs


class SpeechHeavySegmentation(nn.Module):
    """Class 0 of the powerset is silence; the rest are speakers alone or in pairs."""

    def __init__(self, segmentation: nn.Module):
        super().__init__()
        self.segmentation = segmentation

    def forward(self, inputs: Dict[str, torch.Tensor]) -> Dict[str, torch.Tensor]:
        scores = self.segmentation(inputs)["segments"]
        shift = torch.zeros(scores.shape[-1], dtype=scores.dtype)
        shift[0] = -4.0
        return {"segments": torch.log_softmax(scores + shift, dim=-1)}


def wrap(folder: str, make_wrapper, example: Dict[str, torch.Tensor], output: str):
    """Replaces folder/model.pt by the wrapper around it; the description stays."""
    path = os.path.join(folder, "model.pt")
    wrapped = torch.jit.script(make_wrapper(torch.jit.load(path)))
    with torch.no_grad():
        assert torch.isfinite(wrapped(example)[output].float()).all(), f"{folder}: {output} is not finite"
    wrapped.save(path)


def main():
    parser = argparse.ArgumentParser(description=__doc__.split("\n\n")[0])
    parser.add_argument("models_directory")
    parser.add_argument("--tokens", type=int, default=64, help="word tokens decoded per 30 s window")
    arguments = parser.parse_args()
    torch.set_grad_enabled(False)
    root = os.path.abspath(arguments.models_directory)
    recogniser = os.path.join(root, "recogniser")
    subprocess.run([sys.executable, os.path.join(HERE, "..", "Quarlek", "make_recogniser_models.py"), recogniser], check=True)
    subprocess.run([sys.executable, os.path.join(HERE, "..", "ZerrantAudio", "make_diarizer_models.py"), root], check=True)
    subprocess.run([sys.executable, os.path.join(HERE, "diarizer_repository.py"), os.path.join(root, "diarizer-repository")], check=True)
    subprocess.run([sys.executable, os.path.join(HERE, "..", "..", "Quarlek", "Testing", "make_whisper_checkpoint.py"),
                    "--size", "base", os.path.join(root, "recogniser-checkpoint")], check=True)

    cache_shape = [1, 6 * 512, 1, 224]
    mask = torch.zeros(1, 224, dtype=torch.int32)
    mask[0, 0] = 1
    padding = torch.full((1, 224), -10000.0)
    padding[0, 0] = 0
    wrap(os.path.join(recogniser, "TextDecoder.mlmodelc"), lambda d: ScriptedDecoder(d, arguments.tokens),
         {"input_ids": torch.tensor([START_OF_TRANSCRIPT], dtype=torch.int32),
          "cache_length": torch.tensor([0], dtype=torch.int32),
          "key_cache": torch.zeros(cache_shape), "value_cache": torch.zeros(cache_shape),
          "kv_cache_update_mask": mask, "encoder_output_embeds": torch.randn(1, 512, 1, 1500),
          "decoder_key_padding_mask": padding}, "logits")
    wrap(os.path.join(root, "speaker-diarization", "Segmentation.mlmodelc"), SpeechHeavySegmentation,
         {"audio": torch.randn(1, 1, 160000) * 0.1}, "segments")
    print(root)


if __name__ == "__main__":
    main()
