// Measures what the model layer adds to a prediction: a tiny model (the
// layer's fixed cost per call) and an encoder-sized one (the ratio on real
// work), each through CompiledModel and through the TorchScript module
// called directly on the same memory. Also says which BLAS the process
// loaded, since libtorch's matrix products depend on it.

#include "Platform/ML/CompiledModel.h"
#include "Platform/ML/ModelFolder.h"
#include "Platform/ML/Testing/TinyModel.h"
#include "bench/Support/ModelThreads.h"

#include <ATen/Parallel.h>
#include <torch/script.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <functional>
#include <link.h>
#include <string>
#include <thread>
#include <vector>

using namespace platform;
using platform::testsupport::TinyModel;
namespace fs = std::filesystem;

namespace {

using Clock = std::chrono::steady_clock;

// Walks the shared objects loaded at the moment of the call and returns those whose path contains
// `part`. A library loaded later would be missing, so main asks after both models have run.
std::vector<std::string> loadedLibrariesMatching(const char* part)
{
    std::vector<std::string> found;
    dl_iterate_phdr(
        [](dl_phdr_info* info, size_t, void* data) {
            // dl_iterate_phdr takes a plain function pointer, so the lambda can't capture: the
            // search text and the result list travel through `data` as a pair.
            auto& state = *static_cast<std::pair<const char*, std::vector<std::string>*>*>(data);
            // The main program is usually reported with an empty name, which can't match a
            // non-empty search text.
            const std::string name = info->dlpi_name ? info->dlpi_name : "";
            if (name.find(state.first) != std::string::npos) {
                std::error_code error;
                // Follows symbolic links, because a general name such as libblas.so.3 may point to
                // the implementation really in use. With the error code, a path that can't be
                // resolved doesn't throw, and the bare name is listed.
                const auto resolved = fs::canonical(name, error);
                state.second->push_back(error ? name : name + " -> " + resolved.string());
            }
            // Zero continues the walk; any other value would stop it at this object.
            return 0;
        },
        new std::pair<const char*, std::vector<std::string>*>(part, &found));
    return found;
}

// Seconds per call: the median of `rounds` rounds of `calls` calls each.
double secondsPerCall(int rounds, int calls, const std::function<void()>& call)
{
    std::vector<double> perCall;
    for (int r = 0; r < rounds; ++r) {
        const auto start = Clock::now();
        for (int i = 0; i < calls; ++i)
            call();
        perCall.push_back(std::chrono::duration<double>(Clock::now() - start).count() / calls);
    }
    std::sort(perCall.begin(), perCall.end());
    return perCall[perCall.size() / 2];
}

// The module called the way any TorchScript user would: the same input
// memory as a tensor in a dictionary, without autograd.
at::Tensor callDirectly(torch::jit::Module& module, const std::string& name, const MultiArray& input, const std::string& outputName)
{
    // Holds until the function returns, so neither the input tensor nor the forward pass records
    // anything for autograd.
    c10::InferenceMode inferenceMode;
    c10::Dict<std::string, at::Tensor> inputs;
    // from_blob copies nothing and doesn't own the memory, so `input` must outlive the call. The
    // type is fixed here: only float32 arrays may be passed.
    inputs.insert(name, torch::from_blob(input.dataPointer(), input.shape(), input.strides(), torch::kFloat));
    auto result = module.forward({c10::IValue(inputs)}).toGenericDict();
    return result.at(outputName).toTensor();
}

torch::jit::Module loadDirectly(const fs::path& folder)
{
    // Loads the same module file that CompiledModel loads, so both sides compute with the same
    // weights. eval() then puts layers such as dropout into inference mode.
    auto module = torch::jit::load((folder / kModelModuleFileName).string());
    module.eval();
    return module;
}

// The arithmetic is 16 multiplications and additions, so almost all of the measured time is call
// overhead, and the difference between the two sides is the layer's fixed cost.
void tinyModel(const fs::path& root)
{
    TinyModel tiny;
    tiny.source = R"(
def forward(self, inputs: Dict[str, Tensor]) -> Dict[str, Tensor]:
    return {"y": inputs["x"] * self.scale + 1.0}
)";
    // A single value that broadcasts over all 16 inputs: with x filled with 1, each output is 1 x
    // 2 + 1 = 3.
    tiny.parameters = {{"scale", MultiArray::fromValues({1}, std::vector<float>{2})}};
    tiny.description.inputs = {FeatureDescription::multiArray("x", MultiArrayDataType::float32, {1, 16})};
    tiny.description.outputs = {FeatureDescription::multiArray("y", MultiArrayDataType::float32, {1, 16})};
    const auto folder = tiny.write(root / "Tiny.mlmodelc");

