#!/usr/bin/python3
"""Writes the eight stages of the StyleTTS2 voice at about their real size,
with random weights, in the model-folder format of Platform/ML, for the
StyleTTS2 benchmark.

    python3 bench/ZerrantAudio/make_styletts_models.py <models folder>

writes <models folder>/styletts2/ with the eight default folders and the
bert and diffusion-sampler bucket of 256 tokens (the default ones take 57).

Sizes follow the published StyleTTS2 LibriTTS configuration (hidden 512,
style 128 + 128, 178 symbols, durations of up to 50 frames) with its
PL-BERT (ALBERT: width 768, 12 heads, feed forward 2048, 12 passes of one
shared layer) and its HiFi-GAN decoder (upsampling 10, 5, 3, 2 from 512
channels, residual kernels 3, 7, 11 with dilations 1, 3, 5):

- text_encoder: embedding, 3 convolutions of 512 and a bidirectional LSTM;
  "tokens", "input_lengths", "text_mask" to t_en [1, 512, n].
- bert: "tokens", "attention_mask" [1, T] to "bert_dur" [1, T, 768] and
  "d_en" [1, 512, T].
- ref_encoder: two convolutional style encoders over "mel" [1, 1, 80, F],
  128 values each, to "ref_s" [1, 256].
- fused_diffusion_sampler: 5 steps of a 2nd-order sampler over a 3-layer
  style transformer (8 heads of 64, cross attention to the bert features);
  "noise_init", "noises_aux", "embedding", "features" to "s_pred" [1, 256].
- duration_predictor: 3 LSTM + adaptive-norm layers, an LSTM and a
  projection to 50 duration logits; gives "d" [1, n, 640] and
  "duration_logits" [1, n, 50], biased so that a token lasts about 3 frames.
- fused_f0n_har_source: a shared LSTM, F0 and noise branches of 3 adaptive
  residual blocks (one upsampling by 2) to "F0_pred", "N_pred" [1, 2F], and
  the sine source of 9 harmonics over F0 upsampled 300 times to
  "har_source" [1, 1, 600F]; its random draws come in as "source_noise"
  [1, 9, 600F].
- decoder_pre: the decoder's adaptive residual blocks (encode 514 -> 1024,
  decode 3 x 1090 -> 1024 and 1090 -> 512 upsampling by 2) to "x_pre"
  [1, 512, 2F].
- decoder_upsample: the HiFi-GAN generator with the harmonic source fed
  into every stage, to "waveform" [1, 600F].

Attention runs head by head; upsampling is conv_transpose1d or a repeat and
reshape (the runtime's operator list has no interpolation). Needs
python3-torch; the models are not committed. Takes a minute.
"""

import argparse
import os
import sys
from typing import Dict, List

import torch
from torch import Tensor, nn

sys.path.insert(0, os.path.join(os.path.dirname(os.path.abspath(__file__)), "..", "Support"))
from model_folder import write_model_folder  # noqa: E402

SYMBOLS = 178
HIDDEN = 512
STYLE = 128
BERT = 768
MAX_DUR = 50
HARMONICS = 9
SAMPLES_PER_FRAME = 600  # of the frames the durations count


def feature(name: str, dtype: str, shape: List[int], ranges: List[List[int]] = None) -> dict:
    entry = {"name": name, "dataType": dtype, "shape": shape}
    if ranges:
        entry["shapeRanges"] = ranges
    return entry


def attend(q: Tensor, k: Tensor, v: Tensor, mask: Tensor, heads: int) -> Tensor:
    """q [n, D], k and v [m, D], mask added to the [n, m] scores; head by head."""
    width = q.size(1) // heads
    scale = 1.0 / (width ** 0.5)
    outs: List[Tensor] = []
    for h in range(heads):
        qh = q[:, h * width:(h + 1) * width]
        kh = k[:, h * width:(h + 1) * width]
        vh = v[:, h * width:(h + 1) * width]
        scores = torch.matmul(qh, kh.t()) * scale + mask
        outs.append(torch.matmul(torch.softmax(scores, -1), vh))
    return torch.cat(outs, 1)


def upsample2(x: Tensor) -> Tensor:
    """[B, C, L] to [B, C, 2L], each frame twice."""
    return x.unsqueeze(3).repeat(1, 1, 1, 2).reshape(x.size(0), x.size(1), 2 * x.size(2))


