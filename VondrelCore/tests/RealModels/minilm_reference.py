"""The sentence embedding of a BERT model folder, computed from its files
with nothing shared with the program: our own safetensors reader, BERT's
basic tokenisation and WordPiece over tokenizer.json's vocabulary, the
encoder in torch, mean pooling over the tokens, L2 normalisation.

    /usr/bin/python3 minilm_reference.py MODEL_FOLDER SENTENCES.json OUT.json

SENTENCES.json is a list of texts; OUT.json receives
{"ids": [[int...]...], "vectors": [[float...]...]}, one entry per text.
"""

import json
import math
import struct
import sys
import unicodedata

import numpy as np
import torch

DTYPES = {"F32": np.float32, "F16": np.float16, "I64": np.int64}


def read_safetensors(path):
    with open(path, "rb") as f:
        data = f.read()
    (header_length,) = struct.unpack("<Q", data[:8])
    header = json.loads(data[8 : 8 + header_length])
    base = 8 + header_length
    tensors = {}
    for name, entry in header.items():
        if name == "__metadata__":
            continue
        begin, end = entry["data_offsets"]
        array = np.frombuffer(data[base + begin : base + end], dtype=DTYPES[entry["dtype"]])
        tensors[name] = torch.from_numpy(array.reshape(entry["shape"]).astype(np.float32))
    return tensors


def is_punctuation(ch):
    cp = ord(ch)
    if 33 <= cp <= 47 or 58 <= cp <= 64 or 91 <= cp <= 96 or 123 <= cp <= 126:
        return True
    return unicodedata.category(ch).startswith("P")


def is_cjk(cp):
    return any(lo <= cp <= hi for lo, hi in [(0x4E00, 0x9FFF), (0x3400, 0x4DBF), (0x20000, 0x2A6DF),
        (0x2A700, 0x2B73F), (0x2B740, 0x2B81F), (0x2B820, 0x2CEAF), (0xF900, 0xFAFF), (0x2F800, 0x2FA1F)])


def basic_tokens(text):
    cleaned = []
    for ch in text:
        cp = ord(ch)
        if cp == 0 or cp == 0xFFFD:
            continue
        if ch in "\t\n\r" or unicodedata.category(ch) == "Zs":
            cleaned.append(" ")
        elif unicodedata.category(ch).startswith("C"):
            continue
        elif is_cjk(cp):
            cleaned.append(" " + ch + " ")
        else:
            cleaned.append(ch)
    text = unicodedata.normalize("NFD", "".join(cleaned).lower())
    text = "".join(ch for ch in text if unicodedata.category(ch) != "Mn")
    tokens = []
    for word in text.split():
        current = ""
        for ch in word:
            if is_punctuation(ch):
                if current:
                    tokens.append(current)
                tokens.append(ch)
                current = ""
            else:
                current += ch
        if current:
            tokens.append(current)
    return tokens


def wordpiece(word, vocab, unknown, max_chars):
    if len(word) > max_chars:
        return [vocab[unknown]]
    ids, start = [], 0
    while start < len(word):
        end = len(word)
        while end > start:
            piece = word[start:end] if start == 0 else "##" + word[start:end]
            if piece in vocab:
                ids.append(vocab[piece])
                break
            end -= 1
        if end == start:
            return [vocab[unknown]]
        start = end
    return ids


def token_ids(text, tokenizer, limit):
    model = tokenizer["model"]
    vocab = model["vocab"]
    ids = []
    for word in basic_tokens(text):
        ids += wordpiece(word, vocab, model.get("unk_token", "[UNK]"), model.get("max_input_chars_per_word", 100))
    return [vocab["[CLS]"]] + ids[: limit - 2] + [vocab["[SEP]"]]


def embed(ids, w, config):
    hidden = config["hidden_size"]
    heads = config["num_attention_heads"]
    eps = config.get("layer_norm_eps", 1e-12)
    size = hidden // heads
    n = len(ids)

    def linear(x, name):
        return x @ w[name + ".weight"].T + w[name + ".bias"]

    def norm(x, name):
        return torch.nn.functional.layer_norm(x, (hidden,), w[name + ".weight"], w[name + ".bias"], eps)

    x = (w["embeddings.word_embeddings.weight"][torch.tensor(ids)]
         + w["embeddings.position_embeddings.weight"][:n]
         + w["embeddings.token_type_embeddings.weight"][0])
    x = norm(x, "embeddings.LayerNorm")
    for i in range(config["num_hidden_layers"]):
        p = f"encoder.layer.{i}."
        q, k, v = (linear(x, p + "attention.self." + part).view(n, heads, size).transpose(0, 1)
                   for part in ("query", "key", "value"))
        attention = torch.softmax(q @ k.transpose(1, 2) / math.sqrt(size), dim=-1)
        context = (attention @ v).transpose(0, 1).reshape(n, hidden)
        x = norm(linear(context, p + "attention.output.dense") + x, p + "attention.output.LayerNorm")
        # The exact (erf) GELU, as "gelu" means in a BERT configuration.
        inner = torch.nn.functional.gelu(linear(x, p + "intermediate.dense"))
        x = norm(linear(inner, p + "output.dense") + x, p + "output.LayerNorm")
    # One unpadded text: every token is under the attention mask.
    pooled = x.mean(dim=0)
    return pooled / pooled.norm().clamp_min(1e-12)


def main(folder, sentences_file, out_file):
    with open(f"{folder}/config.json") as f:
        config = json.load(f)
    assert config.get("hidden_act", "gelu") == "gelu", config.get("hidden_act")
    with open(f"{folder}/tokenizer.json") as f:
        tokenizer = json.load(f)
    with open(sentences_file) as f:
        sentences = json.load(f)
    # The model's own input length: texts beyond it are cut, as its card says.
    with open(f"{folder}/sentence_bert_config.json") as f:
        limit = min(config["max_position_embeddings"], json.load(f)["max_seq_length"])
    weights = read_safetensors(f"{folder}/model.safetensors")
    result = {"ids": [], "vectors": []}
    with torch.no_grad():
        for text in sentences:
            ids = token_ids(text, tokenizer, limit)
            result["ids"].append(ids)
            result["vectors"].append(embed(ids, weights, config).tolist())
    with open(out_file, "w") as f:
        json.dump(result, f)


if __name__ == "__main__":
    main(*sys.argv[1:4])
