/* Whole-file helpers of the fuzzers: write a file with given bytes, read one back, and
 * a fuzzer's own temporary folder. A failed step aborts: a fuzzer that cannot set up
 * its files would otherwise report a fault of its own making as one of the code. */
#ifndef FUZZ_FILES_H
#define FUZZ_FILES_H

#include <sys/stat.h>
#include <unistd.h>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <string>

inline void fuzz_write_file(const std::string& path, const std::string& bytes)
{
    FILE* f = fopen(path.c_str(), "wb");
    if (f == nullptr || fwrite(bytes.data(), 1, bytes.size(), f) != bytes.size() || fclose(f) != 0)
    {
        fprintf(stderr, "fuzzer set-up: cannot write %s\n", path.c_str());
        abort();
    }
}

/* False when the file cannot be opened. */
inline bool fuzz_read_file(const std::string& path, std::string& out)
{
    FILE* f = fopen(path.c_str(), "rb");
    if (f == nullptr) return false;
    out.clear();
    char chunk[4096];
    size_t n;
    while ((n = fread(chunk, 1, sizeof(chunk), f)) > 0)
        out.append(chunk, n);
    fclose(f);
    return true;
}

inline bool fuzz_exists(const std::string& path)
{
    struct stat st;
    return lstat(path.c_str(), &st) == 0;
}

/* A fresh folder below the temporary folder for the fuzzer's whole run (one per
 * process), removed with its content when the run ends. */
inline std::string fuzz_temp_folder(const char* name)
{
    static std::string made;
    if (!made.empty()) return made;
    const char* tmp = getenv("TMPDIR");
    std::string pattern = std::string(tmp != nullptr && *tmp != '\0' ? tmp : "/tmp") + "/" + name + "-XXXXXX";
    if (mkdtemp(pattern.data()) == nullptr)
    {
        fprintf(stderr, "fuzzer set-up: cannot make a folder %s\n", pattern.c_str());
        abort();
    }
    made = pattern;
    atexit(
        []
        {
            std::error_code ignored;
            std::filesystem::remove_all(made, ignored);
        });
    return made;
}

#endif /* FUZZ_FILES_H */