class AdaIN(nn.Module):
    def __init__(self, channels: int):
        super().__init__()
        self.fc = nn.Linear(STYLE, 2 * channels)
        self.channels = channels

    def forward(self, x: Tensor, s: Tensor) -> Tensor:
        h = self.fc(s)
        gamma = h[:, :self.channels].unsqueeze(2)
        beta = h[:, self.channels:].unsqueeze(2)
        return torch.instance_norm(x, None, None, None, None, True, 0.1, 1e-5, False) * (1 + gamma) + beta


class AdainResBlk(nn.Module):
    def __init__(self, dim_in: int, dim_out: int, upsample: bool = False):
        super().__init__()
        self.norm1 = AdaIN(dim_in)
        self.conv1 = nn.Conv1d(dim_in, dim_out, 3, padding=1)
        self.norm2 = AdaIN(dim_out)
        self.conv2 = nn.Conv1d(dim_out, dim_out, 3, padding=1)
        self.shortcut = nn.Conv1d(dim_in, dim_out, 1, bias=False)
        self.upsample = upsample

    def forward(self, x: Tensor, s: Tensor) -> Tensor:
        h = torch.nn.functional.leaky_relu(self.norm1(x, s), 0.2)
        if self.upsample:
            h = upsample2(h)
            x = upsample2(x)
        h = self.conv2(torch.nn.functional.leaky_relu(self.norm2(self.conv1(h), s), 0.2))
        return (h + self.shortcut(x)) * 0.7071