    auto model = CompiledModel::load(folder);
    auto module = loadDirectly(folder);
    MultiArray x({1, 16}, MultiArrayDataType::float32);
    x.fill(1);
    const DictionaryFeatureProvider input{{"x", x}};
    const auto throughLayer = [&] { model.prediction(input); };
    const auto direct = [&] { callDirectly(module, "x", x, "y"); };
    // Untimed calls for both sides, so that the TorchScript executor has finished optimising
    // before the clock starts.
    for (int i = 0; i < 200; ++i) {
        throughLayer();
        direct();
    }
    double layer = 0;
    double plain = 0;
    for (int round = 0; round < 3; ++round) { // interleaved, so drift hits both
        // Adding a third of each round's median gives the mean of three medians. Each side makes 3
        // x 5 x 4 000 = 60 000 timed calls.
        layer += secondsPerCall(5, 4000, throughLayer) / 3;
        plain += secondsPerCall(5, 4000, direct) / 3;
    }
    std::printf("(a) tiny model [1, 16] -> [1, 16], per prediction:\n");
    std::printf("    through the layer  %8.2f us\n", layer * 1e6);
    std::printf("    module directly    %8.2f us\n", plain * 1e6);
    // A difference, not a ratio: 12 us through the layer against 4 us directly prints 8 us.
    std::printf("    layer overhead     %8.2f us  (target < 20 us)\n", (layer - plain) * 1e6);
}

// Builds the source, random weights and feature descriptions of a two-block transformer encoder.
// The parameter names must match the `self.` names in the source, and their shapes the sizes
// written there.
TinyModel encoderModel()
{
    TinyModel encoder;
    // Attention runs head by head with 2-D products: batched products take a
    // slow path in this libtorch (about 20 times slower here).
    encoder.source = R"(
def block(self, x: Tensor, ln1_w: Tensor, ln1_b: Tensor, qkv_w: Tensor, qkv_b: Tensor, out_w: Tensor, out_b: Tensor,
          ln2_w: Tensor, ln2_b: Tensor, fc1_w: Tensor, fc1_b: Tensor, fc2_w: Tensor, fc2_b: Tensor) -> Tensor:
    h = torch.layer_norm(x, [512], ln1_w, ln1_b, 1e-5)
    qkv = torch.addmm(qkv_b, h, qkv_w.t())
    heads: List[Tensor] = []
    for head in range(8):
        q = qkv[:, head * 64:(head + 1) * 64]
        k = qkv[:, 512 + head * 64:512 + (head + 1) * 64]
        v = qkv[:, 1024 + head * 64:1024 + (head + 1) * 64]
        heads.append(torch.mm(torch.softmax(torch.mm(q, k.t()) * 0.125, -1), v))
    x = x + torch.addmm(out_b, torch.cat(heads, 1), out_w.t())
    h = torch.layer_norm(x, [512], ln2_w, ln2_b, 1e-5)
    return x + torch.addmm(fc2_b, torch.gelu(torch.addmm(fc1_b, h, fc1_w.t())), fc2_w.t())

def forward(self, inputs: Dict[str, Tensor]) -> Dict[str, Tensor]:
    x = inputs["melspectrogram_features"].squeeze(2)
    x = torch.gelu(torch.conv1d(x, self.conv1_w, self.conv1_b, [1], [1]))
    x = torch.gelu(torch.conv1d(x, self.conv2_w, self.conv2_b, [2], [1]))
    x = x[0].t()
    x = self.block(x, self.b0_ln1_w, self.b0_ln1_b, self.b0_qkv_w, self.b0_qkv_b, self.b0_out_w, self.b0_out_b,
                   self.b0_ln2_w, self.b0_ln2_b, self.b0_fc1_w, self.b0_fc1_b, self.b0_fc2_w, self.b0_fc2_b)
    x = self.block(x, self.b1_ln1_w, self.b1_ln1_b, self.b1_qkv_w, self.b1_qkv_b, self.b1_out_w, self.b1_out_b,
                   self.b1_ln2_w, self.b1_ln2_b, self.b1_fc1_w, self.b1_fc1_b, self.b1_fc2_w, self.b1_fc2_b)
    return {"encoder_output_embeds": x.contiguous().t().unsqueeze(0).unsqueeze(2)}
)";
    uint64_t seed = 1;
    // The seed rises with each array, so no two weights share one, yet the model is the same in
    // every run. Braced lists are evaluated left to right, which keeps the order of seeds fixed.
    const auto weight = [&](std::vector<int64_t> shape, float scale) { return testsupport::randomArray(std::move(shape), seed++, scale); };
    // Layer-norm gains of 1 leave the normalised values unscaled.
    const auto ones = [](int64_t n) {
        MultiArray array({n}, MultiArrayDataType::float32);
        array.fill(1);
        return array;
    };
    encoder.parameters = {
        {"conv1_w", weight({512, 80, 3}, 0.05f)},
        {"conv1_b", weight({512}, 0.01f)},
        {"conv2_w", weight({512, 512, 3}, 0.02f)},
        {"conv2_b", weight({512}, 0.01f)},
    };
    for (const char* block : {"b0_", "b1_"}) {
        const std::string p = block;
        // Twelve arrays a block, with the prefix completing names such as b0_qkv_w. The 1 536 rows
        // of qkv_w hold query, key and value of 512 each, in the order the source slices them.
        encoder.parameters.insert(encoder.parameters.end(), {
                                                                {p + "ln1_w", ones(512)},
                                                                {p + "ln1_b", weight({512}, 0.01f)},
                                                                {p + "qkv_w", weight({1536, 512}, 0.02f)},
                                                                {p + "qkv_b", weight({1536}, 0.01f)},
                                                                {p + "out_w", weight({512, 512}, 0.02f)},
                                                                {p + "out_b", weight({512}, 0.01f)},
                                                                {p + "ln2_w", ones(512)},
                                                                {p + "ln2_b", weight({512}, 0.01f)},
                                                                {p + "fc1_w", weight({2048, 512}, 0.02f)},
                                                                {p + "fc1_b", weight({2048}, 0.01f)},
                                                                {p + "fc2_w", weight({512, 2048}, 0.02f)},
                                                                {p + "fc2_b", weight({512}, 0.01f)},
                                                            });
    }
    encoder.description.inputs = {FeatureDescription::multiArray("melspectrogram_features", MultiArrayDataType::float32, {1, 80, 1, 3000})};
    encoder.description.outputs = {FeatureDescription::multiArray("encoder_output_embeds", MultiArrayDataType::float32, {1, 512, 1, 1500})};
    return encoder;
}

