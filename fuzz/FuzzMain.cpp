// The fuzzers' own driver, for builds without libFuzzer (GCC, the sanitizer build of CI): runs
// every corpus and regression file once, then seeded random mutations of them until a time or
// run budget is spent. A crash leaves its input in --crashes (default: the working directory)
// as crash-<hash>, to be kept in fuzz/regressions/<target>/.
//   fuzz_x [--seconds S] [--runs N] [--seed N] [--crashes DIR] [--max-len N] FILE_OR_DIR...
#include <signal.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <cstdint>
#include <cstdio>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <random>
#include <string>
#include <vector>

// Feeds a fuzz target with inputs from one process and keeps the bytes of the input that brings it
// down. The arguments are read into an in-memory corpus, the target's optional start-up runs, the
// handlers are installed, and then each corpus entry is run before the mutation loop begins. Each
// mutant starts from a corpus entry, not from an earlier mutant. Run leaves a copy of the current
// input in a global, which SaveCurrent writes out from a signal handler or the sanitizer's
// callback.
extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size);
// Weak, so a target that does not define it still links; its address is then null, which main
// tests before calling.
extern "C" __attribute__((weak)) int LLVMFuzzerInitialize(int* argc, char*** argv);
extern "C" __attribute__((weak)) void __sanitizer_set_death_callback(void (*)(void));

namespace {
namespace fs = std::filesystem;

// Global because neither a signal handler nor the death callback can be handed the input.
std::string gCurrent;  // the input being run, written out if it kills us
std::string gCrashDir = ".";

void SaveCurrent() {
    std::uint64_t h = 1469598103934665603ull;
    // Bytes are read as unsigned so that values from 0x80 up are not sign-extended into the hash.
    // The name depends on the content alone, so the same input failing again overwrites its own
    // file.
    for (unsigned char c : gCurrent) h = (h ^ c) * 1099511628211ull;
    char name[64];
    std::snprintf(name, sizeof name, "/crash-%016llx", static_cast<unsigned long long>(h));
    std::string path = gCrashDir + name;
    if (FILE* f = std::fopen(path.c_str(), "wb")) {
        std::fwrite(gCurrent.data(), 1, gCurrent.size(), f);
        std::fclose(f);
        std::fprintf(stderr, "fuzz: input that failed written to %s\n", path.c_str());
    }
}

void OnSignal(int sig) {
    SaveCurrent();
    // The default action goes back first, so the raise ends the process with the original signal
    // instead of entering this handler again.
    signal(sig, SIG_DFL);
    raise(sig);
}

void Run(const std::string& input) {
    gCurrent = input;
    LLVMFuzzerTestOneInput(reinterpret_cast<const uint8_t*>(input.data()), input.size());
}

const char* kTokens[] = {"{",
                         "}",
                         "[",
                         "]",
                         "\"",
                         ":",
                         ",",
                         "0",
                         "-1",
                         "2147483647",
                         "-2147483648",
                         "1e308",
                         "99999999999999999999",
                         "-1e308",
                         "nan",
                         "0x1p3",
                         "10000001",
                         "1000001",
                         "frames 10000001\n",
                         "wait 1e6\n",
                         "null",
                         "true",
                         "\\u0000",
                         "\xff",
                         "\xc3",
                         "\n",
                         " ",
                         "frames 5\n",
                         "tap StartButton\n",
                         "shoot 0 1\n",
                         "state\n",
                         "\"objects\"",
                         "\"children\"",
                         "\"behaviours\""};

// Applies one to eight random edits to its own copy, leaving the corpus entry intact. The corpus
// must not be empty, because splicing indexes it even when pick returns 0.
std::string Mutate(std::string s, const std::vector<std::string>& corpus, std::mt19937_64& rng,
                   size_t maxLen) {
    // Gives an index in [0, n), and 0 for n == 0, where the modulo would be undefined.
    auto pick = [&](size_t n) { return n == 0 ? size_t{0} : static_cast<size_t>(rng() % n); };
    int rounds = 1 + static_cast<int>(rng() % 8);
    for (int r = 0; r < rounds; ++r) {
        switch (rng() % 7) {
            case 0:  // flip a bit
                if (!s.empty()) s[pick(s.size())] ^= static_cast<char>(1u << (rng() % 8));
                break;
            case 1:  // a random byte
                if (!s.empty()) s[pick(s.size())] = static_cast<char>(rng());
                break;
            case 2: {  // insert a token
                const char* t = kTokens[pick(std::size(kTokens))];
                // The + 1 allows insertion at the very end, and makes an empty string valid, with
                // position 0.
                s.insert(pick(s.size() + 1), t);
                break;
            }
            case 3: {  // delete a range
                if (s.empty()) break;
                size_t at = pick(s.size());
                // Removes 1 to 64 bytes without passing the end: with size 10 and at 7, three
                // bytes remain, pick gives 0 to 2, and 1 to 3 are erased.
                s.erase(at, 1 + pick(std::min<size_t>(64, s.size() - at)));
                break;
            }
            case 4: {  // repeat a range
                if (s.empty()) break;
                size_t at = pick(s.size()), n = 1 + pick(std::min<size_t>(32, s.size() - at));
                std::string part = s.substr(at, n);
                // About one time in four the limit is 2000 repeats instead of 8, which can build
                // deep nesting from a single bracket.
                size_t times = 1 + pick(rng() % 4 == 0 ? 2000 : 8);
                std::string rep;
                // The size is tested before each append, so rep may pass maxLen by up to 31 bytes;
                // the final resize trims the result.
                for (size_t i = 0; i < times && rep.size() < maxLen; ++i) rep += part;
                s.insert(at, rep);
                break;
            }
            case 5: {  // splice in part of another input
                const std::string& o = corpus[pick(corpus.size())];
                if (o.empty()) break;
                size_t at = pick(o.size());
                s.insert(pick(s.size() + 1), o.substr(at, 1 + pick(o.size() - at)));
                break;
            }
            case 6:  // cut the end
                if (!s.empty()) s.resize(pick(s.size()));
                break;
        }
    }
    if (s.size() > maxLen) s.resize(maxLen);
    return s;
}
}  // namespace

