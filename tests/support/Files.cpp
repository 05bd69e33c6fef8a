// Scratch directories and whole-file helpers for tests.
#include "tests/support/Files.h"

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <mutex>
#include <random>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <stdexcept>

#include "platform/Paths.h"

namespace fs = std::filesystem;

namespace korvel_test {

TempDir::TempDir()
{
    // A new folder of a random name: creating it fails if the name is taken,
    // so it is never shared with another test or run.
    static std::mt19937_64 random{std::random_device{}() ^ static_cast<uint64_t>(std::chrono::steady_clock::now().time_since_epoch().count())};
    // Both statics are shared by every TempDir in the process. Drawing from the generator changes
    // its state, so the lock covers the draw, and directory creation runs outside it.
    static std::mutex lock;
    const fs::path parent = fs::temp_directory_path();
    for (int attempt = 0; attempt < 100; ++attempt) {
        char name[32];
        {
            std::lock_guard<std::mutex> guard(lock);
            std::snprintf(name, sizeof name, "korvel-test-%012llx",
                          static_cast<unsigned long long>(random() & 0xFFFFFFFFFFFFull));
        }
        // An existing directory makes create_directory return false, and other failures land in
        // error, so either way the loop draws a new name. After 100 failed attempts the
        // constructor throws.
        std::error_code error;
        if (fs::create_directory(parent / name, error)) {
            // Tests spell paths with '/', which every system takes.
            root = (parent / name).generic_u8string();
            return;
        }
    }
    throw std::runtime_error("cannot create a temporary directory");
}

TempDir::~TempDir()
{
    // A destructor must not throw, so the error-code overload is used and a failed removal passes
    // silently.
    std::error_code ignored;
    fs::remove_all(platform::nativePath(root), ignored);
}

Bytes readFile(const std::string& path)
{
    std::ifstream in(platform::nativePath(path), std::ios::binary);
    if (!in)
        throw std::runtime_error("cannot read " + path);
    // Binary mode keeps line-end bytes as they are. An empty file gives an empty vector.
    return Bytes(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
}

void writeFile(const std::string& path, const Bytes& bytes)
{
    std::ofstream out(platform::nativePath(path), std::ios::binary | std::ios::trunc);
    out.write(reinterpret_cast<const char*>(bytes.data()), static_cast<std::streamsize>(bytes.size()));
    // A failed open shows here too, because writing to an unopened stream leaves it in a failed
    // state.
    if (!out)
        throw std::runtime_error("cannot write " + path);
}

bool fileExists(const std::string& path)
{
    std::error_code error;
    // With the error-code overload, a path that cannot be queried counts as absent.
    return fs::exists(platform::nativePath(path), error);
}

std::vector<std::string> listDirectory(const std::string& path)
{
    std::vector<std::string> names;
    for (const auto& entry : fs::directory_iterator(platform::nativePath(path)))
        names.push_back(platform::utf8Path(entry.path().filename()));
    // directory_iterator promises no order, so sorting makes the result comparable.
    std::sort(names.begin(), names.end());
    return names;
}

} // namespace korvel_test
