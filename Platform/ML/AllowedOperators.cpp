#include "Platform/ML/AllowedOperators.h"

#include <set>

namespace platform::detail {

namespace {

// Interpreter constructs and small helpers that only compute or steer.
const std::set<std::string_view> kPrim {
    "Constant", "If", "Loop", "ListConstruct", "ListUnpack", "TupleConstruct", "TupleUnpack", "TupleIndex",
    "TupleSlice", "DictConstruct", "GetAttr", "NumToTensor", "Uninitialized", "unchecked_cast",
    "unchecked_unwrap_optional", "RaiseException", "isinstance", "device", "dtype", "layout", "requires_grad",
    "is_cuda", "is_cpu", "is_xpu", "is_sparse", "is_sparse_csr", "is_mkldnn", "is_mps", "is_meta", "is_quantized",
    "is_vulkan", "is_ipu", "is_ort", "is_nested", "data", "min", "max", "abs", "tolist", "rangelist", "StringIndex",
    "EnumName", "EnumValue", "BroadcastSizes", "ConstantChunk", "ChunkSizes", "name", "index",
};

// Tensor operators, grouped by what the project's models (recogniser,
// diarizers, speaker embeddings, text embeddings, speech) build from them.
// Many names also stand for the interpreter's operations on numbers, lists
// and strings (add, eq, __getitem__...): those check their indices too.
const std::set<std::string_view> kAten {
    // The interpreter's own values: numbers, strings, lists, dictionaries.
    // Lookups and stores check the index or key; scripted library functions
    // (the functional layers of modules scripted elsewhere) use the string
    // and introspection helpers for their argument checks.
    "__and__", "__contains__", "__derive_index", "__getitem__", "__is__", "__isnot__", "__not__", "__or__",
    "__range_length", "__xor__", "_set_item", "append", "Bool", "copy", "Delete", "dict", "dim", "endswith",
    "extend", "find", "Float", "FloatImplicit", "floordiv", "format", "get", "insert", "Int", "IntImplicit",
    "is_autocast_cpu_enabled", "is_autocast_enabled", "is_complex", "is_floating_point", "is_grad_enabled",
    "is_scripting", "item", "items", "join", "keys", "len", "list", "numel", "pop", "reverse", "ScalarImplicit",
    "size", "startswith", "str", "stride", "values",
    // Writes a warning to the log, as scripted library functions do.
    "warn",

    // New tensors. The sizes are the caller's: a size that cannot be met
    // fails the allocation. empty leaves the values unset, so a model can at
    // worst read back this process's own freed memory into its outputs.
    "arange", "as_tensor", "empty", "empty_like", "full", "full_like", "hamming_window", "hann_window", "linspace",
    "new_empty", "new_full", "new_ones", "new_zeros", "ones", "ones_like", "scalar_tensor", "tensor", "zeros",
    "zeros_like",

    // Element by element (broadcasting checks the shapes). Integer division
    // (div with a rounding mode, floor_divide, fmod, remainder) would stop
    // the process on a zero divisor or an overflow: loading puts a check in
    // front of each.
    "abs", "add", "add_", "addcdiv", "addcmul", "atan2", "ceil", "clamp", "clamp_", "clamp_max", "clamp_max_",
    "clamp_min", "clamp_min_", "cos", "div", "div_", "eq", "erf", "exp", "expm1", "fill_", "floor", "floor_divide",
    "fmod", "ge", "gt", "isfinite", "isinf", "isnan", "le", "lerp", "log", "log10", "log1p", "log2", "logical_and",
    "logical_not", "logical_or", "logical_xor", "bitwise_not", "lt", "masked_fill", "masked_fill_", "maximum",
    "minimum", "mul", "mul_", "nan_to_num", "ne", "neg", "pow", "reciprocal", "remainder", "round", "rsqrt", "rsub",
    "sign", "sin", "sqrt", "square", "sub", "sub_", "tanh", "true_divide", "trunc", "where", "zero_",
    // Copies and conversions.
    "clone", "contiguous", "detach", "to", "type_as",

    // Activations. dropout runs only for a module that asks for training.
    "dropout", "dropout_", "elu", "elu_", "feature_dropout", "feature_dropout_", "gelu", "glu", "hardsigmoid",
    "hardswish", "hardtanh", "hardtanh_", "leaky_relu", "leaky_relu_", "log_softmax", "logsumexp", "mish", "prelu",
    "relu", "relu_", "relu6", "relu6_", "selu", "sigmoid", "sigmoid_", "silu", "silu_", "softmax", "softplus", "tanh_",

    // Reductions, sorting and statistics pooling. The scripted norm names
    // every variant it may dispatch to, so all of them are here.
    "all", "amax", "amin", "any", "argmax", "argmin", "argsort", "cosine_similarity", "cumsum", "frobenius_norm",
    "linalg_norm", "linalg_vector_norm", "max", "mean", "min", "norm", "nuclear_norm", "prod", "sort", "std",
    "std_mean", "sum", "topk", "var", "var_mean",

    // Linear layers and matrix products.
    "addmm", "baddbmm", "bmm", "dot", "einsum", "linear", "matmul", "mm", "mv", "outer",

    // Convolutions (depthwise ones through groups), pooling and padding.
    "adaptive_avg_pool1d", "adaptive_avg_pool2d", "adaptive_max_pool1d", "adaptive_max_pool2d", "avg_pool1d",
    "avg_pool2d", "constant_pad_nd", "conv1d", "conv2d", "conv_transpose1d", "conv_transpose2d", "max_pool1d",
    "max_pool2d", "pad", "reflection_pad1d", "reflection_pad2d", "replication_pad1d", "replication_pad2d",

    // Normalisations.
    "batch_norm", "group_norm", "instance_norm", "layer_norm",

    // Recurrent layers. LSTM and GRU layers split their gates without
    // checking that the weights hold whole gates, and the packed-sequence
    // overloads read their first batch size without checking there is one:
    // loading puts checks in front of each of them. The single-step LSTM
    // and GRU cells, which nothing checks, are left out.
    "gru", "lstm", "rnn_relu", "rnn_relu_cell", "rnn_tanh", "rnn_tanh_cell",

    // Shapes and views: each checks its dimensions and sizes against the
    // tensor it views.
    "cat", "chunk", "expand", "expand_as", "flatten", "flip", "movedim", "narrow", "numpy_T", "permute", "repeat",
    "reshape", "reshape_as", "roll", "select", "slice", "split", "split_with_sizes", "squeeze", "squeeze_", "stack",
    "t", "transpose", "tril", "tril_", "triu", "triu_", "unbind", "unflatten", "unfold", "unsqueeze", "unsqueeze_",
    "view", "view_as", "masked_select", "nonzero",

    // Indexing by tensors, attention caches and embeddings: each checks
    // every index against the size it indexes.
    "copy_", "embedding", "gather", "index", "index_add", "index_add_", "index_copy", "index_copy_", "index_fill",
    "index_fill_", "index_put", "index_put_", "index_select", "scatter", "scatter_", "scatter_add", "scatter_add_",
    "select_scatter", "slice_scatter",

    // Spectra.
    "angle", "fft_fft", "fft_ifft", "fft_irfft", "fft_rfft", "imag", "istft", "real", "stft", "view_as_complex",
    "view_as_real",
};

} // namespace

bool isAllowedOperator(std::string_view qualifiedName)
{
    const auto separator = qualifiedName.find("::");
    if (separator == std::string_view::npos)
        return false;
    const auto space = qualifiedName.substr(0, separator);
    const auto name = qualifiedName.substr(separator + 2);
    if (space == "aten")
        return kAten.count(name) > 0;
    if (space == "prim")
        return kPrim.count(name) > 0;
    return false;
}

} // namespace platform::detail
