#!/usr/bin/python3
"""Writes the seven stages of the Kokoro voice at about the real size (82
million parameters), with random weights, in the model-folder format of
Platform/ML, for the Kokoro benchmark.

    python3 bench/ZerrantAudio/make_kokoro_models.py <cache root>

writes <cache root>/zerrantaudio/Models/kokoro-82m-coreml/ANE/ (the seven
.mlmodelc folders, vocab.json of 178 symbols and the voice pack
af_heart.bin) and, through make_g2p_models.py, the real-size English G2P
in <cache root>/zerrantaudio/Models/kokoro/: the folders the manager reads
when XDG_CACHE_HOME is <cache root>.

- albert: an ALBERT encoder (embeddings of 128 over 178 ids and 512
  positions, one shared layer of width 768, 12 heads, feed forward 2048, run
  12 times); "input_ids", "attention_mask" [1, T] to "bert_dur" [1, T, 768].
- postAlbert: the projection to 512, a text encoder (embedding, three
  convolutions, a bidirectional LSTM) giving "t_en" [1, 512, T], a duration
  encoder of three style-conditioned bidirectional LSTMs giving "d"
  [1, T, 640], and the duration LSTM and projection giving "duration"
  [1, T] (about 3.5 frames a token, divided by "speed").
- alignment: token features repeated to frames by "pred_dur" (an index of
  the frames' tokens and index_select): "en" [1, 640, F], "asr" [1, 512, F].
- prosody: a shared LSTM and two branches of three style-adaptive residual
  blocks, one of them upsampling by 2 (conv_transpose1d): "F0", "N" [1, 2F].
- noise: the harmonic-plus-noise source at 24 kHz (F0 repeated to samples,
  9 harmonics, its random phases and noise from the extra input
  "random_uniform" [1, 2F, 300] by Box-Muller), its STFT (n_fft 20, hop 5)
  and the two noise branches: "x_source_0" [1, 256, 20F], "x_source_1"
  [1, 128, 120F + 1].
- vocoder: the decoder (an encoding block of 1024 and four decoding blocks,
  the last upsampling by 2) and the generator (transposed convolutions by
  10 and 6, three multi-receptive-field blocks of snake activations per
  level): "x_pre" [1, 22, 120F + 1].
- tail: magnitude and phase to samples through the inverse STFT: "audio"
  [1, 600F].

Attention runs head by head; nothing uses interpolate, upsample or
repeat_interleave (the runtime refuses them). Needs python3-torch; the
models are not committed. Takes about a minute.
"""

import argparse
import math
import os
import struct
import subprocess
import sys
from typing import Dict, List

import torch
import torch.nn.functional as F
from torch import Tensor

HERE = os.path.dirname(os.path.abspath(__file__))
sys.path.insert(0, os.path.join(HERE, "..", "Support"))
from model_folder import write_model_folder  # noqa: E402
from make_g2p_models import attend, feature, parameters  # noqa: E402

STYLE = 128
MAX_T = 512
MAX_F = 2000


class Albert(torch.nn.Module):
    def __init__(self, vocab: int = 178, embed: int = 128, d: int = 768, heads: int = 12, ff: int = 2048, layers: int = 12):
        super().__init__()
        self.words = torch.nn.Embedding(vocab, embed)
        self.positions = torch.nn.Embedding(MAX_T, embed)
        self.embed_norm = torch.nn.LayerNorm(embed)
        self.mapping = torch.nn.Linear(embed, d)
        self.q = torch.nn.Linear(d, d)
        self.k = torch.nn.Linear(d, d)
        self.v = torch.nn.Linear(d, d)
        self.o = torch.nn.Linear(d, d)
        self.norm1 = torch.nn.LayerNorm(d)
        self.up = torch.nn.Linear(d, ff)
        self.down = torch.nn.Linear(ff, d)
        self.norm2 = torch.nn.LayerNorm(d)
        self.heads = heads
        self.layers = layers

    def forward(self, inputs: Dict[str, Tensor]) -> Dict[str, Tensor]:
        ids = inputs["input_ids"].reshape([-1]).long()
        keep = inputs["attention_mask"].reshape([1, -1]).float()
        n = ids.size(0)
        x = self.mapping(self.embed_norm(self.words(ids) + self.positions(torch.arange(n))))
        mask = (1.0 - keep).expand([n, n]) * -1.0e4
        for _ in range(self.layers):
            x = self.norm1(x + self.o(attend(self.q(x), self.k(x), self.v(x), mask, self.heads)))
            x = self.norm2(x + self.down(F.gelu(self.up(x))))
        return {"bert_dur": x.unsqueeze(0)}


