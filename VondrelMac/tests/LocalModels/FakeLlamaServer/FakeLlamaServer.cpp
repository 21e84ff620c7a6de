// A stand-in for llama-server that the tests start as a child process. It
// takes the real server's command line, refuses a model file that is missing
// or lacks the GGUF magic, answers /health with "loading model" a given
// number of times and then as ready, and answers chat completions only with
// the bearer key of its --api-key-file. What it does is chosen through environment
// variables, which it inherits from the test:
//   FAKE_LLAMA_RECORD        file to write {"pid", "arguments"} to at start;
//                            chat requests are appended to it + ".chat"
//   FAKE_LLAMA_MODE          "exit-now", "exit-later" (after the first ready
//                            answer), "never-ready" or "ignore-term"
//   FAKE_LLAMA_EXIT_CODE     the exit code of the two exit modes
//   FAKE_LLAMA_LOADING_POLLS how many health polls say "loading model"
//   FAKE_LLAMA_READY_FILE    health polls say "loading model" until this
//                            file exists
//   FAKE_LLAMA_HEALTH_BODY   the ready answer (default {"status":"ok"})
//   FAKE_LLAMA_CHAT_SCRIPT   file with {"status", "body"} for chat replies,
//                            read on each request ("invalidUtf8": true
//                            appends two bytes that are no UTF-8)
//   FAKE_LLAMA_REPLY         the content of the default chat reply
#include "Platform/Values/Json.h"

#include <httplib.h>

#include <atomic>
#include <chrono>
#include <csignal>
#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <iterator>
#include <mutex>
#include <string>
#include <thread>
#include <unistd.h>
#include <vector>

namespace {

std::string variable(const char* name, const std::string& fallback = {})
{
    const char* value = std::getenv(name);
    return value ? std::string(value) : fallback;
}

std::string fileText(const std::string& path)
{
    std::ifstream in(path, std::ios::binary);
    return std::string(std::istreambuf_iterator<char>(in), {});
}

void writeFile(const std::string& path, const std::string& text)
{
    // Each process its own temporary: two servers of one test may write the
    // same record at once, and a shared name would rename a half-written file.
    const std::string temporary = path + "." + std::to_string(::getpid()) + ".tmp";
    std::ofstream(temporary, std::ios::binary) << text;
    std::rename(temporary.c_str(), path.c_str());
}

std::string option(const std::vector<std::string>& arguments, const std::string& name)
{
    for (size_t i = 0; i + 1 < arguments.size(); ++i)
        if (arguments[i] == name)
            return arguments[i + 1];
    return {};
}

} // namespace

int main(int argc, char** argv)
{
    const std::vector<std::string> arguments(argv + 1, argv + argc);
    const std::string record = variable("FAKE_LLAMA_RECORD");
    if (!record.empty())
        writeFile(record, platform::writeJson({{"pid", int(::getpid())}, {"arguments", arguments}}));

    const std::string mode = variable("FAKE_LLAMA_MODE");
    const int exitCode = std::atoi(variable("FAKE_LLAMA_EXIT_CODE", "0").c_str());
    if (mode == "exit-now")
        return exitCode;
    if (fileText(option(arguments, "--model")).substr(0, 4) != "GGUF")
        return 1;
    if (mode == "ignore-term")
        std::signal(SIGTERM, SIG_IGN);

    // The key's file holds it on its first line, as the real server reads it.
    std::string key = fileText(option(arguments, "--api-key-file"));
    key = key.substr(0, key.find('\n'));
    const int loadingPolls = std::atoi(variable("FAKE_LLAMA_LOADING_POLLS", "0").c_str());
    const std::string readyFile = variable("FAKE_LLAMA_READY_FILE");
    const std::string readyBody = variable("FAKE_LLAMA_HEALTH_BODY", R"({"status":"ok"})");
    std::atomic<int> polls{0};
    std::mutex chatMutex;

    httplib::Server server;
    server.Get("/health", [&](const httplib::Request&, httplib::Response& response) {
        if (mode == "never-ready" || polls++ < loadingPolls || (!readyFile.empty() && ::access(readyFile.c_str(), F_OK) != 0)) {
            response.set_content(R"({"status":"loading model"})", "application/json");
            return;
        }
        response.set_content(readyBody, "application/json");
        if (mode == "exit-later") {
            std::thread([exitCode] {
                std::this_thread::sleep_for(std::chrono::milliseconds(300));
                std::_Exit(exitCode);
            }).detach();
        }
    });
    server.Post("/v1/chat/completions", [&](const httplib::Request& request, httplib::Response& response) {
        const std::string authorization = request.get_header_value("Authorization");
        if (!record.empty()) {
            std::lock_guard lock(chatMutex);
            std::ofstream(record + ".chat", std::ios::app)
                << platform::writeJson({{"authorization", authorization}, {"body", request.body}}) << "\n";
        }
        if (authorization != "Bearer " + key) {
            response.status = 401;
            response.set_content(R"({"error":{"message":"Invalid API Key","type":"authentication_error"}})", "application/json");
            return;
        }
        const std::string script = variable("FAKE_LLAMA_CHAT_SCRIPT");
        if (!script.empty()) {
            const platform::Json reply = platform::parseJson(fileText(script));
            response.status = reply.at("status").get<int>();
            // Bytes that are no UTF-8 cannot travel in the JSON script.
            const std::string tail = reply.value("invalidUtf8", false) ? std::string("\xff\xfe") : std::string();
            response.set_content(reply.at("body").get<std::string>() + tail, "application/json");
            return;
        }
        const std::string content = variable("FAKE_LLAMA_REPLY", "Hello from the local model.");
        response.set_content(platform::writeJson({{"choices", platform::Json::array({{{"index", 0}, {"message", {{"role", "assistant"}, {"content", content}}}}})}}),
            "application/json");
    });
    return server.listen(option(arguments, "--host"), std::atoi(option(arguments, "--port").c_str())) ? 0 : 1;
}