// Times the same features through both paths in pairs, then prints medians, fastest times and
// whether the results agree. It uses whatever thread setting is in force, so the caller sets that
// first.
void compareOnEncoder(const char* label, CompiledModel& model, torch::jit::Module& module, const MultiArray& features)
{
    const DictionaryFeatureProvider input{{"melspectrogram_features", features}};
    // Both results are kept outside the lambdas, so the last pair's outputs are still there to
    // compare after the timing.
    MultiArray output;
    at::Tensor directOutput;
    // Spelled out as std::function because the loop picks one of the two with ?:, which needs a
    // common type; two lambdas have none.
    const std::function<void()> throughLayer = [&] { output = *model.prediction(input).multiArray("encoder_output_embeds"); };
    const std::function<void()> direct = [&] { directOutput = callDirectly(module, "melspectrogram_features", features, "encoder_output_embeds"); };
    for (int i = 0; i < 3; ++i) { // the profiling executor settles after a few runs
        throughLayer();
        direct();
    }
    // Pairs of calls, alternating which side goes first, so load from
    // elsewhere on the machine hits both sides alike; each pair gives a ratio.
    std::vector<double> layer;
    std::vector<double> plain;
    std::vector<double> ratios;
    for (int pair = 0; pair < 20; ++pair) {
        // Even pairs call the layer first and odd pairs the module, so over 20 pairs each side
        // leads 10 times.
        const double first = secondsPerCall(1, 1, pair % 2 ? direct : throughLayer);
        const double second = secondsPerCall(1, 1, pair % 2 ? throughLayer : direct);
        // Puts the times back under their own side: in pair 1 `first` was the direct call, so it
        // goes to `plain`.
        layer.push_back(pair % 2 ? second : first);
        plain.push_back(pair % 2 ? first : second);
        ratios.push_back(layer.back() / plain.back());
    }
    // Takes its vector by value, so sorting doesn't disturb the lists that are still needed.
    const auto median = [](std::vector<double> values) {
        std::sort(values.begin(), values.end());
        return values[values.size() / 2];
    };
    // Multiply-adds counted as two operations: 3.10 GFLOP for the two convolutions and 28.09 for
    // the two blocks (query/key/value projection, two attention products, output projection, MLP),
    // together the 31.2 that encoder() prints. Softmax, GELU and layer norm are left out. A change
    // to the model's sizes must be made here too.
    const double flops = 2.0 * (80 * 3 * 512 * 3000.0 + 512 * 3 * 512 * 1500.0)
        + 2 * 2.0 * 1500 * (512 * 1536.0 + 2 * 1500 * 512 + 512 * 512 + 2 * 512 * 2048);
    const double fastestLayer = *std::min_element(layer.begin(), layer.end());
    const double fastestPlain = *std::min_element(plain.begin(), plain.end());
    // Wraps the layer's output in place, using its own strides because it isn't contiguous, and
    // compares within allclose's default tolerances rather than bit for bit.
    const bool same = torch::allclose(torch::from_blob(output.dataPointer(), output.shape(), output.strides(), torch::kFloat), directOutput);
    std::printf("    %s, %zu pairs of calls:\n", label, layer.size());
    std::printf("                            median      fastest\n");
    std::printf("    through the layer       %8.1f ms  %8.1f ms\n", median(layer) * 1e3, fastestLayer * 1e3);
    std::printf("    module directly         %8.1f ms  %8.1f ms\n", median(plain) * 1e3, fastestPlain * 1e3);
    // The second column divides the two fastest times, which may come from different pairs; the
    // first is the median of ratios taken within a pair.
    std::printf("    ratio                   %8.4f     %8.4f    (median of the pairs' ratios; target < 1.02)\n", median(ratios),
        fastestLayer / fastestPlain);
    // Uses the module's fastest direct call: 31.2 GFLOP in 0.1 s would print 312.
    std::printf("    throughput (fastest)    %8.1f GFLOP/s\n", flops / fastestPlain / 1e9);
    std::printf("    output strides          %s: the module's own transposed tensor, not copied\n", shapeText(output.strides()).c_str());
    std::printf("    same values as direct   %s\n", same ? "yes" : "NO");
}