int main(int argc, char** argv) {
    double seconds = 0;
    long long runs = 0;
    std::uint64_t seed = 1;
    size_t maxLen = 1 << 20;
    std::vector<std::string> corpus;
    for (int i = 1; i < argc; ++i) {
        std::string a = argv[i];
        // Advances i past the value it takes. A missing last value reads as an empty string, which
        // the numeric options turn into 0.
        auto next = [&]() -> std::string { return i + 1 < argc ? argv[++i] : ""; };
        if (a == "--seconds") {
            seconds = std::atof(next().c_str());
        } else if (a == "--runs") {
            runs = std::atoll(next().c_str());
        } else if (a == "--seed") {
            seed = std::strtoull(next().c_str(), nullptr, 10);
        } else if (a == "--crashes") {
            gCrashDir = next();
        } else if (a == "--max-len") {
            maxLen = std::strtoull(next().c_str(), nullptr, 10);
        } else {
            std::error_code ec;
            std::vector<fs::path> files;
            if (fs::is_directory(a, ec)) {
                for (auto& e : fs::directory_iterator(a, ec))
                    if (e.is_regular_file()) files.push_back(e.path());
            } else {
                files.push_back(a);
            }
            // Directory order is unspecified, and mutation picks entries by index, so sorting is
            // needed for a seed to repeat the same inputs.
            std::sort(files.begin(), files.end());
            for (auto& f : files) {
                std::ifstream in(f, std::ios::binary);
                corpus.emplace_back(std::istreambuf_iterator<char>(in),
                                    std::istreambuf_iterator<char>());
            }
        }
    }
    if (LLVMFuzzerInitialize) LLVMFuzzerInitialize(&argc, &argv);
    if (__sanitizer_set_death_callback) __sanitizer_set_death_callback(SaveCurrent);
    // SIGABRT matters as much as the memory faults: targets report a broken check through
    // std::abort, and an uncaught exception ends there too.
    for (int sig : {SIGSEGV, SIGBUS, SIGFPE, SIGILL, SIGABRT}) signal(sig, OnSignal);

    for (const std::string& c : corpus) Run(c);
    // Gives mutation a starting point when no files were named; without it the modulo below would
    // divide by zero.
    if (corpus.empty()) corpus.emplace_back();
    std::mt19937_64 rng(seed);
    // Taken after the corpus has been replayed, so that time does not count against the budget.
    const auto until = std::chrono::steady_clock::now() + std::chrono::duration<double>(seconds);
    long long done = 0;
    // With both budgets set, the loop runs until both are used up; with neither, no mutation is
    // made.
    while ((runs > 0 && done < runs) || (seconds > 0 && std::chrono::steady_clock::now() < until)) {
        Run(Mutate(corpus[rng() % corpus.size()], corpus, rng, maxLen));
        ++done;
    }
    std::fprintf(stderr, "fuzz: %zu corpus inputs and %lld mutations, no failure (seed %llu)\n",
                 corpus.size(), done, static_cast<unsigned long long>(seed));
    return 0;
}