class TextEncoder(nn.Module):
    def __init__(self):
        super().__init__()
        self.embedding = nn.Embedding(SYMBOLS, HIDDEN)
        self.convs = nn.ModuleList([nn.Conv1d(HIDDEN, HIDDEN, 5, padding=2) for _ in range(3)])
        self.norms = nn.ModuleList([nn.LayerNorm(HIDDEN) for _ in range(3)])
        self.lstm = nn.LSTM(HIDDEN, HIDDEN // 2, batch_first=True, bidirectional=True)

    def forward(self, inputs: Dict[str, Tensor]) -> Dict[str, Tensor]:
        x = self.embedding(inputs["tokens"].long()).transpose(1, 2)
        keep = 1.0 - inputs["text_mask"].unsqueeze(1)
        for conv, norm in zip(self.convs, self.norms):
            x = torch.nn.functional.leaky_relu(norm(conv(x * keep).transpose(1, 2)).transpose(1, 2), 0.2)
        x, _ = self.lstm(x.transpose(1, 2))
        return {"t_en": x.transpose(1, 2) * keep}


class AlbertLayer(nn.Module):
    def __init__(self):
        super().__init__()
        self.qkv = nn.Linear(BERT, 3 * BERT)
        self.out = nn.Linear(BERT, BERT)
        self.norm1 = nn.LayerNorm(BERT)
        self.ff1 = nn.Linear(BERT, 2048)
        self.ff2 = nn.Linear(2048, BERT)
        self.norm2 = nn.LayerNorm(BERT)

    def forward(self, x: Tensor, mask: Tensor) -> Tensor:
        qkv = self.qkv(x)
        a = attend(qkv[:, :768], qkv[:, 768:1536], qkv[:, 1536:], mask, 12)
        x = self.norm1(x + self.out(a))
        return self.norm2(x + self.ff2(torch.nn.functional.gelu(self.ff1(x))))


class Bert(nn.Module):
    def __init__(self):
        super().__init__()
        self.embedding = nn.Embedding(SYMBOLS, 128)
        self.position = nn.Embedding(512, 128)
        self.project = nn.Linear(128, BERT)
        self.layer = AlbertLayer()
        self.encoder = nn.Linear(BERT, HIDDEN)

    def forward(self, inputs: Dict[str, Tensor]) -> Dict[str, Tensor]:
        tokens = inputs["tokens"][0].long()
        t = tokens.size(0)
        mask = (1.0 - inputs["attention_mask"][0].float()).unsqueeze(0) * -10000.0
        x = self.project(self.embedding(tokens) + self.position(torch.arange(t)))
        for _ in range(12):
            x = self.layer(x, mask)
        return {"bert_dur": x.unsqueeze(0), "d_en": self.encoder(x).t().unsqueeze(0)}


class StyleEncoder(nn.Module):
    def __init__(self):
        super().__init__()
        self.stem = nn.Conv2d(1, 64, 3, padding=1)
        dims = [64, 128, 256, 512, 512]
        self.blocks = nn.ModuleList([nn.Conv2d(dims[i], dims[i + 1], 3, padding=1) for i in range(4)])
        self.inner = nn.ModuleList([nn.Conv2d(dims[i + 1], dims[i + 1], 3, padding=1) for i in range(4)])
        self.last = nn.Conv2d(512, 512, 5)
        self.fc = nn.Linear(512, STYLE)

    def forward(self, mel: Tensor) -> Tensor:
        x = self.stem(mel)
        for block, inner in zip(self.blocks, self.inner):
            x = torch.nn.functional.avg_pool2d(inner(torch.nn.functional.leaky_relu(block(x), 0.2)), 2, ceil_mode=True)
        x = self.last(torch.nn.functional.leaky_relu(torch.nn.functional.pad(x, [2, 2, 2, 2]), 0.2))
        return self.fc(torch.nn.functional.adaptive_avg_pool2d(x, 1).flatten(1))


class RefEncoder(nn.Module):
    def __init__(self):
        super().__init__()
        self.acoustic = StyleEncoder()
        self.prosodic = StyleEncoder()

    def forward(self, inputs: Dict[str, Tensor]) -> Dict[str, Tensor]:
        mel = inputs["mel"]
        return {"ref_s": torch.cat([self.acoustic(mel), self.prosodic(mel)], 1)}


class TransformerLayer(nn.Module):
    def __init__(self, width: int):
        super().__init__()
        self.q = nn.Linear(width, 512)
        self.kv = nn.Linear(BERT, 1024)
        self.out = nn.Linear(512, width)
        self.ff1 = nn.Linear(width, 2 * width)
        self.ff2 = nn.Linear(2 * width, width)
        self.norm1 = nn.LayerNorm(width)
        self.norm2 = nn.LayerNorm(width)

    def forward(self, x: Tensor, context: Tensor, mask: Tensor) -> Tensor:
        kv = self.kv(context)
        x = x + self.out(attend(self.q(self.norm1(x)), kv[:, :512], kv[:, 512:], mask, 8))
        return x + self.ff2(torch.nn.functional.gelu(self.ff1(self.norm2(x))))


class DiffusionSampler(nn.Module):
    def __init__(self):
        super().__init__()
        width = 2 * STYLE
        self.time = nn.Linear(1, width)
        self.feature = nn.Linear(width, width)
        self.layers = nn.ModuleList([TransformerLayer(width) for _ in range(3)])
        self.proj = nn.Linear(width, width)
        sigmas = [(3.0 ** (1 / 9) + i / 4 * (0.0001 ** (1 / 9) - 3.0 ** (1 / 9))) ** 9 for i in range(5)] + [0.0]
        self.sigmas: List[float] = sigmas

    def denoise(self, x: Tensor, sigma: float, context: Tensor, features: Tensor) -> Tensor:
        h = x + self.time(torch.full([1, 1], sigma)) + self.feature(features)
        mask = torch.zeros([1, context.size(0)])
        for layer in self.layers:
            h = layer(h, context, mask)
        c_skip = 0.04 / (sigma * sigma + 0.04)
        return c_skip * x + (1.0 - c_skip) * self.proj(h)

    def forward(self, inputs: Dict[str, Tensor]) -> Dict[str, Tensor]:
        context = inputs["embedding"][0]
        features = inputs["features"]
        aux = inputs["noises_aux"]
        x = inputs["noise_init"][0] * self.sigmas[0]
        for i in range(5):
            sigma = self.sigmas[i]
            following = self.sigmas[i + 1]
            d = (x - self.denoise(x, sigma, context, features)) / sigma
            if following == 0.0:
                x = x + d * (following - sigma)
            else:
                middle = (sigma * following) ** 0.5
                xm = x + d * (middle - sigma)
                dm = (xm - self.denoise(xm, middle, context, features)) / middle
                x = x + dm * (following - sigma) + aux[i][0] * 0.0001
        return {"s_pred": x}


class AdaLayerNorm(nn.Module):
    def __init__(self, channels: int):
        super().__init__()
        self.fc = nn.Linear(STYLE, 2 * channels)
        self.channels = channels

    def forward(self, x: Tensor, s: Tensor) -> Tensor:
        h = self.fc(s)
        return torch.layer_norm(x, [self.channels]) * (1 + h[:, :self.channels]) + h[:, self.channels:]


class DurationPredictor(nn.Module):
    def __init__(self):
        super().__init__()
        self.lstms = nn.ModuleList([nn.LSTM(HIDDEN + STYLE, HIDDEN // 2, batch_first=True, bidirectional=True) for _ in range(3)])
        self.norms = nn.ModuleList([AdaLayerNorm(HIDDEN) for _ in range(3)])
        self.lstm = nn.LSTM(HIDDEN + STYLE, HIDDEN // 2, batch_first=True, bidirectional=True)
        self.proj = nn.Linear(HIDDEN, MAX_DUR)
        with torch.no_grad():
            self.proj.weight.mul_(0.01)
            self.proj.bias.copy_(torch.tensor([6.0] * 3 + [-9.0] * (MAX_DUR - 3)))

    def forward(self, inputs: Dict[str, Tensor]) -> Dict[str, Tensor]:
        s = inputs["s"]
        x = inputs["d_en"][0].t()
        n = x.size(0)
        style = s.expand(n, 128)
        for lstm, norm in zip(self.lstms, self.norms):
            h, _ = lstm(torch.cat([x, style], 1).unsqueeze(0))
            x = norm(h[0], s)
        d = torch.cat([x, style], 1)
        h, _ = self.lstm(d.unsqueeze(0))
        return {"d": d.unsqueeze(0), "duration_logits": self.proj(h)}


class SourceModel(nn.Module):
    def __init__(self):
        super().__init__()
        self.shared = nn.LSTM(HIDDEN + STYLE, HIDDEN // 2, batch_first=True, bidirectional=True)
        self.f0 = nn.ModuleList([AdainResBlk(HIDDEN, HIDDEN), AdainResBlk(HIDDEN, HIDDEN // 2, True), AdainResBlk(HIDDEN // 2, HIDDEN // 2)])
        self.n = nn.ModuleList([AdainResBlk(HIDDEN, HIDDEN), AdainResBlk(HIDDEN, HIDDEN // 2, True), AdainResBlk(HIDDEN // 2, HIDDEN // 2)])
        self.f0_proj = nn.Conv1d(HIDDEN // 2, 1, 1)
        self.n_proj = nn.Conv1d(HIDDEN // 2, 1, 1)
        self.merge = nn.Linear(HARMONICS, 1)

    def forward(self, inputs: Dict[str, Tensor]) -> Dict[str, Tensor]:
        s = inputs["s"]
        h, _ = self.shared(inputs["en"].transpose(1, 2))
        x = h.transpose(1, 2)
        f = x
        for block in self.f0:
            f = block(f, s)
        m = x
        for block in self.n:
            m = block(m, s)
        f0 = 120.0 + 40.0 * torch.tanh(self.f0_proj(f)[:, 0])
        noise_curve = self.n_proj(m)[:, 0]
        # The sine source at the sample rate: F0 held for 300 samples of each half frame.
        length = f0.size(1) * 300
        rate = f0.unsqueeze(2).repeat(1, 1, 300).reshape(1, length, 1)
        harmonics = torch.arange(1, 10).float().reshape(1, 1, 9)
        draws = inputs["source_noise"][0].t().unsqueeze(0)
        phase = torch.cumsum(rate * harmonics / 24000.0, 1) + draws[:, :1] * 0.1
        voiced = (rate > 10.0).float()
        sines = 0.1 * torch.sin(phase * 6.283185307) * voiced + 0.003 * draws
        har = torch.tanh(self.merge(sines)).transpose(1, 2)
        return {"F0_pred": f0, "N_pred": noise_curve, "har_source": har}


class DecoderPre(nn.Module):
    def __init__(self):
        super().__init__()
        self.f0_conv = nn.Conv1d(1, 1, 3, stride=2, padding=1)
        self.n_conv = nn.Conv1d(1, 1, 3, stride=2, padding=1)
        self.asr_res = nn.Conv1d(HIDDEN, 64, 1)
        self.encode = AdainResBlk(HIDDEN + 2, 1024)
        self.decode = nn.ModuleList([AdainResBlk(1024 + 2 + 64, 1024) for _ in range(3)] + [AdainResBlk(1024 + 2 + 64, HIDDEN, True)])

    def forward(self, inputs: Dict[str, Tensor]) -> Dict[str, Tensor]:
        asr = inputs["asr"]
        s = inputs["ref"]
        f0 = self.f0_conv(inputs["f0_pred"].unsqueeze(1))
        n = self.n_conv(inputs["n_pred"].unsqueeze(1))
        x = self.encode(torch.cat([asr, f0, n], 1), s)
        res = self.asr_res(asr)
        for block in self.decode:
            x = block(torch.cat([x, res, f0, n], 1), s)
        return {"x_pre": x}


class ResBlock(nn.Module):
    def __init__(self, channels: int, kernel: int):
        super().__init__()
        self.convs1 = nn.ModuleList([nn.Conv1d(channels, channels, kernel, dilation=d, padding=d * (kernel - 1) // 2) for d in (1, 3, 5)])
        self.convs2 = nn.ModuleList([nn.Conv1d(channels, channels, kernel, padding=(kernel - 1) // 2) for _ in range(3)])
        self.norms = nn.ModuleList([AdaIN(channels) for _ in range(3)])

    def forward(self, x: Tensor, s: Tensor) -> Tensor:
        for c1, c2, norm in zip(self.convs1, self.convs2, self.norms):
            h = c2(torch.nn.functional.leaky_relu(c1(torch.nn.functional.leaky_relu(norm(x, s), 0.1)), 0.1))
            x = x + h
        return x


class DecoderUpsample(nn.Module):
    def __init__(self):
        super().__init__()
        rates = [(10, 20, 5), (5, 11, 3), (3, 7, 2), (2, 4, 1)]
        channels = [512, 256, 128, 64, 32]
        self.ups = nn.ModuleList([nn.ConvTranspose1d(channels[i], channels[i + 1], k, stride=r, padding=p) for i, (r, k, p) in enumerate(rates)])
        strides = [150, 30, 6, 2, 1]
        self.noise_convs = nn.ModuleList([nn.Conv1d(1, channels[i + 1], strides[i + 1] * 2 if strides[i + 1] > 1 else 1,
                                                    stride=strides[i + 1], padding=strides[i + 1] // 2 if strides[i + 1] > 1 else 0) for i in range(4)])
        self.blocks = nn.ModuleList([nn.ModuleList([ResBlock(channels[i + 1], k) for k in (3, 7, 11)]) for i in range(4)])
        self.post = nn.Conv1d(32, 1, 7, padding=3)
        with torch.no_grad():
            for p in self.parameters():
                p.mul_(0.5)

    def forward(self, inputs: Dict[str, Tensor]) -> Dict[str, Tensor]:
        x = inputs["x_pre"]
        s = inputs["ref"]
        har = inputs["har_source"]
        for up, noise, blocks in zip(self.ups, self.noise_convs, self.blocks):
            x = up(torch.nn.functional.leaky_relu(x, 0.1))
            source = noise(har)
            x = x + source[:, :, :x.size(2)]
            total = torch.zeros_like(x)
            for block in blocks:
                total = total + block(x, s)
            x = total / 3.0
        return {"waveform": torch.tanh(self.post(torch.nn.functional.leaky_relu(x, 0.1)))[:, 0]}


def main() -> None:
    parser = argparse.ArgumentParser()
    parser.add_argument("folder")
    args = parser.parse_args()
    torch.manual_seed(0)
    root = os.path.join(args.folder, "styletts2")
    n, frames = 20, 60

    def write(name: str, module: nn.Module, inputs: List[dict], outputs: List[dict], example: Dict[str, Tensor]) -> Dict[str, Tensor]:
        produced = write_model_folder(os.path.join(root, name + ".mlmodelc"), module, inputs, outputs, example)
        print("wrote", name, sum(p.numel() for p in module.parameters()), "parameters", flush=True)
        return produced

    flexible = [[1, 1], [1, -1]]
    tokens = torch.randint(1, SYMBOLS, [1, n], dtype=torch.int32)
    write("text_encoder_fp16", TextEncoder(),
          [feature("tokens", "int32", [1, n], flexible), feature("input_lengths", "int32", [1]), feature("text_mask", "float32", [1, n], flexible)],
          [feature("t_en", "float32", [1, HIDDEN, n], [[1, 1], [HIDDEN, HIDDEN], [1, -1]])],
          {"tokens": tokens, "input_lengths": torch.tensor([n], dtype=torch.int32), "text_mask": torch.zeros([1, n])})
    bert = Bert()
    sampler = DiffusionSampler()
    for axis, suffix in ((57, ""), (256, "_t256")):
        ids = torch.zeros([1, axis], dtype=torch.int32)
        ids[0, :n] = tokens[0]
        mask = torch.zeros([1, axis], dtype=torch.int32)
        mask[0, :n] = 1
        write("bert_fp16" + suffix, bert, [feature("tokens", "int32", [1, axis]), feature("attention_mask", "int32", [1, axis])],
              [feature("bert_dur", "float32", [1, axis, BERT]), feature("d_en", "float32", [1, HIDDEN, axis])],
              {"tokens": ids, "attention_mask": mask})
        write("fused_diffusion_sampler_fp16" + suffix, sampler,
              [feature("noise_init", "float32", [1, 1, 256]), feature("noises_aux", "float32", [4, 1, 1, 256]),
               feature("embedding", "float32", [1, axis, BERT]), feature("features", "float32", [1, 256])],
              [feature("s_pred", "float32", [1, 256])],
              {"noise_init": torch.randn([1, 1, 256]), "noises_aux": torch.randn([4, 1, 1, 256]),
               "embedding": torch.randn([1, axis, BERT]), "features": torch.randn([1, 256])})
    write("ref_encoder_fp16", RefEncoder(), [feature("mel", "float32", [1, 1, 80, 100], [[1, 1], [1, 1], [80, 80], [1, -1]])],
          [feature("ref_s", "float32", [1, 256])], {"mel": torch.randn([1, 1, 80, 100])})
    write("duration_predictor_fp16", DurationPredictor(),
          [feature("d_en", "float32", [1, HIDDEN, n], [[1, 1], [HIDDEN, HIDDEN], [1, -1]]), feature("s", "float32", [1, STYLE]),
           feature("text_mask", "float32", [1, n], flexible)],
          [feature("d", "float32", [1, n, HIDDEN + STYLE], [[1, 1], [1, -1], [HIDDEN + STYLE, HIDDEN + STYLE]]),
           feature("duration_logits", "float32", [1, n, MAX_DUR], [[1, 1], [1, -1], [MAX_DUR, MAX_DUR]])],
          {"d_en": torch.randn([1, HIDDEN, n]), "s": torch.randn([1, STYLE]), "text_mask": torch.zeros([1, n])})
    write("fused_f0n_har_source", SourceModel(),
          [feature("en", "float32", [1, HIDDEN + STYLE, frames], [[1, 1], [HIDDEN + STYLE, HIDDEN + STYLE], [1, -1]]),
           feature("s", "float32", [1, STYLE]),
           feature("source_noise", "float32", [1, HARMONICS, SAMPLES_PER_FRAME], [[1, 1], [HARMONICS, HARMONICS], [SAMPLES_PER_FRAME, -1]])],
          [feature("F0_pred", "float32", [1, 2 * frames], flexible), feature("N_pred", "float32", [1, 2 * frames], flexible),
           feature("har_source", "float32", [1, 1, SAMPLES_PER_FRAME * frames], [[1, 1], [1, 1], [1, -1]])],
          {"en": torch.randn([1, HIDDEN + STYLE, frames]), "s": torch.randn([1, STYLE]),
           "source_noise": torch.randn([1, HARMONICS, SAMPLES_PER_FRAME * frames])})
    write("decoder_pre_fp16", DecoderPre(),
          [feature("asr", "float32", [1, HIDDEN, frames], [[1, 1], [HIDDEN, HIDDEN], [1, -1]]),
           feature("f0_pred", "float32", [1, 2 * frames], flexible), feature("n_pred", "float32", [1, 2 * frames], flexible),
           feature("ref", "float32", [1, STYLE])],
          [feature("x_pre", "float32", [1, HIDDEN, 2 * frames], [[1, 1], [HIDDEN, HIDDEN], [1, -1]])],
          {"asr": torch.randn([1, HIDDEN, frames]), "f0_pred": torch.randn([1, 2 * frames]) + 120.0, "n_pred": torch.randn([1, 2 * frames]),
           "ref": torch.randn([1, STYLE])})
    write("decoder_upsample_fp16", DecoderUpsample(),
          [feature("x_pre", "float32", [1, HIDDEN, 2 * frames], [[1, 1], [HIDDEN, HIDDEN], [1, -1]]), feature("ref", "float32", [1, STYLE]),
           feature("har_source", "float32", [1, 1, SAMPLES_PER_FRAME * frames], [[1, 1], [1, 1], [1, -1]])],
          [feature("waveform", "float32", [1, SAMPLES_PER_FRAME * frames], flexible)],
          {"x_pre": torch.randn([1, HIDDEN, 2 * frames]), "ref": torch.randn([1, STYLE]),
           "har_source": torch.randn([1, 1, SAMPLES_PER_FRAME * frames]) * 0.1})


if __name__ == "__main__":
    main()