void encoder(const fs::path& root)
{
    const auto folder = encoderModel().write(root / "AudioEncoder.mlmodelc");
    auto model = CompiledModel::load(folder);
    auto module = loadDirectly(folder);
    const auto features = testsupport::randomArray({1, 80, 1, 3000}, 99);
    std::printf("(b) encoder [1, 80, 1, 3000] -> [1, 512, 1, 1500], 2 convolutions and 2 attention blocks (31.2 GFLOP)\n");
    // Read after loading, which sets libtorch's threads, and kept so the count can be put back at
    // the end.
    const int threads = at::get_num_threads();
    // The temporary string lives until the whole call has returned, so the label pointer stays
    // valid throughout.
    compareOnEncoder((std::to_string(threads) + " intra-op threads, the BLAS's own threads").c_str(), model, module, features);
    // One thread for everything: slower on an idle machine, but other
    // processes' load disturbs it far less, so its ratio is the cleaner one.
    std::printf("\n");
    bench::useThreads(1);
    compareOnEncoder("1 thread for libtorch and the BLAS", model, module, features);
    // Undoes the single-thread setting, so main's closing line doesn't report the 1 of the last
    // comparison.
    platform::setModelThreadCount(threads);
}

} // namespace

int main()
{
    // The process id keeps runs at the same time from writing into each other's folder.
    const auto root = fs::temp_directory_path() / ("vondrel-ml-benchmark-" + std::to_string(::getpid()));
    fs::create_directories(root);

    // Loading a model sets libtorch's threads; the figures below are after that.
    tinyModel(root);
    std::printf("\n");
    encoder(root);

    std::printf("\nBLAS loaded by this process:\n");
    // Matches anywhere in the path, so libblas and libopenblas are both found, and so is any
    // library in a folder with "blas" in its name.
    for (const auto& library : loadedLibrariesMatching("blas"))
        std::printf("    %s\n", library.c_str());
    std::printf("libtorch intra-op threads: %d, hardware threads: %u\n", at::get_num_threads(), std::thread::hardware_concurrency());

    fs::remove_all(root);
    return 0;
}