class AdaLayerNorm(torch.nn.Module):
    def __init__(self, channels: int):
        super().__init__()
        self.fc = torch.nn.Linear(STYLE, 2 * channels)
        self.channels = channels

    def forward(self, x: Tensor, s: Tensor) -> Tensor:
        h = self.fc(s)
        gamma, beta = h[:, :self.channels], h[:, self.channels:]
        return F.layer_norm(x, [self.channels]) * (1.0 + gamma) + beta


class PostAlbert(torch.nn.Module):
    def __init__(self, vocab: int = 178, d: int = 512, max_dur: int = 50):
        super().__init__()
        self.bert_encoder = torch.nn.Linear(768, d)
        self.embedding = torch.nn.Embedding(vocab, d)
        self.convs = torch.nn.ModuleList([torch.nn.Conv1d(d, d, 5, padding=2) for _ in range(3)])
        self.conv_norms = torch.nn.ModuleList([torch.nn.LayerNorm(d) for _ in range(3)])
        self.text_lstm = torch.nn.LSTM(d, d // 2, batch_first=True, bidirectional=True)
        self.duration_lstms = torch.nn.ModuleList(
            [torch.nn.LSTM(d + STYLE, d // 2, batch_first=True, bidirectional=True) for _ in range(3)])
        self.duration_norms = torch.nn.ModuleList([AdaLayerNorm(d) for _ in range(3)])
        self.lstm = torch.nn.LSTM(d + STYLE, d // 2, batch_first=True, bidirectional=True)
        self.duration_proj = torch.nn.Linear(d, max_dur)
        with torch.no_grad():
            # About 3.5 frames a token, as speech has.
            self.duration_proj.weight.mul_(0.01)
            self.duration_proj.bias.fill_(math.log(0.07 / 0.93))

    def forward(self, inputs: Dict[str, Tensor]) -> Dict[str, Tensor]:
        ids = inputs["input_ids"].reshape([-1]).long()
        n = ids.size(0)
        s = inputs["style_s"].reshape([1, 128])
        speed = inputs["speed"].reshape([-1])[0]
        keep = inputs["attention_mask"].reshape([n, 1]).float()
        x = self.embedding(ids) * keep
        for conv, norm in zip(self.convs, self.conv_norms):
            x = F.leaky_relu(norm(conv(x.transpose(0, 1).unsqueeze(0))[0].transpose(0, 1)), 0.2)
        t_en = self.text_lstm(x.unsqueeze(0))[0][0].transpose(0, 1).unsqueeze(0)
        h = self.bert_encoder(inputs["bert_dur"].reshape([n, 768]))
        styles = s.expand([n, 128])
        for lstm, norm in zip(self.duration_lstms, self.duration_norms):
            h = lstm(torch.cat([h, styles], 1).unsqueeze(0))[0][0]
            h = norm(h, s)
        d = torch.cat([h, styles], 1)
        lstm_out = self.lstm(d.unsqueeze(0))[0][0]
        duration = torch.sigmoid(self.duration_proj(lstm_out)).sum(-1) / speed
        return {"duration": duration.reshape([1, n]), "d": d.unsqueeze(0), "t_en": t_en}


class Alignment(torch.nn.Module):
    def forward(self, inputs: Dict[str, Tensor]) -> Dict[str, Tensor]:
        dur = inputs["pred_dur"].reshape([-1]).long()
        ends = torch.cumsum(dur, 0)
        frames = int(ends[-1].item())
        # The token of each frame: how many tokens end at or before it.
        token_of_frame = (torch.arange(frames).unsqueeze(0) >= ends.unsqueeze(1)).long().sum(0)
        d = inputs["d"][0].transpose(0, 1)
        en = d.index_select(1, token_of_frame).unsqueeze(0)
        asr = inputs["t_en"][0].index_select(1, token_of_frame).unsqueeze(0)
        return {"en": en, "asr": asr}


class AdaIN1d(torch.nn.Module):
    def __init__(self, channels: int):
        super().__init__()
        self.fc = torch.nn.Linear(STYLE, 2 * channels)
        self.channels = channels

    def forward(self, x: Tensor, s: Tensor) -> Tensor:
        h = self.fc(s).reshape([1, 2 * self.channels, 1])
        gamma, beta = h[:, :self.channels], h[:, self.channels:]
        return F.instance_norm(x) * (1.0 + gamma) + beta


def doubled(x: Tensor) -> Tensor:
    """Each step twice: frame repetition by repeat and reshape."""
    return x.unsqueeze(3).repeat([1, 1, 1, 2]).reshape([x.size(0), x.size(1), 2 * x.size(2)])


class AdainResBlk1d(torch.nn.Module):
    def __init__(self, dim_in: int, dim_out: int, upsample: bool = False):
        super().__init__()
        self.upsample = upsample
        self.norm1 = AdaIN1d(dim_in)
        self.norm2 = AdaIN1d(dim_out)
        self.conv1 = torch.nn.Conv1d(dim_in, dim_out, 3, padding=1)
        self.conv2 = torch.nn.Conv1d(dim_out, dim_out, 3, padding=1)
        self.pool = torch.nn.ConvTranspose1d(dim_in, dim_in, 3, stride=2, groups=dim_in, padding=1, output_padding=1)
        self.learned_shortcut = dim_in != dim_out
        self.shortcut = torch.nn.Conv1d(dim_in, dim_out, 1, bias=False)

    def forward(self, x: Tensor, s: Tensor) -> Tensor:
        short = doubled(x) if self.upsample else x
        if self.learned_shortcut:
            short = self.shortcut(short)
        h = F.leaky_relu(self.norm1(x, s), 0.2)
        if self.upsample:
            h = self.pool(h)
        h = self.conv2(F.leaky_relu(self.norm2(self.conv1(h), s), 0.2))
        return (h + short) * (1.0 / math.sqrt(2.0))


class Prosody(torch.nn.Module):
    def __init__(self, d: int = 512):
        super().__init__()
        self.shared = torch.nn.LSTM(d + STYLE, d // 2, batch_first=True, bidirectional=True)
        self.f0 = torch.nn.ModuleList([AdainResBlk1d(d, d), AdainResBlk1d(d, d // 2, True), AdainResBlk1d(d // 2, d // 2)])
        self.n = torch.nn.ModuleList([AdainResBlk1d(d, d), AdainResBlk1d(d, d // 2, True), AdainResBlk1d(d // 2, d // 2)])
        self.f0_proj = torch.nn.Conv1d(d // 2, 1, 1)
        self.n_proj = torch.nn.Conv1d(d // 2, 1, 1)
        with torch.no_grad():
            # F0 around 200 Hz.
            self.f0_proj.weight.mul_(5.0)
            self.f0_proj.bias.fill_(200.0)

    def forward(self, inputs: Dict[str, Tensor]) -> Dict[str, Tensor]:
        s = inputs["style_s"].reshape([1, 128])
        x = self.shared(inputs["en"][0].transpose(0, 1).unsqueeze(0))[0][0].transpose(0, 1).unsqueeze(0)
        f0 = x
        for block in self.f0:
            f0 = block(f0, s)
        n = x
        for block in self.n:
            n = block(n, s)
        return {"F0": self.f0_proj(f0)[0], "N": self.n_proj(n)[0]}


class Snake(torch.nn.Module):
    def __init__(self, channels: int):
        super().__init__()
        self.alpha = torch.nn.Parameter(torch.ones([1, channels, 1]))

    def forward(self, x: Tensor) -> Tensor:
        return x + (1.0 / self.alpha) * torch.sin(self.alpha * x).pow(2)


class AdaINResBlock1(torch.nn.Module):
    def __init__(self, channels: int, kernel: int, dilations: List[int]):
        super().__init__()
        self.convs1 = torch.nn.ModuleList([torch.nn.Conv1d(channels, channels, kernel, dilation=d, padding=d * (kernel - 1) // 2)
                                           for d in dilations])
        self.convs2 = torch.nn.ModuleList([torch.nn.Conv1d(channels, channels, kernel, padding=(kernel - 1) // 2)
                                           for _ in dilations])
        self.norms1 = torch.nn.ModuleList([AdaIN1d(channels) for _ in dilations])
        self.norms2 = torch.nn.ModuleList([AdaIN1d(channels) for _ in dilations])
        self.snakes1 = torch.nn.ModuleList([Snake(channels) for _ in dilations])
        self.snakes2 = torch.nn.ModuleList([Snake(channels) for _ in dilations])

    def forward(self, x: Tensor, s: Tensor) -> Tensor:
        for c1, c2, n1, n2, a1, a2 in zip(self.convs1, self.convs2, self.norms1, self.norms2, self.snakes1, self.snakes2):
            xt = c2(a2(n2(c1(a1(n1(x, s))), s)))
            x = xt + x
        return x


class Noise(torch.nn.Module):
    """The harmonic-plus-noise source, its spectrum and the two noise branches."""

    def __init__(self, harmonics: int = 9):
        super().__init__()
        self.harmonics = harmonics
        self.merge = torch.nn.Linear(harmonics, 1)
        self.noise_scale = torch.nn.Parameter(torch.rand([harmonics]) + 0.5)
        self.noise_conv0 = torch.nn.Conv1d(22, 256, 12, stride=6, padding=3)
        self.noise_conv1 = torch.nn.Conv1d(22, 128, 1)
        self.noise_res0 = AdaINResBlock1(256, 7, [1, 3, 5])
        self.noise_res1 = AdaINResBlock1(128, 11, [1, 3, 5])
        self.register_buffer("window", torch.hann_window(20))

    def forward(self, inputs: Dict[str, Tensor]) -> Dict[str, Tensor]:
        f0 = inputs["F0_curve"].reshape([1, -1])
        s = inputs["style_timbre"].reshape([1, 128])
        draws = inputs["random_uniform"][0]
        values = f0.size(1)
        samples = values * 300
        # 300 samples per F0 value.
        f0s = f0.reshape([values, 1]).repeat([1, 300]).reshape([samples, 1])
        u1 = draws[:, :150].reshape([-1])
        u2 = draws[:, 150:].reshape([-1])
        radius = torch.sqrt(-2.0 * torch.log(u1))
        normal = torch.cat([radius * torch.cos(2.0 * math.pi * u2), radius * torch.sin(2.0 * math.pi * u2)], 0)
        normal = normal.reshape([samples, 1])
        k = torch.arange(1, self.harmonics + 1).float().reshape([1, self.harmonics])
        steps = f0s * k / 24000.0
        phase = torch.fmod(torch.cumsum(steps, 0), 1.0) + draws[0, :self.harmonics].reshape([1, self.harmonics])
        voiced = (f0s > 10.0).float()
        amplitude = voiced * 0.003 + (1.0 - voiced) * 0.033
        sines = 0.1 * torch.sin(2.0 * math.pi * phase) * voiced + amplitude * normal * self.noise_scale
        source = torch.tanh(self.merge(sines)).reshape([1, samples])
        spectrum = torch.stft(source, 20, hop_length=5, win_length=20, window=self.window, center=True, return_complex=True)
        x = torch.cat([spectrum.abs(), torch.angle(spectrum)], 1)
        return {"x_source_0": self.noise_res0(self.noise_conv0(x), s), "x_source_1": self.noise_res1(self.noise_conv1(x), s)}


class Vocoder(torch.nn.Module):
    def __init__(self):
        super().__init__()
        self.f0_conv = torch.nn.Conv1d(1, 1, 3, stride=2, padding=1)
        self.n_conv = torch.nn.Conv1d(1, 1, 3, stride=2, padding=1)
        self.encode = AdainResBlk1d(514, 1024)
        self.asr_res = torch.nn.Conv1d(512, 64, 1)
        self.decode = torch.nn.ModuleList([AdainResBlk1d(1090, 1024), AdainResBlk1d(1090, 1024), AdainResBlk1d(1090, 1024)])
        self.decode_up = AdainResBlk1d(1090, 512, True)
        self.up0 = torch.nn.ConvTranspose1d(512, 256, 20, stride=10, padding=5)
        self.up1 = torch.nn.ConvTranspose1d(256, 128, 12, stride=6, padding=3)
        self.res0 = torch.nn.ModuleList([AdaINResBlock1(256, k, [1, 3, 5]) for k in (3, 7, 11)])
        self.res1 = torch.nn.ModuleList([AdaINResBlock1(128, k, [1, 3, 5]) for k in (3, 7, 11)])
        self.post = torch.nn.Conv1d(128, 22, 7, padding=3)
        with torch.no_grad():
            self.post.weight.mul_(0.01)

    def forward(self, inputs: Dict[str, Tensor]) -> Dict[str, Tensor]:
        s = inputs["style_timbre"].reshape([1, 128])
        asr = inputs["asr"]
        f0 = self.f0_conv(inputs["F0_curve"].reshape([1, 1, -1]))
        n = self.n_conv(inputs["N_pred"].reshape([1, 1, -1]))
        x = self.encode(torch.cat([asr, f0, n], 1), s)
        residual = self.asr_res(asr)
        for block in self.decode:
            x = block(torch.cat([x, residual, f0, n], 1), s)
        x = self.decode_up(torch.cat([x, residual, f0, n], 1), s)
        x = self.up0(F.leaky_relu(x, 0.1)) + inputs["x_source_0"]
        total = torch.zeros_like(x)
        for block in self.res0:
            total = total + block(x, s)
        x = total / 3.0
        x = F.pad(self.up1(F.leaky_relu(x, 0.1)), [1, 0], mode="reflect") + inputs["x_source_1"]
        total = torch.zeros_like(x)
        for block in self.res1:
            total = total + block(x, s)
        x = total / 3.0
        return {"x_pre": self.post(F.leaky_relu(x, 0.01))}


class Tail(torch.nn.Module):
    def __init__(self):
        super().__init__()
        self.register_buffer("window", torch.hann_window(20))

    def forward(self, inputs: Dict[str, Tensor]) -> Dict[str, Tensor]:
        x = inputs["x_pre"]
        magnitude = torch.exp(x[0, :11, :])
        phase = torch.sin(x[0, 11:, :])
        spectrum = torch.view_as_complex(torch.stack([magnitude * torch.cos(phase), magnitude * torch.sin(phase)], -1).contiguous())
        audio = torch.istft(spectrum.unsqueeze(0), 20, hop_length=5, win_length=20, window=self.window, center=True)
        return {"audio": audio}


def main():
    parser = argparse.ArgumentParser(description=__doc__.split("\n\n")[0])
    parser.add_argument("cache_root")
    parser.add_argument("--seed", type=int, default=53)
    args = parser.parse_args()
    torch.manual_seed(args.seed)
    folder = os.path.join(args.cache_root, "zerrantaudio", "Models", "kokoro-82m-coreml", "ANE")
    os.makedirs(folder, exist_ok=True)

    t, frames = 12, 40
    ids = torch.randint(1, 178, [1, t], dtype=torch.int32)
    ones = torch.ones([1, t], dtype=torch.int32)
    style = torch.randn([1, STYLE]) * 0.1
    speed = torch.ones([1])
    tokens = [[1, 1], [1, MAX_T]]
    stages = []

    albert = Albert()
    out = write_model_folder(os.path.join(folder, "KokoroAlbert.mlmodelc"), albert,
                             [feature("input_ids", "int32", [1, t], tokens), feature("attention_mask", "int32", [1, t], tokens)],
                             [feature("bert_dur", "float16", [1, t, 768], tokens + [[768, 768]])],
                             {"input_ids": ids, "attention_mask": ones})
    stages.append(("albert", albert))

    post = PostAlbert()
    out = write_model_folder(os.path.join(folder, "KokoroPostAlbert.mlmodelc"), post,
                             [feature("bert_dur", "float16", [1, t, 768], tokens + [[768, 768]]),
                              feature("input_ids", "int32", [1, t], tokens),
                              feature("style_s", "float16", [1, STYLE], [[1, 1], [STYLE, STYLE]]),
                              feature("speed", "float16", [1], [[1, 1]]),
                              feature("attention_mask", "int32", [1, t], tokens)],
                             [feature("duration", "float32", [1, t], tokens),
                              feature("d", "float16", [1, t, 640], tokens + [[640, 640]]),
                              feature("t_en", "float16", [1, 512, t], [[1, 1], [512, 512], [1, MAX_T]])],
                             {"bert_dur": out["bert_dur"], "input_ids": ids, "style_s": style, "speed": speed, "attention_mask": ones})
    stages.append(("postAlbert", post))
    print(f"example durations: {out['duration'][0, :6].tolist()}")

    pred_dur = torch.full([1, t], frames // t, dtype=torch.int32)
    pred_dur[0, -1] += frames - int(pred_dur.sum())
    framed = [[1, 1], [1, MAX_F]]
    aligned = write_model_folder(os.path.join(folder, "KokoroAlignment.mlmodelc"), Alignment(),
                                 [feature("pred_dur", "int32", [1, t], tokens),
                                  feature("d", "float16", [1, t, 640], tokens + [[640, 640]]),
                                  feature("t_en", "float16", [1, 512, t], [[1, 1], [512, 512], [1, MAX_T]])],
                                 [feature("en", "float16", [1, 640, frames], [[1, 1], [640, 640], [1, MAX_F]]),
                                  feature("asr", "float16", [1, 512, frames], [[1, 1], [512, 512], [1, MAX_F]])],
                                 {"pred_dur": pred_dur, "d": out["d"], "t_en": out["t_en"]})

    prosody = Prosody()
    curves = [[1, 1], [2, 2 * MAX_F]]
    pitch = write_model_folder(os.path.join(folder, "KokoroProsody.mlmodelc"), prosody,
                               [feature("en", "float16", [1, 640, frames], [[1, 1], [640, 640], [1, MAX_F]]),
                                feature("style_s", "float16", [1, STYLE], [[1, 1], [STYLE, STYLE]])],
                               [feature("F0", "float16", [1, 2 * frames], curves), feature("N", "float16", [1, 2 * frames], curves)],
                               {"en": aligned["en"], "style_s": style})
    stages.append(("prosody", prosody))

    noise = Noise()
    values = 2 * frames
    draws = torch.rand([1, values, 300]).clamp(1e-6, 1 - 1e-6)
    sources = write_model_folder(os.path.join(folder, "KokoroNoise.mlmodelc"), noise,
                                 [feature("F0_curve", "float32", [1, values], curves),
                                  feature("style_timbre", "float32", [1, STYLE], [[1, 1], [STYLE, STYLE]]),
                                  feature("random_uniform", "float32", [1, values, 300], [[1, 1], [2, 2 * MAX_F], [300, 300]])],
                                 [feature("x_source_0", "float16", [1, 256, 20 * frames], [[1, 1], [256, 256], [20, 20 * MAX_F]]),
                                  feature("x_source_1", "float16", [1, 128, 120 * frames + 1],
                                          [[1, 1], [128, 128], [121, 120 * MAX_F + 1]])],
                                 {"F0_curve": pitch["F0"], "style_timbre": style, "random_uniform": draws})
    stages.append(("noise", noise))

    vocoder = Vocoder()
    pre = write_model_folder(os.path.join(folder, "KokoroVocoder.mlmodelc"), vocoder,
                             [feature("asr", "float16", [1, 512, frames], [[1, 1], [512, 512], [1, MAX_F]]),
                              feature("F0_curve", "float16", [1, values], curves),
                              feature("N_pred", "float16", [1, values], curves),
                              feature("x_source_0", "float16", [1, 256, 20 * frames], [[1, 1], [256, 256], [20, 20 * MAX_F]]),
                              feature("x_source_1", "float16", [1, 128, 120 * frames + 1], [[1, 1], [128, 128], [121, 120 * MAX_F + 1]]),
                              feature("style_timbre", "float16", [1, STYLE], [[1, 1], [STYLE, STYLE]])],
                             [feature("x_pre", "float16", [1, 22, 120 * frames + 1], [[1, 1], [22, 22], [121, 120 * MAX_F + 1]])],
                             {"asr": aligned["asr"], "F0_curve": pitch["F0"], "N_pred": pitch["N"], "x_source_0": sources["x_source_0"],
                              "x_source_1": sources["x_source_1"], "style_timbre": style})
    stages.append(("vocoder", vocoder))

    write_model_folder(os.path.join(folder, "KokoroTail.mlmodelc"), Tail(),
                       [feature("x_pre", "float32", [1, 22, 120 * frames + 1], [[1, 1], [22, 22], [121, 120 * MAX_F + 1]])],
                       [feature("audio", "float32", [1, 600 * frames], [[1, 1], [600, 600 * MAX_F]])],
                       {"x_pre": pre["x_pre"]})

    # 178 symbols: printable ASCII and IPA letters, one character each.
    symbols = [chr(c) for c in range(32, 127)] + [chr(c) for c in range(0x250, 0x250 + 83)]
    with open(os.path.join(folder, "vocab.json"), "w", encoding="utf-8") as file:
        import json
        json.dump({symbol: i for i, symbol in enumerate(symbols)}, file, ensure_ascii=False)
    pack = (torch.randn([510, 256]) * 0.1).reshape([-1]).tolist()
    with open(os.path.join(folder, "af_heart.bin"), "wb") as file:
        file.write(struct.pack(f"<{len(pack)}f", *pack))

    total = 0
    for name, module in stages:
        count = parameters(module)
        total += count
        print(f"{name}: {count / 1e6:.1f} M parameters")
    print(f"all stages: {total / 1e6:.1f} M parameters, written to {folder}")
    subprocess.run([sys.executable, os.path.join(HERE, "make_g2p_models.py"), args.cache_root], check=True)


if __name__ == "__main__":
    main()
